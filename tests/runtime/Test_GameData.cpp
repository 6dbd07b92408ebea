// The game-data container: writer and reader agree on every chunk kind, the
// header and main passes read what the writer wrote, and broken containers
// end the load with a clear error instead of a read outside the data.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "core/Variable/Code_Variable.h"
#include "audio/Audio/Audio_Main.h"
#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Options/Options.h"
#include "runtime/Path/Path_Main.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"
#include "script/Exec/Code_Execute.h"

using namespace testsupport;
using namespace gamedata;

namespace
{
// Builds whole game containers in memory, loads them and compares what comes out. FullGame
// describes a game, WriteContainer turns it into bytes, and those bytes go either through the test
// reader, ReadContainer, or through the engine's two passes by way of LoadBoth. The damage tests
// patch a good container at offsets found with BodyOf and expect a particular error text. The
// engine keeps loaded data in globals, so the fixture resets it before and after each test, and
// the tests with code objects also swap the global code source. Debug-information files are put
// together by hand in DebugFile.
uint32_t Word(uint8_t op, uint8_t t1, uint16_t imm = 0)
{
    // Opcode in the top byte, type in the next, immediate in the low half: Word(192, 5, 0xFFFF) is
    // 0xC005FFFF.
    return static_cast<uint32_t>(op) << 24 | static_cast<uint32_t>(t1) << 16 | imm;
}

void Put(std::vector<uint8_t>& b, uint32_t w)
{
    // Lowest byte first whatever the host's order is, so 0xC005FFFF is stored as FF FF 05 C0.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

uint32_t Get32(const std::vector<uint8_t>& b, size_t at)
{
    uint32_t w;
    // Copied, because at need not be aligned for a 32-bit read. The caller must keep at + 4 inside
    // the data.
    std::memcpy(&w, b.data() + at, 4);
    return w;
}

// Offset of the body of the first chunk with this tag, or 0.
size_t BodyOf(const std::vector<uint8_t>& b, const char* tag)
{
    // Skips the "FORM" tag and the container's size field; the first chunk header starts at 8.
    size_t pos = 8;
    while (pos + 8 <= b.size())
    {
        if (std::memcmp(b.data() + pos, tag, 4) == 0)
            return pos + 8;
        // Steps over the 8 header bytes and the body. A GEN8 chunk at 8 with 136 body bytes puts
        // the next header at 152.
        pos += 8 + Get32(b, pos + 4);
    }
    // Cannot be mistaken for a real body, as the earliest one starts at 16. Callers here do not
    // check for it, so they must ask for tags the container has.
    return 0;
}

// Bytecode: push.v (variable), push.s "hello" (string 0), call (function),
// push.v, popz. Variable operands carry flag bits that must survive loading.
std::vector<uint8_t> SampleBytecode()
{
    // The offsets in the comments matter: FullGame lists the references by them, at 0 and 24 for
    // the variable and 16 for the function. Moving an instruction means changing those lists too.
    std::vector<uint8_t> b;
    Put(b, Word(192, 5, 0xFFFF));  // 0: push.v self.x
    // Only flag bits are set. The low part is left zero, since the writer puts chain distances
    // there and the loader then replaces them with an id.
    Put(b, 0xA0000000u);
    Put(b, Word(192, 6));          // 8: push.s
    Put(b, 0);
    Put(b, Word(218, 2, 1));       // 16: call.i, one argument
    Put(b, 0);
    Put(b, Word(192, 5, 0xFFFF));  // 24: push.v self.x again
    // Different flags from the first push, so a loader that copied one operand's flags to the
    // other would be noticed.
    Put(b, 0x80000000u);
    Put(b, Word(159, 5));          // 32: popz.v
    Put(b, Word(192, 0));          // 36: push.d 1.5
    double d = 1.5;
    uint8_t raw[8];
    // The eight bytes of the double follow the instruction directly, which brings the whole sample
    // to 48 bytes.
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
    return b;
}

// A game with every chunk kind filled, empty slots included.
Game FullGame()
{
    Game g;
    g.general.title = "Full";
    g.general.configName = "Default";
    g.general.gameName = "full_game";
    g.general.displayName = "Full Game";
    g.general.gameId = 77;
    g.general.width = 800;
    g.general.height = 600;
    g.general.flags = 0x2000;
    g.general.identifiers = {1, 2, 3, 4};
    g.general.featureBits = 0x4;
    g.general.steamAppId = 480;
    // Deliberately not in index order, so a reader that made up the order 0, 1 would fail.
    g.general.roomOrder = {1, 0};
    g.options.words[2] = 1;
    g.options.words[22] = 1;
    g.options.text104 = "text at 104";
    // Covers a constant the engine interprets, a plain one, and one without a name, which the
    // loader must keep as a null name.
    g.options.constants = {{"VersionMajor", "3"}, {"Speed", "1.5"}, {std::nullopt, "orphan"}};

    ExtFunction fn{"ext_add", "add", 1, 12, 2, {2, 2}};
    g.extensions = {Extension{"ZudoGames", "Services", {ExtFile{"svc.so", "svc_end", "svc_init", 1, {fn}}}},
                    std::nullopt};
    g.sounds = {Sound{"snd_beep", ".wav", "beep.wav", 0, 0, 0.5f, -0.25f, 1, 0}, std::nullopt};
    g.audio = {std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2, 3}, std::nullopt};
    // Eleven 16-bit fields each. The last one, at byte 20, is the texture page, here 0 and 1, and
    // the main pass replaces it with a texture id.
    g.pageEntries = {PageEntry{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 0}, std::nullopt, PageEntry{4, 0, 2, 2, 1, 1, 2, 2, 4, 4, 1}};
    Sprite s;
    s.name = "spr_a";
    s.width = 9;
    s.height = 2;
    s.frames = {0, 2};
    // One bit per pixel with rows padded to whole bytes: a width of 9 needs 2 bytes a row, so 2
    // rows take 4 bytes. The first row has all nine pixels set, the second none.
    s.masks = {{0xFF, 0x80, 0x00, 0x00}};
    // The empty slot comes first so that spr_a has index 1, the value the object below uses as its
    // sprite.
    g.sprites = {std::nullopt, s};
    g.backgrounds = {Background{"bg_sky", 1, 0, 1, 2}};
    g.paths = {Path{"path_loop", 1, 0, 8, {{0, 0, 100}, {10.5f, -3, 50}}}};
    g.scripts = {Script{"scr_one", 0, std::nullopt}, std::nullopt, Script{"scr_two", 1, std::nullopt}};
    Shader sh;
    sh.name = "sh_plain";
    sh.sources[4] = "vs main";
    sh.sources[5] = "ps main";
    sh.attributes = {"in_Position", std::nullopt};
    g.shaders = {sh};
    Font f;
    f.name = "fnt_a";
    f.displayName = "DejaVu Sans";
    f.entry = 2;
    f.glyphs = {Glyph{65, 1, 2, 3, 4, 5, 6, {{66, -1}, {86, -2}}}, Glyph{66, 0, 0, 1, 1, 1, 0, {}}};
    g.fonts = {f};
    g.fontCodePoints[128] = 8364;
    g.timelines = {Timeline{"tl_a", {{0, {0, 1, std::nullopt}}, {30, {30, 2, std::nullopt}}}}};
    Object o;
    o.name = "obj_a";
    o.sprite = 1;
    o.parent = 0;
    o.points = {{1, 2}, {3, 4}};
    o.events[0] = {{0, 3, std::nullopt}};
    o.events[3] = {{0, 4, std::nullopt}, {2, 5, std::nullopt}};
    g.objects = {o, std::nullopt};
    Room r;
    r.name = "room_a";
    r.caption = "Room A";
    r.viewsEnabled = 1;
    r.views[0].words[0] = 1;
    r.backgrounds[1].words = {1, 0, 0, 5, 6, 1, 0, 2, 3, 0};
    r.instances = {RoomInstance{10, 20, 0, 100001, -1, 2, 1, 0x80FF0000u, 45}};
    r.tiles = {Tile{1, 2, 0, 0, 0, 16, 16, 1000, 10000001, 1, 1, 0xFFFFFFFFu}};
    g.rooms = {r, Room{}};
    g.rooms[1]->name = "room_b";
    g.code = {Code{"gml_Script_scr_one", SampleBytecode()}, Code{"gml_Script_scr_two", SampleBytecode()}};
    // Each pair is a code entry and the byte offset of the instruction that uses the name; the
    // operand to fill in lies 4 bytes further on.
    g.variables = {NameRefs{"x", {{0, 0}, {0, 24}, {1, 0}}}};
    g.functions = {NameRefs{"show_debug_message", {{0, 16}, {1, 16}}}};
    // Listed explicitly so that it gets index 0, which is what the push.s operand in the sample
    // bytecode refers to.
    g.strings = {"hello"};
    g.texturePages = {TexturePage{1, MakeRawPage(1, 1, 0, {1, 2, 3, 4})},
                      TexturePage{0, MakeRawPage(2, 1, 1, {0x12, 0x34, 0x56, 0x78})}};
    return g;
}

class GameDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameData_Reset();
        // Without resolvers the sample's names load unresolved, whereas a resolver that answers -1
        // ends the process. Tests that care about ids install their own.
        GameData_SetIdResolvers(nullptr, nullptr);
        Runner_ResetCommandLineState();
    }
    void TearDown() override
    {
        // The resolvers are global, so the defaults go back in for whatever test runs next.
        GameData_UseDefaultIdResolvers();
        GameData_Reset();
        // The main pass loads sprites, backgrounds, fonts, paths, shaders and
        // sounds; the runner frees them at shutdown.
        Sprite_Free();
        Background_Free();
        Font_Init();
        Option_Init();
        Path_Clear();
        Shader_FreeAll();
        Audio_Reset();
    }

    // Both passes; the main pass's debug lines are returned.
    bool LoadBoth(const std::vector<uint8_t>& bytes, std::string* log = nullptr)
    {
        ::testing::internal::CaptureStdout();
        // As start-up does: the main pass runs over the container the header pass kept.
        LoadGameHeader(bytes.data(), bytes.size());
        // The main pass must work on the bytes the loader kept, not on the argument, because the
        // header pass has already filled in references there.
        size_t length = 0;
        const uint8_t* kept = GameData_Container(&length);
        // A failed header pass short-circuits, so the main pass never runs over a container that
        // was refused.
        bool ok = !GameData_LoadFailed() && LoadGameChunks(kept, length);
        // Collected on failure too, since GoogleTest allows only one stdout capture at a time and
        // an open one would break the next.
        std::string out = ::testing::internal::GetCapturedStdout();
        if (log)
            *log = out;
        return ok;
    }
};

