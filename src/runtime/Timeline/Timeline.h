// Timelines: lists of moments, each a step number with one event, read
// from the TMLN chunk. An instance running a timeline advances its position
// every step and the timeline pass runs the moments it passes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class CEvent;
class CGameDataView;

class CTimeLine
{
public:
    CTimeLine();
    virtual ~CTimeLine();
    CTimeLine(const CTimeLine&) = delete;
    CTimeLine& operator=(const CTimeLine&) = delete;

    // Reads the moments of a record (count, then time and event offset
    // each); false with the view's error set when it is broken or its
    // times do not ascend.
    bool LoadFromChunk(CGameDataView& view, uint32_t record);
    // Compiles every moment's event as event type 100000 with its time as
    // the event number; false at the first failure.
    bool Compile();
    int32_t GetCount() const { return static_cast<int32_t>(m_Times.size()); }
    int32_t GetTime(int32_t n) const;  // 0 outside
    CEvent* GetEvent(int32_t n) const;  // null outside
    // The first moment at or after t (the count when t is past the last).
    int32_t FindMomentAtOrAfter(double t) const;
    // The last moment at or before t (-1 when t is before the first).
    int32_t FindMomentBefore(double t) const;
    // Deletes the moment at exactly step t, if there is one.
    void ClearMoment(double t);
    void Clear();

private:
    std::vector<CEvent*> m_Events;  // owned
    std::vector<int32_t> m_Times;   // ascending
};

// Empties the table (before the game data is read).
void TimeLine_Init();
// The TMLN chunk body: a list of records, 0 for an empty slot.
bool TimeLine_Load(CGameDataView& view, uint32_t body, uint32_t size);
bool TimeLine_Prepare();
void TimeLine_Free();
int32_t TimeLine_Number();  // slots, empty ones included
bool TimeLine_Exists(int32_t index);
const char* TimeLine_Name(int32_t index);  // "<undefined>" when there is none
int32_t TimeLine_Find(const char* name);   // -1 when none has the name
CTimeLine* TimeLine_Data(int32_t index);   // null when none
// A moment's event and its time; null when the timeline or moment is not there.
CEvent* TimeLine_MomentEvent(int32_t timeline, int32_t moment, int32_t* time);
// Timelines cannot be made at run time here: always -1.
int32_t TimeLine_Add();
// Empties the slot: later timelines keep their indices, which instances
// and compiled code hold.
bool TimeLine_Delete(int32_t index);
// For the timeline pass: the moment count (-1 when there is no timeline at
// the index) and a moment's time.
int32_t TimeLine_MomentCount(int32_t index);
int32_t TimeLine_MomentTime(int32_t index, int32_t moment);
