#include "runtime/Save/GameSave.h"
#include "core/State/State.h"

#include <memory>
#include <unordered_set>
#include <vector>

#include "core/Buffer/IBuffer.h"
#include "core/Checksum/Checksum.h"
#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/CVariableList_Serialise.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Save/GameSave_Fields.h"

using namespace SaveField;

namespace
{
constexpr int32_t kFileBufferSize = 0x20000;
// After the virtual keys: this mark and the CRC-32 of the save's bytes from
// its first field up to the mark. Readers that stop after the virtual keys
// never see it; a save without it (made before it was added) loads as it is.
constexpr int32_t kCheckMark = 0x4B435243;
constexpr int32_t kCheckBytes = 8;

uint32_t SaveCrc(const IBuffer* b, int64_t from, int64_t to)
{
    if (from < 0 || to < from || to > b->m_Size)
        return 0;
    return Crc32_Buffer(b->m_pData + from, static_cast<size_t>(to - from));
}

int32_t S32At(const IBuffer* b, int64_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | b->m_pData[at + i];
    return static_cast<int32_t>(v);
}

// The check after a save read from `start` to the reader's position. True
// when it holds, or when there is none: then no part of a check may follow
// (a save cut within it), and nothing may claim the end of a whole save file
// as its check, which a save read astray would leave unread.
bool CheckHolds(CGameSaveReader* b, int64_t start, bool wholeFile)
{
    const int32_t end = b->m_Position;
    const int64_t left = b->BytesLeft();
    int32_t mark = 0;
    uint32_t crc = 0;
    if (left >= 4 && GetS32(b, &mark) && mark == kCheckMark)
        return GetU32(b, &crc) && crc == SaveCrc(b, start, end);
    b->m_Position = end;
    if (left > 0 && left < 4)
    {
        const int64_t at = AlignedPosition(b);
        bool cutMark = true;
        for (int64_t i = 0; i < left; ++i)
            cutMark = cutMark && b->m_pData[at + i] == static_cast<uint8_t>(kCheckMark >> (8 * i));
        if (cutMark)
            return false;
    }
    return !(wholeFile && b->m_Size >= kCheckBytes && S32At(b, b->m_Size - kCheckBytes) == kCheckMark);
}

// The queued buffer's index (-1 none) and the index of a buffer the queue
// made itself from a file (-1 when the queued buffer is a script's).
struct SLoadQueue
{
    int32_t queued = -1;
    int32_t owned = -1;

