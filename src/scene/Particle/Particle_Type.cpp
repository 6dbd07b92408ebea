// Particle types: the table, the setters and the helpers every particle
// operation shares (random ranges, colours, motion from a vector, a particle
// born from its type).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Random/Random.h"
#include "graphics/Colour/Graphics_Colour.h"
#include "scene/Particle/Particle_State.h"

TLayerState<SParticleTables> g_Particles(EStateLayer::Scene, "particles");
SParticleShapes g_ParticleShapes;

// The types go first, so the type table is already empty, with a null pointer and a count of 0,
// when the systems are destroyed.
void SParticleTables::Reset()
{
    ParticleType_DeleteAll();
    ParticleSystem_DestroyAll();
}

// Takes the lowest slot not in use and grows the table by one only when there is none. With slots
// 0 to 2 made and 1 destroyed it returns 1; with all three in use it returns 3 and the count
// becomes 4. Records are allocated one by one, so growing moves the pointers but not the records,
// and an SParticleType pointer stays good.
int32_t ParticleType_Create()
{
    SParticleTables& t = g_Particles;
    int32_t index = 0;
    while (index < t.typeCount && t.types[index]->inUse)
        ++index;
    if (index == t.typeCount)
    {
        t.types = static_cast<SParticleType**>(
            MEM_REALLOC(t.types, sizeof(SParticleType*) * static_cast<size_t>(t.typeCount + 1)));
        t.types[index] = static_cast<SParticleType*>(MEM_ALLOC(sizeof(SParticleType)));
        ++t.typeCount;
    }
    // Has to come before the clear: ParticleType_Clear finds its record through ParticleType_Get,
    // which gives null for a slot not in use, and the defaults would not be written.
    t.types[index]->inUse = 1;
    ParticleType_Clear(index);
    return index;
}

SParticleType* ParticleType_Get(int32_t index)
{
    SParticleType* type = ParticleType_Record(index);
    return type && type->inUse ? type : nullptr;
}

bool ParticleType_Exists(int32_t index)
{
    return ParticleType_Get(index) != nullptr;
}

// Counts slots, destroyed ones included, so it is the upper bound for a walk over indices and not
// the number of live types.
int32_t ParticleType_Count()
{
    return g_Particles.typeCount;
}

// Keeps the record and its index for ParticleType_Create to reuse; memory goes back only in
// ParticleType_DeleteAll. The clear must run while inUse is still set, or it would find no type.
void ParticleType_Destroy(int32_t index)
{
    SParticleType* type = ParticleType_Get(index);
    if (!type)
        return;
    ParticleType_Clear(index);
    type->inUse = 0;
}

void ParticleType_Clear(int32_t index)
{
    SParticleType* t = ParticleType_Get(index);
    if (!t)
        return;
    // Colour words 4 to 6 and the additive flag are kept.
    t->sprite = -1;
    t->animate = 1;
    t->stretch = 0;
    t->randomStart = 0;
    t->shape = 0;
    // Equal bounds make Particle_RandomRange return the minimum without a random draw, so an
    // untouched type gives size 1, life 100 and speed 0 each time.
    t->sizeMin = t->sizeMax = 1.0f;
    t->sizeIncrement = t->sizeWiggle = 0.0f;
    t->xScale = t->yScale = 1.0f;
    t->lifeMin = t->lifeMax = 100;
    t->deathType = t->deathNumber = 0;
    t->stepType = t->stepNumber = 0;
    t->speedMin = t->speedMax = t->speedIncrement = t->speedWiggle = 0.0f;
    t->directionMin = t->directionMax = t->directionIncrement = t->directionWiggle = 0.0f;
    t->gravityAmount = 0.0f;
    t->gravityDirection = 270.0f;
    t->orientationMin = t->orientationMax = t->orientationIncrement = t->orientationWiggle = 0.0f;
    t->orientationRelative = 0;
    t->colourMode = 0;
    t->colour[0] = t->colour[1] = t->colour[2] = 0xFFFFFFu;
    t->alpha1 = t->alpha2 = t->alpha3 = 1.0f;
}

// Frees destroyed slots too, since a slot keeps its record until here. The next type created
// starts again at index 0.
void ParticleType_DeleteAll()
{
    SParticleTables& t = g_Particles;
    for (int32_t i = 0; i < t.typeCount; ++i)
        MEM_FREE(t.types[i]);
    MEM_FREE(t.types);
    t.types = nullptr;
    t.typeCount = 0;
}

