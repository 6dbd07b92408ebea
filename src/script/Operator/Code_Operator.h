// The one- and two-operand operators of TQL on values, shared by constant
// folding and the tree interpreter. The left operand receives the result; a
// misuse is recorded as a compile error of the code at the position and the
// operator returns false, leaving the operand as it was.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CCode;

// Operator codes (the lexer's token codes).
constexpr int32_t OP_ASSIGN_EQUAL = 101;  // "=" used as equality
constexpr int32_t OP_AND = 201;
constexpr int32_t OP_OR = 202;
constexpr int32_t OP_NOT = 203;
constexpr int32_t OP_LESS = 204;
constexpr int32_t OP_LESS_EQUAL = 205;
constexpr int32_t OP_EQUAL = 206;
constexpr int32_t OP_NOT_EQUAL = 207;
constexpr int32_t OP_GREATER_EQUAL = 208;
constexpr int32_t OP_GREATER = 209;
constexpr int32_t OP_PLUS = 210;
constexpr int32_t OP_MINUS = 211;
constexpr int32_t OP_TIMES = 212;
constexpr int32_t OP_DIVIDE = 213;
constexpr int32_t OP_DIV = 214;
constexpr int32_t OP_MOD = 215;
constexpr int32_t OP_XOR = 216;
constexpr int32_t OP_BIT_OR = 217;
constexpr int32_t OP_BIT_AND = 218;
constexpr int32_t OP_BIT_XOR = 219;
constexpr int32_t OP_BIT_NOT = 220;
constexpr int32_t OP_SHIFT_LEFT = 221;
constexpr int32_t OP_SHIFT_RIGHT = 222;

bool Code_Operator_Unary(CCode* code, int32_t position, int32_t op, SValue* value);
bool Code_Operator_Binary(CCode* code, int32_t position, int32_t op, SValue* left, const SValue* right);
// True for the comparison operators (=, ==, !=, <, <=, >=, >).
bool Code_Operator_IsComparison(int32_t op);

// Where misuses go; the default records a compile error of the code object.
// Tests and tools may take them instead. Returns the previous sink.
using OperatorErrorProc = void (*)(CCode* code, int32_t position, const char* message);
OperatorErrorProc Code_Operator_SetErrorSink(OperatorErrorProc proc);
