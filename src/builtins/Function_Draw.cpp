// Drawing state, colours, primitives, pixel reads and screen files: thin
// adapters over the drawing back ends.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "builtins/Function_GraphicBodies.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/ViewPort/ViewPort.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Used as a mask: it keeps the three colour bytes and drops the top one.
constexpr uint32_t kWhite = 0xFFFFFFu;

// Keeps colours with the top bit set positive: 0xFF000000 becomes 4278190080, where a signed
// conversion would give a negative number.
void ResultUnsigned(SValue* result, uint32_t v)
{
    Result_Real(result, static_cast<double>(v));
}

// Saves w x h pixels of a read-back block (0xAARRGGBB words) as PNG.
void SaveBlock(const char* name, uint32_t* block, int32_t w, int32_t h)
{
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    // In little-endian memory such a word lies as blue, green, red, alpha, while PNG wants red
    // first. The swap is done in place, so the caller's block is changed.
    Bitmap_SwapRedBlue(bytes, w, h);
    write_png_file(name, bytes, w, h);
}

// Cuts the wanted area down to the screen, reads it back and writes it out. An empty name is
// reported as an error, while an area wholly off the screen simply writes no file.
void SaveScreen(const char* name, int32_t x, int32_t y, int32_t w, int32_t h)
{
    if (!name || !*name)
    {
        Code_Error_ShowRuntime("Trying to save screen to empty image file name.", false);
        return;
    }
    int32_t sw = GR_GetScreenWidth(), sh = GR_GetScreenHeight();
    // Moving the left edge to 0 must shrink the width by the same amount, or the right edge would
    // move: x = -10, w = 100 becomes x = 0, w = 90.
    if (x < 0)
    {
        w += x;
        x = 0;
    }
    if (y < 0)
    {
        h += y;
        y = 0;
    }
    // Comes after the left edge is fixed, since it depends on x. On a screen 640 wide, x = 600 and
    // w = 100 leaves 40. An x beyond the screen gives a negative width, caught below.
    if (w > sw - x)
        w = sw - x;
    if (h > sh - y)
        h = sh - y;
    if (w <= 0 || h <= 0)
        return;
    // Width and height go in by address, so the read may change them. SaveBlock must use the
    // values as they stand afterwards.
    uint32_t* block = GR_Screen_ReadPixels(sw, sh, x, y, &w, &h);
    if (!block)
        return;
    SaveBlock(name, block, w, h);
    // The block belongs to this function once it has been read and has to be freed after the file
    // is written.
    MEM_FREE(block);
}
}  // namespace

// Keeps the bits of the rounded signed number, so -1 becomes 0xFFFFFFFF. No masking is done here,
// and callers that want just the colour bytes do that themselves.
uint32_t Graphic_ArgColour(const SValue* args, int32_t i)
{
    return static_cast<uint32_t>(Arg_Round(args, i));
}

void Graphic_ValueToText(const SValue* value, size_t size, char* buffer)
{
    if (!buffer || size == 0)
        return;
    // Makes the buffer a valid empty text before anything else is written.
    buffer[0] = '\0';
    if (SValue_IsString(value))
    {
        // A longer text is cut to size - 1 bytes and still gets its ending zero.
        std::snprintf(buffer, size, "%s", value->str ? value->str : "");
        return;
    }
    // Narrowed to float first, so large numbers lose digits: 16777217 is written as 16777216.
    float f = static_cast<float>(SValue_AsReal(value));
    // Tells whole numbers from the rest: 5 is written as "5" and 2.5 as "2.50". The conversion is
    // given one byte less than the buffer to leave room for the ending zero, and a number that
    // does not fit gives an empty text.
    int32_t n = Real_RoundToInt32(static_cast<double>(f));
    // Written without the locale: the decimal point is always '.'.
    std::to_chars_result r =
        static_cast<float>(n) == f
            ? std::to_chars(buffer, buffer + size - 1, n)
            : std::to_chars(buffer, buffer + size - 1, static_cast<double>(f), std::chars_format::fixed, 2);
    *(r.ec == std::errc() ? r.ptr : buffer) = '\0';
}

