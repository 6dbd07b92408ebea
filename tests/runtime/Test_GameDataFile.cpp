// Reading the game file and checking its header before anything is made
// from it: the file's frame before its body, the game name that becomes
// the save folder, the screen size, and a quit that ends a slow load.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "GameDataWriter.h"
#include "TestSupport.h"
#include "platform/sdl/SDLWindow.h"
#include "runtime/GameData/GameData.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "runtime/Run/Run_Paths.h"

using namespace testsupport;

namespace
{
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A sparse file of the given size that starts with these bytes.
void WriteSparse(const std::string& path, const std::string& head, off_t size)
{
    WriteFile(path, head);
    ASSERT_EQ(truncate(path.c_str(), size), 0);
}

class GameDataFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameData_Reset();
        Runner_ResetCommandLineState();
        Runner_ForgetPaths();
    }
    void TearDown() override
    {
        PlatformEvents_ForgetPostedQuit();
        GameData_Reset();
        Runner_ForgetPaths();
    }
    bool Header(const std::vector<uint8_t>& bytes)
    {
        ::testing::internal::CaptureStdout();
        LoadGameHeader(bytes.data(), bytes.size());
        ::testing::internal::GetCapturedStdout();
        return !GameData_LoadFailed();
    }
    TempDir dir;
};

// Only a regular file whose frame holds is read; the size field is checked
// against the file's size before its body is read.
TEST_F(GameDataFile, FileIsCheckedBeforeItsBodyIsRead)
{
    std::vector<uint8_t> good = gamedata::WriteContainer(gamedata::Game());
    WriteBytes(dir / "good.win", good);
    ASSERT_EQ(mkfifo((dir / "fifo.win").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder.win");
    WriteFile(dir / "short.win", "FORM");
    WriteSparse(dir / "zeros.win", "", 3ll << 30);
    WriteSparse(dir / "bigform.win", std::string("FORM\x10\0\0\0", 8), 3ll << 30);

    struct Case
    {
        const char* file;
        const char* reason;  // "" when the file is read
    } cases[] = {
        {"good.win", ""},
        {"missing.win", "cannot be opened"},
        {"fifo.win", "not a regular file"},
        {"folder.win", "not a regular file"},
        {"short.win", "holds 4 bytes, too few for a container"},
        {"zeros.win", "does not start with \"FORM\""},
        {"bigform.win", "the size field says 16 bytes follow it, but 3221225464 do"},
    };
    alarm(20);  // a blocking open would hang here
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = {1, 2, 3};
        std::string why;
        bool ok = GameData_ReadContainerFile(dir / c.file, bytes, &why);
        EXPECT_EQ(ok, c.reason[0] == '\0') << c.file << ": " << why;
        if (ok)
            EXPECT_EQ(bytes, good) << c.file;
        else
        {
            EXPECT_NE(why.find(c.reason), std::string::npos) << c.file << ": " << why;
            EXPECT_TRUE(bytes.empty()) << c.file;
        }
    }
    alarm(0);
}

// The game name is the save folder's name: one folder below the data home.
TEST_F(GameDataFile, GameNameMustNameOneFolder)
{
    setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
    struct Case
    {
        std::string name;
        const char* reason;  // "" when accepted
    } cases[] = {
        {"Ohmling", ""},
        {"Gra \xc5\xbc" "aba 2.0", ""},
        {"..a", ""},
        {"../..", "holds a folder separator"},
        {"a/../../../.ssh", "holds a folder separator"},
        {"/", "holds a folder separator"},
        {"a\\b", "holds a folder separator"},
        {"", "is empty"},
        {".", "is a folder reference"},
        {"..", "is a folder reference"},
        {"a\nb", "holds a control byte"},
        {"a\x7f", "holds a control byte"},
        {std::string(256, 'n'), "is longer than 255 bytes"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name.substr(0, 40));
        gamedata::Game g;
        g.general.gameName = c.name;
        GameData_Reset();
        Runner_ForgetPaths();
        bool ok = Header(gamedata::WriteContainer(g));
        EXPECT_EQ(ok, c.reason[0] == '\0') << GameData_LastError();
        if (ok)
        {
            ASSERT_NE(GetSaveDirectory(), nullptr);
            EXPECT_EQ(std::string(GetSaveDirectory()), dir.Path() + "/" + c.name + "/");
            continue;
        }
        EXPECT_NE(GameData_LastError().find(c.reason), std::string::npos) << GameData_LastError();
        EXPECT_NE(GameData_LastError().find("cannot name the save folder"), std::string::npos);
        EXPECT_EQ(GetSaveDirectory(), nullptr);
    }
}

TEST_F(GameDataFile, ScreenSizeMustBeUsable)
{
    struct Case
    {
        int32_t width, height;
        bool ok;
    } cases[] = {{640, 480, true},   {1, 1, true},      {16384, 16384, true}, {0, 480, false},
                 {640, 0, false},    {-1402128458, 480, false}, {640, -1, false},  {16385, 480, false},
                 {640, 2000000000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        gamedata::Game g;
        g.general.width = c.width;
        g.general.height = c.height;
        GameData_Reset();
        EXPECT_EQ(Header(gamedata::WriteContainer(g)), c.ok) << GameData_LastError();
        if (!c.ok)
            EXPECT_NE(GameData_LastError().find("the game screen size " + std::to_string(c.width) + "x" +
                                                std::to_string(c.height) + " is not usable"),
                      std::string::npos)
                << GameData_LastError();
    }
}

// Ctrl+C and TERM are taken from the start, and a load in progress stops
// at them instead of running on until the frame loop.
TEST_F(GameDataFile, QuitStopsTheLoad)
{
    std::vector<uint8_t> good = gamedata::WriteContainer(gamedata::Game());
    WriteBytes(dir / "good.win", good);
    PlatformSignals_InstallQuit();
    std::raise(SIGTERM);
    std::vector<uint8_t> bytes;
    std::string why;
    EXPECT_FALSE(GameData_ReadContainerFile(dir / "good.win", bytes, &why));
    EXPECT_NE(why.find("stopped by a quit request"), std::string::npos) << why;
    EXPECT_FALSE(PlatformEvents_Pump());  // the pump takes the quit

    ASSERT_TRUE(GameData_ReadContainerFile(dir / "good.win", bytes, &why)) << why;
    ASSERT_TRUE(Header(good)) << GameData_LastError();
    PlatformEvents_PostQuit();  // the window was closed
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadGameData());
    std::string log = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(GameData_LastError().find("stopped by a quit request"), std::string::npos) << GameData_LastError();
    EXPECT_EQ(log.find("Process Chunk"), std::string::npos) << log;
}
}  // namespace
