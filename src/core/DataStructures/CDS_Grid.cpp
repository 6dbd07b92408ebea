/*
 * Keeps a two-dimensional grid of values in one block that the grid owns, and edits, searches,
 * sums up and sorts it. The region and disk methods pass a small visitor to ForRegion or ForDisk,
 * which cut the shape down to the grid, so callers may give coordinates outside it. Visitors that
 * write go through DS_CombineValue, and from there through SetCell when a cell is replaced. Resize
 * and Assign fill a new block first, then call Destroy, then TakeCells; Destroy needs the old
 * sizes to free the old block, so that order matters.
 */
#include "core/DataStructures/CDS_Grid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Console/Console.h"
#include "core/DataStructures/DS_Common.h"
#include "core/Memory/MemoryManager.h"

namespace
{
void SetCell(SValue* cell, const SValue* value)
{
    // OperateGridRegion brings a cell here as its own value when a region is set onto its own
    // place.
    if (cell == value)
        return;
    // Just the number is passed on, so a nesting mark on a real does not reach the cell.
    if (SValue_Kind(value) == VALUE_REAL)
    {
        SValue_SetReal(cell, value->real);
        return;
    }
    // Copied first: the value may be this cell's own text or array.
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    // Lists and maps destroy the structures that marked values name; a text or array stored here
    // drops its marks, so the cell makes no such claim.
    copy.kind &= ~(VALUE_FLAG_MAP | VALUE_FLAG_LIST);
    SValue_Free(cell);
    DS_MoveValue(cell, &copy);
}

// Every cell of a width x height grid in one block, real 0; null for none.
SValue* NewCells(int32_t width, int32_t height)
{
    // Negative sides become 0 before the cast, which would otherwise turn them into huge counts.
    // The product is taken in size_t because 70000 x 70000 cells is 4900000000, too many for 32
    // bits.
    const size_t count = static_cast<size_t>(width > 0 ? width : 0) * static_cast<size_t>(height > 0 ? height : 0);
    if (count == 0)
        return nullptr;
    auto* cells = static_cast<SValue*>(MEM_ALLOC_NOCLEAR(sizeof(SValue) * count));
    // The block arrives uncleared, so the cells must become proper values before anything is moved
    // into them or freed.
    for (size_t i = 0; i < count; ++i)
        cells[i] = DS_ZeroValue();
    return cells;
}

// The count must be the one the block was made with; a 0 x 0 grid has a null block and stops at
// the test.
void FreeCells(SValue* cells, size_t count)
{
    if (cells == nullptr)
        return;
    DS_FreeValues(cells, count);
    MEM_FREE(cells);
}

// The row order of the sort: reals exactly, texts byte by byte (a missing
// text sorts first), and a real after anything that is not one.
int32_t CompareRows(const SValue* a, const SValue* b)
{
    uint32_t ka = SValue_Kind(a), kb = SValue_Kind(b);
    if (ka == VALUE_REAL && kb == VALUE_REAL)
    {
        // Tested before subtracting: two equal infinities differ by NaN, which would come out as 1
        // instead of 0.
        if (a->real == b->real)
            return 0;
        double d = a->real - b->real;
        return d < 0 ? -1 : 1;  // a NaN difference gives 1
    }
    if (ka == VALUE_STRING && kb == VALUE_STRING)
    {
        if (!a->str || !b->str)
            return -1;
        int c = std::strcmp(a->str, b->str);  // unsigned bytes
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return ka != VALUE_REAL ? -1 : 1;
}

}  // namespace

void DS_CombineValue(int32_t operation, SValue* cell, const SValue* value)
{
    uint32_t kc = SValue_Kind(cell), kv = SValue_Kind(value);
    switch (operation)
    {
    case DS_COMBINE_ADD:
        if (kc == VALUE_REAL && kv == VALUE_REAL)
        {
            cell->real += value->real;
            return;
        }
        if (kc == VALUE_STRING && kv == VALUE_STRING)
        {
            // The whole of both texts is kept.
            const char* a = SValue_AsText(cell);
            const char* b = SValue_AsText(value);
            size_t la = std::strlen(a), lb = std::strlen(b);
            // The joined text is built in a block of its own, so both sources stay readable until
            // they are copied, even when cell and value are the same. "ab" and "cde" take 2 + 3 +
            // 1 = 6 bytes; the second copy moves 4 bytes to offset 2 and brings the terminator
            // along.
            auto* joined = static_cast<char*>(MEM_ALLOC_NOCLEAR(la + lb + 1));
            std::memcpy(joined, a, la);
            std::memcpy(joined + la, b, lb + 1);
            SValue_SetStringOwned(cell, joined);
            return;
        }
        SetCell(cell, value);
        return;
    case DS_COMBINE_MULTIPLY:
        if (kc == VALUE_REAL && kv == VALUE_REAL)
            cell->real *= value->real;
        return;
    case DS_COMBINE_SET: SetCell(cell, value); return;
    default: return;
    }
}

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    Resize(width, height);
}

