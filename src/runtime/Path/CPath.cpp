/*
 * Turns a short list of user points into a denser polyline with running lengths, and answers
 * position and speed queries on that polyline. Edits change m_Points and then call Rebuild, which
 * regenerates the internal points through MakeStraight or MakeSmooth and measures them with
 * ComputeLengths. ReversePoints leaves the rebuild to its caller, and AppendPoint can extend the
 * result in place. GetPosition, and Draw through it, read only the internal points, so a change to
 * user points shows only after they are regenerated.
 */
#include "runtime/Path/CPath.h"

#include <algorithm>
#include <cmath>

#include "core/GameData/GameData_View.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "graphics/Primitive/Graphics_Primitive.h"

namespace
{
// Pi is the 32-bit float value widened to double, so results differ slightly from those with a
// double pi.
constexpr double kDegToRad = static_cast<double>(3.14159274f) / 180.0;
constexpr int32_t kPrimitiveLineStrip = 3;

SPathPoint Mid(const SPathPoint& a, const SPathPoint& b)
{
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

// Squared distance, which spares HandlePiece a square root: its limit of 16 means 4 units.
float Distance2(const SPathPoint& a, const SPathPoint& b)
{
    float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}
}  // namespace

CPath::~CPath()
{
    Clear();
}

double CPath::Distance(float x1, float y1, float x2, float y2)
{
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    float squared = static_cast<float>(dx * dx + dy * dy);
    return std::sqrt(static_cast<double>(squared));
}

bool CPath::LoadFromChunk(CGameDataView& view, uint64_t record)
{
    int32_t kind = view.I32(record + 4, "path kind");
    uint32_t closed = view.U32(record + 8, "path closed flag");
    int32_t precision = view.I32(record + 12, "path precision");
    int32_t count = view.I32(record + 16, "path point count");
    if (view.Failed())
        return false;
    // The size is checked in 64 bits and before Clear, so a bad count can neither wrap nor cost
    // the path its present points.
    if (count < 0 || !view.Contains(record + 20, 12ull * static_cast<uint32_t>(count)))
        return view.Fail("%d path points do not fit", count);
    Clear();
    m_Kind = kind == 1 ? 1 : 0;
    m_Closed = closed != 0;
    m_Precision = std::clamp(precision, 0, PATH_MAX_PRECISION);
    Reserve(count);
    for (int32_t i = 0; i < count; ++i)
    {
        uint64_t at = record + 20 + 12ull * i;
        m_Points[i] = {view.F32(at), view.F32(at + 4), view.F32(at + 8)};
    }
    m_Count = count;
    Rebuild();
    return !view.Failed();
}

void CPath::Assign(const CPath* other)
{
    if (!other || other == this)
        return;
    m_Kind = other->m_Kind;
    m_Closed = other->m_Closed;
    m_Precision = other->m_Precision;
    // The block is resized to exactly the other path's count, even when that is smaller, so
    // m_Capacity has to follow. Internal points are not copied; Rebuild derives them again.
    m_Points = static_cast<SPathPoint*>(MEM_REALLOC(m_Points, sizeof(SPathPoint) * other->m_Count));
    m_Capacity = other->m_Count;
    std::copy(other->m_Points, other->m_Points + other->m_Count, m_Points);
    m_Count = other->m_Count;
    Rebuild();
}

SPathPoint CPath::GetPoint(int32_t n) const
{
    if (n < 0 || n >= m_Count)
        return {};
    return m_Points[n];
}

void CPath::SetKind(int32_t kind)
{
    // The unsigned cast turns negatives into large values, so one comparison sends everything
    // except 0 and 1 to straight.
    m_Kind = static_cast<uint32_t>(kind) <= 1u ? kind : 0;
    Rebuild();
}

void CPath::SetClosed(bool closed)
{
    m_Closed = closed;
    Rebuild();
}

void CPath::SetPrecision(int32_t precision)
{
    // Unclamped, far-apart points would subdivide until memory runs out.
    m_Precision = std::clamp(precision, 0, PATH_MAX_PRECISION);
    Rebuild();
}

void CPath::Reserve(int32_t capacity)
{
    if (capacity <= m_Capacity)
        return;
    m_Points = static_cast<SPathPoint*>(MEM_REALLOC(m_Points, sizeof(SPathPoint) * static_cast<size_t>(capacity)));
    m_Capacity = capacity;
}

// Costs a full rebuild per call, as it goes through InsertPoint; AppendPoint is the cheaper way to
// add many points.
int32_t CPath::AddPoint(float x, float y, float speed)
{
    InsertPoint(m_Count, x, y, speed);
    return m_Count - 1;
}

void CPath::InsertPoint(int32_t n, float x, float y, float speed)
{
    // n equal to m_Count is allowed and appends; anything further out is ignored.
    if (n < 0 || n > m_Count)
        return;
    if (m_Count >= m_Capacity)
        Reserve(m_Count + 6);
    // The ranges overlap with the destination to the right, so the copy must run from the end or
    // it would overwrite points not yet moved.
    std::copy_backward(m_Points + n, m_Points + m_Count, m_Points + m_Count + 1);
    m_Points[n] = {x, y, speed};
    ++m_Count;
    Rebuild();
}

void CPath::ChangePoint(int32_t n, float x, float y, float speed)
{
    if (n < 0 || n >= m_Count)
        return;
    m_Points[n] = {x, y, speed};
    Rebuild();
}

void CPath::DeletePoint(int32_t n)
{
    if (n < 0 || n >= m_Count)
        return;
    std::copy(m_Points + n + 1, m_Points + m_Count, m_Points + n);
    --m_Count;
    Rebuild();
}

// Kind, closed flag and precision survive. The pointers and capacities must be reset together,
// because Reserve and AddInternal reallocate from them on the next use.
void CPath::Clear()
{
    MEM_FREE(m_Points);
    MEM_FREE(m_Internal);
    m_Points = nullptr;
    m_Internal = nullptr;
    m_Capacity = m_InternalCapacity = 0;
    m_Count = m_InternalCount = 0;
    m_Length = 0.0f;
}

void CPath::Empty()
{
    m_Count = m_InternalCount = 0;
    m_Length = 0.0f;
}

void CPath::ReversePoints()
{
    std::reverse(m_Points, m_Points + m_Count);
}

void CPath::Reverse()
{
    if (m_Count < 2)
        return;
    ReversePoints();
    Rebuild();
}

void CPath::Shift(float dx, float dy)
{
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Points[i].x += dx;
        m_Points[i].y += dy;
    }
    Rebuild();
}

