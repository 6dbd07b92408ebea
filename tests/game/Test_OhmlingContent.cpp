// Ohmling's packed game data: every resource at its fixed index with its
// size, frames, origin and box; the rooms with their views and instances;
// and the native code table that the data's events and scripts index.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "game/Ohmling.h"

using namespace testsupport;

namespace
{
// Each test parses the packed file afresh through gamedata::ReadContainer and compares the
// resulting gamedata::Game with expected values written out here. The tables are mostly in index
// order, because sprites, objects, rooms and code refer to one another by number and a shifted
// entry would break those references. Two tests go beyond the container: one matches code indexes
// against the table from Ohmling_GameCode, the other runs the gamedata-dump program on the same
// file and searches its output. The fixture must have loaded the game before a test body runs, and
// it stops the test when it cannot.
const std::string kPacked = std::string(TQ_BINARY_DIR) + "/ohmling.win";

// GoogleTest makes a new fixture object for each test, so the file is read and parsed again each
// time and no test sees what another left in m_Game.
class OhmlingContent : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so a tree where the
        // file has not been built reports skipped tests, not failures.
        if (!FileExists(kPacked))
            GTEST_SKIP() << kPacked << " is made by the build";
        std::string bytes = ReadFile(kPacked);
        m_Bytes.assign(bytes.begin(), bytes.end());
        std::string error;
        // A fatal failure here also keeps the test body from running, so the bodies can use m_Game
        // without asking whether the parse worked. The reader's own error text goes into the
        // report.
        ASSERT_TRUE(gamedata::ReadContainer(m_Bytes, m_Game, error)) << error;
    }

    // Searches in index order, passing over empty slots, and returns the first match. An unknown
    // name gives -1, which then fails the comparison with an instance's real object index.
    int32_t ObjectIndex(const std::string& name) const
    {
        for (size_t i = 0; i < m_Game.objects.size(); ++i)
            if (m_Game.objects[i] && m_Game.objects[i]->name == name)
                return static_cast<int32_t>(i);
        return -1;
    }

    std::vector<uint8_t> m_Bytes;
    gamedata::Game m_Game;
};

TEST_F(OhmlingContent, HeaderNamesTheGameAndItsWindow)
{
    EXPECT_EQ(m_Game.general.displayName, "Ohmling");
    EXPECT_EQ(m_Game.general.width, 640);
    EXPECT_EQ(m_Game.general.height, 480);
    EXPECT_EQ(m_Game.general.roomOrder, (std::vector<int32_t>{0, 1, 2}));
    // No remote debug server, no Steam, the audio engine with no sounds.
    EXPECT_NE(m_Game.general.debuggerByte, 0);
    EXPECT_EQ(m_Game.general.steamAppId, 0);
    EXPECT_NE(m_Game.options.words[2], 0u);
    EXPECT_TRUE(m_Game.sounds.empty());
}

