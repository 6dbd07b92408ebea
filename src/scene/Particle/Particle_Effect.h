// The built-in effects: twelve ready-made particle effects in three sizes,
// drawn by two particle systems of their own, one below and one above
// everything else.
#pragma once
#include <cstdint>

enum
{
    EF_EXPLOSION = 0,
    EF_RING,
    EF_ELLIPSE,
    EF_FIREWORK,
    EF_SMOKE,
    EF_SMOKEUP,
    EF_STAR,
    EF_SPARK,
    EF_FLARE,
    EF_CLOUD,
    EF_RAIN,
    EF_SNOW,
    EF_KIND_COUNT
};

void Effect_Create(bool lower, int32_t kind, float x, float y, int32_t size, uint32_t colour);
// Makes the two systems and the effect types where they are missing.
void Effect_Init();
// Removes every particle of both effect systems (room start, effect_clear).
void Effect_Clear();
// Lives and speeds are scaled by this so that an effect lasts about as long
// in seconds whatever the room speed.
float Effect_TimeScale();
// The two system indices (-1 before the first effect).
int32_t Effect_LowerSystem();
int32_t Effect_UpperSystem();
// The index of effect type n (0..34); -1 before the first effect.
int32_t Effect_Type(int32_t n);
// Forgets the systems and types (the particle tables were emptied).
void Effect_Reset();
