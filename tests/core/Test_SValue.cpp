#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "core/Value/SValue.h"
#include "script/Compiled/Compiled.h"
#include "core/Value/SValue_Serialise.h"
#include "core/Value/TStringBuilder.h"
#include "SaveBufferSupport.h"

namespace
{
SValue Zero()
{
    return SValue_MakeReal(0.0);
}

double ElementReal(SValue* array, int32_t index)
{
    SValue out = Zero();
    SValue_GetArrayElement(&out, array, index);
    double r = SValue_AsReal(&out);
    SValue_Free(&out);
    return r;
}

void SetReal(SValue* array, int32_t index, double r)
{
    SValue v = SValue_MakeReal(r);
    SValue_SetArrayElement(array, &v, index);
}

std::string StringOf(const SValue* v)
{
    char* text = SValue_ToNewText(v);
    std::string s = text;
    MEM_FREE(text);
    return s;
}

// Every test must give back every block it took.
class ValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Blocks = MemoryManager::BlocksInUse();
        SArrayIndexError_Clear();
    }
    void TearDown() override { EXPECT_EQ(MemoryManager::BlocksInUse(), m_Blocks) << "blocks leaked"; }

private:
    int64_t m_Blocks = 0;
};

using SValueArrayTest = ValueTest;
using SValueTextTest = ValueTest;
using SValueSerialTest = ValueTest;
}  // namespace

TEST(SValueLayout, ThreeFieldsIn24Bytes)
{
    EXPECT_EQ(sizeof(SValue), 24u);
    EXPECT_EQ(offsetof(SValue, kind), 0u);
    EXPECT_EQ(offsetof(SValue, pointer), 8u);
    EXPECT_EQ(offsetof(SValue, real), 16u);
}

// A copy holds the source's block; each way a holder writes its text (a
// new text set, a join onto it, a free) leaves the other holder's as it was.
TEST_F(ValueTest, TextCopiesHoldOneBlockAndWritersMakeTheirOwn)
{
    SValue a = SValue_MakeString("hello world");
    SValue b = SValue_MakeString("a much longer text than the source");
    SValue_Copy(&b, &a);
    EXPECT_EQ(b.str, a.str) << "the copy holds the same block";
    EXPECT_STREQ(b.str, "hello world");

    // Joined onto in place as the operators join: b gets its own block.
    SValue bang = SValue_MakeString("!");
    b.str = String_Concat(b.str, b.str, bang.str);
    EXPECT_NE(b.str, a.str);
    EXPECT_STREQ(b.str, "hello world!");
    EXPECT_STREQ(a.str, "hello world");

    // Set to a new text, and copied onto each other again.
    SValue c = SValue_MakeReal(0);
    SValue_Copy(&c, &a);
    SValue_SetString(&a, "other");
    EXPECT_STREQ(c.str, "hello world");
    SValue_Assign(&c, &b);
    SValue_Assign(&b, &c);
    EXPECT_EQ(b.str, c.str);
    SValue_Free(&b);
    EXPECT_STREQ(c.str, "hello world!");

    SValue nul = SValue_MakeString(nullptr);
    SValue_Copy(&c, &nul);
    EXPECT_EQ(c.str, nullptr);
    EXPECT_STREQ(SValue_AsText(&c), "");

    // A real copied over a text gives up its hold.
    SValue r = SValue_MakeReal(4.5);
    SValue_Copy(&a, &r);
    EXPECT_EQ(a.kind, VALUE_REAL);
    EXPECT_EQ(a.real, 4.5);
    SValue_Free(&a);
    SValue_Free(&b);
    SValue_Free(&c);
    SValue_Free(&bang);
}

TEST_F(ValueTest, FreeOfTextKeepsKindAndClearsPointer)
{
    SValue a = SValue_MakeString("x");
    SValue_Free(&a);
    EXPECT_EQ(a.kind, VALUE_STRING);
    EXPECT_EQ(a.str, nullptr);
    SValue_Free(&a);  // twice is harmless
}

