// Phase 1, the lexer: the source text byte by byte into tokens. The lexer
// knows ASCII only; bytes of 0x80 and above outside strings and comments
// are skipped like blanks.
#include <cstring>
#include <vector>

#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Operator/Code_Operator.h"
#include "script/Code/CCode.h"
#include "script/Compiler/Compiler.h"

namespace
{
// The working copy: the text and three blanks, so one character of
// look-ahead needs no bounds test. Reused by every compile, never shrunk.
struct SLexer
{
    std::vector<char> buffer;
    int32_t length = 0;  // of the text, without the three blanks
    int32_t end = 0;     // length + 3
    int32_t pos = 0;
};
SLexer g_Lexer;

struct SKeyword
{
    const char* name;
    int32_t code;
};
// Matching is case-sensitive, so "If" is an ordinary name. Word and symbol forms share one code:
// "begin" equals "{" and "and" equals "&&", so later phases cannot tell them apart.
const SKeyword kKeywords[] = {
    {"begin", TOKEN_BEGIN},   {"end", TOKEN_ENDBLOCK},   {"if", TOKEN_IF},           {"then", TOKEN_THEN},
    {"else", TOKEN_ELSE},     {"while", TOKEN_WHILE},    {"do", TOKEN_DO},           {"for", TOKEN_FOR},
    {"until", TOKEN_UNTIL},   {"repeat", TOKEN_REPEAT},  {"exit", TOKEN_EXIT},       {"break", TOKEN_BREAK},
    {"continue", TOKEN_CONTINUE}, {"with", TOKEN_WITH},  {"return", TOKEN_RETURN},   {"switch", TOKEN_SWITCH},
    {"case", TOKEN_CASE},     {"default", TOKEN_DEFAULT}, {"var", TOKEN_VAR},        {"globalvar", TOKEN_GLOBALVAR},
    {"and", OP_AND},          {"or", OP_OR},             {"not", OP_NOT},            {"div", OP_DIV},
    {"mod", OP_MOD},          {"xor", OP_XOR},
};

struct SOperator
{
    const char* spelling;
    int32_t code;
};
// Tried before the one-character table; otherwise "<=" would come out as "<" followed by "=".
const SOperator kTwoCharacter[] = {
    {"==", OP_EQUAL},        {"!=", OP_NOT_EQUAL},    {"<>", OP_NOT_EQUAL},     {"<=", OP_LESS_EQUAL},
    {">=", OP_GREATER_EQUAL}, {"<<", OP_SHIFT_LEFT},  {">>", OP_SHIFT_RIGHT},   {"&&", OP_AND},
    {"||", OP_OR},           {"^^", OP_XOR},          {":=", TOKEN_ASSIGN},     {"+=", TOKEN_ADD_ASSIGN},
    {"-=", TOKEN_SUB_ASSIGN}, {"*=", TOKEN_MUL_ASSIGN}, {"/=", TOKEN_DIV_ASSIGN}, {"|=", TOKEN_OR_ASSIGN},
    {"&=", TOKEN_AND_ASSIGN}, {"^=", TOKEN_XOR_ASSIGN},
};
const SOperator kOneCharacter[] = {
    {"{", TOKEN_BEGIN},  {"}", TOKEN_ENDBLOCK},     {"=", TOKEN_ASSIGN},        {"(", TOKEN_OPEN},
    {")", TOKEN_CLOSE},  {";", TOKEN_SEMICOLON},    {",", TOKEN_COMMA},         {"[", TOKEN_OPEN_BRACKET},
    {"]", TOKEN_CLOSE_BRACKET}, {".", TOKEN_DOT},   {":", TOKEN_COLON},         {"!", OP_NOT},
    {"<", OP_LESS},      {">", OP_GREATER},         {"+", OP_PLUS},             {"-", OP_MINUS},
    {"*", OP_TIMES},     {"/", OP_DIVIDE},          {"%", OP_MOD},              {"|", OP_BIT_OR},
    {"&", OP_BIT_AND},   {"^", OP_BIT_XOR},         {"~", OP_BIT_NOT},
};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Copies the bytes from `from` up to but not including `to` and adds a terminator. The token owns
// the copy until Code_Phase1_FreeTokens releases it.
char* CopyText(int32_t from, int32_t to)
{
    auto* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(static_cast<size_t>(to - from) + 1));
    std::memcpy(text, g_Lexer.buffer.data() + from, static_cast<size_t>(to - from));
    text[to - from] = 0;
    return text;
}

