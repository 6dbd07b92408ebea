// The context the sound systems share holds more than OpenAL Soft's default
// of 256 sources: the legacy device takes four for every loaded sound.
#include <gtest/gtest.h>

#include <vector>

#include "platform/openal/OpenAL.h"

TEST(OpenALContext, HoldsAThousandSources)
{
    IOpenAL& al = OpenAL();
    ASSERT_TRUE(al.AlutInit());
    std::vector<uint32_t> sources(1000, 0);
    al.GetError();
    al.GenSources(static_cast<int32_t>(sources.size()), sources.data());
    EXPECT_EQ(al.GetError(), 0);
    al.DeleteSources(static_cast<int32_t>(sources.size()), sources.data());
    al.AlutExit();
}
