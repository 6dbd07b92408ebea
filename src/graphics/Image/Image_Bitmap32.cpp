// CBitmap32: the working 32-bit image of sprites and backgrounds.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Image/Image_Bitmap.h"

namespace
{
// Builds and edits images of one 32-bit word per pixel, alpha in the top byte, then red, green and
// blue. The static makers return a new CBitmap32 that the caller owns; where the source can't be
// used it is an invalid one without pixels, not null, and m_Valid makes the later steps skip it.
// Images made from a TBitmap may pass through ApplyKey, where RemoveBackground hides the
// background colour by setting alpha to 0, BleedEdgeColours recolours hidden pixels beside visible
// ones, and SmoothEdges then lowers the alpha around the hidden ones.
uint32_t Opaque(uint32_t bgr)
{
    return 0xFF000000u | (bgr & 0xFFu) << 16 | (bgr & 0xFF00u) | (bgr >> 16 & 0xFFu);
}

// True for an alpha of 1 or more, the colour bits being too small to reach 0x1000000.
bool Visible(uint32_t p)
{
    return p >= 0x1000000u;
}
}  // namespace

uint32_t Bitmap32_MergeColour(uint32_t a, uint32_t b, double t)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
    {
        double v = std::nearbyint(((a >> s) & 0xFFu) * (1.0 - t) + ((b >> s) & 0xFFu) * t);
        out |= (static_cast<uint32_t>(static_cast<int32_t>(v)) & 0xFFu) << s;
    }
    return out;
}

CBitmap32::~CBitmap32()
{
    if (m_Pixels)
        MEM_FREE(m_Pixels);
}

// Frees the old pixels first, so nothing of them can be carried over; Resize, which needs them,
// allocates its own buffer. The byte count is an int32_t, so w * h * 4 has to fit in one.
void CBitmap32::Allocate(int32_t w, int32_t h)
{
    if (m_Pixels)
        MEM_FREE(m_Pixels);
    m_Width = w;
    m_Height = h;
    m_ByteSize = w * h * 4;
    m_Pixels = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(m_ByteSize)));
    m_Valid = true;
}

CBitmap32* CBitmap32::CBitmap32_Filled(int32_t w, int32_t h, uint32_t colour)
{
    auto* b = new CBitmap32();
    // A size of 0 or less becomes 1, so the image has at least one pixel.
    b->Allocate(std::max(w, 1), std::max(h, 1));
    std::fill(b->m_Pixels, b->m_Pixels + static_cast<size_t>(b->m_Width) * b->m_Height, Opaque(colour));
    return b;
}

CBitmap32* CBitmap32::CBitmap32_Copy(const CBitmap32* other)
{
    auto* b = new CBitmap32();
    b->Assign(other);
    return b;
}

CBitmap32* CBitmap32::CBitmap32_Part(const CBitmap32* o, int32_t x, int32_t y, int32_t w, int32_t h)
{
    auto* b = new CBitmap32();
    // The part has to lie wholly inside the source; it is refused, not clipped. The sums are made
    // in 64 bits so that a large x + w can't overflow and pass the test.
    if (!o || !o->m_Valid || x < 0 || y < 0 || w <= 0 || h <= 0 || static_cast<int64_t>(x) + w > o->m_Width ||
        static_cast<int64_t>(y) + h > o->m_Height)
        return b;
    b->Allocate(w, h);
    for (int32_t j = 0; j < h; ++j)
        std::memcpy(b->m_Pixels + static_cast<size_t>(j) * w, o->m_Pixels + static_cast<size_t>(y + j) * o->m_Width + x,
                    static_cast<size_t>(w) * 4);
    return b;
}

void CBitmap32::ApplyKey(bool transparent, bool smooth)
{
    if (!transparent)
        return;
    // Smoothing finds its edges by the hidden pixels, so it has to follow the removal.
    RemoveBackground();
    if (smooth)
        SmoothEdges();
}

