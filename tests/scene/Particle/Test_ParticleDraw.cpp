// Drawing particle systems on the software renderer: shape quads on exact
// pixels, additive blending, rotation, the system's offset, draw order,
// skipped particles, the depth entry room drawing calls, and a frame of
// every built-in effect written as a PNG.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../../graphics/GraphicsTestSupport.h"
#include "ParticleTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Primitive/Graphics_Primitive.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

using gfxtest::Pixel;
using particletest::ParticleFixture;

namespace
{
// Creates particles of known shape, size and colour, draws their systems and compares pixels read
// back from the screen. The fixture sets up the drawing defaults and the built-in images, then
// begins a black frame, so whatever no particle covers reads as kBlack. Particle makes a new type
// on each call, which lets a test adjust one particle's type before drawing without touching the
// others. Colours go in with red in the low byte and come back as 0xAARRGGBB: 0x0000FF is read as
// 0xFFFF0000.
constexpr uint32_t kBlack = 0xFF000000u;

class ParticleDraw : public gfxtest::TDeviceTest<ParticleFixture>
{
protected:
    void SetUpOnDevice() override
    {
        Draw_InitDefaults();
        // The shape textures are made by the first draw or look-up, as in a run.
        Texture_SetBuiltInTable(Particle_BuiltInImageTable());
        gfxtest::BeginFrame(0xFF000000u);
    }
    void TearDownOnDevice() override
    {
        // The particle side ends while the image table its textures come from is still set.
        Particle_End();
        Texture_SetBuiltInTable(nullptr);
        Draw_InitDefaults();
    }

    // A system with one square-ish particle of a new type.
    int32_t Particle(int32_t shape, float x, float y, float size, uint32_t colour, int32_t* typeOut = nullptr,
                     int32_t system = -1)
    {
        // A negative system asks for a new one; an existing one gets the particle after those it
        // already holds, which matters for draw order.
        if (system < 0)
            system = ParticleSystem_Create();
        int32_t t = ParticleType_Create();
        ParticleType_Shape(t, shape);
        // Minimum and maximum are equal and nothing is added over time, so the size is exact: 0.25
        // of the 64-pixel shape is 16 pixels.
        ParticleType_Size(t, size, size, 0, 0);
        ParticleType_Colour1(t, colour);
        ParticleSystem_CreateParticles(system, x, y, t, 1);
        if (typeOut)
            *typeOut = t;
        return system;
    }
};

TEST_F(ParticleDraw, ShapeTexturesComeFromTheBuiltInTable)
{
    for (int32_t n = 0; n < PT_SHAPE_COUNT; ++n)
    {
        STexture* t = Particle_ShapeTexture(n);
        ASSERT_NE(t, nullptr) << n;
        EXPECT_EQ(t->Width(), 64);
        EXPECT_EQ(t->Height(), 64);
    }
    // Numbers outside the shapes give null instead of a neighbouring texture.
    EXPECT_EQ(Particle_ShapeTexture(14), nullptr);
    EXPECT_EQ(Particle_ShapeTexture(-1), nullptr);
}

// A disk at 100.7, 100.2 is centred on 100, 100: every pixel of its 64 x 64
// quad carries the texel's coverage, nothing outside it is touched.
TEST_F(ParticleDraw, DiskLandsOnExactPixels)
{
    int32_t s = Particle(1, 100.7f, 100.2f, 1, 0x0000FF);
    ParticleSystem_Draw(s);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    // The caller owns this copy and frees it below.
    uint32_t* texels = GR_Texture_ReadPixels(Particle_ShapeTexture(1), 0, 0, 64, 64);
    ASSERT_NE(texels, nullptr);
    int mismatches = 0;
    for (int y = 60; y < 140; ++y)
        for (int x = 60; x < 140; ++x)
        {
            // The centre at 100 less half of 64 gives 68, so the quad covers 68 to 131 in both
            // directions.
            bool inside = x >= 68 && x < 132 && y >= 68 && y < 132;
            // Full red over black leaves the texel's alpha as the red value. A difference of 1 is
            // allowed for rounding, and green must stay 0.
            int expected = inside ? gfxtest::Alpha(texels[(y - 68) * 64 + (x - 68)]) : 0;
            int red = gfxtest::Red(Pixel(screen, x, y));
            if (std::abs(red - expected) > 1 || gfxtest::Green(Pixel(screen, x, y)) != 0)
                ++mismatches;
        }
    MEM_FREE(texels);
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(Pixel(screen, 100, 100), 0xFFFF0000u);
    // Column 131 is still inside the quad, but the disk has no coverage there.
    EXPECT_EQ(Pixel(screen, 131, 100), kBlack);
}

TEST_F(ParticleDraw, AdditiveOverNormalAndNormalAgainAfterTheRange)
{
    int32_t normal = 0, additive = 0;
    // At 16 pixels wide this covers x 192 to 207 and the additive one 200 to 215. Where they
    // overlap, 0x80 + 0x64 gives 0xE4.
    int32_t s = Particle(2, 200, 200, 0.25f, 0x000080, &normal);
    Particle(2, 208, 200, 0.25f, 0x000064, &additive, s);  // overlaps x 200..208
    // Set after the particle exists and still effective, because blending is read from the type
    // when drawing.
    ParticleType_Blend(additive, true);
    Particle(2, 300, 300, 0.25f, 0x0000FF, nullptr, s);      // normal again after it
    ParticleSystem_Draw(s);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    EXPECT_EQ(Pixel(screen, 195, 200), 0xFF800000u) << "the normal particle alone";
    EXPECT_EQ(Pixel(screen, 204, 200), 0xFFE40000u) << "128 + 100 where the additive one covers it";
    EXPECT_EQ(Pixel(screen, 213, 200), 0xFF640000u) << "the additive one over black";
    EXPECT_EQ(Pixel(screen, 300, 300), 0xFFFF0000u);
    // The draw must leave normal blending behind, or whatever is drawn next would inherit the
    // additive mode.
    EXPECT_EQ(g_RenderSettings.blendSource, 5);
    EXPECT_EQ(g_RenderSettings.blendDestination, 6);
}

TEST_F(ParticleDraw, RotatedSquare)
{
    int32_t t = 0;
    int32_t s = Particle(2, 200, 200, 0.5f, 0xFFFFFF, &t);
    ParticleType_Orientation(t, 45, 45, 0, 0, false);
    // The particle was created before its type got an orientation, so its own angle is set by
    // hand.
    ParticleSystem_Get(s)->particles[0].orientation = 45;
    ParticleSystem_Draw(s);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    struct Probe
    {
        int x, y;
        bool lit;
    };
    // Half size 16: the corners reach 22.6 pixels along the axes.
    const Probe probes[] = {{200, 200, true}, {220, 200, true}, {200, 179, true}, {180, 200, true},
                            {214, 214, false}, {186, 186, false}, {225, 200, false}, {200, 226, false}};
    // A point is inside while its x and y distances from the centre add up to less than 22.6. At
    // 220, 200 the sum is 20 and the pixel is lit; at 214, 214 it is 28 and dark, although an
    // unrotated square would cover it.
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(screen, p.x, p.y) == 0xFFFFFFFFu, p.lit) << p.x << ", " << p.y;
}