CDS_Grid::~CDS_Grid()
{
    Destroy();
}

// Leaves a 0 x 0 grid that can be resized or assigned again; a second call finds a null block and
// frees nothing.
void CDS_Grid::Destroy()
{
    FreeCells(m_Cells, static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height));
    m_Cells = nullptr;
    m_Width = 0;
    m_Height = 0;
}

// One side of 0 or less makes both 0, so a grid never has columns without rows. Values in the
// overlap move to a new place because the height is part of the index: going from 3 x 2 to 3 x 4,
// cell (1, 1) moves from 1 * 2 + 1 = 3 to 1 * 4 + 1 = 5. In the constructor the old sizes are 0,
// so nothing is moved.
void CDS_Grid::Resize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        width = height = 0;
    SValue* cells = NewCells(width, height);
    for (int32_t x = 0; x < std::min(width, m_Width); ++x)
        for (int32_t y = 0; y < std::min(height, m_Height); ++y)
            DS_MoveValue(&cells[static_cast<size_t>(x) * static_cast<size_t>(height) + y], At(x, y));
    Destroy();
    TakeCells(cells, width, height);
}

// Takes ownership of the block without freeing the present one, so Destroy has to come first.
void CDS_Grid::TakeCells(SValue* cells, int32_t width, int32_t height)
{
    m_Cells = cells;
    m_Width = width;
    m_Height = height;
}

void CDS_Grid::Clear(const SValue* value)
{
    // The value may be a cell of this very grid, which the loop overwrites; the copy keeps it
    // intact to the end.
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
            SetCell(At(x, y), &copy);
    SValue_Free(&copy);
}

void CDS_Grid::ReportOutside(int32_t handle, int32_t x, int32_t y, bool writing) const
{
    OutputConsole->Output("Grid %d, index out of bounds %s [%d,%d] - size is [%d,%d]\n", handle,
                          writing ? "writing" : "reading", x, y, m_Width, m_Height);
}

// Both ends are inclusive. With a width of 10, x from 12 to -3 becomes 0 to 9, while 12 to 15
// becomes 12 to 9, a start past its end, so loops over it run zero times.
CDS_Grid::SRect CDS_Grid::Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const
{
    return {std::max(std::min(x1, x2), 0), std::min(std::max(x1, x2), m_Width - 1), std::max(std::min(y1, y2), 0),
            std::min(std::max(y1, y2), m_Height - 1)};
}

// Goes down one column after another, the order of the cells in memory. The visitor returns true
// to stop the walk, which is how the searches end at the first match.
template <class Visit>
void CDS_Grid::ForRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit)
{
    SRect r = Clip(x1, y1, x2, y2);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (visit(x, y, At(x, y)))
                return;
}

template <class Visit>
void CDS_Grid::ForDisk(double cx, double cy, double r, Visit visit)
{
    // The box is worked out in reals, so huge or NaN inputs give no cells.
    double bx0 = std::max(std::floor(cx - r), 0.0), bx1 = std::min(std::ceil(cx + r), m_Width - 1.0);
    double by0 = std::max(std::floor(cy - r), 0.0), by1 = std::min(std::ceil(cy + r), m_Height - 1.0);
    // Written as negated comparisons because a comparison with NaN is false, so a NaN bound
    // returns here too.
    if (!(bx0 <= bx1) || !(by0 <= by1))
        return;
    double r2 = r * r;
    // The casts cannot overflow: the bounds now lie between 0 and the last column or row.
    for (int32_t x = static_cast<int32_t>(bx0); x <= static_cast<int32_t>(bx1); ++x)
        for (int32_t y = static_cast<int32_t>(by0); y <= static_cast<int32_t>(by1); ++y)
        {
            // Distance is measured to the cell's whole-number position. Around (2, 2) with radius
            // 1, cell (1, 2) has a squared distance of 1 and counts, while (1, 1) has 2 and does
            // not.
            double dx = x - cx, dy = y - cy;
            if (r2 >= dx * dx + dy * dy && visit(x, y, At(x, y)))
                return;
        }
}

