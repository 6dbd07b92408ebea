/*
 * Holds the behaviour of one game instance: its ties to an object, its motion, its bounding box
 * and its collision tests. Motion is kept both as speed with direction and as hspeed with vspeed,
 * and the setters recompute one pair from the other. Setters that affect the box only mark it
 * dirty, and the collision tests refresh it before they read it. Changes of object or depth are
 * queued in shared lists, because moving an instance between lists is left to a later point. The
 * tests go from cheap to costly: box first, then a precise procedure if asked for and installed.
 */
#include "runtime/Instance/CInstance.h"

#include <algorithm>
#include <cmath>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Physics/Physics.h"

namespace
{
// The float value of pi, widened. It lies slightly above pi, so the cosine of 90 degrees comes out
// near -4e-8 instead of 0; SnapNear removes such leftovers.
constexpr double kPi = static_cast<double>(3.14159274f);
constexpr double kDegToRad = kPi / 180.0;

// Pulls a value within 0.0001 of a whole number onto it: 2.99995 becomes 3, while 2.9995 stays.
float SnapNear(float v)
{
    double n = std::nearbyint(static_cast<double>(v));
    if (std::fabs(static_cast<double>(v) - n) < 0.0001)
        return static_cast<float>(n);
    return v;
}

int32_t SpriteFrames(int32_t sprite)
{
    SInstanceSpriteInfo info;
    if (!Instance_GetSpriteInfo(sprite, &info))
        return 0;
    return info.frames;
}
}  // namespace

int32_t Instance_Round(double v)
{
    return Real_RoundToInt32(v);
}

