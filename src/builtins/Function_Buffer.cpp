// The "Buffers.." group: typed byte buffers by id, then script vertex
// buffers built with custom vertex formats and drawn through the batcher.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "builtins/Function_Args.h"
#include "builtins/Function_FileBodies.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_GraphicBodies.h"
#include "core/Buffer/IBuffer.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Memory/Memory_Bound.h"
#include "core/State/State.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Device/Graphics_Device.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "graphics/VertexFormat/Graphics_VertexFormat.h"

namespace
{
// ---- typed byte buffers ----

constexpr const char* kCount = "Illegal argument count";
// Together with kCount and kIndex, the reports shared by the buffer functions that go through
// BufferArgs and BufferArg. buffer_create has its own texts, which name the function.
constexpr const char* kType = "Illegal argument type";
constexpr const char* kIndex = "Illegal Buffer Index";

// The count, then every argument real except those named as texts (bit i set: argument i is a text)
// or as either (bit i of `any`).
bool BufferArgs(const SValue* args, int32_t argc, int32_t count, uint32_t texts = 0, uint32_t any = 0)
{
    // The count comes first, so the loop and the callers can index every argument without looking
    // at argc again.
    if (argc != count)
    {
        Code_Error_ShowRuntime(kCount, false);
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        // An argument marked in `any` is left to the caller. F_BufferWrite passes 0b100, so its
        // argument 2 may be text or real and is judged there against the buffer type.
        if ((any >> i) & 1)
            continue;
        // With texts 0b10 argument 1 must be a text and the others reals. The first mismatch
        // reports and ends the check, so a call gives one report.
        bool ok = (texts >> i) & 1 ? Arg_IsString(args, argc, i) : Arg_IsReal(args, argc, i);
        if (!ok)
        {
            Code_Error_ShowRuntime(kType, false);
            return false;
        }
    }
    return true;
}

// Reports an id that names no buffer, so callers test for null and need not report again. The
// argument must already be known to be a real.
IBuffer* BufferArg(const SValue* args, int32_t i)
{
    IBuffer* buffer = Buffer_Get(Arg_Trunc(args, i));
    if (!buffer)
        Code_Error_ShowRuntime(kIndex, false);
    return buffer;
}

// The buffer of argument 0 after the count and kind checks.
IBuffer* CheckedBuffer(const SValue* args, int32_t argc, int32_t count, uint32_t texts = 0)
{
    // Null means the report has been made, whichever check failed. BufferArg runs only after the
    // checks pass, so argument 0 exists and is a real.
    return BufferArgs(args, argc, count, texts) ? BufferArg(args, 0) : nullptr;
}

void F_BufferCreate(FUNCTION_ARGS)
{
    // Set ahead of the checks, so each refusal below answers -1.
    Result_Real(result, -1);
    if (argc != 3)
    {
        Code_Error_ShowRuntime("buffer_create: Illegal argument count", false);
        return;
    }
    if (!Arg_IsReal(args, argc, 0) || !Arg_IsReal(args, argc, 1) || !Arg_IsReal(args, argc, 2))
    {
        Code_Error_ShowRuntime("buffer_create: Illegal argument type", false);
        return;
    }
    // Tested on the raw real, before truncation could turn a huge size into a different one. The
    // negated comparison also refuses NaN, and 0.5 fails because it would truncate to 0.
    if (!(Arg_Real(args, 0) >= 1) || !Memory_RequestFits(Arg_Real(args, 0), 1))
    {
        Code_Error_ShowRuntime("buffer_create: Illegal size", false);
        return;
    }
    // The alignment must lie between 1 and 1024, both included; the negated form refuses NaN too.
    if (!(Arg_Real(args, 2) >= 1 && Arg_Real(args, 2) <= 1024))
    {
        Code_Error_ShowRuntime("buffer_create: Illegal alignment size", false);
        return;
    }
    Result_Real(result, Buffer_Create(Arg_Trunc(args, 0), Arg_Trunc(args, 1), Arg_Trunc(args, 2)));
}

void F_BufferDelete(FUNCTION_ARGS)
{
    if (BufferArgs(args, argc, 1))
        Buffer_Delete(Arg_Trunc(args, 0));  // an id naming nothing is ignored
}

void F_BufferWrite(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    // Argument 2 is exempt from the kind check because the right kind depends on the buffer type
    // in argument 1, tested next.
    IBuffer* b = BufferArgs(args, argc, 3, 0, 0b100) ? BufferArg(args, 0) : nullptr;
    if (!b)
        return;
    int32_t type = Arg_Trunc(args, 1);
    // Text goes with the string type and nothing else: text for a numeric type and a number for
    // the string type are both refused before the buffer is touched.
    if ((type == eBuffer_String) != SValue_IsString(&args[2]))
    {
        Code_Error_ShowRuntime("Wrong tql type for buffer type", false);
        return;
    }
    Result_Real(result, b->Write(type, &args[2]));
}

void F_BufferRead(FUNCTION_ARGS)
{
    if (IBuffer* b = CheckedBuffer(args, argc, 2))
    {
        // Read fills a local that starts as real 0, and the result takes it over afterwards. The
        // result changes only when a buffer was found, and the local is freed once its value has
        // been passed on.
        SValue value = SValue_MakeReal(0);
        b->Read(Arg_Trunc(args, 1), &value);
        SValue_Assign(result, &value);
        SValue_Free(&value);
    }
}

void F_BufferPeek(FUNCTION_ARGS)
{
    // Peek takes the offset first and the type second, where Read takes only a type.
    if (IBuffer* b = CheckedBuffer(args, argc, 3))
    {
        SValue value = SValue_MakeReal(0);
        b->Peek(Arg_Trunc(args, 1), Arg_Trunc(args, 2), &value);
        SValue_Assign(result, &value);
        SValue_Free(&value);
    }
}

void F_BufferPoke(FUNCTION_ARGS)
{
    // No argument is marked as text here, so a text value is refused by the shared checks before
    // Poke is reached.
    if (IBuffer* b = CheckedBuffer(args, argc, 4))
        b->Poke(Arg_Trunc(args, 1), Arg_Trunc(args, 2), &args[3]);
}

void F_BufferSeek(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (IBuffer* b = CheckedBuffer(args, argc, 3))
        Result_Real(result, b->Seek(Arg_Trunc(args, 1), Arg_Trunc(args, 2)));
}

void F_BufferSave(FUNCTION_ARGS)
{
    // Argument 1 is the file name, marked as text by 0b10. The fixed 0 and -1 stand where
    // buffer_save_ext passes the script's own numbers.
    if (IBuffer* b = CheckedBuffer(args, argc, 2, 0b10))
        if (!b->Save(Arg_Text(args, argc, 1), 0, -1))
            File_TellFailedSave(Arg_Text(args, argc, 1));
}

void F_BufferSaveExt(FUNCTION_ARGS)
{
    if (IBuffer* b = CheckedBuffer(args, argc, 4, 0b10))
        if (!b->Save(Arg_Text(args, argc, 1), Arg_Trunc(args, 2), Arg_Trunc(args, 3)))
            File_TellFailedSave(Arg_Text(args, argc, 1));
}

// A new empty buffer that enters the table only when `fill` succeeds.
template <class Fill>
void NewBuffer(SValue* result, Fill fill)
{
    // Callers get -1 unless the buffer makes it into the table.
    Result_Real(result, -1);
    // Kept out of the table while it is being filled, so a failed load uses up no id and leaves no
    // half-filled buffer that a script could reach.
    auto* buffer = new Buffer_Standard;
    if (!fill(buffer))
    {
        delete buffer;
        Code_Error_ShowRuntime("Cannot load buffer file", false);
        return;
    }
    // From here the table holds the buffer, and a script ends it through buffer_delete.
    int32_t id = Buffer_NewIndex();
    g_Buffers.items[id] = buffer;
    Result_Real(result, id);
}

void F_BufferLoad(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!BufferArgs(args, argc, 1, 0b1))
        return;
    const char* name = Arg_Text(args, argc, 0);
    // The lambda runs before NewBuffer returns, so the name it captures by reference is still
    // there.
    NewBuffer(result, [&](IBuffer* b) { return b->Load(name, 0, -1, 0); });
}

