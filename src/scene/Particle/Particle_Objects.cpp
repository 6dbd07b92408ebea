// The objects of a particle system: emitters, attractors, destroyers,
// deflectors and changers, and the steps of the update that apply them.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Random/Random.h"
#include "scene/Particle/Particle_State.h"

namespace
{
// Stores the five kinds of objects a particle system owns, and applies deflectors, destroyers and
// changers to its particles. ListOf maps a record type to its list in the system, so one set of
// templates can create, find, clear and free the five kinds. Objects are named by system index and
// slot index; Find turns the pair into a record or null, and the setters do nothing on null.
// Destroying one object just lowers its inUse flag, so other slots keep their indexes. Attractors
// are stored here but act in the movement step of the update.
template <typename T>
SParticleObjectList<T>& ListOf(SParticleSystem* s);
template <>
SParticleObjectList<SParticleEmitter>& ListOf<SParticleEmitter>(SParticleSystem* s)
{
    return s->emitters;
}
template <>
SParticleObjectList<SParticleAttractor>& ListOf<SParticleAttractor>(SParticleSystem* s)
{
    return s->attractors;
}
template <>
SParticleObjectList<SParticleDestroyer>& ListOf<SParticleDestroyer>(SParticleSystem* s)
{
    return s->destroyers;
}
template <>
SParticleObjectList<SParticleDeflector>& ListOf<SParticleDeflector>(SParticleSystem* s)
{
    return s->deflectors;
}
template <>
SParticleObjectList<SParticleChanger>& ListOf<SParticleChanger>(SParticleSystem* s)
{
    return s->changers;
}

void ClearRecord(SParticleEmitter* e)
{
    std::memset(e, 0, sizeof *e);
}
void ClearRecord(SParticleAttractor* a)
{
    std::memset(a, 0, sizeof *a);
    // A new or cleared attractor starts additive, so its pull goes into the particle's stored
    // motion and builds up from step to step. Zeroing alone would leave it non-additive.
    a->additive = 1;
}
void ClearRecord(SParticleDestroyer* d)
{
    std::memset(d, 0, sizeof *d);
}
void ClearRecord(SParticleDeflector* d)
{
    std::memset(d, 0, sizeof *d);
}
void ClearRecord(SParticleChanger* c)
{
    std::memset(c, 0, sizeof *c);
    // Index 0 can name a real type, so zeroed fields would not mean "none"; -1 lies outside the
    // type table.
    c->fromType = -1;
    c->toType = -1;
}

// The object at index when its system exists and it is in use; else null.
template <typename T>
T* Find(int32_t system, int32_t index)
{
    SParticleSystem* s = ParticleSystem_Get(system);
    if (!s)
        return nullptr;
    SParticleObjectList<T>& list = ListOf<T>(s);
    // The range test comes first so that items is not read out of bounds. The inUse test refuses
    // slots that were destroyed but still hold their record.
    if (index < 0 || index >= list.count || !list.items[index]->inUse)
        return nullptr;
    return list.items[index];
}

// Takes the lowest slot not in use and grows the list by one when none is free. With slots 0 and 1
// in use and 2 destroyed it returns 2 without allocating; with all three in use it returns 3. A
// missing system gives -1.
template <typename T>
int32_t Create(int32_t system)
{
    SParticleSystem* s = ParticleSystem_Get(system);
    if (!s)
        return -1;
    SParticleObjectList<T>& list = ListOf<T>(s);
    int32_t index = 0;
    while (index < list.count && list.items[index]->inUse)
        ++index;
    if (index == list.count)
    {
        list.items = static_cast<T**>(MEM_REALLOC(list.items, sizeof(T*) * static_cast<size_t>(list.count + 1)));
        // The list holds pointers to separately allocated records, so growing it may move the
        // pointer array but leaves existing records at their addresses.
        list.items[index] = static_cast<T*>(MEM_ALLOC(sizeof(T)));
        ++list.count;
        list.capacity = list.count;
    }
    // A reused slot still has the values of its former object. ClearRecord also wipes inUse, so
    // the flag has to be set after it, here and in Clear.
    ClearRecord(list.items[index]);
    list.items[index]->inUse = 1;
    return index;
}

// Unlike Destroy, this gives back the records themselves, so indexes handed out earlier stop being
// valid and the next Create starts again at 0.
template <typename T>
void FreeList(SParticleObjectList<T>& list)
{
    for (int32_t i = 0; i < list.count; ++i)
        MEM_FREE(list.items[i]);
    MEM_FREE(list.items);
    list.items = nullptr;
    list.capacity = list.count = 0;
}

template <typename T>
void DestroyAll(int32_t system)
{
    if (SParticleSystem* s = ParticleSystem_Get(system))
        FreeList(ListOf<T>(s));
}

template <typename T>
void Destroy(int32_t system, int32_t index)
{
    if (T* o = Find<T>(system, index))
        o->inUse = 0;
}

template <typename T>
void Clear(int32_t system, int32_t index)
{
    if (T* o = Find<T>(system, index))
    {
        ClearRecord(o);
        o->inUse = 1;
    }
}

// A region takes part only when it is not empty.
template <typename T>
bool Active(const T* o)
{
    // The comparisons are strict, so a zeroed record or one with reversed limits is idle. This
    // also gives InShape a width and height above zero to divide by.
    return o->inUse && o->xMin < o->xMax && o->yMin < o->yMax;
}

template <typename T>
bool InBox(const T* o, const SParticle* p)
{
    // The edges belong to the box: with limits 0 and 10, a particle at exactly 10 is inside.
    return o->xMin <= p->x && p->x <= o->xMax && o->yMin <= p->y && p->y <= o->yMax;
}

// Inside the ellipse or diamond the box bounds; other shapes count the whole box.
template <typename T>
bool InShape(const T* o, const SParticle* p, int32_t shape)
{
    if (shape != PS_SHAPE_ELLIPSE && shape != PS_SHAPE_DIAMOND)
        return true;
    // Maps the box to -1..1 on both axes with its centre at 0. For x limits 0..10 and y limits
    // 0..20, the point (9, 18) becomes (0.8, 0.8): the ellipse sum is 1.28 and the diamond sum
    // 1.6, so both shapes leave it out although the box holds it.
    double nx = (p->x - (static_cast<double>(o->xMin) + o->xMax) / 2.0) * 2.0 / (static_cast<double>(o->xMax) - o->xMin);
    double ny = (p->y - (static_cast<double>(o->yMin) + o->yMax) / 2.0) * 2.0 / (static_cast<double>(o->yMax) - o->yMin);
    if (shape == PS_SHAPE_ELLIPSE)
        return nx * nx + ny * ny <= 1.0;
    return std::fabs(nx) + std::fabs(ny) <= 1.0;
}
}  // namespace

