/*
 * Checks the support functions that natively compiled game code calls: built-in calls by index,
 * string copies and joins, global slots, and the step that turns names into ids. The fake
 * built-ins are registered once in the shared function table and record what they receive in
 * g_Seen. Tests that set a game table take it away again, since it is global and may point to
 * locals of the test. Fatal errors end the process, so those tests run their call in a child
 * process.
 */
#include <cstring>
#include <string>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/Function/Code_Function.h"
#include "script/Function/Function_Find.h"
#include "core/Memory/MemoryManager.h"
#include "script/Compiled/Compiled.h"

namespace
{
using CompiledTest = scripttest::ScriptFixture;

// What the fake built-ins saw.
std::vector<std::string> g_Seen;
const SValue* g_SeenBlock = nullptr;

// Notes each argument as text, reals through std::to_string, and then overwrites it with a new
// string. The caller of the built-in therefore has to release those strings too, and not only the
// copies it made. The argument count becomes the result.
void F_Record(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    g_Seen.clear();
    g_SeenBlock = args;
    for (int32_t i = 0; i < argc; ++i)
    {
        g_Seen.push_back(SValue_IsString(&args[i]) ? SValue_AsText(&args[i]) : std::to_string(args[i].real));
        // The block holds copies: changing them must not reach the caller.
        SValue_SetString(&args[i], "changed");
    }
    SValue_SetReal(result, argc);
}

// Leaves the result untouched, so a test can see what the caller had put there.
void F_Silent(SValue*, CInstance*, CInstance*, int32_t, SValue*) {}

// Searches before adding, because the function table outlives a test and two tests use the same
// name. The id comes from a second search after the add, and stays -1 if that fails too.
int32_t FunctionIndex(const char* name, BuiltinFunctionProc proc, int32_t argc)
{
    int32_t id = -1;
    if (!Code_Function_Find(name, &id))
    {
        Code_Function_Add(name, proc, argc);
        Code_Function_Find(name, &id);
    }
    return id;
}

TEST_F(CompiledTest, CallBuiltinPassesCopiesAndReleasesThem)
{
    int32_t index = FunctionIndex("test_compiled_record", F_Record, -1);
    ASSERT_GE(index, 0);
    SValue a = SValue_MakeString("text");
    SValue b = SValue_MakeReal(2.5);
    SValue* args[] = {&a, &b};
    SValue result = SValue_MakeReal(0);
    // Taken after the text of a exists and before the call, so that only blocks made during the
    // call can change the count.
    int64_t blocks = MemoryManager::BlocksInUse();
    EXPECT_EQ(Compiled_CallBuiltin(index, nullptr, nullptr, &result, 2, args), &result);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);  // the copies' texts are gone again
    ASSERT_EQ(g_Seen.size(), 2u);
    EXPECT_EQ(g_Seen[0], "text");
    EXPECT_EQ(result.real, 2);
    EXPECT_EQ(scripttest::Text(a), "text");
    EXPECT_EQ(b.real, 2.5);
    SValue_Free(&a);
}

TEST_F(CompiledTest, CallBuiltinWithoutArgumentsKeepsThePresetResult)
{
    int32_t index = FunctionIndex("test_compiled_silent", F_Silent, 0);
    SValue result = SValue_MakeReal(17);
    Compiled_CallBuiltin(index, nullptr, nullptr, &result, 0, nullptr);
    EXPECT_EQ(result.real, 17);
}

TEST_F(CompiledTest, StrDupAndStrConcat)
{
    EXPECT_EQ(VM_StrDup(nullptr), nullptr);
    // Only two nulls give null. A single null counts as an empty text, and two empty texts still
    // give an allocated empty string.
    EXPECT_EQ(VM_StrConcat(nullptr, nullptr), nullptr);
    struct SCase
    {
        const char* a;
        const char* b;
        const char* joined;
    };
    const SCase cases[] = {{nullptr, "ab", "ab"}, {"ab", nullptr, "ab"}, {"ab", "cd", "abcd"}, {"", "", ""}};
    for (const SCase& c : cases)
    {
        char* joined = VM_StrConcat(c.a, c.b);
        ASSERT_NE(joined, nullptr);
        EXPECT_STREQ(joined, c.joined);
        // Even when one side is null the result is a new block and not the other argument, so the
        // caller can free it without harming its input.
        EXPECT_NE(joined, c.a);
        EXPECT_NE(joined, c.b);
        EXPECT_TRUE(MemoryManager::IsManaged(joined));
        MEM_FREE(joined);
    }
    char* copy = VM_StrDup("hello");
    EXPECT_STREQ(copy, "hello");
    // Five letters and the closing zero.
    EXPECT_EQ(MemoryManager::GetSize(copy), 6u);
    MEM_FREE(copy);
}

