// The records the debugger's replies carry: values, variable lists,
// instances, the data structures, the VM's debug state and the game-data
// blob, little-endian with nothing padded between fields.
#pragma once
#include <cstdint>
#include <vector>

#include "net/Networking/zdSocket.h"

class CCode;
class CInstance;
class CVariableList;
struct SArray;
struct SValue;

// A reply under construction in one growing buffer; sent with one write.
class CDebugReply
{
public:
    CDebugReply() = default;
    ~CDebugReply() { m_Bytes.Free(); }
    CDebugReply(const CDebugReply&) = delete;
    CDebugReply& operator=(const CDebugReply&) = delete;

    void U32(uint32_t v);
    void F32(float v);
    void F64(double v);
    void Bytes(const void* bytes, int32_t count) { m_Bytes.Append(bytes, count); }
    // A count written now and filled in later (Patch at the same offset).
    int32_t Placeholder();
    void Patch(int32_t offset, uint32_t v);
    int32_t Size() const { return m_Bytes.Size(); }
    const uint8_t* Data() const { return m_Bytes.Begin(); }
    void Send(zdSocket* connection) { connection->Write(m_Bytes.Begin(), m_Bytes.Size()); }

private:
    SNetBytes m_Bytes;
};

// Arrays that replies named, by handle; each holds a reference, so a handle
// never reaches a freed array. One table per debugger connection.
class CDebugArrayTable
{
public:
    CDebugArrayTable() = default;
    ~CDebugArrayTable() { Clear(); }
    CDebugArrayTable(const CDebugArrayTable&) = delete;
    CDebugArrayTable& operator=(const CDebugArrayTable&) = delete;

    // The handle of the array (the same one while it is in the table).
    uint32_t Add(SArray* array);
    SArray* Find(uint32_t handle) const;  // null when not in the table
    void Clear();
    int32_t Count() const { return static_cast<int32_t>(m_Arrays.size()); }

private:
    std::vector<SArray*> m_Arrays;  // handle = index + 1
};

// ---- primitives ----
// A u32 count with the NUL, the bytes and the NUL; null is the empty text.
void Debug_WriteString(CDebugReply* reply, const char* text);
// A u32 count, the bytes, zeros up to a multiple of 4.
void Debug_WriteBytes(CDebugReply* reply, const void* bytes, int32_t count);
// A request string at *at (a u32 count and the bytes) as a new memory-manager
// text the caller frees, ending at its first NUL or its count. Null when the
// string runs past end; *at moves past it.
char* Debug_ReadString(const uint8_t* data, int32_t end, int32_t* at);

// ---- values and VM state ----
void VM_BufferWriteValue(const SValue* value, CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteVariableList(CDebugReply* reply, const CVariableList* list, CDebugArrayTable* arrays);
void VM_WriteInstance(CDebugReply* reply, CInstance* instance, CDebugArrayTable* arrays);
void VM_WriteDSLists(CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteDSStacks(CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteDSMaps(CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteDSQueues(CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteDSPriorities(CDebugReply* reply, CDebugArrayTable* arrays);
void VM_WriteDSGrids(CDebugReply* reply, CDebugArrayTable* arrays);
// The stopped frame (or 0xFFFFFFFF), the globals, the console text and the
// six structure sections.
void VM_WriteDebugState(CDebugReply* reply, CDebugArrayTable* arrays);
// The indexed code object with this bytecode; -1 when none has it.
int32_t Debug_CodeIdOf(const void* bytecode);
// The indexed code object with this id; null when none.
CCode* Debug_FindCode(int32_t id);

// ---- the game-data blob ----
void Debug_WriteCode(CDebugReply* reply);
void Debug_WriteObjects(CDebugReply* reply);
void Debug_WriteScripts(CDebugReply* reply);
void Debug_WriteNames(CDebugReply* reply);
// The header, the version and the four sections, sent whole.
void Debug_SendGameData(zdSocket* connection, CDebugReply* reply);
