// A room whose instance list holds 200,000 instances of one object: the
// room is built (instances made, entered in the id table and the room
// list, Create, Game Start and Room Start dispatched) and then the game is
// ended (Room End, Game End, every instance deleted). Each phase stays
// linear in the number of instances.
#include <benchmark/benchmark.h>

#include <memory>

#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Room/Room_Storage.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"

namespace
{
int32_t g_Room = -1;

void SetUpGame(int32_t instances)
{
    Run_InitGlobals();
    Run_SetHeadless(true);
    Object_Init();
    Room_Init();
    int32_t object = Object_Add();
    auto storage = std::make_shared<SRoomStorage>();
    storage->name = "room_crowd";
    storage->instances.resize(static_cast<size_t>(instances));
    for (int32_t i = 0; i < instances; ++i)
    {
        SRoomInstance& r = storage->instances[static_cast<size_t>(i)];
        r.x = i % 640;
        r.y = i / 640;
        r.objectIndex = object;
        r.id = 100001 + i;
    }
    auto* room = new CRoom();
    room->LoadFromStorage(storage, 8);
    g_Room = Room_AppendDefinition(room, "room_crowd");
    g_RunState.lastInstanceId = 100000 + instances;
    ObjectLists_Build();
}

void BM_StartAndEndRoom(benchmark::State& state)
{
    const auto instances = static_cast<int32_t>(state.range(0));
    SetUpGame(instances);
    for (auto _ : state)
    {
        Run_StartRoom(g_Room, true);
        benchmark::DoNotOptimize(Instance_ActiveList()->count);
        Run_EndGame();
    }
    Room_Free();
    Object_Free();
    state.SetItemsProcessed(state.iterations() * instances);
}
BENCHMARK(BM_StartAndEndRoom)->Arg(20000)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
}  // namespace
