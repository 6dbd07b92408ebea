// The built-in effects: each call reconfigures the effect's shared types for
// its size and the time scale, then makes its particles.
#include <cmath>

#include "core/Operator/IntConvert.h"
#include "core/Random/Random.h"
#include "core/State/State.h"
#include "scene/Particle/Particle.h"
#include "scene/Particle/Particle_Effect.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_State.h"

namespace
{
// One more than T_SNOW, the last entry. A new kind needs this raised along with its enum value.
constexpr int32_t kTypeCount = 35;
// First type of each kind; explosions take two per size (fragments, smoke).
enum
{
    // Explosions fill 0 to 5, the large one taking 4 and 5. The kinds from ring to cloud reserve
    // three slots each, in the order small, medium, large; rain and snow have a single slot for
    // all sizes.
    T_EXPLOSION = 0,
    T_RING = 6,
    T_ELLIPSE = 9,
    T_FIREWORK = 12,
    T_SMOKE = 15,
    T_SMOKEUP = 18,
    T_STAR = 21,
    T_SPARK = 24,
    T_FLARE = 27,
    T_CLOUD = 30,
    T_RAIN = 33,
    T_SNOW = 34,
};

// The indices start at -1, which names no system. The type slots start at zero, so typesExist and
// not their values tells whether they hold real types.
struct SEffectState
{
    int32_t lower = -1, upper = -1;
    bool typesExist = false;
    int32_t types[kTypeCount] = {};
};
TLayerState<SEffectState> g_Effects(EStateLayer::Scene, "particle effects");

struct SRoomSize
{
    int32_t width, height;
};

// Without a current room, rain and snow are laid out for 640 by 480.
SRoomSize CurrentRoomSize()
{
    const CRoom* room = g_RunState.currentRoom;
    return room ? SRoomSize{room->m_Width, room->m_Height} : SRoomSize{640, 480};
}

// Three values by size: small, medium, large.
struct SBySize
{
    float v[3];
    // The index is not checked here; Effect_Create has already brought the size into 0 to 2.
    float operator[](int32_t size) const { return v[size]; }
};

// Lives for one Effect_Create call. Each effect method sets up its types before making particles
// from them. Those types are shared with earlier effects of the same kind, so a setting the draw
// reads from the type also reaches their living particles.
class CEffectMaker
{
public:
    // The time scale is read once here, so all the speeds and lives of one effect agree.
    CEffectMaker(int32_t system, float x, float y, int32_t size, uint32_t colour)
        : m_System(system), m_X(x), m_Y(y), m_Size(size), m_Colour(colour), m_Scale(Effect_TimeScale())
    {
    }

    // r(N): the nearest integer to N / s.
    int32_t R(float steps) const { return Real_RoundToInt32(steps / m_Scale); }
    // The counterpart of R: amounts per step are multiplied by the scale while lives are divided
    // by it, so the distance covered stays the same. At scale 0.5, speed 4 for 30 steps becomes
    // speed 2 for 60, which is 120 units both ways.
    float S(float value) const { return value * m_Scale; }
    // Fits only the kinds with three consecutive slots. Explosions, the firework, rain and snow
    // work out their slot themselves.
    int32_t Type(int32_t first) const { return g_Effects.types[first + m_Size]; }

    void Make(int32_t type, int32_t count) { Make(type, m_X, m_Y, m_Colour, count); }
    void Make(int32_t type, float x, float y, uint32_t colour, int32_t count)
    {
        ParticleSystem_CreateParticlesColour(m_System, x, y, type, colour, count);
    }

