// The INI scanner over arbitrary bytes: parse, look up, change, serialise,
// and parse the serialised text again.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/Ini/IniFile.h"
#include "core/Memory/MemoryManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Documents are NUL-terminated texts; stop at the first NUL as a script would.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));

    IniFile ini;
    ini.OpenString(text.c_str());
    for (IniSection* s = ini.Sections(); s != nullptr; s = s->next)
        for (IniKey* k = s->keys; k != nullptr; k = k->next)
        {
            (void)ini.ReadInt(s->name, k->name, 0);
            (void)ini.ReadString(s->name, k->name, "");
        }
    if (IniSection* first = ini.Sections())
    {
        std::string name = first->name;
        ini.WriteString(name.c_str(), "fuzz", "value");
        if (first->keys != nullptr)
        {
            std::string key = first->keys->name;
            ini.DeleteKey(name.c_str(), key.c_str());
        }
        ini.DeleteSection(name.c_str());
    }
    ini.WriteString("SYSTEM_COMMAND", "INI_FILE_FLUSH", "NOW");  // unnamed: no file
    char* out = ini.Flush();

    IniFile again;
    again.OpenString(out);
    char* out2 = again.Flush();
    MEM_FREE(out2);
    MEM_FREE(out);
    return 0;
}