CBitmap32* CBitmap32::CBitmap32_FromTBitmapOpaque(IBitmap* bitmap, bool transparent, bool smooth)
{
    auto* b = new CBitmap32();
    if (!bitmap)
        return b;
    int32_t format = bitmap->GetFormat(), w = bitmap->GetWidth(), h = bitmap->GetHeight();
    // Only the formats with whole bytes per colour can be read here; others give an invalid image.
    if ((format != BITMAP_FORMAT_24 && format != BITMAP_FORMAT_32) || w <= 0 || h <= 0)
        return b;
    b->Allocate(w, h);
    int32_t bpp = format == BITMAP_FORMAT_24 ? 3 : 4;
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* row = nullptr;
        bitmap->Lock(y, &row, nullptr);
        for (int32_t x = 0; x < w; ++x)
        {
            const uint8_t* p = row + static_cast<size_t>(x) * bpp;
            // The bytes lie blue, green, red. A fourth byte in a 32-bit source is ignored and
            // every pixel starts opaque.
            b->m_Pixels[static_cast<size_t>(y) * w + x] =
                0xFF000000u | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
        }
        bitmap->Unlock(row);
    }
    b->ApplyKey(transparent, smooth);
    return b;
}

CBitmap32* CBitmap32::CBitmap32_FromTBitmapAlpha(IBitmap* bitmap, bool transparent, bool smooth)
{
    auto* b = new CBitmap32();
    // Only a 32-bit source has alpha to keep, so with keepAlpha set a 24-bit bitmap gives an
    // invalid image instead of falling back to the opaque maker.
    if (!bitmap || bitmap->GetFormat() != BITMAP_FORMAT_32 || bitmap->GetWidth() <= 0 || bitmap->GetHeight() <= 0)
        return b;
    int32_t w = bitmap->GetWidth(), h = bitmap->GetHeight();
    b->Allocate(w, h);
    for (int32_t y = 0; y < h; ++y)
    {
        uint8_t* row = nullptr;
        bitmap->Lock(y, &row, nullptr);
        std::memcpy(b->m_Pixels + static_cast<size_t>(y) * w, row, static_cast<size_t>(w) * 4);
        bitmap->Unlock(row);
    }
    b->ApplyKey(transparent, smooth);
    return b;
}

CBitmap32* CBitmap32::CBitmap32_FromTBitmap(IBitmap* bitmap, bool transparent, bool smooth)
{
    return CBitmap32_FromTBitmapOpaque(bitmap, transparent, smooth);
}

CBitmap32* CBitmap32::CBitmap32_FromTBitmapChoice(IBitmap* bitmap, bool transparent, bool smooth, bool keepAlpha)
{
    return keepAlpha ? CBitmap32_FromTBitmapAlpha(bitmap, transparent, smooth)
                     : CBitmap32_FromTBitmap(bitmap, transparent, smooth);
}

CBitmap32* CBitmap32::CBitmap32_Gradient(int32_t w, int32_t h, uint32_t a, uint32_t c, int32_t kind)
{
    int32_t bw = std::max(w, 1), bh = std::max(h, 1);
    auto* b = new CBitmap32();
    b->Allocate(bw, bh);
    uint32_t* px = b->m_Pixels;
    auto set = [&](int32_t x, int32_t y, double t) {
        // Both colours come with red in the low byte, so they are mixed in that order and Opaque
        // then swaps red and blue.
        px[static_cast<size_t>(y) * bw + x] = Opaque(Bitmap32_MergeColour(a, c, t));
    };
    // Half the shorter side, the distance over which kinds 2 and 3 run from the edge to the
    // middle.
    double g = std::min(w, h) * 0.5;
    // Stays as the result, opaque black, for an unknown kind or for a size of 0 or less, when the
    // loops below do not run.
    std::fill(px, px + static_cast<size_t>(bw) * bh, 0xFF000000u);
    switch (kind)
    {
        case 0:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, static_cast<double>(x) / w);
            break;
        case 1:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, static_cast<double>(y) / h);
            break;
        case 2:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, std::min({x, w - 1 - x, y, h - 1 - y}) / g);
            break;
        case 3:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, 0.0);
            // Draws ever smaller ellipses over one another, each closer to the second colour, so
            // the order from outside in matters. As i stays below g, both radii stay above 0 and
            // the divisions are defined.
            for (int32_t i = 0; i < g; ++i)
            {
                double rx = (w - 2.0 * i) / 2, ry = (h - 2.0 * i) / 2;
                for (int32_t y = i; y <= h - 1 - i; ++y)
                    for (int32_t x = i; x <= w - 1 - i; ++x)
                    {
                        double dx = x - w / 2.0, dy = y - h / 2.0;
                        if (dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0)
                            set(x, y, i / g);
                    }
            }
            break;
        case 4:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, std::min(x, w - 1 - x) / (w * 0.5));
            break;
        case 5:
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    set(x, y, std::min(y, h - 1 - y) / (h * 0.5));
            break;
        default: break;
    }
    return b;
}