// Goes through float before rounding, so it can differ from Arg_Round on large values: 16777217
// gives 16777216.
int32_t Graphic_ArgRoundF(const SValue* args, int32_t i)
{
    return Real_RoundToInt32(static_cast<double>(Arg_Float(args, i)));
}

// Exactly 0.5 counts as true here, whereas the switches that test for more than 0.5 take it as
// false. Keep the two apart when moving code between them.
bool Graphic_ArgFlag(const SValue* args, int32_t i)
{
    return Arg_Float(args, i) >= 0.5f;
}

// Read as 64 bits, so a texture value too large for an int32 is kept. A real holds whole numbers
// exactly up to 2^53.
int64_t Graphic_ArgTexture(const SValue* args, int32_t i)
{
    return Real_ToInt64(std::nearbyint(Arg_Real(args, i)));
}

// Expects four bytes per pixel with no padding between rows. Green and alpha stay, and running it
// twice restores the original.
void Bitmap_SwapRedBlue(uint8_t* pixels, int32_t width, int32_t height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    // Widened before multiplying, since the product of two large int32 sizes could overflow.
    size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t t = pixels[i * 4];
        pixels[i * 4] = pixels[i * 4 + 2];
        pixels[i * 4 + 2] = t;
    }
}

void Graphic_MakeRealArray(SValue* result, int32_t count, const double* reals)
{
    // The old value is released first, so reals must not point into storage that result owns.
    SValue_Free(result);
    SArray* block = SArray_Create(result);
    // Builds an array of a single row that holds all the numbers, which a script reads by one
    // index.
    block->rows = static_cast<SArrayRow*>(MEM_ALLOC(sizeof(SArrayRow)));
    block->rowCount = 1;
    block->rows[0].length = count;
    // With a count of 0 the row exists but has no storage, and the loop below does not run.
    block->rows[0].values =
        count > 0 ? static_cast<SValue*>(MEM_ALLOC(sizeof(SValue) * static_cast<size_t>(count))) : nullptr;
    for (int32_t i = 0; i < count; ++i) block->rows[0].values[i] = SValue_MakeReal(reals[i]);
    // The result is marked as an array once the row is completely filled.
    result->kind = VALUE_ARRAY;
    result->array = block;
    result->real = 0;
}

// ---- draw state and colours ----

void F_DrawSetColour(FUNCTION_ARGS)
{
    GR_SetColour(Graphic_ArgColour(args, 0));
}

void F_DrawSetAlpha(FUNCTION_ARGS)
{
    GR_SetAlpha(Arg_Float(args, 0));
}

void F_DrawGetColour(FUNCTION_ARGS)
{
    // Drops the top byte, so a script gets back the three colour bytes alone.
    Result_Real(result, GR_GetColour() & 0xFFFFFFu);
}

void F_DrawGetAlpha(FUNCTION_ARGS)
{
    Result_Real(result, GR_GetAlpha());
}

void F_MakeColour(FUNCTION_ARGS)
{
    // No masking: each channel may spill into the next.
    uint32_t r = static_cast<uint32_t>(Arg_Trunc(args, 0));
    uint32_t g = static_cast<uint32_t>(Arg_Trunc(args, 1));
    uint32_t b = static_cast<uint32_t>(Arg_Trunc(args, 2));
    // Red is the lowest byte: red 255, green 128, blue 0 gives 128 * 256 + 255 = 33023. The sum is
    // unsigned, so it wraps without undefined behaviour, and the final cast can make it negative:
    // red -1 with the others 0 returns -1.
    Result_Real(result, static_cast<int32_t>((b * 256u + g) * 256u + r));
}

void F_MakeColourHSV(FUNCTION_ARGS)
{
    // Each part is narrowed to a byte and wraps instead of being clamped: 256 becomes 0 and 300
    // becomes 44.
    SColourHSV hsv{static_cast<uint8_t>(Arg_Round(args, 0)), static_cast<uint8_t>(Arg_Round(args, 1)),
                   static_cast<uint8_t>(Arg_Round(args, 2))};
    ResultUnsigned(result, Colour_FromHSV(hsv));
}

