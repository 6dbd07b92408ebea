#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "SandboxFixture.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{
class LoadSave : public SandboxFixture
{
protected:
    std::string Read(const char* path) { return LoadSave_MapReadPath(path); }
    std::string Write(const char* path) { return LoadSave_MapWritePath(path); }
};

TEST_F(LoadSave, RelativePathsMapIntoBothPlaces)
{
    EXPECT_EQ(Read("Obwody\\a.ohl"), m_Program + "Obwody/a.ohl");
    EXPECT_EQ(Write("Obwody\\a.ohl"), m_Save + "Obwody/a.ohl");
    EXPECT_EQ(Write("Obwody/./b/../a.ohl"), m_Save + "Obwody/a.ohl");
    EXPECT_EQ(Write("Obwody//a.ohl"), m_Save + "Obwody/a.ohl");
}

TEST_F(LoadSave, PathsUnderTheWorkingDirectoryMapFromAnyCurrentFolder)
{
    std::filesystem::create_directories(Root() + "/elsewhere");
    testsupport::ScopedChdir away(Root() + "/elsewhere");
    std::string name = m_Program + "Obwody\\a.ohl";
    EXPECT_EQ(Read(name.c_str()), m_Program + "Obwody/a.ohl");
    EXPECT_EQ(Write(name.c_str()), m_Save + "Obwody/a.ohl");
    // Relative names now lie under the current folder, which maps too.
    EXPECT_EQ(Write("x.txt"), m_Save + "x.txt");
}

TEST_F(LoadSave, SaveAreaPathMapsToItselfForWritingOnly)
{
    std::string inSave = m_Save + "s.dat";
    EXPECT_EQ(Write(inSave.c_str()), inSave);
    EXPECT_EQ(Read(inSave.c_str()), "");
}

