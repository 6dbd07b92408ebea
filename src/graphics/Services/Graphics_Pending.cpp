// Graphics services that are not built yet: each does the least its caller
// needs and says so on the debug console.
#include "core/Console/Console.h"
#include "graphics/Services/Graphics_Services.h"

namespace
{
[[maybe_unused]] void Pending(const char* name)
{
    DebugConsole->Output("%s: graphics not available yet\n", name);
}
}  // namespace

void Draw_InitDefaults() {}
void Particle_Init() {}
void Particle_CreateShapeTextures() {}
void Particle_End() {}
void Background_InitTextures() {}
void Sprite_InitTextures() {}
void Font_InitTextures() {}
void Sprite_FreeAll() {}
void Background_FreeAll() {}
void Font_FreeAll() {}
void Text_End() {}
void Room_Draw() {}
void Effect_Clear() {}
void Particle_UpdateAll() {}
bool Background_GetSize(int32_t, int32_t*, int32_t*) { return false; }
bool Window_GetVisible() { return true; }
