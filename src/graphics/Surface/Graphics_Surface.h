// Surfaces: off-screen render targets that scripts create, draw into, draw
// with and read back. A surface id is the index of its entry in the table.
#pragma once
#include <cstdint>

#include "core/State/State.h"

class TBitmap;

struct SSurface
{
    int32_t texture = -1;  // texture-table id of the render target, -1 when freed
    int32_t width = 0, height = 0;
    uint8_t active = 0;
};

constexpr int32_t SURFACE_TARGET_SLOTS = 4;

// What a run bound as render targets, and the screen's view kept meanwhile.
struct SSurfaceTargets
{
    // The surface ids bound to render-target slots 0..3 by script (-1 none).
    int32_t slots[SURFACE_TARGET_SLOTS] = {-1, -1, -1, -1};
    // Set while a surface is a render target: sprites are not culled to the view.
    bool skipSpriteCulling = false;
    int32_t viewportX = 0, viewportY = 0, viewportW = 0, viewportH = 0;
    float viewX = 0, viewY = 0, viewW = 0, viewH = 0, viewAngle = 0;
};
extern TLayerState<SSurfaceTargets> g_SurfaceTargets;

int32_t Surface_Create(int32_t width, int32_t height);  // -1 when no target can be made
bool Surface_Exists(int32_t id);
int32_t Surface_GetWidth(int32_t id);  // -1 for an id that names no surface
int32_t Surface_GetHeight(int32_t id);
int32_t Surface_GetTexture(int32_t id);
int32_t Surface_Count();  // entries of the table, active or not
void Surface_Free(int32_t id);
void Surface_FreeAll();

bool Surface_SetTarget(int32_t id);
bool Surface_SetTargetExt(int32_t slot, int32_t id);
bool Surface_ResetTarget();

// Drawing; rotations in degrees, colours 0xBBGGRR, alpha 0..1. Nothing for an
// id that names no surface.
void Surface_Draw(int32_t id, float x, float y);
void Surface_DrawExt(int32_t id, float x, float y, float xs, float ys, float rotation, uint32_t colour, double alpha);
void Surface_DrawStretched(int32_t id, float x, float y, float w, float h, uint32_t colour, double alpha);
void Surface_DrawPart(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                      uint32_t colour, double alpha);
void Surface_DrawGeneral(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                         float rotation, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, double alpha);
void Surface_DrawTiled(int32_t id, float x, float y, float xs, float ys, bool htiled, bool vtiled, float vx, float vy,
                       float vw, float vh, uint32_t colour, double alpha);

// A new 32-bit bitmap of that rectangle of the surface; null when it can't be read.
TBitmap* Surface_ToBitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// Sprites skip view culling while a script projection is in force.
bool Surface_SkipsSpriteCulling();
void Surface_SetSkipSpriteCulling(bool skip);
// draw_texture_flush: every surface entry stops being in use.
void Surface_MarkAllUnused();
