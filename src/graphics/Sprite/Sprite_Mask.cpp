// Bounding box, bounding radius, collision masks and the precise tests.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "graphics/Sprite/Sprite.h"

namespace
{
// Works out a sprite's box, radius and per-pixel masks, and tests them against points, shapes and
// other sprites. ComputeBoundingBox and CreateMask derive their results from the frames, while
// SetCollisionMask builds masks of a chosen shape through BuildMask. The collision tests get the
// frame's mask from MaskFor, walk the room pixels shared by the bounding boxes, map each back into
// the image and ask Solid. A sprite without masks counts as solid throughout its box. m_Masks and
// m_MasksBuilt are the state both halves share, and FreeMasks resets the two together.
constexpr double kPi = 3.1415927410125732;

struct SLocal
{
    double x, y;
};

// A room pixel into the image, through position, scale and rotation.
SLocal ToImage(const SSpritePlacement& p, int32_t xo, int32_t yo, double px, double py)
{
    // The inverse of drawing: move to the sprite's position, turn back, divide by the scale, then
    // add the origin. With angle 90, scale 1 and a pixel 10 above the position, dx = 0 and dy =
    // -10 give image x = origin + 10 and y = origin, so positive angles turn counter-clockwise on
    // screen.
    double dx = px - p.x, dy = py - p.y;
    if (std::fabs(p.angle) < 0.0001f)
        return {dx / p.xScale + xo, dy / p.yScale + yo};
    double a = -p.angle * kPi / 180.0, s = std::sin(a), c = std::cos(a);
    return {(dy * s + dx * c) / p.xScale + xo, (dy * c - dx * s) / p.yScale + yo};
}
}  // namespace

void CSprite::ComputeBoundingRadius()
{
    double w = m_Width, h = m_Height, xo = m_XOrigin, yo = m_YOrigin;
    const double dx[4] = {xo, w - xo, xo, w - xo}, dy[4] = {yo, yo, h - yo, h - yo};
    // An origin from the game data may lie far outside the frame: the
    // radius stops at the largest int.
    double r = 0;
    // The distance from the origin to the farthest corner, rounded up. A 32 by 32 sprite gives 23
    // with its origin at (16, 16) and 46 with it at (0, 0). Scale plays no part.
    for (int i = 0; i < 4; ++i)
        r = std::max(r, std::ceil(std::sqrt(dx[i] * dx[i] + dy[i] * dy[i])));
    m_BoundingRadius = r >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(r);
}

void CSprite::ComputeBoundingBox()
{
    // Done before the early returns, because the radius depends on size and origin and is needed
    // in each box mode.
    ComputeBoundingRadius();
    // Mode 2 is a box set by hand and must survive a Rebuild.
    if (m_BBoxMode == 2)
        return;
    // An opaque sprite fills its whole frame, so its pixels need not be examined even in mode 0.
    if (m_BBoxMode == 1 || !m_Transparent)
    {
        m_BBoxLeft = m_BBoxTop = 0;
        m_BBoxRight = m_Width - 1;
        m_BBoxBottom = m_Height - 1;
        return;
    }
    if (m_FrameCount <= 0)
    {
        m_BBoxLeft = m_BBoxTop = m_BBoxRight = m_BBoxBottom = 0;
        return;
    }
    // Starts inside out, with left and top at their largest and right and bottom at 0, so the
    // first frame's rectangle replaces it. The result encloses the rectangles of all frames.
    m_BBoxLeft = m_Width - 1;
    m_BBoxTop = m_Height - 1;
    m_BBoxRight = m_BBoxBottom = 0;
    for (int32_t i = 0; i < m_FrameCount; ++i)
    {
        SBitmapRect r = GetFrameRect(i);
        m_BBoxLeft = std::min(m_BBoxLeft, r.left);
        m_BBoxTop = std::min(m_BBoxTop, r.top);
        m_BBoxRight = std::max(m_BBoxRight, r.right);
        m_BBoxBottom = std::max(m_BBoxBottom, r.bottom);
    }
}

