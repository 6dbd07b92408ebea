/*
 * Turns a parse tree into bytecode by walking it once and writing 32-bit words as it goes.
 * Code_Compile_Generate drives it: Begin makes fresh buffers, Program or Expression walks the
 * root, and Finish hands the buffers over. Expression methods leave their result's type on
 * m_Types, which later steps read to choose conversions and type fields, so an unbalanced push or
 * pop gives wrong types in the words that follow. Nested constructs publish their labels through
 * m_pBreak and m_pContinue, and a branch emitted before its label is placed is patched once the
 * position is known.
 */
#include "script/CodeGen/CodeGen.h"

#include <cmath>
#include <cstring>
#include <deque>

#include "core/Memory/MemoryManager.h"
#include "script/Operator/Code_Operator.h"
#include "core/Variable/Code_Variable.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"

namespace
{
constexpr int32_t kTypeStackSize = 1024;

// Packs the opcode into bits 24 to 31, t2 into 20 to 23, t1 into 16 to 19 and the immediate into
// the low 16. The mask keeps a negative immediate out of the other fields: -1 becomes 0xFFFF.
uint32_t MakeWord(uint32_t opcode, uint32_t t1, uint32_t t2, int32_t immediate)
{
    return (opcode << 24) | ((t2 & 0xF) << 20) | ((t1 & 0xF) << 16) | (static_cast<uint32_t>(immediate) & 0xFFFF);
}

// Logical stack-slot sizes: .v 16, .d and .l 8, the others 4.
int32_t SlotSize(uint32_t type)
{
    switch (type)
    {
    case VM_TYPE_VALUE: return 16;
    case VM_TYPE_DOUBLE:
    case VM_TYPE_LONG: return 8;
    default: return 4;
    }
}

uint32_t BySize(uint32_t left, uint32_t right)
{
    return SlotSize(right) > SlotSize(left) ? right : left;
}

bool FitsImmediate(int64_t value)
{
    return value >= -32768 && value <= 32767;
}

// Restores the innermost break and continue labels when a construct ends.
class CLabelScope
{
public:
    // m_pOld takes the outer label before the body overwrites the slot. Scopes on the same slot
    // must end in reverse order of creation, as local variables do, or the wrong label is
    // restored.
    CLabelScope(SCodeLabel** slot, SCodeLabel* label) : m_pSlot(slot), m_pOld(*slot)
    {
        label->next = *slot;
        *slot = label;
    }
    ~CLabelScope() { *m_pSlot = m_pOld; }
    CLabelScope(const CLabelScope&) = delete;
    CLabelScope& operator=(const CLabelScope&) = delete;

private:
    SCodeLabel** m_pSlot;
    SCodeLabel* m_pOld;
};
}  // namespace

CCodeGen::CCodeGen()
{
    m_Types.reserve(kTypeStackSize);
}

CCodeGen::~CCodeGen()
{
    delete m_pCode;
    delete m_pDebug;
}

// Buffers from a run that did not reach Finish are deleted here, and types, labels and texts are
// reset, so one generator can serve several runs.
void CCodeGen::Begin(int32_t codeCapacity, int32_t debugCapacity)
{
    delete m_pCode;
    delete m_pDebug;
    m_pCode = new VMWriteBuffer(codeCapacity);
    m_pDebug = new VMWriteBuffer(debugCapacity);
    m_Types.clear();
    m_MaximumDepth = 0;
    m_pContinue = nullptr;
    m_pBreak = nullptr;
    m_Texts.clear();
}

void CCodeGen::Finish(VMBuffer** code, VMBuffer** debug)
{
    m_pCode->Finish();
    m_pDebug->Finish();
    if (!m_Texts.empty())
    {
        m_pCode->m_TextCount = static_cast<int32_t>(m_Texts.size());
        // Only the pointers are copied. The strings still belong to the constant nodes they came
        // from, so those nodes must outlive any use of this table.
        m_pCode->m_ppTexts = static_cast<const char**>(MEM_ALLOC(sizeof(const char*) * m_Texts.size()));
        std::memcpy(m_pCode->m_ppTexts, m_Texts.data(), sizeof(const char*) * m_Texts.size());
    }
    *code = m_pCode;
    *debug = m_pDebug;
    // The caller owns both buffers from here on; clearing the members keeps the destructor and the
    // next Begin from deleting them.
    m_pCode = nullptr;
    m_pDebug = nullptr;
}

