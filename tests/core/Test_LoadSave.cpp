/*
 * Exercises a file sandbox with two places: names map into the program folder for reading and into
 * the save folder for writing, and a refused name maps to an empty string. The mapped path then
 * goes to functions that open it and check links and special files again, since the disk may
 * change between the two steps. An existing file can be replaced through a temporary beside it,
 * which takes over the name at the finish. The working directory, the dialog picks and the dialog
 * hook persist between calls, so the order of calls matters.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "SandboxFixture.h"
#include "TestSupport.h"
#include "core/File/LoadSave.h"
#include "core/File/MemFile.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"

using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{
class LoadSave : public SandboxFixture
{
protected:
    // An empty result from either helper means that the mapping refused the path.
    std::string Read(const char* path) { return LoadSave_MapReadPath(path); }
    std::string Write(const char* path) { return LoadSave_MapWritePath(path); }
};

TEST_F(LoadSave, RelativePathsMapIntoBothPlaces)
{
    EXPECT_EQ(Read("Obwody\\a.ohl"), m_Program + "Obwody/a.ohl");
    EXPECT_EQ(Write("Obwody\\a.ohl"), m_Save + "Obwody/a.ohl");
    // Dots and doubled separators are resolved in the text: b does not have to exist for "b/.." to
    // cancel out.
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

// A project saved through working_directory is one file whatever folder the
// program was started from (a launcher starts it in its own folder, a
// terminal in a parent with a relative -game, or anywhere).
TEST_F(LoadSave, WorkingDirectoryProjectIsOneFileFromEveryLaunchFolder)
{
    // The program folder's path starts with a slash; dropping it makes the third name relative to
    // "/", so all three launches name the same data.win.
    struct Launch
    {
        std::string folder;
        std::string gamePath;  // as the command line names it from there
    } launches[] = {
        {m_Program, "data.win"},
        {Root(), "game/data.win"},
        {"/", m_Program.substr(1) + "data.win"},
    };
    for (const Launch& l : launches)
    {
        SCOPED_TRACE(l.folder);
        testsupport::ScopedChdir at(l.folder);
        LoadSave_SetWorkingDirectoryFromGamePath(l.gamePath.c_str());
        ASSERT_EQ(std::string(LoadSave_GetWorkingDirectory()), m_Program);
        std::string project = std::string(LoadSave_GetWorkingDirectory()) + "Obwody/a.ohl";
        // The text holds the launch folder, so a file left by the previous round would not pass
        // for this one's.
        std::string content = "[part]\nnazwa=" + l.folder + "\n";
        ASSERT_TRUE(LoadSave_WriteSaveFile(project.c_str(), content.data(), content.size()));
        EXPECT_EQ(ReadFile(m_Save + "Obwody/a.ohl"), content);
        EXPECT_TRUE(LoadSave_SaveFileExists(project.c_str()));

        // Read back the way the file built-ins do: map first, then open.
        std::string mapped = Write(project.c_str());
        EXPECT_EQ(mapped, m_Save + "Obwody/a.ohl");
        SMemFile* file = MemFile_Open(mapped.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(file->data), static_cast<size_t>(file->size)), content);
        MemFile_Close(file);

        // Mapping is idempotent, and relative names mean the game's folder.
        EXPECT_EQ(Write(mapped.c_str()), mapped);
        EXPECT_EQ(Read(Read(project.c_str()).c_str()), m_Program + "Obwody/a.ohl");
        EXPECT_EQ(Write("Obwody/a.ohl"), m_Save + "Obwody/a.ohl");
        EXPECT_EQ(Read("Obwody/a.ohl"), m_Program + "Obwody/a.ohl");
    }
    std::vector<std::string> saved;
    // Three launches must leave one file. The walk visits a folder before its contents, and there
    // is a single chain here, so the list needs no sorting.
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_Save))
        saved.push_back(e.path().string());
    EXPECT_EQ(saved, (std::vector<std::string>{m_Save + "Obwody", m_Save + "Obwody/a.ohl"}));
}

TEST_F(LoadSave, SaveAreaPathMapsToItselfForWritingOnly)
{
    std::string inSave = m_Save + "s.dat";
    EXPECT_EQ(Write(inSave.c_str()), inSave);
    // The read mapping covers the program folder, so a path in the save folder is refused even
    // though it is valid for writing.
    EXPECT_EQ(Read(inSave.c_str()), "");
}

// Every attempt to leave the two places stays inside or is refused.
TEST_F(LoadSave, EscapeAttempts)
{
    std::filesystem::create_directories(m_Save + "sub");
    std::filesystem::create_directories(Root() + "/outside");
    std::filesystem::create_symlink(Root() + "/outside", m_Save + "link");
    std::filesystem::create_symlink(Root() + "/outside", m_Program + "link");
    // The link exists in the save folder only and its target does not exist. Reading "dangling"
    // therefore maps to a plain name in the program folder, while writing is refused, because
    // opening the link for writing would create the file outside.
    std::filesystem::create_symlink(Root() + "/outside/ghost", m_Save + "dangling");

    struct Case
    {
        std::string path;
        std::string read;   // "" = refused
        std::string write;
    };
    // The check applies to where a path ends up, not to the dots in it. "./../game/x" leaves the
    // program folder and comes back, so it maps like "x", while "a/../../x" ends one level above
    // and is refused. A leading slash or backslash makes the path absolute, and then it must lie
    // in one of the places allowed for that direction.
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

    // The mapping has refused these names above; here the write itself is tried, and the checks
    // after it look for files that it might still have left outside.
    EXPECT_FALSE(LoadSave_WriteSaveFile("link/planted", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("dangling", "x", 1));
    EXPECT_FALSE(LoadSave_WriteSaveFile("../planted", "x", 1));
    EXPECT_FALSE(FileExists(Root() + "/outside/planted"));
    EXPECT_FALSE(FileExists(Root() + "/outside/ghost"));
    EXPECT_FALSE(FileExists(Root() + "/planted"));
}

TEST_F(LoadSave, NullPathMapsToNothing)
{
    // The buffer starts with text in it to show that a refusal also empties it, so that a caller
    // who ignores the result does not use an old path.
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
    // "x.txt" and its terminator need 6 bytes and would fit; the mapped path with the program
    // folder in front does not. The result is emptied, not cut short.
    char small[8];
    EXPECT_FALSE(LoadSave_MapReadPath(small, sizeof small, "x.txt"));
    EXPECT_STREQ(small, "");
    EXPECT_FALSE(LoadSave_WriteSaveFile(longName.c_str(), "x", 1) && FileExists(m_Save + longName));
}

TEST_F(LoadSave, DialogPicksEscapeTheMappingExactly)
{
    std::string picked = Root() + "/docs/plan.ohl";
    // A picked path may lie outside both places, but the permission holds for that exact spelling
    // and for one direction: a save pick allows writing, an open pick reading. The variant in
    // capitals is refused.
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
    // The file exists in the program folder only, and reading from the save folder does not fall
    // back to it.
    EXPECT_EQ(LoadSave_ReadSaveFile("data.txt", &size), nullptr);

    WriteFile(m_Program + "empty.txt", "");
    block = LoadSave_ReadBundleFile("empty.txt", &size);
    // An empty file still gives a block that must be freed. Null is thus kept for a failed read,
    // and callers can tell the two apart.
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(size, 0);
    MEM_FREE(block);
}

// A FIFO (or any special file) in either place is no file: tests and reads
// neither block nor take it, and a write refuses it.
TEST_F(LoadSave, SpecialFilesNeverBlockAndAreNoFiles)
{
    std::filesystem::create_directories(m_Save);
    // A plain open of a FIFO for reading waits until some process opens the other end, which never
    // happens here.
    ASSERT_EQ(mkfifo((m_Program + "pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((m_Save + "pipe").c_str(), 0600), 0);
    alarm(20);  // a blocked open would hang the test: end it instead
    int32_t size = -1;
    EXPECT_FALSE(LoadSave_BundleFileExists("pipe"));
    EXPECT_FALSE(LoadSave_SaveFileExists("pipe"));
    EXPECT_EQ(LoadSave_ReadBundleFile("pipe", &size), nullptr);
    EXPECT_EQ(LoadSave_ReadSaveFile("pipe", &size), nullptr);
    EXPECT_EQ(MemFile_Open("pipe", "rb"), nullptr);
    EXPECT_FALSE(LoadSave_WriteSaveFile("pipe", "x", 1));
    EXPECT_FALSE(_WriteFile((m_Save + "pipe").c_str(), "x", 1));
    // The modes cover reading, truncating, appending and updating, since each of them could
    // otherwise wait or succeed in its own way.
    for (const char* mode : {"r", "w", "a+", "r+b", "w+b"})
        EXPECT_EQ(LoadSave_OpenStream((m_Save + "pipe").c_str(), mode), nullptr) << mode;
    SLoadSaveReplace replace;
    EXPECT_EQ(LoadSave_BeginReplace((m_Save + "pipe").c_str(), "w", &replace), nullptr);
    EXPECT_FALSE(LoadSave_BundleFileExists("/dev/null"));
    // Cancels the pending alarm, which would otherwise end the process during a later test.
    alarm(0);
}

// A link swapped in after the mapping checked the path (a concurrent local
// writer) must not let the open land outside.
TEST_F(LoadSave, LinkSwappedInAfterTheCheckLeadsNowhere)
{
    std::filesystem::create_directories(m_Save + "sub");
    std::filesystem::create_directories(m_Program + "sub");
    std::filesystem::create_directories(Root() + "/outside");
    WriteFile(m_Program + "sub/x", "inside");
    WriteFile(Root() + "/outside/x", "secret");
    // Both paths are mapped while "sub" is still a real folder. The strings are then used
    // unchanged after the swap, so the refusals below must come from the opening functions and not
    // from this mapping.
    std::string write = Write("sub/x");
    std::string read = Read("sub/x");
    ASSERT_EQ(write, m_Save + "sub/x");
    ASSERT_EQ(read, m_Program + "sub/x");

    for (const std::string& place : {m_Save, m_Program})
    {
        // The file outside has the same name x, so an open that followed the new link would find
        // it and either return or overwrite "secret".
        std::filesystem::remove_all(place + "sub");
        std::filesystem::create_directory_symlink(Root() + "/outside", place + "sub");
    }
    EXPECT_FALSE(_WriteFile(write.c_str(), "planted", 7));
    EXPECT_FALSE(LoadSave_WriteSaveFile(write.c_str(), "planted", 7));
    for (const char* mode : {"w", "a+", "r+b", "w+b"})
        EXPECT_EQ(LoadSave_OpenStream(write.c_str(), mode), nullptr) << mode;
    EXPECT_EQ(LoadSave_OpenStream(read.c_str(), "r"), nullptr);
    SLoadSaveReplace replace;
    EXPECT_EQ(LoadSave_BeginReplace(write.c_str(), "w", &replace), nullptr);
    EXPECT_EQ(ReadFile(Root() + "/outside/x"), "secret");
    int32_t size = -1;
    EXPECT_EQ(LoadSave_ReadWholeFile(read.c_str(), &size), nullptr);
    EXPECT_FALSE(LoadSave_BundleFileExists(read.c_str()));

    // The last component swapped for a link: refused as well.
    std::filesystem::remove(m_Save + "sub");
    // The remove above took away the link and not the folder it leads to. With "sub" a real folder
    // again, x is the only link left in the path.
    std::filesystem::create_directories(m_Save + "sub");
    std::filesystem::create_symlink(Root() + "/outside/x", m_Save + "sub/x");
    EXPECT_FALSE(_WriteFile(write.c_str(), "planted", 7));
    EXPECT_EQ(LoadSave_OpenStream(write.c_str(), "a+"), nullptr);
    EXPECT_EQ(LoadSave_BeginReplace(write.c_str(), "w", &replace), nullptr);
    EXPECT_EQ(ReadFile(Root() + "/outside/x"), "secret");

    // A hard link placed in the save area is never written through, and
    // with no link in the way the same opens work.
    std::filesystem::remove(m_Save + "sub/x");
    std::filesystem::create_hard_link(Root() + "/outside/x", m_Save + "sub/x");
    // A hard link is an ordinary directory entry and not a symbolic link, so it needs a refusal of
    // its own. Each access that can write must give -1, because any of them could change the file
    // outside through the shared data.
    for (int access : {LOADSAVE_WRITE, LOADSAVE_WRITE_READ, LOADSAVE_UPDATE, LOADSAVE_APPEND, LOADSAVE_READ_WRITE})
        EXPECT_EQ(LoadSave_OpenFile(write.c_str(), access, false), -1) << access;
    EXPECT_FALSE(LoadSave_WriteSaveFile(write.c_str(), "planted", 7));
    EXPECT_EQ(ReadFile(Root() + "/outside/x"), "secret");
    std::filesystem::remove(m_Save + "sub/x");
    // The same path opens once the link is gone, which shows that the refusals above were due to
    // the links and not to the path.
    FILE* stream = LoadSave_OpenStream(write.c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("own", stream);
    std::fclose(stream);
    EXPECT_EQ(ReadFile(m_Save + "sub/x"), "own");
}

TEST_F(LoadSave, NoSaveAreaMeansNoWrites)
{
    LoadSave_SetSaveDirectory(nullptr);
    // Clearing the directory may still leave one that the runner supplies; the checks below make
    // sense only without any.
    if (!LoadSave_SaveDirectory().empty())
        GTEST_SKIP() << "the runner knows a save area in this process";
    EXPECT_EQ(Write("x.txt"), "");
    EXPECT_FALSE(LoadSave_WriteSaveFile("x.txt", "x", 1));
}

TEST_F(LoadSave, CreateDirectoryTreeRules)
{
    std::string deep = Root() + "/t/a/b/c/";
    // The function cuts the trailing separator in the caller's own text, so it needs a writable,
    // terminated copy and not a constant string.
    std::vector<char> text(deep.begin(), deep.end());
    text.push_back('\0');
    EXPECT_TRUE(Support_CreateDirectoryTree(text.data()));
    EXPECT_EQ(std::string(text.data()), Root() + "/t/a/b/c");  // trailing separator cut
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/t/a/b/c"));

    // The root has no component to create and already exists, so it counts as success, unlike
    // empty or null text.
    char root[] = "/";
    EXPECT_TRUE(Support_CreateDirectoryTree(root));
    char empty[] = "";
    EXPECT_FALSE(Support_CreateDirectoryTree(empty));
    EXPECT_FALSE(Support_CreateDirectoryTree(nullptr));
    // A relative name whose first component is missing is not created.
    char relative[] = "missing/inner";
    EXPECT_FALSE(Support_CreateDirectoryTree(relative));
    EXPECT_FALSE(FileExists(m_Program + "missing"));

    // Only the part before the last separator is created, and the file name itself is left alone.
    File_CreatePathDirectory((Root() + "/u/v/file.txt").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(Root() + "/u/v"));
    EXPECT_FALSE(FileExists(Root() + "/u/v/file.txt"));
}

TEST_F(LoadSave, WriteFileReportsFailure)
{
    // Missing folders are not created here, unlike in LoadSave_WriteSaveFile, so the write fails.
    EXPECT_FALSE(_WriteFile((Root() + "/no/such/folder/x").c_str(), "x", 1));
    EXPECT_TRUE(_WriteFile((Root() + "/x").c_str(), "xyz", 3));
    EXPECT_EQ(ReadFile(Root() + "/x"), "xyz");
}

TEST_F(LoadSave, AskGameFileUsesTheInstalledDialog)
{
    EXPECT_EQ(LoadSave_AskGameFile(), nullptr);
    // The hook fills the caller's buffer within the given size and returns true for a choice.
    // Without a hook the question gives null, as checked above.
    LoadSave_SetOpenFileDialogHook([](void*, const char*, char* out, size_t size) {
        snprintf(out, size, "/games/data.win");
        return true;
    });
    char* chosen = LoadSave_AskGameFile();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "/games/data.win");
    MEM_FREE(chosen);
    // The hook outlives this test, so it is removed before another test can ask.
    LoadSave_SetOpenFileDialogHook(nullptr);
}
// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // The order in which a folder is listed is unspecified, and the callers compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

// A new file is written under its own name from the open; an old file is
// replaced only by a complete write, through a short name beside it, so a
// name of any allowed length can be replaced.
TEST_F(LoadSave, NewFilesAreWrittenInPlaceAndOldOnesReplacedWhole)
{
    struct SCase
    {
        const char* what;
        std::string name;
        bool exists;
        bool keep;
    };
    // Common Linux file systems allow 255 bytes in a name, so a temporary made by adding a suffix
    // to this one could not be created.
    const std::string longest(255, 'n');
    const SCase cases[] = {
        {"new, kept", "a.txt", false, true},      {"new, discarded", "a.txt", false, false},
        {"old, kept", "a.txt", true, true},       {"old, discarded", "a.txt", true, false},
        {"longest new", longest, false, true},    {"longest old", longest, true, true},
        {"longest old, discarded", longest, true, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(m_Save);
        std::filesystem::create_directories(m_Save);
        if (c.exists)
            WriteFile(m_Save + c.name, "old");
        SLoadSaveReplace replace;
        FILE* stream = LoadSave_BeginReplace((m_Save + c.name).c_str(), "w", &replace,
                                             LOADSAVE_MAKE_FOLDERS | LOADSAVE_NEW_IN_PLACE);
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(replace.replacing, c.exists);
        std::fputs("new", stream);
        // The folder is listed while the stream is still open, to show where the data goes before
        // the finish.
        std::vector<std::string> during = NamesIn(m_Save);
        if (c.exists)
        {
            EXPECT_EQ(ReadFile(m_Save + c.name), "old") << "the old file stays until the finish";
            // The two names are the old file and the temporary. Their order depends on the name
            // under test, so the one that is not the target is taken.
            ASSERT_EQ(during.size(), 2u);
            const std::string& temp = during[0] == c.name ? during[1] : during[0];
            EXPECT_TRUE(LoadSave_IsWriteTemporary(temp.c_str())) << temp;
        }
        else
            EXPECT_EQ(during, std::vector<std::string>{c.name}) << "the new file is there from the open";
        // The finish returns false for a requested discard as well, so false alone does not mean
        // that writing failed. Discarding a file made in place removes it, while discarding a
        // replacement leaves the old bytes.
        EXPECT_EQ(LoadSave_FinishReplace(stream, &replace, c.keep), c.keep);
        std::vector<std::string> after = NamesIn(m_Save);
        if (c.keep)
        {
            EXPECT_EQ(after, std::vector<std::string>{c.name});
            EXPECT_EQ(ReadFile(m_Save + c.name), "new");
        }
        else if (c.exists)
        {
            EXPECT_EQ(after, std::vector<std::string>{c.name});
            EXPECT_EQ(ReadFile(m_Save + c.name), "old");
        }
        else
            EXPECT_TRUE(after.empty());
    }
}

TEST_F(LoadSave, OnlyTheSandboxsOwnNamesAreTemporaries)
{
    // The accepted form is ".~tq", digits, a dash, digits and ".tmp", with nothing before or
    // after. The names refused below each break one part of it, so a game's file with a similar
    // name is not taken for a temporary.
    for (const char* name : {".~tq123-0.tmp", ".~tq1-99.tmp"})
        EXPECT_TRUE(LoadSave_IsWriteTemporary(name)) << name;
    for (const char* name : {"a.txt", ".~tq.tmp", ".~tq12.tmp", ".~tq1-2-3.tmp", ".~tqa-1.tmp", "~tq1-2.tmp",
                             ".~tq1-2.tmpx", "x.~tq1-2.tmp", ""})
        EXPECT_FALSE(LoadSave_IsWriteTemporary(name)) << name;
}

// A program killed while replacing a file leaves its temporary; the next
// use of the save area removes it, but never one that a live writer holds.
TEST_F(LoadSave, TemporariesLeftByAKilledProgramGoAtTheFirstUse)
{
    std::filesystem::create_directories(m_Save + "deep/er");
    for (const char* name : {".~tq1-0.tmp", "deep/er/.~tq2-5.tmp", "held/.~tq3-1.tmp", ".~tq-game.tmp", "game.txt"})
    {
        std::filesystem::create_directories(std::filesystem::path(m_Save + name).parent_path());
        WriteFile(m_Save + name, "x");
    }
    int held = open((m_Save + "held/.~tq3-1.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // The lock is what marks a writer as alive. It belongs to the open file and not to the
    // process, so it also holds against another open made by this same process.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    // The answer for the absent file matters little; the call is here because the first use of the
    // save folder triggers the sweep. The lock must be held until it returns.
    EXPECT_FALSE(LoadSave_SaveFileExists("absent.txt"));
    close(held);
    EXPECT_FALSE(FileExists(m_Save + ".~tq1-0.tmp"));
    EXPECT_FALSE(FileExists(m_Save + "deep/er/.~tq2-5.tmp"));
    EXPECT_TRUE(FileExists(m_Save + "held/.~tq3-1.tmp")) << "a live writer's file stays";
    EXPECT_TRUE(FileExists(m_Save + ".~tq-game.tmp")) << "not a name the sandbox gives";
    EXPECT_TRUE(FileExists(m_Save + "game.txt"));
}

// In a child: a new file and an old one open for writing when the process
// ends the way given.
void EndWithFilesOpen(const std::string& save, int how)
{
    // Neither file is finished here, and std::exit does not run the destructors of locals, so the
    // code that ends the process must finish both by itself.
    SLoadSaveReplace fresh, old;
    FILE* a = LoadSave_BeginReplace((save + "new.txt").c_str(), "w", &fresh, LOADSAVE_NEW_IN_PLACE);
    FILE* b = LoadSave_BeginReplace((save + "old.txt").c_str(), "w", &old, LOADSAVE_NEW_IN_PLACE);
    // Status 3 differs from the expected 7 and 255, so a failed open cannot pass for the tested
    // end.
    if (!a || !b)
        std::_Exit(3);
    std::fputs("new data", a);
    std::fputs("new data", b);
    if (how == 0)
        std::exit(7);
    if (how == 1)
        Process_Exit(7, EProcessExit::Immediate);
    Memory_OutOfMemory();
}

TEST_F(LoadSave, EveryEndOfTheProcessFinishesTheOpenWrites)
{
    struct SEnd
    {
        const char* what;
        int how;
        int status;
    };
    const SEnd ends[] = {{"exit", 0, 7}, {"fatal exit", 1, 7}, {"out of memory", 2, 255}};
    for (const SEnd& e : ends)
    {
        SCOPED_TRACE(e.what);
        std::filesystem::remove_all(m_Save);
        std::filesystem::create_directories(m_Save);
        WriteFile(m_Save + "old.txt", "old");
        // The call runs in a child process, but the files stay on disk, where the parent checks
        // them.
        EXPECT_EXIT(EndWithFilesOpen(m_Save, e.how), ::testing::ExitedWithCode(e.status), "");
        EXPECT_EQ(ReadFile(m_Save + "new.txt"), "new data");
        // An orderly end keeps the data and replaces the old file, unlike a killed program, which
        // leaves its temporary behind for the next sweep.
        EXPECT_EQ(ReadFile(m_Save + "old.txt"), "new data");
        EXPECT_EQ(NamesIn(m_Save), (std::vector<std::string>{"new.txt", "old.txt"}));
    }
}
}  // namespace
