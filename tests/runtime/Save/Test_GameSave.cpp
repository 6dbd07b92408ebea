// Game saves in a running test game: what a save and a load bring back,
// loads from another room, the load queue's warnings, broken or cut saves
// changing nothing, and an interrupted save leaving the old file whole.
#include <signal.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "../Test_RunGame.h"
#include "../../builtins/BuiltinsTestSupport.h"
#include "TestSupport.h"
#include "core/Buffer/IBuffer.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/CVariableList_Serialise.h"
#include "core/Variable/Code_Variable.h"
#include "runtime/IO/IO_VirtualKeys.h"
#include "runtime/Save/GameSave.h"

namespace
{
using namespace rungame;

// The value starts as a real 0, so there is a valid value to convert and free even if GetVar
// writes nothing. Index -1 reads a plain variable; 0 and up would name an array element, as
// m_Names uses 2.
double RealOf(CVariableList* list, int32_t id, int32_t index = -1)
{
    SValue v = SValue_MakeReal(0);
    list->GetVar(id, index, &v);
    double r = SValue_AsReal(&v);
    SValue_Free(&v);
    return r;
}

// A value of another type comes back as a marker text, so a wrong type shows up as a readable
// mismatch in EXPECT_EQ. The text is copied into the std::string before SValue_Free, because the
// pointer from SValue_AsText must not be used after it.
std::string TextOf(CVariableList* list, int32_t id, int32_t index)
{
    SValue v = SValue_MakeReal(0);
    list->GetVar(id, index, &v);
    std::string t = SValue_IsString(&v) ? SValue_AsText(&v) : "<not a string>";
    SValue_Free(&v);
    return t;
}

// Takes over v: it is freed here once the list has been given it, so callers pass a freshly made
// value and must not free or use it again.
void SetVar(CVariableList* list, int32_t id, int32_t index, SValue v)
{
    list->SetVar(id, index, &v);
    SValue_Free(&v);
}

// In a child: files stop growing at 256 bytes; exits 0 when the save said it failed.
void SaveUnderSizeLimit(const char* name)
{
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. Ignored,
    // the write fails with an error instead, and the save gets to handle it.
    signal(SIGXFSZ, SIG_IGN);
    // Soft and hard limit are both 256, so this process cannot count on raising it again; that is
    // why this runs only in the child of a death test.
    rlimit limit{256, 256};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::exit(GameSave_ToFile(name) ? 1 : 0);
}

// Tests on two rooms, the first persistent, with known instance ids. The usual course is Start,
// one frame, FillState, save, Scramble, load, ExpectFilledState; Scramble makes sure that what is
// found afterwards came from the load and was not simply left over.
class GameSave : public RunGame
{
protected:
    void SetUp() override
    {
        RunGame::SetUp();
        // Bare names such as "slot.sav" now land in this test's own temporary directory, which the
        // interrupted-save test also relies on when it counts files.
        LoadSave_SetSaveDirectory(m_Dir.Path().c_str());
        m_Hp = Code_Variable_Add("save_test_hp");
        m_Names = Code_Variable_Add("save_test_names");
        m_Global = Code_Variable_Add("save_test_global");
        m_A = AddObject("A");
        m_B = AddObject("B");
        // These three events are logged so that tests can show a load runs none of them.
        Log(m_A, ev_create, 0);
        Log(m_A, ev_other, ev_other_room_start);
        Log(m_A, ev_other, ev_other_room_end);
        gamedata::Room& first = AddRoom("rm_first");
        // Persistence keeps this room, with its changed instances, when the game moves to
        // rm_second; the room-switch test needs that.
        first.persistent = 1;
        Place(first, m_A, 10, 20, 100001);
        Place(first, m_B, 30, 40, 100002);
        Place(AddRoom("rm_second"), m_A, 5, 5, 100003);
    }
    void TearDown() override
    {
        // Only one load can be queued at a time, so one left over by a failed test would make the
        // next test's load be refused.
        GameLoad_ClearQueue();
        LoadSave_SetSaveDirectory(nullptr);
        RunGame::TearDown();
    }

