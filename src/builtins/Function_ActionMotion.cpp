// Actions on self: motion, instances, sprites, sounds, rooms, timing, the
// game, questions and code. Each converts its arguments, applies the
// relative flag and calls the runtime.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "builtins/Function_ActionBodies.h"
#include "builtins/Function_Args.h"
#include "builtins/Function_MiscBodies.h"
#include "builtins/InputQuery.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/Random/Random.h"
#include "core/Text/TextUtil.h"
#include "core/Time/Timer.h"
#include "graphics/Background/Background.h"
#include "graphics/Device/Graphics_Device.h"
#include "scene/RoomDraw/Room_Draw.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Motion/Motion.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Save/GameSave.h"
#include "script/Code/CCode.h"
#include "script/Script/Script_Main.h"

namespace
{
// Caps the draws F_ActionMoveRandom makes. Once they are used up the instance stays where it was,
// so a crowded room cannot hold the game in an endless search.
constexpr int32_t kMoveTries = 99;

// The question actions answer with a real, 1 or 0. F_ActionIfCollision reads that number back from
// result->real, so false has to stay exactly 0.
void Truth(SValue* result, bool v)
{
    Result_Real(result, v ? 1.0 : 0.0);
}

// Works on the sign of d alone, so numbers and texts share one switch: F_ActionIfVariable passes a
// difference for numbers and -1, 0 or 1 for texts. Codes outside 1 to 4 ask for equality, and a
// NaN difference fails every test.
bool ComparesTrue(int32_t operation, double d)
{
    switch (operation)
    {
    case 1: return d < 0;
    case 2: return d > 0;
    case 3: return d <= 0;
    case 4: return d >= 0;
    default: return d == 0;
    }
}

// A random integer in [low, high]; a range of zero width is its low end.
int32_t RandomBetween(int32_t low, int32_t high)
{
    // Formed in 64 bits because the distance between two far 32-bit ends can overflow. It may also
    // be negative: in F_ActionMoveRandom a shape wider than the room puts xmax below xmin.
    int64_t span = static_cast<int64_t>(high) - low;
    if (span == 0)
        return low;
    // Random_Int takes a 32-bit range, so a wider span is cut to fit. The cut is the same on both
    // sides, which keeps the cast below in range.
    if (span > INT32_MAX || span < -INT32_MAX)
        span = span > 0 ? INT32_MAX : -INT32_MAX;
    // The draw is an offset from low. With low 10 and high 620 it is made over 610 and then moved
    // up by 10.
    return static_cast<int32_t>(low + static_cast<int64_t>(Random_Int(static_cast<int32_t>(span))));
}

// The fixed text and the longest 32-bit number fit well within the 96 bytes, and snprintf would
// shorten a longer text rather than overrun.
void ReportMissingObject(int32_t object)
{
    char message[96];
    std::snprintf(message, sizeof message, "Creating instance for non-existing object: %d", object);
    Code_Error_ShowRuntime(message, false);
}

// The file an action names, looked up where the script's files may be.
bool ScriptFileExists(const char* name)
{
    // Null and empty names answer false before either lookup. The save location is asked first,
    // and the bundle only when that finds nothing.
    return name && *name && (LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name));
}

// The checks every replacing action makes first; false after the report.
bool ReplaceAllowed(bool exists, const char* file)
{
    // The resource is tested before the file, so a call gives at most one report. Callers read the
    // old resource's settings right after a true answer and rely on this test for a valid pointer.
    if (!exists)
    {
        Code_Error_ShowRuntime("Trying to replace non-existing resource.", false);
        return false;
    }
    if (!ScriptFileExists(file))
    {
        Code_Error_ShowRuntime("File does not exist.", false);
        return false;
    }
    return true;
}
}  // namespace

// Only codes 1 and 2 order the values. Every other code tests equality, also 3 and 4, which
// ComparesTrue treats as "at most" and "at least".
bool Action_IfOrder(int32_t operation, double value, double against)
{
    if (operation == 1)
        return value < against;
    if (operation == 2)
        return value > against;
    return value == against;
}

// ---- motion ----