    void Reset() { GameLoad_ClearQueue(); }
};
TLayerState<SLoadQueue> g_LoadQueue(EStateLayer::World, "load queue");

// A caption read from a save: owned, null stays null.
struct SText
{
    char* text = nullptr;
    SText() = default;
    SText(const SText&) = delete;
    SText& operator=(const SText&) = delete;
    ~SText() { MEM_FREE(text); }
    char* Take()
    {
        char* t = text;
        text = nullptr;
        return t;
    }
};

struct SRunStateRecord
{
    int32_t gameId = 0, roomIndex = 0, roomRequest = 0, transitionKind = 0, score = 0;
    bool showScore = false, captionChanged = false;
    SText scoreCaption;
    int32_t lives = 0;
    bool showLives = false;
    SText livesCaption;
    double health = 0.0;
    bool showHealth = false;
    SText healthCaption;
    int32_t cursorSprite = 0, stepCounter = 0;
    bool automaticDraw = false;
};

struct SRoomsRecord
{
    int32_t lastInstanceId = 0, lastTileId = 0;
    std::vector<std::unique_ptr<CRoom>> rooms;
};

void ReplaceText(char*& slot, char* text)
{
    MEM_FREE(slot);
    slot = text;
}

bool ReadRunState(IBuffer* b, SRunStateRecord& r)
{
    int32_t mark = 0;
    if (!GetS32(b, &mark) || mark != GAME_SAVE_MARK)
        return false;
    return GetS32(b, &r.gameId) && GetS32(b, &r.roomIndex) && GetS32(b, &r.roomRequest) &&
           GetS32(b, &r.transitionKind) && GetS32(b, &r.score) && GetBool(b, &r.showScore) &&
           GetBool(b, &r.captionChanged) && GetText(b, &r.scoreCaption.text) && GetS32(b, &r.lives) &&
           GetBool(b, &r.showLives) && GetText(b, &r.livesCaption.text) && GetF64(b, &r.health) &&
           GetBool(b, &r.showHealth) && GetText(b, &r.healthCaption.text) && GetS32(b, &r.cursorSprite) &&
           GetS32(b, &r.stepCounter) && GetBool(b, &r.automaticDraw);
}

void ApplyRunState(SRunStateRecord& r)
{
    RunState& s = g_RunState;
    s.gameId = r.gameId;
    s.currentRoomIndex = r.roomIndex;
    s.newRoom = r.roomRequest;
    s.transitionKind = r.transitionKind;
    s.score = r.score;
    s.showScore = r.showScore;
    s.captionChanged = r.captionChanged;
    ReplaceText(s.scoreCaption, r.scoreCaption.Take());
    s.lives = r.lives;
    s.showLives = r.showLives;
    ReplaceText(s.livesCaption, r.livesCaption.Take());
    s.health = r.health;
    s.showHealth = r.showHealth;
    ReplaceText(s.healthCaption, r.healthCaption.Take());
    s.cursorSprite = r.cursorSprite;
    s.stepCounter = r.stepCounter;
    s.automaticDraw = r.automaticDraw;
}

// Into new rooms that nothing else sees yet.
bool ReadRooms(IBuffer* b, SRoomsRecord& r)
{
    int32_t length = 0;
    if (!GetS32(b, &length) || !GetS32(b, &r.lastInstanceId) || !GetS32(b, &r.lastTileId) ||
        !CountFits(b, length, 4))
        return false;
    r.rooms.resize(static_cast<size_t>(length));
    for (auto& slot : r.rooms)
    {
        bool held = false;
        if (!GetBool(b, &held))
            return false;
        if (!held)
            continue;
        slot = std::make_unique<CRoom>();
        if (!slot->Deserialise(b))
            return false;
    }
    return true;
}

// The loaded rooms replace the running ones. The current room's instances
// join the id table; a kept persistent room's stay out of the id table and
// their objects' lists until it is visited again, as after a room end.
void ApplyRooms(SRoomsRecord& r, int32_t current)
{
    Instance_SetRunningLists(nullptr, nullptr);
    Run_SetCurrentRoom(nullptr);
    SRoomArray& rooms = g_RunState.runningRooms;
    rooms.SetLength(0);
    g_RunState.lastInstanceId = r.lastInstanceId;
    g_RunState.lastTileId = r.lastTileId;
    rooms.SetLength(static_cast<int32_t>(r.rooms.size()));
    for (size_t i = 0; i < r.rooms.size(); ++i)
    {
        CRoom* room = r.rooms[i].release();
        rooms.items[i] = room;
        if (room == nullptr)
            continue;
        if (Room_Exists(static_cast<int32_t>(i)))
            room->SetName(Room_Name(static_cast<int32_t>(i)));
        if (static_cast<int32_t>(i) == current)
            continue;
        for (CInstance* inst = room->m_Active.first; inst != nullptr; inst = inst->m_pNext)
            if (CObject* obj = inst->GetObject())
                obj->RemoveInstance(inst);
    }
    CRoom* room = rooms.Get(current);
    Run_SetCurrentRoom(room);
    room->MakeListsRunning();
    for (InstanceList* list : {&room->m_Active, &room->m_Deactive})
        for (CInstance* inst = list->first; inst != nullptr; inst = inst->m_pNext)
            if (Instance_Find(inst->id) == nullptr)
                Instance_AddToIdTable(inst);
}

// The globals and their declared flags, read into a list of their own.
struct SGlobalsRecord
{
    CVariableList list;
    std::vector<uint8_t> flags;
};

bool ReadGlobals(IBuffer* b, SGlobalsRecord& r)
{
    int32_t n = 0;
    if (!CVariableList_Load(&r.list, b) || !GetS32(b, &n) || !CountFits(b, n, 4))
        return false;
    r.flags.resize(static_cast<size_t>(n));
    for (uint8_t& flag : r.flags)
    {
        bool set = false;
        if (!GetBool(b, &set))
            return false;
        flag = set ? 1 : 0;
    }
    return true;
}

void ApplyGlobals(SGlobalsRecord& r)
{
    if (!Variable_GlobalList())
        Variable_InitGlobals();
    // The old globals leave with the record; the read nodes stay put, so
    // arrays keep their owners.
    Variable_GlobalList()->Swap(&r.list);
    Variable_SetDeclaredFlags(r.flags.data(), static_cast<int32_t>(r.flags.size()));
}

// What a read save must hold before it replaces the game: a current room
// it has, a room request the game can follow, and instances of the current
// room that the id table can take.
bool Consistent(const SRunStateRecord& run, const SRoomsRecord& r)
{
    const int32_t rooms = static_cast<int32_t>(r.rooms.size());
    auto held = [&](int32_t i) { return i >= 0 && i < rooms && r.rooms[static_cast<size_t>(i)] != nullptr; };
    if (!held(run.roomIndex))
        return false;
    const int32_t request = run.roomRequest;
    if (request != ROOM_REQUEST_NONE && request != ROOM_REQUEST_END && request != ROOM_REQUEST_RESTART &&
        request != ROOM_REQUEST_ABORT && !Room_Exists(request) && !held(request))
        return false;
    std::unordered_set<int32_t> ids;
    const CRoom* current = r.rooms[static_cast<size_t>(run.roomIndex)].get();
    for (const InstanceList* list : {&current->m_Active, &current->m_Deactive})
        for (const CInstance* inst = list->first; inst != nullptr; inst = inst->m_pNext)
            if (inst->id < 0 || inst->object_index < 0 || !ids.insert(inst->id).second)
                return false;
    return true;
}

// The whole save is read and checked before anything of the game changes.
// The virtual keys are read last, in place, and put back when they fail.
bool ReadSave(CGameSaveReader* b, bool wholeFile)
{
    SRunStateRecord runState;
    SGlobalsRecord globals;
    SRoomsRecord rooms;
    const int64_t start = AlignedPosition(b);
    if (!ReadRunState(b, runState) || !ReadGlobals(b, globals) || !ReadRooms(b, rooms))
        return false;
    SVirtualKey keys[IO_VIRTUAL_KEYS];
    for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
        keys[i] = *IO_GetVirtualKey(i);
    if (!IO_LoadVirtualKeys(b) || !Consistent(runState, rooms) || !CheckHolds(b, start, wholeFile))
    {
        for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
            *IO_GetVirtualKey(i) = keys[i];
        return false;
    }
    ApplyRunState(runState);
    ApplyGlobals(globals);
    ApplyRooms(rooms, runState.roomIndex);
    return true;
}
}  // namespace