TEST_F(SValueArrayTest, CopyOnWrite)
{
    // b = a shares; b[0] = 5 clones for b; a[0] = 7 then writes in place.
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SValue b = Zero();
    SValue_Copy(&b, &a);
    ASSERT_EQ(a.array, b.array);
    EXPECT_EQ(a.array->refCount, 2);

    SetReal(&b, 0, 5);
    EXPECT_NE(a.array, b.array) << "a non-owner clones before writing";
    EXPECT_EQ(ElementReal(&a, 0), 1);
    EXPECT_EQ(ElementReal(&b, 0), 5);
    SArray* aBlock = a.array;
    SetReal(&a, 0, 7);
    EXPECT_EQ(a.array, aBlock) << "the owner writes in place";
    EXPECT_EQ(ElementReal(&a, 0), 7);
    EXPECT_EQ(ElementReal(&b, 0), 5);
    SValue_Free(&a);
    SValue_Free(&b);
}

TEST_F(SValueArrayTest, OwnerWritesAreSeenThroughShares)
{
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SValue b = Zero();
    SValue_Copy(&b, &a);
    SetReal(&a, 0, 9);
    EXPECT_EQ(a.array, b.array);
    EXPECT_EQ(ElementReal(&b, 0), 9);

    // Once the owner lets go, the next reader adopts the block.
    SValue_Free(&a);
    EXPECT_EQ(b.array->owner, nullptr);
    EXPECT_EQ(b.array->refCount, 1);
    ElementReal(&b, 0);
    EXPECT_EQ(b.array->owner, &b);
    SValue_Free(&b);
}

TEST_F(SValueArrayTest, ClonedTextElementsAreHeldTogetherUntilWritten)
{
    SValue a = Zero();
    SValue t = SValue_MakeString("abc");
    SValue_SetArrayElement(&a, &t, 3);
    SValue b = Zero();
    SValue_Copy(&b, &a);
    SValue_SetArrayElement(&b, &t, 0);
    ASSERT_NE(a.array, b.array);
    EXPECT_EQ(a.array->rows[0].values[3].str, b.array->rows[0].values[3].str);
    SValue u = SValue_MakeString("xyz");
    SValue_SetArrayElement(&a, &u, 3);
    EXPECT_STREQ(a.array->rows[0].values[3].str, "xyz");
    EXPECT_STREQ(b.array->rows[0].values[3].str, "abc");
    SValue_Free(&t);
    SValue_Free(&u);
    SValue_Free(&a);
    EXPECT_STREQ(b.array->rows[0].values[3].str, "abc");
    SValue_Free(&b);
}

TEST_F(SValueArrayTest, ReadOutOfRangeRecordsTheAccess)
{
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SetReal(&a, 1, 2);
    SValue out = SValue_MakeString("old");
    EXPECT_FALSE(SValue_GetArrayElement(&out, &a, 3));
    EXPECT_EQ(out.kind, VALUE_REAL);
    EXPECT_EQ(out.real, 0);
    EXPECT_EQ(g_ArrayIndexError.failed, 1);
    EXPECT_EQ(g_ArrayIndexError.row, 0);
    EXPECT_EQ(g_ArrayIndexError.column, 3);
    EXPECT_EQ(g_ArrayIndexError.rowCount, 1);
    EXPECT_EQ(g_ArrayIndexError.rowLength, 2);

    EXPECT_FALSE(SValue_GetArrayElement(&out, &a, 2 * ARRAY_ROW_STRIDE));
    EXPECT_EQ(g_ArrayIndexError.row, 2);
    EXPECT_EQ(g_ArrayIndexError.rowLength, -1);

    // A value that is not an array reads as itself whatever the index.
    SValue r = SValue_MakeReal(3);
    EXPECT_TRUE(SValue_GetArrayElement(&out, &r, 12345));
    EXPECT_EQ(out.real, 3);

    // An array without a block has no elements.
    SValue empty = Zero();
    empty.kind = VALUE_ARRAY;
    EXPECT_FALSE(SValue_GetArrayElement(&out, &empty, 0));
    EXPECT_EQ(g_ArrayIndexError.rowCount, 0);
    SValue_Free(&a);
}

