// json_encode and json_decode against the data-structure tables.
#include <gtest/gtest.h>

#include <string>

#include "MathTestSupport.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/DS_Tables.h"

using namespace mathtest;

namespace
{
// The map and list tables are global, so every test ends by emptying both. The tests that count
// live maps and lists depend on that.
class JsonFunctions : public GroupTest
{
protected:
    void TearDown() override
    {
        DS_MapTable.DestroyAll();
        DS_ListTable.DestroyAll();
        GroupTest::TearDown();
    }
    static int32_t NewMap() { return DS_MapTable.Add(new CDS_Map()); }
    static int32_t NewList() { return DS_ListTable.Add(new CDS_List()); }
    // Takes over key and value: both are freed here after the Add, so a caller must not free or
    // reuse what it passed in.
    static void Put(int32_t map, SValue key, SValue value)
    {
        DS_MapTable.Get(map)->Add(&key, &value);
        SValue_Free(&key);
        SValue_Free(&value);
    }
    // Makes a handle as the tables store it: a real whose kind carries a list or map bit. Without
    // the bit the value would be an ordinary number.
    static SValue Marked(uint32_t mark, int32_t handle)
    {
        SValue v = SValue_MakeReal(handle);
        v.kind |= mark;
        return v;
    }
    // Returns a pointer into the map's own element, or null when the key is absent. It must not be
    // used once the map or that element is gone.
    static const SValue* Get(int32_t map, const char* key)
    {
        SValue k = SValue_MakeString(key);
        CDS_MapElement* e = DS_MapTable.Get(map)->FindElement(&k);
        SValue_Free(&k);
        return e ? &e->value : nullptr;
    }
    // Count() only bounds the handles to try; a handle whose structure was destroyed fails IsValid
    // and adds 0.
    static int32_t Live(const CDS_HandleTable<CDS_Map>& t)
    {
        int32_t n = 0;
        for (int32_t i = 0; i < t.Count(); ++i)
            n += t.IsValid(i);
        return n;
    }
    static int32_t LiveLists()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < DS_ListTable.Count(); ++i)
            n += DS_ListTable.IsValid(i);
        return n;
    }
};

TEST_F(JsonFunctions, DecodeNestsMapsAndListsAndRegistersTheOuterMapLast)
{
    // The text has two objects and one array, hence the two live maps and one live list expected
    // below.
    Result r = CallArgs("json_decode", {R"( {"a": 1, "b": [1, 2, null], "c": {"d": true}, "n": null, "s": "x"} )"});
    int32_t outer = static_cast<int32_t>(r.real);
    ASSERT_TRUE(DS_MapTable.IsValid(outer));
    EXPECT_EQ(Live(DS_MapTable), 2);
    EXPECT_EQ(LiveLists(), 1);

    EXPECT_EQ(SValue_AsReal(Get(outer, "a")), 1.0);
    EXPECT_EQ(Get(outer, "n"), nullptr);  // null members are left out
    EXPECT_STREQ(SValue_AsText(Get(outer, "s")), "x");

    const SValue* b = Get(outer, "b");
    ASSERT_NE(b, nullptr);
    // The kind is masked because the flag sits beside the base kind in the same field. The real
    // part then holds the list's handle.
    EXPECT_EQ(b->kind & VALUE_FLAG_MASK, VALUE_FLAG_LIST);
    CDS_List* list = DS_ListTable.Get(static_cast<int32_t>(b->real));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->Size(), 3);
    EXPECT_EQ(SValue_AsReal(list->GetItem(1)), 2.0);
    EXPECT_EQ(SValue_AsReal(list->GetItem(2)), 0.0);  // a null element reads 0

    const SValue* c = Get(outer, "c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->kind & VALUE_FLAG_MASK, VALUE_FLAG_MAP);
    int32_t inner = static_cast<int32_t>(c->real);
    EXPECT_LT(inner, outer);  // nested structures take their slots first
    // JSON true arrives as the real 1.
    EXPECT_EQ(SValue_AsReal(Get(inner, "d")), 1.0);
}