// Centre and radii are whole numbers. For a box 0 to 10 both ways the centre is 5 and the radius
// 5: (8, 8) gives 0.36 + 0.36 = 0.72 and is inside, (9, 9) gives 1.28 and is outside. A side too
// short for a radius of 1 holds no point.
bool PointInEllipse(int32_t left, int32_t top, int32_t right, int32_t bottom, double px, double py)
{
    int32_t cx = Int32_Div(Int32_AddWrap(left, right), 2);
    int32_t rx = Int32_Div(Int32_SubWrap(right, left), 2);
    int32_t cy = Int32_Div(Int32_AddWrap(top, bottom), 2);
    int32_t ry = Int32_Div(Int32_SubWrap(bottom, top), 2);
    if (rx == 0 || ry == 0)
        return false;
    double dx = (px - cx) / rx;
    double dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// ---- construction ----

void* CInstance::operator new(size_t size)
{
    // Storage is taken from the instance pool, and operator delete hands it back there.
    return Instance_PoolAlloc(size);
}

void CInstance::operator delete(void* p)
{
    Instance_PoolFree(p);
}

CInstance::CInstance(float nx, float ny, int32_t newId, int32_t objectIndex, bool addToLists)
{
    Instance_LinkLive(this);
    creation_stamp = static_cast<int64_t>(Run_GetPassStamp());
    // -1 means the alarm is not set, the same answer GetAlarm gives for an index out of range.
    for (int32_t& a : alarm)
        a = -1;
    id = newId;
    Instance_NoteIdTaken(newId);
    SetObjectIndex(objectIndex, addToLists);
    x = xstart = xprevious = nx;
    y = ystart = yprevious = ny;
    bbox_dirty = true;
    CreateVariables();
}

// Takes the instance out of each place that holds a bare pointer to it before its storage returns
// to the pool. A new list or queue of instances needs its removal added here.
CInstance::~CInstance()
{
    if (object)
        object->RemoveInstance(this);
    // With an object change still pending, the old object's lists are the ones that hold this
    // instance, so both objects are told.
    if (previous_object)
        previous_object->RemoveInstance(this);
    if (m_pList)
        m_pList->Remove(this);
    if (in_id_table)
        Instance_RemoveFromIdTable(this);
    InstanceList_RemoveItem(Instance_ObjectChanges(), this);
    InstanceList_RemoveItem(Instance_DepthChanges(), this);
    InstanceList_RemoveItem(Instance_Activations(), this);
    // Its body goes from the world that holds it.
    Physics_ReleaseInstance(this);
    FreeVariables();
    Instance_UnlinkLive(this);
}

// Needs a non-null object; both callers check that first.
void CInstance::TakeObjectDefaults()
{
    mask_index = object->m_MaskIndex;
    depth = static_cast<float>(object->m_Depth);
    solid = object->Solid();
    visible = object->Visible();
    persistent = object->Persistent();
    sprite_index = object->m_SpriteIndex;
    // A frame the new sprite doesn't have restarts at 0: index 5 on a 4-frame sprite becomes 0,
    // index 3 stays. A missing sprite counts as 0 frames.
    if (Real_ToInt32(image_index) >= SpriteFrames(sprite_index))
        image_index = 0.0f;
    bbox_dirty = true;
}

// Switches lists at once, unlike ChangeObject, which defers that part. An index with no object
// leaves the pointer null and the old defaults in place.
void CInstance::SetObjectIndex(int32_t index, bool addToLists)
{
    if (object)
        object->RemoveInstance(this);
    // -1 is stored as 0, but the lookup below still gets the -1.
    object_index = index == -1 ? 0 : index;
    object = Object_Get(index);
    if (!object)
        return;
    if (addToLists)
        object->AddInstance(this);
    TakeObjectDefaults();
}

// The instance takes the new object's defaults now but stays in the old object's lists until
// ApplyObjectChange runs.
void CInstance::ChangeObject(int32_t index)
{
    InstanceList_AddUnique(Instance_ObjectChanges(), this);
    // Only the first change is remembered. Going from A to B to C before the lists are updated
    // must still remove the instance from A, as it never joined B.
    if (!previous_object)
        previous_object = object;
    object_index = index == -1 ? 0 : index;
    object = Object_Get(index);
    if (object)
        TakeObjectDefaults();
    InstanceList_AddUnique(Instance_DepthChanges(), this);
    bbox_dirty = true;
}

void CInstance::ApplyObjectChange()
{
    if (previous_object)
    {
        previous_object->RemoveInstance(this);
        previous_object = nullptr;
    }
    // A deactivated instance is out of every object list; it rejoins its
    // object's lists when it is activated again.
    if (deactivated)
        return;
    if (object)
        object->AddInstance(this);
    InstanceList* active = Instance_ActiveList();
    if (m_pList == active)
    {
        // The new object may have brought another depth, so the instance is taken out and put back
        // at its place in the depth order.
        active->Remove(this);
        active->InsertByDepth(this);
    }
}

void CInstance::CopyFrom(const CInstance* other, bool addToLists)
{
    // Has to come before the object pointer is overwritten below, or the old object would keep
    // this instance in its lists.
    if (object)
        object->RemoveInstance(this);
    carried = false;
    // The copy takes over the other's id too. Creation stamp, list links and id-table mark are not
    // assigned here.
    id = other->id;
    sprite_index = other->sprite_index;
    image_index = other->image_index;
    image_speed = other->image_speed;
    image_xscale = other->image_xscale;
    image_yscale = other->image_yscale;
    image_angle = other->image_angle;
    image_alpha = other->image_alpha;
    image_blend = other->image_blend;
    mask_index = other->mask_index;
    depth = other->depth;
    precise = other->precise;
    x = other->x;
    y = other->y;
    xstart = other->xstart;
    ystart = other->ystart;
    xprevious = other->xprevious;
    yprevious = other->yprevious;
    direction = other->direction;
    speed = other->speed;
    friction = other->friction;
    gravity_direction = other->gravity_direction;
    gravity = other->gravity;
    hspeed = other->hspeed;
    vspeed = other->vspeed;
    // The motion fields were written directly, past the setters that would have reported them.
    Instance_NoteMotion();
    // The dirty flag travels with the box, so a stale box copied from the other is still known to
    // be stale.
    bbox_dirty = other->bbox_dirty;
    bbox_left = other->bbox_left;
    bbox_top = other->bbox_top;
    bbox_right = other->bbox_right;
    bbox_bottom = other->bbox_bottom;
    visible = other->visible;
    solid = other->solid;
    persistent = other->persistent;
    object_index = other->object_index;
    object = other->object;
    if (object && addToLists)
        object->AddInstance(this);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i)
        alarm[i] = other->alarm[i];
    CopyVariablesFrom(other);
    marked = other->marked;
    deactivated = other->deactivated;
    path_index = other->path_index;
    path_position = other->path_position;
    path_positionprevious = other->path_positionprevious;
    path_speed = other->path_speed;
    path_scale = other->path_scale;
    path_orientation = other->path_orientation;
    path_endaction = other->path_endaction;
    timeline_index = other->timeline_index;
    timeline_position = other->timeline_position;
    timeline_speed = other->timeline_speed;
    timeline_running = other->timeline_running;
    timeline_loop = other->timeline_loop;
    creation_code = other->creation_code;
    outside_room = other->outside_room;
}

