// The compile pipeline end to end: tricky programs with their trees or
// (message, position), the kept error texts, the bounds that keep hostile
// text from overrunning anything, and memory after failed compiles.
#include <string>
#include <vector>

#include "CompilerTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "core/GameData/GameData_View.h"
#include "script/Compiled/Compiled.h"

namespace
{
using compilertest::CompilerTest;
using compilertest::SCompiled;

// A game with one native script, "scr", which accepts up to 16 arguments.
class CompilerScriptTest : public CompilerTest
{
protected:
    void SetUp() override
    {
        CompilerTest::SetUp();
        compilertest::Builtin("test_two", 2);
        compilertest::Builtin("test_any", -1);
        // The variable table outlives the test, so the name is added only when an earlier test has
        // not done so.
        if (Variable_BuiltIn_Find("test_builtin_var") < 0)
            Variable_BuiltIn_Add("test_builtin_var", compilertest::GetNothing, nullptr);
        // Both tables are static because Compiled_SetGameCode receives only a pointer, which stays
        // set until TearDown clears it.
        static const SCompiledCodeEntry entries[] = {{"tql_Script_scr", nullptr}};
        static const SCompiledGameCode game = {entries, 1, nullptr, nullptr, 0, 0};
        Compiled_SetGameCode(&game);
        // The script data is written from the inside out, because each part stores the offset of
        // an earlier one: first the name, then a record with the name's offset and a zero, then
        // the body with a count of 1 and the record's offset.
        uint32_t name = m_Bytes.Text("scr");
        uint32_t record = m_Bytes.U32(name);
        m_Bytes.U32(0);
        uint32_t body = m_Bytes.U32(1);
        m_Bytes.U32(record);
        // The view points into the storage of m_Bytes, so it is made only after the last write; a
        // later append could move the bytes.
        m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
        ASSERT_TRUE(Script_Load(m_View, body, m_Bytes.Size() - body));
    }
    void TearDown() override
    {
        // The scripts go first, while the game code they were loaded against is still set, and the
        // base fixture goes last.
        Script_Free();
        Compiled_SetGameCode(nullptr);
        CompilerTest::TearDown();
    }