void F_BufferLoadExt(FUNCTION_ARGS)
{
    // Loads into a buffer that already exists, with argument 2 passed last to Load, where
    // buffer_load makes a new buffer and passes 0.
    if (IBuffer* b = CheckedBuffer(args, argc, 3, 0b10))
        b->Load(Arg_Text(args, argc, 1), 0, -1, Arg_Trunc(args, 2));
}

void F_BufferCopy(FUNCTION_ARGS)
{
    if (!BufferArgs(args, argc, 5))
        return;
    // Both buffers are looked up before anything is copied, so a missing one leaves the other
    // unchanged.
    IBuffer* source = Buffer_Get(Arg_Trunc(args, 0));
    IBuffer* dest = Buffer_Get(Arg_Trunc(args, 3));
    if (!source || !dest)
    {
        Code_Error_ShowRuntime("Illegal Source Buffer Index", false);
        return;
    }
    // Different ids are compared by the buffers they lead to, so the test is on the objects
    // themselves.
    if (source == dest)
    {
        Code_Error_ShowRuntime("Source and Destination buffers can't be the same", false);
        return;
    }
    source->Copy(Arg_Trunc(args, 1), Arg_Trunc(args, 2), dest, Arg_Trunc(args, 4));
}

void F_BufferFill(FUNCTION_ARGS)
{
    // The script's order differs from Fill's: its last argument comes second here, ahead of the
    // type and value.
    if (IBuffer* b = CheckedBuffer(args, argc, 5))
        b->Fill(Arg_Trunc(args, 1), Arg_Trunc(args, 4), Arg_Trunc(args, 2), &args[3], -1, true);
}

void F_BufferGetSize(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (IBuffer* b = CheckedBuffer(args, argc, 1))
        Result_Real(result, b->m_Size);
}

void F_BufferTell(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (IBuffer* b = CheckedBuffer(args, argc, 1))
        Result_Real(result, b->m_Position);
}

void F_BufferResize(FUNCTION_ARGS)
{
    IBuffer* b = CheckedBuffer(args, argc, 2);
    // A negative size would be a 4 GB request; it is refused.
    if (b && (!Memory_RequestFits(Arg_Trunc(args, 1), 1) || b->Resize(Arg_Trunc(args, 1)) != 0))
        Code_Error_ShowRuntime("buffer_resize: Illegal size", false);
}

