// The VM over arbitrary bytes taken as code: every run ends, through an
// error or its end, without a crash or a block left behind. Errors only
// raise the flag (the evaluation mode), and the message pump ends runs that
// loop for too long.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
int g_Pumps = 0;
void Pump()
{
    if (++g_Pumps > 64)
        VM_Error("fuzz: too many branches");
}

const char* const kTexts[] = {"", "text", "12.5"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        VM_Host().pumpMessages = Pump;
        VM_SetEvaluating(true);
        Variable_InitGlobals();
    }
    if (size > 4096)
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    VMBuffer code(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    code.m_ppTexts = const_cast<const char**>(kTexts);
    code.m_TextCount = 3;
    g_Pumps = 0;
    SValue result = SValue_MakeReal(0);
    VM_Exec("fuzz", nullptr, nullptr, &code, &result, nullptr, nullptr);
    SValue_Free(&result);
    code.m_ppTexts = nullptr;
    Code_Error_Reset();
    return 0;
}
