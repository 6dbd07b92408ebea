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
