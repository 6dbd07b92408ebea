// The real loader against stand-in client libraries that the test builds:
// found only beside the program, every entry point needed, slots and
// callback objects reached through their tables of operations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../builtins/BuiltinsTestSupport.h"
#include "TestSupport.h"
#include "net/Steam/Steam.h"
#include "net/Steam/Steam_Library.h"

namespace
{
namespace fs = std::filesystem;

// Interfaces are objects whose first word points at their operations; every
// operation not given answers 0. Callbacks of id 331 get an overlay record
// through their second operation on each RunCallbacks.
const char* const kStandIn = R"(
#include <stdint.h>
#include <string.h>
#ifndef INIT_RESULT
#define INIT_RESULT 1
#endif
typedef void (*Warning)(int32_t, const char*);
typedef void (*Deliver)(void*, void*);
static long Zero(void) { return 0; }
static void SetWarningHook(void* self, Warning hook) { (void)self; hook(1, "stand-in says 100%s\n"); }
static const char* Persona(void* self) { (void)self; return "Stand-in"; }
static _Bool LoggedOn(void* self) { (void)self; return 1; }
static uint64_t UserId(void* self) { (void)self; return 0x0110000100000002ull; }
struct Object { void** table; };
static void* clientTable[40], *friendsTable[40], *userTable[40], *plainTable[40];
static struct Object client = {clientTable}, friends = {friendsTable}, user = {userTable}, plain = {plainTable};
static void* overlay;
__attribute__((constructor)) static void Fill(void)
{
    for (int i = 0; i < 40; ++i)
        clientTable[i] = friendsTable[i] = userTable[i] = plainTable[i] = (void*)Zero;
    clientTable[21] = (void*)SetWarningHook;
    friendsTable[0] = (void*)Persona;
    userTable[1] = (void*)LoggedOn;
    userTable[2] = (void*)UserId;
}
_Bool SteamAPI_Init(void) { return INIT_RESULT; }
#ifndef WITHOUT_RUN_CALLBACKS
void SteamAPI_RunCallbacks(void)
{
    unsigned char record = 1;
    if (overlay)
        ((Deliver)(*(void***)overlay)[1])(overlay, &record);
}
#endif
void SteamAPI_Shutdown(void) {}
void* SteamClient(void) { return &client; }
void* SteamFriends(void) { return &friends; }
void* SteamRemoteStorage(void) { return &plain; }
void* SteamScreenshots(void) { return &plain; }
void* SteamUser(void) { return &user; }
void* SteamUserStats(void) { return &plain; }
void* SteamUtils(void) { return &plain; }
void SteamAPI_RegisterCallback(void* callback, int32_t id)
{
    unsigned char* flags = (unsigned char*)callback + sizeof(void*);
    *flags |= 1;
    if (id == 331)
        overlay = callback;
}
void SteamAPI_UnregisterCallback(void* callback)
{
    unsigned char* flags = (unsigned char*)callback + sizeof(void*);
    *flags &= (unsigned char)~1u;
    if (callback == overlay)
        overlay = 0;
}
void SteamAPI_RegisterCallResult(void* callback, uint64_t call) { (void)callback; (void)call; }
void SteamAPI_UnregisterCallResult(void* callback, uint64_t call) { (void)callback; (void)call; }
)";

class SteamSharedLibrary : public ::testing::Test
{
protected:
    // Needs standin.c in s_Root already, and returns true only when cc ends with status 0.
    static bool Build(const std::string& folder, const std::string& flags)
    {
        fs::create_directories(s_Root / folder);
        // The single quotes keep a temporary path with spaces in one shell word; flags stays bare
        // so the shell can split it into options.
        std::string command = "cc -shared -fPIC " + flags + " -o '" + (s_Root / folder / "libsteam_api.so").string() +
                              "' '" + (s_Root / "standin.c").string() + "'";
        return std::system(command.c_str()) == 0;
    }
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        s_Root = fs::temp_directory_path() / ("tq_steam_" + std::to_string(getpid()));
        // This also makes s_Root itself, which the source file below needs. No library is built
        // into this folder.
        fs::create_directories(s_Root / "empty");
        // The unnamed stream closes at the end of the statement, so the source is written out
        // before cc reads it.
        std::ofstream(s_Root / "standin.c") << kStandIn;
        // The first build that fails ends the chain and leaves s_Built false. The soname of the
        // last one equals the bare file name, so while that copy is loaded, a dlopen by name alone
        // would be given it.
        s_Built = Build("good", "") && Build("missing", "-DWITHOUT_RUN_CALLBACKS") &&
                  Build("refusing", "-DINIT_RESULT=0") && Build("elsewhere", "-Wl,-soname,libsteam_api.so");
    }
    static void TearDownTestSuite()
    {
        std::error_code ignored;
        fs::remove_all(s_Root, ignored);
    }
    void SetUp() override
    {
        ASSERT_TRUE(s_Built) << "cc could not build the stand-in libraries";
        Steam_SetLibrary(nullptr);
    }
    // Also runs after failed starts and after the last test's own shutdown, so Steam_Shutdown has
    // to accept a call with nothing started.
    void TearDown() override { Steam_Shutdown(); }

    static std::string Program(const char* folder) { return (s_Root / folder / "game").string(); }
    static std::string Library(const char* folder) { return (s_Root / folder / "libsteam_api.so").string(); }
    static bool StillLoaded(const char* folder)
    {
        // RTLD_NOLOAD gives a handle only if the library is already in the process. That handle is
        // one more reference, which dlclose gives back so that asking does not itself keep the
        // library loaded.
        void* module = dlopen(Library(folder).c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module)
            dlclose(module);
        return module != nullptr;
    }

    static fs::path s_Root;
    static bool s_Built;
    builtinstest::RecordingConsole console;
};
fs::path SteamSharedLibrary::s_Root;
bool SteamSharedLibrary::s_Built = false;

