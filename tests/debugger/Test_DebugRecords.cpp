// Golden bytes of the debugger's records: primitives, values, variable
// lists in bucket order, the instance record of an instance without a body,
// the structure sections, the debug state without a frame and the game-data
// blob read to its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../runtime/Test_InstanceWorld.h"
#include "GameDataWriter.h"
#include "builtins/Builtins.h"
#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Function/Code_Function.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "debugger/Debug/Debug_Records.h"
#include "net/Networking/Network_Handshake.h"
#include "runtime/GameData/GameData.h"
#include "script/Constant/Code_Constant.h"
#include "script/VM/VM.h"

namespace
{
// Builds the string from pointer and size, so zero bytes inside a record are kept and take part in
// the comparison.
std::string Bytes(const CDebugReply& reply)
{
    return std::string(reinterpret_cast<const char*>(reply.Data()), static_cast<size_t>(reply.Size()));
}

// Lays the words down as they stand in memory, with no separators, so the expected text can be
// joined from pieces: W({1, 2}) is eight bytes.
std::string W(std::initializer_list<uint32_t> words)
{
    std::string s;
    for (uint32_t w : words)
        s.append(reinterpret_cast<const char*>(&w), 4);
    return s;
}

std::string F64(double d)
{
    return std::string(reinterpret_cast<const char*>(&d), 8);
}

std::string F32(float f)
{
    return std::string(reinterpret_cast<const char*>(&f), 4);
}

// Reads a reply from its start, failing the test on a short read.
class Reader
{
public:
    explicit Reader(const CDebugReply& reply) : m_Data(reply.Data()), m_Size(reply.Size()) {}
    // Copies with memcpy because texts are not padded and a word can start at an odd offset. After
    // a short read it returns 0 and still moves on, so the cursor stays past the end and the final
    // AtEnd check fails too.
    uint32_t U32()
    {
        uint32_t v = 0;
        if (Need(4))
            std::memcpy(&v, m_Data + m_At, 4);
        m_At += 4;
        return v;
    }
    // Returns raw characters, zero bytes included, or an empty string on a short read. Many
    // callers use it only to skip fields of a known size.
    std::string Chars(int32_t n)
    {
        std::string s;
        if (Need(n))
            s.assign(reinterpret_cast<const char*>(m_Data + m_At), static_cast<size_t>(n));
        m_At += n;
        return s;
    }
    // The count in front includes the closing NUL, so 3, 'a', 'b', NUL gives "ab" and even an
    // empty text has a count of 1. Nothing pads the text, and the next field follows at once.
    std::string String()
    {
        uint32_t n = U32();
        std::string s = Chars(static_cast<int32_t>(n));
        EXPECT_TRUE(!s.empty() && s.back() == '\0');
        return s.empty() ? s : s.substr(0, s.size() - 1);
    }
    // Unlike a string, a block is padded to a multiple of four and its count leaves the padding
    // out. For n = 6 the formula skips (4 - 2) % 4 = 2 bytes; for n = 8 the outer modulo turns 4
    // into 0.
    std::string Block()
    {
        uint32_t n = U32();
        std::string s = Chars(static_cast<int32_t>(n));
        Chars(static_cast<int32_t>((4 - n % 4) % 4));
        return s;
    }
    // Holds only at the exact end, so it catches leftover bytes as well as a cursor that ran past
    // the reply.
    bool AtEnd() const { return m_At == m_Size; }

private:
    // The expectation marks the test as failed but does not stop it, so callers must heed the
    // result before they touch the data.
    bool Need(int32_t n)
    {
        bool ok = n >= 0 && m_At + n <= m_Size;
        EXPECT_TRUE(ok) << "read past the reply at " << m_At;
        return ok;
    }
    const uint8_t* m_Data;
    int32_t m_Size;
    int32_t m_At = 0;
};

TEST(DebugRecords, Primitives)
{
    const struct
    {
        const char* what;
        void (*write)(CDebugReply*);
        std::string want;
    } cases[] = {
        {"null string", [](CDebugReply* r) { Debug_WriteString(r, nullptr); }, W({1}) + std::string(1, '\0')},
        {"text", [](CDebugReply* r) { Debug_WriteString(r, "ab"); }, W({3}) + std::string("ab\0", 3)},
        {"6-byte block", [](CDebugReply* r) { Debug_WriteBytes(r, "abcdef", 6); },
         W({6}) + "abcdef" + std::string(2, '\0')},
        {"8-byte block", [](CDebugReply* r) { Debug_WriteBytes(r, "abcdefgh", 8); }, W({8}) + "abcdefgh"},
        {"empty block", [](CDebugReply* r) { Debug_WriteBytes(r, nullptr, 0); }, W({0})},
        {"f32 and f64", [](CDebugReply* r) {
             // The eight-byte number follows at offset 4 with no alignment gap, which makes twelve
             // bytes in all.
             r->F32(1.5f);
             r->F64(-2.25);
         },
         F32(1.5f) + F64(-2.25)},
    };
    for (const auto& c : cases)
    {
        CDebugReply reply;
        c.write(&reply);
        EXPECT_EQ(Bytes(reply), c.want) << c.what;
    }
}

TEST(DebugRecords, RequestStringsEndAtTheirNulOrCountAndNeverPastTheRequest)
{
    // Three strings: one with a NUL before its count is used up, one with no NUL at all, and one
    // whose count of 9 exceeds the two bytes left.
    std::string request = W({4}) + std::string("ab\0x", 4) + W({2}) + "cd" + W({9}) + "ef";
    const auto* data = reinterpret_cast<const uint8_t*>(request.data());
    int32_t at = 0;
    char* first = Debug_ReadString(data, static_cast<int32_t>(request.size()), &at);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "ab");
    // The cursor moves by the count and not by the text found: 4 bytes of count plus 4 characters,
    // though the text ended after two. Otherwise the next count would be read from the wrong
    // place.
    EXPECT_EQ(at, 8);
    char* second = Debug_ReadString(data, static_cast<int32_t>(request.size()), &at);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second, "cd");
    EXPECT_EQ(Debug_ReadString(data, static_cast<int32_t>(request.size()), &at), nullptr);  // 9 bytes past the end
    // Each string read is a separate allocation that the caller must release.
    MEM_FREE(first);
    MEM_FREE(second);
}