TEST_F(JsonFunctions, DecodeWrapsWhatIsNotAnObject)
{
    // One input and what "default" must hold. listSize counts only when defaultText is null.
    struct SCase
    {
        Arg input;
        const char* defaultText;  // the text under "default", or null for a nested list
        int32_t listSize;
    };
    // A real input is turned into text with two decimals first, so 2 is stored as the text "2.00"
    // and not as a number.
    const SCase cases[] = {
        {Arg("[1, 2, 3]"), nullptr, 3},
        {Arg("hello"), "hello", 0},
        {Arg(2), "2.00", 0},
        {Arg(-0.5), "-0.50", 0},
        {Arg("\"quoted\""), "\"quoted\"", 0},  // a whole JSON string stays a word
        {Arg(""), "", 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.input.isText ? c.input.text : std::to_string(c.input.real));
        int32_t map = static_cast<int32_t>(CallArgs("json_decode", {c.input}).real);
        ASSERT_TRUE(DS_MapTable.IsValid(map));
        const SValue* v = Get(map, "default");
        ASSERT_NE(v, nullptr);
        if (c.defaultText)
            EXPECT_STREQ(SValue_AsText(v), c.defaultText);
        else
        {
            ASSERT_EQ(v->kind & VALUE_FLAG_MASK, VALUE_FLAG_LIST);
            EXPECT_EQ(DS_ListTable.Get(static_cast<int32_t>(v->real))->Size(), c.listSize);
        }
    }
}

// A plain text is the "default" entry whatever it holds: quotes in it make
// no keys. Broken object or array texts give -1 and make no map.
TEST_F(JsonFunctions, PlainTextsAreNeverParsedAndBrokenJsonGivesMinusOne)
{
    // Pasted unescaped between quotes, the second text would read as {"default": "x", "evil": "1"}
    // and give two keys. The size of 1 below rules that out.
    const char* plain[] = {"a\"b", "x\", \"evil\": \"1"};
    for (const char* text : plain)
    {
        int32_t map = static_cast<int32_t>(CallArgs("json_decode", {text}).real);
        ASSERT_TRUE(DS_MapTable.IsValid(map)) << text;
        EXPECT_EQ(DS_MapTable.Get(map)->Size(), 1) << text;
        EXPECT_STREQ(SValue_AsText(Get(map, "default")), text);
    }
    // The maps made from the plain texts are still live, so the broken texts are checked against
    // this count and not against 0.
    const int32_t maps = Live(DS_MapTable);
    // Texts with quotes that open an object, array or string and never
    // close it are broken too, not words.
    const char* broken[] = {"{\"a\":}", "{\"a\":1}{\"b\":2}", "{\"a\":1} }", "{\"a\": 1",
                            "\"open", "\"", "\"a\" b", "{\"s\": \"x}", "[\"a\", 1", "[1 \"b\"]"};
    for (const char* text : broken)
        EXPECT_EQ(CallArgs("json_decode", {text}).real, -1.0) << text;
    EXPECT_EQ(Live(DS_MapTable), maps);
    // Holds even for texts such as ["a", 1 that break after an array has been opened.
    EXPECT_EQ(DS_ListTable.Count(), 0);
}

// A text without quotes that is not whole JSON is a word however it opens,
// nested deeper than the parser goes included: "default" holds it as it is,
// and no list or map is made for the brackets in it.
TEST_F(JsonFunctions, QuoteLessTextsThatAreNotWholeJsonAreWords)
{
    // Forty balanced brackets around a 1: well-formed JSON that fails only by its depth.
    const std::string deep = std::string(40, '[') + "1" + std::string(40, ']');
    const std::string texts[] = {"{ not json", "[error] 404", "[1, 2", "  [", "[1 2]", "{ not json }", "{", deep};
    for (const std::string& text : texts)
    {
        // Taken anew for each text, because the maps of the earlier texts stay live until
        // TearDown.
        const int32_t maps = Live(DS_MapTable);
        int32_t map = static_cast<int32_t>(CallArgs("json_decode", {text.c_str()}).real);
        ASSERT_TRUE(DS_MapTable.IsValid(map)) << text;
        EXPECT_EQ(Live(DS_MapTable), maps + 1) << text;
        EXPECT_EQ(DS_MapTable.Get(map)->Size(), 1) << text;
        const SValue* v = Get(map, "default");
        ASSERT_NE(v, nullptr) << text;
        ASSERT_TRUE(SValue_IsString(v)) << text;
        EXPECT_EQ(std::string(SValue_AsText(v)), text);
    }
    EXPECT_EQ(DS_ListTable.Count(), 0);
}