TEST_F(GameDataTest, EveryChunkKindRoundTrips)
{
    Game g = FullGame();
    std::vector<uint8_t> bytes = WriteContainer(g);
    Game back;
    std::string error;
    ASSERT_TRUE(ReadContainer(bytes, back, error)) << error;

    // Texts the writer pooled follow the explicit strings.
    ASSERT_GE(back.strings.size(), g.strings.size());
    // Compares just the leading strings, as the writer adds names and other texts after them.
    EXPECT_TRUE(std::equal(g.strings.begin(), g.strings.end(), back.strings.begin()));
    back.strings = g.strings;
    EXPECT_EQ(back.general, g.general);
    EXPECT_EQ(back.options, g.options);
    EXPECT_EQ(back.extensions, g.extensions);
    EXPECT_EQ(back.sounds, g.sounds);
    EXPECT_EQ(back.audio, g.audio);
    EXPECT_EQ(back.pageEntries, g.pageEntries);
    EXPECT_EQ(back.sprites, g.sprites);
    EXPECT_EQ(back.backgrounds, g.backgrounds);
    EXPECT_EQ(back.paths, g.paths);
    EXPECT_EQ(back.scripts, g.scripts);
    EXPECT_EQ(back.shaders, g.shaders);
    EXPECT_EQ(back.fonts, g.fonts);
    EXPECT_EQ(back.fontCodePoints, g.fontCodePoints);
    EXPECT_EQ(back.timelines, g.timelines);
    EXPECT_EQ(back.objects, g.objects);
    EXPECT_EQ(back.rooms, g.rooms);
    EXPECT_EQ(back.variables, g.variables);
    EXPECT_EQ(back.functions, g.functions);
    EXPECT_EQ(back.texturePages, g.texturePages);
    // Bytecode comes back with the chain distances in its operand words.
    ASSERT_EQ(back.code.size(), g.code.size());
    EXPECT_EQ(back.code[0].name, g.code[0].name);
    EXPECT_EQ(back.code[0].bytecode.size(), g.code[0].bytecode.size());
    EXPECT_TRUE(back.extraChunks.empty());
}

