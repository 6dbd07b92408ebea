// The bytecode format shared by the CODE chunk and the generator: the
// instruction word, types, variable references, branches, the listing of
// instructions, and the debug records that map code offsets to source lines.
#pragma once
#include <cstdint>

class VMBuffer;
struct tagIConsole;

// ---- the instruction word: opcode 24-31, t2 20-23, t1 16-19, immediate 0-15 ----
constexpr uint32_t VM_OPCODE_OPERAND = 0x40;  // an extra operand follows, sized by t1
constexpr uint32_t VM_OPCODE_BRANCH = 0xA0;   // both bits: 24-bit word offset, no types
constexpr uint32_t VM_OPCODE_ONE_TYPE = 0x80;

inline uint32_t VM_Opcode(uint32_t word) { return word >> 24; }
inline uint32_t VM_Type1(uint32_t word) { return (word >> 16) & 0xF; }
inline uint32_t VM_Type2(uint32_t word) { return (word >> 20) & 0xF; }
inline int32_t VM_Immediate(uint32_t word) { return static_cast<int16_t>(word & 0xFFFF); }
constexpr bool VM_IsBranch(uint32_t opcode) { return (opcode & VM_OPCODE_BRANCH) == VM_OPCODE_BRANCH; }
// Signed 24-bit offset in words from the branch's own first byte.
inline int32_t VM_BranchOffset(uint32_t word) { return static_cast<int32_t>(word << 8) >> 8; }

// Types.
constexpr uint32_t VM_TYPE_DOUBLE = 0;  // .d
constexpr uint32_t VM_TYPE_FLOAT = 1;   // .f (reserved; never generated)
constexpr uint32_t VM_TYPE_INT = 2;     // .i
constexpr uint32_t VM_TYPE_LONG = 3;    // .l
constexpr uint32_t VM_TYPE_BOOL = 4;    // .b
constexpr uint32_t VM_TYPE_VALUE = 5;   // .v
constexpr uint32_t VM_TYPE_STRING = 6;  // .s
constexpr uint32_t VM_TYPE_IMMEDIATE = 15;  // .e

// Opcodes.
constexpr uint32_t VM_CONV = 3;
constexpr uint32_t VM_MUL = 4;
constexpr uint32_t VM_DIV = 5;
constexpr uint32_t VM_REM = 6;
constexpr uint32_t VM_MOD = 7;
constexpr uint32_t VM_ADD = 8;
constexpr uint32_t VM_SUB = 9;
constexpr uint32_t VM_AND = 10;
constexpr uint32_t VM_OR = 11;
constexpr uint32_t VM_XOR = 12;
constexpr uint32_t VM_NEG = 13;
constexpr uint32_t VM_NOT = 14;
constexpr uint32_t VM_SHL = 15;
constexpr uint32_t VM_SHR = 16;
constexpr uint32_t VM_SLT = 17;
constexpr uint32_t VM_SLE = 18;
constexpr uint32_t VM_SEQ = 19;
constexpr uint32_t VM_SNE = 20;
constexpr uint32_t VM_SGE = 21;
constexpr uint32_t VM_SGT = 22;
constexpr uint32_t VM_POP = 65;
constexpr uint32_t VM_DUP = 130;
constexpr uint32_t VM_RET = 157;
constexpr uint32_t VM_EXIT = 158;
constexpr uint32_t VM_POPZ = 159;
constexpr uint32_t VM_B = 183;
constexpr uint32_t VM_BT = 184;
constexpr uint32_t VM_BF = 185;
constexpr uint32_t VM_PUSHENV = 187;
constexpr uint32_t VM_POPENV = 188;
constexpr uint32_t VM_PUSH = 192;
constexpr uint32_t VM_CALL = 218;
constexpr uint32_t VM_BREAK = 255;

// popenv with this in bits 16-23 leaves the with-block at once (after a break).
constexpr uint32_t VM_POPENV_LEAVE = 0xF0;

// ---- variable references (the operand of push.v and pop) ----
constexpr uint32_t VM_REF_ID_MASK = 0x1FFFFFFF;
constexpr uint32_t VM_REF_CONSTANT_INSTANCE = 1u << 29;  // instance in the immediate
constexpr uint32_t VM_REF_INSTANCE_ID = 1u << 30;        // ... plus 100000
constexpr uint32_t VM_REF_NO_INDEX = 1u << 31;

// Size of the extra operand by t1: 8 for .d and .l, 4 for .f .i .b .v .s, else 0.
int32_t VM_OperandSize(uint32_t type);
// The mnemonic, "unknown" for codes outside the set.
const char* VM_OpcodeName(uint32_t opcode);
// ".d" and the like, by the low 4 bits; empty for codes without one.
const char* VM_TypeSuffix(uint32_t type);
// Bytes of the instruction at offset (word and operand).
int32_t VM_InstructionSize(const uint8_t* code, int32_t offset);
// Bytes of an instruction whose first word is word. Branch forms hold their
// offset in the word; break (255) is one of them.
inline int32_t VM_WordInstructionSize(uint32_t word)
{
    uint32_t opcode = VM_Opcode(word);
    return ((opcode & VM_OPCODE_OPERAND) && !VM_IsBranch(opcode)) ? 4 + VM_OperandSize(VM_Type1(word)) : 4;
}

// The texts that .s operands index (the code object's table for generated
// code, the STRG strings for the CODE chunk).
struct SVMTexts
{
    const char* const* texts = nullptr;
    int32_t count = 0;
};
// One line of the instruction trace; returns the offset of the next
// instruction. Texts, when given, name the .s operands.
int32_t VM_PrintInstruction(const uint8_t* code, int32_t offset, tagIConsole* console, const SVMTexts* texts = nullptr);
void VM_PrintBuffer(const VMBuffer* code, tagIConsole* console, const SVMTexts* texts = nullptr);

// ---- debug information: 8-byte records {code offset, source position} ----
struct SVMDebugInfo
{
    int32_t codeOffset;
    int32_t sourcePosition;
};
// The last record whose code offset is not above offset; null when none.
const SVMDebugInfo* VM_FindDebugInfo(const VMBuffer* debug, int32_t offset);
// The source line of the record (from 1), following "#line " directives;
// -1 without a record. fileName, when given, receives a malloc'd copy of the
// directive's first word (or stays untouched).
int32_t VM_SourceLine(const SVMDebugInfo* record, const char* text, char** fileName = nullptr);
// The text of that line in a shared 256-byte buffer (the next call overwrites it).
const char* VM_SourceLineText(const SVMDebugInfo* record, const char* text);
