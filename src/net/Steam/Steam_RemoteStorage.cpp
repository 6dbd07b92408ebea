// Cloud files and workshop publishing: a publish shares its file (and its
// preview) first, and publishes once every share has answered.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "net/Steam/Steam.h"
#include "net/Steam/Steam_Callbacks.h"
#include "net/Steam/Steam_Internal.h"

namespace
{
// Passes cloud file calls to the library and runs a workshop publish as a chain of asynchronous
// results. Steam_PublishWorkshopFile stores the request in g_Publish and shares the file and, if
// given, the preview, each through its own CFileShareResultHandler. OnShared counts the answers
// down, and the last one either calls PublishShared or ends the chain because a share failed. The
// publish result then reaches OnPublished, which lets a new publish begin.
// SteamRemoteStorage_Start must run before a publish, as it makes the object that receives this
// result.
class RemoteStorageCallbacks
{
public:
    // One object serves all publishes of a session, as Set can bind it to a new call after each
    // result.
    void Bind(uint64_t call) { m_Result.Set(call, this, &RemoteStorageCallbacks::OnPublished); }

private:
    void OnPublished(RemoteStoragePublishFileResult_t* record, bool ioFailure);
    CCallResult<RemoteStorageCallbacks, RemoteStoragePublishFileResult_t> m_Result;
};

struct SPublishState
{
    // Held from the first share until a publish result or a failed share ends the chain. It keeps
    // a second publish from overwriting the strings below.
    bool inProgress = false;
    // Remembered across answers, so one failed share stops the publish even if the other succeeds
    // later.
    bool shareFailed = false;
    int32_t outstanding = 0;
    // Copies, since the caller's strings may be gone by the time the last share answers.
    std::string file, preview, title, description;
    // Owned: made by SteamRemoteStorage_Start, freed by Reset.
    RemoteStorageCallbacks* publish = nullptr;
    void Reset();
};
TLayerState<SPublishState> g_Publish(EStateLayer::Net, "steam publishing");

// One share; frees itself after its result. A share of a publish feeds the
// publish chain, a plain one only reports.
class CFileShareResultHandler final : public CSteamPending
{
public:
    explicit CFileShareResultHandler(bool forPublish) : m_ForPublish(forPublish) {}
    // Set registers as its last act and touches nothing afterwards, so an answer that comes at
    // once may free this object.
    void Bind(uint64_t call) { m_Result.Set(call, this, &CFileShareResultHandler::OnShared); }

private:
    void OnShared(RemoteStorageFileShareResult_t* record, bool ioFailure);
    bool m_ForPublish;
    CCallResult<CFileShareResultHandler, RemoteStorageFileShareResult_t> m_Result;
};

void Share(const char* name, bool forPublish)
{
    uint64_t call = Steam_Library().StorageShare(name);
    (new CFileShareResultHandler(forPublish))->Bind(call);
}

void PublishShared()
{
    ISteamLibrary& library = Steam_Library();
    // Asked of the library, because the id given to Steam_Init may be negative.
    uint32_t appId = library.UtilsAppId();
    uint64_t call = library.StoragePublish(g_Publish.file.c_str(), g_Publish.preview.c_str(), appId,
                                           g_Publish.title.c_str(), g_Publish.description.c_str());
    g_Publish.publish->Bind(call);
}

void CFileShareResultHandler::OnShared(RemoteStorageFileShareResult_t* record, bool ioFailure)
{
    if (!m_ForPublish)
    {
        if (ioFailure)
            DebugConsole->Output("File share failed : IO Failure\n");
        else if (record->result != STEAM_RESULT_OK)
            DebugConsole->Output("File share failed with error: %d\n", record->result);
        else
            DebugConsole->Output("File share success\n");
    }
    else
    {
        if (ioFailure)
        {
            DebugConsole->Output("File share failed: IO Failure\n");
            g_Publish.shareFailed = true;
        }
        else if (record->result != STEAM_RESULT_OK)
        {
            DebugConsole->Output("File share failed with error: %d\n", record->result);
            g_Publish.shareFailed = true;
        }
        else
            DebugConsole->Output("File share success\n");
        // A failed share counts down as well, so the decision waits for all answers. With a
        // preview the count goes 2, 1, 0: the first answer decides nothing, the second publishes
        // or gives up.
        if (--g_Publish.outstanding <= 0)
        {
            if (g_Publish.shareFailed)
                g_Publish.inProgress = false;
            else
                PublishShared();
        }
    }
    // Must stay the last statement: the destructor also takes the object off the pending list, and
    // no member may be used after it.
    delete this;
}

void RemoteStorageCallbacks::OnPublished(RemoteStoragePublishFileResult_t* record, bool ioFailure)
{
    if (record->result == STEAM_RESULT_OK && !ioFailure)
        DebugConsole->Output("workshop publish success\n");
    else
        DebugConsole->Output("Error publishing to workshop - error code %d\n", record->result);
    // Cleared on success and failure alike, so that the next publish can start.
    g_Publish.inProgress = false;
}

double Truth(bool value)
{
    return value ? 1 : 0;
}
}  // namespace

void SteamRemoteStorage_Start()
{
    g_Publish.inProgress = false;
    g_Publish.publish = new RemoteStorageCallbacks();
}

void SPublishState::Reset()
{
    // Comes before the assignment, which overwrites the pointer with null. The delete also cancels
    // a publish still waiting for its result.
    delete publish;
    *this = SPublishState{};
}