TEST(DebugRecords, ValuesAndArrayHandles)
{
    CDebugArrayTable arrays;
    CDebugReply reply;
    SValue real = SValue_MakeReal(0.5);
    SValue nullText = SValue_MakeReal(0);
    // Only the kind is changed, so this is a string value with no text behind it. It must come out
    // as the empty text: kind 1, count 1 and a NUL.
    nullText.kind = VALUE_STRING;
    SValue flagged = SValue_MakeReal(7);
    flagged.kind = VALUE_FLAG_MAP;  // a nested map's number: no longer kind word 0
    SValue array = SValue_MakeReal(0);
    SValue element = SValue_MakeReal(3);
    SValue_SetArrayElement(&array, &element, 2);
    VM_BufferWriteValue(&real, &reply, &arrays);
    VM_BufferWriteValue(&nullText, &reply, &arrays);
    VM_BufferWriteValue(&flagged, &reply, &arrays);
    VM_BufferWriteValue(&array, &reply, &arrays);
    VM_BufferWriteValue(&array, &reply, &arrays);
    // A real is kind 0 and eight bytes, while the flagged kind is followed by a zero word in place
    // of a number. The array is kind 2 and a handle, and writing it twice gives handle 1 both
    // times, so a client can tell that both are the same array.
    EXPECT_EQ(Bytes(reply), W({0}) + F64(0.5) + W({1, 1}) + std::string(1, '\0') + W({VALUE_FLAG_MAP, 0}) +
                                W({2, 1}) + W({2, 1}));
    // The table's reference keeps the array after the value lets it go.
    SArray* block = array.array;
    // One reference is the value's and one the table's; the second write of the same array added
    // none.
    EXPECT_EQ(block->refCount, 2);
    SValue_Free(&array);
    ASSERT_EQ(arrays.Find(1), block);
    EXPECT_EQ(block->rowCount, 1);
    // Handles start at 1, so 0 is not a handle, and 2 was not given out because the repeated array
    // reused the first.
    EXPECT_EQ(arrays.Find(2), nullptr);
    EXPECT_EQ(arrays.Find(0), nullptr);
    // This drops the table's reference, the last one left, so block must not be read from here on.
    arrays.Clear();
    EXPECT_EQ(arrays.Find(1), nullptr);
}

