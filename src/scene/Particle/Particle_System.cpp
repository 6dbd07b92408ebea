// Particle systems: the table, particle creation, the per-step update and
// the depth queries room drawing merges with instances and tiles.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Random/Random.h"
#include "scene/Particle/Particle_Effect.h"
#include "scene/Particle/Particle_State.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"

namespace
{
// Keeps the table of particle systems, creates and steps their particles, and reports their depths
// for drawing. Functions that take an index go through ParticleSystem_Get, which gives null for a
// system that is missing or not in use. A step ages and spawns, moves, applies deflectors,
// changers and destroyers, computes the looks and lets the emitters stream last. The particles of
// a system share one block that may be reallocated whenever particles are created, so code here
// holds indexes, not particle pointers, across a creation.
constexpr double kDegrees = 3.141592653589793 / 180.0;
// Returned by the depth queries when no system qualifies. They track a separate found flag, so a
// system whose depth lies below this value is still reported.
constexpr float kNoDepth = -1e9f;

// Sets inUse as well, so a caller that wants the system gone has to lower the flag afterwards.
void ResetFields(SParticleSystem* s)
{
    s->inUse = 1;
    s->drawOldToNew = 1;
    s->depth = 0.0f;
    s->x = s->y = 0.0f;
    s->automaticUpdate = 1;
    s->automaticDraw = 1;
}

// Capacity and count go to zero together with the pointer, so the next AppendParticle allocates a
// new block.
void FreeParticles(SParticleSystem* s)
{
    MEM_FREE(s->particles);
    s->particles = nullptr;
    s->particleCapacity = 0;
    s->particleCount = 0;
}

// The next particle slot, zeroed, counted in.
SParticle* AppendParticle(SParticleSystem* s)
{
    // Grows by 100 slots at a time, so particles added singly do not reallocate each time.
    if (s->particleCount >= s->particleCapacity)
        ParticleSystem_Reserve(s, static_cast<int64_t>(s->particleCount) + 100);
    SParticle* slot = &s->particles[s->particleCount];
    // The slot may hold an old particle. Zeroed trigCos and trigSin also tell DirectionCosSin that
    // nothing is stored yet.
    std::memset(slot, 0, sizeof(SParticle));
    ++s->particleCount;
    return slot;
}

// The spawn rule of a dying or living particle: n < 0 one particle with
// chance 1 / |n|, n > 0 n particles.
void Spawn(int32_t system, const SParticle* p, int32_t number, int32_t type)
{
    if (number == 0)
        return;
    if (number < 0)
    {
        // Negated in 64 bits because the magnitude of INT32_MIN does not fit in int32_t.
        int64_t magnitude = -static_cast<int64_t>(number);
        if (Real_ToInt64(Random_Real(1.0) * static_cast<double>(magnitude)) != 0)
            return;
        number = 1;
    }
    ParticleSystem_CreateParticles(system, p->x, p->y, type, number);
}

// Adds one step to each particle's age and removes those that reach their life. A particle at age
// 2 with life 3 goes to 3 and dies in this pass, following the death rule and not the step rule.
// Particles whose type has no record still age and die, but spawn nothing.
void Age(int32_t index, SParticleSystem* s)
{
    // Particles born in this pass are aged too, but spawn nothing until the
    // next step: a type that spawns itself would otherwise never end the pass.
    const int32_t born = s->particleCount;
    for (int32_t i = 0; i < s->particleCount; ++i)
    {
        // Spawning may move the block: p is not used after it.
        SParticle* p = &s->particles[i];
        ++p->age;
        const SParticleType* t = ParticleType_Record(p->type);
        bool spawns = i < born && t != nullptr;
        if (p->age >= p->life)
        {
            p->alive = 0;
            if (spawns)
                Spawn(index, p, t->deathNumber, t->deathType);
        }
        else if (spawns)
            Spawn(index, p, t->stepNumber, t->stepType);
    }
    // Compacting waits until the loop is over, so i and born keep naming the same particles
    // throughout.
    ParticleSystem_Compact(s);
}

// The type of a run of particles, looked up once for the run, with its
// gravity as a velocity (the same products the step would form).
struct STypeOfRun
{
    int32_t index = INT32_MIN;
    const SParticleType* type = nullptr;
    double gravityX = 0.0, gravityY = 0.0;

