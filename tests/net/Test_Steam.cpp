// The Steam layer on the in-memory library: start and end, overlay, user,
// screenshots, cloud files and workshop publishing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "SteamTestSupport.h"
#include "TestSupport.h"
#include "core/Memory/MemoryManager.h"

namespace
{
using steamtest::SteamFixture;

// Adds nothing to SteamFixture; it only gives these tests a suite name of their own. The fake
// library, the two folders and the helpers Start, Step and Lines come from the base.
class SteamLayer : public SteamFixture
{
};

TEST_F(SteamLayer, StartWritesTheAppIdLoadsBesideTheProgramAndRegisters)
{
    // The old id is longer than the new one on purpose: writing 480 over it without truncating
    // would leave "480456789".
    testsupport::WriteFile(m_Program + "steam_appid.txt", "123456789");
    Start(480);
    EXPECT_EQ(testsupport::ReadFile(m_Program + "steam_appid.txt"), "480");
    EXPECT_EQ(fake.loadedPath, m_Program + "libsteam_api.so");
    // Lines() hands over what was written since the last call and empties it, so each later
    // comparison names only the new messages.
    EXPECT_EQ(Lines(), "steamfile:" + m_Program + "steam_appid.txt\nSteam_Init\n");
    // Each id must be registered exactly once here and be back at 0 after the shutdown below, so
    // the two lists have to stay the same.
    for (int32_t id : {331, 2302, 1101, 1102, 1103}) EXPECT_EQ(fake.Registered(id), 1) << id;
    EXPECT_EQ(fake.Count("request stats"), 1);
    EXPECT_EQ(fake.Count("hook screenshots 1"), 1);

    // A second start on a running layer only reports itself; the single shutdown and unload
    // counted below show that it opened nothing further.
    Steam_Init(480, Executable().c_str());
    EXPECT_EQ(Lines(), "Steam already initialised\n");

    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(Lines(), "Steam_Shutdown\n");
    for (int32_t id : {331, 2302, 1101, 1102, 1103}) EXPECT_EQ(fake.Registered(id), 0) << id;
    EXPECT_EQ(fake.Count("shutdown"), 1);
    EXPECT_EQ(fake.Count("unload"), 1);
}

// A link or FIFO named steam_appid.txt beside the program is neither
// written through nor waited on: the layer says so and starts.
TEST_F(SteamLayer, AppIdFileThatIsNoPlainFileIsLeftAlone)
{
    struct SCase
    {
        const char* name;
        // A lambda without captures converts to this plain pointer. A failing ASSERT inside one
        // returns from the lambda only, so the test body goes on.
        void (*make)(const std::string& path, const std::string& other);
    };
    const SCase cases[] = {
        {"link", [](const std::string& path, const std::string& other) { ASSERT_EQ(symlink(other.c_str(), path.c_str()), 0); }},
        {"fifo", [](const std::string& path, const std::string&) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_Program + "steam_appid.txt", other = m_Program + "other.txt";
        // The link case points at this file, so a write through the link would turn "kept" into
        // "480". The FIFO case leaves it alone.
        testsupport::WriteFile(other, "kept");
        c.make(path, other);
        // Opening a FIFO for writing normally blocks until a reader comes, so a layer doing that
        // would hang here instead of failing an expectation.
        Start(480);
        EXPECT_TRUE(Steam_IsInitialised());
        EXPECT_EQ(testsupport::ReadFile(other), "kept");
        EXPECT_EQ(Lines(), "steamfile:" + path + "\nFailed to open " + path + "\nSteam_Init\n");
        Steam_Shutdown();
        // Drops the shutdown message, which would otherwise lead the next round's text.
        Lines();
        // Removes the link itself, not its target. The name must be free again, since mkfifo fails
        // on an existing path.
        unlink(path.c_str());
    }
}

TEST_F(SteamLayer, AppIdZeroLeavesEverythingOff)
{
    Steam_Init(0, Executable().c_str());
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_EQ(console.text, "");
    EXPECT_EQ(fake.loadedPath, "");
    EXPECT_FALSE(testsupport::FileExists(m_Program + "steam_appid.txt"));
    // A tick with nothing started must not reach the library, so the call list stays empty.
    Steam_Tick();
    EXPECT_TRUE(fake.calls.empty());
}

// Each case breaks the start one stage later: loading, looking up entry points, starting the API.
// The message names the stage, and the library is unloaded only if it was loaded.
TEST_F(SteamLayer, FailedStartsSayWhyAndFreeTheLibrary)
{
    struct SCase
    {
        const char* name;
        void (*arrange)(CSteamFakeLibrary&);
        std::string lines;
        // 0 where the load itself failed, as there is nothing to free; 1 once the library was
        // open.
        int32_t unloads;
    };
    const SCase cases[] = {
        {"no library", [](CSteamFakeLibrary& f) { f.loadFails = true; },
         "ERROR: Failed to load steam_api.dll error 2\nSteamInit failed: Error loading steam_api.dll\n", 0},
        {"entry points missing",
         [](CSteamFakeLibrary& f) {
             // Both missing names are reported, so the lookup goes on after the first miss. The
             // messages come in a different order from the one written here.
             f.missingEntries = {"SteamUserStats", "SteamAPI_Shutdown"};
         },
         "ERROR: Failed to find function SteamAPI_Shutdown error 0\n"
         "ERROR: Failed to find function SteamUserStats error 0\n"
         "SteamInit failed: Failed to find steam api functions\n",
         1},
        {"not started", [](CSteamFakeLibrary& f) { f.initFails = true; },
         "SteamAPI_Init() failed\nSteamInit failed: Steam must be running to play this game (SteamAPI_Init() "
         "failed)\n",
         1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh fake drops the failure switches and recorded calls of the round before, so the
        // unload count belongs to this case alone.
        fake = CSteamFakeLibrary{};
        c.arrange(fake);
        Steam_Init(-5, Executable().c_str());  // a negative id writes no file
        EXPECT_FALSE(Steam_IsInitialised());
        EXPECT_EQ(Lines(), "Steam_Init\n" + c.lines);
        EXPECT_EQ(fake.Count("unload"), c.unloads);
        EXPECT_EQ(fake.Registered(1101), 0);
        // A failed start still uses up the attempt: Steam_IsInitialised() is false, yet a good id
        // is refused until Steam_Shutdown() has run.
        Steam_Init(480, Executable().c_str());
        EXPECT_EQ(Lines(), "Steam already initialised\n");
        Steam_Shutdown();  // ends the run, so the next may try again
        // After a failed start the shutdown is silent, unlike the "Steam_Shutdown" line that
        // follows a successful one.
        EXPECT_EQ(Lines(), "");
    }
    // Neither the negative id nor the refused 480 may have left a file.
    EXPECT_FALSE(testsupport::FileExists(m_Program + "steam_appid.txt"));
}

TEST_F(SteamLayer, OverlayAndUser)
{
    Start();
    Lines();
    struct SCase
    {
        int32_t dialog;
        double result;
        // Null means the dialog is refused before any library call; 6 and -1 lie just outside the
        // accepted numbers.
        const char* call;
    };
    const SCase cases[] = {{0, 1, "overlay Friends"},
                           {4, 1, "overlay OfficialGameGroup"},
                           {5, 1, "overlay Achievements"},
                           {6, 0, nullptr},
                           {-1, 0, nullptr}};
    for (const SCase& c : cases)
    {
        fake.calls.clear();
        EXPECT_EQ(Steam_ActivateOverlay(c.dialog), c.result) << c.dialog;
        // back() makes the left side a std::string, so the text is compared and not the pointers.
        EXPECT_EQ(fake.calls.empty() ? "" : fake.calls.back(), c.call ? c.call : "") << c.dialog;
    }
    EXPECT_STREQ(Steam_GetPersonaName(), "Tester");
    // A double holds every whole number only up to 2^53. The expected value takes the same cast,
    // so a larger id rounds alike on both sides.
    EXPECT_EQ(Steam_GetUserSteamId(), static_cast<double>(fake.userId));
    EXPECT_EQ(Steam_IsUserLoggedOn(), 1);
    fake.loggedOn = false;
    EXPECT_EQ(Steam_IsUserLoggedOn(), 0);

    EXPECT_EQ(Steam_IsOverlayEnabled(), 1);
    fake.overlayEnabled = 2;  // only exactly 1 counts
    EXPECT_EQ(Steam_IsOverlayEnabled(), 0);
    // Set back to 1 first, so the 0 that follows can only come from the missing utils interface.
    fake.overlayEnabled = 1;
    fake.utils = false;
    EXPECT_EQ(Steam_IsOverlayEnabled(), 0);

    // Without the friends interface the name falls back to a fixed text and the overlay call
    // reports 0.
    fake.friends = false;
    EXPECT_STREQ(Steam_GetPersonaName(), "Unknown");
    EXPECT_EQ(Steam_ActivateOverlay(1), 0);

    EXPECT_EQ(Steam_IsOverlayActivated(), 0);
    fake.ShowOverlay(true);
    Step();
    EXPECT_EQ(Steam_IsOverlayActivated(), 1);
    fake.ShowOverlay(false);
    Step();
    EXPECT_EQ(Steam_IsOverlayActivated(), 0);
    EXPECT_EQ(Lines(), "Steam overlay now active\nSteam overlay now inactive\n");
}

TEST_F(SteamLayer, WarningsAreWrittenAsTheyStand)
{
    Start();
    Lines();
    // The text holds % sequences: used as a format string, %s and %n would go after arguments that
    // do not exist. It must come out unchanged.
    fake.Warn("50% done %s %n\n");
    EXPECT_EQ(Lines(), "50% done %s %n\n");
}

TEST_F(SteamLayer, Screenshots)
{
    Start();
    Lines();
    EXPECT_EQ(Steam_IsScreenshotRequested(), 0);
    fake.RequestScreenshot();
    Step();
    // Asking takes the request with it: the first call gives 1, the next 0.
    EXPECT_EQ(Steam_IsScreenshotRequested(), 1);
    EXPECT_EQ(Steam_IsScreenshotRequested(), 0);

    // The file is in neither folder yet, which gives -1 and a message.
    EXPECT_EQ(Steam_SendScreenshot("shot.png", 640, 480), -1);
    EXPECT_EQ(Lines(), "steam_send_screenshot: failed to find file shot.png\n");
    testsupport::WriteFile(m_Program + "shot.png", "program");
    EXPECT_EQ(Steam_SendScreenshot("shot.png", 640, 480), 1);
    EXPECT_EQ(fake.calls.back(), "screenshot " + m_Program + "shot.png 640x480");
    std::filesystem::create_directories(m_Save);
    // Both folders now hold the file, and the save area's copy must win over the program's.
    testsupport::WriteFile(m_Save + "shot.png", "saved");
    // This handle is above the signed 32-bit maximum of 2147483647; passed through an int32_t it
    // would come back as -2147483647.
    fake.nextScreenshot = 0x80000001u;
    EXPECT_EQ(Steam_SendScreenshot("shot.png", 32, 16), 2147483649.0);
    EXPECT_EQ(fake.calls.back(), "screenshot " + m_Save + "shot.png 32x16");
}

// ---- cloud files ----
std::string ReadText(const char* name)
{
    char* text = Steam_FileRead(name);
    std::string out = text ? text : "<none>";
    MEM_FREE(text);
    return out;
}

TEST_F(SteamLayer, CloudFiles)
{
    Start();
    Lines();
    EXPECT_EQ(Steam_FileWrite("a.txt", "hello", 5), 1);
    // Each write is bracketed by a call before and one after it; the last three entries show that
    // order.
    EXPECT_EQ((std::vector<std::string>(fake.calls.end() - 3, fake.calls.end())),
              (std::vector<std::string>{"before a.txt", "write a.txt 5", "after a.txt -1"}));
    EXPECT_EQ(ReadText("a.txt"), "hello");
    EXPECT_EQ(Steam_FileExists("a.txt"), 1);
    EXPECT_EQ(Steam_FilePersisted("a.txt"), 1);
    EXPECT_EQ(Steam_FileSize("a.txt"), 5);
    EXPECT_EQ(Steam_FileDelete("a.txt"), 1);
    EXPECT_EQ(Steam_FileDelete("a.txt"), 0);
    EXPECT_EQ(Steam_FileExists("a.txt"), 0);
    EXPECT_EQ(ReadText("a.txt"), "<none>");
    // Only the read of the missing file complains; the second delete and the exists check just
    // return 0.
    EXPECT_EQ(Lines(), "File read failed: file does not exist\n");

    // Sizes beyond the text are cut to it; a part of it is written as asked.
    struct SSize
    {
        int32_t size;
        const char* written;
    };
    // A negative size counts as 0: -4 still returns 1 and leaves an empty file.
    for (const SSize& s : {SSize{100, "abc"}, SSize{2, "ab"}, SSize{-4, ""}})
    {
        EXPECT_EQ(Steam_FileWrite("b.txt", "abc", s.size), 1);
        EXPECT_EQ(fake.files["b.txt"], s.written) << s.size;
    }

    // A refused write skips the call after it.
    fake.refuseWrites = true;
    fake.calls.clear();
    EXPECT_EQ(Steam_FileWrite("c.txt", "xyz", 3), 0);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"before c.txt", "write c.txt 3"}));
    fake.refuseWrites = false;