TEST(DebugRecords, VariableListsGoBucketByBucketWithTheCountPatched)
{
    CVariableList list;
    for (int32_t id : {3, 64, 1, 65})  // buckets 3, 0, 1, 1
    {
        SValue v = SValue_MakeReal(id);
        list.SetVar(id, -1, &v);
    }
    std::vector<int32_t> order;
    for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
        for (SVariableNode* n = list.FirstIn(b); n; n = list.NextIn(n))
            order.push_back(n->id);
    // Only the two ends are fixed: 64 comes from bucket 0 and 3 from bucket 3. Ids 1 and 65 share
    // a bucket, and the expected bytes take their order from the walk itself.
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0], 64);
    EXPECT_EQ(order[3], 3);
    CDebugReply reply;
    VM_WriteVariableList(&reply, &list, nullptr);
    std::string want = W({4});
    for (int32_t id : order)
        want += W({static_cast<uint32_t>(id), 0}) + F64(id);
    EXPECT_EQ(Bytes(reply), want);

    CDebugReply none;
    // A missing list is written like an empty one, as a count of 0, so the fields after it keep
    // their place.
    VM_WriteVariableList(&none, nullptr, nullptr);
    EXPECT_EQ(Bytes(none), W({0}));
}

// The structure tables are shared by the whole program. They are emptied before and after each
// test so that slot numbers and counts start from nothing, and in TearDown this happens while the
// base world still stands.
class DebugRecordsWorld : public testworld::World
{
protected:
    void SetUp() override
    {
        World::SetUp();
        Variable_BuiltIn_Init();
        DS_DestroyAllTables();
    }
    void TearDown() override
    {
        DS_DestroyAllTables();
        World::TearDown();
    }
};

TEST_F(DebugRecordsWorld, InstanceWithoutABodyHasEighteenZeroWords)
{
    int32_t object = MakeObject();
    CInstance* self = Command_CreateInstance(object, 12, 34);
    ASSERT_NE(self, nullptr);
    // One alarm differs from the unset value of -1, so the loop below also proves that the alarms
    // stand in index order at the expected offset.
    self->alarm[3] = 7;
    SValue v = SValue_MakeReal(9);
    Variable_SetValue(self, Code_Variable_Add("debug_probe"), -1, &v);
    CDebugReply reply;
    VM_WriteInstance(&reply, self, nullptr);
    Reader r(reply);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(self->id));
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(object));
    EXPECT_EQ(r.Chars(8), F32(12) + F32(34));
    r.Chars(4 * 9);  // direction .. yprevious
    EXPECT_EQ(r.U32(), 0xFFFFFFFFu);  // sprite_index -1
    r.Chars(4 * 8);  // image fields
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(r.U32(), i == 3 ? 7u : 0xFFFFFFFFu) << "alarm " << i;
    r.Chars(4 * 7);  // path fields
    // The words for the body keep their place, filled with zeros, so a client can read every
    // instance record with one fixed layout up to the variable list.
    EXPECT_EQ(r.Chars(18 * 4), std::string(18 * 4, '\0'));
    r.Chars(4 * 5);  // timeline fields
    // The variable list closes the record: a count, then id, kind and number as in any list. With
    // it the record is 276 bytes, and AtEnd confirms that the sizes skipped above add up.
    EXPECT_EQ(r.U32(), 1u);
    EXPECT_EQ(r.U32(), static_cast<uint32_t>(Code_Variable_Find("debug_probe")));
    EXPECT_EQ(r.U32(), 0u);
    EXPECT_EQ(r.Chars(8), F64(9));
    EXPECT_TRUE(r.AtEnd());
}

