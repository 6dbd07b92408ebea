// Files a game writes, through the real program: each way the game can end
// keeps what it wrote, a file is there from its open, no file of the
// engine's own ever shows in the save area, and a write that fails is told.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// The event number under which WriteGame registers its "game end ran" message. The signal cases
// look for that line, so a wrong number here makes them fail.
constexpr int32_t kGameEnd = 3;
// Both the name stored in the game and the name of its save folder. WriteGame and SaveArea must go
// on using the same one, or the tests would look in a folder the game never writes to.
constexpr const char* kGameName = "files_game";

bool Contains(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// Gives the path only and creates nothing; a test that wants files there before the first run
// makes the folder itself. The ending slash lets callers append a file name directly.
std::string SaveArea(const TempDir& dir)
{
    return dir / kGameName + "/";
}

// Every file in the save area, with its path below it, sorted; the
// achievement cache that the end of a game writes is not the test's.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    // The directory iterator throws on a missing path, so a game that has written nothing must be
    // answered here with an empty list.
    if (!std::filesystem::exists(folder))
        return names;
    // Folders are walked into but not listed, so an empty folder leaves no trace in the result; a
    // test that cares about one has to check for it separately.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (!entry.is_directory() && entry.path().filename() != "playerachievementcache.dat")
            names.push_back(std::filesystem::relative(entry.path(), folder).string());
    // Directory order is unspecified. Expected lists must therefore be in byte order, such as
    // b.bin, leg.txt, restarted, t.txt.
    std::sort(names.begin(), names.end());
    return names;
}

// The game always goes to game.win in the given folder, so a second call with the same folder
// replaces the first game while the save area stays. The kill test uses this to run a different
// game over what the killed one left. The create code has to end the game itself unless the test
// ends it with a signal.
std::string WriteGame(const TempDir& dir, const std::string& create, const std::string& step = "")
{
    SSourceGame g;
    g.name = kGameName;
    g.create = create;
    g.step = step;
    g.otherEvents = {{kGameEnd, "show_debug_message(\"game end ran\")"}};
    std::string path = dir / "game.win";
    WriteSourceGame(path, g);
    return path;
}