// ---- setters ----

void CInstance::SetPosition(float nx, float ny)
{
    // Setting the same position leaves the computed box valid; the mask, scale and angle setters
    // work the same way.
    if (nx != x || ny != y)
    {
        x = nx;
        y = ny;
        bbox_dirty = true;
    }
}

int32_t CInstance::SetSpriteIndex(int32_t index)
{
    sprite_index = index;
    bbox_dirty = true;
    int32_t frames = SpriteFrames(index);
    // The index is checked even when the sprite is the same as before. The frame count is returned
    // to spare the caller a second lookup.
    if (Real_ToInt32(image_index) >= frames)
        image_index = 0.0f;
    return frames;
}

void CInstance::SetMaskIndex(int32_t index)
{
    if (index != mask_index)
    {
        mask_index = index;
        bbox_dirty = true;
    }
}

void CInstance::SetImageXScale(float v)
{
    if (v != image_xscale)
    {
        image_xscale = v;
        bbox_dirty = true;
    }
}

void CInstance::SetImageYScale(float v)
{
    if (v != image_yscale)
    {
        image_yscale = v;
        bbox_dirty = true;
    }
}

void CInstance::SetImageAngle(float v)
{
    if (v != image_angle)
    {
        image_angle = v;
        bbox_dirty = true;
    }
}

void CInstance::SetDirection(float d)
{
    // Far out of range the stepwise reduction would not end; reduce first.
    if (std::fabs(d) > 1.0e6f)
        d = std::fmod(d, 360.0f);
    // Brings the angle into 0 up to but not including 360: -90 becomes 270. The loop below stops
    // at exactly 360, and the last fmod turns that into 0.
    while (d < 0.0f)
        d += 360.0f;
    while (d > 360.0f)
        d -= 360.0f;
    direction = std::fmod(d, 360.0f);
    ComputeHVFromSpeed();
}

void CInstance::SetSpeed(float s)
{
    // Speed may be negative; the direction then stays and the instance moves backwards along it.
    if (s != speed)
    {
        speed = s;
        ComputeHVFromSpeed();
    }
}

void CInstance::SetHSpeed(float h)
{
    // A change to one component recomputes both speed and direction, so a direction set earlier is
    // lost.
    if (h != hspeed)
    {
        hspeed = h;
        ComputeSpeedFromHV();
    }
}

void CInstance::SetVSpeed(float v)
{
    if (v != vspeed)
    {
        vspeed = v;
        ComputeSpeedFromHV();
    }
}

void CInstance::AddMotion(float dir, float s)
{
    double rad = static_cast<double>(dir) * kDegToRad;
    // Angles run anticlockwise while y grows downwards, hence the minus for vspeed: direction 90
    // with s 2 takes 2 off vspeed, which is upwards. The components are not snapped here, only the
    // speed and direction computed from them.
    hspeed = static_cast<float>(hspeed + s * std::cos(rad));
    vspeed = static_cast<float>(vspeed - s * std::sin(rad));
    ComputeSpeedFromHV();
}