void CSprite::SetBBoxMode(int32_t mode)
{
    if (mode < 0 || mode > 2 || mode == m_BBoxMode)
        return;
    m_BBoxMode = mode;
    // Changing to mode 2 leaves the box as it stands, so it starts from the last computed values
    // until SetBBox changes them.
    ComputeBoundingBox();
}

void CSprite::SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // In the other modes the box is derived and the next computation would overwrite these values.
    // They are stored unclamped; BuildMask clamps its own copies.
    if (m_BBoxMode != 2)
        return;
    m_BBoxLeft = left;
    m_BBoxTop = top;
    m_BBoxRight = right;
    m_BBoxBottom = bottom;
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_Precise)
        return;
    m_Precise = precise;
    // Also right for turning precision off: CreateMask frees the old masks and then returns, after
    // which the tests rely on the box.
    CreateMask();
}

void CSprite::FreeMasks()
{
    for (SSpriteMask& m : m_Masks)
        if (m.bytes)
            MEM_FREE(m.bytes);
    m_Masks.clear();
    m_MasksBuilt = false;
}

void CSprite::CreateMask()
{
    FreeMasks();
    // Leaving here means no masks at all, which MaskFor reports as null and the tests treat as a
    // solid box.
    if (!m_Precise || !m_Transparent || m_FrameCount <= 0 || m_Bitmaps.empty() || DrawsFromPages())
        return;
    size_t pixels = static_cast<size_t>(m_Width) * m_Height;
    m_Masks.resize(static_cast<size_t>(m_FrameCount));
    for (int32_t i = 0; i < m_FrameCount; ++i)
    {
        SSpriteMask& m = m_Masks[static_cast<size_t>(i)];
        m.size = static_cast<int32_t>(pixels);
        m.bytes = static_cast<uint8_t*>(MEM_ALLOC(pixels));
        const CBitmap32* b = i < static_cast<int32_t>(m_Bitmaps.size()) ? m_Bitmaps[static_cast<size_t>(i)] : nullptr;
        if (!b || b->GetWidth() != m_Width || b->GetHeight() != m_Height)
            continue;
        const uint32_t* px = b->Pixels();
        // Alpha is the top byte, and the faintest pixel already counts: 0x01FFFFFF is solid,
        // 0x00FFFFFF is not.
        for (size_t k = 0; k < pixels; ++k)
            m.bytes[k] = (px[k] >> 24) > 0 ? 1 : 0;
    }
    m_MasksBuilt = true;
}

void CSprite::BuildMask(const SSpriteMask* orMask, SSpriteMask* target, const CBitmap32* frame, int32_t kind,
                        int32_t tolerance) const
{
    int32_t w = m_Width, h = m_Height;
    // The target must already have m_Width * m_Height bytes, since the loops below write that
    // many.
    std::memset(target->bytes, 0, static_cast<size_t>(target->size));
    int32_t l = std::max(m_BBoxLeft, 0), t = std::max(m_BBoxTop, 0);
    int32_t r = std::min(m_BBoxRight, w - 1), b = std::min(m_BBoxBottom, h - 1);
    int32_t cx = (m_BBoxLeft + m_BBoxRight) / 2, cy = (m_BBoxTop + m_BBoxBottom) / 2;
    // The half pixel keeps the outermost pixels inside the shape. For a box from 0 to 30 the
    // centre is 15 and rx is 15.5, so column 0 lies at -0.97 and still passes on the centre row.
    float rx = static_cast<float>(cx - m_BBoxLeft) + 0.5f, ry = static_cast<float>(cy - m_BBoxTop) + 0.5f;
    bool pixelsOk = frame && frame->IsValid() && frame->GetWidth() == w && frame->GetHeight() == h;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            bool solid = false;
            // Kind 0 goes by alpha and ignores the box. The comparison is strict, so tolerance 0
            // takes each pixel that is not fully transparent and 255 takes none. A missing or
            // wrongly sized bitmap gives an empty mask.
            if (kind == 0)
                solid = pixelsOk &&
                        static_cast<int32_t>(frame->Pixels()[static_cast<size_t>(y) * w + x] >> 24) > tolerance;
            else if (x >= l && x <= r && y >= t && y <= b)
            {
                if (kind == 1)
                    solid = true;
                else if (rx > 0 && ry > 0)
                {
                    float fx = (static_cast<float>(x) - static_cast<float>(cx)) / rx;
                    float fy = (static_cast<float>(y) - static_cast<float>(cy)) / ry;
                    // Kind 2 is an ellipse; any remaining kind is a diamond. In a box from 0 to
                    // 10, pixel (8, 8) lies 0.545 out on both axes: the ellipse has 0.595 and
                    // includes it, the diamond has 1.09 and does not.
                    solid = kind == 2 ? fx * fx + fy * fy < 1.0f : std::fabs(fx) + std::fabs(fy) < 1.0f;
                }
            }
            target->bytes[static_cast<size_t>(y) * w + x] = solid ? 1 : 0;
        }
    if (orMask && orMask->bytes)
        for (int32_t k = 0; k < std::min(orMask->size, target->size); ++k)
            if (orMask->bytes[k])
                target->bytes[k] = 1;
}

