// Graphics services that are not built yet: each does the least its caller
// needs and says so on the debug console.
#include "core/Console/Console.h"
#include "graphics/Services/Graphics_Services.h"

namespace
{
bool g_QuitPosted = false;
void Pending(const char* name)
{
    DebugConsole->Output("%s: graphics not available yet\n", name);
}
}  // namespace

void Texture_SetBuiltInTable(const SBuiltInImage*) {}
void Draw_InitDefaults() {}
void Window_ClearViewPorts() {}
void Particle_Init() {}
void Particle_CreateShapeTextures() {}
void Particle_End() {}
bool Window_CreateMain(int32_t, int32_t) { Pending("Window_CreateMain"); return true; }
bool Display_SetMode(int32_t, int32_t, int32_t, int32_t) { return true; }
bool GR_D3D_Init(int32_t, int32_t, uint32_t) { Pending("GR_D3D_Init"); return true; }
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}
void GR_D3D_StartFrame() {}
void Sprite_FreeAll() {}
void GR_D3D_End() {}
void Background_FreeAll() {}
void Texture_FreeAll() {}
void Font_FreeAll() {}
void Text_End() {}
void GR_D3D_ReleaseDevice() {}
void GR_D3D_ExitFullscreen() {}
bool Window_ProcessMessages()
{
    bool quit = g_QuitPosted;
    g_QuitPosted = false;
    return !quit;
}
void Window_PostQuit() { g_QuitPosted = true; }
void Room_Draw() {}
bool GR_D3D_EndFrame(bool) { return true; }
bool GR_D3D_ResetIfRequested() { return false; }
void Effect_Clear() {}
void Particle_UpdateAll() {}
bool Background_GetSize(int32_t, int32_t*, int32_t*) { return false; }
int32_t Display_GetWidth() { return 1920; }
int32_t Display_GetHeight() { return 1080; }
namespace
{
int32_t g_PendingScreenW = 640, g_PendingScreenH = 480;
}
int32_t GR_GetScreenWidth() { return g_PendingScreenW; }
int32_t GR_GetScreenHeight() { return g_PendingScreenH; }
void GR_D3D_SetScreenSize(int32_t width, int32_t height) { g_PendingScreenW = width; g_PendingScreenH = height; }
void GR_D3D_GetBackBufferSize(int32_t* width, int32_t* height) { *width = g_PendingScreenW; *height = g_PendingScreenH; }
void ViewPort_Set(int32_t, float, float, float, float, float, float, float, float, float, int32_t) {}
void ViewPort_Clear(int32_t) {}
void Window_SetCursor(int32_t) {}
bool Window_GetVisible() { return true; }
