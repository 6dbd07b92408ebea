// Reading the ROOM chunk: each record is parsed through the container view
// into a storage record, every offset and count checked first.
#include <cstdio>

#include "core/Console/Console.h"
#include "runtime/GameData/GameData.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Room/Room_Storage.h"

namespace
{
// Each size is the end of the last field that Room_ParseRecord reads from such a record, so the
// one bounds check covers them all: a tile's colour at 44 plus 4 bytes gives 48. Reading a further
// field means raising the size too.
constexpr uint32_t ROOM_RECORD_SIZE = 88;
constexpr uint32_t BACKGROUND_RECORD_SIZE = 40;
constexpr uint32_t VIEW_RECORD_SIZE = 56;
constexpr uint32_t INSTANCE_RECORD_SIZE = 36;
constexpr uint32_t TILE_RECORD_SIZE = 48;

// A list inside a room record; offset 0 means the record has none.
bool ReadList(CGameDataView& view, uint32_t offset, uint32_t recordSize, const char* what, SGameDataList* out,
              bool* present)
{
    *present = offset != 0;
    *out = SGameDataList();
    // The list is already empty here, so the caller's loop runs zero times and this counts as
    // success.
    if (offset == 0)
        return true;
    *out = view.List(offset, 0, what);
    if (view.Failed())
        return false;
    for (uint32_t i = 0; i < out->count; ++i)
    {
        uint32_t at = out->At(i);
        // A zero entry is an empty slot and passes the check; the loops in Room_ParseRecord must
        // test for it before reading.
        if (at != 0 && !view.Contains(at, recordSize))
            return view.Fail("%s record %u at %u runs past the end of the container", what, i, at);
    }
    return true;
}
}  // namespace