// ---- emitting ----

int32_t CCodeGen::Here() const
{
    // A byte offset rather than a pointer, since the buffer may move as it grows while labels
    // still hold earlier positions.
    return m_pCode->Written();
}

void CCodeGen::Word(uint32_t word)
{
    m_pCode->EmitInt(static_cast<int32_t>(word));
}

void CCodeGen::Emit1(uint32_t opcode, uint32_t t1)
{
    Word(MakeWord(opcode, t1, 0, 0));
}

void CCodeGen::Emit2(uint32_t opcode, uint32_t t1, uint32_t t2)
{
    Word(MakeWord(opcode, t1, t2, 0));
}

// The operand's size follows t1: two words for .l, one for bool, .i, .v and strings, none for the
// rest. Doubles have EmitDouble, as the operand here is an integer.
void CCodeGen::EmitOperand2(uint32_t opcode, uint32_t t1, uint32_t t2, int64_t operand, int32_t immediate)
{
    Word(MakeWord(opcode, t1, t2, immediate));
    switch (t1)
    {
    case VM_TYPE_LONG:
        m_pCode->EmitInt64(operand);
        break;
    case VM_TYPE_BOOL:
        m_pCode->EmitBool(operand != 0);
        break;
    case VM_TYPE_INT:
    case VM_TYPE_VALUE:
    case VM_TYPE_STRING:
        m_pCode->EmitInt(static_cast<int32_t>(static_cast<uint32_t>(operand)));
        break;
    default:
        break;
    }
}

void CCodeGen::EmitOperand(uint32_t opcode, uint32_t type, int64_t operand, int32_t immediate)
{
    EmitOperand2(opcode, type, 0, operand, immediate);
}

void CCodeGen::EmitDouble(uint32_t opcode, double value)
{
    Word(MakeWord(opcode, VM_TYPE_DOUBLE, 0, 0));
    m_pCode->EmitDouble(value);
}

// Distances are in words, counted from the branch word itself: a branch at byte 20 to a target at
// byte 8 gets (8 - 20) / 4 = -3, stored as 0xFFFFFD. For an unplaced label the branch's own offset
// is queued and PlaceLabel fills in the distance.
void CCodeGen::EmitBranch(uint32_t opcode, SCodeLabel* label, uint32_t extra)
{
    int32_t here = Here();
    int32_t offset = 0;
    if (label->placed)
        offset = (label->target - here) / 4;
    else
        label->pending.push_back(here);
    Word((opcode << 24) | ((static_cast<uint32_t>(offset) | extra) & 0xFFFFFF));
}

// Fixes the label at the current position and patches each queued branch, keeping its opcode byte.
// A branch at byte 8 to a target at byte 24 gets (24 - 8) / 4 = 4. Branches emitted later find
// placed set and work out their distance at once.
void CCodeGen::PlaceLabel(SCodeLabel* label)
{
    label->target = Here();
    label->placed = true;
    for (int32_t at : label->pending)
    {
        uint32_t word;
        std::memcpy(&word, m_pCode->m_pData + at, 4);
        word = (word & 0xFF000000u) | (static_cast<uint32_t>((label->target - at) / 4) & 0xFFFFFF);
        std::memcpy(m_pCode->m_pData + at, &word, 4);
    }
    label->pending.clear();
}

// ---- the type stack ----

void CCodeGen::PushType(uint32_t type)
{
    // The maximum counts entries, whatever their slot size, and PopType does not lower it.
    m_Types.push_back(type);
    if (static_cast<int32_t>(m_Types.size()) > m_MaximumDepth)
        m_MaximumDepth = static_cast<int32_t>(m_Types.size());
}

uint32_t CCodeGen::PopType()
{
    if (m_Types.empty())
        return VM_TYPE_IMMEDIATE;
    uint32_t type = m_Types.back();
    m_Types.pop_back();
    return type;
}

uint32_t CCodeGen::TopType() const
{
    return m_Types.empty() ? VM_TYPE_IMMEDIATE : m_Types.back();
}

// Emits nothing when the top already has the wanted type. The source type goes into t1 and the
// target into t2.
void CCodeGen::Convert(uint32_t type)
{
    uint32_t from = PopType();
    if (from != type)
        Emit2(VM_CONV, from, type);
    PushType(type);
}

