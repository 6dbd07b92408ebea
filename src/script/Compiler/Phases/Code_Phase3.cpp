// Phase 3, the parser: recursive descent over the code tokens into a tree of
// SCodeNodes under the code object's root. Every routine takes the token
// index it starts at and returns the index after what it consumed; the
// first compile error stops all parsing and leaves the partial tree under
// the root.
#include <algorithm>

#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Memory/MemoryManager.h"
#include "script/Operator/Code_Operator.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Compiler/Compiler.h"

namespace
{
// Shared by the checks on native recursion and on tree depth, so a user sees the same message
// whichever bound is met first.
const char* const kTooDeep = "Code is nested too deeply.";

// Levels run from 1, the loosest, to 6, the tightest. In 1+2*3 the plus belongs to level 5 and the
// times to level 6, so the times node ends up as the right child of the plus node.
bool InLevel(int32_t level, int32_t kind)
{
    switch (level)
    {
    case 1: return kind == OP_AND || kind == OP_OR || kind == OP_XOR;
    // The assignment token counts as a comparison inside an expression. The range test relies on
    // the order of the OP_ values, so an operator placed between OP_LESS and OP_GREATER would join
    // this level.
    case 2: return kind == TOKEN_ASSIGN || (kind >= OP_LESS && kind <= OP_GREATER);
    case 3: return kind == OP_BIT_OR || kind == OP_BIT_AND || kind == OP_BIT_XOR;
    case 4: return kind == OP_SHIFT_LEFT || kind == OP_SHIFT_RIGHT;
    case 5: return kind == OP_PLUS || kind == OP_MINUS;
    case 6: return kind >= OP_TIMES && kind <= OP_MOD;
    default: return false;
    }
}

bool IsAssignment(int32_t kind)
{
    // Both tests are ranges over the token enum, so the order of the assignment tokens there
    // matters.
    return (kind >= TOKEN_ASSIGN && kind <= TOKEN_DIV_ASSIGN) || (kind >= TOKEN_OR_ASSIGN && kind <= TOKEN_XOR_ASSIGN);
}

// Overwrites the node without releasing anything. Use it on a fresh node or on one whose value and
// children have been moved elsewhere, as Binary does; otherwise they leak.
void MakeNode(SCodeNode* node, int32_t kind, int32_t position)
{
    node->kind = kind;
    node->id = 0;
    node->instance = 0;
    node->value = SValue_MakeReal(0);
    node->childCount = 0;
    node->children = nullptr;
    node->position = position;
}

// Appends a fresh child. The block grows geometrically, so pointers to
// earlier children do not survive the call.
SCodeNode* AddChild(SCodeNode* parent, int32_t position)
{
    // The capacity is not stored in the node but worked out from the size of its memory block. A
    // node can therefore be moved by plain struct copy and still grow correctly afterwards.
    size_t capacity = parent->children ? MemoryManager::GetSize(parent->children) / sizeof(SCodeNode) : 0;
    if (static_cast<size_t>(parent->childCount) >= capacity)
    {
        // Capacities go 2, 4, 8 and so on, so a binary node gets room for both operands at its
        // first child.
        capacity = capacity < 2 ? 2 : capacity * 2;
        parent->children = static_cast<SCodeNode*>(MEM_REALLOC(parent->children, capacity * sizeof(SCodeNode)));
    }
    SCodeNode* child = &parent->children[parent->childCount++];
    MakeNode(child, NODE_FRESH, position);
    return child;
}

class CParser
{
public:
    CParser(CCode* code, const SCodeTokenList* list) : m_pCode(code), m_pList(list)
    {
        m_End.kind = TOKEN_END;
        m_End.id = 0;
        m_End.value = SValue_MakeReal(0);
        // Errors reported past the end point at the last real token, or at 0 for an empty list.
        m_End.position = list->count > 0 ? list->tokens[list->count - 1].position : 0;
    }

