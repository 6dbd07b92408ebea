// The handle tables of the script containers, one per kind. A handle is a
// slot index; a new container takes the lowest empty slot below the count,
// else slot count (the count grows by one, the slots by 16 when full).
// Destroying empties the slot; the count never shrinks. The emptied slots
// wait in a min-heap, so the lowest one is found without a walk.
#pragma once
#include <cstdint>
#include <functional>
#include <queue>
#include <vector>

#include "core/DataStructures/DS_Common.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Value/SValue.h"

template <typename T>
class CDS_HandleTable
{
public:
    CDS_HandleTable() = default;
    CDS_HandleTable(const CDS_HandleTable&) = delete;
    CDS_HandleTable& operator=(const CDS_HandleTable&) = delete;

    // The slot a new container should take; the caller stores it with Set.
    int32_t NewIndex()
    {
        // A slot filled again since it was emptied leaves the heap here.
        while (!m_Free.empty())
        {
            int32_t i = m_Free.top();
            if (i < m_Count && m_Slots[i] == nullptr)
                return i;
            m_Free.pop();
        }
        if (m_Count == m_Capacity)
        {
            m_Capacity += 16;
            m_Slots = static_cast<T**>(MEM_REALLOC(m_Slots, sizeof(T*) * static_cast<size_t>(m_Capacity)));
            for (int32_t i = m_Count; i < m_Capacity; ++i)
                m_Slots[i] = nullptr;
        }
        // Empty until the caller fills it, like any other slot below the count.
        m_Free.push(m_Count);
        return m_Count++;
    }
    // Stores a new container at NewIndex and gives its handle.
    int32_t Add(T* item)
    {
        int32_t handle = NewIndex();
        m_Slots[handle] = item;
        return handle;
    }
    void Set(int32_t handle, T* item)
    {
        if (handle >= 0 && handle < m_Count)
            m_Slots[handle] = item;
    }
    // The container of a valid handle, else null.
    T* Get(int32_t handle) const
    {
        return (handle >= 0 && handle < m_Count) ? m_Slots[handle] : nullptr;
    }
    bool IsValid(int32_t handle) const { return Get(handle) != nullptr; }
    // Empties the slot first, so a container reached again while it is
    // being destroyed counts as gone.
    bool Destroy(int32_t handle)
    {
        T* item = Get(handle);
        if (item == nullptr)
            return false;
        m_Slots[handle] = nullptr;
        m_Free.push(handle);
        delete item;
        return true;
    }
    // Destroys every container and forgets the slots.
    void DestroyAll()
    {
        for (int32_t i = 0; i < m_Count; ++i)
            Destroy(i);
        MEM_FREE(m_Slots);
        m_Slots = nullptr;
        m_Free = {};
        m_Count = 0;
        m_Capacity = 0;
    }
    int32_t Count() const { return m_Count; }

private:
    T** m_Slots = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<int32_t>> m_Free;
};

class CDS_Stack;
class CDS_Queue;
class CDS_List;
class CDS_Priority;
class CDS_Map;
class CDS_Grid;

// A run's containers and the precision their comparisons use.
struct SDataStructureState
{
    CDS_HandleTable<CDS_Stack> stacks;
    CDS_HandleTable<CDS_Queue> queues;
    CDS_HandleTable<CDS_List> lists;
    CDS_HandleTable<CDS_Priority> priorities;
    CDS_HandleTable<CDS_Map> maps;
    CDS_HandleTable<CDS_Grid> grids;
    double precision = 1e-08;
    // Emptied first slot arrays waiting for reuse (DS_FreeSlots). A plain
    // array, so that what waits here at exit is still held, not dropped with
    // a vector's storage.
    SValue* spareSlots[DS_SPARE_MOST] = {};
    size_t spareCount = 0;
    void Reset();
};
extern TLayerState<SDataStructureState> g_DataStructures;

// Names of the state's tables, bound when the program is linked: a look-up
// reads no pointer to the table first.
inline constexpr CDS_HandleTable<CDS_Stack>& DS_StackTable = g_DataStructures.stacks;
inline constexpr CDS_HandleTable<CDS_Queue>& DS_QueueTable = g_DataStructures.queues;
inline constexpr CDS_HandleTable<CDS_List>& DS_ListTable = g_DataStructures.lists;
inline constexpr CDS_HandleTable<CDS_Priority>& DS_PriorityTable = g_DataStructures.priorities;
inline constexpr CDS_HandleTable<CDS_Map>& DS_MapTable = g_DataStructures.maps;
inline constexpr CDS_HandleTable<CDS_Grid>& DS_GridTable = g_DataStructures.grids;

int32_t DS_ListNewIndex();
int32_t DS_MapNewIndex();
// Destroys every container of the six tables (end of the run, tests).
void DS_DestroyAllTables();
