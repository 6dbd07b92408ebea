/*
 * Keeps a table of named values and turns the text of a constant definition into a real or a
 * string. Definitions are trimmed, checked and appended, and a value text may name a resource or
 * an earlier constant, so finders and earlier entries must be in place first. Name searches run
 * from the newest entry back, so a later duplicate hides the earlier one without replacing it.
 * Resolve asks the resource finders before the table and matches table names by exact case, while
 * Lookup ignores ASCII case and sees the table alone. Freeing the table leaves the finders
 * registered.
 */
#include "script/Constant/Code_Constant.h"

#include <charconv>
#include <cstring>
#include <string>

#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Text/TextUtil.h"
#include "core/Value/SValue.h"
#include "script/Script/Script_Main.h"

namespace
{
// The run's constants: the built-in ones, then the game's.
struct SConstantTable
{
    // Parallel to values: entry i of both arrays belongs to the same constant, and both have room
    // for capacity entries.
    char** names = nullptr;
    SValue* values = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // The free function works on the global table and not on this object, so the type fits that
    // one instance.
    void Reset() { Code_Constant_Free(); }
};
TLayerState<SConstantTable> g_Constants(EStateLayer::Script, "constants");

// Scripts belong to this layer; the other kinds are registered from above
// at start-up, so the finders outlive every run.
static_assert(static_cast<int>(EConstantResource::Script) == 8 && static_cast<int>(EConstantResource::Count) == 10);
struct SConstantFinders
{
    // The position in this list is the resource kind, and also the order in which Resolve asks the
    // finders.
    ConstantFindProc find[static_cast<int>(EConstantResource::Count)] = {
        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, Script_Find, nullptr};
};
SConstantFinders g_ConstantFinders;

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(const char* a, const char* b)
{
    // Stops at the first difference or at the end of a, so it cannot run past a shorter b. The
    // final comparison then tells "ab" from "abc".
    while (*a && AsciiLower(*a) == AsciiLower(*b))
        ++a, ++b;
    return AsciiLower(*a) == AsciiLower(*b);
}

bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Bytes whose signed value is 32 or less go at both ends (control
// characters, the blank and every byte of 0x80 and above).
std::string Trim(const char* text)
{
    auto cut = [](char c) { return static_cast<signed char>(c) <= 32; };
    const char* begin = text;
    const char* end = text + std::strlen(text);
    // The begin < end test lets a text made up wholly of cut bytes end as an empty string.
    while (begin < end && cut(*begin))
        ++begin;
    while (end > begin && cut(end[-1]))
        --end;
    return std::string(begin, end);
}

// A whole-text number in the C format, independent of the process locale:
// optional sign, digits with one optional point, optional exponent, or "$"
// followed by hex digits.
bool ParseNumber(const std::string& s, double* out)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    if (i < s.size() && s[i] == '$')
    {
        ++i;
        // A "$" with no digits is not a number.
        if (i == s.size())
            return false;
        double v = 0;
        for (; i < s.size(); ++i)
        {
            char c = AsciiLower(s[i]);
            int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
            if (d < 0)
                return false;
            // Adds up in a double, so long hex text does not wrap around, though digits beyond its
            // precision are rounded. For $1F the steps are 1, then 1*16+15 = 31.
            v = v * 16 + d;
        }
        *out = negative ? -v : v;
        return true;
    }
    size_t digitsStart = i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i, ++digits;
    if (i < s.size() && s[i] == '.')
    {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i, ++digits;
    }
    // Digits on either side of the point are enough: ".5" and "5." pass, "." does not.
    if (digits == 0)
        return false;
    size_t mantissaEnd = i;
    long exponent = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E'))
    {
        ++i;
        bool expNegative = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        {
            // Stops adding digits once the exponent has reached 100000, so it stays below 1000000
            // and cannot overflow however many digits follow.
            if (exponent < 100000)
                exponent = exponent * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0)
            return false;
        if (expNegative)
            exponent = -exponent;
    }
    // Anything left over, as in 12abc, means the text is not a number.
    if (i != s.size())
        return false;
    // The text is rebuilt without its sign, since from_chars rejects a leading plus. "-1.5E+3"
    // becomes "1.5e3", and the minus is applied to the result.
    std::string text = s.substr(digitsStart, mantissaEnd - digitsStart) + "e" + std::to_string(exponent);
    double v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // An out-of-range number such as 1e999 fails here, and Define then goes on to treat it as a
    // name or plain text.
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    *out = negative ? -v : v;
    return true;
}

// Makes sure there is a free slot at index count. Capacity goes 0, 512, 1024 and doubles from
// there.
void Grow()
{
    if (g_Constants.count < g_Constants.capacity)
        return;
    int32_t capacity = g_Constants.capacity == 0 ? 512 : g_Constants.capacity * 2;
    g_Constants.names = static_cast<char**>(MEM_REALLOC(g_Constants.names, sizeof(char*) * capacity));
    // The block may move, so pointers handed out by Lookup or Value do not survive a later Add.
    g_Constants.values = static_cast<SValue*>(MEM_REALLOC(g_Constants.values, sizeof(SValue) * capacity));
    for (int32_t i = g_Constants.capacity; i < capacity; ++i)
    {
        g_Constants.names[i] = nullptr;
        g_Constants.values[i] = SValue_MakeReal(0);
    }
    g_Constants.capacity = capacity;
}

int32_t FindExact(const char* name)
{
    for (int32_t i = g_Constants.count - 1; i >= 0; --i)
        if (std::strcmp(g_Constants.names[i], name) == 0)
            return i;
    return -1;
}
}  // namespace

