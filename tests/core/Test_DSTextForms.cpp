/*
 * Checks the text that containers write and read. Most containers use a hexadecimal record of
 * little-endian fields: a number naming the container kind, then counts or sizes, then values that
 * each begin with their own kind. Maps use colon-separated entries instead. The tests compare
 * exact texts, send them through Write and Read, and feed in damaged ones. A refused record must
 * leave the container's old contents in place, while damaged map text is accepted with defaults
 * filled in.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/DataStructures/DS_TextForms.h"
#include "core/Memory/MemoryManager.h"
#include "core/Stream/CStream.h"

namespace
{
template <class C>
std::string Text(const C& c)
{
    char* t = c.Write();
    std::string s = t;
    // The text belongs to the caller, so it is copied into the string before it is freed.
    MEM_FREE(t);
    return s;
}

struct Val
{
    SValue v;
    explicit Val(double r) : v(SValue_MakeReal(r)) {}
    explicit Val(const char* s) : v(SValue_MakeString(s)) {}
    ~Val() { SValue_Free(&v); }
    // A copy would share the string pointer, and both destructors would then free it.
    Val(const Val&) = delete;
};

// Gives values a printable form for comparison. Kinds other than text and array fall through to
// the real, shown by %g with six significant digits, so 2.5 gives "2.5" and -3.0 gives "-3".
std::string Show(const SValue* v)
{
    if (!v)
        return "none";
    if (v->kind == VALUE_STRING)
        return v->str ? v->str : "(null)";
    if (v->kind == VALUE_ARRAY)
        return "array";
    char text[32];
    std::snprintf(text, sizeof text, "%g", v->real);
    return text;
}

// A record of 32-bit fields as hexadecimal.
std::string Record(std::initializer_list<int32_t> fields)
{
    CStream s;
    // Each field adds four bytes, low byte first, so 301 (0x12D) becomes 2D010000.
    for (int32_t f : fields)
        s.WriteInt(f);
    char* t = DS_StreamText(&s);
    std::string out = t;
    MEM_FREE(t);
    return out;
}

class DSTextForms : public ::testing::Test
{
protected:
    // The tables outlive a single test, so they are emptied to keep one test's handles from
    // reaching the next.
    void TearDown() override { DS_DestroyAllTables(); }
};
}  // namespace

TEST_F(DSTextForms, GoldenRecords)
{
    CDS_Stack stack;
    Val one(1.0);
    stack.Push(&one.v);
    // Read as 101 (0x65), count 1, kind 0 for a real, then the eight bytes of 1.0 with the low
    // byte first.
    EXPECT_EQ(Text(stack), "650000000100000000000000000000000000F03F");

    CDS_List list;
    Val hi("hi");
    list.Add(&hi.v);
    // A text is kind 1, its length in bytes, then the bytes without a terminator: 301, count 1,
    // kind 1, length 2, "hi".
    EXPECT_EQ(Text(list), "2D0100000100000001000000020000006869");

    CDS_Map map;
    Val a("a"), zero(0.0), b("b");
    map.Add(&a.v, &one.v);
    // The leading number is a set of flags: 1 marks a text key and 2 a text value. Reals have
    // their high byte first here, unlike in records, and lose trailing zero bytes, so 1.0 shrinks
    // to 3FF0.
    EXPECT_EQ(Text(map), "1:61:3FF0");
    CDS_Map other;
    other.Add(&zero.v, &b.v);
    // A key of 0 has only zero bytes, so nothing is left between the colons.
    EXPECT_EQ(Text(other), "2::62");
    CDS_Map empty;
    EXPECT_EQ(Text(empty), "");

    char out[32];
    struct Case
    {
        double r;
        const char* hex;
    };
    for (const Case& c : {Case{0, ""}, Case{1, "3FF0"}, Case{2, "40"}, Case{-1, "BFF0"}, Case{0.5, "3FE0"}})
    {
        *DS_HexFromDouble(out, c.r) = 0;
        EXPECT_STREQ(out, c.hex) << c.r;
    }
}

TEST_F(DSTextForms, RecordsReadBack)
{
    // A queue that took three values and gave one up keeps its head, tail and all 16 slots.
    CDS_Queue queue;
    Val x("x"), y(2.5), z(-3.0);
    queue.Enqueue(&x.v);
    queue.Enqueue(&y.v);
    queue.Enqueue(&z.v);
    queue.Dequeue();
    std::string text = Text(queue);
    // After the kind 201 come tail 3, head 1 and capacity 16, in that order.
    EXPECT_EQ(text.substr(0, 32), "C9000000030000000100000010000000");
    CDS_Queue back;
    ASSERT_TRUE(back.Read(text.c_str()));
    EXPECT_EQ(back.HeadIndex(), 1);
    EXPECT_EQ(back.TailIndex(), 3);
    EXPECT_EQ(back.Capacity(), 16);
    EXPECT_EQ(Show(back.Dequeue()), "2.5");
    EXPECT_EQ(Show(back.Dequeue()), "-3");
    // The two dequeues changed the queue, so only lengths are compared; a real takes the same room
    // whatever its value.
    EXPECT_EQ(Text(back).size(), text.size());

    // A grid writes column by column.
    CDS_Grid grid(2, 3);
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 3; ++r)
            SValue_SetReal(grid.Cell(c, r), c * 10 + r);
    SValue_SetString(grid.Cell(1, 2), "end");
    std::string gridText = Text(grid);
    CStream s;
    s.FromHex(gridText.c_str());
    EXPECT_EQ(s.ReadInt(), DS_RECORD_GRID);
    EXPECT_EQ(s.ReadInt(), 2);
    EXPECT_EQ(s.ReadInt(), 3);
    // Five cells are reals with kind 0; the sixth holds the text "end" and is checked through
    // gridBack.
    for (double expect : {0, 1, 2, 10, 11})
    {
        EXPECT_EQ(s.ReadInt(), 0);
        EXPECT_EQ(s.ReadDouble(), expect);
    }
    // Starts at another size to show that Read takes the dimensions from the record.
    CDS_Grid gridBack(1, 1);
    ASSERT_TRUE(gridBack.Read(gridText.c_str()));
    EXPECT_EQ(gridBack.Width(), 2);
    EXPECT_EQ(Show(gridBack.Cell(1, 2)), "end");
    EXPECT_EQ(Text(gridBack), gridText);

    // A priority queue, and values of an array kind.
    CDS_Priority pq;
    SValue arr = SValue_MakeReal(0);
    SValue_SetArrayElement(&arr, &y.v, 32000 + 1);
    Val one(1.0);
    pq.Add(&arr, &one.v);
    // Freed before the queue is written, so the queue must hold the array by itself.
    SValue_Free(&arr);
    CDS_Priority pqBack;
    ASSERT_TRUE(pqBack.Read(Text(pq).c_str()));
    ASSERT_EQ(pqBack.Size(), 1);
    EXPECT_EQ(Show(pqBack.FindMin()), "array");
    SValue element = SValue_MakeReal(0);
    SValue_GetArrayElement(&element, pqBack.FindMin(), 32000 + 1);
    EXPECT_EQ(element.real, 2.5);
    SValue_Free(&element);
}

TEST_F(DSTextForms, BrokenRecordsLeaveTheContainerAsItWas)
{
    struct Case
    {
        const char* name;
        std::string text;
    };
    // The largest int32_t; multiplied by even the 12 bytes of a real value, it no longer fits in
    // 32 bits.
    const int32_t big = 0x7FFFFFFF;
    // The first record would be a valid stack holding one 0, so only its header is wrong for a
    // list. In the others, kind 1 is followed by a text length, and kind 2 by a row count and then
    // each row's length.
    const Case cases[] = {
        {"another kind's header", Record({101, 1, 0, 0, 0})},
        {"empty text", ""},
        {"count beyond the bytes", Record({301, 4, 0, 0, 0})},
        {"negative count", Record({301, -1})},
        {"huge count", Record({301, big})},
        {"text longer than the record", Record({301, 1, 1, 1000}) + "6869"},
        {"negative text length", Record({301, 1, 1, -2})},
        {"array rows beyond the bytes", Record({301, 1, 2, big})},
        {"array row length beyond the bytes", Record({301, 1, 2, 1, big})},
    };
    for (const Case& c : cases)
    {
        CDS_List list;
        Val keep("keep");
        list.Add(&keep.v);
        EXPECT_FALSE(list.Read(c.text.c_str())) << c.name;
        ASSERT_EQ(list.Size(), 1) << c.name;
        EXPECT_EQ(Show(list.GetItem(0)), "keep") << c.name;
    }
    // The fields are tail, head and capacity. Enough zeros follow for all the slots, so the
    // indexes are what is wrong.
    const Case queues[] = {
        {"head after tail", Record({201, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"tail beyond capacity", Record({201, 3, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"negative head", Record({201, 1, -1, 1, 0, 0, 0})},
    };
    for (const Case& c : queues)
    {
        CDS_Queue queue;
        Val keep(7.0);
        queue.Enqueue(&keep.v);
        EXPECT_FALSE(queue.Read(c.text.c_str())) << c.name;
        EXPECT_EQ(Show(queue.Head()), "7") << c.name;
    }
    // The product alone cannot reveal a bad size: -2 times -3 is 6, and big times big wraps to 1
    // in 32 bits.
    const Case grids[] = {
        {"cells beyond the bytes", Record({601, 1000, 1000, 0, 0})},
        {"one dimension 0", Record({601, 0, 5})},
        {"negative width", Record({601, -2, -3})},
        {"overflowing size", Record({601, big, big})},
    };
    for (const Case& c : grids)
    {
        CDS_Grid grid(2, 2);
        EXPECT_FALSE(grid.Read(c.text.c_str())) << c.name;
        EXPECT_EQ(grid.Width(), 2) << c.name;
    }
    // Four priorities alone need 48 bytes, but only 24 follow the count.
    CDS_Priority pq;
    EXPECT_FALSE(pq.Read(Record({501, 4, 0, 0, 0, 0, 0, 0}).c_str()));

    // Arrays nested deeper than a value may be are refused.
    std::string deep = Record({301, 1});
    // Each round adds an array of one row and one element, and that element is the next round's
    // array.
    for (int i = 0; i < 1100; ++i)
        deep += Record({2, 1, 1});
    CDS_List list;
    EXPECT_FALSE(list.Read(deep.c_str()));
    EXPECT_EQ(list.Size(), 0);
}

// An array that holds itself is written down to the depth a reader takes,
// so the text reads back.
TEST_F(DSTextForms, AnArrayHoldingItselfIsCutToWhatReadsBack)
{
    SValue a = SValue_MakeReal(0);
    Val one(1.0);
    // The first store turns the real into an array, so a already is one when it is stored in
    // itself.
    SValue_SetArrayElement(&a, &one.v, 0);
    SValue_SetArrayElement(&a, &a, 1);  // a[1] = a
    CDS_List list;
    list.Add(&a);
    std::string text = Text(list);
    CDS_List back;
    EXPECT_TRUE(back.Read(text.c_str()));
    EXPECT_EQ(Text(back), text);
    // The list lets go of the array before the cycle is broken and a is freed.
    list.Clear();
    SValue zero = SValue_MakeReal(0);
    SValue_SetArrayElement(&a, &zero, 1);  // the cycle would never be freed
    SValue_Free(&a);
}

TEST_F(DSTextForms, ShortFieldsReadAsZerosAndOddDigitsAreIgnored)
{
    CDS_Stack stack;
    // One real whose eight bytes are cut to four, and a trailing odd digit.
    ASSERT_TRUE(stack.Read((Record({101, 1, 0}) + "0000F03" + "F").c_str()));
    // Only four of the real's eight bytes are there, 00 00 F0 3F, and the whole field reads as 0.
    // Padding them with zeros would give about 5.3e-315, which Show would not print as "0".
    EXPECT_EQ(Show(stack.Top()), "0");
    ASSERT_TRUE(stack.Read("650000000100000000000000000000000000F03F7"));
    EXPECT_EQ(Show(stack.Top()), "1");
    // Lower-case digits decode too.
    ASSERT_TRUE(stack.Read("650000000100000000000000000000000000f03f"));
    EXPECT_EQ(Show(stack.Top()), "1");
}

TEST_F(DSTextForms, MapTexts)
{
    CDS_Map map;
    ASSERT_TRUE(map.Read("3:61:62,3:61:63"));
    EXPECT_EQ(map.Size(), 2);
    Val a("a");
    // Reading keeps both entries with the key "a", and the lookup finds the one written first.
    EXPECT_EQ(Show(&map.FindElement(&a.v)->value), "b");

    struct Case
    {
        const char* text;
        int32_t size;
        const char* firstKey;
        const char* firstValue;
    };
    // Missing parts become 0 for a real and empty for a text, as the flags say. In "3:6" the lone
    // digit is half a byte, so the text key stays empty.
    const Case cases[] = {
        {"", 0, "none", "none"},
        {"0:3FF0:40", 1, "1", "2"},
        {"0:3FF0000000000000FF:4", 1, "1", "0"},  // extra pairs skipped, odd digit dropped
        {"1:616:", 1, "a", "0"},
        {"2", 1, "0", ""},  // cut after the flag
        {"3:", 1, "", ""},
        {"3:6", 1, "", ""},
    };
    for (const Case& c : cases)
    {
        CDS_Map m;
        Val old("old");
        // An entry from before the read shows that Read replaces the contents, even when the text
        // is empty.
        m.Add(&old.v, &old.v);
        ASSERT_TRUE(m.Read(c.text)) << c.text;
        EXPECT_EQ(m.Size(), c.size) << c.text;
        CDS_MapElement* e = m.FindFirst();
        EXPECT_EQ(e ? Show(&e->key) : "none", c.firstKey) << c.text;
        EXPECT_EQ(e ? Show(&e->value) : "none", c.firstValue) << c.text;
    }

    // Marks and arrays are written as reals and read back as plain reals.
    CDS_Map marked;
    SValue list = SValue_MakeReal(3);
    list.kind = VALUE_FLAG_LIST;
    Val key("k");
    marked.Add(&key.v, &list);
    // The flags tell only text from non-text, so the list mark is lost and 3.0 is written as 4008.
    EXPECT_EQ(Text(marked), "1:6B:4008");
    CDS_Map back;
    ASSERT_TRUE(back.Read(Text(marked).c_str()));
    EXPECT_EQ(back.FindFirst()->value.kind, static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(back.FindFirst()->value.real, 3.0);
}