TEST_F(SValueArrayTest, WriteGrowsRowsAndRefusesNegativeIndices)
{
    struct Case
    {
        int32_t index;
        bool written;
        int32_t rows;
        int32_t row;
        int32_t column;
    };
    const Case cases[] = {
        {40000, true, 2, 1, 8000},
        {-5, false, 1, 0, -5},
        {-ARRAY_ROW_STRIDE, false, 0, -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        SArrayIndexError_Clear();
        SValue a = SValue_MakeReal(12);
        SetReal(&a, c.index, 3);
        ASSERT_EQ(a.kind, VALUE_ARRAY);
        ASSERT_NE(a.array, nullptr);
        EXPECT_EQ(a.array->rowCount, c.rows);
        EXPECT_EQ(g_ArrayIndexError.failed, c.written ? 0 : 1);
        if (c.written)
        {
            EXPECT_EQ(a.array->rows[0].length, 0);
            EXPECT_EQ(a.array->rows[1].length, 8001);
            EXPECT_EQ(ElementReal(&a, c.index), 3);
            EXPECT_EQ(ElementReal(&a, ARRAY_ROW_STRIDE + 7999), 0);
        }
        else
        {
            EXPECT_EQ(g_ArrayIndexError.row, c.row);
            EXPECT_EQ(g_ArrayIndexError.column, c.column);
        }
        SValue_Free(&a);
    }
}

// Rows filled one element after another grow their blocks many times over,
// past the size whose new pages are taken at once: what was written before
// each growth stays, a share taken midway keeps what it saw, and a write
// past the end after that reads 0 between.
TEST_F(SValueArrayTest, RowsFilledElementByElementKeepEveryElement)
{
    const int32_t counts[] = {1, 5000, ARRAY_ROW_STRIDE + 3, 2 * ARRAY_ROW_STRIDE + 40000 % ARRAY_ROW_STRIDE};
    for (int32_t count : counts)
    {
        SCOPED_TRACE(count);
        SValue a = SValue_MakeReal(0);
        SValue shared = SValue_MakeReal(0);
        for (int32_t i = 0; i < count; ++i)
        {
            SetReal(&a, i, i * 3 + 1);
            if (i == count / 2)
                SValue_Copy(&shared, &a);
        }
        SValue text = SValue_MakeString("tail");
        SValue_SetArrayElement(&a, &text, count + 9);
        SValue_Free(&text);
        int32_t wrong = 0;
        for (int32_t i = 0; i < count; ++i)
            wrong += ElementReal(&a, i) != i * 3 + 1;
        EXPECT_EQ(wrong, 0);
        for (int32_t i = count; i < count + 9; ++i)
            EXPECT_EQ(ElementReal(&a, i), 0) << i;
        SValue out = Zero();
        ASSERT_TRUE(SValue_GetArrayElement(&out, &a, count + 9));
        EXPECT_EQ(StringOf(&out), "tail");
        SValue_Free(&out);
        // the share was the owner's block: it sees every write through the owner
        EXPECT_EQ(ElementReal(&shared, count - 1), (count - 1) * 3 + 1);
        SValue_Free(&shared);
        SValue_Free(&a);
    }
}

TEST_F(SValueArrayTest, WholeValueAssignmentAndSelfReferencesAreSafe)
{
    SValue a = Zero();
    SValue t = SValue_MakeString("keep");
    SValue_SetArrayElement(&a, &t, 0);
    SValue_Free(&t);

    // An element written from itself and from a slot that moves on growth.
    SValue_SetArrayElement(&a, &a.array->rows[0].values[0], 0);
    EXPECT_STREQ(a.array->rows[0].values[0].str, "keep");
    SValue_SetArrayElement(&a, &a.array->rows[0].values[0], 5000);
    EXPECT_STREQ(a.array->rows[0].values[5000].str, "keep");

    // Index -1 replaces the whole value and shares the block.
    SValue b = SValue_MakeReal(1);
    SValue_SetArrayElement(&b, &a, -1);
    EXPECT_EQ(b.array, a.array);
    EXPECT_EQ(a.array->refCount, 2);
    SValue whole = Zero();
    EXPECT_TRUE(SValue_GetArrayElement(&whole, &a, -1));
    EXPECT_EQ(whole.array, a.array);
    SValue_Free(&whole);
    SValue_Free(&a);
    SValue_Free(&b);
}

// The target's old text is released before the element is written; a text
// written into itself must not be read from the freed block.
TEST_F(SValueArrayTest, TextWrittenAsAnElementOfItself)
{
    SValue s = SValue_MakeString("xyz");
    SValue_SetArrayElement(&s, &s, 1);
    ASSERT_TRUE(SValue_IsArray(&s));
    EXPECT_EQ(StringOf(&s), "{ 0,xyz }");
    SValue_Free(&s);

    // A refused index writes nothing and keeps nothing.
    SValue t = SValue_MakeString("xyz");
    SValue_SetArrayElement(&t, &t, -5);
    EXPECT_TRUE(SValue_IsArray(&t));
    EXPECT_EQ(1, g_ArrayIndexError.failed);
    SValue_Free(&t);
}

TEST_F(SValueArrayTest, DeepCopyClonesAndKeepsTheSourceShare)
{
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SValue d = Zero();
    SValue_DeepCopy(&d, &a);
    EXPECT_NE(d.array, a.array);
    EXPECT_EQ(a.array->refCount, 1);
    EXPECT_EQ(d.array->owner, &d);
    SetReal(&d, 0, 2);
    EXPECT_EQ(ElementReal(&a, 0), 1);
    SValue_Free(&a);
    SValue_Free(&d);
}

TEST_F(SValueTextTest, StringForms)
{
    struct Case
    {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.5, "0.50"},
        {1, "1"},
        {-0.0, "0"},
        {5, "5"},
        {2.5, "2.50"},
        {-2.125, "-2.12"},
        {1e12, "1000000000000.00"},
        {1e20, "100000000000000000000.00"},
        {2147483647.0, "2147483647"},
        {-2147483648.0, "-2147483648"},
        {2147483648.0, "2147483648.00"},
        {-1, "-1"},
        {-10, "-10"},
        {1000000, "1000000"},
        {-0.5, "-0.50"},
        {-2147483649.0, "-2147483649.00"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const Case& c : cases)
    {
        SValue v = SValue_MakeReal(c.value);
        EXPECT_EQ(StringOf(&v), c.text) << c.value;
    }

    SValue t = SValue_MakeString("zółw");
    EXPECT_EQ(StringOf(&t), "zółw");
    SValue_Free(&t);
    SValue nulText = SValue_MakeString(nullptr);
    EXPECT_EQ(StringOf(&nulText), "");

    // Arrays: every element of every row, one comma between neighbours.
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SetReal(&a, 1, 2);
    SetReal(&a, ARRAY_ROW_STRIDE, 3);
    SetReal(&a, ARRAY_ROW_STRIDE + 1, 4.5);
    EXPECT_EQ(StringOf(&a), "{ 1,2,3,4.50 }");
    SValue text = SValue_MakeString("x");
    SValue_SetArrayElement(&a, &text, 2);
    EXPECT_EQ(StringOf(&a), "{ 1,2,x,3,4.50 }");
    SValue_Free(&text);
    SValue empty = Zero();
    empty.kind = VALUE_ARRAY;
    EXPECT_EQ(StringOf(&empty), "{  }");
    SValue_Free(&a);

    // A flagged kind word has no text form.
    SValue marked = SValue_MakeReal(3);
    marked.kind |= VALUE_FLAG_LIST;
    EXPECT_EQ(StringOf(&marked), "");
}

namespace
{
// `depth` arrays, each the only element of the next; the innermost holds 7.
SValue NestedChain(int depth)
{
    SValue inner = Zero();
    SetReal(&inner, 0, 7);
    for (int i = 1; i < depth; ++i)
    {
        SValue outer = Zero();
        SValue_SetArrayElement(&outer, &inner, 0);
        SValue_Free(&inner);
        inner = outer;
        inner.array->owner = &inner;
    }
    return inner;
}

std::string Repeat(const char* text, int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += text;
    return s;
}
}  // namespace

TEST_F(SValueTextTest, SharedArraysAreWrittenInFullAndDeepNestingIsCut)
{
    // One block twice in an array is no cycle.
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SValue b = Zero();
    SValue_SetArrayElement(&b, &a, 0);
    SValue_SetArrayElement(&b, &a, 1);
    EXPECT_EQ(StringOf(&b), "{ { 1 },{ 1 } }");
    SValue_Free(&a);
    SValue_Free(&b);

    SValue deepest = NestedChain(ARRAY_MAX_NESTING);
    EXPECT_EQ(StringOf(&deepest), Repeat("{ ", ARRAY_MAX_NESTING) + "7" + Repeat(" }", ARRAY_MAX_NESTING));
    SValue_Free(&deepest);
    SValue tooDeep = NestedChain(ARRAY_MAX_NESTING + 1);
    EXPECT_EQ(StringOf(&tooDeep),
              Repeat("{ ", ARRAY_MAX_NESTING) + ARRAY_NESTED_MARK + Repeat(" }", ARRAY_MAX_NESTING));
    SValue_Free(&tooDeep);
}

TEST_F(SValueTextTest, AppendTextGrowsByDoublingOrToTheNeed)
{
    char* buffer = nullptr;
    char* cursor = nullptr;
    int32_t capacity = 0;
    SValue_AppendText(&cursor, &buffer, &capacity, "abc");
    EXPECT_EQ(capacity, 5);  // needed 4, doubling 0 is not enough
    SValue_AppendText(&cursor, &buffer, &capacity, "d");
    EXPECT_EQ(capacity, 5);
    SValue_AppendText(&cursor, &buffer, &capacity, "e");
    EXPECT_EQ(capacity, 10);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(cursor, buffer + 5);
    MEM_FREE(buffer);
}

TEST_F(SValueTextTest, Dump)
{
    TErrStreamConsole console;
    SValue v = SValue_MakeReal(2.5);
    SValue_Dump(&console, &v);
    v.real = 7;
    SValue_Dump(&console, &v);
    SValue t = SValue_MakeString("hi");
    SValue_Dump(&console, &t);
    SValue_Free(&t);
    SValue a = Zero();
    for (int i = 0; i < 31; ++i)
        SetReal(&a, i, i);
    SetReal(&a, ARRAY_ROW_STRIDE, 1);
    SValue_Dump(&console, &a);
    SValue_Free(&a);

    std::string expected = "2.5000007\"hi\"{ { 0";
    for (int i = 1; i < 30; ++i)
        expected += " ," + std::to_string(i);
    expected += " ... },  { 1},   }";
    EXPECT_EQ(std::string(console.Text() ? console.Text() : ""), expected);
}

TEST_F(ValueTest, CompiledValueOperations)
{
    SValue result = SValue_MakeString("old");
    SValue r = SValue_MakeReal(2);
    SValue t = SValue_MakeString("txt");
    SValue_MulInt(&result, &r, 3);
    EXPECT_EQ(result.kind, VALUE_REAL);
    EXPECT_EQ(result.real, 6);
    SValue_SubFromReal(&result, 10, &r);
    EXPECT_EQ(result.real, 8);
    SValue_SubFromReal(&result, 10, &t);
    EXPECT_EQ(result.real, 10);
    SValue_AddInt(&result, &r, 5);
    EXPECT_EQ(result.real, 7);
    SValue_AddInt(&result, &t, 5);
    EXPECT_EQ(result.kind, VALUE_STRING);
    EXPECT_STREQ(result.str, "txt");
    EXPECT_NE(result.str, t.str);
    SValue_AddToReal(&result, 1.5, &r);
    EXPECT_EQ(result.real, 3.5);
    SValue_AddToReal(&result, 1.5, &t);
    EXPECT_EQ(result.real, 1.5);
    SValue_Free(&t);
    SValue_Free(&result);
}

TEST_F(ValueTest, StringBuilderGrowth)
{
    TStringBuilder sb{};
    sb.Append(nullptr);
    EXPECT_EQ(sb.capacity, 0);
    sb.Append("abc");
    EXPECT_EQ(sb.capacity, 6);
    EXPECT_EQ(sb.length, 3);
    sb.Append("d");  // room 2 is enough for "d" and its NUL
    EXPECT_EQ(sb.capacity, 6);
    sb.Append("efghijklmnop");  // 6 * 3/2 = 9 is too small: 3/2 of 4 + 12 + 1
    EXPECT_EQ(sb.capacity, 25);
    EXPECT_STREQ(sb.Text(), "abcdefghijklmnop");
    EXPECT_EQ(sb.length, 16);
    sb.Free();
}

namespace
{
SValue RoundTrip(const SValue* v, size_t* size = nullptr)
{
    SaveTape tape;
    SValue_WriteToBuffer(v, &tape.buffer);
    if (size)
        *size = tape.Bytes().size();
    SValue back;
    EXPECT_TRUE(SValue_ReadFromBuffer(&back, tape.Written().get()));
    return back;
}
}  // namespace

TEST_F(SValueSerialTest, RoundTrip)
{
    // Real: kind, real, the 0x04 null-text marker.
    SValue r = SValue_MakeReal(-1.25);
    size_t size = 0;
    SValue back = RoundTrip(&r, &size);
    EXPECT_EQ(size, 4u + 8u + 2u);
    EXPECT_EQ(back.kind, VALUE_REAL);
    EXPECT_EQ(back.real, -1.25);
    EXPECT_EQ(back.str, nullptr);

    struct TextCase
    {
        const char* text;
        size_t bytes;
    };
    const TextCase texts[] = {{"zółw", 4 + 8 + 7}, {"", 4 + 8 + 1}, {nullptr, 4 + 8 + 2}};
    for (const TextCase& c : texts)
    {
        SValue t = SValue_MakeString(c.text);
        SValue back2 = RoundTrip(&t, &size);
        EXPECT_EQ(size, c.bytes);
        EXPECT_EQ(back2.kind, VALUE_STRING);
        if (c.text)
            EXPECT_STREQ(back2.str, c.text);
        else
            EXPECT_EQ(back2.str, nullptr);
        SValue_Free(&t);
        SValue_Free(&back2);
    }

    // Arrays with texts and a nested array, and an array without a block.
    SValue a = Zero();
    SetReal(&a, 0, 1);
    SValue t = SValue_MakeString("two");
    SValue_SetArrayElement(&a, &t, ARRAY_ROW_STRIDE + 2);
    SValue inner = Zero();
    SetReal(&inner, 1, 42);
    SValue_SetArrayElement(&a, &inner, 1);
    SValue_Free(&inner);
    SValue_Free(&t);
    SValue empty = Zero();
    empty.kind = VALUE_ARRAY;
    SValue_SetArrayElement(&a, &empty, 3);

    SValue copy = RoundTrip(&a);
    ASSERT_EQ(copy.kind, VALUE_ARRAY);
    EXPECT_EQ(StringOf(&copy), StringOf(&a));
    EXPECT_EQ(StringOf(&copy), "{ 1,{ 0,42 },0,{  },0,0,two }");
    SValue nested = Zero();
    SValue_GetArrayElement(&nested, &copy, 1);
    EXPECT_EQ(ElementReal(&nested, 1), 42);
    SValue_Free(&nested);
    SValue_Free(&copy);
    SValue_Free(&a);
}

TEST_F(SValueSerialTest, BrokenDataFailsCleanly)
{
    SValue a = Zero();
    for (int i = 0; i < 20; ++i)
        SetReal(&a, i, i);
    SaveTape full;
    SValue_WriteToBuffer(&a, &full.buffer);
    SValue_Free(&a);
    // Every truncation reads what it can, reports failure and leaks nothing.
    const int64_t length = static_cast<int64_t>(full.Bytes().size());
    for (int64_t cut = 0; cut < length; ++cut)
    {
        SValue v;
        EXPECT_FALSE(SValue_ReadFromBuffer(&v, full.Written(cut).get())) << cut;
        SValue_Free(&v);
    }
    // A huge row count does not ask for the memory up front.
    SaveTape huge;
    SValue kind = SValue_MakeReal(2), rows = SValue_MakeReal(2000000000);
    huge.buffer.Write(6, &kind);
    huge.buffer.Write(6, &rows);
    SValue v;
    EXPECT_FALSE(SValue_ReadFromBuffer(&v, huge.Written().get()));
    SValue_Free(&v);
    // A text without its zero byte is a short file, not a text.
    std::vector<uint8_t> open = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'a', 'b'};
    EXPECT_FALSE(SValue_ReadFromBuffer(&v, SaveBuffer_FromBytes(open).get()));
    SValue_Free(&v);
    // A flagged kind word ends the value.
    SaveTape flagged;
    SValue mark = SValue_MakeReal(3);
    mark.kind = VALUE_FLAG_MAP;
    SValue_WriteToBuffer(&mark, &flagged.buffer);
    EXPECT_EQ(flagged.Bytes().size(), 4u);
}