// Declares t and returns from the enclosing function when the type does not exist, so a setter on
// a bad index does nothing. It expands to two statements and a bare return: use it only at the top
// of a void function, with the semicolon supplied by the caller.
#define WITH_TYPE(index)                       \
    SParticleType* t = ParticleType_Get(index); \
    if (!t)                                    \
    return

// Drops a sprite set earlier. ParticleType_Sprite does not touch the shape in return, so a shape
// stays stored under a sprite.
void ParticleType_Shape(int32_t index, int32_t shape)
{
    WITH_TYPE(index);
    t->shape = shape;
    t->sprite = -1;
}

void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool randomStart)
{
    WITH_TYPE(index);
    t->sprite = sprite;
    t->animate = animate;
    t->stretch = stretch;
    t->randomStart = randomStart;
}

void ParticleType_Size(int32_t index, float minimum, float maximum, float increment, float wiggle)
{
    WITH_TYPE(index);
    t->sizeMin = minimum;
    t->sizeMax = maximum;
    t->sizeIncrement = increment;
    t->sizeWiggle = wiggle;
}

void ParticleType_Scale(int32_t index, float xScale, float yScale)
{
    WITH_TYPE(index);
    t->xScale = xScale;
    t->yScale = yScale;
}

void ParticleType_Life(int32_t index, int32_t minimum, int32_t maximum)
{
    WITH_TYPE(index);
    t->lifeMin = minimum;
    t->lifeMax = maximum;
}

void ParticleType_Step(int32_t index, int32_t number, int32_t type)
{
    WITH_TYPE(index);
    t->stepNumber = number;
    t->stepType = type;
}

void ParticleType_Death(int32_t index, int32_t number, int32_t type)
{
    WITH_TYPE(index);
    t->deathNumber = number;
    t->deathType = type;
}

void ParticleType_Speed(int32_t index, float minimum, float maximum, float increment, float wiggle)
{
    WITH_TYPE(index);
    t->speedMin = minimum;
    t->speedMax = maximum;
    t->speedIncrement = increment;
    t->speedWiggle = wiggle;
}

void ParticleType_Direction(int32_t index, float minimum, float maximum, float increment, float wiggle)
{
    WITH_TYPE(index);
    t->directionMin = minimum;
    t->directionMax = maximum;
    t->directionIncrement = increment;
    t->directionWiggle = wiggle;
}

void ParticleType_Orientation(int32_t index, float minimum, float maximum, float increment, float wiggle,
                              bool relative)
{
    WITH_TYPE(index);
    t->orientationMin = minimum;
    t->orientationMax = maximum;
    t->orientationIncrement = increment;
    t->orientationWiggle = wiggle;
    t->orientationRelative = relative;
}

void ParticleType_Gravity(int32_t index, float amount, float direction)
{
    WITH_TYPE(index);
    t->gravityAmount = amount;
    t->gravityDirection = direction;
}

// The colour setters store a mode along with the words that mode reads, and Particle_ComputeColour
// switches on it: 0 is fixed, 1 and 2 blend over the life, 3 and 4 draw each channel from a range,
// 5 mixes two colours at random. Words a setter does not write keep their old values.
void ParticleType_Colour1(int32_t index, uint32_t colour)
{
    WITH_TYPE(index);
    t->colourMode = 0;
    t->colour[0] = colour;
}