TEST_F(DebugRecordsWorld, StructureSections)
{
    // The same few values go into every structure, so a wrong order shows up as 1 and 2 swapped.
    SValue a = SValue_MakeReal(1), b = SValue_MakeReal(2), p = SValue_MakeReal(0.25);
    auto* stack = new CDS_Stack();
    stack->Push(&a);
    stack->Push(&b);
    DS_StackTable.Add(stack);
    auto* map = new CDS_Map();
    map->Add(&a, &b);
    DS_MapTable.Add(map);
    DS_MapTable.Add(new CDS_Map());
    DS_MapTable.Add(new CDS_Map());
    // The count word covers slots and not live maps, so it stays 3. The destroyed slot is written
    // as 0xFFFFFFFF, which sets it apart from the live but empty map after it, written as 0.
    // Client-side indexes therefore stay equal to the game's.
    DS_MapTable.Destroy(1);  // an empty slot between two maps
    auto* queue = new CDS_Queue();
    queue->Enqueue(&a);
    queue->Enqueue(&b);
    // Takes the 1 out, so the record must hold one element, the 2.
    queue->Dequeue();  // the head moves on
    DS_QueueTable.Add(queue);
    auto* priority = new CDS_Priority();
    // The value is written with its kind word, but the priority 0.25 follows as a bare eight-byte
    // number.
    priority->Add(&a, &p);
    DS_PriorityTable.Add(priority);
    auto* grid = new CDS_Grid(2, 2);
    // With x as the outer loop the cells come out as (0,0) = 0, (0,1) = 20, (1,0) = 10, (1,1) = 0.
    // Row by row would give 10 before 20. Cells not set are reals of 0.
    grid->Cell(1, 0)->real = 10;  // x 1, y 0
    grid->Cell(0, 1)->real = 20;  // x 0, y 1
    DS_GridTable.Add(grid);

    std::string real1 = W({0}) + F64(1), real2 = W({0}) + F64(2);
    const struct
    {
        const char* what;
        void (*write)(CDebugReply*, CDebugArrayTable*);
        std::string want;
    } cases[] = {
        {"lists", VM_WriteDSLists, W({0})},
        {"stacks from the top", VM_WriteDSStacks, W({1, 2}) + real2 + real1},
        {"maps", VM_WriteDSMaps, W({3, 1}) + real1 + real2 + W({0xFFFFFFFFu, 0})},
        {"queues from the head", VM_WriteDSQueues, W({1, 1}) + real2},
        {"priorities with f64 priority", VM_WriteDSPriorities, W({1, 1}) + real1 + F64(0.25)},
        {"grids column by column", VM_WriteDSGrids,
         W({1, 2, 2}) + W({0}) + F64(0) + W({0}) + F64(20) + W({0}) + F64(10) + W({0}) + F64(0)},
    };
    for (const auto& c : cases)
    {
        CDebugReply reply;
        // No array table is needed here, as none of the stored values is an array.
        c.write(&reply, nullptr);
        EXPECT_EQ(Bytes(reply), c.want) << c.what;
    }
}

