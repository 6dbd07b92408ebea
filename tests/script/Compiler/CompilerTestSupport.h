// Helpers of the compiler tests: a fixture with the constant table and a few
// known functions, a compile that reports (ok, tree dump, message, column),
// and a readable dump of parse trees.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../ScriptTestSupport.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Compiler/Compiler.h"
#include "script/Constant/Code_Constant.h"
#include "script/Script/Script_Main.h"

namespace compilertest
{
// Turns the outcome of a compile into plain values that a test can compare. CompilerTest::Compile
// runs one text through CCode and returns an SCompiled: after success it holds the parse tree as
// printed by the recursive Dump, which takes its names and numbers from the small formatting
// helpers, and after failure the message and column cut out of the global error text. Functions
// added through Builtin stay in a global table and are seen by later tests too.
inline void F_Nothing(SValue*, CInstance*, CInstance*, int32_t, SValue*) {}
// Reports success but leaves the value unwritten, so it is fit for compiling a name and not for
// reading one.
inline bool GetNothing(CInstance*, int32_t, SValue*) { return true; }

// Finds a built-in, adding it on first use (the table only grows).
inline int32_t Builtin(const char* name, int32_t argc)
{
    int32_t id = -1;
    // A name already in the table keeps the argument count it was first added with; argc is then
    // ignored.
    if (!Code_Function_Find(name, &id))
    {
        Code_Function_Add(name, F_Nothing, argc);
        Code_Function_Find(name, &id);
    }
    return id;
}

inline std::string Real(double r)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", r);
    return text;
}

inline std::string FunctionName(int32_t id)
{
    // Scripts share one id space with the built-ins and fill the range from the script base up to
    // the extension base; their own index is the distance from that base.
    if (id >= FUNCTION_SCRIPT_BASE && id < FUNCTION_EXTENSION_BASE)
        return Script_GetName(id - FUNCTION_SCRIPT_BASE);
    SBuiltinFunction* f = Code_Function_Entry(id);
    // An id without an entry still prints, as "f" and its number, so a wrong tree shows up as a
    // readable difference.
    return f ? f->name : "f" + std::to_string(id);
}

// Tree operators use the numbers the lexer gives its tokens, so different spellings fall together:
// % prints as mod and <> as !=. 101 is also what a comparison written with a single = keeps, hence
// its entry here.
inline const char* Spelling(int32_t op)
{
    switch (op)
    {
    case 101: return "=";
    case 102: return "+=";
    case 103: return "-=";
    case 104: return "*=";
    case 105: return "/=";
    case 114: return "|=";
    case 115: return "&=";
    case 116: return "^=";
    case 201: return "&&";
    case 202: return "||";
    case 203: return "!";
    case 204: return "<";
    case 205: return "<=";
    case 206: return "==";
    case 207: return "!=";
    case 208: return ">=";
    case 209: return ">";
    case 210: return "+";
    case 211: return "-";
    case 212: return "*";
    case 213: return "/";
    case 214: return "div";
    case 215: return "mod";
    case 216: return "^^";
    case 217: return "|";
    case 218: return "&";
    case 219: return "^";
    case 220: return "~";
    case 221: return "<<";
    case 222: return ">>";
    default: return "?";
    }
}

// Serves the node kinds that Dump has no case of its own for. "case#" marks a case whose value was
// folded to a constant.
inline const char* Keyword(int32_t kind)
{
    switch (kind)
    {
    case NODE_IF: return "if";
    case NODE_WHILE: return "while";
    case NODE_DO: return "do";
    case NODE_FOR: return "for";
    case NODE_REPEAT: return "repeat";
    case NODE_EXIT: return "exit";
    case NODE_BREAK: return "break";
    case NODE_CONTINUE: return "continue";
    case NODE_WITH: return "with";
    case NODE_RETURN: return "return";
    case NODE_SWITCH: return "switch";
    case NODE_CASE: return "case";
    case NODE_CASE_CONSTANT: return "case#";
    case NODE_DEFAULT: return "default";
    default: return "?";
    }
}