void F_ColourGetRed(FUNCTION_ARGS)
{
    // Undoes F_MakeColour: 33023 % 256 is 255. The arithmetic is signed, so a negative colour such
    // as -1 gives -1 here, not 255.
    Result_Real(result, Arg_Round(args, 0) % 256);
}

void F_ColourGetGreen(FUNCTION_ARGS)
{
    // Dividing by 256 drops the red byte: 33023 / 256 is 128.
    Result_Real(result, (Arg_Round(args, 0) / 256) % 256);
}

void F_ColourGetBlue(FUNCTION_ARGS)
{
    // 65536 is 256 * 256, which drops both red and green. For 33023 the result is 0.
    Result_Real(result, (Arg_Round(args, 0) / 65536) % 256);
}

void F_ColourGetHue(FUNCTION_ARGS)
{
    Result_Real(result, Colour_ToHSV(Graphic_ArgColour(args, 0)).h);
}

void F_ColourGetSaturation(FUNCTION_ARGS)
{
    Result_Real(result, Colour_ToHSV(Graphic_ArgColour(args, 0)).s);
}

void F_ColourGetValue(FUNCTION_ARGS)
{
    Result_Real(result, Colour_ToHSV(Graphic_ArgColour(args, 0)).v);
}

void F_MergeColour(FUNCTION_ARGS)
{
    ResultUnsigned(result, Colour_Merge(Graphic_ArgColour(args, 0), Graphic_ArgColour(args, 1), Arg_Float(args, 2)));
}

void F_DrawSetBlendMode(FUNCTION_ARGS)
{
    GR_SetBlendMode(Arg_Round(args, 0));
}

void F_DrawSetBlendModeExt(FUNCTION_ARGS)
{
    GR_SetBlendModeExt(Arg_Round(args, 0), Arg_Round(args, 1));
}

void F_DrawSetColourWriteEnable(FUNCTION_ARGS)
{
    // Each of the four switches needs more than 0.5, so exactly 0.5 turns a channel off.
    GR_SetColourWriteEnable(Arg_Float(args, 0) > 0.5f, Arg_Float(args, 1) > 0.5f, Arg_Float(args, 2) > 0.5f,
                            Arg_Float(args, 3) > 0.5f);
}

void F_DrawSetAlphaTest(FUNCTION_ARGS)
{
    GR_SetAlphaTest(Arg_Float(args, 0) > 0.5f);
}

void F_DrawGetAlphaTest(FUNCTION_ARGS)
{
    Result_Real(result, GR_GetAlphaTest() ? 1.0 : 0.0);
}

void F_DrawSetAlphaTestRefValue(FUNCTION_ARGS)
{
    GR_SetAlphaTestRef(Arg_Round(args, 0));
}

void F_DrawGetAlphaTestRefValue(FUNCTION_ARGS)
{
    Result_Real(result, GR_GetAlphaTestRef());
}

void F_DrawEnableDrawEvent(FUNCTION_ARGS)
{
    // The count is checked before args[0] is read. On either error the message is shown and the
    // current setting stays as it was.
    if (argc != 1)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return;
    }
    if (SValue_IsString(&args[0]))
    {
        Code_Error_ShowRuntime("Illegal argument type", false);
        return;
    }
    // Shared run state rather than a device setting: it is stored here and takes effect wherever
    // automaticDraw is read.
    g_RunState.automaticDraw = Arg_Real(args, 0) >= 0.5;
}

void F_ShaderEnableCornerId(FUNCTION_ARGS)
{
    // Set first, so the script gets -1 on success as well as on error and cannot tell them apart
    // by the result.
    Result_Real(result, -1.0);
    if (argc != 1)
    {
        Code_Error_ShowRuntime("draw_enable_corner_id: Illegal argument count", false);
        return;
    }
    if (SValue_IsString(&args[0]))
    {
        Code_Error_ShowRuntime("draw_enable_corner_id: Illegal argument type", false);
        return;
    }
    GR_SetCornerIds(Arg_Real(args, 0) > 0.5);
}

// ---- primitives ----

void F_DrawClear(FUNCTION_ARGS)
{
    // The top byte of the colour is replaced by full alpha, so 0x0000FF clears with 0xFF0000FF
    // whatever the script passed there.
    GR_Draw_Clear((Graphic_ArgColour(args, 0) & 0xFFFFFFu) | 0xFF000000u);
}

