// The contract between the game's natively compiled code and the engine:
// the two call signatures, the native code table, the variable and function
// name tables, the slot arrays, built-in calls by index, "with" blocks, two
// text helpers and the fatal error exit.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CInstance;

// A native event or piece of code.
using CompiledEventProc = void (*)(CInstance* self, CInstance* other);
// A native script; returns the result pointer it was given. args holds argc
// pointers to argument values the callee only reads.
using CompiledScriptProc = SValue* (*)(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);

// One entry of the native code table, one per code index. Events carry a
// CompiledEventProc, scripts a CompiledScriptProc.
struct SCompiledCodeEntry
{
    const char* name;
    void* function;

    CompiledEventProc Event() const { return reinterpret_cast<CompiledEventProc>(function); }
    CompiledScriptProc Script() const { return reinterpret_cast<CompiledScriptProc>(function); }
};

// One record of a name table: compiled code reads the id at every use.
struct SCompiledNameRef
{
    const char* name;
    int32_t id;
};

// Everything the compiled game code delivers to the engine.
struct SCompiledGameCode
{
    const SCompiledCodeEntry* entries;  // one per code index
    int32_t entryCount;
    SCompiledNameRef** variableNames;   // null-terminated
    SCompiledNameRef** functionNames;   // null-terminated
    int32_t globalSlotCount;
    int32_t instanceSlotCount;
};

// The game registers its code before the game data is loaded; null removes it.
// With a table registered the native-code flag is set.
void Compiled_SetGameCode(const SCompiledGameCode* game);
const SCompiledGameCode* Compiled_GetGameCode();
int32_t Compiled_InstanceSlotCount();  // 0 without compiled code
int32_t Compiled_GlobalSlotCount();

// The global slot array: allocated zeroed once (start of the main chunk
// pass), never reallocated. Null until then.
SValue* Compiled_GlobalSlots();
void Compiled_AllocGlobalSlots();
void Compiled_FreeGlobalSlots();

// End of the main chunk pass: every variable record gets its variable id and
// every function record its function id. A function name that resolves to
// nothing shows the "Error on load" report and returns false; the caller
// stops the load, so no compiled call goes through index -1.
bool Compiled_ResolveNames();

// Calls built-in function table entry `index` with copies of the arguments.
SValue* Compiled_CallBuiltin(int32_t index, CInstance* self, CInstance* other, SValue* result, int32_t argc,
                             SValue** args);

// The state of one running "with" block, held by the calling native code.
struct SWithIterator
{
    CInstance* savedSelf;
    CInstance* savedOther;
    CInstance** targets;  // memory-manager block beginning with a null entry, or null
    CInstance** cursor;   // moves backwards through targets
};

// The live instances a "with" on all (-3), an instance id or an object (with
// its descendants and the instances changing to it this pass) visits, in
// list order: fills a memory-manager block that begins with a null entry
// and returns their number (0: none and no block). The instance lists
// install it; until then such a target names no instance.
using WithGatherProc = int32_t (*)(int32_t target, CInstance*** block);
void Compiled_SetWithGather(WithGatherProc gather);
// Whether the world has installed its gather (the start-up check asks).
bool Compiled_HasWithGather();

// Number of targets (run the body when above 0), 0 for none, -1 for a code
// that cannot be a target. Changes the caller's self and other.
int32_t Compiled_WithBegin(SWithIterator* it, CInstance** self, CInstance** other, int32_t target);
// 1 when self was set to the next target, 0 at the end.
uint8_t Compiled_WithNext(SWithIterator* it, CInstance** self);
// Releases the targets and restores self and other; always called last.
void Compiled_WithEnd(SWithIterator* it, CInstance** self, CInstance** other);

// New memory-manager copies; null stays null.
char* VM_StrDup(const char* text);
// a followed by b; a copy of the other when one is null; null when both are.
char* VM_StrConcat(const char* a, const char* b);

// The fatal runtime error of compiled code: reports and ends the process
// with exit code -1, unless the debugger is evaluating an expression, in
// which case it raises the error flag and returns.
void Compiled_Error(const char* format, ...) __attribute__((format(printf, 1, 2)));
// v * n as a fresh real; a v that is not a real is an error of the compiled code.
void SValue_MulInt(SValue* result, const SValue* v, int32_t n);