// ---- expressions ----

void CCodeGen::Expr(const SCodeNode* node)
{
    switch (node->kind)
    {
    case NODE_CONSTANT: Constant(node); break;
    case NODE_CALL: Call(node); break;
    case NODE_VARIABLE:
    case NODE_VARIABLE_CONSTANT: PushVariable(node); break;
    case NODE_UNARY: Unary(node); break;
    case NODE_BINARY: Binary(node); break;
    default: break;
    }
}

void CCodeGen::Constant(const SCodeNode* node)
{
    // Picks the most compact form that fits: 7 goes into the immediate, 40000 into a one-word
    // operand, 3000000000 into a .l operand, and 0.5 is written as a double.
    if (SValue_IsString(&node->value))
    {
        // The operand is the index the text is about to receive, so the size must be read before
        // the push_back. Equal texts get separate entries.
        EmitOperand(VM_PUSH, VM_TYPE_STRING, static_cast<int64_t>(m_Texts.size()));
        m_Texts.push_back(node->value.str ? node->value.str : "");
        PushType(VM_TYPE_STRING);
        return;
    }
    double r = node->value.real;
    // -0 stays a real: an integer has no sign of its own to carry.
    bool integral = std::isfinite(r) && r == std::trunc(r) && r >= -9223372036854775808.0 && r < 9223372036854775808.0 &&
                    !(r == 0 && std::signbit(r));
    if (!integral)
    {
        EmitDouble(VM_PUSH, r);
        PushType(VM_TYPE_DOUBLE);
        return;
    }
    // The range test above keeps this cast defined: 2^63 is excluded because int64_t cannot hold
    // it, and NaN and infinities have already left as doubles.
    int64_t n = static_cast<int64_t>(r);
    if (FitsImmediate(n))
    {
        Word(MakeWord(VM_PUSH, VM_TYPE_IMMEDIATE, 0, static_cast<int32_t>(n)));
        // The word is encoded with the immediate type, but later conversions must see an ordinary
        // .i.
        PushType(VM_TYPE_INT);
    }
    else if (n >= INT32_MIN && n <= INT32_MAX)
    {
        EmitOperand(VM_PUSH, VM_TYPE_INT, n);
        PushType(VM_TYPE_INT);
    }
    else
    {
        EmitOperand(VM_PUSH, VM_TYPE_LONG, n);
        PushType(VM_TYPE_LONG);
    }
}

// Called right after each operand is emitted, while that operand's type is on top. Logical
// operators force bool, bitwise ones and shifts force .i, and arithmetic changes only bool, so
// true + true adds two .i values.
void CCodeGen::ConvertOperand(int32_t op)
{
    switch (op)
    {
    case OP_AND:
    case OP_OR:
    case OP_XOR:
        Convert(VM_TYPE_BOOL);
        break;
    case OP_PLUS:
    case OP_MINUS:
    case OP_TIMES:
    case OP_DIVIDE:
    case OP_DIV:
    case OP_MOD:
        if (TopType() == VM_TYPE_BOOL)
            Convert(VM_TYPE_INT);
        break;
    case OP_BIT_OR:
    case OP_BIT_AND:
    case OP_BIT_XOR:
    case OP_SHIFT_LEFT:
    case OP_SHIFT_RIGHT:
        Convert(VM_TYPE_INT);
        break;
    default:
        break;  // comparisons take their operands as they are
    }
}

