// Untextured 2D shapes and the free-form primitives.
#include "graphics/Primitive/Graphics_Primitive.h"

#include <algorithm>
#include <cmath>

#include "core/Error/Code_Error.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "graphics/Matrix/Graphics_Matrix.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "graphics/Texture/Graphics_Texture.h"

// Turns points, lines, rectangles, round shapes, arrows and bars into coloured vertices, and
// collects free-form primitives. A built-in shape works out its corners, asks the batch for
// exactly as many vertices as it needs and fills them in place. A free-form primitive goes through
// begin, vertex calls and end; its vertices wait in g_Primitive and reach the batch at the end
// call. g_Primitive also holds the cosine and sine tables that round shapes index, so GR_Draw_Init
// must have run before the first of them.
TLayerState<SPrimitiveState> g_Primitive(EStateLayer::Graphics, "primitive");

namespace
{
// These numbers go to GR_Batch_Alloc as they are, and GR_Draw_PrimitiveEnd accepts the same range
// from its caller, so they cannot be renumbered freely.
enum
{
    PR_POINTLIST = 1,
    PR_LINELIST = 2,
    PR_LINESTRIP = 3,
    PR_TRIANGLELIST = 4,
    PR_TRIANGLESTRIP = 5,
    PR_TRIANGLEFAN = 6,
};

// Lines and outlines land on the pixel they name.
constexpr float kOffset = 1.0f;

// The 16 is the size in bytes of one SVertexPC: three floats and a 32-bit colour. It has to change
// together with that struct. Callers write every vertex they ask for.
SVertexPC* Alloc(int32_t kind, int32_t count)
{
    return static_cast<SVertexPC*>(GR_Batch_Alloc(kind, nullptr, 16, count));
}

// The depth is read at the moment the vertex is built, so a later D3D_SetDepth does not move
// shapes already in the batch.
SVertexPC V(float x, float y, uint32_t colour)
{
    return SVertexPC{x, y, D3D_GetDepth(), colour};
}

uint32_t DrawColour()
{
    return GR_GetDrawColourARGB();
}

// Combines a caller's colour with the current draw alpha. The Base forms expect colours that have
// already been through this step or DrawColour.
uint32_t WithDrawAlpha(uint32_t colour)
{
    return GR_ColourToARGB(colour, GR_GetAlphaByte());
}

bool Whole(float v)
{
    return std::floor(v) == v;
}

// Takes corners in either order and counts the far edge as part of the shape: x from 10 to 19
// gives triangles spanning 10 to 20, ten units wide.
void FillRect(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    SVertexPC* v = Alloc(PR_TRIANGLELIST, 6);
    v[0] = V(x1, y1, colour);
    v[1] = V(x2 + kOffset, y1, colour);
    v[2] = V(x2 + kOffset, y2 + kOffset, colour);
    v[3] = V(x2 + kOffset, y2 + kOffset, colour);
    v[4] = V(x1, y2 + kOffset, colour);
    v[5] = V(x1, y1, colour);
}

void OutlineRect(float x1, float y1, float x2, float y2, uint32_t colour)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The fifth point repeats the first to close the strip. The point list below needs just the
    // first four.
    const float xs[5] = {x1, x2, x2, x1, x1}, ys[5] = {y1, y1, y2, y2, y1};
    SVertexPC* v = Alloc(PR_LINESTRIP, 5);
    for (int i = 0; i < 5; ++i)
        v[i] = V(xs[i] + kOffset, ys[i] + kOffset, colour);
    // A line strip leaves its last pixel out; the corners are set apart.
    v = Alloc(PR_POINTLIST, 4);
    for (int i = 0; i < 4; ++i)
        v[i] = V(xs[i] + kOffset, ys[i] + kOffset, colour);
}

// Fills n + 1 entries, the last one a full turn after the first, so a segment from i to i + 1
// needs no wrap-around. With n = 24 the step is 15 degrees and entry 6 stands at 90. The arrays
// hold 66 entries, so n must stay at 65 or below.
void Tables()
{
    int32_t n = g_Primitive.circlePrecision;
    for (int32_t i = 0; i <= n; ++i)
    {
        float a = static_cast<float>(i) * 2.0f * 3.1415927f / static_cast<float>(n);
        g_Primitive.circleCos[i] = std::cos(a);
        g_Primitive.circleSin[i] = std::sin(a);
    }
}
}  // namespace