TEST_F(GameDataTest, SourceTextsRoundTripWithoutCode)
{
    Game g;
    // Code index -1 goes with a source text in the record; the event below is written in the same
    // way.
    g.scripts = {Script{"scr_text", -1, "return 1;"}};
    Object o;
    o.name = "obj_text";
    o.events[0] = {{0, -1, "x = 1;"}};
    g.objects = {o};
    Game back;
    std::string error;
    ASSERT_TRUE(ReadContainer(WriteContainer(g), back, error)) << error;
    EXPECT_EQ(back.scripts, g.scripts);
    EXPECT_EQ(back.objects, g.objects);
}

TEST_F(GameDataTest, EnginePassesReadWhatTheWriterWrote)
{
    Game g = FullGame();
    std::vector<uint8_t> bytes = WriteContainer(g);
    std::string log;
    // Passes the captured log on, so a failure shows how far the walk over the chunks got.
    ASSERT_TRUE(LoadBoth(bytes, &log)) << GameData_LastError() << "\n" << log;

    EXPECT_TRUE(GameHeader_Loaded());
    EXPECT_STREQ(GameHeader_Title(), "Full");
    EXPECT_STREQ(GameHeader_ConfigName(), "Default");
    EXPECT_STREQ(GameHeader_GameName(), "full_game");
    EXPECT_STREQ(GameHeader_DisplayName(), "Full Game");
    EXPECT_EQ(GameHeader_Width(), 800);
    EXPECT_EQ(GameHeader_Height(), 600);
    EXPECT_EQ(GameHeader_Flags(), 0x2000u);
    EXPECT_EQ(GameHeader_GameId(), 77);
    EXPECT_EQ(GameHeader_FeatureBits(), 0x4u);
    EXPECT_EQ(GameHeader_SteamAppId(), 480);
    EXPECT_EQ(GameHeader_DebuggerDisabledByte(), 1);
    ASSERT_EQ(GameHeader_RoomOrderCount(), 2u);
    EXPECT_EQ(GameHeader_RoomOrder(0), 1);
    EXPECT_EQ(GameHeader_RoomOrder(1), 0);
    // One past the last entry answers -1 and does not read beyond the order.
    EXPECT_EQ(GameHeader_RoomOrder(2), -1);
    EXPECT_EQ(GameData_FormatVersion(), 13);
    EXPECT_EQ(GameData_FormatGeneration(), 800);

    EXPECT_TRUE(GameOptions.newAudio);
    EXPECT_TRUE(GameOptions.freezeWhenInactive);
    EXPECT_STREQ(GameOptions.text104, "text at 104");
    ASSERT_EQ(GameOptions.constantCount, 3);
    EXPECT_STREQ(GameOptions.constantNames[1], "Speed");
    EXPECT_STREQ(GameOptions.constantValues[1], "1.5");
    EXPECT_EQ(GameOptions.constantNames[2], nullptr);
    // Taken from the constant named "VersionMajor", whose value is the text "3".
    EXPECT_EQ(GameOptions.versionMajor, 3);

    // At least one and not exactly one, because the pooled texts are in the same table.
    ASSERT_GE(GameData_StringCount(), 1u);
    EXPECT_STREQ(GameData_String(0), "hello");
    // The count itself is the first index outside the table and must give null.
    EXPECT_EQ(GameData_String(GameData_StringCount()), nullptr);
    ASSERT_EQ(GameData_CodeCount(), 2u);
    EXPECT_STREQ(GameData_CodeName(1), "gml_Script_scr_two");
    uint32_t length = 0;
    ASSERT_NE(GameData_CodeBytes(0, &length), nullptr);
    EXPECT_EQ(length, SampleBytecode().size());

    // Chunks whose readers come later keep their checked lists.
    struct
    {
        const char* tag;
        uint32_t count;
    } lists[] = {{"EXTN", 2}, {"SOND", 2}, {"AUDO", 2}, {"SPRT", 2}, {"BGND", 1}, {"PATH", 1}, {"SCPT", 3},
                 {"SHDR", 1}, {"FONT", 1}, {"TMLN", 1}, {"OBJT", 2}, {"ROOM", 2}, {"TPAG", 3}, {"TXTR", 2}};
    CGameDataView& view = GameData_View();
    for (const auto& l : lists)
    {
        SGameDataList list = GameData_ChunkList(l.tag);
        // The counts include empty slots: SOND has one sound and one empty slot and still reports
        // 2.
        EXPECT_EQ(list.count, l.count) << l.tag;
    }
    // A reader resolves a record through the view: the second sprite's name.
    SGameDataList sprites = GameData_ChunkList("SPRT");
    // An empty slot is stored as record offset 0, so a reader has to test for 0 before following
    // it.
    EXPECT_EQ(sprites.At(0), 0u);
    // The first word of a sprite record is the offset of its name, so it takes two steps: read the
    // word, then resolve it as text.
    EXPECT_STREQ(view.Text(view.U32(sprites.At(1))), "spr_a");
    EXPECT_EQ(view.I32(sprites.At(1) + 56ull), 2);
    // Checked after the reads above, as the view records a bad read in this state.
    EXPECT_FALSE(view.Failed());
    EXPECT_EQ(GameData_TexturePageEntries().count, 3u);
    EXPECT_EQ(GameData_TexturePageCount(), 2u);
    // Each page became a texture and the entries now name its id.
    int32_t page0 = GameData_TexturePageTexture(0), page1 = GameData_TexturePageTexture(1);
    EXPECT_GE(page0, 0);
    EXPECT_GE(page1, 0);
    EXPECT_NE(page0, page1);
    SGameDataList entries = GameData_TexturePageEntries();
    // Entries 0 and 2 were written with pages 0 and 1. The loader overwrites that field in the
    // kept bytes, so anything reading it afterwards gets a texture id.
    EXPECT_EQ(view.I16(entries.At(0) + 20ull), page0);
    EXPECT_EQ(view.I16(entries.At(2) + 20ull), page1);
    EXPECT_EQ(GameData_TexturePageTexture(2), -1);
    // A chunk that is present but empty is found with size 0; null is reserved for a tag the
    // container lacks.
    EXPECT_NE(GameData_FindChunk("DAFL"), nullptr);
    EXPECT_EQ(GameData_FindChunk("DAFL")->size, 0u);
    EXPECT_EQ(GameData_FindChunk("ZZZZ"), nullptr);
}

