// The one entry through which the engine runs TQL code for an instance: the
// native compiled function, bytecode on the VM, or under "-oldexec" the
// parse tree on the tree interpreter.
#pragma once
#include <cstdint>

#include "core/Variable/CVariableList.h"

class CCode;
class CInstance;
class CVariableList;
struct SValue;
struct SCodeNode;
class VMBuffer;

// The tree interpreter's context for one run.
struct SCodeExecContext
{
    CInstance* self;
    CInstance* other;
    CVariableList* locals;  // made at the first local write, deleted when the run ends
    CCode* code;
};

// 1 when the code ran (or had nothing to run), 0 when the tree interpreter
// failed (the error is the recorded compile error). result receives the
// value of an expression or a "return" and is left alone otherwise.
uint8_t Code_Execute(CInstance* self, CInstance* other, CCode* code, SValue* result);
// The own variables of the instance the failing code runs for, for the
// runtime-error report: the innermost tree run's self, the instance of a
// tree failure being reported, else the running VM code's self.
CVariableList* Code_Exec_ErrorSelfVariables();
// Reports a failure as a non-fatal runtime error and goes on.
uint8_t Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, SValue* result);
// On failure result becomes the text "ERROR".
uint8_t Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, SValue* result);
// An entry of the array a walk goes through: the instance, and the link
// that is the walk's own.
struct SExecSlot
{
    void* link;
    CInstance* instance;
};
// Entries readable past the array's end (empty ones), which the taker
// fetches ahead.
constexpr int32_t EXEC_SLOTS_AHEAD = 12;
// Nearer on, that instance's lines have come: its variable outside the list's
// own lines is fetched from there.
constexpr int32_t EXEC_SLOTS_NEAR = 5;
// The instances one code runs for in turn, each as self and other (an
// event's pass over an object's instances): next gives the next one, or
// null when there is none left.
struct SExecEach
{
    CInstance* (*next)(SExecEach* each);
    // A variable of the instance's own list the code reads, or -1, set
    // before the first next: the walk may fetch it ahead.
    int32_t selfVariable = -1;
    // Where the instance keeps its own list when that lies inside it (0:
    // nowhere), for the runner to find the lines of the variables the code
    // reads; the lines from variablesFrom to variablesTo (byte offsets in
    // the instance, a line's start and the end of the last) are then
    // fetched ahead with the instance (the runner sets them before the
    // first next; none while they are equal).
    uint16_t storeAt = 0;
    uint16_t variablesFrom = 0, variablesTo = 0;
    // The lines from variablesFrom to variablesTo, counted once.
    uint16_t variableLines = 0;
    // Where the instance keeps the pointer to its list, and the place in it
    // the code's variable stood last (the runner's guess; null while that
    // lies inside the list): a place past the variables inside the list lies
    // in a block elsewhere, fetched ahead from the list of an instance nearer
    // on.
    uint16_t listAt = 0;
    const int32_t* selfPlace = nullptr;
    // variableLines or selfPlace set: a take fetches more than the slot
    // ahead (one look for the walks that fetch nothing else).
    bool fetchesMore = false;
    // The array the walk is in, where the instances are taken without a
    // call while the word at watch keeps the value seen (whatever could
    // make an instance not due, or end the walk, moves it): slots[at] is
    // taken when it is due, that is when the eight bytes at dueAt, masked
    // with dueMask, are due (its kind, no flag set) and the stamp at stampAt
    // is not past pass; anything else is next's to decide. link: that of
    // the entry after the one taken last. at == end: none to take.
    const SExecSlot* slots = nullptr;
    int32_t at = 0, end = 0;
    const uint64_t* watch = nullptr;
    uint64_t seen = 0;
    uint64_t pass = 0;
    void* link = nullptr;
    uint64_t dueMask = 0, due = 0;
    uint16_t dueAt = 0, stampAt = 0;
};
// The node at the code's place in the list of the instance (and the line
// after it, where the variables made next mostly lie), fetched ahead.
void Code_FetchPlace(const SExecEach* each, const CInstance* instance);
// The walk's next instance, or null when there is none left. unchanged:
// the caller knows that nothing since the last take could have moved the
// watched word (only code that called out to nothing ran: it makes, ends,
// moves and deactivates no instance), so that look is left out.
template <bool unchanged = false>
inline CInstance* Code_NextOfEach(SExecEach* each)
{
    if (each->at < each->end && (unchanged || *each->watch == each->seen))
    {
        const SExecSlot* slot = each->slots + each->at;
        const char* ahead = reinterpret_cast<const char*>(slot[EXEC_SLOTS_AHEAD].instance);
        __builtin_prefetch(ahead);
        if (each->fetchesMore)
        {
            // Mostly a line or two: tested in turn, no loop kept going.
            if (const uint32_t lines = each->variableLines; lines != 0 && ahead != nullptr)
            {
                const char* line = ahead + each->variablesFrom;
                __builtin_prefetch(line);
                if (lines > 1)
                {
                    __builtin_prefetch(line + 64);
                    for (uint32_t k = 2; k < lines; ++k)
                        __builtin_prefetch(line + 64 * k);
                }
            }
            if (each->selfPlace != nullptr && *each->selfPlace >= CVariableList::INLINE_NODES)
                Code_FetchPlace(each, slot[EXEC_SLOTS_NEAR].instance);
        }
        if (CInstance* instance = slot->instance)
        {
            const char* bytes = reinterpret_cast<const char*>(instance);
            uint64_t word;
            int64_t stamp;
            __builtin_memcpy(&word, bytes + each->dueAt, sizeof word);
            __builtin_memcpy(&stamp, bytes + each->stampAt, sizeof stamp);
            if ((word & each->dueMask) == each->due && static_cast<uint64_t>(stamp) <= each->pass)
            {
                ++each->at;
                each->link = slot[1].link;
                return instance;
            }
        }
    }
    return each->next(each);
}
// Runs the code for every instance the walk gives, as Code_ExecuteReport
// would for each in turn (the result left alone). Bytecode runs them all in
// one VM run that takes the next instance where the last one's run ended.
void Code_ExecuteEach(CCode* code, SExecEach* each);
// True while a tree run that overflowed unwinds: the "Stack overflow..."
// box was its report, and callers add nothing to the error.
bool Code_Exec_Overflowed();