void CPath::Append(const CPath* other)
{
    if (!other || other->m_Count == 0)
        return;
    // The other path may be this one: its count is taken before growing.
    int32_t added = other->m_Count;
    // Reserve may move the block, so other->m_Points is read only afterwards; that keeps appending
    // a path to itself valid, where 3 points become 6.
    Reserve(m_Count + added);
    std::copy(other->m_Points, other->m_Points + added, m_Points + m_Count);
    m_Count += added;
    Rebuild();
}

// The centre is that of the bounding box, not the mean of the points: x values 0, 1 and 8 give 4,
// not 3. With no points the start limits cancel out to (0, 0).
void CPath::GetCentre(float* cx, float* cy) const
{
    float minX = 100000000.0f, maxX = -100000000.0f;
    float minY = 100000000.0f, maxY = -100000000.0f;
    for (int32_t i = 0; i < m_Count; ++i)
    {
        minX = std::min(minX, m_Points[i].x);
        maxX = std::max(maxX, m_Points[i].x);
        minY = std::min(minY, m_Points[i].y);
        maxY = std::max(maxY, m_Points[i].y);
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

// Reflects x about the centre: with x running from 0 to 10 the centre is 5, and a point at 2 moves
// to 8.
void CPath::Mirror()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int32_t i = 0; i < m_Count; ++i)
        m_Points[i].x = cx - (m_Points[i].x - cx);
    Rebuild();
}

void CPath::Flip()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int32_t i = 0; i < m_Count; ++i)
        m_Points[i].y = cy - (m_Points[i].y - cy);
    Rebuild();
}

// Turns the points about the box centre, in degrees. At 90 an offset of (10, 0) becomes (0, -10),
// which is counter-clockwise where y grows downwards.
void CPath::Rotate(float angle)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    double a = angle * kDegToRad;
    double c = std::cos(a), s = std::sin(a);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        double dx = m_Points[i].x - cx, dy = m_Points[i].y - cy;
        m_Points[i].x = static_cast<float>(cx + c * dx + s * dy);
        m_Points[i].y = static_cast<float>(cy + c * dy - s * dx);
    }
    Rebuild();
}

