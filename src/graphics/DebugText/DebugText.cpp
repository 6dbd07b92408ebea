/*
 * Draws formatted text in the built-in font, inside a 2D device state that DebugText_BeginDraw
 * sets up and DebugText_EndDraw takes down again. The three printf functions only describe a
 * placement and pass it on; DrawFormatted does the formatting and positioning, and DebugText_Draw
 * turns the bytes into batched quads. One font texture and one set of saved device values are
 * shared by all callers, so Begin and End come in pairs and do not nest.
 */
#include "graphics/DebugText/DebugText.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Text/Text_BuiltinFont.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

namespace
{
constexpr int32_t kDebugFontImage = 15;
// Counts the terminating zero, which leaves 2047 bytes for text.
constexpr int32_t kTextBuffer = 2048;

// What BeginDraw changes and EndDraw must give back. A new state changed in one needs a field here
// and a line in the other.
struct SDebugTextSaved
{
    uint32_t cull = 0;
    bool zTest = false, lighting = false, fog = false;
    float view[16] = {}, projection[16] = {};
    float fogNear = 1.0f, fogFar = 32000.0f;
    bool orthographic = true;
};

// The device state kept across the text's drawing.
struct SDebugTextState
{
    SDebugTextSaved saved;
};
TLayerState<SDebugTextState> g_DebugText(EStateLayer::Graphics, "debug text");

// The font texture lives with the device (DebugText_MakeFont, DebugText_FreeFont).
struct SDebugFont
{
    STexture* texture = nullptr;
    bool made = false;  // ours to free, not the built-in table's
};
SDebugFont g_DebugFont;

// Colours arrive as 0xAABBGGRR and vertices want 0xAARRGGBB: 0x80112233 becomes 0x80332211.
uint32_t SwapRedBlue(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Valid only for bytes HasGlyph accepts. The record's bytes serve as left, top, width and height
// in the font picture.
const uint8_t* Glyph(uint8_t c)
{
    return BuiltinFont_Records() + static_cast<size_t>(c - BUILTIN_FONT_FIRST) * 4;
}

bool HasGlyph(uint8_t c)
{
    return c >= BUILTIN_FONT_FIRST && c < BUILTIN_FONT_FIRST + BUILTIN_FONT_COUNT;
}

// Creates the font when first asked with a device present. A failed attempt leaves the pointer
// null, so the next call starts over.
STexture* Font()
{
    if (!g_DebugFont.texture && g_DeviceState.device)
    {
        g_DebugFont.texture = Texture_LoadBuiltIn(kDebugFontImage);
        if (!g_DebugFont.texture)
        {
            // The program's image table leaves the font out: the same
            // picture the default font is drawn from.
            std::vector<uint32_t> pixels = BuiltinFont_Pixels();
            SImageInfo info{};
            g_DebugFont.texture =
                GR_Texture_CreateFromPixels(pixels.data(), BUILTIN_FONT_WIDTH, BUILTIN_FONT_HEIGHT, &info);
        }
        g_DebugFont.made = g_DebugFont.texture != nullptr;
    }
    return g_DebugFont.texture;
}

// Returns the number of bytes really in the buffer, not the length vsnprintf wanted: 2048 or more
// becomes 2047, and an error becomes 0.
int32_t Format(char* out, const char* format, va_list args)
{
    int n = std::vsnprintf(out, kTextBuffer, format, args);
    if (n < 0)
        return 0;
    return n < kTextBuffer ? n : kTextBuffer - 1;  // longer texts are cut
}
}  // namespace

// Forgets any earlier texture without freeing it, so DebugText_FreeFont comes first while that
// texture's device is alive.
void DebugText_MakeFont()
{
    g_DebugFont.texture = nullptr;
    g_DebugFont.made = false;
    Font();
}

void DebugText_FreeFont()
{
    if (g_DebugFont.texture && g_DebugFont.made)
        GR_Texture_Free(g_DebugFont.texture);
    g_DebugFont.texture = nullptr;
    g_DebugFont.made = false;
}

// Does nothing without a device, as does EndDraw, so a pair called without one leaves the state
// alone.
void DebugText_BeginDraw()
{
    if (!g_DeviceState.device)
        return;
    SDebugTextSaved& s = g_DebugText.saved;
    s.cull = g_RenderShadow.cullValue;
    s.zTest = g_RenderShadow.zTestOn;
    s.lighting = g_RenderShadow.lightingOn;
    s.fog = g_RenderShadow.fogOn;
    GR_D3D_GetMatrix(MATRIX_VIEW, s.view);
    GR_D3D_GetMatrix(MATRIX_PROJECTION, s.projection);
    s.fogNear = g_DeviceState.fogNear;
    s.fogFar = g_DeviceState.fogFar;
    s.orthographic = g_DeviceState.orthographic;

    int32_t w = 0, h = 0;
    GR_D3D_GetBackBufferSize(&w, &h);
    // A missing size would otherwise divide by zero in the view offsets.
    if (w <= 0 || h <= 0)
        w = h = 1;
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 16000.0f, 1};
    // Shifts x = 0 to the left edge and y = 0 to the top one: a 720 high buffer gives -360 +
    // 1/720.
    view[12] = static_cast<float>(-(w / 2)) - 1.0f / static_cast<float>(w);
    view[13] = static_cast<float>(-(h / 2)) + 1.0f / static_cast<float>(h);
    GR_D3D_SetMatrix(MATRIX_VIEW, view);
    Matrix projection;
    // Height is passed negative so that y runs down the screen.
    Matrix_OrthoLH(&projection, static_cast<float>(w), static_cast<float>(-h), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(MATRIX_PROJECTION, projection.m);
    g_DeviceState.fogNear = 1.0f;
    g_DeviceState.fogFar = 32000.0f;
    g_DeviceState.orthographic = true;
    // The same four state numbers are restored in DebugText_EndDraw from cull, zTest, lighting and
    // fog.
    GR_D3D_ApplyRenderState(8, 0);
    GR_D3D_ApplyRenderState(1, 0);
    GR_D3D_ApplyRenderState(21, 0);
    GR_D3D_ApplyRenderState(13, 0);
    Matrix identity;
    Matrix_Identity(&identity);
    GR_D3D_SetMatrix(MATRIX_WORLD, identity.m);
    GR_D3D_ApplyRenderState(12, 1);
    GR_Texture_Set(0, Font());
}

void DebugText_EndDraw()
{
    if (!g_DeviceState.device)
        return;
    // Queued text has to go out while its own matrices and texture are still set.
    GR_Batch_Flush();
    GR_Texture_Set(0, nullptr);
    GR_D3D_ApplyRenderState(12, 1);
    const SDebugTextSaved& s = g_DebugText.saved;
    GR_D3D_ApplyRenderState(8, s.cull);
    GR_D3D_ApplyRenderState(1, s.zTest ? 1 : 0);
    GR_D3D_ApplyRenderState(21, s.lighting ? 1 : 0);
    GR_D3D_ApplyRenderState(13, s.fog ? 1 : 0);
    g_DeviceState.fogNear = s.fogNear;
    g_DeviceState.fogFar = s.fogFar;
    g_DeviceState.orthographic = s.orthographic;
    GR_D3D_SetMatrix(MATRIX_PROJECTION, s.projection);
    GR_D3D_SetMatrix(MATRIX_VIEW, s.view);
    g_RenderStateCache.ApplyAll();
}

// Text may be drawn partly: it stops at max bytes or at the terminating zero, whichever comes
// first. A line feed gets no line break, as top is fixed for the whole call.
void DebugText_Draw(float x, float y, float xs, float ys, uint32_t colour, const char* text, int32_t max)
{
    if (!text || max <= 0 || !g_DeviceState.device)
        return;
    int32_t n = static_cast<int32_t>(std::strlen(text));
    if (n > max)
        n = max;
    if (n == 0)
        return;
    // Room for the worst case, a quad for each byte. The vertex is 24 bytes: three floats of
    // position, a colour and two texture coordinates.
    auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(gfx9::PT_TRIANGLELIST, Font(), 24, 6 * n));
    if (!v)
        return;
    const uint32_t c = SwapRedBlue(colour);
    float pen = std::trunc(x);
    const float top = std::trunc(y);
    int32_t unused = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        if (ch == '\t')
        {
            // A pen at 70 goes to 128, but one exactly on 128 does not move, so a second tab in a
            // row adds nothing.
            pen = std::floor((pen + 63.0f) / 64.0f) * 64.0f;
            unused += 6;
            continue;
        }
        // Bytes without a glyph draw nothing and leave the pen where it is.
        if (!HasGlyph(ch))
        {
            unused += 6;
            continue;
        }
        const uint8_t* g = Glyph(ch);
        const float advance = static_cast<float>(g[2]) * xs;
        if (ch == ' ')
        {
            pen += advance;
            unused += 6;
            continue;
        }
        // xs and ys stretch the quad, while the texture coordinates below keep to the unscaled
        // glyph. xs widens the pen's advance too, so spacing keeps its proportion.
        const float x0 = pen, x1 = pen + advance, y0 = top, y1 = top + static_cast<float>(g[3]) * ys;
        const float u0 = g[0] / 256.0f, v0 = g[1] / 128.0f;
        const float u1 = (g[0] + g[2]) / 256.0f, v1 = (g[1] + g[3]) / 128.0f;
        v[0] = {x0, y0, 0.7f, c, u0, v0};
        v[1] = {x1, y0, 0.7f, c, u1, v0};
        v[2] = {x1, y1, 0.7f, c, u1, v1};
        v[3] = {x1, y1, 0.7f, c, u1, v1};
        v[4] = {x0, y1, 0.7f, c, u0, v1};
        v[5] = {x0, y0, 0.7f, c, u0, v0};
        v += 6;
        pen += advance;
    }
    // Skipped bytes wrote no vertices, and v packs the drawn ones at the front, so the surplus is
    // the tail of the reservation.
    GR_Batch_ReturnVertices(unused);
}

