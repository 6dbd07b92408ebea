// The sprite, background, font, object and room resource built-ins: queries
// of missing resources, setters, errors, PNG strips, the parent relation,
// object events and room definitions.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "../graphics/RecordingDevice.h"
#include "../runtime/Test_InstanceWorld.h"
#include "MathTestSupport.h"
#include "ResourceTestSupport.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Image/Image_Decode.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Text/Graphics_Text.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Room/Room_Main.h"

using mathtest::Arg;
using mathtest::CallArgs;
using mathtest::LastError;

namespace
{
// Opaque colours as 0xAARRGGBB, the order in which pixels are loaded and read back. The built-ins
// take 0xBBGGRR without alpha, so kRed here is 0x0000FF when passed to background_create_color.
constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Fixture that sets up the world, the built-in table and the rooms for each test and frees the
// resource tables afterwards. The tests rely on that: they write literal indices such as 0 for the
// first sprite, object or room made. Failures show in two places, the last code error (Reported)
// and the console text, and the tests check which of the two a built-in uses.
class ResourceFunctions : public testworld::World
{
protected:
    // The base world comes up first. The save directory is set before any test can save a file,
    // and the pointer handed over belongs to a member string, so it stays good for the whole test.
    void SetUp() override
    {
        testworld::World::SetUp();
        m_Save = m_Root.Path() + "/save/";
        LoadSave_SetSaveDirectory(m_Save.c_str());
        table = std::make_unique<builtinstest::RegisteredTable>();
        Room_Init();
    }
    // Undoes SetUp while the members, the recording device among them, are still alive. The
    // resource tables are emptied here so that the next test's first resource gets index 0 again,
    // and the save directory is unset before m_Save goes.
    void TearDown() override
    {
        table.reset();
        Room_Free();
        Font_FreeAll();
        Sprite_Free();
        Background_Free();
        Texture_FreeAll();
        // The default font drew from one of those textures: it goes with
        // them, as at the end of a run, and is made again when next used.
        Text_End();
        LoadSave_SetSaveDirectory(nullptr);
        testworld::World::TearDown();
    }
    // Calls a built-in by name with script-style arguments, numbers or texts, and keeps the number
    // of the result. Tests that want just the effect drop it.
    static double Real(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    static std::string Text(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).text; }
    // Looks for the message anywhere in the last error, so text around it does not matter. An
    // empty text would match whatever the error is, which is why tests expecting no error check
    // LastError().empty() instead.
    static bool Reported(const char* text) { return LastError().find(text) != std::string::npos; }

    // A run-time sprite of `frames` frames of w x h, frame i filled with colours[i].
    static int32_t PixelSprite(int32_t w, int32_t h, const std::vector<uint32_t>& colours)
    {
        const int32_t frames = static_cast<int32_t>(colours.size());
        // One picture holding all frames side by side: each row is w * frames pixels long, and
        // there are h rows.
        std::vector<uint32_t> px(static_cast<size_t>(w) * frames * h);
        // Dividing x by the frame width gives the frame. With w = 4 and two frames, x = 3 gives 0
        // and x = 4 gives 1, so the colour changes at the frame border.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w * frames; ++x)
                px[static_cast<size_t>(y) * w * frames + x] = colours[static_cast<size_t>(x / w)];
        int32_t index = Sprite_AddEmpty();
        SSpriteLoadOptions o;
        o.frames = frames;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. A failed load is recorded and the index is still returned.
        EXPECT_TRUE(Sprite_Data(index)->LoadFromPixels(px.data(), w * frames, h, o));
        return index;
    }
    // The PNG in the save area as 0xAARRGGBB words; empty when there is none.
    std::vector<uint32_t> SavedPNG(const std::string& name, int32_t* w, int32_t* h) const
    {
        return resourcetest::ReadPNG(m_Save + name, w, h);
    }

    bool Saved(const std::string& name) const { return std::filesystem::exists(m_Save + name); }