void F_ActionSetRelative(FUNCTION_ARGS)
{
    // The flag is run state, not an argument of the later action, so it must be set before the
    // action it is meant for. Values from 0.5 up turn it on.
    Run_SetArgumentRelative(Arg_Real(args, 0) >= 0.5);
}

// Picks one of the directions marked in a mask of nine characters, '1' meaning allowed. The mask
// "000001000" marks only index 5, so the instance goes off at direction 0.
void F_ActionMove(FUNCTION_ARGS)
{
    // Indexed like the mask, three to a row: the first row points down, the last up. Index 4 is
    // the centre, which means stop, so its 0 is never used as a direction.
    static const float kDirections[9] = {225, 270, 315, 180, 0, 0, 135, 90, 45};
    const char* mask = Arg_Text(args, argc, 0);
    // The loop below indexes the mask with a draw over nine, so any other length is refused first.
    if (std::strlen(mask) != 9)
    {
        Code_Error_ShowRuntime("Wrong argument to action_move().", false);
        return;
    }
    // A mask without a '1' has to leave here, since the redraw loop below would never end on it.
    if (!self || !std::strchr(mask, '1'))
        return;
    // Set before the draw because every outcome but the centre keeps it. The centre puts the speed
    // back to 0 further down.
    self->SetSpeed(Action_Relative(self->speed, Arg_Float(args, 1)));
    // Draws again until a marked square comes up, so unmarked squares take no share and the marked
    // ones are treated alike.
    int32_t position = Random_Int(9);
    while (mask[position] != '1')
        position = Random_Int(9);
    if (position == 4)
    {
        self->SetDirection(0);
        self->SetSpeed(0);
        return;
    }
    self->SetDirection(kDirections[position]);
}

void F_ActionSetMotion(FUNCTION_ARGS)
{
    if (!self)
        return;
    // Relative mode hands direction and speed together to AddMotion. The absolute branch replaces
    // the two one after the other.
    if (Action_IsRelative())
    {
        self->AddMotion(Arg_Float(args, 0), Arg_Float(args, 1));
        return;
    }
    self->SetDirection(Arg_Float(args, 0));
    self->SetSpeed(Arg_Float(args, 1));
}

void F_ActionSetHspeed(FUNCTION_ARGS)
{
    if (self)
        self->SetHSpeed(Action_Relative(self->hspeed, Arg_Float(args, 0)));
}

void F_ActionSetVspeed(FUNCTION_ARGS)
{
    if (self)
        self->SetVSpeed(Action_Relative(self->vspeed, Arg_Float(args, 0)));
}

void F_ActionSetGravity(FUNCTION_ARGS)
{
    if (!self)
        return;
    // Direction is a plain field while the strength goes through its setter. The relative flag
    // applies to both, so a relative call turns the pull as well as changing its strength.
    self->gravity_direction = Action_Relative(self->gravity_direction, Arg_Float(args, 0));
    self->SetGravity(Action_Relative(self->gravity, Arg_Float(args, 1)));
}

void F_ActionSetFriction(FUNCTION_ARGS)
{
    if (self)
        self->SetFriction(Action_Relative(self->friction, Arg_Float(args, 0)));
}

void F_ActionMovePoint(FUNCTION_ARGS)
{
    // The flag shifts the target point only. The speed in argument 2 is taken as given.
    if (self)
        Command_MoveTowardsPoint(self, Action_RelX(self, args, 0), Action_RelY(self, args, 1), Arg_Float(args, 2));
}

void F_ActionMoveTo(FUNCTION_ARGS)
{
    if (self)
        self->SetPosition(Action_RelX(self, args, 0), Action_RelY(self, args, 1));
}

void F_ActionMoveStart(FUNCTION_ARGS)
{
    if (self)
        self->SetPosition(self->xstart, self->ystart);
}

