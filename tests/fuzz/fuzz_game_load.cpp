// Game loads over arbitrary bytes in a running game of two rooms: the input
// as a save of its own, and a valid save with the input written over part
// of it and cut at a point the input picks. A load either applies a whole
// save or changes nothing; it never crashes or leaves a block behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Buffer/IBuffer.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Save/GameSave.h"

namespace
{
int32_t g_Var = -1;

// Room 0 persistent and kept, room 1 running with instances, a tile and
// variables holding an array and a text.
void BuildGame()
{
    Run_InitGlobals();
    g_RunState.lastInstanceId = 100000;
    g_RunState.lastTileId = 10000000;
    g_RunState.runningRooms.SetLength(2);
    for (int32_t i = 0; i < 2; ++i)
    {
        CRoom* room = new CRoom();
        room->m_Persistent = i == 0;
        g_RunState.runningRooms.items[i] = room;
        Run_SetCurrentRoom(room);
        room->MakeListsRunning();
        for (int32_t n = 0; n < 2; ++n)
        {
            CInstance* inst = room->AddInstance(static_cast<float>(10 * n), 5.0f, -1);
            SValue text = SValue_MakeString("value");
            inst->variables->SetVar(g_Var, 1, &text);
            SValue_Free(&text);
        }
        STile tile{};
        tile.width = tile.height = 8;
        room->AddTile(tile);
    }
    g_RunState.currentRoomIndex = 1;
    SValue g = SValue_MakeReal(3);
    Variable_SetGlobal(g_Var, -1, &g);
}

void FreeGame()
{
    GameLoad_ClearQueue();
    Instance_SetRunningLists(nullptr, nullptr);
    Run_SetCurrentRoom(nullptr);
    g_RunState.runningRooms.SetLength(0);
    if (CVariableList* globals = Variable_GlobalList())
        globals->Clear();
}

std::vector<uint8_t> ValidSave()
{
    int32_t index = Buffer_Create(4096, eBuffer_Grow, 1);
    GameSave_ToBuffer(index);
    IBuffer* b = Buffer_Get(index);
    std::vector<uint8_t> bytes(b->m_pData, b->m_pData + b->m_Position);
    Buffer_Delete(index);
    return bytes;
}

void Load(const std::vector<uint8_t>& bytes)
{
    void* block = MEM_ALLOC(bytes.size() + 1);
    if (!bytes.empty())
        std::memcpy(block, bytes.data(), bytes.size());
    int32_t index = Buffer_CreateFromData(block, static_cast<int32_t>(bytes.size()), true);
    GameLoad_QueueBuffer(index);
    GameLoad_Perform();
    Buffer_Delete(index);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_Var < 0)
    {
        Variable_InitGlobals();
        g_Var = Code_Variable_Add("fuzz_var");
    }
    BuildGame();
    Load(std::vector<uint8_t>(data, data + size));
    FreeGame();

    BuildGame();
    std::vector<uint8_t> save = ValidSave();
    if (size >= 4 && !save.empty())
    {
        size_t at = (static_cast<size_t>(data[0]) | static_cast<size_t>(data[1]) << 8) % save.size();
        size_t cut = (static_cast<size_t>(data[2]) | static_cast<size_t>(data[3]) << 8) % (save.size() + 1);
        for (size_t i = 4; i < size && at < save.size(); ++i, ++at)
            save[at] = data[i];
        if (cut > 0)
            save.resize(cut);
        Load(save);
    }
    FreeGame();
    return 0;
}