void SPrimitiveState::Reset()
{
    kind = 0;
    texture = -1;
    entry = nullptr;
    pageWidth = pageHeight = 1;
    // The vertex array keeps its old contents; a count of zero is what puts them out of use.
    count = 0;
    GR_Draw_Init();
}

void Draw_InitDefaults()
{
    // The cast limits the assignment to the SDrawColourState part of g_DrawColour.
    static_cast<SDrawColourState&>(g_DrawColour) = SDrawColourState{};
    GR_Draw_Init();
}

// Besides restoring the default precision this drops a primitive under construction: with kind 0,
// GR_Draw_PrimitiveEnd returns without drawing.
void GR_Draw_Init()
{
    g_Primitive.circlePrecision = 24;
    g_Primitive.count = 0;
    g_Primitive.kind = 0;
    Tables();
}

void GR_Draw_Point(float x, float y)
{
    SVertexPC* v = Alloc(PR_POINTLIST, 1);
    v[0] = V(x + kOffset, y + kOffset, DrawColour());
}

void GR_Draw_PointColour(float x, float y, uint32_t colour)
{
    SVertexPC* v = Alloc(PR_POINTLIST, 1);
    v[0] = V(x + kOffset, y + kOffset, WithDrawAlpha(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    SVertexPC* v = Alloc(PR_LINELIST, 2);
    v[0] = V(x1 + kOffset, y1 + kOffset, DrawColour());
    v[1] = V(x2 + kOffset, y2 + kOffset, DrawColour());
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    SVertexPC* v = Alloc(PR_LINELIST, 2);
    v[0] = V(x1 + kOffset, y1 + kOffset, WithDrawAlpha(c1));
    v[1] = V(x2 + kOffset, y2 + kOffset, WithDrawAlpha(c2));
}

namespace
{
// Builds a quad by moving both ends sideways by half the width, at right angles to the line. From
// (0,0) to (10,0) with w = 4, t is 0 and u is 2, so the corners lie at y = 3 and y = -1 around the
// offset line at y = 1.
void WideLine(float x1, float y1, float x2, float y2, float w, uint32_t a, uint32_t b)
{
    float px1 = x1 + kOffset, py1 = y1 + kOffset, px2 = x2 + kOffset, py2 = y2 + kOffset;
    float len = std::sqrt((px2 - px1) * (px2 - px1) + (py2 - py1) * (py2 - py1));
    // A line without length has no direction, and the divisions below would be by zero; nothing is
    // drawn.
    if (len == 0.0f)
        return;
    float t = (y2 - y1) * (w / 2) / len, u = (x2 - x1) * (w / 2) / len;
    SVertexPC* v = Alloc(PR_TRIANGLEFAN, 4);
    v[0] = V(px1 - t, py1 + u, a);
    v[1] = V(px2 - t, py2 + u, b);
    v[2] = V(px2 + t, py2 - u, b);
    v[3] = V(px1 + t, py1 - u, a);
}

// Unlike lines and rectangles, triangles get no kOffset. The outline takes four points, where i %
// 3 brings the fourth back to the first.
void Triangle(const float* x, const float* y, const uint32_t* c, bool outline)
{
    if (outline)
    {
        SVertexPC* v = Alloc(PR_LINESTRIP, 4);
        for (int i = 0; i < 4; ++i)
            v[i] = V(x[i % 3], y[i % 3], c[i % 3]);
    }
    else
    {
        SVertexPC* v = Alloc(PR_TRIANGLELIST, 3);
        for (int i = 0; i < 3; ++i)
            v[i] = V(x[i], y[i], c[i]);
    }
}
}  // namespace

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    WideLine(x1, y1, x2, y2, width, DrawColour(), DrawColour());
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    WideLine(x1, y1, x2, y2, width, WithDrawAlpha(c1), WithDrawAlpha(c2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const uint32_t c[3] = {DrawColour(), DrawColour(), DrawColour()};
    Triangle(x, y, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline)
{
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    const uint32_t c[3] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3)};
    Triangle(x, y, c, outline);
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    if (outline)
        OutlineRect(x1, y1, x2, y2, DrawColour());
    else
        FillRect(x1, y1, x2, y2, DrawColour());
}

// The colours belong to the sorted corners, not to the arguments: c1 goes to the smallest x and y,
// c2 to the largest x, c3 to the far corner and c4 to the largest y.
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline)
{
    float fx = x2 + kOffset, fy = y2 + kOffset;
    if (x1 > fx)
        std::swap(x1, fx);
    if (y1 > fy)
        std::swap(y1, fy);
    // Moves a far edge off a whole coordinate: x2 = 19 becomes 20 with the offset and then 20.01.
    if (Whole(fx))
        fx += 0.01f;
    if (Whole(fy))
        fy += 0.01f;
    const uint32_t c[5] = {WithDrawAlpha(c1), WithDrawAlpha(c2), WithDrawAlpha(c3), WithDrawAlpha(c4),
                           WithDrawAlpha(c1)};
    const float xs[5] = {x1, fx, fx, x1, x1}, ys[5] = {y1, y1, fy, fy, y1};
    // Both forms share the same five points. The strip needs the repeated corner to close; in the
    // fan it only adds an empty triangle.
    SVertexPC* v = Alloc(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, 5);
    for (int i = 0; i < 5; ++i)
        v[i] = V(xs[i], ys[i], c[i]);
}

void GR_Draw_SetCirclePrecision(int32_t n)
{
    n = std::clamp(n, 4, 64);
    // Rounds down to a multiple of four, so 30 becomes 28, because rounded rectangles split the
    // table into four equal quarters. The cap of 64 keeps entry n inside the arrays.
    g_Primitive.circlePrecision = n - n % 4;
    // The tables must follow at once, since the shapes read them up to the new precision.
    Tables();
}

// Corners may come in either order, as the radii are absolute values. Filled, it is n separate
// triangles from the centre, shaded from centre to edge colour; the outline ignores the centre
// colour.
void GR_Draw_EllipseBase(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    int32_t n = g_Primitive.circlePrecision;
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    auto px = [&](int i) { return cx + g_Primitive.circleCos[i] * rx; };
    auto py = [&](int i) { return cy + g_Primitive.circleSin[i] * ry; };
    if (outline)
    {
        SVertexPC* v = Alloc(PR_LINESTRIP, n + 1);
        // Runs to n inclusive, as the last table entry closes the ring.
        for (int32_t i = 0; i <= n; ++i)
            v[i] = V(px(i), py(i), edge);
        return;
    }
    SVertexPC* v = Alloc(PR_TRIANGLELIST, 3 * n);
    for (int32_t i = 0; i < n; ++i)
    {
        v[3 * i] = V(cx, cy, centre);
        v[3 * i + 1] = V(px(i), py(i), edge);
        v[3 * i + 2] = V(px(i + 1), py(i + 1), edge);
    }
}

void GR_Draw_Circle(float x, float y, float r, bool outline)
{
    GR_Draw_EllipseBase(x - r, y - r, x + r, y + r, DrawColour(), DrawColour(), outline);
}

void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseBase(x - r, y - r, x + r, y + r, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    GR_Draw_EllipseBase(x1, y1, x2, y2, DrawColour(), DrawColour(), outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseBase(x1, y1, x2, y2, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

// Places a quarter ellipse in each corner. cw and ch are the full size of that ellipse and are
// capped at the rectangle's own size. For a width of 100 and cw = 10, tx is 45 and a is 5, so the
// arc just reaches the edge 50 from the centre.
void GR_Draw_RoundRectBase(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t centre, uint32_t edge,
                           bool outline)
{
    int32_t n = g_Primitive.circlePrecision;
    float h = std::fabs(y2 - y1), w = std::fabs(x2 - x1);
    ch = std::min(ch, h);
    cw = std::min(cw, w);
    float ty = h / 2 - ch / 2, tx = w / 2 - cw / 2, a = cw / 2, b = ch / 2;
    float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    SVertexPC* v = Alloc(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, n + 6);
    int32_t k = 1;
    // The corner centres follow the order of the table's quarters: the first quarter has positive
    // cosine and sine, so it belongs at +tx, +ty.
    const float ax[4] = {cx + tx, cx - tx, cx - tx, cx + tx}, ay[4] = {cy + ty, cy + ty, cy - ty, cy - ty};
    for (int q = 0; q < 4; ++q)
        for (int32_t i = q * n / 4; i <= (q + 1) * n / 4; ++i)
            v[k++] = V(ax[q] + g_Primitive.circleCos[i] * a, ay[q] + g_Primitive.circleSin[i] * b, edge);
    v[k] = v[1];
    // An outline has no centre, so slot 0 doubles the first edge point and the strip begins with a
    // segment of no length.
    v[0] = outline ? v[1] : V(cx, cy, centre);
}

namespace
{
// Changes the caller's values in place: sorts the corners, then moves whole far edges by 0.01 as
// GR_Draw_RectangleColour does, but without adding kOffset.
void OrderRound(float& x1, float& y1, float& x2, float& y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    if (Whole(x2))
        x2 += 0.01f;
    if (Whole(y2))
        y2 += 0.01f;
}
}  // namespace

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, bool outline)
{
    OrderRound(x1, y1, x2, y2);
    // The corner ellipse is fixed at 10 by 10, a radius of 5, and shrinks only for smaller
    // rectangles.
    GR_Draw_RoundRectBase(x1, y1, x2, y2, 10, 10, DrawColour(), DrawColour(), outline);
}

void GR_Draw_RoundRectColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    OrderRound(x1, y1, x2, y2);
    GR_Draw_RoundRectBase(x1, y1, x2, y2, 10, 10, WithDrawAlpha(c1), WithDrawAlpha(c2), outline);
}

// Draws the line and then a head whose tip is the end point. From (0,0) to (30,0) with size 9, l
// is 9 and g is 0, so the base corners are (21,3) and (21,-3).
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    if (len == 0.0f)
        return;
    // Keeps the head from reaching back past the start of the line.
    size = std::min(size, len);
    GR_Draw_Line(x1, y1, x2, y2);
    float l = size * (x2 - x1) / len, g = size * (y2 - y1) / len;
    SVertexPC* v = Alloc(PR_TRIANGLELIST, 3);
    v[0] = V(x2 - l - g / 3, y2 - g + l / 3, DrawColour());
    v[1] = V(x2, y2, DrawColour());
    v[2] = V(x2 - l + g / 3, y2 - g - l / 3, DrawColour());
}

// Two triangles split along the diagonal form the light and dark bevel, and the face in the draw
// colour covers their middle. It must come last, or the bevel would hide it. A pressed button
// swaps the two shades.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    uint32_t light = WithDrawAlpha(0xFFFFFF), dark = WithDrawAlpha(0x808080);
    if (!up)
        std::swap(light, dark);
    SVertexPC* v = Alloc(PR_TRIANGLELIST, 3);
    v[0] = V(x1, y1, light);
    v[1] = V(x2, y1, light);
    v[2] = V(x1, y2, light);
    v = Alloc(PR_TRIANGLELIST, 3);
    v[0] = V(x1, y2, dark);
    v[1] = V(x2, y1, dark);
    v[2] = V(x2, y2, dark);
    FillRect(x1 + 2, y1 + 2, x2 - 2, y2 - 2, DrawColour());
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, double amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack)
    {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        // The border is drawn here too because an empty bar returns before the one at the end.
        if (showBorder)
            GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0, 100.0);
    // Written as a negation so that NaN, which fails every comparison, also stops here.
    if (!(amount > 0.0))
        return;
    float f = static_cast<float>(amount / 100.0);
    float bx1 = x1, by1 = y1, bx2 = x2, by2 = y2;
    // The direction names the side that stays fixed: 1 holds x2, 2 holds y1, 3 holds y2, and other
    // values hold x1.
    switch (direction)
    {
        case 1: bx1 = x2 - (x2 - x1) * f; break;
        case 2: by2 = y1 + (y2 - y1) * f; break;
        case 3: by1 = y2 - (y2 - y1) * f; break;
        default: bx2 = x1 + (x2 - x1) * f; break;
    }
    // Two blends meet at 50, where both give midColour. An amount of 75 lies halfway between
    // midColour and maxColour.
    uint32_t c = amount <= 50.0 ? GR_LerpColour(minColour, midColour, amount / 50.0)
                                : GR_LerpColour(midColour, maxColour, (amount - 50.0) / 50.0);
    GR_Draw_RectangleColour(bx1, by1, bx2, by2, c, c, c, c, false);
    // Repeated after the fill, which would otherwise cover part of the first border.
    if (showBorder)
        GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// Clears the previous primitive before looking at the texture, so its vertices and texture are