TEST_F(DebugRecordsWorld, DebugStateWithoutAFrameStartsWithNoCode)
{
    ASSERT_EQ(VM_CurrentFrame(), nullptr);
    Variable_InitGlobals();
    CVariableList* globals = Variable_GlobalList();
    ASSERT_NE(globals, nullptr);
    // The global list outlives single tests, and a variable left in it would change the count word
    // expected to be 0.
    globals->Clear();
    CDebugReply reply;
    VM_WriteDebugState(&reply, nullptr);
    // No frame, no globals, the empty console text, six empty sections.
    EXPECT_EQ(Bytes(reply), W({0xFFFFFFFFu, 0, 1}) + std::string(1, '\0') + W({0, 0, 0, 0, 0, 0}));
}

// The string table of a loaded container: "zero" and "one" first, the
// texts the writer pools after them.
struct SLoadedStrings
{
    // Loads a small container for its strings only. What the load prints is captured and dropped,
    // and the destructor resets the game data even when an ASSERT leaves the test early.
    SLoadedStrings()
    {
        gamedata::Game game;
        game.strings = {"zero", "one"};
        const std::vector<uint8_t> bytes = gamedata::WriteContainer(game);
        testing::internal::CaptureStdout();
        LoadGameHeader(bytes.data(), bytes.size());
        testing::internal::GetCapturedStdout();
    }
    ~SLoadedStrings() { GameData_Reset(); }
};

