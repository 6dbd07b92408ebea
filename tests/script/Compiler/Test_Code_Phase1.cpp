// The lexer: token kinds, texts and positions.
#include <string>

#include "CompilerTestSupport.h"
#include "core/Memory/MemoryManager.h"

namespace
{
using compilertest::CompilerTest;

// Tokens as "kind:text@position", blank separated; the end token as "end@N".
std::string Lex(const std::string& text, bool* ok = nullptr)
{
    CCode code(text.c_str(), false);
    SLexTokenList list;
    // Runs the lexer alone, without the later compile steps, so texts that are no valid program
    // can be used too.
    bool result = Code_Phase1(&code, &list);
    if (ok)
        *ok = result;
    std::string s;
    for (int32_t i = 0; i < list.count; ++i)
    {
        const SLexToken& t = list.tokens[i];
        if (!s.empty())
            s += " ";
        s += t.kind == TOKEN_END ? "end" : std::to_string(t.kind);
        // Names, numbers and texts carry their source text; for the other kinds the number alone
        // says which token it is.
        if (t.kind >= TOKEN_NAME && t.kind <= TOKEN_STRING)
            s += std::string(":") + t.text;
        // Positions in tokens count from 0, while the error texts count from 1: the # in "a #" is
        // index 2 and is reported as position 3.
        s += "@" + std::to_string(t.position);
    }
    // The list is released after a refused text as well, since it can hold the tokens read before
    // the bad character.
    Code_Phase1_FreeTokens(&list);
    return s;
}

struct SLexCase
{
    const char* text;
    const char* tokens;
};

TEST_F(CompilerTest, LexerTokens)
{
    // The end token stands three places after the source's own length, so an empty text gives
    // end@3 and "a:=b" gives end@7. A string that is never closed takes in two blanks from beyond
    // the source, which is why 'open yields "open" with two blanks.
    const SLexCase cases[] = {
        {"", "end@3"},
        {"a:=b", "0:a@0 101@1 0:b@3 end@7"},
        {"a<>b", "0:a@0 207@1 0:b@3 end@7"},
        {"a<<1", "0:a@0 221@1 1:1@3 end@7"},
        {"1..2", "1:1.@0 1:.2@2 end@7"},
        {"1.5.2", "1:1.5@0 1:.2@3 end@8"},
        {"$1F $", "1:$1F@0 1:$@4 end@8"},
        {"If if globalvar", "0:If@0 13@3 30@6 end@18"},
        {"And and or not div mod xor", "0:And@0 201@4 202@8 203@11 214@15 215@19 216@23 end@29"},
        {"begin end { }", "11@0 12@6 11@10 12@12 end@16"},
        // Bytes of 0x80 and above are skipped like blanks: the name stops there.
        {"za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 = 1", "0:za@0 101@11 1:1@13 end@17"},
        {"x // note", "0:x@0 end@12"},
        {"x // note\ny", "0:x@0 0:y@10 end@14"},
        {"x /* a\nb */ y", "0:x@0 0:y@12 end@16"},
        {"x /* open", "0:x@0 end@12"},
        {"'a''b'", "2:a@1 2:b@4 end@9"},
        {"\"it's\"", "2:it's@1 end@9"},
        {"'line\nbreak'", "2:line\nbreak@1 end@15"},
        {"'open", "2:open  @1 end@8"},
        {"|| | |= && & &= ^^ ^ ^= ~ !", "202@0 217@3 114@5 201@8 218@11 115@13 216@16 219@19 116@21 220@24 203@26 end@30"},
        {"+= -= *= /= + - * / % == != <= >= < >", "102@0 103@3 104@6 105@9 210@12 211@14 212@16 213@18 215@20 206@22 207@25 "
                                                   "205@28 208@31 204@34 209@36 end@40"},
        {"( ) ; , [ ] . :", "106@0 107@2 108@4 109@6 110@8 111@10 112@12 113@14 end@18"},
        {"_a1 .5", "0:_a1@0 1:.5@4 end@9"},
    };
    for (const SLexCase& c : cases)
        EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
}

TEST_F(CompilerTest, LexerRefusesCharactersThatStartNoToken)
{
    // In each text the refused character is the third one, so a single expected position serves
    // all of them.
    for (const char* text : {"a #", "a ?", "a \\ b"})
    {
        bool ok = true;
        Lex(text, &ok);
        EXPECT_FALSE(ok) << text;
        ASSERT_NE(g_pCompileErrorText, nullptr);
        EXPECT_STREQ(g_pCompileErrorText,
                     (std::string("Error in code at line 1:\n   ") + text + "\n\nat position 3: Unexpected symbol.").c_str());
        // Without the reset, the null check of the next round could pass on the error text left by
        // this one.
        Code_Error_Reset();
    }
}

TEST_F(CompilerTest, LexerKeepsNoBlocksAfterFreeing)
{
    // The first run may allocate storage that the lexer keeps for later runs, so the blocks are
    // counted only after it.
    Lex("warm up the working copy");
    int64_t blocks = MemoryManager::BlocksInUse();
    // The # at the end makes the lexer fail after it has already stored names, numbers and a text,
    // which puts the release after a failure to the test.
    Lex("x = 'text' + name; y = 12.5 #");
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);  // the kept error text
    Code_Error_Reset();
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
}  // namespace