    const SParticleType* Of(int32_t typeIndex)
    {
        if (typeIndex != index)
        {
            index = typeIndex;
            type = ParticleType_Record(typeIndex);
            // Without gravity the products of an earlier type stay in place, so readers must check
            // gravityAmount before using them, as Move does.
            if (type && type->gravityAmount != 0.0f)
            {
                gravityX = type->gravityAmount * std::cos(type->gravityDirection * kDegrees);
                // Screen y grows downwards while angles turn counterclockwise, hence the minus:
                // direction 270 has sine -1 and gives a positive, downward gravityY.
                gravityY = -type->gravityAmount * std::sin(type->gravityDirection * kDegrees);
            }
        }
        return type;
    }
};

// cos and sin of `degrees` as radians, taken from the particle when it
// moved along the same direction last.
inline void DirectionCosSin(SParticle* p, double degrees, double* c, double* s)
{
    // Compares the bits, so a hit returns exactly what was computed for that same value. Cosine
    // and sine cannot both be zero for a real angle, which lets a pair of zeros mark an empty
    // store.
    if (std::memcmp(&degrees, &p->trigDegrees, sizeof degrees) == 0 && (p->trigCos != 0.0 || p->trigSin != 0.0))
    {
        *c = p->trigCos;
        *s = p->trigSin;
        return;
    }
    *c = std::cos(degrees * kDegrees);
    *s = std::sin(degrees * kDegrees);
    p->trigDegrees = degrees;
    p->trigCos = *c;
    p->trigSin = *s;
}

void Move(SParticleSystem* s)
{
    const bool attractors = s->attractors.count > 0;
    STypeOfRun run;
    for (int32_t i = 0; i < s->particleCount; ++i)
    {
        SParticle* p = &s->particles[i];
        const SParticleType* t = run.Of(p->type);
        // A particle without a type record stays where it is, though Age still counts it down.
        if (!t)
            continue;
        // The deflectors reflect about this position, so it has to be stored before the move.
        p->xPrevious = p->x;
        p->yPrevious = p->y;
        p->speed += t->speedIncrement;
        if (p->speed < 0.0f)
            p->speed = 0.0f;
        p->direction += t->directionIncrement;
        p->orientation += t->orientationIncrement;
        double sx = 0.0, sy = 0.0;
        // Gravity and attractors act on a velocity vector. Without them the conversion to a vector
        // and back is skipped, and direction and speed stay as they are.
        if (t->gravityAmount != 0.0f || attractors)
        {
            double c, sn;
            DirectionCosSin(p, p->direction, &c, &sn);
            double vx = p->speed * c;
            double vy = -p->speed * sn;
            if (t->gravityAmount != 0.0f)
            {
                vx += run.gravityX;
                vy += run.gravityY;
            }
            for (int32_t k = 0; k < s->attractors.count; ++k)
            {
                const SParticleAttractor* a = s->attractors.items[k];
                if (!a->inUse)
                    continue;
                double dx = a->x - p->x, dy = a->y - p->y;
                double d = std::sqrt(dx * dx + dy * dy);
                // Out of reach or without effect. The test for d == 0 also prevents a division by
                // zero when the particle sits on the attractor.
                if (d > a->distance || d == 0.0 || a->force == 0.0f || a->distance == 0.0f)
                    continue;
                // Scales the unit vector towards the attractor: force 2 with dx 3, dy 4 and d 5
                // gives (1.2, 1.6).
                double fx = a->force * dx / d, fy = a->force * dy / d;
                // Runs from 1 at the attractor to 0 at its reach. With distance 100 and d 75 it is
                // 0.25, so kind 1 applies a quarter of the force and kind 2 a sixteenth.
                double falloff = (a->distance - d) / a->distance;
                if (a->kind == 1)
                    fx *= falloff, fy *= falloff;
                else if (a->kind == 2)
                    fx *= falloff * falloff, fy *= falloff * falloff;
                // An additive pull is written back into the particle's motion and accumulates; the
                // other sort shifts the position for this step alone.
                if (a->additive)
                    vx += fx, vy += fy;
                else
                    sx += fx, sy += fy;
            }
            Particle_VectorToMotion(static_cast<float>(vx), static_cast<float>(vy), &p->direction, &p->speed);
        }
        int64_t age = p->age, seed = p->wiggleSeed;
        // The wiggles repeat after 24 and 20 steps, and the seed shifts the phase between
        // particles. The second remainder keeps the value at zero or above for negative sums. With
        // seed 0, age 12 gives m = 2, the peak of the wave.
        float m = static_cast<float>(((age + 3 * seed) % 24 + 24) % 24) / 6.0f;
        float u = static_cast<float>(((age + 4 * seed) % 20 + 20) % 20) / 5.0f;
        // The wiggled values stay local, so the wiggle swings around the stored direction and
        // speed instead of adding up in them.
        double direction = p->direction + t->directionWiggle * Particle_Wave(m);
        double speed = p->speed + t->speedWiggle * Particle_Wave(u);
        double c, sn;
        DirectionCosSin(p, direction, &c, &sn);
        p->x = static_cast<float>(p->x + c * speed + sx);
        p->y = static_cast<float>(p->y - sn * speed + sy);
    }
}

void Looks(SParticleSystem* s)
{
    STypeOfRun run;
    for (int32_t i = 0; i < s->particleCount; ++i)
    {
        SParticle* p = &s->particles[i];
        const SParticleType* t = run.Of(p->type);
        if (!t)
            continue;
        p->size += t->sizeIncrement;
        if (p->size < 0.0f)
            p->size = 0.0f;
        Particle_ComputeColour(p);
        if (p->life >= 1)
        {
            // f runs from 0 at birth to 2 at the end of life, blending alpha1 to alpha2 in the
            // first half and alpha2 to alpha3 in the second. With life 10, age 2 gives f = 0.4, or
            // 0.6 * alpha1 + 0.4 * alpha2, and age 5 gives exactly alpha2.
            double f = 2.0 * p->age / p->life;
            p->alpha = static_cast<float>(f < 1.0 ? (1.0 - f) * t->alpha1 + f * t->alpha2
                                                  : (2.0 - f) * t->alpha2 + (f - 1.0) * t->alpha3);
        }
        else
            p->alpha = t->alpha2;
    }
}

// Runs last in the step, so streamed particles first age and move in the next one.
void Streams(int32_t index, SParticleSystem* s)
{
    for (int32_t i = 0; i < s->emitters.count; ++i)
    {
        const SParticleEmitter* e = s->emitters.items[i];
        if (e->inUse && e->streamNumber != 0)
            ParticleEmitter_Burst(index, i, e->streamType, e->streamNumber);
    }
}
}  // namespace