void CSprite::SetCollisionMask(bool separate, int32_t boxMode, SBitmapRect box, int32_t kind, int32_t tolerance)
{
    // Old masks go even when the next test returns, so a sprite drawn from game pages falls back
    // to its box.
    FreeMasks();
    if (DrawsFromPages() || m_FrameCount <= 0)
        return;
    // Other values of boxMode keep the present box. m_BBoxMode is not changed, so a later
    // ComputeBoundingBox still follows the previous mode.
    if (boxMode == 0 || boxMode == 1)
    {
        m_BBoxLeft = m_BBoxTop = 0;
        m_BBoxRight = m_Width - 1;
        m_BBoxBottom = m_Height - 1;
    }
    else if (boxMode == 2)
    {
        m_BBoxLeft = box.left;
        m_BBoxTop = box.top;
        m_BBoxRight = box.right;
        m_BBoxBottom = box.bottom;
    }
    size_t pixels = static_cast<size_t>(m_Width) * m_Height;
    // Sized once before the loop, since BuildMask is given a pointer to the first element and a
    // later resize could move it.
    m_Masks.resize(static_cast<size_t>(m_FrameCount));
    for (int32_t i = 0; i < m_FrameCount; ++i)
    {
        SSpriteMask& m = m_Masks[static_cast<size_t>(i)];
        m.size = static_cast<int32_t>(pixels);
        m.bytes = static_cast<uint8_t*>(MEM_ALLOC(pixels));
        const CBitmap32* b = i < static_cast<int32_t>(m_Bitmaps.size()) ? m_Bitmaps[static_cast<size_t>(i)] : nullptr;
        // Without separate masks, later frames also take on the solid pixels of frame 0, which is
        // complete because it is built first.
        BuildMask(!separate && i > 0 ? &m_Masks[0] : nullptr, &m, b, kind, tolerance);
    }
    m_MasksBuilt = true;
}

const SSpriteMask* CSprite::MaskFor(int32_t frame) const
{
    if (!m_MasksBuilt || m_Masks.empty())
        return nullptr;
    int32_t n = static_cast<int32_t>(m_Masks.size());
    // Frame numbers wrap both ways. With 4 masks, frame 5 uses mask 1; frame -1 leaves remainder
    // -1 and uses mask 3.
    int32_t k = frame % n;
    return &m_Masks[static_cast<size_t>(k < 0 ? k + n : k)];
}

namespace
{
bool Solid(const SSpriteMask* m, int32_t w, int32_t h, int64_t lx, int64_t ly)
{
    // The bounds test has to precede the index: a column just past the right edge would otherwise
    // read the start of the next row.
    if (lx < 0 || ly < 0 || lx >= w || ly >= h)
        return false;
    size_t k = static_cast<size_t>(ly) * static_cast<size_t>(w) + static_cast<size_t>(lx);
    return k < static_cast<size_t>(m->size) && m->bytes[k] == 1;
}
}  // namespace

bool CSprite::CollidePoint(const SSpritePlacement& p, int32_t px, int32_t py) const
{
    if (m_FrameCount <= 0)
        return false;
    // Null means there is no mask, and the answer is yes without p.box being looked at, so the
    // caller must have made its own box test.
    const SSpriteMask* m = MaskFor(p.frame);
    if (!m)
        return true;
    SLocal l = ToImage(p, m_XOrigin, m_YOrigin, px, py);
    // floor rather than a plain cast, which would turn -0.2 into 0 and count a point just left of
    // the image as its first column.
    return Solid(m, m_Width, m_Height, static_cast<int64_t>(std::floor(l.x)), static_cast<int64_t>(std::floor(l.y)));
}

