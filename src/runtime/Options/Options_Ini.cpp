#include "runtime/Options/Options_Ini.h"

#include <cstdint>
#include <cstdio>

#include "core/Console/Console.h"
#include "runtime/Runner/Runner_Main.h"

namespace
{
// Decimal like the INI reader's integers: blanks, a sign, digits; 0 when
// there are none; clamped to 32 bits.
int32_t IniInt(const std::string& value)
{
    size_t i = 0;
    while (i < value.size() && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+'))
        ++i;
    int64_t n = 0;
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
        if (n <= INT32_MAX)
            n = n * 10 + (value[i] - '0');
    if (negative)
        n = -n;
    return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

bool Blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && Blank(s[a]))
        ++a;
    while (b > a && Blank(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

// Platform hook of the orientation keys: fixed landscape here.
void SetOrientations(int32_t, int32_t, int32_t, int32_t) {}
}  // namespace

OptionsIniSection Options_ParseIniSection(const std::string& text, const std::string& section)
{
    OptionsIniSection keys;
    bool inside = false, seen = false;
    size_t pos = 0;
    while (pos <= text.size())
    {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '[')
        {
            size_t close = line.find(']');
            std::string name = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            if (inside)
                seen = true;
            inside = !seen && close != std::string::npos && name == section;
            continue;
        }
        size_t eq = line.find('=');
        if (!inside || eq == std::string::npos)
            continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = line.substr(eq + 1);
        size_t comment = value.find_first_of("#;");
        if (comment != std::string::npos)
            value.erase(comment);
        keys.emplace(key, Trim(value));  // the first key of a name wins
    }
    return keys;
}

void LoadOptionsIni(const OptionsIniSection& defaults)
{
    auto readInt = [&](const char* key, int32_t fallback) {
        auto it = defaults.find(key);
        return it == defaults.end() ? fallback : IniInt(it->second);
    };
    SetOrientations(readInt("OrientLandscape", 1), readInt("OrientLandscapeFlipped", 1),
                    readInt("OrientPortrait", 1), readInt("OrientPortraitFlipped", 1));
    auto debug = defaults.find("Debug");
    if (debug != defaults.end())
    {
        g_Runner.debugMode = IniInt(debug->second) != 0;
        if (g_Runner.debugMode)
            g_Runner.debugOverlayFlags = 2;  // frame-rate display on
    }
    auto trace = defaults.find("Trace");
    if (trace != defaults.end())
        g_Runner.trace = IniInt(trace->second) != 0;
}

void Options_ReadIniFile(const char* path)
{
    std::string text;
    if (FILE* f = std::fopen(path, "rb"))
    {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    DebugConsole->Output("%s\n", text.c_str());
    LoadOptionsIni(Options_ParseIniSection(text, "DEFAULT"));
}