TEST_F(OhmlingContent, SpritesHaveTheirIndexSizeFramesTopLeftOriginAndFullBox)
{
    // A row's position in the table is the sprite index it expects, so there is no index column. A
    // row put in the middle moves all later ones: s_Creator is row 25, the number the dump test
    // expects as the sprite of o_Creator.
    struct Row
    {
        const char* name;
        int32_t w, h, frames;
    };
    const Row rows[] = {
        {"s_Przewod", 32, 32, 4},         {"s_PZakret", 32, 32, 4},          {"s_PKrzyz", 32, 32, 5},
        {"s_HUD_PC", 640, 32, 1},         {"s_Zapora", 32, 32, 1},           {"s_Zrodlo", 32, 32, 2},
        {"s_Prad", 32, 32, 1},            {"s_Celownik", 32, 32, 1},         {"s_Play", 32, 32, 2},
        {"s_Menu", 32, 32, 2},            {"s_Nowy", 32, 32, 1},             {"s_Rotate", 32, 32, 2},
        {"s_Delete", 32, 32, 2},          {"s_Add", 32, 32, 2},              {"s_Program", 32, 32, 2},
        {"s_HUD_Przewod", 32, 32, 2},     {"s_HUD_Zakret", 32, 32, 2},       {"s_HUD_Krzyz", 32, 32, 2},
        {"s_HUD_Zrodlo", 32, 32, 2},      {"s_HUD_Zarowka", 32, 32, 2},      {"s_HUD_Woltomierz", 32, 32, 2},
        {"s_HUD_Amperomierz", 32, 32, 2}, {"s_HUD_Silnik", 32, 32, 2},       {"s_HUD_Wylacznik", 32, 32, 2},
        {"s_HUD_Rezystor", 32, 32, 2},    {"s_Creator", 32, 32, 1},          {"s_Zarowka", 32, 32, 4},
        {"s_Amperomierz", 32, 32, 2},     {"s_Woltomierz", 32, 32, 2},       {"s_Silnik", 32, 32, 2},
        {"s_Wylacznik", 32, 32, 4},       {"s_Rezystor", 32, 32, 2},         {"s_MenuWBg", 96, 140, 1},
        {"spr_scroll_arrow_up", 13, 13, 3}, {"spr_scroll_arrow_down", 13, 13, 3}, {"spr_scroll_dot", 13, 13, 3},
        {"spr_menu_save_select", 80, 15, 1}, {"spr_menu_save_select_confirm", 80, 15, 1},
    };
    // This must stop the test on a mismatch, since the loop below indexes m_Game.sprites by row
    // number.
    ASSERT_EQ(m_Game.sprites.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        SCOPED_TRACE(rows[i].name);
        ASSERT_TRUE(m_Game.sprites[i]);
        const gamedata::Sprite& s = *m_Game.sprites[i];
        EXPECT_EQ(s.name, rows[i].name);
        EXPECT_EQ(s.width, rows[i].w);
        EXPECT_EQ(s.height, rows[i].h);
        EXPECT_EQ(static_cast<int32_t>(s.frames.size()), rows[i].frames);
        EXPECT_EQ(s.xOrigin, 0);
        EXPECT_EQ(s.yOrigin, 0);
        EXPECT_EQ(s.bboxLeft, 0);
        EXPECT_EQ(s.bboxTop, 0);
        // The box edges are inclusive, hence the minus one: a sprite 32 wide ends at 31, and the
        // 96 x 140 s_MenuWBg ends at 95 and 139.
        EXPECT_EQ(s.bboxRight, rows[i].w - 1);
        EXPECT_EQ(s.bboxBottom, rows[i].h - 1);
        EXPECT_EQ(s.precise, 0u);
        // Every frame is a picture of the sprite's own size; the page holds
        // the whole of it, or, for the marker, only its 2 x 2 dot at (15, 15).
        const bool dot = s.name == "s_Prad";
        for (int32_t f : s.frames)
        {
            // A frame is an index into pageEntries. The sign is tested first, so a negative value
            // never reaches the cast to size_t, and the test stops here before an empty or absent
            // entry is dereferenced.
            ASSERT_TRUE(f >= 0 && static_cast<size_t>(f) < m_Game.pageEntries.size() && m_Game.pageEntries[f]);
            const gamedata::PageEntry& e = *m_Game.pageEntries[f];
            EXPECT_EQ(e.imgW, rows[i].w);
            EXPECT_EQ(e.imgH, rows[i].h);
            // The src size is what the page stores, and tgt is where that piece lies within the
            // full img size. For s_Prad a 2 x 2 piece at (15, 15) covers pixels 15 and 16 each
            // way, the middle of a 32 x 32 picture.
            EXPECT_EQ(e.srcW, dot ? 2 : rows[i].w);
            EXPECT_EQ(e.srcH, dot ? 2 : rows[i].h);
            EXPECT_EQ(e.tgtX, dot ? 15 : 0);
            EXPECT_EQ(e.tgtY, dot ? 15 : 0);
            // Equal sizes mean the stored piece is placed without scaling.
            EXPECT_EQ(e.tgtW, e.srcW);
            EXPECT_EQ(e.tgtH, e.srcH);
        }
    }
}

