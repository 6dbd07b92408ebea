#include "runtime/Room/Room_Main.h"

#include <cstdio>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// Plain globals: the static tables build and release them in their order.
SRoomArray g_Rooms;
struct
{
    int32_t length;
    char** items;
} g_Names;
struct
{
    int32_t length;
    int32_t* items;
} g_Order;

void Names_SetLength(int32_t n)
{
    if (n <= 0)
    {
        for (int32_t i = 0; i < g_Names.length; ++i)
            MEM_FREE(g_Names.items[i]);
        MEM_FREE(g_Names.items);
        g_Names.items = nullptr;
        g_Names.length = 0;
        return;
    }
    int32_t old = g_Names.length;
    g_Names.items = static_cast<char**>(MEM_REALLOC(g_Names.items, sizeof(char*) * static_cast<size_t>(n)));
    for (int32_t i = old; i < n; ++i)
        g_Names.items[i] = nullptr;
    g_Names.length = n;
}

void Order_SetLength(int32_t n)
{
    if (n <= 0)
    {
        MEM_FREE(g_Order.items);
        g_Order.items = nullptr;
        g_Order.length = 0;
        return;
    }
    int32_t old = g_Order.length;
    g_Order.items = static_cast<int32_t*>(MEM_REALLOC(g_Order.items, sizeof(int32_t) * static_cast<size_t>(n)));
    for (int32_t i = old; i < n; ++i)
        g_Order.items[i] = 0;
    g_Order.length = n;
}

// Both arrays grow by one at the index, later entries move up.
void InsertAt(int32_t index, CRoom* room, char* name)
{
    int32_t n = g_Rooms.length;
    if (index > n)
        index = n;
    g_Rooms.SetLength(n + 1);
    std::memmove(&g_Rooms.items[index + 1], &g_Rooms.items[index], sizeof(CRoom*) * static_cast<size_t>(n - index));
    g_Rooms.items[index] = room;
    int32_t m = g_Names.length;
    if (m < index)
        Names_SetLength(index), m = index;
    Names_SetLength(m + 1);
    std::memmove(&g_Names.items[index + 1], &g_Names.items[index], sizeof(char*) * static_cast<size_t>(m - index));
    g_Names.items[index] = name;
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
    g_Rooms.SetLength(0);
    Names_SetLength(0);
    Order_SetLength(0);
}

void Room_SetTableLength(int32_t n)
{
    g_Rooms.SetLength(n);
    Names_SetLength(n);
}

void Room_SetDefinition(int32_t index, CRoom* room, const char* name)
{
    if (index < 0 || index >= g_Rooms.length)
        return;
    delete g_Rooms.items[index];
    g_Rooms.items[index] = room;
    MEM_FREE(g_Names.items[index]);
    g_Names.items[index] = name ? MEM_STRDUP(name) : nullptr;
}

bool Room_LoadOrder(const int32_t* indices, int32_t count)
{
    Order_SetLength(count);
    for (int32_t i = 0; i < count; ++i)
        g_Order.items[i] = indices[i];
    return true;
}

bool Room_Prepare()
{
    return true;
}

int32_t Room_Number()
{
    return g_Rooms.length;
}

bool Room_Exists(int32_t index)
{
    return g_Rooms.Get(index) != nullptr;
}

CRoom* Room_Data(int32_t index)
{
    return g_Rooms.Get(index);
}

const char* Room_Name(int32_t index)
{
    if (index < 0 || index >= g_Rooms.length || g_Rooms.items[index] == nullptr || index >= g_Names.length ||
        g_Names.items[index] == nullptr)
        return "<undefined>";
    return g_Names.items[index];
}

int32_t Room_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    for (int32_t i = 0; i < g_Rooms.length && i < g_Names.length; ++i)
        if (g_Rooms.items[i] != nullptr && g_Names.items[i] != nullptr && std::strcmp(g_Names.items[i], name) == 0)
            return i;
    return -1;
}

// A game without rooms never reaches game start; answer -1 rather than read
// past the empty order.
int32_t Room_First()
{
    return g_Order.length > 0 ? g_Order.items[0] : -1;
}

int32_t Room_Last()
{
    return g_Order.length > 0 ? g_Order.items[g_Order.length - 1] : -1;
}

int32_t Room_Previous(int32_t room)
{
    if (g_Order.length < 2)
        return -1;
    for (int32_t i = 1; i < g_Order.length; ++i)
        if (g_Order.items[i] == room)
            return g_Order.items[i - 1];
    return -1;
}

int32_t Room_Next(int32_t room)
{
    if (g_Order.length < 2)
        return -1;
    for (int32_t i = g_Order.length - 2; i >= 0; --i)
        if (g_Order.items[i] == room)
            return g_Order.items[i + 1];
    return -1;
}

int32_t Room_OrderLength()
{
    return g_Order.length;
}

int32_t Room_OrderEntry(int32_t position)
{
    return (position >= 0 && position < g_Order.length) ? g_Order.items[position] : -1;
}

int32_t Room_Add()
{
    int32_t index = g_Names.length;
    CRoom* room = new CRoom();
    room->CreateStorage();
    InsertAt(index, room, NewRoomName(index));
    room->SetName(g_Names.items[index]);
    return index;
}

int32_t Room_Duplicate(int32_t index)
{
    CRoom* source = g_Rooms.Get(index);
    if (source == nullptr)
        return -1;
    int32_t newIndex = g_Rooms.length;
    CRoom* room = new CRoom();
    InsertAt(newIndex, room, NewRoomName(newIndex));
    room->Assign(source, false);
    room->SetName(g_Names.items[newIndex]);
    return newIndex;
}

bool Room_Assign(int32_t target, int32_t source)
{
    CRoom* from = g_Rooms.Get(source);
    if (from == nullptr || g_Rooms.Get(target) == nullptr)
        return false;
    // Definitions hold no instances: the copy shares the source's storage
    // record, and the instances are built from it when the room starts.
    // Building them here would register a second set of ids in the id hash.
    CRoom* room = new CRoom();
    room->Assign(from, false);
    room->SetName(g_Rooms.items[target]->Name());
    // The old definition goes; running rooms are separate copies.
    delete g_Rooms.items[target];
    g_Rooms.items[target] = room;
    return true;
}

int32_t Room_AppendDefinition(CRoom* room, const char* name)
{
    int32_t index = g_Rooms.length;
    InsertAt(index, room, name ? MEM_STRDUP(name) : nullptr);
    if (room && name)
        room->SetName(name);
    return index;
}

void Room_Free()
{
    Run_SetCurrentRoom(nullptr);
    g_Rooms.SetLength(0);
    Names_SetLength(0);
    Order_SetLength(0);
}

void Room_Table_Construct()
{
    g_Rooms.length = 0;
    g_Rooms.items = nullptr;
}
void Room_Table_Release()
{
    // The instance-id hash is gone by now, which is safe: definitions never
    // hold instances (running rooms are separate copies), so deleting them
    // touches only their own records.
    g_Rooms.SetLength(0);
}
void Room_Names_Construct()
{
    g_Names.length = 0;
    g_Names.items = nullptr;
}
void Room_Names_Release()
{
    Names_SetLength(0);
}
void Room_Order_Construct()
{
    g_Order.length = 0;
    g_Order.items = nullptr;
}
void Room_Order_Release()
{
    Order_SetLength(0);
}
