// Draw colour and alpha, colour conversions and pixel read-back.
#include "graphics/Colour/Graphics_Colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Image/Image_Bitmap.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

// Keeps the current draw colour and alpha, converts between colour layouts, and copies pixels back
// from the screen texture. Script-side colours have red in the low byte, while the draw state and
// read-back blocks have red in bits 16 to 23, so Swap sits at the border between the two. Alpha is
// held twice, as a byte and as the top byte of the packed colour, and GR_SetColour and GR_SetAlpha
// keep the two equal. The pixel and bitmap readers both go through GR_Screen_ReadPixels, which
// clamps against the real surface.
TLayerState<SDrawColourState> g_DrawColour(EStateLayer::Graphics, "draw colour");

namespace
{
// Exchanges bytes 0 and 2 and keeps green and the top byte, so it is its own inverse: 0x80112233
// becomes 0x80332211 and back.
uint32_t Swap(uint32_t c)
{
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

uint8_t ToByte(double v)
{
    double b = v * 255.0 + 0.5;
    // Written as a negated test so that NaN also ends up as 0 instead of reaching the cast.
    if (!(b > 0.0))
        return 0;
    if (b >= 255.0)
        return 255;
    return static_cast<uint8_t>(b);
}

uint8_t RoundByte(double v)
{
    // Takes a value already on the 0 to 255 scale. Ties follow the current rounding mode, by
    // default to even: 126.5 gives 126 and 127.5 gives 128.
    double r = std::nearbyint(v);
    if (!(r > 0.0))
        return 0;
    return r >= 255.0 ? 255 : static_cast<uint8_t>(r);
}
}  // namespace

// Truncates where ToByte rounds: 0.5 becomes 127.5 and then 127, so GR_GetAlpha returns about
// 0.498 after GR_SetAlpha(0.5).
uint8_t GR_AlphaToByte(double alpha)
{
    double a = alpha * 255.0;
    if (!(a > 0.0))
        return 0;
    if (a >= 255.0)
        return 255;
    return static_cast<uint8_t>(a);
}

uint32_t GR_ColourToARGB(uint32_t colour, uint8_t alpha)
{
    return static_cast<uint32_t>(alpha) << 24 | Swap(colour & 0xFFFFFFu);
}

uint32_t GR_ReplaceAlpha(uint32_t argb, uint8_t alpha)
{
    return (argb & 0xFFFFFFu) | static_cast<uint32_t>(alpha) << 24;
}

void GR_SetColour(uint32_t colour)
{
    // The top byte of the argument is dropped; the alpha comes from the stored byte, so a colour
    // change never alters the alpha.
    g_DrawColour.colour = GR_ColourToARGB(colour, g_DrawColour.alpha);
}

void GR_SetAlpha(double alpha)
{
    g_DrawColour.alpha = GR_AlphaToByte(alpha);
    g_DrawColour.colour = GR_ReplaceAlpha(g_DrawColour.colour, g_DrawColour.alpha);
}

uint32_t GR_GetColour()
{
    return Swap(g_DrawColour.colour);
}

float GR_GetAlpha()
{
    return static_cast<float>(g_DrawColour.alpha / 255.0);
}

uint32_t GR_GetDrawColourARGB()
{
    return g_DrawColour.colour;
}

void GR_Draw_Clear(uint32_t colour)
{
    Graphics::Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, double alpha)
{
    Graphics::Clear((colour & 0xFFFFFFu) | static_cast<uint32_t>(GR_AlphaToByte(alpha)) << 24, 1.0f, 0, 7);
}

uint32_t Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    // Each component wraps to its low byte and is not clamped: 256 counts as 0 and -1 as 255.
    return (static_cast<uint32_t>(red) & 0xFFu) | (static_cast<uint32_t>(green) & 0xFFu) << 8 |
           (static_cast<uint32_t>(blue) & 0xFFu) << 16;
}

uint32_t GR_LerpColour(uint32_t c1, uint32_t c2, double t)
{
    return Colour_Merge(c1, c2, t);
}

// Blends the three low bytes separately and leaves the top byte 0. A t outside 0 to 1
// extrapolates, and RoundByte then clamps each channel.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, double t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        double a = (c1 >> shift) & 0xFFu, b = (c2 >> shift) & 0xFFu;
        out |= static_cast<uint32_t>(RoundByte(a * (1.0 - t) + b * t)) << shift;
    }
    return out;
}

SColourHSV Colour_RGBToHSV(uint32_t rgb)
{
    double r = ((rgb >> 16) & 0xFFu) / 255.0, g = ((rgb >> 8) & 0xFFu) / 255.0, b = (rgb & 0xFFu) / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    // Black has a maximum of 0, so its saturation is set to 0 without dividing. Greys also get
    // saturation 0 and skip the hue step, where d would be 0.
    double v = mx, s = mx == 0.0 ? 0.0 : (mx - mn) / mx, h = 0.0;
    if (s != 0.0)
    {
        double d = mx - mn;
        if (r == mx)
            h = 60.0 * (g - b) / d;
        else if (g == mx)
            h = 60.0 * (b - r) / d + 120.0;
        else
            h = 60.0 * (r - g) / d + 240.0;
        // With red highest and blue above green the angle is negative: 0xFF0080 gives about -30
        // degrees, which becomes about 330.
        if (h < 0.0)
            h += 360.0;
    }
    // Hue is squeezed from 360 degrees into a byte, so pure green at 120 degrees is stored as 85.
    return {ToByte(h / 360.0), ToByte(s), ToByte(v)};
}