void CDS_Grid::OperateRegion(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value)
{
    // Without the copy, adding a cell that lies in the region would go wrong midway: a cell of 3
    // becomes 6, and the cells after it would add 6.
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    ForRegion(x1, y1, x2, y2, [&](int32_t, int32_t, SValue* cell) {
        DS_CombineValue(operation, cell, &copy);
        return false;
    });
    SValue_Free(&copy);
}

void CDS_Grid::OperateDisk(int32_t operation, double cx, double cy, double r, const SValue* value)
{
    SValue copy = DS_ZeroValue();
    SValue_Copy(&copy, value);
    ForDisk(cx, cy, r, [&](int32_t, int32_t, SValue* cell) {
        DS_CombineValue(operation, cell, &copy);
        return false;
    });
    SValue_Free(&copy);
}

void CDS_Grid::OperateGridRegion(int32_t operation, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                 int32_t tx, int32_t ty)
{
    if (!source || source->m_Width <= 0 || m_Width <= 0)
        return;
    SRect r = source->Clip(x1, y1, x2, y2);
    // Worked in 64 bits so that extreme targets cannot overflow the sums below.
    int64_t xs = r.x0, xe = r.x1, ys = r.y0, ye = r.y1;
    int64_t txl = tx, tyl = ty;
    // A target left of the grid skips the source columns that would miss it: with tx = -2 and xs =
    // 0, copying starts at source column 2 and target column 0.
    if (txl < 0)
    {
        xs -= txl;
        txl = 0;
    }
    if (tyl < 0)
    {
        ys -= tyl;
        tyl = 0;
    }
    // Cuts the far end to fit. For a target 5 wide, source columns 0 to 3 placed at 3 would reach
    // 6, so xe becomes 5 - 3 + 0 - 1 = 1 and two columns are copied, to 3 and 4.
    if (xe - xs + txl > m_Width - 1)
        xe = m_Width - txl + xs - 1;
    if (ye - ys + tyl > m_Height - 1)
        ye = m_Height - tyl + ys - 1;
    if (xs > xe || ys > ye)
        return;
    // Within one grid, the walk runs away from the target's side, so source cells are read before
    // they are written. Moving columns 0 to 2 one to the right goes 2, 1, 0; going upward would
    // spread column 0 over the rest. When the columns coincide, the row direction does the same
    // job.
    bool xUp = xs >= txl, yUp = ys >= tyl;
    for (int64_t i = 0; i <= xe - xs; ++i)
    {
        int64_t x = xUp ? xs + i : xe - i;
        for (int64_t j = 0; j <= ye - ys; ++j)
        {
            int64_t y = yUp ? ys + j : ye - j;
            int64_t dx = x + txl - xs, dy = y + tyl - ys;
            if (x < 0 || x >= source->m_Width || y < 0 || y >= source->m_Height || dx < 0 || dx >= m_Width ||
                dy < 0 || dy >= m_Height)
                continue;
            DS_CombineValue(operation, At(static_cast<int32_t>(dx), static_cast<int32_t>(dy)),
                            source->At(static_cast<int32_t>(x), static_cast<int32_t>(y)));
        }
    }
}

namespace
{
struct SStats
{
    double sum = 0, max = -100000000.0, min = 100000000.0;
    int32_t count = 0;
    bool Add(const SValue* cell)
    {
        // Tests the whole kind, marks included, so a marked real is passed over like a text.
        if (cell->kind == VALUE_REAL)
        {
            sum += cell->real;
            // A NaN cell leaves max and min as they were, since the comparisons inside are false,
            // but it turns the sum and the mean into NaN.
            max = std::max(max, cell->real);
            min = std::min(min, cell->real);
            ++count;
        }
        // False keeps the walk going, so the whole shape is counted.
        return false;
    }
    // Divides by the reals counted, not the cells visited: 2, a text and 4 give 6 / 2 = 3.
    double Mean() const { return count > 0 ? sum / count : 0.0; }
};
}  // namespace

// The result is written after the walk, so out is set even when no cell was visited.
#define GRID_REGION_STAT(name, expr)                                                      \
    void CDS_Grid::name(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2)      \
    {                                                                                     \
        SStats s;                                                                         \
        ForRegion(x1, y1, x2, y2, [&](int32_t, int32_t, SValue* c) { return s.Add(c); }); \
        SValue_SetReal(out, expr);                                                        \
    }
