/*
 * Finds routes over cell grids by numbering cells outward from the start and following the numbers
 * back from the goal. Calls enter through the MPGrid functions, which turn an index into a CGrid
 * and hand the work on. A CGrid marks cells 0 or -1, and FindPath borrows the same array for its
 * positive step numbers, so it wipes them again before returning. The grid table, the one search
 * queue and the potential-field settings all live in g_Motion, so two searches must not overlap.
 */
#include "runtime/Motion/Motion_Grid.h"
#include "core/State/State.h"

#include <algorithm>
#include <vector>

#include "core/Memory/MemoryManager.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Path/CPath.h"

namespace
{
constexpr uint32_t kFirstQueueCapacity = 4096;
constexpr uint32_t kBlockedColour = 255;
constexpr uint32_t kFreeColour = 32768;

// The search queue of cell indices, shared by every grid: a ring whose
// capacity is a power of two, grown by doubling and kept between searches.
struct SGridQueue
{
    int32_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t read = 0, write = 0;

    void Clear() { read = write = 0; }
    bool Empty() const { return read == write; }
    void Push(int32_t cell)
    {
        if (capacity == 0)
        {
            data = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * kFirstQueueCapacity));
            capacity = kFirstQueueCapacity;
        }
        // One slot stays unused, since a write index that met read would look like an empty queue:
        // 4096 entries hold 4095 cells.
        if (((write + 1) & (capacity - 1)) == read)
            Grow();
        data[write] = cell;
        write = (write + 1) & (capacity - 1);
    }
    int32_t Pop()
    {
        int32_t cell = data[read];
        read = (read + 1) & (capacity - 1);
        return cell;
    }
    void Grow()
    {
        // The mask gives the right count even after write has wrapped: capacity 4096, read 10 and
        // write 9 make 4095. The copy puts the oldest cell at index 0, which keeps the order the
        // search relies on.
        uint32_t count = (write - read) & (capacity - 1);
        auto* grown = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(capacity) * 2));
        for (uint32_t i = 0; i < count; ++i)
            grown[i] = data[(read + i) & (capacity - 1)];
        MEM_FREE(data);
        data = grown;
        capacity *= 2;
        read = 0;
        write = count;
    }
    void Free()
    {
        MEM_FREE(data);
        *this = SGridQueue{};
    }
};

// The motion module's run state: the grids, the search queue and the
// potential-field settings.
struct SMotionState
{
    std::vector<CGrid*> grids;
    SGridQueue queue;
    SPotentialSettings potential;

    void Reset()
    {
        MPGrid_FreeAll();
        potential = SPotentialSettings{};
    }
};
TLayerState<SMotionState> g_Motion(EStateLayer::World, "motion");

// A room coordinate range as a cell range, cut to 0..count-1 (empty when
// first > last).
void CellRange(int64_t a, int64_t b, int32_t origin, int32_t size, int32_t count, int32_t* first, int32_t* last)
{
    // Widened to 64 bits so that the subtraction cannot overflow; the two ends may come in either
    // order. With origin 0 and size 32, the range 100..40 gives cells 1..3.
    int64_t lo = (std::min(a, b) - origin) / size;
    int64_t hi = (std::max(a, b) - origin) / size;
    *first = static_cast<int32_t>(std::max<int64_t>(lo, 0));
    *last = static_cast<int32_t>(std::min<int64_t>(hi, count - 1));
}
}  // namespace

// The product of columns and rows is formed in 32 bits; the limit in MPGrid_Create keeps it in
// range.
CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_Left(left), m_Top(top), m_CellWidth(cellWidth), m_CellHeight(cellHeight), m_Columns(columns), m_Rows(rows),
      m_CellCount(columns * rows)
{
    m_Cells = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<size_t>(m_CellCount)));
}

CGrid::~CGrid()
{
    MEM_FREE(m_Cells);
}