TEST_F(SteamSharedLibrary, OnlyTheLibraryBesideTheProgramIsLoaded)
{
    // One already known by its name to the dynamic loader does not count.
    void* elsewhere = dlopen(Library("elsewhere").c_str(), RTLD_NOW);
    ASSERT_NE(elsewhere, nullptr);
    // The other copy stays open across this call, since its soname can only be matched while it is
    // loaded.
    Steam_Init(480, Program("empty").c_str());
    dlclose(elsewhere);
    EXPECT_FALSE(Steam_IsInitialised());
    std::string appIdFile = (s_Root / "empty" / "steam_appid.txt").string();
    // The app id file is reported before the load is tried, so its line appears even though the
    // start fails.
    EXPECT_EQ(console.text, "steamfile:" + appIdFile +
                                "\nSteam_Init\nERROR: Failed to load steam_api.dll error 2\n"
                                "SteamInit failed: Error loading steam_api.dll\n");
}

TEST_F(SteamSharedLibrary, AMissingEntryPointFailsTheStartAndFreesTheLibrary)
{
    Steam_Init(-1, Program("missing").c_str());
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_NE(console.text.find("ERROR: Failed to find function SteamAPI_RunCallbacks error "), std::string::npos)
        << console.text;
    EXPECT_NE(console.text.find("\nSteamInit failed: Failed to find steam api functions\n"), std::string::npos);
    EXPECT_EQ(console.text.find("SteamAPI_Init() failed"), std::string::npos);
    EXPECT_FALSE(StillLoaded("missing"));
}

TEST_F(SteamSharedLibrary, ALibraryThatDoesNotStartIsFreed)
{
    Steam_Init(-1, Program("refusing").c_str());
    EXPECT_FALSE(Steam_IsInitialised());
    // Here the entry points are all found, but INIT_RESULT=0 makes SteamAPI_Init answer false. An
    // app id of -1 gives no steamfile line.
    EXPECT_EQ(console.text,
              "Steam_Init\nSteamAPI_Init() failed\n"
              "SteamInit failed: Steam must be running to play this game (SteamAPI_Init() failed)\n");
    EXPECT_FALSE(StillLoaded("refusing"));
}

TEST_F(SteamSharedLibrary, AStartedLibraryIsReachedThroughItsSlotsAndCallbacks)
{
    std::string appIdFile = (s_Root / "good" / "steam_appid.txt").string();
    // Old content of the same length, ten digits, shows that the file is rewritten with the new
    // id.
    testsupport::WriteFile(appIdFile, "4294967295");
    Steam_Init(2147483647, Program("good").c_str());
    ASSERT_TRUE(Steam_IsInitialised()) << console.text;
    EXPECT_EQ(testsupport::ReadFile(appIdFile), "2147483647");
    // Slot 21 of the client table calls the hook as soon as it is set. The %s in its text must
    // reach the console as it stands and not be taken as a format.
    EXPECT_EQ(console.text, "steamfile:" + appIdFile + "\nSteam_Init\nstand-in says 100%s\n");
    EXPECT_STREQ(Steam_GetPersonaName(), "Stand-in");
    EXPECT_EQ(Steam_IsUserLoggedOn(), 1);
    // The id lies above 2^53, where doubles of this size are 16 apart: 0x0110000100000002 becomes
    // 0x0110000100000000. The cast rounds the expected value the same way.
    EXPECT_EQ(Steam_GetUserSteamId(), static_cast<double>(0x0110000100000002ull));
    EXPECT_EQ(Steam_IsOverlayEnabled(), 0);
    EXPECT_EQ(Steam_IsOverlayActivated(), 0);
    // RunCallbacks hands a record with first byte 1 to the callback registered as 331, which turns
    // the overlay answer from 0 to 1.
    Steam_Tick();
    EXPECT_EQ(Steam_IsOverlayActivated(), 1);
    EXPECT_TRUE(StillLoaded("good"));
    // Shut down here and not only in TearDown, because the unloading can be checked only
    // afterwards.
    Steam_Shutdown();
    EXPECT_FALSE(Steam_IsInitialised());
    EXPECT_FALSE(StillLoaded("good"));
}
}  // namespace