// The deepest nesting a save reads back is written; one level more is
// refused rather than written as a save that cannot be loaded.
TEST_F(SValueSerialTest, NestingBeyondWhatLoadsIsRefused)
{
    SValue deepest = NestedChain(ARRAY_MAX_NESTING);
    SaveTape tape;
    EXPECT_TRUE(SValue_WriteToBuffer(&deepest, &tape.buffer));
    SValue back;
    ASSERT_TRUE(SValue_ReadFromBuffer(&back, tape.Written().get()));
    EXPECT_EQ(StringOf(&back), StringOf(&deepest));
    SValue_Free(&back);
    SValue_Free(&deepest);

    SValue tooDeep = NestedChain(ARRAY_MAX_NESTING + 1);
    SaveTape refused;
    EXPECT_FALSE(SValue_WriteToBuffer(&tooDeep, &refused.buffer));
    SValue_Free(&tooDeep);
}

namespace
{
struct CycleCase
{
    const char* name;
    bool mutual;  // a holds b and b holds a, else a holds itself
    const char* text;
    const char* dump;
};

// a = [1, a] through its owner, or a = [1, b] with b = [2, a].
SValue MakeCycle(bool mutual, SValue* b)
{
    SValue a = Zero();
    SetReal(&a, 0, 1);
    if (!mutual)
    {
        SValue_SetArrayElement(&a, &a, 1);
        return a;
    }
    *b = Zero();
    SetReal(b, 0, 2);
    SValue_SetArrayElement(&a, b, 1);
    SValue_SetArrayElement(b, &a, 1);
    return a;
}
}  // namespace