int32_t CGrid::Cell(int32_t column, int32_t row) const
{
    return Inside(column, row) ? m_Cells[column * m_Rows + row] : -2;
}

void CGrid::ClearAll()
{
    std::fill(m_Cells, m_Cells + m_CellCount, 0);
}

void CGrid::ClearCell(int32_t column, int32_t row)
{
    if (Inside(column, row))
        At(column, row) = 0;
}

void CGrid::AddCell(int32_t column, int32_t row)
{
    if (Inside(column, row))
        At(column, row) = -1;
}

void CGrid::MarkRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    int32_t c1, c2, r1, r2;
    CellRange(x1, x2, m_Left, m_CellWidth, m_Columns, &c1, &c2);
    CellRange(y1, y2, m_Top, m_CellHeight, m_Rows, &r1, &r2);
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r)
            At(c, r) = value;
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MarkRectangle(x1, y1, x2, y2, 0);
}

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    MarkRectangle(x1, y1, x2, y2, -1);
}

void CGrid::AddInstance(CInstance* instance, bool precise)
{
    // The box fields are read directly below, so they have to be brought up to date first.
    instance->RefreshBoundingBox();
    int32_t c1, c2, r1, r2;
    CellRange(instance->bbox_left, instance->bbox_right, m_Left, m_CellWidth, m_Columns, &c1, &c2);
    CellRange(instance->bbox_top, instance->bbox_bottom, m_Top, m_CellHeight, m_Rows, &r1, &r2);
    for (int32_t c = c1; c <= c2; ++c)
        for (int32_t r = r1; r <= r2; ++r)
        {
            int32_t& cell = At(c, r);
            if (!precise)
            {
                cell = -1;
                continue;
            }
            if (cell == -1)
                continue;
            float x = static_cast<float>(static_cast<int64_t>(m_Left) + static_cast<int64_t>(c) * m_CellWidth);
            float y = static_cast<float>(static_cast<int64_t>(m_Top) + static_cast<int64_t>(r) * m_CellHeight);
            // The tested area ends one short of the next cell: a 32 wide cell at x 64 covers 64 to
            // 95, as 96 belongs to its neighbour.
            if (instance->CollisionRectangle(x, y, x + m_CellWidth - 1, y + m_CellHeight - 1, true))
                cell = -1;
        }
}

void CGrid::Draw() const
{
    for (int32_t c = 0; c < m_Columns; ++c)
        for (int32_t r = 0; r < m_Rows; ++r)
        {
            float x = static_cast<float>(static_cast<int64_t>(m_Left) + static_cast<int64_t>(c) * m_CellWidth);
            float y = static_cast<float>(static_cast<int64_t>(m_Top) + static_cast<int64_t>(r) * m_CellHeight);
            uint32_t colour = m_Cells[c * m_Rows + r] == -1 ? kBlockedColour : kFreeColour;
            GR_Draw_RectangleColour(x, y, x + m_CellWidth, y + m_CellHeight, colour, colour, colour, colour, false);
        }
}

bool CGrid::CellOf(int32_t x, int32_t y, int32_t* column, int32_t* row) const
{
    int64_t dx = static_cast<int64_t>(x) - m_Left, dy = static_cast<int64_t>(y) - m_Top;
    // Checked before dividing, because a small negative offset would round to cell 0. The far edge
    // is outside: ten columns of 32 from left 0 take x 319 as column 9 and refuse 320.
    if (dx < 0 || dy < 0 || dx >= static_cast<int64_t>(m_CellWidth) * m_Columns ||
        dy >= static_cast<int64_t>(m_CellHeight) * m_Rows)
        return false;
    *column = static_cast<int32_t>(dx / m_CellWidth);
    *row = static_cast<int32_t>(dy / m_CellHeight);
    return true;
}

