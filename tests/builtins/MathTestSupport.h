// Calls of the "Math.." group by name with mixed arguments.
#pragma once
#include <string>
#include <vector>

#include "BuiltinsTestSupport.h"
#include "core/Error/Code_Error.h"

namespace mathtest
{
// An argument: a real or a text. The value is made at each call, so a case
// table owns no engine memory (its cases are built even when none runs).
struct Arg
{
    Arg(double r) : real(r) {}
    Arg(int r) : real(r) {}
    Arg(const char* s) : text(s ? s : ""), isText(true), nullText(s == nullptr) {}
    SValue Make() const
    {
        return isText ? SValue_MakeString(nullText ? nullptr : text.c_str()) : SValue_MakeReal(real);
    }
    double real = 0;
    std::string text;
    bool isText = false;
    bool nullText = false;
};

// The result of a call; texts and reals both kept.
struct Result
{
    uint32_t kind = VALUE_REAL;
    double real = 0;
    std::string text;
};

inline Result CallArgs(const char* name, std::vector<Arg> args, CInstance* self = nullptr, CInstance* other = nullptr)
{
    int32_t id = builtinstest::IdOf(name);
    EXPECT_GE(id, 0) << name;
    Result out;
    if (id < 0)
        return out;
    std::vector<SValue> values;
    for (const Arg& a : args)
        values.push_back(a.Make());
    SValue result = SValue_MakeReal(0);
    Code_Function_Entry(id)->function(&result, self, other, static_cast<int32_t>(values.size()), values.data());
    out.kind = SValue_Kind(&result);
    out.real = SValue_AsReal(&result);
    out.text = SValue_AsText(&result);
    SValue_Free(&result);
    for (SValue& v : values)
        SValue_Free(&v);
    return out;
}

inline std::string LastError()
{
    return g_pErrorLast ? g_pErrorLast : "";
}

// The last report's message without the frame around it, and the report
// cleared; "" when there was none.
inline std::string TakeErrorMessage()
{
    std::string e = LastError();
    Code_Error_Reset();
    size_t start = e.find("\n\n\n");
    if (start == std::string::npos)
        return e;
    start += 3;
    size_t end = e.find("\n#", start);
    return e.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A registered table and a clean error state per test.
class GroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Code_Error_Reset();
        table = new builtinstest::RegisteredTable();
    }
    void TearDown() override
    {
        delete table;
        Code_Error_Reset();
    }
    builtinstest::RegisteredTable* table = nullptr;
    builtinstest::RecordingConsole console;
};
}  // namespace mathtest
