// Room built-ins: they change room definitions, which take effect when a
// room is next built from its definition; the running room and a kept
// persistent room are copies of their own.
#include <algorithm>
#include <cmath>

#include "builtins/Function_Args.h"
#include "builtins/Function_ResourceBodies.h"
#include "core/Error/Code_Error.h"
#include "graphics/Background/Background.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"

namespace
{
// Rounds argument i to a room index and gives null when no room has it, so every caller must test
// the pointer before it touches the definition.
CRoom* ArgRoom(const SValue* args, int32_t i)
{
    int32_t index = Arg_Round(args, i);
    return Room_Exists(index) ? Room_Data(index) : nullptr;
}

// Runs change on the room named by argument 0, or does nothing at all when there is no such room:
// no error is shown and the result is left alone. The change runs before this returns, so the
// lambdas can capture the args pointer itself.
template <typename Change>
void RoomChange(const SValue* args, Change change)
{
    if (CRoom* room = ArgRoom(args, 0))
        change(room);
}

// A text argument, or null when the value holds no text.
const char* ArgTextOrNull(const SValue* args, int32_t argc, int32_t i)
{
    return Arg_HasText(args, argc, i) ? Arg_Text(args, argc, i) : nullptr;
}

// The tile built-ins' background check, made before the room's.
bool TileBackgroundExists(const SValue* args)
{
    // Both tile built-ins take the background as argument 1, the room being argument 0.
    if (Background_Exists(Arg_Round(args, 1)))
        return true;
    Code_Error_ShowRuntime("Background does not exist.", false);
    return false;
}

uint32_t AlphaByte(double alpha)
{
    // NaN is replaced first, because std::clamp would let it through and converting NaN to an
    // integer is undefined. The clamp then keeps the product within 0 to 255: an alpha of 0.25
    // gives 63.75, stored as 64, and an alpha of 3 gives 255.
    double a = std::isnan(alpha) ? 0.0 : std::clamp(alpha, 0.0, 1.0);
    return static_cast<uint32_t>(std::nearbyint(a * 255.0));
}
}  // namespace

void F_RoomName(FUNCTION_ARGS)
{
    Result_String(result, Room_Name(Arg_Round(args, 0)));
}

void F_RoomExists(FUNCTION_ARGS)
{
    Result_Real(result, Room_Exists(Arg_Round(args, 0)) ? 1.0 : 0.0);
}

// ---- settings ----

void F_RoomSetWidth(FUNCTION_ARGS)
{
    RoomChange(args, [args](CRoom* r) { r->m_Width = Arg_Round(args, 1); });
}

void F_RoomSetHeight(FUNCTION_ARGS)
{
    RoomChange(args, [args](CRoom* r) { r->m_Height = Arg_Round(args, 1); });
}

void F_RoomSetCaption(FUNCTION_ARGS)
{
    RoomChange(args, [args, argc](CRoom* r) { r->SetCaption(ArgTextOrNull(args, argc, 1)); });
}

void F_RoomSetPersistent(FUNCTION_ARGS)
{
    RoomChange(args, [args](CRoom* r) { r->m_Persistent = Arg_Bool(args, 1); });
}

void F_RoomSetCode(FUNCTION_ARGS)
{
    RoomChange(args, [args, argc](CRoom* r) { r->SetCode(ArgTextOrNull(args, argc, 1)); });
}

void F_RoomSetBackgroundColor(FUNCTION_ARGS)
{
    RoomChange(args, [args](CRoom* r) {
        // The rounded value is signed and is then taken as unsigned bits, so -1 is stored as
        // 0xFFFFFFFF.
        r->m_Colour = static_cast<uint32_t>(Arg_Round(args, 1));
        r->m_ShowColour = Arg_Bool(args, 2);
    });
}

void F_RoomSetBackground(FUNCTION_ARGS)
{
    CRoom* room = ArgRoom(args, 0);
    int32_t layer = Arg_Round(args, 1);
    // The range test must come before the array is indexed, and a slot inside the range can still
    // be null. In each of these cases the call ends silently with the definition unchanged.
    if (!room || layer < 0 || layer >= ROOM_BACKGROUNDS || !room->m_Backgrounds[layer])
        return;
    SRoomBackground& b = *room->m_Backgrounds[layer];
    b.visible = Arg_Bool(args, 2);
    b.foreground = Arg_Bool(args, 3);
    b.index = Arg_Round(args, 4);
    // The position is rounded to whole units before it is stored as a float, while the speeds and
    // the alpha below keep their fractions.
    b.x = static_cast<float>(Arg_Round(args, 5));
    b.y = static_cast<float>(Arg_Round(args, 6));
    b.htiled = Arg_Bool(args, 7);
    b.vtiled = Arg_Bool(args, 8);
    b.hspeed = Arg_Float(args, 9);
    b.vspeed = Arg_Float(args, 10);
    // The built-in has no scale arguments, so both scales go back to 1 and any scale the layer had
    // before is lost.
    b.xscale = 1.0f;
    b.yscale = 1.0f;
    b.alpha = Arg_Float(args, 11);
}

