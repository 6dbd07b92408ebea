// Writers of the debugger's records: primitives, values with their array
// handles, variable lists in bucket order, the instance record read through
// the built-in variables, the six structure sections and the debug state.
#include "debugger/Debug/Debug_Records.h"

#include <cstring>

#include "core/DataStructures/CDS_Grid.h"
#include "core/DataStructures/CDS_List.h"
#include "core/DataStructures/CDS_Map.h"
#include "core/DataStructures/CDS_Priority.h"
#include "core/DataStructures/CDS_Queue.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/IntConvert.h"
#include "core/Value/SValue.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "script/Code/CCode.h"
#include "script/VM/VM.h"

// Turns live VM state into one flat byte stream in a CDebugReply. Fields carry no names, so the
// order of the writes is the format and a reader must follow the same order. Containers put a
// count first, either known beforehand or reserved with Placeholder and patched once the walk is
// done. Arrays are not expanded in place: a value carries a handle from the CDebugArrayTable that
// callers pass down, and the table keeps the array alive until Clear. VM_WriteDebugState joins the
// sections into one record.
void CDebugReply::U32(uint32_t v)
{
    // Shifting fixes the byte order whatever the host uses: 0x12345678 goes out as 78 56 34 12.
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    m_Bytes.Append(b, 4);
}

void CDebugReply::F32(float v)
{
    uint32_t bits;
    // Copies the bit pattern instead of converting the number: 1.0f becomes 0x3F800000.
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void CDebugReply::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // The low word goes first, so the two words together form a little-endian double: 1.0 is sent
    // as 0, then 0x3FF00000.
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
}

int32_t CDebugReply::Placeholder()
{
    // An offset, not a pointer, is handed out because later appends may move the buffer.
    int32_t at = Size();
    U32(0);
    return at;
}

void CDebugReply::Patch(int32_t offset, uint32_t v)
{
    // Offsets count from the first live byte, which lies at data + start. The four bytes must
    // already be there, so pass an offset that Placeholder returned on this same reply.
    uint8_t* p = m_Bytes.data + m_Bytes.start + offset;
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

uint32_t CDebugArrayTable::Add(SArray* array)
{
    // An array met twice in one or several replies gets its first handle again, which also ends
    // the recursion for arrays shared between values. Handles start at 1, leaving 0 to mean "no
    // array" in VM_BufferWriteValue.
    for (size_t i = 0; i < m_Arrays.size(); ++i)
        if (m_Arrays[i] == array)
            return static_cast<uint32_t>(i + 1);
    // One reference is taken per table entry, not per mention; Clear gives it back.
    ++array->refCount;
    m_Arrays.push_back(array);
    return static_cast<uint32_t>(m_Arrays.size());
}

SArray* CDebugArrayTable::Find(uint32_t handle) const
{
    // Handle 0 and handles past the end give null. With three arrays in the table, 3 reaches index
    // 2 and 4 is refused.
    return (handle >= 1 && handle <= m_Arrays.size()) ? m_Arrays[handle - 1] : nullptr;
}

void CDebugArrayTable::Clear()
{
    // Dropping the reference through a value frees the block with the last one.
    for (SArray* array : m_Arrays)
    {
        // The value is filled in by hand and takes no reference of its own, so SValue_Free gives
        // back exactly the one Add took.
        SValue value = SValue_MakeReal(0);
        value.kind = VALUE_ARRAY;
        value.array = array;
        SValue_Free(&value);
    }
    // Numbering starts again at 1 after this, so handles given out earlier must not be used any
    // more.
    m_Arrays.clear();
}

void Debug_WriteString(CDebugReply* reply, const char* text)
{
    if (text == nullptr)
        text = "";
    uint32_t length = static_cast<uint32_t>(std::strlen(text));
    // "abc" goes out as 4, then its three letters and the NUL; null goes out as 1 and a single
    // NUL. No padding follows, unlike Debug_WriteBytes.
    reply->U32(length + 1);
    reply->Bytes(text, static_cast<int32_t>(length) + 1);
}

void Debug_WriteBytes(CDebugReply* reply, const void* bytes, int32_t count)
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    reply->U32(static_cast<uint32_t>(count));
    if (count > 0)
        reply->Bytes(bytes, count);
    // The count already written stays unpadded, so the reader has to round up by itself: 5 bytes
    // are followed by 4 - 1 = 3 zeros.
    if (count % 4)
        reply->Bytes(kZeros, 4 - count % 4);
}