// A factor of 0 collapses that axis onto the centre, and a negative one also mirrors it.
void CPath::Rescale(float sx, float sy)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (int32_t i = 0; i < m_Count; ++i)
    {
        m_Points[i].x = cx + (m_Points[i].x - cx) * sx;
        m_Points[i].y = cy + (m_Points[i].y - cy) * sy;
    }
    Rebuild();
}

void CPath::AppendPoint(float x, float y, float speed)
{
    // Doubling the capacity (16, 32, 64) keeps the number of reallocations small over long runs of
    // appends.
    if (m_Count >= m_Capacity)
        Reserve(std::max(16, m_Capacity * 2));
    m_Points[m_Count++] = {x, y, speed};
    // A smooth path would need its last curve redone and a closed one its closing point moved, so
    // both take the full rebuild.
    if (m_Kind != 0 || m_Closed)
    {
        Rebuild();
        return;
    }
    // A straight open path's internal points are its user points.
    AddInternal(x, y, speed);
    // The references are taken after AddInternal, which may have moved the array. The new length
    // continues from the previous point's, so the internal points must be up to date before the
    // call.
    SPathInternalPoint& p = m_Internal[m_InternalCount - 1];
    if (m_InternalCount == 1)
        p.length = 0.0f;
    else
    {
        const SPathInternalPoint& q = m_Internal[m_InternalCount - 2];
        p.length = static_cast<float>(q.length + Distance(q.x, q.y, p.x, p.y));
    }
    m_Length = p.length;
}

void CPath::AddInternal(float x, float y, float speed)
{
    if (m_InternalCount >= m_InternalCapacity)
    {
        int32_t capacity = std::max(16, m_InternalCapacity * 2);
        m_Internal = static_cast<SPathInternalPoint*>(
            MEM_REALLOC(m_Internal, sizeof(SPathInternalPoint) * static_cast<size_t>(capacity)));
        m_InternalCapacity = capacity;
    }
    m_Internal[m_InternalCount++] = {x, y, speed, 0.0f};
}

// Must follow any change to the points, kind, closed flag or precision. Only the count is reset,
// so the internal storage is reused.
void CPath::Rebuild()
{
    m_InternalCount = 0;
    if (m_Kind == 1)
        MakeSmooth();
    else
        MakeStraight();
    ComputeLengths();
}

void CPath::MakeStraight()
{
    for (int32_t i = 0; i < m_Count; ++i)
        AddInternal(m_Points[i].x, m_Points[i].y, m_Points[i].speed);
    // Repeating the first point gives the closing side its length: a square of side 10 gets 5
    // internal points and a length of 40.
    if (m_Closed && m_Count > 0)
        AddInternal(m_Points[0].x, m_Points[0].y, m_Points[0].speed);
}

// Each corner becomes a quadratic curve from the midpoint before it to the midpoint after it, with
// the corner as control point. The curve is therefore drawn towards the corners, while an open
// path still starts and ends on its own end points.
void CPath::MakeSmooth()
{
    const int32_t n = m_Count;
    if (n == 0)
        return;
    if (!m_Closed)
        AddInternal(m_Points[0].x, m_Points[0].y, m_Points[0].speed);
    // Closed paths visit every corner, the modulo wrapping the indices: 3 points give corners 1,
    // 2, 0. Open paths skip both ends, so 4 points give corners 1 and 2, and fewer than 3 give
    // none.
    const int32_t last = m_Closed ? n : n - 2;
    for (int32_t i = 1; i <= last; ++i)
    {
        const SPathPoint& prev = m_Points[(i - 1) % n];
        const SPathPoint& cur = m_Points[i % n];
        const SPathPoint& next = m_Points[(i + 1) % n];
        HandlePiece(m_Precision, Mid(prev, cur), cur, Mid(cur, next));
    }
    if (!m_Closed)
        AddInternal(m_Points[n - 1].x, m_Points[n - 1].y, m_Points[n - 1].speed);
    else if (m_InternalCount > 0)
    {
        // At precision 0 the pieces add nothing, so there is nothing to close.
        SPathInternalPoint first = m_Internal[0];
        AddInternal(first.x, first.y, first.speed);
    }
}

