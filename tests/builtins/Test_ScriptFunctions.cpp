// The script built-ins: existence, names, texts and script_execute with its
// copied arguments and argument_count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "GameDataWriter.h"
#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "runtime/GameData/GameData.h"
#include "script/Code/CCode.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Room/Room_Main.h"
#include "script/Compiled/Compiled.h"
#include "script/Constant/Code_Constant.h"
#include "script/Script/Script_Main.h"

using namespace builtinstest;

namespace
{
// Both counts start at -1, which no real call can pass, so a value of -1 means that Echo has not
// run.
int32_t g_SeenCount = -1;   // argument_count inside the script
int32_t g_SeenArgc = -1;
std::vector<std::string> g_SeenArgs;

// Quotes a text so that the text '2' and the number 2 stay apart in g_SeenArgs. A real is cut to a
// whole number, so 2.7 would show as 2; the tests pass whole numbers only.
std::string Show(const SValue* v)
{
    return SValue_IsString(v) ? std::string("'") + SValue_AsText(v) + "'" : std::to_string(static_cast<int>(v->real));
}

// Changes its first argument and answers a text.
SValue* Echo(CInstance*, CInstance*, SValue* result, int32_t argc, SValue** args)
{
    // Recorded next to argc because script_execute has to deliver the count twice: as the
    // parameter and through the global g_Arguments.
    g_SeenCount = g_Arguments.m_Count;
    g_SeenArgc = argc;
    g_SeenArgs.clear();
    for (int32_t i = 0; i < argc; ++i)
        g_SeenArgs.push_back(Show(args[i]));
    // The change comes after the arguments were recorded, so g_SeenArgs holds what the caller
    // passed. The test then looks at its own value to see whether the script wrote to a copy.
    if (argc > 0)
        SValue_SetString(args[0], "changed");
    SValue_SetString(result, "done");
    return result;
}

// The entry name ends in the script's name, echo. The script called other has no entry here, and
// Script_Prepare is still expected to succeed.
const SCompiledCodeEntry g_Entries[] = {{"tql_Script_echo", reinterpret_cast<void*>(&Echo)}};
const SCompiledGameCode g_Game = {g_Entries, 1, nullptr, nullptr, 0, 0};

// Builds a small game container in memory, loads only its script chunk and calls built-ins by
// name. The scripts, the compiled code and the error state are global, so each test sets them up
// and clears them again.
class ScriptFunctions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = new RegisteredTable();
        Code_Error_Reset();
        Load(true);
    }
    // Scripts echo, an empty slot and one more: native code, or source texts.
    void Load(bool native)
    {
        // Drops the scripts of an earlier Load, since a test may call it a second time after SetUp
        // to switch from native code to source texts.
        Script_Free();
        Compiled_SetGameCode(native ? &g_Game : nullptr);
        gamedata::Game g;
        g.general.gameName = "scripts";
        // The empty optional in the middle leaves slot 1 without a script, so the valid ids are 0
        // and 2. Native scripts carry 0 and no text; source scripts carry -1 and a text, which for
        // the last one is empty.
        if (native)
            g.scripts = {gamedata::Script{"echo", 0, std::nullopt}, std::nullopt,
                         gamedata::Script{"other", 0, std::nullopt}};
        else
            g.scripts = {gamedata::Script{"echo", -1, std::string("return 1;")}, std::nullopt,
                         gamedata::Script{"other", -1, std::string("")}};
        // Kept in a member so that the bytes outlast this function, together with whatever was
        // loaded from them.
        m_Bytes = gamedata::WriteContainer(g);
        SGameDataChunk chunks[32];
        std::string why;
        int n = GameData_WalkChunks(m_Bytes.data(), m_Bytes.size(), chunks, 32, &why);
        CGameDataView view(m_Bytes.data(), m_Bytes.size());
        // Only the SCPT chunk is loaded; the others are passed over. If the walk returns zero or
        // less, the loop does not run and no script is loaded.
        for (int i = 0; i < n; ++i)
            if (std::string(chunks[i].name) == "SCPT")
                ASSERT_TRUE(Script_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
        // Needed only for native code. The source texts are read back by the tests and not
        // executed.
        if (native)
            ASSERT_TRUE(Script_Prepare());
    }
    void TearDown() override
    {
        // The scripts go before the compiled code they were prepared with, and the table of
        // built-ins goes last because SetUp made it first.
        Script_Free();
        Compiled_SetGameCode(nullptr);
        Code_Error_Reset();
        delete table;
    }
    // Calls a built-in with the values given; the caller frees the result.
    static SValue CallValues(const char* name, std::vector<SValue>& args)
    {
        // Starts as the real 0, so a built-in that leaves its result alone reads as 0. The test of
        // refused calls expects just that.
        SValue result = SValue_MakeReal(0);
        // Both instances are null, so only built-ins that work without a calling instance can be
        // tested this way. For an empty list the count is 0 and the argument pointer may be null.
        Code_Function_Entry(IdOf(name))->function(&result, nullptr, nullptr, static_cast<int32_t>(args.size()),
                                                  args.data());
        return result;
    }
    static std::string Text(const char* name, double arg)
    {
        std::vector<SValue> args = {SValue_MakeReal(arg)};
        SValue r = CallValues(name, args);
        // The text is copied into a std::string before the value is freed, because the pointer
        // from SValue_AsText must not be used after that.
        std::string out = SValue_IsString(&r) ? SValue_AsText(&r) : "<not a text>";
        SValue_Free(&r);
        return out;
    }

    RegisteredTable* table = nullptr;
    std::vector<uint8_t> m_Bytes;
};