TEST_F(GameDataTest, ReferenceChainsReceiveIdsAndKeepFlagBits)
{
    // Only the expected name gets an id. Anything else gives -1, which is treated as an unknown
    // name and would stop the load.
    GameData_SetIdResolvers([](const char* name) { return std::strcmp(name, "x") == 0 ? 21 : -1; },
                            [](const char* name) { return std::strcmp(name, "show_debug_message") == 0 ? 99 : -1; });
    std::vector<uint8_t> bytes = WriteContainer(FullGame());
    ASSERT_TRUE(LoadBoth(bytes)) << GameData_LastError();
    uint32_t length;
    const uint8_t* code0 = GameData_CodeBytes(0, &length);
    const uint8_t* code1 = GameData_CodeBytes(1, &length);
    // Takes an instruction offset and skips its 4 bytes to reach the operand word.
    auto operand = [](const uint8_t* code, size_t at) {
        uint32_t w;
        std::memcpy(&w, code + at + 4, 4);
        return w;
    };
    // The id replaces the chain distance below the flag bits: 0xA0000000 with id 21 becomes
    // 0xA0000015.
    EXPECT_EQ(operand(code0, 0), 0xA0000000u | 21);
    EXPECT_EQ(operand(code0, 24), 0x80000000u | 21);
    // The chain crosses from one code entry into the next, so this third reference shows that the
    // walk does not stop at the end of code0.
    EXPECT_EQ(operand(code1, 0), 0xA0000000u | 21);
    // Function operands carry no flags in this sample, so the whole word is the id.
    EXPECT_EQ(operand(code0, 16), 99u);
    EXPECT_EQ(operand(code1, 16), 99u);
}

// Bytecode that returns STRG text `index`: push.s, conv.s.v, ret.v.
std::vector<uint8_t> ReturnText(uint32_t index)
{
    std::vector<uint8_t> b;
    Put(b, Word(VM_PUSH, VM_TYPE_STRING));
    Put(b, index);
    // The type byte of a conversion holds two types, the source in the low four bits and the
    // target in the high four.
    Put(b, Word(VM_CONV, VM_TYPE_STRING | VM_TYPE_VALUE << 4));
    Put(b, Word(VM_RET, VM_TYPE_VALUE));
    return b;
}

// Runs a code object made from its code index; the result shown as text.
std::string RunIndexed(CCode& code)
{
    // Starts as a number, so a run that never sets the result shows up as "not a text".
    SValue result = SValue_MakeReal(-1);
    Code_Execute(nullptr, nullptr, &code, &result);
    // The quotes make an empty string visible as \"\" and keep it apart from the other outcome.
    std::string shown = SValue_IsString(&result) ? std::string("\"") + SValue_AsText(&result) + "\"" : "not a text";
    // Freed only after its text has been copied into shown.
    SValue_Free(&result);
    return shown;
}

class CodeChunkTexts : public GameDataTest
{
protected:
    void SetUp() override
    {
        GameDataTest::SetUp();
        // Saved after the base SetUp and put back before the base TearDown, so the installed
        // source is not left in place once the game data is reset.
        m_Saved = Code_Source();
        Compiled_SetGameCode(nullptr);  // bytecode, not native code
        GameData_InstallCodeSource();
    }
    void TearDown() override
    {
        Code_Source() = m_Saved;
        GameDataTest::TearDown();
    }
    SCodeSource m_Saved;
};

// Each code entry returns another string, so an operand read against the
// wrong table or the wrong index shows.
TEST_F(CodeChunkTexts, TextOperandsGiveTheirStringsText)
{
    Game g;
    g.strings = {"first", "second text", ""};
    // The operands are crossed on purpose: entry 0 returns string 1, entry 1 returns string 0, and
    // entry 2 returns the empty string.
    g.code = {Code{"gml_Script_a", ReturnText(1)}, Code{"gml_Script_b", ReturnText(0)},
              Code{"gml_Script_c", ReturnText(2)}};
    std::vector<uint8_t> bytes = WriteContainer(g);
    ASSERT_TRUE(LoadBoth(bytes)) << GameData_LastError();

    const struct
    {
        int32_t index;
        const char* shown;
    } cases[] = {{0, "\"second text\""}, {1, "\"first\""}, {2, "\"\""}};
    for (const auto& c : cases)
    {
        CCode code(c.index, false);
        // ASSERT, because a code object whose bytecode was not found must not be run.
        ASSERT_NE(code.m_pCode, nullptr) << c.index;
        EXPECT_EQ(RunIndexed(code), c.shown) << c.index;
    }
}

