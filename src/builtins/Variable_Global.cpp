// The global built-in variables (ids 83 to 189) and the os_* values (190 to
// 195). They read and write the running room, the run state, the script
// arguments, input, time, the event being run and the error state; the
// instance they are given is ignored.
#include <cstring>
#include <ctime>

#include "builtins/Builtins.h"
#include "builtins/Variable_BuiltIn.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "core/Time/Timer.h"
#include "graphics/Window/Window_Main.h"
#include "scene/Timing/Timing_Main.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Transition/Transition.h"
#include "script/Code/CCode.h"

// One parameter list for the getters, so that each matches the getter type in SVariableEntry. The
// attributes silence warnings in the many bodies that use neither the instance nor the index.
#define GV_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, SValue *out
#define SV_ARGS [[maybe_unused]] CInstance *self, [[maybe_unused]] int32_t index, [[maybe_unused]] SValue *value

namespace
{
CRoom* Room()
{
    // Null while no room is running, so callers must test it.
    return g_RunState.currentRoom;
}

// Declares a local named room and makes the enclosing function return false when there is none; a
// getter then leaves out unwritten. It expands to several statements, so it belongs at the top of
// a body and not under an unbraced if.
#define NEED_ROOM           \
    CRoom* room = Room();   \
    if (!room)              \
    return false

// A copy of the text for a run-state caption; a value without text gives "".
void ReplaceText(char** holder, const SValue* value)
{
    // The holder owns its text, so the old one is released before the pointer is replaced.
    MEM_FREE(*holder);
    *holder = MEM_STRDUP(SValue_AsText(value));
}

// ---- arguments ----
bool GV_ArgumentRelative(GV_ARGS)
{
    return Out_Real(out, g_RunState.argumentRelative);
}

bool GV_Argument(GV_ARGS)
{
    // Two limits apply. An index past the arguments passed in raises the error, but if that call
    // returns and the index still lies inside CODE_ARGUMENT_COUNT, the slot is read all the same.
    // With 2 arguments given, index 5 reports the error and reads slot 5, while index -1 reports
    // it and gives 0.
    if (index < 0 || index >= g_Arguments.m_Count)
    {
        Code_Error_ShowRuntime("illegal access of argument, argument is not provided to script", true);
        if (index < 0 || index >= CODE_ARGUMENT_COUNT)
            return Out_Real(out, 0);
    }
    *out = SValue_MakeReal(0);
    // Out arrives holding nothing, so it has been made a real 0 before SValue_Copy works on it.
    SValue_Copy(out, &g_Arguments[index]);
    return true;
}
bool SV_Argument(SV_ARGS)
{
    // Writing is more lenient than reading: an index outside the slots lands on slot 0 without an
    // error, and the number of arguments passed in is not checked.
    int32_t slot = Index_Clamp(index, CODE_ARGUMENT_COUNT);
    Code_ArgumentWritten(slot);
    SValue_Assign(&g_Arguments[slot], value);
    return true;
}

// N, fixed at compile time, picks the argument, while index picks an element inside it. Reading
// argument2[3] therefore uses N = 2 and index = 3.
template <int N>
bool GV_ArgumentN(GV_ARGS)
{
    *out = SValue_MakeReal(0);
    // The "|| true" makes the read succeed even when the element lookup reports false; out was set
    // to 0 beforehand so that it holds a valid value in that case.
    return SValue_GetArrayElement(out, &g_Arguments[N], index) || true;
}
template <int N>
bool SV_ArgumentN(SV_ARGS)
{
    // Told before the change, as in SV_Argument, so both ways of writing an argument are reported
    // alike.
    Code_ArgumentWritten(N);
    SValue_SetArrayElement(&g_Arguments[N], value, index);
    return true;
}

bool GV_ArgumentCount(GV_ARGS)
{
    return Out_Real(out, g_Arguments.m_Count);
}
bool GV_DebugMode(GV_ARGS)
{
    // The lowest header flag is inverted: flags of 6 (binary 110) give 1, flags of 7 (binary 111)
    // give 0.
    return Out_Real(out, (GameHeader_Flags() & 1u) == 0 ? 1 : 0);
}

// ---- room, transitions, score, lives and health ----
bool GV_Room(GV_ARGS)
{
    return Out_Real(out, g_RunState.currentRoomIndex);
}
bool SV_Room(SV_ARGS)
{
    // Asks for a room change and leaves currentRoomIndex alone here; updating it is left to the
    // room code.
    Command_RoomGoto(In_Round(value));
    return true;
}
bool GV_RoomFirst(GV_ARGS)
{
    return Out_Real(out, Room_First());
}
bool GV_RoomLast(GV_ARGS)
{
    return Out_Real(out, Room_Last());
}
bool GV_TransitionKind(GV_ARGS)
{
    return Out_Real(out, g_RunState.transitionKind);
}
bool SV_TransitionKind(SV_ARGS)
{
    // The written value is ignored. Each write prints the message and stores 0, yet reports
    // success so the script carries on.
    DebugConsole->Output(
        "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n");
    g_RunState.transitionKind = 0;
    return true;
}
bool GV_TransitionSteps(GV_ARGS)
{
    return Out_Real(out, Transition_GetSteps());
}
bool SV_TransitionSteps(SV_ARGS)
{
    Transition_SetSteps(In_Round(value));
    return true;
}
bool GV_Score(GV_ARGS)
{
    return Out_Real(out, g_RunState.score);
}
bool SV_Score(SV_ARGS)
{
    g_RunState.score = In_Round(value);
    return true;
}
bool GV_Lives(GV_ARGS)
{
    return Out_Real(out, g_RunState.lives);
}
bool SV_Lives(SV_ARGS)
{
    // The event fires only on the step from above 0 to below 1. Going from 3 to 0 raises it, going
    // from 0 to -1 does not. The new count is stored first, so handlers that read lives see it.
    int32_t old = g_RunState.lives;
    g_RunState.lives = In_Round(value);
    if (old > 0 && g_RunState.lives < 1)
        PerformEventAll(ev_other, ev_other_no_more_lives);
    return true;
}
bool GV_Health(GV_ARGS)
{
    return Out_Real(out, g_RunState.health);
}
bool SV_Health(SV_ARGS)
{
    // Works like lives, but health is kept as a double and not rounded: going from 5 to 0.4 raises
    // nothing, and going on from 0.4 to 0 raises the event.
    double old = g_RunState.health;
    g_RunState.health = In_Real(value);
    if (old > 0 && g_RunState.health <= 0)
        PerformEventAll(ev_other, ev_other_no_more_health);
    return true;
}
bool GV_GameId(GV_ARGS)
{
    return Out_Real(out, g_RunState.gameId);
}
bool GV_GameGuid(GV_ARGS)
{
    return Out_Text(out, "");
}

// ---- folders and instances ----
bool GV_WorkingDirectory(GV_ARGS)
{
    return Out_Text(out, LoadSave_GameFolder());
}
bool GV_TempDirectory(GV_ARGS)
{
    char* temp = Support_GetTempDirectory();
    Out_Text(out, temp);
    // The folder text is owned by this function, so it is released once out has been made from it.
    MEM_FREE(temp);
    return true;
}
bool GV_ProgramDirectory(GV_ARGS)
{
    std::string dir = LoadSave_ProgramDirectory();
    // Drops a single closing separator of either style, so "/opt/game/" reads as "/opt/game". The
    // empty test comes first because back() on an empty string is undefined.
    if (!dir.empty() && (dir.back() == '/' || dir.back() == '\\'))
        dir.pop_back();
    return Out_Text(out, dir.c_str());
}
bool GV_InstanceCount(GV_ARGS)
{
    return Out_Real(out, Instance_ActiveList()->count);
}
bool GV_InstanceId(GV_ARGS)
{
    // Walks the active list from its start on each read, so the cost grows with the index, and an
    // index means a place in the list at this moment. A negative index or one past the end never
    // matches n and gives INSTANCE_NOONE.
    int32_t n = 0;
    for (CInstance* inst = Instance_ActiveList()->first; inst; inst = inst->m_pNext, ++n)
        if (n == index)
            return Out_Real(out, inst->id);
    return Out_Real(out, INSTANCE_NOONE);
}

// ---- the running room ----
bool GV_RoomWidth(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_Width);
}
bool GV_RoomHeight(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_Height);
}
bool GV_RoomCaption(GV_ARGS)
{
    NEED_ROOM;
    return Out_Text(out, room->m_pCaption);
}
bool SV_RoomCaption(SV_ARGS)
{
    NEED_ROOM;
    MEM_FREE(room->m_pCaption);
    // A value that is not text clears the caption to null, which the getter reads back as an empty
    // text through Out_Text.
    room->m_pCaption = SValue_IsString(value) && value->str ? MEM_STRDUP(value->str) : nullptr;
    return true;
}
bool GV_RoomSpeed(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_Speed);
}
bool SV_RoomSpeed(SV_ARGS)
{
    NEED_ROOM;
    // Rounded before the test, so 0.6 is accepted as 1 while 0.4 becomes 0 and is refused. A
    // refused value leaves the old speed in place and makes the setter return false.
    int32_t speed = In_Round(value);
    if (speed < 1)
    {
        Code_Error_ShowRuntime("Trying to set the room speed to a value <= 0.", false);
        return false;
    }
    room->m_Speed = speed;
    return true;
}
bool GV_RoomPersistent(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_Persistent ? 1 : 0);
}
bool SV_RoomPersistent(SV_ARGS)
{
    NEED_ROOM;
    // Rule B: the value is on when it rounds to 1 or more, so 0.4 and -1 both switch it off. The
    // other room, layer and view flags follow the same rule.
    room->m_Persistent = In_RuleB(value);
    return true;
}
bool GV_BackgroundColor(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_Colour);
}
bool SV_BackgroundColor(SV_ARGS)
{
    NEED_ROOM;
    // Goes through a signed 32-bit integer, so -1 is stored as 0xFFFFFFFF.
    room->m_Colour = static_cast<uint32_t>(In_Round(value));
    return true;
}
bool GV_BackgroundShowColor(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_ShowColour ? 1 : 0);
}
bool SV_BackgroundShowColor(SV_ARGS)
{
    NEED_ROOM;
    room->m_ShowColour = In_RuleB(value);
    return true;
}
bool GV_ViewEnabled(GV_ARGS)
{
    NEED_ROOM;
    return Out_Real(out, room->m_ViewsEnabled ? 1 : 0);
}
bool SV_ViewEnabled(SV_ARGS)
{
    NEED_ROOM;
    room->m_ViewsEnabled = In_RuleB(value);
    return true;
}
bool GV_ViewCurrent(GV_ARGS)
{
    // Read from the run state, so unlike the other view values it needs no running room.
    return Out_Real(out, g_RunState.viewCurrent);
}