void F_BufferMd5(FUNCTION_ARGS)
{
    // A refused call gives an empty text, not -1, so the result has the same kind as a digest.
    Result_String(result, "");
    if (IBuffer* b = CheckedBuffer(args, argc, 3))
        b->MD5(result, Arg_Trunc(args, 1), Arg_Trunc(args, 2));
}

void F_BufferSha1(FUNCTION_ARGS)
{
    Result_String(result, "");
    if (IBuffer* b = CheckedBuffer(args, argc, 3))
        b->SHA1(result, Arg_Trunc(args, 1), Arg_Trunc(args, 2));
}

void F_BufferBase64Encode(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    // The -1 stands only when a check failed; otherwise the encoder is given the result to write
    // to.
    if (IBuffer* b = CheckedBuffer(args, argc, 3))
        b->Base64Encode(result, Arg_Trunc(args, 1), Arg_Trunc(args, 2));
}

void F_BufferBase64Decode(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!BufferArgs(args, argc, 1, 0b1))
        return;
    const char* text = Arg_Text(args, argc, 0);
    // Shares NewBuffer with buffer_load, so text that cannot be decoded gives the same report and
    // frees the new buffer.
    NewBuffer(result, [&](IBuffer* b) { return b->Base64Decode(text, 0, -1); });
}

void F_BufferBase64DecodeExt(FUNCTION_ARGS)
{
    // Decodes into an existing buffer, with the script's argument 2 passed where
    // buffer_base64_decode passes 0.
    if (IBuffer* b = CheckedBuffer(args, argc, 3, 0b10))
        b->Base64Decode(Arg_Text(args, argc, 1), Arg_Trunc(args, 2), -1);
}

void F_BufferSizeof(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (BufferArgs(args, argc, 1))
        Result_Real(result, IBuffer_SizeOf(Arg_Trunc(args, 0)));
}

void F_BufferGetSurface(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    Code_Error_ShowRuntime("Error in buffer_get_surface(): Not yet implemented.", false);
}

void F_BufferSetSurface(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    Code_Error_ShowRuntime("Error in buffer_set_surface(): Not yet implemented.", false);
}

// ---- vertex formats under construction ----

struct SFormatBuilder
{
    // Null when no format is being built, which is how begin, end and the adders tell the two
    // states apart. Owned here until the registry takes it.
    CVertexFormat* format = nullptr;
    // The bit the next element will get: 1, 2, 4 and so on. Zero means no bit is left, or that
    // nothing is being built.
    uint32_t nextBit = 0;
    void Reset()
    {
        // A format begun but never ended belongs to no one else, so it is deleted here before the
        // fields go back to their defaults.
        delete format;
        *this = SFormatBuilder{};
    }
};
// One builder serves all scripts, so only one format can be under construction at a time, and an
// adder always works on that one.
TLayerState<SFormatBuilder> g_FormatBuilder(EStateLayer::Builtins, "vertex format builder");

void F_VertexFormatBegin(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 0)
    {
        Code_Error_ShowRuntime("vertex_format_begin(): Illegal argument count", false);
        return;
    }
    // Starting over would lose the pointer to the unfinished format, so the script has to end that
    // one first.
    if (g_FormatBuilder.format)
    {
        Code_Error_ShowRuntime("vertex_format_begin(): Can't start a new format, still creating another one.", false);
        return;
    }
    g_FormatBuilder.format = new CVertexFormat;
    g_FormatBuilder.nextBit = 1;
}

void F_VertexFormatEnd(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (argc != 0)
    {
        Code_Error_ShowRuntime("vertex_format_end(): Illegal argument count", false);
        return;
    }
    if (!g_FormatBuilder.format)
    {
        Code_Error_ShowRuntime("vertex_format_end(): Can't end format, you haven't started one yet.", false);
        return;
    }
    // Registered before End. From here on the pointer the registry returns is used, not the
    // builder's, and its id is what the script gets.
    CVertexFormat* format = VertexFormat_Register(g_FormatBuilder.format);
    format->End();
    Result_Real(result, format->m_ID);
    g_FormatBuilder.format = nullptr;  // the registry owns it now
    g_FormatBuilder.nextBit = 0;
}

// The checks every element adder shares, then the element.
void AddElement(SValue* result, int32_t argc, const char* name, int32_t expectedCount, int32_t type, int32_t usage)
{
    // Even a successful add answers -1; only vertex_format_end returns an id.
    Result_Real(result, -1);
    std::string n = name;
    if (argc != expectedCount)
    {
        Code_Error_ShowRuntime((n + "(): Illegal argument count").c_str(), false);
        return;
    }
    if (!g_FormatBuilder.format)
    {
        Code_Error_ShowRuntime((n + "(): haven't started a new format.").c_str(), false);
        return;
    }
    // After 32 elements the shift below has pushed the bit out of the 32-bit value and left 0, so
    // a 33rd element is refused here.
    if (g_FormatBuilder.nextBit == 0)
    {
        Code_Error_ShowRuntime((n + "(): Too many elements").c_str(), false);
        return;
    }
    // The bounds matter for vertex_format_add_custom, whose numbers come from the script. The
    // other adders pass fixed ones.
    if (type < VF_TYPE_FLOAT1 || type > VF_TYPE_UBYTE4)
    {
        Code_Error_ShowRuntime((n + "(): illegal types").c_str(), false);
        return;
    }
    if (usage < 1 || usage > 14)
    {
        Code_Error_ShowRuntime((n + "(): illegal usage").c_str(), false);
        return;
    }
    // The bit identifies the element within a vertex. WriteElement sets it in writtenMask and
    // casts it back to unsigned, so the 32nd bit survives the signed parameter.
    g_FormatBuilder.format->Add(type, usage, static_cast<int32_t>(g_FormatBuilder.nextBit));
    g_FormatBuilder.nextBit <<= 1;
}