// Start-up reads STRG in the header pass and the main pass runs over the same
// kept bytes: code made before keeps a table that is still there.
TEST_F(CodeChunkTexts, ReadingTheSameBytesAgainKeepsTheTableOfCodeMadeBefore)
{
    Game g;
    g.strings = {"kept"};
    g.code = {Code{"gml_Script_a", ReturnText(0)}};
    std::vector<uint8_t> bytes = WriteContainer(g);
    ASSERT_TRUE(LoadBoth(bytes)) << GameData_LastError();
    CCode held(0, false);
    ASSERT_NE(held.m_pCode, nullptr);
    // The address is kept, not the contents, because code made from the data holds on to this
    // table.
    const char* const* table = GameData_TextTable(nullptr);

    size_t length = 0;
    const uint8_t* kept = GameData_Container(&length);
    ::testing::internal::CaptureStdout();
    // Passes the loader's own buffer back in, which is the case that must not rebuild the string
    // table.
    LoadGameHeader(kept, length);
    bool loaded = !GameData_LoadFailed() && LoadGameChunks(kept, length);
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(loaded) << GameData_LastError();
    // The same address and not just equal texts: a rebuilt table would leave held pointing at the
    // former one.
    EXPECT_EQ(GameData_TextTable(nullptr), table);
    EXPECT_EQ(RunIndexed(held), "\"kept\"");

    // Other bytes bring their own texts.
    g.strings = {"other"};
    std::vector<uint8_t> other = WriteContainer(g);
    ASSERT_TRUE(LoadBoth(other)) << GameData_LastError();
    // Made after the second load. Only such new code is run from here on; held belongs to the
    // first container.
    CCode fresh(0, false);
    EXPECT_EQ(RunIndexed(fresh), "\"other\"");
}

TEST_F(GameDataTest, UnknownVariableEndsTheProcess)
{
    // -1 means the name is unknown. The function resolver can stay null, because the load ends at
    // the variable.
    GameData_SetIdResolvers([](const char*) { return -1; }, nullptr);
    std::vector<uint8_t> bytes = WriteContainer(FullGame());
    // The statement runs in a child process, so the exit does not end the test program; the text
    // is matched against the child's stderr.
    EXPECT_EXIT(LoadGameHeader(bytes.data(), bytes.size()), ::testing::ExitedWithCode(1),
                "Error on load\nUnable to find variable x");
}

TEST_F(GameDataTest, HeaderVersionsPlaceTheirFields)
{
    // A field that the version does not have reads as its default: no display name before 10, all
    // feature bits set before 12, Steam id 0 before 13.
    struct Case
    {
        uint8_t version;
        bool displayName;
        uint64_t featureBits;
        int32_t steamId;
    } cases[] = {{8, false, ~0ull, 0}, {9, false, ~0ull, 0}, {10, true, ~0ull, 0},
                 {11, true, ~0ull, 0}, {12, true, 0x4, 0},   {13, true, 0x4, 480}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.version));
        Game g;
        g.general.version = c.version;
        g.general.displayName = "Caption";
        g.general.featureBits = 0x4;
        g.general.steamAppId = 480;
        g.general.roomOrder = {3, 1, 2};
        g.general.width = 320;
        std::vector<uint8_t> bytes = WriteContainer(g);
        // All versions run inside one test, so SetUp does not clear the previous header between
        // them.
        GameData_Reset();
        ASSERT_TRUE(LoadBoth(bytes)) << GameData_LastError();
        EXPECT_EQ(GameHeader_DisplayName() != nullptr, c.displayName);
        EXPECT_EQ(GameHeader_FeatureBits(), c.featureBits);
        EXPECT_EQ(GameHeader_SteamAppId(), c.steamId);
        EXPECT_EQ(GameHeader_Width(), 320);
        ASSERT_EQ(GameHeader_RoomOrderCount(), 3u);
        // The room order follows the versioned fields, so reading it correctly shows that each
        // version's fields were given the right size.
        EXPECT_EQ(GameHeader_RoomOrder(2), 2);
    }
}

TEST_F(GameDataTest, SteamFlagBitTurnsSteamOn)
{
    Game g;
    g.general.flags = 0x1000;
    std::vector<uint8_t> bytes = WriteContainer(g);
    // Makes sure the fixture cleared the switch, so that the check after the load proves the
    // header flag set it.
    EXPECT_FALSE(g_Runner.steam);
    ASSERT_TRUE(LoadBoth(bytes));
    EXPECT_TRUE(g_Runner.steam);
}

TEST_F(GameDataTest, ZeroSizedChunksAreLoggedAndSkipped)
{
    // A default Game has no code or variables, so those chunks are written with size 0.
    std::vector<uint8_t> bytes = WriteContainer(Game());
    std::string log;
    ASSERT_TRUE(LoadBoth(bytes, &log)) << GameData_LastError();
    EXPECT_NE(log.find("Process Chunk: CODE   0\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Process Chunk: VARI   0\n"), std::string::npos) << log;
    // Being listed in the log is not enough; the code loader itself must not have been called.
    EXPECT_EQ(log.find("Code_Load()"), std::string::npos) << "a size-0 CODE is skipped by the header pass";
    EXPECT_EQ(GameData_CodeCount(), 0u);
}