void CCodeGen::Binary(const SCodeNode* node)
{
    int32_t op = node->id;
    Expr(&node->children[0]);
    ConvertOperand(op);
    Expr(&node->children[1]);
    ConvertOperand(op);
    // The right operand was pushed last, so its type comes off first. It goes into t1 and the left
    // one into t2.
    uint32_t right = PopType();
    uint32_t left = PopType();
    uint32_t opcode = 0;
    bool comparison = true;
    switch (op)
    {
    case OP_ASSIGN_EQUAL:
    case OP_EQUAL: opcode = VM_SEQ; break;
    case OP_LESS: opcode = VM_SLT; break;
    case OP_LESS_EQUAL: opcode = VM_SLE; break;
    case OP_NOT_EQUAL: opcode = VM_SNE; break;
    case OP_GREATER_EQUAL: opcode = VM_SGE; break;
    case OP_GREATER: opcode = VM_SGT; break;
    default:
        comparison = false;
        switch (op)
        {
        case OP_AND:
        case OP_BIT_AND: opcode = VM_AND; break;
        case OP_OR:
        case OP_BIT_OR: opcode = VM_OR; break;
        case OP_XOR:
        case OP_BIT_XOR: opcode = VM_XOR; break;
        case OP_PLUS: opcode = VM_ADD; break;
        case OP_MINUS: opcode = VM_SUB; break;
        case OP_TIMES: opcode = VM_MUL; break;
        case OP_DIVIDE: opcode = VM_DIV; break;
        case OP_DIV: opcode = VM_REM; break;
        case OP_MOD: opcode = VM_MOD; break;
        case OP_SHIFT_LEFT: opcode = VM_SHL; break;
        case OP_SHIFT_RIGHT: opcode = VM_SHR; break;
        default: break;
        }
        break;
    }
    Emit2(opcode, right, left);
    // A comparison gives bool whatever it compared. Otherwise the wider operand type is recorded,
    // so .i plus .v counts as .v.
    PushType(comparison ? VM_TYPE_BOOL : BySize(left, right));
}

void CCodeGen::Unary(const SCodeNode* node)
{
    // The operand's entry on m_Types also serves as the result's entry, so there is no push after
    // the operator; minus leaves the type as it was.
    Expr(&node->children[0]);
    uint32_t type = TopType();
    switch (node->id)
    {
    case OP_NOT:
        if (type == VM_TYPE_DOUBLE || type == VM_TYPE_FLOAT || type == VM_TYPE_INT || type == VM_TYPE_LONG ||
            type == VM_TYPE_VALUE)
            Convert(VM_TYPE_BOOL);
        // The type is read again because Convert may have just replaced it.
        Emit1(VM_NOT, TopType());
        break;
    case OP_MINUS:
        Emit1(VM_NEG, type);
        break;
    case OP_BIT_NOT:
        if (type == VM_TYPE_DOUBLE || type == VM_TYPE_FLOAT || type == VM_TYPE_VALUE)
            Convert(VM_TYPE_INT);
        Emit1(VM_NOT, TopType());
        break;
    default:
        break;  // plus: the operand alone
    }
}

void CCodeGen::Call(const SCodeNode* node)
{
    // Arguments are emitted last to first, which leaves the first one on top of the stack. The
    // call word carries their count in its immediate, and m_Types swaps their entries for one .v
    // result; with no arguments it just gains that .v.
    for (int32_t i = node->childCount - 1; i >= 0; --i)
    {
        Expr(&node->children[i]);
        Convert(VM_TYPE_VALUE);
    }
    EmitOperand(VM_CALL, VM_TYPE_INT, node->id, node->childCount);
    for (int32_t i = 0; i < node->childCount; ++i)
        PopType();
    PushType(VM_TYPE_VALUE);
}

// The instance and index of a kind-7 variable, leaving .i slots.
void CCodeGen::Index(const SCodeNode* node)
{
    // Leaves one .i entry on m_Types when there are fewer than two children and two entries
    // otherwise. PushVariable and PopVariable test childCount the same way to remove them, so the
    // three must change together.
    Expr(&node->children[0]);
    Convert(VM_TYPE_INT);
    if (node->childCount >= 2)
    {
        Expr(&node->children[1]);
        Convert(VM_TYPE_INT);
    }
    if (node->childCount >= 3)
    {
        // Folds two subscripts into one, first * ARRAY_ROW_STRIDE + second. The stride is not
        // recorded on m_Types because the multiply consumes it at once; the single PopType
        // accounts for the add merging the second subscript into the first.
        EmitOperand(VM_PUSH, VM_TYPE_INT, ARRAY_ROW_STRIDE);
        Emit2(VM_MUL, VM_TYPE_INT, VM_TYPE_INT);
        Expr(&node->children[2]);
        Convert(VM_TYPE_INT);
        Emit2(VM_ADD, VM_TYPE_INT, VM_TYPE_INT);
        PopType();
    }
}

