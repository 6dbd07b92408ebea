// Small helpers of the script tests: a byte builder for chunk bodies read
// through a game-data view, and a fixture that resets the engine state the
// script engine shares with the rest.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error/Code_Error.h"
#include "core/GameData/GameData_View.h"
#include "core/Value/SValue.h"
#include "core/Variable/Code_Variable.h"
#include "platform/dialogs/Dialogs.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/Script/Script_Main.h"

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

// A value as the tests' tables write it: texts quoted, arrays as "array",
// reals with the given significant digits.
inline std::string Show(const SValue& v, int digits = 15)
{
    if (SValue_IsString(&v))
        return std::string("\"") + SValue_AsText(&v) + "\"";
    if (SValue_IsArray(&v))
        return "array";
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, v.real);
    return text;
}

// The arguments shown and joined with commas, so their order shows.
inline std::string ShowJoined(int32_t argc, const SValue* args, int digits = 15)
{
    std::string joined;
    for (int32_t i = 0; i < argc; ++i)
        joined += (i ? "," : "") + Show(args[i], digits);
    return joined;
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

// Scripts from source texts, indexed by position, loaded and prepared as
// the game data's script chunk would be.
class ScriptSource
{
public:
    void Load(const std::vector<std::pair<std::string, std::string>>& scripts)
    {
        std::vector<uint32_t> at;
        for (const auto& s : scripts)
        {
            uint32_t name = m_Bytes.Text(s.first);
            uint32_t text = m_Bytes.Text(s.second);
            at.push_back(m_Bytes.U32(name));
            m_Bytes.U32(text);
        }
        uint32_t body = m_Bytes.U32(static_cast<uint32_t>(scripts.size()));
        for (uint32_t a : at)
            m_Bytes.U32(a);
        m_View = CGameDataView(m_Bytes.Bytes().data(), m_Bytes.Bytes().size());
        ASSERT_TRUE(Script_Load(m_View, body, m_Bytes.Size() - body));
        ASSERT_TRUE(Script_Prepare());
    }

private:
    ByteBuilder m_Bytes;
    CGameDataView m_View;
};

// argument0 .. argument15 as built-in variables reading their slots, for
// tests that run without the built-in library.
template <int N>
bool GetArgumentN(CInstance*, int32_t, SValue* value)
{
    SValue_Assign(value, &g_Arguments[N]);
    return true;
}
template <int... N>
void AddArgumentVariables(std::integer_sequence<int, N...>)
{
    ((Variable_BuiltIn_Find(("argument" + std::to_string(N)).c_str()) < 0
          ? Variable_BuiltIn_Add(("argument" + std::to_string(N)).c_str(), GetArgumentN<N>, nullptr)
          : void()),
     ...);
}
inline void AddArgumentVariables()
{
    AddArgumentVariables(std::make_integer_sequence<int, CODE_ARGUMENT_COUNT>{});
}

// A built-in (n, value) that writes argument slot n, as a built-in may.
inline void F_SetArgument(SValue* result, CInstance*, CInstance*, int32_t argc, SValue* args)
{
    if (argc == 2)
    {
        int32_t slot = static_cast<int32_t>(args[0].real);
        Code_ArgumentWritten(slot);
        SValue_Assign(&g_Arguments[slot], &args[1]);
    }
    SValue_SetReal(result, 0);
}
// The message boxes shown while it lives, each as its caption and text,
// answered instead of opened.
class BoxCatcher
{
public:
    BoxCatcher() : m_Old(Dialog_SetResponder(&m_Responder)) {}
    ~BoxCatcher() { Dialog_SetResponder(m_Old); }
    BoxCatcher(const BoxCatcher&) = delete;
    BoxCatcher& operator=(const BoxCatcher&) = delete;
    std::vector<std::string> Shown() const
    {
        std::vector<std::string> shown;
        for (const SDialogRequest& r : m_Responder.Requests())
            shown.push_back(r.caption + r.text);
        return shown;
    }
    void Clear() { m_Responder.Reset(); }

private:
    CScriptedResponder m_Responder;
    IDialogResponder* m_Old;
};

}  // namespace scripttest