// The start cell holds 1 and each step away adds one, a diagonal step counting the same as a
// straight one. A cell is numbered when it is queued, so it enters the queue at most once. The
// result is false for a null path, an end that is blocked or outside the grid, or a goal that
// cannot be reached, and the path is then left as it was.
bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal)
{
    if (!path)
        return false;
    SGridQueue& queue = g_Motion.queue;
    queue.Clear();
    int32_t sc, sr, gc, gr;
    if (!CellOf(xstart, ystart, &sc, &sr) || At(sc, sr) == -1 || !CellOf(xgoal, ygoal, &gc, &gr) || At(gc, gr) == -1)
        return false;
    const int32_t rows = m_Rows;
    const int32_t goal = gc * rows + gr;
    int32_t* cells = m_Cells;
    // From here on the array holds step numbers too, so each way out has to pass the cleanup loop
    // at the end.
    cells[sc * rows + sr] = 1;
    queue.Push(sc * rows + sr);
    bool found = false;
    while (!queue.Empty())
    {
        const int32_t cell = queue.Pop();
        if (cell == goal)
        {
            BuildPath(path, goal, xstart, ystart, xgoal, ygoal, allowDiagonal);
            found = true;
            break;
        }
        const int32_t c = cell / rows, r = cell % rows;
        const int32_t w = cells[cell] + 1;
        // These flags guard the index arithmetic. With 5 rows, cell 10 is the top of column 2, and
        // one less would be the bottom of column 1.
        const bool hasLeft = c > 0, hasRight = c < m_Columns - 1, hasUp = r > 0, hasDown = r < rows - 1;
        // Every neighbour is judged before any of them changes.
        const bool left = hasLeft && cells[cell - rows] == 0;
        // The diagonal tests reuse these flags. Read after the straight cells were numbered, they
        // would no longer be 0 and no diagonal would open.
        const bool right = hasRight && cells[cell + rows] == 0;
        const bool up = hasUp && cells[cell - 1] == 0;
        const bool down = hasDown && cells[cell + 1] == 0;
        const bool leftDown = hasLeft && hasDown && cells[cell - rows + 1] == 0;
        const bool leftUp = hasLeft && hasUp && cells[cell - rows - 1] == 0;
        const bool rightDown = hasRight && hasDown && cells[cell + rows + 1] == 0;
        const bool rightUp = hasRight && hasUp && cells[cell + rows - 1] == 0;
        auto reach = [&](bool open, int32_t next) {
            if (open)
            {
                cells[next] = w;
                queue.Push(next);
            }
        };
        reach(left, cell - rows);
        reach(right, cell + rows);
        reach(up, cell - 1);
        reach(down, cell + 1);
        if (allowDiagonal)
        {
            // A diagonal needs its own cell and both cells beside it at 0, so a blocked or already
            // numbered side cell rules it out from here.
            reach(leftDown && down && left, cell - rows + 1);
            reach(leftUp && up && left, cell - rows - 1);
            reach(rightDown && down && right, cell + rows + 1);
            reach(rightUp && up && right, cell + rows - 1);
        }
    }
    for (int32_t i = 0; i < m_CellCount; ++i)
        if (cells[i] > 0)
            cells[i] = 0;
    return found;
}