    // Sets what a save must bring back, in the first room.
    void FillState()
    {
        RunState& s = g_RunState;
        s.score = 77;
        s.lives = 3;
        s.health = 42.5;
        Run_SetScoreCaption("Points: ");
        MEM_FREE(s.livesCaption);
        // Left null on purpose: a save has to bring back a missing caption as null, not as a text.
        // Scramble sets it to "x", so ExpectFilledState can tell.
        s.livesCaption = nullptr;
        Run_SetHealthCaption("HP: ");
        s.stepCounter = 99;
        CInstance* a = Instance_Find(100001);
        a->x = 123;
        SetVar(a->variables, m_Hp, -1, SValue_MakeReal(12));
        SetVar(a->variables, m_Names, 2, SValue_MakeString("two"));
        SValue g = SValue_MakeString("kept");
        Variable_SetGlobal(m_Global, -1, &g);
        SValue_Free(&g);
        STile t{};
        t.width = t.height = 16;
        t.xscale = t.yscale = 1;
        t.alpha = 1;
        t.visible = true;
        t.depth = 1000;
        CRoom* room = g_RunState.currentRoom;
        // AddTile returns the tile's slot in m_Tiles, not its id, so the id is read from the slot
        // and kept for finding the tile again later.
        const int32_t at = room->AddTile(t);
        m_TileId = room->m_Tiles[at].id;
        // Deactivation is completed by Instance_ProcessDeferred, which is why the deactivated list
        // is checked only after it. From here the room has one active instance, A, and one
        // deactivated, B; the layout test counts on this.
        Instance_SetDeactivated(Instance_Find(100002), true);
        Instance_ProcessDeferred();
        ASSERT_EQ(room->m_Deactive.count, 1);
    }

    // Changes everything FillState set.
    void Scramble()
    {
        RunState& s = g_RunState;
        s.score = s.lives = s.stepCounter = 0;
        s.health = 0;
        Run_SetScoreCaption("x");
        Run_SetLivesCaption("x");
        Run_SetHealthCaption("x");
        CInstance* a = Instance_Find(100001);
        a->x = 0;
        SetVar(a->variables, m_Hp, -1, SValue_MakeReal(0));
        SValue g = SValue_MakeReal(0);
        Variable_SetGlobal(m_Global, -1, &g);
        CRoom* room = g_RunState.currentRoom;
        room->ClearTiles();
        // The room again has exactly one tile, as after FillState, so the count alone would not
        // show a missed load; the comparison with m_TileId does.
        room->AddTile(STile{});
        s.lastInstanceId = 150000;  // past the placed ids
        // An instance the save knows nothing of. A successful load must remove it, and a refused
        // load must leave it alone.
        m_Extra = Instance_Create(0, 0, m_A)->id;
    }

    // Needs both FillState and Scramble to have run, since they set m_TileId and m_Extra.
    void ExpectFilledState()
    {
        RunState& s = g_RunState;
        EXPECT_EQ(s.score, 77);
        EXPECT_EQ(s.lives, 3);
        EXPECT_EQ(s.health, 42.5);
        EXPECT_STREQ(s.scoreCaption, "Points: ");
        EXPECT_EQ(s.livesCaption, nullptr);
        EXPECT_STREQ(s.healthCaption, "HP: ");
        EXPECT_EQ(s.stepCounter, 99);
        CInstance* a = Instance_Find(100001);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->x, 123);
        EXPECT_EQ(RealOf(a->variables, m_Hp), 12);
        EXPECT_EQ(TextOf(a->variables, m_Names, 2), "two");
        SValue g = SValue_MakeReal(0);
        Variable_GetGlobal(m_Global, -1, &g);
        EXPECT_STREQ(SValue_AsText(&g), "kept");
        SValue_Free(&g);
        CInstance* b = Instance_Find(100002);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->deactivated);
        // Compares the address with the list of the room that is current now, so B must be linked
        // into the loaded room and not merely carry the flag.
        EXPECT_EQ(b->m_pList, &g_RunState.currentRoom->m_Deactive);
        EXPECT_EQ(Instance_Find(m_Extra), nullptr);
        CRoom* room = g_RunState.currentRoom;
        ASSERT_EQ(room->m_TileCount, 1);
        EXPECT_EQ(room->m_Tiles[0].id, m_TileId);
    }

    // The buffer starts at position 0 and grows as needed, so after the save m_Position equals the
    // number of bytes written. They are copied out before the buffer is deleted.
    std::vector<uint8_t> SaveBytes()
    {
        int32_t index = Buffer_Create(1024, eBuffer_Grow, 1);
        EXPECT_TRUE(GameSave_ToBuffer(index));
        IBuffer* b = Buffer_Get(index);
        std::vector<uint8_t> bytes(b->m_pData, b->m_pData + b->m_Position);
        Buffer_Delete(index);
        return bytes;
    }

    int32_t BufferOf(const std::vector<uint8_t>& bytes)
    {
        // The extra byte keeps the request above zero for an empty save; the buffer is still told
        // the true size, so a read never counts it.
        void* block = MEM_ALLOC(bytes.size() + 1);
        if (!bytes.empty())  // an empty vector's data may be null
            std::memcpy(block, bytes.data(), bytes.size());
        return Buffer_CreateFromData(block, static_cast<int32_t>(bytes.size()), true);
    }

    testsupport::TempDir m_Dir;
    int32_t m_Hp = -1, m_Names = -1, m_Global = -1, m_A = -1, m_B = -1;
    int32_t m_TileId = -1, m_Extra = -1;
};

