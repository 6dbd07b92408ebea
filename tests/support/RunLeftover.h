// A table test of run state: each row leaves something as a run would, and
// State_ResetAll must give it back as a new process starts.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport
{
struct SRunLeftover
{
    const char* what;
    void (*leave)();    // as a run would leave it
    bool (*isFresh)();  // as a new process starts
};

// The row's name for GoogleTest: the letters and digits of what it leaves.
inline std::string RunLeftoverName(const ::testing::TestParamInfo<SRunLeftover>& info)
{
    std::string name;
    for (const char* c = info.param.what; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}
}  // namespace testsupport
