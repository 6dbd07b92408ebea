// The SPRT and BGND readers of the main pass, through the container.
#include <gtest/gtest.h>

#include <functional>

#include "GameDataWriter.h"
#include "graphics/Background/Background.h"
#include "graphics/Font/Font.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Options/Options.h"

using namespace gamedata;

namespace
{
// Writes a small made-up game to container bytes, loads it and looks at the sprite, background and
// font tables that come out. Each test takes the game from Base, may change it, and hands it to
// Load, which runs the header pass and then the chunk pass. Those tables and the load state are
// global, so they are emptied around each test. A failed load is judged by the text of
// GameData_LastError.
class ResourceChunks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameData_Reset();
        GameData_SetIdResolvers(nullptr, nullptr);
    }
    void TearDown() override
    {
        // SetUp replaced the id resolvers with null ones, so the defaults have to be put back for
        // tests that run later in the same process.
        GameData_UseDefaultIdResolvers();
        GameData_Reset();
        Sprite_Free();
        Background_Free();
        Font_Init();
        Option_Init();
    }
    bool Load(const Game& g)
    {
        std::vector<uint8_t> bytes = WriteContainer(g);
        ::testing::internal::CaptureStdout();
        // The header pass must come first: the chunk pass gets the pointer and length that
        // GameData_Container reports afterwards, not the local vector.
        LoadGameHeader(bytes.data(), bytes.size());
        size_t length = 0;
        const uint8_t* kept = GameData_Container(&length);
        // After a failed header the && stops here, so the chunks are not read and the header's
        // error stays the last one.
        bool ok = !GameData_LoadFailed() && LoadGameChunks(kept, length);
        ::testing::internal::GetCapturedStdout();
        return ok;
    }
    static Game Base()
    {
        Game g;
        g.general.gameName = "resources";
        // The first entry is a 9 by 32 piece placed 14 pixels into a 32 by 32 frame, so it covers
        // columns 14 to 22, the same as the sprite's bounding box below.
        g.pageEntries = {PageEntry{0, 0, 9, 32, 14, 0, 9, 32, 32, 32, 0},
                         PageEntry{0, 0, 640, 480, 0, 0, 640, 480, 640, 480, 0}};
        Sprite s;
        s.name = "spr_column";
        s.width = s.height = 32;
        s.bboxLeft = 14, s.bboxRight = 22, s.bboxBottom = 31, s.bboxTop = 0;
        s.precise = 1;
        s.xOrigin = 16;
        s.frames = {0, 0, 0, 0};
        // One bit per pixel: 32 pixels take 4 bytes a row, and 32 rows make 128 bytes.
        s.masks = {std::vector<uint8_t>(4 * 32, 0xFF)};
        // The same sprite sits in slots 0 and 2 around a gap, so the count is 3, slot 1 does not
        // exist and a search by name must give the lower slot.
        g.sprites = {s, std::nullopt, s};
        g.backgrounds = {Background{"bg_big", 0, 0, 1, 1}, Background{"bg_none", 0, 0, 0, -1}};
        return g;
    }
};

TEST_F(ResourceChunks, SpritesAndBackgroundsAreReadThroughTheView)
{
    ASSERT_TRUE(Load(Base())) << GameData_LastError();
    ASSERT_EQ(Sprite_Count(), 3);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_EQ(Sprite_Find("spr_column"), 0);
    const CSprite* s = Sprite_Data(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_FrameCount, 4);
    EXPECT_EQ(s->m_XOrigin, 16);
    EXPECT_EQ(s->m_BBoxLeft, 14);
    EXPECT_EQ(s->m_BBoxRight, 22);
    EXPECT_TRUE(s->m_MasksBuilt);
    int32_t id = 0;
    // All four frames use entry 0, so the 9 pixel wide piece is the right answer whichever frame
    // -1 leads to.
    const STexturePageEntry* e = s->GetTexture(-1, &id);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->xo, 14);
    EXPECT_EQ(e->cw, 9);
    EXPECT_EQ(s->m_Masks.size(), 1u);

    ASSERT_EQ(Background_Count(), 2);
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Background_GetSize(0, &w, &h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    // bg_none has -1 as its page entry, which must load as a background of size 0 by 0 rather than
    // fail.
    EXPECT_EQ(Background_Data(1)->GetWidth(), 0);
    EXPECT_EQ(Background_Data(1)->GetHeight(), 0);
    EXPECT_STREQ(Background_Name(1), "bg_none");
}

TEST_F(ResourceChunks, FontsKeepTheirRangeWordGlyphsAndCodePoints)
{
    Game g = Base();
    Font f;
    f.name = "fnt_main";
    f.displayName = "Main Sans";
    // Packs three values into 0x03010020: the low 16 bits give the first character 32, the next
    // byte the character set 1, and the top byte 3 is expected back as m_AntiAlias 2, one less
    // than stored.
    f.rangeWord = 32 | 1u << 16 | 3u << 24;
    f.entry = 1;
    f.glyphs = {Glyph{'A', 0, 0, 5, 9, 7, 1, {Kerning{'V', -1}}}, Glyph{'B', 5, 0, 5, 9, 8, 0, {}}};
    g.fonts = {std::nullopt, f};
    g.fontCodePoints[128] = 8364;
    ASSERT_TRUE(Load(g)) << GameData_LastError();
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_Find("fnt_main"), 1);
    CFontTQ* font = Font_Data(1);
    EXPECT_EQ(font->GetFirst(), 32);
    EXPECT_EQ(font->m_CharSet, 1);
    EXPECT_EQ(font->m_AntiAlias, 2);
    EXPECT_STREQ(font->GetFontName(), "Main Sans");
    EXPECT_EQ(font->m_TextureWidth, 640);
    // The advances 7 and 8 add up to 15. The kerning of A applies only before V, so it takes no
    // part.
    EXPECT_EQ(font->TextWidth(u"AB"), 15);
    ASSERT_NE(font->FindGlyph('A'), nullptr);
    EXPECT_EQ(font->FindGlyph('A')->kerning.size(), 1u);
}

TEST_F(ResourceChunks, BrokenRecordsStopTheLoadWithTheirReason)
{
    struct
    {
        const char* what;
        std::function<void(Game&)> change;
        const char* reason;
    } cases[] = {
        {"sprite wider than a texture", [](Game& g) { g.sprites[0]->width = 5000; }, "outside 0..4096"},
        {"negative height", [](Game& g) { g.sprites[0]->height = -1; }, "outside 0..4096"},
    };
    for (const auto& c : cases)
    {
        Game g = Base();
        // Without the 32 by 32 mask, the changed size is the only thing left for the reader to
        // object to.
        g.sprites[0]->masks.clear();
        c.change(g);
        // SetUp runs once for the whole test, so each case has to clear the error of the one
        // before it.
        GameData_Reset();
        EXPECT_FALSE(Load(g)) << c.what;
        EXPECT_NE(GameData_LastError().find(c.reason), std::string::npos) << c.what << ": " << GameData_LastError();
        EXPECT_NE(GameData_LastError().find("SPRT"), std::string::npos) << c.what;
    }
}
}  // namespace