// ---- background layers and views: arrays of 8, an index outside is 0 ----
SRoomBackground* Layer(int32_t index)
{
    // The one place where layers are looked up. Null means there is no room to read; a bad index
    // is not an error, so index 9 gives layer 0.
    CRoom* room = Room();
    return room ? room->m_Backgrounds[Index_Clamp(index, ROOM_BACKGROUNDS)] : nullptr;
}
SView* View(int32_t index)
{
    // Same contract as Layer: null without a running room, view 0 for an index out of range.
    CRoom* room = Room();
    return room ? room->m_Views[Index_Clamp(index, ROOM_VIEWS)] : nullptr;
}

// Defines a getter and setter pair for one yes/no field of a layer. In the getter the && stops
// before Out_Real when the layer is null, so the result is false and out stays unwritten.
#define LAYER_FLAG(name, field)                           \
    bool GV_##name(GV_ARGS)                               \
    {                                                     \
        SRoomBackground* b = Layer(index);                \
        return b && Out_Real(out, b->field ? 1 : 0);      \
    }                                                     \
    bool SV_##name(SV_ARGS)                               \
    {                                                     \
        SRoomBackground* b = Layer(index);                \
        if (!b)                                           \
            return false;                                 \
        b->field = In_RuleB(value);                       \
        return true;                                      \
    }