void F_DrawClearAlpha(FUNCTION_ARGS)
{
    // Here the alpha comes as its own argument, so the colour is passed on unmasked.
    GR_Draw_ClearAlpha(Graphic_ArgColour(args, 0), Arg_Float(args, 1));
}

void F_DrawPoint(FUNCTION_ARGS)
{
    GR_Draw_Point(Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_DrawLine(FUNCTION_ARGS)
{
    GR_Draw_Line(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}

void F_DrawLineWidth(FUNCTION_ARGS)
{
    GR_Draw_LineWidth(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                      Arg_Float(args, 4));
}

void F_DrawRectangle(FUNCTION_ARGS)
{
    GR_Draw_Rectangle(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                      Graphic_ArgFlag(args, 4));
}

void F_DrawRoundRect(FUNCTION_ARGS)
{
    GR_Draw_RoundRect(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                      Graphic_ArgFlag(args, 4));
}

void F_DrawTriangle(FUNCTION_ARGS)
{
    GR_Draw_Triangle(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4),
                     Arg_Float(args, 5), Graphic_ArgFlag(args, 6));
}

void F_DrawCircle(FUNCTION_ARGS)
{
    GR_Draw_Circle(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Graphic_ArgFlag(args, 3));
}

void F_DrawEllipse(FUNCTION_ARGS)
{
    GR_Draw_Ellipse(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                    Graphic_ArgFlag(args, 4));
}

void F_DrawArrow(FUNCTION_ARGS)
{
    GR_Draw_Arrow(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3), Arg_Float(args, 4));
}

void F_DrawButton(FUNCTION_ARGS)
{
    GR_Draw_Button(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                   Graphic_ArgFlag(args, 4));
}

void F_DrawHealthbar(FUNCTION_ARGS)
{
    uint32_t minColour = Graphic_ArgColour(args, 6), maxColour = Graphic_ArgColour(args, 7);
    // The script supplies the two end colours. The middle one is worked out as their even mix, and
    // all three are handed over in the order low, middle, high.
    GR_Draw_Healthbar(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                      Arg_Float(args, 4), Graphic_ArgColour(args, 5), minColour,
                      Colour_Merge(minColour, maxColour, 0.5), maxColour, Arg_Round(args, 8), Graphic_ArgFlag(args, 9),
                      Graphic_ArgFlag(args, 10));
}

void F_DrawPath(FUNCTION_ARGS)
{
    // The index may name no path, which gives null. This has to be tested before Draw is called.
    const CPath* path = Path_Data(Arg_Round(args, 0));
    if (!path)
    {
        Code_Error_ShowRuntime("Trying to drawn non-existing path.", false);
        return;
    }
    // With the flag set, the position arguments are ignored and the path is drawn with a zero
    // offset. Otherwise arguments 1 and 2 are passed as its position.
    if (Graphic_ArgFlag(args, 3))
        path->Draw(0.0f, 0.0f, true);
    else
        path->Draw(Arg_Float(args, 1), Arg_Float(args, 2), false);
}

void F_DrawPointColour(FUNCTION_ARGS)
{
    GR_Draw_PointColour(Arg_Float(args, 0), Arg_Float(args, 1), Graphic_ArgColour(args, 2));
}

void F_DrawLineColour(FUNCTION_ARGS)
{
    GR_Draw_LineColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                       Graphic_ArgColour(args, 4), Graphic_ArgColour(args, 5));
}

void F_DrawLineWidthColour(FUNCTION_ARGS)
{
    GR_Draw_LineWidthColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                            Arg_Float(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgColour(args, 6));
}

void F_DrawRectangleColour(FUNCTION_ARGS)
{
    GR_Draw_RectangleColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                            Graphic_ArgColour(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgColour(args, 6),
                            Graphic_ArgColour(args, 7), Graphic_ArgFlag(args, 8));
}

void F_DrawRoundRectColour(FUNCTION_ARGS)
{
    GR_Draw_RoundRectColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                            Graphic_ArgColour(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgFlag(args, 6));
}