uint32_t Colour_HSVToRGB(SColourHSV hsv)
{
    double s = hsv.s / 255.0, v = hsv.v / 255.0, r, g, b;
    if (s == 0.0)
        r = g = b = v;
    else
    {
        double h = hsv.h * 360.0 / 255.0;
        // Hue byte 255 is exactly 360 degrees, the same as 0; wrapping it keeps the sector index
        // within 0 to 5.
        if (h == 360.0)
            h = 0.0;
        h /= 60.0;
        int i = static_cast<int>(h);
        double f = h - i, p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
        // Byte 85 is 120 degrees, so i is 2 and f is 0; at full saturation p and t are 0 and the
        // result is pure green.
        switch (i)
        {
            case 0: r = v, g = t, b = p; break;
            case 1: r = q, g = v, b = p; break;
            case 2: r = p, g = v, b = t; break;
            case 3: r = p, g = q, b = v; break;
            case 4: r = t, g = p, b = v; break;
            default: r = v, g = p, b = q; break;
        }
    }
    return static_cast<uint32_t>(ToByte(r)) << 16 | static_cast<uint32_t>(ToByte(g)) << 8 | ToByte(b);
}

SColourHSV Colour_ToHSV(uint32_t colour)
{
    return Colour_RGBToHSV(Swap(colour & 0xFFFFFFu));
}

uint32_t Colour_FromHSV(SColourHSV hsv)
{
    return Swap(Colour_HSVToRGB(hsv));
}

void ColourRGB_Set(SColourTriple* out, int32_t red, int32_t green, int32_t blue)
{
    out->b[0] = static_cast<uint8_t>(blue);
    out->b[1] = static_cast<uint8_t>(green);
    out->b[2] = static_cast<uint8_t>(red);
}

void ColourHSV_Set(SColourTriple* out, int32_t h, int32_t s, int32_t v)
{
    out->b[0] = static_cast<uint8_t>(h);
    out->b[1] = static_cast<uint8_t>(s);
    out->b[2] = static_cast<uint8_t>(v);
}

// After ColourRGB_Set the first byte is blue, so red 1, green 2, blue 3 gives 0x030201, the layout
// GR_SetColour takes.
uint32_t ColourRGB_ToInt(const SColourTriple& t)
{
    return static_cast<uint32_t>(t.b[0]) << 16 | static_cast<uint32_t>(t.b[1]) << 8 | t.b[2];
}

float Math_FloorFloat(float x)
{
    return std::floor(x);
}

uint32_t* GR_Screen_ReadPixels(int32_t areaWidth, int32_t areaHeight, int32_t x, int32_t y, int32_t* width,
                               int32_t* height)
{
    // A negative origin moves to 0 without shortening the request: x = -5 with width 10 reads
    // columns 0 to 9.
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t w = std::min(*width, areaWidth - x), h = std::min(*height, areaHeight - y);
    if (w <= 0 || h <= 0 || !g_DeviceState.device || !g_DeviceState.screenTexture || !g_DeviceState.screenTexture->surface)
        return nullptr;
    // The area given by the caller may be larger than the surface, so the size is cut a second
    // time against the surface itself.
    w = std::min(w, static_cast<int32_t>(g_DeviceState.screenTexture->surface->Width()) - x);
    h = std::min(h, static_cast<int32_t>(g_DeviceState.screenTexture->surface->Height()) - y);
    if (w <= 0 || h <= 0)
        return nullptr;
    uint32_t* block = GR_Texture_ReadPixels(g_DeviceState.screenTexture, x, y, w, h);
    if (block)
    {
        *width = w;
        *height = h;
    }
    return block;
}

uint32_t GR_D3D_GetPixel(int32_t x, int32_t y)
{
    // Rejected here because GR_Screen_ReadPixels would move a negative position to 0 and return an
    // edge pixel instead.
    if (x < 0 || y < 0)
        return 0;
    int32_t w = 1, h = 1;
    uint32_t* p = GR_Screen_ReadPixels(g_DeviceState.deviceScreenWidth, g_DeviceState.deviceScreenHeight, x, y, &w, &h);
    if (!p)
        return 0;
    uint32_t c = Swap(p[0]);
    MEM_FREE(p);
    return c;
}

uint8_t GR_GetAlphaByte()
{
    return g_DrawColour.alpha;
}

TBitmap* GR_D3D_ScreenToBitmap(int32_t x, int32_t y, int32_t width, int32_t height)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    int32_t areaW = static_cast<int32_t>(g_DeviceState.viewW), areaH = static_cast<int32_t>(g_DeviceState.viewH);
    width = std::min(width, areaW - x);
    height = std::min(height, areaH - y);
    if (width <= 0 || height <= 0)
        return nullptr;
    // The read may shrink width and height further, so the bitmap must be built from the values it
    // leaves behind.
    uint32_t* block = GR_Screen_ReadPixels(areaW, areaH, x, y, &width, &height);
    return TBitmap_FromBlock(block, width, height);
}