void F_VertexFormatAddPosition(FUNCTION_ARGS)
{
    // The usage numbers have to match those the vertex writers pass: position 1, colour 2, normal
    // 3 and texture coordinate 4. Otherwise vertex_position would not find this element.
    AddElement(result, argc, "vertex_format_add_position", 0, VF_TYPE_FLOAT2, 1);
}
void F_VertexFormatAddPosition3d(FUNCTION_ARGS)
{
    AddElement(result, argc, "vertex_format_add_position_3d", 0, VF_TYPE_FLOAT3, 1);
}
void F_VertexFormatAddNormal(FUNCTION_ARGS)
{
    AddElement(result, argc, "vertex_format_add_normal", 0, VF_TYPE_FLOAT3, 3);
}
void F_VertexFormatAddColour(FUNCTION_ARGS)
{
    AddElement(result, argc, "vertex_format_add_colour", 0, VF_TYPE_COLOUR, 2);
}
void F_VertexFormatAddTextcoord(FUNCTION_ARGS)
{
    AddElement(result, argc, "vertex_format_add_textcoord", 0, VF_TYPE_FLOAT2, 4);
}
void F_VertexFormatAddCustom(FUNCTION_ARGS)
{
    if (argc == 2 && (!Arg_IsReal(args, argc, 0) || !Arg_IsReal(args, argc, 1)))
        Code_Error_ShowRuntime("vertex_format_add_custom(): incorrect formats.", false);
    // Arguments are read only when both are there. With a wrong count the zeros are never judged,
    // because AddElement checks the count first and reports it.
    int32_t type = argc == 2 ? Arg_Trunc(args, 0) : 0;
    int32_t usage = argc == 2 ? Arg_Trunc(args, 1) : 0;
    AddElement(result, argc, "vertex_format_add_custom", 2, type, usage);
}

// ---- script vertex buffers ----

struct SVertexBuffer
{
    uint8_t* data = nullptr;  // kept after freezing, so a lost device buffer can be made again
    // Bytes allocated in data. Kept within INT32_MAX by CreateBuffer and WriteElement, so that
    // writeOffset can stay a signed 32-bit number.
    uint32_t capacity = 0;
    // Where the current vertex starts. It moves one stride at a time when a vertex is complete, so
    // it is also the number of finished bytes.
    int32_t writeOffset = 0;
    // Bits of the elements already written in the current vertex. Zero means the buffer stands
    // between two vertices.
    uint32_t writtenMask = 0;
    int32_t vertexCount = 0;
    // Refuses further writing through begin, end and the element writers, and sends vertex_submit
    // to the device buffer.
    bool frozen = false;
    // The format between vertex_begin and vertex_end, null outside them. Formats belong to the
    // registry, so deleting a buffer leaves them alone.
    CVertexFormat* writing = nullptr;
    // The format the finished vertices were written in. Submitting and freezing need it and are
    // refused while it is null.
    CVertexFormat* ended = nullptr;
    // Made only for a frozen buffer, and possibly null even then: vertex_submit tries again to
    // make it.
    CVertexBuffer* device = nullptr;
};

// Declared ahead because the table's Reset calls it.
void VertexBuffer_ReleaseDevice(SVertexBuffer* vb);

struct SVertexBufferTable
{
    // Indexed by the id a script holds. A null slot is free and may be given out again.
    SVertexBuffer** items = nullptr;
    int32_t length = 0;
    void Reset()
    {
        for (int32_t i = 0; i < length; ++i)
            if (SVertexBuffer* vb = items[i])
            {
                // With the device released its GL context is gone: nothing to release into.
                if (g_DeviceState.device)
                    VertexBuffer_ReleaseDevice(vb);
                else
                    delete vb->device;
                // The vertex bytes and the record are separate allocations, so both are freed.
                MEM_FREE(vb->data);
                delete vb;
            }
        MEM_FREE(items);
        *this = SVertexBufferTable{};
    }
};
TLayerState<SVertexBufferTable> g_VertexBuffers(EStateLayer::Builtins, "vertex buffers");

