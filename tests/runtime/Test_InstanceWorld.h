// A small world for the object, instance and event tests: objects made in
// code, native events that call test lambdas, sprites of a given size, and the module's
// own running lists.
#pragma once
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "SpriteTableSupport.h"

namespace testworld
{
using Handler = std::function<void(CInstance* self, CInstance* other)>;
constexpr int kHandlerCount = 16;
inline Handler g_Handlers[kHandlerCount];
inline std::map<int32_t, SInstanceSpriteInfo> g_Sprites;

template <int N>
void Native(CInstance* self, CInstance* other)
{
    if (g_Handlers[N])
        g_Handlers[N](self, other);
}

template <int... N>
constexpr std::array<SCompiledCodeEntry, sizeof...(N)> MakeEntries(std::integer_sequence<int, N...>)
{
    return {SCompiledCodeEntry{"gml_Test", reinterpret_cast<void*>(&Native<N>)}...};
}
inline const auto g_Entries = MakeEntries(std::make_integer_sequence<int, kHandlerCount>{});
inline SCompiledNameRef* g_NoNames[] = {nullptr};
inline const SCompiledGameCode g_Game = {g_Entries.data(), kHandlerCount, g_NoNames, g_NoNames, 0, 0};

// A sprite of w x h pixels with its origin at (ox, oy) and a full box, in
// the real sprite table beside those added before.
inline void AddSprite(int32_t index, int32_t w, int32_t h, int32_t ox = 0, int32_t oy = 0)
{
    g_Sprites[index] = SInstanceSpriteInfo{0, 0, w - 1, h - 1, ox, oy, w, h, 1, false};
    testsupport::LoadSprites(g_Sprites);
}

class World : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        Event_SetCurrent(0, 0, -1);
        Compiled_SetGameCode(&g_Game);
        Object_Init();
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        g_RunState.lastInstanceId = 100000;
        Instance_SetRunningLists(nullptr, nullptr);
        g_Sprites.clear();
        for (Handler& h : g_Handlers)
            h = nullptr;
        m_NextHandler = 0;
    }

    void TearDown() override
    {
        Instance_DeleteList(Instance_ActiveList());
        Instance_DeleteList(Instance_DeactivatedList());
        Run_ClearDeferredChanges();
        Instance_Activations()->count = 0;
        ObjectLists_Free();
        Object_Free();
        if (!g_Sprites.empty())
            Sprite_Free();
        Compiled_SetGameCode(nullptr);
        for (Handler& h : g_Handlers)
            h = nullptr;
        g_RunState.newRoom = 0;
        Code_Error_Reset();
    }

    // A new object; parent -1 for none.
    int32_t MakeObject(int32_t parent = -1, int32_t sprite = -1, int32_t depth = 0)
    {
        int32_t index = Object_Add();
        CObject* o = Object_Get(index);
        o->m_ParentIndex = parent;
        o->m_SpriteIndex = sprite;
        o->m_Depth = depth;
        Object_LinkParents();
        return index;
    }

    // Gives the object the event (type, number) running the handler.
    void On(int32_t object, int32_t type, int32_t number, Handler handler)
    {
        int32_t slot = m_NextHandler++;
        ASSERT_LT(slot, kHandlerCount);
        g_Handlers[slot] = std::move(handler);
        CEvent* e = Object_Get(object)->EnsureEvent(type, number);
        e->text = MEM_STRDUP("");
        e->code = new CCode(slot, false);
    }

    // A step pass as the frame loop runs it: the objects of the step list,
    // each object's own instances, skipping those made during the pass.
    void StepPass(int32_t subtype = ev_step_normal)
    {
        const SObjectList* list = ObjectLists_Get(ev_step, subtype);
        for (int32_t i = 0; i < list->count; ++i)
        {
            CObject* object = Object_Get(list->objects[i]);
            if (!object)
                continue;
            uint64_t pass = Run_TakePassValue();
            for (SLinkedListNode* node = object->m_Instances.first; node;)
            {
                SLinkedListNode* next = node->next;
                if (node->value != nullptr && node->value->IsActiveFor(pass))
                    PerformInstanceEvent(node->value, node->value, ev_step, subtype);
                node = next;
            }
        }
    }

    static std::vector<int32_t> ActiveIds()
    {
        std::vector<int32_t> ids;
        for (CInstance* i = Instance_ActiveList()->first; i; i = i->m_pNext)
            ids.push_back(i->id);
        return ids;
    }

    static std::vector<int32_t> ListIds(const SLinkedList& list)
    {
        std::vector<int32_t> ids;
        for (SLinkedListNode* n = list.first; n; n = n->next)
            ids.push_back(n->value->id);
        return ids;
    }

    int m_NextHandler = 0;
};
}  // namespace testworld