namespace
{
// The reference and immediate of a variable with a constant instance; false
// when the instance does not fit the 16-bit immediate.
bool ConstantReference(const SCodeNode* node, uint32_t* reference, int32_t* immediate)
{
    // Instances from TARGET_INSTANCE_BASE up are stored relative to it with VM_REF_INSTANCE_ID
    // set, so base + 5 becomes immediate 5 plus the flag. Both outputs are written even when the
    // result is false, and the caller must then ignore them.
    int64_t instance = node->instance;
    *reference = (static_cast<uint32_t>(node->id) & VM_REF_ID_MASK) | VM_REF_CONSTANT_INSTANCE | VM_REF_NO_INDEX;
    if (instance >= TARGET_INSTANCE_BASE)
    {
        instance -= TARGET_INSTANCE_BASE;
        *reference |= VM_REF_INSTANCE_ID;
    }
    *immediate = static_cast<int32_t>(instance);
    return FitsImmediate(instance);
}
}  // namespace

void CCodeGen::PushVariable(const SCodeNode* node)
{
    uint32_t id = static_cast<uint32_t>(node->id) & VM_REF_ID_MASK;
    if (node->kind == NODE_VARIABLE_CONSTANT)
    {
        uint32_t reference;
        int32_t immediate;
        if (ConstantReference(node, &reference, &immediate))
        {
            EmitOperand(VM_PUSH, VM_TYPE_VALUE, reference, immediate);
            PushType(VM_TYPE_VALUE);
            return;
        }
        // An instance beyond the immediate travels on the stack.
        EmitOperand(VM_PUSH, VM_TYPE_INT, node->instance);
        // This reference leaves out VM_REF_CONSTANT_INSTANCE because the instance was pushed just
        // before. m_Types has no entry for that instance, as this load uses it up.
        EmitOperand(VM_PUSH, VM_TYPE_VALUE, id | VM_REF_NO_INDEX);
        PushType(VM_TYPE_VALUE);
        return;
    }
    // The load consumes what Index left on the stack, so those entries come off before the .v
    // result goes on.
    Index(node);
    if (node->childCount >= 2)
        PopType();
    PopType();
    EmitOperand(VM_PUSH, VM_TYPE_VALUE, id | (node->childCount < 2 ? VM_REF_NO_INDEX : 0));
    PushType(VM_TYPE_VALUE);
}

void CCodeGen::PopVariable(const SCodeNode* node, uint32_t valueType)
{
    uint32_t id = static_cast<uint32_t>(node->id) & VM_REF_ID_MASK;
    if (node->kind == NODE_VARIABLE_CONSTANT)
    {
        uint32_t reference;
        int32_t immediate;
        if (ConstantReference(node, &reference, &immediate))
            EmitOperand2(VM_POP, VM_TYPE_VALUE, valueType, reference, immediate);
        else
        {
            EmitOperand(VM_PUSH, VM_TYPE_INT, node->instance);
            EmitOperand2(VM_POP, VM_TYPE_VALUE, valueType, id | VM_REF_NO_INDEX);
        }
        PopType();
        return;
    }
    // The value to store must already be on the stack with its type on m_Types; instance and index
    // go on top of it. Their entries are popped first, and the last PopType removes the value's
    // own.
    Index(node);
    if (node->childCount >= 2)
        PopType();
    PopType();
    EmitOperand2(VM_POP, VM_TYPE_VALUE, valueType, id | (node->childCount < 2 ? VM_REF_NO_INDEX : 0));
    PopType();
}

void CCodeGen::Expression(const SCodeNode* root)
{
    // The result stays on the VM stack as a .v, with no pop or return emitted after it.
    Expr(root);
    Convert(VM_TYPE_VALUE);
}

// ---- statements ----

void CCodeGen::Program(const SCodeNode* root)
{
    if (root->kind != NODE_BLOCK)
        return;
    for (int32_t i = 0; i < root->childCount; ++i)
        Statement(&root->children[i]);
}

