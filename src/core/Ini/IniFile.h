// One INI document in memory: sections of key/value texts, read once from
// a file (the save area when the file is there, else the program folder) or
// from a text, changed in memory and written back to the save area on Flush.
//
// The scanner has its own rules that stored files depend on: "#" and ";"
// start comments anywhere blanks are skipped, a key name runs to the next
// "=" across lines, a value on the line after its "=" drops the key, and
// sections and keys are kept most recent first, so a flushed file lists
// them in reverse.
#pragma once
#include <cstdint>

struct IniKey
{
    IniKey* next;
    char* name;
    char* value;
};

struct IniSection
{
    IniSection* next;
    IniKey* keys;  // most recently added first
    char* name;
};

class IniFile
{
public:
    IniFile();
    // Reads and parses the named file; an empty named document when it is
    // in neither place. With log set, the file's text goes to the debug console.
    IniFile(const char* fileName, bool log);
    ~IniFile();  // does not flush
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    void OpenFile(const char* fileName, bool log);
    bool OpenString(const char* text);

    IniSection* FindSection(const char* section) const;
    IniKey* FindKey(const char* section, const char* key) const;
    int32_t ReadInt(const char* section, const char* key, int32_t def) const;
    // The stored value stays owned by the document, valid until the key changes.
    const char* ReadString(const char* section, const char* key, const char* def) const;
    // Section "SYSTEM_COMMAND", key "INI_FILE_FLUSH", value "NOW" flushes.
    bool WriteString(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The serialised document as a new memory-manager text the caller frees;
    // a changed, named document is also written to the save area. *written
    // (when given) is false when that write failed.
    char* Flush(bool* written = nullptr);

    const char* FileName() const { return m_pFileName; }
    IniSection* Sections() const { return m_pSections; }
    bool Changed() const { return m_Changed != 0; }

private:
    static bool IsBlank(char c);
    void SkipBlanks();
    IniSection* ParseSection();
    IniKey* ParseKey();
    bool Parse();
    void FreeAll();

    char* m_pFileName = nullptr;
    int32_t m_Size = 0;
    IniSection* m_pSections = nullptr;
    int32_t m_Pos = 0;
    char* m_pText = nullptr;
    int32_t m_Lines = 0;
    uint8_t m_Changed = 0;
};
