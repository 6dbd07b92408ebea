// The tree interpreter's statements. Loops test their condition in single
// precision, "if" in double precision; "with" walks the instance lists in
// their order, reading the next entry before each body runs.
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Process/Process_Quit.h"
#include "core/State/State.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Exec/Tree/Code_ExecTree.h"
#include "script/Operator/Code_Operator.h"
#include "script/VM/VM.h"

namespace
{
// Loop passes run; long loops pump every 4,096th, as the VM does on branches.
struct SLoopPasses
{
    // One counter serves every tree loop, nested ones included, so short inner loops also move it
    // towards the next pump. Wrapping at 2^32 does not disturb the rhythm, since that is a
    // multiple of 4,096.
    uint32_t count = 0;
};
TLayerState<SLoopPasses> g_LoopPasses(EStateLayer::Script, "tree loop passes");

// Before each pass of a loop: keeps the window answering, and a quit asked
// (TERM, Ctrl+C, the window closed) ends the run quietly, as "exit" would.
bool QuitEndsLoop()
{
    // The low 12 bits are zero on pass 4,096, 8,192 and so on, so a short loop may never pump. The
    // pump comes before the quit test below, so a request it raises ends the loop in this same
    // pass.
    if ((++g_LoopPasses.count & 0xFFF) == 0)
        if (void (*pump)() = VM_Host().pumpMessages)
            pump();
    return Process_QuitRequested();
}

// Assignment tokens of the parser.
constexpr int32_t ASSIGN_SET = 101;
constexpr int32_t ASSIGN_ADD = 102;
constexpr int32_t ASSIGN_SUB = 103;
constexpr int32_t ASSIGN_MUL = 104;
constexpr int32_t ASSIGN_DIV = 105;
constexpr int32_t ASSIGN_OR = 114;
constexpr int32_t ASSIGN_AND = 115;
constexpr int32_t ASSIGN_XOR = 116;

// Gives the binary operator behind a compound token. Plain ASSIGN_SET and unknown tokens give -1,
// which Code_Exec_Assign reports as a missing operator.
int32_t CompoundOperator(int32_t token)
{
    switch (token)
    {
    case ASSIGN_ADD: return OP_PLUS;
    case ASSIGN_SUB: return OP_MINUS;
    case ASSIGN_MUL: return OP_TIMES;
    case ASSIGN_DIV: return OP_DIVIDE;
    case ASSIGN_OR: return OP_BIT_OR;
    case ASSIGN_AND: return OP_BIT_AND;
    case ASSIGN_XOR: return OP_BIT_XOR;
    default: return -1;
    }
}

// Evaluates a condition that must be a real.
int32_t Condition(SCodeExecContext* context, SCodeNode* node, const char* message, double* value)
{
    // The kind and the number are read out before v is freed, and v is freed before any return, so
    // a failed evaluation leaks no text. The caller gets 0 in value whenever the outcome is not a
    // real.
    SValue v = SValue_MakeReal(0);
    int32_t code = Code_Exec_Expression(context, node, &v);
    bool real = SValue_IsReal(&v);
    *value = real ? v.real : 0;
    SValue_Free(&v);
    // A code from the expression itself goes first; the caller's message is only for an expression
    // that ran well but gave another kind of value.
    if (code != EXEC_NORMAL)
        return code;
    if (!real)
        return Code_Exec_Fail(context, node, message);
    return EXEC_NORMAL;
}

// The loops' test for false. The cast can change the answer: 0.49999999 becomes 0.5f in single
// precision and so counts as true, while Code_Exec_If compares the same double with 0.5 and takes
// it as false.
bool SingleBelowHalf(double value)
{
    return static_cast<float>(value) < 0.5f;
}

// Tells the switch which of its children are labels to step over. Handed to Code_Exec_Statement
// instead, they would raise an error.
bool IsLabel(const SCodeNode* node)
{
    return node->kind == NODE_CASE || node->kind == NODE_CASE_CONSTANT || node->kind == NODE_DEFAULT;
}

// Exact match: same kind, reals equal, texts equal byte for byte (no text
// and an empty text are the same).
bool Matches(const SValue* a, const SValue* b)
{
    // There is no conversion between kinds, so the real 1 does not match the text "1".
    if (SValue_Kind(a) != SValue_Kind(b))
        return false;
    if (SValue_IsReal(a))
        return a->real == b->real;
    if (SValue_IsString(a))
        return std::strcmp(a->str ? a->str : "", b->str ? b->str : "") == 0;
    // Values that are neither real nor text match nothing, not even an equal value of their own
    // kind.
    return false;
}

// A null instance is never usable. Without a host callback, each instance that is not null counts
// as usable.
bool Usable(CInstance* instance)
{
    SExecHost& host = Code_Exec_Host();
    return instance != nullptr && (host.usable == nullptr || host.usable(instance));
}

// One walk of a "with" over a list: the body for each usable instance.
struct SWithWalk
{
    SCodeExecContext* context;
    SCodeNode* body;
    SValue* result;
    // What the "with" statement returns after the walk. It stays EXEC_NORMAL unless a body ends
    // the walk with an exit or an error.
    int32_t code = EXEC_NORMAL;
};

// Callback for the host's list walks: true asks for the next instance, false ends the walk. The
// outcome travels back through SWithWalk because the return value only says whether to go on.
bool WithVisit(CInstance* instance, void* user)
{
    auto* walk = static_cast<SWithWalk*>(user);
    // An instance that cannot be used is passed over without ending the walk for those after it.
    if (!Usable(instance))
        return true;
    int32_t code = Code_Exec_WithBody(walk->context, instance, walk->body, walk->result);
    if (code == EXEC_NORMAL || code == EXEC_CONTINUE)
        return true;
    // A break has done its work once the walk ends, so it becomes EXEC_NORMAL and does not also
    // end a loop around the "with". Exits and errors are kept for the caller.
    walk->code = code == EXEC_BREAK ? EXEC_NORMAL : code;
    return false;
}
}  // namespace