void CCodeGen::Statement(const SCodeNode* node)
{
    switch (node->kind)
    {
    case NODE_CALL:
        Call(node);
        // A call leaves a .v even when nobody uses it; without this pop the stack would grow each
        // time the statement ran.
        Emit1(VM_POPZ, PopType());
        break;
    case NODE_ASSIGN: Assign(node); break;
    case NODE_BLOCK:
        for (int32_t i = 0; i < node->childCount; ++i)
            Statement(&node->children[i]);
        break;
    case NODE_IF: If(node); break;
    case NODE_WHILE: While(node); break;
    case NODE_DO: DoUntil(node); break;
    case NODE_FOR: For(node); break;
    case NODE_REPEAT: Repeat(node); break;
    case NODE_WITH: With(node); break;
    case NODE_SWITCH: Switch(node); break;
    case NODE_BREAK: Break(); break;
    case NODE_CONTINUE: Continue(); break;
    case NODE_EXIT: Exit(); break;
    case NODE_RETURN: Return(node); break;
    case NODE_GLOBALVAR: GlobalVar(node); break;
    default: break;
    }
}

void CCodeGen::Assign(const SCodeNode* node)
{
    const SCodeNode* variable = &node->children[0];
    const SCodeNode* value = &node->children[1];
    if (node->id == NODE_ASSIGN)
    {
        // A plain assignment emits the value before the target's instance and index, and passes
        // the value's own type to the store instead of converting it.
        Expr(value);
        PopVariable(variable, TopType());
        return;
    }
    // The compound form loads the variable, combines it with the value and stores it back.
    // Instance and index code is emitted twice, once for the load and once for the store.
    PushVariable(variable);
    Expr(value);
    uint32_t opcode;
    switch (node->id)
    {
    case 102: opcode = VM_ADD; break;
    case 103: opcode = VM_SUB; break;
    case 104: opcode = VM_MUL; break;
    case 105: opcode = VM_DIV; break;
    case 114: opcode = VM_OR; break;
    case 115: opcode = VM_AND; break;
    default: opcode = VM_XOR; break;
    }
    if (opcode == VM_OR || opcode == VM_AND || opcode == VM_XOR)
    {
        // Bitwise forms take .i and .l as they are; a .d or .v value becomes .i first.
        if (TopType() != VM_TYPE_INT && TopType() != VM_TYPE_LONG)
            Convert(VM_TYPE_INT);
    }
    else if (TopType() == VM_TYPE_BOOL)
        Convert(VM_TYPE_INT);
    // The value lies on top, so its type fills t1 and the loaded variable's .v fills t2. The
    // result counts as .v, which is what the store is told.
    uint32_t type = PopType();
    PopType();
    Emit2(opcode, type, VM_TYPE_VALUE);
    PushType(VM_TYPE_VALUE);
    PopVariable(variable, VM_TYPE_VALUE);
}

void CCodeGen::If(const SCodeNode* node)
{
    SCodeLabel elseLabel{"Else"};
    SCodeLabel end{"End"};
    Expr(&node->children[0]);
    Convert(VM_TYPE_BOOL);
    // The branch consumes the condition, so its type must leave m_Types before either arm is
    // emitted.
    PopType();
    EmitBranch(VM_BF, &elseLabel);
    Statement(&node->children[1]);
    if (node->childCount > 2)
    {
        // Without this jump the first arm would run on into the else arm.
        EmitBranch(VM_B, &end);
        PlaceLabel(&elseLabel);
        Statement(&node->children[2]);
        PlaceLabel(&end);
    }
    else
        PlaceLabel(&elseLabel);
}

void CCodeGen::While(const SCodeNode* node)
{
    SCodeLabel repeat{"Repeat"};
    SCodeLabel end{"End"};
    CLabelScope continues(&m_pContinue, &repeat);
    CLabelScope breaks(&m_pBreak, &end);
    // Placed ahead of the condition, so both continue and the jump at the bottom test it again
    // before the next pass.
    PlaceLabel(&repeat);
    Expr(&node->children[0]);
    Convert(VM_TYPE_BOOL);
    PopType();
    EmitBranch(VM_BF, &end);
    Statement(&node->children[1]);
    EmitBranch(VM_B, &repeat);
    PlaceLabel(&end);
}

void CCodeGen::DoUntil(const SCodeNode* node)
{
    SCodeLabel repeat{"Repeat"};
    SCodeLabel test{"Start"};
    SCodeLabel end{"End"};
    // A continue goes to the test, not to the top of the body, so the condition still decides
    // whether to loop.
    CLabelScope continues(&m_pContinue, &test);
    CLabelScope breaks(&m_pBreak, &end);
    PlaceLabel(&repeat);
    Statement(&node->children[0]);
    PlaceLabel(&test);
    Expr(&node->children[1]);
    Convert(VM_TYPE_BOOL);
    PopType();
    // Loops back while the condition is false and falls out once it holds.
    EmitBranch(VM_BF, &repeat);
    PlaceLabel(&end);
}