void CBitmap32::Assign(const CBitmap32* other)
{
    // The old pixels go before other is read, so other must be a different image. A null or
    // invalid one leaves this image invalid and empty.
    if (m_Pixels)
        MEM_FREE(m_Pixels);
    m_Pixels = nullptr;
    m_Valid = false;
    m_Width = m_Height = m_ByteSize = 0;
    if (!other || !other->m_Valid)
        return;
    Allocate(other->m_Width, other->m_Height);
    std::memcpy(m_Pixels, other->m_Pixels, static_cast<size_t>(m_ByteSize));
}

// The buffer still belongs to the image and is replaced by Assign and Resize, so do not free it or
// keep it across those. An invalid image gives null and size 0.
uint32_t* CBitmap32::GetBuffer(int32_t* byteSize) const
{
    if (byteSize)
        *byteSize = m_ByteSize;
    return m_Pixels;
}

void CBitmap32::RemoveBackground()
{
    if (!m_Valid || m_Width <= 0 || m_Height <= 0)
        return;
    // The bottom left pixel names the background colour, its alpha left out of the comparison.
    // Pixels of that colour are hidden wherever they lie, also inside the picture.
    uint32_t key = m_Pixels[static_cast<size_t>(m_Height - 1) * m_Width] & 0xFFFFFFu;
    for (size_t i = 0, n = static_cast<size_t>(m_Width) * m_Height; i < n; ++i)
        if ((m_Pixels[i] & 0xFFFFFFu) == key)
            m_Pixels[i] &= 0xFFFFFFu;
    // Otherwise the hidden pixels would keep the key colour, which shows as a fringe when scaling
    // or filtering mixes neighbouring pixels.
    BleedEdgeColours();
}

void CBitmap32::BleedEdgeColours()
{
    if (!m_Valid)
        return;
    int32_t w = m_Width, h = m_Height;
    uint32_t* p = m_Pixels;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint32_t& c = p[static_cast<size_t>(y) * w + x];
            if (Visible(c))
                continue;
            // The first visible neighbour wins, in the order left, right, above, below.
            const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k)
            {
                if (nx[k] < 0 || nx[k] >= w || ny[k] < 0 || ny[k] >= h)
                    continue;
                uint32_t n = p[static_cast<size_t>(ny[k]) * w + nx[k]];
                if (Visible(n))
                {
                    // Alpha stays 0, so a recoloured pixel does not count as visible for the next
                    // ones. That keeps the bleed one pixel wide although it works in place.
                    c = n & 0xFFFFFFu;
                    break;
                }
            }
        }
}

