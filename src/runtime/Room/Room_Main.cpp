#include "runtime/Room/Room_Main.h"

#include <cstdio>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// The room definitions of the loaded game, their names and the room order.
// Plain arrays: the static tables build them and release them at exit; a
// new run starts with none.
struct SRoomNames
{
    int32_t length = 0;
    char** items = nullptr;
};
struct SRoomOrder
{
    int32_t length = 0;
    int32_t* items = nullptr;
};
struct SRoomTables
{
    SRoomArray rooms{};
    SRoomNames names;
    SRoomOrder order;

    void Reset();
};
TLayerState<SRoomTables> g_RoomTables(EStateLayer::World, "room tables");

void Names_SetLength(int32_t n)
{
    if (n <= 0)
    {
        for (int32_t i = 0; i < g_RoomTables.names.length; ++i)
            MEM_FREE(g_RoomTables.names.items[i]);
        MEM_FREE(g_RoomTables.names.items);
        g_RoomTables.names.items = nullptr;
        g_RoomTables.names.length = 0;
        return;
    }
    int32_t old = g_RoomTables.names.length;
    g_RoomTables.names.items = static_cast<char**>(MEM_REALLOC(g_RoomTables.names.items, sizeof(char*) * static_cast<size_t>(n)));
    for (int32_t i = old; i < n; ++i)
        g_RoomTables.names.items[i] = nullptr;
    g_RoomTables.names.length = n;
}

void Order_SetLength(int32_t n)
{
    if (n <= 0)
    {
        MEM_FREE(g_RoomTables.order.items);
        g_RoomTables.order.items = nullptr;
        g_RoomTables.order.length = 0;
        return;
    }
    int32_t old = g_RoomTables.order.length;
    g_RoomTables.order.items = static_cast<int32_t*>(MEM_REALLOC(g_RoomTables.order.items, sizeof(int32_t) * static_cast<size_t>(n)));
    for (int32_t i = old; i < n; ++i)
        g_RoomTables.order.items[i] = 0;
    g_RoomTables.order.length = n;
}

// Both arrays grow by one at the index, later entries move up.
void InsertAt(int32_t index, CRoom* room, char* name)
{
    int32_t n = g_RoomTables.rooms.length;
    if (index > n)
        index = n;
    g_RoomTables.rooms.SetLength(n + 1);
    std::memmove(&g_RoomTables.rooms.items[index + 1], &g_RoomTables.rooms.items[index], sizeof(CRoom*) * static_cast<size_t>(n - index));
    g_RoomTables.rooms.items[index] = room;
    int32_t m = g_RoomTables.names.length;
    if (m < index)
        Names_SetLength(index), m = index;
    Names_SetLength(m + 1);
    std::memmove(&g_RoomTables.names.items[index + 1], &g_RoomTables.names.items[index], sizeof(char*) * static_cast<size_t>(m - index));
    g_RoomTables.names.items[index] = name;
}

char* NewRoomName(int32_t number)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "__newroom%d", number);
    return MEM_STRDUP(buffer);
}
}  // namespace

void Room_Init()
{
    // Empty before the game data is read; a table left from an earlier
    // load is deleted rather than dropped, so nothing leaks.
    g_RoomTables.rooms.SetLength(0);
    Names_SetLength(0);
    Order_SetLength(0);
}

void Room_SetTableLength(int32_t n)
{
    g_RoomTables.rooms.SetLength(n);
    Names_SetLength(n);
}

void Room_SetDefinition(int32_t index, CRoom* room, const char* name)
{
    if (index < 0 || index >= g_RoomTables.rooms.length)
        return;
    delete g_RoomTables.rooms.items[index];
    g_RoomTables.rooms.items[index] = room;
    MEM_FREE(g_RoomTables.names.items[index]);
    g_RoomTables.names.items[index] = name ? MEM_STRDUP(name) : nullptr;
}

bool Room_LoadOrder(const int32_t* indices, int32_t count)
{
    Order_SetLength(count);
    for (int32_t i = 0; i < count; ++i)
        g_RoomTables.order.items[i] = indices[i];
    return true;
}

bool Room_Prepare()
{
    return true;
}

int32_t Room_Number()
{
    return g_RoomTables.rooms.length;
}

bool Room_Exists(int32_t index)
{
    return g_RoomTables.rooms.Get(index) != nullptr;
}

CRoom* Room_Data(int32_t index)
{
    return g_RoomTables.rooms.Get(index);
}