// Accepts a root that is either the empty program, which does nothing, or a block. Any other root
// kind is an error.
int32_t Code_Exec_Program(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node && node->kind == NODE_EMPTY_PROGRAM)
        return EXEC_NORMAL;
    if (node && node->kind == NODE_BLOCK)
        return Code_Exec_Block(context, node, result);
    return Code_Exec_Fail(context, node, "This is not a program.");
}

// Runs the children in order and stops at the first code other than EXEC_NORMAL, passing it up
// unchanged so that the enclosing loop, switch or "with" can act on it. An empty block leaves
// result untouched.
int32_t Code_Exec_Block(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    for (int32_t i = 0; i < node->childCount; ++i)
    {
        // Drops the value of the statement before, so only the last statement run can leave one
        // behind.
        SValue_Free(result);
        int32_t code = Code_Exec_Statement(context, &node->children[i], result);
        if (code != EXEC_NORMAL)
            return code;
    }
    return EXEC_NORMAL;
}

// Dispatches on the node kind. Blocks, loops, "if", "switch" and "with" come back here for their
// bodies, so one check at the top guards the depth of all statement nesting.
int32_t Code_Exec_Statement(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (!Code_Exec_StackLeft(context, node))
        return EXEC_ERROR;
    int32_t code = EXEC_NORMAL;
    switch (node->kind)
    {
    case NODE_FRESH: break;  // the empty statement
    case NODE_CALL: code = Code_Exec_Call(context, node, result); break;
    case NODE_IF: code = Code_Exec_If(context, node, result); break;
    case NODE_WHILE: code = Code_Exec_While(context, node, result); break;
    case NODE_DO: code = Code_Exec_Do(context, node, result); break;
    case NODE_FOR: code = Code_Exec_For(context, node, result); break;
    case NODE_REPEAT: code = Code_Exec_Repeat(context, node, result); break;
    // The jump statements do nothing but return a code. Loops, "with" and "switch" decide what it
    // means for them.
    case NODE_EXIT: code = EXEC_EXIT; break;
    case NODE_BREAK: code = EXEC_BREAK; break;
    case NODE_CONTINUE: code = EXEC_CONTINUE; break;
    case NODE_WITH: code = Code_Exec_With(context, node, result); break;
    case NODE_RETURN:
        // The value goes straight into result and the statement then ends the code as "exit" does.
        // Without a child nothing is evaluated and result stays as it was.
        if (node->childCount > 0 && Code_Exec_Expression(context, &node->children[0], result) == EXEC_ERROR)
            code = EXEC_ERROR;
        else
            code = EXEC_EXIT;
        break;
    case NODE_SWITCH: code = Code_Exec_Switch(context, node, result); break;
    // A local declaration has no effect when run; Code_Exec_Assign creates the locals list when
    // the first local is stored.
    case NODE_VAR: break;
    case NODE_GLOBALVAR: code = Code_Exec_GlobalVar(context, node, result); break;
    case NODE_ASSIGN: code = Code_Exec_Assign(context, node, result); break;
    case NODE_BLOCK: code = Code_Exec_Block(context, node, result); break;
    // Code_Exec_Switch steps over the labels among its own children, so a label arrives here only
    // from elsewhere, such as from a block nested inside the switch.
    case NODE_CASE:
    case NODE_CASE_CONSTANT:
        code = Code_Exec_Fail(context, node, "Case statement only allowed inside switch statement.");
        break;
    case NODE_DEFAULT:
        code = Code_Exec_Fail(context, node, "Default statement only allowed inside switch statement.");
        break;
    default: code = Code_Exec_Fail(context, node, "Statement expected."); break;
    }
    return code;
}

