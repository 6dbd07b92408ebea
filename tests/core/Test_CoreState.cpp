// What one run leaves in the core is gone when the next run starts: the
// runner's run reset and the tests' per-test reset are the same one call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cctype>
#include <cstring>
#include <string>

#include "core/Buffer/IBuffer.h"
#include "core/DataStructures/CDS_Stack.h"
#include "core/DataStructures/DS_Common.h"
#include "core/DataStructures/DS_Tables.h"
#include "core/Error/Code_Error.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Http/Http.h"
#include "core/Memory/MemoryManager.h"
#include "core/Operator/MathEpsilon.h"
#include "core/Process/Process_Quit.h"
#include "core/Random/Random.h"
#include "core/State/State.h"
#include "core/Variable/Code_Variable.h"
#include "RunLeftover.h"

using namespace testsupport;

namespace
{
// Reseeds the generator, so whatever sequence was running is lost. Callers must take what they
// need from the old sequence first.
uint32_t FirstDrawAfterSeed0()
{
    Random_Seed(0);
    return Random_Next();
}

// Each row pairs a step that dirties one piece of core state with a check that this piece is back
// at its starting value. The starting values are written out in the checks, so changing a default
// in the core means changing it here too.
const SRunLeftover kLeftovers[] = {
    {"a container", [] { DS_StackTable.Add(new CDS_Stack()); },
     [] { return DS_StackTable.Count() == 0; }},
    {"the container precision", [] { DS_SetPrecision(0.5); }, [] { return DS_GetPrecision() == 1e-08; }},
    {"a buffer", [] { Buffer_Create(16, eBuffer_Fixed, 1); }, [] { return g_Buffers.length == 0; }},
    {"an error report",
     [] {
         g_ErrorOccurred = true;
         g_ErrorAborting = true;
         g_pErrorLast = MEM_STRDUP("boom");
     },
     [] { return !g_ErrorOccurred && !g_ErrorAborting && g_pErrorLast == nullptr; }},
    {"the comparison epsilon", [] { Math_Epsilon = 0.25; }, [] { return Math_Epsilon == 0.00001; }},
    {"the random sequence",
     [] {
         Random_Seed(1234);
         Random_Next();
     },
     [] {
         // Both reads must come before FirstDrawAfterSeed0, which reseeds. The seed alone would
         // not show a sequence that has already advanced, so the next draw is compared as well.
         uint32_t seed = Random_GetSeed();
         uint32_t next = Random_Next();
         return seed == 0 && next == FirstDrawAfterSeed0();
     }},
    {"a global variable",
     [] {
         SValue v = SValue_MakeReal(7);
         Variable_SetGlobal(Code_Variable_Add("core_state_left"), -1, &v);
     },
     [] { return Variable_GlobalList() == nullptr; }},
    {"the working directory", [] { LoadSave_SetWorkingDirectory("/somewhere/else/"); },
     [] { return LoadSave_GetWorkingDirectory()[0] == '\0'; }},
    {"the request ids", [] { Http_TakeId(); }, [] { return Http_NextId() == 0; }},
    {"a quit", [] { Process_SetQuitTaken(); }, [] { return !Process_QuitRequested(); }},
};

class CoreRunState : public ::testing::TestWithParam<SRunLeftover>
{
};

TEST_P(CoreRunState, ANewRunStartsWithout)
{
    const SRunLeftover& leftover = GetParam();
    leftover.leave();
    // Guards against a row that proves nothing: if the step had changed no state, the check after
    // the reset would pass even with a reset that does nothing.
    ASSERT_FALSE(leftover.isFresh()) << "the fixture left nothing";
    State_ResetAll();
    EXPECT_TRUE(leftover.isFresh()) << leftover.what << " outlived the run";
}

// Every row becomes a test of its own, so one leftover that survives does not hide the others.
INSTANTIATE_TEST_SUITE_P(Core, CoreRunState, ::testing::ValuesIn(kLeftovers),
                         RunLeftoverName);

// The temporary folder of a run that ended without its shutdown is removed,
// not forgotten on the disk.
TEST(CoreRunStateTemp, TheLastRunsTemporaryFolderIsDeleted)
{
    ASSERT_TRUE(File_CreateRunTempFolder());
    char* folder = Support_GetTempDirectory();
    ASSERT_NE(folder, nullptr);
    // The path is copied because the block is released before the reset, while stat still needs
    // the name afterwards.
    std::string path = folder;
    MEM_FREE(folder);

    State_ResetAll();

    struct stat st;
    // A nonzero result means the path can no longer be looked up. The disk and the core's own
    // record of the folder are checked separately, since either could be left behind.
    EXPECT_NE(stat(path.c_str(), &st), 0) << path << " is still there";
    EXPECT_EQ(Support_GetTempDirectory(), nullptr);
}
}  // namespace