// Draws whole-number positions, snaps them and takes the first that Command_PlaceFree accepts.
// Needs both an instance and a current room.
void F_ActionMoveRandom(FUNCTION_ARGS)
{
    CRoom* room = g_RunState.currentRoom;
    if (!self || !room)
        return;
    // Without a sprite or mask the position alone must lie in the room, so the limits are its
    // plain width and height.
    int32_t xmin = 0, xmax = room->m_Width, ymin = 0, ymax = room->m_Height;
    SInstanceSpriteInfo shape;
    // Only the success of the lookup matters; shape is not read. The mask is asked when the sprite
    // gives nothing.
    if (Instance_GetSpriteInfo(self->sprite_index, &shape) || Instance_GetSpriteInfo(self->mask_index, &shape))
    {
        // The limits below come from the box, so it must match the present position and sprite
        // first.
        self->RefreshBoundingBox();
        // The limits keep the whole box inside the room, not just the origin. In a room 640 wide,
        // with x at 100 and a box from 90 to 120, xmin is 10 and xmax is 640 + 100 - 120 = 620.
        xmin = Real_RoundToInt32(self->x - self->bbox_left);
        xmax = Real_RoundToInt32(static_cast<double>(room->m_Width) + self->x - self->bbox_right);
        ymin = Real_RoundToInt32(self->y - self->bbox_top);
        ymax = Real_RoundToInt32(static_cast<double>(room->m_Height) + self->y - self->bbox_bottom);
    }
    const int32_t hsnap = Arg_Round(args, 0), vsnap = Arg_Round(args, 1);
    for (int32_t attempt = 0; attempt < kMoveTries; ++attempt)
    {
        double x = RandomBetween(xmin, xmax);
        // Snaps down to a multiple: a draw of 37 with a snap of 16 gives 32. A snap of 0 or less
        // leaves the draw alone and avoids a division by zero. As this follows the draw, the
        // result can lie a little below xmin.
        if (hsnap > 0)
            x = hsnap * std::floor(x / hsnap);
        double y = RandomBetween(ymin, ymax);
        if (vsnap > 0)
            y = vsnap * std::floor(y / vsnap);
        if (Command_PlaceFree(self, static_cast<float>(x), static_cast<float>(y)))
        {
            self->SetPosition(static_cast<float>(x), static_cast<float>(y));
            return;
        }
    }
}

void F_ActionSnap(FUNCTION_ARGS)
{
    if (self)
        Command_MoveSnap(self, Arg_Float(args, 0), Arg_Float(args, 1));
}

void F_ActionWrap(FUNCTION_ARGS)
{
    // 0 wraps horizontally, 1 vertically and 2 both ways. Any other value passes false for both.
    const int32_t how = Arg_Round(args, 0);
    if (self)
        Command_Wrap(self, how == 0 || how == 2, how == 1 || how == 2);
}

void F_ActionReverseXdir(FUNCTION_ARGS)
{
    if (self)
        self->SetHSpeed(-self->hspeed);
}

void F_ActionReverseYdir(FUNCTION_ARGS)
{
    if (self)
        self->SetVSpeed(-self->vspeed);
}

void F_ActionMoveContact(FUNCTION_ARGS)
{
    if (self)
        Command_MoveContact(self, Arg_Float(args, 0), Arg_Float(args, 1), Arg_Bool(args, 2));
}

void F_ActionBounce(FUNCTION_ARGS)
{
    // Only exactly 1 bounces against every instance.
    if (self)
        Command_MoveBounce(self, Arg_Bool(args, 0), Arg_Real(args, 1) == 1.0);
}

void F_ActionPath(FUNCTION_ARGS)
{
    // Argument 3 below 0.5 turns the fifth parameter on, so the script's number and the flag run
    // in opposite senses. Argument 2 goes last, out of script order.
    if (self)
        self->StartPath(Arg_Round(args, 0), Arg_Float(args, 1), 1.0f, 0.0f, Arg_Float(args, 3) < 0.5f,
                        Arg_Round(args, 2));
}

void F_ActionPathEnd(FUNCTION_ARGS)
{
    // Ends the path by starting index -1, with speed 0.
    if (self)
        self->StartPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}

void F_ActionPathPosition(FUNCTION_ARGS)
{
    if (self)
        self->SetPathPosition(Action_Relative(self->path_position, Arg_Float(args, 0)));
}

