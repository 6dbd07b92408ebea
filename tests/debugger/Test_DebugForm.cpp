// The debugger window's model without widgets: value texts, watches and
// their evaluation, commands, Debug.ini, locals windows and messages.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "../runtime/Test_InstanceWorld.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/Ini/IniFile.h"
#include "core/Memory/MemoryManager.h"
#include "debugger/DebugForm/DebugForm.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"

namespace
{
// ---- value texts ----

struct SFormatCase
{
    double value;
    const char* text;
};

// The texts grow in steps of two decimals: 0.125 needs three and gets four, 1/256 needs exactly
// eight, and 1/3 never fits and stops at ten. Whole numbers print bare only up to 2147483647; one
// more already takes the ten-decimal form.
TEST(DebugFormatValue, RealsTakeTheFewestDecimalsThatHoldThem)
{
    const SFormatCase cases[] = {
        {3, "3"},          {-7, "-7"},         {2.5, "2.50"},          {0.125, "0.1250"},  {0.015625, "0.015625"},
        {1.0 / 256, "0.00390625"},            {1.0 / 3, "0.3333333333"}, {-0.5, "-0.50"},
        {2147483647.0, "2147483647"},          {2147483648.0, "2147483648.0000000000"},
    };
    std::string out;
    for (const SFormatCase& c : cases)
    {
        SValue v = SValue_MakeReal(c.value);
        EXPECT_TRUE(Debug_FormatValue(&v, out));
        EXPECT_EQ(out, c.text) << c.value;
    }
}

TEST(DebugFormatValue, HugeAndOddRealsAreWrittenWhole)
{
    std::string out;
    SValue v = SValue_MakeReal(1e300);
    EXPECT_TRUE(Debug_FormatValue(&v, out));
    EXPECT_EQ(out.size(), 312u);  // 301 digits, the point and ten decimals
    // Only the leading digits are compared, because the double nearest to 1e300 is not exactly
    // that number and its later digits are not all zeros.
    EXPECT_EQ(out.substr(0, 3), "100");
    EXPECT_EQ(out.substr(out.size() - 11), ".0000000000");
    v = SValue_MakeReal(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(Debug_FormatValue(&v, out));
    // Searched for rather than compared whole, as a C library may print a sign or more around the
    // word.
    EXPECT_NE(out.find("nan"), std::string::npos);
}

TEST(DebugFormatValue, StringsShowTheirTextOtherValuesNothing)
{
    // The old text shows that the result replaces what was in the string and is not appended to
    // it.
    std::string out = "old";
    SValue s{};
    SValue_SetString(&s, "zażółć");
    EXPECT_TRUE(Debug_FormatValue(&s, out));
    EXPECT_EQ(out, "zażółć");
    SValue_Free(&s);
    // A value marked as a string but holding no text: the call returns false, and it still clears
    // out, so a caller never shows the previous value by mistake.
    SValue empty{};
    empty.kind = VALUE_STRING;
    EXPECT_FALSE(Debug_FormatValue(&empty, out));
    EXPECT_EQ(out, "");
    SValue array{};
    array.kind = VALUE_ARRAY;
    out = "old";
    EXPECT_FALSE(Debug_FormatValue(&array, out));
    EXPECT_EQ(out, "");
}

// ---- the form over a running room ----

// The frame loop's commands, as the form asked for them.
std::vector<std::string> g_Calls;

// Each test runs with an empty temporary directory for Debug.ini, a scripted input dialog and host
// hooks that record into g_Calls. The form itself is made only when a test first asks for it.
class DebugFormTest : public testworld::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        g_Calls.clear();
        LoadSave_SetSaveDirectory(m_Dir.Path().c_str());
        LoadSave_SetProgramDirectory(m_Dir.Path().c_str());
        Dialog_SetResponder(&m_Responder);
        // A reference to the form's shared hooks, so the assignments below change them for
        // everyone; the copy in m_Saved is what TearDown puts back.
        SDebugFormHost& h = DebugForm_Host();
        m_Saved = h;
        // The run, pause and stop hooks also change g_RunState as the frame loop would, since the
        // form decides from that state whether the next command applies. Step and restart only
        // record.
        h.run = [] { g_Calls.push_back("run"), g_RunState.paused = 0; };
        h.pause = [] { g_Calls.push_back("pause"), g_RunState.paused = 1; };
        h.step = [] { g_Calls.push_back("step"); };
        h.restart = [] { g_Calls.push_back("restart"); };
        h.stop = [] { g_Calls.push_back("stop"), g_RunState.running = 0; };
        // Creation order fixes the object indices the tests pass to AddInstance: 0 is obj_scratch,
        // 1 is obj_player and 2 is obj_wall.
        for (const char* name : {"obj_scratch", "obj_player", "obj_wall"})
            Object_Get(MakeObject())->SetName(name);
        m_Room = new CRoom();
        m_Room->MakeListsRunning();
        g_RunState.currentRoom = m_Room;
        g_RunState.running = 1;
        g_RunState.paused = 0;
        g_Runner.debugMode = true;
        // The frame rate starts visible, so a test that finds the flag cleared knows that loading
        // Debug.ini did it.
        g_Runner.debugOverlayFlags = DEBUG_FPS_VISIBLE;
    }
    void TearDown() override
    {
        // Closing writes Debug.ini, so it has to come while the save directory still points to the
        // temporary one and the recording hooks are still in place.
        if (DebugForm_Exists())
            DebugForm_Close();
        DebugForm_Host() = m_Saved;
        Dialog_SetResponder(nullptr);
        LoadSave_SetSaveDirectory(nullptr);
        LoadSave_SetProgramDirectory(nullptr);
        g_RunState.currentRoom = nullptr;
        // The world is torn down while the room and its lists still exist. The running lists are
        // detached next, and only then is the room deleted, so no global pointer is left aimed at
        // freed lists.
        World::TearDown();
        Instance_SetRunningLists(nullptr, nullptr);
        delete m_Room;
    }
    // Creates the form on first use, which lets a test write Debug.ini beforehand. After
    // DebugForm_Close it makes a new form, so a reference taken earlier must not be used again.
    CDebugForm& Form()
    {
        if (!DebugForm_Exists())
            DebugForm_Create();
        return *DebugForm_Get();
    }
    // A new instance goes before those of its depth in the room's list.
    CInstance* AddInstance(int32_t id, int32_t object)
    {
        // Creation hands out the number after lastInstanceId, so 11 here gives instance 12. The
        // check below reports a failed creation as -1 instead of reading through null.
        g_RunState.lastInstanceId = id - 1;
        CInstance* instance = Instance_Create(0, 0, object);
        EXPECT_EQ(instance ? instance->id : -1, id);
        return instance;
    }
    // The input dialog's answers, in turn; the captions it was asked with.
    void Answer(std::initializer_list<std::pair<bool, const char*>> answers)
    {
        for (auto [ok, text] : answers)
            m_Responder.PushInput(ok ? DIALOG_OK : DIALOG_CANCEL, text);
    }
    std::vector<std::string> Captions() const
    {
        std::vector<std::string> out;
        for (const SDialogRequest& r : m_Responder.Requests())
            out.push_back(r.caption);
        return out;
    }
    void WriteIni(const std::string& text) { testsupport::WriteFile(m_Dir / "Debug.ini", text); }
    std::string ReadIni(const char* section, const char* key)
    {
        IniFile ini("Debug.ini", false);
        const IniKey* k = ini.FindKey(section, key);
        return k && k->value ? k->value : "<none>";
    }
    // Reads the watches themselves, not expressionRows, which holds the "Expressions" heading
    // until the first watch is added. It goes through Form(), so it creates a form if none exists.
    std::vector<std::string> Expressions()
    {
        std::vector<std::string> out;
        for (const DebugWatch& w : Form().watches)
            out.push_back(w.expression);
        return out;
    }