// The particle at 10.7, 20 in a system placed at 100, 50 is centred on 110, 70.
TEST_F(ParticleDraw, SystemOffsetAndTruncatedCentre)
{
    int32_t s = Particle(2, 10.7f, 20, 0.25f, 0xFFFFFF);
    ParticleSystem_Position(s, 100, 50);
    ParticleSystem_Draw(s);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    struct Probe
    {
        int x, y;
        bool lit;
    };
    // The 16-pixel square covers x 102 to 117 and y 62 to 77, and the probes sit on both sides of
    // its edges. Rounding 110.7 up to 111 would shift it to 103 to 118 and fail.
    const Probe probes[] = {{102, 62, true},  {117, 77, true},  {101, 62, false},
                            {118, 77, false}, {102, 61, false}, {117, 78, false}};
    for (const Probe& p : probes)
        EXPECT_EQ(Pixel(screen, p.x, p.y) == 0xFFFFFFFFu, p.lit) << p.x << ", " << p.y;
}

TEST_F(ParticleDraw, DrawOrderAndSkippedParticles)
{
    struct Case
    {
        bool oldToNew;
        uint32_t top;
    };
    // Red is created first and green last at the same place, so drawing old to new leaves green on
    // top and the reverse leaves red.
    const Case cases[] = {{true, 0xFF00FF00u}, {false, 0xFFFF0000u}};
    for (const Case& c : cases)
    {
        // The fixture's set-up runs once per test, so each case needs its own empty tables and
        // black frame.
        Particle_Init();
        gfxtest::EndFrame();
        gfxtest::BeginFrame(kBlack);
        int32_t broken = 0;
        int32_t s = Particle(2, 50, 50, 0.25f, 0x0000FF);
        Particle(20, 50, 50, 0.25f, 0xFFFFFF, &broken, s);  // no such shape: left out
        Particle(2, 50, 50, 0.25f, 0x00FF00, nullptr, s);
        // The skipped particle has an additive type, so the blend check below shows that leaving
        // it out does not leave that mode switched on.
        ParticleType_Blend(broken, true);
        ParticleSystem_DrawOrder(s, c.oldToNew);
        ParticleSystem_Draw(s);
        std::vector<uint32_t> screen = gfxtest::ReadScreen();
        EXPECT_EQ(Pixel(screen, 50, 50), c.top) << c.oldToNew;
        EXPECT_EQ(g_RenderSettings.blendDestination, 6);
    }
}

