// A small game written with the container writer: its object events and its
// script are native functions of this test. The create events run through
// the execution entry when the first room starts, and call the script with
// arguments.
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "ScriptTestSupport.h"
#include "TestGame.h"
#include "runtime/Event/Event_Main.h"
#include "runtime/GameData/GameData.h"
#include "core/GameData/GameData_View.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runner/Loop/Run_Main.h"
#include "runtime/Run/Run_State.h"
#include "runtime/Run/Run_Paths.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

namespace
{
// What one create event saw, stored so that the test can check it after the room has started.
struct SCreateRun
{
    CInstance* self;
    CInstance* other;
    double scriptResult;
};
// One call of the script. The text is a std::string because CounterCreate frees its argument after
// the call, and argument2 lies past the two arguments passed.
struct SScriptRun
{
    int32_t argc;
    double argument0;
    std::string argument1;
    double argument2;
};
std::vector<SCreateRun> g_Creates;
std::vector<SScriptRun> g_ScriptRuns;

// scr_next(n, label): n + 1, and the label's length into the second slot.
SValue* ScrNext(CInstance*, CInstance*, SValue* result, int32_t argc, SValue** args)
{
    // Reads the third slot although argc is 2: the test expects slots without an argument to be
    // present and hold 0.
    g_ScriptRuns.push_back({argc, args[0]->real, SValue_AsText(args[1]), args[2]->real});
    SValue_SetReal(result, args[0]->real + 1);
    return result;
}

// obj_counter's create event: calls scr_next(id, "made") and keeps its
// answer in the instance's first slot.
void CounterCreate(CInstance* self, CInstance* other)
{
    SValue args[2] = {SValue_MakeReal(self->id), SValue_MakeString("made")};
    SValue result = SValue_MakeReal(0);
    // Looks the script up by name at the time of the call, so the event depends on the loaded
    // script table and not on a fixed index.
    Script_Execute(Script_Find("scr_next"), self, other, 2, &result, args);
    // Needs an instance with at least one slot; the slot count comes from g_Game below.
    SValue_Assign(&self->GetSlots()[0], &result);
    g_Creates.push_back({self, other, result.real});
    SValue_Free(&args[1]);
    SValue_Free(&result);
}

// Order matters: MakeGame refers to ScrNext by its position here, 1.
const SCompiledCodeEntry g_Entries[] = {
    {"tql_Object_obj_counter_Create_0", reinterpret_cast<void*>(&CounterCreate)},
    {"tql_Script_scr_next", reinterpret_cast<void*>(&ScrNext)},
};
// The id starts at -1 and is filled in when Compiled_ResolveNames runs during Load; the test then
// expects at least 100000.
SCompiledNameRef g_VarSlotUser{"counter_value", -1};
// The list of names ends with a null pointer, and the function list below consists of that end
// alone.
SCompiledNameRef* g_VarNames[] = {&g_VarSlotUser, nullptr};
SCompiledNameRef* g_FunctionNames[] = {nullptr};
// The 2 is the number of entries above. The final 4 is the number of slots the test expects in
// each instance.
const SCompiledGameCode g_Game = {g_Entries, 2, g_VarNames, g_FunctionNames, 3, 4};

class ScriptGameTest : public scripttest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        Run_InitGlobals();
        g_RunState.lastInstanceId = 100000;
        // Set before Load, since resolving the names and preparing the scripts both work on the
        // installed game code.
        Compiled_SetGameCode(&g_Game);
        Instance_SetRunningLists(nullptr, nullptr);
        Run_SetHeadless(true);
        Run_SetPaced(false);
        // The records are globals and would otherwise carry over from an earlier test into the
        // size checks.
        g_Creates.clear();
        g_ScriptRuns.clear();
    }
    void TearDown() override
    {
        // The game goes first, while the scripts, global slots and arguments that its code uses
        // still exist; the base fixture is taken down last.
        testsupport::EndAndFreeGame();
        Script_Free();
        Extension_Free();
        Compiled_FreeGlobalSlots();
        Code_FreeArguments();
        ScriptFixture::TearDown();
    }

    // Describes one object with a create event, two scripts and one room with two instances of the
    // object. Nothing is loaded yet; Load turns this into container bytes.
    gamedata::Game MakeGame()
    {
        gamedata::Game game;
        gamedata::Object counter;
        counter.name = "obj_counter";
        counter.events[ev_create].push_back(gamedata::Event{0, 0, std::nullopt});
        game.objects.push_back(counter);
        gamedata::Script script;
        script.name = "scr_next";
        script.codeIndex = 1;
        // Placed before scr_next so that scr_next gets index 1; a lookup that merely returned the
        // first script would be noticed.
        game.scripts.push_back(gamedata::Script{"scr_unused", 1, std::nullopt});
        game.scripts.push_back(script);
        game.extensions.clear();  // Ohmling has none either
        gamedata::Room room;
        room.name = "room_main";
        room.caption = "";
        // Gives two instances with ids 100001 and 100002 at x 0 and 32, so the create event has to
        // run twice.
        for (int32_t i = 0; i < 2; ++i)
        {
            gamedata::RoomInstance placed;
            placed.x = 32 * i;
            placed.object = 0;
            placed.id = 100001 + i;
            room.instances.push_back(placed);
        }
        game.rooms.push_back(room);
        // Holds the index of the one room, which makes it the first room of the run.
        game.general.roomOrder = {0};
        return game;
    }

    // Reads the chunks this test needs through the engine's readers.
    void Load(const gamedata::Game& game)
    {
        // Kept in the fixture, so the bytes outlive this call.
        m_Bytes = gamedata::WriteContainer(game);
        SGameDataChunk chunks[64];
        std::string error;
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 64, &error);
        ASSERT_GT(n, 0) << error;
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        // The object, room and script tables are initialised before the loop, because the chunks
        // are read in the order the container holds them.
        Object_Init();
        Room_Init();
        Script_Init();
        Compiled_AllocGlobalSlots();
        for (int i = 0; i < n; ++i)
        {
            std::string tag = chunks[i].name;
            // A chunk without a body has nothing to read, so its reader isn't called. Chunks with
            // other tags than the four below are passed over.
            if (chunks[i].size == 0)
                continue;
            if (tag == "OBJT")
                ASSERT_TRUE(Object_LoadVersion(view, chunks[i].body, chunks[i].size, game.general.version)) << view.Error();
            if (tag == "ROOM")
                ASSERT_TRUE(Room_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
            if (tag == "SCPT")
                ASSERT_TRUE(Script_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
            if (tag == "EXTN")
                ASSERT_TRUE(Extension_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
        }
        // Comes after the chunks are read and before the scripts are prepared and the room starts,
        // so no event runs with unresolved names.
        ASSERT_TRUE(Compiled_ResolveNames());
        const std::vector<int32_t>& order = game.general.roomOrder;
        Room_LoadOrder(order.data(), static_cast<int32_t>(order.size()));
        ASSERT_TRUE(Extension_Prepare(GetProgramDirectory()));
        ASSERT_TRUE(Script_Prepare());
    }

    std::vector<uint8_t> m_Bytes;
};

TEST_F(ScriptGameTest, CreateEventsRunNativeCodeAndCallTheScriptWithArguments)
{
    // Fills the slots with a recognisable text before the run; the loop at the end of the test
    // looks for it again.
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        SValue_SetString(&g_Arguments[i], "outside");
    Load(MakeGame());
    EXPECT_EQ(Script_Count(), 2);
    EXPECT_EQ(Script_Find("scr_next"), 1);
    EXPECT_EQ(Extension_PackageCount(), 0);
    EXPECT_GE(g_VarSlotUser.id, 100000);
    ASSERT_NE(Compiled_GlobalSlots(), nullptr);

    g_RunState.running = 0;
    // Starts the first room, which runs CounterCreate for both instances, and each of those calls
    // ScrNext once.
    Run_Start();

    ASSERT_EQ(g_Creates.size(), 2u);
    // Each create event makes one script call, so entry i of both vectors belongs to the same
    // instance; the loop below relies on that.
    ASSERT_EQ(g_ScriptRuns.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        CInstance* self = g_Creates[i].self;
        ASSERT_NE(self, nullptr);
        EXPECT_EQ(self->object_index, 0);
        // Fatal, because slot 0 is read further down.
        ASSERT_EQ(self->GetSlotCount(), 4);
        // The script saw the instance's id and the text, and nothing in
        // the slots past the two arguments.
        EXPECT_EQ(g_ScriptRuns[i].argc, 2);
        EXPECT_EQ(g_ScriptRuns[i].argument0, self->id);
        EXPECT_EQ(g_ScriptRuns[i].argument1, "made");
        EXPECT_EQ(g_ScriptRuns[i].argument2, 0);
        // With id 100001 the script returns 100002, and the same number must be in the event's
        // result and in the instance's slot 0.
        EXPECT_EQ(g_Creates[i].scriptResult, self->id + 1);
        EXPECT_EQ(self->GetSlots()[0].real, self->id + 1);
    }
    // Different pointers prove that two instances ran the event, not one instance twice.
    EXPECT_NE(g_Creates[0].self, g_Creates[1].self);
    // The slots around the calls are what they were before.
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        EXPECT_EQ(scripttest::Text(g_Arguments[i]), "outside");
}
}  // namespace
