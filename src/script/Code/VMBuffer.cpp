/*
 * Holds a block of bytecode and, in the write buffer, grows it while words are appended. The Emit
 * methods go through Reserve and advance m_pWrite; during writing m_Size is the capacity, and
 * Finish turns it into the byte count.
 */
#include <cstdarg>
#include <cstring>

#include "core/Memory/MemoryManager.h"
#include "script/Code/CCode.h"
#include "script/VM/VM.h"

VMBuffer::VMBuffer(const uint8_t* data, int32_t size, bool owned)
    : m_Size(size), m_pData(const_cast<uint8_t*>(data)), m_Owned(owned)
{
}

VMBuffer::~VMBuffer()
{
    VM_ClearBreakpoints(this);
    VM_FreeDecoded(this);
    if (m_Owned)
        MEM_FREE(m_pData);
    // Frees the pointer table only, not the strings it points to.
    if (m_TextsOwned)
        MEM_FREE(m_ppTexts);
}

VMWriteBuffer::VMWriteBuffer(int32_t initialCapacity)
{
    // Reserve grows by doubling, which would never end from a capacity of 0.
    if (initialCapacity < 4)
        initialCapacity = 4;
    m_pData = static_cast<uint8_t*>(MEM_ALLOC(static_cast<size_t>(initialCapacity)));
    m_Size = initialCapacity;
    m_Owned = true;
    m_pWrite = m_pData;
}

void VMWriteBuffer::Reserve(int32_t bytes)
{
    // Kept as an offset because MEM_REALLOC may move the block. With capacity 16, 12 bytes used
    // and 8 wanted, the capacity becomes 32.
    int32_t used = Written();
    if (m_Size - used >= bytes)
        return;
    int32_t capacity = m_Size;
    while (capacity - used < bytes)
        capacity *= 2;
    m_pData = static_cast<uint8_t*>(MEM_REALLOC(m_pData, static_cast<size_t>(capacity)));
    m_Size = capacity;
    m_pWrite = m_pData + used;
}

void VMWriteBuffer::EmitInt(int32_t value)
{
    Reserve(4);
    std::memcpy(m_pWrite, &value, 4);
    m_pWrite += 4;
}

void VMWriteBuffer::Emit(int32_t count, ...)
{
    Reserve(count * 4);
    va_list args;
    va_start(args, count);
    for (int32_t i = 0; i < count; ++i)
        EmitInt(va_arg(args, int32_t));
    va_end(args);
}

void VMWriteBuffer::EmitInt64(int64_t value)
{
    // The low half is written first.
    uint64_t bits = static_cast<uint64_t>(value);
    EmitInt(static_cast<int32_t>(static_cast<uint32_t>(bits)));
    EmitInt(static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)));
}

void VMWriteBuffer::EmitDouble(double value)
{
    int64_t bits;
    std::memcpy(&bits, &value, 8);
    EmitInt64(bits);
}

void VMWriteBuffer::EmitBool(bool value)
{
    EmitInt(value ? 1 : 0);
}

void VMWriteBuffer::Finish()
{
    m_Size = Written();
    m_pWrite = nullptr;
}
