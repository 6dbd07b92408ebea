// 10,000 instances of one object: made (with their Create event), stepped
// once through the event dispatcher, destroyed (with their Destroy event)
// and removed. Each phase is measured alone and the whole cycle together.
#include <benchmark/benchmark.h>

#include "core/Memory/MemoryManager.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"

namespace
{
// Times the creating, stepping and destroying of a population of one object whose events are
// native functions in a small compiled-code table. The benchmarks share one world, made on first
// use, and each empties the active list before it returns, so the next starts with none. Phases
// that are not being measured run with the timer paused or outside the loop.
constexpr int kInstances = 10000;

void CreateEvent(CInstance* self, CInstance*)
{
    self->SetSpeed(1.0f);
}
void StepEvent(CInstance* self, CInstance*)
{
    self->SetPosition(self->x + self->hspeed, self->y + self->vspeed);
}
void DestroyEvent(CInstance*, CInstance*) {}

// The loop index in SetUpWorld picks an event type and is also passed to CCode, so this order has
// to match types there: create, step, destroy.
const SCompiledCodeEntry g_Entries[] = {
    {"gml_Object_obj_Bench_Create_0", reinterpret_cast<void*>(&CreateEvent)},
    {"gml_Object_obj_Bench_Step_0", reinterpret_cast<void*>(&StepEvent)},
    {"gml_Object_obj_Bench_Destroy_0", reinterpret_cast<void*>(&DestroyEvent)},
};
SCompiledNameRef* g_NoNames[] = {nullptr};
const SCompiledGameCode g_Game = {g_Entries, 3, g_NoNames, g_NoNames, 0, 0};

int32_t g_Object = -1;

void SetUpWorld()
{
    // The library may call a benchmark function more than once while it settles the iteration
    // count, so a valid object index means the world already exists.
    if (g_Object >= 0)
        return;
    Compiled_SetGameCode(&g_Game);
    Object_Init();
    g_RunState.newRoom = ROOM_REQUEST_NONE;
    g_RunState.lastInstanceId = 100000;
    g_Object = Object_Add();
    CObject* object = Object_Get(g_Object);
    const int32_t types[3] = {ev_create, ev_step, ev_destroy};
    for (int i = 0; i < 3; ++i)
    {
        CEvent* e = object->EnsureEvent(types[i], 0);
        e->text = MEM_STRDUP("");
        e->code = new CCode(i, false);
    }
    ObjectLists_Build();
}

void CreateAll()
{
    // Spreads the instances over rows of 640: number 1000 lands at (360, 1).
    for (int i = 0; i < kInstances; ++i)
        Command_CreateInstance(g_Object, static_cast<float>(i % 640), static_cast<float>(i / 640));
}

// The step pass as the frame loop runs it.
void StepAll()
{
    const SObjectList* list = ObjectLists_Get(ev_step, ev_step_normal);
    for (int32_t i = 0; i < list->count; ++i)
    {
        CObject* object = Object_Get(list->objects[i]);
        // Taken once per object, before the walk, so the instances in its list are all tested
        // against the same value.
        uint64_t pass = Run_TakePassValue();
        for (SLinkedListNode* node = object->m_Instances.first; node;)
        {
            // Read before the event runs, since the event could unlink this node.
            SLinkedListNode* next = node->next;
            if (node->value->IsActiveFor(pass))
                PerformInstanceEvent(node->value, node->value, ev_step, ev_step_normal);
            node = next;
        }
    }
}

void DestroyAll()
{
    // The walk reads m_pNext after the destroy command, so an instance has to stay linked until
    // Instance_RemoveMarked takes the marked ones out in one sweep.
    for (CInstance* inst = Instance_ActiveList()->first; inst; inst = inst->m_pNext)
        Command_DestroyInstance(inst);
    Instance_RemoveMarked(Instance_ActiveList());
}

void BM_CreateInstances(benchmark::State& state)
{
    SetUpWorld();
    for (auto _ : state)
    {
        CreateAll();
        state.PauseTiming();
        DestroyAll();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_CreateInstances)->Unit(benchmark::kMillisecond);

void BM_StepInstances(benchmark::State& state)
{
    SetUpWorld();
    // One population serves all iterations, so its making and removal stay outside the timed loop.
    CreateAll();
    for (auto _ : state)
        StepAll();
    DestroyAll();
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_StepInstances)->Unit(benchmark::kMillisecond);

void BM_DestroyInstances(benchmark::State& state)
{
    SetUpWorld();
    for (auto _ : state)
    {
        state.PauseTiming();
        CreateAll();
        state.ResumeTiming();
        DestroyAll();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_DestroyInstances)->Unit(benchmark::kMillisecond);

void BM_CreateStepDestroy(benchmark::State& state)
{
    SetUpWorld();
    for (auto _ : state)
    {
        CreateAll();
        StepAll();
        DestroyAll();
    }
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_CreateStepDestroy)->Unit(benchmark::kMillisecond);
}  // namespace
