// Untextured 2D shapes and the free-form primitives scripts build vertex by
// vertex. Every shape goes into the open vertex batch.
#pragma once
#include <cstdint>

#include "core/State/State.h"

struct STexture;
struct STexturePageEntry;

constexpr int32_t PRIMITIVE_MAX_VERTICES = 1001;

struct SPrimitiveState
{
    int32_t circlePrecision = 24;
    float circleCos[66] = {};
    float circleSin[66] = {};
    // The primitive under construction.
    int32_t kind = 0;
    int32_t texture = -1;
    const STexturePageEntry* entry = nullptr;
    float pageWidth = 1, pageHeight = 1;
    int32_t count = 0;
    struct SVertex
    {
        float x, y, z;
        uint32_t colour;
        float u, v;
    } vertices[PRIMITIVE_MAX_VERTICES];
    // No primitive open, and the circle tables of the default precision.
    void Reset();
};
extern TLayerState<SPrimitiveState> g_Primitive;

void GR_Draw_Init();
void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_SetCirclePrecision(int32_t n);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
// Colours of the two Base forms are 0xAARRGGBB.
void GR_Draw_EllipseBase(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_RoundRectBase(float x1, float y1, float x2, float y2, float cornerW, float cornerH, uint32_t centre,
                           uint32_t edge, bool outline);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, double amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);

// Free-form primitives. The texture value is a texture id, -1 for none, or a
// page-entry handle (Texture_EntryHandle); false after "Illegal
// texture supplied.".
bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, double alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, double alpha);
void GR_Draw_PrimitiveEnd();

// Start-up: the draw colour, alpha and primitive defaults.
void Draw_InitDefaults();
