// The particle engine: particle types, particle systems with their
// emitters, attractors, destroyers, deflectors and changers, the per-step
// update and the drawing of a system. Types and systems live in two
// engine-wide tables addressed by index; an index that names nothing is
// ignored by every operation.
#pragma once
#include <cstdint>

struct STexture;
struct SBuiltInImage;

// Built-in shapes, region shapes, distributions and the kinds of the objects.
enum
{
    // Valid shape numbers run from 0 to 13. Shape n takes its texture from built-in image n + 1,
    // so shape 13 uses entry 14.
    PT_SHAPE_COUNT = 14,
};
enum
{
    PS_DISTR_LINEAR = 0,
    PS_DISTR_GAUSSIAN = 1,
    PS_DISTR_INVGAUSSIAN = 2,
};
enum
{
    PS_SHAPE_RECTANGLE = 0,
    PS_SHAPE_ELLIPSE = 1,
    PS_SHAPE_DIAMOND = 2,
    PS_SHAPE_LINE = 3,
};

// The settings a particle's look and motion come from. A particle keeps only the index of its
// type, and the draw reads this record anew each time, so changing the scale, a size or
// orientation wiggle, the sprite or the blending also changes how particles already alive are
// drawn.
struct SParticleType
{
    uint8_t inUse;
    // An existing sprite takes precedence over shape; the shape is drawn only when this index
    // names no sprite.
    int32_t sprite;
    // The draw reads stretch only when animate is set: with it the sprite's frames are spread over
    // the particle's life, without it the frame advances by one for each unit of age.
    uint8_t animate, stretch, randomStart;
    int32_t shape;
    // The size wiggle is added while drawing and is never written back to the particle's size by
    // the draw. For a shape, size 1 at scale 1 gives a quad 64 units wide.
    float sizeMin, sizeMax, sizeIncrement, sizeWiggle;
    float xScale, yScale;
    int32_t lifeMin, lifeMax;
    int32_t deathType, deathNumber;
    int32_t stepType, stepNumber;
    float speedMin, speedMax, speedIncrement, speedWiggle;
    float directionMin, directionMax, directionIncrement, directionWiggle;
    float gravityAmount, gravityDirection;
    // In degrees. Like the size wiggle, the orientation wiggle only offsets the angle used for
    // drawing.
    float orientationMin, orientationMax, orientationIncrement, orientationWiggle;
    // When set, the draw adds the particle's current direction to its orientation, so the image
    // turns with the movement.
    uint8_t orientationRelative;
    int32_t colourMode;
    uint32_t colour[6];
    float alpha1, alpha2, alpha3;
    // Particles are drawn in age order, not grouped by this flag, so additive and normal types
    // mixed in one system cost a blend switch at each change between neighbours.
    uint8_t additive;
};

// The state of one particle. Its type is an index that may stop naming a type while the particle
// lives; the draw then skips the particle.
struct SParticle
{
    uint8_t alive;
    int32_t type;
    int32_t age;
    // Must be above zero for the particle to be drawn, because the stretched animation divides by
    // it.
    int32_t life;
    // Relative to the system: the draw adds the system's own x and y.
    float x, y;
    float xPrevious, yPrevious;
    float speed;
    float direction;
    float orientation;
    uint32_t colour;  // 0xBBGGRR
    float alpha;
    float size;
    // Added to the animated frame as an offset; without animation it is the frame shown.
    int32_t startFrame;
    // Shifts the phase of the wiggles, so particles of equal age need not swing together. The size
    // wave uses it once and the angle wave twice, which also sets those two apart.
    int32_t wiggleSeed;
    // The cosine and sine of the last direction the step moved along (in
    // degrees, bit for bit): a particle whose direction stays put reuses
    // them. Both zero means none yet.
    double trigDegrees;
    double trigCos, trigSin;
};

struct SParticleEmitter
{
    uint8_t inUse;
    int32_t streamNumber;
    // The bounds are stored as a pair for x and then a pair for y, in the order
    // ParticleEmitter_Region takes them, not as two corner points.
    float xMin, xMax, yMin, yMax;
    int32_t distribution;
    int32_t shape;
    int32_t streamType;
};

struct SParticleAttractor
{
    uint8_t inUse;
    float x, y;
    float force;
    float distance;
    int32_t kind;
    uint8_t additive;
};

