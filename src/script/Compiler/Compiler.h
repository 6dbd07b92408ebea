// The TQL compiler front end: the lexer (phase 1), token classification
// (phase 2), the parser (phase 3) and the tree pass (phase 4). CCode::Compile
// runs them in order; each reports its first error through the code object
// and stops.
#pragma once
#include <cstdint>

#include "core/Value/SValue.h"

class CCode;
struct SCodeNode;

// ---- lexer token codes (also the operator codes of parse-tree nodes) ----
constexpr int32_t TOKEN_END = -2;
constexpr int32_t TOKEN_BAD = -1;
constexpr int32_t TOKEN_NAME = 0;
constexpr int32_t TOKEN_NUMBER = 1;
constexpr int32_t TOKEN_STRING = 2;
constexpr int32_t TOKEN_BEGIN = 11;
constexpr int32_t TOKEN_ENDBLOCK = 12;
constexpr int32_t TOKEN_IF = 13;
constexpr int32_t TOKEN_THEN = 14;
constexpr int32_t TOKEN_ELSE = 15;
constexpr int32_t TOKEN_WHILE = 16;
constexpr int32_t TOKEN_DO = 17;
constexpr int32_t TOKEN_FOR = 18;
constexpr int32_t TOKEN_UNTIL = 19;
constexpr int32_t TOKEN_REPEAT = 20;
constexpr int32_t TOKEN_EXIT = 21;
constexpr int32_t TOKEN_BREAK = 22;
constexpr int32_t TOKEN_CONTINUE = 23;
constexpr int32_t TOKEN_WITH = 24;
constexpr int32_t TOKEN_RETURN = 25;
constexpr int32_t TOKEN_SWITCH = 26;
constexpr int32_t TOKEN_CASE = 27;
constexpr int32_t TOKEN_DEFAULT = 28;
constexpr int32_t TOKEN_VAR = 29;
constexpr int32_t TOKEN_GLOBALVAR = 30;
constexpr int32_t TOKEN_ASSIGN = 101;  // "=" and ":="; equality inside expressions
constexpr int32_t TOKEN_ADD_ASSIGN = 102;
constexpr int32_t TOKEN_SUB_ASSIGN = 103;
constexpr int32_t TOKEN_MUL_ASSIGN = 104;
constexpr int32_t TOKEN_DIV_ASSIGN = 105;
constexpr int32_t TOKEN_OPEN = 106;
constexpr int32_t TOKEN_CLOSE = 107;
constexpr int32_t TOKEN_SEMICOLON = 108;
constexpr int32_t TOKEN_COMMA = 109;
constexpr int32_t TOKEN_OPEN_BRACKET = 110;
constexpr int32_t TOKEN_CLOSE_BRACKET = 111;
constexpr int32_t TOKEN_DOT = 112;
constexpr int32_t TOKEN_COLON = 113;
constexpr int32_t TOKEN_OR_ASSIGN = 114;
constexpr int32_t TOKEN_AND_ASSIGN = 115;
constexpr int32_t TOKEN_XOR_ASSIGN = 116;
// 201 to 222: the operators (OP_* of script/Operator/Code_Operator.h).

// ---- code-token kinds added by classification ----
constexpr int32_t TOKEN_FAILED_FUNCTION = -1;
constexpr int32_t TOKEN_CONSTANT = 5;
constexpr int32_t TOKEN_FUNCTION = 6;
constexpr int32_t TOKEN_VARIABLE = 7;

// ---- bounds ----
constexpr int32_t COMPILER_NAME_MAX = 511;       // characters of one name
constexpr int32_t COMPILER_NESTING_MAX = 256;    // nested statements and operands
constexpr int32_t COMPILER_TREE_DEPTH_MAX = 1000;  // levels of the parse tree
constexpr int32_t COMPILER_LOCAL_NAMES_MAX = 10001;  // var names in one piece of code
constexpr int32_t COMPILER_ARGUMENTS_MAX = 16;
// Texts that folding would make longer than this are left for run time.
constexpr int32_t COMPILER_FOLDED_TEXT_MAX = 65536;

// ---- phase 1: lexer ----
struct SLexToken
{
    int32_t kind;
    char* text;        // memory-manager copy for names, numbers and strings; else null
    int32_t position;  // byte offset; for a string, of the byte after the quote
};

struct SLexTokenList
{
    int32_t count = 0;
    int32_t capacity = 0;
    SLexToken* tokens = nullptr;
};

bool Code_Phase1(CCode* code, SLexTokenList* list);
void Code_Phase1_FreeTokens(SLexTokenList* list);

// ---- phase 2: classification ----
struct SCodeToken
{
    int32_t kind;
    int32_t id;     // function id of a call, variable id of a variable, else 0
    SValue value;   // a constant token's value (texts are private copies)
    int32_t position;
};

struct SCodeTokenList
{
    int32_t count = 0;
    SCodeToken* tokens = nullptr;
};

bool Code_Phase2(CCode* code, const SLexTokenList* lexed, SCodeTokenList* list);
void Code_Phase2_FreeTokens(SCodeTokenList* list);

// ---- phase 3: parser ----
bool Code_Phase3_Program(CCode* code, const SCodeTokenList* list, SCodeNode* root);
bool Code_Phase3_Expression(CCode* code, const SCodeTokenList* list, SCodeNode* root);

// ---- phase 4: tree pass ----
bool Code_Phase4(CCode* code, SCodeNode* root);
void Code_Phase4_End();
