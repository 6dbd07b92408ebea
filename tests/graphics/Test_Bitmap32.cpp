// CBitmap32: colour keys, smoothing, gradients, resizing and boxes.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graphics/Image/Image_Bitmap.h"

namespace
{
// Builds small bitmaps from raw pixels or a fill colour and checks single pixels after keying,
// resizing and alpha changes. FromPixels goes through a loader and an intermediate image, both
// destroyed on return, so the bitmap it hands back must hold pixels of its own. Pixels are stored
// as 0xAARRGGBB with the top row first, while fill and gradient colours are given as 0xBBGGRR.
std::unique_ptr<CBitmap32> FromPixels(int w, int h, const std::vector<uint32_t>& px, bool transparent, bool smooth,
                                      bool keepAlpha)
{
    std::unique_ptr<BitmapLoader> loader(BitmapLoader_Create(px.data(), w, h));
    std::unique_ptr<TBitmap> image(loader->Create(0));
    return std::unique_ptr<CBitmap32>(
        CBitmap32::CBitmap32_FromTBitmapChoice(image.get(), transparent, smooth, keepAlpha));
}

TEST(Bitmap32, ColourKeyFromTheBottomLeftPixelAndEdgeBleeding)
{
    // Index 2 is the bottom-left pixel and sets the key. Keyed pixels take a neighbour's colour at
    // alpha 0, so filtering at an edge does not pull in magenta.
    const uint32_t M = 0xFFFF00FFu, G = 0x8000FF00u;
    // Row 0: M G ; row 1: M M  (bottom-left is magenta)
    auto b = FromPixels(2, 2, {M, G, M, M}, true, false, false);
    ASSERT_TRUE(b->IsValid());
    const uint32_t* p = b->Pixels();
    EXPECT_EQ(p[1], 0xFF00FF00u);  // made opaque, not keyed
    EXPECT_EQ(p[0], 0x0000FF00u);  // keyed, colour from its right neighbour
    EXPECT_EQ(p[3], 0x0000FF00u);  // keyed, colour from above
    EXPECT_EQ(p[2] >> 24, 0u);

    // In a single row the bottom-left pixel is index 0, so blue is the key and both ends vanish.
    // The middle drops to 255 - 64 = 191.
    auto smooth = FromPixels(3, 1, {0xFF0000FFu, 0xFF00FF00u, 0xFF0000FFu}, true, true, false);
    EXPECT_EQ(smooth->Pixels()[1] >> 24, 0xFFu - 2 * 0x20u);  // two keyed neighbours

    // Without the transparent flag the pixel is not keyed, although it is the bottom-left one.
    auto kept = FromPixels(1, 1, {0x40123456u}, false, false, true);
    EXPECT_EQ(kept->Pixels()[0], 0x40123456u);
}

TEST(Bitmap32, PartsResizingAndGradients)
{
    // Each pixel holds its own index, so a resized pixel shows which source pixel it was taken
    // from.
    std::unique_ptr<CBitmap32> src(CBitmap32::CBitmap32_Filled(4, 1, 0));
    for (int i = 0; i < 4; ++i)
        src->Pixels()[i] = static_cast<uint32_t>(i);
    // Columns 1 to 4 are asked of a bitmap whose last column is 3. The result is an object that
    // reports itself invalid, not null.
    std::unique_ptr<CBitmap32> past(CBitmap32::CBitmap32_Part(src.get(), 1, 0, 4, 1));
    EXPECT_FALSE(past->IsValid());
    // Halving keeps columns 0 and 2, and doubling repeats them as 0, 0, 2, 2. Nothing is blended,
    // and the lost columns do not come back.
    src->Resize(2, 1);
    EXPECT_EQ(src->Pixels()[0], 0u);
    EXPECT_EQ(src->Pixels()[1], 2u);
    src->Resize(4, 1);
    EXPECT_EQ(src->Pixels()[1], 0u);
    EXPECT_EQ(src->Pixels()[2], 2u);

    std::unique_ptr<CBitmap32> g(CBitmap32::CBitmap32_Gradient(4, 1, 0x000000, 0xFFFFFF, 0));
    // Steps are i * 255 / 4, rounded: 63.75 gives 64 and 127.5 gives 128. The last column stops at
    // 191, because the division is by the width and not by the width less one.
    const uint32_t greys[4] = {0, 64, 128, 191};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g->Pixels()[i], 0xFF000000u | greys[i] * 0x010101u) << i;

    // Zero and negative sizes are raised to 1.
    std::unique_ptr<CBitmap32> empty(CBitmap32::CBitmap32_Filled(0, -3, 0x123456));
    EXPECT_EQ(empty->GetWidth(), 1);
    EXPECT_EQ(empty->GetHeight(), 1);
}

TEST(Bitmap32, OpaqueBoxAndAlphaFromAnother)
{
    std::unique_ptr<CBitmap32> clear(CBitmap32::CBitmap32_Filled(10, 10, 0));
    for (int i = 0; i < 100; ++i)
        clear->Pixels()[i] = 0;
    // With no opaque pixel the box comes back inverted, left 9 and right 0, so callers can
    // recognise an empty result by left > right.
    SBitmapRect r = clear->GetOpaqueBBox();
    EXPECT_EQ(r.left, 9);
    EXPECT_EQ(r.top, 9);
    EXPECT_EQ(r.right, 0);
    EXPECT_EQ(r.bottom, 0);
    // Sets the pixel at x 4, y 3. The edges are inclusive: bottom becomes 3, not 4.
    clear->Pixels()[3 * 10 + 4] = 0xFF000000u;
    r = clear->GetOpaqueBBox();
    EXPECT_EQ(r.left, 4);
    EXPECT_EQ(r.bottom, 3);

    // Script colour 0x102030 is stored with red and blue swapped, as 0x302010, and the alpha
    // changes below leave it alone. White gives alpha 255 and black gives 0.
    std::unique_ptr<CBitmap32> img(CBitmap32::CBitmap32_Filled(2, 1, 0x102030));
    std::unique_ptr<CBitmap32> white(CBitmap32::CBitmap32_Filled(1, 1, 0xFFFFFF));
    std::unique_ptr<CBitmap32> black(CBitmap32::CBitmap32_Filled(2, 1, 0));
    img->SetAlphaFrom(white.get());
    EXPECT_EQ(img->Pixels()[0] >> 24, 255u);
    img->SetAlphaFrom(black.get());
    EXPECT_EQ(img->Pixels()[0] >> 24, 0u);
    EXPECT_EQ(img->Pixels()[1] & 0xFFFFFFu, 0x302010u);
}
}  // namespace