// Blanks, control characters, bytes of 0x80 and above (signed test) and comments.
void SkipBlanks()
{
    const char* b = g_Lexer.buffer.data();
    // A reference, so each step here moves the lexer's shared read position.
    int32_t& pos = g_Lexer.pos;
    for (;;)
    {
        // As a signed char the byte 0xC3 is -61 and so falls under 0x20 together with the blanks.
        // 0x7F stays positive and is not skipped.
        while (pos < g_Lexer.end && static_cast<signed char>(b[pos]) <= 0x20)
            ++pos;
        if (pos >= g_Lexer.end || b[pos] != '/')
            return;
        if (b[pos + 1] == '/')
        {
            // Either line-end character closes the comment. After "\r\n" the step below takes the
            // "\r", and the next round skips the "\n" as a blank.
            while (pos < g_Lexer.end && b[pos] != '\r' && b[pos] != '\n')
                ++pos;
            if (pos < g_Lexer.end)
                ++pos;
        }
        else if (b[pos + 1] == '*')
        {
            pos += 2;
            while (pos < g_Lexer.end && !(b[pos] == '*' && b[pos + 1] == '/'))
                ++pos;
            // A block comment that is never closed swallows the rest of the text without an error;
            // the next token is then TOKEN_END.
            pos = pos < g_Lexer.end ? pos + 2 : g_Lexer.end;
        }
        else
            return;
    }
}

int32_t KeywordCode(const char* name, int32_t length)
{
    // The shortest keywords, such as "if", have 2 characters and the longest, "globalvar", has 9.
    // Other lengths skip the table search; a longer keyword needs this limit raised.
    if (length < 2 || length > 9)
        return TOKEN_NAME;
    for (const SKeyword& k : kKeywords)
        if (std::strcmp(k.name, name) == 0)
            return k.code;
    return TOKEN_NAME;
}

// Reads the token at the read position; false for a name too long to hold.
bool ReadToken(SLexToken* token)
{
    SkipBlanks();
    const char* b = g_Lexer.buffer.data();
    int32_t& pos = g_Lexer.pos;
    // Taken after the blanks are skipped, so an error position points at the token itself.
    int32_t start = pos;
    token->text = nullptr;
    token->position = start;
    if (pos >= g_Lexer.end)
    {
        token->kind = TOKEN_END;
        token->position = g_Lexer.end;
        return true;
    }
    char c = b[pos];
    if (c == '$')
    {
        // The "$" stays in the copied text, since phase 2 recognises a hexadecimal number by it.
        ++pos;
        // No bounds test is needed here or in the digit and name loops: the trailing blanks stop
        // them.
        while (IsHexDigit(b[pos]))
            ++pos;
        token->kind = TOKEN_NUMBER;
        token->text = CopyText(start, pos);
        return true;
    }
    // A dot starts a number only when a digit follows, so ".5" is a number while the dot in "a.b"
    // becomes TOKEN_DOT.
    if (IsDigit(c) || (c == '.' && IsDigit(b[pos + 1])))
    {
        // One dot per number: "1.2.3" stops at the second dot and gives "1.2", then ".3" as a
        // second number.
        bool dot = false;
        while (IsDigit(b[pos]) || (b[pos] == '.' && !dot))
        {
            dot = dot || b[pos] == '.';
            ++pos;
        }
        token->kind = TOKEN_NUMBER;
        token->text = CopyText(start, pos);
        return true;
    }
    if (IsLetter(c))
    {
        while (IsLetter(b[pos]) || IsDigit(b[pos]))
            ++pos;
        // A name of 511 characters passes, one of 512 fails. The text is still null at this point,
        // so the rejected token has nothing to release.
        if (pos - start > COMPILER_NAME_MAX)
        {
            token->kind = TOKEN_NAME;
            return false;
        }
        token->text = CopyText(start, pos);
        // A keyword keeps its text copy too; only its kind sets it apart from a name.
        token->kind = KeywordCode(token->text, pos - start);
        return true;
    }
    if (c == '\'' || c == '"')
    {
        // No escapes. An unterminated string runs into the first two of the
        // three trailing blanks.
        ++pos;
        int32_t from = pos;
        // The other quote character and line ends are ordinary content. For an unclosed 'ab the
        // length is 3 and end is 6: the scan stops at 5 with "ab" and two blanks, and the step
        // past the quote lands on end, so TOKEN_END follows.
        while (pos < g_Lexer.end - 1 && b[pos] != c)
            ++pos;
        token->kind = TOKEN_STRING;
        token->position = from;
        token->text = CopyText(from, pos);
        ++pos;
        return true;
    }
    for (const SOperator& op : kTwoCharacter)
        if (op.spelling[0] == c && op.spelling[1] == b[pos + 1])
        {
            token->kind = op.code;
            pos += 2;
            return true;
        }
    for (const SOperator& op : kOneCharacter)
        if (op.spelling[0] == c)
        {
            token->kind = op.code;
            pos += 1;
            return true;
        }
    // Reached by characters that start no token, such as "#" or "?"; Code_Phase1 turns this into
    // the compile error.
    token->kind = TOKEN_BAD;
    pos += 1;
    return true;
}
}  // namespace

