// The engine's random numbers: WELL512a (Panneton, L'Ecuyer, Matsumoto),
// one process-wide generator.
#pragma once
#include <cstdint>

// Fills the state from the seed (MSVC rand()-style steps) and returns it.
uint32_t Random_Seed(uint32_t seed);
// The seed last given.
uint32_t Random_GetSeed();
// The next 32-bit output.
uint32_t Random_Next();
// A real in [0, x).
double Random_Real(double x);
// The next output modulo |n| (unsigned); 0 for n = 0.
int32_t Random_Int(int32_t n);

// Static construction: the generator starts from seed 0.
void Random_StaticInit();
