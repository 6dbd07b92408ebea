/*
 * Steers an instance towards a goal, either one step per call or by repeating that step in a loop
 * and recording the places in a path. The linear planner heads straight for the goal, while the
 * potential planner tries directions fanned out around it. Both use Motion_PlaceOk as their
 * obstacle test. The path functions really move the instance while they search, so they save its
 * place first and put it back before returning.
 */
#include <cmath>

#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Path/CPath.h"

namespace
{
constexpr double kPi = 3.14159274f;
constexpr double kDegToRad = kPi / 180.0;

// A step of the given length along a direction in degrees.
void StepAlong(const CInstance* instance, float direction, float distance, float* x, float* y)
{
    // The sine is subtracted because y grows downward: direction 90 and distance 4 lower y by 4.
    double d = direction * kDegToRad;
    *x = static_cast<float>(instance->x + std::cos(d) * distance);
    *y = static_cast<float>(instance->y - std::sin(d) * distance);
}

float DistanceTo(const CInstance* instance, float x, float y)
{
    return static_cast<float>(CPath::Distance(instance->x, instance->y, x, y));
}

void MoveTo(CInstance* instance, float x, float y)
{
    // The direction has to be worked out first; after the move both points would be the same and
    // it would come out as 0.
    instance->SetDirection(Motion_PointDirection(instance->x, instance->y, x, y));
    instance->SetPosition(x, y);
}

// Brings an angle into range by whole turns; far-out values are reduced first
// so the loops end.
float Reduce(float a)
{
    return std::fabs(a) > 1.0e6f ? std::fmod(a, 360.0f) : a;
}

// The planners leave the instance as they found it.
struct SSavedPlace
{
    explicit SSavedPlace(CInstance* i) : instance(i), x(i->x), y(i->y), direction(i->direction) {}
    // Nothing calls this automatically, so each return after the snapshot has to do it.
    void Restore() const
    {
        instance->SetPosition(x, y);
        instance->SetDirection(direction);
    }
    CInstance* instance;
    float x, y, direction;
};
}  // namespace

bool Motion_PlaceOk(CInstance* instance, float x, float y, int32_t obj, bool checkAll)
{
    if (obj == INSTANCE_ALL)
        return checkAll ? Command_PlaceEmpty(instance, x, y) : Command_PlaceFree(instance, x, y);
    return !Command_PlaceMeeting(instance, obj, x, y);
}

float Motion_PointDirection(float x1, float y1, float x2, float y2)
{
    double dx = static_cast<double>(x2) - x1, dy = static_cast<double>(y2) - y1;
    if (dx == 0.0)
        return dy > 0.0 ? 270.0f : dy < 0.0 ? 90.0f : 0.0f;
    // With y growing downward this angle runs clockwise, so it is turned round: dx 1 and dy 1 give
    // 45 here and 315 as the result.
    double a = std::atan2(dy, dx) / kDegToRad;
    return static_cast<float>(a <= 0.0 ? -a : 360.0 - a);
}

float Motion_AngleDifference(float a, float b)
{
    a = Reduce(a);
    b = Reduce(b);
    while (a <= 0.0f)
        a += 360.0f;
    while (a >= 360.0f)
        a -= 360.0f;
    while (b < 0.0f)
        b += 360.0f;
    while (b >= 360.0f)
        b -= 360.0f;
    // Directions 350 and 10 are 340 apart here, which the shorter way round makes 20.
    float d = std::fabs(b - a);
    return d > 180.0f ? 360.0f - d : d;
}

void Motion_PotentialSettings(float maxRotation, float rotationStep, float lookAhead, bool onSpot)
{
    // Below 1 the direction search would never end.
    SPotentialSettings& settings = Motion_Settings();
    settings.maxRotation = maxRotation < 1.0f ? 1.0f : maxRotation;
    settings.rotationStep = rotationStep < 1.0f ? 1.0f : rotationStep;
    settings.lookAhead = lookAhead < 1.0f ? 1.0f : lookAhead;
    settings.rotateOnSpot = onSpot;
}

// True means the goal lay within one step, even if an obstacle kept the instance from moving
// there.
bool Motion_LinearStep(CInstance* instance, float x, float y, float stepSize, int32_t obj, bool checkAll)
{
    if (instance->x == x && instance->y == y)
        return true;
    float dist = DistanceTo(instance, x, y);
    float tx = x, ty = y;
    bool reached = stepSize >= dist;
    if (!reached)
    {
        // From (0, 0) to (30, 40) the distance is 50, so a step of 5 aims at (3, 4).
        tx = static_cast<float>(instance->x + (static_cast<double>(x) - instance->x) * stepSize / dist);
        ty = static_cast<float>(instance->y + (static_cast<double>(y) - instance->y) * stepSize / dist);
    }
    if (Motion_PlaceOk(instance, tx, ty, obj, checkAll))
        MoveTo(instance, tx, ty);
    return reached;
}

