/*
 * Keeps the table of timelines and the moments of each one. TimeLine_Load fills the table from the
 * chunk, TimeLine_Prepare then compiles the events, and the lookups serve whoever runs the
 * moments. A timeline's index is its place in the chunk's list, so empty and deleted slots stay in
 * the table as null. Within a timeline, times and events are parallel lists in strictly ascending
 * time, which the moment searches depend on.
 */
#include "runtime/Timeline/Timeline.h"
#include "core/State/State.h"

#include <cmath>
#include <memory>

#include "core/Console/Console.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/Object/CObject.h"

namespace
{
// Both lists have the same length and share the index. A null item marks an empty slot, whose name
// is empty too.
struct STimeLineTable
{
    std::vector<std::unique_ptr<CTimeLine>> items;
    std::vector<std::string> names;
};
TLayerState<STimeLineTable> g_TimeLines(EStateLayer::World, "timelines");

constexpr uint32_t kMomentBytes = 8;

}  // namespace

CEvent* TimeLine_MomentEvent(int32_t timeline, int32_t moment, int32_t* time)
{
    CTimeLine* t = TimeLine_Data(timeline);
    if (t == nullptr || moment < 0 || moment >= t->GetCount())
        return nullptr;
    // The time is optional, and it is left untouched when the moment does not exist.
    if (time)
        *time = t->GetTime(moment);
    return t->GetEvent(moment);
}

CTimeLine::CTimeLine() = default;

CTimeLine::~CTimeLine()
{
    Clear();
}

// Deletes the events this timeline owns. Both lists are emptied together, since one index must
// name the same moment in each.
void CTimeLine::Clear()
{
    for (CEvent* e : m_Events)
        delete e;
    m_Events.clear();
    m_Times.clear();
}

bool CTimeLine::LoadFromChunk(CGameDataView& view, uint32_t record)
{
    Clear();
    // The record holds the name offset at 0, the moment count at 4 and the moments from 8 on.
    // TimeLine_Load reads the name.
    int32_t count = view.I32(static_cast<uint64_t>(record) + 4, "moment count");
    if (view.Failed())
        return false;
    const uint64_t first = static_cast<uint64_t>(record) + 8;
    // The whole run of moments is checked before the loop, in 64 bits so that a large count cannot
    // wrap.
    if (count < 0 || !view.Contains(first, static_cast<uint64_t>(count) * kMomentBytes))
        return view.Fail("timeline moment count %d runs past the data", count);
    for (int32_t i = 0; i < count; ++i)
    {
        // Each moment takes 8 bytes, a time and then an event offset: moment 2 has its time at
        // record + 24 and its offset at record + 28.
        const uint64_t at = first + static_cast<uint64_t>(i) * kMomentBytes;
        int32_t time = view.I32(at, "moment time");
        uint32_t eventRecord = view.U32(at + 4, "moment event");
        if (view.Failed())
            return false;
        // The moment searches rely on the order.
        if (!m_Times.empty() && time <= m_Times.back())
            return view.Fail("timeline moment %d at step %d does not come after step %d", i, time, m_Times.back());
        // Held by the unique_ptr until it has loaded, so a failed event is freed here. After
        // release, Clear deletes it. Moments read before a failure stay in the lists and go with
        // the timeline.
        auto event = std::make_unique<CEvent>();
        if (!event->LoadFromChunk(view, eventRecord + 4u))
            return false;
        m_Times.push_back(time);
        m_Events.push_back(event.release());
    }
    return true;
}

bool CTimeLine::Compile()
{
    for (size_t i = 0; i < m_Events.size(); ++i)
    {
        // The event being compiled is named by type and time. The object number is passed on
        // unchanged, because TimeLine_Prepare has put the timeline's index there.
        Event_SetCurrent(EVENT_TIMELINE_MOMENT, m_Times[i], Event_CurrentObject());
        if (!m_Events[i]->Compile())
            return false;
    }
    return true;
}

int32_t CTimeLine::GetTime(int32_t n) const
{
    return n >= 0 && n < GetCount() ? m_Times[static_cast<size_t>(n)] : 0;
}

CEvent* CTimeLine::GetEvent(int32_t n) const
{
    return n >= 0 && n < GetCount() ? m_Events[static_cast<size_t>(n)] : nullptr;
}

int32_t CTimeLine::FindMomentAtOrAfter(double t) const
{
    if (m_Times.empty())
        return 0;
    // This test also makes the loop below stop inside the list. For times 10, 20, 30, t = 15 and t
    // = 20 both give 1, and t = 31 gives 3.
    if (t > m_Times.back())
        return GetCount();
    int32_t i = 0;
    while (t > m_Times[static_cast<size_t>(i)])
        ++i;
    return i;
}