// The first free slot is reused, so the id of a deleted buffer can come to name a newer one.
int32_t VertexBuffer_Add(SVertexBuffer* buffer)
{
    for (int32_t i = 0; i < g_VertexBuffers.length; ++i)
        if (!g_VertexBuffers.items[i])
        {
            g_VertexBuffers.items[i] = buffer;
            return i;
        }
    int32_t old = g_VertexBuffers.length;
    // Starts at 32 slots and doubles: with 32 in use the table grows to 64 and the new buffer gets
    // id 32, the first of the new half.
    int32_t length = old == 0 ? 32 : old * 2;
    g_VertexBuffers.items = static_cast<SVertexBuffer**>(
        MEM_REALLOC(g_VertexBuffers.items, sizeof(SVertexBuffer*) * static_cast<size_t>(length)));
    // The enlarged part holds no defined values, and a null is what marks a slot as free, so each
    // new slot is cleared before the length takes it in.
    for (int32_t i = old; i < length; ++i)
        g_VertexBuffers.items[i] = nullptr;
    g_VertexBuffers.length = length;
    g_VertexBuffers.items[old] = buffer;
    return old;
}

SVertexBuffer* VertexBuffer_Get(double id)
{
    // Tested on the real before the cast, so NaN and numbers too large for an integer never reach
    // it. An id of 2.9 passes and names slot 2.
    if (!(id >= 0 && id < g_VertexBuffers.length))
        return nullptr;
    return g_VertexBuffers.items[static_cast<int32_t>(id)];
}

void VertexBuffer_ReleaseDevice(SVertexBuffer* vb)
{
    // Clearing the pointer lets this be called again without freeing twice, as
    // VertexBuffer_MakeDevice does before each build.
    if (vb->device)
    {
        vb->device->Release();
        delete vb->device;
        vb->device = nullptr;
    }
}

// Builds the device copy from the bytes kept in data. Needs vb->ended, which freeze and submit
// have both checked. On failure the old device buffer is already gone and the pointer stays null.
bool VertexBuffer_MakeDevice(SVertexBuffer* vb)
{
    VertexBuffer_ReleaseDevice(vb);
    auto* device = new CVertexBuffer;
    if (!device->Create(vb->ended->m_ID, vb->vertexCount, 0))
    {
        delete device;
        return false;
    }
    // Only the finished vertices are copied, not the whole capacity.
    device->Fill(vb->data, vb->writeOffset);
    vb->device = device;
    return true;
}

// The count and every argument real; fatal reports.
bool VertexArgs(const SValue* args, int32_t argc, int32_t count, const char* countText, const char* typeText)
{
    // Works like BufferArgs, but each caller brings its own texts, all arguments must be reals and
    // the reports are fatal.
    if (argc != count)
    {
        Code_Error_ShowRuntime(countText, true);
        return false;
    }
    for (int32_t i = 0; i < count; ++i)
        if (!Arg_IsReal(args, argc, i))
        {
            Code_Error_ShowRuntime(typeText, true);
            return false;
        }
    return true;
}

void CreateBuffer(SValue* result, double size)
{
    // Small requests are raised to 256 bytes: a script asking for 100 gets 256. WriteElement
    // enlarges the block later when needed.
    uint32_t capacity = Real_ToUInt32Wrap(size);
    if (capacity < 256)
        capacity = 256;
    // Offsets into the block are signed 32-bit, so a larger capacity could not be addressed by
    // them.
    if (capacity > static_cast<uint32_t>(INT32_MAX))
    {
        Code_Error_ShowRuntime("vertex_create_buffer: Illegal argument type", true);
        return;
    }
    auto* vb = new SVertexBuffer;
    vb->data = static_cast<uint8_t*>(MEM_ALLOC(capacity));
    vb->capacity = capacity;
    Result_Real(result, VertexBuffer_Add(vb));
}

void F_VertexCreateBuffer(FUNCTION_ARGS)
{
    if (argc != 0)
    {
        Code_Error_ShowRuntime("vertex_create_buffer: Illegal argument count", true);
        return;
    }
    // Only a starting size in bytes, as the buffer grows while it is written.
    CreateBuffer(result, 32768);
}

void F_VertexCreateBufferExt(FUNCTION_ARGS)
{
    if (VertexArgs(args, argc, 1, "vertex_create_buffer: Illegal argument count",
                   "vertex_create_buffer: Illegal argument type"))
        CreateBuffer(result, Arg_Real(args, 0));
}