const char* Room_Name(int32_t index)
{
    if (index < 0 || index >= g_RoomTables.rooms.length || g_RoomTables.rooms.items[index] == nullptr || index >= g_RoomTables.names.length ||
        g_RoomTables.names.items[index] == nullptr)
        return "<undefined>";
    return g_RoomTables.names.items[index];
}

int32_t Room_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < g_RoomTables.rooms.length && i < g_RoomTables.names.length; ++i)
        if (g_RoomTables.rooms.items[i] != nullptr && g_RoomTables.names.items[i] != nullptr && std::strcmp(g_RoomTables.names.items[i], name) == 0)
            return i;
    return -1;
}

// A game without rooms never reaches game start; answer -1 rather than read
// past the empty order.
int32_t Room_First()
{
    return g_RoomTables.order.length > 0 ? g_RoomTables.order.items[0] : -1;
}

int32_t Room_Last()
{
    return g_RoomTables.order.length > 0 ? g_RoomTables.order.items[g_RoomTables.order.length - 1] : -1;
}

int32_t Room_Previous(int32_t room)
{
    if (g_RoomTables.order.length < 2)
        return -1;
    for (int32_t i = 1; i < g_RoomTables.order.length; ++i)
        if (g_RoomTables.order.items[i] == room)
            return g_RoomTables.order.items[i - 1];
    return -1;
}

int32_t Room_Next(int32_t room)
{
    if (g_RoomTables.order.length < 2)
        return -1;
    for (int32_t i = g_RoomTables.order.length - 2; i >= 0; --i)
        if (g_RoomTables.order.items[i] == room)
            return g_RoomTables.order.items[i + 1];
    return -1;
}

int32_t Room_OrderLength()
{
    return g_RoomTables.order.length;
}

int32_t Room_OrderEntry(int32_t position)
{
    return (position >= 0 && position < g_RoomTables.order.length) ? g_RoomTables.order.items[position] : -1;
}

int32_t Room_Add()
{
    int32_t index = g_RoomTables.names.length;
    CRoom* room = new CRoom();
    room->CreateStorage();
    InsertAt(index, room, NewRoomName(index));
    room->SetName(g_RoomTables.names.items[index]);
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = g_RoomTables.rooms.Get(index);
    if (source == nullptr)
        return -1;
    int32_t newIndex = g_RoomTables.rooms.length;
    CRoom* room = new CRoom();
    InsertAt(newIndex, room, NewRoomName(newIndex));
    room->Assign(source, false);
    room->SetName(g_RoomTables.names.items[newIndex]);
    return newIndex;
}

bool Room_Assign(int32_t target, int32_t source)
{
    CRoom* from = g_RoomTables.rooms.Get(source);
    if (from == nullptr || g_RoomTables.rooms.Get(target) == nullptr)
        return false;
    // Definitions hold no instances: the copy shares the source's storage
    // record, and the instances are built from it when the room starts.
    // Building them here would register a second set of ids in the id hash.
    CRoom* room = new CRoom();
    room->Assign(from, false);
    room->SetName(g_RoomTables.rooms.items[target]->Name());
    // The old definition goes; running rooms are separate copies.
    delete g_RoomTables.rooms.items[target];
    g_RoomTables.rooms.items[target] = room;
    return true;
}

int32_t Room_AppendDefinition(CRoom* room, const char* name)
{
    int32_t index = g_RoomTables.rooms.length;
    InsertAt(index, room, name ? MEM_STRDUP(name) : nullptr);
    if (room && name)
        room->SetName(name);
    return index;
}

void Room_Free()
{
    Run_SetCurrentRoom(nullptr);
    g_RoomTables.rooms.SetLength(0);
    Names_SetLength(0);
    Order_SetLength(0);
}

void SRoomTables::Reset()
{
    rooms.SetLength(0);
    Names_SetLength(0);
    Order_SetLength(0);
}

void Room_Table_Construct()
{
    g_RoomTables.rooms.length = 0;
    g_RoomTables.rooms.items = nullptr;
}
void Room_Table_Release()
{
    // The instance-id hash is gone by now, which is safe: definitions never
    // hold instances (running rooms are separate copies), so deleting them
    // touches only their own records.
    g_RoomTables.rooms.SetLength(0);
}
void Room_Names_Construct()
{
    g_RoomTables.names.length = 0;
    g_RoomTables.names.items = nullptr;
}
void Room_Names_Release()
{
    Names_SetLength(0);
}
void Room_Order_Construct()
{
    g_RoomTables.order.length = 0;
    g_RoomTables.order.items = nullptr;
}
void Room_Order_Release()
{
    Order_SetLength(0);
}
