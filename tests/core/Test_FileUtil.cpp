/*
 * Exercises in-memory file reading, path and folder helpers, file search, command-line splitting
 * and program launching against real files on disk. Fixture-based tests write under m_Program or
 * m_Save and then open by name or mapped path, while the plain tests build their own temporary
 * folder. Strings that the C-style helpers allocate go through one small function that copies and
 * frees them. Two tests change process-wide state, the TMPDIR variable and g_CommandLine, and put
 * it back before they end, so later tests depend on that last step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SandboxFixture.h"
#include "TestSupport.h"
#include "core/File/Function_File.h"
#include "core/File/LoadSave.h"
#include "core/File/MemFile.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "runner/Runner/Runner_CommandLine.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{
// Takes ownership of the string: the text is copied before the free, so the result stays valid. A
// null becomes "<null>", which makes a comparison fail readably instead of crashing, and keeps
// null distinct from an empty string.
std::string Take(char* text)
{
    std::string s = text != nullptr ? text : "<null>";
    MEM_FREE(text);
    return s;
}

// Adds no members; it gives these tests their own suite name while each test still gets a fresh
// sandbox.
class MemFileTest : public SandboxFixture
{
};

TEST_F(MemFileTest, ByteOrderMarkSkippedForTextOnly)
{
    // Five bytes: a three-byte UTF-8 mark, then "hi". The last hex escape ends at 'h' because that
    // is not a hex digit.
    WriteFile(m_Program + "bom.txt", "\xEF\xBB\xBFhi");
    SMemFile* text = MemFile_Open("bom.txt", "rt");
    SMemFile* binary = MemFile_Open("bom.txt", "rb");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(MemFile_Tell(text), 3);
    EXPECT_EQ(MemFile_GetChar(text), 'h');
    EXPECT_EQ(MemFile_Tell(binary), 0);
    // Bytes come back unsigned, so 0xEF is 239 and not a negative char.
    EXPECT_EQ(MemFile_GetChar(binary), 0xEF);
    MemFile_Close(text);
    MemFile_Close(binary);
    EXPECT_EQ(MemFile_Open("missing.txt", "rt"), nullptr);
}

TEST_F(MemFileTest, ReadsFromTheSaveAreaToo)
{
    ASSERT_TRUE(LoadSave_WriteSaveFile("saved.txt", "s", 1));
    std::string mapped = LoadSave_MapWritePath("saved.txt");
    // The path passed here is already mapped, unlike the bare names in the other tests, so opening
    // has to accept both forms.
    SMemFile* f = MemFile_Open(mapped.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(MemFile_GetChar(f), 's');
    MemFile_Close(f);
}

TEST_F(MemFileTest, CursorOperations)
{
    // Offsets used below: a=0, b=1, CR=2, LF=3, c=4, d=5, end=6.
    WriteFile(m_Program + "f.bin", "ab\r\ncd");
    SMemFile* f = MemFile_Open("f.bin", "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(MemFile_Eoln(f));
    // Seek returns the position held before the move, unlike fseek. From 0 to 2 it returns 0, and
    // the later relative step from 2 to 3 returns 2.
    EXPECT_EQ(MemFile_Seek(f, 2, 0), 0);
    EXPECT_TRUE(MemFile_Eoln(f));
    EXPECT_EQ(MemFile_Seek(f, 1, 1), 2);
    EXPECT_EQ(MemFile_Tell(f), 3);
    EXPECT_EQ(MemFile_Seek(f, 0, 2), 3);
    EXPECT_EQ(MemFile_Tell(f), 6);
    EXPECT_TRUE(MemFile_Eof(f));
    EXPECT_EQ(MemFile_Seek(f, 5, 7), 6);  // unknown origin: no change
    EXPECT_EQ(MemFile_Tell(f), 6);
    // Reading at the end yields 0xFF and still advances the cursor, here from 6 to 7. A real 0xFF
    // byte looks the same, so callers need Eof to tell them apart.
    EXPECT_EQ(MemFile_GetChar(f), 0xFF);
    EXPECT_EQ(MemFile_Tell(f), 7);
    EXPECT_TRUE(MemFile_Eof(f));
    EXPECT_TRUE(MemFile_Eoln(f));

    MemFile_Seek(f, 4, 0);
    // Zero-filled so that the two bytes read are followed by a terminator for the string
    // comparison.
    char buffer[8] = {};
    EXPECT_EQ(MemFile_Read(buffer, 1, 8, f), 2u);  // cut to what is left
    EXPECT_STREQ(buffer, "cd");
    EXPECT_EQ(MemFile_Read(buffer, 1, 8, f), 0u);
    // A seek is not clamped: the cursor really goes to -5, and the reads have to cope with it.
    MemFile_Seek(f, -5, 0);
    EXPECT_EQ(MemFile_Read(buffer, 1, 8, f), 0u);  // before the start reads nothing
    EXPECT_EQ(MemFile_GetChar(f), 0xFF);
    MemFile_Seek(f, 0, 0);
    // SIZE_MAX times 2 wraps in size_t, so a plain product cannot be relied on as the length. The
    // result counts bytes, not elements: all 6 are returned, which fits the 8-byte buffer.
    EXPECT_EQ(MemFile_Read(buffer, SIZE_MAX, 2, f), 6u);  // an overflowing size is cut too
    MemFile_Close(f);
}

TEST_F(MemFileTest, ReadReal)
{
    // The used count leaves out leading white space but the position includes it. In the third
    // case 4 blanks plus the 5 characters of "-3.25" give used 5 and position 9. Blanks are
    // consumed even when no number follows, as "   " ends at 3 with used 0. An exponent without
    // digits is left unread, so "1e" stops at 1.
    struct Case
    {
        const char* text;
        double value;
        int32_t used;
        int32_t position;  // after the read
    };
    const std::vector<Case> cases = {
        {"12.5e1x", 125.0, 6, 6},
        {"abc", 0.0, 0, 0},
        {"  \t\n-3.25 7", -3.25, 5, 9},
        {"+4", 4.0, 2, 2},
        {".5", 0.5, 2, 2},
        {"1e", 1.0, 1, 1},
        {"0x1A", 26.0, 4, 4},
        {"1e999", HUGE_VAL, 5, 5},
        {"   ", 0.0, 0, 3},
        {"7", 7.0, 1, 1},  // a number that ends with the data
    };
    for (const Case& c : cases)
    {
        WriteFile(m_Program + "n.txt", c.text);
        SMemFile* f = MemFile_Open("n.txt", "rt");
        ASSERT_NE(f, nullptr);
        // Starts at a value no case expects, so a failed parse must be seen to store 0.0.
        double value = -1.0;
        EXPECT_EQ(MemFile_ReadReal(f, &value), c.used) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(MemFile_Tell(f), c.position) << c.text;
        MemFile_Close(f);
    }
}

TEST(SupportFile, PathParts)
{
    // The split is at the last backslash if there is one, and only otherwise at the last slash. So
    // "a\b/c.x" gives folder "a" and name "b/c.x". The separator itself belongs to neither part,
    // which leaves "/top" with an empty folder. A dot counts as an extension only within the name,
    // so "folder.d/name" has none.
    struct Case
    {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
        const char* drive;
    };
    const std::vector<Case> cases = {
        {"C:\\Games\\X\\a.ohl", "C:\\Games\\X", "a.ohl", ".ohl", "C:"},
        {"/home/u/a.b.txt", "/home/u", "a.b.txt", ".txt", ""},
        {"dir/sub\\file", "dir/sub", "file", "", ""},  // the backslash wins
        {"a\\b/c.x", "a", "b/c.x", ".x", ""},
        {"plain", "", "plain", "", ""},
        {"/top", "", "top", "", ""},
        {"folder.d/name", "folder.d", "name", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Take(Support_FilenameDir(c.path)), c.dir) << c.path;
        EXPECT_EQ(Take(Support_FilenameName(c.path)), c.name) << c.path;
        EXPECT_EQ(Take(Support_FilenameExt(c.path)), c.ext) << c.path;
        EXPECT_EQ(Take(Support_FilenameDrive(c.path)), c.drive) << c.path;
    }
}

TEST(SupportFile, ExistenceTests)
{
    testsupport::TempDir dir;
    WriteFile(dir / "f", "x");
    EXPECT_TRUE(Support_FileExists((dir / "f").c_str()));
    EXPECT_FALSE(Support_FileExists(dir.Path().c_str()));
    // A device node exists but is not a regular file, so it does not count.
    EXPECT_FALSE(Support_FileExists("/dev/null"));
    EXPECT_FALSE(Support_FileExists((dir / "none").c_str()));
    EXPECT_TRUE(Support_DirectoryExists(dir.Path().c_str()));
    EXPECT_FALSE(Support_DirectoryExists((dir / "f").c_str()));
    EXPECT_TRUE(Support_IsDotEntry("."));
    EXPECT_TRUE(Support_IsDotEntry(".."));
    EXPECT_FALSE(Support_IsDotEntry("...x"));
}

TEST(SupportFile, DeleteTreeDoesNotFollowLinks)
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "keep");
    WriteFile(dir / "keep/precious", "x");
    std::filesystem::create_directories(dir / "tree/a/b");
    WriteFile(dir / "tree/a/b/f", "x");
    WriteFile(dir / "tree/ro", "x");
    // Removing a file needs write permission on its folder, not on the file, so a read-only entry
    // must not stop the deletion.
    chmod((dir / "tree/ro").c_str(), 0444);
    std::filesystem::create_directory_symlink(dir / "keep", dir / "tree/a/link");
    std::filesystem::create_symlink(dir / "keep/precious", dir / "tree/filelink");

    EXPECT_TRUE(Support_DeleteTree((dir / "tree").c_str()));
    EXPECT_FALSE(FileExists(dir / "tree"));
    // Both links inside the tree are removed as links, leaving the folder and file they point to
    // untouched.
    EXPECT_EQ(ReadFile(dir / "keep/precious"), "x");

    // A link to a folder is not emptied either.
    std::filesystem::create_directory_symlink(dir / "keep", dir / "alias");
    EXPECT_FALSE(Support_DeleteTree((dir / "alias").c_str()));
    EXPECT_TRUE(FileExists(dir / "keep/precious"));
    EXPECT_FALSE(Support_DeleteTree((dir / "missing").c_str()));
}

TEST(SupportFile, RunTempFolderLifecycle)
{
    testsupport::TempDir base;
    // Copied into a string because the pointer from getenv may become invalid once setenv runs.
    std::string old = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", base.Path().c_str(), 1);
    Support_Shutdown();  // in case an earlier start-up made one
    ASSERT_TRUE(File_CreateRunTempFolder());
    std::string folder = Take(Support_GetTempDirectory());
    // A find from position 0 that returns 0 is a prefix test; the rest of the name is left open.
    EXPECT_EQ(folder.rfind(base.Path() + "/tq_ttt_", 0), 0u) << folder;
    struct stat st;
    // lstat does not follow links, so a link to a folder would fail the directory check below.
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    WriteFile(folder + "/scratch", "x");
    std::filesystem::create_directories(base / "outside");
    WriteFile(base / "outside/keep", "x");
    // Shutdown deletes the folder with its contents, and this link checks that the deletion stays
    // inside it.
    std::filesystem::create_directory_symlink(base / "outside", folder + "/link");

    Support_Shutdown();
    EXPECT_FALSE(FileExists(folder));
    EXPECT_TRUE(FileExists(base / "outside/keep"));
    EXPECT_EQ(Support_GetTempDirectory(), nullptr);
    if (old.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", old.c_str(), 1);
}

class FileFind : public SandboxFixture
{
protected:
    // Maps one pattern into both areas and searches them together. The optional result receives
    // the return code, which is separate from whether the list is empty.
    std::vector<std::string> Find(const char* pattern, double mask, int32_t* result = nullptr)
    {
        std::vector<std::string> list;
        std::string save = LoadSave_MapWritePath(pattern);
        std::string program = LoadSave_MapReadPath(pattern);
        int32_t r = File_FindAll(list, save.c_str(), program.c_str(), mask);
        if (result != nullptr)
            *result = r;
        return list;
    }
};

TEST_F(FileFind, AttributeMasks)
{
    std::filesystem::create_directories(m_Program + "Obwody");
    std::filesystem::create_directories(m_Save);
    WriteFile(m_Program + "a.ohl", "");
    WriteFile(m_Program + "ro.ohl", "");
    chmod((m_Program + "ro.ohl").c_str(), 0444);
    WriteFile(m_Program + "Notes", "");
    WriteFile(m_Save + "s.ohl", "");
    WriteFile(m_Save + "a.ohl", "");  // in both places: listed once

    using V = std::vector<std::string>;
    V files = Find("*.ohl", 0);
    // Sorted so that the test does not depend on listing order; byte order puts capitals before
    // small letters.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (V{"a.ohl", "ro.ohl", "s.ohl"}));

    // "*.*" also matches a name without a dot, such as "Notes".
    V all = Find("*.*", 0);
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (V{"Notes", "a.ohl", "ro.ohl", "s.ohl"}));  // no folder without bit 16

    V withFolders = Find("*", 16);
    std::sort(withFolders.begin(), withFolders.end());
    EXPECT_EQ(withFolders, (V{"Notes", "Obwody", "a.ohl", "ro.ohl", "s.ohl"}));

    // Bit 1 narrows the files to read-only ones, whereas bit 16 adds folders. Together, as 17,
    // they give read-only files plus folders, even though the folder itself is not read-only.
    EXPECT_EQ(Find("*", 1), (V{"ro.ohl"}));
    V readOnlyAndFolders = Find("*", 17);
    std::sort(readOnlyAndFolders.begin(), readOnlyAndFolders.end());
    EXPECT_EQ(readOnlyAndFolders, (V{"Obwody", "ro.ohl"}));

    EXPECT_EQ(Find("A.OHL", 0), (V{"a.ohl"}));  // letter case ignored
    // One character exactly: "a.ohl" and "s.ohl" match, "ro.ohl" does not.
    EXPECT_EQ(Find("?.ohl", 0).size(), 2u);

    int32_t r = 0;
    EXPECT_TRUE(Find("nothing*", 0, &r).empty());
    EXPECT_EQ(r, -1);
    // The code reflects the program area alone: -1 here although the save area has a match, 0
    // below where the program area has one too.
    Find("s.ohl", 0, &r);  // only in the save area
    EXPECT_EQ(r, -1);
    Find("*.ohl", 0, &r);
    EXPECT_EQ(r, 0);
    // A pattern that climbs out of the area lists nothing, even with folders requested.
    EXPECT_TRUE(Find("../*", 16).empty());
}

TEST_F(FileFind, Attributes)
{
    WriteFile(m_Program + "ro", "");
    chmod((m_Program + "ro").c_str(), 0444);
    WriteFile(m_Program + ".hidden", "");
    // Equality, not a bit test: no other attribute may be set alongside the expected one.
    EXPECT_EQ(File_Attributes((m_Program + "ro").c_str()), FILE_ATTR_READONLY);
    EXPECT_EQ(File_Attributes((m_Program + ".hidden").c_str()), FILE_ATTR_HIDDEN);
    EXPECT_EQ(File_Attributes(m_Program.c_str()), FILE_ATTR_DIRECTORY);
    EXPECT_EQ(File_Attributes((m_Program + "none").c_str()), 0);
}

TEST(FileParameters, SplitAndIndex)
{
    std::vector<std::string> expected = {"/opt/t q/tessary", "-game", "my game.win", "x"};
    // Quotes group words and are dropped, runs of blanks or tabs separate, and the trailing blank
    // adds no empty item.
    EXPECT_EQ(File_SplitCommandLine("\"/opt/t q/tessary\"  -game \"my game.win\"\tx "), expected);
    EXPECT_TRUE(File_SplitCommandLine("   ").empty());
    EXPECT_TRUE(File_SplitCommandLine(nullptr).empty());

    char saved[sizeof g_CommandLine];
    // The whole array is saved because the test overwrites this global and other code reads it.
    std::memcpy(saved, g_CommandLine, sizeof saved);
    std::strcpy(g_CommandLine, "\"/opt/t q/tessary\" -game data.win");
    // The count includes the program itself at index 0, so valid indexes here are 0 to 2.
    EXPECT_EQ(File_ParameterCount(), 3);
    EXPECT_EQ(Take(File_ParameterString(nullptr, 0)), "/opt/t q/tessary");
    char* reuse = static_cast<char*>(MEM_ALLOC(64));
    char* got = File_ParameterString(reuse, 2);
    EXPECT_EQ(got, reuse);
    EXPECT_STREQ(got, "data.win");
    got = File_ParameterString(got, 3);  // index equal to the count
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(File_ParameterString(nullptr, -1), nullptr);
    g_CommandLine[0] = '\0';
    EXPECT_EQ(File_ParameterCount(), 0);
    std::memcpy(g_CommandLine, saved, sizeof saved);
}

TEST(FileLaunch, ArgumentsReachTheProgramWithoutAShell)
{
    testsupport::TempDir dir;
    std::string out = dir / "out.txt";
    // Shell syntax in an argument stays a literal argument.
    const char* args = "-c \"echo $1 > out.txt\" sh \"$(touch pwned);b\"";
    // After -c and its script, sh takes the next argument as $0, so the last one becomes $1. The
    // relative out.txt lands in the working folder passed here, and the final 1 waits for the
    // program, so the output can be read at once.
    ASSERT_TRUE(File_ExecuteProgram("/bin/sh", args, dir.Path().c_str(), 1));
    EXPECT_FALSE(FileExists(dir / "pwned"));
    EXPECT_EQ(ReadFile(out), "$(touch pwned);b\n");

    EXPECT_FALSE(File_ExecuteProgram(nullptr, "", nullptr, 1));
    EXPECT_FALSE(File_ExecuteProgram((dir / "no-such-program").c_str(), "", nullptr, 1));
    EXPECT_FALSE(File_ExecuteShell("", "", nullptr));
}

TEST(FileLaunch, WaitReturnsAfterTheProgramEnds)
{
    testsupport::TempDir dir;
    // The file appears only after the sleep, so a call that returned early would find nothing to
    // read.
    ASSERT_TRUE(File_ExecuteProgram("/bin/sh", "-c \"sleep 0.2; echo done > f\"", dir.Path().c_str(), 1));
    EXPECT_EQ(ReadFile(dir / "f"), "done\n");
}

TEST(FileLaunch, ShellRunsAProgramFileWithItsParameters)
{
    testsupport::TempDir dir;
    std::string script = dir / "run.sh";
    // The marker is placed beside the script through $0, whatever the working folder is.
    WriteFile(script, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/marker\"\n");
    chmod(script.c_str(), 0755);
    ASSERT_TRUE(File_ExecuteShell(script.c_str(), "\"x y\"", dir.Path().c_str()));
    // This launch has no wait argument, so the result is polled for up to 200 times 10 ms, about 2
    // seconds. Testing for content rather than existence matters because the shell creates the
    // file before echo fills it.
    for (int i = 0; i < 200 && ReadFile(dir / "marker").empty(); ++i)
        usleep(10000);
    EXPECT_EQ(ReadFile(dir / "marker"), "x y\n");
}
}  // namespace
