// What another process or account leaves where the real program looks at
// start-up never holds or floods the start: the shared window-flags block's
// name made or locked by someone else, and a FIFO, a device or a huge file
// named font.png in the working folder or data.win beside the program. Each
// run is of a copy of tessary in a folder of the case's own, so its block's
// name is the case's own too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
struct SCopy
{
    TempDir dir;
    std::string program;  // canonical, as the program reads its own path
    std::string game;
};

void MakeCopy(SCopy& copy)
{
    std::filesystem::create_directory(copy.dir / "bin");
    copy.program = std::filesystem::canonical(copy.dir.Path()).string() + "/bin/tessary";
    std::filesystem::copy_file(BuiltProgram("tessary"), copy.program);
    SSourceGame game;
    game.name = "strange_files";
    game.step = "game_end();";
    copy.game = copy.dir / "game.win";
    WriteSourceGame(copy.game, game);
}

// Started with a bound on its address space (not in a sanitizer build, whose
// shadow memory needs more), so a read without end fails instead of taking
// the machine's memory.
RunResult RunCopy(const SCopy& copy)
{
    std::vector<std::string> argv = {copy.program, "-game", copy.game, "-noaudio"};
#if !defined(__SANITIZE_ADDRESS__)
    argv.insert(argv.begin(), {"/bin/sh", "-c", "ulimit -v 4000000 && exec \"$0\" \"$@\""});
#endif
    return RunProgram(argv, copy.dir.Path(), {"XDG_DATA_HOME=" + copy.dir.Path()}, 60);
}

// The name the program gives its block: the user and a hash of its path.
std::string SharedName(const std::string& program)
{
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : program)
        h = (h ^ c) * 1099511628211ull;
    char name[96];
    std::snprintf(name, sizeof name, "/dev/shm/tessary-%u-%016llx", static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(h));
    return name;
}

struct SNameCase
{
    const char* name;
    mode_t mode;
    bool otherAccount;  // owned by another account (needs root to make)
    bool locked;        // held alone by the test meanwhile
};

const SNameCase kNameCases[] = {
    {"ours_locked_by_another_process", 0600, false, true},
    {"open_to_every_account", 0666, false, false},
    {"another_accounts_and_locked", 0600, true, true},
};

class SharedBlockName : public ::testing::TestWithParam<SNameCase>
{
};

TEST_P(SharedBlockName, StartsAtOnceAndLeavesTheNameAlone)
{
    const SNameCase& c = GetParam();
    if (c.otherAccount && geteuid() != 0)
        GTEST_SKIP() << "only root can make a file another account owns";
    SCopy copy;
    MakeCopy(copy);
    const std::string name = SharedName(copy.program);
    int fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(fchmod(fd, c.mode), 0);
    if (c.otherAccount)
        ASSERT_EQ(fchown(fd, 65534, 65534), 0);
    if (c.locked)
        ASSERT_EQ(flock(fd, LOCK_EX), 0);
    RunResult r = RunCopy(copy);
    struct stat st = {};
    fstat(fd, &st);
    close(fd);
    unlink(name.c_str());
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(st.st_size, 0) << "the program took a block it does not own alone";
}

INSTANTIATE_TEST_SUITE_P(Cases, SharedBlockName, ::testing::ValuesIn(kNameCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SFileCase
{
    const char* name;
    bool besideProgram;  // data.win beside the program, else font.png in the working folder
    void (*make)(const std::string& path);
};

const SFileCase kFileCases[] = {
    {"font_fifo", false, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"font_link_to_dev_zero", false, [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
    // Sparse: 3 GB long, nothing on disk.
    {"font_of_3_gb", false,
     [](const std::string& p) {
         WriteFile(p, "");
         ASSERT_EQ(truncate(p.c_str(), 3ll << 30), 0);
     }},
    {"data_fifo", true, [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
    {"data_link_to_dev_zero", true, [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }},
};

class StartupFiles : public ::testing::TestWithParam<SFileCase>
{
};

TEST_P(StartupFiles, AreLeftUnreadAndTheGameRuns)
{
    const SFileCase& c = GetParam();
    SCopy copy;
    MakeCopy(copy);
    c.make(c.besideProgram ? copy.dir / "bin/data.win" : copy.dir / "font.png");
    RunResult r = RunCopy(copy);
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Cases, StartupFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