void F_ActionPathSpeed(FUNCTION_ARGS)
{
    if (self)
        self->SetPathSpeed(Action_Relative(self->path_speed, Arg_Float(args, 0)));
}

void F_ActionLinearStep(FUNCTION_ARGS)
{
    // The target follows the relative flag, the step size does not. Every instance is named as a
    // possible obstacle, and argument 3 is passed on as a plain yes or no.
    if (self)
        Motion_LinearStep(self, Action_RelX(self, args, 0), Action_RelY(self, args, 1), Arg_Float(args, 2),
                          INSTANCE_ALL, Arg_Bool(args, 3));
}

void F_ActionPotentialStep(FUNCTION_ARGS)
{
    if (self)
        Motion_PotentialStep(self, Action_RelX(self, args, 0), Action_RelY(self, args, 1), Arg_Float(args, 2),
                             INSTANCE_ALL, Arg_Bool(args, 3));
}

// ---- instances ----

void F_ActionKillObject(FUNCTION_ARGS)
{
    if (self)
        Command_DestroyInstance(self);
}

void F_ActionCreateObject(FUNCTION_ARGS)
{
    // Object numbers are truncated in the create actions, so 2.7 names object 2, where the sprite
    // and sound actions round.
    Command_CreateInstance(Arg_Trunc(args, 0), Action_RelX(self, args, 1), Action_RelY(self, args, 2));
}

// Creates the instance step by step instead of through Command_CreateInstance, because speed and
// direction have to be set between creation and the Create event.
void F_ActionCreateObjectMotion(FUNCTION_ARGS)
{
    const int32_t object = Arg_Trunc(args, 0);
    // Tested up front so that a bad number gives a report and nothing is created.
    if (!Object_Exists(object))
    {
        ReportMissingObject(object);
        return;
    }
    CInstance* inst = Instance_Create(Action_RelX(self, args, 1), Action_RelY(self, args, 2), object);
    if (!inst)
        return;
    // The motion is there before its Create event runs.
    inst->SetSpeed(Arg_Float(args, 3));
    inst->SetDirection(Arg_Float(args, 4));
    // The new instance is passed as both self and other. create_done is set only after the event
    // has returned.
    PerformInstanceEvent(inst, inst, ev_create, 0);
    inst->create_done = true;
}

// Chooses among four object numbers, some of which may name nothing. An object listed twice has
// two slots and so twice the chance.
void F_ActionCreateObjectRandom(FUNCTION_ARGS)
{
    int32_t objects[4];
    bool any = false;
    for (int32_t i = 0; i < 4; ++i)
    {
        objects[i] = Arg_Trunc(args, i);
        any = any || Object_Exists(objects[i]);
    }
    // With no existing object among the four, the redraw loop below could not end.
    if (!any)
        return;
    int32_t pick = objects[Random_Int(4)];
    while (!Object_Exists(pick))
        pick = objects[Random_Int(4)];
    Command_CreateInstance(pick, Action_RelX(self, args, 4), Action_RelY(self, args, 5));
}

void F_ActionChangeObject(FUNCTION_ARGS)
{
    if (self)
        Command_ChangeInstance(self, Arg_Trunc(args, 0), Arg_Float(args, 1) >= 0.5f);
}

void F_ActionKillPosition(FUNCTION_ARGS)
{
    Command_PositionDestroy(Action_RelX(self, args, 0), Action_RelY(self, args, 1));
}

void F_ActionSetSprite(FUNCTION_ARGS)
{
    if (!self)
        return;
    Command_SetSprite(self, Arg_Round(args, 0));
    const float scale = Arg_Float(args, 1);
    // A scale of 0 or less leaves both scales as they were, so a script can change the sprite
    // alone.
    if (scale > 0)
    {
        self->SetImageXScale(scale);
        self->SetImageYScale(scale);
    }
}

void F_ActionSpriteSet(FUNCTION_ARGS)
{
    if (!self)
        return;
    Command_SetSprite(self, Arg_Round(args, 0));
    // A negative subimage keeps the current one, so the animation carries on from where it is. The
    // speed is replaced either way.
    if (Arg_Real(args, 1) >= 0)
        self->image_index = Arg_Float(args, 1);
    self->image_speed = Arg_Float(args, 2);
}