// Does not look for duplicates. The value must not point into the table itself, because Grow may
// move the table before the value is read.
void Code_Constant_Add(const char* name, const SValue* value)
{
    Grow();
    g_Constants.names[g_Constants.count] = MEM_STRDUP(name ? name : "");
    g_Constants.values[g_Constants.count] = SValue_MakeReal(0);
    SValue_Copy(&g_Constants.values[g_Constants.count], value);
    ++g_Constants.count;
}

void Code_Constant_AddReal(const char* name, double value)
{
    SValue v = SValue_MakeReal(value);
    Code_Constant_Add(name, &v);
}

// Allows ASCII letters, digits and underscores, with no digit in front. It does not trim; Define
// does that first.
bool Code_Constant_IsValidName(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return false;
    if (!IsLetter(name[0]) && name[0] != '_')
        return false;
    for (const char* p = name + 1; *p; ++p)
        if (!IsLetter(*p) && !(*p >= '0' && *p <= '9') && *p != '_')
            return false;
    return true;
}

// Readings are tried in order: empty, number, quoted text, known name, plain text. A number
// therefore wins over a name, and an unknown word becomes a string of itself.
bool Code_Constant_Define(const char* name, const char* valueText)
{
    std::string trimmed = Trim(name ? name : "");
    if (!Code_Constant_IsValidName(trimmed.c_str()))
    {
        std::string message = "Constant name " + trimmed + "  is not valid.";
        ShowMessage(message.c_str());
        return false;
    }

    SValue value = SValue_MakeReal(0);
    std::string text = Trim(valueText ? valueText : "");
    double number = 0;
    if (text.empty())
    {
        // no value: real 0
    }
    else if (ParseNumber(text, &number))
    {
        value.real = number;
    }
    else if (text.size() >= 2 && (text[0] == '"' || text[0] == '\'') && text.back() == text[0])
    {
        value = SValue_MakeString(text.substr(1, text.size() - 2).c_str());
    }
    else if (!Code_Constant_Resolve(text.c_str(), &value))
    {
        value = SValue_MakeString(text.c_str());
    }
    Code_Constant_Add(trimmed.c_str(), &value);
    SValue_Free(&value);
    return true;
}

// Order matters, as a value may name an earlier entry. The first bad name stops the loop, and the
// constants added before it stay in the table.
bool Code_Constant_Prepare(int32_t count, char* const* names, char* const* values)
{
    for (int32_t i = 0; i < count; ++i)
        if (!Code_Constant_Define(names[i], values[i]))
            return false;
    return true;
}

// A null finder switches its kind off, and a kind outside the enum range is ignored.
void Code_Constant_SetFinder(EConstantResource kind, ConstantFindProc find)
{
    int i = static_cast<int>(kind);
    if (i >= 0 && i < static_cast<int>(EConstantResource::Count))
        g_ConstantFinders.find[i] = find;
}

int32_t Code_Constant_FindResource(EConstantResource kind, const char* name)
{
    int i = static_cast<int>(kind);
    if (name == nullptr || i < 0 || i >= static_cast<int>(EConstantResource::Count))
        return -1;
    ConstantFindProc find = g_ConstantFinders.find[i];
    return find ? find(name) : -1;
}

bool Code_Constant_Resolve(const char* name, SValue* out)
{
    *out = SValue_MakeReal(0);
    if (name == nullptr)
        return false;
    // Finders come first, so a resource hides a constant of the same name. Index 0 is a valid
    // find; negative means not found.
    for (ConstantFindProc find : g_ConstantFinders.find)
    {
        int32_t index = find ? find(name) : -1;
        if (index >= 0)
        {
            out->real = index;
            return true;
        }
    }
    int32_t i = FindExact(name);
    if (i < 0)
        return false;
    // The out value was overwritten at the top without being freed, so it must not own a string on
    // entry.
    SValue_Copy(out, &g_Constants.values[i]);
    return true;
}

// The result points into the table and is valid until the next Add or Free.
const SValue* Code_Constant_Lookup(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (int32_t i = g_Constants.count - 1; i >= 0; --i)
        if (EqualsNoCase(g_Constants.names[i], name))
            return &g_Constants.values[i];
    return nullptr;
}

void Code_Constant_Free()
{
    for (int32_t i = 0; i < g_Constants.count; ++i)
    {
        MEM_FREE(g_Constants.names[i]);
        SValue_Free(&g_Constants.values[i]);
    }
    MEM_FREE(g_Constants.names);
    MEM_FREE(g_Constants.values);
    // Back to the starting state, so the next Add allocates again from 512 slots.
    g_Constants.names = nullptr;
    g_Constants.values = nullptr;
    g_Constants.count = 0;
    g_Constants.capacity = 0;
}

int32_t Code_Constant_Count()
{
    return g_Constants.count;
}

const char* Code_Constant_Name(int32_t index)
{
    // Indexes follow the order of adding, and hidden duplicates are listed too.
    return (index >= 0 && index < g_Constants.count) ? g_Constants.names[index] : nullptr;
}

const SValue* Code_Constant_Value(int32_t index)
{
    return (index >= 0 && index < g_Constants.count) ? &g_Constants.values[index] : nullptr;
}