// Takes the system pointer instead of an index, so it also empties systems that are no longer in
// use, which ParticleSystem_Get would refuse. ParticleSystem_DestroyAll relies on that.
void ParticleObjects_FreeAll(SParticleSystem* s)
{
    FreeList(s->emitters);
    FreeList(s->attractors);
    FreeList(s->destroyers);
    FreeList(s->deflectors);
    FreeList(s->changers);
}

// Writes the five public functions of one kind as thin calls to the templates above. A further
// kind also needs its own ListOf specialisation and ClearRecord overload.
#define PARTICLE_OBJECT_COMMON(Kind, Record)                                                  \
    int32_t Particle##Kind##_Create(int32_t system) { return Create<Record>(system); }         \
    void Particle##Kind##_Destroy(int32_t system, int32_t index) { Destroy<Record>(system, index); } \
    void Particle##Kind##_DestroyAll(int32_t system) { DestroyAll<Record>(system); }          \
    bool Particle##Kind##_Exists(int32_t system, int32_t index) { return Find<Record>(system, index) != nullptr; } \
    void Particle##Kind##_Clear(int32_t system, int32_t index) { Clear<Record>(system, index); }
PARTICLE_OBJECT_COMMON(Emitter, SParticleEmitter)
PARTICLE_OBJECT_COMMON(Attractor, SParticleAttractor)
PARTICLE_OBJECT_COMMON(Destroyer, SParticleDestroyer)
PARTICLE_OBJECT_COMMON(Deflector, SParticleDeflector)
PARTICLE_OBJECT_COMMON(Changer, SParticleChanger)
#undef PARTICLE_OBJECT_COMMON

// ---- setters ----
void ParticleEmitter_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape, int32_t distribution)
{
    if (SParticleEmitter* e = Find<SParticleEmitter>(system, index))
    {
        // A burst interpolates between these limits without the Active test, so equal limits are
        // valid here and give a point or a line.
        e->xMin = xMin;
        e->xMax = xMax;
        e->yMin = yMin;
        e->yMax = yMax;
        e->shape = shape;
        e->distribution = distribution;
    }
}

void ParticleEmitter_Stream(int32_t system, int32_t index, int32_t type, int32_t number)
{
    if (SParticleEmitter* e = Find<SParticleEmitter>(system, index))
    {
        e->streamType = type;
        // Zero turns the stream off; a negative number becomes a chance of one particle per step.
        e->streamNumber = number;
    }
}