    void Explosion();
    void Ring(bool ellipse);
    void Firework();
    void Smoke(bool rising);
    void Star(int32_t first, int32_t shape);
    void Cloud();
    void Rain();
    void Snow();

private:
    int32_t m_System;
    float m_X, m_Y;
    int32_t m_Size;
    uint32_t m_Colour;
    float m_Scale;
};

void CEffectMaker::Explosion()
{
    // The two types of a size are neighbours: medium takes slots 2 and 3.
    const int32_t fragments = g_Effects.types[T_EXPLOSION + 2 * m_Size];
    const int32_t smoke = g_Effects.types[T_EXPLOSION + 2 * m_Size + 1];
    const SBySize size = {{0.1f, 0.3f, 0.4f}}, fragmentGrowth = {{0.05f, 0.1f, 0.2f}},
                  smokeGrowth = {{0.1f, 0.2f, 0.4f}}, speed = {{2, 4, 7}}, slowing = {{-0.1f, -0.18f, -0.2f}},
                  lifeMin = {{10, 12, 15}}, lifeMax = {{15, 17, 20}}, smokeLife = {{15, 17, 20}};
    ParticleType_Shape(fragments, 10);
    ParticleType_Orientation(fragments, 0, 360, 0, 0, false);
    ParticleType_Direction(fragments, 0, 360, 0, 0);
    ParticleType_Size(fragments, size[m_Size], size[m_Size], S(fragmentGrowth[m_Size]), 0);
    ParticleType_Speed(fragments, S(speed[m_Size]), S(speed[m_Size]), S(slowing[m_Size]), 0);
    ParticleType_Alpha2(fragments, 0.6f, 0);
    ParticleType_Life(fragments, R(lifeMin[m_Size]), R(lifeMax[m_Size]));
    ParticleType_Shape(smoke, 10);
    ParticleType_Orientation(smoke, 0, 360, 0, 0, false);
    ParticleType_Size(smoke, size[m_Size], size[m_Size], S(smokeGrowth[m_Size]), 0);
    ParticleType_Alpha2(smoke, 0.8f, 0);
    ParticleType_Life(smoke, R(smokeLife[m_Size]), R(smokeLife[m_Size]));
    Make(fragments, 20);
    // The smoke puff is black whatever colour was asked for; only the fragments take the effect's
    // colour.
    Make(smoke, m_X, m_Y, 0, 1);
}

// Starts at size 0 and grows while fading out. The flattened form has its own types, so its
// half-height scale never reaches the plain ring.
void CEffectMaker::Ring(bool ellipse)
{
    const int32_t type = Type(ellipse ? T_ELLIPSE : T_RING);
    const SBySize growth = ellipse ? SBySize{{0.2f, 0.35f, 0.6f}} : SBySize{{0.15f, 0.25f, 0.4f}};
    const SBySize lifeMin = {{10, 13, 18}}, lifeMax = {{12, 15, 20}};
    ParticleType_Shape(type, 6);
    ParticleType_Alpha2(type, 1, 0);
    ParticleType_Size(type, 0, 0, S(growth[m_Size]), 0);
    if (ellipse)
        ParticleType_Scale(type, 1, 0.5f);
    ParticleType_Life(type, R(lifeMin[m_Size]), R(lifeMax[m_Size]));
    Make(type, 1);
}

void CEffectMaker::Firework()
{
    // One type for every size.
    const int32_t type = g_Effects.types[T_FIREWORK + 1];
    const SBySize speed = {{3, 6, 8}}, gravity = {{0.1f, 0.15f, 0.17f}}, lifeMin = {{15, 20, 30}},
                  lifeMax = {{25, 30, 40}};
    const int32_t count[3] = {75, 150, 250};
    ParticleType_Shape(type, 8);
    ParticleType_Size(type, 0.1f, 0.2f, 0, 0);
    // The slowest speed is the same small value for each size, so the particles fill the burst
    // instead of forming a thin ring.
    ParticleType_Speed(type, S(0.5f), S(speed[m_Size]), 0, 0);
    ParticleType_Direction(type, 0, 360, 0, 0);
    ParticleType_Alpha2(type, 1, 0.4f);
    // Gravity pulls towards 270 degrees, straight down.
    ParticleType_Gravity(type, S(gravity[m_Size]), 270);
    ParticleType_Life(type, R(lifeMin[m_Size]), R(lifeMax[m_Size]));
    Make(type, count[m_Size]);
}

void CEffectMaker::Smoke(bool rising)
{
    const int32_t type = Type(rising ? T_SMOKEUP : T_SMOKE);
    const SBySize sizeMin = {{0.2f, 0.4f, 0.4f}}, sizeMax = {{0.4f, 0.7f, 1.0f}}, life = {{25, 30, 50}};
    const int32_t count[3] = {6, 11, 16}, spread[3] = {10, 30, 60};
    ParticleType_Shape(type, 10);
    // A negative growth: the puffs shrink while they fade.
    ParticleType_Size(type, sizeMin[m_Size], sizeMax[m_Size], S(-0.01f), 0);
    ParticleType_Alpha2(type, 0.4f, 0);
    ParticleType_Life(type, R(life[m_Size]), R(life[m_Size]));
    // Only rising smoke gets a speed and a direction; the plain smoke types keep what they were
    // created with.
    if (rising)
    {
        const SBySize speedMin = {{3, 5, 6}}, speedMax = {{4, 6, 7}};
        ParticleType_Speed(type, S(speedMin[m_Size]), S(speedMax[m_Size]), 0, 0);
        ParticleType_Direction(type, 90, 90, 0, 0);
    }
    // The side of the square, centred on the effect's position, over which the puffs are
    // scattered. For medium, 30 gives offsets that start at -15.
    const int32_t n = spread[m_Size];
    for (int32_t i = 0; i < count[m_Size]; ++i)
    {
        // y is drawn before x. Swapping the two lines would give other positions for the same
        // random sequence.
        float y = m_Y - static_cast<float>(n / 2) + static_cast<float>(Random_Int(n));
        float x = m_X - static_cast<float>(n / 2) + static_cast<float>(Random_Int(n));
        Make(type, x, y, m_Colour, 1);
    }
}

// Stars, sparks and flares differ only in their types, their shape and the small star's maximum
// size. The size shrinks over the life, and the image starts at a random angle.
void CEffectMaker::Star(int32_t first, int32_t shape)
{
    const int32_t type = Type(first);
    const SBySize sizeMin = {{0.4f, 0.75f, 1.2f}}, sizeMax = {{0.3f, 0.75f, 1.2f}},
                  shrink = {{-0.02f, -0.03f, -0.04f}}, life = {{20, 25, 30}};
    // The star's small maximum is below its minimum; sparks and flares keep 0.4.
    const float maximum = first == T_STAR ? sizeMax[m_Size] : sizeMin[m_Size];
    ParticleType_Shape(type, shape);
    ParticleType_Size(type, sizeMin[m_Size], maximum, S(shrink[m_Size]), 0);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Life(type, R(life[m_Size]), R(life[m_Size]));
    Make(type, 1);
}

void CEffectMaker::Cloud()
{
    const int32_t type = Type(T_CLOUD);
    const SBySize size = {{2, 4, 8}};
    ParticleType_Shape(type, 10);
    ParticleType_Size(type, size[m_Size], size[m_Size], 0, 0);
    ParticleType_Scale(type, 1, 0.5f);
    // Fades in to 0.3 and out again, so the cloud neither pops up nor vanishes abruptly.
    ParticleType_Alpha3(type, 0, 0.3f, 0);
    ParticleType_Life(type, R(100), R(100));
    Make(type, 1);
}

// Fills the top of the room and ignores the position passed to Effect_Create. One call makes only
// 2, 5 or 9 drops, so lasting rain needs repeated calls.
void CEffectMaker::Rain()
{
    const int32_t type = g_Effects.types[T_RAIN];
    const SRoomSize room = CurrentRoomSize();
    const int32_t count[3] = {2, 5, 9};
    // Long enough to cross the room: at height 480 and scale 1 a drop lives 96 steps, and at 7
    // units a step it travels 672.
    const int32_t life = Real_RoundToInt32(room.height * 0.2 / m_Scale);
    ParticleType_Shape(type, 3);
    ParticleType_Size(type, 0.2f, 0.3f, 0, 0);
    // Relative with a zero angle, so each drop lines up with the direction it falls in.
    ParticleType_Orientation(type, 0, 0, 0, 0, true);
    ParticleType_Speed(type, S(7), S(7), 0, 0);
    ParticleType_Direction(type, 260, 260, 0, 0);
    ParticleType_Alpha1(type, 0.4f);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < count[m_Size]; ++i)
    {
        float y = static_cast<float>(Random_Real(20.0) - 30.0);
        // The drops fall at 260 degrees, slightly to the left, so the start range reaches 1.2 room
        // widths to supply the right edge too. The y above starts them over the top of the room.
        float x = static_cast<float>(Random_Real(1.0) * 1.2 * room.width);
        Make(type, x, y, m_Colour, 1);
    }
}