void CCodeGen::For(const SCodeNode* node)
{
    SCodeLabel start{"Start"};
    SCodeLabel repeat{"Repeat"};
    SCodeLabel end{"End"};
    // Emitted before the label scopes open, so a break or continue in it would belong to the
    // enclosing construct.
    Statement(&node->children[0]);
    CLabelScope continues(&m_pContinue, &repeat);
    CLabelScope breaks(&m_pBreak, &end);
    PlaceLabel(&start);
    Expr(&node->children[1]);
    Convert(VM_TYPE_BOOL);
    PopType();
    EmitBranch(VM_BF, &end);
    // The body is child 3 and the step is child 2. The step is emitted after the body with the
    // repeat label in front of it, so a continue still runs the step before the next test.
    Statement(&node->children[3]);
    PlaceLabel(&repeat);
    Statement(&node->children[2]);
    EmitBranch(VM_B, &start);
    PlaceLabel(&end);
}

void CCodeGen::Repeat(const SCodeNode* node)
{
    SCodeLabel repeat{"Repeat"};
    SCodeLabel next{"Start"};
    SCodeLabel end{"End"};
    // The .i entry stays on m_Types through the loop, matching the counter on the VM stack, until
    // the final pop. A break also arrives at end with the counter still there, so the paths to end
    // share that one pop.
    Expr(&node->children[0]);
    Convert(VM_TYPE_INT);
    // The counter lives on the VM stack during the loop.
    Word(MakeWord(VM_DUP, VM_TYPE_INT, 0, 0));
    // Tests a copy of the count against 0 before the first pass, so 0 or a negative count skips
    // the body.
    EmitOperand(VM_PUSH, VM_TYPE_INT, 0);
    Emit2(VM_SLE, VM_TYPE_INT, VM_TYPE_INT);
    EmitBranch(VM_BT, &end);
    {
        CLabelScope continues(&m_pContinue, &next);
        CLabelScope breaks(&m_pBreak, &end);
        PlaceLabel(&repeat);
        Statement(&node->children[1]);
        PlaceLabel(&next);
    }
    // Subtracts 1 and tests a copy, leaving the counter itself in place. A count of 3 runs the
    // body, goes to 2, runs it, goes to 1, runs it, goes to 0 and falls through.
    EmitOperand(VM_PUSH, VM_TYPE_INT, 1);
    Emit2(VM_SUB, VM_TYPE_INT, VM_TYPE_INT);
    Word(MakeWord(VM_DUP, VM_TYPE_INT, 0, 0));
    Emit2(VM_CONV, VM_TYPE_INT, VM_TYPE_BOOL);
    EmitBranch(VM_BT, &repeat);
    PlaceLabel(&end);
    Emit1(VM_POPZ, PopType());
}

void CCodeGen::With(const SCodeNode* node)
{
    SCodeLabel start{"Start"};
    SCodeLabel popEnv{"PopEnv"};
    SCodeLabel end{"End"};
    SCodeLabel cleanUp{"CleanUpEnd"};
    Expr(&node->children[0]);
    Convert(VM_TYPE_INT);
    PopType();
    {
        // A continue goes to the POPENV word, which also carries the distance back to the start of
        // the body; a break goes to end, past that word.
        CLabelScope continues(&m_pContinue, &popEnv);
        CLabelScope breaks(&m_pBreak, &end);
        EmitBranch(VM_PUSHENV, &popEnv);
        PlaceLabel(&start);
        Statement(&node->children[1]);
        PlaceLabel(&popEnv);
        EmitBranch(VM_POPENV, &start);
    }
    // A break skips the ordinary POPENV, so it lands on a separate one marked VM_POPENV_LEAVE. The
    // normal way out jumps over that word, and without breaks neither extra word is emitted.
    if (end.breakCount > 0)
    {
        EmitBranch(VM_B, &cleanUp);
        PlaceLabel(&end);
        Word((VM_POPENV << 24) | (VM_POPENV_LEAVE << 16));
        PlaceLabel(&cleanUp);
    }
    else
        PlaceLabel(&end);
}

