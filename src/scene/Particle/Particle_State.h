// The particle engine's tables, shared by its source files only.
#pragma once
#include <cstdint>

#include "core/State/State.h"
#include "scene/Particle/Particle.h"

// The types and systems a run made.
struct SParticleTables
{
    SParticleType** types = nullptr;
    int32_t typeCount = 0;
    SParticleSystem** systems = nullptr;
    int32_t systemCount = 0;
    void Reset();
};
extern TLayerState<SParticleTables> g_Particles;

// The shape images: device textures, each made when first drawn and freed
// by Particle_End.
struct SParticleShapes
{
    STexture* textures[PT_SHAPE_COUNT] = {};
};
extern SParticleShapes g_ParticleShapes;

// The record a particle's type index names, in use or not (particles of a
// destroyed type follow its record); null outside the table.
inline SParticleType* ParticleType_Record(int32_t index)
{
    if (index < 0 || index >= g_Particles.typeCount)
        return nullptr;
    return g_Particles.types[index];
}

// Live particles moved down over dead ones, order kept.
void ParticleSystem_Compact(SParticleSystem* system);
// Room for at least `needed` particle slots.
void ParticleSystem_Reserve(SParticleSystem* system, int64_t needed);
// Frees the particles and the five object lists.
void ParticleSystem_FreeContents(SParticleSystem* system);
// Destroys the five object lists of a system.
void ParticleObjects_FreeAll(SParticleSystem* system);
// The triangle wave of the wiggles: -1 at 0, 1 at 2, back to -1 at 4.
inline float Particle_Wave(float v)
{
    return (v > 2.0f ? 4.0f - v : v) - 1.0f;
}
