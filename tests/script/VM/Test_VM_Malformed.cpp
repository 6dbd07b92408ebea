// Bytecode that no generator writes: every bad word ends the run with an
// error naming its offset; none crashes.
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "../ScriptTestSupport.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
uint32_t W(uint32_t opcode, uint32_t t1, uint32_t t2 = 0, uint32_t immediate = 0)
{
    return (opcode << 24) | (t2 << 20) | (t1 << 16) | (immediate & 0xFFFF);
}
uint32_t Branch(uint32_t opcode, int32_t words)
{
    return (opcode << 24) | (static_cast<uint32_t>(words) & 0xFFFFFF);
}

class MalformedTest : public scripttest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        VM_SetEvaluating(true);
        g_ErrorOccurred = false;
    }
    void TearDown() override
    {
        VM_SetEvaluating(false);
        ScriptFixture::TearDown();
    }
    // Runs the words; true when the run raised the error flag.
    bool Fails(const std::vector<uint32_t>& words, SValue* result = nullptr)
    {
        g_ErrorOccurred = false;
        VMBuffer code(reinterpret_cast<const uint8_t*>(words.data()), static_cast<int32_t>(words.size() * 4), false);
        VM_Exec("malformed", nullptr, nullptr, &code, result, nullptr, nullptr);
        return g_ErrorOccurred;
    }
};

TEST_F(MalformedTest, BadWordsAreErrorsNotCrashes)
{
    struct SCase
    {
        const char* what;
        std::vector<uint32_t> words;
    };
    const SCase cases[] = {
        {"branch into an operand", {W(VM_PUSH, VM_TYPE_INT), 5, Branch(VM_B, -1)}},
        {"branch past the end", {Branch(VM_B, 2)}},
        {"branch before the start", {Branch(VM_B, -1)}},
        {"pop on an empty stack", {W(VM_POPZ, VM_TYPE_INT)}},
        {"add on an empty stack", {W(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)}},
        {"17 call arguments", {W(VM_CALL, VM_TYPE_INT, 0, 17), 0}},
        {"text index past the table", {W(VM_PUSH, VM_TYPE_STRING), 3}},
        {"operand past the end", {W(VM_PUSH, VM_TYPE_DOUBLE), 0}},
        {"slot of another type", {W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), W(VM_BT, 0) | 1}},
        {"popenv without pushenv", {Branch(VM_POPENV, 0)}},
        {"ret of a missing value", {W(VM_RET, VM_TYPE_VALUE)}},
        {"store with no instance", {W(VM_POP, VM_TYPE_VALUE, VM_TYPE_INT), 0x80000001u}},
        {"store without a reference at the end", {W(VM_POP, VM_TYPE_IMMEDIATE)}},
        // The with-block stays on the stack to be ended, not dropped by the add.
        {"with-block as an operand",
         {W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0xFFFF), Branch(VM_PUSHENV, 2),
          W(VM_ADD, VM_TYPE_INT, VM_TYPE_INT)}},
    };
    for (const SCase& c : cases)
        EXPECT_TRUE(Fails(c.words)) << c.what;
    // A break word the code holds itself (no breakpoint) does nothing.
    EXPECT_FALSE(Fails({VM_BREAK_WORD, VM_BREAK_WORD}));
}

int g_Pumps = 0;
void StopAfterTenPumps()
{
    if (++g_Pumps == 10)
        VM_Error("too many branches");
}

// The message pump is where an endless loop can be stopped while evaluating.
TEST_F(MalformedTest, AnErrorRaisedWhilePumpingEndsAnEndlessLoop)
{
    SVMHost saved = VM_Host();
    VM_Host().pumpMessages = StopAfterTenPumps;
    for (const auto& words : {std::vector<uint32_t>{Branch(VM_B, 0)},
                              std::vector<uint32_t>{W(VM_PUSH, VM_TYPE_BOOL), 0, Branch(VM_BF, -2)}})
    {
        g_Pumps = 0;
        EXPECT_TRUE(Fails(words));
        EXPECT_EQ(g_Pumps, 10);
    }
    VM_Host() = saved;
}

TEST_F(MalformedTest, TheErrorNamesTheOffset)
{
    VM_SetEvaluating(false);
    std::vector<uint32_t> words = {W(VM_PUSH, VM_TYPE_INT), 5, Branch(VM_B, -1)};
    EXPECT_EXIT(
        {
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the report goes to standard output
            VMBuffer code(reinterpret_cast<const uint8_t*>(words.data()), 12, false);
            VM_Exec("bad", nullptr, nullptr, &code, nullptr, nullptr, nullptr);
        },
        ::testing::ExitedWithCode(255), "Malformed bytecode at offset 8");
    std::vector<uint32_t> underflow = {W(VM_PUSH, VM_TYPE_IMMEDIATE), W(VM_POPZ, VM_TYPE_INT),
                                       W(VM_POPZ, VM_TYPE_INT)};
    VM_SetEvaluating(true);
    EXPECT_TRUE(Fails(underflow));
}