// Speed 4 in direction 90 gives hspeed 0 and vspeed -4. Snapping keeps straight movement free of
// sideways drift.
void CInstance::ComputeHVFromSpeed()
{
    double rad = static_cast<double>(direction) * kDegToRad;
    hspeed = SnapNear(static_cast<float>(speed * std::cos(rad)));
    vspeed = SnapNear(static_cast<float>(-speed * std::sin(rad)));
    bbox_dirty = true;
    Instance_NoteMotion();
}

void CInstance::ComputeSpeedFromHV()
{
    float d;
    if (hspeed != 0.0f)
    {
        double a = std::atan2(static_cast<double>(vspeed), static_cast<double>(hspeed)) * 180.0 / kPi;
        // atan2 works with y downwards, so the sign is turned: hspeed 3 and vspeed 4 give about
        // 53.13, stored as 306.87, with speed 5.
        d = static_cast<float>(a <= 0.0 ? -a : 360.0 - a);
    }
    else if (vspeed > 0.0f)
        d = 270.0f;
    else if (vspeed < 0.0f)
        d = 90.0f;
    else
        d = 0.0f;
    // Snapping can lift 359.99995 to 360, which fmod then takes to 0. At rest the direction
    // becomes 0, and the speed from the square root is never negative.
    direction = std::fmod(SnapNear(d), 360.0f);
    speed = SnapNear(static_cast<float>(std::sqrt(static_cast<double>(hspeed) * hspeed +
                                                  static_cast<double>(vspeed) * vspeed)));
    bbox_dirty = true;
    Instance_NoteMotion();
}

void CInstance::SetFriction(float f)
{
    friction = f;
    Instance_NoteMotion();
}

void CInstance::SetGravity(float g)
{
    gravity = g;
    Instance_NoteMotion();
}

void CInstance::SetDepth(float d)
{
    depth = d;
    // Only queued: the lists sorted by depth are not touched here. It is queued even if the value
    // is unchanged.
    InstanceList_AddUnique(Instance_DepthChanges(), this);
}

int32_t CInstance::GetAlarm(int32_t n) const
{
    // As unsigned, a negative index becomes a huge number, so one comparison rejects both ends.
    if (static_cast<uint32_t>(n) < static_cast<uint32_t>(INSTANCE_ALARM_COUNT))
        return alarm[n];
    return -1;
}

void CInstance::SetAlarm(int32_t n, int32_t value)
{
    if (static_cast<uint32_t>(n) < static_cast<uint32_t>(INSTANCE_ALARM_COUNT))
        alarm[n] = value;
}

int32_t CInstance::GetImageNumber() const
{
    return SpriteFrames(sprite_index);
}

void CInstance::SetPathPosition(float p)
{
    path_position = std::clamp(p, 0.0f, 1.0f);
}

void CInstance::SetPathPositionPrevious(float p)
{
    path_positionprevious = std::clamp(p, 0.0f, 1.0f);
}

// ---- per step ----

void CInstance::ApplyFrictionGravity()
{
    if (friction != 0.0f && speed != 0.0f)
    {
        float n = speed > 0.0f ? speed - friction : speed + friction;
        // Friction must not turn the movement round: speed 3 with friction 5 would give -2, so it
        // stops at 0. Negative friction speeds the instance up.
        if ((speed > 0.0f && n < 0.0f) || (speed < 0.0f && n > 0.0f))
        {
            speed = 0.0f;
            ComputeHVFromSpeed();
        }
        else if (n != speed)
        {
            speed = n;
            ComputeHVFromSpeed();
        }
    }
    // Comes after friction, so this step's gravity is added in full.
    if (gravity != 0.0f)
        AddMotion(gravity_direction, gravity);
}

// ---- bounding box ----