// Without a display: an error shows on the console, never in a dialog.
RunResult RunHeadless(const TempDir& dir, const std::string& game, const std::vector<std::string>& extraArgs = {})
{
    std::vector<std::string> argv = {BuiltProgram("tessary"), "-game", game, "-noaudio"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    // Pointing XDG_DATA_HOME at the temporary folder is what puts the save area where SaveArea
    // looks, and keeps each test's files apart from the user's own.
    return RunProgram(argv, dir.Path(), {"XDG_DATA_HOME=" + dir.Path(), "DISPLAY=", "WAYLAND_DISPLAY="});
}

// The counterpart of RunHeadless for a test that must act while the game runs. The caller owns the
// returned child and holds it in a unique_ptr. Arguments and environment repeat those of
// RunHeadless, so a change to one belongs in the other too.
CChild* StartHeadless(const TempDir& dir, const std::string& game, const std::vector<std::string>& extraArgs = {})
{
    std::vector<std::string> argv = {BuiltProgram("tessary"), "-game", game, "-noaudio"};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    return new CChild(argv, dir, {"XDG_DATA_HOME=" + dir.Path(), "DISPLAY=", "WAYLAND_DISPLAY="});
}

// Prints "out: found " and each name file_find gives for "*".
constexpr const char* kListFiles =
    "var f; f = file_find_first(\"*\", 0);\n"
    "while (f != \"\") { show_debug_message(\"out: found \" + f); f = file_find_next(); }\n";

// One text, one binary and the legacy file, each open for writing with
// something written, when the game ends.
constexpr const char* kOpenAndWrite =
    "h = file_text_open_write(\"t.txt\"); file_text_write_string(h, \"text-data\"); file_text_writeln(h);\n"
    "b = file_bin_open(\"b.bin\", 1); file_bin_write_byte(b, 65); file_bin_write_byte(b, 66);\n"
    "file_open_write(\"leg.txt\"); file_write_string(\"legacy-data\");\n"
    "show_debug_message(\"files open\");\n";

// Chooses how the test drives the program: InGame runs it to its end through RunHeadless, while
// the other two start it in the background and send SIGTERM or SIGHUP.
enum class EEnd
{
    InGame,  // the game's own code ends it
    Term,
    Hangup,
};

// The ending code is placed after the guarded block that opens the files, so it runs with all
// three still open. The error flag is read only for InGame cases; a signalled game is expected to
// exit with 0.
struct SEndCase
{
    const char* name;
    const char* ending;  // code after the writes
    EEnd how;
    bool error;          // the end is a fatal runtime error
};

// The signal cases have no ending code, so the game keeps running until the signal comes. The
// restart case runs its create event twice: the first pass makes the marker file "restarted" and
// restarts, the second finds the marker and ends the game. Without the marker it would restart
// forever.
const SEndCase kEnds[] = {
    {"game_end", "game_end();", EEnd::InGame, false},
    {"string plus real", "s = \"a\"; n = 1; zz = s + n;", EEnd::InGame, true},
    {"array index out of range", "var a; a[0] = 1; zz = a[5];", EEnd::InGame, true},
    {"variable of a missing instance", "zz = (100999).nothing;", EEnd::InGame, true},
    {"restart, then game_end", "if (file_exists(\"restarted\")) game_end(); else { "
                               "file_bin_close(file_bin_open(\"restarted\", 1)); game_restart(); }",
     EEnd::InGame, false},
    {"TERM", "", EEnd::Term, false},
    {"HUP", "", EEnd::Hangup, false},
};

// Runs 28 games: two engines, with and without old files, seven endings. Each combination gets its
// own temporary folder, so no marker or output carries over to the next.
TEST(GameFiles, EveryEndKeepsWhatOpenFilesHold)
{
    // The empty string stands for the default engine and adds no argument below; -oldexec selects
    // the tree interpreter.
    for (const char* engine : {"", "-oldexec"})
        for (bool existing : {false, true})
            for (const SEndCase& c : kEnds)
            {
                SCOPED_TRACE(std::string(c.name) + (existing ? ", replacing old files" : ", new files") + " " +
                             engine);
                TempDir dir;
                std::string save = SaveArea(dir);
                // The old text is 12 bytes, longer than anything the game writes over it (11 bytes
                // for t.txt and leg.txt, 2 for b.bin). A file overwritten without being cut to its
                // new length would show a leftover tail in the exact comparisons below.
                if (existing)
                {
                    std::filesystem::create_directories(save);
                    for (const char* name : {"t.txt", "b.bin", "leg.txt"})
                        WriteFile(save + name, "old contents");
                }
                // A restarted game runs its create event again: only its
                // first run opens the files.
                std::string create = std::string("if (!file_exists(\"restarted\")) {\n") + kOpenAndWrite + "}\n" +
                                     c.ending;
                std::string game = WriteGame(dir, create);
                std::vector<std::string> args;
                if (engine[0] != '\0')
                    args.push_back(engine);
                std::string output;
                if (c.how == EEnd::InGame)
                {
                    RunResult r = RunHeadless(dir, game, args);
                    output = r.output;
                    // A fatal runtime error must still be an orderly exit: a nonzero status, but
                    // no death by signal.
                    EXPECT_EQ(r.signal, 0) << output;
                    if (c.error)
                        EXPECT_NE(r.exitStatus, 0) << output;
                    else
                        EXPECT_EQ(r.exitStatus, 0) << output;
                }
                else
                {
                    // The unique_ptr matters because a failed ASSERT returns from the test at
                    // once, and the child must still be destroyed then.
                    std::unique_ptr<CChild> child(StartHeadless(dir, game, args));
                    ASSERT_GT(child->Pid(), 0);
                    // The game prints this line after its last write. Signalling earlier could end
                    // it before the files were open, and the test would then prove nothing about
                    // open files.
                    ASSERT_TRUE(child->WaitUntil([&] { return Contains(child->Output(), "files open"); }, 30))
                        << child->Output();
                    ASSERT_TRUE(child->SignalAndWait(c.how == EEnd::Term ? SIGTERM : SIGHUP, 10))
                        << "still running after the signal\n" << child->Output();
                    output = child->Output();
                    // Both signals count as an ordinary end of the game: status 0, and the game
                    // end event has run.
                    EXPECT_EQ(child->ExitStatus(), 0) << output;
                    EXPECT_TRUE(Contains(output, "game end ran")) << output;
                }
                // The line end is the CR LF that file_text_writeln adds. Bytes 65 and 66 read as
                // "AB", and the legacy file got no line end because the game wrote none.
                EXPECT_EQ(ReadFile(save + "t.txt"), "text-data\r\n") << output;
                EXPECT_EQ(ReadFile(save + "b.bin"), "AB") << output;
                EXPECT_EQ(ReadFile(save + "leg.txt"), "legacy-data") << output;
                std::vector<std::string> expected = {"b.bin", "leg.txt", "t.txt"};
                // rfind with position 0 tests for a prefix, so this depends on the case's name
                // beginning with "restart". Index 2 lies between leg.txt and t.txt, which keeps
                // the list sorted as FilesIn returns it.
                if (std::string(c.name).rfind("restart", 0) == 0)
                    expected.insert(expected.begin() + 2, "restarted");
                EXPECT_EQ(FilesIn(save), expected) << "nothing but the game's files is left\n" << output;
            }
}

// A kill ends the program with nothing finished: a new file holds what had
// reached it, an old file being replaced stays whole, and what the killed
// program left beside it is gone once the next run uses the save area.
TEST(GameFiles, AKillKeepsWhatReachedANewFileAndTheNextRunClearsWhatWasLeft)
{
    TempDir dir;
    std::string save = SaveArea(dir);
    std::filesystem::create_directories(save);
    WriteFile(save + "old.txt", "old contents");
    WriteFile(save + "old.bin", "old contents");
    std::string expected;
    for (int i = 0; i < 10000; ++i)
        expected += "line " + std::to_string(i) + "\r\n";
    // No file is closed and the game is not ended, so every file is still open when the kill
    // comes. log.txt and leg.txt are new; old.txt and old.bin replace files made above.
    std::string game = WriteGame(dir,
                                 "var i; h = file_text_open_write(\"log.txt\");\n"
                                 "for (i = 0; i < 10000; i += 1) { file_text_write_string(h, \"line \" + string(i)); "
                                 "file_text_writeln(h); }\n"
                                 "g = file_text_open_write(\"old.txt\"); file_text_write_string(g, \"new contents\");\n"
                                 "b = file_bin_open(\"old.bin\", 1); repeat (10000) file_bin_write_byte(b, 66);\n"
                                 "file_open_write(\"leg.txt\"); repeat (5000) file_write_string(\"legacy \");\n"
                                 "show_debug_message(\"written\");\n");
    {
        std::unique_ptr<CChild> child(StartHeadless(dir, game));
        ASSERT_GT(child->Pid(), 0);
        ASSERT_TRUE(child->WaitUntil([&] { return Contains(child->Output(), "written"); }, 30)) << child->Output();
        // SIGKILL cannot be caught, so the program gets no chance to flush, rename or remove
        // anything.
        ASSERT_TRUE(child->SignalAndWait(SIGKILL, 10));
    }
    std::string log = ReadFile(save + "log.txt");
    // All but what the stream still held.
    EXPECT_GT(log.size(), expected.size() - 8192);
    EXPECT_EQ(expected.compare(0, log.size(), log), 0) << "what reached the file is the start of what was written";
    // 5000 times the 7 bytes of "legacy " is 35000, so more than 26808 bytes must have arrived.
    EXPECT_GT(ReadFile(save + "leg.txt").size(), 5000u * 7 - 8192);
    EXPECT_EQ(ReadFile(save + "old.txt"), "old contents");
    EXPECT_EQ(ReadFile(save + "old.bin"), "old contents");

    // Same game name, hence the same save area: this second run is the one that has to clear what
    // the killed run left.
    std::string list = WriteGame(dir, std::string(kListFiles) + "game_end();\n");
    RunResult r = RunHeadless(dir, list);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    std::vector<std::string> listed = LinesStartingWith(r.output, "out: ");
    std::sort(listed.begin(), listed.end());
    // The program folder (the game and the killed run's output) is listed too.
    EXPECT_EQ(listed, (std::vector<std::string>{"out: found game.win", "out: found leg.txt", "out: found log.txt",
                                                "out: found old.bin", "out: found old.txt", "out: found out.txt"}))
        << r.output;
    // Looks at the folder itself, since the list above holds only what file_find chose to show.
    EXPECT_EQ(FilesIn(save), (std::vector<std::string>{"leg.txt", "log.txt", "old.bin", "old.txt"}));
}

// A file open for writing is there from its open under its own name; an old
// one being replaced still reads as it was until the close.
TEST(GameFiles, AFileOpenForWritingIsThereFromItsOpen)
{
    TempDir dir;
    std::string save = SaveArea(dir);
    std::filesystem::create_directories(save);
    WriteFile(save + "old.txt", "old contents");
    // All four files stay open until the last line. The game checks that each exists, reads two of
    // them back and lists the folder before it closes any. For new.txt only the opening is
    // checked, while old.txt must still give its old text.
    std::string game = WriteGame(
        dir,
        std::string("h = file_text_open_write(\"new.txt\"); file_text_write_string(h, \"abc\");\n"
        "b = file_bin_open(\"new.bin\", 1); file_bin_write_byte(b, 1);\n"
        "file_open_write(\"leg.txt\"); file_write_string(\"x\");\n"
        "g = file_text_open_write(\"old.txt\"); file_text_write_string(g, \"new contents\");\n"
        "show_debug_message(\"out: exists \" + string(file_exists(\"new.txt\")) + string(file_exists(\"new.bin\")) + "
        "string(file_exists(\"leg.txt\")) + string(file_exists(\"old.txt\")));\n"
        "var r; r = file_text_open_read(\"new.txt\"); show_debug_message(\"out: read new \" + string(r >= 1));\n"
        "if (r >= 1) file_text_close(r);\n"
        "r = file_text_open_read(\"old.txt\"); show_debug_message(\"out: read old \" + file_text_read_string(r));\n"
        "file_text_close(r);\n") +
            kListFiles + "file_text_close(h); file_text_close(g); file_bin_close(b); file_close();\ngame_end();\n");
    RunResult r = RunHeadless(dir, game);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    std::vector<std::string> lines = LinesStartingWith(r.output, "out: ");
    // The first three lines come in a fixed order and stay in place; only the "found" lines after
    // them are sorted. The min keeps the start of the range valid when the game printed fewer than
    // three lines.
    std::sort(lines.begin() + std::min<size_t>(3, lines.size()), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"out: exists 1111", "out: read new 1", "out: read old old contents",
                                               "out: found game.win", "out: found leg.txt", "out: found new.bin",
                                               "out: found new.txt", "out: found old.txt"}))
        << r.output;
    // The replacement takes effect with the close, so the new text is expected only now that the
    // game has ended.
    EXPECT_EQ(ReadFile(save + "old.txt"), "new contents");
    EXPECT_EQ(ReadFile(save + "new.txt"), "abc");
}