void ParticleType_Colour2(int32_t index, uint32_t colour1, uint32_t colour2)
{
    WITH_TYPE(index);
    t->colourMode = 1;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_Colour3(int32_t index, uint32_t colour1, uint32_t colour2, uint32_t colour3)
{
    WITH_TYPE(index);
    t->colourMode = 2;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
    t->colour[2] = colour3;
}

namespace
{
// The order of the words matters: Particle_ComputeColour reads them as low and high pairs, 0 and
// 1, 2 and 3, 4 and 5, one pair a channel.
void SetRanges(SParticleType* t, int32_t mode, const int32_t (&words)[6])
{
    t->colourMode = mode;
    for (int i = 0; i < 6; ++i)
        t->colour[i] = static_cast<uint32_t>(words[i]);
}
}  // namespace

void ParticleType_ColourRGB(int32_t index, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax)
{
    WITH_TYPE(index);
    SetRanges(t, 3, {redMin, redMax, greenMin, greenMax, blueMin, blueMax});
}

void ParticleType_ColourHSV(int32_t index, int32_t hueMin, int32_t hueMax, int32_t saturationMin,
                            int32_t saturationMax, int32_t valueMin, int32_t valueMax)
{
    WITH_TYPE(index);
    SetRanges(t, 4, {hueMin, hueMax, saturationMin, saturationMax, valueMin, valueMax});
}

void ParticleType_ColourMix(int32_t index, uint32_t colour1, uint32_t colour2)
{
    WITH_TYPE(index);
    t->colourMode = 5;
    t->colour[0] = colour1;
    t->colour[1] = colour2;
}

void ParticleType_Alpha1(int32_t index, float alpha)
{
    WITH_TYPE(index);
    t->alpha1 = t->alpha2 = t->alpha3 = alpha;
}

// Stored as three evenly spaced values, so a start of 1 and an end of 0 give 1, 0.5 and 0.
void ParticleType_Alpha2(int32_t index, float start, float end)
{
    WITH_TYPE(index);
    t->alpha1 = start;
    t->alpha2 = (start + end) / 2.0f;
    t->alpha3 = end;
}

void ParticleType_Alpha3(int32_t index, float alpha1, float alpha2, float alpha3)
{
    WITH_TYPE(index);
    t->alpha1 = alpha1;
    t->alpha2 = alpha2;
    t->alpha3 = alpha3;
}

void ParticleType_Blend(int32_t index, bool additive)
{
    WITH_TYPE(index);
    t->additive = additive;
}
#undef WITH_TYPE

// ---- helpers ----
namespace
{
// One gaussian draw in [-3, 3): rejection against the bell curve.
float GaussianDraw()
{
    // Each round takes two random draws, a candidate and its test. A candidate of 2 is kept with a
    // chance of exp(-2), about 0.135. The number of rounds varies, so a call uses no fixed count
    // of random numbers.
    for (;;)
    {
        float g = static_cast<float>((Random_Real(1.0) - 0.5) * 6.0);
        double p = std::exp(-0.5 * g * g);
        if (Random_Real(1.0) < p)
            return g;
    }
}

// A channel drawn from an unsigned word pair, truncated, its low byte.
uint32_t ChannelByte(uint32_t low, uint32_t high)
{
    // Equal or reversed words give the low one without a random draw.
    float v = Particle_RandomRange(static_cast<float>(low), static_cast<float>(high), PS_DISTR_LINEAR);
    return static_cast<uint32_t>(Real_ToInt64(v)) & 0xFFu;
}
}  // namespace

float Particle_RandomRange(float minimum, float maximum, int32_t distribution)
{
    const float sixth = 0.16666667f;
    float range = maximum - minimum;
    // Written as a negated test so that a NaN range also returns the minimum, along with empty and
    // reversed ranges: 5 to 2 gives 5.
    if (!(range > 0.0f))
        return minimum;
    switch (distribution)
    {
    // Shifts the draw to 0 to 6 and scales it by a sixth, so the peak lands mid-range: for 10 to
    // 20, a draw of 0 gives 15.
    case PS_DISTR_GAUSSIAN: return minimum + (GaussianDraw() + 3.0f) * sixth * range;
    case PS_DISTR_INVGAUSSIAN:
    {
        float g = GaussianDraw();
        // Moving the negative half up by 6 splits the peak between the two ends and leaves the
        // middle thin. For 10 to 20, a draw of 0.6 gives 11 and one of -0.6 becomes 5.4 and gives
        // 19.
        if (g < 0.0f)
            g += 6.0f;
        return minimum + g * sixth * range;
    }
    default: return static_cast<float>(minimum + Random_Real(1.0) * range);
    }
}

// Gives the birth colour at age 0 and afterwards changes it only for the two blending modes. The
// record is fetched without the in-use test of ParticleType_Get; a destroyed type has been cleared
// to mode 0, so its aged particles keep the colour they have.
void Particle_ComputeColour(SParticle* p)
{
    const SParticleType* t = ParticleType_Record(p->type);
    if (!t)
        return;
    // Testing life as well keeps zero out of the divisions below; such a particle takes the birth
    // branch at any age.
    if (p->age > 0 && p->life > 0)
    {
        if (t->colourMode == 1)
        {
            double f = std::min(1.0, static_cast<double>(p->age) / p->life);
            p->colour = Colour_Merge(t->colour[0], t->colour[1], f);
        }
        else if (t->colourMode == 2)
        {
            // Runs from 0 to 2 over the life, the first half blending colours 0 and 1, the second
            // 1 and 2. With a life of 100, age 25 gives 0.5 in the first pair and age 75 gives
            // 1.5, which is 0.5 in the second. The cap holds the last colour when age passes life.
            double f = std::min(2.0, 2.0 * p->age / p->life);
            p->colour = f < 1.0 ? Colour_Merge(t->colour[0], t->colour[1], f)
                                : Colour_Merge(t->colour[1], t->colour[2], f - 1.0);
        }
        // The random modes leave here with the colour drawn at birth; drawing again would make the
        // particle flicker.
        return;
    }
    switch (t->colourMode)
    {
    case 0:
    case 1:
    case 2: p->colour = t->colour[0]; break;
    case 3:
    {
        uint32_t red = ChannelByte(t->colour[0], t->colour[1]);
        uint32_t green = ChannelByte(t->colour[2], t->colour[3]);
        uint32_t blue = ChannelByte(t->colour[4], t->colour[5]);
        // Red sits in the low byte and blue in the third: red 255, green 128, blue 0 make
        // 0x0080FF.
        p->colour = blue * 65536u + green * 256u + red;
        break;
    }
    case 4:
    {
        SColourHSV hsv;
        hsv.h = static_cast<uint8_t>(ChannelByte(t->colour[0], t->colour[1]));
        hsv.s = static_cast<uint8_t>(ChannelByte(t->colour[2], t->colour[3]));
        hsv.v = static_cast<uint8_t>(ChannelByte(t->colour[4], t->colour[5]));
        p->colour = Colour_FromHSV(hsv);
        break;
    }
    case 5: p->colour = Colour_Merge(t->colour[0], t->colour[1], Random_Real(1.0)); break;
    default: break;
    }
}

// Angles run anticlockwise from the right while y grows downwards, hence the sign change: (1, -1)
// gives 45 and (1, 1) gives 315. A vertical vector skips atan2 and gets exactly 90 or 270, and a
// zero vector gives direction 0 and speed 0.
void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed)
{
    float d;
    if (vx == 0.0f)
        d = vy > 0.0f ? 270.0f : (vy < 0.0f ? 90.0f : 0.0f);
    else
    {
        float c = std::atan2(vy, vx) * 180.0f / 3.14159265f;
        d = c <= 0.0f ? -c : 360.0f - c;
    }
    // Inside (0, 360) the wrap takes away nothing; it only turns 360 into 0
    // and -0 into 0.
    if (!(d > 0.0f && d < 360.0f))
        d -= std::floor(d / 360.0f) * 360.0f;
    *direction = d;
    *speed = std::sqrt(vx * vx + vy * vy);
}