void CInstance::ComputeBoundingBox()
{
    SInstanceSpriteInfo info;
    // A mask index of 0 or more replaces the sprite for collisions; a negative one means the
    // instance's own sprite. MaskOf must choose in the same way.
    int32_t maskSprite = mask_index >= 0 ? mask_index : sprite_index;
    bbox_dirty = false;
    if (!Instance_GetSpriteInfo(maskSprite, &info))
    {
        // Without a sprite the box shrinks to the single cell at the position.
        bbox_left = bbox_right = Real_ToInt32(x);
        bbox_top = bbox_bottom = Real_ToInt32(y);
        precise = false;
        return;
    }
    if (image_angle == 0.0f)
    {
        double xs = image_xscale, ys = image_yscale;
        // Edges are inclusive. Sprite columns 0 to 31 with origin 16 at x 100 give 84 and 32 + 84
        // - 1 = 115. The right edge is built on the rounded left one, so at whole scales the width
        // doesn't change as x moves by fractions.
        int32_t l = Instance_Round((info.bbox_left - info.xorigin) * xs + x);
        int32_t r = Instance_Round((info.bbox_right - info.bbox_left + 1) * xs + l - 1);
        // A negative scale makes the edges come out reversed; the tests rely on left not exceeding
        // right.
        if (r < l)
            std::swap(l, r);
        int32_t t = Instance_Round((info.bbox_top - info.yorigin) * ys + y);
        int32_t b = Instance_Round((info.bbox_bottom - info.bbox_top + 1) * ys + t - 1);
        if (b < t)
            std::swap(t, b);
        bbox_left = l;
        bbox_right = r;
        bbox_top = t;
        bbox_bottom = b;
    }
    else
    {
        int32_t sl = std::min(info.bbox_left, info.bbox_right), sr = std::max(info.bbox_left, info.bbox_right);
        int32_t st = std::min(info.bbox_top, info.bbox_bottom), sb = std::max(info.bbox_top, info.bbox_bottom);
        double l = (sl - info.xorigin) * static_cast<double>(image_xscale);
        // The inclusive far edge: one past the last column is scaled, then 1 is taken off again.
        double w = (sr - info.xorigin + 1) * static_cast<double>(image_xscale) - 1.0;
        double t = (st - info.yorigin) * static_cast<double>(image_yscale);
        double b = (sb - info.yorigin + 1) * static_cast<double>(image_yscale) - 1.0;
        double rad = static_cast<double>(image_angle) * kDegToRad;
        double c = std::cos(rad), s = std::sin(rad);
        // Each rotated coordinate is a sum of a part from x and a part from y, so adding the
        // extremes of the parts gives the extreme of all four corners. A 32 by 10 sprite with
        // origin 0 at (100, 100), turned 90 degrees, gives 100 to 109 across and 69 to 100 down.
        bbox_left = Instance_Round(x + std::min(c * l, c * w) + std::min(s * t, s * b));
        bbox_right = Instance_Round(x + std::max(c * l, c * w) + std::max(s * t, s * b));
        bbox_top = Instance_Round(y + std::min(c * t, c * b) - std::max(s * l, s * w));
        bbox_bottom = Instance_Round(y + std::max(c * t, c * b) - std::min(s * l, s * w));
    }
    precise = info.precise;
}

// ---- collision tests ----

namespace
{
// The mask sprite's data: 0 none, 1 present, and whether a precise test applies.
struct SMask
{
    bool exists;
    int32_t frames;
    bool precise;
};

SMask MaskOf(const CInstance* inst)
{
    SInstanceSpriteInfo info;
    int32_t sprite = inst->mask_index >= 0 ? inst->mask_index : inst->sprite_index;
    if (!Instance_GetSpriteInfo(sprite, &info))
        return {false, 0, false};
    return {true, info.frames, info.precise};
}

// After the boxes overlap: the final answer of the rectangle, ellipse and
// line tests (true unless a precise mask is asked and available).
template <typename Test>
bool PreciseStep(const CInstance* inst, bool precise, Test test)
{
    if (!precise)
        return true;
    SMask mask = MaskOf(inst);
    if (!mask.exists || !mask.precise)
        return true;
    // A precise mask without frames has nothing to hit, though the box alone would have counted.
    if (mask.frames <= 0)
        return false;
    const SInstancePreciseProcs* procs = Instance_GetPreciseProcs();
    // With no procedures installed the box overlap stands as the answer.
    return procs ? test(procs) : true;
}
}  // namespace