void SteamRemoteStorage_End()
{
    g_Publish.Reset();
}

double Steam_IsCloudEnabledForApp()
{
    return Truth(Steam_Library().StorageCloudForApp());
}

double Steam_IsCloudEnabledForAccount()
{
    return Truth(Steam_Library().StorageCloudForAccount());
}

double Steam_FilePersisted(const char* name)
{
    return Truth(Steam_Library().StoragePersisted(name));
}

double Steam_FileExists(const char* name)
{
    return Truth(Steam_Library().StorageExists(name));
}

double Steam_FileDelete(const char* name)
{
    return Truth(Steam_Library().StorageDelete(name));
}

double Steam_GetQuotaTotal()
{
    // Start at 0, so a call that leaves them untouched does not report stray values.
    int32_t total = 0, available = 0;
    Steam_Library().StorageQuota(&total, &available);
    return total;
}

double Steam_GetQuotaFree()
{
    int32_t total = 0, available = 0;
    Steam_Library().StorageQuota(&total, &available);
    return available;
}

double Steam_FileSize(const char* name)
{
    return Steam_Library().StorageSize(name);
}

namespace
{
double WriteBytes(const char* name, const void* data, int32_t size)
{
    ISteamLibrary& library = Steam_Library();
    // Runs whether or not the write then succeeds; StorageAfterWrite follows a successful write
    // only.
    library.StorageBeforeWrite(name);
    if (!library.StorageWrite(name, data, size))
        return 0;
    library.StorageAfterWrite(name, -1);
    return 1;
}
}  // namespace

double Steam_FileWrite(const char* name, const char* data, int32_t size)
{
    // The text holds only its own bytes: a larger size would read past it.
    size_t length = std::strlen(data);
    // Negative sizes must go first, since the cast below would make them huge and the whole text
    // would be written. For "hello", a size of -3 writes 0 bytes, 3 writes 3 and 10 writes 5.
    if (size < 0)
        size = 0;
    if (static_cast<size_t>(size) > length)
        size = static_cast<int32_t>(length);
    return WriteBytes(name, data, size);
}

double Steam_FileWriteFile(const char* name, const char* localName)
{
    char path[LOADSAVE_PATH_SIZE];
    if (!Steam_LocateLocalFile(localName, path, sizeof path))
    {
        DebugConsole->Output("Failed to find local file %s\n", localName);
        return 0;
    }
    int32_t size = 0;
    void* data = LoadSave_ReadWholeFile(path, &size);
    if (!data)
    {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return 0;
    }
    double written = WriteBytes(name, data, size);
    MEM_FREE(data);
    return written;
}

char* Steam_FileRead(const char* name)
{
    ISteamLibrary& library = Steam_Library();
    if (!library.StorageExists(name))
    {
        DebugConsole->Output("File read failed: file does not exist\n");
        return nullptr;
    }
    int32_t size = library.StorageSize(name);
    // An empty file gives null, just like an absent one.
    if (size <= 0)
        return nullptr;
    // One byte more for the terminator: a file of 5 bytes takes a block of 6, with the zero at
    // index 5. On success the block goes to the caller.
    auto* block = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(size) + 1));
    // A short read counts as a failure, so a partly filled block is never returned.
    if (library.StorageRead(name, block, size) != size)
    {
        MEM_FREE(block);
        return nullptr;
    }
    block[size] = '\0';
    return block;
}

double Steam_FileShare(const char* name)
{
    ISteamLibrary& library = Steam_Library();
    if (!library.UserLoggedOn())
    {
        DebugConsole->Output("File share failed: must be logged on\n");
        return 0;
    }
    if (!library.StorageExists(name))
    {
        DebugConsole->Output("File share failed: \"%s\" does not exist, must write first\n", name);
        return 0;
    }
    DebugConsole->Output("Uploading %s to cloud...\n", name);
    // The 1 returned below means that the share was started; its outcome shows up in the log, from
    // OnShared.
    Share(name, false);
    return 1;
}

double Steam_PublishWorkshopFile(const char* file, const char* preview, const char* title, const char* description)
{
    ISteamLibrary& library = Steam_Library();
    if (g_Publish.inProgress)
    {
        DebugConsole->Output("Workshop publish already in progress...\n");
        return 0;
    }
    auto missing = [&library](const char* name)
    {
        if (library.StorageExists(name))
            return false;
        DebugConsole->Output("Write file \"%s\" to remote storage first\n", name);
        return true;
    };
    // An empty preview means none and is not checked. If the file itself is missing the preview is
    // not looked at, so one message appears at most.
    if (missing(file) || (*preview != '\0' && missing(preview)))
        return 0;
    if (!library.UserLoggedOn())
    {
        DebugConsole->Output("Workshop publish error - user must be logged on\n");
        return 0;
    }
    DebugConsole->Output("workshop publish - uploading to cloud...\n");
    // Set before the shares: a share may answer at once.
    g_Publish.inProgress = true;
    g_Publish.shareFailed = false;
    g_Publish.file = file;
    g_Publish.preview = preview;
    g_Publish.title = title;
    g_Publish.description = description;
    // Both shares are counted before the first is sent. Counted one by one, a file share that
    // answers at once would bring the number to 0 and publish before the preview is shared.
    g_Publish.outstanding = *preview != '\0' ? 2 : 1;
    Share(file, true);
    if (*preview != '\0')
        Share(preview, true);
    return 1;
}
