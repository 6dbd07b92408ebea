// Names, sizes and the listing of bytecode instructions.
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/Function/Code_Function.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"

namespace
{
// Decodes instruction words into sizes and readable text. The high bits of the opcode decide the
// form: a branch, one type or two types, and whether an operand follows the word.
// VM_PrintInstruction builds one line from the offset, raw bytes, mnemonic, suffixes and operand,
// and VM_PrintBuffer feeds the offset it returns back in until the buffer ends. The functions that
// read a single instruction take no length, so their caller must make sure the whole instruction
// lies inside the buffer.
uint32_t ReadWord(const uint8_t* at)
{
    uint32_t word;
    // Copying puts no alignment demand on the address; the bytes are taken in the machine's own
    // order.
    std::memcpy(&word, at, 4);
    return word;
}

bool IsTwoType(uint32_t opcode)
{
    // Neither 0x80 nor 0x20 is set: conv (0x03) and pop (0x41) qualify, while push (0xC0) has 0x80
    // and carries one type.
    return (opcode & 0xA0) == 0;
}
bool IsOneType(uint32_t opcode)
{
    return (opcode & 0xA0) == 0x80;
}

void PadTo(std::string* line, size_t column)
{
    if (line->size() < column)
        line->append(column - line->size(), ' ');
}
}  // namespace

int32_t VM_OperandSize(uint32_t type)
{
    switch (type & 0xF)
    {
    case VM_TYPE_DOUBLE:
    case VM_TYPE_LONG:
        return 8;
    case VM_TYPE_FLOAT:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
    case VM_TYPE_VALUE:
    case VM_TYPE_STRING:
        return 4;
    // This includes .e, whose value sits in the instruction word itself, so push.e takes 4 bytes
    // where push.i takes 8.
    default:
        return 0;
    }
}

const char* VM_OpcodeName(uint32_t opcode)
{
    switch (opcode)
    {
    case VM_CONV: return "conv";
    case VM_MUL: return "mul";
    case VM_DIV: return "div";
    case VM_REM: return "rem";
    case VM_MOD: return "mod";
    case VM_ADD: return "add";
    case VM_SUB: return "sub";
    case VM_AND: return "and";
    case VM_OR: return "or";
    case VM_XOR: return "xor";
    case VM_NEG: return "neg";
    case VM_NOT: return "not";
    case VM_SHL: return "shl";
    case VM_SHR: return "shr";
    case VM_SLT: return "slt";
    case VM_SLE: return "sle";
    case VM_SEQ: return "seq";
    case VM_SNE: return "sne";
    case VM_SGE: return "sge";
    case VM_SGT: return "sgt";
    case VM_POP: return "pop";
    case VM_DUP: return "dup";
    case VM_RET: return "ret";
    case VM_EXIT: return "exit";
    case VM_POPZ: return "popz";
    case VM_B: return "b";
    case VM_BT: return "bt";
    case VM_BF: return "bf";
    case VM_PUSHENV: return "pushenv";
    case VM_POPENV: return "popenv";
    case VM_PUSH: return "push";
    case VM_CALL: return "call";
    case VM_BREAK: return "break";
    default: return "unknown";
    }
}

const char* VM_TypeSuffix(uint32_t type)
{
    static const char* const kSuffixes[16] = {".d", ".f", ".i", ".l", ".b", ".v", ".s", "", "", "", "", "", "", "", "", ".e"};
    return kSuffixes[type & 0xF];
}

int32_t VM_InstructionSize(const uint8_t* code, int32_t offset)
{
    return VM_WordInstructionSize(ReadWord(code + offset));
}