void ParticleAttractor_Position(int32_t system, int32_t index, float x, float y)
{
    if (SParticleAttractor* a = Find<SParticleAttractor>(system, index))
    {
        a->x = x;
        a->y = y;
    }
}

void ParticleAttractor_Force(int32_t system, int32_t index, float force, float distance, int32_t kind,
                             bool additive)
{
    if (SParticleAttractor* a = Find<SParticleAttractor>(system, index))
    {
        // The distance is the reach of the pull, and zero for either value switches the attractor
        // off. Kind 1 weakens the force linearly towards the edge, kind 2 by the square, and other
        // kinds keep it constant.
        a->force = force;
        a->distance = distance;
        a->kind = kind;
        a->additive = additive;
    }
}

void ParticleDestroyer_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                              int32_t shape)
{
    if (SParticleDestroyer* d = Find<SParticleDestroyer>(system, index))
    {
        d->xMin = xMin;
        d->xMax = xMax;
        d->yMin = yMin;
        d->yMax = yMax;
        d->shape = shape;
    }
}

void ParticleDeflector_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax)
{
    if (SParticleDeflector* d = Find<SParticleDeflector>(system, index))
    {
        d->xMin = xMin;
        d->xMax = xMax;
        d->yMin = yMin;
        d->yMax = yMax;
    }
}

void ParticleDeflector_Kind(int32_t system, int32_t index, int32_t kind)
{
    if (SParticleDeflector* d = Find<SParticleDeflector>(system, index))
        d->kind = kind;
}

void ParticleDeflector_Friction(int32_t system, int32_t index, float friction)
{
    if (SParticleDeflector* d = Find<SParticleDeflector>(system, index))
        d->friction = friction;
}

void ParticleChanger_Region(int32_t system, int32_t index, float xMin, float xMax, float yMin, float yMax,
                            int32_t shape)
{
    if (SParticleChanger* c = Find<SParticleChanger>(system, index))
    {
        c->xMin = xMin;
        c->xMax = xMax;
        c->yMin = yMin;
        c->yMax = yMax;
        c->shape = shape;
    }
}

void ParticleChanger_Types(int32_t system, int32_t index, int32_t fromType, int32_t toType)
{
    if (SParticleChanger* c = Find<SParticleChanger>(system, index))
    {
        c->fromType = fromType;
        c->toType = toType;
    }
}

void ParticleChanger_Kind(int32_t system, int32_t index, int32_t kind)
{
    if (SParticleChanger* c = Find<SParticleChanger>(system, index))
        c->kind = kind;
}

// ---- bursts ----
void ParticleEmitter_Burst(int32_t system, int32_t index, int32_t type, int32_t number)
{
    SParticleEmitter* e = Find<SParticleEmitter>(system, index);
    if (!e)
        return;
    // A negative number stands for a chance: -4 goes on when the draw gives 0, and then makes one
    // particle.
    if (number < 0)
    {
        // |INT_MIN| does not fit 32 bits; Random_Int takes its magnitude unsigned.
        if (Random_Int(number) != 0)
            return;
        number = 1;
    }
    SParticleSystem* s = ParticleSystem_Get(system);
    // Makes room for the whole burst at once, so creating the particles one by one does not regrow
    // the block. The sum is formed in 64 bits because it can exceed the int32_t range.
    ParticleSystem_Reserve(s, static_cast<int64_t>(s->particleCount) + number);
    const int32_t distribution = e->distribution, shape = e->shape;
    const float xMin = e->xMin, xMax = e->xMax, yMin = e->yMin, yMax = e->yMax;
    for (int32_t i = 0; i < number; ++i)
    {
        float ex, fy;
        for (;;)
        {
            // Positions are drawn in the unit square and scaled to the region afterwards, so the
            // shape tests below do not depend on its size or proportions.
            ex = Particle_RandomRange(0.0f, 1.0f, distribution);
            fy = Particle_RandomRange(0.0f, 1.0f, distribution);
            if (distribution == PS_DISTR_INVGAUSSIAN && shape != PS_SHAPE_LINE)
            {
                // One of the two coordinates, picked with even odds, is replaced by a uniform
                // draw. A line is left out because its second coordinate is copied from the first.
                if (Random_Real(1.0) < 0.5)
                    ex = static_cast<float>(Random_Real(1.0));
                else
                    fy = static_cast<float>(Random_Real(1.0));
            }
            if (shape == PS_SHAPE_ELLIPSE)
            {
                // Keeps points within 0.5 of the centre and draws again otherwise. For (0.9, 0.9)
                // the sum is 0.16 + 0.16 = 0.32, above 0.25, so the pair is rejected.
                if ((ex - 0.5f) * (ex - 0.5f) + (fy - 0.5f) * (fy - 0.5f) <= 0.25f)
                    break;
            }
            else if (shape == PS_SHAPE_DIAMOND)
            {
                if (std::fabs(ex - 0.5f) + std::fabs(fy - 0.5f) <= 0.5f)
                    break;
            }
            else
            {
                // Equal fractions on both axes put the point on the diagonal from (xMin, yMin) to
                // (xMax, yMax).
                if (shape == PS_SHAPE_LINE)
                    fy = ex;
                break;
            }
        }
        float x = xMin + (xMax - xMin) * ex, y = yMin + (yMax - yMin) * fy;
        ParticleSystem_CreateParticles(system, x, y, type, 1);
    }
}