void CCodeGen::Switch(const SCodeNode* node)
{
    SCodeLabel end{"End"};
    Expr(&node->children[0]);
    // The type is kept in a and taken off m_Types, although the switch value stays on the VM stack
    // until the last pop. Each case compares against a copy of it.
    uint32_t a = PopType();
    CLabelScope breaks(&m_pBreak, &end);

    std::deque<SCodeLabel> clauses;  // one per case and default, in order
    for (int32_t i = 1; i < node->childCount; ++i)
    {
        const SCodeNode* child = &node->children[i];
        if (child->kind == NODE_CASE || child->kind == NODE_CASE_CONSTANT)
        {
            Word(MakeWord(VM_DUP, a, 0, 0));
            PushType(a);
            if (child->childCount > 0)
                Expr(&child->children[0]);
            uint32_t c = PopType();
            PopType();
            // The case value was pushed after the copy, so its type goes into t1 and the switch
            // value's into t2.
            Emit2(VM_SEQ, c, a);
            clauses.push_back(SCodeLabel{"Switch Clause"});
            EmitBranch(VM_BT, &clauses.back());
        }
        else if (child->kind == NODE_DEFAULT)
        {
            clauses.push_back(SCodeLabel{"Switch Default"});
            EmitBranch(VM_B, &clauses.back());
        }
    }
    EmitBranch(VM_B, &end);

    // The second pass emits the bodies one after another with no branches between them, so one
    // clause falls through into the next. collected counts labels in the order the first pass made
    // them, which is why both passes must accept the same node kinds.
    size_t collected = 0;
    size_t placed = 0;
    for (int32_t i = 1; i < node->childCount; ++i)
    {
        const SCodeNode* child = &node->children[i];
        if (child->kind == NODE_CASE || child->kind == NODE_CASE_CONSTANT || child->kind == NODE_DEFAULT)
        {
            ++collected;
            continue;
        }
        // Labels wait for the next statement, so two cases in a row share the address of the same
        // body.
        for (; placed < collected; ++placed)
            PlaceLabel(&clauses[placed]);
        Statement(child);
    }
    // Clauses at the end with no statement after them still need a position, or their branches
    // would stay unpatched.
    for (; placed < clauses.size(); ++placed)
        PlaceLabel(&clauses[placed]);
    PlaceLabel(&end);
    // Drops the switch value, both after a break and after running off the last body.
    Emit1(VM_POPZ, a);
}

void CCodeGen::Break()
{
    // Outside any construct that sets m_pBreak, a break emits nothing. The count matters to With,
    // which uses it to decide whether the leaving POPENV is needed.
    if (m_pBreak == nullptr)
        return;
    ++m_pBreak->breakCount;
    EmitBranch(VM_B, m_pBreak);
}

void CCodeGen::Continue()
{
    if (m_pContinue != nullptr)
        EmitBranch(VM_B, m_pContinue);
}

void CCodeGen::Exit()
{
    Emit1(VM_EXIT, VM_TYPE_INT);
}

void CCodeGen::Return(const SCodeNode* node)
{
    Expr(&node->children[0]);
    Convert(VM_TYPE_VALUE);
    Emit1(VM_RET, PopType());
}

void CCodeGen::GlobalVar(const SCodeNode* node)
{
    // Takes effect while compiling: the names are declared at once and no bytecode is written.
    for (int32_t i = 0; i < node->childCount; ++i)
        Variable_DeclareGlobal(node->children[i].id);
}

// The compile call's last step.
void Code_Compile_Generate(CCode* code)
{
    CCodeGen generator;
    // The small capacities are only a start, as the buffers double when full.
    generator.Begin(16, 16);
    if (code->m_Kind == CODE_PROGRAM)
        generator.Program(&code->m_Root);
    else if (code->m_Kind == CODE_EXPRESSION)
        generator.Expression(&code->m_Root);
    // The old buffers go before Finish overwrites the pointers, so compiling the same object again
    // does not leak them. For a kind that is neither program nor expression, the new code buffer
    // holds no bytes.
    delete code->m_pCode;
    delete code->m_pDebugInfo;
    generator.Finish(&code->m_pCode, &code->m_pDebugInfo);
}
