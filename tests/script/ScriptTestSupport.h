// Small helpers of the script tests: a byte builder for chunk bodies read
// through a game-data view, and a fixture that resets the engine state the
// script engine shares with the rest.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error/Code_Error.h"
#include "core/Value/SValue.h"
#include "runtime/Runner/Runner_CommandLine.h"
#include "script/Exec/Code_Execute.h"

namespace scripttest
{
// Little-endian words and zero-terminated texts, with offsets patched later.
class ByteBuilder
{
public:
    ByteBuilder() { U32(0); }  // offset 0 stands for "absent"
    uint32_t Size() const { return static_cast<uint32_t>(m_Bytes.size()); }
    uint32_t U32(uint32_t v)
    {
        uint32_t at = Size();
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return at;
    }
    void SetU32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    // A text with its length word before it, as the container stores them;
    // returns the offset of its first byte.
    uint32_t Text(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        uint32_t at = Size();
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        m_Bytes.push_back(0);
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return at;
    }
    std::vector<uint8_t>& Bytes() { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

inline std::string Text(const SValue& v)
{
    return SValue_AsText(&v);
}

// No dialogs, no leftover errors, the VM flag set.
class ScriptFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_SavedDialog = g_ShowErrorDialog;
        g_ShowErrorDialog = false;
        Code_SetExecuteThroughVM(true);
        Code_Error_Reset();
    }
    void TearDown() override
    {
        Code_Error_Reset();
        Code_SetExecuteThroughVM(true);
        g_ShowErrorDialog = m_SavedDialog;
    }

private:
    bool m_SavedDialog = true;
};
}  // namespace scripttest