    // Owned by the fixture: made in SetUp, deleted last in TearDown.
    CRoom* m_Room = nullptr;
    SDebugFormHost m_Saved;
    testsupport::TempDir m_Dir;
    // Registered by address in SetUp, so TearDown unregisters it before the fixture is destroyed.
    CScriptedResponder m_Responder;
};

TEST_F(DebugFormTest, TheExpressionsRowGoesWithTheFirstWatchForGood)
{
    CDebugForm& f = Form();
    EXPECT_EQ(f.expressionRows, std::vector<std::string>{"Expressions"});
    EXPECT_TRUE(f.valueRows.empty());
    f.AddWatch("1 + 2");
    EXPECT_EQ(f.expressionRows, std::vector<std::string>{"1 + 2"});
    EXPECT_EQ(f.valueRows, std::vector<std::string>{""});  // no value before the next update
    f.ClearWatches();
    EXPECT_TRUE(f.expressionRows.empty());
    EXPECT_TRUE(f.valueRows.empty());
}

TEST_F(DebugFormTest, WatchesAreEvaluatedAtEachUpdateQuietly)
{
    CDebugForm& f = Form();
    // The last two fail in different ways, one in its syntax and one in an unknown function, yet
    // both must give the same text and print no error.
    for (const char* e : {"3", "2.5", "1 / 3", "\"abc\" + \"d\"", "1 +", "no_such_function_here(1)"})
        f.AddWatch(e);
    testing::internal::CaptureStdout();
    f.Update();
    const std::string printed = testing::internal::GetCapturedStdout();
    const std::vector<std::string> want = {"3", "2.50", "0.3333333333", "abcd", "Unable to evaluate",
                                           "Unable to evaluate"};
    EXPECT_EQ(f.valueRows, want);
    EXPECT_EQ(printed.find("ERROR"), std::string::npos) << printed;
    EXPECT_TRUE(f.shown);
    // rfind with position 0 tests for a prefix; the speed after it is left open.
    EXPECT_EQ(f.labels[0].rfind("Room Speed: ", 0), 0u);
    EXPECT_EQ(f.labels[5], "mouse id: ");
}