// Offsets stored in a record are positions in the container, not distances from the record, so
// they go to the view unchanged.
std::shared_ptr<SRoomStorage> Room_ParseRecord(CGameDataView& view, uint32_t at, int32_t formatVersion)
{
    if (!view.Contains(at, ROOM_RECORD_SIZE))
    {
        view.Fail("room record at %u runs past the end of the container", at);
        return nullptr;
    }
    auto s = std::make_shared<SRoomStorage>();
    const char* name = view.Text(view.U32(at + 0), "room name");
    const char* caption = view.Text(view.U32(at + 4), "room caption");
    // A std::string must not be built from a null pointer, so missing text becomes an empty
    // string.
    s->name = name ? name : "";
    s->caption = caption ? caption : "";
    s->width = view.I32(at + 8);
    s->height = view.I32(at + 12);
    s->speed = view.I32(at + 16);
    s->persistent = view.I32(at + 20);
    s->colour = view.U32(at + 24);
    s->showColour = view.I32(at + 28);
    s->creationCode = view.I32(at + 32);
    s->viewsEnabled = view.I32(at + 36);
    uint32_t backgrounds = view.U32(at + 40);
    uint32_t views = view.U32(at + 44);
    uint32_t instances = view.U32(at + 48);
    uint32_t tiles = view.U32(at + 52);
    if (formatVersion >= 6)
    {
        s->physicsWorld = view.I32(at + 56);
        s->gravityX = view.F32(at + 76);
        s->gravityY = view.F32(at + 80);
        s->pixelsToMetres = view.F32(at + 84);
    }
    // The reads above return plain values and leave any failure in the view, so it is tested once
    // here, before the list offsets are used.
    if (view.Failed())
        return nullptr;

    // Both variables serve all four lists in turn; ReadList overwrites them on every call.
    SGameDataList list;
    bool present = false;
    if (!ReadList(view, backgrounds, BACKGROUND_RECORD_SIZE, "room background", &list, &present))
        return nullptr;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        SRoomStorageBackground b;
        // An empty slot still adds a default background, so a background's position in the vector
        // stays equal to its slot number.
        if (uint32_t r = list.At(i))
        {
            b.visible = view.I32(r + 0);
            b.foreground = view.I32(r + 4);
            b.index = view.I32(r + 8);
            b.x = view.I32(r + 12);
            b.y = view.I32(r + 16);
            b.htiled = view.I32(r + 20);
            b.vtiled = view.I32(r + 24);
            b.hspeed = view.I32(r + 28);
            b.vspeed = view.I32(r + 32);
            b.stretch = view.I32(r + 36);
        }
        s->backgrounds.push_back(b);
    }
    if (!ReadList(view, views, VIEW_RECORD_SIZE, "room view", &list, &present))
        return nullptr;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        SRoomStorageView v;
        if (uint32_t r = list.At(i))
        {
            int32_t w[14];
            for (uint32_t k = 0; k < 14; ++k)
                w[k] = view.I32(r + 4 * k);
            // The values are matched by position, so the order of the fields in SRoomStorageView
            // has to stay the order of the record.
            v = SRoomStorageView{w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9], w[10], w[11], w[12], w[13]};
        }
        s->views.push_back(v);
    }
    if (!ReadList(view, instances, INSTANCE_RECORD_SIZE, "room instance", &list, &present))
        return nullptr;
    // This tells a record without a list from one whose list has no entries; the vector is empty
    // in both cases.
    s->hasInstanceList = present;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t r = list.At(i);
        // Unlike backgrounds and views, empty entries are dropped and later ones move up: entries
        // A, 0, B end with B at position 1.
        if (r == 0)
            continue;
        SRoomInstance inst;
        inst.x = view.I32(r + 0);
        inst.y = view.I32(r + 4);
        inst.objectIndex = view.I32(r + 8);
        inst.id = view.I32(r + 12);
        inst.codeIndex = view.I32(r + 16);
        inst.xscale = view.F32(r + 20);
        inst.yscale = view.F32(r + 24);
        inst.colour = view.U32(r + 28);
        inst.rotation = view.F32(r + 32);
        s->instances.push_back(inst);
    }
    if (!ReadList(view, tiles, TILE_RECORD_SIZE, "room tile", &list, &present))
        return nullptr;
    s->hasTileList = present;
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t r = list.At(i);
        if (r == 0)
            continue;
        SRoomTile t;
        t.x = view.I32(r + 0);
        t.y = view.I32(r + 4);
        t.background = view.I32(r + 8);
        t.left = view.I32(r + 12);
        t.top = view.I32(r + 16);
        t.width = view.I32(r + 20);
        t.height = view.I32(r + 24);
        t.depth = view.I32(r + 28);
        t.id = view.I32(r + 32);
        t.xscale = view.F32(r + 36);
        t.yscale = view.F32(r + 40);
        t.colour = view.U32(r + 44);
        s->tiles.push_back(t);
    }
    // A failed read inside the loops does not stop them, so this last test keeps a partly wrong
    // record from reaching the caller.
    if (view.Failed())
        return nullptr;
    return s;
}

bool Room_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk ROOM");
    // The end is summed in 64 bits because a 32-bit sum could wrap round to a small number.
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "room list");
    if (view.Failed())
    {
        DebugConsole->Output("Room_Load: %s\n", view.Error().c_str());
        return false;
    }
    int32_t version = GameData_FormatVersion();
    // The table is sized first because Room_SetDefinition ignores an index outside it.
    Room_SetTableLength(static_cast<int32_t>(list.count));
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t at = list.At(i);
        // An empty slot is passed over without shifting the rooms after it, as the list position
        // is the room index.
        if (at == 0)
            continue;
        std::shared_ptr<SRoomStorage> storage = Room_ParseRecord(view, at, version);
        if (!storage)
        {
            // Loading stops at the first broken record; rooms already set stay in the table.
            DebugConsole->Output("Room_Load: room %u: %s\n", i, view.Error().c_str());
            return false;
        }
        CRoom* room = new CRoom();
        room->LoadFromStorage(storage, version);
        // The table takes over the room and deletes it when the slot is replaced, while the name
        // is copied.
        Room_SetDefinition(static_cast<int32_t>(i), room, storage->name.c_str());
    }
    return true;
}