TEST_F(CompiledTest, GlobalSlotsAreMadeOnceAsRealZeros)
{
    static const SCompiledCodeEntry entries[] = {{"e", nullptr}};
    // The last two numbers are the counts of global slots and of slots per instance, so the loop
    // below covers all 13 global ones.
    static const SCompiledGameCode game = {entries, 1, nullptr, nullptr, 13, 84};
    Compiled_SetGameCode(&game);
    Compiled_AllocGlobalSlots();
    SValue* slots = Compiled_GlobalSlots();
    ASSERT_NE(slots, nullptr);
    for (int i = 0; i < 13; ++i)
    {
        EXPECT_TRUE(SValue_IsReal(&slots[i]));
        EXPECT_EQ(slots[i].real, 0);
    }
    SValue_SetString(&slots[3], "kept");
    // A second call must keep the block and its contents, since code may already hold values in
    // the slots.
    Compiled_AllocGlobalSlots();
    EXPECT_EQ(Compiled_GlobalSlots(), slots);
    EXPECT_EQ(scripttest::Text(slots[3]), "kept");
    EXPECT_EQ(Compiled_InstanceSlotCount(), 84);
    Compiled_FreeGlobalSlots();
    Compiled_SetGameCode(nullptr);
    EXPECT_EQ(Compiled_InstanceSlotCount(), 0);
}

TEST_F(CompiledTest, NameRecordsGetTheirIds)
{
    int32_t index = FunctionIndex("test_compiled_silent", F_Silent, 0);
    SCompiledNameRef var{"test_compiled_variable", -1};
    SCompiledNameRef fn{"test_compiled_silent", -1};
    // The lists carry no length and end with a null pointer, so that last element is required.
    SCompiledNameRef* vars[] = {&var, nullptr};
    SCompiledNameRef* fns[] = {&fn, nullptr};
    static const SCompiledCodeEntry entries[] = {{"e", nullptr}};
    SCompiledGameCode game = {entries, 1, vars, fns, 0, 0};
    Compiled_SetGameCode(&game);
    EXPECT_TRUE(Compiled_ResolveNames());
    EXPECT_GE(var.id, 100000);
    // The function record receives the same index that Compiled_CallBuiltin takes.
    EXPECT_EQ(fn.id, index);
    // The records live on the stack of this test, so the table must be taken away before they go.
    Compiled_SetGameCode(nullptr);
}

TEST_F(CompiledTest, UnresolvedFunctionNameStopsTheLoad)
{
    // The id starts at 12, so the -1 checked below can only have been written by the failed
    // search.
    SCompiledNameRef fn{"test_no_such_function_anywhere", 12};
    SCompiledNameRef* fns[] = {&fn, nullptr};
    static const SCompiledCodeEntry entries[] = {{"e", nullptr}};
    SCompiledGameCode game = {entries, 1, nullptr, fns, 0, 0};
    Compiled_SetGameCode(&game);
    EXPECT_FALSE(Compiled_ResolveNames());
    EXPECT_EQ(fn.id, -1);
    ASSERT_NE(g_pErrorLast, nullptr);
    EXPECT_STREQ(g_pErrorLast, "Error on load\nUnable to find function test_no_such_function_anywhere\n");
    Compiled_SetGameCode(nullptr);
}

TEST_F(CompiledTest, CompiledErrorEndsTheProcessWithMinusOne)
{
    // EXPECT_EXIT runs the block in a child process, so switching the dialog off there does not
    // affect this one. An exit status keeps only its low eight bits, which turns -1 into 255.
    EXPECT_EXIT(
        {
            g_ShowErrorDialog = false;
            Compiled_Error("invalid type for %s", "/=");
        },
        ::testing::ExitedWithCode(255), "");
}

TEST_F(CompiledTest, CallThroughAnIndexOutsideTheTableIsAFatalErrorNotACrash)
{
    SValue result = SValue_MakeReal(0);
    // An index of -1 is also what a failed name search leaves in a record, so the call has to
    // check it before it reads the table.
    EXPECT_EXIT(
        {
            g_ShowErrorDialog = false;
            Compiled_CallBuiltin(-1, nullptr, nullptr, &result, 0, nullptr);
        },
        ::testing::ExitedWithCode(255), "");
}
}  // namespace