    // Accepts three shapes: no tokens, one braced block, or a bare list of statements. With a
    // leading brace nothing may follow the matching close, so {a=1} b=2 is an error while a=1
    // {b=2} is not.
    bool Program(SCodeNode* root)
    {
        SCodeNode::Init(root, Tok(0).position);
        if (Tok(0).kind == TOKEN_END)
        {
            root->kind = NODE_EMPTY_PROGRAM;
            return true;
        }
        if (Tok(0).kind == TOKEN_BEGIN)
        {
            int32_t at = Block(0, root, 0);
            if (!Failed() && Tok(at).kind != TOKEN_END)
                Error(at, "Program ends before end of the code.");
            return !Failed();
        }
        root->kind = NODE_BLOCK;
        int32_t at = 0;
        // The loop ends because Statement either consumes at least one token or sets the error
        // flag. The child is finished before the next AddChild, which may move it.
        while (!Failed() && Tok(at).kind != TOKEN_END)
            at = Statement(at, AddChild(root, Tok(at).position), 1);
        return !Failed();
    }

    bool Expression(SCodeNode* root)
    {
        SCodeNode::Init(root, Tok(0).position);
        if (Tok(0).kind == TOKEN_END)
        {
            // An empty expression becomes the constant real 0, the value MakeNode gives a node.
            MakeNode(root, NODE_CONSTANT, Tok(0).position);
            return true;
        }
        int32_t height = 0;
        Expression(0, root, 0, &height);  // tokens after it are not looked at
        return !Failed();
    }

private:
    const SCodeToken& Tok(int32_t at) const
    {
        // Routines look ahead by one or two tokens without checking the list length; any index
        // outside the list reads as TOKEN_END.
        return at >= 0 && at < m_pList->count ? m_pList->tokens[at] : m_End;
    }
    // The flag is global and this class does not clear it, so it has to be clear before a parse
    // starts. Routines test it after each nested parse, before using the returned index.
    static bool Failed() { return g_CompileErrorOccurred; }
    void Error(int32_t at, const char* message) { Code_Error_CompileCode(m_pCode, Tok(at).position, message); }

    // Bounds the native recursion: every cycle of the descent passes here.
    bool Enter(int32_t at)
    {
        // Parentheses recurse without adding a tree level, since ((((1)))) is a single constant
        // node. The tree-depth checks would not see them, which is why calls are counted
        // separately.
        if (m_Nesting >= COMPILER_NESTING_MAX)
        {
            // The count is left unchanged on this path, so a caller whose Enter fails must return
            // without calling Leave.
            Error(at, kTooDeep);
            return false;
        }
        ++m_Nesting;
        return true;
    }
    void Leave() { --m_Nesting; }

    // ---- statements ----

    int32_t Statement(int32_t at, SCodeNode* node, int32_t depth)
    {
        if (!Enter(at))
            return at;
        // depth counts the ancestors, so depth + 1 is the number of levels down to and including
        // this node.
        if (depth + 1 > COMPILER_TREE_DEPTH_MAX)
            Error(at, kTooDeep);
        else
            at = StatementBody(at, node, depth);
        Leave();
        if (Failed())
            return at;
        // Swallowing the semicolons here lets the callers test the next real token directly: in
        // "if (a) b=1; else c=2" the else is seen right after the first branch, and until is found
        // the same way.
        while (Tok(at).kind == TOKEN_SEMICOLON)
            ++at;
        return at;
    }

