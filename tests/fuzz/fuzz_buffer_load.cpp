// Arbitrary bytes as a buffer file and as Base64 text, then read with every
// type from buffers of every kind: sequential reads, peeks, seeks, digests,
// fills, copies and the save record of a value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Buffer/IBuffer.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue_Serialise.h"

namespace
{
// Results are not checked, only that each call returns without a crash. The salt picks small
// arguments, many of them starting at -1, so one input repeats the same calls.
void Exercise(IBuffer* b, uint8_t salt)
{
    SValue v = SValue_MakeReal(0);
    for (int type = 0; type <= 12; ++type)
    {
        b->Seek(0, 0);
        // Wrap buffers never end; stop after going round a few times.
        for (int64_t step = 0; step < 4 * static_cast<int64_t>(b->m_Size) + 8; ++step)
        {
            int32_t before = b->m_Position;
            b->Read(type, &v);
            // A wrap buffer may come back to the same position after a read, so only the step
            // bound ends its loop; for 10 bytes that is 48 reads.
            if (b->m_Position == before && b->m_Kind != eBuffer_Wrap)
                break;
        }
        // Both ends and just past them: for 8 bytes the offsets are -1, 0, 1, 7, 8 and 15.
        for (int32_t offset : {-1, 0, 1, b->m_Size - 1, b->m_Size, b->m_Size + 7})
            b->Peek(offset, type, &v);
    }
    for (int origin = 0; origin <= 3; ++origin)
        b->Seek(origin, salt - 128);
    b->MD5(&v, salt % 5 - 1, salt % 7 - 1);
    b->SHA1(&v, salt % 3, -1);
    b->Base64Encode(&v, salt % 4, salt % 9 - 1);
    SValue seven = SValue_MakeReal(7);
    b->Fill(salt % 6 - 1, salt % 11 - 1, 1 + salt % 11, &seven, -1, true);
    Buffer_Standard other;
    other.InitAlloc(salt % 17, salt % 3, 1 << (salt % 4));
    b->Copy(salt % 5 - 1, salt % 13 - 1, &other, salt % 3 - 1);
    // The reads and seeks above moved the position, so the record is read from the start again.
    b->Seek(0, 0);
    SValue record;
    SValue_ReadFromBuffer(&record, b);
    SValue_Free(&record);
    SValue_Free(&v);
}

std::string g_Folder;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Done once per process. All three directories are the same folder, so Load looks where
    // WriteSaveFile put the input.
    if (g_Folder.empty())
    {
        char pattern[] = "/tmp/fuzz_buffer_loadXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_Folder = std::string(pattern) + "/";
        LoadSave_SetSaveDirectory(g_Folder.c_str());
        LoadSave_SetProgramDirectory(g_Folder.c_str());
        LoadSave_SetWorkingDirectory(g_Folder.c_str());
    }
    uint8_t salt = size > 0 ? data[0] : 0;
    if (!LoadSave_WriteSaveFile("input.bin", data, size))
        return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Base64Decode takes a C string, so the text ends at the first zero byte.
    text.resize(std::strlen(text.c_str()));
    for (int kind = 0; kind <= 3; ++kind)
    {
        IBuffer* file = kind == eBuffer_Fast ? static_cast<IBuffer*>(new Buffer_Fast) : new Buffer_Standard;
        // A salt of 43 gives a first argument of 3 and an alignment of 1, as 43 >> 3 is 5 and 5 %
        // 5 is 0.
        file->InitAlloc(salt % 8, kind, 1 << ((salt >> 3) % 5));
        file->Load("input.bin", salt % 3 - 1, -1, salt % 4 - 1);
        // The sum wraps to a byte, so salt 254 with kind 3 becomes 1.
        Exercise(file, static_cast<uint8_t>(salt + kind));
        delete file;

        IBuffer* decoded = kind == eBuffer_Fast ? static_cast<IBuffer*>(new Buffer_Fast) : new Buffer_Standard;
        decoded->InitAlloc(0, kind, 1 << (kind + 1));
        decoded->Base64Decode(text.c_str(), 0, -1);
        Exercise(decoded, static_cast<uint8_t>(salt ^ kind));
        delete decoded;
    }
    return 0;
}