int32_t CTimeLine::FindMomentBefore(double t) const
{
    // Guarantees that the backward loop meets a time that is not after t. For times 10, 20, 30, t
    // = 15 gives 0, t = 30 gives 2 and t = 5 gives -1.
    if (m_Times.empty() || t < m_Times.front())
        return -1;
    int32_t i = GetCount() - 1;
    while (m_Times[static_cast<size_t>(i)] > t)
        --i;
    return i;
}

void CTimeLine::ClearMoment(double t)
{
    if (m_Times.empty())
        return;
    size_t i = 0;
    // Stops at the first time not before t, or at the last moment. With times 10, 20, 30, t = 40
    // stops at 30, and the comparison below then leaves the list as it is.
    while (i + 1 < m_Times.size() && m_Times[i] < t)
        ++i;
    if (m_Times[i] != t)
        return;
    // The later moments move down by one, so moment indices found earlier no longer hold.
    delete m_Events[i];
    m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(i));
    m_Times.erase(m_Times.begin() + static_cast<std::ptrdiff_t>(i));
}

void TimeLine_Init()
{
    TimeLine_Free();
}

void TimeLine_Free()
{
    g_TimeLines.items.clear();
    g_TimeLines.names.clear();
}

bool TimeLine_Load(CGameDataView& view, uint32_t body, uint32_t size)
{
    CGameDataContext context(view, "chunk TMLN");
    SGameDataList list = view.List(body, static_cast<uint64_t>(body) + size, "timeline list");
    if (view.Failed())
        return false;
    // The old table is dropped once the list itself has been read, so an unreadable list leaves it
    // in place.
    TimeLine_Free();
    g_TimeLines.items.resize(list.count);
    g_TimeLines.names.resize(list.count);
    for (uint32_t i = 0; i < list.count; ++i)
    {
        uint32_t record = list.At(i);
        // A zero entry keeps its slot with a null timeline, so the indices after it still match
        // the chunk.
        if (record == 0)
            continue;
        const char* name = view.Text(view.U32(record, "timeline name offset"), "timeline name");
        if (view.Failed())
            return false;
        auto timeline = std::make_unique<CTimeLine>();
        if (!timeline->LoadFromChunk(view, record))
        {
            TimeLine_Free();
            return false;
        }
        g_TimeLines.items[i] = std::move(timeline);
        g_TimeLines.names[i] = name ? name : "";
    }
    return true;
}

bool TimeLine_Prepare()
{
    for (size_t i = 0; i < g_TimeLines.items.size(); ++i)
    {
        if (!g_TimeLines.items[i])
            continue;
        // Sets just the object number, to this timeline's index. CTimeLine::Compile fills in the
        // type and number for each moment.
        Event_SetCurrent(Event_CurrentType(), Event_CurrentNumber(), static_cast<int32_t>(i));
        if (!g_TimeLines.items[i]->Compile())
            return false;
    }
    return true;
}

int32_t TimeLine_Number()
{
    return static_cast<int32_t>(g_TimeLines.items.size());
}

bool TimeLine_Exists(int32_t index)
{
    return TimeLine_Data(index) != nullptr;
}

const char* TimeLine_Name(int32_t index)
{
    // The pointer belongs to the table and is good until the slot is deleted or the table is freed
    // or loaded again.
    return TimeLine_Exists(index) ? g_TimeLines.names[static_cast<size_t>(index)].c_str() : "<undefined>";
}

int32_t TimeLine_Find(const char* name)
{
    if (name == nullptr)
        return -1;
    // Returns the lowest index with exactly this name. Empty slots are skipped, so their cleared
    // names cannot match an empty search text.
    for (size_t i = 0; i < g_TimeLines.items.size(); ++i)
        if (g_TimeLines.items[i] && g_TimeLines.names[i] == name)
            return static_cast<int32_t>(i);
    return -1;
}

CTimeLine* TimeLine_Data(int32_t index)
{
    if (index < 0 || index >= TimeLine_Number())
        return nullptr;
    return g_TimeLines.items[static_cast<size_t>(index)].get();
}

int32_t TimeLine_Add()
{
    return -1;
}

bool TimeLine_Delete(int32_t index)
{
    if (!TimeLine_Exists(index))
        return false;
    // Frees the timeline with its events, so pointers got from TimeLine_Data or
    // TimeLine_MomentEvent for this slot must not be used afterwards.
    g_TimeLines.items[static_cast<size_t>(index)].reset();
    g_TimeLines.names[static_cast<size_t>(index)].clear();
    return true;
}

int32_t TimeLine_MomentCount(int32_t index)
{
    CTimeLine* t = TimeLine_Data(index);
    return t ? t->GetCount() : -1;
}

int32_t TimeLine_MomentTime(int32_t index, int32_t moment)
{
    CTimeLine* t = TimeLine_Data(index);
    // 0 can also be a real time. TimeLine_MomentCount tells a missing timeline apart.
    return t ? t->GetTime(moment) : 0;
}