void F_ActionSpriteTransform(FUNCTION_ARGS)
{
    if (!self)
        return;
    self->SetImageXScale(Arg_Float(args, 0));
    self->SetImageYScale(Arg_Float(args, 1));
    self->SetImageAngle(Arg_Float(args, 2));
    const double mirror = Arg_Real(args, 3);
    // 1 mirrors horizontally, 2 vertically and 3 both. The sign is turned on the scale just set,
    // so this must come after it: scales 2 and 1 with mirror 3 end as -2 and -1.
    if (mirror == 1 || mirror == 3)
        self->SetImageXScale(-self->image_xscale);
    if (mirror == 2 || mirror == 3)
        self->SetImageYScale(-self->image_yscale);
}

void F_ActionSpriteColour(FUNCTION_ARGS)
{
    if (!self)
        return;
    self->image_blend = static_cast<uint32_t>(Arg_Round(args, 0));
    self->image_alpha = Arg_Float(args, 1);
}

// ---- sounds ----

void F_ActionSound(FUNCTION_ARGS)
{
    const int32_t sound = Arg_Round(args, 0);
    const bool loop = Arg_Bool(args, 1);
    // One of two sound systems is in use for the whole call. With the audio engine active the type
    // picks the player, and a type other than 0 or 1 plays nothing and reports nothing.
    if (Audio_IsActive())
    {
        const int32_t type = Audio_GetType(sound);
        if (type == 0)
            Audio_PlaySimpleSound(sound, 1.0f, loop ? 1 : 0);
        else if (type == 1)
            Audio_PlayMusic(sound, loop);
        return;
    }
    CSound* data = Sound_Data(sound);
    if (!data)
    {
        Code_Error_ShowRuntime("Trying to play non-existing sound.", false);
        return;
    }
    Sound_Play(data->fileName.c_str(), data->GetSlot(), loop);
}

// Takes the same fork as F_ActionSound, so a sound is stopped by the system that started it.
// Audio_StopMusic is given no sound, so it does not depend on which piece the script named.
void F_ActionEndSound(FUNCTION_ARGS)
{
    const int32_t sound = Arg_Round(args, 0);
    if (Audio_IsActive())
    {
        const int32_t type = Audio_GetType(sound);
        if (type == 0)
            Audio_StopSound(sound);
        else if (type == 1)
            Audio_StopMusic();
        return;
    }
    CSound* data = Sound_Data(sound);
    if (!data)
    {
        Code_Error_ShowRuntime("Trying to stop non-existing sound.", false);
        return;
    }
    Sound_Stop(data->fileName.c_str(), data->GetSlot());
}

void F_ActionIfSound(FUNCTION_ARGS)
{
    const int32_t sound = Arg_Round(args, 0);
    if (Audio_IsActive())
    {
        Truth(result, Audio_IsPlaying(sound));
        return;
    }
    CSound* data = Sound_Data(sound);
    // A sound that does not exist counts as not playing. Unlike the play and stop actions, the
    // question makes no report.
    Truth(result, data && Sound_IsPlaying(data->fileName.c_str(), data->GetSlot()));
}

// ---- rooms ----

void F_ActionAnotherRoom(FUNCTION_ARGS)
{
    Command_RoomGoto(Arg_Round(args, 0));
}

void F_ActionCurrentRoom(FUNCTION_ARGS)
{
    Command_RoomRestart();
}

void F_ActionPreviousRoom(FUNCTION_ARGS)
{
    Command_RoomGotoPrevious();
}

void F_ActionNextRoom(FUNCTION_ARGS)
{
    Command_RoomGotoNext();
}

void F_ActionIfPreviousRoom(FUNCTION_ARGS)
{
    // Compares with the first room in room order, so every other room answers true.
    Truth(result, g_RunState.currentRoomIndex != Room_First());
}

void F_ActionIfNextRoom(FUNCTION_ARGS)
{
    Truth(result, g_RunState.currentRoomIndex != Room_Last());
}

