// Surfaces as scripts see them: creation, targets, drawing, pixel reads,
// PNG files and copies.
#include <cmath>

#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Bound.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Surface/Graphics_Surface.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Used in two ways: as the blend colour that leaves a surface's own colours unchanged, and as the
// mask that cuts a pixel to its 24 colour bits. Both uses depend on this exact value.
constexpr uint32_t kWhite = 0xFFFFFFu;

// The rounded surface index when it names a live surface; -1 after the report.
int32_t LiveSurface(const SValue* args, int32_t i)
{
    int32_t id = Arg_Round(args, i);
    // Index 0 counts as a surface, so callers test for a negative return and not for zero.
    if (Surface_Exists(id))
        return id;
    // The call comes back after the report, so each caller has to stop by itself when it gets -1.
    Code_Error_ShowRuntime("Trying to use non-existing surface.", false);
    return -1;
}

// Goes from surface index to texture index to texture. The callers here pass only an index that
// LiveSurface has accepted.
STexture* SurfaceTexture(int32_t id)
{
    return Texture_Get(Surface_GetTexture(id));
}

// Gives the width of the area that the tiled draws fill. Without a current room it is 0, which
// keeps the null room from being read.
float RoomWidth()
{
    return g_RunState.currentRoom ? static_cast<float>(g_RunState.currentRoom->m_Width) : 0.0f;
}

float RoomHeight()
{
    return g_RunState.currentRoom ? static_cast<float>(g_RunState.currentRoom->m_Height) : 0.0f;
}

// One pixel as 0xAABBGGRR; 0 when it can't be read.
uint32_t SurfacePixel(const SValue* args)
{
    int32_t id = LiveSurface(args, 0);
    if (id < 0)
        return 0;
    // Reads a block of one by one pixel. The block belongs to this function and is freed below,
    // after its value has been taken out.
    uint32_t* px = GR_Texture_ReadPixels(SurfaceTexture(id), Arg_Round(args, 1), Arg_Round(args, 2), 1, 1);
    if (!px)
        return 0;
    uint32_t argb = px[0];
    MEM_FREE(px);
    // Alpha and green stay in place while red and blue change ends: 0xFF112233 keeps 0xFF002200,
    // gains 0x11 at the bottom and 0x330000 above, and becomes 0xFF332211.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Shared by the whole and the partial save. With whole set, the passed width and height are
// ignored and replaced by the surface's own, which can only be asked once the index is known to be
// live.
void SaveSurface(const SValue* args, int32_t x, int32_t y, int32_t w, int32_t h, bool whole)
{
    int32_t id = LiveSurface(args, 0);
    if (id < 0)
        return;
    const char* name = SValue_AsText(&args[1]);
    // Tested after the surface, so a call that has both wrong reports only the surface.
    if (!*name)
    {
        Code_Error_ShowRuntime("Trying to save surface to empty image file name.", false);
        return;
    }
    if (whole)
    {
        w = Surface_GetWidth(id);
        h = Surface_GetHeight(id);
    }
    uint32_t* block = GR_Texture_ReadPixels(SurfaceTexture(id), x, y, w, h);
    // Without pixels no file is written, and nothing is reported from here.
    if (!block)
        return;
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    // The pixels are swapped in place, as the block is a private copy and the surface is not
    // affected. On a little-endian machine 0xFF112233 lies in memory as 33 22 11 FF; after the
    // swap it reads 11 22 33 FF, the red-first order of PNG.
    Bitmap_SwapRedBlue(bytes, w, h);
    write_png_file(name, bytes, w, h);
    MEM_FREE(block);
}
}  // namespace

void F_SurfaceCreate(FUNCTION_ARGS)
{
    if (Arg_Real(args, 0) <= 0 || Arg_Real(args, 1) <= 0)
    {
        Code_Error_ShowRuntime("Invalid surface dimensions", false);
        return;
    }
    // The cast makes the product a double: 65536 by 65536 gives 4294967296, which would overflow
    // 32 bits. The 4 is the bytes per pixel.
    if (!Memory_RequestFits(static_cast<double>(Arg_Round(args, 0)) * Arg_Round(args, 1), 4))
    {
        Code_Error_ShowRuntime("Invalid surface dimensions", false);
        Result_Real(result, -1);
        return;
    }
    Result_Real(result, Surface_Create(Arg_Round(args, 0), Arg_Round(args, 1)));
}