// Works in a fixed order: resolve the target, evaluate the right side, combine with the old value
// for a compound token, then store. Expressions in the target, such as an index, therefore run
// before the right side and only once. The value stored also stays in result.
int32_t Code_Exec_Assign(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Assignment operator expected.");
    SCodeNode* target = &node->children[0];
    int32_t instance = 0, id = 0, index = -1;
    int32_t code = Code_Exec_VariableRef(context, target, &instance, &id, &index);
    if (code != EXEC_NORMAL)
        return code;
    SValue value = SValue_MakeReal(0);
    code = Code_Exec_Expression(context, &node->children[1], &value);
    if (code != EXEC_NORMAL)
    {
        SValue_Free(&value);
        return code;
    }

    if (node->id == ASSIGN_SET)
    {
        SValue_Free(result);
        // Empty text is turned into a null pointer before it is stored. Matches treats the two
        // forms as equal.
        if (SValue_IsString(&value) && (value.str == nullptr || *value.str == '\0'))
        {
            MEM_FREE(value.str);
            value.str = nullptr;
        }
        *result = value;  // the temporary's text or array share moves over
        // Resetting the temporary keeps the free further down from releasing what result now owns.
        value = SValue_MakeReal(0);
    }
    else
    {
        // The old value is read into result as the left operand and the operator leaves its
        // outcome there. For x -= 3 with x at 10, result holds 10, value holds 3, and 7 is stored.
        int32_t op = CompoundOperator(node->id);
        if (op < 0)
        {
            SValue_Free(&value);
            return Code_Exec_Fail(context, node, "Assignment operator expected.");
        }
        bool unset = false;
        code = Code_Exec_ReadVariable(context, target, instance, id, index, result, &unset);
        // A read that failed and became 0 ends the statement: nothing is stored.
        if (code != EXEC_NORMAL || unset)
        {
            SValue_Free(&value);
            return code;
        }
        if (!Code_Operator_Binary(context->code, node->position, op, result, &value))
        {
            SValue_Free(&value);
            return EXEC_ERROR;
        }
    }
    SValue_Free(&value);

    bool stored = false;
    switch (instance)
    {
    case TARGET_LOCAL:
        // The locals list is made on the first store, so code without local assignments never
        // allocates one here.
        if (context->locals == nullptr)
            context->locals = new CVariableList;
        context->locals->SetVar(id, index, result);
        stored = true;
        break;
    case TARGET_UNQUALIFIED:
        // A declared global takes precedence over a variable of self with the same name. The check
        // is made at each store, so a declaration affects the assignments that run after it.
        if (Variable_GlobalIsDefined(id))
        {
            Variable_SetGlobal(id, index, result);
            stored = true;
            break;
        }
        stored = Variable_SetValue(context->self, id, index, result);
        break;
    case TARGET_SELF: stored = Variable_SetValue(context->self, id, index, result); break;
    case TARGET_OTHER: stored = Variable_SetValue(context->other, id, index, result); break;
    case TARGET_GLOBAL:
        Variable_SetGlobal(id, index, result);
        stored = true;
        break;
    case TARGET_NOONE: stored = false; break;
    // Targets from TARGET_ALL upward are left to Variable_SetOnTarget. Lower ones without a case
    // above count as not stored and end in the error below.
    default: stored = instance >= TARGET_ALL && Variable_SetOnTarget(instance, id, index, result); break;
    }
    if (!stored)
        return Code_Exec_Fail(context, node, "Cannot assign to the variable");
    return EXEC_NORMAL;
}