TEST_F(GameSave, AFileSaveBringsBackTheRunStateRoomsAndInstances)
{
    Start();
    Frames(1);
    FillState();
    // Taken before the save. Scramble adds a tile and so moves the counter on; the tile added
    // after the load gets this id only if the load also restored the counter.
    const int32_t nextTile = g_RunState.lastTileId + 1;
    ASSERT_TRUE(GameSave_ToFile("slot.sav"));
    Scramble();
    // Drops what was logged up to now, so the log checked after the load holds only what the load
    // itself caused.
    Take();

    ASSERT_TRUE(GameLoad_QueueFile("slot.sav"));
    EXPECT_TRUE(GameLoad_Perform());
    ExpectFilledState();
    EXPECT_TRUE(Take().empty()) << "a load runs no event";
    // Slot 1 is free because the loaded room holds just the saved tile in slot 0.
    EXPECT_EQ(g_RunState.currentRoom->AddTile(STile{}), 1);
    EXPECT_EQ(g_RunState.currentRoom->m_Tiles[1].id, nextTile);

    // The game goes on from the loaded state.
    Frames(2);
    // The saved 99 plus the two frames just run.
    EXPECT_EQ(g_RunState.stepCounter, 101);
    EXPECT_FALSE(GameLoad_Perform()) << "the queue is empty again";
}

TEST_F(GameSave, ASaveFromAnotherRoomSwitchesRoomsWithoutRoomEvents)
{
    Start();
    Frames(1);
    // Set in the first room before leaving it. The value has to survive being kept, saved while
    // the second room is current, loaded, and visited again.
    SetVar(Instance_Find(100001)->variables, m_Hp, -1, SValue_MakeReal(5));
    // The request is only carried out by the following frame, so each one is paired with
    // Frames(1).
    Run_SetRoomRequest(1);
    Frames(1);
    ASSERT_EQ(g_RunState.currentRoomIndex, 1);
    ASSERT_TRUE(GameSave_ToFile("second.sav"));
    Run_SetRoomRequest(0);
    Frames(1);
    ASSERT_EQ(g_RunState.currentRoomIndex, 0);
    Take();

    ASSERT_TRUE(GameLoad_QueueFile("second.sav"));
    ASSERT_TRUE(GameLoad_Perform());
    EXPECT_EQ(g_RunState.currentRoomIndex, 1);
    // The current room must be the very object in slot 1 of the running rooms, not a second copy
    // of it.
    EXPECT_EQ(g_RunState.currentRoom, g_RunState.runningRooms.Get(1));
    EXPECT_TRUE(Take().empty());
    EXPECT_NE(Instance_Find(100003), nullptr);
    // The kept persistent room waits outside the id table for its next visit.
    EXPECT_EQ(Instance_Find(100001), nullptr);
    ASSERT_NE(g_RunState.runningRooms.Get(0), nullptr);

    Run_SetRoomRequest(0);
    Frames(1);
    CInstance* a = Instance_Find(100001);
    ASSERT_NE(a, nullptr);
    // The 5 set before the first room was left, now read from the room as the load brought it
    // back.
    EXPECT_EQ(RealOf(a->variables, m_Hp), 5);
    for (const std::string& line : Take())
        EXPECT_NE(line, "A.create") << "a kept room's instances are not created again";
}