void F_SurfaceExists(FUNCTION_ARGS)
{
    Result_Real(result, Surface_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_SurfaceFree(FUNCTION_ARGS)
{
    // Unlike the draws, this does not go through LiveSurface, so an index without a surface brings
    // no report from here.
    Surface_Free(Arg_Round(args, 0));
}

void F_SurfaceGetWidth(FUNCTION_ARGS)
{
    Result_Real(result, Surface_GetWidth(Arg_Round(args, 0)));
}

void F_SurfaceGetHeight(FUNCTION_ARGS)
{
    Result_Real(result, Surface_GetHeight(Arg_Round(args, 0)));
}

void F_SurfaceGetTexture(FUNCTION_ARGS)
{
    int32_t id = Arg_Round(args, 0);
    // A missing surface gives -1 silently, so a script can test the answer instead of meeting an
    // error.
    Result_Real(result, Surface_Exists(id) ? Surface_GetTexture(id) : -1);
}

void F_SurfaceSetTarget(FUNCTION_ARGS)
{
    Result_Real(result, Surface_SetTarget(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

void F_SurfaceSetTargetExt(FUNCTION_ARGS)
{
    Result_Real(result, Surface_SetTargetExt(Arg_Round(args, 0), Arg_Round(args, 1)) ? 1.0 : 0.0);
}

void F_SurfaceResetTarget(FUNCTION_ARGS)
{
    Result_Real(result, Surface_ResetTarget() ? 1.0 : 0.0);
}

void F_DrawSurface(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    // Only this draw snaps to whole pixels. Flooring moves both signs the same way: 10.7 becomes
    // 10 and -0.5 becomes -1.
    if (id >= 0)
        Surface_Draw(id, std::floor(Arg_Float(args, 1)), std::floor(Arg_Float(args, 2)));
}

void F_DrawSurfaceExt(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    // Position, scale, angle, colour and alpha all come from the script; the current draw alpha
    // plays no part, unlike in the plain draw of a part.
    if (id >= 0)
        Surface_DrawExt(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                        Arg_Float(args, 5), Graphic_ArgColour(args, 6), Arg_Float(args, 7));
}

void F_DrawSurfacePart(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    // Scale 1 and white leave the part as it is, and the current draw alpha is applied.
    if (id >= 0)
        Surface_DrawPart(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                         Arg_Float(args, 5), Arg_Float(args, 6), 1, 1, kWhite, GR_GetAlpha());
}

void F_DrawSurfacePartExt(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    if (id >= 0)
        Surface_DrawPart(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                         Arg_Float(args, 5), Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8),
                         Graphic_ArgColour(args, 9), Arg_Float(args, 10));
}

void F_DrawSurfaceGeneral(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    // Four separate colours but a single alpha, taken from the last argument, for the whole piece.
    if (id >= 0)
        Surface_DrawGeneral(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                            Arg_Float(args, 5), Arg_Float(args, 6), Arg_Float(args, 7), Arg_Float(args, 8),
                            Arg_Float(args, 9), Graphic_ArgColour(args, 10), Graphic_ArgColour(args, 11),
                            Graphic_ArgColour(args, 12), Graphic_ArgColour(args, 13), Arg_Float(args, 14));
}

void F_DrawSurfaceStretched(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    if (id >= 0)
        Surface_DrawStretched(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                              kWhite, GR_GetAlpha());
}

void F_DrawSurfaceStretchedExt(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    if (id >= 0)
        Surface_DrawStretched(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                              Graphic_ArgColour(args, 5), Arg_Float(args, 6));
}

void F_DrawSurfaceTiled(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    // Repeats in both directions over the room's area, starting at 0, 0, and not over the view or
    // the current target.
    if (id >= 0)
        Surface_DrawTiled(id, Arg_Float(args, 1), Arg_Float(args, 2), 1, 1, true, true, 0, 0, RoomWidth(), RoomHeight(),
                          kWhite, GR_GetAlpha());
}

void F_DrawSurfaceTiledExt(FUNCTION_ARGS)
{
    int32_t id = LiveSurface(args, 0);
    if (id >= 0)
        Surface_DrawTiled(id, Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4), true,
                          true, 0, 0, RoomWidth(), RoomHeight(), Graphic_ArgColour(args, 5), Arg_Float(args, 6));
}

void F_SurfaceGetPixelExt(FUNCTION_ARGS)
{
    // The unsigned value is widened to a double, which holds it exactly. 0xFF332211 reaches the
    // script as 4281541137; through a signed 32-bit integer it would turn negative.
    Result_Real(result, static_cast<double>(SurfacePixel(args)));
}

void F_SurfaceGetPixel(FUNCTION_ARGS)
{
    // Drops the alpha byte, so 0xFF332211 becomes 0x332211, or 3351057. A pixel that can't be read
    // gives 0, the same as black.
    Result_Real(result, static_cast<double>(SurfacePixel(args) & kWhite));
}

void F_SurfaceSave(FUNCTION_ARGS)
{
    // The four zeros only fill the places: x and y start at the corner, and the size is replaced
    // inside.
    SaveSurface(args, 0, 0, 0, 0, true);
}

void F_SurfaceSavePart(FUNCTION_ARGS)
{
    SaveSurface(args, Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4), Arg_Round(args, 5), false);
}

void F_SurfaceCopy(FUNCTION_ARGS)
{
    int32_t dest = LiveSurface(args, 0);
    // The source is looked up only when the destination is live, so one call reports one bad
    // surface at the most. A negative source then stands for either failure.
    int32_t source = dest >= 0 ? LiveSurface(args, 3) : -1;
    if (source < 0)
        return;
    GR_Texture_Copy(SurfaceTexture(dest), Arg_Round(args, 1), Arg_Round(args, 2), SurfaceTexture(source), 0, 0,
                    Surface_GetWidth(source), Surface_GetHeight(source));
}

void F_SurfaceCopyPart(FUNCTION_ARGS)
{
    int32_t dest = LiveSurface(args, 0);
    int32_t source = dest >= 0 ? LiveSurface(args, 3) : -1;
    if (source < 0)
        return;
    // Arguments 4 to 7 give the source's corner and size, where the plain copy uses 0, 0 and the
    // full size.
    GR_Texture_Copy(SurfaceTexture(dest), Arg_Round(args, 1), Arg_Round(args, 2), SurfaceTexture(source),
                    Arg_Round(args, 4), Arg_Round(args, 5), Arg_Round(args, 6), Arg_Round(args, 7));
}