TEST_F(ScriptFunctions, ExistenceNamesAndTexts)
{
    EXPECT_EQ(Call("script_exists", nullptr, nullptr, {0}), 1);
    EXPECT_EQ(Call("script_exists", nullptr, nullptr, {1}), 0);
    EXPECT_EQ(Call("script_exists", nullptr, nullptr, {1.6}), 1);  // rounded to 2
    EXPECT_EQ(Text("script_get_name", 0), "echo");
    // An empty slot answers a fixed name instead of an empty text, and raises no failure.
    EXPECT_EQ(Text("script_name", 1), "<undefined>");
    EXPECT_EQ(Text("script_get_text", 0), "");  // native code has no text
    // From here the scripts have source texts. Slot 2 has an empty text, slot 1 is empty and 9
    // lies past the end; all three answer an empty text, so a caller can't tell them apart.
    Load(false);
    EXPECT_EQ(Text("script_get_text", 0), "return 1;");
    EXPECT_EQ(Text("script_get_text", 2), "");
    EXPECT_EQ(Text("script_get_text", 1), "");
    EXPECT_EQ(Text("script_get_text", 9), "");
}

TEST_F(ScriptFunctions, ExecuteCopiesArgumentsAndSetsArgumentCount)
{
    // A marker that differs from the real argument count. Echo must see 2 during the call, and the
    // 7 must be back afterwards, so the call saves and restores the caller's count.
    g_Arguments.m_Count = 7;
    // The first value is the script's id and is not handed on: three values here make two
    // arguments, 'abc' and 2.
    std::vector<SValue> args = {SValue_MakeReal(0), SValue_MakeString("abc"), SValue_MakeReal(2)};
    SValue r = CallValues("script_execute", args);
    EXPECT_EQ(g_SeenCount, 2);
    EXPECT_EQ(g_SeenArgc, 2);
    EXPECT_EQ(g_SeenArgs, (std::vector<std::string>{"'abc'", "2"}));
    EXPECT_STREQ(SValue_AsText(&args[1]), "abc");  // the script changed its copy
    EXPECT_EQ(g_Arguments.m_Count, 7);
    ASSERT_TRUE(SValue_IsString(&r));
    EXPECT_STREQ(SValue_AsText(&r), "done");
    EXPECT_FALSE(g_ErrorOccurred);
    SValue_Free(&r);
    // The caller still owns its arguments after the call, so the test frees them itself.
    for (SValue& v : args)
        SValue_Free(&v);

    // Sixteen values in all: fifteen arguments.
    std::vector<SValue> many = {SValue_MakeReal(0)};
    // Adds the reals 1 to 15 behind the script id. The script must then see fifteen arguments, the
    // last of them 15.
    for (int i = 1; i < 16; ++i)
        many.push_back(SValue_MakeReal(i));
    // The earlier result was freed above, so r can be overwritten without losing a text.
    r = CallValues("script_execute", many);
    EXPECT_EQ(g_SeenCount, 15);
    EXPECT_EQ(g_SeenArgc, 15);
    EXPECT_EQ(g_SeenArgs.back(), "15");
    EXPECT_EQ(g_Arguments.m_Count, 7);
    SValue_Free(&r);
}