char* Debug_ReadString(const uint8_t* data, int32_t end, int32_t* at)
{
    // Subtracting from end avoids adding to an offset that might overflow. When null is returned,
    // *at has not moved.
    if (*at < 0 || end - *at < 4)
        return nullptr;
    uint32_t count;
    std::memcpy(&count, data + *at, 4);
    // The comparison is unsigned, so a count such as 0xFFFFFFFF is refused instead of passing as
    // -1.
    if (count > static_cast<uint32_t>(end - *at - 4))
        return nullptr;
    const char* bytes = reinterpret_cast<const char*>(data + *at + 4);
    // The sender need not include a NUL, since the search stops at count. *at still moves by the
    // full count: a count of 10 with a NUL at index 3 gives three characters and moves 14 bytes.
    size_t length = strnlen(bytes, count);
    char* text = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    std::memcpy(text, bytes, length);
    text[length] = '\0';
    *at += 4 + static_cast<int32_t>(count);
    return text;
}

void VM_BufferWriteValue(const SValue* value, CDebugReply* reply, CDebugArrayTable* arrays)
{
    // The kind word tells the reader what comes next: a counted string, an 8-byte real or a single
    // word. That word is the array handle, or 0 for a null array, a missing table or another kind.
    reply->U32(value->kind);
    if (value->kind == VALUE_STRING)
        Debug_WriteString(reply, value->str);
    else if (value->kind == VALUE_REAL)
        reply->F64(value->real);
    else if (SValue_IsArray(value) && value->array != nullptr && arrays != nullptr)
        reply->U32(arrays->Add(value->array));
    else
        reply->U32(0);
}

void VM_WriteVariableList(CDebugReply* reply, const CVariableList* list, CDebugArrayTable* arrays)
{
    // The number of variables is known only after the buckets have been walked, so it is patched
    // in at the end. A null list leaves a count of 0.
    int32_t count = reply->Placeholder();
    uint32_t written = 0;
    if (list != nullptr)
        for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
            for (const SVariableNode* node = list->FirstIn(b); node != nullptr; node = list->NextIn(node))
            {
                reply->U32(static_cast<uint32_t>(node->id));
                VM_BufferWriteValue(&node->value, reply, arrays);
                ++written;
            }
    reply->Patch(count, written);
}

