// A game that shows no dialog and makes no request never loads GTK or
// libcurl: the real tessary runs with the loader's file log, which names
// every library the process maps. The same games with a dialog or a request
// show that the log would see them, and that the programs find their
// modules in their own folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
struct SLibraryCase
{
    const char* name;
    const char* create;
    std::pair<int32_t, const char*> asyncEvent;  // other event number, source
    const char* step;
    std::vector<std::string> env;
    bool deadDisplay;  // a display is named that nothing answers on
    bool gtk;   // libgtk-3 is mapped
    bool curl;  // libcurl is mapped
};

const SLibraryCase kCases[] = {
    {"one_room_that_ends", "", {0, ""}, "game_end();", {}, false, false, false},
    // A refused request completes as the HTTP event, which ends the game.
    {"http_request", "http_get(\"http://127.0.0.1:9/\");", {62, "game_end();"}, "", {"no_proxy=127.0.0.1"}, false,
     false, true},
    // The display is named but answers nothing: GTK is loaded, cannot
    // start, and the message goes to the console.
    {"message_box", "", {0, ""}, "show_message(\"shown\"); game_end();", {}, true, true, false},
};

// The loader's file log of a run with LD_DEBUG_OUTPUT=<dir>/loader.
std::string LoaderLog(const TempDir& dir)
{
    std::string log;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (e.path().filename().string().rfind("loader.", 0) == 0)
            log += ReadFile(e.path().string());
    return log;
}

class StartupLibraries : public ::testing::TestWithParam<SLibraryCase>
{
};

TEST_P(StartupLibraries, OnlyWhatTheGameUsesIsLoaded)
{
    const SLibraryCase& c = GetParam();
    TempDir dir;
    SSourceGame game;
    game.name = "startup_libraries";
    game.create = c.create;
    game.step = c.step;
    if (c.asyncEvent.first)
        game.otherEvents = {c.asyncEvent};
    std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    std::vector<std::string> env = c.env;
    if (c.deadDisplay)
        env.push_back("DISPLAY=" + UnansweredDisplay());
    env.push_back("XDG_DATA_HOME=" + dir.Path());
    env.push_back("LD_DEBUG=files");
    env.push_back("LD_DEBUG_OUTPUT=" + (dir / "loader"));
    RunResult r = RunProgram({BuiltProgram("tessary"), "-game", path, "-noaudio"}, dir.Path(), env);
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const std::string log = LoaderLog(dir);
    ASSERT_NE(log.find("file=libSDL2"), std::string::npos) << "no loader log";
    EXPECT_EQ(log.find("file=libgtk-3") != std::string::npos, c.gtk) << log;
    EXPECT_EQ(log.find("file=libcurl") != std::string::npos, c.curl) << log;
    if (c.gtk)
        EXPECT_NE(r.output.find("shown"), std::string::npos) << r.output;
}

// A copy of the program alone in a folder finds no module beside it and
// opens none from anywhere else (the build tree it came from included): the
// dialog and the request give the missing module's reason and the game goes on.
TEST(StartupLibraries, ACopyAloneOpensNoModuleFromElsewhere)
{
    TempDir dir;
    const std::string program = dir / "tessary";
    std::filesystem::copy_file(BuiltProgram("tessary"), program);
    SSourceGame game;
    game.name = "copy_alone";
    game.create = "show_message(\"shown\"); http_get(\"http://127.0.0.1:9/\");";
    game.otherEvents = {{62, "show_message(\"request over\"); game_end();"}};
    const std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    RunResult r = RunProgram({program, "-game", path, "-noaudio"}, dir.Path(),
                             {"DISPLAY=" + UnansweredDisplay(), "no_proxy=127.0.0.1", "XDG_DATA_HOME=" + dir.Path(),
                              "LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (dir / "loader")});
    ASSERT_EQ(r.exitStatus, 0) << r.output;
    const std::string log = LoaderLog(dir);
    ASSERT_NE(log.find("file=libSDL2"), std::string::npos) << "no loader log";
    for (const char* module : {"tessary-gtk.so", "tessary-curl.so", "libgtk-3", "libcurl"})
        EXPECT_EQ(log.find(module), std::string::npos) << module << " was opened:\n" << log;
    EXPECT_NE(r.output.find("Dialogs are unavailable: the module tessary-gtk.so is missing beside the program (" +
                            dir.Path() + ")"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("shown"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("request over"), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(Games, StartupLibraries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
}  // namespace