struct SParticleDestroyer
{
    uint8_t inUse;
    float xMin, xMax, yMin, yMax;
    int32_t shape;
};

struct SParticleDeflector
{
    uint8_t inUse;
    float xMin, xMax, yMin, yMax;
    int32_t kind;
    float friction;
};

struct SParticleChanger
{
    uint8_t inUse;
    float xMin, xMax, yMin, yMax;
    int32_t shape;
    int32_t fromType;
    int32_t toType;
    int32_t kind;
};

// One list of objects; capacity and count are always equal.
template <typename T>
struct SParticleObjectList
{
    int32_t capacity;
    T** items;
    // As this equals the capacity, it is the length of the list and not the number of objects in
    // use; each object has its own inUse flag for that.
    int32_t count;
};

struct SParticleSystem
{
    uint8_t inUse;
    int32_t particleCapacity;
    SParticle* particles;  // capacity slots in one block; live particles first, oldest first
    // The draw visits exactly the slots 0 to particleCount - 1, so live particles must stay packed
    // at the front. With 3 particles in 8 slots it reads slots 0, 1 and 2.
    int32_t particleCount;
    SParticleObjectList<SParticleEmitter> emitters;
    SParticleObjectList<SParticleAttractor> attractors;
    SParticleObjectList<SParticleDestroyer> destroyers;
    SParticleObjectList<SParticleDeflector> deflectors;
    SParticleObjectList<SParticleChanger> changers;
    // When true the newest particles are drawn last and so lie on top; when false the oldest do.
    uint8_t drawOldToNew;
    // Larger means further back: the built-in effects give their lower system 100000 and their
    // upper one -100000.
    float depth;
    // An offset applied at drawing time, so moving the system shifts its living particles at once.
    float x, y;
    uint8_t automaticUpdate;
    uint8_t automaticDraw;
};

// ---- types ----
int32_t ParticleType_Create();
void ParticleType_Destroy(int32_t index);
bool ParticleType_Exists(int32_t index);
void ParticleType_Clear(int32_t index);
void ParticleType_DeleteAll();
// The record of an existing type; null otherwise.
SParticleType* ParticleType_Get(int32_t index);
int32_t ParticleType_Count();