// ---- table ----
SParticleSystem* ParticleSystem_Get(int32_t index)
{
    const SParticleTables& t = g_Particles;
    if (index < 0 || index >= t.systemCount || !t.systems[index]->inUse)
        return nullptr;
    return t.systems[index];
}

bool ParticleSystem_Exists(int32_t index)
{
    return ParticleSystem_Get(index) != nullptr;
}

int32_t ParticleSystem_Count()
{
    return g_Particles.systemCount;
}

int32_t ParticleSystem_Create()
{
    SParticleTables& t = g_Particles;
    int32_t index = 0;
    while (index < t.systemCount && t.systems[index]->inUse)
        ++index;
    if (index == t.systemCount)
    {
        t.systems = static_cast<SParticleSystem**>(
            MEM_REALLOC(t.systems, sizeof(SParticleSystem*) * static_cast<size_t>(t.systemCount + 1)));
        t.systems[index] = static_cast<SParticleSystem*>(MEM_ALLOC(sizeof(SParticleSystem)));
        ++t.systemCount;
    }
    // The flag has to be up before ParticleSystem_Clear, which finds the system through
    // ParticleSystem_Get and would otherwise do nothing.
    t.systems[index]->inUse = 1;
    ParticleSystem_Clear(index);
    return index;
}

