// The compiler over arbitrary bytes, compiled once as a program and once as
// an expression: no crash, no block left behind, every failure leaves one
// message whose position lies inside the text, and generated code steps
// cleanly with every branch on an instruction start. Code that compiles then
// runs on the VM, where errors only raise the flag and the message pump ends
// runs that loop for too long.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Memory/MemoryManager.h"
#include "core/Variable/Code_Variable.h"
#include "core/Console/Console.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "core/Variable/CVariableList.h"
#include "script/Constant/Code_Constant.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
void F_Nothing(SValue*, CInstance*, CInstance*, int32_t, SValue*) {}

int g_Pumps = 0;
void Pump()
{
    if (++g_Pumps > 16)
        VM_Error("fuzz: too many branches");
}
bool GetNothing(CInstance*, int32_t, SValue*)
{
    return true;
}

[[noreturn]] void Fail(const char* what, const std::string& text)
{
    std::fprintf(stderr, "fuzz_compile: %s\n--- text ---\n%s\n--- error ---\n%s\n", what, text.c_str(),
                 g_pCompileErrorText ? g_pCompileErrorText : "(none)");
    std::abort();
}

// The kept text names a position from 1 to the length of its line plus one.
void CheckError(const std::string& text, bool expression)
{
    if (!g_CompileErrorOccurred || g_pCompileErrorText == nullptr)
        Fail("a failed compile left no message", text);
    const char* kept = g_pCompileErrorText;
    const char* prefix = expression ? "Error in expression: " : "Error in code at line ";
    if (std::strncmp(kept, prefix, std::strlen(prefix)) != 0)
        Fail("the message has the wrong form", text);
    const char* at = nullptr;
    for (const char* p = kept; (p = std::strstr(p, "position ")) != nullptr; ++p)
        at = p;
    if (at == nullptr)
        Fail("the message has no position", text);
    long column = std::strtol(at + 9, nullptr, 10);
    long longest = 0;
    long current = 0;
    for (char c : text)
    {
        if (c == '\n')
        {
            longest = current > longest ? current : longest;
            current = 0;
        }
        else if (c != '\r')
            ++current;
    }
    longest = current > longest ? current : longest;
    if (column < 1 || column > longest + 1)
        Fail("the position lies outside the text", text);
    const char* message = std::strstr(at, ": ");
    if (message == nullptr || message[2] == 0)
        Fail("the message is empty", text);
}

void CheckCode(const VMBuffer* code, const std::string& text)
{
    if (code == nullptr)
        return;
    if (code->m_Size % 4 != 0)
        Fail("the code is not whole words", text);
    std::vector<bool> start(static_cast<size_t>(code->m_Size) + 1, false);
    int32_t at = 0;
    while (at < code->m_Size)
    {
        start[static_cast<size_t>(at)] = true;
        at += VM_InstructionSize(code->m_pData, at);
    }
    if (at != code->m_Size)
        Fail("an instruction runs past the end", text);
    start[static_cast<size_t>(at)] = true;
    for (at = 0; at < code->m_Size; at += VM_InstructionSize(code->m_pData, at))
    {
        uint32_t word;
        std::memcpy(&word, code->m_pData + at, 4);
        uint32_t opcode = VM_Opcode(word);
        if (!VM_IsBranch(opcode) || (opcode == VM_POPENV && ((word >> 16) & 0xFF) == VM_POPENV_LEAVE))
            continue;
        int64_t target = at + 4 * static_cast<int64_t>(VM_BranchOffset(word));
        if (target < 0 || target > code->m_Size || !start[static_cast<size_t>(target)])
            Fail("a branch misses an instruction start", text);
    }
    tagIConsole silent;
    SVMTexts texts;
    texts.texts = code->m_ppTexts;
    texts.count = code->m_TextCount;
    VM_PrintBuffer(code, &silent, &texts);
}

void CompileOnce(const std::string& text, bool expression)
{
    Code_Error_Reset();
    int64_t blocks = MemoryManager::BlocksInUse();
    int32_t names = Code_Variable_Count();
    {
        CCode code(text.c_str(), expression);
        bool ok = code.Compile(expression ? "watch" : "Script.fuzz");
        if (ok && g_CompileErrorOccurred)
            Fail("a compile that succeeded left an error", text);
        if (!ok)
            CheckError(text, expression);
        if (ok && expression && code.m_Kind == CODE_CONSTANT && code.m_Constant.str != code.m_Root.value.str)
            Fail("the constant is not the root's value", text);
        if (ok)
            CheckCode(code.m_pCode, text);
    }
    Code_Error_Reset();
    // New variable names stay in the name table, and globalvar declares
    // globals while generating; nothing else may stay.
    bool declares = text.find("globalvar") != std::string::npos;
    if (!declares && MemoryManager::BlocksInUse() - blocks != Code_Variable_Count() - names)
        Fail("blocks were left behind", text);
}
// Runs what the text compiles to, from an empty global state.
void RunOnce(const std::string& text, bool expression)
{
    Code_Error_Reset();
    CCode code(text.c_str(), expression);
    if (!code.Compile("Script.fuzz") || code.m_pCode == nullptr)
        return;
    if (CVariableList* globals = Variable_GlobalList())
        globals->Clear();
    g_Pumps = 0;
    SValue result = SValue_MakeReal(0);
    VM_Exec("fuzz", nullptr, nullptr, code.m_pCode, &result, code.m_pDebugInfo, code.m_pVMText);
    SValue_Free(&result);
    Code_Error_Reset();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_ErrorSilent = true;
    VM_Host().pumpMessages = Pump;
    VM_SetEvaluating(true);
    Variable_InitGlobals();
    Code_Constant_Init(false);
    const struct
    {
        const char* name;
        int32_t argc;
    } functions[] = {{"f", 0}, {"g", 1}, {"h", 2}, {"choose", -1}, {"abs", 1}, {"string", 1}};
    for (const auto& f : functions)
        Code_Function_Add(f.name, F_Nothing, f.argc);
    for (const char* v : {"x", "y", "id", "argument0", "argument", "instance_count"})
        Variable_BuiltIn_Add(v, GetNothing, nullptr);
    // The name table's first block exists before the first measured compile.
    Code_Variable_Add("fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Code is a NUL-terminated text: stop at the first NUL as a caller would.
    std::string text(reinterpret_cast<const char*>(data), size);
    text.resize(std::strlen(text.c_str()));
    CompileOnce(text, false);
    CompileOnce(text, true);
    RunOnce(text, false);
    RunOnce(text, true);
    return 0;
}
