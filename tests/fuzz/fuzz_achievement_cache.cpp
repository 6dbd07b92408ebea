// The achievement cache over arbitrary bytes: the reader stops at a cut
// record, and what it kept writes back and reads again to the same queue.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/Zudo_PostQueue.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::string dir = [] {
        char pattern[] = "/tmp/fuzz_cacheXXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    LoadSave_SetSaveDirectory(dir.c_str());
    Zudo_PostQueue_Clear();
    Zudo_ReadAchievementCacheBytes(data, size);
    const int32_t count = Zudo_PostQueue_Count();
    if (count > ZUDO_POST_QUEUE_LIMIT + 1)
        std::abort();
    int32_t size2 = 0;
    void* written = LoadSave_ReadSaveFile("playerachievementcache.dat", &size2);
    Zudo_PostQueue_Clear();
    Zudo_ReadAchievementCacheBytes(static_cast<const uint8_t*>(written), written ? static_cast<size_t>(size2) : 0);
    if (written && Zudo_PostQueue_Count() != count)
        std::abort();
    MEM_FREE(written);
    Zudo_PostQueue_Clear();
    return 0;
}
