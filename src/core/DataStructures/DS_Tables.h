// The handle tables of the script containers, one per kind. A handle is a
// slot index; a new container takes the lowest empty slot below the count,
// else slot count (the count grows by one; full slots double, 16 at first,
// so filling a table of n costs moves in proportion to n). Destroying
// empties the slot; the count never shrinks. The empty slots below the count
// are bits of a two-level bitmap, so the lowest is found in a few words
// whatever the churn, and marking one costs two stores.
#pragma once
#include <cstdint>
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
        int32_t free = LowestEmpty();
        if (free >= 0)
            return free;
        if (m_Count == m_Capacity)
        {
            m_Capacity = m_Capacity == 0 ? 16 : m_Capacity * 2;
            m_Slots = static_cast<T**>(MEM_REALLOC(m_Slots, sizeof(T*) * static_cast<size_t>(m_Capacity)));
            for (int32_t i = m_Count; i < m_Capacity; ++i)
                m_Slots[i] = nullptr;
        }
        // Empty until the caller fills it, like any other slot below the count.
        MarkEmpty(m_Count);
        return m_Count++;
    }
    // Stores a new container at NewIndex and gives its handle.
    int32_t Add(T* item)
    {
        int32_t handle = NewIndex();
        m_Slots[handle] = item;
        MarkFilled(handle);
        return handle;
    }
    void Set(int32_t handle, T* item)
    {
        if (handle < 0 || handle >= m_Count)
            return;
        m_Slots[handle] = item;
        if (item != nullptr)
            MarkFilled(handle);
        else
            MarkEmpty(handle);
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
        MarkEmpty(handle);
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
        m_Empty = {};
        m_EmptyWords = {};
        m_Count = 0;
        m_Capacity = 0;
    }
    int32_t Count() const { return m_Count; }

private:
    // Bit i of m_Empty: slot i is below the count and empty; bit w of
    // m_EmptyWords: word w of m_Empty has a bit set.
    void MarkEmpty(int32_t i)
    {
        const size_t word = static_cast<size_t>(i) >> 6, top = word >> 6;
        if (word >= m_Empty.size())
            m_Empty.resize(word + 1, 0);
        if (top >= m_EmptyWords.size())
            m_EmptyWords.resize(top + 1, 0);
        m_Empty[word] |= uint64_t{1} << (i & 63);
        m_EmptyWords[top] |= uint64_t{1} << (word & 63);
    }
    void MarkFilled(int32_t i)
    {
        const size_t word = static_cast<size_t>(i) >> 6;
        if (word >= m_Empty.size())
            return;
        m_Empty[word] &= ~(uint64_t{1} << (i & 63));
        if (m_Empty[word] == 0)
            m_EmptyWords[word >> 6] &= ~(uint64_t{1} << (word & 63));
    }
    int32_t LowestEmpty() const
    {
        for (size_t top = 0; top < m_EmptyWords.size(); ++top)
            if (m_EmptyWords[top] != 0)
            {
                const size_t word = (top << 6) + static_cast<size_t>(__builtin_ctzll(m_EmptyWords[top]));
                return static_cast<int32_t>((word << 6) + static_cast<size_t>(__builtin_ctzll(m_Empty[word])));
            }
        return -1;
    }

    T** m_Slots = nullptr;
    int32_t m_Capacity = 0;
    int32_t m_Count = 0;
    std::vector<uint64_t> m_Empty;
    std::vector<uint64_t> m_EmptyWords;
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
