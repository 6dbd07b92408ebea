/*
 * Turns INI text into linked lists of sections and keys, answers lookups and edits on them, and
 * serialises them again. OpenFile and OpenString clear the old document and hand over to Parse,
 * which loads the text if none is set yet and drives ParseSection and ParseKey across it. These
 * scanners share the position, line count and text held in members, which mean something only
 * while Parse runs. Lookups walk the lists from the head, and edits raise m_Changed, which Flush
 * needs before it writes a named document to the save area.
 */
#include "core/Ini/IniFile.h"

#include <climits>
#include <cstring>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"

namespace
{
// The extra byte keeps the requested size above zero, so an empty range still gives a valid empty
// text that strcmp and strlen can take.
char* CopyRange(const char* s, size_t n)
{
    char* out = static_cast<char*>(MEM_ALLOC(n + 1));
    if (n > 0)
        std::memcpy(out, s, n);
    out[n] = '\0';
    return out;
}

char* CopyText(const char* s)
{
    return CopyRange(s, std::strlen(s));
}

bool IsLineEnd(char c)
{
    return c == '\r' || c == '\n';
}

// The save area first, else the program folder.
char* ReadIniText(const char* fileName, int32_t* size)
{
    void* block = nullptr;
    if (LoadSave_SaveFileExists(fileName))
        block = LoadSave_ReadSaveFile(fileName, size);
    else
        block = LoadSave_ReadBundleFile(fileName, size);
    return static_cast<char*>(block);
}
}  // namespace

IniFile::IniFile() = default;

IniFile::IniFile(const char* fileName, bool log)
{
    OpenFile(fileName, log);
}

IniFile::~IniFile()
{
    FreeAll();
    MEM_FREE(m_pFileName);
    m_pFileName = nullptr;
}

// Leaves m_pFileName and m_Changed alone. A document refilled by OpenString therefore keeps the
// name of the file opened before, and a later Flush after a change writes there.
void IniFile::FreeAll()
{
    for (IniSection* s = m_pSections; s != nullptr;)
    {
        for (IniKey* k = s->keys; k != nullptr;)
        {
            IniKey* nextKey = k->next;
            MEM_FREE(k->name);
            MEM_FREE(k->value);
            delete k;
            k = nextKey;
        }
        IniSection* nextSection = s->next;
        MEM_FREE(s->name);
        delete s;
        s = nextSection;
    }
    m_pSections = nullptr;
    MEM_FREE(m_pText);
    m_pText = nullptr;
    m_Size = 0;
    m_Pos = 0;
    m_Lines = 0;
}

void IniFile::OpenFile(const char* fileName, bool log)
{
    FreeAll();
    MEM_FREE(m_pFileName);
    m_pFileName = fileName != nullptr ? CopyText(fileName) : nullptr;
    m_Changed = 0;
    if (m_pFileName == nullptr)
        return;
    // The text read for the log is kept in m_pText, so Parse uses it instead of reading the file a
    // second time. If the read gives null, Parse tries again itself.
    if (log)
    {
        int32_t size = 0;
        char* raw = ReadIniText(m_pFileName, &size);
        if (raw != nullptr)
        {
            // The file need not end in a NUL; the log line needs one.
            char* text = CopyRange(raw, static_cast<size_t>(size));
            DebugConsole->Output("%s file contents: %s\n", m_pFileName, text);
            MEM_FREE(text);
            m_pText = raw;
            m_Size = size;
        }
    }
    Parse();
}

bool IniFile::OpenString(const char* text)
{
    FreeAll();
    m_Changed = 0;
    if (text == nullptr)
        return false;
    size_t n = std::strlen(text);
    // Positions and sizes are int32_t, so a longer text could not be indexed.
    if (n > static_cast<size_t>(INT32_MAX))
        return false;
    m_pText = CopyRange(text, n);
    m_Size = static_cast<int32_t>(n);
    return Parse();
}