void F_RoomSetView(FUNCTION_ARGS)
{
    CRoom* room = ArgRoom(args, 0);
    int32_t view = Arg_Round(args, 1);
    if (!room || view < 0 || view >= ROOM_VIEWS || !room->m_Views[view])
        return;
    SView& v = *room->m_Views[view];
    v.visible = Arg_Bool(args, 2);
    // The order of these pointers is the order of the script's arguments: xview takes argument 3,
    // yview argument 4, and so on to object, which takes argument 15. Moving an entry changes
    // which argument fills which field.
    int32_t* fields[] = {&v.xview, &v.yview,   &v.wview,   &v.hview,  &v.xport,  &v.yport, &v.wport,
                         &v.hport, &v.hborder, &v.vborder, &v.hspeed, &v.vspeed, &v.object};
    // The 13 is the number of entries in fields, so a field added there needs this bound raised as
    // well.
    for (int32_t i = 0; i < 13; ++i)
        *fields[i] = Arg_Round(args, 3 + i);
}

void F_RoomSetViewEnabled(FUNCTION_ARGS)
{
    RoomChange(args, [args](CRoom* r) { r->m_ViewsEnabled = Arg_Bool(args, 1); });
}

// ---- the table ----

void F_RoomAdd(FUNCTION_ARGS)
{
    Result_Real(result, Room_Add());
}

void F_RoomDuplicate(FUNCTION_ARGS)
{
    // Checked here so that a missing room gives its own message and Room_Duplicate is not reached.
    if (!Resource_Check(ArgRoom(args, 0), "Trying to duplicate non-existing room."))
        return;
    Result_Real(result, Room_Duplicate(Arg_Round(args, 0)));
}

void F_RoomAssign(FUNCTION_ARGS)
{
    if (!Room_Assign(Arg_Round(args, 0), Arg_Round(args, 1)))
        Code_Error_ShowRuntime("Error assigning a room.", false);
}

// ---- stored instances and tiles ----

void F_RoomInstanceAdd(FUNCTION_ARGS)
{
    // Set first, so that -1 is the answer when the room is missing; otherwise the value from
    // AddStorageInstance replaces it.
    Result_Real(result, -1.0);
    if (CRoom* room = ArgRoom(args, 0))
        Result_Real(result, room->AddStorageInstance(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3)));
}

void F_RoomInstanceClear(FUNCTION_ARGS)
{
    RoomChange(args, [](CRoom* r) { r->ClearStorageInstances(); });
}

void F_RoomTileAdd(FUNCTION_ARGS)
{
    // The -1 stays in two cases: a missing background, which also shows an error, and a missing
    // room, which is silent.
    Result_Real(result, -1.0);
    if (!TileBackgroundExists(args))
        return;
    if (CRoom* room = ArgRoom(args, 0))
        Result_Real(result, room->AddStorageTile(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3),
                                                 Arg_Round(args, 4), Arg_Round(args, 5), Arg_Round(args, 6),
                                                 Arg_Round(args, 7), Arg_Round(args, 8), 1.0f, 1.0f, 0xFFFFFFFFu));
}

// Takes the scales from arguments 9 and 10 and the alpha from 11, where F_RoomTileAdd uses fixed
// ones. The alpha byte goes above a white colour, so an alpha of 0.25 gives 0x40FFFFFF and an
// alpha of 1 gives the same 0xFFFFFFFF as F_RoomTileAdd.
void F_RoomTileAddExt(FUNCTION_ARGS)
{
    if (!TileBackgroundExists(args))
        return;
    CRoom* room = ArgRoom(args, 0);
    if (!room)
        return;
    // Kept with the stored tiles, so that the tile is there when the room
    // next starts; the answer is its position in that list.
    room->AddStorageTile(Arg_Round(args, 1), Arg_Round(args, 2), Arg_Round(args, 3), Arg_Round(args, 4),
                         Arg_Round(args, 5), Arg_Round(args, 6), Arg_Round(args, 7), Arg_Round(args, 8),
                         Arg_Float(args, 9), Arg_Float(args, 10), AlphaByte(Arg_Real(args, 11)) << 24 | 0xFFFFFFu);
    // With four tiles already stored the new one is the fifth, and the answer is 4.
    Result_Real(result, static_cast<double>(room->m_pStorage->tiles.size() - 1));
}

void F_RoomTileClear(FUNCTION_ARGS)
{
    RoomChange(args, [](CRoom* r) {
        // The tiles added by the built-ins above sit in the storage, apart from the room's other
        // tiles, so both sets have to be cleared.
        r->ClearTiles();
        r->ClearStorageTiles();
    });
}