void ParticleSystem_FreeContents(SParticleSystem* s)
{
    FreeParticles(s);
    ParticleObjects_FreeAll(s);
}

void ParticleSystem_Clear(int32_t index)
{
    SParticleSystem* s = ParticleSystem_Get(index);
    if (!s)
        return;
    ParticleSystem_FreeContents(s);
    ResetFields(s);
}

void ParticleSystem_Destroy(int32_t index)
{
    SParticleSystem* s = ParticleSystem_Get(index);
    if (!s)
        return;
    // Clearing raises inUse again through ResetFields, so the flag is lowered after it. The record
    // stays in the table for ParticleSystem_Create to reuse, and other systems keep their indexes.
    ParticleSystem_Clear(index);
    s->inUse = 0;
}

void ParticleSystem_DestroyAll()
{
    SParticleTables& t = g_Particles;
    for (int32_t i = 0; i < t.systemCount; ++i)
    {
        // Called on the pointer so that records no longer in use are handled too.
        ParticleSystem_FreeContents(t.systems[i]);
        MEM_FREE(t.systems[i]);
    }
    MEM_FREE(t.systems);
    t.systems = nullptr;
    t.systemCount = 0;
}

void ParticleSystem_DrawOrder(int32_t index, bool oldToNew)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
        s->drawOldToNew = oldToNew;
}

void ParticleSystem_Depth(int32_t index, float depth)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
        s->depth = depth;
}

void ParticleSystem_Position(int32_t index, float x, float y)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
    {
        s->x = x;
        s->y = y;
    }
}

void ParticleSystem_AutomaticUpdate(int32_t index, bool flag)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
        s->automaticUpdate = flag;
}

void ParticleSystem_AutomaticDraw(int32_t index, bool flag)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
        s->automaticDraw = flag;
}

// ---- particles ----
void ParticleSystem_Reserve(SParticleSystem* s, int64_t needed)
{
    // Counts are int32_t, so requests beyond that range are cut to the largest count a system can
    // hold.
    if (needed > INT32_MAX)
        needed = INT32_MAX;
    if (needed <= s->particleCapacity)
        return;
    s->particles = static_cast<SParticle*>(MEM_REALLOC(s->particles, sizeof(SParticle) * static_cast<size_t>(needed)));
    s->particleCapacity = static_cast<int32_t>(needed);
}

// With slots live, dead, live, live, dead, live, the middle pair moves to slot 1 and the last one
// to slot 3, leaving a count of 4. Source and target can overlap, as they do for that pair, so
// memmove is needed. The capacity is unchanged.
void ParticleSystem_Compact(SParticleSystem* s)
{
    // Each run of live particles moves down in one piece.
    SParticle* all = s->particles;
    const int32_t count = s->particleCount;
    int32_t kept = 0, i = 0;
    while (i < count)
    {
        while (i < count && !all[i].alive)
            ++i;
        int32_t end = i;
        while (end < count && all[end].alive)
            ++end;
        if (end > i && kept != i)
            std::memmove(&all[kept], &all[i], sizeof(SParticle) * static_cast<size_t>(end - i));
        kept += end - i;
        i = end;
    }
    s->particleCount = kept;
}

namespace
{
// Appends up to `count` particles of the type; the index of the first.
int32_t CreateParticles(int32_t index, float x, float y, int32_t type, int32_t count)
{
    SParticleSystem* s = ParticleSystem_Get(index);
    if (!s)
    {
        DebugConsole->Output("part_particles_create :: particle system does not exist!");
        return -1;
    }
    if (!ParticleType_Exists(type))
    {
        DebugConsole->Output("part_particles_create :: particle type does not exist!");
        return -1;
    }
    // An index stays valid when appending moves the block. A count of zero or less adds nothing
    // and returns the current count, which leaves the colour loop of the caller empty.
    int32_t first = s->particleCount;
    for (int32_t i = 0; i < count && s->particleCount < INT32_MAX; ++i)
        Particle_InitFromType(x, y, type, AppendParticle(s));
    return first;
}
}  // namespace

