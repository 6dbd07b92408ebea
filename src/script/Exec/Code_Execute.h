// The one entry through which the engine runs TQL code for an instance: the
// native compiled function, bytecode on the VM, or under "-oldexec" the
// parse tree on the tree interpreter.
#pragma once
#include <cstdint>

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
// Reports a failure as a non-fatal runtime error and goes on.
uint8_t Code_ExecuteReport(CInstance* self, CInstance* other, CCode* code, SValue* result);
// On failure result becomes the text "ERROR".
uint8_t Code_ExecuteOrError(CInstance* self, CInstance* other, CCode* code, SValue* result);

// Deletes the context's local variables when the run made them.
void Code_Exec_FreeLocals(SCodeExecContext* context);

// ---- engines behind the entry (built by the VM and the tree interpreter) ----
void VM_Exec(const char* name, CInstance* self, CInstance* other, VMBuffer* code, SValue* result, VMBuffer* debug,
             const char* source);
// Result codes: 0 normal, -1 error (recorded), -2 exit/return, -3 break, -4 continue.
int32_t Code_Exec_Program(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, SValue* result);
// True while the debugger evaluates an expression: errors then only raise
// the error flag instead of ending the process.
bool VM_IsEvaluating();