namespace
{
// A formatted line of at most 2047 bytes; longer texts are cut.
struct STextLine
{
    char text[kTextBuffer];
    int32_t n = 0;
    STextLine(const char* format, va_list args) { n = Format(text, format, args); }
};

void DrawLine(float x, float y, uint32_t colour, const STextLine& line)
{
    DebugText_Draw(x, y, 1.0f, 1.0f, colour, line.text, line.n);
}

// Where and how a formatted line is drawn; a centred line spreads over
// width from x = 0.
struct SLinePlace
{
    enum EKind
    {
        Plain,
        Outlined,
        Centred
    } kind;
    float x, y, width;
    uint32_t outline, colour;
};

// Formats the line and draws it as placed; nothing without a format.
void DrawFormatted(const SLinePlace& place, const char* format, va_list args)
{
    if (!format)
        return;
    // Formatted once into a buffer because args cannot be read again after vsnprintf, while the
    // outlined kind draws the line five times.
    const STextLine line(format, args);
    switch (place.kind)
    {
    case SLinePlace::Plain:
        DrawLine(place.x, place.y, place.colour, line);
        break;
    case SLinePlace::Outlined:
        DrawLine(place.x - 1, place.y, place.outline, line);
        DrawLine(place.x + 1, place.y, place.outline, line);
        DrawLine(place.x, place.y - 1, place.outline, line);
        DrawLine(place.x, place.y + 2, place.outline, line);
        // Last, so that it lies over the four outline copies; no depth test sorts them.
        DrawLine(place.x, place.y, place.colour, line);
        break;
    case SLinePlace::Centred:
    {
        int32_t textWidth = 0;
        for (int32_t i = 0; i < line.n; ++i)
        {
            const uint8_t ch = static_cast<uint8_t>(line.text[i]);
            if (HasGlyph(ch))
                textWidth += Glyph(ch)[2];
        }
        // A text of 201 in a width of 640 starts at (640 + 1 - 201) / 2 = 220. A text wider than
        // the width starts left of zero.
        DrawLine((place.width + 1.0f - static_cast<float>(textWidth)) * 0.5f, place.y, place.colour, line);
        break;
    }
    }
}
}  // namespace

void DebugText_Printf(float x, float y, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // DrawFormatted tests for a null format itself and returns normally, so va_end runs in that
    // case too.
    DrawFormatted({SLinePlace::Plain, x, y, 0.0f, 0u, colour}, format, args);
    va_end(args);
}

void DebugText_PrintfOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    DrawFormatted({SLinePlace::Outlined, x, y, 0.0f, outline, colour}, format, args);
    va_end(args);
}

void DebugText_PrintfCentred(float y, float width, uint32_t colour, const char* format, ...)
{
    // x is passed as 0 because the centred kind works out its own start from width.
    va_list args;
    va_start(args, format);
    DrawFormatted({SLinePlace::Centred, 0.0f, y, width, 0u, colour}, format, args);
    va_end(args);
}
