// The Steam layer's start, step and end, the overlay, the user and
// screenshots.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/File/Support_File.h"
#include "core/Memory/MemoryManager.h"
#include "net/Steam/Steam.h"
#include "net/Steam/Steam_Callbacks.h"
#include "net/Steam/Steam_Internal.h"

// Starts the Steam client library, runs it once per step and ends it, and answers the overlay,
// user and screenshot queries. Steam_Init loads the library, resolves its entry points and makes
// the session objects in g_Session, while the flags in g_Steam gate a second start, the step and
// the shutdown. During Steam_Tick the overlay and screenshot objects turn the library's events
// into flags that the query functions read later. Handlers waiting for a result enter
// g_Session.pending as they are built. Steam_Shutdown frees callbacks and handlers before it
// unloads the library, because their destructors call into it.
TLayerState<SSteamState> g_Steam(EStateLayer::Net, "steam");

namespace
{
class CSteamFriendsCallbacks;
class ScreenshotCallbacks;

// What a started session made; Steam_Shutdown frees it.
struct SSteamSession
{
    // An entry leaves the list in its handler's own destructor, so no pointer here outlives its
    // object.
    std::vector<CSteamPending*> pending;
    CSteamFriendsCallbacks* overlay = nullptr;
    ScreenshotCallbacks* screenshots = nullptr;
};
SSteamSession g_Session;

// The library a test puts in place of the shared object.
struct SSteamLibraryChoice
{
    // Null means the shared object. It stands outside SSteamState, so a reset keeps a test's
    // choice.
    ISteamLibrary* library = nullptr;
};
SSteamLibraryChoice g_LibraryChoice;
}  // namespace

void SSteamState::Reset()
{
    // Must come before the assignment: with initialised already cleared, the shutdown would return
    // early and the session objects would leak.
    Steam_Shutdown();
    *this = SSteamState{};
}

CSteamPending::CSteamPending()
{
    g_Session.pending.push_back(this);
}

CSteamPending::~CSteamPending()
{
    std::erase(g_Session.pending, this);
}

// Each delete takes its own entry off the list through the destructor, so the list shrinks by one
// a turn and the loop ends. A plain iteration would break, as the vector changes underneath it.
void SteamPending_FreeAll()
{
    while (!g_Session.pending.empty()) delete g_Session.pending.back();
}

namespace
{
// Indexed by dialog number, 0 to 5; the bound in Steam_ActivateOverlay must follow the length of
// this list.
const char* const kOverlayDialogs[] = {"Friends",  "Community",         "Players",
                                       "Settings", "OfficialGameGroup", "Achievements"};

class CSteamFriendsCallbacks
{
public:
    bool overlayActive = false;

private:
    void OnOverlay(GameOverlayActivated_t* record)
    {
        overlayActive = record->active != 0;
        DebugConsole->Output(overlayActive ? "Steam overlay now active\n" : "Steam overlay now inactive\n");
    }
    // Registers itself while the object is built. It is declared after overlayActive, so the flag
    // is set up before an event can write it.
    CCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> m_Callback{this, &CSteamFriendsCallbacks::OnOverlay};
};

class ScreenshotCallbacks
{
public:
    // Stays set until Steam_IsScreenshotRequested reads and clears it; several requests between
    // two reads count as one.
    bool requested = false;

private:
    void OnRequest(ScreenshotRequested_t*) { requested = true; }
    CCallback<ScreenshotCallbacks, ScreenshotRequested_t> m_Callback{this, &ScreenshotCallbacks::OnRequest};
};


// The library's warnings as they stand; never used as a format.
void Steam_WarningHook(int32_t, const char* text)
{
    DebugConsole->Output("%s", text ? text : "");
}

void WriteAppIdFile(const std::string& folder, int32_t appId)
{
    std::string path = folder + "/steam_appid.txt";
    DebugConsole->Output("steamfile:%s\n", path.c_str());
    // Through the engine's open: a link, FIFO or device of that name is
    // refused, not written through or waited on.
    FILE* file = LoadSave_OpenStream(path.c_str(), "wb");
    if (!file)
    {
        DebugConsole->Output("Failed to open %s\n", path.c_str());
        return;
    }
    std::fprintf(file, "%d", appId);
    std::fclose(file);
}

// Loads the library and starts it; the reason of a failure, else null.
const char* StartLibrary(const std::string& folder)
{
    ISteamLibrary& library = Steam_Library();
    // The slash makes dlopen take this as a path instead of searching the system's library
    // folders.
    std::string path = folder + "/libsteam_api.so";
    int32_t error = 0;
    if (!library.Load(path.c_str(), &error))
    {
        DebugConsole->Output("ERROR: Failed to load steam_api.dll error %d\n", error);
        return "Error loading steam_api.dll";
    }
    // Set as soon as the load succeeds, so that a failure further down makes Steam_Init unload the
    // library again.
    g_Steam.loaded = true;
    // The loop goes on after a miss, so the log names every missing entry point and not just the
    // first.
    bool missing = false;
    for (const char* entry : kSteamEntryPoints)
        if (!library.Resolve(entry, &error))
        {
            DebugConsole->Output("ERROR: Failed to find function %s error %d\n", entry, error);
            missing = true;
        }
    if (missing)
        return "Failed to find steam api functions";
    if (!library.Init())
    {
        DebugConsole->Output("SteamAPI_Init() failed\n");
        return "Steam must be running to play this game (SteamAPI_Init() failed)";
    }
    library.ClientSetWarningHook(Steam_WarningHook);
    SteamUserStats_Start();
    SteamRemoteStorage_Start();
    g_Session.screenshots = new ScreenshotCallbacks();
    library.ScreenshotsHook(true);
    g_Session.overlay = new CSteamFriendsCallbacks();
    return nullptr;
}
}  // namespace