void GameSave_WriteRunState(IBuffer* b)
{
    const RunState& s = g_RunState;
    PutS32(b, GAME_SAVE_MARK);
    PutS32(b, s.gameId);
    PutS32(b, s.currentRoomIndex);
    PutS32(b, s.newRoom);
    PutS32(b, s.transitionKind);
    PutS32(b, s.score);
    PutBool(b, s.showScore);
    PutBool(b, s.captionChanged);
    PutText(b, s.scoreCaption);
    PutS32(b, s.lives);
    PutBool(b, s.showLives);
    PutText(b, s.livesCaption);
    PutF64(b, s.health);
    PutBool(b, s.showHealth);
    PutText(b, s.healthCaption);
    PutS32(b, s.cursorSprite);
    PutS32(b, s.stepCounter);
    PutBool(b, s.automaticDraw);
}

bool GameSave_WriteRooms(IBuffer* b)
{
    const SRoomArray& rooms = g_RunState.runningRooms;
    PutS32(b, rooms.length);
    PutS32(b, g_RunState.lastInstanceId);
    PutS32(b, g_RunState.lastTileId);
    for (int32_t i = 0; i < rooms.length; ++i)
    {
        CRoom* room = rooms.items[i];
        PutBool(b, room != nullptr);
        if (room != nullptr && !room->Serialise(b))
            return false;
    }
    return true;
}