bool CInstance::CollisionPoint(float px, float py, bool askPrecise)
{
    RefreshBoundingBox();
    if (marked)
        return false;
    // The box covers its last pixel in full: with edges 84 and 115, 115.9 is inside and 116 is
    // not.
    if (px < bbox_left || px >= bbox_right + 1.0 || py < bbox_top || py >= bbox_bottom + 1.0)
        return false;
    SMask mask = MaskOf(this);
    // A point needs a sprite with frames even when no precise test is asked; the rectangle,
    // ellipse and line tests accept the bare box.
    if (!mask.exists || mask.frames <= 0)
        return false;
    if (askPrecise && mask.precise)
    {
        const SInstancePreciseProcs* procs = Instance_GetPreciseProcs();
        if (procs && procs->point)
            return procs->point(this, Instance_Round(px), Instance_Round(py));
    }
    return true;
}

bool CInstance::CollisionRectangle(float x1, float y1, float x2, float y2, bool askPrecise)
{
    RefreshBoundingBox();
    if (marked)
        return false;
    // The corners may come in any order.
    float minx = std::min(x1, x2), maxx = std::max(x1, x2);
    float miny = std::min(y1, y2), maxy = std::max(y1, y2);
    if (bbox_right + 1.0 <= minx || bbox_left > maxx || bbox_bottom + 1.0 <= miny || bbox_top > maxy)
        return false;
    return PreciseStep(this, askPrecise, [&](const SInstancePreciseProcs* p) {
        // A missing rectangle procedure counts as a hit, as do the ellipse and line ones below.
        return !p->rectangle || p->rectangle(this, Instance_Round(minx), Instance_Round(miny), Instance_Round(maxx),
                                             Instance_Round(maxy));
    });
}

bool CInstance::CollisionEllipse(float x1, float y1, float x2, float y2, bool askPrecise)
{
    RefreshBoundingBox();
    if (marked)
        return false;
    float minx = std::min(x1, x2), maxx = std::max(x1, x2);
    float miny = std::min(y1, y2), maxy = std::max(y1, y2);
    if (bbox_right + 1.0 <= minx || bbox_left > maxx || bbox_bottom + 1.0 <= miny || bbox_top > maxy)
        return false;
    // An ellipse that rounds to no width or height would have a radius of 0, so it is tested as a
    // rectangle.
    if (Instance_Round(x1) == Instance_Round(x2) || Instance_Round(y1) == Instance_Round(y2))
        return CollisionRectangle(x1, y1, x2, y2, askPrecise);
    int32_t l = Instance_Round(minx), r = Instance_Round(maxx);
    int32_t t = Instance_Round(miny), b = Instance_Round(maxy);
    double cx = (static_cast<double>(l) + r) * 0.5;
    double cy = (static_cast<double>(t) + b) * 0.5;
    // If the centre lies in the box's span of columns or rows, the overlap already found is
    // enough. Otherwise the nearest point of the box is a corner. For an ellipse 0 to 10 and a box
    // from (9, 9) to (20, 20), the corner (9, 9) gives 1.28, a miss.
    bool overlap = (cx >= bbox_left && cx <= bbox_right) || (cy >= bbox_top && cy <= bbox_bottom) ||
                   PointInEllipse(l, t, r, b, bbox_left, bbox_top) ||
                   PointInEllipse(l, t, r, b, bbox_left, bbox_bottom) ||
                   PointInEllipse(l, t, r, b, bbox_right, bbox_top) ||
                   PointInEllipse(l, t, r, b, bbox_right, bbox_bottom);
    if (!overlap)
        return false;
    return PreciseStep(this, askPrecise, [&](const SInstancePreciseProcs* p) {
        return !p->ellipse || p->ellipse(this, l, t, r, b);
    });
}