    int32_t StatementBody(int32_t at, SCodeNode* node, int32_t depth)
    {
        // Statements pass this on and ignore the result. Height matters where a finished subtree
        // is pushed one level down, which happens in Binary and Postfix.
        int32_t height = 0;
        int32_t kind = Tok(at).kind;
        switch (kind)
        {
        case TOKEN_FUNCTION:
            // A leading call goes straight to Call and not through Postfix, so a "." after it does
            // not belong to this statement.
            return Call(at, node, depth, &height);
        case TOKEN_BEGIN:
            return Block(at, node, depth);
        case TOKEN_IF:
            // Children are the condition, the first branch and, if present, the else branch, so a
            // childCount of 3 means there is an else. The node takes the position of the token
            // after the keyword.
            MakeNode(node, NODE_IF, Tok(at + 1).position);
            at = Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
            if (Failed())
                return at;
            if (Tok(at).kind == TOKEN_THEN)
                ++at;
            at = Statement(at, AddChild(node, Tok(at).position), depth + 1);
            // An inner if looks for its else before returning, so in "if a if b x=1 else x=2" the
            // else belongs to the inner one.
            if (Failed() || Tok(at).kind != TOKEN_ELSE)
                return at;
            return Statement(at + 1, AddChild(node, Tok(at + 1).position), depth + 1);
        case TOKEN_WHILE:
        case TOKEN_WITH:
        case TOKEN_REPEAT:
            MakeNode(node, kind == TOKEN_WHILE ? NODE_WHILE : kind == TOKEN_WITH ? NODE_WITH : NODE_REPEAT,
                     Tok(at + 1).position);
            at = Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
            if (Failed())
                return at;
            // The do is optional after while and with. After repeat it is left in place, where it
            // starts a do-until statement as the body.
            if (kind != TOKEN_REPEAT && Tok(at).kind == TOKEN_DO)
                ++at;
            return Statement(at, AddChild(node, Tok(at).position), depth + 1);
        case TOKEN_DO:
            MakeNode(node, NODE_DO, Tok(at + 1).position);
            // The body is child 0 and the condition child 1, the reverse of while.
            at = Statement(at + 1, AddChild(node, Tok(at + 1).position), depth + 1);
            if (Failed())
                return at;
            if (Tok(at).kind != TOKEN_UNTIL)
            {
                Error(at, "Keyword until expected.");
                return at;
            }
            return Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
        case TOKEN_FOR:
            return For(at, node, depth);
        case TOKEN_EXIT:
        case TOKEN_BREAK:
        case TOKEN_CONTINUE:
            MakeNode(node, kind == TOKEN_EXIT ? NODE_EXIT : kind == TOKEN_BREAK ? NODE_BREAK : NODE_CONTINUE,
                     Tok(at).position);
            return at + 1;
        case TOKEN_RETURN:
            MakeNode(node, NODE_RETURN, Tok(at + 1).position);
            // The expression is required: a return followed by a semicolon fails in OperandBody.
            return Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
        case TOKEN_SWITCH:
            return Switch(at, node, depth);
        case TOKEN_CASE:
            // A label is a statement of its own and does not contain what follows it: "case 1:
            // a=2" gives two sibling nodes.
            MakeNode(node, NODE_CASE, Tok(at + 1).position);
            at = Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
            // Colon tests the error flag first, so a failed label expression is not followed by a
            // second error about the colon.
            return Colon(at);
        case TOKEN_DEFAULT:
            MakeNode(node, NODE_DEFAULT, Tok(at + 1).position);
            return Colon(at + 1);
        case TOKEN_VAR:
        case TOKEN_GLOBALVAR:
            return Declaration(at, node);
        case TOKEN_SEMICOLON:
            // An empty statement, as in "if (a);", stays a childless NODE_FRESH node and keeps its
            // place among the parent's children.
            MakeNode(node, NODE_FRESH, Tok(at).position);
            return at + 1;
        case TOKEN_END:
            // Reached when a body is missing, for example when the code stops right after the
            // condition of an if.
            Error(at, "Unexpected end of code reached.");
            return at;
        default:
            // Any other token is tried as the start of an assignment target, which allows a
            // parenthesis in front, as in (a).b = 1.
            return Assignment(at, node, depth);
        }
    }

    int32_t Colon(int32_t at)
    {
        if (Failed())
            return at;
        if (Tok(at).kind != TOKEN_COLON)
        {
            Error(at, "Symbol : expected.");
            return at;
        }
        return at + 1;
    }

    // Statements up to the end token, which is consumed.
    int32_t Statements(int32_t at, SCodeNode* node, int32_t depth)
    {
        while (!Failed() && Tok(at).kind != TOKEN_ENDBLOCK)
        {
            // Tested here so that a missing brace gets its own message; Statement would report the
            // general end-of-code error.
            if (Tok(at).kind == TOKEN_END)
            {
                Error(at, "Symbol  } expected.");
                return at;
            }
            at = Statement(at, AddChild(node, Tok(at).position), depth + 1);
        }
        // After an error the index stays where parsing stopped; the closing token is stepped over
        // on success.
        return Failed() ? at : at + 1;
    }

    // Skips the token at the given index unchecked, so callers must have seen TOKEN_BEGIN there.
    int32_t Block(int32_t at, SCodeNode* node, int32_t depth)
    {
        MakeNode(node, NODE_BLOCK, Tok(at + 1).position);
        return Statements(at + 1, node, depth);
    }