// An operand whose slot does not match the instruction's type is dropped
// with what it owns; only the flag is raised, so a leak would go unseen.
TEST_F(MalformedTest, MistypedOperandsAreFreed)
{
    const char* const texts[] = {"some text"};
    auto text = [](uint32_t opcode) {
        return std::vector<uint32_t>{W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), W(VM_PUSH, VM_TYPE_STRING), 0,
                                     W(opcode, VM_TYPE_INT, VM_TYPE_INT)};
    };
    auto value = [](uint32_t opcode) {
        return std::vector<uint32_t>{W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 1), W(VM_PUSH, VM_TYPE_STRING), 0,
                                     W(VM_CONV, VM_TYPE_STRING, VM_TYPE_VALUE), W(opcode, VM_TYPE_INT, VM_TYPE_INT)};
    };
    // The left operand mistyped, the right sound text: both go.
    auto left = [](uint32_t opcode) {
        return std::vector<uint32_t>{W(VM_PUSH, VM_TYPE_STRING), 0, W(VM_PUSH, VM_TYPE_STRING), 0,
                                     W(opcode, VM_TYPE_STRING, VM_TYPE_INT)};
    };
    const struct
    {
        const char* what;
        std::vector<uint32_t> words;
    } cases[] = {
        {"text under add.i.i", text(VM_ADD)},         {"text under mul.i.i", text(VM_MUL)},
        {"text under slt.i.i", text(VM_SLT)},         {"text under seq.i.i", text(VM_SEQ)},
        {".v text under sub.i.i", value(VM_SUB)},     {".v text under sge.i.i", value(VM_SGE)},
        {"text left of add.s.i", left(VM_ADD)},       {"text left of sne.s.i", left(VM_SNE)},
    };
    Fails({W(VM_PUSH, VM_TYPE_IMMEDIATE)});  // the first run makes the locals pool
    for (const auto& c : cases)
    {
        // Counted with the code gone: the VM keeps its decoded form with it.
        int64_t blocks = MemoryManager::BlocksInUse();
        {
            VMBuffer code(reinterpret_cast<const uint8_t*>(c.words.data()), static_cast<int32_t>(c.words.size() * 4),
                          false);
            code.m_ppTexts = const_cast<const char**>(texts);
            code.m_TextCount = 1;
            code.m_TextsOwned = false;
            g_ErrorOccurred = false;
            VM_Exec("mistyped", nullptr, nullptr, &code, nullptr, nullptr, nullptr);
            EXPECT_TRUE(g_ErrorOccurred) << c.what;
        }
        EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << c.what;
    }

    // An array in a .v: "illegal array use" drops the slot's share too.
    CCode arrays("var a; a[3] = 1; a[0] = 1 + a; a[0] = (a < 2)", false);
    ASSERT_TRUE(arrays.Compile("arrays"));
    SValue result = SValue_MakeReal(0);
    for (int run = 0; run < 2; ++run)  // the first run fills the shared variable nodes
    {
        int64_t blocks = MemoryManager::BlocksInUse();
        g_ErrorOccurred = false;
        Code_Execute(nullptr, nullptr, &arrays, &result);
        EXPECT_TRUE(g_ErrorOccurred);
        if (run == 1)
        {
            EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
        }
    }
}

// A with over nothing whose jump goes back to its own start leaves an
// environment on the stack every turn. Without a pump to stop it the run
// ends when the stack may not grow (it grows by whole blocks, at least
// doubling, so that comes soon); the jump back pumps like a branch.
TEST_F(MalformedTest, AWithLoopBackEndsInStackOverflowOrThroughThePump)
{
    const std::vector<uint32_t> words = {W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 0), Branch(VM_PUSHENV, -1)};
    SVMHost saved = VM_Host();
    VM_Host().pumpMessages = nullptr;
    scripttest::BoxCatcher boxes;
    EXPECT_FALSE(Fails(words));
    EXPECT_EQ(boxes.Shown(), std::vector<std::string>{"Stack overflow...malformed"});
    VM_Host().pumpMessages = StopAfterTenPumps;
    g_Pumps = 0;
    EXPECT_TRUE(Fails(words));
    EXPECT_EQ(g_Pumps, 10);
    VM_Host() = saved;
}

TEST_F(MalformedTest, SoundEdgesStillRun)
{
    // dup 0xFFFF of a .v pushes 65,536 copies; the stack grows and the top is the result.
    SValue result = SValue_MakeReal(0);
    EXPECT_FALSE(Fails({W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 7), W(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE),
                        W(VM_DUP, VM_TYPE_VALUE, 0, 0xFFFF)},
                       &result));
    EXPECT_EQ(result.real, 7);
    // A .b holding 2 in its low byte is true.
    EXPECT_FALSE(Fails({W(VM_PUSH, VM_TYPE_BOOL), 2, Branch(VM_BT, 2), W(VM_EXIT, VM_TYPE_INT),
                        W(VM_PUSH, VM_TYPE_IMMEDIATE, 0, 9), W(VM_CONV, VM_TYPE_INT, VM_TYPE_VALUE)},
                       &result));
    EXPECT_EQ(result.real, 9);
    // A branch to the very end is sound.
    EXPECT_FALSE(Fails({Branch(VM_B, 1)}));
}
}  // namespace
