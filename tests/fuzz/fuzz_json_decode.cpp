// json_decode over arbitrary text: a map or -1, never a crash; what it made
// encodes again, and every structure it made goes away.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "builtins/Function_FileBodies.h"
#include "core/DataStructures/DS_Tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    SValue arg = SValue_MakeString(text.c_str());
    SValue result = SValue_MakeReal(0);
    F_JsonDecode(&result, nullptr, nullptr, 1, &arg);
    if (result.real != -1 && !DS_MapTable.IsValid(static_cast<int32_t>(result.real)))
        std::abort();
    SValue encoded = SValue_MakeReal(0);
    F_JsonEncode(&encoded, nullptr, nullptr, 1, &result);
    SValue_Free(&encoded);
    SValue_Free(&result);
    SValue_Free(&arg);
    DS_DestroyAllTables();
    return 0;
}