// Children are the condition, the statement for true and an optional statement for false. The
// codes of the chosen statement pass up untouched, so a break inside an "if" reaches the loop
// around it.
int32_t Code_Exec_If(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Statement expected.");
    double value = 0;
    int32_t code = Condition(context, &node->children[0], "Expression expected", &value);
    if (code != EXEC_NORMAL)
        return code;
    // Exactly 0.5 counts as false here, though the loops take it as true. Negative numbers are
    // false in both.
    if (value > 0.5)
        return Code_Exec_Statement(context, &node->children[1], result);
    if (node->childCount > 2)
        return Code_Exec_Statement(context, &node->children[2], result);
    return EXEC_NORMAL;
}

// Children are the condition and the body. The condition is evaluated afresh before each pass, so
// the body may run no times at all.
int32_t Code_Exec_While(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Statement expected.");
    for (;;)
    {
        // Asked before the condition, so a loop with an empty body or a condition that stays true
        // can still be ended by a quit.
        if (QuitEndsLoop())
            return EXEC_EXIT;
        double value = 0;
        int32_t code = Condition(context, &node->children[0], "bool expression expected", &value);
        if (code != EXEC_NORMAL)
            return code;
        if (SingleBelowHalf(value))
            return EXEC_NORMAL;
        SValue_Free(result);
        code = Code_Exec_Statement(context, &node->children[1], result);
        if (code == EXEC_BREAK)
            return EXEC_NORMAL;
        // A continue simply falls through to the next pass; exits and errors leave the loop.
        if (code != EXEC_NORMAL && code != EXEC_CONTINUE)
            return code;
    }
}

// Children are the body and then the end condition. The body runs before the first test, so it
// runs at least once unless a quit is pending.
int32_t Code_Exec_Do(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Statement expected.");
    for (;;)
    {
        if (QuitEndsLoop())
            return EXEC_EXIT;
        int32_t code = Code_Exec_Statement(context, &node->children[0], result);
        if (code == EXEC_BREAK)
            return EXEC_NORMAL;
        if (code != EXEC_NORMAL && code != EXEC_CONTINUE)
            return code;
        double value = 0;
        // A continue in the body also arrives here, so it cannot skip the end test.
        code = Condition(context, &node->children[1], "bool expression expected", &value);
        if (code != EXEC_NORMAL)
            return code;
        // The loop stops when the condition is true, the reverse of "while": 0 runs another pass,
        // 1 ends it.
        if (!SingleBelowHalf(value))
            return EXEC_NORMAL;
    }
}

