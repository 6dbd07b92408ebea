// The per-instance built-in variables (ids 0 to 82): position and motion,
// identity, alarms, flags, depth, the bounding box, the image, paths and
// timelines, a few run-wide values, and the physics body.
#include <cstddef>

#include "builtins/Builtins.h"
#include "builtins/Variable_BuiltIn.h"
#include "builtins/Variable_Physics.h"
#include "core/Http/Http.h"
#include "graphics/Device/Graphics_Device.h"
#include "net/Networking/Networking_Manager.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Run/Run_State.h"

// Connects script variables to the fields of a CInstance through a table of names, getters and
// setters. A getter writes its result through Out_Real and returns what that returns; a setter
// converts the script value, then stores it directly or hands it to an instance method.
// Variable_BuiltIn_InitInstance registers the table in order and afterwards attaches field
// descriptions to the simpler variables. Such a variable is described twice, so its row in
// kFieldVariables has to agree with its getter and setter.
#define GV_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, SValue *out
#define SV_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, SValue *value

namespace
{
// Every per-instance variable needs an instance; without one it fails.
#define NEED_SELF      \
    if (!self)         \
    return false

// A field read as a real, and a field stored via float.
#define FIELD_GETTER(name, field)           \
    bool GV_##name(GV_ARGS)                 \
    {                                       \
        NEED_SELF;                          \
        return Out_Real(out, self->field);  \
    }
// The store touches this one field: no method runs and the bounding box is not marked. A field
// whose change must reach other state needs METHOD_SETTER or a setter of its own. The value is
// narrowed on the way, so 0.1 reads back as about 0.1000000015.
#define FLOAT_SETTER(name, field)           \
    bool SV_##name(SV_ARGS)                 \
    {                                       \
        NEED_SELF;                          \
        self->field = In_Float(value);      \
        return true;                        \
    }
// A setter through the instance's own method, which keeps what depends on
// the field.
#define METHOD_SETTER(name, method)         \
    bool SV_##name(SV_ARGS)                 \
    {                                       \
        NEED_SELF;                          \
        self->method(In_Float(value));      \
        return true;                        \
    }
#define FLAG_GETTER(name, field)                      \
    bool GV_##name(GV_ARGS)                           \
    {                                                 \
        NEED_SELF;                                    \
        return Out_Real(out, self->field ? 1.0 : 0.0); \
    }

// ---- position and motion ----
FIELD_GETTER(X, x)
bool SV_X(SV_ARGS)
{
    NEED_SELF;
    // SetPosition takes both coordinates, so the present y is handed back unchanged. Assigning x
    // directly would leave the box unmarked, and bbox_left would go on giving the edge of the old
    // position.
    self->SetPosition(In_Float(value), self->y);
    return true;
}
FIELD_GETTER(Y, y)
bool SV_Y(SV_ARGS)
{
    NEED_SELF;
    self->SetPosition(self->x, In_Float(value));
    return true;
}
FIELD_GETTER(XPrevious, xprevious)
FLOAT_SETTER(XPrevious, xprevious)
FIELD_GETTER(YPrevious, yprevious)
FLOAT_SETTER(YPrevious, yprevious)
FIELD_GETTER(XStart, xstart)
FLOAT_SETTER(XStart, xstart)
FIELD_GETTER(YStart, ystart)
FLOAT_SETTER(YStart, ystart)
FIELD_GETTER(HSpeed, hspeed)
METHOD_SETTER(HSpeed, SetHSpeed)
FIELD_GETTER(VSpeed, vspeed)
METHOD_SETTER(VSpeed, SetVSpeed)
FIELD_GETTER(Direction, direction)
METHOD_SETTER(Direction, SetDirection)
FIELD_GETTER(Speed, speed)
METHOD_SETTER(Speed, SetSpeed)
FIELD_GETTER(Friction, friction)
METHOD_SETTER(Friction, SetFriction)
FIELD_GETTER(Gravity, gravity)
METHOD_SETTER(Gravity, SetGravity)
FIELD_GETTER(GravityDirection, gravity_direction)
FLOAT_SETTER(GravityDirection, gravity_direction)

// ---- identity, alarms, flags and depth ----
FIELD_GETTER(ObjectIndex, object_index)
FIELD_GETTER(Id, id)
bool GV_Alarm(GV_ARGS)
{
    NEED_SELF;
    return Out_Real(out, self->GetAlarm(Index_Clamp(index, INSTANCE_ALARM_COUNT)));
}
bool SV_Alarm(SV_ARGS)
{
    NEED_SELF;
    // The value passes through float before it becomes a whole number. Whole numbers up to
    // 16777216 survive that exactly; 16777217 would arrive as 16777216.
    self->SetAlarm(Index_Clamp(index, INSTANCE_ALARM_COUNT), Real_RoundToInt32(In_Float(value)));
    return true;
}
FLAG_GETTER(Solid, solid)
bool SV_Solid(SV_ARGS)
{
    NEED_SELF;
    // Flags are converted by three separate functions: In_RuleA for solid, visible and persistent,
    // In_RuleB for the timeline flags and In_RuleC for the phy ones. Keep the one a variable has
    // when copying a setter.
    self->solid = In_RuleA(value);
    return true;
}
FLAG_GETTER(Visible, visible)
bool SV_Visible(SV_ARGS)
{
    NEED_SELF;
    self->visible = In_RuleA(value);
    return true;
}
FLAG_GETTER(Persistent, persistent)
bool SV_Persistent(SV_ARGS)
{
    NEED_SELF;
    self->persistent = In_RuleA(value);
    return true;
}
FIELD_GETTER(Depth, depth)
bool SV_Depth(SV_ARGS)
{
    NEED_SELF;
    float d = In_Float(value);
    // SetDepth runs just for a real change. The test uses the narrowed value because the field is
    // a float: writing 0.1 twice compares equal the second time, while the unnarrowed 0.1 would
    // differ from the stored float on every write.
    if (d != self->depth)
        self->SetDepth(d);
    return true;
}

// ---- bounding box, recomputed when dirty ----
#define BBOX_GETTER(name, field)           \
    bool GV_##name(GV_ARGS)                \
    {                                      \
        NEED_SELF;                         \
        self->RefreshBoundingBox();        \
        return Out_Real(out, self->field); \
    }
// The setters of position, scale and angle mark the box, so an edge has to be refreshed before it
// is read. These four must stay out of kFieldVariables, since a plain read at an offset would skip
// the refresh.
BBOX_GETTER(BBoxLeft, bbox_left)
BBOX_GETTER(BBoxRight, bbox_right)
BBOX_GETTER(BBoxTop, bbox_top)
BBOX_GETTER(BBoxBottom, bbox_bottom)

// ---- image ----
FIELD_GETTER(SpriteIndex, sprite_index)
bool SV_SpriteIndex(SV_ARGS)
{
    NEED_SELF;
    self->SetSpriteIndex(Real_RoundToInt32(In_Float(value)));
    return true;
}
FIELD_GETTER(ImageIndex, image_index)
FLOAT_SETTER(ImageIndex, image_index)
bool GV_ImageSingle(GV_ARGS)
{
    NEED_SELF;
    // The answer is worked out from two other fields. With image_speed 0 and image_index 3 it is
    // 3; with image_speed 0.5 it is -1, meaning that the animation runs.
    return Out_Real(out, self->image_speed != 0.0f ? -1.0 : self->image_index);
}
bool SV_ImageSingle(SV_ARGS)
{
    NEED_SELF;
    double v = In_Real(value);
    // A negative value starts the animation at speed 1, whatever the speed was before, and leaves
    // the current frame alone. Zero is a valid frame, so it belongs to the other branch: writing 0
    // selects frame 0 and stops there.
    if (v < 0)
        self->image_speed = 1.0f;
    else
    {
        self->image_index = static_cast<float>(v);
        // The zero speed is what makes the getter return the frame just stored instead of -1.
        self->image_speed = 0.0f;
    }
    return true;
}
bool GV_ImageNumber(GV_ARGS)
{
    NEED_SELF;
    return Out_Real(out, self->GetImageNumber());
}
// A sprite measure scaled by the instance, 0 without a valid sprite.
template <typename Measure>
bool SpriteMeasure(CInstance* self, SValue* out, Measure measure)
{
    SInstanceSpriteInfo info;
    // Having no valid sprite counts as a successful read of 0, unlike a null instance, which
    // fails. The lookup fills info, so measure may run only after it succeeds.
    if (!Instance_GetSpriteInfo(self->sprite_index, &info))
        return Out_Real(out, 0);
    return Out_Real(out, measure(info));
}
bool GV_SpriteWidth(GV_ARGS)
{
    NEED_SELF;
    // The sign of the scale is kept: a width of 32 with image_xscale -2 gives -64. NEED_SELF has
    // to come first, as both the lambda and SpriteMeasure dereference self without a check.
    return SpriteMeasure(self, out, [self](const SInstanceSpriteInfo& i) { return i.width * self->image_xscale; });
}
bool GV_SpriteHeight(GV_ARGS)
{
    NEED_SELF;
    return SpriteMeasure(self, out, [self](const SInstanceSpriteInfo& i) { return i.height * self->image_yscale; });
}
bool GV_SpriteXOffset(GV_ARGS)
{
    NEED_SELF;
    return SpriteMeasure(self, out, [self](const SInstanceSpriteInfo& i) { return i.xorigin * self->image_xscale; });
}
bool GV_SpriteYOffset(GV_ARGS)
{
    NEED_SELF;
    return SpriteMeasure(self, out, [self](const SInstanceSpriteInfo& i) { return i.yorigin * self->image_yscale; });
}
FIELD_GETTER(ImageXScale, image_xscale)
bool SV_ImageXScale(SV_ARGS)
{
    NEED_SELF;
    self->SetImageXScale(In_Float(value));
    return true;
}
FIELD_GETTER(ImageYScale, image_yscale)
bool SV_ImageYScale(SV_ARGS)
{
    NEED_SELF;
    self->SetImageYScale(In_Float(value));
    return true;
}
FIELD_GETTER(ImageAngle, image_angle)
bool SV_ImageAngle(SV_ARGS)
{
    NEED_SELF;
    self->SetImageAngle(In_Float(value));
    return true;
}
FIELD_GETTER(ImageAlpha, image_alpha)
FLOAT_SETTER(ImageAlpha, image_alpha)
FIELD_GETTER(ImageBlend, image_blend)
bool SV_ImageBlend(SV_ARGS)
{
    NEED_SELF;
    // A 24-bit colour, up to 16777215, fits a float exactly, so the trip through In_Float loses
    // nothing in that range. The cast wraps a negative number: -1 is stored as 4294967295.
    self->image_blend = static_cast<uint32_t>(Real_RoundToInt32(In_Float(value)));
    return true;
}
FIELD_GETTER(ImageSpeed, image_speed)
FLOAT_SETTER(ImageSpeed, image_speed)
FIELD_GETTER(MaskIndex, mask_index)
bool SV_MaskIndex(SV_ARGS)
{
    NEED_SELF;
    self->SetMaskIndex(Real_RoundToInt32(In_Float(value)));
    return true;
}

// ---- paths and timelines ----
FIELD_GETTER(PathIndex, path_index)
FIELD_GETTER(PathPosition, path_position)
bool SV_PathPosition(SV_ARGS)
{
    NEED_SELF;
    self->SetPathPosition(In_Float(value));
    return true;
}
FIELD_GETTER(PathPositionPrevious, path_positionprevious)
bool SV_PathPositionPrevious(SV_ARGS)
{
    NEED_SELF;
    self->SetPathPositionPrevious(In_Float(value));
    return true;
}
FIELD_GETTER(PathSpeed, path_speed)
bool SV_PathSpeed(SV_ARGS)
{
    NEED_SELF;
    self->SetPathSpeed(In_Float(value));
    return true;
}
FIELD_GETTER(PathScale, path_scale)
FLOAT_SETTER(PathScale, path_scale)
FIELD_GETTER(PathOrientation, path_orientation)
FLOAT_SETTER(PathOrientation, path_orientation)
FIELD_GETTER(PathEndAction, path_endaction)
bool SV_PathEndAction(SV_ARGS)
{
    NEED_SELF;
    self->path_endaction = Real_RoundToInt32(In_Float(value));
    return true;
}
FIELD_GETTER(TimelineIndex, timeline_index)
bool SV_TimelineIndex(SV_ARGS)
{
    NEED_SELF;
    // Only the index changes: timeline_position, timeline_speed and timeline_running keep their
    // values.
    self->timeline_index = Real_RoundToInt32(In_Float(value));
    return true;
}
FIELD_GETTER(TimelinePosition, timeline_position)
FLOAT_SETTER(TimelinePosition, timeline_position)
FIELD_GETTER(TimelineSpeed, timeline_speed)
FLOAT_SETTER(TimelineSpeed, timeline_speed)
FLAG_GETTER(TimelineRunning, timeline_running)
bool SV_TimelineRunning(SV_ARGS)
{
    NEED_SELF;
    self->timeline_running = In_RuleB(value);
    return true;
}
FLAG_GETTER(TimelineLoop, timeline_loop)
bool SV_TimelineLoop(SV_ARGS)
{
    NEED_SELF;
    self->timeline_loop = In_RuleB(value);
    return true;
}

// ---- run-wide values registered with the instance ones ----
bool GV_AsyncLoad(GV_ARGS)
{
    // A Networking event runs inside the step, possibly inside another event.
    if (Network_AsyncLoad() >= 0)
        return Out_Real(out, Network_AsyncLoad());
    // Reached when the network value is negative. A network value of 0 counts as present, hence
    // the >= in the test above.
    return Out_Real(out, Http_AsyncLoad());
}
bool GV_DisplayAA(GV_ARGS)
{
    // The run-wide getters skip NEED_SELF, so they also answer when there is no instance.
    return Out_Real(out, g_DeviceState.multisampleMask);
}
bool GV_DeltaTime(GV_ARGS)
{
    return Out_Real(out, static_cast<double>(g_RunState.deltaTime));
}
bool GV_WebGLEnabled(GV_ARGS)
{
    return Out_Real(out, 1);
}

// The registration order fixes the ids 0 to 82.
const SVariableEntry kInstanceVariables[] = {
    {"x", GV_X, SV_X},
    {"y", GV_Y, SV_Y},
    {"xprevious", GV_XPrevious, SV_XPrevious},
    {"yprevious", GV_YPrevious, SV_YPrevious},
    {"xstart", GV_XStart, SV_XStart},
    {"ystart", GV_YStart, SV_YStart},
    {"hspeed", GV_HSpeed, SV_HSpeed},
    {"vspeed", GV_VSpeed, SV_VSpeed},
    {"direction", GV_Direction, SV_Direction},
    {"speed", GV_Speed, SV_Speed},
    {"friction", GV_Friction, SV_Friction},
    {"gravity", GV_Gravity, SV_Gravity},
    {"gravity_direction", GV_GravityDirection, SV_GravityDirection},
    {"object_index", GV_ObjectIndex, nullptr},
    {"id", GV_Id, nullptr},
    {"alarm", GV_Alarm, SV_Alarm},
    {"solid", GV_Solid, SV_Solid},
    {"visible", GV_Visible, SV_Visible},
    {"persistent", GV_Persistent, SV_Persistent},
    {"depth", GV_Depth, SV_Depth},
    {"bbox_left", GV_BBoxLeft, nullptr},
    {"bbox_right", GV_BBoxRight, nullptr},
    {"bbox_top", GV_BBoxTop, nullptr},
    {"bbox_bottom", GV_BBoxBottom, nullptr},
    {"sprite_index", GV_SpriteIndex, SV_SpriteIndex},
    {"image_index", GV_ImageIndex, SV_ImageIndex},
    {"image_single", GV_ImageSingle, SV_ImageSingle},
    {"image_number", GV_ImageNumber, nullptr},
    {"sprite_width", GV_SpriteWidth, nullptr},
    {"sprite_height", GV_SpriteHeight, nullptr},
    {"sprite_xoffset", GV_SpriteXOffset, nullptr},
    {"sprite_yoffset", GV_SpriteYOffset, nullptr},
    {"image_xscale", GV_ImageXScale, SV_ImageXScale},
    {"image_yscale", GV_ImageYScale, SV_ImageYScale},
    {"image_angle", GV_ImageAngle, SV_ImageAngle},
    {"image_alpha", GV_ImageAlpha, SV_ImageAlpha},
    {"image_blend", GV_ImageBlend, SV_ImageBlend},
    {"image_speed", GV_ImageSpeed, SV_ImageSpeed},
    {"mask_index", GV_MaskIndex, SV_MaskIndex},
    {"path_index", GV_PathIndex, nullptr},
    {"path_position", GV_PathPosition, SV_PathPosition},
    {"path_positionprevious", GV_PathPositionPrevious, SV_PathPositionPrevious},
    {"path_speed", GV_PathSpeed, SV_PathSpeed},
    {"path_scale", GV_PathScale, SV_PathScale},
    {"path_orientation", GV_PathOrientation, SV_PathOrientation},
    {"path_endaction", GV_PathEndAction, SV_PathEndAction},
    {"timeline_index", GV_TimelineIndex, SV_TimelineIndex},
    {"timeline_position", GV_TimelinePosition, SV_TimelinePosition},
    {"timeline_speed", GV_TimelineSpeed, SV_TimelineSpeed},
    {"timeline_running", GV_TimelineRunning, SV_TimelineRunning},
    {"timeline_loop", GV_TimelineLoop, SV_TimelineLoop},
    {"async_load", GV_AsyncLoad, nullptr},
#define PHY_ENTRY(name, getter, setter) {#name, getter, setter},
    PHY_VARIABLES(PHY_ENTRY)
#undef PHY_ENTRY
    {"display_aa", GV_DisplayAA, nullptr},
    {"delta_time", GV_DeltaTime, nullptr},
    {"webgl_enabled", GV_WebGLEnabled, nullptr},
};
// 52 rows stand before the physics list, 28 come from PHY_VARIABLES and 3 follow, which makes 83.
// The check catches a row added or dropped, but not two rows swapped, which would silently
// exchange their ids.
static_assert(sizeof kInstanceVariables / sizeof kInstanceVariables[0] == 83, "ids 0 to 82");

// The variables above whose getter is a FIELD_GETTER and whose setter, where
// set is on, a FLOAT_SETTER or one that stores a changed value and marks the
// box (SetPosition of x and y, SetImageXScale, SetImageYScale,
// SetImageAngle).
struct SFieldVariable
{
    // Must match a name in kInstanceVariables, because the description is attached by name.
    const char* name;
    SBuiltinField field;
};
// The offset is kept in 16 bits and the cast hides an overflow, so the fields listed have to lie
// at offsets up to 32767.
#define FIELD_OF(field) static_cast<int16_t>(offsetof(CInstance, field))
// The one word serves as script name and as member name, so the two must be spelled alike. set is
// true where the setter is a plain FLOAT_SETTER; it is false for fields such as hspeed and depth,
// whose setters call a method. The -1 stands where BOX_FIELD puts the offset of bbox_dirty.
#define FLOAT_FIELD(name, set) {#name, {BUILTIN_FIELD_FLOAT, set, FIELD_OF(name), -1}}
#define BOX_FIELD(name) {#name, {BUILTIN_FIELD_FLOAT, true, FIELD_OF(name), FIELD_OF(bbox_dirty)}}
// x's setter hands y on as it is, and y's x (SetPosition of both).
#define POSITION_FIELD(name, with) {#name, {BUILTIN_FIELD_FLOAT, true, FIELD_OF(name), FIELD_OF(bbox_dirty), with}}
// The argument called with counts floats from one coordinate to the other: 1 from x to y, -1 from
// y to x. Those numbers hold just while the two are neighbours, so a member put between them stops
// the build here.
static_assert(offsetof(CInstance, y) == offsetof(CInstance, x) + sizeof(float), "y is the float after x");
// Not marked as settable: the setters of these variables round the value first, and object_index,
// id and path_index have no setter.
#define INT_FIELD(name) {#name, {BUILTIN_FIELD_INT32, false, FIELD_OF(name), -1}}
const SFieldVariable kFieldVariables[] = {
    POSITION_FIELD(x, 1),
    POSITION_FIELD(y, -1),
    FLOAT_FIELD(xprevious, true),
    FLOAT_FIELD(yprevious, true),
    FLOAT_FIELD(xstart, true),
    FLOAT_FIELD(ystart, true),
    FLOAT_FIELD(hspeed, false),
    FLOAT_FIELD(vspeed, false),
    FLOAT_FIELD(direction, false),
    FLOAT_FIELD(speed, false),
    FLOAT_FIELD(friction, false),
    FLOAT_FIELD(gravity, false),
    FLOAT_FIELD(gravity_direction, true),
    INT_FIELD(object_index),
    INT_FIELD(id),
    FLOAT_FIELD(depth, false),
    INT_FIELD(sprite_index),
    FLOAT_FIELD(image_index, true),
    BOX_FIELD(image_xscale),
    BOX_FIELD(image_yscale),
    BOX_FIELD(image_angle),
    FLOAT_FIELD(image_alpha, true),
    FLOAT_FIELD(image_speed, true),
    INT_FIELD(mask_index),
    INT_FIELD(path_index),
    FLOAT_FIELD(path_position, false),
    FLOAT_FIELD(path_positionprevious, false),
    FLOAT_FIELD(path_speed, false),
    FLOAT_FIELD(path_scale, true),
    FLOAT_FIELD(path_orientation, true),
    INT_FIELD(path_endaction),
    INT_FIELD(timeline_index),
    FLOAT_FIELD(timeline_position, true),
    FLOAT_FIELD(timeline_speed, true),
};
#undef INT_FIELD
#undef BOX_FIELD
#undef POSITION_FIELD
#undef FLOAT_FIELD
#undef FIELD_OF
}  // namespace

// Works in two passes. Ids come from the order of registration, so these variables have to be
// added before others to get 0 to 82.
void Variable_BuiltIn_InitInstance()
{
    for (const SVariableEntry& e : kInstanceVariables)
        Variable_BuiltIn_Add(e.name, e.getter, e.setter);
    // Runs second because a name can be found only after it was added. The order of rows in this
    // table is free.
    for (const SFieldVariable& f : kFieldVariables)
        Variable_BuiltIn_SetField(Variable_BuiltIn_Find(f.name), f.field);
}
