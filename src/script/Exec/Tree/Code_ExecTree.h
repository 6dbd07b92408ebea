// The tree interpreter: walks the parse tree of code compiled from text.
// Every walker takes the run's context, a node and the value it writes
// into, and answers a result code.
#pragma once
#include <cstdint>

#include "script/Exec/Code_Execute.h"

// Result codes.
constexpr int32_t EXEC_NORMAL = 0;
constexpr int32_t EXEC_ERROR = -1;  // recorded as a compile error of the code
constexpr int32_t EXEC_EXIT = -2;   // exit or return: the program stops
constexpr int32_t EXEC_BREAK = -3;
constexpr int32_t EXEC_CONTINUE = -4;

// Array elements: [i, j] is element i * 32000 + j.
constexpr int32_t EXEC_ARRAY_STRIDE = 32000;

int32_t Code_Exec_Block(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Statement(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Assign(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Repeat(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_If(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_While(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Do(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_For(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Switch(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_With(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_GlobalVar(SCodeExecContext* context, SCodeNode* node, SValue* result);

int32_t Code_Exec_Call(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Variable(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Unary(SCodeExecContext* context, SCodeNode* node, SValue* result);
int32_t Code_Exec_Binary(SCodeExecContext* context, SCodeNode* node, SValue* result);

// The instance code, variable id and element of a variable node; a variable
// without index is the whole value (-1).
int32_t Code_Exec_VariableRef(SCodeExecContext* context, SCodeNode* node, int32_t* instance, int32_t* id,
                              int32_t* index);
// Reads a variable by the interpreter's rules (a missing variable fails
// unless the game lets unset variables read as 0, which sets *unset);
// records the error.
int32_t Code_Exec_ReadVariable(SCodeExecContext* context, SCodeNode* node, int32_t instance, int32_t id,
                               int32_t index, SValue* result, bool* unset);
// Runs the statement with self = instance and other = the previous self.
int32_t Code_Exec_WithBody(SCodeExecContext* context, CInstance* instance, SCodeNode* statement, SValue* result);

// False once the run has used up its share of the native stack: the
// "Stack overflow..." box is shown and the error recorded.
bool Code_Exec_StackLeft(SCodeExecContext* context, const SCodeNode* node);

// Records the error at the node and answers EXEC_ERROR.
int32_t Code_Exec_Fail(SCodeExecContext* context, const SCodeNode* node, const char* message);