TEST_F(DebugRecordsWorld, GameDataReadsToItsEndWithTagsByteByByte)
{
    SLoadedStrings strings;
    ASSERT_GE(GameData_StringCount(), 2u) << GameData_LastError();
    int32_t parent = MakeObject();
    // Sprite 4 and depth 7 are picked to be recognised when the object is read back below.
    int32_t child = MakeObject(parent, 4, 7);
    Object_Get(child)->SetName("obj_child");
    auto* event = new CCode(3, false);  // indexed code: listed under the code part
    CEvent* stepEnd = Object_Get(child)->EnsureEvent(ev_step, ev_step_end);
    stepEnd->code = event;
    stepEnd->text = MEM_STRDUP("");
    // Six bytes are not a multiple of four, so the block in the reply needs two bytes of padding,
    // which Block must skip to stay in step.
    event->m_pCode = new VMBuffer(reinterpret_cast<const uint8_t*>("\0\0\0\0\0\0"), 6, false);

    CDebugReply reply;
    Debug_SendGameData(nullptr, &reply);
    Reader r(reply);
    EXPECT_EQ(r.U32(), NETWORK_REQUEST_MAGIC);
    // The header is five words, 20 bytes: magic, 44, the number of the request that this answers,
    // the version tag and the version.
    EXPECT_EQ(r.U32(), 44u);
    EXPECT_EQ(r.U32(), 2u);
    EXPECT_EQ(r.Chars(4), "_REV");
    EXPECT_EQ(r.U32(), 1u);

    // Tags are compared as bytes in the order they are sent, which is the reverse of their
    // readable form: CODE arrives as EDOC.
    EXPECT_EQ(r.Chars(4), "EDOC");
    uint32_t codes = r.U32();
    // The count must be right before the loop starts, because it decides how many records are read
    // and so where each later part begins.
    ASSERT_EQ(codes, static_cast<uint32_t>(Code_IndexedCount()));
    bool sawEvent = false;
    for (uint32_t i = 0; i < codes; ++i)
    {
        uint32_t id = r.U32();
        r.String();
        std::string bytes = r.Block();
        if (id == 3)
        {
            sawEvent = true;
            EXPECT_EQ(bytes, std::string(6, '\0'));
        }
    }
    EXPECT_TRUE(sawEvent);

    EXPECT_EQ(r.Chars(4), "_JBO");
    uint32_t objects = r.U32();
    EXPECT_EQ(objects, static_cast<uint32_t>(Object_Count()));
    bool sawChild = false;
    for (uint32_t i = 0; i < objects; ++i)
    {
        uint32_t index = r.U32();
        uint32_t flags = r.U32();
        uint32_t sprite = r.U32();
        r.U32();  // mask
        uint32_t depth = r.U32();
        uint32_t parentIndex = r.U32();
        std::string name = r.String();
        std::vector<std::string> events;
        // Event types carry no number of their own. There are always eleven lists in type order,
        // and a type without events is just a count of 0.
        for (int type = 0; type < 11; ++type)
            for (uint32_t n = r.U32(); n > 0; --n)
            {
                uint32_t subtype = r.U32();
                uint32_t id = r.U32();
                // The code id is sent twice in each event record, and again in each script record
                // below.
                EXPECT_EQ(r.U32(), id);
                r.String();
                events.push_back(std::to_string(type) + ":" + std::to_string(subtype) + ":" + std::to_string(id));
            }
        if (index == static_cast<uint32_t>(child))
        {
            sawChild = true;
            EXPECT_EQ(name, "obj_child");
            EXPECT_EQ(flags, 2u);
            EXPECT_EQ(sprite, 4u);
            EXPECT_EQ(depth, 7u);
            EXPECT_EQ(parentIndex, static_cast<uint32_t>(parent));
            // Type 3, subtype 2, code 3: the step-end event set above, linked by its id to the
            // block found in the code part.
            EXPECT_EQ(events, std::vector<std::string>{"3:2:3"});
        }
    }
    EXPECT_TRUE(sawChild);

    EXPECT_EQ(r.Chars(4), "TRCS");
    for (uint32_t n = r.U32(); n > 0; --n)
    {
        uint32_t id = r.U32();
        EXPECT_EQ(r.U32(), id);
        r.String();
    }

    EXPECT_EQ(r.Chars(4), "CNUF");
    uint32_t functions = r.U32();
    ASSERT_EQ(functions, static_cast<uint32_t>(Code_Function_Count()));
    for (uint32_t i = 0; i < functions; ++i)
        EXPECT_EQ(r.String(), Code_Function_Entry(static_cast<int32_t>(i))->name) << "function " << i;
    uint32_t builtins = r.U32();
    ASSERT_EQ(builtins, static_cast<uint32_t>(Variable_BuiltIn_Count()));
    for (uint32_t i = 0; i < builtins; ++i)
        EXPECT_EQ(r.String(), Variable_BuiltIn_Name(static_cast<int32_t>(i)));
    uint32_t names = r.U32();
    ASSERT_EQ(names, static_cast<uint32_t>(Code_Variable_Count()));
    for (uint32_t i = 0; i < names; ++i)
    {
        uint32_t id = r.U32();
        std::string name = r.String();
        int32_t builtin = Variable_BuiltIn_Find(name.c_str());
        // A name that is also a built-in variable carries the built-in's index. Others get the
        // base plus their position in the list, so a plain name at position 5 is
        // VARIABLE_NAMED_BASE + 5.
        EXPECT_EQ(id, static_cast<uint32_t>(builtin >= 0 ? builtin : VARIABLE_NAMED_BASE + static_cast<int32_t>(i)));
    }
    EXPECT_EQ(r.U32(), 0u);  // the string table, each string by its index
    const uint32_t count = r.U32();
    ASSERT_EQ(count, GameData_StringCount());
    // Runs over the whole table, so it covers the texts the writer added as well as the two named
    // in the fixture.
    for (uint32_t i = 0; i < count; ++i)
    {
        EXPECT_EQ(r.U32(), i);
        EXPECT_EQ(r.String(), GameData_String(i));
    }
    EXPECT_TRUE(r.AtEnd());
    EXPECT_STREQ(GameData_String(0), "zero");
    EXPECT_STREQ(GameData_String(1), "one");

    // The object outlives this function, so the event must let go of the code before it is
    // deleted, or the world's teardown would meet a dangling pointer.
    stepEnd->code = nullptr;
    delete event;
}

// Global because the find callback below captures nothing, and because the bytes must last as long
// as any code that was given them.
std::vector<uint8_t> g_IndexedBytes;

