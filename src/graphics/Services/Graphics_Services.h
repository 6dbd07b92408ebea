// Graphics services that are not built yet, which start-up, the frame loop
// and shutdown call: particles, effects and the window's
// visibility. Stubbed in Graphics_Pending.cpp.
#pragma once
#include <cstdint>

void Particle_Init();
void Particle_CreateShapeTextures();
void Particle_End();
void Effect_Clear();
void Particle_UpdateAll();
bool Window_GetVisible();  // window_get_visible
