// Drawing the running room once a frame: its views in order, each with the
// room colour, background layers, instances, tiles and particle systems
// merged by depth, and foreground layers; then the Draw GUI pass and the
// cursor sprite.
#pragma once
#include <cstdint>

#include "graphics/Sprite/Sprite.h"

void Room_Draw();
void Room_DrawView(const SCullRect& rect);
// The three depth passes Room_DrawView chooses between.
void Room_DrawInstancesTiles(const SCullRect& rect);
void Room_DrawInstancesParticles(const SCullRect& rect);
void Room_DrawInstances();
void Room_DrawGUI(const SCullRect& rect);

// The size the GUI pass is drawn at; a negative value takes the screen's.
void Display_SetGUISize(int32_t width, int32_t height);
int32_t Display_GetGUIWidth();   // -1 until set
int32_t Display_GetGUIHeight();

// The particle systems that draw themselves, as the depth merge sees them:
// the highest depth (-1e9 when none), the next depth below d (-1e9 when
// none is left) and drawing every system at d.
struct SRoomDrawParticles
{
    float (*highestDepth)();
    float (*nextDepth)(float depth);
    void (*drawAtDepth)(float depth);
};
// Null restores the particle module's own.
void Room_SetParticleSource(const SRoomDrawParticles* source);