TEST_F(ScriptFunctions, ExecuteRefusesWhatIsNotAScript)
{
    // Four ways to name no script: a text, even though a script of that name exists, the empty
    // slot 1, a negative id and no arguments at all.
    std::vector<std::vector<SValue>> cases;
    cases.push_back({SValue_MakeString("echo")});
    cases.push_back({SValue_MakeReal(1)});
    cases.push_back({SValue_MakeReal(-1)});
    cases.push_back({});
    for (std::vector<SValue>& args : cases)
    {
        Code_Error_Reset();
        // Set back for each case, so that a leftover count can't hide that the script ran after
        // all.
        g_SeenArgc = -1;
        SValue r = CallValues("script_execute", args);
        EXPECT_TRUE(g_ErrorOccurred);
        // The null check matters because a std::string must not be built from a null pointer.
        EXPECT_NE(std::string(g_pErrorLast ? g_pErrorLast : "").find("Trying to execute non-existing script."),
                  std::string::npos);
        EXPECT_EQ(g_SeenArgc, -1);
        EXPECT_EQ(SValue_AsReal(&r), 0);
        SValue_Free(&r);
        for (SValue& v : args)
            SValue_Free(&v);
    }
}
}  // namespace

// ---- asset_get_index and asset_get_type ----
namespace
{
int32_t FindObject(const char* name)
{
    return std::string(name) == "thing" ? 3 : -1;
}
int32_t FindSprite(const char* name)
{
    std::string n(name);
    return n == "thing" ? 5 : n == "spr" ? 2 : -1;
}
int32_t FindSound(const char* name)
{
    return std::string(name) == "snd" ? 4 : -1;
}
int32_t FindRoom(const char* name)
{
    return std::string(name) == "rm" ? 1 : -1;
}
}  // namespace

TEST_F(ScriptFunctions, AssetsByNameInTheirSearchOrders)
{
    // The finders are global, so they replace the real ones for the whole program until the end of
    // this test.
    Code_Constant_SetFinder(EConstantResource::Object, FindObject);
    Code_Constant_SetFinder(EConstantResource::Sprite, FindSprite);
    Code_Constant_SetFinder(EConstantResource::Sound, FindSound);
    Code_Constant_SetFinder(EConstantResource::Room, FindRoom);
    Code_Constant_AddReal("asset_test_constant", 42);
    Code_Constant_AddReal("rm", 77);  // a room's name wins over a constant

    struct Case
    {
        const char* name;
        double index;
        double type;
    };
    // The types seen here are 0 object, 1 sprite, 2 sound, 3 room and 6 script. A constant yields
    // its value as the index but -1 as the type, the same type as an unknown name.
    const Case cases[] = {
        {"thing", 3, 0},  // an object and a sprite: the object
        {"spr", 2, 1},
        {"snd", 4, 2},
        {"rm", 1, 3},
        {"echo", 0, 6},   // the script
        {"asset_test_constant", 42, -1},
        {"Asset_Test_Constant", -1, -1},  // constants by exact case here
        {"nothing", -1, -1},
    };
    for (const Case& c : cases)
    {
        // One argument list serves both calls, so its text is freed only after the second.
        std::vector<SValue> args = {SValue_MakeString(c.name)};
        SValue index = CallValues("asset_get_index", args);
        SValue type = CallValues("asset_get_type", args);
        EXPECT_EQ(index.real, c.index) << c.name;
        EXPECT_EQ(type.real, c.type) << c.name;
        SValue_Free(&index);
        SValue_Free(&type);
        SValue_Free(&args[0]);
    }
    // A number in place of a name is answered with -1 by both.
    EXPECT_EQ(Call("asset_get_index", nullptr, nullptr, {3}), -1);
    EXPECT_EQ(Call("asset_get_type", nullptr, nullptr, {3}), -1);

    // Puts the finders back for later tests. The checks above are EXPECT and not ASSERT, so a
    // failure there doesn't skip these lines.
    Code_Constant_SetFinder(EConstantResource::Object, Object_Find);
    Code_Constant_SetFinder(EConstantResource::Sprite, Sprite_Find);
    Code_Constant_SetFinder(EConstantResource::Sound, nullptr);
    Code_Constant_SetFinder(EConstantResource::Room, Room_Find);
}
