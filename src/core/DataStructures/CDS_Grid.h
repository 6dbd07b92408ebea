// A width x height grid of values, column by column in one block: cell
// (x, y) is cell y of column x, at x * height + y. Rectangles take their corners in any order and are clipped;
// disks include their edge.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

// Cell operations.
enum eDSCombine : int32_t
{
    DS_COMBINE_SET = 1,
    DS_COMBINE_ADD = 2,
    DS_COMBINE_MULTIPLY = 3,
};

// Combines a value into a cell: set; add (reals add, texts join, any other
// pair sets); multiply (reals only, anything else leaves the cell).
void DS_CombineValue(int32_t operation, SValue* cell, const SValue* value);

class CDS_Grid
{
public:
    // A grid with a dimension of 0 or less is 0 x 0.
    CDS_Grid(int32_t width, int32_t height);
    virtual ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Keeps the overlap; new cells are real 0.
    void Resize(int32_t width, int32_t height);
    void Clear(const SValue* value);
    // Out of range: the message naming the grid's handle on the output console.
    void OperateCell(int32_t handle, int32_t operation, int32_t x, int32_t y, const SValue* value)
    {
        SValue* cell = Cell(x, y);
        if (cell == nullptr)
        {
            ReportOutside(handle, x, y, true);
            return;
        }
        CombineCell(operation, cell, value);
    }
    // The operation on a cell already found.
    static void CombineCell(int32_t operation, SValue* cell, const SValue* value)
    {
        // A number set over a number: nothing to release or copy.
        if (operation == DS_COMBINE_SET && value->kind == VALUE_REAL && cell->kind == VALUE_REAL)
        {
            cell->pointer = nullptr;
            cell->real = value->real;
            return;
        }
        DS_CombineValue(operation, cell, value);
    }
    void OperateRegion(int32_t operation, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value);
    void OperateDisk(int32_t operation, double cx, double cy, double r, const SValue* value);
    // Combines the source's rectangle into this grid at (tx, ty); a region
    // moved within one grid reads each cell before it is overwritten.
    void OperateGridRegion(int32_t operation, CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                           int32_t tx, int32_t ty);
    // Null outside, reported.
    SValue* Get(int32_t handle, int32_t x, int32_t y)
    {
        SValue* cell = Cell(x, y);
        if (cell == nullptr)
            ReportOutside(handle, x, y, false);
        return cell;
    }
    // Null outside, silently.
    SValue* Cell(int32_t x, int32_t y) { return Inside(x, y) ? At(x, y) : nullptr; }
    bool Inside(int32_t x, int32_t y) const
    {
        return static_cast<uint32_t>(x) < static_cast<uint32_t>(m_Width) &&
               static_cast<uint32_t>(y) < static_cast<uint32_t>(m_Height);
    }
    // A cell known to be inside.
    SValue* At(int32_t x, int32_t y) const
    {
        return m_Cells + static_cast<size_t>(x) * static_cast<uint32_t>(m_Height) + y;
    }

    // Over the real cells: sum, largest (-100000000 when none), smallest
    // (100000000 when none), mean (0 when none).
    void GetSum(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMax(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMin(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetMean(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void GetDiskSum(SValue* out, double cx, double cy, double r);
    void GetDiskMax(SValue* out, double cx, double cy, double r);
    void GetDiskMin(SValue* out, double cx, double cy, double r);
    void GetDiskMean(SValue* out, double cx, double cy, double r);
    // The first equal cell in visiting order: 1, its x, its y; 0 when none.
    void ValueExists(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value);
    void ValueX(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value);
    void ValueY(SValue* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const SValue* value);
    void ValueDiskExists(SValue* out, double cx, double cy, double r, const SValue* value);
    void ValueDiskX(SValue* out, double cx, double cy, double r, const SValue* value);
    void ValueDiskY(SValue* out, double cx, double cy, double r, const SValue* value);

    // Reorders whole rows by one column's cells; direction 1 ascending, -1
    // descending. Texts sort before reals when ascending.
    void Sort(int32_t column, int32_t direction);
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    void Assign(const CDS_Grid* other);  // null makes the grid 0 x 0
    void Destroy();

    // The record text (header 601), a new memory-manager text the caller frees.
    char* Write() const;
    // False, the grid unchanged, unless the text is a whole grid record.
    bool Read(const char* text);

private:
    // The out-of-bounds line of a cell read or written outside the grid.
    void ReportOutside(int32_t handle, int32_t x, int32_t y, bool writing) const;
    struct SRect
    {
        int32_t x0, x1, y0, y1;
    };
    SRect Clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    template <class Visit>
    void ForRegion(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit);
    template <class Visit>
    void ForDisk(double cx, double cy, double r, Visit visit);
    void TakeCells(SValue* cells, int32_t width, int32_t height);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    SValue* m_Cells = nullptr;
};