    int32_t Switch(int32_t at, SCodeNode* node, int32_t depth)
    {
        int32_t height = 0;
        MakeNode(node, NODE_SWITCH, Tok(at + 1).position);
        at = Expression(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &height);
        if (Failed())
            return at;
        if (Tok(at).kind != TOKEN_BEGIN)
        {
            Error(at, "Symbol {  expected.");
            return at;
        }
        // Labels and statements follow the switch value in one flat list, from child 1 on.
        return Statements(at + 1, node, depth);
    }

    int32_t For(int32_t at, SCodeNode* node, int32_t depth)
    {
        int32_t height = 0;
        // A complete loop has four children in source order: the start statement, the condition,
        // the step statement and the body.
        MakeNode(node, NODE_FOR, Tok(at + 1).position);
        if (Tok(at + 1).kind != TOKEN_OPEN)
        {
            Error(at + 1, "Symbol ( expected.");
            return at + 1;
        }
        // Steps over both the keyword and the parenthesis. Statement also takes the semicolon that
        // ends this part, and for an empty first part it takes the semicolon as an empty
        // statement.
        at = Statement(at + 2, AddChild(node, Tok(at + 2).position), depth + 1);
        if (Failed())
            return at;
        if (Tok(at).kind == TOKEN_SEMICOLON)
            ++at;
        at = Expression(at, AddChild(node, Tok(at).position), depth + 1, &height);
        if (Failed())
            return at;
        if (Tok(at).kind == TOKEN_SEMICOLON)
            ++at;
        // The step is a full statement and cannot be left out: a parenthesis here runs into the
        // error for an unexpected symbol.
        at = Statement(at, AddChild(node, Tok(at).position), depth + 1);
        if (Failed())
            return at;
        if (Tok(at).kind != TOKEN_CLOSE)
        {
            Error(at, "Symbol ) expected.");
            return at;
        }
        return Statement(at + 1, AddChild(node, Tok(at + 1).position), depth + 1);
    }

    int32_t Declaration(int32_t at, SCodeNode* node)
    {
        MakeNode(node, Tok(at).kind == TOKEN_VAR ? NODE_VAR : NODE_GLOBALVAR, Tok(at + 1).position);
        ++at;
        // The list ends at the first token that is not a variable, and commas are optional. "var a
        // b" declares two names, so "var a b=3" takes b as a name and then fails at the "=".
        while (Tok(at).kind == TOKEN_VARIABLE)
        {
            if (Tok(at).id < VARIABLE_NAMED_BASE)
            {
                Error(at, "Cannot redeclare a builtin variable.");
                return at;
            }
            // The name is held in the id of a constant node, whose value stays real 0. Phase 4
            // reads that id when it collects local names, and does not take the node for a use of
            // the variable.
            SCodeNode* name = AddChild(node, Tok(at).position);
            name->kind = NODE_CONSTANT;
            name->id = Tok(at).id;
            ++at;
            if (Tok(at).kind == TOKEN_COMMA)
                ++at;
        }
        return at;
    }

    int32_t Assignment(int32_t at, SCodeNode* node, int32_t depth)
    {
        int32_t height = 0;
        MakeNode(node, NODE_ASSIGN, Tok(at).position);
        // This pointer is used up to the kind check below and must not be used after the second
        // AddChild, which may move the children.
        SCodeNode* target = AddChild(node, Tok(at).position);
        // The target is parsed with Postfix because a full expression would take the "=" as a
        // comparison and leave no assignment operator.
        at = Postfix(at, target, depth + 1, &height);
        if (Failed())
            return at;
        // A form such as a.b or a[1] ends as NODE_VARIABLE and passes; a constant or a call on its
        // own does not.
        if (target->kind != NODE_VARIABLE)
        {
            Error(at, "Variable name expected.");
            return at;
        }
        if (!IsAssignment(Tok(at).kind))
        {
            Error(at, "Assignment operator expected.");
            return at;
        }
        // Plain and compound assignments share one node kind and differ in this id.
        node->id = Tok(at).kind;
        ++at;
        // A second "=" on the right side compares: a = b = c assigns the result of b = c to a.
        return Expression(at, AddChild(node, Tok(at).position), depth + 1, &height);
    }

    // ---- expressions ----
    // depth is the number of ancestors of node; height receives the number
    // of levels below it. Every node must stay within the tree-depth bound.

    int32_t Expression(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        return Binary(1, at, node, depth, height);
    }

    int32_t Operands(int32_t level, int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        // Past the tightest level there are no binary operators left, so the operand itself is
        // parsed.
        return level > 6 ? Postfix(at, node, depth, height) : Binary(level, at, node, depth, height);
    }

