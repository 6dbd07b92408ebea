// Game-save records in tests: a grow buffer to write into, and fixed buffers
// holding what was written (or a cut of it) to read back.
#pragma once
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Buffer/IBuffer.h"

inline std::unique_ptr<Buffer_Standard> SaveBuffer_FromBytes(const std::vector<uint8_t>& bytes)
{
    auto b = std::make_unique<Buffer_Standard>();
    b->InitAlloc(static_cast<int>(bytes.size()), eBuffer_Fixed, 1);
    if (!bytes.empty())
        std::memcpy(b->m_pData, bytes.data(), bytes.size());
    return b;
}

struct SaveTape
{
    SaveTape() { buffer.InitAlloc(16, eBuffer_Grow, 1); }
    // The bytes before the write position.
    std::vector<uint8_t> Bytes() const { return {buffer.m_pData, buffer.m_pData + buffer.m_Position}; }
    // The first `keep` bytes written (all of them when keep is negative), to read from 0.
    std::unique_ptr<Buffer_Standard> Written(int64_t keep = -1) const
    {
        std::vector<uint8_t> bytes = Bytes();
        if (keep >= 0 && static_cast<size_t>(keep) < bytes.size())
            bytes.resize(static_cast<size_t>(keep));
        return SaveBuffer_FromBytes(bytes);
    }
    Buffer_Standard buffer;
};