TEST_F(GameDataTest, UnknownChunkIsLoggedFailsTheLoadAndTheWalkGoesOn)
{
    Game g;
    // HELP is a tag the walk accepts and comes after the unknown one, so its log line proves the
    // walk continued.
    g.extraChunks = {{"ZZZZ", {1, 2, 3, 4}}, {"HELP", {0}}};
    std::vector<uint8_t> bytes = WriteContainer(g);
    std::string log;
    EXPECT_FALSE(LoadBoth(bytes, &log));
    // The number is the tag itself read as a 32-bit word, 0x5A5A5A5A for four Z characters, and
    // not the chunk's size.
    EXPECT_NE(log.find("unknown Chunk ZZZZ:1515870810\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Process Chunk: HELP   1\n"), std::string::npos) << "the walk goes on:\n" << log;
    EXPECT_NE(GameData_LastError().find("ZZZZ"), std::string::npos) << GameData_LastError();
}

// A broken container: what to change and what the error must say.
struct SBroken
{
    const char* name;
    // Edits the finished container bytes in place. The frame's size field is checked first, so
    // damage meant for a later check has to keep that field right.
    std::function<void(std::vector<uint8_t>&)> damage;
    // Only a part of the message, so that offsets and counts may differ.
    const char* error;
};

class BrokenContainer : public GameDataTest, public ::testing::WithParamInterface<SBroken>
{
};

TEST_P(BrokenContainer, EndsTheLoadWithAClearError)
{
    Game g = FullGame();
    std::vector<uint8_t> bytes = WriteContainer(g);
    // Works on this test's own copy, so the cases cannot affect each other.
    GetParam().damage(bytes);
    std::string log;
    EXPECT_FALSE(LoadBoth(bytes, &log));
    EXPECT_TRUE(GameData_LoadFailed());
    EXPECT_NE(GameData_LastError().find(GetParam().error), std::string::npos)
        << "error: " << GameData_LastError();
}

void Truncate(std::vector<uint8_t>& b, size_t n)
{
    b.resize(n);
    // Rewrites the size field to match the shorter data. Without this the frame check would report
    // the cut before the chunk walk could find it.
    uint32_t size = static_cast<uint32_t>(n >= 8 ? n - 8 : 0);
    if (n >= 8)
        std::memcpy(b.data() + 4, &size, 4);
}

// Overwrites four bytes and never grows the data, so all other offsets stay valid.
void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    std::memcpy(b.data() + at, &v, 4);
}

