// One path: user points {x, y, speed}, straight or smooth, open or closed,
// and the denser internal points with cumulative lengths that instances
// follow and drawing walks.
#pragma once
#include <cstdint>

class CGameDataView;

constexpr int32_t PATH_MAX_PRECISION = 8;

struct SPathPoint
{
    float x = 0.0f, y = 0.0f, speed = 0.0f;
};

struct SPathInternalPoint
{
    float x = 0.0f, y = 0.0f, speed = 0.0f;
    float length = 0.0f;  // distance along the path from the first internal point
};

class CPath
{
public:
    CPath() = default;
    ~CPath();
    CPath(const CPath&) = delete;
    CPath& operator=(const CPath&) = delete;

    // Reads the record at the container offset; false (the view holds the
    // error) when it does not fit. The precision is clamped as SetPrecision does.
    bool LoadFromChunk(CGameDataView& view, uint64_t record);
    void Assign(const CPath* other);

    SPathPoint GetPoint(int32_t n) const;  // a zero point outside 0..count-1
    float GetLength() const { return m_Length; }
    int32_t GetNumber() const { return m_Count; }
    int32_t GetKind() const { return m_Kind; }
    bool GetClosed() const { return m_Closed; }
    int32_t GetPrecision() const { return m_Precision; }
    int32_t GetInternalCount() const { return m_InternalCount; }
    const SPathInternalPoint* GetInternalPoints() const { return m_Internal; }

    void SetKind(int32_t kind);
    void SetClosed(bool closed);
    void SetPrecision(int32_t precision);

    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t n, float x, float y, float speed);
    void ChangePoint(int32_t n, float x, float y, float speed);
    void DeletePoint(int32_t n);
    void Clear();
    // Clear without giving the storage back: for paths that are refilled at
    // once, again and again (planners, grid searches).
    void Empty();
    void Reverse();
    void Shift(float dx, float dy);
    void Append(const CPath* other);
    void GetCentre(float* cx, float* cy) const;
    void Mirror();
    void Flip();
    void Rotate(float angle);
    void Rescale(float sx, float sy);

    // Adds a point without rebuilding everything: on a straight open path
    // the internal points grow by the same point, so planners that add
    // thousands of points stay linear. Other paths are rebuilt.
    void AppendPoint(float x, float y, float speed);
    // Reverses the user points without rebuilding; Rebuild follows.
    void ReversePoints();
    void Rebuild();

    // The point at fraction t of the length, with its speed.
    void GetPosition(double t, double* x, double* y, double* speed) const;
    double XPosition(double t) const;
    double YPosition(double t) const;
    double SpeedAt(double t) const;

    // Draws the path as one line strip; not absolute: moved so that it
    // starts at (x, y); absolute: shifted by (x, y).
    void Draw(float x, float y, bool absolute) const;

    // The straight distance between two points, as every length of a path
    // is measured: the sum of squares rounded to a 32-bit float first.
    static double Distance(float x1, float y1, float x2, float y2);

private:
    void Reserve(int32_t capacity);
    void AddInternal(float x, float y, float speed);
    void MakeStraight();
    void MakeSmooth();
    void HandlePiece(int32_t budget, SPathPoint s, SPathPoint c, SPathPoint e);
    void ComputeLengths();

    int32_t m_Capacity = 0;
    SPathPoint* m_Points = nullptr;
    int32_t m_InternalCapacity = 0;
    SPathInternalPoint* m_Internal = nullptr;
    int32_t m_Count = 0;
    int32_t m_Kind = 0;  // 0 straight, 1 smooth
    bool m_Closed = true;
    int32_t m_Precision = 4;
    int32_t m_InternalCount = 0;
    float m_Length = 0.0f;
};