TEST(DebugRecordsCode, GameDataCarriesNoBreakWords)
{
    // Compiling a short text yields real bytecode, which the replaced source then hands out for
    // any index asked.
    CCode text("var a; a = 1; a += 2", false);
    ASSERT_TRUE(text.Compile("bp"));
    g_IndexedBytes.assign(text.m_pCode->m_pData, text.m_pCode->m_pData + text.m_pCode->m_Size);
    SCodeSource saved = Code_Source();
    Code_Source().find = [](int32_t, SIndexedCode* out) {
        *out = SIndexedCode{};
        out->bytes = g_IndexedBytes.data();
        out->length = static_cast<uint32_t>(g_IndexedBytes.size());
        out->name = "gml_indexed";
        return true;
    };
    {
        // Code 5 gets its bytecode through the replaced source. The inner scope ends its life
        // before the original source is put back.
        CCode code(5, false);
        ASSERT_NE(code.m_pCode, nullptr);
        VM_InitBreakpoints();
        ASSERT_TRUE(Debug_SetBreakpoint(5, 0, true));
        VM_ArmBreakpoints();
        CDebugReply blob;
        Debug_SendGameData(nullptr, &blob);
        // Sending the blob must not leave the breakpoints disarmed, or the running game would pass
        // them by.
        EXPECT_TRUE(VM_BreakpointsArmed());
        Reader r(blob);
        r.Chars(20);
        EXPECT_EQ(r.Chars(4), "EDOC");
        uint32_t codes = r.U32();
        bool seen = false;
        for (uint32_t i = 0; i < codes; ++i)
            if (r.U32() == 5 && r.String() == "gml_indexed")
            {
                seen = true;
                // The breakpoint stands at offset 0, so a break word that leaked into the blob
                // would differ from the saved bytes in the very first word.
                EXPECT_EQ(r.Block(), std::string(g_IndexedBytes.begin(), g_IndexedBytes.end()));
            }
            else
                r.Block();
        EXPECT_TRUE(seen);
        // Clears the breakpoint while the code it stands in still exists.
        VM_InitBreakpoints();
    }
    Code_Source() = saved;
}
}  // namespace

namespace
{
// Unqualified names are the scratch instance's; it is at 0, 0 with object
// index 0 and no object's defaults; globals need their prefix.
TEST_F(DebugRecordsWorld, WatchesRunForTheScratchInstance)
{
    Code_Constant_Init(false);  // "global" is a constant
    int32_t object = MakeObject(-1, 3);
    ASSERT_EQ(object, 0);  // its sprite would be a default the scratch must not take
    Variable_InitGlobals();
    SValue seven = SValue_MakeReal(7);
    Variable_SetGlobal(Code_Variable_Add("debug_global"), -1, &seven);
    const struct
    {
        const char* expression;
        std::string shown;
    } cases[] = {
        {"x + y", "0"},
        {"object_index", "0"},
        {"sprite_index", "-1"},
        {"global.debug_global * 2", "14"},
        {"1 +", "Unable to evaluate"},
    };
    for (const auto& c : cases)
    {
        // The -99 is a marker: if the evaluation left the value alone, the text shown would be -99
        // and match none of the cases.
        SValue value = SValue_MakeReal(-99);
        Debug_EvaluateExpression(c.expression, &value);
        char* text = SValue_ToNewText(&value);
        // One side is a std::string, so this compares the characters and not the pointers.
        EXPECT_EQ(text, c.shown) << c.expression;
        MEM_FREE(text);
        SValue_Free(&value);
    }
    ASSERT_NE(g_Debug.scratch, nullptr);
    // The scratch instance stays in the global debugger state after an evaluation. It is deleted
    // while the test's world still exists, and the pointer is cleared so that no later evaluation
    // finds a freed instance.
    delete g_Debug.scratch;
    g_Debug.scratch = nullptr;
    Code_Constant_Free();
}
}  // namespace
