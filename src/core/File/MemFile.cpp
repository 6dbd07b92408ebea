/*
 * Reads whole files from memory through a cursor. Opening loads the file's bytes into one block,
 * and later calls work on that block without going back to the disk. The reading calls share one
 * signed position, which seeking may leave below zero or past the end, so each reader checks it
 * before touching a byte. Real numbers are parsed in place, bounded by the size, since the block
 * has no terminating NUL.
 */
#include "core/File/MemFile.h"

#include <charconv>
#include <cstring>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"

namespace
{
bool IsSpace(uint8_t c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The C library's text-to-real rules over a range that need not end in a
// NUL, without the locale: sign, decimal or 0x-hexadecimal digits, point,
// exponent, inf and nan. Gives the characters used (0 when none).
size_t ParseReal(const char* first, const char* last, double* out)
{
    *out = 0.0;
    const char* p = first;
    bool negative = false;
    if (p < last && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    double value = 0.0;
    std::from_chars_result r{p, std::errc::invalid_argument};
    // At least one character must follow the prefix; a bare "0x" takes the decimal path and yields
    // the "0". The hex format of from_chars does not accept the prefix itself, so it is skipped
    // here.
    if (last - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        r = std::from_chars(p + 2, last, value, std::chars_format::hex);
        if (r.ec == std::errc::invalid_argument)
            r = std::from_chars(p, p + 1, value);  // just the "0"
    }
    else if (p < last && *p != '+' && *p != '-')
        r = std::from_chars(p, last, value);
    if (r.ec == std::errc::invalid_argument)
        return 0;
    // Out of range: from_chars leaves the value; strtod gives inf or 0.
    if (r.ec == std::errc::result_out_of_range)
    {
        bool tiny = false;
        for (const char* q = p; q < r.ptr; ++q)
            if ((*q == 'e' || *q == 'E' || *q == 'p' || *q == 'P') && q + 1 < r.ptr && q[1] == '-')
                tiny = true;
        // "1e400" becomes infinity and "1e-400" becomes 0; both still count as parsed.
        value = tiny ? 0.0 : __builtin_huge_val();
    }
    *out = negative ? -value : value;
    return static_cast<size_t>(r.ptr - first);
}
}  // namespace

// The program folder wins over the save area when both have the file. The handle owns the block
// until MemFile_Close.
SMemFile* MemFile_Open(const char* path, const char* mode)
{
    int32_t size = 0;
    void* data = LoadSave_ReadBundleFile(path, &size);
    if (data == nullptr)
        data = LoadSave_ReadSaveFile(path, &size);
    if (data == nullptr)
        return nullptr;
    auto* file = static_cast<SMemFile*>(MEM_ALLOC(sizeof(SMemFile)));
    file->data = static_cast<uint8_t*>(data);
    file->size = size;
    file->position = 0;
    // In text mode a UTF-8 byte order mark is skipped by starting at 3; seeking to 0 exposes it
    // again.
    if (mode != nullptr && std::strchr(mode, 't') != nullptr && size >= 3 && file->data[0] == 0xEF &&
        file->data[1] == 0xBB && file->data[2] == 0xBF)
        file->position = 3;
    return file;
}

void MemFile_Close(SMemFile* file)
{
    if (file == nullptr)
        return;
    MEM_FREE(file->data);
    MEM_FREE(file);
}

int32_t MemFile_Tell(const SMemFile* file)
{
    return file->position;
}

// Returns the position before the move. Origin 2 subtracts the offset: with size 10, offset 3
// gives 7.
int32_t MemFile_Seek(SMemFile* file, int32_t offset, int32_t origin)
{
    int32_t old = file->position;
    // Wrapping arithmetic: a wild offset moves the position, never traps.
    switch (origin)
    {
    case 0:
        file->position = offset;
        break;
    case 1:
        file->position = static_cast<int32_t>(static_cast<uint32_t>(old) + static_cast<uint32_t>(offset));
        break;
    case 2:
        file->position = static_cast<int32_t>(static_cast<uint32_t>(file->size) - static_cast<uint32_t>(offset));
        break;
    default:
        break;
    }
    return old;
}

bool MemFile_Eof(const SMemFile* file)
{
    return file->position >= file->size;
}

bool MemFile_Eoln(const SMemFile* file)
{
    if (file->position >= file->size || file->position < 0)
        return true;
    uint8_t c = file->data[file->position];
    return c == '\r' || c == '\n';
}

// Outside the data this gives 0xFF, which a real byte can also be, so only MemFile_Eof tells them
// apart. The position advances even then, stopping at INT32_MAX.
int32_t MemFile_GetChar(SMemFile* file)
{
    int32_t pos = file->position;
    if (pos < INT32_MAX)
        file->position = pos + 1;
    if (pos < 0 || pos >= file->size)
        return 0xFF;
    return file->data[pos];
}

// The result leaves out skipped whitespace: "  12.5" returns 4 but moves 6. Without a number the
// whitespace stays consumed.
int32_t MemFile_ReadReal(SMemFile* file, double* out)
{
    *out = 0.0;
    if (file->position < 0)
        return 0;
    while (file->position < file->size && IsSpace(file->data[file->position]))
        ++file->position;
    if (file->position >= file->size)
        return 0;
    const char* first = reinterpret_cast<const char*>(file->data) + file->position;
    const char* last = reinterpret_cast<const char*>(file->data) + file->size;
    size_t used = ParseReal(first, last, out);
    file->position += static_cast<int32_t>(used);
    return static_cast<int32_t>(used);
}

// Returns bytes, not items as fread does: 3 items of 4 with 10 bytes left copy 10, including a
// partial item.
size_t MemFile_Read(void* dest, size_t itemSize, size_t itemCount, SMemFile* file)
{
    if (file->position < 0 || file->position >= file->size)
        return 0;
    size_t left = static_cast<size_t>(file->size - file->position);
    size_t n = 0;
    // A product that overflows is treated as a request for everything left.
    if (__builtin_mul_overflow(itemSize, itemCount, &n) || n > left)
        n = left;
    if (n > 0)
        std::memcpy(dest, file->data + file->position, n);
    file->position += static_cast<int32_t>(n);
    return n;
}