// The longest names a folder takes are written and replaced like any other.
TEST(GameFiles, NamesUpToTheLongestAreWrittenAndReplaced)
{
    TempDir dir;
    std::string save = SaveArea(dir);
    // The names are 250, 255 and 255 bytes long, and 255 is the usual Linux limit for one name. A
    // helper file named by adding to such a name could not be created. The game tells its round by
    // whether the text file already exists, so the first run writes "one" and the second "two".
    std::string game = WriteGame(
        dir,
        "var t, b, l, h; t = string_repeat(\"t\", 246) + \".txt\"; b = string_repeat(\"b\", 251) + \".bin\";\n"
        "l = string_repeat(\"l\", 255);\n"
        "var round; if (file_exists(t)) round = \"two\"; else round = \"one\";\n"
        "h = file_text_open_write(t); show_debug_message(\"out: text \" + string(h >= 1));\n"
        "file_text_write_string(h, round); file_text_close(h);\n"
        "h = file_bin_open(b, 1); show_debug_message(\"out: binary \" + string(h >= 1));\n"
        "file_bin_write_byte(h, ord(round)); file_bin_close(h);\n"
        "file_open_write(l); file_write_string(round); file_close();\n"
        "game_end();\n");
    // Both rounds share one folder, so the second run replaces what the first wrote.
    for (const char* round : {"one", "two"})
    {
        SCOPED_TRACE(round);
        RunResult r = RunHeadless(dir, game);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), (std::vector<std::string>{"out: text 1", "out: binary 1"}))
            << r.output;
        EXPECT_EQ(ReadFile(save + std::string(246, 't') + ".txt"), round);
        // ord gives the code of the first character only, so the binary file holds a single byte,
        // "o" and then "t".
        EXPECT_EQ(ReadFile(save + std::string(251, 'b') + ".bin"), std::string(1, round[0]));
        EXPECT_EQ(ReadFile(save + std::string(255, 'l')), round);
        EXPECT_EQ(FilesIn(save).size(), 3u) << "no file left beside them";
    }
}