void F_VertexDeleteBuffer(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!VertexArgs(args, argc, 1, "vertex_delete_buffer: Illegal argument count",
                    "vertex_delete_buffer: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    if (!vb)
    {
        Code_Error_ShowRuntime("vertex_delete_buffer: Invalid vertex buffer specified", true);
        return;
    }
    // The slot is emptied before the buffer is taken apart, so the id stops finding it. The cast
    // truncates just as VertexBuffer_Get does and so hits the same slot.
    g_VertexBuffers.items[static_cast<int32_t>(Arg_Real(args, 0))] = nullptr;
    VertexBuffer_ReleaseDevice(vb);
    MEM_FREE(vb->data);
    delete vb;
}

void F_VertexBegin(FUNCTION_ARGS)
{
    if (!VertexArgs(args, argc, 2, "vertex_begin: Illegal argument count", "vertex_begin: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    if (!vb || vb->frozen)
    {
        Code_Error_ShowRuntime("vertex_begin: Illegal vertex buffer specified.", true);
        return;
    }
    // Looked up before any field changes, so a bad format leaves the earlier contents and counters
    // as they were.
    CVertexFormat* format = VertexFormat_Get(Arg_Trunc(args, 1));
    if (!format)
    {
        Code_Error_ShowRuntime("vertex_create_buffer: Illegal vertex format specified", true);
        return;
    }
    // Rewinds without freeing. A buffer can be filled anew within the block it already has, and
    // the old bytes are simply written over.
    vb->writtenMask = 0;
    vb->writeOffset = 0;
    vb->vertexCount = 0;
    vb->writing = format;
}

void F_VertexEnd(FUNCTION_ARGS)
{
    if (!VertexArgs(args, argc, 1, "vertex_end: Illegal argument count", "vertex_end: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    if (!vb || vb->frozen)
    {
        Code_Error_ShowRuntime("vertex_end: Illegal vertex buffer specified.", true);
        return;
    }
    // A set bit means a vertex was begun but lacks some element. Its bytes lie past writeOffset
    // and would not be drawn, so the script is told.
    if (vb->writtenMask != 0)
    {
        Code_Error_ShowRuntime("vertex_end: Must finish writing vertex before end.", true);
        return;
    }
    // Handing the format over closes the writers, which require `writing`, and opens submit and
    // freeze, which require `ended`.
    vb->ended = vb->writing;
    vb->writing = nullptr;
}

// Writes one element of a vertex: the first of the format's elements that
// matches (usage -1: any usage) and is not written yet in this vertex.
void WriteElement(const SValue* args, int32_t argc, int32_t count, int32_t type, int32_t usage, const void* bytes,
                  int32_t length)
{
    if (!VertexArgs(args, argc, count, "VERTEX BUILDER: Illegal argument count",
                    "VERTEX BUILDER: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    if (!vb || vb->frozen)
    {
        Code_Error_ShowRuntime("VERTEX BUILDER: Illegal vertex buffer specified.", true);
        return;
    }
    // Non-null only after vertex_begin, so its format decides which elements may be written and
    // where.
    CVertexFormat* format = vb->writing;
    if (!format)
    {
        Code_Error_ShowRuntime("VERTEX BUILDER: Must use vertex_begin() before writing to buffer", true);
        return;
    }
    // Room is checked for the whole vertex before its first element, so later elements of the same
    // vertex need no check. Compared in 64 bits so the sum cannot wrap.
    if (vb->writtenMask == 0 && static_cast<int64_t>(vb->capacity) < static_cast<int64_t>(vb->writeOffset) + format->m_Stride)
    {
        // Grows by half plus one stride, so at least one more vertex fits. With capacity 256,
        // stride 20 and offset 240 the vertex needs 260, and the block becomes 256 + 128 + 20 =
        // 404.
        int64_t grown = static_cast<int64_t>(vb->capacity) + vb->capacity / 2 + format->m_Stride;
        if (grown > INT32_MAX)
        {
            Code_Error_ShowRuntime("VERTEX BUILDER: Illegal vertex buffer specified.", true);
            return;
        }
        vb->data = static_cast<uint8_t*>(MEM_REALLOC(vb->data, static_cast<size_t>(grown)));
        vb->capacity = static_cast<uint32_t>(grown);
    }
    bool matched = false;
    for (int32_t i = 0; i < format->m_ElementCount; ++i)
    {
        const SVertexFormatElement& e = format->m_Elements[i];
        if (e.type != type || (usage >= 0 && e.usage != usage))
            continue;
        // Remembered so that the final report can tell an element written twice from one the
        // format does not have.
        matched = true;
        // A format may hold several elements of the same type and usage. With two texture
        // coordinates the first call fills the first and the second call the second.
        if (vb->writtenMask & static_cast<uint32_t>(e.bit))
            continue;
        vb->writtenMask |= static_cast<uint32_t>(e.bit);
        // e.offset places the element inside the vertex, so scripts may write the elements of one
        // vertex in a different order from the format's.
        std::memcpy(vb->data + vb->writeOffset + e.offset, bytes, static_cast<size_t>(length));
        // The last missing element completes the vertex. Count and offset move together here, so
        // writeOffset stays vertexCount times the stride.
        if (vb->writtenMask == format->m_ElementMask)
        {
            vb->writtenMask = 0;
            vb->vertexCount++;
            vb->writeOffset += format->m_Stride;
        }
        return;
    }
    Code_Error_ShowRuntime(matched ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                                   : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
                           true);
}

// Gathers the floats before the argument checks have run, so the loop stops at argc and missing
// ones stay 0. WriteElement then reports the wrong count and writes nothing. n may be at most 4,
// the size of f.
void WriteFloats(const SValue* args, int32_t argc, int32_t n, int32_t type, int32_t usage)
{
    float f[4] = {};
    for (int32_t i = 0; i < n && i + 1 < argc; ++i)
        f[i] = Arg_Float(args, i + 1);
    // Expects n + 1 arguments because the buffer id comes first. vertex_position thus needs 3 and
    // writes 2 floats, 8 bytes.
    WriteElement(args, argc, n + 1, type, usage, f, n * 4);
}

void F_VertexPosition(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 2, VF_TYPE_FLOAT2, 1);
}
void F_VertexPosition3d(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 3, VF_TYPE_FLOAT3, 1);
}
void F_VertexTexcoord(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 2, VF_TYPE_FLOAT2, 4);
}
void F_VertexNormal(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 3, VF_TYPE_FLOAT3, 3);
}
void F_VertexFloat1(FUNCTION_ARGS)
{
    // Usage -1 matches on type alone, so the float and byte writers can fill elements added
    // through vertex_format_add_custom whatever their usage.
    WriteFloats(args, argc, 1, VF_TYPE_FLOAT1, -1);
}
void F_VertexFloat2(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 2, VF_TYPE_FLOAT2, -1);
}
void F_VertexFloat3(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 3, VF_TYPE_FLOAT3, -1);
}
void F_VertexFloat4(FUNCTION_ARGS)
{
    WriteFloats(args, argc, 4, VF_TYPE_FLOAT4, -1);
}
void F_VertexColour(FUNCTION_ARGS)
{
    // Argument 1 is the colour and 2 the alpha, joined into one 32-bit value. With a wrong count
    // neither is read, and the 0 is never stored because WriteElement refuses the call.
    uint32_t argb = argc == 3 ? Colour_ToARGB(Real_ToUInt32Wrap(std::trunc(Arg_Real(args, 1))), Arg_Real(args, 2)) : 0;
    WriteElement(args, argc, 3, VF_TYPE_COLOUR, 2, &argb, 4);
}
void F_VertexArgb(FUNCTION_ARGS)
{
    // The script supplies all four channels in one number, so there is no separate alpha as in
    // vertex_colour. Both write the same kind of element.
    uint32_t argb = argc == 2 ? Real_ToUInt32Wrap(std::trunc(Arg_Real(args, 1))) : 0;
    WriteElement(args, argc, 2, VF_TYPE_COLOUR, 2, &argb, 4);
}
void F_VertexUbyte4(FUNCTION_ARGS)
{
    uint8_t b[4] = {};
    // Each number keeps its low 8 bits, so 256 is stored as 0 and -1 as 255. The loop stops at
    // argc for the same reason as in WriteFloats.
    for (int32_t i = 0; i < 4 && i + 1 < argc; ++i)
        b[i] = static_cast<uint8_t>(Real_ToInt32(Arg_Real(args, i + 1)));
    WriteElement(args, argc, 5, VF_TYPE_UBYTE4, -1, b, 4);
}

// -1: none; a texture id; else a texture-page handle handed to scripts.
bool SubmitTexture(double value, STexture** texture)
{
    *texture = nullptr;
    // Kept in 64 bits because a page handle may lie beyond the range of plain texture ids.
    int64_t id = Real_ToInt64(std::trunc(value));
    if (id == -1)
        return true;
    // The id range is tested before the cast to 32 bits. A number that fails here is still tried
    // as a handle, whose entry gives the page's texture.
    if (id >= 0 && id < TEXTURE_FIRST_ENTRY_HANDLE && Texture_Exists(static_cast<int32_t>(id)))
        *texture = Texture_Get(static_cast<int32_t>(id));
    else if (const STexturePageEntry* entry = Texture_EntryFromHandle(id))
        *texture = Texture_Get(static_cast<int32_t>(entry->tp));
    // For -1 the function has already returned true with a null texture. Here null means that
    // neither lookup found one.
    return *texture != nullptr;
}

void F_VertexSubmit(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!VertexArgs(args, argc, 3, "vertex_submit: Illegal argument count", "vertex_submit: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    if (!vb)
    {
        Code_Error_ShowRuntime("vertex_submit: Illegal vertex buffer specified.", true);
        return;
    }
    // Everything below uses vb->ended, and it also shows that at least one vertex_end has gone
    // through.
    if (!vb->ended)
    {
        Code_Error_ShowRuntime("vertex_submit: Must finish with vertex_end() before submitting.", true);
        return;
    }
    int32_t kind = Arg_Trunc(args, 1);
    if (kind < 1 || kind > 5)
    {
        Code_Error_ShowRuntime("vertex_submit: Primitive type error.", true);
        return;
    }
    STexture* texture = nullptr;
    if (!SubmitTexture(Arg_Real(args, 2), &texture))
    {
        Code_Error_ShowRuntime("vertex_submit: Illegal texture specified.", true);
        return;
    }
    // An empty buffer is no error, just nothing to draw. It leaves only after the checks above, so
    // wrong arguments are reported even then.
    if (vb->vertexCount <= 0)
        return;
    // A frozen buffer is drawn from the device copy, made again from data when it is missing or
    // cannot be submitted. If that fails the buffer is no longer frozen, so this and later submits
    // go through the batcher.
    if (vb->frozen)
    {
        if ((!vb->device || !GR_VertexBuffer_CanSubmit()) && !VertexBuffer_MakeDevice(vb))
            vb->frozen = false;  // no device buffer to be had: drawn through the batcher below
        else
        {
            GR_VertexBuffer_Submit(kind, vb->vertexCount, vb->ended->m_ID, texture, vb->device);
            return;
        }
    }
    // The batcher gives room for vertexCount vertices of this format, and the finished bytes are
    // copied in as they are. Without room nothing is drawn.
    void* vertices = GR_Batch_Alloc(kind, texture, vb->ended->m_ID, vb->vertexCount);
    if (vertices)
        std::memcpy(vertices, vb->data, static_cast<size_t>(vb->writeOffset));
}

void F_VertexFreeze(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!VertexArgs(args, argc, 1, "vertex_freeze: Illegal argument count", "vertex_freeze: Illegal argument type"))
        return;
    SVertexBuffer* vb = VertexBuffer_Get(Arg_Real(args, 0));
    // A buffer never ended has no format to freeze with.
    if (!vb || vb->frozen || !vb->ended)
    {
        Code_Error_ShowRuntime("vertex_freeze: Illegal vertex buffer specified.", true);
        return;
    }
    // Success is not required: if no device buffer comes of it, the pointer stays null and
    // vertex_submit tries again from the bytes in data.
    VertexBuffer_MakeDevice(vb);
    vb->frozen = true;
}

// Each row gives the script name, the body and the argument count. The bodies check the count
// again, so a change to one has to be made in both places.
#define BUFFER_FUNCTIONS(X) \
    X(buffer_create, F_BufferCreate, 3) \
    X(buffer_delete, F_BufferDelete, 1) \
    X(buffer_write, F_BufferWrite, 3) \
    X(buffer_read, F_BufferRead, 2) \
    X(buffer_peek, F_BufferPeek, 3) \
    X(buffer_poke, F_BufferPoke, 4) \
    X(buffer_seek, F_BufferSeek, 3) \
    X(buffer_save, F_BufferSave, 2) \
    X(buffer_save_ext, F_BufferSaveExt, 4) \
    X(buffer_load, F_BufferLoad, 1) \
    X(buffer_load_ext, F_BufferLoadExt, 3) \
    X(buffer_copy, F_BufferCopy, 5) \
    X(buffer_fill, F_BufferFill, 5) \
    X(buffer_get_size, F_BufferGetSize, 1) \
    X(buffer_tell, F_BufferTell, 1) \
    X(buffer_resize, F_BufferResize, 2) \
    X(buffer_md5, F_BufferMd5, 3) \
    X(buffer_sha1, F_BufferSha1, 3) \
    X(buffer_base64_encode, F_BufferBase64Encode, 3) \
    X(buffer_base64_decode, F_BufferBase64Decode, 1) \
    X(buffer_base64_decode_ext, F_BufferBase64DecodeExt, 3) \
    X(buffer_sizeof, F_BufferSizeof, 1) \
    X(buffer_get_surface, F_BufferGetSurface, 5) \
    X(buffer_set_surface, F_BufferSetSurface, 5)

// The adders take no arguments because they work on the one format under construction; only the
// custom one needs a type and a usage.
#define VERTEX_FORMAT_FUNCTIONS(X) \
    X(vertex_format_begin, F_VertexFormatBegin, 0) \
    X(vertex_format_end, F_VertexFormatEnd, 0) \
    X(vertex_format_add_position, F_VertexFormatAddPosition, 0) \
    X(vertex_format_add_position_3d, F_VertexFormatAddPosition3d, 0) \
    X(vertex_format_add_normal, F_VertexFormatAddNormal, 0) \
    X(vertex_format_add_colour, F_VertexFormatAddColour, 0) \
    X(vertex_format_add_textcoord, F_VertexFormatAddTextcoord, 0) \
    X(vertex_format_add_custom, F_VertexFormatAddCustom, 2)

// The counts include the buffer id, so vertex_float4 has 5. They must agree with the n + 1 that
// WriteFloats expects.
#define VERTEX_FUNCTIONS(X) \
    X(vertex_create_buffer, F_VertexCreateBuffer, 0) \
    X(vertex_create_buffer_ext, F_VertexCreateBufferExt, 1) \
    X(vertex_delete_buffer, F_VertexDeleteBuffer, 1) \
    X(vertex_begin, F_VertexBegin, 2) \
    X(vertex_end, F_VertexEnd, 1) \
    X(vertex_position, F_VertexPosition, 3) \
    X(vertex_position_3d, F_VertexPosition3d, 4) \
    X(vertex_colour, F_VertexColour, 3) \
    X(vertex_argb, F_VertexArgb, 2) \
    X(vertex_texcoord, F_VertexTexcoord, 3) \
    X(vertex_normal, F_VertexNormal, 4) \
    X(vertex_float1, F_VertexFloat1, 2) \
    X(vertex_float2, F_VertexFloat2, 3) \
    X(vertex_float3, F_VertexFloat3, 4) \
    X(vertex_float4, F_VertexFloat4, 5) \
    X(vertex_ubyte4, F_VertexUbyte4, 5) \
    X(vertex_submit, F_VertexSubmit, 3) \
    X(vertex_freeze, F_VertexFreeze, 1)

// Turns a row into a table entry, with #name making the script name a text. All three lists go
// through it.
#define BUFFER_ENTRY(name, body, count) {#name, body, count},
}  // namespace

void InitBufferFunctions()
{
    // Expanding the list here keeps name, body and count in one row, so a new function needs a
    // body and a row but no change in this function.
    static const SFunctionEntry table[] = {BUFFER_FUNCTIONS(BUFFER_ENTRY)};
    Function_AddTable(table);
}

void InitVertexFormatFunctions()
{
    static const SFunctionEntry table[] = {VERTEX_FORMAT_FUNCTIONS(BUFFER_ENTRY)};
    Function_AddTable(table);
}

void InitVertexFunctions()
{
    static const SFunctionEntry table[] = {VERTEX_FUNCTIONS(BUFFER_ENTRY)};
    Function_AddTable(table);
}