    // Holds the bytes that m_View points into and must therefore stay unchanged while the view is
    // in use.
    scripttest::ByteBuilder m_Bytes;
    CGameDataView m_View;
};

// Gives the numbers from 0 to n - 1 with commas and no blanks, so Args(3) is "0,1,2" and a column
// in the text can be worked out from n.
std::string Args(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += (i ? "," : "") + std::to_string(i);
    return s;
}

// A case with a tree expects success and that dump, and one with only a message expects failure at
// the given column. With neither, the compile must succeed but its dump is not compared, as for
// the 511-character name, the longest that is accepted.
struct STricky
{
    const char* what;
    std::string text;
    bool expression;
    const char* tree;               // the dump on success
    const char* message = nullptr;  // else the message
    int column = 0;                 // and its position
};

// In the dumps -6 is the instance a plain name gets, -5 is global, and -7 is what a name gets once
// a var has declared it, even when that var stands inside an if that came earlier.
TEST_F(CompilerScriptTest, TrickyPrograms)
{
    // A wrong argument count is reported at the closing parenthesis. For scr with 17 arguments,
    // "scr(" takes 4 characters and the list 40 (24 digits and 16 commas), so the parenthesis is
    // in column 45. The nesting bound is reached at the 257th opening parenthesis, long before the
    // text ends.
    const STricky cases[] = {
        {"= assigns in statement position, compares inside", "a = b = c", false, "{a@-6 := (b@-6 = c@-6)}"},
        {"semicolons only: one empty statement", ";;;", false, "{;}"},
        {"a statement after the braced program", "{ x = 1 } y = 2", false, nullptr,
         "Program ends before end of the code.", 11},
        {"if with then, unbraced", "if a then b = 1 else b = 2", false, "{if(a@-6; b@-6 := 1; b@-6 := 2)}"},
        {"the same if braced", "if (a) { b = 1 } else { b = 2 }", false, "{if(a@-6; {b@-6 := 1}; {b@-6 := 2})}"},
        {"var names with and without commas", "var a b, c", false, "{var(a, b, c)}"},
        {"three indices", "x[1,2,3] = 0", false, nullptr, "Only 1- and 2-dimensional arrays are supported.", 7},
        {"return needs a value", "return;", false, nullptr, "Unexpected symbol in expression.", 7},
        {"tokens after an expression are not looked at", "1 2", true, "1"},
        {"a 2-argument built-in given 3", "test_two(1,2,3)", false, nullptr,
         "Wrong number of arguments to function or script.", 15},
        {"a 2-argument built-in given 2", "test_two(1,2)", false, "{test_two(1, 2)}"},
        {"a script given 16", "scr(" + Args(16) + ")", false,
         "{scr(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15)}"},
        {"a script given 17", "scr(" + Args(17) + ")", false, nullptr,
         "Wrong number of arguments to function or script.", 45},
        {"any-count built-in given 17", "test_any(" + Args(17) + ")", false, nullptr,
         "Wrong number of arguments to function or script.", 50},
        {"hexadecimal", "$ff + $FF", true, "510"},
        {"decimal fraction", "0.25", true, "0.25"},
        {"a decimal is the real nearest its text", "0.3", true, "0.29999999999999999"},
        {"a long decimal is not summed digit by digit", "330.0859375", true, "330.0859375"},
        {"a dot and a digit", ".5", true, "0.5"},
        {"$ alone", "$", true, "0"},
        {"doubled quote is two strings", "'a''b'", true, "'a'"},
        {"... and two statements' worth in a program", "'a''b'", false, nullptr, "Variable name expected.", 5},
        {"a final // comment", "x = 1 // done", false, "{x@-6 := 1}"},
        {"a bad character", "a #", false, nullptr, "Unexpected symbol.", 3},
        {"an accented name is cut", "za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 = 1", false, "{za@-6 := 1}"},
        {"a constant named like a field", "o.c_red", true, nullptr, "Variable name expected.", 3},
        {"instance 2.5 rounds to even", "(2.5).x", true, "x@2"},
        {"instance 3.5 rounds to even", "(3.5).x", true, "x@4"},
        {"text instance", "\"a\".x", true, nullptr, "Left hand side must be a real value.", 2},
        {"global", "global.x", true, "x@-5"},
        {"chained fields", "a.b.c", true, "c@(b@(a@-6))"},
        {"an index keeps kind 7", "x[3]", true, "x@(-6)[3]"},
        {"folding", "2*3+1", true, "7"},
        {"folding texts", "'ab' + 'c' + 2 * 'd'", true, "'abcdd'"},
        {"division by 0 at compile time", "1/0", true, nullptr, "Division by 0.", 3},
        {"texts do not compare with reals", "'a' < 1", true, nullptr, "Cannot compare arguments.", 7},
        {"unary binds a postfix operand", "-a*b", true, "(-a@-6 * b@-6)"},
        {"not binds tighter than ==", "!a==b", true, "(!a@-6 == b@-6)"},
        {"levels", "a || b = c | d << e + f * g", true, "(a@-6 || (b@-6 = (c@-6 | (d@-6 << (e@-6 + (f@-6 * g@-6))))))"},
        {"constant case", "switch (k) { case 1+1: x = 1; default: y = 2 }", false,
         "{switch(k@-6; case#(2); x@-6 := 1; default(); y@-6 := 2)}"},
        {"case on a variable", "switch k { case j: }", false, "{switch(k@-6; case(j@-6))}"},
        {"var in an if makes later uses local", "x = 1; if a { var x } x = 2; x[0] = 3", false,
         "{x@-6 := 1; if(a@-6; {var(x)}); x@-7 := 2; x@(-7)[0] := 3}"},
        {"loops", "while a do b += 1; do c -= 1 until c < 0; repeat 3 exit; for (i = 0; i < 3; i += 1) break",
         false, "{while(a@-6; b@-6 += 1); do(c@-6 -= 1; (c@-6 < 0)); repeat(3; exit()); "
                "for(i@-6 := 0; (i@-6 < 3); i@-6 += 1; break())}"},
        {"with and continue", "with (o) continue", false, "{with(o@-6; continue())}"},
        {"globalvar", "globalvar g;", false, "{globalvar(g)}"},
        {"unknown function", "nosuchfn(1)", true, nullptr, "Unknown function or script: nosuchfn", 1},
        {"a name that is also a function", "test_two = test_two(1, 2)", false, "{test_two@-6 := test_two(1, 2)}"},
        {"empty program", "", false, "<empty>"},
        {"empty expression", "", true, "0"},
        {"100,000 nested parentheses", std::string(100000, '(') + "1" + std::string(100000, ')'), true, nullptr,
         "Code is nested too deeply.", 257},
        {"a 600-character name", "x = " + std::string(600, 'n'), false, nullptr, "Name is too long.", 5},
        {"a 511-character name", std::string(511, 'n') + " = 1", false, nullptr, nullptr, 0},
    };
    for (const STricky& c : cases)
    {
        SCompiled r = Compile(c.text, c.expression);
        if (c.tree || !c.message)
        {
            EXPECT_TRUE(r.ok) << c.what << ": " << r.text;
            if (c.tree)
                EXPECT_EQ(r.tree, c.tree) << c.what;
        }
        else
        {
            EXPECT_FALSE(r.ok) << c.what << ": " << r.tree;
            EXPECT_EQ(r.message, c.message) << c.what;
            EXPECT_EQ(r.column, c.column) << c.what;
        }
    }
}

TEST_F(CompilerTest, ExpressionThatFoldsBecomesAConstantWithoutBytecode)
{
    CCode code("2*3", true);
    ASSERT_TRUE(code.Compile("watch"));
    EXPECT_EQ(code.m_Kind, CODE_CONSTANT);
    EXPECT_EQ(code.m_Constant.real, 6);
    // A folded expression has its result in m_Constant and no code buffer, so m_Kind must be
    // looked at before m_pCode is used.
    EXPECT_EQ(code.m_pCode, nullptr);
    EXPECT_TRUE(code.m_Compiled);

    CCode variable("a + 1", true);
    ASSERT_TRUE(variable.Compile("watch"));
    EXPECT_EQ(variable.m_Kind, CODE_EXPRESSION);
    EXPECT_FALSE(variable.Compile("watch"));  // compiled already
}

TEST_F(CompilerTest, ConstantTextBelongsToTheTree)
{
    // The count is taken before the inner scope and compared after it, when the object is gone. It
    // comes out even only if the joined text and the texts it was made from are all released.
    int64_t blocks = MemoryManager::BlocksInUse();
    {
        CCode code("'abc' + 'def'", true);
        ASSERT_TRUE(code.Compile("watch"));
        ASSERT_EQ(code.m_Kind, CODE_CONSTANT);
        // Both values hold the same pointer. The tree owns the text, so m_Constant must not
        // release it and is valid only as long as the tree is.
        EXPECT_EQ(code.m_Constant.str, code.m_Root.value.str);
        EXPECT_STREQ(code.m_Constant.str, "abcdef");
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

// Here the whole kept text is compared, because its frame differs: a program error quotes the line
// number and the failing line, while an expression error quotes the expression and puts the
// position on a line of its own.
struct SGolden
{
    std::string text;
    bool expression;
    std::string kept;
};

// The kept error text, one per message of the front end.
TEST_F(CompilerScriptTest, GoldenErrorTexts)
{
    const SGolden cases[] = {
        {"{ x = 1 } y = 2", false,
         "Error in code at line 1:\n   { x = 1 } y = 2\n\nat position 11: Program ends before end of the code."},
        {"nosuchfn(1)", true, "Error in expression: nosuchfn(1)\n position 1: Unknown function or script: nosuchfn"},
        {"x = 1\ny = 2 #", false, "Error in code at line 2:\n   y = 2 #\n\nat position 7: Unexpected symbol."},
        {"x = " + std::string(512, 'n'), false,
         "Error in code at line 1:\n   x = " + std::string(512, 'n') + "\n\nat position 5: Name is too long."},
        {"{ x = 1", false, "Error in code at line 1:\n   { x = 1\n\nat position 8: Symbol  } expected."},
        {"do x = 1 while y", false, "Error in code at line 1:\n   do x = 1 while y\n\nat position 10: Keyword until expected."},
        {"for i = 0", false, "Error in code at line 1:\n   for i = 0\n\nat position 5: Symbol ( expected."},
        {"for (i = 0; i < 1; i += 1 x = 1", false,
         "Error in code at line 1:\n   for (i = 0; i < 1; i += 1 x = 1\n\nat position 27: Symbol ) expected."},
        {"(1 + 2", true, "Error in expression: (1 + 2\n position 7: Symbol ) expected."},
        {"test_two(1, 2", true, "Error in expression: test_two(1, 2\n position 14: Symbol ) expected."},
        {"test_two(1 2)", true, "Error in expression: test_two(1 2)\n position 12: Symbol , or ) expected."},
        {"switch x case 1:", false, "Error in code at line 1:\n   switch x case 1:\n\nat position 10: Symbol {  expected."},
        {"switch x { case 1 x = 2 }", false,
         "Error in code at line 1:\n   switch x { case 1 x = 2 }\n\nat position 19: Symbol : expected."},
        {"switch x { default }", false,
         "Error in code at line 1:\n   switch x { default }\n\nat position 20: Symbol : expected."},
        {"switch x { case 1:", false, "Error in code at line 1:\n   switch x { case 1:\n\nat position 19: Symbol  } expected."},
        {"if a", false, "Error in code at line 1:\n   if a\n\nat position 5: Unexpected end of code reached."},
        {"3 = x", false, "Error in code at line 1:\n   3 = x\n\nat position 3: Variable name expected."},
        {"x.(y) = 1", false, "Error in code at line 1:\n   x.(y) = 1\n\nat position 3: Variable name expected."},
        {"x.3 = 1", false, "Error in code at line 1:\n   x.3 = 1\n\nat position 2: Assignment operator expected."},
        {"x + 1", false, "Error in code at line 1:\n   x + 1\n\nat position 3: Assignment operator expected."},
        {"var a, test_builtin_var", false,
         "Error in code at line 1:\n   var a, test_builtin_var\n\nat position 8: Cannot redeclare a builtin variable."},
        {"x[1 2]", true, "Error in expression: x[1 2]\n position 5: Symbol , or ] expected."},
        {"x[1", true, "Error in expression: x[1\n position 4: Symbol ] expected."},
        {"x[1,2,3]", true, "Error in expression: x[1,2,3]\n position 7: Only 1- and 2-dimensional arrays are supported."},
        {"x = )", false, "Error in code at line 1:\n   x = )\n\nat position 5: Unexpected symbol in expression."},
        {"test_two(1)", true, "Error in expression: test_two(1)\n position 11: Wrong number of arguments to function or script."},
        {std::string(300, '-') + "1", true,
         "Error in expression: " + std::string(300, '-') + "1\n position 257: Code is nested too deeply."},
        {"'a'.x", true, "Error in expression: 'a'.x\n position 2: Left hand side must be a real value."},
        {"1 / (2 - 2)", true, "Error in expression: 1 / (2 - 2)\n position 6: Division by 0."},
        {"5 mod 0", true, "Error in expression: 5 mod 0\n position 7: Modulo by 0."},
        {"-'a'", true, "Error in expression: -'a'\n position 3: Wrong type of arguments to unary operator."},
        {"'a' - 'b'", true, "Error in expression: 'a' - 'b'\n position 8: Wrong type of arguments to -."},
    };
    for (const SGolden& c : cases)
    {
        SCompiled r = Compile(c.text, c.expression);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.text, c.kept) << c.text;
    }
}

TEST_F(CompilerTest, ChainsLongerThanTheTreeBoundFail)
{
    // Left-associative chains grow the tree without nesting the parser.
    std::string sum = "1";
    // Each +a puts the whole sum so far under a new node, so 3000 terms make a tree about 3000
    // levels deep although no parenthesis is open.
    for (int i = 0; i < 3000; ++i)
        sum += "+a";
    SCompiled r = Compile(sum, true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Code is nested too deeply.");
    // Where the bound is noticed is left open; the column only has to lie behind the first
    // character and at most one past the end.
    EXPECT_GT(r.column, 1);
    EXPECT_LE(r.column, static_cast<int>(sum.size()) + 1);

    // In a chain of fields each owner is the instance child of the next field, so the tree deepens
    // with every dot just as it does with a sum.
    std::string fields = "a";
    for (int i = 0; i < 3000; ++i)
        fields += ".a";
    r = Compile("x = " + fields, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Code is nested too deeply.");

    // Parenthesised chains add up too.
    std::string half = "(1";
    for (int i = 0; i < 600; ++i)
        half += "+a";
    // substr(2) drops the "(1", so the second chain goes on from the closed first one. Neither has
    // more than 600 additions, but the first hangs at the bottom of the second, and together they
    // come to about 1200 levels.
    r = Compile(half + ")" + half.substr(2) + "*b", true);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Code is nested too deeply.");

    // Within the bound they compile and fold.
    std::string ones = "1";
    // 900 additions are accepted, and since all terms are constants the tree folds to the single
    // value 1 + 900 = 901.
    for (int i = 0; i < 900; ++i)
        ones += "+1";
    r = Compile(ones, true);
    EXPECT_TRUE(r.ok) << r.text;
    EXPECT_EQ(r.tree, "901");
}

TEST_F(CompilerTest, NestedStatementsFail)
{
    std::string text;
    // Each if is the body of the one before it, so the statements nest 5000 deep with no braces at
    // all.
    for (int i = 0; i < 5000; ++i)
        text += "if a ";
    text += "x = 1";
    SCompiled r = Compile(text, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Code is nested too deeply.");

    // The braces are balanced, so the depth is the only thing the compiler can object to.
    std::string blocks = std::string(100000, '{') + std::string(100000, '}');
    r = Compile(blocks, false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Code is nested too deeply.");
}

TEST_F(CompilerTest, MoreVarNamesThanTheLocalTableFail)
{
    std::string text = "var";
    // The names repeat after 50, yet a repeated name still takes an entry of its own. The bound
    // therefore counts declarations and not different names.
    for (int i = 0; i < COMPILER_LOCAL_NAMES_MAX; ++i)
        text += " v" + std::to_string(i % 50);
    // Exactly COMPILER_LOCAL_NAMES_MAX entries still fit; the assignment after them shows that the
    // full table can be used.
    std::string fits = text + "; v1 = 2";
    SCompiled r = Compile(fits, false);
    EXPECT_TRUE(r.ok) << r.text;
    // text.size() is the index of the blank in " v7", so the v is one further; the comparison
    // below adds 1 more because columns count from 1.
    size_t at = text.size() + 1;
    r = Compile(text + " v7", false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Too many local variables.");
    EXPECT_EQ(r.column, static_cast<int>(at) + 1);
}

TEST_F(CompilerTest, FailedCompilesReleaseEverything)
{
    // Each program has a text constant before the place where it fails, so there is allocated data
    // to release at every stage. The last one fails only after a complete block has been parsed.
    const char* texts[] = {
        "x = 'text' + y; if (a) { b[1, 2] = 'more' } else c = 'and' #",  // lexer
        "x = 'text'; y = nosuchfn('t')",                                   // classification
        "x = 'text'; y = { 'a' }",                                         // parser
        "x = 'text'; y = 'a' - 'b'",                                       // tree pass
        "{ s = 'a' } 'b'",
    };
    for (const char* text : texts)
        Compile(text, false);  // names enter the variable table once
    // The kept error text is itself an allocated block and has to go before the starting count is
    // taken.
    Code_Error_Reset();
    int64_t blocks = MemoryManager::BlocksInUse();
    for (const char* text : texts)
    {
        SCompiled r = Compile(text, false);
        EXPECT_FALSE(r.ok) << text;
        // Comes before the comparison, since the error text of this round would otherwise count as
        // a block in use.
        Code_Error_Reset();
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << text;
    }
}

TEST_F(CompilerTest, CopyMakesAnIndependentTree)
{
    CCode code("x = 'a' + y; z[1] = 2", false);
    ASSERT_TRUE(code.Compile("copy"));
    // The source tree stays alive to the end of the test, so its blocks are part of the starting
    // count and only the copy's blocks may come and go.
    int64_t blocks = MemoryManager::BlocksInUse();
    // Starts out zeroed because Copy first releases the children its target already has and must
    // find none here.
    SCodeNode copy{};
    SCodeNode::Copy(&copy, &code.m_Root);
    EXPECT_EQ(compilertest::Dump(copy), compilertest::Dump(code.m_Root));
    // The child arrays differ, so changing or freeing one tree leaves the other intact.
    EXPECT_NE(copy.children, code.m_Root.children);
    SCodeNode::Copy(&copy, &code.m_Root.children[1]);  // the old children go first
    EXPECT_EQ(compilertest::Dump(copy), "z@(-6)[1] := 2");
    // The copy is a plain struct outside any CCode, so its children have to be released by hand.
    SCodeNode::FreeTree(&copy, false);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
}  // namespace