// The same pair for a fractional field. The value is narrowed to float on writing, so 0.1 reads
// back as about 0.100000001.
#define LAYER_FLOAT(name, field)                          \
    bool GV_##name(GV_ARGS)                               \
    {                                                     \
        SRoomBackground* b = Layer(index);                \
        return b && Out_Real(out, b->field);              \
    }                                                     \
    bool SV_##name(SV_ARGS)                               \
    {                                                     \
        SRoomBackground* b = Layer(index);                \
        if (!b)                                           \
            return false;                                 \
        b->field = In_Float(value);                       \
        return true;                                      \
    }
// Each line creates the GV_ and SV_ functions that the table below refers to. The name in brackets
// must match the table row, and the second word must be a member of SRoomBackground.
LAYER_FLAG(BackgroundVisible, visible)
LAYER_FLAG(BackgroundForeground, foreground)
LAYER_FLAG(BackgroundHTiled, htiled)
LAYER_FLAG(BackgroundVTiled, vtiled)
LAYER_FLOAT(BackgroundX, x)
LAYER_FLOAT(BackgroundY, y)
LAYER_FLOAT(BackgroundXScale, xscale)
LAYER_FLOAT(BackgroundYScale, yscale)
LAYER_FLOAT(BackgroundHSpeed, hspeed)
LAYER_FLOAT(BackgroundVSpeed, vspeed)
LAYER_FLOAT(BackgroundAlpha, alpha)
bool GV_BackgroundIndex(GV_ARGS)
{
    SRoomBackground* b = Layer(index);
    return b && Out_Real(out, b->index);
}
bool SV_BackgroundIndex(SV_ARGS)
{
    SRoomBackground* b = Layer(index);
    if (!b)
        return false;
    // Any rounded number is stored; whether such a background exists is not tested here.
    b->index = In_Round(value);
    return true;
}
bool GV_BackgroundBlend(GV_ARGS)
{
    SRoomBackground* b = Layer(index);
    return b && Out_Real(out, b->blend);
}
bool SV_BackgroundBlend(SV_ARGS)
{
    SRoomBackground* b = Layer(index);
    if (!b)
        return false;
    b->blend = static_cast<uint32_t>(In_Round(value));
    return true;
}
// Background resources come with the resource module; until then no layer's
// background exists and its size reads 0.
bool GV_BackgroundSize(GV_ARGS)
{
    // The layer lookup only decides between success and failure: false without a room, otherwise
    // 0. Both the width and the height row use this getter.
    return Layer(index) && Out_Real(out, 0);
}