    // One left-associative level: each operator met wraps what is parsed so
    // far as the left operand of a new binary node.
    int32_t Binary(int32_t level, int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        // Kept because the node takes the position of the first token of its left operand, which
        // for a parenthesised operand is the parenthesis.
        int32_t start = at;
        at = Operands(level + 1, at, node, depth, height);
        while (!Failed() && InLevel(level, Tok(at).kind))
        {
            // A chain such as 1+1+1+1 deepens the tree on the left by looping, not by recursing,
            // so neither Enter nor the operand's own depth check would stop it.
            if (depth + *height + 1 > COMPILER_TREE_DEPTH_MAX)
            {
                Error(at, kTooDeep);
                return at;
            }
            // The copy carries the value and the children block away before MakeNode clears the
            // node, so the block keeps exactly one owner.
            SCodeNode left = *node;
            MakeNode(node, NODE_BINARY, Tok(start).position);
            node->id = Tok(at).kind;
            *AddChild(node, left.position) = left;
            ++at;
            int32_t right = 0;
            // The right operand is parsed one level tighter, so an operator of the same level
            // comes back to this loop: 8-3-2 becomes (8-3)-2, which is 3. For 1+2+3 the height
            // goes from 0 to 1 to 2.
            at = Operands(level + 1, at, AddChild(node, Tok(at).position), depth + 1, &right);
            *height = std::max(*height, right) + 1;
        }
        return at;
    }

    // An operand followed by any number of "." and a variable; what is
    // parsed so far becomes the instance expression of that variable.
    int32_t Postfix(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        at = Operand(at, node, depth, height);
        while (!Failed() && Tok(at).kind == TOKEN_DOT)
        {
            ++at;
            if (Tok(at).kind != TOKEN_VARIABLE)
            {
                Error(at, "Variable name expected.");
                return at;
            }
            if (depth + *height + 1 > COMPILER_TREE_DEPTH_MAX)
            {
                Error(at, kTooDeep);
                return at;
            }
            // Built in a local because the node still holds the instance expression. For a.b.c the
            // result is c on top, with b as its child 0 and a as child 0 of b.
            SCodeNode field{};
            int32_t fieldHeight = 0;
            at = Variable(at, &field, depth, &fieldHeight);
            if (Failed())
            {
                // The local is not linked into the tree yet, so freeing the root would miss its
                // children.
                SCodeNode::FreeTree(&field, false);
                return at;
            }
            // Variable always puts a placeholder in child 0. Its value is released and the slot
            // then takes over the node parsed so far, which gets overwritten in turn.
            SValue_Free(&field.children[0].value);
            field.children[0] = *node;
            *node = field;
            *height = std::max(*height + 1, fieldHeight);
        }
        return at;
    }

    int32_t Operand(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        *height = 0;
        // The height is already set to 0 here, so callers have a defined value on the error paths
        // too.
        if (!Enter(at))
            return at;
        if (depth + 1 > COMPILER_TREE_DEPTH_MAX)
            Error(at, kTooDeep);
        else
            at = OperandBody(at, node, depth, height);
        Leave();
        return at;
    }

    int32_t OperandBody(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        const SCodeToken& token = Tok(at);
        switch (token.kind)
        {
        case TOKEN_CONSTANT:
            MakeNode(node, NODE_CONSTANT, token.position);
            SValue_Copy(&node->value, &token.value);
            return at + 1;
        case TOKEN_FUNCTION:
            return Call(at, node, depth, height);
        case TOKEN_VARIABLE:
            return Variable(at, node, depth, height);
        case TOKEN_OPEN:
            // Parentheses make no node: the inner expression is written straight into this one, at
            // the same depth and height.
            at = Expression(at + 1, node, depth, height);
            if (Failed())
                return at;
            if (Tok(at).kind != TOKEN_CLOSE)
            {
                Error(at, "Symbol ) expected.");
                return at;
            }
            return at + 1;
        case OP_NOT:
        case OP_PLUS:
        case OP_MINUS:
        case OP_BIT_NOT:
        {
            // The operand is a postfix expression: -a*b is (-a)*b.
            MakeNode(node, NODE_UNARY, token.position);
            node->id = token.kind;
            // Height of the operand alone; the unary node adds one level. Since the operand is
            // parsed by Postfix, -a.b negates a.b as a whole.
            int32_t operand = 0;
            at = Postfix(at + 1, AddChild(node, Tok(at + 1).position), depth + 1, &operand);
            *height = operand + 1;
            return at;
        }
        default:
            Error(at, "Unexpected symbol in expression.");
            return at;
        }
    }