void Steam_SetLibrary(ISteamLibrary* library)
{
    g_LibraryChoice.library = library;
}

ISteamLibrary& Steam_Library()
{
    return g_LibraryChoice.library ? *g_LibraryChoice.library : Steam_SharedLibrary();
}

void Steam_Init(int32_t appId, const char* executablePath)
{
    if (g_Steam.initialised || g_Steam.failed)
    {
        DebugConsole->Output("Steam already initialised\n");
        return;
    }
    // With an id of 0 nothing is loaded and failed stays false, so a later call with another id
    // can still start the layer.
    if (appId == 0)
        return;
    g_Steam.appId = appId;
    char* dir = Support_FilenameDir(executablePath);
    // A bare name is in the current folder, never the file system's root.
    std::string folder = *dir ? dir : ".";
    MEM_FREE(dir);
    // A negative id starts the library too, but writes no steam_appid.txt.
    if (appId > 0)
        WriteAppIdFile(folder, appId);
    DebugConsole->Output("Steam_Init\n");
    const char* reason = StartLibrary(folder);
    if (reason == nullptr)
    {
        g_Steam.initialised = true;
        return;
    }
    g_Steam.failed = true;
    DebugConsole->Output("SteamInit failed: %s\n", reason);
    if (g_Steam.loaded)
        Steam_Library().Unload();
    g_Steam.loaded = false;
}

bool Steam_IsInitialised()
{
    return g_Steam.initialised;
}

void Steam_Tick()
{
    if (!g_Steam.initialised)
        return;
    Steam_Library().RunCallbacks();
    // At most one store per step, however many stats changed since the last one.
    SteamUserStats_StoreStep();
}

void Steam_Shutdown()
{
    // A failed start lasts for the run; the next run tries again.
    g_Steam.failed = false;
    if (!g_Steam.initialised)
        return;
    DebugConsole->Output("Steam_Shutdown\n");
    SteamUserStats_End();
    SteamRemoteStorage_End();
    // Handlers still waiting are deleted without their result methods running, so none of them
    // reaches for the publish and stats objects freed just above.
    SteamPending_FreeAll();
    delete g_Session.screenshots;
    delete g_Session.overlay;
    g_Session.screenshots = nullptr;
    g_Session.overlay = nullptr;
    ISteamLibrary& library = Steam_Library();
    library.Shutdown();
    g_Steam.initialised = false;
    library.Unload();
    g_Steam.loaded = false;
}

bool Steam_LocateLocalFile(const char* name, char* path, size_t size)
{
    // A file in the save area hides one of the same name among the program's files.
    if (LoadSave_SaveFileExists(name))
        return LoadSave_MapWritePath(path, size, name);
    if (LoadSave_BundleFileExists(name))
        return LoadSave_MapReadPath(path, size, name);
    return false;
}

// ---- overlay and user ----
double Steam_ActivateOverlay(int32_t dialog)
{
    ISteamLibrary& library = Steam_Library();
    // The cast turns a negative number into a huge one, so one test covers both ends: -1 becomes
    // 4294967295 and is refused.
    if (!library.HasFriends() || static_cast<uint32_t>(dialog) > 5)
        return 0;
    library.FriendsActivateOverlay(kOverlayDialogs[dialog]);
    return 1;
}

const char* Steam_GetPersonaName()
{
    ISteamLibrary& library = Steam_Library();
    if (!library.HasFriends())
        return "Unknown";
    return library.FriendsPersonaName();
}

double Steam_IsOverlayEnabled()
{
    ISteamLibrary& library = Steam_Library();
    // Just the raw byte 1 counts as enabled; 0 and 2 both give 0.
    return library.HasUtils() && library.UtilsOverlayEnabled() == 1 ? 1 : 0;
}

double Steam_IsOverlayActivated()
{
    // Outside a session the pointer is null and the answer is 0.
    return g_Session.overlay && g_Session.overlay->overlayActive ? 1 : 0;
}

double Steam_IsUserLoggedOn()
{
    return Steam_Library().UserLoggedOn() ? 1 : 0;
}

double Steam_GetUserSteamId()
{
    return static_cast<double>(Steam_Library().UserSteamId());
}

// ---- screenshots ----
double Steam_IsScreenshotRequested()
{
    if (!g_Session.screenshots || !g_Session.screenshots->requested)
        return 0;
    g_Session.screenshots->requested = false;
    return 1;
}

double Steam_SendScreenshot(const char* file, int32_t width, int32_t height)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!Steam_LocateLocalFile(file, path, sizeof path))
    {
        DebugConsole->Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1;
    }
    return Steam_Library().ScreenshotsWrite(path, width, height);
}