// Variables print as name@instance (name@(expression) while the instance is
// not folded), assignments as "target := value" ("+=" and the like keep
// their spelling), binary operations in parentheses.
inline std::string Dump(const SCodeNode& n)
{
    // Prints the children from the given index on and gives an empty string when there are none,
    // so that leaf nodes end the recursion.
    auto join = [&](int32_t from, const char* separator) {
        std::string s;
        for (int32_t i = from; i < n.childCount; ++i)
            s += (i > from ? separator : "") + Dump(n.children[i]);
        return s;
    };
    switch (n.kind)
    {
    case NODE_EMPTY_PROGRAM: return "<empty>";
    case NODE_FRESH: return ";";
    case NODE_CONSTANT:
        return SValue_IsString(&n.value) ? "'" + std::string(SValue_AsText(&n.value)) + "'" : Real(n.value.real);
    case NODE_CALL: return FunctionName(n.id) + "(" + join(0, ", ") + ")";
    case NODE_VARIABLE:
    {
        // Child 0 is the instance and the children after it are the indices: x[3] prints as
        // x@(-6)[3].
        std::string s = std::string(Code_Variable_GetName(n.id)) + "@(" + Dump(n.children[0]) + ")";
        if (n.childCount > 1)
            s += "[" + join(1, ",") + "]";
        return s;
    }
    case NODE_VARIABLE_CONSTANT: return std::string(Code_Variable_GetName(n.id)) + "@" + std::to_string(n.instance);
    case NODE_VAR:
    case NODE_GLOBALVAR:
    {
        std::string s = n.kind == NODE_VAR ? "var(" : "globalvar(";
        for (int32_t i = 0; i < n.childCount; ++i)
            s += (i ? ", " : "") + std::string(Code_Variable_GetName(n.children[i].id));
        return s + ")";
    }
    case NODE_ASSIGN:
        // Plain assignment gets its own sign because 101 also stands for a comparison: "a = b = c"
        // prints as a@-6 := (b@-6 = c@-6).
        return Dump(n.children[0]) + " " + (n.id == 101 ? ":=" : Spelling(n.id)) + " " + Dump(n.children[1]);
    case NODE_BLOCK: return "{" + join(0, "; ") + "}";
    case NODE_UNARY: return std::string(Spelling(n.id)) + Dump(n.children[0]);
    case NODE_BINARY: return "(" + Dump(n.children[0]) + " " + Spelling(n.id) + " " + Dump(n.children[1]) + ")";
    default: return std::string(Keyword(n.kind)) + "(" + join(0, "; ") + ")";
    }
}

// Only one side is filled: tree after success, the error fields after failure. column stays 0 if
// the error text names no position.
struct SCompiled
{
    bool ok = false;
    std::string tree;     // the dump when ok
    std::string message;  // the message part of the error
    int column = 0;       // "position N" of the error (1-based column)
    std::string text;     // the whole kept error text
};

// The fixture: no dialogs, the constant table, no scripts.
class CompilerTest : public scripttest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        Code_Constant_Init(false);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse order: the constant table goes before the base fixture's own
        // state.
        Code_Constant_Free();
        ScriptFixture::TearDown();
    }

    static SCompiled Compile(const std::string& text, bool expression = false, int32_t* kind = nullptr)
    {
        SCompiled r;
        // The error text is global and outlives the compile that set it, so it is cleared first;
        // what is read below then belongs to this text.
        Code_Error_Reset();
        CCode code(text.c_str(), expression);
        r.ok = code.Compile("test");
        if (kind)
            *kind = code.m_Kind;
        // The tree belongs to the local CCode and has to be turned into a string before that
        // object goes out of scope.
        if (r.ok)
            r.tree = Dump(code.m_Root);
        else if (g_pCompileErrorText)
        {
            r.text = g_pCompileErrorText;
            // The last "position N: " (the source line may hold anything).
            const char* at = nullptr;
            // The step of one character after each match lets the search go on to the next, until
            // the last match is left in at.
            for (const char* p = g_pCompileErrorText; (p = std::strstr(p, "position ")) != nullptr; ++p)
                at = p;
            if (at)
            {
                // 9 is the length of "position "; atoi stops at the colon after the number.
                r.column = std::atoi(at + 9);
                const char* colon = std::strstr(at, ": ");
                // Only the first ": " after the number is a separator, so a message with a colon
                // of its own, such as "Unknown function or script: nosuchfn", stays whole.
                if (colon)
                    r.message = colon + 2;
            }
        }
        return r;
    }
};
}  // namespace compilertest