// Each writer used to recurse until the stack ran out; the child checks the
// three forms and exits 0 only when all are right.
TEST(SValueCycleDeathTest, WritersStopWhereAnArrayHoldsItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const CycleCase cases[] = {
        {"self", false, "{ 1,{ ... } }", "{ { 1 ,{ ... }},   }"},
        {"mutual", true, "{ 1,{ 2,{ ... } } }", "{ { 1 ,{ { 2 ,{ ... }},   }},   }"},
    };
    for (const CycleCase& c : cases)
    {
        EXPECT_EXIT(
            {
                SValue b = Zero();
                SValue a = MakeCycle(c.mutual, &b);
                std::string text = StringOf(&a);
                TErrStreamConsole console;
                SValue_Dump(&console, &a);
                std::string dump = console.Text() ? console.Text() : "";
                SaveTape tape;
                bool saved = SValue_WriteToBuffer(&a, &tape.buffer);
                std::fprintf(stderr, "text [%s] dump [%s] saved %d\n", text.c_str(), dump.c_str(), saved);
                std::exit(text == c.text && dump == c.dump && !saved ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

#include "platform/dialogs/Dialogs.h"

// *= on a value that is not a real is a fatal error of the compiled code.
TEST(SValueDeathTest, MulIntOfATextEndsTheGame)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CScriptedResponder responder;
            Dialog_SetResponder(&responder);
            SValue text = SValue_MakeString("ab");
            SValue result = SValue_MakeReal(0);
            SValue_MulInt(&result, &text, 2);
        },
        ::testing::ExitedWithCode(255), "");
}