    // An empty file and a short read give no text.
    fake.files["empty"] = "";
    EXPECT_EQ(ReadText("empty"), "<none>");
    fake.files["d.txt"] = "data";
    // The file has 4 bytes but only 3 arrive; the result must be no text at all, not "dat".
    fake.readShortBy = 1;
    EXPECT_EQ(ReadText("d.txt"), "<none>");
    fake.readShortBy = 0;
    EXPECT_EQ(ReadText("d.txt"), "data");

    EXPECT_EQ(Steam_GetQuotaTotal(), 1000);
    EXPECT_EQ(Steam_GetQuotaFree(), 600);
    EXPECT_EQ(Steam_IsCloudEnabledForApp(), 1);
    EXPECT_EQ(Steam_IsCloudEnabledForAccount(), 0);
    // The empty file and the short read were silent, unlike the missing file above.
    EXPECT_EQ(Lines(), "");
}

TEST_F(SteamLayer, WriteFileTakesTheSaveAreaCopyFirst)
{
    Start();
    Lines();
    EXPECT_EQ(Steam_FileWriteFile("cloud.sav", "local.sav"), 0);
    EXPECT_EQ(Lines(), "Failed to find local file local.sav\n");
    testsupport::WriteFile(m_Program + "local.sav", "from the program");
    EXPECT_EQ(Steam_FileWriteFile("cloud.sav", "local.sav"), 1);
    EXPECT_EQ(fake.files["cloud.sav"], "from the program");
    std::filesystem::create_directories(m_Save);
    // The length is given because a plain literal would end at the zero byte: 5 + 1 + 5 = 11
    // bytes. The upload must carry all of them, so it cannot measure the data as a C string.
    testsupport::WriteFile(m_Save + "local.sav", std::string("saved\0bytes", 11));
    EXPECT_EQ(Steam_FileWriteFile("cloud.sav", "local.sav"), 1);
    EXPECT_EQ(fake.files["cloud.sav"], std::string("saved\0bytes", 11));
    fake.refuseWrites = true;
    EXPECT_EQ(Steam_FileWriteFile("cloud.sav", "local.sav"), 0);
}

