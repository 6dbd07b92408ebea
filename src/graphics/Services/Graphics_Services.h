// What start-up, the frame loop and shutdown need of the graphics subsystem.
#pragma once
#include <cstdint>

struct SBuiltInImage;
void Texture_SetBuiltInTable(const SBuiltInImage* table);
void Draw_InitDefaults();
void Window_ClearViewPorts();
void Particle_Init();
void Particle_CreateShapeTextures();
void Particle_End();
bool Window_CreateMain(int32_t width, int32_t height);
bool Display_SetMode(int32_t width, int32_t height, int32_t frequency, int32_t colourDepth);
bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags);
void Background_InitTextures();
void Sprite_InitTextures();
void Font_InitTextures();
void GR_D3D_StartFrame();
void Sprite_FreeAll();
void GR_D3D_End();  // graphics end with its frame-rate report
void Background_FreeAll();
void Texture_FreeAll();
void Font_FreeAll();
void Text_End();
void GR_D3D_ReleaseDevice();
// Leaves full-screen mode before a dialog or message box is shown.
void GR_D3D_ExitFullscreen();
// Pumps the window system's events; returns false when a quit was taken.
bool Window_ProcessMessages();
void Window_PostQuit();