TEST_F(OhmlingContent, FontsBackgroundsAndScriptsInTableOrder)
{
    ASSERT_EQ(m_Game.fonts.size(), 2u);
    const gamedata::Font& elements = *m_Game.fonts[0];
    EXPECT_EQ(elements.name, "fnt_elements");
    EXPECT_EQ(elements.size, 12);
    EXPECT_EQ(elements.bold, 0);
    // Only the low 16 bits hold the first character. The mask keeps the upper half of the word out
    // of the comparison.
    EXPECT_EQ(elements.rangeWord & 0xFFFFu, 32u);
    EXPECT_EQ(elements.lastChar, 8364);
    const gamedata::Font& bold = *m_Game.fonts[1];
    EXPECT_EQ(bold.name, "Czcionka_12_B");
    EXPECT_EQ(bold.bold, 1);
    EXPECT_EQ(bold.rangeWord & 0xFFFFu, 32u);
    EXPECT_EQ(bold.lastChar, 255);

    // The texts the game shows: Polish letters and the ohm sign in the first
    // font; the second, 32 to 255, has no ohm sign.
    auto has = [](const gamedata::Font& f, uint16_t c) {
        for (const gamedata::Glyph& g : f.glyphs)
            if (g.character == c)
                return true;
        return false;
    };
    for (uint16_t c : {u'A', u'ą', u'ę', u'ł', u'ż', u'Ω', u'#', u'?'})
        EXPECT_TRUE(has(elements, c)) << c;
    for (uint16_t c : {u'A', u'V', u'?', u'0', u'9', u'.'})
        EXPECT_TRUE(has(bold, c)) << c;
    EXPECT_FALSE(has(bold, u'Ω'));
    // Strictly rising characters prove both the sort order and that no character has two glyphs.
    // Counting starts at 1 so that each glyph has one before it to compare with.
    for (const gamedata::Font* f : {&elements, &bold})
        for (size_t i = 1; i < f->glyphs.size(); ++i)
            ASSERT_LT(f->glyphs[i - 1].character, f->glyphs[i].character);

    const char* backgrounds[] = {"bg_MenuPC", "bg_MenuMobile", "bg_MenuTest"};
    const int16_t sizes[][2] = {{640, 480}, {107, 320}, {640, 480}};
    ASSERT_EQ(m_Game.backgrounds.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(m_Game.backgrounds[i]->name, backgrounds[i]);
        // The background's entry goes through at(), so an index outside pageEntries throws and
        // fails the test instead of reading past the end.
        const gamedata::PageEntry& e = *m_Game.pageEntries.at(m_Game.backgrounds[i]->entry);
        EXPECT_EQ(e.srcW, sizes[i][0]);
        EXPECT_EQ(e.srcH, sizes[i][1]);
    }

    const char* scripts[] = {"scr_PrzewodS", "scr_Wczytaj", "scr_XLewo", "scr_XPrawo", "scr_YGora", "scr_YDol", "scr_Info"};
    ASSERT_EQ(m_Game.scripts.size(), 7u);
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(m_Game.scripts[i]->name, scripts[i]);
}