// ---- timing ----

void F_ActionSetAlarm(FUNCTION_ARGS)
{
    if (!self)
        return;
    const int32_t steps = Arg_Round(args, 0), number = Arg_Round(args, 1);
    const int32_t current = self->GetAlarm(number);
    // Only an alarm at 0 or above is added to. Relative 30 on an alarm at 12 gives 42, but on one
    // at -1 it gives 30, not 29. The sum is formed in 64 bits and clamped so it cannot wrap.
    if (Action_IsRelative() && current >= 0)
        self->SetAlarm(number, static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(steps) + current,
                                                                         INT32_MIN, INT32_MAX)));
    else
        self->SetAlarm(number, steps);
}

void F_ActionSleep(FUNCTION_ARGS)
{
    // Draws and shows the present state before the wait, so the screen does not keep an older
    // picture during it. The new frame is opened at once because the rest of the step expects one.
    if (Arg_Real(args, 1) >= 0.5)
    {
        Room_Draw();
        GR_D3D_EndFrame(true);
        GR_D3D_StartFrame();
    }
    // Scaled by 1000 and rounded to a whole number, so 2.5 becomes 2500.
    Timer_Sleep(static_cast<int64_t>(std::nearbyint(Arg_Real(args, 0) * 1000.0)));
}

void F_ActionSetTimeline(FUNCTION_ARGS)
{
    if (!self)
        return;
    // Sets index and position and starts running. Speed and loop keep their values;
    // F_ActionTimelineSet is the one that also decides running and loop.
    self->timeline_index = Arg_Round(args, 0);
    self->timeline_position = static_cast<float>(Arg_Round(args, 1));
    self->timeline_running = true;
}

void F_ActionSetTimelinePosition(FUNCTION_ARGS)
{
    if (self)
        self->timeline_position = Action_Relative(self->timeline_position, static_cast<float>(Arg_Round(args, 0)));
}

void F_ActionSetTimelineSpeed(FUNCTION_ARGS)
{
    if (self)
        self->timeline_speed = Action_Relative(self->timeline_speed, Arg_Float(args, 0));
}

void F_ActionTimelineSet(FUNCTION_ARGS)
{
    if (!self)
        return;
    self->timeline_index = Arg_Round(args, 0);
    self->timeline_position = static_cast<float>(Arg_Round(args, 1));
    // The two options test different values: 0 in argument 2 means running, while 1 in argument 3
    // means looping.
    self->timeline_running = Arg_Round(args, 2) == 0;
    self->timeline_loop = Arg_Round(args, 3) == 1;
}

void F_ActionTimelineStart(FUNCTION_ARGS)
{
    if (self)
        self->timeline_running = true;
}

void F_ActionTimelinePause(FUNCTION_ARGS)
{
    if (self)
        self->timeline_running = false;
}

void F_ActionTimelineStop(FUNCTION_ARGS)
{
    if (!self)
        return;
    // Stopping rewinds, so a later start begins at 0. Pausing leaves the position alone and a
    // start resumes from it.
    self->timeline_position = 0;
    self->timeline_running = false;
}

// ---- information and the game ----

void F_ActionMessage(FUNCTION_ARGS)
{
    // Set before anything can return, so the answer is 1 even when no message is shown.
    Result_Real(result, 1);
    if (Arg_IsReal(args, argc, 0))
    {
        char text[64];
        // A real is shown in exponent form: 5 reads 5.000000e+00.
        std::snprintf(text, sizeof text, "%e", args[0].real);
        ShowMessage(text);
    }
    else
    {
        // Also guards the copy below, as a std::string cannot be built from a null pointer.
        // Nothing was shown here, so the input is not cleared.
        if (!Arg_HasText(args, argc, 0))
            return;
        // Our own copy: the caller's text stays as it was.
        std::string text = args[0].str;
        VCL_HashToNewline(text.data());
        ShowMessage(text.c_str());
    }
    // Input gathered around the message is dropped, so it does not act on the game afterwards.
    IO_Clear();
}