// The comment starters count as blanks so that SkipBlanks stops on them and skips the comment.
// ParseKey trims names with the same test, so "a#=1" is stored under "a".
bool IniFile::IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';';
}

// A comment adds one to m_Lines and takes its line end with it, "\r\n" included, so that line is
// not counted twice. The count goes up even when the comment ends the text without a line end.
void IniFile::SkipBlanks()
{
    while (m_Pos < m_Size && IsBlank(m_pText[m_Pos]))
    {
        char c = m_pText[m_Pos];
        if (c == '#' || c == ';')
        {
            while (m_Pos < m_Size && !IsLineEnd(m_pText[m_Pos]))
                ++m_Pos;
            ++m_Lines;
            if (m_Pos < m_Size && m_pText[m_Pos] == '\r')
                ++m_Pos;
            if (m_Pos < m_Size && m_pText[m_Pos] == '\n')
                ++m_Pos;
        }
        else
        {
            if (c == '\n')
                ++m_Lines;
            ++m_Pos;
        }
    }
}

// Whatever stands before the next "[" is passed over. The name is everything up to "]", with its
// spaces untrimmed. Without a closing "]" the position goes to the end of the text, which also
// ends the loop in Parse.
IniSection* IniFile::ParseSection()
{
    SkipBlanks();
    while (m_Pos < m_Size && m_pText[m_Pos] != '[')
        ++m_Pos;
    if (m_Pos >= m_Size)
        return nullptr;
    int32_t start = m_Pos + 1;
    int32_t end = start;
    while (end < m_Size && m_pText[end] != ']')
        ++end;
    if (end >= m_Size)
    {
        m_Pos = m_Size;
        return nullptr;
    }
    auto* section = new IniSection{nullptr, nullptr, CopyRange(m_pText + start, static_cast<size_t>(end - start))};
    m_Pos = end + 1;
    return section;
}

// Null means the end, a "[" at the position, no further "=", or a dropped key. In each case the
// position is at the end, on a "[" for Parse to handle, or past the "=", so the loop in Parse
// cannot stall.
IniKey* IniFile::ParseKey()
{
    SkipBlanks();
    if (m_Pos >= m_Size || m_pText[m_Pos] == '[')
        return nullptr;
    int32_t start = m_Pos;
    int32_t eq = start;
    // Neither line ends nor "[" stop this search: "foo", then "[b]", then "x=1" on three lines
    // become one key whose name holds all three lines up to the "=".
    while (eq < m_Size && m_pText[eq] != '=')
        ++eq;
    if (eq >= m_Size)
    {
        m_Pos = m_Size;
        return nullptr;
    }
    int32_t nameEnd = eq;
    while (nameEnd > start && IsBlank(m_pText[nameEnd - 1]))
        --nameEnd;

    m_Pos = eq + 1;
    // SkipBlanks raises the count for a comment as well as for a line end, so "k= ; note" drops
    // the key too. With "a=" on one line and "b=2" on the next, only b is stored, as the position
    // is then at its name. A "k=" that ends the text gives an empty value.
    int32_t lines = m_Lines;
    SkipBlanks();
    if (m_Lines != lines)
        return nullptr;  // the value is not on the line of its "="

    int32_t valueStart = m_Pos;
    int32_t valueEnd = m_Pos;
    // Inside quotes "#" and ";" are plain characters. The value ends at the same quote character
    // or at the line end, and what follows the closing quote on that line is ignored.
    if (m_Pos < m_Size && (m_pText[m_Pos] == '"' || m_pText[m_Pos] == '\''))
    {
        char quote = m_pText[m_Pos];
        valueStart = ++m_Pos;
        while (m_Pos < m_Size && m_pText[m_Pos] != quote && !IsLineEnd(m_pText[m_Pos]))
            ++m_Pos;
        valueEnd = m_Pos;
        if (m_Pos < m_Size && m_pText[m_Pos] == quote)
        {
            ++m_Pos;
            while (m_Pos < m_Size && !IsLineEnd(m_pText[m_Pos]))
                ++m_Pos;
        }
    }
    else
    {
        while (m_Pos < m_Size && m_pText[m_Pos] != '#' && m_pText[m_Pos] != ';' && !IsLineEnd(m_pText[m_Pos]))
            ++m_Pos;
        valueEnd = m_Pos;
    }
    // Applies to quoted values as well: spaces before the closing quote are lost, while those
    // after the opening quote stay.
    while (valueEnd > valueStart && (m_pText[valueEnd - 1] == ' ' || m_pText[valueEnd - 1] == '\t'))
        --valueEnd;

    return new IniKey{nullptr, CopyRange(m_pText + start, static_cast<size_t>(nameEnd - start)),
                      CopyRange(m_pText + valueStart, static_cast<size_t>(valueEnd - valueStart))};
}