TEST_F(OhmlingContent, TheBrowserFontWritesEveryPolishLetterThroughTheCodePointTable)
{
    ASSERT_EQ(m_Game.fonts.size(), 2u);
    const gamedata::Font& bold = *m_Game.fonts[1];
    // The table is indexed by byte value and gives the character that byte stands for. 0xF3 and
    // 0xD3 are ó and Ó, which Latin-1 already has. The other sixteen Polish letters lie above 255,
    // as ą does at 0x105, so each must take over some other byte value.
    const auto& table = m_Game.fontCodePoints;
    // Latin-1 stays as it is.
    for (int b : {32, 65, 126, 160, 0xF3, 0xD3, 255})
        EXPECT_EQ(table[static_cast<size_t>(b)], b);
    // A letter can be written only if it is in both sets: some byte value must lead to it, and the
    // font must have a glyph for it. Keeping the sets apart lets a failure say which half is
    // absent.
    std::set<uint16_t> reachable, drawn;
    for (int b = 32; b <= 255; ++b)
        reachable.insert(table[static_cast<size_t>(b)]);
    for (const gamedata::Glyph& g : bold.glyphs)
        drawn.insert(g.character);
    for (char16_t letter : std::u16string(u"ąćęłńóśźżĄĆĘŁŃÓŚŹŻ"))
    {
        EXPECT_TRUE(reachable.count(letter)) << "no byte value stands for U+" << std::hex << static_cast<int>(letter);
        EXPECT_TRUE(drawn.count(letter)) << "no glyph for U+" << std::hex << static_cast<int>(letter);
    }
    // The font holds only characters of its byte values 32 to 255.
    for (uint16_t c : drawn)
        EXPECT_TRUE(reachable.count(c)) << c;
}

TEST_F(OhmlingContent, ObjectsHaveTheirSpriteDepthParentAndEvents)
{
    ASSERT_EQ(m_Game.objects.size(), 54u);
    // These rows are a sample with explicit indexes. The loop after them checks parent and flags
    // for all 54 objects. The events field holds one letter per event, looked up in kinds; an
    // empty string means the object must have none.
    struct Row
    {
        int32_t index;
        const char* name;
        const char* sprite;  // null: none
        int32_t depth;
        const char* events;
    };
    const Row rows[] = {
        {0, "o_HUD_AppControl", nullptr, 0, "CSGD"}, {1, "o_HUD_MobileControl", nullptr, 0, "CSGD"},
        {2, "o_HUD_Detect", nullptr, 0, "S"},        {3, "o_Zapora", "s_Zapora", 0, ""},
        {4, "o_PGora", "s_Przewod", 0, "CL"},        {8, "o_PZ0", "s_PZakret", 0, "CL"},
        {16, "o_PS4", "s_PKrzyz", 0, "CL"},          {17, "o_Zarowka", "s_Zarowka", -2, "CSL"},
        {19, "o_Wylacznik00", "s_Wylacznik", -2, "CSL"}, {20, "o_Wylacznik1", "s_Wylacznik", -2, "CL"},
        {22, "o_Zarowka1", "s_Zarowka", -2, "CSL"},  {25, "o_Woltomierz", "s_Woltomierz", -2, "CSXEL"},
        {28, "o_Amperomierz1", "s_Amperomierz", -2, "CSXEL"}, {30, "o_Zrodlo1", "s_Zrodlo", -2, "CSL"},
        {31, "o_Prad", "s_Prad", -1, "CS"},          {33, "o_Rezystor1", "s_Rezystor", -2, "CL"},
        {34, "o_Elementy", nullptr, 0, ""},          {35, "o_HUD_Play", "s_Play", 0, "CSL"},
        {36, "o_HUD_Nowy", "s_Nowy", 0, "CL"},       {37, "o_HUD_Menu", "s_Menu", 0, "CSL"},
        {41, "o_HUD_Program", "s_Program", 0, "CSL"}, {51, "o_HUD_Rezystor", "s_HUD_Rezystor", 0, "CSL"},
        {52, "o_Creator", "s_Creator", 0, "C"},      {53, "o_HUD_Wczytaj", "s_MenuWBg", 0, "CSD"},
    };
    struct Kind
    {
        char letter;
        int type, number;
    };
    // Type selects the list in Object::events and number the event within it. L, G, E and X share
    // type 6 and differ only by number. A letter used in a row but absent here would be ignored,
    // so new letters must be added in both places.
    const Kind kinds[] = {{'C', 0, 0}, {'S', 3, 0}, {'L', 6, 4}, {'G', 6, 53}, {'E', 6, 10}, {'X', 6, 11}, {'D', 8, 0}};
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const gamedata::Object& o = *m_Game.objects.at(r.index);
        EXPECT_EQ(o.name, r.name);
        if (r.sprite)
            EXPECT_EQ(m_Game.sprites.at(o.sprite)->name, r.sprite);
        else
            EXPECT_EQ(o.sprite, -1);
        EXPECT_EQ(o.depth, r.depth);
        // Comparing whole sets catches an unexpected event as well as a missing one, whatever
        // their order. "CSL", for example, becomes (0,0), (3,0) and (6,4).
        std::set<std::pair<int, int>> have, want;
        for (int t = 0; t < 12; ++t)
            for (const gamedata::Event& e : o.events[t])
                have.insert({t, e.number});
        for (const Kind& k : kinds)
            if (std::strchr(r.events, k.letter))
                want.insert({k.type, k.number});
        EXPECT_EQ(have, want);
    }
    for (size_t i = 0; i < 54; ++i)
    {
        const gamedata::Object& o = *m_Game.objects[i];
        SCOPED_TRACE(*o.name);
        // The 29 circuit parts share object 34, o_Elementy, as their parent. Index 31 is left out
        // because o_Prad, the marker, is not a part. A parent of -100 means none, and o_Elementy
        // itself has none.
        bool part = (i >= 4 && i <= 30) || i == 32 || i == 33;
        EXPECT_EQ(o.parent, part ? 34 : -100);
        EXPECT_EQ(o.solid, 0u);
        EXPECT_EQ(o.persistent, 0u);
        EXPECT_EQ(o.visible, i == 52 ? 0u : 1u);
    }
}