bool Motion_LinearPath(CInstance* instance, CPath* path, float x, float y, float stepSize, int32_t obj,
                       bool checkAll)
{
    // A goal that is not a number would never be reached nor left behind.
    if (!path || !(stepSize > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    SSavedPlace saved(instance);
    path->Empty();
    path->SetKind(0);
    path->SetClosed(false);
    for (;;)
    {
        float px = instance->x, py = instance->y;
        path->AppendPoint(px, py, 100.0f);
        if (Motion_LinearStep(instance, x, y, stepSize, obj, checkAll))
        {
            path->AppendPoint(x, y, 100.0f);
            saved.Restore();
            return true;
        }
        // The same step from the same place would fail again, so standing still ends the search.
        // The points gathered so far stay in the path.
        if (instance->x == px && instance->y == py)
            break;
    }
    saved.Restore();
    return false;
}

// Moves only if the turn from the present direction is within maxRotation and both test points are
// clear. With a step of 4 and lookAhead 3 those points lie 12 and 4 away; the space between them
// is not tested.
bool Motion_PotentialTryDirection(float direction, CInstance* instance, float stepSize, int32_t obj, bool checkAll)
{
    if (Motion_AngleDifference(direction, instance->direction) > Motion_Settings().maxRotation)
        return false;
    float ax, ay;
    StepAlong(instance, direction, stepSize * Motion_Settings().lookAhead, &ax, &ay);
    if (!Motion_PlaceOk(instance, ax, ay, obj, checkAll))
        return false;
    float sx, sy;
    StepAlong(instance, direction, stepSize, &sx, &sy);
    if (!Motion_PlaceOk(instance, sx, sy, obj, checkAll))
        return false;
    instance->SetDirection(direction);
    instance->SetPosition(sx, sy);
    return true;
}

bool Motion_PotentialStep(CInstance* instance, float x, float y, float stepSize, int32_t obj, bool checkAll)
{
    if (instance->x == x && instance->y == y)
        return true;
    if (stepSize >= DistanceTo(instance, x, y))
    {
        if (Motion_PlaceOk(instance, x, y, obj, checkAll))
            MoveTo(instance, x, y);
        return true;
    }
    float goal = Motion_PointDirection(instance->x, instance->y, x, y);
    // Fans out from the goal direction: a rotationStep of 10 tries offsets 0, -10, +10, -20, +20
    // and so on up to 170, and the first that fits is taken.
    for (float m = 0.0f; m < 180.0f; m += Motion_Settings().rotationStep)
    {
        if (Motion_PotentialTryDirection(goal - m, instance, stepSize, obj, checkAll) ||
            Motion_PotentialTryDirection(goal + m, instance, stepSize, obj, checkAll))
            return false;
    }
    // The present direction limits which headings are tried, so turning on the spot brings others
    // within reach of a later call.
    if (Motion_Settings().rotateOnSpot)
        instance->SetDirection(instance->direction + Motion_Settings().maxRotation);
    return false;
}

bool Motion_PotentialPath(CInstance* instance, CPath* path, float x, float y, float stepSize, float factor,
                          int32_t obj, bool checkAll)
{
    if (!path || !(factor >= 1.0f) || !(stepSize > 0.0f) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    SSavedPlace saved(instance);
    path->Empty();
    path->SetKind(0);
    path->SetClosed(false);
    path->AppendPoint(instance->x, instance->y, 100.0f);
    // A straight distance of 100 and a factor of 4 end the search once the path is longer than
    // 400.
    double limit = DistanceTo(instance, x, y) * static_cast<double>(factor);
    // A boxed-in instance never lengthens the path; once it has turned a
    // whole circle without moving, the search repeats itself and ends.
    const int32_t stuckLimit = static_cast<int32_t>(std::ceil(360.0f / Motion_Settings().maxRotation)) + 1;
    int32_t stuck = 0;
    for (;;)
    {
        float px = instance->x, py = instance->y;
        if (Motion_PotentialStep(instance, x, y, stepSize, obj, checkAll))
        {
            path->AppendPoint(x, y, 100.0f);
            saved.Restore();
            return true;
        }
        path->AppendPoint(instance->x, instance->y, 100.0f);
        if (path->GetLength() > limit)
            break;
        stuck = (instance->x == px && instance->y == py) ? stuck + 1 : 0;
        // With maxRotation 30 the limit is 13, so the 14th still step in a row ends the search.
        // Without turning on the spot nothing changes between tries, and one still step is enough.
        if (stuck > stuckLimit || (stuck > 0 && !Motion_Settings().rotateOnSpot))
            break;
    }
    saved.Restore();
    return false;
}
