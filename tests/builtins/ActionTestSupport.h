// Calls of the action built-ins on an instance, with mixed arguments.
#pragma once
#include <string>
#include <vector>

#include "MathTestSupport.h"

namespace actiontest
{
using mathtest::Arg;
using mathtest::Result;

inline Result Act(const char* name, CInstance* self, std::vector<Arg> args, CInstance* other = nullptr)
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

inline double ActReal(const char* name, CInstance* self, std::vector<Arg> args)
{
    return Act(name, self, std::move(args)).real;
}
}  // namespace actiontest
