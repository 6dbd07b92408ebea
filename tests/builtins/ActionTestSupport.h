// Calls of the action built-ins on an instance, with mixed arguments.
#pragma once
#include <vector>

#include "MathTestSupport.h"

namespace actiontest
{
using mathtest::Arg;
using mathtest::Result;

inline Result Act(const char* name, CInstance* self, std::vector<Arg> args, CInstance* other = nullptr)
{
    return mathtest::CallArgs(name, std::move(args), self, other);
}

inline double ActReal(const char* name, CInstance* self, std::vector<Arg> args)
{
    return Act(name, self, std::move(args)).real;
}
}  // namespace actiontest