bool CSprite::CollideRectangle(const SSpritePlacement& p, SBitmapRect r) const
{
    if (m_FrameCount <= 0)
        return false;
    const SSpriteMask* m = MaskFor(p.frame);
    if (!m)
        return true;
    // Only the overlap of the two boxes is walked, edges included. When they do not meet, the
    // loops have no pixels and the result is false.
    int32_t l = std::max(p.box.left, r.left), t = std::max(p.box.top, r.top);
    int32_t rt = std::min(p.box.right, r.right), b = std::min(p.box.bottom, r.bottom);
    bool plain = p.xScale == 1.0f && p.yScale == 1.0f && std::fabs(p.angle) < 0.0001f;
    for (int32_t py = t; py <= b; ++py)
        for (int32_t px = l; px <= rt; ++px)
        {
            // Unscaled and unrotated sprites need just a shift in whole numbers: origin 16,
            // position 100 and room pixel 90 give column 6. The 64-bit sum keeps far-off origins
            // from overflowing.
            if (plain)
            {
                if (Solid(m, m_Width, m_Height, static_cast<int64_t>(m_XOrigin) + px - p.x,
                          static_cast<int64_t>(m_YOrigin) + py - p.y))
                    return true;
                continue;
            }
            SLocal lc = ToImage(p, m_XOrigin, m_YOrigin, px, py);
            if (Solid(m, m_Width, m_Height, static_cast<int64_t>(std::floor(lc.x)),
                      static_cast<int64_t>(std::floor(lc.y))))
                return true;
        }
    return false;
}

bool CSprite::CollideEllipse(const SSpritePlacement& p, SBitmapRect r) const
{
    if (m_FrameCount <= 0)
        return false;
    const SSpriteMask* m = MaskFor(p.frame);
    if (!m)
        return true;
    // Centre and radii are whole numbers: edges 10 and 20 give centre 15 and radius 5.
    int32_t ecx = (r.left + r.right) / 2, erx = (r.right - r.left) / 2;
    int32_t ecy = (r.top + r.bottom) / 2, ery = (r.bottom - r.top) / 2;
    int32_t l = std::max(p.box.left, r.left), t = std::max(p.box.top, r.top);
    int32_t rt = std::min(p.box.right, r.right), b = std::min(p.box.bottom, r.bottom);
    for (int32_t py = t; py <= b; ++py)
        for (int32_t px = l; px <= rt; ++px)
        {
            double fx = erx != 0 ? static_cast<double>(px - ecx) / erx : 0.0;
            double fy = ery != 0 ? static_cast<double>(py - ecy) / ery : 0.0;
            // A radius of 0 leaves a single column or row. Its fraction was set to 0 to avoid
            // dividing by zero, so pixels off that line are rejected here.
            if ((erx == 0 && px != ecx) || (ery == 0 && py != ecy) || fx * fx + fy * fy > 1.0)
                continue;
            SLocal lc = ToImage(p, m_XOrigin, m_YOrigin, px, py);
            if (Solid(m, m_Width, m_Height, static_cast<int64_t>(std::floor(lc.x)),
                      static_cast<int64_t>(std::floor(lc.y))))
                return true;
        }
    return false;
}

