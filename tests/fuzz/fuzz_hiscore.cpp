// hiscore.dat over arbitrary bytes: the read keeps within the bytes given,
// then the table takes adds and answers every place.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "runtime/Highscore/Highscore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Score_Init();
    // The reader sees a block of exactly the file's bytes, as a whole-file read gives.
    uint8_t* copy = new uint8_t[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(copy, data, size);
    Score_ReadBytes(copy, static_cast<int32_t>(size));
    delete[] copy;
    size_t total = 0;
    for (int32_t n = 0; n <= SCORE_ENTRIES + 1; ++n)
    {
        const char* name = Score_GetName(n);
        total += name ? std::strlen(name) : 0;
        total += static_cast<size_t>(Score_GetValue(n) & 1);
    }
    Score_Add(nullptr, static_cast<int32_t>(total));
    Score_Add("fuzz", Score_GetValue(SCORE_ENTRIES));
    return 0;
}
