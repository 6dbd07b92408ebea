// The VM over arbitrary bytes taken as code: every run ends, through an
// error or its end, without a crash or a block left behind. Errors only
// raise the flag (the evaluation mode), and the message pump ends runs that
// loop for too long. The first byte picks an instruction to break on; the
// code must run the same with the breakpoint as without.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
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
int g_Hits = 0;
void Pause()
{
    ++g_Hits;
}

// The run's result and whether it failed.
struct SOutcome
{
    bool failed;
    bool text;
    double real;
};

SOutcome RunOnce(VMBuffer* code)
{
    g_Pumps = 0;
    g_ErrorOccurred = false;
    if (CVariableList* globals = Variable_GlobalList())
        globals->Clear();  // each run starts from the same state
    SValue result = SValue_MakeReal(0);
    VM_Exec("fuzz", nullptr, nullptr, code, &result, nullptr, nullptr);
    SOutcome outcome{g_ErrorOccurred, SValue_IsString(&result), SValue_IsReal(&result) ? result.real : 0};
    SValue_Free(&result);
    Code_Error_Reset();
    return outcome;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = false;
    if (!ready)
    {
        ready = true;
        VM_Host().pumpMessages = Pump;
        VM_Host().pauseLoop = Pause;
        VM_InitBreakpoints();
        VM_SetEvaluating(true);
        Variable_InitGlobals();
    }
    if (size < 1 || size > 4096)
        return 0;
    int pick = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    const std::vector<uint8_t> original = bytes;
    VMBuffer code(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    code.m_ppTexts = const_cast<const char**>(kTexts);
    code.m_TextCount = 3;
    SOutcome plain = RunOnce(&code);

    // A breakpoint on the picked instruction start, when the code is sound.
    int32_t at = 0;
    if (VM_Verify(&code) < 0)
        for (int k = 0; k < pick && at < code.m_Size; ++k)
            at += VM_InstructionSize(code.m_pData, at);
    g_Hits = 0;
    if (at < code.m_Size && VM_SetBreakpoint(&code, at) >= 0)
    {
        SOutcome broken = RunOnce(&code);
        if (bytes != original)
            __builtin_trap();  // the game data's bytes were written
        // Runs cut short by the pump may stop at another place.
        if (!plain.failed && !broken.failed &&
            (plain.text != broken.text || (plain.real != broken.real && plain.real == plain.real)))
            __builtin_trap();
        VM_ClearBreakpoint(&code, at);
    }
    code.m_ppTexts = nullptr;
    return 0;
}