// False only when there is no text to scan. A text without a single section still gives true and
// an empty document.
bool IniFile::Parse()
{
    if (m_pText == nullptr)
    {
        if (m_pFileName == nullptr)
            return false;
        m_pText = ReadIniText(m_pFileName, &m_Size);
        if (m_pText == nullptr)
        {
            m_Size = 0;
            return false;
        }
    }
    m_Pos = 0;
    m_Lines = 0;
    // Steps over a UTF-8 byte order mark. SkipBlanks would stop on it, and a "[" inside a comment
    // on the first line would then be taken for a section.
    if (m_Size >= 3 && static_cast<unsigned char>(m_pText[0]) == 0xEF &&
        static_cast<unsigned char>(m_pText[1]) == 0xBB && static_cast<unsigned char>(m_pText[2]) == 0xBF)
        m_Pos = 3;

    // Keys before the first section belong to none and are not stored.
    IniSection* current = ParseSection();
    if (current != nullptr)
    {
        current->next = m_pSections;
        m_pSections = current;
        while (m_Pos < m_Size)
        {
            if (IniKey* key = ParseKey())
            {
                // Adding at the head makes the last of several equal keys the one FindKey meets
                // first. Sections work the same way, and equal names are not merged.
                key->next = current->keys;
                current->keys = key;
            }
            else if (m_Pos < m_Size && m_pText[m_Pos] == '[')
            {
                IniSection* section = ParseSection();
                if (section == nullptr)
                    break;
                section->next = m_pSections;
                m_pSections = section;
                current = section;
            }
        }
    }
    // Names and values are copies, so nothing points into the source text any more.
    MEM_FREE(m_pText);
    m_pText = nullptr;
    return true;
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (section == nullptr)
        return nullptr;
    for (IniSection* s = m_pSections; s != nullptr; s = s->next)
        if (std::strcmp(s->name, section) == 0)
            return s;
    return nullptr;
}

IniKey* IniFile::FindKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (s == nullptr || key == nullptr)
        return nullptr;
    for (IniKey* k = s->keys; k != nullptr; k = k->next)
        if (std::strcmp(k->name, key) == 0)
            return k;
    return nullptr;
}

// The default is for a missing key only: a value without leading digits gives 0, and "12abc" gives
// 12.
int32_t IniFile::ReadInt(const char* section, const char* key, int32_t def) const
{
    IniKey* k = FindKey(section, key);
    if (k == nullptr)
        return def;
    const char* p = k->value;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Saturates instead of overflowing on absurdly long digit runs.
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        n = n * 10 + (*p - '0');
        // The cap is one above INT32_MAX so that "-2147483648" survives the negation below. A
        // positive 2147483648 is brought down to 2147483647 afterwards.
        if (n > static_cast<int64_t>(INT32_MAX) + 1)
            n = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT32_MAX)
        n = INT32_MAX;
    return static_cast<int32_t>(n);
}