TEST_F(JsonFunctions, IntegersBeyond32BitsKeepTheirValue)
{
    // 4294967296 is 2^32, whose low 32 bits are all 0, so a 32-bit path would give 0. Likewise
    // -3000000000 lies below the smallest int32_t and would wrap to 1294967296.
    int32_t map = static_cast<int32_t>(CallArgs("json_decode", {"{\"big\": 4294967296, \"neg\": -3000000000}"}).real);
    ASSERT_TRUE(DS_MapTable.IsValid(map));
    EXPECT_EQ(Get(map, "big")->real, 4294967296.0);
    EXPECT_EQ(Get(map, "neg")->real, -3000000000.0);
}

TEST_F(JsonFunctions, EncodeWritesKeysMarksAndArrays)
{
    int32_t map = NewMap();
    // A real key is written as its whole part in quotes: 3.7 becomes "3".
    Put(map, SValue_MakeReal(3.7), SValue_MakeString("three"));
    int32_t gone = NewList();
    Put(map, SValue_MakeString("gone"), Marked(VALUE_FLAG_LIST, gone));
    int32_t list = NewList();
    // Destroyed only after the second list exists, so the two cannot share a handle. Otherwise
    // "gone" could point at the live list and would not be written as null.
    DS_ListTable.Destroy(gone);
    SValue one = SValue_MakeString("one");
    DS_ListTable.Get(list)->Add(&one);
    SValue_Free(&one);
    Put(map, SValue_MakeString("l"), Marked(VALUE_FLAG_LIST, list));
    // Members come in bucket order.
    EXPECT_EQ(CallArgs("json_encode", {map}).text, R"({ "gone": null, "3": "three", "l": [ "one" ] })");

    // Handles that were not given out encode to an empty text, and so does the destroyed map
    // below.
    for (double bad : {-1.0, 99.0})
        EXPECT_EQ(CallArgs("json_encode", {bad}).text, "") << bad;
    DS_MapTable.Destroy(map);
    EXPECT_EQ(CallArgs("json_encode", {map}).text, "");
}

TEST_F(JsonFunctions, EncodeFlattensAnArrayValue)
{
    int32_t map = NewMap();
    SValue a = SValue_MakeReal(0);
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t col = 0; col < 2; ++col)
        {
            // Gives the texts "0" to "3" in row order, so the flat list in the result shows that
            // row 0 is written out before row 1.
            SValue e = SValue_MakeString(std::to_string(row * 2 + col).c_str());
            SValue_SetArrayElement(&a, &e, row * ARRAY_ROW_STRIDE + col);
            SValue_Free(&e);
        }
    // Put frees the array along with the key, so there is no SValue_Free for it here.
    Put(map, SValue_MakeString("a"), a);
    EXPECT_EQ(CallArgs("json_encode", {map}).text, R"({ "a": [ "0", "1", "2", "3" ] })");
}

TEST_F(JsonFunctions, AMapHoldingItselfIsWrittenOnceWithNullInside)
{
    int32_t map = NewMap();
    // The value is the handle of the map it is stored in. Writing it out in full would recurse
    // without end, so the inner mention becomes null.
    Put(map, SValue_MakeString("me"), Marked(VALUE_FLAG_MAP, map));
    EXPECT_EQ(CallArgs("json_encode", {map}).text, R"({ "me": null })");
}

TEST_F(JsonFunctions, DecodedTextEncodesBack)
{
    // Each map has a single member, so bucket order cannot change the result. Only the spacing
    // differs from the input.
    int32_t map = static_cast<int32_t>(CallArgs("json_decode", {R"({"k": [ {"x": "y"} ]})"}).real);
    EXPECT_EQ(CallArgs("json_encode", {map}).text, R"({ "k": [ { "x": "y" } ] })");
}
}  // namespace
