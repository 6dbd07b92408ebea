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

// ---- What the frame loop and rooms need of the graphics subsystem ----
// Draws the current room once (views, tiles, instances, GUI, cursor).
void Room_Draw();
// Ends the frame begun by GR_D3D_StartFrame, presenting it when asked.
bool GR_D3D_EndFrame(bool present);
// Resets the device when a reset was requested; true when one ran.
bool GR_D3D_ResetIfRequested();
void Effect_Clear();
void Particle_UpdateAll();
// Size of a background resource; false when there is none.
bool Background_GetSize(int32_t index, int32_t* width, int32_t* height);
int32_t Display_GetWidth();   // desktop size
int32_t Display_GetHeight();
int32_t GR_GetScreenWidth();  // game screen size
int32_t GR_GetScreenHeight();
void GR_D3D_SetScreenSize(int32_t width, int32_t height);
void GR_D3D_GetBackBufferSize(int32_t* width, int32_t* height);
void ViewPort_Set(int32_t index, float portX, float portY, float portW, float portH, float viewX, float viewY,
                  float viewW, float viewH, float angle, int32_t extra);
void ViewPort_Clear(int32_t index);
void Window_SetCursor(int32_t value);
bool Window_GetVisible();  // window_get_visible