    // Members are destroyed in reverse order, so this directory outlives the table, the console
    // and the device declared after it.
    testsupport::TempDir m_Root;
    std::string m_Save;
    gfxtest::ScopedRecordingDevice device;
    builtinstest::RecordingConsole console;
    // A pointer, so that the table can be made in SetUp after the base world and dropped first in
    // TearDown, rather than living as long as the fixture.
    std::unique_ptr<builtinstest::RegisteredTable> table;
};

// ---- queries of missing resources ----

TEST_F(ResourceFunctions, QueriesOfMissingDeletedAndNegativeIndicesPerFamily)
{
    // One resource of each family, then deleted: index 0 is "deleted", 7 never was.
    PixelSprite(2, 2, {kRed});
    Background_AddEmpty();
    Font_Add("", 12, false, false, 32, 127);
    MakeObject();
    Room_Add();
    // The deletes must succeed, or index 0 would not stand for a deleted resource in the checks
    // below.
    ASSERT_TRUE(Sprite_Delete(0));
    ASSERT_TRUE(Background_Delete(0));
    ASSERT_TRUE(Font_Delete(0));
    ASSERT_TRUE(Object_Delete(0));
    // Rooms are emptied by giving the slot a null definition; room_exists then answers 0 for it,
    // like the other families.
    Room_SetDefinition(0, nullptr, nullptr);

    // What each family answers for a missing index: exists gives 0, the built-ins in names give
    // the text "<undefined>", and those in minusOne give -1.
    struct Family
    {
        const char* exists;
        std::vector<const char*> names;
        std::vector<const char*> minusOne;
    } families[] = {
        {"sprite_exists",
         {"sprite_name", "sprite_get_name"},
         {"sprite_get_number", "sprite_get_width", "sprite_get_height", "sprite_get_transparent", "sprite_get_smooth",
          "sprite_get_preload", "sprite_get_xoffset", "sprite_get_yoffset", "sprite_get_bbox_mode",
          "sprite_get_bbox_left", "sprite_get_bbox_right", "sprite_get_bbox_top", "sprite_get_bbox_bottom",
          "sprite_get_precise"}},
        {"background_exists",
         {"background_name", "background_get_name"},
         {"background_get_width", "background_get_height", "background_get_transparent", "background_get_smooth",
          "background_get_preload"}},
        {"font_exists",
         {"font_name", "font_get_name"},
         {"font_get_size", "font_get_bold", "font_get_italic", "font_get_first", "font_get_last"}},
        {"object_exists",
         {"object_name", "object_get_name"},
         {"object_get_sprite", "object_get_solid", "object_get_visible", "object_get_depth", "object_get_persistent",
          "object_get_mask", "object_get_parent", "object_get_physics", "object_is_ancestor"}},
        {"room_exists", {"room_name", "room_get_name"}, {}},
    };
    // Three ways to be missing: a negative index, a deleted one, and one past everything made.
    for (const Family& f : families)
        for (double index : {-1.0, 0.0, 7.0})
        {
            SCOPED_TRACE(std::string(f.exists) + " " + std::to_string(index));
            EXPECT_EQ(Real(f.exists, {index}), 0);
            for (const char* name : f.names)
                EXPECT_EQ(Text(name, {index}), "<undefined>") << name;
            // The second argument is there for object_is_ancestor, which takes a candidate parent
            // as well; the plain getters are simply called with one argument more.
            for (const char* name : f.minusOne)
                EXPECT_EQ(Real(name, {index, 0}), -1) << name;
            // Not a text where a name belongs.
            EXPECT_EQ(CallArgs(f.names[0], {index}).kind, static_cast<uint32_t>(VALUE_STRING));
        }
    // The font's face name differs from its resource name: for a missing font it is an empty text,
    // not "<undefined>".
    mathtest::Result fontName = CallArgs("font_get_fontname", {7});
    EXPECT_EQ(fontName.kind, static_cast<uint32_t>(VALUE_STRING));
    EXPECT_EQ(fontName.text, "");
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, SpriteQueriesAndSettersOfAnExistingSprite)
{
    // Two colours make two frames, so the 8 x 3 strip gives a sprite 4 wide and 3 high with 2
    // images.
    int32_t s = PixelSprite(4, 3, {kRed, kGreen});
    EXPECT_EQ(Text("sprite_get_name", {s}), "__newsprite0");
    EXPECT_EQ(Real("sprite_get_number", {s}), 2);
    EXPECT_EQ(Real("sprite_get_width", {s}), 4);
    EXPECT_EQ(Real("sprite_get_height", {s}), 3);
    Real("sprite_set_offset", {s, 1.5, 2.5});  // halves to even
    // 1.5 goes up to 2 and 2.5 goes down to 2. Rounding halves up would make the second one 3, and
    // truncation would make the first one 1.
    EXPECT_EQ(Real("sprite_get_xoffset", {s}), 2);
    EXPECT_EQ(Real("sprite_get_yoffset", {s}), 2);
    Real("sprite_set_bbox_mode", {s, 2});
    Real("sprite_set_bbox", {s, 1, 0, 2, 1});
    EXPECT_EQ(Real("sprite_get_bbox_mode", {s}), 2);
    // Read in the order the setter takes them: left, top, right, bottom.
    std::vector<double> box = {Real("sprite_get_bbox_left", {s}), Real("sprite_get_bbox_top", {s}),
                               Real("sprite_get_bbox_right", {s}), Real("sprite_get_bbox_bottom", {s})};
    EXPECT_EQ(box, (std::vector<double>{1, 0, 2, 1}));
    // Any value from 0.5 up counts as true, so 0.5 and 0.49 lie on either side of the limit.
    Real("sprite_set_precise", {s, 0.5});
    EXPECT_EQ(Real("sprite_get_precise", {s}), 1);
    Real("sprite_set_precise", {s, 0.49});
    EXPECT_EQ(Real("sprite_get_precise", {s}), 0);
    // Setters on a missing sprite are silent.
    Real("sprite_set_offset", {9, 1, 1});
    Real("sprite_set_bbox", {9, 1, 1, 1, 1});
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, SpriteSettersMakeInstancesShowingItRecomputeTheirBox)
{
    int32_t s = PixelSprite(4, 4, {kRed});
    int32_t object = MakeObject();
    CInstance* a = Instance_Create(0, 0, object);
    CInstance* b = Instance_Create(0, 0, object);
    // Instance a shows the sprite being changed. Instance b has another index, for which no sprite
    // needs to exist, and must be left alone.
    a->sprite_index = s;
    b->sprite_index = s + 1;
    // One argument list serves all four setters; those that need fewer values get some to spare.
    for (const char* setter : {"sprite_set_offset", "sprite_set_bbox_mode", "sprite_set_bbox", "sprite_set_precise"})
    {
        SCOPED_TRACE(setter);
        // Both flags are cleared before each setter, so a set flag can come from this call alone.
        a->bbox_dirty = b->bbox_dirty = false;
        Real(setter, {s, 1, 1, 2, 2});
        EXPECT_TRUE(a->bbox_dirty);
        EXPECT_FALSE(b->bbox_dirty);
    }
    a->bbox_dirty = false;
    Real("sprite_collision_mask", {s, 0, 1, 0, 0, 3, 3, 1, 0});
    EXPECT_FALSE(a->bbox_dirty);  // the mask does not touch instances
    EXPECT_EQ(Real("sprite_get_precise", {s}), 1);
}

TEST_F(ResourceFunctions, MisuseOfTheSpriteBackgroundAndFontBuiltinsIsReported)
{
    PixelSprite(2, 2, {kRed});  // sprite 0 exists
    // One misuse per row. Index 9 does not exist and 0 does, so in calls with two indices the
    // position of the 9 shows which of the two the message is about. The sprite_save_strip row
    // passes a number as file name, which is reported as an empty name.
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        const char* message;
        double result;
    } cases[] = {
        {"sprite_replace", {9, "a.png", 1, 0, 0, 0, 0}, "Trying to replace non-existing sprite.", 0},
        {"sprite_replace", {0, 5, 1, 0, 0, 0, 0}, "sprite_replace: illegal argument type", 0},
        {"sprite_replace", {0, "a.png", "1", 0, 0, 0, 0}, "sprite_replace: illegal argument type", 0},
        {"sprite_add_from_screen", {9, 0, 0, 1, 1, 0, 0}, "Trying to add to non-existing sprite.", 0},
        {"sprite_add_from_surface", {9, 0, 0, 0, 1, 1, 0, 0}, "Trying to add to non-existing sprite.", 0},
        {"sprite_duplicate", {9}, "Trying to duplicate non-existing sprite.", 0},
        {"sprite_assign", {0, 9}, "Error assigning a sprite.", 0},
        {"sprite_merge", {9, 0}, "Trying to merge to non-existing sprite.", 0},
        {"sprite_merge", {0, 9}, "Trying to merge from non-existing sprite.", 0},
        {"sprite_delete", {9}, "Trying to delete non-existing sprite.", 0},
        {"sprite_save", {9, 0, "a.png"}, "Trying to save non-existing sprite bitmap.", 0},
        {"sprite_save", {0, 0, ""}, "Trying to save sprite bitmap to empty image file name.", 0},
        {"sprite_save_strip", {0, 3}, "Trying to save sprite bitmap to empty image file name.", 0},
        {"sprite_collision_mask", {9, 0, 0, 0, 0, 1, 1, 0, 0}, "sprite_collision_mask: the sprite does not exist.", 0},
        {"background_replace", {9, "a.png", 0, 0}, "Trying to replace non-existing background.", 0},
        {"background_duplicate", {9}, "Trying to duplicate non-existing background.", 0},
        {"background_assign", {0, 9}, "Error assigning a background.", 0},
        {"background_delete", {9}, "Trying to delete non-existing background.", 0},
        {"background_save", {9, "a.png"}, "Trying to save non-existing background bitmap.", 0},
        {"font_replace", {9, "x", 12, 0, 0, 32, 127}, "Trying to replace non-existing font.", 0},
        {"font_add_sprite", {9, 32, 1, 0}, "Trying to create font from non-existing sprite.", 0},
        {"font_add_sprite_ext", {9, "abc", 1, 0}, "Trying to create font from non-existing sprite.", 0},
        {"font_replace_sprite", {9, 0, 32, 1, 0}, "Trying to replace non-existing font.", 0},
        {"font_replace_sprite_ext", {9, 0, "abc", 1, 0}, "Trying to replace non-existing font.", 0},
        {"font_delete", {9}, "Trying to delete non-existing font.", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, the message of the row before could satisfy the check.
        Code_Error_Reset();
        EXPECT_EQ(Real(c.name, c.args), c.result);
        EXPECT_TRUE(Reported(c.message)) << LastError();
    }
    // A font to replace, but from a missing sprite.
    double font = Real("font_add_sprite", {0, 32, 1, 0});
    // The font made from sprite 0 gets the call past its check for a missing font, so the message
    // now has to be the one about the sprite.
    Code_Error_Reset();
    EXPECT_EQ(Real("font_replace_sprite", {font, 9, 32, 1, 0}), 0);
    EXPECT_TRUE(Reported("Trying to replace font from non-existing sprite.")) << LastError();
    EXPECT_EQ(Sprite_Count(), 1);  // nothing was made along the way
}

TEST_F(ResourceFunctions, BuiltinsWithoutEffectAnswerAsTheyShould)
{
    // Rows with unsupported set must print "unsupported function"; the others must print nothing
    // at all.
    struct Case
    {
        const char* name;
        std::vector<Arg> args;
        double result;
        bool unsupported;
    } cases[] = {
        {"sprite_set_cache_size", {0, 10}, 0, false},       {"sprite_set_cache_size_ext", {0, 1, 10}, 0, false},
        {"font_set_cache_size", {0, 10}, 0, false},         {"sprite_get_tpe", {0, 0}, 0, false},
        {"sprite_add_sprite", {"a.gmspr"}, -1, true},        {"sprite_replace_sprite", {0, "a.gmspr"}, -1, true},
        {"background_add_background", {"a.gmbck"}, -1, true}, {"background_replace_background", {0, "a"}, -1, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        console.text.clear();
        EXPECT_EQ(Real(c.name, c.args), c.result);
        EXPECT_EQ(console.text, c.unsupported ? "unsupported function" : "");
    }
    // The console is not cleared after the loop, so it still holds the last row's "unsupported
    // function", which ends without a line break. The deprecation message is added straight behind
    // it, hence the joined text.
    Real("object_event_add", {0, 0, 0, "x = 1"});
    EXPECT_EQ(console.text, "unsupported functionobject_event_add :: deprecated function\n");
}

TEST_F(ResourceFunctions, RunTimeResourcesTakeNewIndicesWithTheirNames)
{
    // The first background gets index 0, and its name is made from that index.
    double b = Real("background_create_color", {8, 4, 0x0000FF});
    EXPECT_EQ(Text("background_get_name", {b}), "__newbackground0");
    EXPECT_EQ(Real("background_get_width", {b}), 8);
    EXPECT_EQ(Real("background_get_preload", {b}), 1);
    double g = Real("background_create_gradient", {3, 5, 0, 0xFFFFFF, 1});
    EXPECT_EQ(g, 1);
    EXPECT_EQ(Real("background_get_height", {g}), 5);
    // Indices 0 and 1 are in use, so the copy becomes 2. Background 0 is then deleted without
    // touching the other two.
    EXPECT_EQ(Real("background_duplicate", {b}), 2);
    EXPECT_EQ(Real("background_delete", {b}), 1);
    EXPECT_EQ(Real("background_exists", {b}), 0);
    // A file that can't be loaded is answered with -1 and no code error: the check at the end of
    // the test expects the error text to be empty still.
    EXPECT_EQ(Real("background_add", {"no/such.png", 0, 0}), -1);
    EXPECT_EQ(Real("sprite_add", {"no/such.png", 1, 0, 0, 0, 0}), -1);

    int32_t s = PixelSprite(4, 4, {kRed, kGreen, kBlue});
    double font = Real("font_add_sprite", {s, 65, 1, 2});
    EXPECT_EQ(Text("font_get_name", {font}), "__newfont0");
    EXPECT_EQ(Text("font_get_fontname", {font}), "");
    // Both replacements keep the font's index, which is why the same value can be deleted
    // afterwards.
    EXPECT_EQ(Real("font_replace_sprite_ext", {font, s, "xyz", 1, 0}), 1);
    EXPECT_EQ(Real("font_replace_sprite", {font, s, 65, 1, 0}), 1);
    EXPECT_EQ(Real("font_delete", {font}), 1);

    double copy = Real("sprite_duplicate", {s});
    EXPECT_EQ(Real("sprite_get_number", {copy}), 3);
    // Merging appends the second sprite's frames to the first: 3 + 3 = 6. The assign then copies
    // the other way, so s has 6 frames as well.
    Real("sprite_merge", {copy, s});
    EXPECT_EQ(Real("sprite_get_number", {copy}), 6);
    Real("sprite_assign", {s, copy});
    EXPECT_EQ(Real("sprite_get_number", {s}), 6);
    EXPECT_EQ(Real("sprite_delete", {copy}), 1);
    EXPECT_EQ(Text("sprite_get_name", {copy}), "<undefined>");
    EXPECT_TRUE(LastError().empty()) << LastError();
}

// ---- PNG saves ----

TEST_F(ResourceFunctions, SpriteSaveWritesOneFrameIntoTheSaveArea)
{
    int32_t s = PixelSprite(3, 2, {kRed, kBlue});
    // The name contains a folder that the test has not created; the file must still be found under
    // it in the save area.
    Real("sprite_save", {s, 1, "frames/one.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = SavedPNG("frames/one.png", &w, &h);
    // 3 x 2 pixels are one frame; the whole strip would have 12. It is fatal because px[0] is read
    // next.
    ASSERT_EQ(px.size(), 6u);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(px[0], kBlue);
    console.text.clear();
    // Frames count from 0, so 2 is one past the last of the two. This is told on the console, not
    // as a code error, and no file is left.
    Real("sprite_save", {s, 2, "two.png"});
    EXPECT_EQ(console.text, "sprite_save() failed - no bitmap data available\n");
    EXPECT_FALSE(Saved("two.png"));
}

TEST_F(ResourceFunctions, MergedStripCopiesEachFrameWithinItsCell)
{
    // Frames merged from a smaller and a larger sprite; under the sanitizers
    // any copy past a frame's own pixels or its cell shows up.
    int32_t big = PixelSprite(4, 4, {kRed, kGreen});
    int32_t small = PixelSprite(2, 2, {kBlue});
    int32_t large = PixelSprite(6, 6, {kGreen});
    // After both merges the frames are 0 and 1 from big, 2 from small and 3 from large.
    Real("sprite_merge", {big, small});
    Real("sprite_merge", {big, large});
    ASSERT_EQ(Real("sprite_get_number", {big}), 4);
    // A frame left at its own size, as a merge that keeps it would.
    CSprite* sprite = Sprite_Data(big);
    // The frame list holds plain pointers, so the old bitmap is deleted before its slot is
    // overwritten, and the sprite takes over the new one.
    delete sprite->m_Bitmaps[2];
    sprite->m_Bitmaps[2] = CBitmap32::CBitmap32_Filled(2, 2, 0xFF0000);  // 0xBBGGRR blue
    delete sprite->m_Bitmaps[3];
    sprite->m_Bitmaps[3] = CBitmap32::CBitmap32_Filled(6, 6, 0x00FF00);
    Real("sprite_save_strip", {big, "strip.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = SavedPNG("strip.png", &w, &h);
    // Four cells of the sprite's own 4 x 4 size, whatever the size of the frame in them. These
    // checks are fatal because the lookups below index by w.
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 4);
    // Cell i starts at x = 4 * i, so x 8 to 11 belong to the 2 x 2 frame and x 12 to 15 to the 6 x
    // 6 one. (9, 1) is the small frame's last pixel, and (10, 0) and (8, 2) lie just outside it.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(0, 0), kRed);
    EXPECT_EQ(at(7, 3), kGreen);
    EXPECT_EQ(at(8, 0), kBlue);
    EXPECT_EQ(at(9, 1), kBlue);
    EXPECT_EQ(at(10, 0), 0xFF000000u);  // outside the small frame: opaque black
    EXPECT_EQ(at(8, 2), 0xFF000000u);
    EXPECT_EQ(at(15, 3), kGreen);       // the large frame cut to its cell
}

TEST_F(ResourceFunctions, StripOfASpriteOnTexturePagesWritesNothing)
{
    SSpriteChunkRecord record{"spr_page", 4, 4, 0, 3, 3, 0, true, false, true, 0, false, 0, 0, 1, nullptr, 0, nullptr};
    const SSpriteChunkRecord* records[1] = {&record};
    // The loaded sprite takes index 0, the one saved below. It exists but has no bitmap to copy
    // from, so the save reports on the console and writes no file.
    ASSERT_TRUE(Sprite_Load(records, 1));
    console.text.clear();
    Real("sprite_save_strip", {0, "pages.png"});
    EXPECT_EQ(console.text, "sprite_save_strip() failed - Missing bitmap data\n");
    EXPECT_FALSE(Saved("pages.png"));
    // A sprite without frames writes nothing and says nothing.
    int32_t empty = Sprite_AddEmpty();
    console.text.clear();
    Real("sprite_save_strip", {empty, "empty.png"});
    EXPECT_EQ(console.text, "");
    EXPECT_FALSE(Saved("empty.png"));
}

TEST_F(ResourceFunctions, BackgroundSaveWritesThePicture)
{
    double b = Real("background_create_color", {3, 2, 0x0000FF});  // red as 0xBBGGRR
    Real("background_save", {b, "bg.png"});
    int32_t w = 0, h = 0;
    std::vector<uint32_t> px = SavedPNG("bg.png", &w, &h);
    // 3 x 2 pixels, so px[5] below is the last one, in the bottom right corner.
    ASSERT_EQ(px.size(), 6u);
    EXPECT_EQ(px[5], kRed);
    Code_Error_Reset();
    Real("background_save", {b, ""});
    EXPECT_TRUE(Reported("Trying to save background bitmap to empty image file name."));
    // This background exists but has no picture. That is a console message, while a missing
    // background or an empty file name is a code error.
    int32_t empty = Background_AddEmpty();
    console.text.clear();
    Real("background_save", {empty, "none.png"});
    EXPECT_EQ(console.text, "background_save() failed - no bitmap data available\n");
}

// ---- objects ----

TEST_F(ResourceFunctions, ObjectIsAncestorWalksTheParents)
{
    // The parents are given as literal indices: this object is 0, the next is 1 with parent 0, and
    // the child is 2 with parent 1. They are doubles because a braced Case would refuse an int
    // variable as a narrowing conversion.
    const double grand = MakeObject();
    const double parent = MakeObject(0);
    const double child = MakeObject(1);
    struct Case
    {
        // An object is not its own ancestor, and a candidate of -1 is not matched by an object
        // that has no parent. A candidate of 0.4 becomes 0, the grandparent. A missing object
        // gives -1 rather than 0.
        double object, candidate, expected;
    } cases[] = {
        {child, grand, 1},  {child, parent, 1}, {child, child, 0},  {grand, child, 0},
        {grand, -1, 0},     {child, 2.6, 0},    {child, 0.4, 1},    {42, grand, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Real("object_is_ancestor", {c.object, c.candidate}), c.expected) << c.object << " " << c.candidate;
}

TEST_F(ResourceFunctions, ObjectSetParentRefusesCyclesAndMissingParents)
{
    // A chain in which c has parent b and b has parent a, and a separate object outside it.
    const int32_t a = MakeObject(), b = MakeObject(a), c = MakeObject(b), other = MakeObject();
    // Case holds doubles, and braces do not allow an int variable to be converted to double.
    const double da = a, db = b, dc = c;
    struct Case
    {
        double object, parent;
        const char* message;
    } cases[] = {
        {da, dc, "Creating a cycle in the parent relation."},
        {da, db, "Creating a cycle in the parent relation."},
        {da, da, "Creating a cycle in the parent relation."},
        {da, 77, "Setting a non-existing parent."},
    };
    // Three cycles of different length (through two objects, through one, and to itself) and one
    // missing parent. After each refusal the whole chain must be as it was.
    for (const Case& k : cases)
    {
        Code_Error_Reset();
        Real("object_set_parent", {k.object, k.parent});
        EXPECT_TRUE(Reported(k.message)) << k.object << " " << k.parent << ": " << LastError();
        EXPECT_EQ(Real("object_get_parent", {a}), -1);
        EXPECT_EQ(Real("object_get_parent", {b}), a);
        EXPECT_EQ(Real("object_get_parent", {c}), b);
    }
    Code_Error_Reset();
    // c is 2 and other is 3, so 2.9 and 3.9 must become 2 and 3; rounding would name objects 3 and
    // 4.
    Real("object_set_parent", {c + 0.9, other + 0.9});  // both truncated
    EXPECT_EQ(Real("object_get_parent", {c}), other);
    EXPECT_EQ(Real("object_is_ancestor", {c, a}), 0);
    // The parent is kept twice, as an index and as a pointer, and the setter has to change both.
    EXPECT_EQ(Object_Get(c)->m_pParent, Object_Get(other));
    // A negative parent means none and is read back as -1, whatever the negative number was. It is
    // no error, unlike the missing index 77 above.
    Real("object_set_parent", {b, -5});
    EXPECT_EQ(Real("object_get_parent", {b}), -1);
    EXPECT_EQ(Object_Get(b)->m_pParent, nullptr);
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, ObjectSettersRoundOrTruncateAsEachOneSays)
{
    // Most rows use object 1. Object 2 is there for the row whose index 1.5 is rounded up.
    for (int i = 0; i < 3; ++i)
        MakeObject();
    struct Case
    {
        const char* setter;
        const char* getter;
        double object, value, expected;
    } cases[] = {
        {"object_set_depth", "object_get_depth", 1, 2.9, 2},       {"object_set_depth", "object_get_depth", 1, -2.9, -2},
        {"object_set_depth", "object_get_depth", 1.9, 7, 7},       // the object index truncated: 1
        {"object_set_sprite", "object_get_sprite", 1, 2.5, 2},     {"object_set_sprite", "object_get_sprite", 1, 3.5, 4},
        {"object_set_sprite", "object_get_sprite", 1.5, 6, 6},     // the object index rounded: 2
        {"object_set_mask", "object_get_mask", 1, 0.5, 0},         {"object_set_mask", "object_get_mask", 1, 1.5, 2},
        {"object_set_solid", "object_get_solid", 1, 0.5, 1},       {"object_set_solid", "object_get_solid", 1, 0.49, 0},
        {"object_set_visible", "object_get_visible", 1, 0, 0},     {"object_set_persistent", "object_get_persistent", 1, 1, 1},
    };
    // The rows run on the same objects, so the last value of each setter stays. Object 1 ends with
    // solid off (0.49), visible off and persistent on, which is the state that the flags check
    // after the loop looks at.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.setter) + " " + std::to_string(c.value));
        Real(c.setter, {c.object, c.value});
        // Picks the object that the setter should have reached. Depth truncates its index, so 1.9
        // means object 1; the sprite setter rounds, so 1.5 means object 2. The other rows pass 1
        // exactly.
        EXPECT_EQ(Real(c.getter, {c.object < 1.5 || std::string(c.setter) == "object_set_depth" ? 1.0 : 2.0}),
                  c.expected);
    }
    // Flags are separate bits.
    EXPECT_EQ(Object_Get(1)->m_Flags, 4u);
    Real("object_set_depth", {99, 5});  // silent
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, ObjectAddAndDelete)
{
    MakeObject();
    // The object made above is 0, so this one is 1 and takes its name from that.
    EXPECT_EQ(Real("object_add", {}), 1);
    EXPECT_EQ(Text("object_get_name", {1}), "__newobject1");
    EXPECT_EQ(Real("object_get_visible", {1}), 1);
    EXPECT_EQ(Real("object_delete", {1}), 1);
    EXPECT_EQ(Real("object_exists", {1}), 0);
    // The same call again: the object is gone by now, so the answer is 0 and an error is reported.
    EXPECT_EQ(Real("object_delete", {1}), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing object."));
}

TEST_F(ResourceFunctions, ObjectEventClearStopsTheEvent)
{
    int32_t object = MakeObject();
    int runs = 0;
    On(object, ev_step, ev_step_normal, [&](CInstance*, CInstance*) { ++runs; });
    // Built after the handler is attached, so that the step list includes this object when
    // StepPass goes through it.
    ObjectLists_Build();
    Instance_Create(0, 0, object);
    StepPass();
    EXPECT_EQ(runs, 1);
    // Neither call hits anything, the first for an event the object lacks and the second for an
    // object that does not exist. The next pass must still run the handler.
    Real("object_event_clear", {object, ev_step, 1});  // no such event: nothing
    Real("object_event_clear", {object + 1, ev_step, 0});
    StepPass();
    EXPECT_EQ(runs, 2);
    Real("object_event_clear", {object, ev_step, ev_step_normal});
    EXPECT_EQ(Object_Get(object)->GetEvent(ev_step, ev_step_normal), nullptr);
    // The clear must also take the object out of the step list at once; the test does not build
    // the lists again.
    EXPECT_EQ(ObjectLists_Get(ev_step, ev_step_normal)->count, 0);
    StepPass();
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, AnEventThatClearsItselfFinishesItsRun)
{
    // Code made from text belongs to the event; it must outlive the run that
    // clears it (the sanitizers see any use after it is freed).
    int32_t object = MakeObject();
    CEvent* e = Object_Get(object)->EnsureEvent(ev_step, ev_step_normal);
    // The text clears the very event it runs from, then goes on to a second statement. Its 0, 3, 0
    // name this object and the event fetched above, as the GetEvent check below confirms.
    e->text = MEM_STRDUP("object_event_clear(0, 3, 0); object_set_depth(0, 5 + 1);");
    e->code = new CCode(e->text, false);
    Compiled_SetGameCode(nullptr);
    ASSERT_TRUE(e->Compile()) << LastError();
    ObjectLists_Build();
    Instance_Create(0, 0, object);
    StepPass();
    // 5 + 1 is worked out after the clear, so a depth of 6 shows that the run went on to its end.
    EXPECT_EQ(Object_Get(object)->m_Depth, 6);  // the rest of the run
    EXPECT_EQ(Object_Get(object)->GetEvent(ev_step, ev_step_normal), nullptr);
    EXPECT_EQ(e->code, nullptr);
    // Set back to 0, because a second run would make it 6 again.
    Object_Get(object)->m_Depth = 0;
    StepPass();
    EXPECT_EQ(Object_Get(object)->m_Depth, 0);
    EXPECT_TRUE(LastError().empty()) << LastError();
}

// ---- rooms ----

TEST_F(ResourceFunctions, RoomSettersChangeTheDefinitionOnly)
{
    double r = Real("room_add", {});
    EXPECT_EQ(Text("room_get_name", {r}), "__newroom0");
    // A copy taken before the setters run, as a room in play would hold. It must not follow the
    // changes made to the definition.
    CRoom running;
    running.Assign(Room_Data(0), true);
    Real("room_set_width", {r, 320.5});
    Real("room_set_height", {r, 200});
    Real("room_set_persistent", {r, 1});
    Real("room_set_caption", {r, "Level 1"});
    Real("room_set_code", {r, "x = 1"});
    Real("room_set_background_color", {r, 0x123456, 0});
    Real("room_set_view_enabled", {r, 0.5});
    // Fetched once and read again after later setters, so they must change the definition in
    // place.
    const CRoom* def = Room_Data(0);
    EXPECT_EQ(def->m_Width, 320);
    EXPECT_EQ(def->m_Height, 200);
    EXPECT_TRUE(def->m_Persistent);
    EXPECT_STREQ(def->m_pCaption, "Level 1");
    EXPECT_STREQ(def->m_pCodeText, "x = 1");
    EXPECT_EQ(def->m_Colour, 0x123456u);
    EXPECT_FALSE(def->m_ShowColour);
    EXPECT_TRUE(def->m_ViewsEnabled);
    EXPECT_EQ(running.m_Width, 640);  // the running copy keeps its own
    // A number where a text belongs clears the field to null; it is neither turned into text nor
    // reported.
    Real("room_set_caption", {r, 3});
    Real("room_set_code", {r, 3});
    EXPECT_EQ(def->m_pCaption, nullptr);
    EXPECT_EQ(def->m_pCodeText, nullptr);
    Real("room_set_width", {5, 1});  // silent
    EXPECT_TRUE(LastError().empty()) << LastError();
}

TEST_F(ResourceFunctions, RoomBackgroundAndViewLayersOutsideZeroToSevenDoNothing)
{
    double r = Real("room_add", {});
    CRoom* def = Room_Data(0);
    // room_set_background has no argument for the blend colour, so the value put in here must
    // survive the call.
    def->m_Backgrounds[1]->blend = 0x00FF00;
    Real("room_set_background", {r, 1, 1, 1, 4, 10.5, -3, 0, 1, 1.5, -2, 0.25});
    const SRoomBackground& b = *def->m_Backgrounds[1];
    EXPECT_TRUE(b.visible && b.foreground && !b.htiled && b.vtiled);
    EXPECT_EQ(b.index, 4);
    // The position loses its fraction (10.5 becomes 10), while the speeds and alpha below keep
    // theirs.
    EXPECT_EQ(b.x, 10.0f);
    EXPECT_EQ(b.y, -3.0f);
    EXPECT_EQ(b.hspeed, 1.5f);
    EXPECT_EQ(b.vspeed, -2.0f);
    EXPECT_EQ(b.alpha, 0.25f);
    EXPECT_EQ(b.blend, 0x00FF00u);

    // Collects the fields that room_set_view writes, in its argument order, so that a whole view
    // can be compared at once. Angle and surface are left out because the call must not change
    // them; they are checked on their own.
    auto fields = [](const SView& v) {
        return std::vector<int32_t>{v.visible, v.xview,   v.yview,   v.wview,  v.hview,  v.xport, v.yport,
                                    v.wport,   v.hport,   v.hborder, v.vborder, v.hspeed, v.vspeed, v.object};
    };
    def->m_Views[0]->angle = 30;
    def->m_Views[0]->surfaceId = 4;
    // The room, the view, then the fourteen fields. From the view position on, the numbers run
    // from 1 upwards, so two swapped fields would show. The last one, the object, is rounded: 13.5
    // becomes 14.
    std::vector<Arg> view = {r, 0, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13.5};
    Real("room_set_view", view);
    const SView& v = *def->m_Views[0];
    EXPECT_EQ(fields(v), (std::vector<int32_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}));
    EXPECT_EQ(v.angle, 30.0f);
    EXPECT_EQ(v.surfaceId, 4);

    // Taken after the good call, so it holds the new view 0 and the seven untouched ones.
    std::vector<std::vector<int32_t>> views;
    for (const SView* each : def->m_Views)
        views.push_back(fields(*each));
    // Element 1 is the view number. 8 is one past the last view and -1 lies below the first.
    view[1] = Arg(8);
    Real("room_set_view", view);
    view[1] = Arg(-1);
    Real("room_set_view", view);
    // Background index 9 acts as a marker: no layer has it before, so finding it later would mean
    // that one of these calls wrote somewhere.
    Real("room_set_background", {r, 8, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1});
    Real("room_set_background", {r, -1, 0, 0, 9, 0, 0, 0, 0, 0, 0, 1});
    for (int i = 0; i < ROOM_VIEWS; ++i)
        EXPECT_EQ(fields(*def->m_Views[i]), views[static_cast<size_t>(i)]) << i;
    for (const SRoomBackground* each : def->m_Backgrounds)
        EXPECT_NE(each->index, 9);
}

TEST_F(ResourceFunctions, RoomTileAddChecksTheBackgroundFirst)
{
    Real("room_add", {});
    Background_AddEmpty();  // background 0
    // With both missing, the message is about the background, so that is checked first. A missing
    // room alone gives -1 without an error.
    struct Case
    {
        double room, background;
        const char* message;  // "" for none
        bool added;
    } cases[] = {
        {5, 3, "Background does not exist.", false},
        {0, 3, "Background does not exist.", false},
        {5, 0, "", false},
        {0, 0, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.background));
        Code_Error_Reset();
        // Counted in room 0 also when the call names room 5, so that a tile put into the wrong
        // room would be seen.
        size_t before = Room_Data(0)->m_pStorage->tiles.size();
        // Set again for each row, so that a tile added gets 10000001 however many rows came
        // before.
        Run_SetLastTileId(10000000);
        double id = Real("room_tile_add", {c.room, c.background, 0, 0, 16, 16, 8, 8, 100});
        EXPECT_EQ(id, c.added ? 10000001 : -1);
        if (*c.message)
            EXPECT_TRUE(Reported(c.message)) << LastError();
        else
            EXPECT_TRUE(LastError().empty()) << LastError();
        EXPECT_EQ(Room_Data(0)->m_pStorage->tiles.size(), before + (c.added ? 1 : 0));
    }
    Code_Error_Reset();
    // The extended call answers 0 on failure, where room_tile_add gives -1, both for a missing
    // background and for a missing room.
    EXPECT_EQ(Real("room_tile_add_ext", {0, 3, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}), 0);
    EXPECT_TRUE(Reported("Background does not exist."));
    EXPECT_EQ(Real("room_tile_add_ext", {5, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}), 0);
}

TEST_F(ResourceFunctions, RoomTileAddExtIsThereWhenTheRoomStarts)
{
    double r = Real("room_add", {});
    Background_AddEmpty();
    for (int i = 0; i < 3; ++i)
        Real("room_tile_add", {r, 0, 0, 0, 8, 8, i * 8, 0, 10});
    // The three tiles before it have positions 0 to 2, so the answer is 3: the tile's place in the
    // room's list, not a tile id.
    EXPECT_EQ(Real("room_tile_add_ext", {r, 0, 1, 2, 3, 4, 5.5, 6.5, -7.5, 2, 0.5, 0.5}), 3);
    CRoom started;
    // Starting a room copies its definition, and the tiles added at run time must come along.
    started.Assign(Room_Data(0), true);
    ASSERT_EQ(started.m_TileCount, 4);
    const STile& t = started.m_Tiles[3];
    // Position and depth are rounded with halves going to even: 5.5 and 6.5 both become 6, and
    // -7.5 becomes -8.
    EXPECT_EQ(t.x, 6.0f);
    EXPECT_EQ(t.y, 6.0f);
    EXPECT_EQ(t.depth, -8.0f);
    EXPECT_EQ(t.left, 1);
    EXPECT_EQ(t.height, 4);
    EXPECT_EQ(t.xscale, 2.0f);
    EXPECT_EQ(t.yscale, 0.5f);
    EXPECT_EQ(t.blend, 0xFFFFFFu);
    // Alpha goes through a whole number from 0 to 255: 0.5 * 255 = 127.5, rounded to 128, so it
    // comes back a little above one half.
    EXPECT_EQ(t.alpha, 128 / 255.0f);
    EXPECT_TRUE(t.visible);

    Real("room_tile_clear", {r});
    EXPECT_EQ(Room_Data(0)->m_TileCount, 0);
    CRoom again;
    again.Assign(Room_Data(0), true);
    EXPECT_EQ(again.m_TileCount, 0);
    // The list is empty after the clear, so counting starts at 0 again.
    EXPECT_EQ(Real("room_tile_add_ext", {r, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1}), 0);
}

TEST_F(ResourceFunctions, RoomInstancesAndTheTable)
{
    double r = Real("room_add", {});
    int32_t object = MakeObject();
    // Gives the id counter a known start, so the next instance must be 200001.
    g_RunState.lastInstanceId = 200000;
    EXPECT_EQ(Real("room_instance_add", {r, 10.5, 20, object}), 200001);
    EXPECT_EQ(Real("room_instance_add", {7, 10, 20, object}), -1);
    // Still one, so the call for the missing room 7 put nothing into room 0.
    ASSERT_EQ(Room_Data(0)->m_pStorage->instances.size(), 1u);
    EXPECT_EQ(Room_Data(0)->m_pStorage->instances[0].x, 10);
    Real("room_instance_clear", {r});
    EXPECT_TRUE(Room_Data(0)->m_pStorage->instances.empty());

    Real("room_set_width", {r, 100});
    EXPECT_EQ(Real("room_duplicate", {r}), 1);
    EXPECT_EQ(Room_Data(1)->m_Width, 100);
    // The copy takes the width but not the name, which is made from its own index.
    EXPECT_EQ(Text("room_get_name", {1}), "__newroom1");
    Real("room_set_width", {1, 50});
    // The target comes first and the source second, so room 0 takes the 50 from room 1.
    Real("room_assign", {0, 1});
    EXPECT_EQ(Room_Data(0)->m_Width, 50);
    EXPECT_TRUE(LastError().empty()) << LastError();
    Real("room_duplicate", {9});
    EXPECT_TRUE(Reported("Trying to duplicate non-existing room."));
    Code_Error_Reset();
    Real("room_assign", {0, 9});
    EXPECT_TRUE(Reported("Error assigning a room."));
}
}  // namespace