bool GameSave_Write(IBuffer* b)
{
    const int64_t start = AlignedPosition(b);
    GameSave_WriteRunState(b);
    if (!Variable_SaveGlobals(b) || !GameSave_WriteRooms(b))
        return false;
    IO_SaveVirtualKeys(b);
    const int64_t end = b->m_Position;
    PutS32(b, kCheckMark);
    PutU32(b, SaveCrc(b, start, end));
    return true;
}

bool GameSave_ToBuffer(int32_t buffer)
{
    IBuffer* b = Buffer_Get(buffer);
    return b != nullptr && GameSave_Write(b);
}

bool GameSave_ToFile(const char* fileName)
{
    Buffer_Standard b;
    if (!b.InitAlloc(kFileBufferSize, eBuffer_Grow, 1))
        return false;
    if (!GameSave_Write(&b))
    {
        DebugConsole->Output("WARNING: Game save to %s refused; the file is left as it was\n", fileName ? fileName : "");
        return false;
    }
    if (!LoadSave_WriteSaveFile(fileName, b.m_pData, static_cast<size_t>(b.m_Position)))
    {
        DebugConsole->Output("WARNING: Game save failed, %s could not be written\n", fileName ? fileName : "");
        return false;
    }
    return true;
}

bool GameLoad_QueueBuffer(int32_t buffer)
{
    if (g_LoadQueue.owned >= 0)
    {
        DebugConsole->Output("WARNING: Load game being ignored due to load game already queued\n");
        return false;
    }
    if (Buffer_Get(buffer) == nullptr)
    {
        DebugConsole->Output("WARNING: No buffer available for %d\n", buffer);
        return false;
    }
    g_LoadQueue.queued = buffer;
    return true;
}

bool GameLoad_QueueFile(const char* fileName)
{
    std::string path;
    void* block = nullptr;
    int32_t length = 0;
    if (LoadSave_SaveFileExists(fileName))
    {
        path = LoadSave_MapWritePath(fileName);
        block = LoadSave_ReadSaveFile(fileName, &length);
    }
    else if (LoadSave_BundleFileExists(fileName))
    {
        path = LoadSave_MapReadPath(fileName);
        block = LoadSave_ReadBundleFile(fileName, &length);
    }
    if (block == nullptr)
    {
        DebugConsole->Output("WARNING: Game load failed, %s not found\n", path.c_str());
        return false;
    }
    int32_t index = Buffer_CreateFromData(block, length, true);
    if (index < 0)
    {
        MEM_FREE(block);
        return false;
    }
    if (!GameLoad_QueueBuffer(index))
    {
        Buffer_Delete(index);
        return false;
    }
    g_LoadQueue.owned = index;
    return true;
}

bool GameLoad_Perform()
{
    if (g_LoadQueue.queued < 0)
        return false;
    const int32_t index = g_LoadQueue.queued;
    const int32_t owned = g_LoadQueue.owned;
    static_cast<SLoadQueue&>(g_LoadQueue) = SLoadQueue{};
    IBuffer* source = Buffer_Get(index);
    bool ok = false;
    if (source == nullptr)
        DebugConsole->Output("WARNING: No buffer available for %d\n", index);
    else
    {
        CGameSaveReader reader(source);
        ok = ReadSave(&reader, owned == index);
        if (ok)
            source->m_Position = reader.m_Position;
        else
            DebugConsole->Output("WARNING: Game load failed: the save is broken or cut short; nothing was changed\n");
    }
    if (owned >= 0)
        Buffer_Delete(owned);
    return ok;
}

void GameLoad_ClearQueue()
{
    if (g_LoadQueue.owned >= 0)
        Buffer_Delete(g_LoadQueue.owned);
    static_cast<SLoadQueue&>(g_LoadQueue) = SLoadQueue{};
}