bool CInstance::CollisionLine(float x1, float y1, float x2, float y2, bool askPrecise)
{
    RefreshBoundingBox();
    if (marked)
        return false;
    if (bbox_right + 1.0 <= std::min(x1, x2) || bbox_left > std::max(x1, x2) ||
        bbox_bottom + 1.0 <= std::min(y1, y2) || bbox_top > std::max(y1, y2))
        return false;
    double ax = x1, ay = y1, bx = x2, by = y2;
    // Ordered left to right, so below the first end is only cut at the left edge and the second
    // only at the right.
    if (ax > bx)
    {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    // Moves the end along the line to the box's left edge: from (0, 0) to (10, 10) with an edge at
    // 4 it becomes (4, 4). The y must be worked out before ax changes. A vertical line is left
    // alone, as its slope would divide by 0.
    if (bbox_left > ax && bx != ax)
    {
        ay += (bbox_left - ax) * (by - ay) / (bx - ax);
        ax = bbox_left;
    }
    if (bbox_right + 1.0 < bx && bx != ax)
    {
        by = ay + (bbox_right + 1.0 - ax) * (by - ay) / (bx - ax);
        bx = bbox_right + 1.0;
    }
    // Within the box's columns the line misses only if both ends are above or both below; one on
    // each side must cross the box.
    if ((ay < bbox_top && by < bbox_top) || (ay >= bbox_bottom + 1.0 && by >= bbox_bottom + 1.0))
        return false;
    // The precise test gets the clipped ends, not the original line.
    return PreciseStep(this, askPrecise, [&](const SInstancePreciseProcs* p) {
        return !p->line ||
               p->line(this, Instance_Round(ax), Instance_Round(ay), Instance_Round(bx), Instance_Round(by));
    });
}

bool CInstance::CollisionInstance(CInstance* other, bool askPrecise)
{
    if (!other || other == this || marked || other->marked)
        return false;
    RefreshBoundingBox();
    other->RefreshBoundingBox();
    // The 1LL makes the sum 64-bit, so an edge at the largest int32 doesn't overflow. Boxes ending
    // at 115 and starting at 115 overlap; starting at 116 they don't.
    if (other->bbox_left >= bbox_right + 1LL || bbox_left >= other->bbox_right + 1LL ||
        other->bbox_top >= bbox_bottom + 1LL || bbox_top >= other->bbox_bottom + 1LL)
        return false;
    SMask a = MaskOf(this);
    SMask b = MaskOf(other);
    if (!a.exists || !b.exists || a.frames <= 0 || b.frames <= 0)
        return false;
    // One precise mask of the two is enough to need the precise test.
    if (!askPrecise || (!a.precise && !b.precise))
        return true;
    const SInstancePreciseProcs* procs = Instance_GetPreciseProcs();
    return (procs && procs->instance) ? procs->instance(this, other) : true;
}

// The motion pass reads only the first line of an instance at rest.
static_assert(offsetof(CInstance, m_pNext) < 64 && offsetof(CInstance, friction) < 64 &&
                  offsetof(CInstance, gravity) < 64 && offsetof(CInstance, hspeed) < 64 &&
                  offsetof(CInstance, vspeed) < 64 && offsetof(CInstance, path_index) + sizeof(int32_t) <= 64,
              "motion fields left the first cache line");
// An own variable's read: the list's pointer, its head and its first
// variable in one line, the next variables in the line after.
static_assert(offsetof(CInstance, variables) % 64 == 0 &&
                  offsetof(CInstance, variable_store) == offsetof(CInstance, variables) + sizeof(CVariableList*),
              "the variable list's pointer left the start of its line");
