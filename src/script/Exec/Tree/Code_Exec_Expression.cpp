// The tree interpreter's expressions: constants, calls, variables and the
// operators. Both operands of a binary operator are always evaluated.
#include <cstring>
#include <string>

#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "core/Operator/IntConvert.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Exec/Tree/Code_ExecTree.h"
#include "script/Extension/Extension_Main.h"
#include "script/Operator/Code_Operator.h"
#include "script/Script/Script_Main.h"

// Answers EXEC_ERROR so that a caller can record and leave in one return statement. A null node is
// allowed and reports position 0, which Code_Exec_Expression relies on when the whole expression
// is absent.
int32_t Code_Exec_Fail(SCodeExecContext* context, const SCodeNode* node, const char* message)
{
    Code_Error_CompileCode(context->code, node ? node->position : 0, message);
    return EXEC_ERROR;
}

// Dispatches on the node's kind; operators and calls come back here for their operands, so a
// nested expression recurses natively. result must already hold a valid value, since the branches
// free it before writing.
int32_t Code_Exec_Expression(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node == nullptr)
        return Code_Exec_Fail(context, node, "(Sub-)expression expected.");
    switch (node->kind)
    {
    case NODE_CONSTANT:
        SValue_Free(result);
        if (SValue_IsString(&node->value))
        {
            // An empty text is kept as no text at all.
            const char* text = node->value.str;
            if (text && *text)
                *result = SValue_MakeString(text);
            else
                *result = SValue_MakeStringOwned(nullptr);
        }
        else
            SValue_Copy(result, &node->value);
        return EXEC_NORMAL;
    case NODE_CALL: return Code_Exec_Call(context, node, result);
    case NODE_VARIABLE:
    case NODE_VARIABLE_CONSTANT: return Code_Exec_Variable(context, node, result);
    case NODE_UNARY: return Code_Exec_Unary(context, node, result);
    case NODE_BINARY: return Code_Exec_Binary(context, node, result);
    default: return Code_Exec_Fail(context, node, "(Sub-)expression expected.");
    }
}

// Evaluates the operand straight into result and lets the operator change it in place. The
// operator gets the code and the operand's position itself, so a refusal is passed on as
// EXEC_ERROR without another message.
int32_t Code_Exec_Unary(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 1)
        return Code_Exec_Fail(context, node, "(Sub-)expression expected.");
    int32_t code = Code_Exec_Expression(context, &node->children[0], result);
    if (code != EXEC_NORMAL)
        return code;
    if (!Code_Operator_Unary(context->code, node->children[0].position, node->id, result))
        return EXEC_ERROR;
    return EXEC_NORMAL;
}

// The left value lives in result and the right one in a local; the operator combines them into
// result. For 2 + 3, result holds 2, right holds 3, and result ends as 5. A failing left operand
// returns before right exists, so there is nothing to free on that path.
int32_t Code_Exec_Binary(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "(Sub-)expression expected.");
    int32_t code = Code_Exec_Expression(context, &node->children[0], result);
    if (code != EXEC_NORMAL)
        return code;
    SValue right = SValue_MakeReal(0);
    code = Code_Exec_Expression(context, &node->children[1], &right);
    if (code == EXEC_NORMAL &&
        !Code_Operator_Binary(context->code, node->children[1].position, node->id, result, &right))
        code = EXEC_ERROR;
    SValue_Free(&right);
    return code;
}

namespace
{
// A call's argument values, freed when the call ends, also when an exception
// unwinds through it (a test's catcher of the process's end throws).
struct SCallArguments
{
    SValue values[CODE_ARGUMENT_COUNT];
    SCallArguments()
    {
        // Each slot starts as real 0, so the destructor can free the whole array even when
        // evaluation stopped at the first argument.
        for (SValue& a : values)
            a = SValue_MakeReal(0);
    }
    ~SCallArguments()
    {
        for (SValue& a : values)
            SValue_Free(&a);
    }
    // A copy would hold the same texts and free them a second time.
    SCallArguments(const SCallArguments&) = delete;
    SCallArguments& operator=(const SCallArguments&) = delete;
};
}  // namespace

