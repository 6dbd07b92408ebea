/*
 * Drives the INI, file, folder, file-search, file-name and registry built-ins by name and checks
 * their results, the errors they report and the bytes left on disk. The fixture gives a test a
 * program folder and a save area, a registered function table, a scripted dialog responder and two
 * recording consoles. Calls pass through CallArgs, which builds the argument values, runs the
 * function found by name and frees them. An error report stays in global state until
 * Code_Error_Reset, so a test resets just before the step whose report it checks. Failed writes
 * and memory exhaustion run in a death-test child, and the parent then examines the same save
 * area.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../core/SandboxFixture.h"
#include "MathTestSupport.h"
#include "TestSupport.h"
#include "builtins/Builtins.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "platform/dialogs/Dialogs.h"

using mathtest::Arg;
using mathtest::CallArgs;
using mathtest::LastError;
using testsupport::FileExists;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace
{
// Looks for a fragment, so the frame around the message does not matter. A report left by an
// earlier call matches too, unless the state was reset first.
bool Reported(const char* text)
{
    return LastError().find(text) != std::string::npos;
}

// Collects the output console's text while it is installed.
class OutputRecorder : public tagIConsole
{
public:
    // The initialiser saves the global pointer before the body replaces it. Nested recorders must
    // end in reverse order, or the destructor puts back the wrong console.
    OutputRecorder() : m_Saved(OutputConsole) { OutputConsole = this; }
    ~OutputRecorder() override { OutputConsole = m_Saved; }
    OutputRecorder(const OutputRecorder&) = delete;
    OutputRecorder& operator=(const OutputRecorder&) = delete;
    void OutputV(const char* format, va_list args) override
    {
        char buffer[4096];
        // One call keeps at most 4095 characters; longer output is cut but still terminated, so
        // the append stays within the buffer.
        std::vsnprintf(buffer, sizeof buffer, format, args);
        text += buffer;
    }
    // Grows over the whole test and is not cleared between calls, so a search also finds messages
    // of earlier steps.
    std::string text;

private:
    // Borrowed, not owned: it is put back by the destructor and not deleted.
    tagIConsole* m_Saved;
};

// A registered table inside a program folder and save area of their own.
class FileFunctions : public SandboxFixture
{
protected:
    // The base fixture is set up first and torn down last, so the table and the responder live
    // inside its sandbox.
    void SetUp() override
    {
        SandboxFixture::SetUp();
        Code_Error_Reset();
        // Runtime errors are answered at once, without a window.
        m_OldResponder = Dialog_SetResponder(&m_Responder);
        // Held by pointer so that TearDown can empty the function table at a chosen moment, ahead
        // of the base fixture's own teardown.
        table = std::make_unique<builtinstest::RegisteredTable>();
    }
    void TearDown() override
    {
        // These two calls find their functions by name, so they must come before the table is
        // reset. They close a legacy file that a failed test left open and put an empty document
        // in place of its INI document.
        CallArgs("file_close", {});
        CallArgs("ini_open_from_string", {""});
        table.reset();
        Code_Error_Reset();
        // The installed responder is a member of this fixture, so the former one has to be back
        // before the fixture is destroyed, or a dangling pointer would stay installed.
        Dialog_SetResponder(m_OldResponder);
        SandboxFixture::TearDown();
    }
    // Text and Real each keep one side of the result and drop its kind; a test that checks the
    // kind calls CallArgs itself.
    std::string Text(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).text; }
    double Real(const char* name, std::vector<Arg> args) { return CallArgs(name, std::move(args)).real; }
    // The name is simply appended, so m_Program and m_Save must end with a separator.
    void InProgram(const std::string& name, const std::string& content) { Put(m_Program + name, content); }
    void InSave(const std::string& name, const std::string& content) { Put(m_Save + name, content); }
    // Makes the missing parent folders first, so a name such as "Obwody/a.ohl" works in an empty
    // sandbox.
    static void Put(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        WriteFile(path, content);
    }

    CScriptedResponder m_Responder;
    IDialogResponder* m_OldResponder = nullptr;
    std::unique_ptr<builtinstest::RegisteredTable> table;
    // Text printed while the table is registered does not arrive here: RegisteredTable installs a
    // short-lived recorder of its own for that time.
    builtinstest::RecordingConsole debug;
    OutputRecorder console;
};

// ---- INI ----

TEST_F(FileFunctions, IniChangesOfAProgramFileLandInTheSaveArea)
{
    InProgram("Obwody/a.ohl", "[part]\nx=1\n");
    Real("ini_open", {"Obwody/a.ohl"});
    EXPECT_EQ(Text("ini_read_string", {"part", "x", "none"}), "1");
    Real("ini_write_string", {"part", "y", "2"});
    // ini_close returns the document's text, so the change is visible in the result before the
    // files are compared.
    std::string closed = Text("ini_close", {});
    EXPECT_NE(closed.find("y=2"), std::string::npos);
    EXPECT_EQ(ReadFile(m_Program + "Obwody/a.ohl"), "[part]\nx=1\n");
    ASSERT_TRUE(FileExists(m_Save + "Obwody/a.ohl"));
    // The next open reads the save-area copy.
    Real("ini_open", {"Obwody/a.ohl"});
    // The program file holds x alone, so finding y shows that the save-area copy was chosen.
    EXPECT_EQ(Text("ini_read_string", {"part", "y", ""}), "2");
    // Section names are matched with case: "Part" does not find "part".
    EXPECT_EQ(Real("ini_section_exists", {"Part"}), 0);
    EXPECT_EQ(Real("ini_key_exists", {"part", "x"}), 1);
    Real("ini_key_delete", {"part", "x"});
    EXPECT_EQ(Real("ini_key_exists", {"part", "x"}), 0);
    // The section still holds y=2 here, so this removes a section that is not empty.
    Real("ini_section_delete", {"part"});
    EXPECT_EQ(Real("ini_section_exists", {"part"}), 0);
}

TEST_F(FileFunctions, IniOpenAgainWritesTheChangedDocumentFirst)
{
    Real("ini_open", {"one.ini"});
    // A real is stored with six decimals, so 0.1 becomes "0.100000".
    Real("ini_write_real", {"s", "k", 0.1});
    // There is no ini_close before this, so the first document can reach the disk only through
    // this second open.
    Real("ini_open", {"two.ini"});
    EXPECT_NE(ReadFile(m_Save + "one.ini").find("k=0.100000"), std::string::npos);
    // An unchanged document gives its text back and writes nothing.
    EXPECT_EQ(Text("ini_close", {}), "");
    // Opening a name that exists nowhere neither creates a file nor reports an error.
    EXPECT_FALSE(FileExists(m_Save + "two.ini"));
    EXPECT_EQ(LastError(), "");
}

// One wrong use of an INI function with the outcome it must have.
struct IniMisuse
{
    const char* label;
    bool open;  // a document is open first
    const char* name;
    std::vector<Arg> args;
    // A fragment of the expected report; an empty string means that nothing may be reported.
    const char* error;
    uint32_t kind;
    // Compared when kind is VALUE_REAL; for other kinds the result's text must be empty instead.
    double real;
};

class IniMisuses : public FileFunctions, public ::testing::WithParamInterface<IniMisuse>
{
};

// Brings the INI state to a known point, makes the one call and compares the report, the kind and
// the value.
TEST_P(IniMisuses, ReportAndKeepTheirDefault)
{
    const IniMisuse& c = GetParam();
    if (c.open)
        Real("ini_open_from_string", {"[s]\nk=5\n"});
    else
        Text("ini_close", {});
    // Drops whatever the preparation reported, so the check below sees the report of the tested
    // call alone.
    Code_Error_Reset();
    mathtest::Result r = CallArgs(c.name, c.args);
    if (*c.error)
        EXPECT_TRUE(Reported(c.error)) << LastError();
    else
        EXPECT_EQ(LastError(), "");
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == VALUE_REAL)
        EXPECT_EQ(r.real, c.real);
    else
        EXPECT_EQ(r.text, "");
}

// With no document open, ini_read_real still returns its default 7, while ini_read_string returns
// the real 0 and not its default "d". In the type cases the label names the wrong argument's type,
// not the function: read_real_default passes the real 3 to ini_read_string and gets an empty
// string, although k=5 exists. Labels become test names, so they must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Ini, IniMisuses,
    ::testing::Values(
        IniMisuse{"read_none", false, "ini_read_string", {"s", "k", "d"}, "Trying to read from undefined INI file",
                  VALUE_REAL, 0},
        IniMisuse{"read_real_none", false, "ini_read_real", {"s", "k", 7}, "Trying to read from undefined INI file",
                  VALUE_REAL, 7},
        IniMisuse{"write_none", false, "ini_write_string", {"s", "k", "v"}, "Trying to read from undefined INI file",
                  VALUE_REAL, 0},
        IniMisuse{"delete_none", false, "ini_key_delete", {"s", "k"}, "Trying to change undefined INI file",
                  VALUE_REAL, 0},
        IniMisuse{"exists_none", false, "ini_section_exists", {"s"}, "Trying to read from undefined INI file",
                  VALUE_REAL, 0},
        IniMisuse{"read_real_default", true, "ini_read_string", {"s", "k", 3}, "ini_read_string wrong type of arguments",
                  VALUE_STRING, 0},
        IniMisuse{"read_string_default", true, "ini_read_real", {"s", "k", "3"}, "ini_read_real wrong type of arguments",
                  VALUE_REAL, 0},
        IniMisuse{"write_real_value", true, "ini_write_string", {"s", "k", 1}, "Wrong argument types for ini_write_string",
                  VALUE_REAL, 0},
        IniMisuse{"write_string_value", true, "ini_write_real", {"s", "k", "1"}, "Wrong argument types for ini_write_real",
                  VALUE_REAL, 0},
        IniMisuse{"close_none", false, "ini_close", {}, "", VALUE_STRING, 0}),
    [](const ::testing::TestParamInfo<IniMisuse>& info) { return std::string(info.param.label); });

// The default serves a missing key only: "2.5kg" gives 2.5, "kg" has no leading number and gives 0
// rather than 9, and the absent key c gives 9.
TEST_F(FileFunctions, IniReadRealTakesTheLeadingNumber)
{
    Real("ini_open_from_string", {"[s]\na=2.5kg\nb=kg\n"});
    EXPECT_EQ(Real("ini_read_real", {"s", "a", 0}), 2.5);
    EXPECT_EQ(Real("ini_read_real", {"s", "b", 9}), 0);
    EXPECT_EQ(Real("ini_read_real", {"s", "c", 9}), 9);
}

// ---- files and folders, with the sandbox ----

TEST_F(FileFunctions, FileQueriesLookInTheSaveAreaThenTheProgramFolder)
{
    InProgram("only_program.txt", "p");
    InSave("only_save.txt", "s");
    InProgram("both.txt", "p");
    InSave("both.txt", "s");
    struct Case
    {
        const char* name;
        double exists;
    } cases[] = {{"only_program.txt", 1}, {"only_save.txt", 1}, {"both.txt", 1}, {"absent.txt", 0},
                 {"/etc/passwd", 0},      {"../../etc/passwd", 0}};
    // A path that leaves the sandbox gets the same answer as an absent file, even where the file
    // exists on the machine.
    for (const Case& c : cases)
        EXPECT_EQ(Real("file_exists", {c.name}), c.exists) << c.name;

    // Deleting touches the save area only.
    EXPECT_EQ(Real("file_delete", {"only_program.txt"}), 0);
    EXPECT_TRUE(FileExists(m_Program + "only_program.txt"));
    // Both folders hold this name; the save-area copy goes and the program's copy stays.
    EXPECT_EQ(Real("file_delete", {"both.txt"}), 1);
    EXPECT_TRUE(FileExists(m_Program + "both.txt"));
    EXPECT_EQ(Real("file_delete", {"/etc/passwd"}), 0);

    // Copies read the save area first and write into it.
    InSave("both.txt", "s2");
    // file_copy answers 0 for success and -1 for failure, unlike file_delete and file_rename,
    // which answer 1 and 0.
    EXPECT_EQ(Real("file_copy", {"both.txt", "copy.txt"}), 0);
    // The program's copy holds "p", so "s2" proves which of the two was read.
    EXPECT_EQ(ReadFile(m_Save + "copy.txt"), "s2");
    EXPECT_EQ(Real("file_copy", {"absent.txt", "copy2.txt"}), -1);
    // This message goes to the output console, not into the last error, so it is looked for in the
    // recorder.
    EXPECT_NE(console.text.find("Unable to open source file absent.txt"), std::string::npos);
    EXPECT_EQ(Real("file_copy", {"both.txt", "/tmp/outside.txt"}), -1);
    EXPECT_NE(console.text.find("Unable to open destination file /tmp/outside.txt"), std::string::npos);

    EXPECT_EQ(Real("file_rename", {"copy.txt", "renamed.txt"}), 1);
    EXPECT_TRUE(FileExists(m_Save + "renamed.txt"));
    // A file that exists in the program folder alone cannot be renamed. In the next call the
    // target lies outside the sandbox, so the rename is refused and the source stays where it was.
    EXPECT_EQ(Real("file_rename", {"only_program.txt", "x.txt"}), 0);
    EXPECT_EQ(Real("file_rename", {"renamed.txt", "/tmp/escaped.txt"}), 0);
    EXPECT_TRUE(FileExists(m_Save + "renamed.txt"));
}

TEST_F(FileFunctions, FoldersAreMadeInTheSaveAreaOnly)
{
    // The test makes no "Obwody" beforehand, so this one call has to make both levels.
    Real("directory_create", {"Obwody/Nowe"});
    EXPECT_TRUE(std::filesystem::is_directory(m_Save + "Obwody/Nowe"));
    EXPECT_EQ(Real("directory_exists", {"Obwody/Nowe"}), 1);
    std::filesystem::create_directories(m_Program + "Dane");
    // The query looks in the program folder as well, though creating does not write there.
    EXPECT_EQ(Real("directory_exists", {"Dane"}), 1);
    EXPECT_EQ(Real("directory_exists", {"Brak"}), 0);
    std::string outside = Root() + "/outside";
    Real("directory_create", {outside.c_str()});
    // Checks the disk itself, as the result of directory_create is not looked at.
    EXPECT_FALSE(std::filesystem::exists(outside));
}

TEST_F(FileFunctions, FileSearchListsTheSaveAreaFirstAndEachNameOnce)
{
    InSave("Obwody/b.ohl", "");
    InSave("Obwody/a.ohl", "");
    InProgram("Obwody/a.ohl", "");
    InProgram("Obwody/c.ohl", "");
    InProgram("Obwody/d.txt", "");
    // The mask names the program folder by its full path, and the matching save-area files are
    // still found.
    std::string mask = m_Program + "Obwody/*.ohl";
    std::vector<std::string> names;
    // An empty name marks the end of the search, so no file can be mistaken for it.
    for (std::string n = Text("file_find_first", {mask.c_str(), 0}); !n.empty(); n = Text("file_find_next", {}))
        names.push_back(n);
    // Four files match the mask, but a.ohl lies in both folders and is listed once, which leaves
    // three.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "c.ohl");
    // The order within one folder is left open, as a directory listing is not sorted; c.ohl must
    // follow both because it comes from the program folder.
    EXPECT_TRUE((names[0] == "a.ohl" && names[1] == "b.ohl") || (names[0] == "b.ohl" && names[1] == "a.ohl"));
    // Asking past the end gives "" again, before the close and after it.
    EXPECT_EQ(Text("file_find_next", {}), "");
    Real("file_find_close", {});
    EXPECT_EQ(Text("file_find_next", {}), "");
    EXPECT_EQ(Text("file_find_first", {"/etc/*", 0}), "");
}

struct NameCase
{
    const char* name;
    std::vector<Arg> args;
    const char* expected;
};

TEST_F(FileFunctions, FileNameHelpers)
{
    // Both separators count. For a\b\\c the path keeps one trailing separator, "a\b\", and the dir
    // none, "a\b". filename_change_ext cuts at the last dot of the whole string, so "dir.v2/name"
    // becomes "dir.x", while filename_ext finds no extension in that same name. The new extension
    // is joined as given, so "picture.bmp" with "png" gives "picturepng"; a dot is added when the
    // name had none. A real in place of the name gives "".
    const NameCase cases[] = {
        {"filename_name", {"a\\b\\c.txt"}, "c.txt"},
        {"filename_name", {"a/b/c.txt"}, "c.txt"},
        {"filename_name", {"plain"}, "plain"},
        {"filename_path", {"a\\b\\\\c"}, "a\\b\\"},
        {"filename_dir", {"a\\b\\\\c"}, "a\\b"},
        {"filename_path", {"plain"}, ""},
        {"filename_drive", {"C:\\x\\y"}, "C:"},
        {"filename_drive", {"/x/y"}, ""},
        {"filename_ext", {"dir.v2/name.tar.gz"}, ".gz"},
        {"filename_ext", {"dir.v2/name"}, ""},
        {"filename_change_ext", {"picture", "png"}, "picture.png"},
        {"filename_change_ext", {"picture.bmp", ".png"}, "picture.png"},
        {"filename_change_ext", {"picture.bmp", "png"}, "picturepng"},
        {"filename_change_ext", {"dir.v2/name", ".x"}, "dir.x"},
        {"filename_change_ext", {1, ".x"}, ""},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(Text(c.name, c.args), c.expected) << c.name;
}

TEST_F(FileFunctions, TheRegistryLivesInMemoryAndIgnoresCase)
{
    Real("registry_write_string", {"Score", "12"});
    EXPECT_EQ(Text("registry_read_string", {"SCORE"}), "12");
    // The value was written as the text "12"; reading it as a real converts it.
    EXPECT_EQ(Real("registry_read_real", {"score"}), 12);
    Real("registry_write_real", {"SCORE", 2});
    // The other way round, a real reads back as text with six decimals, and this write has
    // replaced "12" under the differently cased name.
    EXPECT_EQ(Text("registry_read_string", {"Score"}), "2.000000");
    EXPECT_EQ(Real("registry_exists", {"score"}), 1);
    EXPECT_EQ(Real("registry_exists", {"other"}), 0);
    EXPECT_EQ(Text("registry_read_string", {"other"}), "");
    // A new run starts empty.
    State_ResetLayer(EStateLayer::Builtins);
    EXPECT_EQ(Text("registry_read_string", {"Score"}), "");
}

// ---- file handles ----

TEST_F(FileFunctions, BinaryFilesWriteTheLowByteAndReadBack)
{
    // Handles count from 1 and a failed open gives -1, so at least 1 means success. Mode 1 opens
    // for writing and mode 0 for reading.
    double h = Real("file_bin_open", {"data.bin", 1});
    ASSERT_GE(h, 1);
    // The low byte is kept: 300 is 0x12C and leaves 0x2C, or 44; -1 leaves 0xFF; 65 is 'A'.
    for (double b : {300.0, -1.0, 65.0})
        Real("file_bin_write_byte", {h, b});
    EXPECT_EQ(Real("file_bin_size", {h}), 3);
    EXPECT_EQ(Real("file_bin_position", {h}), 3);
    Real("file_bin_close", {h});
    // The literal is split because a hex escape takes every hex digit after it, and 'A' is one.
    EXPECT_EQ(ReadFile(m_Save + "data.bin"), std::string("\x2c\xff" "A"));

    h = Real("file_bin_open", {"data.bin", 0});
    EXPECT_EQ(Real("file_bin_read_byte", {h}), 44);
    // Offsets count from the start of the file, so 2 is the third byte, 65.
    Real("file_bin_seek", {h, 2});
    EXPECT_EQ(Real("file_bin_read_byte", {h}), 65);
    Code_Error_Reset();
    // A read at the end gives 0, which is also a valid byte, so the report is what tells them
    // apart.
    EXPECT_EQ(Real("file_bin_read_byte", {h}), 0);
    EXPECT_TRUE(Reported("Error reading byte.")) << LastError();
    Real("file_bin_close", {h});
    Code_Error_Reset();
    Real("file_bin_close", {h});
    EXPECT_TRUE(Reported("Trying to close unopened file.")) << LastError();
}

TEST_F(FileFunctions, BinaryReadWriteModeOfAProgramFileChangesASaveAreaCopy)
{
    InProgram("level.dat", "abc");
    // Mode 5 allows reading and writing through one handle and keeps the existing content.
    double h = Real("file_bin_open", {"level.dat", 5});
    ASSERT_GE(h, 1);
    EXPECT_EQ(Real("file_bin_read_byte", {h}), 'a');
    // Reading 'a' moved the position to 1, so this replaces 'b'; the size stays 3 and the copy
    // becomes "aXc".
    Real("file_bin_write_byte", {h, 'X'});
    EXPECT_EQ(Real("file_bin_size", {h}), 3);
    Real("file_bin_close", {h});
    EXPECT_EQ(ReadFile(m_Program + "level.dat"), "abc");
    EXPECT_EQ(ReadFile(m_Save + "level.dat"), "aXc");

    // Mode 1 does not allow reading: the read gives 0 and a report.
    h = Real("file_bin_open", {"level.dat", 1});
    Code_Error_Reset();
    EXPECT_EQ(Real("file_bin_read_byte", {h}), 0);
    EXPECT_TRUE(Reported("Error reading byte.")) << LastError();
    Real("file_bin_close", {h});
    EXPECT_EQ(ReadFile(m_Program + "level.dat"), "abc");
}

// Rewriting a file read from the program folder writes the save area.
TEST_F(FileFunctions, BinaryRewriteOfAProgramFileWritesTheSaveArea)
{
    InProgram("level.dat", "abc");
    double h = Real("file_bin_open", {"level.dat", 0});
    ASSERT_GE(h, 1);
    // The handle was opened for reading, yet after the rewrite it takes writes. The result is "Z"
    // and not "Zbc", so the old content is dropped.
    Real("file_bin_rewrite", {h});
    Real("file_bin_write_byte", {h, 'Z'});
    Real("file_bin_close", {h});
    EXPECT_EQ(ReadFile(m_Program + "level.dat"), "abc");
    EXPECT_EQ(ReadFile(m_Save + "level.dat"), "Z");
}

TEST_F(FileFunctions, HandleTablesHoldThirtyOneFilesEach)
{
    InSave("f.txt", "x");
    std::vector<double> bin, text;
    for (int i = 0; i < 31; ++i)
    {
        // Opening both kinds in turn, 62 files in all, shows that the two tables do not share
        // their slots.
        bin.push_back(Real("file_bin_open", {"f.txt", 0}));
        text.push_back(Real("file_text_open_read", {"f.txt"}));
    }
    EXPECT_EQ(bin.front(), 1);
    EXPECT_EQ(bin.back(), 31);
    EXPECT_EQ(text.back(), 31);
    Code_Error_Reset();
    EXPECT_EQ(Real("file_bin_open", {"f.txt", 0}), -1);
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded).")) << LastError();
    Code_Error_Reset();
    EXPECT_EQ(Real("file_text_open_read", {"f.txt"}), -1);
    EXPECT_TRUE(Reported("Cannot open another file (maximum exceeded).")) << LastError();
    // The legacy file has a slot of its own.
    Real("file_open_read", {"f.txt"});
    EXPECT_EQ(Text("file_read_string", {}), "x");
    // TearDown closes just the legacy file, so these handles have to be given back here, or later
    // tests would find the tables full.
    for (int i = 0; i < 31; ++i)
    {
        Real("file_bin_close", {bin[static_cast<size_t>(i)]});
        Real("file_text_close", {text[static_cast<size_t>(i)]});
    }
}

TEST_F(FileFunctions, FilesOutsideTheSandboxAreNeitherReadNorWritten)
{
    std::string outside = Root() + "/outside.txt";
    WriteFile(outside, "secret");
    EXPECT_EQ(Real("file_bin_open", {outside.c_str(), 0}), -1);
    // The refusal is printed to the output console; the result is the usual -1.
    EXPECT_NE(console.text.find("Error opening binary file " + outside), std::string::npos);
    EXPECT_EQ(Real("file_bin_open", {outside.c_str(), 1}), -1);
    EXPECT_EQ(Real("file_text_open_read", {outside.c_str()}), -1);
    EXPECT_EQ(Real("file_text_open_write", {outside.c_str()}), -1);
    EXPECT_EQ(Real("file_text_open_append", {outside.c_str()}), -1);
    // The result of a legacy open is not checked; the refusal shows in the next read or write. The
    // reset comes after the open, so the report must stem from that call.
    Real("file_open_write", {outside.c_str()});
    Code_Error_Reset();
    Real("file_write_string", {"changed"});
    EXPECT_TRUE(Reported("File not opened for writing.")) << LastError();
    Real("file_open_read", {outside.c_str()});
    Code_Error_Reset();
    Real("file_read_string", {});
    EXPECT_TRUE(Reported("File not opened for reading.")) << LastError();
    EXPECT_EQ(ReadFile(outside), "secret");
    EXPECT_EQ(Text("md5_file", {outside.c_str()}), "");
}

TEST_F(FileFunctions, TextFilesReadLinesPiecewise)
{
    InProgram("t.txt", "\xEF\xBB\xBF" "abc\r\nd");
    double h = Real("file_text_open_read", {"t.txt"});
    ASSERT_GE(h, 1);
    // The three bytes before "abc" are the UTF-8 byte order mark and are not part of the text. The
    // read stops in front of the line end, so a second one gives "" until file_text_readln passes
    // it.
    EXPECT_EQ(Text("file_text_read_string", {h}), "abc");
    EXPECT_EQ(Real("file_text_eoln", {h}), 1);
    EXPECT_EQ(Text("file_text_read_string", {h}), "");
    EXPECT_EQ(Text("file_text_readln", {h}), "\r\n");
    EXPECT_EQ(Real("file_text_eof", {h}), 0);
    EXPECT_EQ(Text("file_text_read_string", {h}), "d");
    // The last line has no line end; the end of the file is reached right after its text.
    EXPECT_EQ(Real("file_text_eof", {h}), 1);
    EXPECT_EQ(Text("file_text_read_string", {h}), "");
    Real("file_text_close", {h});
    Code_Error_Reset();
    Text("file_text_read_string", {h});
    EXPECT_TRUE(Reported("File is not opened for reading.")) << LastError();
}

TEST_F(FileFunctions, TextFromAStringReadsItsOwnText)
{
    double h = Real("file_text_open_from_string", {"12.5 rest\nnext"});
    ASSERT_GE(h, 1);
    EXPECT_EQ(Real("file_text_read_real", {h}), 12.5);
    // Reading the real stops directly behind the number, so the rest of the line still has its
    // leading space.
    EXPECT_EQ(Text("file_text_readln", {h}), " rest\n");
    EXPECT_EQ(Text("file_text_read_string", {h}), "next");
    EXPECT_EQ(Real("file_text_eof", {h}), 1);
    Real("file_text_close", {h});
    // An argument that is not a text opens nothing and gives -1.
    EXPECT_EQ(Real("file_text_open_from_string", {3}), -1);
}

TEST_F(FileFunctions, TextWritesAndAppendsGoToTheSaveArea)
{
    InProgram("log.txt", "old\r\n");
    // The file exists in the program folder alone, so its old text has to be carried into the save
    // area before anything is appended.
    double h = Real("file_text_open_append", {"log.txt"});
    ASSERT_GE(h, 1);
    Real("file_text_write_string", {h, "x"});
    // A real is followed by a space: 2 gives "2 " and 1.5 gives "1.5 ", which makes the line "x2
    // 1.5 " before its "\r\n".
    Real("file_text_write_real", {h, 2});
    Real("file_text_write_real", {h, 1.5});
    Real("file_text_writeln", {h});
    Real("file_text_close", {h});
    EXPECT_EQ(ReadFile(m_Save + "log.txt"), "old\r\nx2 1.5 \r\n");
    EXPECT_EQ(ReadFile(m_Program + "log.txt"), "old\r\n");

    // The folder "sub" does not exist yet; opening for writing makes it.
    h = Real("file_text_open_write", {"sub/new.txt"});
    Real("file_text_write_string", {h, ""});
    Code_Error_Reset();
    Text("file_text_read_string", {h});
    EXPECT_TRUE(Reported("File is not opened for reading.")) << LastError();
    Real("file_text_close", {h});
    EXPECT_EQ(ReadFile(m_Save + "sub/new.txt"), "");
}

TEST_F(FileFunctions, TheLegacyFileReadsAndWritesLines)
{
    Real("file_open_write", {"legacy.txt"});
    Real("file_write_real", {2});
    Real("file_writeln", {});
    Real("file_write_string", {"last"});
    Real("file_close", {});
    // The legacy file pads a real to ten characters with four decimals, so 2 becomes four spaces
    // and "2.0000".
    EXPECT_EQ(ReadFile(m_Save + "legacy.txt"), "    2.0000\r\nlast");

    Real("file_open_read", {"legacy.txt"});
    EXPECT_EQ(Real("file_read_real", {}), 2);
    // The file holds "\r\n" here, but the legacy readln returns "\n", unlike file_text_readln,
    // which returns both characters.
    EXPECT_EQ(Text("file_readln", {}), "\n");
    EXPECT_EQ(Real("file_eof", {}), 0);
    EXPECT_EQ(Text("file_read_string", {}), "last");
    EXPECT_EQ(Real("file_eof", {}), 1);
    Real("file_close", {});

    Real("file_open_read", {"missing.txt"});
    Code_Error_Reset();
    Text("file_read_string", {});
    EXPECT_TRUE(Reported("File not opened for reading.")) << LastError();
    Code_Error_Reset();
    Real("file_eof", {});
    // The wording differs by one word from the report of file_read_string above, and Reported
    // needs the exact text.
    EXPECT_TRUE(Reported("File is not opened for reading.")) << LastError();
}
// A file written anew replaces the old one only when closed.
TEST_F(FileFunctions, TextWritesReplaceTheOldFileAtTheClose)
{
    InSave("log.txt", "old");
    double h = Real("file_text_open_write", {"log.txt"});
    ASSERT_GE(h, 1);
    Real("file_text_write_string", {h, "new"});
    EXPECT_EQ(ReadFile(m_Save + "log.txt"), "old") << "not replaced before the close";
    Real("file_text_close", {h});
    EXPECT_EQ(ReadFile(m_Save + "log.txt"), "new");
    int files = 0;
    // Counts the files on disk, so a working file left beside the finished one would be noticed.
    for (const auto& entry : std::filesystem::directory_iterator(m_Save))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);

    // A text file the game leaves open is closed at exit and kept whole.
    h = Real("file_text_open_write", {"left_open.txt"});
    ASSERT_GE(h, 1);
    Real("file_text_write_string", {h, "kept"});
    // Called directly in place of a real exit. The handle is closed by it too, so the write that
    // follows must be reported.
    File_CloseAll();
    EXPECT_EQ(ReadFile(m_Save + "left_open.txt"), "kept");
    Code_Error_Reset();
    Text("file_text_write_string", {h, "more"});
    EXPECT_TRUE(Reported("File not opened for writing.")) << LastError();
}

// In a child: files stop growing at 4 KB (a full disk, as a write sees
// it). Exits 0 when the failed write was reported.
void WriteUnderSizeLimit(bool legacy)
{
    // Going past the limit raises SIGXFSZ, which ends the process by default; when it is ignored,
    // the write fails with an error instead.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    Code_Error_Reset();
    // 64 blocks of 1000 bytes make 64000, far above 4096, so the limit is met even if the output
    // is buffered.
    const std::string block(1000, 'x');
    if (legacy)
    {
        CallArgs("file_open_write", {"log.txt"});
        for (int i = 0; i < 64; ++i)
            CallArgs("file_write_string", {block.c_str()});
        CallArgs("file_close", {});
    }
    else
    {
        double h = CallArgs("file_text_open_write", {"log.txt"}).real;
        for (int i = 0; i < 64; ++i)
            CallArgs("file_text_write_string", {h, block.c_str()});
        CallArgs("file_text_close", {h});
    }
    // The error state is not reset after the opening, so a report from a write or from the close
    // counts. The exit code is the one thing the parent learns directly.
    std::exit(Reported("Error writing file") ? 0 : 1);
}

TEST_F(FileFunctions, AWriteThatFailsIsReportedAndKeepsTheOldFile)
{
    for (bool legacy : {false, true})
    {
        // Put back in each round, so both ways of writing start from the same old file.
        InSave("log.txt", "old");
        EXPECT_EXIT(WriteUnderSizeLimit(legacy), ::testing::ExitedWithCode(0), "") << legacy;
        EXPECT_EQ(ReadFile(m_Save + "log.txt"), "old") << legacy;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Save))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1) << legacy << ": the cut new file is removed";
    }
}

// In a child: text, binary and legacy files open for writing, each with
// something written, when memory runs out.
void RunOutOfMemoryWithFilesOpen()
{
    double h = CallArgs("file_text_open_write", {"t.txt"}).real;
    CallArgs("file_text_write_string", {h, "text-data"});
    double b = CallArgs("file_bin_open", {"b.bin", 1}).real;
    CallArgs("file_bin_write_byte", {b, 65});
    CallArgs("file_open_write", {"leg.txt"});
    CallArgs("file_write_string", {"legacy-data"});
    // The three files are still open here, so what the parent finds on disk was put there by the
    // exit itself.
    Memory_OutOfMemory();
}

// The out-of-memory exit keeps what the open files hold, as the other ends do.
TEST_F(FileFunctions, OutOfMemoryKeepsWhatOpenFilesHold)
{
    for (bool existing : {false, true})
    {
        SCOPED_TRACE(existing ? "old files replaced" : "new files");
        // Starts each round from an empty save area, so the count of three below is exact.
        std::filesystem::remove_all(m_Save);
        std::filesystem::create_directories(m_Save);
        if (existing)
            for (const char* name : {"t.txt", "b.bin", "leg.txt"})
                InSave(name, "old contents");
        // The process must end with code 255 and print the text to standard error; a return from
        // the function would fail the test as well.
        EXPECT_EXIT(RunOutOfMemoryWithFilesOpen(), ::testing::ExitedWithCode(255), "Out of Memory");
        EXPECT_EQ(ReadFile(m_Save + "t.txt"), "text-data");
        EXPECT_EQ(ReadFile(m_Save + "b.bin"), "A");
        EXPECT_EQ(ReadFile(m_Save + "leg.txt"), "legacy-data");
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(m_Save))
            files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 3) << "nothing is left beside them";
    }
}

// Every open of the file built-ins goes through the sandbox's safe open: a
// link is never followed, a hard-linked file is never written through and a
// FIFO is refused without blocking.
TEST_F(FileFunctions, OpensFollowNoLinkAndNeverBlock)
{
    std::filesystem::create_directories(m_Save);
    std::filesystem::create_directories(Root() + "/outside");
    WriteFile(Root() + "/outside/target.txt", "secret");
    InSave("real.txt", "inside");
    // The link points to a file inside the save area, so it must be refused for being a link, not
    // for where it leads.
    std::filesystem::create_symlink(m_Save + "real.txt", m_Save + "alias.txt");
    // Here the link is a folder in the middle of the path, so checking the last part of the name
    // alone would not be enough.
    std::filesystem::create_directory_symlink(Root() + "/outside", m_Save + "folder");
    // A hard link is an ordinary file under a second name, and writing to it would change the
    // outside file.
    std::filesystem::create_hard_link(Root() + "/outside/target.txt", m_Save + "hard.txt");
    // Opening a FIFO normally waits for the other end, and nothing in this test opens that end.
    ASSERT_EQ(mkfifo((m_Save + "pipe").c_str(), 0600), 0);
    alarm(20);  // a blocked open would hang the test: end it instead
    for (const char* name : {"alias.txt", "folder/target.txt", "hard.txt", "pipe"})
    {
        const bool hard = std::string(name) == "hard.txt";
        EXPECT_EQ(Real("file_text_open_write", {name}), -1) << name;
        EXPECT_EQ(Real("file_text_open_append", {name}), -1) << name;
        EXPECT_EQ(Real("file_bin_open", {name, 1}), -1) << name;
        EXPECT_EQ(Real("file_bin_open", {name, 2}), -1) << name;
        if (!hard)  // reading through a second name harms nothing
        {
            EXPECT_EQ(Real("file_bin_open", {name, 0}), -1) << name;
            EXPECT_EQ(Real("file_text_open_read", {name}), -1) << name;
        }
        Real("file_open_write", {name});
        Code_Error_Reset();
        Real("file_write_string", {"planted"});
        EXPECT_TRUE(Reported("File not opened for writing.")) << name;
        Real("file_open_append", {name});
        Code_Error_Reset();
        Real("file_write_string", {"planted"});
        EXPECT_TRUE(Reported("File not opened for writing.")) << name;
        Real("file_close", {});
        // The source is readable, so the -1 comes from the destination.
        EXPECT_EQ(Real("file_copy", {"real.txt", name}), -1) << name;
    }
    // Cancels the timer, which would otherwise end the whole program during a later test.
    alarm(0);
    EXPECT_EQ(ReadFile(Root() + "/outside/target.txt"), "secret");
    EXPECT_EQ(ReadFile(m_Save + "real.txt"), "inside");
    // The name must still be a link: a write that replaced it with a new file would leave real.txt
    // unchanged and pass the check above.
    EXPECT_TRUE(std::filesystem::is_symlink(m_Save + "alias.txt"));
    EXPECT_FALSE(FileExists(Root() + "/outside/planted"));
}
}  // namespace