void ParticleType_Shape(int32_t index, int32_t shape);
void ParticleType_Sprite(int32_t index, int32_t sprite, bool animate, bool stretch, bool randomStart);
// The minimum may exceed the maximum: the small star effect passes 0.4 and 0.3.
void ParticleType_Size(int32_t index, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Scale(int32_t index, float xScale, float yScale);
void ParticleType_Life(int32_t index, int32_t minimum, int32_t maximum);
void ParticleType_Step(int32_t index, int32_t number, int32_t type);
void ParticleType_Death(int32_t index, int32_t number, int32_t type);
void ParticleType_Speed(int32_t index, float minimum, float maximum, float increment, float wiggle);
// Degrees, with 90 pointing up and 270 down, as the rising smoke and the firework's gravity use
// them.
void ParticleType_Direction(int32_t index, float minimum, float maximum, float increment, float wiggle);
void ParticleType_Orientation(int32_t index, float minimum, float maximum, float increment, float wiggle,
                              bool relative);
void ParticleType_Gravity(int32_t index, float amount, float direction);
void ParticleType_Colour1(int32_t index, uint32_t colour);
void ParticleType_Colour2(int32_t index, uint32_t colour1, uint32_t colour2);
void ParticleType_Colour3(int32_t index, uint32_t colour1, uint32_t colour2, uint32_t colour3);
void ParticleType_ColourRGB(int32_t index, int32_t redMin, int32_t redMax, int32_t greenMin, int32_t greenMax,
                            int32_t blueMin, int32_t blueMax);
void ParticleType_ColourHSV(int32_t index, int32_t hueMin, int32_t hueMax, int32_t saturationMin,
                            int32_t saturationMax, int32_t valueMin, int32_t valueMax);
void ParticleType_ColourMix(int32_t index, uint32_t colour1, uint32_t colour2);
void ParticleType_Alpha1(int32_t index, float alpha);
void ParticleType_Alpha2(int32_t index, float start, float end);
void ParticleType_Alpha3(int32_t index, float alpha1, float alpha2, float alpha3);
void ParticleType_Blend(int32_t index, bool additive);

float Particle_RandomRange(float minimum, float maximum, int32_t distribution);
void Particle_ComputeColour(SParticle* particle);
void Particle_VectorToMotion(float vx, float vy, float* direction, float* speed);
void Particle_InitFromType(float x, float y, int32_t type, SParticle* particle);

// ---- systems ----
int32_t ParticleSystem_Create();
void ParticleSystem_Destroy(int32_t index);
bool ParticleSystem_Exists(int32_t index);
void ParticleSystem_Clear(int32_t index);
// The record of an existing system; null otherwise.
SParticleSystem* ParticleSystem_Get(int32_t index);
int32_t ParticleSystem_Count();
void ParticleSystem_DrawOrder(int32_t index, bool oldToNew);
void ParticleSystem_Depth(int32_t index, float depth);
void ParticleSystem_Position(int32_t index, float x, float y);
void ParticleSystem_AutomaticUpdate(int32_t index, bool flag);
void ParticleSystem_AutomaticDraw(int32_t index, bool flag);
void ParticleSystem_CreateParticles(int32_t index, float x, float y, int32_t type, int32_t count);
void ParticleSystem_CreateParticlesColour(int32_t index, float x, float y, int32_t type, uint32_t colour,
                                          int32_t count);
// Effect_Clear calls this with index -1 when the effect systems were never made, and counts on an
// index that names nothing being ignored.
void ParticleSystem_ClearParticles(int32_t index);
int32_t ParticleSystem_ParticleCount(int32_t index);
void ParticleSystem_Update(int32_t index);
void ParticleSystem_Draw(int32_t index);
void ParticleSystem_DestroyAll();

void Particle_UpdateAll();
float Particle_HighestDepth();
float Particle_NextDepth(float depth);
void Particle_DrawAtDepth(float depth);
// Makes every shape's texture now (each is otherwise made when first drawn).
void Particle_CreateShapeTextures();
// The built-in image table the shape textures are made from (entries 1..14).
const SBuiltInImage* Particle_BuiltInImageTable();
// Shape n's texture, made at its first use; null when it can't be made or n
// is outside 0..13.
STexture* Particle_ShapeTexture(int32_t shape);
void Particle_Init();
void Particle_End();

// ---- emitters, attractors, destroyers, deflectors, changers ----
#define PARTICLE_OBJECT_COMMON(Kind)                        \
    int32_t Particle##Kind##_Create(int32_t system);        \
    void Particle##Kind##_Destroy(int32_t system, int32_t index); \
    void Particle##Kind##_DestroyAll(int32_t system);       \
    bool Particle##Kind##_Exists(int32_t system, int32_t index);  \
    void Particle##Kind##_Clear(int32_t system, int32_t index);
// Each of these lines declares five functions; Emitter gives ParticleEmitter_Create through
// ParticleEmitter_Clear. The full names do not appear in this header, so a text search for them
// will not lead here.
PARTICLE_OBJECT_COMMON(Emitter)
PARTICLE_OBJECT_COMMON(Attractor)
PARTICLE_OBJECT_COMMON(Destroyer)
PARTICLE_OBJECT_COMMON(Deflector)
PARTICLE_OBJECT_COMMON(Changer)
#undef PARTICLE_OBJECT_COMMON

void ParticleEmitter_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution);
void ParticleEmitter_Stream(int32_t system, int32_t index, int32_t type, int32_t number);
void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, int32_t number);
void ParticleAttractor_Position(int32_t system, int32_t index, float x, float y);
void ParticleAttractor_Force(int32_t system, int32_t index, float force, float distance, int32_t kind,
                             bool additive);
void ParticleDestroyer_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                              int32_t shape);
void ParticleDeflector_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax);
void ParticleDeflector_Kind(int32_t system, int32_t index, int32_t kind);
void ParticleDeflector_Friction(int32_t system, int32_t index, float friction);
void ParticleChanger_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape);
void ParticleChanger_Types(int32_t system, int32_t index, int32_t fromType, int32_t toType);
void ParticleChanger_Kind(int32_t system, int32_t index, int32_t kind);

void ParticleSystem_ApplyDeflectors(int32_t system);
void ParticleSystem_ApplyChangers(int32_t system);
void ParticleSystem_ApplyDestroyers(int32_t system);
