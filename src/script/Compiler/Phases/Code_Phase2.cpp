// Phase 2, classification: what every name means is decided here, once, at
// compile time (calls, constants and resources, variables); literals become
// values.
#include <string>

#include "core/Error/Code_Error.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/NumberText.h"
#include "core/Variable/Code_Variable.h"
#include "script/Code/CCode.h"
#include "script/Compiler/Compiler.h"
#include "script/Constant/Code_Constant.h"

namespace
{
// Handles a name directly followed by "(". An unknown one is marked TOKEN_FAILED_FUNCTION and
// reported at its source position, never retried as a constant or variable.
void Code_Phase2_Function(CCode* code, const SLexToken* in, SCodeToken* out)
{
    int32_t id = -1;
    if (Code_Function_Find(in->text, &id))
    {
        out->kind = TOKEN_FUNCTION;
        out->id = id;
        return;
    }
    out->kind = TOKEN_FAILED_FUNCTION;
    std::string message = std::string("Unknown function or script: ") + (in->text ? in->text : "");
    Code_Error_CompileCode(code, in->position, message.c_str());
}

void Code_Phase2_Name(const SLexToken* in, SCodeToken* out)
{
    // Constants and resources come before variables, also after a ".".
    if (Code_Constant_Resolve(in->text, &out->value))
    {
        out->kind = TOKEN_CONSTANT;
        return;
    }
    // Whatever the failed lookup left in the value is released, and the token goes back to a plain
    // real 0.
    SValue_Free(&out->value);
    out->value = SValue_MakeReal(0);
    out->kind = TOKEN_VARIABLE;
    out->id = Code_Variable_GetId(in->text);
}

// "$" and hexadecimal digits are summed digit by digit (exact); a decimal
// number becomes the real nearest to its text. Summing tenths would drift:
// 0.3 would read as 0.1 + 0.2 adds up, 330.0859375 just below its value.
double Code_Phase2_Number(const char* text)
{
    if (text == nullptr)
        return 0;
    if (*text != '$')
        return Text_ReadDecimal(text, nullptr);
    double value = 0;
    // Each step shifts the sum by one hexadecimal digit: "$1F" gives 1, then 1 * 16 + 15 = 31. A
    // lone "$" gives 0.
    for (const char* c = text + 1; *c; ++c)
    {
        int digit;
        if (*c >= '0' && *c <= '9')
            digit = *c - '0';
        else if (*c >= 'a' && *c <= 'f')
            digit = *c - 'a' + 10;
        else if (*c >= 'A' && *c <= 'F')
            digit = *c - 'A' + 10;
        else
            continue;
        value = value * 16 + digit;
    }
    return value;
}

void Code_Phase2_String(const SLexToken* in, SCodeToken* out)
{
    out->kind = TOKEN_CONSTANT;
    out->value = SValue_MakeString(in->text ? in->text : "");
}
}  // namespace

bool Code_Phase2(CCode* code, const SLexTokenList* lexed, SCodeTokenList* list)
{
    Code_Error_ClearCompile();
    // Drops the result of an earlier run, so the list must be initialised before its first use
    // here.
    Code_Phase2_FreeTokens(list);
    list->count = lexed->count;
    if (lexed->count == 0)
        return true;
    list->tokens = static_cast<SCodeToken*>(MEM_ALLOC(sizeof(SCodeToken) * static_cast<size_t>(lexed->count)));
    // All values are made valid before the first token is classified, so after an early stop
    // Code_Phase2_FreeTokens can walk the whole list, including tokens never reached.
    for (int32_t i = 0; i < lexed->count; ++i)
        list->tokens[i].value = SValue_MakeReal(0);

    for (int32_t i = 0; i < lexed->count; ++i)
    {
        // Tokens match one to one: index i in both lists is the same piece of source.
        const SLexToken* in = &lexed->tokens[i];
        SCodeToken* out = &list->tokens[i];
        out->kind = in->kind;
        out->id = 0;
        out->position = in->position;
        switch (in->kind)
        {
        case TOKEN_NAME:
            // The lexer has already dropped blanks and comments, so "f (x)" is a call just like
            // "f(x)". Keywords have their own kinds, so "if (" does not come here.
            if (i + 1 < lexed->count && lexed->tokens[i + 1].kind == TOKEN_OPEN)
                Code_Phase2_Function(code, in, out);
            else
                Code_Phase2_Name(in, out);
            break;
        case TOKEN_NUMBER:
            out->kind = TOKEN_CONSTANT;
            out->value = SValue_MakeReal(Code_Phase2_Number(in->text));
            break;
        case TOKEN_STRING:
            Code_Phase2_String(in, out);
            break;
        // Keywords, operators and TOKEN_END keep the lexer's kind, with id 0 and value 0.
        default:
            break;
        }
        // Checked after each token so that the first error stays the reported one. The partly
        // classified list is left for the caller to free.
        if (g_CompileErrorOccurred)
            return false;
    }
    return true;
}

void Code_Phase2_FreeTokens(SCodeTokenList* list)
{
    // Constant texts are owned by the values, so these are released before the array that holds
    // them.
    for (int32_t i = 0; i < list->count && list->tokens; ++i)
        SValue_Free(&list->tokens[i].value);
    MEM_FREE(list->tokens);
    list->tokens = nullptr;
    list->count = 0;
}