#define GRID_DISK_STAT(name, expr)                                                \
    void CDS_Grid::name(SValue* out, double cx, double cy, double r)              \
    {                                                                             \
        SStats s;                                                                 \
        ForDisk(cx, cy, r, [&](int32_t, int32_t, SValue* c) { return s.Add(c); }); \
        SValue_SetReal(out, expr);                                                \
    }
// The second argument is pasted in where the macro's own s is in scope.
GRID_REGION_STAT(GetSum, s.sum)
GRID_REGION_STAT(GetMax, s.max)
GRID_REGION_STAT(GetMin, s.min)
GRID_REGION_STAT(GetMean, s.Mean())
GRID_DISK_STAT(GetDiskSum, s.sum)
GRID_DISK_STAT(GetDiskMax, s.max)
GRID_DISK_STAT(GetDiskMin, s.min)
GRID_DISK_STAT(GetDiskMean, s.Mean())
#undef GRID_REGION_STAT
#undef GRID_DISK_STAT

// 0: exists, 1: x, 2: y.
#define GRID_REGION_FIND(name, what)                                                                           \
    void CDS_Grid::name(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value)      \
    {                                                                                                          \
        double found = 0;                                                                                      \
        ForRegion(x1, y1, x2, y2, [&](int32_t x, int32_t y, SValue* c) {                                       \
            if (DS_CompareValues(c, value) != 0)                                                               \
                return false;                                                                                  \
            found = what == 0 ? 1 : (what == 1 ? x : y);                                                       \
            return true;                                                                                       \
        });                                                                                                    \
        SValue_SetReal(out, found);                                                                            \
    }
#define GRID_DISK_FIND(name, what)                                                          \
    void CDS_Grid::name(SValue* out, double cx, double cy, double r, const SValue* value)   \
    {                                                                                       \
        double found = 0;                                                                   \
        ForDisk(cx, cy, r, [&](int32_t x, int32_t y, SValue* c) {                           \
            if (DS_CompareValues(c, value) != 0)                                            \
                return false;                                                               \
            found = what == 0 ? 1 : (what == 1 ? x : y);                                    \
            return true;                                                                    \
        });                                                                                 \
        SValue_SetReal(out, found);                                                         \
    }
GRID_REGION_FIND(ValueExists, 0)
GRID_REGION_FIND(ValueX, 1)
GRID_REGION_FIND(ValueY, 2)
GRID_DISK_FIND(ValueDiskExists, 0)
GRID_DISK_FIND(ValueDiskX, 1)
GRID_DISK_FIND(ValueDiskY, 2)
#undef GRID_REGION_FIND
#undef GRID_DISK_FIND

void CDS_Grid::Sort(int32_t column, int32_t direction)
{
    if (column < 0 || column >= m_Width || m_Height <= 1)
        return;
    std::vector<int32_t> rows(static_cast<size_t>(m_Height));
    for (int32_t y = 0; y < m_Height; ++y)
        rows[static_cast<size_t>(y)] = y;
    // A column is contiguous, so keys[y] is the cell (column, y). The keys must stay in place
    // until the order is complete, so no cell moves before then.
    const SValue* keys = At(column, 0);
    // Row a goes before row b when the product is negative. With direction -1, keys 5 and 2 give 1
    // * -1 = -1, so 5 comes first.
    DS_SortOrder(rows, [&](int32_t a, int32_t b) { return CompareRows(&keys[a], &keys[b]) * direction < 0; });
    // Values move, without copies, through one column at a time.
    std::vector<SValue> moved;
    // Applying one order to all columns keeps the rows whole. Keys 30, 10, 20 sorted ascending
    // give the order 1, 2, 0, the old rows listed by their new place.
    for (int32_t x = 0; x < m_Width; ++x)
        DS_PermuteSlots(At(x, 0), rows, &moved);
}

void CDS_Grid::Assign(const CDS_Grid* other)
{
    if (other == this)
        return;
    if (!other)
    {
        Destroy();
        return;
    }
    const size_t count = static_cast<size_t>(other->m_Width) * static_cast<size_t>(other->m_Height);
    SValue* cells = NewCells(other->m_Width, other->m_Height);
    // With equal sizes both blocks have the same layout, so one flat index serves for both.
    for (size_t i = 0; i < count; ++i)
        SValue_Copy(&cells[i], &other->m_Cells[i]);
    // The old cells go only after the copy is complete; the other grid is a different object here,
    // so its sizes can still be read below.
    Destroy();
    TakeCells(cells, other->m_Width, other->m_Height);
}