TEST_F(DebugFormTest, CommandsActOnlyInTheirRunState)
{
    // Nine commands leave five calls. The first pause sets the paused flag through its hook, which
    // is why the second is dropped and both steps pass; run clears it again, and stop ends the
    // running state before the last pause.
    CDebugForm& f = Form();
    f.OnCommand(DEBUG_CMD_STEP);  // running, not paused: nothing
    f.OnCommand(DEBUG_CMD_RUN);   // nothing either
    f.OnCommand(DEBUG_CMD_PAUSE);
    f.OnCommand(DEBUG_CMD_PAUSE);  // already paused
    f.OnCommand(DEBUG_CMD_STEP);
    f.OnCommand(DEBUG_CMD_STEP);
    f.OnCommand(DEBUG_CMD_RUN);
    f.OnCommand(DEBUG_CMD_STOP);
    f.OnCommand(DEBUG_CMD_PAUSE);  // stopped
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"pause", "step", "step", "run", "stop"}));
}

TEST_F(DebugFormTest, AddWatchAsksAndEvaluatesAtOnceCancelChangesNothing)
{
    CDebugForm& f = Form();
    g_RunState.paused = 1;
    // One answer for each of the three dialogs: an accepted expression, a cancel whose text must
    // be ignored, and an accepted empty text that adds no watch. No Update follows, so the 42
    // comes from the command itself.
    Answer({{true, "6 * 7"}, {false, "9"}, {true, ""}});
    for (int i = 0; i < 3; ++i)
        f.OnCommand(DEBUG_CMD_ADD_WATCH);
    EXPECT_EQ(Captions(), std::vector<std::string>(3, "Provide an expression"));
    EXPECT_EQ(f.expressionRows, std::vector<std::string>{"6 * 7"});
    EXPECT_EQ(f.valueRows, std::vector<std::string>{"42"});
}