// Like rain, placed by the room and not by the position given.
void CEffectMaker::Snow()
{
    const int32_t type = g_Effects.types[T_SNOW];
    const SRoomSize room = CurrentRoomSize();
    const int32_t count[3] = {1, 3, 7};
    // Flakes are slower than drops and need longer. At height 480 and scale 1 this is 240 steps;
    // the slowest flake at the steepest slant, 2.5 units at 240 degrees, falls about 519 units,
    // before any wiggle.
    const int32_t life = Real_RoundToInt32(room.height * 0.5 / m_Scale);
    ParticleType_Shape(type, 13);
    ParticleType_Size(type, 0.1f, 0.25f, 0, 0);
    ParticleType_Alpha1(type, 0.6f);
    ParticleType_Orientation(type, 0, 360, 0, 0, false);
    ParticleType_Speed(type, S(2.5f), S(3), 0, 0);
    ParticleType_Direction(type, 240, 300, 0, 20);
    ParticleType_Life(type, life, life);
    for (int32_t i = 0; i < count[m_Size]; ++i)
    {
        float y = static_cast<float>(Random_Real(20.0) - 30.0);
        // Flakes drift to both sides, so the range overlaps both edges: in a room 640 wide it runs
        // from -60 to 708.
        float x = static_cast<float>(Random_Real(1.0) * 1.2 * room.width - 60.0);
        Make(type, x, y, m_Colour, 1);
    }
}
}  // namespace