TEST(GameFiles, CopyMakesNoMissingDestinationFolder)
{
    TempDir dir;
    std::string save = SaveArea(dir);
    std::filesystem::create_directories(save + "there");
    WriteFile(save + "src.txt", "source");
    std::string game = WriteGame(dir,
                                 "show_debug_message(\"out: \" + string(file_copy(\"src.txt\", \"missing/dst.txt\")) + "
                                 "\" \" + string(directory_exists(\"missing\")) + \" \" + "
                                 "string(file_copy(\"src.txt\", \"there/dst.txt\")));\n"
                                 "game_end();\n");
    RunResult r = RunHeadless(dir, game);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    // The three values are the copy into the missing folder (-1, failed), whether that folder
    // exists afterwards (0, no), and the copy into the existing folder (0, which here means
    // success, as the file check below confirms).
    EXPECT_EQ(LinesStartingWith(r.output, "out: "), (std::vector<std::string>{"out: -1 0 0"})) << r.output;
    EXPECT_TRUE(Contains(r.output, "Unable to open destination file missing/dst.txt")) << r.output;
    EXPECT_FALSE(std::filesystem::exists(save + "missing"));
    EXPECT_EQ(ReadFile(save + "there/dst.txt"), "source");
}

// Files stop growing at 64 KB, as on a full disk: each writer tells its
// failure and what became of the file, and the game goes on.
TEST(GameFiles, AFileSizeLimitIsToldByEachWriterAndTheGameGoesOn)
{
    TempDir dir;
    std::string save = SaveArea(dir);
    std::filesystem::create_directories(save);
    const std::string old = "old contents\n";
    // Every target but new.txt exists beforehand, so the test can tell a file that was replaced,
    // appended to or updated from one that was newly made.
    for (const char* name : {"old.txt", "app.txt", "upd.bin", "leg.txt", "buf.dat", "game.ini"})
        WriteFile(save + name, old);
    // Each writer produces 100000 bytes or more against a limit of 65536, so each one fails
    // partway.
    std::string game = WriteGame(
        dir,
        "var big, h, b; big = string_repeat(\"x\", 1000);\n"
        "h = file_text_open_write(\"new.txt\"); repeat (100) file_text_write_string(h, big); file_text_close(h);\n"
        "h = file_text_open_write(\"old.txt\"); repeat (100) file_text_write_string(h, big); file_text_close(h);\n"
        "h = file_text_open_append(\"app.txt\"); repeat (100) file_text_write_string(h, big); file_text_close(h);\n"
        "file_open_append(\"leg.txt\"); repeat (100) file_write_string(big); file_close();\n"
        "h = file_bin_open(\"upd.bin\", 2); file_bin_seek(h, file_bin_size(h));\n"
        "repeat (100000) file_bin_write_byte(h, 66); file_bin_close(h);\n"
        "b = buffer_create(100000, buffer_fixed, 1); buffer_save(b, \"buf.dat\");\n"
        "ini_open(\"game.ini\"); ini_write_string(\"s\", \"k\", string_repeat(\"v\", 100000)); ini_close();\n"
        "show_debug_message(\"out: the game goes on\");\n"
        "game_end();\n");
    // "-noerrors": each report goes to the console and the game goes on.
    RunResult r = RunProgram({"/usr/bin/prlimit", "--fsize=65536", BuiltProgram("tessary"), "-game", game, "-noaudio",
                              "-noerrors"},
                             dir.Path(), {"XDG_DATA_HOME=" + dir.Path(), "DISPLAY=", "WAYLAND_DISPLAY="});
    // Writing past the limit raises SIGXFSZ, which ends a process by default. No signal here means
    // the program survived it and saw a failed write instead.
    EXPECT_EQ(r.signal, 0) << r.output;
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "out: the game goes on")) << r.output;
    struct SExpect
    {
        const char* file;
        const char* told;  // what the report says became of it
    };
    // The outcome depends on how the file is written: a new file is dropped, one being replaced
    // keeps its old contents, and one appended to or updated in place is left partly written.
    const SExpect kTold[] = {
        {"new.txt", "new.txt: the file is not kept"},
        {"old.txt", "old.txt: the file is left as it was before"},
        {"app.txt", "app.txt: the file holds only part of what was written"},
        {"leg.txt", "leg.txt: the file holds only part of what was written"},
        {"upd.bin", "upd.bin: the file holds only part of what was written"},
        {"buf.dat", "buf.dat: the file is left as it was before"},
        {"game.ini", "game.ini: the file is left as it was before"},
    };
    for (const SExpect& e : kTold)
    {
        EXPECT_TRUE(Contains(r.output, std::string("Error writing file ") + save + e.told)) << e.file << "\n"
                                                                                          << r.output;
        // Matters only for files whose expected report is a different one: they must not also be
        // reported as left as they were.
        EXPECT_FALSE(Contains(r.output, std::string(e.file) + ": the file is left as it was before") &&
                     std::string(e.told).find("left as it was") == std::string::npos)
            << e.file;
    }
    EXPECT_FALSE(FileExists(save + "new.txt"));
    for (const char* kept : {"old.txt", "buf.dat", "game.ini"})
        EXPECT_EQ(ReadFile(save + kept), old) << kept;
    // An append that failed partway must not have harmed the 13 bytes that were there before.
    EXPECT_EQ(ReadFile(save + "app.txt").compare(0, old.size(), old), 0);
    EXPECT_EQ(FilesIn(save), (std::vector<std::string>{"app.txt", "buf.dat", "game.ini", "leg.txt", "old.txt", "upd.bin"}));
}