// Needs the step numbers still in place. It gathers points from the goal down to number 1 and then
// reverses them. The exact goal and start positions replace the centres of their cells: a goal
// numbered 4 gives the goal, the centres of cells 3 and 2, and the start. With both ends in one
// cell, the path is just those two points.
void CGrid::BuildPath(CPath* path, int32_t goalCell, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                      bool allowDiagonal)
{
    path->Empty();
    path->SetKind(0);
    path->SetClosed(false);
    path->AppendPoint(static_cast<float>(xgoal), static_cast<float>(ygoal), 100.0f);
    static constexpr int32_t kSteps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    // The straight steps fill the first four entries, so they win over a diagonal with the same
    // number, and without diagonals the rest is not tried.
    const int32_t tries = allowDiagonal ? 8 : 4;
    int32_t c = goalCell / m_Rows, r = goalCell % m_Rows;
    int32_t value = m_Cells[goalCell];
    while (value > 1)
    {
        bool stepped = false;
        for (int32_t k = 0; k < tries && !stepped; ++k)
        {
            int32_t nc = c + kSteps[k][0], nr = r + kSteps[k][1];
            if (Inside(nc, nr) && At(nc, nr) == value - 1)
            {
                c = nc;
                r = nr;
                stepped = true;
            }
        }
        if (!stepped)
            break;
        --value;
        if (value > 1)
        {
            // The cell's centre, with the half width rounded down: left 0, width 32 and column 3
            // give 112.
            int64_t x = static_cast<int64_t>(m_Left) + static_cast<int64_t>(c) * m_CellWidth + m_CellWidth / 2;
            int64_t y = static_cast<int64_t>(m_Top) + static_cast<int64_t>(r) * m_CellHeight + m_CellHeight / 2;
            path->AppendPoint(static_cast<float>(x), static_cast<float>(y), 100.0f);
        }
    }
    path->AppendPoint(static_cast<float>(xstart), static_cast<float>(ystart), 100.0f);
    path->ReversePoints();
    path->Rebuild();
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight)
{
    // No division by zero and no negative or runaway allocation.
    if (columns < 1 || rows < 1 || cellWidth < 1 || cellHeight < 1 ||
        static_cast<int64_t>(columns) * rows > GRID_MAX_CELLS)
        return -1;
    CGrid* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    std::vector<CGrid*>& grids = g_Motion.grids;
    // An emptied slot is filled first; the indices already handed out keep their grids either way.
    for (size_t i = 0; i < grids.size(); ++i)
        if (!grids[i])
        {
            grids[i] = grid;
            return static_cast<int32_t>(i);
        }
    grids.push_back(grid);
    return static_cast<int32_t>(grids.size() - 1);
}

// Null for an index out of range and for a slot whose grid was destroyed, which is how the
// functions below come to ignore such an index.
CGrid* MPGrid_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= g_Motion.grids.size())
        return nullptr;
    return g_Motion.grids[index];
}

void MPGrid_Destroy(int32_t index)
{
    if (CGrid* grid = MPGrid_Get(index))
    {
        delete grid;
        // The slot is emptied, not erased, since erasing would shift the index of each later grid.
        g_Motion.grids[index] = nullptr;
    }
}

void MPGrid_ClearAll(int32_t index)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->ClearAll();
}

void MPGrid_ClearCell(int32_t index, int32_t column, int32_t row)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->ClearCell(column, row);
}

void MPGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->ClearRectangle(x1, y1, x2, y2);
}

void MPGrid_AddCell(int32_t index, int32_t column, int32_t row)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->AddCell(column, row);
}

void MPGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->AddRectangle(x1, y1, x2, y2);
}

void MPGrid_AddInstances(int32_t index, CInstance* instance, bool precise)
{
    CGrid* grid = MPGrid_Get(index);
    if (grid && instance)
        grid->AddInstance(instance, precise);
}

bool MPGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonal)
{
    CGrid* grid = MPGrid_Get(index);
    return grid && grid->FindPath(path, xstart, ystart, xgoal, ygoal, allowDiagonal);
}

void MPGrid_Draw(int32_t index)
{
    if (CGrid* grid = MPGrid_Get(index))
        grid->Draw();
}

SPotentialSettings& Motion_Settings()
{
    return g_Motion.potential;
}

void MPGrid_FreeAll()
{
    // Emptied slots are null, which delete accepts. Pointers got from MPGrid_Get are dead after
    // this, and new indices start from 0 again.
    for (CGrid* grid : g_Motion.grids)
        delete grid;
    g_Motion.grids.clear();
    g_Motion.grids.shrink_to_fit();
    g_Motion.queue.Free();
}