TEST_F(OhmlingContent, RoomsHoldTheirViewsAndInstancesInCreationOrder)
{
    ASSERT_EQ(m_Game.rooms.size(), 3u);
    const gamedata::Room& detect = *m_Game.rooms[0];
    EXPECT_EQ(detect.name, "room_detect");
    EXPECT_EQ(detect.width, 640);
    EXPECT_EQ(detect.height, 480);
    EXPECT_EQ(detect.viewsEnabled, 0);
    ASSERT_EQ(detect.instances.size(), 1u);
    EXPECT_EQ(detect.instances[0].object, ObjectIndex("o_HUD_Detect"));

    // Each rectangle is x, y, width, height: room is the area shown, port its place in the window.
    // The second mobile view puts a 32 wide area into a 64 wide port, so it is drawn at twice its
    // width.
    struct View
    {
        int32_t room[4], port[4];
    };
    const View pcViews[3] = {{{672, 32, 640, 480}, {0, 0, 640, 480}},
                             {{608, 32, 32, 480}, {608, 0, 32, 480}},
                             {{480, 32, 96, 480}, {0, 0, 96, 480}}};
    const View mobileViews[3] = {{{672, 32, 640, 480}, {0, 0, 640, 480}},
                                 {{608, 32, 32, 480}, {608, 0, 64, 480}},
                                 {{576, 32, 32, 480}, {0, 0, 32, 480}}};
    // The order matters as much as the positions, because the list is compared as a sequence with
    // the instances that follow the border.
    const std::vector<std::tuple<const char*, int, int>> buttons = {
        {"o_HUD_Play", 608, 32},       {"o_HUD_Rotate", 608, 64},      {"o_HUD_Add", 608, 96},
        {"o_HUD_Delete", 608, 128},    {"o_HUD_Przewod", 480, 64},     {"o_HUD_Zakret", 512, 64},
        {"o_HUD_Krzyz", 544, 64},      {"o_HUD_Zrodlo", 480, 128},     {"o_HUD_Zarowka", 544, 160},
        {"o_HUD_Program", 608, 160},   {"o_HUD_Woltomierz", 512, 96},  {"o_HUD_Amperomierz", 480, 96},
        {"o_HUD_Wylacznik", 512, 128}, {"o_HUD_Silnik", 512, 160},     {"o_HUD_Rezystor", 480, 160},
        {"o_HUD_Wczytaj", 480, 224},   {"o_HUD_Nowy", 608, 224}};

    // Declared outside the loop, so an id used in room_PC may not come back in room_Mobile either.
    std::set<int32_t> ids;
    for (int r = 1; r <= 2; ++r)
    {
        const gamedata::Room& room = *m_Game.rooms[r];
        SCOPED_TRACE(*room.name);
        EXPECT_EQ(room.name, r == 1 ? "room_PC" : "room_Mobile");
        EXPECT_EQ(room.width, 1344);
        EXPECT_EQ(room.height, 544);
        EXPECT_EQ(room.speed, 30);
        EXPECT_EQ(room.colour, 0xC0C0C0u);
        EXPECT_EQ(room.viewsEnabled, 1);
        const View* views = r == 1 ? pcViews : mobileViews;
        for (int v = 0; v < 3; ++v)
        {
            // Word 0 is the view's on switch, words 1 to 4 are the room rectangle and words 5 to 8
            // the port. For the first PC view, words 1 to 4 are 672, 32, 640, 480.
            const auto& w = room.views[v].words;
            EXPECT_EQ(w[0], 1) << "view " << v;
            for (int k = 0; k < 4; ++k)
            {
                EXPECT_EQ(w[1 + k], views[v].room[k]) << "view " << v;
                EXPECT_EQ(w[5 + k], views[v].port[k]) << "view " << v;
            }
            EXPECT_EQ(w[9], 32);
            EXPECT_EQ(w[10], 32);
            EXPECT_EQ(w[13], -1);
        }
        // The ring of border blocks comes first: every cell of the edge of
        // (640, 0) to (1312, 512), none inside.
        std::set<std::pair<int, int>> ring;
        // The index lives on after this loop, and the next one continues from it. A border block
        // placed later than the leading run would therefore turn up among the buttons and fail the
        // comparison.
        size_t i = 0;
        for (; i < room.instances.size() && room.instances[i].object == ObjectIndex("o_Zapora"); ++i)
            ring.insert({room.instances[i].x, room.instances[i].y});
        // The edge has 22 columns and 17 rows of cells: 2 x 22 + 2 x 17, less the 4 corners
        // counted twice, is 74.
        EXPECT_EQ(i, 74u);
        // With 74 different positions, all tested below to lie on the edge, the ring has no gap
        // and no block stands on another.
        EXPECT_EQ(ring.size(), 74u);
        for (auto [x, y] : ring)
            EXPECT_TRUE(((x == 640 || x == 1312) && y % 32 == 0 && y >= 0 && y <= 512) ||
                        ((y == 0 || y == 512) && x % 32 == 0 && x >= 640 && x <= 1312))
                << x << "," << y;
        // Object names replace the indexes here, so a failed comparison prints something readable.
        std::vector<std::tuple<std::string, int, int>> rest;
        for (; i < room.instances.size(); ++i)
            rest.emplace_back(*m_Game.objects.at(room.instances[i].object)->name, room.instances[i].x,
                              room.instances[i].y);
        std::vector<std::tuple<std::string, int, int>> want;
        // room_PC begins with its controller and has all 17 buttons. room_Mobile leaves out two of
        // them and ends with its controller and the menu button. With the ring that makes 92 and
        // 91 instances, the counts the dump test looks for.
        if (r == 1)
            want.emplace_back("o_HUD_AppControl", 0, 0);
        for (auto [name, x, y] : buttons)
            if (r == 1 || (std::string(name) != "o_HUD_Wczytaj" && std::string(name) != "o_HUD_Nowy"))
                want.emplace_back(name, x, y);
        if (r == 2)
        {
            want.emplace_back("o_HUD_MobileControl", 0, 0);
            want.emplace_back("o_HUD_Menu", 576, 32);
        }
        EXPECT_EQ(rest, want);
        for (const gamedata::RoomInstance& in : room.instances)
            EXPECT_TRUE(ids.insert(in.id).second) << "instance id " << in.id << " twice";
    }
    // The set is sorted, so its last element is the highest id of the two rooms. The header's
    // number must lie beyond it.
    EXPECT_GT(m_Game.general.lastInstanceId, *ids.rbegin());
}