// Children are start, condition, step and body in that order, so the body is child 3 although it
// runs before the step, child 2.
int32_t Code_Exec_For(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 4)
        return Code_Exec_Fail(context, node, "Statement expected.");
    int32_t code = Code_Exec_Statement(context, &node->children[0], result);
    for (;;)
    {
        // Checks the start statement on the first pass and the step on later ones. Any code but
        // EXEC_NORMAL from either goes to the caller, even a break.
        if (code != EXEC_NORMAL)
            return code;
        if (QuitEndsLoop())
            return EXEC_EXIT;
        double value = 0;
        code = Condition(context, &node->children[1], "Expression expected", &value);
        if (code != EXEC_NORMAL)
            return code;
        if (SingleBelowHalf(value))
            return EXEC_NORMAL;
        code = Code_Exec_Statement(context, &node->children[3], result);
        if (code == EXEC_BREAK)
            return EXEC_NORMAL;
        // A continue goes on to the step below, so the counter still advances.
        if (code != EXEC_NORMAL && code != EXEC_CONTINUE)
            return code;
        code = Code_Exec_Statement(context, &node->children[2], result);
    }
}

// The count is evaluated once, before the first pass, so changes the body makes to its variables
// do not alter the number of passes.
int32_t Code_Exec_Repeat(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Statement expected.");
    double value = 0;
    int32_t code = Condition(context, &node->children[0], "Repeat count must be a number", &value);
    if (code != EXEC_NORMAL)
        return code;
    int32_t count = Real_RoundToInt32(value);
    // A count of zero or less runs no pass and is not an error.
    for (int32_t passes = 0; passes < count; ++passes)
    {
        if (QuitEndsLoop())
            return EXEC_EXIT;
        code = Code_Exec_Statement(context, &node->children[1], result);
        if (code == EXEC_BREAK)
            return EXEC_NORMAL;
        if (code != EXEC_NORMAL && code != EXEC_CONTINUE)
            return code;
    }
    return EXEC_NORMAL;
}

// Works in two phases: find the label to start from, then run the statements after it. Children
// are the value followed by labels and statements in one flat list.
int32_t Code_Exec_Switch(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 1)
        return Code_Exec_Fail(context, node, "Statement expected.");
    SValue value = SValue_MakeReal(0);
    int32_t code = Code_Exec_Expression(context, &node->children[0], &value);
    int32_t start = -1;
    // Labels are tried in written order and the scan ends at the first hit. A default hits as soon
    // as it is reached, so cases written after it are not tested.
    for (int32_t i = 1; i < node->childCount && code == EXEC_NORMAL && start < 0; ++i)
    {
        SCodeNode* label = &node->children[i];
        if (label->kind == NODE_DEFAULT)
            start = i + 1;
        else if (label->kind == NODE_CASE_CONSTANT && label->childCount > 0)
        {
            if (Matches(&value, &label->children[0].value))
                start = i + 1;
        }
        else if (label->kind == NODE_CASE && label->childCount > 0)
        {
            SValue caseValue = SValue_MakeReal(0);
            // The expression of a case is evaluated only when the scan reaches it. An error in it
            // ends the scan and the whole switch.
            code = Code_Exec_Expression(context, &label->children[0], &caseValue);
            if (code == EXEC_NORMAL && Matches(&value, &caseValue))
                start = i + 1;
            SValue_Free(&caseValue);
        }
    }
    SValue_Free(&value);
    // Without a matching label the code is still EXEC_NORMAL and no statement runs.
    if (code != EXEC_NORMAL || start < 0)
        return code;
    // Later labels do not stop the run. With children value, case 1, A, case 2, B and a value of
    // 1, start is 2: A runs, the label at 3 is skipped, and B runs too unless A broke out.
    for (int32_t i = start; i < node->childCount; ++i)
    {
        SCodeNode* statement = &node->children[i];
        if (IsLabel(statement))
            continue;
        SValue_Free(result);
        code = Code_Exec_Statement(context, statement, result);
        if (code == EXEC_BREAK)
            return EXEC_NORMAL;
        // A break ended the switch above, but a continue is passed up here to the loop around it.
        if (code != EXEC_NORMAL)
            return code;
    }
    return EXEC_NORMAL;
}