TEST_F(GameSave, ABufferIsReadFromItsPosition)
{
    Start();
    Frames(1);
    FillState();
    int32_t index = Buffer_Create(1024, eBuffer_Grow, 1);
    ASSERT_TRUE(GameSave_ToBuffer(index));
    Scramble();
    // Queueing succeeds although the position is at the end of the data: the contents are only
    // read by GameLoad_Perform. Its failure also empties the queue, as the second queueing below
    // is accepted.
    ASSERT_TRUE(GameLoad_QueueBuffer(index));
    EXPECT_FALSE(GameLoad_Perform()) << "read from the end of the save";
    EXPECT_EQ(g_RunState.score, 0);
    Buffer_Get(index)->Seek(0, 0);
    ASSERT_TRUE(GameLoad_QueueBuffer(index));
    EXPECT_TRUE(GameLoad_Perform());
    ExpectFilledState();
    EXPECT_NE(Buffer_Get(index), nullptr) << "a script's buffer stays the script's";
    Buffer_Delete(index);
}

// The order of checks shows in the warnings. With a load queued, buffer 12345 gets the "already
// queued" warning though it does not exist, while a missing file is reported as not found. Once
// the queue is empty, the same buffer number gets its own warning.
TEST_F(GameSave, TheQueueWarnsAboutASecondLoadAndMissingSources)
{
    Start();
    Frames(1);
    ASSERT_TRUE(GameSave_ToFile("slot.sav"));
    builtinstest::RecordingConsole console;
    EXPECT_TRUE(GameLoad_QueueFile("slot.sav"));
    EXPECT_FALSE(GameLoad_QueueFile("slot.sav"));
    EXPECT_FALSE(GameLoad_QueueBuffer(12345));
    EXPECT_FALSE(GameLoad_QueueFile("no_such.sav"));
    EXPECT_EQ(console.text,
              "WARNING: Load game being ignored due to load game already queued\n"
              "WARNING: Load game being ignored due to load game already queued\n"
              "WARNING: Game load failed,  not found\n");
    EXPECT_TRUE(GameLoad_Perform());
    EXPECT_FALSE(GameLoad_QueueBuffer(12345));
    EXPECT_NE(console.text.find("WARNING: No buffer available for 12345\n"), std::string::npos);
}

// Where each record kind lies in a save of the filled first room.
struct SSaveLayout
{
    // All are byte offsets from the start of the save, tileCount and activeCount too: they say
    // where those counts are stored, not how many there are.
    size_t globals, rooms, backgrounds, views, tiles, tileCount, activeCount, instance, deactivated, keys;
};

// Gives the offset of the first match at or after from, or bytes.size() if there is none. It tries
// every byte, as records need not be aligned. Small values can turn up by chance, so from should
// lie past fields that might hold the same number.
size_t Find32(const std::vector<uint8_t>& bytes, int32_t value, size_t from)
{
    for (size_t at = from; at + 4 <= bytes.size(); ++at)
        if (std::memcmp(&bytes[at], &value, 4) == 0)
            return at;
    return bytes.size();
}

// Measures a part by writing it alone into an empty buffer. The length depends on the game's
// current state, so it matches a save only while that state is unchanged; the layout is therefore
// worked out before Scramble.
size_t PartLength(void (*write)(IBuffer*))
{
    int32_t index = Buffer_Create(1024, eBuffer_Grow, 1);
    IBuffer* b = Buffer_Get(index);
    write(b);
    size_t n = static_cast<size_t>(b->m_Position);
    Buffer_Delete(index);
    return n;
}