namespace
{
// The instance record: each field is what the built-in variable reads (0
// when it fails, as every phy_* one does without a body).
struct SInstanceField
{
    const char* name;
    int32_t index;  // array index, -1 for the whole variable
    bool isFloat;
};
// The row order is the wire order. Row 0 must stay "id", because VM_WriteDebugState reads
// kInstanceFields[0] for the ids of self and other.
constexpr SInstanceField kInstanceFields[] = {
    {"id", -1, false},
    {"object_index", -1, false},
    {"x", -1, true},
    {"y", -1, true},
    {"direction", -1, true},
    {"friction", -1, true},
    {"gravity", -1, true},
    {"gravity_direction", -1, true},
    {"hspeed", -1, true},
    {"vspeed", -1, true},
    {"speed", -1, true},
    {"xprevious", -1, true},
    {"yprevious", -1, true},
    {"sprite_index", -1, false},
    {"image_alpha", -1, true},
    {"image_angle", -1, true},
    {"image_blend", -1, false},
    {"image_index", -1, true},
    {"image_number", -1, false},
    {"image_speed", -1, true},
    {"image_xscale", -1, true},
    {"image_yscale", -1, true},
    {"alarm", 0, false},
    {"alarm", 1, false},
    {"alarm", 2, false},
    {"alarm", 3, false},
    {"alarm", 4, false},
    {"alarm", 5, false},
    {"alarm", 6, false},
    {"alarm", 7, false},
    {"alarm", 8, false},
    {"alarm", 9, false},
    {"alarm", 10, false},
    {"alarm", 11, false},
    {"path_index", -1, false},
    {"path_position", -1, true},
    {"path_positionprevious", -1, true},
    {"path_endaction", -1, false},
    {"path_scale", -1, true},
    {"path_speed", -1, true},
    {"path_orientation", -1, true},
    {"phy_active", -1, false},
    {"phy_fixed_rotation", -1, false},
    {"phy_angular_velocity", -1, true},  // degrees over pi as a float
    {"phy_linear_velocity_x", -1, true},
    {"phy_linear_velocity_y", -1, true},
    {"phy_speed_x", -1, true},
    {"phy_speed_y", -1, true},
    {"phy_position_x", -1, true},
    {"phy_position_y", -1, true},
    {"phy_rotation", -1, true},
    {"phy_bullet", -1, false},
    {"phy_com_x", -1, true},
    {"phy_com_y", -1, true},
    {"phy_dynamic", -1, false},
    {"phy_kinematic", -1, false},
    {"phy_inertia", -1, true},
    {"phy_mass", -1, true},
    {"phy_sleeping", -1, false},
    {"timeline_index", -1, false},
    {"timeline_running", -1, false},
    {"timeline_speed", -1, true},
    {"timeline_position", -1, true},
    {"timeline_loop", -1, false},
};
// At 4 bytes a field, the fixed part of the instance record is 256 bytes; a changed row count
// would shift what follows it.
static_assert(sizeof kInstanceFields / sizeof kInstanceFields[0] == 64, "fields 1 to 64");

double ReadBuiltin(CInstance* instance, const SInstanceField& field)
{
    // A null instance reads as zeros, so the record keeps its length.
    if (instance == nullptr)
        return 0;
    const SBuiltinVariable* variable = Variable_BuiltIn_Get(Variable_BuiltIn_Find(field.name));
    if (variable == nullptr || variable->getter == nullptr)
        return 0;
    SValue value = SValue_MakeReal(0);
    bool ok = variable->getter(instance, field.index, &value);
    // A getter that succeeds with something other than a real also counts as 0; the value is freed
    // either way.
    double r = (ok && SValue_IsReal(&value)) ? value.real : 0;
    SValue_Free(&value);
    return r;
}

template <typename T, typename Visit>
void WriteTable(CDebugReply* reply, const CDS_HandleTable<T>& table, Visit visit)
{
    // The count covers empty slots too. An empty slot sends 0xFFFFFFFF where an item would send
    // its size or width, so an item's position in the section remains its index in the table.
    reply->U32(static_cast<uint32_t>(table.Count()));
    for (int32_t i = 0; i < table.Count(); ++i)
        if (T* item = table.Get(i))
            visit(*item);
        else
            reply->U32(0xFFFFFFFFu);
}

void WriteValues(CDebugReply* reply, const SValue* values, int32_t count, CDebugArrayTable* arrays)
{
    reply->U32(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i)
        VM_BufferWriteValue(&values[i], reply, arrays);
}
}  // namespace

void VM_WriteInstance(CDebugReply* reply, CInstance* instance, CDebugArrayTable* arrays)
{
    for (const SInstanceField& field : kInstanceFields)
    {
        double r = ReadBuiltin(instance, field);
        // Integer fields keep their sign as a bit pattern: -1 is sent as 0xFFFFFFFF.
        if (field.isFloat)
            reply->F32(static_cast<float>(r));
        else
            reply->U32(static_cast<uint32_t>(Real_ToInt32(r)));
    }
    // The host hook may be unset; the record then ends with an empty variable list.
    CVariableList* own = Variable_Host().variablesOf ? Variable_Host().variablesOf(instance) : nullptr;
    VM_WriteVariableList(reply, own, arrays);
}

void VM_WriteDSLists(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_ListTable,
               [&](const CDS_List& list) { WriteValues(reply, list.Slots(), list.Size(), arrays); });
}

void VM_WriteDSStacks(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_StackTable, [&](const CDS_Stack& stack) {
        reply->U32(static_cast<uint32_t>(stack.Size()));
        // Slots go out from last to first: with three, the order is 2, 1, 0.
        for (int32_t i = stack.Size() - 1; i >= 0; --i)
            VM_BufferWriteValue(&stack.Slots()[i], reply, arrays);
    });
}

