/*
 * Checks the life of a CCode object and the structures around it: how it joins and leaves the
 * indexed list, how it gets its name and native entry, and how its node tree is released. The
 * other tests cover the word buffer that code is written into and the scope that saves and
 * restores the shared argument slots. Memory checks compare the count of blocks in use before and
 * after an inner block, so the objects under test must be destroyed before the second reading. The
 * native entry table and g_Arguments are shared state, and the tests that change them put them
 * back before they end.
 */
#include <cstring>

#include "ScriptTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"
#include "script/Compiled/Compiled.h"

namespace
{
using CodeObjectTest = scripttest::ScriptFixture;

TEST_F(CodeObjectTest, IndexedObjectsJoinTheListNewestFirst)
{
    // The counts are compared with this starting value, so the test does not need an empty list.
    int32_t before = Code_IndexedCount();
    auto* five = new CCode(5, false);
    auto* seven = new CCode(7, false);
    EXPECT_EQ(Code_FirstIndexed(), seven);
    EXPECT_EQ(seven->m_pNext, five);
    EXPECT_EQ(Code_IndexedCount(), before + 2);
    delete seven;
    // Deleting the head must move the list on to the next object, or Code_FirstIndexed would
    // return freed memory.
    EXPECT_EQ(Code_FirstIndexed(), five);
    EXPECT_EQ(Code_IndexedCount(), before + 1);
    delete five;
    EXPECT_EQ(Code_IndexedCount(), before);

    // Objects made from text, or for index -1, never join.
    CCode text("x = 1", false);
    CCode none(-1, true);
    EXPECT_EQ(Code_IndexedCount(), before);
    EXPECT_TRUE(none.m_Compiled);
    EXPECT_EQ(none.m_Kind, CODE_EXPRESSION);
    EXPECT_EQ(none.m_pCode, nullptr);
    EXPECT_FALSE(text.m_Compiled);
    EXPECT_TRUE(text.m_MadeFromText);
}

TEST_F(CodeObjectTest, IndexedObjectTakesItsNativeEntry)
{
    static const SCompiledCodeEntry entries[] = {{"tql_Object_a_Create_0", nullptr},
                                                 {"tql_Script_b", nullptr}};
    static const SCompiledGameCode game = {entries, 2, nullptr, nullptr, 0, 0};
    Compiled_SetGameCode(&game);
    {
        CCode code(1, false);
        // The index given to the constructor selects the table row, so index 1 takes the second
        // entry. The object points at the row itself, and does so even though the function pointer
        // in it is null.
        EXPECT_EQ(code.m_pCompiledEntry, &entries[1]);
        EXPECT_STREQ(code.m_pName, "tql_Script_b");
        EXPECT_STREQ(code.GetText(), "");
        // An index the table lacks leaves the object without code.
        CCode outside(2, false);
        EXPECT_EQ(outside.m_pCompiledEntry, nullptr);
        EXPECT_TRUE(outside.m_Compiled);
    }
    // The entry table is global, so it is dropped here, or objects made with an index in later
    // tests would pick up these rows.
    Compiled_SetGameCode(nullptr);
}

TEST_F(CodeObjectTest, CompileStoresTheNameWithUnderscoresForBlanks)
{
    CCode code("x = 1", false);
    code.Compile("Script.two\twords here");
    // The tab and the blank each become one underscore, while the dot stays.
    EXPECT_STREQ(code.m_pName, "Script.two_words_here");
    code.Compile(nullptr);
    EXPECT_EQ(code.m_pName, nullptr);
}

TEST_F(CodeObjectTest, RecompilingCompiledCodeFails)
{
    CCode code(-1, false);
    // An object made from an index already counts as compiled, so Compile refuses it, leaves its
    // reason in g_pCompileErrorText and keeps the compiled flag.
    EXPECT_FALSE(code.Compile("again"));
    ASSERT_NE(g_pCompileErrorText, nullptr);
    EXPECT_NE(std::strstr(g_pCompileErrorText, "Internal Error: Recompiling compiled code."), nullptr);
    EXPECT_TRUE(code.m_Compiled);
}

TEST_F(CodeObjectTest, TreeWithSharedChildBlocksIsReleasedOnce)
{
    int64_t blocks = MemoryManager::BlocksInUse();
    {
        CCode code(-1, false);  // compiled: its destructor frees the tree
        // root -> [a, b]; a and b share one child block [c(text), d]
        auto* shared = static_cast<SCodeNode*>(MEM_ALLOC(sizeof(SCodeNode) * 2));
        shared[0].value = SValue_MakeString("constant text");
        shared[1].value = SValue_MakeReal(4);
        auto* top = static_cast<SCodeNode*>(MEM_ALLOC(sizeof(SCodeNode) * 2));
        for (int i = 0; i < 2; ++i)
        {
            top[i].value = SValue_MakeReal(0);
            // Both parents point at the same block, so a release that simply walked down each
            // parent would free it twice.
            top[i].children = shared;
            top[i].childCount = 2;
        }
        code.m_Root.children = top;
        code.m_Root.childCount = 2;
        code.m_Root.value = SValue_MakeString("root");
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST_F(CodeObjectTest, InitReleasesTheSubtreeAndMakesAFreshNode)
{
    int64_t blocks = MemoryManager::BlocksInUse();
    SCodeNode node{};
    node.kind = 1000;
    node.children = static_cast<SCodeNode*>(MEM_ALLOC(sizeof(SCodeNode)));
    node.children[0].value = SValue_MakeString("x");
    node.childCount = 1;
    // Init must free the old child block and the string in it before it clears the fields. The
    // block count read before the allocation shows that neither is left.
    SCodeNode::Init(&node, 42);
    EXPECT_EQ(node.kind, NODE_FRESH);
    EXPECT_EQ(node.children, nullptr);
    EXPECT_EQ(node.childCount, 0);
    EXPECT_EQ(node.position, 42);
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST_F(CodeObjectTest, WriteBufferGrowsByDoublingAndWritesLowWordFirst)
{
    VMWriteBuffer buffer(16);
    buffer.Emit(3, 1, 2, 3);
    buffer.EmitDouble(1.5);
    // Emit takes a count and then that many words, so three words make 12 bytes and the double
    // brings them to 20.
    EXPECT_EQ(buffer.m_Size, 32);  // 20 bytes did not fit in 16
    buffer.EmitInt64(0x1122334455667788LL);
    buffer.EmitBool(true);
    buffer.EmitBool(false);
    // The 64-bit value brings 20 bytes to 28 and the first bool fills the 32 exactly. The second
    // bool needs 36, so the buffer doubles once more.
    EXPECT_EQ(buffer.m_Size, 64);
    buffer.Finish();
    // Finish cuts the size down to the bytes written, here 36, which are the nine words read
    // below.
    EXPECT_EQ(buffer.m_Size, 4 * 3 + 8 + 8 + 4 + 4);
    uint32_t words[9];
    std::memcpy(words, buffer.m_pData, sizeof words);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], 3u);
    double d;
    std::memcpy(&d, &words[3], 8);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(words[5], 0x55667788u);
    EXPECT_EQ(words[6], 0x11223344u);
    EXPECT_EQ(words[7], 1u);
    EXPECT_EQ(words[8], 0u);
}

TEST_F(CodeObjectTest, ArgumentScopeSetsAndRestoresAllSixteenSlots)
{
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        SValue_SetString(&g_Arguments[i], ("outer" + std::to_string(i)).c_str());
    {
        SArgumentScope scope;
        SValue values[2] = {SValue_MakeReal(1), SValue_MakeString("two")};
        scope.Set(2, values);
        EXPECT_EQ(g_Arguments[0].real, 1);
        EXPECT_EQ(scripttest::Text(g_Arguments[1]), "two");
        // Set fills the slots past the given values with real zeros, so nothing of the outer texts
        // shows through.
        for (int i = 2; i < CODE_ARGUMENT_COUNT; ++i)
        {
            EXPECT_TRUE(SValue_IsReal(&g_Arguments[i]));
            EXPECT_EQ(g_Arguments[i].real, 0);
        }
        SValue_Free(&values[1]);
    }
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        EXPECT_EQ(scripttest::Text(g_Arguments[i]), "outer" + std::to_string(i));
    Code_FreeArguments();
    for (int i = 0; i < CODE_ARGUMENT_COUNT; ++i)
        EXPECT_EQ(g_Arguments[i].str, nullptr);
}

// Before Set the scope's slots are copies of the caller's in use; what the
// code inside writes stays inside, scopes nested too.
TEST_F(CodeObjectTest, ArgumentScopeStartsFromCopiesOfTheSlotsInUse)
{
    SValue_SetString(&g_Arguments[0], "kept");
    SValue_SetReal(&g_Arguments[1], 7);
    // The count in use is the highest written slot plus one, so writing slot 1 gives the 2 that
    // the last check expects.
    Code_ArgumentWritten(1);
    {
        SArgumentScope scope;
        EXPECT_EQ(scripttest::Text(g_Arguments[0]), "kept");
        EXPECT_EQ(g_Arguments[1].real, 7);
        SValue_SetString(&g_Arguments[0], "changed");
        SValue_SetString(&g_Arguments[5], "new");
        Code_ArgumentWritten(5);
        {
            SArgumentScope inner;
            SValue one = SValue_MakeReal(1);
            inner.Set(1, &one);
            EXPECT_EQ(g_Arguments[0].real, 1);
            // Only one argument was set, yet slot 5 reads as zero inside the inner scope, and its
            // text returns when that scope ends.
            EXPECT_TRUE(SValue_IsReal(&g_Arguments[5]) && g_Arguments[5].real == 0);
        }
        EXPECT_EQ(scripttest::Text(g_Arguments[5]), "new");
        EXPECT_EQ(g_Arguments.m_InUse, 6);
    }
    EXPECT_EQ(scripttest::Text(g_Arguments[0]), "kept");
    EXPECT_EQ(g_Arguments[1].real, 7);
    // Slot 5 was not in use when the scope began, so it goes back to a real zero with no text
    // pointer left in it.
    EXPECT_TRUE(SValue_IsReal(&g_Arguments[5]) && g_Arguments[5].real == 0 && g_Arguments[5].pointer == nullptr);
    EXPECT_EQ(g_Arguments.m_InUse, 2);
    Code_FreeArguments();
}
}  // namespace