void ParticleSystem_CreateParticles(int32_t index, float x, float y, int32_t type, int32_t count)
{
    CreateParticles(index, x, y, type, count);
}

void ParticleSystem_CreateParticlesColour(int32_t index, float x, float y, int32_t type, uint32_t colour,
                                          int32_t count)
{
    // New particles go to the end of the block, so those from first onwards are exactly the ones
    // made by this call.
    int32_t first = CreateParticles(index, x, y, type, count);
    if (first < 0)
        return;
    SParticleSystem* s = ParticleSystem_Get(index);
    for (int32_t i = first; i < s->particleCount; ++i)
        s->particles[i].colour = colour;
}

// Emitters, the other objects and the settings of the system stay; ParticleSystem_Clear resets
// those as well.
void ParticleSystem_ClearParticles(int32_t index)
{
    if (SParticleSystem* s = ParticleSystem_Get(index))
        FreeParticles(s);
}

int32_t ParticleSystem_ParticleCount(int32_t index)
{
    SParticleSystem* s = ParticleSystem_Get(index);
    return s ? s->particleCount : 0;
}

// ---- the step ----
void ParticleSystem_Update(int32_t index)
{
    SParticleSystem* s = ParticleSystem_Get(index);
    if (!s)
        return;
    Age(index, s);
    Move(s);
    // Deflectors need the previous position stored by Move. Changers come before destroyers, so a
    // particle changed in this step can still be destroyed in it.
    if (s->deflectors.count > 0)
        ParticleSystem_ApplyDeflectors(index);
    if (s->changers.count > 0)
        ParticleSystem_ApplyChangers(index);
    if (s->destroyers.count > 0)
        ParticleSystem_ApplyDestroyers(index);
    Looks(s);
    Streams(index, s);
}

void Particle_UpdateAll()
{
    for (int32_t i = 0; i < g_Particles.systemCount; ++i)
    {
        const SParticleSystem* s = g_Particles.systems[i];
        if (s->inUse && s->automaticUpdate)
            ParticleSystem_Update(i);
    }
}

// ---- depth queries ----
float Particle_HighestDepth()
{
    float best = kNoDepth;
    bool found = false;
    for (int32_t i = 0; i < g_Particles.systemCount; ++i)
    {
        const SParticleSystem* s = g_Particles.systems[i];
        if (s->inUse && s->automaticDraw && (!found || s->depth > best))
        {
            best = s->depth;
            found = true;
        }
    }
    return best;
}

// The comparison is strict, which lets a caller walk downwards: for depths 10, 5, 5 and -3,
// starting at 10 gives 5, then -3, then kNoDepth.
float Particle_NextDepth(float depth)
{
    float best = kNoDepth;
    bool found = false;
    for (int32_t i = 0; i < g_Particles.systemCount; ++i)
    {
        const SParticleSystem* s = g_Particles.systems[i];
        if (s->inUse && s->automaticDraw && s->depth < depth && (!found || s->depth > best))
        {
            best = s->depth;
            found = true;
        }
    }
    return best;
}

// Systems that share a depth are drawn in index order, with later ones on top.
void Particle_DrawAtDepth(float depth)
{
    for (int32_t i = 0; i < g_Particles.systemCount; ++i)
    {
        const SParticleSystem* s = g_Particles.systems[i];
        if (s->inUse && s->automaticDraw && std::fabs(s->depth - depth) < 0.01f)
            ParticleSystem_Draw(i);
    }
}

// ---- start-up and shutdown ----
void Particle_Init()
{
    ParticleType_DeleteAll();
    ParticleSystem_DestroyAll();
    // The effect code keeps indexes into the two tables just emptied, so it has to forget them
    // too.
    Effect_Reset();
}

void Particle_End()
{
    ParticleType_DeleteAll();
    ParticleSystem_DestroyAll();
    Effect_Reset();
    for (STexture*& texture : g_ParticleShapes.textures)
    {
        GR_Texture_Free(texture);
        // A null entry counts as not made yet, so no freed texture is left behind in the array.
        texture = nullptr;
    }
}