void VM_WriteDSMaps(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_MapTable, [&](const CDS_Map& map) {
        // Counts pairs, not values: 2 is followed by four values, key before value.
        int32_t count = reply->Placeholder();
        uint32_t pairs = 0;
        for (const CDS_MapElement* e = map.FindFirst(); e != nullptr; e = map.WalkNext(e))
        {
            VM_BufferWriteValue(&e->key, reply, arrays);
            VM_BufferWriteValue(&e->value, reply, arrays);
            ++pairs;
        }
        reply->Patch(count, pairs);
    });
}

void VM_WriteDSQueues(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_QueueTable, [&](const CDS_Queue& queue) {
        // Starting at the head leaves out the slots before it: head 2 with size 3 sends slots 2, 3
        // and 4.
        WriteValues(reply, queue.Slots() + queue.HeadIndex(), queue.Size(), arrays);
    });
}

void VM_WriteDSPriorities(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_PriorityTable, [&](const CDS_Priority& queue) {
        reply->U32(static_cast<uint32_t>(queue.Size()));
        for (int32_t i = 0; i < queue.Size(); ++i)
        {
            // The value carries its kind word, but the priority is a bare 8-byte real. Entries go
            // in storage order; nothing is sorted here.
            VM_BufferWriteValue(&queue.Values()[i], reply, arrays);
            reply->F64(SValue_AsReal(&queue.Priorities()[i]));
        }
    });
}

void VM_WriteDSGrids(CDebugReply* reply, CDebugArrayTable* arrays)
{
    WriteTable(reply, DS_GridTable, [&](CDS_Grid& grid) {
        reply->U32(static_cast<uint32_t>(grid.Width()));
        reply->U32(static_cast<uint32_t>(grid.Height()));
        // Column by column, so cell (x, y) is value number x * height + y. In a grid 2 wide and 3
        // high, (1, 0) is number 3.
        for (int32_t x = 0; x < grid.Width(); ++x)
            for (int32_t y = 0; y < grid.Height(); ++y)
            {
                const SValue* cell = grid.Cell(x, y);
                // Stands in for a cell that Cell does not return, keeping the number of values at
                // width times height.
                SValue zero = SValue_MakeReal(0);
                VM_BufferWriteValue(cell ? cell : &zero, reply, arrays);
            }
    });
}

CCode* Debug_FindCode(int32_t id)
{
    for (CCode* code = Code_FirstIndexed(); code != nullptr; code = code->m_pNext)
        if (code->m_Index == id)
            return code;
    return nullptr;
}

int32_t Debug_CodeIdOf(const void* bytecode)
{
    // Without this check, null would match a code object whose m_pCode is null.
    if (bytecode == nullptr)
        return -1;
    for (CCode* code = Code_FirstIndexed(); code != nullptr; code = code->m_pNext)
        if (code->m_pCode == bytecode)
            return code->m_Index;
    return -1;
}

void VM_WriteDebugState(CDebugReply* reply, CDebugArrayTable* arrays)
{
    // Without a frame, one word replaces the whole frame part, including locals and instance; the
    // globals follow directly.
    if (const SVMFrameView* frame = VM_CurrentFrame())
    {
        reply->U32(static_cast<uint32_t>(Debug_CodeIdOf(frame->code)));
        reply->U32(static_cast<uint32_t>(frame->pc));
        // Row 0 is "id"; a null self or other gives 0.
        reply->U32(static_cast<uint32_t>(Real_ToInt32(ReadBuiltin(frame->self, kInstanceFields[0]))));
        reply->U32(static_cast<uint32_t>(Real_ToInt32(ReadBuiltin(frame->other, kInstanceFields[0]))));
        VM_WriteVariableList(reply, frame->locals, arrays);
        VM_WriteInstance(reply, frame->self, arrays);
    }
    else
        reply->U32(0xFFFFFFFFu);
    VM_WriteVariableList(reply, Variable_GlobalList(), arrays);
    // Building this record uses up the buffered console text, so a second state reply does not
    // repeat it.
    Debug_WriteConsoleText(reply);
    VM_WriteDSLists(reply, arrays);
    VM_WriteDSStacks(reply, arrays);
    VM_WriteDSMaps(reply, arrays);
    VM_WriteDSQueues(reply, arrays);
    VM_WriteDSPriorities(reply, arrays);
    VM_WriteDSGrids(reply, arrays);
}