void CBitmap32::SmoothEdges()
{
    if (!m_Valid)
        return;
    int32_t w = m_Width, h = m_Height;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            if (Visible(m_Pixels[static_cast<size_t>(y) * w + x]))
                continue;
            // Each hidden pixel takes 0x20 of alpha from itself and its eight neighbours, as far
            // as they have that much. An opaque pixel beside three hidden ones goes from 255 to
            // 255 - 96 = 159.
            for (int32_t j = std::max(y - 1, 0); j <= std::min(y + 1, h - 1); ++j)
                for (int32_t i = std::max(x - 1, 0); i <= std::min(x + 1, w - 1); ++i)
                {
                    uint32_t& c = m_Pixels[static_cast<size_t>(j) * w + i];
                    // Stops the subtraction from borrowing past 0. An opaque pixel ends no lower
                    // than 31 and stays visible, but one starting at 64 can reach 0 and then
                    // counts as hidden itself if the scan has yet to come to it.
                    if ((c >> 24) >= 0x20u)
                        c -= 0x20000000u;
                }
        }
}

void CBitmap32::SetAlphaFrom(const CBitmap32* other)
{
    if (!m_Valid || !other || !other->m_Valid)
        return;
    // Only the shared top left area changes; pixels beyond the other image keep their alpha.
    int32_t w = std::min(m_Width, other->m_Width), h = std::min(m_Height, other->m_Height);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            uint32_t o = other->m_Pixels[static_cast<size_t>(y) * other->m_Width + x];
            uint32_t mean = (((o >> 16) & 0xFFu) + ((o >> 8) & 0xFFu) + (o & 0xFFu)) / 3;
            uint32_t& c = m_Pixels[static_cast<size_t>(y) * m_Width + x];
            // The mask's brightness can lower alpha but not raise it: pure red has a mean of 85,
            // so alpha 128 becomes 85, while white leaves it at 128. The mask's own alpha is not
            // used.
            c = (c & 0xFFFFFFu) | std::min(c >> 24, mean) << 24;
        }
}

void CBitmap32::Resize(int32_t w, int32_t h)
{
    if (!m_Valid || (w == m_Width && h == m_Height) || w <= 0 || h <= 0)
        return;
    auto* px = static_cast<uint32_t*>(MEM_ALLOC(static_cast<size_t>(w) * h * 4));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] =
                m_Pixels[static_cast<size_t>(static_cast<int64_t>(y) * m_Height / h) * m_Width +
                         static_cast<size_t>(static_cast<int64_t>(x) * m_Width / w)];
    MEM_FREE(m_Pixels);
    m_Pixels = px;
    m_Width = w;
    m_Height = h;
    m_ByteSize = w * h * 4;
}

SBitmapRect CBitmap32::GetOpaqueBBox() const
{
    SBitmapRect r{0, 0, 0, 0};
    if (!m_Valid || m_Width <= 0 || m_Height <= 0)
        return r;
    // Starts inside out so that the first visible pixel sets all four sides. Right and bottom are
    // inclusive: a single visible pixel at (3, 5) gives 3, 5, 3, 5. With none visible these values
    // are returned, so left exceeds right in an image wider than 1.
    r = {m_Width - 1, m_Height - 1, 0, 0};
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x)
            if (Visible(m_Pixels[static_cast<size_t>(y) * m_Width + x]))
            {
                r.left = std::min(r.left, x);
                r.top = std::min(r.top, y);
                r.right = std::max(r.right, x);
                r.bottom = std::max(r.bottom, y);
            }
    return r;
}

TBitmap* CBitmap32::ToTBitmap() const
{
    if (!m_Valid)
        return nullptr;
    TBitmap* b = TBitmap_New();
    // Lock sizes the block from these three, so they are set first. The caller owns the bitmap.
    b->SetFormat(BITMAP_FORMAT_32);
    b->SetWidth(m_Width);
    b->SetHeight(m_Height);
    int32_t stride = 0;
    uint8_t* base = b->Lock(0, nullptr, &stride);
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x)
        {
            uint32_t c = m_Pixels[static_cast<size_t>(y) * m_Width + x];
            uint8_t* p = base + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4;
            p[0] = static_cast<uint8_t>(c >> 16);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c);
            p[3] = static_cast<uint8_t>(c >> 24);
        }
    b->Unlock(base);
    return b;
}