// A list body starts with its count, followed by one offset per record, so body + 4 is the first
// offset and body + 8 the second. GEN8 with two rooms has 136 bytes: 124 up to the room order
// count, 4 for the count and 8 for the order, so a cut 100 bytes into the body must be reported as
// a claim of 136. The SCPT case takes (size - 4) / 4, the most offsets the body could hold, and
// adds one.
const SBroken kBroken[] = {
    {"Empty", [](auto& b) { b.clear(); }, "too few for a container"},
    {"CutInsideTheFrame", [](auto& b) { b.resize(6); }, "too few for a container"},
    {"NotAForm", [](auto& b) { b[0] = 'X'; }, "does not start with \"FORM\""},
    {"TruncatedKeepingSizeField", [](auto& b) { b.resize(b.size() / 2); }, "the size field says"},
    {"TruncatedInChunkHeader", [](auto& b) { Truncate(b, BodyOf(b, "OPTN") - 4); }, "is cut short"},
    {"TruncatedInChunkBody", [](auto& b) { Truncate(b, 8 + 8 + 100); }, "chunk GEN8 at offset 8 claims 136 bytes"},
    {"TruncatedBeforeTheLastChunkEnds", [](auto& b) { Truncate(b, b.size() - 3); }, "claims"},
    {"SizeFieldOneTooLarge", [](auto& b) { SetWord(b, 4, Get32(b, 4) + 1); }, "the size field says"},
    {"SizeFieldOneTooSmall", [](auto& b) { SetWord(b, 4, Get32(b, 4) - 1); }, "the size field says"},
    {"ChunkSizeOffByOne", [](auto& b) { SetWord(b, BodyOf(b, "OPTN") - 4, Get32(b, BodyOf(b, "OPTN") - 4) + 1); },
     "chunk"},
    {"ListOffsetPastTheEnd", [](auto& b) { SetWord(b, BodyOf(b, "SPRT") + 8, static_cast<uint32_t>(b.size()) + 16); },
     "past the end of the data"},
    {"ListCountTooLarge", [](auto& b) { SetWord(b, BodyOf(b, "OBJT"), 0x40000000u); }, "count 1073741824 is too large"},
    {"ListCountJustTooLarge", [](auto& b) { SetWord(b, BodyOf(b, "SCPT"), (Get32(b, BodyOf(b, "SCPT") - 4) - 4) / 4 + 1); },
     "is too large"},
    {"TextOffsetPastTheEnd", [](auto& b) { SetWord(b, BodyOf(b, "GEN8") + 40, static_cast<uint32_t>(b.size())); },
     "game name"},
    {"TextWithoutTerminator", [](auto& b) { b[b.size() - 1] = 'x'; SetWord(b, BodyOf(b, "GEN8") + 4, static_cast<uint32_t>(b.size() - 1)); },
     "no terminating zero"},
    {"ChunkTwice",
     [](auto& b) {
         // Back up 8 bytes to include the chunk's header. Everything from there to the end is
         // appended again, which makes AUDO the first tag to repeat.
         size_t at = BodyOf(b, "AUDO") - 8;
         std::vector<uint8_t> again(b.begin() + static_cast<long>(at), b.end());
         b.insert(b.end(), again.begin(), again.end());
         // The frame must count the added bytes, or the size check would fail first.
         SetWord(b, 4, static_cast<uint32_t>(b.size() - 8));
     },
     "chunk AUDO appears twice"},
    {"HeaderVersionTooOld", [](auto& b) { b[BodyOf(b, "GEN8") + 1] = 7; }, "format version 7 is not read"},
    {"RoomOrderCountTooLarge", [](auto& b) { SetWord(b, BodyOf(b, "GEN8") + 124, 1000); }, "room order count"},
    {"ReferenceChainLoops",
     [](auto& b) {
         // The second reference of "x" points back at the first.
         size_t vari = BodyOf(b, "VARI");
         // A record holds the name, the number of references and the offset of the first one, so
         // the third word leads to an instruction.
         uint32_t first = Get32(b, vari + 8);
         uint32_t op = Get32(b, first + 4);
         // Keeps the three flag bits and clears the distance, so following the chain from this
         // operand leads back to the same place.
         SetWord(b, first + 4, op & 0xE0000000u);  // distance 0
     },
     "comes back to offset"},
    {"ReferenceOutsideTheCode", [](auto& b) { SetWord(b, BodyOf(b, "VARI") + 8, 12); }, "lies outside the code"},
    {"ReferenceCountTooLarge", [](auto& b) { SetWord(b, BodyOf(b, "FUNC") + 4, 0x7FFFFFFF); }, "more than the code can hold"},
    {"FunctionChainLeavesTheCode",
     [](auto& b) {
         size_t func = BodyOf(b, "FUNC");
         // Here the operand is given a distance far larger than the container, so the step to the
         // second reference lands outside the code.
         SetWord(b, Get32(b, func + 8) + 4, 0x7FFFFFF0u);
     },
     "lies outside the code"},
    {"StringWithoutZeroByte",
     [](auto& b) {
         size_t strg = BodyOf(b, "STRG");
         uint32_t first = Get32(b, strg + 4);
         // The first string is "hello" with length 5. Stored as 4, the byte after the text is 'o'
         // where a zero is expected.
         SetWord(b, first, Get32(b, first) - 1);  // the zero no longer follows the text
     },
     "not followed by a zero byte"},
    {"StringLengthPastTheEnd", [](auto& b) { SetWord(b, Get32(b, BodyOf(b, "STRG") + 4), 0xFFFFFFF0u); }, "outside the data"},
    {"CodeLengthPastTheEnd", [](auto& b) { SetWord(b, Get32(b, BodyOf(b, "CODE") + 4) + 4, 0x10000000u); }, "bytecode"},
    {"CodeNamesAMissingString", [](auto& b) { SetWord(b, Get32(b, BodyOf(b, "CODE") + 4) + 8 + 12, 5000); },
     "names string 5000"},
    {"CodeNamesTheStringAfterTheLast",
     [](auto& b) { SetWord(b, Get32(b, BodyOf(b, "CODE") + 4) + 8 + 12, Get32(b, BodyOf(b, "STRG"))); },
     "which does not exist"},
    {"OptionsTooShort", [](auto& b) { SetWord(b, BodyOf(b, "OPTN") + 140, 100); }, "constant count 100"},
    {"RawPageKindUnknown", [](auto& b) { SetWord(b, Get32(b, Get32(b, BodyOf(b, "TXTR") + 4) + 4) + 12, 2); },
     "RAW kind 2"},
    {"RawPagePixelsPastTheEnd", [](auto& b) { SetWord(b, Get32(b, Get32(b, BodyOf(b, "TXTR") + 4) + 4) + 4, 100000); },
     "RAW pixels"},
    {"PageEntryCutShort", [](auto& b) { SetWord(b, BodyOf(b, "TPAG") + 4, static_cast<uint32_t>(b.size() - 10)); },
     "texture-page entry"},
};

INSTANTIATE_TEST_SUITE_P(Table, BrokenContainer, ::testing::ValuesIn(kBroken),
                         [](const ::testing::TestParamInfo<SBroken>& info) { return std::string(info.param.name); });

// A variable name without references still takes its id, in record order,
// so the names after it keep the ids the code was made with.
TEST_F(GameDataTest, EveryVariableNameTakesItsIdInRecordOrder)
{
    // Uses the engine's real variable table, since the test is about the ids it hands out.
    // Functions all get 0, as they play no part here.
    GameData_SetIdResolvers(Code_Variable_GetId, [](const char*) { return 0; });
    Game g = FullGame();
    // The name without references comes first; if it were skipped, the second name would take its
    // id.
    g.variables = {NameRefs{"vari_unreferenced", {}}, NameRefs{"vari_referenced", {{0, 0}, {0, 24}, {1, 0}}}};
    ASSERT_TRUE(LoadBoth(WriteContainer(g))) << GameData_LastError();
    int32_t first = Code_Variable_Find("vari_unreferenced");
    // The lower bound makes sure that first is a real id before it is used to work out the next.
    ASSERT_GE(first, VARIABLE_NAMED_BASE);
    EXPECT_EQ(Code_Variable_Find("vari_referenced"), first + 1);
}

TEST_F(GameDataTest, OutOfRangePageIndexSaysWhatAndStays)
{
    Game g = FullGame();
    // Only two texture pages exist, so 7 names none of them.
    g.pageEntries[0]->page = 7;
    std::vector<uint8_t> bytes = WriteContainer(g);
    std::string log;
    ASSERT_TRUE(LoadBoth(bytes, &log)) << GameData_LastError();
    EXPECT_NE(log.find("what!!!!\n"), std::string::npos) << log;
    CGameDataView& view = GameData_View();
    // The load succeeds and the field keeps its written 7, while valid entries have theirs
    // replaced with a texture id.
    EXPECT_EQ(view.I16(GameData_TexturePageEntries().At(0) + 20ull), 7);
}