// gone even when this returns false.
bool GR_Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    g_Primitive.count = 0;
    g_Primitive.kind = kind;
    g_Primitive.entry = nullptr;
    g_Primitive.texture = -1;
    g_Primitive.pageWidth = g_Primitive.pageHeight = 1;
    if (texture == -1)
        return true;
    // Values from zero up to TEXTURE_FIRST_ENTRY_HANDLE are texture ids; the rest are looked up as
    // page-entry handles.
    if (texture >= 0 && texture < TEXTURE_FIRST_ENTRY_HANDLE)
    {
        if (Texture_Exists(static_cast<int32_t>(texture)))
        {
            g_Primitive.texture = static_cast<int32_t>(texture);
            return true;
        }
    }
    else
    {
        const STexturePageEntry* e = Texture_EntryFromHandle(texture);
        STextureInfo* page = e ? Texture_Info(static_cast<int32_t>(e->tp)) : nullptr;
        if (page && page->texture)
        {
            g_Primitive.entry = e;
            g_Primitive.texture = static_cast<int32_t>(e->tp);
            // The page size is kept so that AddVertex can turn coordinates within the entry into
            // coordinates on the page.
            g_Primitive.pageWidth = static_cast<float>(page->texture->Width());
            g_Primitive.pageHeight = static_cast<float>(page->texture->Height());
            return true;
        }
    }
    Code_Error_ShowRuntime("Illegal texture supplied.", true);
    return false;
}