// Halves the curve at its middle point m, recursing into the first half and looping on the second,
// so points come out in path order. A half is split further only while its control leg is longer
// than 4 units. The budget bounds the depth: at most 2^budget - 1 points, 15 for precision 4 and
// 255 for 8.
void CPath::HandlePiece(int32_t budget, SPathPoint s, SPathPoint c, SPathPoint e)
{
    for (int32_t i = 0; i < budget; ++i)
    {
        SPathPoint m{(s.x + 2.0f * c.x + e.x) / 4.0f, (s.y + 2.0f * c.y + e.y) / 4.0f,
                     (s.speed + 2.0f * c.speed + e.speed) / 4.0f};
        if (Distance2(s, c) > 16.0f)
            HandlePiece(budget - i - 1, s, Mid(s, c), m);
        AddInternal(m.x, m.y, m.speed);
        if (Distance2(c, e) <= 16.0f)
            break;
        // The second half runs from m to the unchanged e, with the midpoint of c and e as its
        // control point.
        s = m;
        c = Mid(c, e);
    }
}

void CPath::ComputeLengths()
{
    m_Length = 0.0f;
    if (m_InternalCount == 0)
        return;
    m_Internal[0].length = 0.0f;
    for (int32_t i = 1; i < m_InternalCount; ++i)
    {
        const SPathInternalPoint& q = m_Internal[i - 1];
        SPathInternalPoint& p = m_Internal[i];
        p.length = static_cast<float>(q.length + Distance(q.x, q.y, p.x, p.y));
    }
    m_Length = m_Internal[m_InternalCount - 1].length;
}

void CPath::GetPosition(double t, double* x, double* y, double* speed) const
{
    const int32_t count = m_InternalCount;
    if (count == 0)
    {
        *x = 0.0;
        *y = 0.0;
        *speed = 100.0;
        return;
    }
    const SPathInternalPoint* p = m_Internal;
    const SPathInternalPoint* at = nullptr;
    // Written as !(t > 0.0) so that a NaN also lands on the first point.
    if (count == 1 || m_Length == 0.0f || !(t > 0.0))
        at = &p[0];
    else if (t >= 1.0)
        at = &p[count - 1];
    if (at)
    {
        *x = at->x;
        *y = at->y;
        *speed = at->speed;
        return;
    }
    // With lengths 0, 10, 30 and t = 0.5, a is 15; the search finds the point at 30, i is 1, and r
    // = (15 - 10) / 20 = 0.25.
    float a = static_cast<float>(m_Length * t);
    // The first point after i whose length is above a; lengths never fall.
    const SPathInternalPoint* after =
        std::upper_bound(p + 1, p + count, a, [](float v, const SPathInternalPoint& q) { return v < q.length; });
    // Rounding a to float can bring it up to the full length, where the search finds nothing; the
    // last segment is used then.
    int32_t i = after == p + count ? count - 2 : static_cast<int32_t>(after - p) - 1;
    const SPathInternalPoint& p0 = p[i];
    const SPathInternalPoint& p1 = p[i + 1];
    // Coinciding points make a segment of zero length, which would divide by zero below.
    if (p1.length == p0.length)
    {
        *x = p0.x;
        *y = p0.y;
        *speed = p0.speed;
        return;
    }
    double r = (static_cast<double>(a) - p0.length) / (static_cast<double>(p1.length) - p0.length);
    *x = p0.x + (static_cast<double>(p1.x) - p0.x) * r;
    *y = p0.y + (static_cast<double>(p1.y) - p0.y) * r;
    *speed = p0.speed + (static_cast<double>(p1.speed) - p0.speed) * r;
}

double CPath::XPosition(double t) const
{
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return x;
}

double CPath::YPosition(double t) const
{
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return y;
}

double CPath::SpeedAt(double t) const
{
    double x, y, s;
    GetPosition(t, &x, &y, &s);
    return s;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    double x0, y0, s;
    GetPosition(0.0, &x0, &y0, &s);
    double dx = absolute ? x : x - x0;
    double dy = absolute ? y : y - y0;
    // About one segment per 4 units of length: 100 gives 25 segments and 26 vertices. A path too
    // short for one segment draws nothing.
    int32_t segments = Real_RoundToInt32(m_Length / 4.0);
    if (segments <= 0)
        return;
    if (!GR_Draw_PrimitiveBegin(kPrimitiveLineStrip, -1))
        return;
    for (int32_t i = 0; i <= segments; ++i)
    {
        double px, py;
        GetPosition(static_cast<double>(i) / segments, &px, &py, &s);
        GR_Draw_Vertex(static_cast<float>(px + dx), static_cast<float>(py + dy));
    }
    GR_Draw_PrimitiveEnd();
}
