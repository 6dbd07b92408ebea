// Base64 with the standard alphabet and "=" padding.
#pragma once
#include <cstddef>
#include <string>

std::string Base64_Encode(const void* bytes, size_t length);
// Characters outside the alphabet are skipped; decoding stops at the first
// "=". A trailing group of one character gives no byte.
std::string Base64_Decode(const char* text);
// The value of one alphabet character, or -1.
int Base64_Digit(char c);