TEST_F(ParticleDraw, DrawAtDepthTakesSystemsWithinAHundredth)
{
    int32_t near = Particle(2, 50, 50, 0.25f, 0x0000FF);
    int32_t far = Particle(2, 150, 50, 0.25f, 0x00FF00);
    int32_t hidden = Particle(2, 250, 50, 0.25f, 0xFF0000);
    // Against the drawn depth 9.995, near is 0.005 away and is drawn, while far is 0.025 away and
    // is not. Hidden has the right depth but its automatic drawing is off.
    ParticleSystem_Depth(near, 10);
    ParticleSystem_Depth(far, 10.02f);
    ParticleSystem_Depth(hidden, 10);
    ParticleSystem_AutomaticDraw(hidden, false);
    // Switched on first, so a draw that changed the flag without restoring it would show.
    GR_SetInterpolation(true);
    Particle_DrawAtDepth(9.995f);
    EXPECT_TRUE(GR_GetInterpolation()) << "the interpolation flag comes back";
    GR_SetInterpolation(false);
    std::vector<uint32_t> screen = gfxtest::ReadScreen();
    EXPECT_EQ(Pixel(screen, 50, 50), 0xFFFF0000u);
    EXPECT_EQ(Pixel(screen, 150, 50), kBlack);
    EXPECT_EQ(Pixel(screen, 250, 50), kBlack);
}

// One frame of each effect after a few steps, written where the build keeps
// its outputs; each must leave some light on the screen.
TEST_F(ParticleDraw, EveryEffectDrawsAFrame)
{
    auto room = std::make_unique<CRoom>();
    room->m_Width = 640;
    room->m_Height = 480;
    CRoom* savedRoom = g_RunState.currentRoom;
    // The run state only borrows this room; the unique_ptr owns it.
    g_RunState.currentRoom = room.get();
    const std::string folder = std::string(TQ_BINARY_DIR) + "/particle_effects";
    std::filesystem::create_directories(folder);
    // Indexed by effect kind, so the names must stay in the order of the kinds.
    const char* names[EF_KIND_COUNT] = {"explosion", "ring",  "ellipse", "firework", "smoke", "smokeup",
                                        "star",      "spark", "flare",   "cloud",    "rain",  "snow"};
    for (int32_t kind = 0; kind < EF_KIND_COUNT; ++kind)
    {
        Particle_Init();
        // The same seed and empty tables for each kind keep its picture independent of the ones
        // before it.
        Random_Seed(99);
        gfxtest::EndFrame();
        gfxtest::BeginFrame(kBlack);
        // The three sizes stand side by side at x 110, 320 and 530.
        for (int32_t size = 0; size < 3; ++size)
            Effect_Create(false, kind, 110.0f + 210.0f * size, 240, size, 0x40C0FF);
        for (int step = 0; step < 6; ++step)
            Particle_UpdateAll();
        // The effects were created with false as first argument and are found at this depth.
        Particle_DrawAtDepth(-100000);
        std::vector<uint32_t> screen = gfxtest::ReadScreen();
        int lit = 0;
        // The mask drops alpha, which is 0xFF even on black pixels.
        for (uint32_t c : screen)
            lit += (c & 0xFFFFFFu) != 0 ? 1 : 0;
        EXPECT_GT(lit, 20) << names[kind];
        EXPECT_TRUE(gfxtest::WritePNG(folder + "/" + names[kind] + ".png", screen, 640, 480)) << names[kind];
    }
    // Must happen before the test returns: the room is destroyed then, and the run state would
    // keep a dangling pointer.
    g_RunState.currentRoom = savedRoom;
}
}  // namespace