// Evaluates the arguments left to right into its own array, stopping at the first failure, then
// picks the callee by the range the id falls in: built-in functions lowest, then scripts, then
// extensions. Subtracting the range's base gives the script's or extension function's own index.
// Nested calls each have their own array, so an inner call cannot overwrite the outer one's
// arguments.
int32_t Code_Exec_Call(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    SCallArguments arguments;
    SValue* args = arguments.values;
    // Children past the array's size are neither evaluated nor passed.
    int32_t argc = node->childCount < CODE_ARGUMENT_COUNT ? node->childCount : CODE_ARGUMENT_COUNT;
    int32_t code = EXEC_NORMAL;
    for (int32_t i = 0; i < argc && code == EXEC_NORMAL; ++i)
        code = Code_Exec_Expression(context, &node->children[i], &args[i]);

    if (code == EXEC_NORMAL)
    {
        int32_t id = node->id;
        if (id < FUNCTION_SCRIPT_BASE)
        {
            // Preset to real 0, which is the call's value when the function writes none or the id
            // has no entry; neither case is an error here.
            SValue_Free(result);
            *result = SValue_MakeReal(0);
            SBuiltinFunction* entry = Code_Function_Entry(id);
            if (entry && entry->function)
            {
                ++entry->callCount;
                entry->function(result, context->self, context->other, argc, args);
            }
        }
        else if (id < FUNCTION_EXTENSION_BASE)
        {
            // A failure inside the script may already have recorded its own error. The general
            // message is used only when the flag is clear, so it does not replace the more exact
            // one; extension calls follow the same rule.
            if (!Script_Execute(id - FUNCTION_SCRIPT_BASE, context->self, context->other, argc, result, args))
                code = g_CompileErrorOccurred ? EXEC_ERROR
                                              : Code_Exec_Fail(context, node, "Unknown function or script.");
        }
        else if (!Extension_Call(id - FUNCTION_EXTENSION_BASE, context->self, context->other, argc, args, result))
            code = g_CompileErrorOccurred ? EXEC_ERROR : Code_Exec_Fail(context, node, "Unknown function or script.");
    }
    return code;
}

namespace
{
// One index expression: a real, rounded, from 0 to 31999.
int32_t EvaluateIndex(SCodeExecContext* context, SCodeNode* node, int32_t* index)
{
    SValue value = SValue_MakeReal(0);
    int32_t code = Code_Exec_Expression(context, node, &value);
    if (code != EXEC_NORMAL)
    {
        SValue_Free(&value);
        return code;
    }
    bool real = SValue_IsReal(&value);
    // The range is checked after rounding: 2.7 becomes element 3, while 31999.8 becomes 32000 and
    // is refused.
    int32_t n = real ? Real_RoundToInt32(value.real) : 0;
    SValue_Free(&value);
    if (!real)
        return Code_Exec_Fail(context, node, "Wrong type of array index");
    if (n < 0)
        return Code_Exec_Fail(context, node, "Negative array index");
    if (n >= EXEC_ARRAY_STRIDE)
        return Code_Exec_Fail(context, node, "Array index >= 32000");
    *index = n;
    return EXEC_NORMAL;
}

bool Exists(CVariableList* list, int32_t id)
{
    return list != nullptr && list->Find(id) != nullptr;
}

// Whether a named variable that a read found on a list is really there: a
// list answers an absent variable with real 0.
bool PresentOn(CInstance* instance, int32_t id)
{
    // Built-in variables are not looked up on the instance's list, so the read's own answer stands
    // for them.
    if (id < VARIABLE_BUILTIN_LIMIT)
        return true;
    SVariableHost& host = Variable_Host();
    // Without a host there is no list to ask, so the read is believed.
    if (host.variablesOf == nullptr)
        return true;
    return Exists(instance ? host.variablesOf(instance) : nullptr, id);
}
}  // namespace