// Runs the statement with instance as self and the former self as other. Both are put back
// whatever code comes out, so nested "with" statements unwind in order: A entering B and then C
// gives self C and other B.
int32_t Code_Exec_WithBody(SCodeExecContext* context, CInstance* instance, SCodeNode* statement, SValue* result)
{
    CInstance* savedSelf = context->self;
    CInstance* savedOther = context->other;
    // Must come before self is replaced, or other would become the new instance.
    context->other = context->self;
    context->self = instance;
    int32_t code = Code_Exec_Statement(context, statement, result);
    context->self = savedSelf;
    context->other = savedOther;
    return code;
}

int32_t Code_Exec_With(SCodeExecContext* context, SCodeNode* node, SValue* result)
{
    if (node->childCount < 2)
        return Code_Exec_Fail(context, node, "Statement expected.");
    double value = 0;
    int32_t code = Condition(context, &node->children[0], "Object id expected", &value);
    if (code != EXEC_NORMAL)
        return code;
    int32_t target = Real_RoundToInt32(value);
    SCodeNode* body = &node->children[1];
    // For a single instance there is no next one to go to, so break and continue both just finish
    // the statement.
    auto once = [&](CInstance* instance) {
        int32_t c = Code_Exec_WithBody(context, instance, body, result);
        return (c == EXEC_BREAK || c == EXEC_CONTINUE) ? EXEC_NORMAL : c;
    };
    switch (target)
    {
    // These name the running instance, which is entered without the Usable check. Inside the body,
    // self and other are then the same instance.
    case TARGET_SELF:
    case TARGET_UNQUALIFIED: return once(context->self);
    case TARGET_OTHER: return once(context->other);
    case TARGET_NOONE: return EXEC_NORMAL;
    case TARGET_GLOBAL: return Code_Exec_Fail(context, node, "Cannot use global in with statement.");
    case TARGET_LOCAL: return Code_Exec_Fail(context, node, "Cannot use local in with statement.");
    default: break;
    }
    // The host's callbacks are optional. Where one is missing no body runs and the statement ends
    // normally.
    SExecHost& host = Code_Exec_Host();
    SWithWalk walk{context, body, result};
    if (target == TARGET_ALL)
    {
        if (host.forEachActive)
            host.forEachActive(WithVisit, &walk);
        return walk.code;
    }
    if (target >= TARGET_INSTANCE_BASE)
    {
        CInstance* instance = host.findById ? host.findById(target) : nullptr;
        // An instance that is not found or not usable is no error; the body is skipped.
        return Usable(instance) ? once(instance) : EXEC_NORMAL;
    }
    // What is left from 0 up is an object index, walked instance by instance. Negative numbers
    // that match no target above do nothing.
    if (target >= 0 && host.forEachOfObject)
        host.forEachOfObject(target, WithVisit, &walk);
    return walk.code;
}

// Declares the names only and assigns no value. It is the counterpart of the
// Variable_GlobalIsDefined check in Code_Exec_Assign.
int32_t Code_Exec_GlobalVar(SCodeExecContext*, SCodeNode* node, SValue*)
{
    for (int32_t i = 0; i < node->childCount; ++i)
        Variable_DeclareGlobal(node->children[i].id);
    return EXEC_NORMAL;
}
