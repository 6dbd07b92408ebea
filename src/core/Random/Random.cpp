#include "core/Random/Random.h"

namespace
{
uint32_t g_State[16];
uint32_t g_Index = 0;  // 0..15
uint32_t g_Seed = 0;
}  // namespace

uint32_t Random_Seed(uint32_t seed)
{
    g_Seed = seed;
    uint32_t w = seed;
    for (uint32_t& word : g_State)
    {
        w = ((w * 214013u + 2531011u) >> 16) & 0x7fffu;
        word = w;
    }
    g_Index = 0;
    return seed;
}

uint32_t Random_GetSeed()
{
    return g_Seed;
}

uint32_t Random_Next()
{
    uint32_t a = g_State[g_Index];
    uint32_t c = g_State[(g_Index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = g_State[(g_Index + 9) & 15];
    c ^= (c >> 11);
    a = g_State[g_Index] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    g_Index = (g_Index + 15) & 15;
    a = g_State[g_Index];
    g_State[g_Index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return g_State[g_Index];
}

double Random_Real(double x)
{
    return x * (static_cast<double>(Random_Next()) / 4294967296.0);
}

int32_t Random_Int(int32_t n)
{
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (magnitude == 0)
        return 0;
    return static_cast<int32_t>(Random_Next() % magnitude);
}

void Random_StaticInit()
{
    Random_Seed(0);
}