// ---- the steps of the update ----
void ParticleSystem_ApplyDeflectors(int32_t system)
{
    SParticleSystem* s = ParticleSystem_Get(system);
    if (!s)
        return;
    // Deflectors work one after another on the same particles, so a particle bounced by one is
    // tested against the next at its new position.
    for (int32_t k = 0; k < s->deflectors.count; ++k)
    {
        const SParticleDeflector* d = s->deflectors.items[k];
        if (!Active(d))
            continue;
        for (int32_t i = 0; i < s->particleCount; ++i)
        {
            SParticle* p = &s->particles[i];
            if (!InBox(d, p))
                continue;
            if (d->kind == 1)
            {
                // Mirrors the horizontal part of the motion: 30 becomes 150, and 200 becomes -20,
                // which is brought back to 340.
                p->direction = 180.0f - p->direction;
                if (p->direction < 0.0f)
                    p->direction += 360.0f;
                // Reflects this step's movement about the previous x: a move from 10 to 12 ends at
                // 8. It depends on Move having stored xPrevious just before.
                p->x = p->xPrevious - (p->x - p->xPrevious);
            }
            else
            {
                // Mirrors the vertical part instead: 30 becomes 330.
                p->direction = 360.0f - p->direction;
                p->y = p->yPrevious - (p->y - p->yPrevious);
            }
            p->speed -= d->friction;
            if (p->speed < 0.0f)
                p->speed = 0.0f;
        }
    }
}

void ParticleSystem_ApplyDestroyers(int32_t system)
{
    SParticleSystem* s = ParticleSystem_Get(system);
    if (!s)
        return;
    for (int32_t k = 0; k < s->destroyers.count; ++k)
    {
        const SParticleDestroyer* d = s->destroyers.items[k];
        // A shape outside the known range disables the destroyer here, whereas InShape alone would
        // accept the whole box.
        if (!Active(d) || d->shape < PS_SHAPE_RECTANGLE || d->shape > PS_SHAPE_DIAMOND)
            continue;
        for (int32_t i = 0; i < s->particleCount; ++i)
        {
            SParticle* p = &s->particles[i];
            if (InBox(d, p) && InShape(d, p, d->shape))
                p->alive = 0;
        }
    }
    // Particles were just marked dead above, so their slots stayed put during the loops; the gaps
    // are closed once at the end.
    ParticleSystem_Compact(s);
}

void ParticleSystem_ApplyChangers(int32_t system)
{
    SParticleSystem* s = ParticleSystem_Get(system);
    if (!s)
        return;
    for (int32_t k = 0; k < s->changers.count; ++k)
    {
        const SParticleChanger* c = s->changers.items[k];
        if (!Active(c))
            continue;
        for (int32_t i = 0; i < s->particleCount; ++i)
        {
            SParticle* p = &s->particles[i];
            // The type is compared as it stands now, so a particle turned from type 1 to 2 by one
            // changer can be picked up by a later one that changes type 2.
            if (p->type != c->fromType || !InBox(c, p) || !InShape(c, p, c->shape))
                continue;
            if (!ParticleType_Exists(c->toType))
                continue;
            SParticle fresh{};
            // Builds a complete new particle at the same position, from which the kinds below take
            // what they need.
            Particle_InitFromType(p->x, p->y, c->toType, &fresh);
            if (c->kind == 0)
            {
                *p = fresh;
                continue;
            }
            // From here on the particle keeps its age, life and position. Kind 1 takes over the
            // new look, and other kinds take over the new speed and direction.
            p->type = c->toType;
            if (c->kind == 1)
            {
                p->colour = fresh.colour;
                p->alpha = fresh.alpha;
                p->size = fresh.size;
                p->startFrame = fresh.startFrame;
                p->orientation = fresh.orientation;
            }
            else
            {
                p->speed = fresh.speed;
                p->direction = fresh.direction;
            }
        }
    }
}