const char* IniFile::ReadString(const char* section, const char* key, const char* def) const
{
    IniKey* k = FindKey(section, key);
    return k != nullptr ? k->value : def;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set before any check, so the flush command finds the document changed and Flush writes it if
    // it has a name.
    m_Changed = 1;
    if (section != nullptr && std::strcmp(section, "SYSTEM_COMMAND") == 0)
    {
        if (key != nullptr && value != nullptr && std::strcmp(key, "INI_FILE_FLUSH") == 0 &&
            std::strcmp(value, "NOW") == 0)
            MEM_FREE(Flush());
        // Nothing under this section name is ever stored, whatever the key and value.
        return true;
    }
    if (section == nullptr || key == nullptr)
        return false;
    if (value == nullptr)
        value = "";
    if (IniKey* k = FindKey(section, key))
    {
        // Copied before the old value is freed, because value may be the very text ReadString
        // returned for this key.
        char* copy = CopyText(value);
        MEM_FREE(k->value);
        k->value = copy;
        return true;
    }
    IniSection* s = FindSection(section);
    if (s == nullptr)
    {
        s = new IniSection{m_pSections, nullptr, CopyText(section)};
        m_pSections = s;
    }
    s->keys = new IniKey{s->keys, CopyText(key), CopyText(value)};
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (s == nullptr || key == nullptr)
        return false;
    // Walking the links instead of the nodes lets the head be removed like any other entry. Only
    // the first match goes, so an older key of the same name becomes visible to FindKey.
    for (IniKey** link = &s->keys; *link != nullptr; link = &(*link)->next)
    {
        IniKey* k = *link;
        if (std::strcmp(k->name, key) == 0)
        {
            *link = k->next;
            MEM_FREE(k->name);
            MEM_FREE(k->value);
            delete k;
            m_Changed = 1;
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (section == nullptr)
        return false;
    for (IniSection** link = &m_pSections; *link != nullptr; link = &(*link)->next)
    {
        IniSection* s = *link;
        if (std::strcmp(s->name, section) == 0)
        {
            *link = s->next;
            // The section owns its keys, so they are freed before it.
            for (IniKey* k = s->keys; k != nullptr;)
            {
                IniKey* next = k->next;
                MEM_FREE(k->name);
                MEM_FREE(k->value);
                delete k;
                k = next;
            }
            MEM_FREE(s->name);
            delete s;
            m_Changed = 1;
            return true;
        }
    }
    return false;
}

char* IniFile::Flush(bool* written)
{
    if (written != nullptr)
        *written = true;
    size_t length = 0;
    for (IniSection* s = m_pSections; s != nullptr; s = s->next)
    {
        // The 4 is for the brackets and "\r\n", the 3 below for "=" and "\r\n". Section "a" with
        // b=10 needs 5 + 6 = 11 bytes. These sums must match the put calls further down, which
        // copy without checking the room left.
        length += std::strlen(s->name) + 4;
        for (IniKey* k = s->keys; k != nullptr; k = k->next)
            length += std::strlen(k->name) + std::strlen(k->value) + 3;
    }
    char* text = static_cast<char*>(MEM_ALLOC(length + 1));
    char* p = text;
    auto put = [&p](const char* s) {
        size_t n = std::strlen(s);
        std::memcpy(p, s, n);
        p += n;
    };
    for (IniSection* s = m_pSections; s != nullptr; s = s->next)
    {
        put("[");
        put(s->name);
        put("]\r\n");
        for (IniKey* k = s->keys; k != nullptr; k = k->next)
        {
            put(k->name);
            put("=");
            put(k->value);
            put("\r\n");
        }
    }
    *p = '\0';
    // An unchanged or nameless document is only serialised, and *written then stays true.
    if (m_Changed != 0 && m_pFileName != nullptr)
    {
        // The sandbox makes the folders, inside the save area only.
        bool ok = LoadSave_WriteSaveFile(m_pFileName, text, length);
        if (written != nullptr)
            *written = ok;
    }
    m_Changed = 0;
    return text;
}