int32_t VM_PrintInstruction(const uint8_t* code, int32_t offset, tagIConsole* console, const SVMTexts* texts)
{
    uint32_t word = ReadWord(code + offset);
    uint32_t opcode = VM_Opcode(word);
    uint32_t t1 = VM_Type1(word);
    int32_t size = VM_InstructionSize(code, offset);
    bool operand = (opcode & VM_OPCODE_OPERAND) != 0 && !VM_IsBranch(opcode);

    char text[64];
    std::snprintf(text, sizeof text, "%08x : ", static_cast<uint32_t>(offset));
    std::string line = text;
    for (int32_t i = 0; i < size; ++i)
    {
        std::snprintf(text, sizeof text, "%02x", code[offset + i]);
        line += text;
    }
    // Eleven characters of offset and at most 24 hex digits (a 12-byte instruction) make 35, so a
    // blank is left before the mnemonic.
    PadTo(&line, 36);
    line += VM_OpcodeName(opcode);
    if (IsOneType(opcode))
        line += VM_TypeSuffix(t1);
    else if (IsTwoType(opcode))
    {
        // t1 is written first: t1 = 2 with t2 = 5 reads ".i.v".
        line += VM_TypeSuffix(t1);
        line += VM_TypeSuffix(VM_Type2(word));
    }
    PadTo(&line, 46);

    const uint8_t* at = code + offset + 4;
    if (operand)
    {
        switch (t1)
        {
        case VM_TYPE_DOUBLE:
        {
            double d;
            std::memcpy(&d, at, 8);
            std::snprintf(text, sizeof text, "%f", d);
            line += text;
            break;
        }
        case VM_TYPE_FLOAT:
        {
            float f;
            std::memcpy(&f, at, 4);
            std::snprintf(text, sizeof text, "%f", static_cast<double>(f));
            line += text;
            break;
        }
        case VM_TYPE_INT:
        {
            int32_t i = static_cast<int32_t>(ReadWord(at));
            // Only the integer of a call is looked up as a function; when no entry is found the
            // plain number is printed.
            const SBuiltinFunction* f = opcode == VM_CALL ? Code_Function_Entry(i) : nullptr;
            if (f)
                line += f->name;
            else
            {
                std::snprintf(text, sizeof text, "%d", i);
                line += text;
            }
            break;
        }
        case VM_TYPE_LONG:
        {
            int64_t l;
            std::memcpy(&l, at, 8);
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(l));
            line += text;
            break;
        }
        case VM_TYPE_BOOL:
            line += ReadWord(at) ? "true" : "false";
            break;
        case VM_TYPE_VALUE:
            line += "$";
            // The mask drops the flag bits 29 to 31, so 0x80000005 looks up the name of variable
            // 5.
            line += Code_Variable_GetName(static_cast<int32_t>(ReadWord(at) & VM_REF_ID_MASK));
            line += "$";
            break;
        case VM_TYPE_STRING:
        {
            int32_t index = static_cast<int32_t>(ReadWord(at));
            line += "\"";
            // With no table, an index out of range or a null entry, the index itself is shown, as
            // in "#7".
            if (texts && index >= 0 && index < texts->count && texts->texts[index])
                line += texts->texts[index];
            else
                line += "#" + std::to_string(index);
            line += "\"";
            break;
        }
        case VM_TYPE_IMMEDIATE:
            line += std::to_string(VM_Immediate(word));
            break;
        default:
            break;
        }
    }
    else if (VM_IsBranch(opcode))
    {
        // The branch counts in words from its own start: at 0x20 an offset of -2 gives 0x20 - 8 =
        // 0x18.
        std::snprintf(text, sizeof text, "0x%08x", static_cast<uint32_t>(offset + 4 * VM_BranchOffset(word)));
        line += text;
    }
    line += "\n";
    // The line may hold percent signs from a string operand, so it goes in as an argument and not
    // as the format.
    console->Output("%s", line.c_str());
    return offset + size;
}

void VM_PrintBuffer(const VMBuffer* code, tagIConsole* console, const SVMTexts* texts)
{
    if (code == nullptr || code->m_pData == nullptr)
        return;
    int32_t offset = 0;
    // The first test must come first: it makes sure a whole word is there before the size is read
    // from it. The second keeps the operand inside the buffer, so in 10 bytes holding a 4-byte and
    // then an 8-byte instruction, the listing ends at offset 4.
    while (offset + 4 <= code->m_Size && offset + VM_InstructionSize(code->m_pData, offset) <= code->m_Size)
        offset = VM_PrintInstruction(code->m_pData, offset, console, texts);
}