// A whole-file writer whose file cannot be written (a folder has its name)
// tells it.
TEST(GameFiles, FailedWholeFileWritesAreTold)
{
    struct SCase
    {
        const char* name;
        const char* code;
    };
    // In the fourth case, opening a second ini file is what writes out the first, so the failure
    // has to be told from ini_open and not from ini_close.
    const SCase kWriters[] = {
        {"buffer_save", "var b; b = buffer_create(8, buffer_fixed, 1); buffer_save(b, \"taken\");"},
        {"buffer_save_ext", "var b; b = buffer_create(8, buffer_fixed, 1); buffer_save_ext(b, \"taken\", 0, 4);"},
        {"ini_close", "ini_open(\"taken\"); ini_write_string(\"s\", \"k\", \"v\"); ini_close();"},
        {"ini_open of the next", "ini_open(\"taken\"); ini_write_string(\"s\", \"k\", \"v\"); ini_open(\"other.ini\");"},
        {"d3d_model_save", "var m; m = d3d_model_create(); d3d_model_block(m, 0, 0, 0, 1, 1, 1, 1, 1); "
                           "d3d_model_save(m, \"taken\");"},
    };
    for (const SCase& c : kWriters)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string save = SaveArea(dir);
        // A folder with the target's name makes the write fail whatever the user's permissions
        // are.
        std::filesystem::create_directories(save + "taken");
        std::string game = WriteGame(dir, std::string(c.code) + "\nshow_debug_message(\"out: on\"); game_end();\n");
        RunResult r = RunHeadless(dir, game, {"-noerrors"});
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_TRUE(Contains(r.output, "Error writing file " + save + "taken")) << r.output;
        // This line is printed after the failed write, so it shows that the game carried on past
        // the error.
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{"out: on"}) << r.output;
    }
}
}  // namespace
