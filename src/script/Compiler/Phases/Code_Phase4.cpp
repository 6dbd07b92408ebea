// Phase 4, the tree pass: one post-order walk that marks var-declared names
// local, gives variables with a constant instance the one-node form, folds
// operations on constants with the run-time operators and marks constant
// case labels.
#include <cstring>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Operator/Code_Operator.h"
#include "core/Operator/IntConvert.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Compiler/Compiler.h"

namespace
{
// The ids declared by the var statements met so far in the walk. Locals are
// not scoped: a var makes the name local for every later use.
struct SLocalNames
{
    int32_t ids[COMPILER_LOCAL_NAMES_MAX];
    int32_t count;
};
SLocalNames g_LocalNames;

bool IsLocal(int32_t id)
{
    for (int32_t i = 0; i < g_LocalNames.count; ++i)
        if (g_LocalNames.ids[i] == id)
            return true;
    return false;
}

// Releases a node's children (constants here) and leaves it childless.
void DropChildren(SCodeNode* node)
{
    SCodeNode::FreeTree(node, false);  // also its own value: callers set it after
}

size_t TextLength(const SValue* v)
{
    return SValue_IsString(v) && v->str ? std::strlen(v->str) : 0;
}

// Folding that would build a huge text is left for run time, so compiling
// cannot exhaust memory.
bool FoldsToHugeText(int32_t op, const SValue* left, const SValue* right)
{
    if (op == OP_PLUS && SValue_IsString(left) && SValue_IsString(right))
        return TextLength(left) + TextLength(right) > static_cast<size_t>(COMPILER_FOLDED_TEXT_MAX);
    if (op == OP_TIMES && SValue_IsReal(left) && SValue_IsString(right))
    {
        int32_t n = Real_RoundToInt32(left->real);
        return n > 0 && static_cast<uint64_t>(n) * TextLength(right) > static_cast<uint64_t>(COMPILER_FOLDED_TEXT_MAX);
    }
    return false;
}

void Code_Phase4_FoldUnary(CCode* code, SCodeNode* node)
{
    SCodeNode* operand = &node->children[0];
    SValue value = operand->value;
    int32_t position = operand->position;
    operand->value = SValue_MakeReal(0);
    DropChildren(node);
    node->kind = NODE_CONSTANT;
    node->value = value;
    Code_Operator_Unary(code, position, node->id, &node->value);
}

// Two reals compare within the epsilon that math_set_epsilon may change
// while the game runs, so their comparison is left for run time.
bool ComparesReals(int32_t op, const SValue* left, const SValue* right)
{
    return Code_Operator_IsComparison(op) && SValue_IsReal(left) && SValue_IsReal(right);
}

void Code_Phase4_FoldBinary(CCode* code, SCodeNode* node)
{
    SCodeNode* left = &node->children[0];
    SCodeNode* right = &node->children[1];
    if (FoldsToHugeText(node->id, &left->value, &right->value) || ComparesReals(node->id, &left->value, &right->value))
        return;
    if (!Code_Operator_Binary(code, right->position, node->id, &left->value, &right->value))
        return;  // the operator reported it; the node stays
    SValue value = left->value;
    left->value = SValue_MakeReal(0);
    DropChildren(node);
    node->kind = NODE_CONSTANT;
    node->value = value;
}

bool Code_Phase4_Node(CCode* code, SCodeNode* node)
{
    for (int32_t i = 0; i < node->childCount; ++i)
        if (!Code_Phase4_Node(code, &node->children[i]))
            return false;

    switch (node->kind)
    {
    case NODE_VAR:
        for (int32_t i = 0; i < node->childCount; ++i)
        {
            if (g_LocalNames.count >= COMPILER_LOCAL_NAMES_MAX)
            {
                Code_Error_CompileCode(code, node->children[i].position, "Too many local variables.");
                return false;
            }
            g_LocalNames.ids[g_LocalNames.count++] = node->children[i].id;
        }
        break;
    case NODE_VARIABLE:
    {
        SCodeNode* instance = node->childCount > 0 ? &node->children[0] : nullptr;
        if (instance == nullptr || instance->kind != NODE_CONSTANT)
            break;
        if (SValue_IsReal(&instance->value) && instance->value.real == TARGET_UNQUALIFIED && IsLocal(node->id))
            instance->value.real = TARGET_LOCAL;
        if (node->childCount != 1)
            break;
        if (SValue_IsString(&instance->value))
        {
            Code_Error_CompileCode(code, instance->position, "Left hand side must be a real value.");
            return false;
        }
        node->kind = NODE_VARIABLE_CONSTANT;
        node->instance = Real_RoundToInt32(instance->value.real);  // halves to even
        break;
    }
    case NODE_UNARY:
        if (node->childCount == 1 && node->children[0].kind == NODE_CONSTANT)
            Code_Phase4_FoldUnary(code, node);
        break;
    case NODE_BINARY:
        if (node->childCount == 2 && node->children[0].kind == NODE_CONSTANT && node->children[1].kind == NODE_CONSTANT)
            Code_Phase4_FoldBinary(code, node);
        break;
    case NODE_CASE:
        if (node->childCount > 0 && node->children[0].kind == NODE_CONSTANT)
            node->kind = NODE_CASE_CONSTANT;
        break;
    default:
        break;
    }
    return !g_CompileErrorOccurred;
}
}  // namespace

bool Code_Phase4(CCode* code, SCodeNode* root)
{
    g_LocalNames.count = 0;
    Code_Error_ClearCompile();
    Code_Phase4_Node(code, root);
    return !g_CompileErrorOccurred;
}

void Code_Phase4_End() {}