TEST_F(GameDataTest, MissingHeaderFailsTheLoad)
{
    Game g;
    std::vector<uint8_t> bytes = WriteContainer(g);
    size_t gen8 = BodyOf(bytes, "GEN8") - 8;
    // Only the tag changes, to one that the walk accepts. Sizes and offsets stay right, so the
    // missing header is the only thing left to report.
    std::memcpy(bytes.data() + gen8, "HELP", 4);
    EXPECT_FALSE(LoadBoth(bytes));
    EXPECT_NE(GameData_LastError().find("no header chunk"), std::string::npos) << GameData_LastError();
}

TEST_F(GameDataTest, LoadGameDataWithoutContainerFails)
{
    ::testing::internal::CaptureStderr();
    // SetUp has just reset the loader, so no container is kept when this is called.
    EXPECT_FALSE(LoadGameData());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("no game data was read"), std::string::npos) << err;
}

TEST_F(GameDataTest, HeaderFailureStopsTheMainPass)
{
    std::vector<uint8_t> bytes = WriteContainer(FullGame());
    // The byte at body + 1 is the format version; 20 is newer than any version the loader reads.
    bytes[BodyOf(bytes, "GEN8") + 1] = 20;
    // Hands the bytes over first, as LoadGameData takes no arguments and works on what the loader
    // holds.
    GameData_TakeContainer(bytes);
    size_t length;
    const uint8_t* kept = GameData_Container(&length);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    LoadGameHeader(kept, length);
    // Called even though the header pass failed: the main pass has to notice that for itself and
    // repeat the reason on stderr.
    bool ok = LoadGameData();
    ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("format version 20"), std::string::npos) << err;
}

TEST(GameDataNames, DebugFileAndOptionsIni)
{
    // Only a dot in the last path part starts an extension, so "/games/v1.2/data" keeps its folder
    // name and gains ".zddebug". A backslash also ends a folder, but options.ini is joined with a
    // forward slash. Without a folder the ini name is empty.
    struct
    {
        const char* game;
        const char* debug;
        const char* ini;
    } cases[] = {
        {"/games/ohm/data.win", "/games/ohm/data.zddebug", "/games/ohm/options.ini"},
        {"/games/ohm/data", "/games/ohm/data.zddebug", "/games/ohm/options.ini"},
        {"/games/v1.2/data", "/games/v1.2/data.zddebug", "/games/v1.2/options.ini"},
        {"game.win", "game.zddebug", ""},
        {"game", "game.zddebug", ""},
        {"C:\\games\\g.win", "C:\\games\\g.zddebug", "C:\\games/options.ini"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(GameData_DebugFileName(c.game), c.debug) << c.game;
        EXPECT_EQ(GameData_OptionsIniName(c.game), c.ini) << c.game;
    }
}

// A debug-information file: STRG with the names, DBGI records, SCPT names.
std::vector<uint8_t> DebugFile(bool breakScriptName)
{
    // The four zero bytes hold the place of the size field, which is filled in once all chunks are
    // appended.
    std::vector<uint8_t> b = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    // Appends at the current end, so a body containing absolute offsets must be worked out from
    // b.size() before this is called.
    auto chunk = [&](const char* tag, const std::vector<uint8_t>& body) {
        b.insert(b.end(), tag, tag + 4);
        Put(b, static_cast<uint32_t>(body.size()));
        b.insert(b.end(), body.begin(), body.end());
    };
    // STRG at 8: one string "scr_main" (length word at 8 + 8 + 8 = 24)
    std::vector<uint8_t> strg;
    Put(strg, 1);
    Put(strg, 24);
    Put(strg, 8);
    for (char c : std::string("scr_main"))
        strg.push_back(static_cast<uint8_t>(c));
    strg.push_back(0);
    // Pads the 21 bytes used (three words, eight letters and the zero) to 24, so the next chunk
    // starts at offset 40.
    strg.resize(24, 0);
    chunk("STRG", strg);  // body 16..40
    // The body begins after the 8-byte header still to be added: 40 + 8 = 48. Its one record
    // follows the count and the offset, at 56.
    size_t dbgiBody = b.size() + 8;
    std::vector<uint8_t> dbgi;
    Put(dbgi, 1);
    Put(dbgi, static_cast<uint32_t>(dbgiBody + 8));
    Put(dbgi, 2);  // two words: one record
    Put(dbgi, 0);
    Put(dbgi, 5);
    chunk("DBGI", dbgi);
    size_t scptBody = b.size() + 8;
    std::vector<uint8_t> scpt;
    Put(scpt, 1);
    Put(scpt, static_cast<uint32_t>(scptBody + 8));
    // 28 is where the letters of "scr_main" start, just after the length word at 24. The broken
    // variant points far past the end of this 88-byte file.
    Put(scpt, breakScriptName ? 100000 : 28);
    chunk("SCPT", scpt);
    uint32_t size = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &size, 4);
    return b;
}

TEST_F(GameDataTest, DebugChunksKeepTheScriptNamesAndRecords)
{
    std::vector<uint8_t> file = DebugFile(false);
    ::testing::internal::CaptureStdout();
    LoadDebugChunks(file.data(), file.size());
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(GameData_DebugInfoList().count, 1u);
    ASSERT_EQ(GameData_DebugScriptCount(), 1u);
    EXPECT_STREQ(GameData_DebugScriptName(0), "scr_main");

    // Loaded on top of the good file, so a count of 0 also shows that the earlier names are not
    // kept.
    file = DebugFile(true);
    ::testing::internal::CaptureStdout();
    LoadDebugChunks(file.data(), file.size());
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(GameData_DebugScriptCount(), 0u) << "a broken debug file is dropped";
    EXPECT_NE(log.find("Ignoring the debug information"), std::string::npos) << log;

    // Flips the lowest bit of the size field, turning 80 into 81, which no longer matches the
    // data.
    file[4] ^= 1;  // size field off: nothing is read
    LoadDebugChunks(file.data(), file.size());
    EXPECT_EQ(GameData_DebugInfoList().count, 0u);
}
}  // namespace