// Leaves the particle wholly untouched, its alive flag included, when the type does not exist, so
// a caller must not count on the fields being set.
void Particle_InitFromType(float x, float y, int32_t type, SParticle* p)
{
    const SParticleType* t = ParticleType_Get(type);
    if (!t)
        return;
    p->alive = 1;
    p->type = type;
    p->x = p->xPrevious = x;
    p->y = p->yPrevious = y;
    p->speed = Particle_RandomRange(t->speedMin, t->speedMax, PS_DISTR_LINEAR);
    p->direction = Particle_RandomRange(t->directionMin, t->directionMax, PS_DISTR_LINEAR);
    p->orientation = Particle_RandomRange(t->orientationMin, t->orientationMax, PS_DISTR_LINEAR);
    p->life = Real_ToInt32(
        Particle_RandomRange(static_cast<float>(t->lifeMin), static_cast<float>(t->lifeMax), PS_DISTR_LINEAR));
    p->age = 0;
    // Needs type, life and the zero age set above: with an old age left in the record it would
    // take the blending branch and skip the birth colour.
    Particle_ComputeColour(p);
    p->alpha = t->alpha1;
    p->size = Particle_RandomRange(t->sizeMin, t->sizeMax, PS_DISTR_LINEAR);
    p->startFrame = t->randomStart ? Random_Int(10000) : 0;
    p->wiggleSeed = Random_Int(100000);
}
