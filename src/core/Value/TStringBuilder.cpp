/*
 * Appends zero-terminated text to a single buffer that grows by half when short, and gives that
 * buffer back on request.
 */
#include "core/Value/TStringBuilder.h"

#include <cstring>

#include "core/Memory/MemoryManager.h"

void TStringBuilder::Append(const char* text)
{
    if (text == nullptr)
        return;
    int64_t textLength = static_cast<int64_t>(std::strlen(text));
    // One byte beyond the text and its zero must stay free, or the buffer grows.
    int64_t room = static_cast<int64_t>(capacity) - length - 1;
    if (room < textLength + 1)
    {
        // From empty, a text of 5 gets 9 bytes; adding 4 more finds room 3, below 5, and grows to
        // 13. If half again is too little, the size comes from the total length.
        int64_t grown = capacity == 0 ? (textLength + 1) * 3 / 2 : static_cast<int64_t>(capacity) * 3 / 2;
        int64_t wanted = (length + textLength + 1) * 3 / 2;
        if (grown - length - 1 < textLength + 1)
            grown = wanted;
        if (grown > INT32_MAX)
            Memory_OutOfMemory();
        char* fresh = static_cast<char*>(Code_Alloc(static_cast<size_t>(grown)));
        if (buffer)
            std::memcpy(fresh, buffer, static_cast<size_t>(capacity));
        Code_Free(buffer);
        buffer = fresh;
        capacity = static_cast<int32_t>(grown);
    }
    else
        MemoryManager::Room(buffer);  // written in place: what was measured of it goes
    std::memcpy(buffer + length, text, static_cast<size_t>(textLength) + 1);
    length += static_cast<int32_t>(textLength);
}

void TStringBuilder::Free()
{
    Code_Free(buffer);
    buffer = nullptr;
    capacity = 0;
    length = 0;
}
