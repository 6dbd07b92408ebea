// Following a path: start, advance once per step, and the end actions.
#include <cmath>

#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Path/Path_Main.h"

namespace
{
// Pi here is the float value widened to double, slightly above the true one; a double-precision pi
// would shift rotated points in their last digits.
constexpr double kDegToRad = static_cast<double>(3.14159274f) / 180.0;

// The path's length when it exists and is longer than 0.
bool UsablePath(int32_t path, double* length)
{
    const CPath* p = Path_Data(path);
    if (!p)
        return false;
    *length = p->GetLength();
    // A path of zero length is refused like a missing one, because FollowPath divides by this
    // length.
    return *length > 0.0;
}

// A path deleted while followed gives the point (0, 0) at the path speed.
void PointAt(int32_t path, double position, double* x, double* y, double* speed)
{
    double s = 0.0;
    // Callers that want only the point pass null, and the speed then lands in a local.
    if (speed == nullptr)
        speed = &s;
    if (const CPath* p = Path_Data(path))
        p->GetPosition(position, x, y, speed);
    else
    {
        *x = *y = 0.0;
        *speed = 100.0;
    }
}
}  // namespace

void CInstance::StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    // A negative index just stops the current path; the other path fields keep their values.
    path_index = path;
    if (path < 0)
        return;
    Instance_NoteMotion();
    double length = 0.0;
    if (!UsablePath(path, &length))
    {
        path_index = -1;
        return;
    }
    path_speed = pathSpeed;
    // A negative speed travels backwards, so it starts from the far end, position 1.
    path_position = path_positionprevious = pathSpeed >= 0.0f ? 0.0f : 1.0f;
    path_scale = scale;
    if (scale < 0.0f)
    {
        path_index = -1;
        return;
    }
    path_orientation = orientation;
    path_endaction = endAction;
    if (!relative)
    {
        double px = 0.0, py = 0.0;
        PointAt(path, path_position, &px, &py, nullptr);
        SetPosition(static_cast<float>(px), static_cast<float>(py));
    }
    // Taken after SetPosition, so a relative path starts from where the instance already stands.
    // FollowPath adds its offsets to this origin.
    path_xstart = x;
    path_ystart = y;
}

bool CInstance::FollowPath()
{
    double length = 0.0;
    if (!UsablePath(path_index, &length))
        return false;
    // The path being followed; a stop at its end still places the instance there.
    const int32_t path = path_index;
    double o = path_orientation * kDegToRad;
    double px = 0.0, py = 0.0, pointSpeed = 100.0;
    PointAt(path, path_position, &px, &py, &pointSpeed);
    // The step is a fraction of the whole path. Speed 4 with point speed 100, scale 1 and length
    // 200 advances the position by 0.02; scale 2 halves that to 0.01, as the scaled path is twice
    // as long.
    double t = path_position + path_speed * (pointSpeed / (path_scale * 100.0)) / length;
    path_position = static_cast<float>(t);
    bool ended = false;
    if (t >= 1.0 || t <= 0.0)
    {
        ended = path_speed != 0.0f;
        switch (path_endaction)
        {
        case 1:
            // Wraps round and keeps the overshoot: 1.03 becomes 0.03, and -0.02 becomes 0.98.
            path_position = static_cast<float>(t < 0.0 ? t + 1.0 : t - 1.0);
            break;
        case 2:
        {
            double x0, y0, x1, y1;
            PointAt(path, 0.0, &x0, &y0, nullptr);
            PointAt(path, 1.0, &x1, &y1, nullptr);
            double dx = x1 - x0, dy = y1 - y0;
            // The origin moves by the turned and scaled vector from first to last point, so the
            // next lap continues where this one finished.
            double mx = (std::cos(o) * dx + std::sin(o) * dy) * path_scale;
            double my = (std::cos(o) * dy - std::sin(o) * dx) * path_scale;
            if (t < 0.0)
            {
                path_xstart = static_cast<float>(path_xstart - mx);
                path_ystart = static_cast<float>(path_ystart - my);
                path_position = static_cast<float>(t + 1.0);
            }
            else
            {
                path_xstart = static_cast<float>(path_xstart + mx);
                path_ystart = static_cast<float>(path_ystart + my);
                path_position = static_cast<float>(t - 1.0);
            }
            break;
        }
        case 3:
            if (t < 0.0)
            {
                path_position = static_cast<float>(-t);
                path_speed = std::fabs(path_speed);
            }
            else
            {
                // Reflects the overshoot back from the end, 1.03 becoming 0.97, and makes the
                // speed negative so the next step retreats.
                path_position = static_cast<float>(2.0 - t);
                path_speed = -std::fabs(path_speed);
            }
            break;
        default:
            if (path_speed != 0.0f)
            {
                path_position = 1.0f;
                path_index = -1;
            }
            break;
        }
    }
    double x0, y0;
    PointAt(path, 0.0, &x0, &y0, nullptr);
    PointAt(path, path_position, &px, &py, nullptr);
    double dx = px - x0, dy = py - y0;
    // The offset from the path's first point is turned by the orientation, then scaled. At 90
    // degrees an offset of (10, 0) becomes (0, -10).
    float tx = static_cast<float>(path_xstart + (std::cos(o) * dx + std::sin(o) * dy) * path_scale);
    float ty = static_cast<float>(path_ystart + (std::cos(o) * dy - std::sin(o) * dx) * path_scale);
    // Must come before SetPosition, since the move is measured from the old x and y.
    SetHSpeed(tx - x);
    SetVSpeed(ty - y);
    if (speed != 0.0f)
    {
        speed = 0.0f;
        ComputeHVFromSpeed();
    }
    SetPosition(tx, ty);
    return ended;
}
