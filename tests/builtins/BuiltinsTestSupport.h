// Helpers of the built-in tests: the registered table, calls by name and a
// console that records what it is given.
#pragma once
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/Console/Console.h"
#include "core/Function/Code_Function.h"
#include "core/Value/SValue.h"
#include "script/Function/Function_Find.h"

namespace builtinstest
{
// Collects the debug console's text while it is installed.
class RecordingConsole : public tagIConsole
{
public:
    RecordingConsole() : m_Saved(DebugConsole) { DebugConsole = this; }
    ~RecordingConsole() override { DebugConsole = m_Saved; }
    RecordingConsole(const RecordingConsole&) = delete;
    RecordingConsole& operator=(const RecordingConsole&) = delete;

    void OutputV(const char* format, va_list args) override
    {
        if (!format)
            return;
        char buffer[4096];
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
        if (onText)
            onText(buffer);
    }

    std::string text;
    void (*onText)(const char*) = nullptr;

private:
    tagIConsole* m_Saved;
};

// The table registered as a run registers it; emptied again afterwards.
class RegisteredTable
{
public:
    explicit RegisteredTable(bool steam = false)
    {
        RecordingConsole quiet;
        InitTQLFunctions(steam);
    }
    ~RegisteredTable() { Code_Function_Free(); }
    RegisteredTable(const RegisteredTable&) = delete;
    RegisteredTable& operator=(const RegisteredTable&) = delete;
};

inline int32_t IdOf(const char* name)
{
    int32_t id = -1;
    Code_Function_Find(name, &id);
    return id;
}

// Calls a built-in by name with real arguments; the result is a real.
inline double Call(const char* name, CInstance* self, CInstance* other, std::initializer_list<double> reals)
{
    int32_t id = IdOf(name);
    EXPECT_GE(id, 0) << name;
    if (id < 0)
        return -12345;
    std::vector<SValue> args;
    for (double r : reals)
        args.push_back(SValue_MakeReal(r));
    SValue result = SValue_MakeReal(0);
    Code_Function_Entry(id)->function(&result, self, other, static_cast<int32_t>(args.size()), args.data());
    double r = SValue_AsReal(&result);
    SValue_Free(&result);
    return r;
}

// Calls a built-in by name with any values, which it frees; the caller
// frees the result.
inline SValue CallValues(const char* name, CInstance* self, std::vector<SValue> args)
{
    SValue result = SValue_MakeReal(0);
    int32_t id = IdOf(name);
    EXPECT_GE(id, 0) << name;
    if (id >= 0)
        Code_Function_Entry(id)->function(&result, self, nullptr, static_cast<int32_t>(args.size()), args.data());
    for (SValue& v : args)
        SValue_Free(&v);
    return result;
}
}  // namespace builtinstest
