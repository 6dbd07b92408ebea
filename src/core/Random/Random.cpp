/*
 * Produces a repeatable run of random numbers from sixteen state words and an index into them.
 * Seeding refills the words and rewinds the index; a draw rewrites two words and moves the index,
 * and the real and integer forms scale or reduce one draw.
 */
#include "core/Random/Random.h"

#include "core/State/State.h"

namespace
{
struct SRandomWords
{
    uint32_t w[16];
};

constexpr SRandomWords SeedWords(uint32_t seed)
{
    SRandomWords out{};
    uint32_t w = seed;
    for (uint32_t& word : out.w)
    {
        // The 15-bit result feeds the next step, so no word exceeds 32767; seed 0 gives 38, then
        // 162.
        w = ((w * 214013u + 2531011u) >> 16) & 0x7fffu;
        word = w;
    }
    return out;
}

// A new run draws the same numbers as a new process: seeded with 0.
struct SRandomState
{
    SRandomWords state = SeedWords(0);
    uint32_t index = 0;  // 0..15
    uint32_t seed = 0;
};
TLayerState<SRandomState> g_Random(EStateLayer::Core, "random");
}  // namespace

uint32_t Random_Seed(uint32_t seed)
{
    g_Random.seed = seed;
    g_Random.state = SeedWords(seed);
    g_Random.index = 0;
    return seed;
}

uint32_t Random_GetSeed()
{
    return g_Random.seed;
}

uint32_t Random_Next()
{
    uint32_t a = g_Random.state.w[g_Random.index];
    uint32_t c = g_Random.state.w[(g_Random.index + 13) & 15];
    uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
    c = g_Random.state.w[(g_Random.index + 9) & 15];
    c ^= (c >> 11);
    a = g_Random.state.w[g_Random.index] = b ^ c;
    uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
    // Adding 15 modulo 16 steps back one slot: 0 goes to 15, then 14.
    g_Random.index = (g_Random.index + 15) & 15;
    a = g_Random.state.w[g_Random.index];
    g_Random.state.w[g_Random.index] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
    return g_Random.state.w[g_Random.index];
}

double Random_Real(double x)
{
    return x * (static_cast<double>(Random_Next()) / 4294967296.0);
}

int32_t Random_Int(int32_t n)
{
    // Negating as unsigned keeps INT32_MIN defined (magnitude 2147483648); n = -5 gives 0 to 4.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    if (magnitude == 0)
        return 0;
    return static_cast<int32_t>(Random_Next() % magnitude);
}

void Random_StaticInit()
{
    Random_Seed(0);
}