void F_ActionShowInfo(FUNCTION_ARGS)
{
    IO_Clear();
}

void F_ActionShowVideo(FUNCTION_ARGS)
{
    // The builtin needs somewhere to put its answer. A local takes it and is freed, so the
    // action's own result stays untouched.
    SValue ignored = SValue_MakeReal(0);
    Action_CallBuiltin("show_video", &ignored, self, other, argc, args);
    SValue_Free(&ignored);
}

void F_ActionEndGame(FUNCTION_ARGS)
{
    Command_GameEnd();
}

void F_ActionRestartGame(FUNCTION_ARGS)
{
    Command_GameRestart();
}

void F_ActionSaveGame(FUNCTION_ARGS)
{
    GameSave_ToFile(Arg_Text(args, argc, 0));
}

void F_ActionLoadGame(FUNCTION_ARGS)
{
    GameLoad_QueueFile(Arg_Text(args, argc, 0));
}

void F_ActionReplaceSprite(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    const char* file = Arg_Text(args, argc, 1);
    if (!ReplaceAllowed(Sprite_Exists(index), file))
        return;
    // Valid because ReplaceAllowed has just confirmed the sprite. The settings are carried over
    // from the old sprite, origin included; only the frame count comes from the script.
    const CSprite* s = Sprite_Data(index);
    SSpriteLoadOptions options;
    options.frames = Arg_Round(args, 2);
    options.precise = s->m_Precise;
    options.transparent = s->m_Transparent;
    options.smooth = s->m_Smooth;
    options.preload = s->m_Preload;
    options.xOrigin = s->m_XOrigin;
    options.yOrigin = s->m_YOrigin;
    Sprite_Replace(index, file, options);
}

void F_ActionReplaceSound(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    const char* file = Arg_Text(args, argc, 1);
    if (!ReplaceAllowed(Sound_Data(index) != nullptr, file))
        return;
    const CSound* data = Sound_Data(index);
    // Kind and preload stay those of the old sound, so only the file changes.
    Sound_Replace(index, file, data->kind, data->preload);
}

void F_ActionReplaceBackground(FUNCTION_ARGS)
{
    const int32_t index = Arg_Round(args, 0);
    const char* file = Arg_Text(args, argc, 1);
    if (!ReplaceAllowed(Background_Exists(index), file))
        return;
    const CBackground* b = Background_Data(index);
    Background_Replace(index, file, b->GetTransparent(), b->GetSmooth(), b->GetPreload());
}

// ---- questions ----

void F_ActionIfEmpty(FUNCTION_ARGS)
{
    if (!self)
        return;
    const float x = Action_RelX(self, args, 0), y = Action_RelY(self, args, 1);
    // A nonzero argument 2 asks about all instances through Command_PlaceEmpty, 0 through
    // Command_PlaceFree. Without self the result is left as it came.
    Truth(result, Arg_Round(args, 2) != 0 ? Command_PlaceEmpty(self, x, y) : Command_PlaceFree(self, x, y));
}

void F_ActionIfCollision(FUNCTION_ARGS)
{
    F_ActionIfEmpty(result, self, other, argc, args);
    // Turns round the answer F_ActionIfEmpty just wrote. Without self nothing was written, so
    // there is nothing to turn.
    if (self)
        Truth(result, result->real == 0);
}

void F_ActionIf(FUNCTION_ARGS)
{
    // The argument itself becomes the answer, whatever its kind. It is not reduced to 1 or 0.
    SValue_Copy(result, &args[0]);
}

void F_ActionIfNumber(FUNCTION_ARGS)
{
    const int32_t n = Command_InstanceNumber(Arg_Round(args, 0));
    Truth(result, Action_IfOrder(Arg_Round(args, 2), n, Arg_Real(args, 1)));
}

void F_ActionIfObject(FUNCTION_ARGS)
{
    if (self)
        Truth(result,
              Command_PlaceMeeting(self, Arg_Round(args, 0), Action_RelX(self, args, 1), Action_RelY(self, args, 2)));
}