TEST_F(DebugFormTest, AHeldDeleteRemovesOneWatch)
{
    CDebugForm& f = Form();
    for (const char* e : {"1", "2", "3"})
        f.AddWatch(e);
    // Row 1 is "2". Once it is gone "3" moves up into that row, so a repeat that was not ignored
    // would delete it as well.
    f.OnSelect(1);
    f.OnKey(DEBUG_KEY_DELETE, false, false);
    for (int i = 0; i < 5; ++i)
        f.OnKey(DEBUG_KEY_DELETE, false, true);  // auto-repeat
    EXPECT_EQ(Expressions(), (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(f.expressionRows, (std::vector<std::string>{"1", "3"}));
}

TEST_F(DebugFormTest, WheelOverTheWatchesStopsAtBothEnds)
{
    CDebugForm& f = Form();
    for (const char* e : {"1", "2", "3"})
        f.AddWatch(e);
    f.OnSelect(0);
    // Each pair is a wheel delta and the row expected after it, starting from row 0. Negative
    // moves up and positive down; the first and fourth steps push against an end and stay, and a
    // delta of zero moves nothing.
    const std::pair<int32_t, int32_t> steps[] = {{-120, 0}, {120, 1}, {120, 2}, {120, 2}, {-120, 1}, {0, 1}};
    for (auto [delta, row] : steps)
    {
        f.OnWheel(delta);
        EXPECT_EQ(f.watchSelected, row) << delta;
    }
}

TEST_F(DebugFormTest, SettingsRoundTripThroughDebugIni)
{
    // Watch1 is left out on purpose: the two remaining watches load as neighbours and are saved
    // renumbered as Watch0 and Watch1, with NumWatches going from 3 to 2.
    WriteIni("[DebugForm]\nNumWatches=3\nWatch0=1 + 1\nWatch2=2 * 2\nFPSVisible=False\n"
             "[InstancesWindow]\nVisible=true\nleft=10\ntop=20\nright=310\nbottom=220\n");
    CDebugForm& f = Form();
    f.Update();
    EXPECT_EQ(Expressions(), (std::vector<std::string>{"1 + 1", "2 * 2"}));
    EXPECT_EQ(g_Runner.debugOverlayFlags & DEBUG_FPS_VISIBLE, DEBUG_FPS_VISIBLE);  // only "false" turns it off
    EXPECT_TRUE(f.windows[DEBUG_WINDOW_INSTANCES].shown);
    EXPECT_EQ(f.windows[DEBUG_WINDOW_INSTANCES].saved.right, 310);
    EXPECT_FALSE(f.windows[DEBUG_WINDOW_GLOBALS].shown);
    // Closing saves the settings and ends the form's life, so f is not touched below and all
    // checks read the file.
    DebugForm_Close();
    EXPECT_EQ(ReadIni("DebugForm", "Watch0"), "1 + 1");
    EXPECT_EQ(ReadIni("DebugForm", "Watch1"), "2 * 2");
    EXPECT_EQ(ReadIni("DebugForm", "NumWatches"), "2");
    EXPECT_EQ(ReadIni("DebugForm", "Watch2"), "2 * 2");  // the old key stays, unused
    EXPECT_EQ(ReadIni("DebugForm", "FPSVisible"), "true");
    EXPECT_EQ(ReadIni("InstancesWindow", "Visible"), "true");
    EXPECT_EQ(ReadIni("InstancesWindow", "bottom"), "220");
    EXPECT_EQ(ReadIni("InstancesWindow", "left"), "10");
    EXPECT_EQ(ReadIni("InstancesWindow", "InstanceID"), "0");
    EXPECT_EQ(ReadIni("LocalsWindow8", "Visible"), "false");
    // A window that was never shown still gets its Visible key, but no position.
    EXPECT_EQ(ReadIni("LocalsWindow8", "left"), "<none>");
}

TEST_F(DebugFormTest, LowerCaseFalseTurnsTheFrameRateOff)
{
    WriteIni("[DebugForm]\nFPSVisible=false\n");
    Form().Update();
    EXPECT_EQ(g_Runner.debugOverlayFlags & DEBUG_FPS_VISIBLE, 0u);
    EXPECT_FALSE(Form().fpsChecked);
}

TEST_F(DebugFormTest, AHugeWatchCountWalksOnlyTheKeysThere)
{
    // Stepping up to this count would take far too long. The result follows the numbers, not the
    // file order, and passes over the gap between 1 and 7; Watch-1 and Watch01 are not accepted as
    // spellings of an index.
    WriteIni("[DebugForm]\nNumWatches=2147483647\nWatch1=b\nWatch0=a\nWatch-1=x\nWatch01=y\nWatch7=c\n");
    Form().Update();
    EXPECT_EQ(Expressions(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(DebugFormTest, ClosingWhilePausedResumes)
{
    Form().Update();
    // Set directly and not through the pause hook, so the empty g_Calls below proves that closing
    // clears the flag itself without calling run.
    g_RunState.paused = 1;
    DebugForm_Close();
    EXPECT_FALSE(DebugForm_Exists());
    EXPECT_EQ(g_RunState.paused, 0);
    EXPECT_EQ(g_RunState.running, 1);
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(DebugFormTest, ShowInstanceVariablesByIdOrObjectName)
{
    AddInstance(100012, 2);
    AddInstance(12, 1);
    AddInstance(100000, 1);
    CDebugForm& f = Form();
    struct SCase
    {
        const char* text;
        int32_t id;  // -2: nothing opens
        // Null where nothing opens; the loop continues before comparing it, as a std::string must
        // not be compared with a null pointer.
        const char* title;
    };
    const SCase cases[] = {
        {"12", 12, "Instance Var: obj_player (12)"},
        {"0", -2, nullptr},  // an id, not an object name; no instance 0
        {"obj_wall", 100012, "Instance Var: obj_wall (100012)"},
        {"obj_none", -2, nullptr},
        {"100000", 100000, "Instance Var: obj_player (100000)"},
    };
    for (const SCase& c : cases)
    {
        // Every window is hidden and loses its instance first, so each case lands in the first
        // locals window and nothing carries over from the case before.
        for (CDebugWindow& w : f.windows)
            w.Hide(), w.instanceId = 0;
        Answer({{true, c.text}});
        f.OnCommand(DEBUG_CMD_SHOW_LOCALS);
        CDebugWindow& w = f.windows[DEBUG_WINDOW_LOCALS_FIRST];
        if (c.id == -2)
        {
            EXPECT_FALSE(w.shown) << c.text;
            continue;
        }
        EXPECT_TRUE(w.shown) << c.text;
        EXPECT_EQ(w.instanceId, c.id);
        EXPECT_EQ(w.title, c.title);
        ASSERT_EQ(w.columns[0].size(), 49u);  // the built-ins, no own variables
        EXPECT_EQ(w.columns[0][15], "image_scale");
        EXPECT_EQ(w.columns[1][15], "0");
    }
}

TEST_F(DebugFormTest, ANewInstanceWithAllSixLocalsShownTakesWindowEight)
{
    CInstance* a = AddInstance(5, 1);
    CInstance* b = AddInstance(6, 1);
    CDebugForm& f = Form();
    // The ids 100 + i belong to no instance, so every locals window counts as taken by something
    // else.
    for (int32_t i = DEBUG_WINDOW_LOCALS_FIRST; i < DEBUG_WINDOW_COUNT; ++i)
        f.windows[i].shown = true, f.windows[i].instanceId = 100 + i;
    f.windows[4].instanceId = 5;
    // A window already showing the instance wins. Without one, a hidden window is used, as with 6
    // below, and the last is taken over only when all are shown. A null instance gets the hidden
    // window too.
    EXPECT_EQ(f.FindLocalsWindow(a), &f.windows[4]);
    EXPECT_EQ(f.FindLocalsWindow(b), &f.windows[8]);
    f.windows[6].shown = false;
    EXPECT_EQ(f.FindLocalsWindow(b), &f.windows[6]);
    EXPECT_EQ(f.FindLocalsWindow(nullptr), &f.windows[6]);
}

TEST_F(DebugFormTest, InstancesWindowListsActiveInstancesAndOpensLocals)
{
    // Created first but listed second, because the later instance goes in front; row 1 below is
    // therefore 100002.
    CInstance* last = AddInstance(100002, 2);
    AddInstance(100001, 1);
    CDebugForm& f = Form();
    f.Update();
    f.OnCommand(DEBUG_CMD_SHOW_INSTANCES);
    f.Update();
    CDebugWindow& w = f.windows[DEBUG_WINDOW_INSTANCES];
    EXPECT_EQ(w.columns[0], (std::vector<std::string>{"100001", "100002"}));
    EXPECT_EQ(w.columns[1], (std::vector<std::string>{"obj_player", "obj_wall"}));
    EXPECT_EQ(w.columns[2], (std::vector<std::string>{"<undefined>", "<undefined>"}));
    w.OnActivate(1);
    EXPECT_EQ(f.windows[DEBUG_WINDOW_LOCALS_FIRST].title, "Instance Var: obj_wall (100002)");
    // Deleting the instance takes it out of the room, and both windows must notice at the next
    // Update: the list drops its row and the locals window goes empty.
    delete last;
    f.Update();
    EXPECT_EQ(w.columns[0], std::vector<std::string>{"100001"});
    EXPECT_TRUE(f.windows[DEBUG_WINDOW_LOCALS_FIRST].columns[0].empty());  // its instance is gone
}

TEST_F(DebugFormTest, DoubleClickedVariablesBecomeWatches)
{
    AddInstance(100007, 1);
    CDebugForm& f = Form();
    f.Update();
    f.OnCommand(DEBUG_CMD_SHOW_GLOBALS);
    Debug_OpenLocals("100007", nullptr);
    // Fills the columns of the two windows just opened; the rows activated below do not exist
    // before it.
    f.Update();
    f.windows[DEBUG_WINDOW_GLOBALS].OnActivate(2);
    f.windows[DEBUG_WINDOW_LOCALS_FIRST].OnActivate(0);
    // A global becomes a watch under its bare name, while an instance's variable is written with
    // the id in parentheses, so that the expression says whose x is meant.
    EXPECT_EQ(Expressions(), (std::vector<std::string>{"mouse_button", "(100007).x"}));
    EXPECT_EQ(f.windows[DEBUG_WINDOW_GLOBALS].columns[0][3], "mouse_button");  // listed twice
}

TEST_F(DebugFormTest, MessagesComeNewestFirstAndCopyWhole)
{
    CDebugForm& f = Form();
    Debug_AddMessage("first");
    Debug_AddMessage("żółw łódź\n");
    Debug_AddMessage("third");
    EXPECT_EQ(f.windows[DEBUG_WINDOW_MESSAGES].columns[0][0], "third");
    // Each message is followed by a line break when copied. The second already ends in one, which
    // gives the blank line before "first".
    EXPECT_EQ(f.MessagesText(), "third\nżółw łódź\n\nfirst\n");
}
}  // namespace

namespace
{
// Restart ends the game and starts it again from inside the form's own
// command: the old form closes and a new one is made before the command
// returns, and the old one goes only then.
TEST_F(DebugFormTest, RestartReplacesTheFormFromInsideItsOwnCommand)
{
    CDebugForm& old = Form();
    old.AddWatch("1 + 1");
    old.Update();
    // Replaces the recording stub with one that really closes and creates; TearDown restores the
    // saved hooks afterwards.
    DebugForm_Host().restart = [] {
        g_Calls.push_back("restart");
        DebugForm_Close();
        DebugForm_Create();
    };
    old.OnCommand(DEBUG_CMD_RESTART);
    ASSERT_TRUE(DebugForm_Exists());
    CDebugForm& fresh = *DebugForm_Get();
    // The addresses must differ because the old form is still alive, running its command, when the
    // new one is made. Only the address of old is used here, as the object is gone by now.
    EXPECT_NE(&fresh, &old);
    fresh.Update();
    EXPECT_EQ(Expressions(), std::vector<std::string>{"1 + 1"});  // through Debug.ini
    EXPECT_EQ(g_Calls, std::vector<std::string>{"restart"});
    // Cancel only hides: the form stays.
    fresh.OnCommand(DEBUG_CMD_CANCEL);
    EXPECT_TRUE(DebugForm_Exists());
}
}  // namespace