// Truncations inside every record kind and a bad field in each kind that
// has one: all refused whole, the game as it was.
TEST_F(GameSave, BrokenOrCutSavesChangeNothing)
{
    Start();
    Frames(1);
    FillState();
    const std::vector<uint8_t> good = SaveBytes();
    SSaveLayout at{};
    at.globals = PartLength(GameSave_WriteRunState);
    at.rooms = at.globals + PartLength([](IBuffer* b) { Variable_SaveGlobals(b); });
    // The keys, then the check: a mark and the CRC-32 of all before it.
    at.keys = good.size() - 8 - PartLength(IO_SaveVirtualKeys);
    // Past the rooms header, which holds the id counters.
    at.tiles = Find32(good, m_TileId, at.rooms + 12) - 32;
    // The search starts after the single 56-byte tile record. An instance record begins with its
    // id, so the match is the record's start and the active count is the 4 bytes before it.
    at.instance = Find32(good, 100001, at.tiles + 56);
    at.deactivated = Find32(good, 100002, at.instance + 4);
    at.activeCount = at.instance - 4;
    at.tileCount = at.tiles - 4;
    // Worked out backwards from the tile count: 8 views of 64 bytes are 512 bytes, then come a
    // 4-byte field and 8 backgrounds of 52 bytes, 416 in all. A change to any of these record
    // sizes must be followed here.
    at.views = at.tileCount - 8 * 64;
    at.backgrounds = at.views - 4 - 8 * 52;
    ASSERT_LT(at.deactivated, at.keys);
    ASSERT_GT(at.backgrounds, at.rooms);
    int32_t probe = 0;
    std::memcpy(&probe, &good[at.activeCount], 4);
    ASSERT_EQ(probe, 1) << "the layout is as this test expects";

    Scramble();
    // The scrambled state is noted here, and each refused load is compared with it.
    CInstance* extra = Instance_Find(m_Extra);
    const int32_t instances = g_RunState.currentRoom->m_Active.count;
    const SVirtualKey key0 = *IO_GetVirtualKey(0);
    // Overwrites four bytes in a copy and leaves the stored CRC-32 as it was, so a patched save
    // also no longer agrees with its check.
    auto patched = [&](size_t where, int32_t value) {
        std::vector<uint8_t> bytes = good;
        std::memcpy(&bytes[where], &value, 4);
        return bytes;
    };
    auto cut = [&](size_t where) { return std::vector<uint8_t>(good.begin(), good.begin() + where); };
    // Current room 2 is one past rooms 0 and 1, and room 1 is refused because it was never visited
    // and has no saved room. The declared-flag count is followed by one 4-byte entry per flag at
    // the end of the globals: with 10 flags it would lie 44 bytes before the rooms.
    struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"no marker", patched(0, 852)},
        {"current room past the rooms", patched(8, 2)},
        {"negative current room", patched(8, -1)},
        {"current room slot empty", patched(8, 1)},
        {"room request to no room", patched(12, 7)},
        {"room request far past the rooms", patched(12, 1000000000)},
        {"room request of no kind", patched(12, -3)},
        {"cut in the run state", cut(20)},
        {"negative global count", patched(at.globals, -1)},
        {"cut in the globals", cut(at.globals + 6)},
        {"negative declared-flag count", patched(at.rooms - 4 * (Variable_DeclaredFlagCount() + 1), -5)},
        {"negative room count", patched(at.rooms, -1)},
        {"cut in the room header", cut(at.rooms + 6)},
        {"cut in a background", cut(at.backgrounds + 10)},
        {"cut in a view", cut(at.views + 10)},
        {"negative tile count", patched(at.tileCount, -1)},
        {"tile count past the data", patched(at.tileCount, 1000000)},
        {"cut in a tile", cut(at.tiles + 10)},
        {"negative instance count", patched(at.activeCount, -1)},
        {"cut in an instance", cut(at.instance + 10)},
        {"instance of a negative object", patched(at.instance + 8, -3)},
        {"two instances with one id", patched(at.deactivated, 100001)},
        {"virtual keys without their marker", patched(at.keys, 0)},
        {"cut in the virtual keys", cut(at.keys + 60)},
        {"cut one byte short", cut(good.size() - 1)},
        {"cut in the check's mark", cut(good.size() - 6)},
        {"check changed", patched(good.size() - 4, 12345)},
        {"a sprite index changed", patched(at.instance + 12, 3)},
        {"a tile's id changed", patched(at.tiles + 32, 9)},
    };
    for (auto& c : cases)
    {
        builtinstest::RecordingConsole console;
        ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(c.bytes))) << c.what;
        EXPECT_FALSE(GameLoad_Perform()) << c.what;
        EXPECT_NE(console.text.find("WARNING: Game load failed"), std::string::npos) << c.what;
        EXPECT_EQ(g_RunState.score, 0) << c.what;
        EXPECT_EQ(g_RunState.newRoom, ROOM_REQUEST_NONE) << c.what;
        EXPECT_STREQ(g_RunState.livesCaption, "x") << c.what;
        // The same pointer, not just the same id: a refused load must not have destroyed and
        // rebuilt the instance.
        EXPECT_EQ(Instance_Find(m_Extra), extra) << c.what;
        EXPECT_EQ(g_RunState.currentRoom->m_Active.count, instances) << c.what;
        EXPECT_EQ(RealOf(Instance_Find(100001)->variables, m_Hp), 0) << c.what;
        EXPECT_EQ(std::memcmp(IO_GetVirtualKey(0), &key0, sizeof key0), 0) << c.what;
        SValue g = SValue_MakeString("");
        Variable_GetGlobal(m_Global, -1, &g);
        EXPECT_EQ(SValue_AsReal(&g), 0) << c.what;
        SValue_Free(&g);
    }
    // A save from before saves carried their check loads as it did.
    ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(cut(good.size() - 8))));
    EXPECT_TRUE(GameLoad_Perform());
    ExpectFilledState();
    // Undoes the load just made, so that the complete save has something to bring back too.
    Scramble();
    ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(good)));
    EXPECT_TRUE(GameLoad_Perform());
    ExpectFilledState();
}

