/*
 * Formats in two passes: the first only measures, the second writes.
 */
#include "core/Text/TextFormat.h"

#include <cstdarg>
#include <cstdio>

std::string Text_Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // vsnprintf uses up the argument list it is given, so measuring works on a copy.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string s;
    if (n > 0)
    {
        s.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(s.data(), s.size(), format, args);
        s.resize(static_cast<size_t>(n));
    }
    va_end(args);
    return s;
}