// What the tree interpreter's with statements need of the running game; the
// runtime installs it. Without it there are no instances to walk. A walk
// reads the next entry before it visits one; a visitor returns false to stop.
using ExecVisitProc = bool (*)(CInstance* instance, void* user);
// Instances, rooms and objects are the world's, above script.
struct SExecHost
{
    // Neither marked for deletion nor deactivated (the flags of the world's instance).
    bool (*usable)(CInstance* instance) = nullptr;
    // The running room's active list, in list order (rooms are the world's).
    void (*forEachActive)(ExecVisitProc visit, void* user) = nullptr;
    // The instance with that id (the world's id table); null when none.
    CInstance* (*findById)(int32_t id) = nullptr;
    // The object's instances and those of its descendants, in list order (objects are the world's).
    void (*forEachOfObject)(int32_t objectIndex, ExecVisitProc visit, void* user) = nullptr;
};
SExecHost& Code_Exec_Host();

// Native stack a tree run and the runs it starts may use before it ends
// with "Stack overflow...".
constexpr long CODE_EXEC_STACK_BUDGET = 4L * 1024 * 1024;
// Code runs on the VM (the default) or, when the runner's command line asks
// for it, on the tree interpreter.
void Code_SetExecuteThroughVM(bool throughVM);
bool Code_ExecuteThroughVM();

// Deletes the context's local variables when the run made them.
void Code_Exec_FreeLocals(SCodeExecContext* context);

// ---- engines behind the entry (built by the VM and the tree interpreter) ----
void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* code, SValue* result, VMBuffer* debug,
             const char* source);
// VM_Exec for every instance of the walk in turn, with no result.
void VM_ExecEach(const char* name, VMBuffer* code, VMBuffer* debug, const char* source, SExecEach* each);
// Result codes: 0 normal, -1 error (recorded), -2 exit/return, -3 break, -4 continue.
int32_t Code_Exec_Program(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, SValue* result);
// True while the debugger evaluates an expression: errors then only raise
// the error flag instead of ending the process.
bool VM_IsEvaluating();