// A global named like a built-in variable (global.score) is kept under the
// built-in's id; its value comes back from a save, old saves included.
TEST_F(GameSave, AGlobalNamedLikeABuiltInComesBack)
{
    Start();
    Frames(1);
    // A built-in variable's name, as "score" is in a game.
    if (Variable_BuiltIn_Find("save_test_builtin") < 0)
        Variable_BuiltIn_Add("save_test_builtin", nullptr, nullptr);
    const int32_t score = Variable_BuiltIn_Find("save_test_builtin");
    ASSERT_GE(score, 0);
    // Makes sure the id is a built-in's, below the range for named variables; otherwise the test
    // would only repeat what m_Global covers.
    ASSERT_LT(score, VARIABLE_NAMED_BASE);
    SValue v = SValue_MakeReal(31);
    Variable_SetGlobal(score, -1, &v);
    const std::vector<uint8_t> saved = SaveBytes();
    v = SValue_MakeReal(0);
    // Changed after saving, so the 31 read at the end can only come from the load.
    Variable_SetGlobal(score, -1, &v);
    ASSERT_TRUE(GameLoad_QueueBuffer(BufferOf(saved)));
    ASSERT_TRUE(GameLoad_Perform());
    SValue back = SValue_MakeReal(0);
    Variable_GetGlobal(score, -1, &back);
    EXPECT_EQ(SValue_AsReal(&back), 31);
    SValue_Free(&back);
}

TEST_F(GameSave, AnInterruptedSaveLeavesTheOldFileWhole)
{
    Start();
    Frames(1);
    FillState();
    ASSERT_TRUE(GameSave_ToFile("slot.sav"));
    const std::string path = m_Dir / "slot.sav";
    const std::string old = testsupport::ReadFile(path);
    // The child may write only 256 bytes, so a file of more than 512 shows that a save of this
    // game runs into the limit partway.
    ASSERT_GT(old.size(), 512u);
    // Makes the child's save differ from the old file, so that a replaced file would be noticed.
    Scramble();
    EXPECT_EXIT(SaveUnderSizeLimit("slot.sav"), ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(testsupport::ReadFile(path), old);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_Dir.Path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "the cut new file is removed";
}
}  // namespace