bool Code_Phase1(CCode* code, SLexTokenList* list)
{
    Code_Error_ClearCompile();
    // Null code or text leaves the list empty, without even a TOKEN_END, and still succeeds. An
    // empty text gives one TOKEN_END.
    list->count = 0;
    const char* text = code ? code->GetText() : nullptr;
    if (text == nullptr)
        return true;

    size_t length = std::strlen(text);
    // The margin keeps the length plus blanks and spare bytes within int32_t.
    if (length > static_cast<size_t>(INT32_MAX - 8))
    {
        Code_Error_CompileCode(code, 0, "Code is too long.");
        return false;
    }
    g_Lexer.length = static_cast<int32_t>(length);
    g_Lexer.end = g_Lexer.length + 3;
    // One byte past the blanks keeps the two-character look-ahead inside.
    if (g_Lexer.buffer.size() < static_cast<size_t>(g_Lexer.end) + 2)
        g_Lexer.buffer.resize(static_cast<size_t>(g_Lexer.end) + 2);
    std::memcpy(g_Lexer.buffer.data(), text, length);
    // Five bytes: three blanks, the written zero and the literal's own terminator. They end
    // exactly at end + 2 and overwrite what a longer earlier text left there.
    std::memcpy(g_Lexer.buffer.data() + length, "   \0", 5);
    g_Lexer.pos = 0;

    for (;;)
    {
        // From empty the capacity goes 3, 6, 9, 13, 19: the half takes over once it exceeds 3.
        if (list->count == list->capacity)
        {
            // At least 3 more; geometric so long texts do not copy the list over and over.
            list->capacity += list->capacity / 2 > 3 ? list->capacity / 2 : 3;
            list->tokens = static_cast<SLexToken*>(
                MEM_REALLOC(list->tokens, sizeof(SLexToken) * static_cast<size_t>(list->capacity)));
        }
        // The token is counted before it is read, so a failing one is in the list as well and the
        // caller's Code_Phase1_FreeTokens covers it.
        SLexToken* token = &list->tokens[list->count++];
        if (!ReadToken(token))
        {
            Code_Error_CompileCode(code, token->position, "Name is too long.");
            return false;
        }
        if (token->kind == TOKEN_BAD)
        {
            Code_Error_CompileCode(code, token->position, "Unexpected symbol.");
            return false;
        }
        if (token->kind == TOKEN_END)
            return true;
    }
}

void Code_Phase1_FreeTokens(SLexTokenList* list)
{
    // Operators and the end token carry a null text.
    for (int32_t i = 0; i < list->count; ++i)
        MEM_FREE(list->tokens[i].text);
    MEM_FREE(list->tokens);
    list->tokens = nullptr;
    list->count = 0;
    // With capacity back at 0 the list can be filled again from scratch.
    list->capacity = 0;
}
