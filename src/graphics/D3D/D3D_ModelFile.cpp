// The model text file: "100", the command count, then one line per command
// (the kind and ten slots), every line ending in CR LF, numbers in the C
// locale whatever the process locale is.
#include <charconv>
#include <cstring>
#include <string>

#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Stream/CStream.h"
#include "graphics/D3D/D3D_Model.h"

namespace
{
constexpr int32_t kVersion = 100;

// " %10.4f" in the C locale.
void AppendSlot(std::string* out, double value)
{
    char digits[400];
    auto r = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 4);
    size_t n = r.ec == std::errc() ? static_cast<size_t>(r.ptr - digits) : 0;
    out->push_back(' ');
    if (n < 10)
        out->append(10 - n, ' ');
    out->append(digits, n);
}

// The next line: breaks and NUL bytes before it are skipped; it ends at CR,
// LF, NUL or the end of the data. False when no line is left.
bool Model_ReadLine(const char* data, size_t size, size_t* at, std::string* line)
{
    size_t i = *at;
    while (i < size && (data[i] == '\r' || data[i] == '\n' || data[i] == '\0'))
        ++i;
    if (i >= size)
    {
        *at = i;
        return false;
    }
    size_t start = i;
    while (i < size && data[i] != '\r' && data[i] != '\n' && data[i] != '\0')
        ++i;
    line->assign(data + start, i - start);
    *at = i;
    return true;
}

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%d" without the C library's locale or its overflow: out-of-range values saturate.
// Spaces, then an optional sign.
const char* SignedStart(const char* s, const char* end, bool* negative)
{
    while (s < end && IsSpace(*s))
        ++s;
    *negative = false;
    if (s < end && (*s == '+' || *s == '-'))
        *negative = *s++ == '-';
    return s;
}

bool ScanInt(const char** p, const char* end, int32_t* out)
{
    bool negative;
    const char* s = SignedStart(*p, end, &negative);
    if (s >= end || *s < '0' || *s > '9')
        return false;
    int64_t v = 0;
    for (; s < end && *s >= '0' && *s <= '9'; ++s)
        if (v <= INT32_MAX)
            v = v * 10 + (*s - '0');
    v = negative ? -v : v;
    *out = static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v);
    *p = s;
    return true;
}

// "%f" in the C locale.
bool ScanFloat(const char** p, const char* end, float* out)
{
    bool negative;
    const char* s = SignedStart(*p, end, &negative);
    if (s < end && (*s == '+' || *s == '-'))
        return false;
    float v = 0;
    auto r = std::from_chars(s, end, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a float: as strtof, infinity or zero.
        double d = 0;
        auto rd = std::from_chars(s, end, d, std::chars_format::general);
        v = static_cast<float>(d);
        r.ptr = rd.ptr;
    }
    else if (r.ec != std::errc())
        return false;
    *out = negative ? -v : v;
    *p = r.ptr;
    return true;
}

// One command line: "%d %f %f %f %f %f %f %f %f %f %f"; what does not parse
// stays 0.
void ParseCommand(const std::string& line, C3DModel* model)
{
    const char* p = line.data();
    const char* end = p + line.size();
    int32_t kind = 0;
    float values[10] = {};
    if (ScanInt(&p, end, &kind))
        for (float& v : values)
            if (!ScanFloat(&p, end, &v))
                break;
    UModelSlot slots[10] = {};
    for (int32_t i = 0; i < 10; ++i)
    {
        if (Model_IsIntegerSlot(kind, i + 1))
            slots[i].i = Real_ToInt32(values[i]);
        else
            slots[i].f = values[i];
    }
    model->AddCommand(kind, slots);
}
}  // namespace

size_t C3DModel::Write(char** text) const
{
    std::string out = std::to_string(kVersion) + "\r\n" + std::to_string(count) + "\r\n";
    for (int32_t k = 0; k < count; ++k)
    {
        const SModelCommand& c = *commands[k];
        out += std::to_string(c.kind);
        for (int32_t i = 0; i < 10; ++i)
            AppendSlot(&out, Model_IsIntegerSlot(c.kind, i + 1) ? static_cast<double>(c.slots[i].i)
                                                                 : static_cast<double>(c.slots[i].f));
        out += "\r\n";
    }
    *text = static_cast<char*>(MEM_ALLOC_NOCLEAR(out.size() + 1));
    std::memcpy(*text, out.c_str(), out.size() + 1);
    return out.size();
}

bool C3DModel::Save(const char* path) const
{
    if (!path || !*path)
        return false;
    char* text = nullptr;
    size_t size = Write(&text);
    bool ok = LoadSave_WriteSaveFile(path, text, size);
    MEM_FREE(text);
    return ok;
}

bool C3DModel::Parse(const char* data, size_t size)
{
    Clear();
    size_t at = 0;
    std::string line;
    if (!data || !Model_ReadLine(data, size, &at, &line) || line != "100")
        return false;
    int32_t announced = 0;
    if (Model_ReadLine(data, size, &at, &line))
    {
        const char* p = line.c_str();
        if (!ScanInt(&p, p + line.size(), &announced))
            announced = 0;
    }
    // Commands come from the lines present, never from the announced count alone.
    for (int32_t k = 0; k < announced && Model_ReadLine(data, size, &at, &line); ++k)
        ParseCommand(line, this);
    return true;
}

bool C3DModel::Load(const char* path)
{
    Clear();
    if (!path || !*path)
        return false;
    CStream stream;
    stream.LoadFile(path, 0);
    int32_t size = stream.GetSize();
    if (size <= 0 || !stream.GetBuffer())
        return false;
    return Parse(reinterpret_cast<const char*>(stream.GetBuffer()), static_cast<size_t>(size));
}