TEST_F(SteamLayer, Shares)
{
    Start();
    Lines();
    fake.loggedOn = false;
    // "a" does not exist yet either, but the login message comes, so that check runs first.
    EXPECT_EQ(Steam_FileShare("a"), 0);
    EXPECT_EQ(Lines(), "File share failed: must be logged on\n");
    fake.loggedOn = true;
    EXPECT_EQ(Steam_FileShare("a"), 0);
    EXPECT_EQ(Lines(), "File share failed: \"a\" does not exist, must write first\n");

    fake.files = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
    fake.shareErrors = {"b"};
    fake.shareIoFailures = {"c"};
    // A return of 1 means only that the upload has begun: "b" and "c" give 1 too and fail later,
    // when Step() delivers the results.
    for (const char* name : {"a", "b", "c"}) EXPECT_EQ(Steam_FileShare(name), 1);
    EXPECT_EQ(Lines(), "Uploading a to cloud...\nUploading b to cloud...\nUploading c to cloud...\n");
    Step();
    EXPECT_EQ(Lines(), "File share success\nFile share failed with error: 2\nFile share failed : IO Failure\n");
    // Failed shares are used up as well; no result may stay queued.
    EXPECT_EQ(fake.PendingResults(), 0u);
}

TEST_F(SteamLayer, WorkshopPublish)
{
    Start();
    Lines();
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "", "Title", "Text"), 0);
    EXPECT_EQ(Lines(), "Write file \"item\" to remote storage first\n");
    fake.files = {{"item", "data"}, {"preview", "png"}};
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "nopreview", "Title", "Text"), 0);
    EXPECT_EQ(Lines(), "Write file \"nopreview\" to remote storage first\n");
    // Both files exist by now, so the login is all that is missing.
    fake.loggedOn = false;
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "preview", "Title", "Text"), 0);
    EXPECT_EQ(Lines(), "Workshop publish error - user must be logged on\n");
    fake.loggedOn = true;

    // Both shares, then the publish; one at a time.
    fake.calls.clear();
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "preview", "Title", "Text"), 1);
    // Refused while the first is under way; the call list below shows each file shared once, so
    // the second attempt started nothing.
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "preview", "Title", "Text"), 0);
    EXPECT_EQ(Lines(), "workshop publish - uploading to cloud...\nWorkshop publish already in progress...\n");
    // The first Step() delivers both shares, and the second of them sets off the publish. The
    // publish result needs another Step().
    Step();
    EXPECT_EQ(fake.calls,
              (std::vector<std::string>{"share item", "share preview", "publish item|preview|480|Title|Text"}));
    EXPECT_EQ(Lines(), "File share success\nFile share success\n");
    Step();
    EXPECT_EQ(Lines(), "workshop publish success\n");

    // A failed preview share publishes nothing and frees the next publish.
    fake.calls.clear();
    // The item's own share still succeeds, so this shows that one good share out of two is not
    // enough.
    fake.shareErrors = {"preview"};
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "preview", "Title", "Text"), 1);
    Step();
    EXPECT_EQ(fake.Count("publish"), 0);
    EXPECT_EQ(Lines(),
              "workshop publish - uploading to cloud...\nFile share success\nFile share failed with error: 2\n");

    // An empty preview shares once and publishes after that share.
    fake.calls.clear();
    fake.publishResult = 9;
    // Returning 1 also proves that the failed publish before it no longer blocks. The share error
    // left on "preview" does not matter, as no preview is sent.
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "", "T", "D"), 1);
    Step();
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"share item", "publish item||480|T|D"}));
    Step();
    EXPECT_EQ(Lines(),
              "workshop publish - uploading to cloud...\nFile share success\n"
              "Error publishing to workshop - error code 9\n");
    // A publish that ended with an error code must free the way as well.
    EXPECT_EQ(Steam_PublishWorkshopFile("item", "", "T", "D"), 1);
}

TEST_F(SteamLayer, ShutdownFreesWhatStillWaits)
{
    Start();
    fake.files = {{"item", "data"}};
    Steam_FileShare("item");
    // Shares "item" again while the first share still waits, so two results for the same file are
    // open along with the score upload and download.
    Steam_PublishWorkshopFile("item", "", "T", "D");
    Steam_UploadScore("board", 5);
    Steam_DownloadScores("board", 1, 10);
    Steam_Shutdown();
    Step();  // the results come after the end: nobody is there for them
    EXPECT_FALSE(Steam_IsInitialised());
}
}  // namespace