TEST_F(OhmlingContent, EveryEventAndScriptIndexesTheNativeEntryOfItsName)
{
    const SCompiledGameCode* code = Ohmling_GameCode();
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->globalSlotCount, 13);
    EXPECT_EQ(code->instanceSlotCount, 84);
    // Indexed by event type, in the same order as Object::events. These words are part of the
    // native entry names, so they must match them letter for letter.
    const char* eventNames[12] = {"Create", "Destroy", "Alarm", "Step", "Collision", "Keyboard",
                                  "Mouse",  "Other",   "Draw",  "KeyPress", "KeyRelease", "Trigger"};
    // Collects each code index as it is met. A second use of an index fails at once, so two events
    // can never share an entry.
    std::set<int32_t> used;
    for (const auto& o : m_Game.objects)
        for (int t = 0; t < 12; ++t)
            for (const gamedata::Event& e : o->events[t])
            {
                // For o_PGora, type 6 and number 4 give "tql_Object_o_PGora_Mouse_4". Comparing
                // the name, and not just the range, catches a table whose entries have changed
                // places.
                std::string want = "tql_Object_" + *o->name + "_" + eventNames[t] + "_" + std::to_string(e.number);
                ASSERT_TRUE(e.codeIndex >= 0 && e.codeIndex < code->entryCount) << want;
                EXPECT_EQ(code->entries[e.codeIndex].name, want);
                EXPECT_TRUE(used.insert(e.codeIndex).second) << want;
            }
    for (const auto& s : m_Game.scripts)
    {
        ASSERT_TRUE(s->codeIndex >= 0 && s->codeIndex < code->entryCount) << *s->name;
        EXPECT_EQ(code->entries[s->codeIndex].name, "tql_Script_" + *s->name);
        EXPECT_TRUE(used.insert(s->codeIndex).second);
    }
    // The indexes are all different and in range, so a count equal to entryCount proves that every
    // native entry is used by exactly one event or script.
    EXPECT_EQ(static_cast<int32_t>(used.size()), code->entryCount);
}