void F_ActionIfQuestion(FUNCTION_ARGS)
{
    // A copy is edited, so the caller's text keeps its hash signs.
    std::string text = Arg_Text(args, argc, 0);
    VCL_HashToNewline(text.data());
    Truth(result, InputQuery_Question("", text.c_str()) == 1);
    IO_Clear();
}

void F_ActionIfDice(FUNCTION_ARGS)
{
    const double sides = Arg_Real(args, 0);
    // One side or fewer always wins. Written as a negated test so that NaN also ends here.
    if (!(sides > 1))
    {
        Result_Real(result, 1);
        return;
    }
    // Formed in 64 bits; past the 32-bit range the odds stay next to none.
    int64_t range = Real_ToInt64(std::nearbyint(sides * 1000.0));
    // Caught before the cast to 32 bits. The draw wins at 1000 or below: 6 sides give a range of
    // 6000, close to one in six, and 1.5 sides a range of 1500.
    if (range <= 0 || range > INT32_MAX)
        range = INT32_MAX;
    Truth(result, Random_Int(static_cast<int32_t>(range)) <= 1000);
}

void F_ActionIfMouse(FUNCTION_ARGS)
{
    const int32_t button = Arg_Round(args, 0);
    // Buttons 1 to 3 also count when just released, so a short click is not missed. Any other
    // number asks whether no button is reported.
    if (button >= 1 && button <= 3)
        Truth(result, IO_MouseButtonDown(button, 0) || IO_MouseButtonReleased(button, 0));
    else
        Truth(result, IO_GetMouseButton(0) == 0);
}

void F_ActionIfAligned(FUNCTION_ARGS)
{
    if (!self)
        return;
    // Measures the distance to the nearest multiple of snap, with a tolerance for float error.
    // With snap 16, 47.9995 lies 0.0005 from 48 and is aligned, while 50 lies 2 away and is not. A
    // snap of 0 or less drops that axis.
    auto off = [](double v, double snap) { return snap > 0 && std::fabs(v - std::nearbyint(v / snap) * snap) >= 0.001; };
    Truth(result, !off(self->x, Arg_Real(args, 0)) && !off(self->y, Arg_Real(args, 1)));
}

void F_ActionIfVariable(FUNCTION_ARGS)
{
    const SValue& a = args[0];
    const SValue& b = args[1];
    // Values of different kinds have no order. The report leaves the result as it was.
    if (a.kind != b.kind)
    {
        Code_Error_ShowRuntime("Cannot compare arguments.", false);
        return;
    }
    double d;
    if (SValue_IsString(&a))
    {
        // strcmp promises only a sign, so it is reduced to -1, 0 or 1 for ComparesTrue. A null
        // text compares as an empty one.
        const int c = std::strcmp(a.str ? a.str : "", b.str ? b.str : "");
        d = c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    else
        d = SValue_AsReal(&a) - SValue_AsReal(&b);
    Truth(result, ComparesTrue(Arg_Round(args, 2), d));
}

// ---- code ----

void F_ActionExecuteScript(FUNCTION_ARGS)
{
    // The script always gets five arguments of its own. Those the action was not given are real 0,
    // and as they are copies the caller's values are left alone.
    SValue copies[5];
    for (int32_t i = 0; i < 5; ++i)
    {
        copies[i] = SValue_MakeReal(0);
        if (i + 1 < argc)
            SValue_Copy(&copies[i], &args[i + 1]);
    }
    SValue local = SValue_MakeReal(0);
    const int32_t index = Arg_Round(args, 0);
    // A script that does not exist is passed over without a report and answers 0. Only one that
    // ran and failed reports.
    if (Script_Exists(index) && !Script_Execute(index, self, other, 5, &local, copies))
        Code_Error_ShowRuntime(g_pCompileErrorText ? g_pCompileErrorText : "", false);
    SValue_Assign(result, &local);
    SValue_Free(&local);
    // Each copy may hold text storage, so all five are freed whether or not the script ran.
    for (SValue& v : copies)
        SValue_Free(&v);
}

void F_ActionInherited(FUNCTION_ARGS)
{
    F_EventInherited(result, self, other, argc, args);
}