namespace
{
// Vertices beyond PRIMITIVE_MAX_VERTICES are dropped silently, and the primitive keeps those it
// has.
void AddVertex(float x, float y, uint32_t colour, float u, float v, bool textured)
{
    if (g_Primitive.count >= PRIMITIVE_MAX_VERTICES)
        return;
    if (textured && g_Primitive.entry)
    {
        const STexturePageEntry* e = g_Primitive.entry;
        // Maps 0 to 1 across the entry onto its part of the page. With u = 0.5, cw = 64, x = 128
        // and a page 512 wide the result is (32 + 128) / 512 = 0.3125. For a plain texture id the
        // coordinates stay as given.
        u = (u * e->cw + e->x) / g_Primitive.pageWidth;
        v = (v * e->ch + e->y) / g_Primitive.pageHeight;
    }
    g_Primitive.vertices[g_Primitive.count++] = {x, y, D3D_GetDepth(), colour, textured ? u : 0.0f,
                                                 textured ? v : 0.0f};
}
}  // namespace

void GR_Draw_Vertex(float x, float y)
{
    AddVertex(x, y, DrawColour(), 0, 0, false);
}

// The alpha argument replaces the current draw alpha, unlike in the coloured shapes above.
void GR_Draw_VertexColour(float x, float y, uint32_t colour, double alpha)
{
    AddVertex(x, y, GR_ColourToARGB(colour, GR_AlphaToByte(alpha)), 0, 0, false);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v)
{
    AddVertex(x, y, DrawColour(), u, v, true);
}

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, double alpha)
{
    AddVertex(x, y, GR_ColourToARGB(colour, GR_AlphaToByte(alpha)), u, v, true);
}

// An unknown kind or an empty primitive draws nothing.
void GR_Draw_PrimitiveEnd()
{
    if (g_Primitive.kind < 1 || g_Primitive.kind > 6 || g_Primitive.count == 0)
        return;
    // Looked up again by id, because the texture may have gone since the begin call; the batch
    // then gets nullptr, as for the untextured shapes.
    STexture* texture = Texture_Exists(g_Primitive.texture) ? Texture_Get(g_Primitive.texture) : nullptr;
    // Here a vertex takes 24 bytes: the 16 of the plain form and two floats for u and v.
    auto* v = static_cast<SVertexPCT*>(GR_Batch_Alloc(g_Primitive.kind, texture, 24, g_Primitive.count));
    for (int32_t i = 0; i < g_Primitive.count; ++i)
    {
        const auto& s = g_Primitive.vertices[i];
        v[i] = SVertexPCT{s.x, s.y, s.z, s.colour, s.u, s.v};
    }
}