// Every attempt to leave the two places stays inside or is refused.
TEST_F(LoadSave, EscapeAttempts)
{
    std::filesystem::create_directories(m_Save + "sub");
    std::filesystem::create_directories(Root() + "/outside");
    std::filesystem::create_symlink(Root() + "/outside", m_Save + "link");
    std::filesystem::create_symlink(Root() + "/outside", m_Program + "link");
    std::filesystem::create_symlink(Root() + "/outside/ghost", m_Save + "dangling");

    struct Case
    {
        std::string path;
        std::string read;   // "" = refused
        std::string write;
    };
    const std::vector<Case> cases = {
        {"../x", "", ""},
        {"..\\x", "", ""},
        {"a/../../x", "", ""},
        {"a\\..\\..\\..\\..\\x", "", ""},
        {"/etc/passwd", "", ""},
        {"\\etc\\passwd", "", ""},
        {Root() + "/outside/x", "", ""},
        {m_Program + "../outside/x", "", ""},
        {m_Save + "../../outside/x", "", ""},
        {"link/x", "", ""},
        {"link", "", ""},
        {"dangling", m_Program + "dangling", ""},
        {"sub/../x", m_Program + "x", m_Save + "x"},
        {"./../game/x", m_Program + "x", m_Save + "x"},
        {"", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Read(c.path.c_str()), c.read) << "read " << c.path;
        EXPECT_EQ(Write(c.path.c_str()), c.write) << "write " << c.path;
    }

    EXPECT_FALSE(LoadSave_WriteSaveFile("link/planted", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("dangling", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("../planted", "x", 1));
    EXPECT_FALSE(FileExists(Root() + "/outside/planted"));
    EXPECT_FALSE(FileExists(Root() + "/outside/ghost"));
    EXPECT_FALSE(FileExists(Root() + "/planted"));
}

TEST_F(LoadSave, NullPathMapsToNothing)
{
    char out[16] = "junk";
    EXPECT_FALSE(LoadSave_MapReadPath(out, sizeof out, nullptr));
    EXPECT_STREQ(out, "");
}

TEST_F(LoadSave, LongMappedPathIsAnErrorNotAnOverflow)
{
    std::string longName(3000, 'a');
    char out[LOADSAVE_PATH_SIZE];
    EXPECT_FALSE(LoadSave_MapWritePath(out, sizeof out, longName.c_str()));
    EXPECT_STREQ(out, "");
    char small[8];
    EXPECT_FALSE(LoadSave_MapReadPath(small, sizeof small, "x.txt"));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(LoadSave_WriteSaveFile(longName.c_str(), "x", 1) && FileExists(m_Save + longName));
}

TEST_F(LoadSave, DialogPicksEscapeTheMappingExactly)
{
    std::string picked = Root() + "/docs/plan.ohl";
    LoadSave_AddSaveDialogPick(picked.c_str());
    EXPECT_EQ(Write(picked.c_str()), picked);
    EXPECT_EQ(Read(picked.c_str()), "");  // not picked in an open dialog
    std::string otherCase = Root() + "/docs/PLAN.ohl";
    EXPECT_EQ(Write(otherCase.c_str()), "");
    LoadSave_AddOpenDialogPick(picked.c_str());
    EXPECT_EQ(Read(picked.c_str()), picked);
}

TEST_F(LoadSave, WriteCreatesFoldersInTheSaveAreaAndReadsPreferIt)
{
    ASSERT_TRUE(LoadSave_WriteSaveFile("Obwody\\a.ohl", "abc", 3));
    EXPECT_EQ(ReadFile(m_Save + "Obwody/a.ohl"), "abc");
    EXPECT_FALSE(FileExists(m_Program + "Obwody"));
    EXPECT_TRUE(LoadSave_SaveFileExists("Obwody/a.ohl"));
    EXPECT_FALSE(LoadSave_BundleFileExists("Obwody/a.ohl"));
    EXPECT_FALSE(LoadSave_SaveFileExists("Obwody"));  // a folder is not a file

    WriteFile(m_Program + "data.txt", "bundle");
    int32_t size = -1;
    void* block = LoadSave_ReadBundleFile("data.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string(static_cast<char*>(block), size), "bundle");
    MEM_FREE(block);
    EXPECT_EQ(LoadSave_ReadSaveFile("data.txt", &size), nullptr);

    WriteFile(m_Program + "empty.txt", "");
    block = LoadSave_ReadBundleFile("empty.txt", &size);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    MEM_FREE(block);
}

TEST_F(LoadSave, NoSaveAreaMeansNoWrites)
{
    LoadSave_SetSaveDirectory(nullptr);
    if (!LoadSave_SaveDirectory().empty())
        GTEST_SKIP() << "the runner knows a save area in this process";
    EXPECT_EQ(Write("x.txt"), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile("x.txt", "x", 1));
}

TEST_F(LoadSave, CreateDirectoryTreeRules)
{
    std::string deep = Root() + "/t/a/b/c/";
    std::vector<char> text(deep.begin(), deep.end());
    text.push_back('\0');
    EXPECT_TRUE(Support_CreateDirectoryTree(text.data()));
    EXPECT_EQ(std::string(text.data()), Root() + "/t/a/b/c");  // trailing separator cut
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/t/a/b/c"));

    char root[] = "/";
    EXPECT_TRUE(Support_CreateDirectoryTree(root));
    char empty[] = "";
    EXPECT_FALSE(Support_CreateDirectoryTree(empty));
    EXPECT_FALSE(Support_CreateDirectoryTree(nullptr));
    // A relative name whose first component is missing is not created.
    char relative[] = "missing/inner";
    EXPECT_FALSE(Support_CreateDirectoryTree(relative));
    EXPECT_FALSE(FileExists(m_Program + "missing"));

    File_CreatePathDirectory((Root() + "/u/v/file.txt").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/u/v"));
    EXPECT_FALSE(FileExists(Root() + "/u/v/file.txt"));
}

TEST_F(LoadSave, WriteFileReportsFailure)
{
    EXPECT_FALSE(_WriteFile((Root() + "/no/such/folder/x").c_str(), "x", 1));
    EXPECT_TRUE(_WriteFile((Root() + "/x").c_str(), "xyz", 3));
    EXPECT_EQ(ReadFile(Root() + "/x"), "xyz");
}

TEST_F(LoadSave, AskGameFileUsesTheInstalledDialog)
{
    EXPECT_EQ(LoadSave_AskGameFile(), nullptr);
    LoadSave_SetOpenFileDialogHook([](void*, const char*, char* out, size_t size) {
        snprintf(out, size, "/games/data.win");
        return true;
    });
    char* chosen = LoadSave_AskGameFile();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "/games/data.win");
    MEM_FREE(chosen);
    LoadSave_SetOpenFileDialogHook(nullptr);
}
}  // namespace
