// The sprite and background tables, masks, bounding rules and sprites made
// from pixels, on the recording device.
#include <gtest/gtest.h>

#include <vector>

#include "RecordingDevice.h"
#include "graphics/Background/Background.h"
#include "graphics/Sprite/Sprite.h"
#include "graphics/Texture/Graphics_Texture.h"

using namespace gfxtest;

namespace
{
class Sprites : public ::testing::Test
{
protected:
    // Emptying the tables makes indices start at 0 again, which tests that read slot 0 depend on.
    // Textures are freed after the sprites and backgrounds.
    void TearDown() override
    {
        Sprite_Free();
        Background_Free();
        Texture_FreeAll();
    }
    // A record whose bounding box is the whole frame, 0 to w - 1 and 0 to h - 1, with no frames
    // and no masks. It keeps the name pointer as given, so the name must outlive it; the tests
    // pass literals.
    static SSpriteChunkRecord Record(const char* name, int32_t w, int32_t h)
    {
        return SSpriteChunkRecord{name, w, h, 0, w - 1, h - 1, 0, true, false, true, 0, true, 0, 0, 0, nullptr, 0,
                                  nullptr};
    }
    // A sprite made at run time from w x h pixels, `frames` across.
    CSprite* FromPixels(const std::vector<uint32_t>& px, int32_t w, int32_t h, SSpriteLoadOptions o = {})
    {
        // Each call takes a new slot. The table owns the sprite, so the returned pointer must not
        // be freed by the test.
        int32_t index = Sprite_AddEmpty();
        CSprite* s = Sprite_Data(index);
        EXPECT_TRUE(s->LoadFromPixels(px.data(), w, h, o));
        return s;
    }
    ScopedRecordingDevice dev;
};

TEST_F(Sprites, TableSlotsNamesAndLookups)
{
    // The null record still takes up index 1, which keeps the later indices in line with the data.
    // Two records share a name, and the lookup returns the lower index, 0 rather than 3. Case
    // matters in names.
    SSpriteChunkRecord a = Record("spr_a", 4, 4), b = Record("spr_b", 4, 4), c = Record("spr_a", 4, 4);
    const SSpriteChunkRecord* records[4] = {&a, nullptr, &b, &c};
    ASSERT_TRUE(Sprite_Load(records, 4));
    EXPECT_EQ(Sprite_Count(), 4);
    EXPECT_FALSE(Sprite_Exists(1));
    EXPECT_STREQ(Sprite_Name(1), "<undefined>");
    EXPECT_STREQ(Sprite_Name(2), "spr_b");
    EXPECT_EQ(Sprite_Find("spr_a"), 0);
    EXPECT_EQ(Sprite_Find("SPR_A"), -1);
    EXPECT_EQ(Sprite_Data(1), nullptr);
    EXPECT_EQ(Sprite_Data(9), nullptr);
    // The default name is built from the index. A deleted slot stays in the table as an empty one,
    // so the next sprite gets 5 and old indices never point to a different sprite.
    EXPECT_EQ(Sprite_AddEmpty(), 4);
    EXPECT_STREQ(Sprite_Name(4), "__newsprite4");
    EXPECT_TRUE(Sprite_Delete(4));
    EXPECT_FALSE(Sprite_Delete(4));
    EXPECT_EQ(Sprite_AddEmpty(), 5);  // indices are not reused
}

TEST_F(Sprites, PackedMasksExpandAndOneMaskServesEveryFrame)
{
    SSpriteChunkRecord r = Record("spr_mask", 10, 2);
    std::vector<STexturePageEntry> e(4);
    // The record only points at these local vectors and at the mask, so they have to live until
    // the load is done.
    std::vector<STexturePageEntry*> entries = {&e[0], &e[1], &e[2], &e[3]};
    // Rows of 2 bytes: row 0 has pixels 0 and 9 set, row 1 pixel 1.
    const uint8_t mask[4] = {0x80, 0x40, 0x40, 0x00};
    r.frameCount = 4;
    r.entries = entries.data();
    // One mask for four frames: MaskFor gives the same mask for frame 3 as for frame 0.
    r.maskCount = 1;
    r.masks = mask;
    const SSpriteChunkRecord* records[1] = {&r};
    ASSERT_TRUE(Sprite_Load(records, 1));
    CSprite* s = Sprite_Data(0);
    ASSERT_TRUE(s->m_MasksBuilt);
    const SSpriteMask* m = s->MaskFor(3);
    ASSERT_EQ(m, s->MaskFor(0));
    std::vector<int> solid;
    // The expanded mask has one byte per pixel at y * 10 + x. The highest bit is the leftmost
    // pixel: 0x80 is column 0, 0x40 in the second byte is column 9, and 0x40 in row 1 is column 1,
    // at 11.
    for (int k = 0; k < 20; ++k)
        if (m->bytes[k])
            solid.push_back(k);
    EXPECT_EQ(solid, (std::vector<int>{0, 9, 11}));

    // The sprite stands at (100, 50) unscaled, so its solid pixels are at x = 100 and 109 in row
    // 50 and x = 101 in row 51. The rectangle from 102 to 108 lies inside the bounding box but
    // touches none of them, which shows that the mask decides.
    SSpritePlacement p{3, {100, 50, 109, 51}, 100, 50, 1, 1, 0};
    EXPECT_TRUE(s->CollidePoint(p, 100, 50));
    EXPECT_FALSE(s->CollidePoint(p, 101, 50));
    EXPECT_TRUE(s->CollideRectangle(p, {105, 50, 109, 50}));
    EXPECT_FALSE(s->CollideRectangle(p, {102, 50, 108, 51}));
    // Mirrored: room pixel x - k tests image column k.
    SSpritePlacement mirrored{0, {91, 50, 100, 51}, 100, 50, -1, 1, 0};
    EXPECT_TRUE(s->CollidePoint(mirrored, 91, 50));   // column 9
    EXPECT_FALSE(s->CollidePoint(mirrored, 92, 50));  // column 8
}

// The radius is the distance from the origin to the farthest corner, rounded up: the root of 32² +
// 32² is 45.3 and gives 46. With the origin in the centre it is 22.6 and gives 23. Writing the
// origin fields directly does not update it, hence the explicit recomputation.
TEST_F(Sprites, BoundingRadius)
{
    SSpriteChunkRecord r = Record("spr", 32, 32);
    const SSpriteChunkRecord* records[1] = {&r};
    Sprite_Load(records, 1);
    EXPECT_EQ(Sprite_Data(0)->m_BoundingRadius, 46);
    Sprite_Data(0)->m_XOrigin = Sprite_Data(0)->m_YOrigin = 16;
    Sprite_Data(0)->ComputeBoundingRadius();
    EXPECT_EQ(Sprite_Data(0)->m_BoundingRadius, 23);
    // An origin from the game data far outside the frame: the radius stops
    // at the largest int instead of an undefined conversion.
    Sprite_Data(0)->m_XOrigin = Sprite_Data(0)->m_YOrigin = -2000000000;
    Sprite_Data(0)->ComputeBoundingRadius();
    EXPECT_EQ(Sprite_Data(0)->m_BoundingRadius, INT32_MAX);
}

TEST_F(Sprites, MaskKindsAndTolerance)
{
    std::vector<uint32_t> px(32 * 32, 0x00000000u);
    px[0] = 0x80FFFFFFu;  // alpha 128
    px[1] = 0x81FFFFFFu;  // alpha 129
    SSpriteLoadOptions o;
    o.precise = true;
    CSprite* s = FromPixels(px, 32, 32, o);
    // Alpha has to be above the tolerance: 128 is not solid at 128, 129 is.
    s->SetCollisionMask(true, 1, {}, 0, 128);
    EXPECT_EQ(s->MaskFor(0)->bytes[0], 0);
    EXPECT_EQ(s->MaskFor(0)->bytes[1], 1);
    // The shape kinds ignore alpha, since pixel (0, 15) is transparent and still becomes solid.
    // The corners lie outside both shapes.
    s->SetCollisionMask(true, 1, {}, 2, 0);  // ellipse over (0, 0, 31, 31)
    EXPECT_EQ(s->MaskFor(0)->bytes[15 * 32 + 0], 1);
    EXPECT_EQ(s->MaskFor(0)->bytes[0], 0);
    s->SetCollisionMask(true, 1, {}, 3, 0);  // diamond
    EXPECT_EQ(s->MaskFor(0)->bytes[15 * 32 + 15], 1);
    EXPECT_EQ(s->MaskFor(0)->bytes[31], 0);
}

// The box starts inverted, with left and top at 31 and right and bottom at 0, and grows around
// visible pixels. With none to find it stays that way, so left > right marks an empty box.
TEST_F(Sprites, FullyTransparentSpriteKeepsAnInvertedBox)
{
    SSpriteLoadOptions o;
    o.transparent = true;
    CSprite* s = FromPixels(std::vector<uint32_t>(32 * 32, 0), 32, 32, o);
    EXPECT_EQ(s->m_BBoxLeft, 31);
    EXPECT_EQ(s->m_BBoxTop, 31);
    EXPECT_EQ(s->m_BBoxRight, 0);
    EXPECT_EQ(s->m_BBoxBottom, 0);
}

// Three frames of 96 / 3 = 32 columns put strip column 95 at column 31 of the last frame. With
// five, 96 / 5 rounds down to 19, so only columns 0 to 94 are used.
TEST_F(Sprites, StripsAreCutLeftToRight)
{
    std::vector<uint32_t> px(96 * 32, 0xFF000000u);
    for (int y = 0; y < 32; ++y)
        px[static_cast<size_t>(y) * 96 + 95] = 0xFFFFFFFFu;  // right-most column
    SSpriteLoadOptions three;
    three.frames = 3;
    CSprite* s = FromPixels(px, 96, 32, three);
    EXPECT_EQ(s->m_FrameCount, 3);
    EXPECT_EQ(s->m_Width, 32);
    EXPECT_EQ(s->m_Bitmaps[2]->Pixels()[31], 0xFFFFFFFFu);
    SSpriteLoadOptions five;
    five.frames = 5;
    s = FromPixels(px, 96, 32, five);
    EXPECT_EQ(s->m_Width, 19);
    for (CBitmap32* b : s->m_Bitmaps)
        for (int i = 0; i < 19 * 32; ++i)
            ASSERT_EQ(b->Pixels()[i], 0xFF000000u);  // column 95 dropped
}

// The 4096 limit applies to a frame and not to the whole strip: 4097 / 2 rounds down to 2048,
// which fits. The refused load leaves the slot usable for the next one.
TEST_F(Sprites, FramesLargerThanATextureAreRefused)
{
    std::vector<uint32_t> px(4097, 0xFF000000u);
    int32_t index = Sprite_AddEmpty();
    EXPECT_FALSE(Sprite_Data(index)->LoadFromPixels(px.data(), 4097, 1, {}));
    SSpriteLoadOptions two;
    two.frames = 2;
    EXPECT_TRUE(Sprite_Data(index)->LoadFromPixels(px.data(), 4097, 1, two));  // frames of 2048
}

// A local file is read during the call, so its failure is known at once and no slot is taken,
// unlike an add from a URL.
TEST_F(Sprites, MissingFileGivesMinusOneAndNoSlot)
{
    int32_t before = Sprite_Count();
    EXPECT_EQ(Sprite_Add("no/such/file.png", {}), -1);
    EXPECT_EQ(Sprite_Count(), before);
    EXPECT_EQ(Background_Add("no/such/file.png", false, false, true), -1);
}

// Backgrounds are not refused like sprites: the width is cut from 5000 to 4096, the height stays
// 2, and the pixels are replaced by opaque blue instead of being scaled or cropped.
TEST_F(Sprites, OversizedBackgroundBecomesSolidBlue)
{
    int32_t index = Background_AddEmpty();
    std::vector<uint32_t> px(5000 * 2, 0xFF123456u);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(Background_Data(index)->LoadFromPixels(px.data(), 5000, 2, false, false, true, true));
    std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("exceeds maximum texture size of 4096"), std::string::npos);
    const CBackground* b = Background_Data(index);
    EXPECT_EQ(b->GetWidth(), 4096);
    EXPECT_EQ(b->GetHeight(), 2);
    EXPECT_EQ(b->GetBitmap()->Pixels()[0], 0xFF0000FFu);

    int32_t c = Background_AddEmpty();
    // A width of 0 is kept as the background's own size, while its bitmap is at least one pixel
    // wide.
    Background_Data(c)->CreateColour(0, 5, 0x0000FF, false);
    EXPECT_EQ(Background_Data(c)->GetWidth(), 0);
    EXPECT_EQ(Background_Data(c)->GetBitmap()->GetWidth(), 1);
}
}  // namespace