// The factor that keeps effects looking as they do at 30 steps a second. Room speed 60 at 60 fps
// gives 30 / 60 = 0.5. If the measured rate lags, so that speed / fps is 1.2 or more, the measured
// rate is used: speed 60 at 40 fps gives 0.75. At 30 or below, for either, the scale is 1, which
// also keeps zero out of the divisions.
float Effect_TimeScale()
{
    const CRoom* room = g_RunState.currentRoom;
    const double speed = room ? room->m_Speed : 30, fps = g_RunState.fps;
    if (speed > 30 && fps > 30)
        return static_cast<float>(speed / fps < 1.2 ? 30.0 / speed : 30.0 / fps);
    return 1.0f;
}

// Can be called repeatedly, as Effect_Create does each time. A system that no longer exists is
// made again, while the types are made once and then go by the flag.
void Effect_Init()
{
    if (!ParticleSystem_Exists(g_Effects.lower))
    {
        g_Effects.lower = ParticleSystem_Create();
        // The large depth puts this system behind, and its negative twin below puts the upper one
        // in front.
        ParticleSystem_Depth(g_Effects.lower, 100000.0f);
    }
    if (!ParticleSystem_Exists(g_Effects.upper))
    {
        g_Effects.upper = ParticleSystem_Create();
        ParticleSystem_Depth(g_Effects.upper, -100000.0f);
    }
    if (!g_Effects.typesExist)
    {
        for (int32_t& type : g_Effects.types)
            type = ParticleType_Create();
        g_Effects.typesExist = true;
    }
}

// Makes the systems and types on demand, so no earlier Effect_Init is needed. An unknown kind
// still creates those but makes no particles.
void Effect_Create(bool lower, int32_t kind, float x, float y, int32_t size, uint32_t colour)
{
    Effect_Init();
    // Any size out of range becomes medium, not the nearest valid one: 5 gives 1, not 2.
    if (size < 0 || size > 2)
        size = 1;
    CEffectMaker maker(lower ? g_Effects.lower : g_Effects.upper, x, y, size, colour);
    switch (kind)
    {
    case EF_EXPLOSION: maker.Explosion(); break;
    case EF_RING: maker.Ring(false); break;
    case EF_ELLIPSE: maker.Ring(true); break;
    case EF_FIREWORK: maker.Firework(); break;
    case EF_SMOKE: maker.Smoke(false); break;
    case EF_SMOKEUP: maker.Smoke(true); break;
    case EF_STAR: maker.Star(T_STAR, 4); break;
    case EF_SPARK: maker.Star(T_SPARK, 9); break;
    case EF_FLARE: maker.Star(T_FLARE, 8); break;
    case EF_CLOUD: maker.Cloud(); break;
    case EF_RAIN: maker.Rain(); break;
    case EF_SNOW: maker.Snow(); break;
    default: break;
    }
}

// Removes the particles but keeps both systems and the types for the next effect.
void Effect_Clear()
{
    ParticleSystem_ClearParticles(g_Effects.lower);
    ParticleSystem_ClearParticles(g_Effects.upper);
}

int32_t Effect_LowerSystem()
{
    return g_Effects.lower;
}

int32_t Effect_UpperSystem()
{
    return g_Effects.upper;
}

// Returns -1 for a number outside 0 to 34 and also before the types are made, so the zeros in the
// fresh table are not taken for type indices.
int32_t Effect_Type(int32_t n)
{
    return g_Effects.typesExist && n >= 0 && n < kTypeCount ? g_Effects.types[n] : -1;
}

// Only forgets the indices and destroys neither systems nor types. The next Effect_Init makes new
// ones.
void Effect_Reset()
{
    static_cast<SEffectState&>(g_Effects) = SEffectState{};
}
