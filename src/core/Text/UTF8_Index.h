// Character positions in long texts without walking them from the start at
// every call. A script that walks a text with string_char_at and tests
// string_length in its loop asks the same text the same questions over and
// over; the measures of the last few texts asked about (bytes, characters,
// the last position found, and for a text walked down or jumped about in,
// where every 32nd character starts) are kept per thread
// while their memory-manager block stays watched (core/Memory), and answered
// from there. Short texts, and texts that are not memory-manager blocks, are
// walked as before. The answers are the same as UTF8_Length and UTF8_Skip
// give for the same text.
#pragma once
#include <cstddef>
#include <cstdint>

// Characters in the text, as UTF8_Length counts them.
int32_t UTF8_IndexLength(const char* text);
// Bytes before the terminator, as strlen counts them.
size_t UTF8_IndexBytes(const char* text);
// The cursor after count characters, as UTF8_Skip finds it.
const char* UTF8_IndexSkip(const char* text, int64_t count, int64_t* skipped = nullptr);