bool GV_ViewVisible(GV_ARGS)
{
    SView* v = View(index);
    return v && Out_Real(out, v->visible ? 1 : 0);
}
bool SV_ViewVisible(SV_ARGS)
{
    SView* v = View(index);
    if (!v)
        return false;
    v->visible = In_RuleB(value);
    return true;
}
// The pair for a whole-number field of a view. Writes are rounded, not cut off: 10.6 stores 11.
#define VIEW_INT(name, field)                \
    bool GV_##name(GV_ARGS)                  \
    {                                        \
        SView* v = View(index);              \
        return v && Out_Real(out, v->field); \
    }                                        \
    bool SV_##name(SV_ARGS)                  \
    {                                        \
        SView* v = View(index);              \
        if (!v)                              \
            return false;                    \
        v->field = In_Round(value);          \
        return true;                         \
    }
VIEW_INT(ViewXView, xview)
VIEW_INT(ViewYView, yview)
VIEW_INT(ViewWView, wview)
VIEW_INT(ViewHView, hview)
VIEW_INT(ViewXPort, xport)
VIEW_INT(ViewYPort, yport)
VIEW_INT(ViewWPort, wport)
VIEW_INT(ViewHPort, hport)
VIEW_INT(ViewHBorder, hborder)
VIEW_INT(ViewVBorder, vborder)
VIEW_INT(ViewHSpeed, hspeed)
VIEW_INT(ViewVSpeed, vspeed)
VIEW_INT(ViewObject, object)
VIEW_INT(ViewSurfaceId, surfaceId)
bool GV_ViewAngle(GV_ARGS)
{
    SView* v = View(index);
    return v && Out_Real(out, v->angle);
}
bool SV_ViewAngle(SV_ARGS)
{
    SView* v = View(index);
    if (!v)
        return false;
    // The angle keeps its fraction, which is why it is written out here instead of using VIEW_INT.
    v->angle = In_Float(value);
    return true;
}