int32_t Code_Exec_VariableRef(SCodeExecContext* context, SCodeNode* node, int32_t* instance, int32_t* id,
                              int32_t* index)
{
    *id = node->id;
    *index = -1;
    // The instance is already stored in the node, so nothing is evaluated and the index stays -1.
    if (node->kind == NODE_VARIABLE_CONSTANT)
    {
        *instance = node->instance;
        return EXEC_NORMAL;
    }
    if (node->kind != NODE_VARIABLE || node->childCount < 1)
        return Code_Exec_Fail(context, node, "Variable name expected.");

    // Child 0 gives the instance, children 1 and 2 the optional indices. All go through locals, so
    // the caller's result is not touched here.
    SValue target = SValue_MakeReal(0);
    int32_t code = Code_Exec_Expression(context, &node->children[0], &target);
    if (code != EXEC_NORMAL)
    {
        SValue_Free(&target);
        return code;
    }
    bool real = SValue_IsReal(&target);
    *instance = real ? Real_RoundToInt32(target.real) : 0;
    SValue_Free(&target);
    if (!real)
        return Code_Exec_Fail(context, &node->children[0], "Wrong type of variable index");

    if (node->childCount >= 2)
    {
        int32_t first = 0;
        code = EvaluateIndex(context, &node->children[1], &first);
        if (code != EXEC_NORMAL)
            return code;
        *index = first;
        if (node->childCount >= 3)
        {
            // With two indices, [2, 5] becomes 2 * 32000 + 5 = 64005. The largest pair, [31999,
            // 31999], gives 1023999999, which still fits in 32 bits.
            int32_t second = 0;
            code = EvaluateIndex(context, &node->children[2], &second);
            if (code != EXEC_NORMAL)
                return code;
            *index = first * EXEC_ARRAY_STRIDE + second;
        }
    }
    return EXEC_NORMAL;
}

int32_t Code_Exec_ReadVariable(SCodeExecContext* context, SCodeNode* node, int32_t instance, int32_t id,
                               int32_t index, SValue* result, bool* unset)
{
    if (unset)
        *unset = false;
    SValue_Free(result);
    *result = SValue_MakeReal(0);
    bool ok = false;
    switch (instance)
    {
    case TARGET_LOCAL:
        // The list is null until the first local write, which Exists answers as absent.
        ok = Exists(context->locals, id) && context->locals->GetVar(id, index, result);
        break;
    case TARGET_UNQUALIFIED:
        // A declared global takes precedence over the instance's variable of the same id. If it
        // has no value yet the read fails; it does not fall back to self.
        if (Variable_GlobalIsDefined(id))
        {
            ok = Exists(Variable_GlobalList(), id) && Variable_GetGlobal(id, index, result);
            break;
        }
        [[fallthrough]];
    case TARGET_SELF:
        // The read comes first and the presence check confirms it, because a 0 from the list could
        // mean either a stored 0 or no variable.
        ok = Variable_GetValue(context->self, id, index, result) && PresentOn(context->self, id);
        break;
    case TARGET_OTHER:
        ok = Variable_GetValue(context->other, id, index, result) && PresentOn(context->other, id);
        break;
    case TARGET_GLOBAL:
        ok = Exists(Variable_GlobalList(), id) && Variable_GetGlobal(id, index, result);
        break;
    case TARGET_NOONE: ok = false; break;
    default:
        // Values below TARGET_ALL that no case names fail without a lookup.
        ok = instance >= TARGET_ALL && Variable_GetOnTarget(instance, id, index, result);
        break;
    }
    if (ok)
        return EXEC_NORMAL;
    // A failed read may have left a value behind, so result is reset to real 0 before either way
    // out.
    SValue_Free(result);
    *result = SValue_MakeReal(0);
    // The game may let unset variables read as 0.
    if (Variable_UnsetReadsFail())
    {
        // The caller sees a normal read of 0; this flag is its only sign that the variable was
        // missing.
        if (unset)
            *unset = true;
        return EXEC_NORMAL;
    }
    std::string message = std::string("Unknown variable ") + Code_Variable_GetName(id);
    // Element 0 and a read without index (-1) get the plain message; from element 1 on, the index
    // may be the cause too.
    if (index > 0)
        message += " or array index out of bounds";
    return Code_Exec_Fail(context, node, message.c_str());
}

int32_t Code_Exec_Variable(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    int32_t instance = 0, id = 0, index = -1;
    int32_t code = Code_Exec_VariableRef(context, node, &instance, &id, &index);
    if (code != EXEC_NORMAL)
        return code;
    return Code_Exec_ReadVariable(context, node, instance, id, index, result, nullptr);
}