TEST_F(OhmlingContent, DumpListsEveryResourceWithItsIndexAndSize)
{
    // The program is looked for first where BuiltProgram points, then in its own folder under the
    // build tree. Unlike the packed file, a missing program fails the test.
    std::string dump = BuiltProgram("gamedata-dump");
    if (!FileExists(dump))
        dump = std::string(TQ_BINARY_DIR) + "/tools/gamedata/gamedata-dump";
    ASSERT_TRUE(FileExists(dump));
    RunResult r = RunProgram({dump, kPacked});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    // Each text is searched for as a substring anywhere in the output. Some therefore stop before
    // the end of their line, and neither the order of the lines nor extra output is checked.
    for (const char* line :
         {"objects: 54 slots, 54 filled", "sprites: 38 slots, 38 filled", "fonts: 2 slots, 2 filled",
          "backgrounds: 3 slots, 3 filled", "scripts: 7 slots, 7 filled", "rooms: 3 slots, 3 filled",
          "  0: \"s_Przewod\" 32x32, 4 frames, origin (0,0), box 0..31 x 0..31",
          "  32: \"s_MenuWBg\" 96x140, 1 frames, origin (0,0), box 0..95 x 0..139",
          "  37: \"spr_menu_save_select_confirm\" 80x15, 1 frames",
          "  0: \"fnt_elements\" \"Lucida Sans Unicode\" size 12, characters 32 to 8364",
          "  1: \"Czcionka_12_B\" \"Verdana\" size 12 bold, characters 32 to 255",
          "  0: \"bg_MenuPC\" 640x480", "  1: \"bg_MenuMobile\" 107x320",
          "  52: \"o_Creator\" sprite 25, depth 0, parent -100, invisible, 1 events",
          "  17: \"o_Zarowka\" sprite 26, depth -2, parent 34, 3 events", "  6: \"scr_Info\"",
          "room 0: 640x480, 1 instances", "room 1: 1344x544, 92 instances", "room 2: 1344x544, 91 instances"})
        EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}
}  // namespace