void F_DrawTriangleColour(FUNCTION_ARGS)
{
    GR_Draw_TriangleColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                           Arg_Float(args, 4), Arg_Float(args, 5), Graphic_ArgColour(args, 6),
                           Graphic_ArgColour(args, 7), Graphic_ArgColour(args, 8), Graphic_ArgFlag(args, 9));
}

void F_DrawCircleColour(FUNCTION_ARGS)
{
    GR_Draw_CircleColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Graphic_ArgColour(args, 3),
                         Graphic_ArgColour(args, 4), Graphic_ArgFlag(args, 5));
}

void F_DrawEllipseColour(FUNCTION_ARGS)
{
    GR_Draw_EllipseColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                          Graphic_ArgColour(args, 4), Graphic_ArgColour(args, 5), Graphic_ArgFlag(args, 6));
}

void F_DrawSetCirclePrecision(FUNCTION_ARGS)
{
    GR_Draw_SetCirclePrecision(Arg_Round(args, 0));
}

void F_DrawPrimitiveBegin(FUNCTION_ARGS)
{
    // -1 stands for no texture. F_DrawPrimitiveBeginTexture makes the same call with a real one.
    GR_Draw_PrimitiveBegin(Arg_Round(args, 0), -1);
}

void F_DrawPrimitiveBeginTexture(FUNCTION_ARGS)
{
    GR_Draw_PrimitiveBegin(Arg_Round(args, 0), Graphic_ArgTexture(args, 1));
}

void F_DrawVertex(FUNCTION_ARGS)
{
    // The vertex calls add to the primitive opened by the begin call, so a script has to issue
    // them between begin and end.
    GR_Draw_Vertex(Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_DrawVertexColour(FUNCTION_ARGS)
{
    GR_Draw_VertexColour(Arg_Float(args, 0), Arg_Float(args, 1), Graphic_ArgColour(args, 2), Arg_Float(args, 3));
}

void F_DrawVertexTexture(FUNCTION_ARGS)
{
    GR_Draw_VertexTexture(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}

void F_DrawVertexTextureColour(FUNCTION_ARGS)
{
    GR_Draw_VertexTextureColour(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                                Graphic_ArgColour(args, 4), Arg_Float(args, 5));
}

void F_DrawPrimitiveEnd(FUNCTION_ARGS)
{
    // Closes the primitive that either begin function opened.
    GR_Draw_PrimitiveEnd();
}

// ---- pixels and screen files ----

void F_DrawGetPixelExt(FUNCTION_ARGS)
{
    int32_t x = 0, y = 0;
    // Scripts give room coordinates, but pixels are read by window position, so the point is
    // mapped through the view being drawn.
    ViewPort_RoomToWindow(g_RunState.viewCurrent, Arg_Float(args, 0), Arg_Float(args, 1), &x, &y);
    // The top byte is kept, and the result is stored as a positive number.
    ResultUnsigned(result, GR_D3D_GetPixel(x, y));
}

void F_DrawGetPixel(FUNCTION_ARGS)
{
    F_DrawGetPixelExt(result, self, other, argc, args);
    // Reads back the 32-bit value just stored in result, which a real holds exactly, and drops its
    // top byte: 0xFF0000FF becomes 255.
    Result_Real(result, static_cast<double>(static_cast<uint32_t>(result->real) & kWhite));
}

void F_ScreenSave(FUNCTION_ARGS)
{
    SaveScreen(SValue_AsText(&args[0]), 0, 0, GR_GetScreenWidth(), GR_GetScreenHeight());
}

void F_ScreenSavePart(FUNCTION_ARGS)
{
    // The area may reach past the screen, as SaveScreen cuts it down. A missing or empty name is
    // handled there too.
    SaveScreen(SValue_AsText(&args[0]), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4));
}

// ---- direct entries of compiled game code ----

void Compiled_DrawSetColour(int32_t colour)
{
    // Takes a plain number, with no argument array or rounding. The cast keeps the bits, so a
    // negative colour means the same as it does through Graphic_ArgColour.
    GR_SetColour(static_cast<uint32_t>(colour));
}

void Compiled_DrawSetAlpha(float alpha)
{
    GR_SetAlpha(alpha);
}