    // Child 0 is the instance and up to two index expressions follow it. Phase 4 takes a
    // childCount of 1 to mean there is no index, so this order and count must hold.
    int32_t Variable(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        MakeNode(node, NODE_VARIABLE, Tok(at).position);
        node->id = Tok(at).id;
        ++at;
        // Unqualified, positioned at the token after the name.
        SCodeNode* instance = AddChild(node, Tok(at).position);
        instance->kind = NODE_CONSTANT;
        instance->value = SValue_MakeReal(TARGET_UNQUALIFIED);
        *height = 1;
        if (Tok(at).kind != TOKEN_OPEN_BRACKET)
            return at;
        ++at;
        for (int32_t count = 1;; ++count)
        {
            // Tested before the third index is parsed, so a[1,2,3] is reported at the 3.
            if (count > 2)
            {
                Error(at, "Only 1- and 2-dimensional arrays are supported.");
                return at;
            }
            int32_t index = 0;
            // An index has to follow the bracket and the comma; a[] and a[1,] fail inside this
            // call.
            at = Expression(at, AddChild(node, Tok(at).position), depth + 1, &index);
            if (Failed())
                return at;
            *height = std::max(*height, index + 1);
            int32_t kind = Tok(at).kind;
            if (kind == TOKEN_CLOSE_BRACKET)
                return at + 1;
            if (kind != TOKEN_COMMA)
            {
                Error(at, kind == TOKEN_END ? "Symbol ] expected." : "Symbol , or ] expected.");
                return at;
            }
            ++at;
        }
    }

    int32_t Call(int32_t at, SCodeNode* node, int32_t depth, int32_t* height)
    {
        MakeNode(node, NODE_CALL, Tok(at).position);
        *height = 0;
        if (Tok(at).kind != TOKEN_FUNCTION)
        {
            Error(at, "Function name expected.");
            return at;
        }
        node->id = Tok(at).id;
        ++at;
        if (Tok(at).kind != TOKEN_OPEN)
        {
            Error(at, "Symbol ( expected.");
            return at;
        }
        ++at;
        // An empty list skips the loop. Inside it an argument must follow each comma, so f(1,) is
        // an error.
        if (Tok(at).kind != TOKEN_CLOSE)
            for (;;)
            {
                int32_t argument = 0;
                at = Expression(at, AddChild(node, Tok(at).position), depth + 1, &argument);
                if (Failed())
                    return at;
                *height = std::max(*height, argument + 1);
                int32_t kind = Tok(at).kind;
                if (kind == TOKEN_CLOSE)
                    break;
                if (kind != TOKEN_COMMA)
                {
                    Error(at, kind == TOKEN_END ? "Symbol ) expected." : "Symbol , or ) expected.");
                    return at;
                }
                ++at;
            }
        // The node's children are its arguments and nothing else, so childCount is the argument
        // count. A negative wanted count accepts any number up to COMPILER_ARGUMENTS_MAX; with 2
        // wanted, three arguments fail.
        int32_t wanted = Code_Function_GetArgCount(node->id);
        if (node->childCount > COMPILER_ARGUMENTS_MAX || (wanted >= 0 && wanted != node->childCount))
        {
            Error(at, "Wrong number of arguments to function or script.");
            return at;
        }
        return at + 1;
    }

    CCode* m_pCode;
    const SCodeTokenList* m_pList;
    SCodeToken m_End{};  // stands for every index past the list
    // Number of Enter calls not yet matched by Leave, counting statements and operands together.
    int32_t m_Nesting = 0;
};
}  // namespace

// The parser lives for this one call, so its nesting count starts at 0; the token list is borrowed
// and has to stay unchanged until the call returns.
bool Code_Phase3_Program(CCode* code, const SCodeTokenList* list, SCodeNode* root)
{
    CParser parser(code, list);
    return parser.Program(root);
}

bool Code_Phase3_Expression(CCode* code, const SCodeTokenList* list, SCodeNode* root)
{
    CParser parser(code, list);
    return parser.Expression(root);
}