// ---- mouse, keyboard, cursor and the score display ----
bool GV_MouseX(GV_ARGS)
{
    return Out_Real(out, IO_MouseRoomX());
}
bool GV_MouseY(GV_ARGS)
{
    return Out_Real(out, IO_MouseRoomY());
}
bool GV_MouseButton(GV_ARGS)
{
    return Out_Real(out, IO_GetMouseButton(0));
}
bool SV_MouseButton(SV_ARGS)
{
    int32_t b = In_Round(value);
    // Values outside 1 to 3, including 0, are dropped without an error and the write still counts
    // as done. SV_MouseLastButton does the same.
    if (b >= 1 && b <= 3)
        IO_SetMouseButton(0, b);
    return true;
}
bool GV_MouseLastButton(GV_ARGS)
{
    return Out_Real(out, IO_GetMouseLastButton(0));
}
bool SV_MouseLastButton(SV_ARGS)
{
    int32_t b = In_Round(value);
    if (b >= 1 && b <= 3)
        IO_SetMouseLastButton(0, b);
    return true;
}
bool GV_KeyboardKey(GV_ARGS)
{
    return Out_Real(out, IO_GetCurrentKey());
}
bool SV_KeyboardKey(SV_ARGS)
{
    int32_t k = In_Round(value);
    // Key codes outside 0 to 255 are dropped silently. Unlike the mouse buttons, 0 is accepted
    // here.
    if (k >= 0 && k <= 255)
        IO_SetCurrentKey(k);
    return true;
}
bool GV_KeyboardLastKey(GV_ARGS)
{
    return Out_Real(out, IO_GetLastKey());
}
bool SV_KeyboardLastKey(SV_ARGS)
{
    int32_t k = In_Round(value);
    if (k >= 0 && k <= 255)
        IO_SetLastKey(k);
    return true;
}
bool GV_KeyboardLastChar(GV_ARGS)
{
    // Encodes the character as UTF-8. It is held to 16 bits, so three bytes are enough, and the
    // zeroed fourth byte always ends the text.
    uint16_t c = static_cast<uint16_t>(IO_GetLastChar());
    char text[4] = {};
    if (c < 0x80)
        text[0] = static_cast<char>(c);
    else if (c < 0x800)
    {
        // Two bytes hold 11 bits, the upper five and the lower six: 0xE9 becomes C3 A9.
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        // Three bytes hold 16 bits, split 4, 6 and 6: 0x20AC becomes E2 82 AC.
        text[0] = static_cast<char>(0xE0 | (c >> 12));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    return Out_Text(out, text);
}
bool SV_KeyboardLastChar(SV_ARGS)
{
    const char* text = SValue_AsText(value);
    // Takes only the first byte of the text; an empty text changes nothing. The cast to unsigned
    // keeps a byte of 0x80 or more from turning into a negative number.
    if (text[0] != '\0')
        IO_SetLastChar(static_cast<uint8_t>(text[0]));
    return true;
}
bool GV_KeyboardString(GV_ARGS)
{
    return Out_Text(out, IO_GetKeyboardString());
}
bool SV_KeyboardString(SV_ARGS)
{
    IO_SetKeyboardString(SValue_AsText(value));
    return true;
}
bool GV_CursorSprite(GV_ARGS)
{
    return Out_Real(out, g_RunState.cursorSprite);
}
bool SV_CursorSprite(SV_ARGS)
{
    g_RunState.cursorSprite = In_Round(value);
    return true;
}
bool GV_ShowScore(GV_ARGS)
{
    return Out_Real(out, g_RunState.showScore ? 1 : 0);
}
bool SV_ShowScore(SV_ARGS)
{
    g_RunState.showScore = In_RuleB(value);
    // Raised on each write, even when the switch keeps its value.
    g_RunState.captionChanged = true;
    return true;
}
bool GV_ShowLives(GV_ARGS)
{
    return Out_Real(out, g_RunState.showLives ? 1 : 0);
}
bool SV_ShowLives(SV_ARGS)
{
    g_RunState.showLives = In_RuleB(value);
    return true;
}
bool GV_ShowHealth(GV_ARGS)
{
    return Out_Real(out, g_RunState.showHealth ? 1 : 0);
}
bool SV_ShowHealth(SV_ARGS)
{
    g_RunState.showHealth = In_RuleB(value);
    return true;
}
bool GV_CaptionScore(GV_ARGS)
{
    return Out_Text(out, g_RunState.scoreCaption);
}
bool SV_CaptionScore(SV_ARGS)
{
    ReplaceText(&g_RunState.scoreCaption, value);
    return true;
}
bool GV_CaptionLives(GV_ARGS)
{
    return Out_Text(out, g_RunState.livesCaption);
}
bool SV_CaptionLives(SV_ARGS)
{
    ReplaceText(&g_RunState.livesCaption, value);
    return true;
}
bool GV_CaptionHealth(GV_ARGS)
{
    return Out_Text(out, g_RunState.healthCaption);
}
bool SV_CaptionHealth(SV_ARGS)
{
    ReplaceText(&g_RunState.healthCaption, value);
    return true;
}

// ---- time, events and errors ----
bool GV_Fps(GV_ARGS)
{
    return Out_Real(out, g_RunState.fps);
}
bool GV_FpsReal(GV_ARGS)
{
    return Out_Real(out, g_Timing.fpsReal);
}
bool GV_CurrentTime(GV_ARGS)
{
    // The division is done on integers, so the fraction is gone before the result becomes a real:
    // a timer value of 1234567 gives 1234.
    return Out_Real(out, static_cast<double>(static_cast<int64_t>(Timer_GetTime()) / 1000));
}
// A field of the local calendar time of this moment.
template <int std::tm::*Field, int Offset>
bool GV_Calendar(GV_ARGS)
{
    // Field selects the member of tm and Offset shifts it to the number scripts see. tm_year
    // counts from 1900, so 124 + 1900 gives 2024; tm_mon starts at 0, so 1 is added; tm_wday stays
    // as it is, with 0 for Sunday. The clock is read anew each time, so two variables read in a
    // row can fall on either side of a second.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Fills the local struct instead of the shared one that localtime returns.
    localtime_r(&now, &local);
    return Out_Real(out, local.*Field + Offset);
}
bool GV_EventType(GV_ARGS)
{
    return Out_Real(out, Event_CurrentType());
}
bool GV_EventNumber(GV_ARGS)
{
    return Out_Real(out, Event_CurrentNumber());
}
bool GV_EventObject(GV_ARGS)
{
    return Out_Real(out, Event_CurrentObject());
}
bool GV_EventAction(GV_ARGS)
{
    return Out_Real(out, Event_CurrentAction());
}
bool GV_SecureMode(GV_ARGS)
{
    return Out_Real(out, 0);
}
bool GV_ErrorOccurred(GV_ARGS)
{
    return Out_Real(out, g_ErrorOccurred ? 1 : 0);
}
bool SV_ErrorOccurred(SV_ARGS)
{
    // Here 0.5 itself already counts as true, unlike rule C, which needs more than 0.5. The value
    // is not rounded.
    g_ErrorOccurred = In_Real(value) >= 0.5;
    return true;
}
bool GV_ErrorLast(GV_ARGS)
{
    return Out_Text(out, g_pErrorLast);
}
bool SV_ErrorLast(SV_ARGS)
{
    MEM_FREE(g_pErrorLast);
    // As with the room caption, a value that is not text leaves null, and the getter turns null
    // into an empty text. The old text is freed first because the global owns it.
    g_pErrorLast = SValue_IsString(value) && value->str ? MEM_STRDUP(value->str) : nullptr;
    return true;
}

// ---- the os_* values ----
bool GV_OSType(GV_ARGS)
{
    return Out_Real(out, 0);
}
bool GV_MinusOne(GV_ARGS)
{
    // Shared by the os_* rows that have no answer to give.
    return Out_Real(out, -1);
}
bool GV_BrowserWidth(GV_ARGS)
{
    // The browser size variables report the size of the game's window.
    return Out_Real(out, Window_GetWidth());
}
bool GV_BrowserHeight(GV_ARGS)
{
    return Out_Real(out, Window_GetHeight());
}

// Builds one table row, with the number both joined to the name and used as the template argument:
// ARGUMENT_N(3) gives "argument3" with GV_ArgumentN<3> and SV_ArgumentN<3>. The closing comma is
// part of the macro, so its uses follow each other without one.
#define ARGUMENT_N(n) {"argument" #n, GV_ArgumentN<n>, SV_ArgumentN<n>},

// The registration order fixes the ids 83 to 189.
const SVariableEntry kGlobalVariables[] = {
    {"argument_relative", GV_ArgumentRelative, nullptr},
    {"argument", GV_Argument, SV_Argument},
    ARGUMENT_N(0) ARGUMENT_N(1) ARGUMENT_N(2) ARGUMENT_N(3) ARGUMENT_N(4) ARGUMENT_N(5) ARGUMENT_N(6) ARGUMENT_N(7)
        ARGUMENT_N(8) ARGUMENT_N(9) ARGUMENT_N(10) ARGUMENT_N(11) ARGUMENT_N(12) ARGUMENT_N(13) ARGUMENT_N(14)
            ARGUMENT_N(15){"argument_count", GV_ArgumentCount, nullptr},
    {"debug_mode", GV_DebugMode, nullptr},
    {"room", GV_Room, SV_Room},
    {"room_first", GV_RoomFirst, nullptr},
    {"room_last", GV_RoomLast, nullptr},
    {"transition_kind", GV_TransitionKind, SV_TransitionKind},
    {"transition_steps", GV_TransitionSteps, SV_TransitionSteps},
    {"score", GV_Score, SV_Score},
    {"lives", GV_Lives, SV_Lives},
    {"health", GV_Health, SV_Health},
    {"game_id", GV_GameId, nullptr},
    {"game_guid", GV_GameGuid, nullptr},
    {"working_directory", GV_WorkingDirectory, nullptr},
    {"temp_directory", GV_TempDirectory, nullptr},
    {"program_directory", GV_ProgramDirectory, nullptr},
    {"instance_count", GV_InstanceCount, nullptr},
    {"instance_id", GV_InstanceId, nullptr},
    {"room_width", GV_RoomWidth, nullptr},
    {"room_height", GV_RoomHeight, nullptr},
    {"room_caption", GV_RoomCaption, SV_RoomCaption},
    {"room_speed", GV_RoomSpeed, SV_RoomSpeed},
    {"room_persistent", GV_RoomPersistent, SV_RoomPersistent},
    {"background_color", GV_BackgroundColor, SV_BackgroundColor},
    {"background_showcolor", GV_BackgroundShowColor, SV_BackgroundShowColor},
    {"background_visible", GV_BackgroundVisible, SV_BackgroundVisible},
    {"background_foreground", GV_BackgroundForeground, SV_BackgroundForeground},
    {"background_index", GV_BackgroundIndex, SV_BackgroundIndex},
    {"background_x", GV_BackgroundX, SV_BackgroundX},
    {"background_y", GV_BackgroundY, SV_BackgroundY},
    {"background_width", GV_BackgroundSize, nullptr},
    {"background_height", GV_BackgroundSize, nullptr},
    {"background_htiled", GV_BackgroundHTiled, SV_BackgroundHTiled},
    {"background_vtiled", GV_BackgroundVTiled, SV_BackgroundVTiled},
    {"background_xscale", GV_BackgroundXScale, SV_BackgroundXScale},
    {"background_yscale", GV_BackgroundYScale, SV_BackgroundYScale},
    {"background_hspeed", GV_BackgroundHSpeed, SV_BackgroundHSpeed},
    {"background_vspeed", GV_BackgroundVSpeed, SV_BackgroundVSpeed},
    {"background_blend", GV_BackgroundBlend, SV_BackgroundBlend},
    {"background_alpha", GV_BackgroundAlpha, SV_BackgroundAlpha},
    {"view_enabled", GV_ViewEnabled, SV_ViewEnabled},
    {"view_current", GV_ViewCurrent, nullptr},
    {"view_visible", GV_ViewVisible, SV_ViewVisible},
    {"view_xview", GV_ViewXView, SV_ViewXView},
    {"view_yview", GV_ViewYView, SV_ViewYView},
    {"view_wview", GV_ViewWView, SV_ViewWView},
    {"view_hview", GV_ViewHView, SV_ViewHView},
    {"view_xport", GV_ViewXPort, SV_ViewXPort},
    {"view_yport", GV_ViewYPort, SV_ViewYPort},
    {"view_wport", GV_ViewWPort, SV_ViewWPort},
    {"view_hport", GV_ViewHPort, SV_ViewHPort},
    {"view_angle", GV_ViewAngle, SV_ViewAngle},
    {"view_hborder", GV_ViewHBorder, SV_ViewHBorder},
    {"view_vborder", GV_ViewVBorder, SV_ViewVBorder},
    {"view_hspeed", GV_ViewHSpeed, SV_ViewHSpeed},
    {"view_vspeed", GV_ViewVSpeed, SV_ViewVSpeed},
    {"view_object", GV_ViewObject, SV_ViewObject},
    {"view_surface_id", GV_ViewSurfaceId, SV_ViewSurfaceId},
    {"mouse_x", GV_MouseX, nullptr},
    {"mouse_y", GV_MouseY, nullptr},
    {"mouse_button", GV_MouseButton, SV_MouseButton},
    {"mouse_lastbutton", GV_MouseLastButton, SV_MouseLastButton},
    {"keyboard_key", GV_KeyboardKey, SV_KeyboardKey},
    {"keyboard_lastkey", GV_KeyboardLastKey, SV_KeyboardLastKey},
    {"keyboard_lastchar", GV_KeyboardLastChar, SV_KeyboardLastChar},
    {"keyboard_string", GV_KeyboardString, SV_KeyboardString},
    {"cursor_sprite", GV_CursorSprite, SV_CursorSprite},
    {"show_score", GV_ShowScore, SV_ShowScore},
    {"show_lives", GV_ShowLives, SV_ShowLives},
    {"show_health", GV_ShowHealth, SV_ShowHealth},
    {"caption_score", GV_CaptionScore, SV_CaptionScore},
    {"caption_lives", GV_CaptionLives, SV_CaptionLives},
    {"caption_health", GV_CaptionHealth, SV_CaptionHealth},
    {"fps", GV_Fps, nullptr},
    {"fps_real", GV_FpsReal, nullptr},
    {"current_time", GV_CurrentTime, nullptr},
    {"current_year", GV_Calendar<&std::tm::tm_year, 1900>, nullptr},
    {"current_month", GV_Calendar<&std::tm::tm_mon, 1>, nullptr},
    {"current_day", GV_Calendar<&std::tm::tm_mday, 0>, nullptr},
    {"current_weekday", GV_Calendar<&std::tm::tm_wday, 0>, nullptr},
    {"current_hour", GV_Calendar<&std::tm::tm_hour, 0>, nullptr},
    {"current_minute", GV_Calendar<&std::tm::tm_min, 0>, nullptr},
    {"current_second", GV_Calendar<&std::tm::tm_sec, 0>, nullptr},
    {"event_type", GV_EventType, nullptr},
    {"event_number", GV_EventNumber, nullptr},
    {"event_object", GV_EventObject, nullptr},
    {"event_action", GV_EventAction, nullptr},
    {"secure_mode", GV_SecureMode, nullptr},
    {"error_occurred", GV_ErrorOccurred, SV_ErrorOccurred},
    {"error_last", GV_ErrorLast, SV_ErrorLast},
};
// 189 - 83 + 1 = 107. This catches a row added or removed, but not two rows swapped, which would
// exchange their ids unnoticed.
static_assert(sizeof kGlobalVariables / sizeof kGlobalVariables[0] == 107, "ids 83 to 189");

// Six rows for ids 190 to 195. Their order fixes the ids just as in the table above.
const SVariableEntry kOSVariables[] = {
    {"os_type", GV_OSType, nullptr},
    {"os_device", GV_MinusOne, nullptr},
    // The version query of another platform has no answer here.
    {"os_version", GV_MinusOne, nullptr},
    {"os_browser", GV_MinusOne, nullptr},
    {"browser_width", GV_BrowserWidth, nullptr},
    {"browser_height", GV_BrowserHeight, nullptr},
};
}  // namespace

void Variable_BuiltIn_InitGlobal()
{
    // Ids follow from the order of adding, so the per-instance variables must already be in the
    // table for the first row here to get 83.
    for (const SVariableEntry& e : kGlobalVariables)
        Variable_BuiltIn_Add(e.name, e.getter, e.setter);
    // The os_* values are added from here, directly behind the globals. A separate call after this
    // one would add them a second time.
    Variable_BuiltIn_InitOS();
}

void Variable_BuiltIn_InitOS()
{
    for (const SVariableEntry& e : kOSVariables)
        Variable_BuiltIn_Add(e.name, e.getter, e.setter);
}
