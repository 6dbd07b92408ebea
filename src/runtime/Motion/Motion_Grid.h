// Motion grids: a rectangle of equal cells over the room, marked blocked by
// hand, by rectangles or by instances, and a breadth-first search that writes
// a shortest route of cell centres into a path. Scripts address grids by
// their index in the grid table.
#pragma once
#include <cstdint>

class CInstance;
class CPath;

// A larger grid is refused: its cells would not fit in memory sensibly.
constexpr int64_t GRID_MAX_CELLS = 16 * 1024 * 1024;

class CGrid
{
public:
    // All cells free. The size must be valid (MPGrid_Create checks it).
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int32_t column, int32_t row);
    void AddCell(int32_t column, int32_t row);
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddInstance(CInstance* instance, bool precise);
    void Draw() const;
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowDiagonal);

    // 0 free, -1 blocked; -2 outside the grid.
    int32_t Cell(int32_t column, int32_t row) const;
    int32_t Columns() const { return m_Columns; }
    int32_t Rows() const { return m_Rows; }

private:
    bool Inside(int32_t column, int32_t row) const
    {
        return column >= 0 && column < m_Columns && row >= 0 && row < m_Rows;
    }
    int32_t& At(int32_t column, int32_t row) { return m_Cells[column * m_Rows + row]; }
    // The cell of a room point; false when it lies outside the grid.
    bool CellOf(int32_t x, int32_t y, int32_t* column, int32_t* row) const;
    void MarkRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void BuildPath(CPath* path, int32_t goalCell, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                   bool allowDiagonal);

    int32_t m_Left, m_Top;
    int32_t m_CellWidth, m_CellHeight;
    int32_t m_Columns, m_Rows;
    int32_t* m_Cells;  // column c, row r at c * rows + r
    int32_t m_CellCount;
};

// The grid table behind the mp_grid_* built-ins; each does nothing (or gives
// false) for an index that holds no grid.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                      int32_t cellHeight);  // -1 for a size that cannot be a grid
void MPGrid_Destroy(int32_t index);
CGrid* MPGrid_Get(int32_t index);
void MPGrid_ClearAll(int32_t index);
void MPGrid_ClearCell(int32_t index, int32_t column, int32_t row);
void MPGrid_ClearRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddCell(int32_t index, int32_t column, int32_t row);
void MPGrid_AddRectangle(int32_t index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void MPGrid_AddInstances(int32_t index, CInstance* instance, bool precise);
bool MPGrid_Path(int32_t index, CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool allowDiagonal);
void MPGrid_Draw(int32_t index);
// Deletes every grid, the table and the search queue (shutdown).
void MPGrid_FreeAll();