bool CSprite::CollideLine(const SSpritePlacement& p, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    if (m_FrameCount <= 0)
        return false;
    const SSpriteMask* m = MaskFor(p.frame);
    if (!m)
        return true;
    // Lines along an axis are one-pixel-wide rectangles. Handling them here also keeps the
    // divisors in the loops below from being zero.
    if (x1 == x2 || y1 == y2)
        return CollideRectangle(p, {x1, std::min(y1, y2), x2, std::max(y1, y2)});
    auto test = [&](double px, double py) {
        SLocal lc = ToImage(p, m_XOrigin, m_YOrigin, px, py);
        return Solid(m, m_Width, m_Height, static_cast<int64_t>(std::floor(lc.x)),
                     static_cast<int64_t>(std::floor(lc.y)));
    };
    // A steep line is stepped by rows, so that no row is skipped. From (0, 0) to (2, 10), row 5
    // tests x = 1. The ends are first put in order of y.
    if (std::abs(x2 - x1) < std::abs(y2 - y1))
    {
        int32_t xl = y1 < y2 ? x1 : x2, yl = std::min(y1, y2), xh = y1 < y2 ? x2 : x1, yh = std::max(y1, y2);
        for (int32_t py = std::max(yl, p.box.top); py <= std::min(yh, p.box.bottom); ++py)
            if (test(xl + static_cast<double>(py - yl) * (xh - xl) / (yh - yl), py))
                return true;
    }
    else
    {
        for (int32_t px = std::max(x1, p.box.left); px <= std::min(x2, p.box.right); ++px)
            if (test(px, y1 + static_cast<double>(px - x1) * (y2 - y1) / (x2 - x1)))
                return true;
    }
    return false;
}

bool CSprite::CollideSprite(const SSpritePlacement& a, const CSprite* other, const SSpritePlacement& b) const
{
    if (!other || m_FrameCount <= 0 || other->m_FrameCount <= 0)
        return false;
    const SSpriteMask* ma = MaskFor(a.frame);
    const SSpriteMask* mb = other->MaskFor(b.frame);
    int32_t l = std::max(a.box.left, b.box.left), t = std::max(a.box.top, b.box.top);
    int32_t r = std::min(a.box.right, b.box.right), btm = std::min(a.box.bottom, b.box.bottom);
    bool plain = a.xScale == 1.0f && a.yScale == 1.0f && b.xScale == 1.0f && b.yScale == 1.0f && a.angle == 0.0f &&
                 b.angle == 0.0f;
    auto inside = [](const CSprite* s, const SSpriteMask* m, int64_t lx, int64_t ly) {
        if (lx < 0 || ly < 0 || lx >= s->m_Width || ly >= s->m_Height)
            return false;
        // A sprite without a mask still takes part, its whole frame counting as solid, so a masked
        // sprite can be tested against an unmasked one.
        return !m || Solid(m, s->m_Width, s->m_Height, lx, ly);
    };
    // The same inverse mapping as ToImage, but it multiplies by the reciprocal of the scale and
    // converts by a cast instead of floor. Exchanging one for the other can change results at
    // pixel borders.
    auto map = [](const CSprite* s, const SSpritePlacement& p, int32_t px, int32_t py, int64_t* lx, int64_t* ly) {
        double dx = px - p.x, dy = py - p.y;
        if (p.angle == 0.0f)
        {
            *lx = static_cast<int64_t>(dx * (1.0 / p.xScale) + s->m_XOrigin);
            *ly = static_cast<int64_t>(dy * (1.0 / p.yScale) + s->m_YOrigin);
            return;
        }
        double an = -p.angle * kPi / 180.0, sn = std::sin(an), cs = std::cos(an);
        *lx = static_cast<int64_t>((dy * sn + dx * cs) * (1.0 / p.xScale) + s->m_XOrigin);
        *ly = static_cast<int64_t>((dy * cs - dx * sn) * (1.0 / p.yScale) + s->m_YOrigin);
    };
    for (int32_t py = t; py <= btm; ++py)
        for (int32_t px = l; px <= r; ++px)
        {
            int64_t ax, ay, bx, by;
            if (plain)
            {
                ax = static_cast<int64_t>(m_XOrigin) + px - a.x;
                ay = static_cast<int64_t>(m_YOrigin) + py - a.y;
                bx = static_cast<int64_t>(other->m_XOrigin) + px - b.x;
                by = static_cast<int64_t>(other->m_YOrigin) + py - b.y;
            }
            else
            {
                map(this, a, px, py, &ax, &ay);
                map(other, b, px, py, &bx, &by);
            }
            // One room pixel that is solid in both sprites decides the test, so the scan stops at
            // the first.
            if (inside(this, ma, ax, ay) && inside(other, mb, bx, by))
                return true;
        }
    return false;
}
