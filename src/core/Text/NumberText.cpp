/*
 * Formats and parses numbers under one shared "C" locale object. Formatting swaps the calling
 * thread's locale around vsnprintf, while parsing hands the locale object straight to strtod_l and
 * leaves the thread's setting alone. The whole-text parser builds on Text_StrToD; the prefix
 * reader first scans for the plain decimal form and converts only that.
 */
#include "core/Text/NumberText.h"

#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace
{
locale_t CLocale()
{
    // Made once and kept for the life of the process.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches the calling thread to the "C" locale for one call.
struct ScopedCLocale
{
    // uselocale returns the setting it replaces, which may be the marker for the global locale;
    // putting it back lets the thread follow the process locale again.
    locale_t previous;
    ScopedCLocale() : previous(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(previous); }
};
}  // namespace

int Text_Format(char* buffer, size_t size, const char* format, ...)
{
    ScopedCLocale scope;
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

double Text_StrToD(const char* text, char** end)
{
    if (text == nullptr)
    {
        if (end)
            *end = nullptr;
        return 0.0;
    }
    return strtod_l(text, end, CLocale());
}

double Text_ReadDecimal(const char* text, const char** end)
{
    if (end)
        *end = text;
    if (text == nullptr)
        return 0.0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    // Set by digits on either side of the point, so "5." and ".5" are numbers while "." alone is
    // not.
    bool digits = false;
    while (digit(*p))
        ++p, digits = true;
    if (*p == '.')
        for (++p; digit(*p); ++p)
            digits = true;
    if (!digits)
        return 0.0;
    if (*p == 'e' || *p == 'E')
    {
        // q looks ahead so that an exponent without digits stays unread: "12e+x" gives 12 with
        // *end at the "e".
        const char* q = p + 1;
        if (*q == '+' || *q == '-')
            ++q;
        if (digit(*q))
        {
            while (digit(*q))
                ++q;
            p = q;
        }
    }
    // Only the accepted characters reach strtod, which rounds them exactly.
    std::string number(start, p);
    if (end)
        *end = p;
    return strtod_l(number.c_str(), nullptr, CLocale());
}

bool Text_ParseReal(const char* text, double* out)
{
    *out = 0.0;
    if (text == nullptr)
        return false;
    char* end = nullptr;
    double v = Text_StrToD(text, &end);
    // An end still at the start means nothing was converted, as with "abc"; the returned 0 alone
    // could not tell that from "0".
    if (end == text)
        return false;
    while (*end == ' ' || (*end >= '\t' && *end <= '\r'))
        ++end;
    if (*end != '\0')
        return false;
    *out = v;
    return true;
}

int Text_FormatFixed(char* buffer, size_t size, double value, int decimals)
{
    return Text_Format(buffer, size, "%.*f", decimals, value);
}
