// The client library as a shared object beside the program, loaded by its
// absolute path (never from the search path). Its interfaces are objects
// whose first word points at their table of operations; a slot is called
// with the object as its first argument, as the library's compiler does.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "net/Steam/Steam_Library.h"
#include "platform/ffi/NativeCall.h"

namespace
{
// In the order of kSteamEntryPoints.
enum EEntry
{
    ENTRY_INIT,
    ENTRY_RUN_CALLBACKS,
    ENTRY_SHUTDOWN,
    // From here to ENTRY_UTILS the entries are accessors: each returns an interface object whose
    // operations are reached through Slot. The others are called directly through Entry.
    ENTRY_CLIENT,
    ENTRY_FRIENDS,
    ENTRY_REMOTE_STORAGE,
    ENTRY_SCREENSHOTS,
    ENTRY_USER,
    ENTRY_USER_STATS,
    ENTRY_UTILS,
    ENTRY_REGISTER_CALLBACK,
    ENTRY_UNREGISTER_CALLBACK,
    ENTRY_REGISTER_CALL_RESULT,
    ENTRY_UNREGISTER_CALL_RESULT,
    ENTRY_COUNT
};
// Catches an entry added on one side only. It can't catch a changed order, so both lists have to
// be edited together.
static_assert(ENTRY_COUNT == STEAM_ENTRY_COUNT);
// The 64-bit user id comes back as a small record, as the library returns it.
struct SSteamId
{
    // Kept as a record because some calling conventions return a record differently from a plain
    // integer; 32-bit x86 Linux, for one, uses a hidden pointer.
    uint64_t bits;
};

// Reaches the library in two ways: Entry casts a resolved symbol and calls it, and Slot asks an
// accessor for an interface object and calls through its table. The order matters: Load opens the
// module, Resolve fills m_Entries one name at a time, and only then may the other calls be made,
// as Entry doesn't check for null. Unload clears everything, after which Load may start again.
class CSharedSteamLibrary final : public ISteamLibrary
{
public:
    bool Load(const char* path, int32_t* error) override
    {
        m_Module = NativeLib_Open(path);
        *error = 0;
        if (m_Module == nullptr)
        {
            // The loader keeps no error number: a missing file gives the
            // file system's, one that is there but cannot load ENOEXEC.
            std::error_code status;
            // The overload with an error code doesn't throw. A path that plainly doesn't exist is
            // no error to it, so status stays clear and ENOENT is supplied below; status is set
            // when the path can't be examined, for instance for lack of permission.
            bool present = std::filesystem::exists(path, status);
            *error = status ? status.value() : present ? ENOEXEC : ENOENT;
        }
        // Pointers from an earlier module would lead into code that may be gone.
        std::memset(m_Entries, 0, sizeof m_Entries);
        return m_Module != nullptr;
    }
    bool Resolve(const char* entry, int32_t* error) override
    {
        // The name's place in kSteamEntryPoints is also its index in m_Entries, so names may be
        // resolved in any order. A name outside the list gives false with error 0.
        for (int32_t i = 0; i < ENTRY_COUNT; ++i)
            if (std::strcmp(kSteamEntryPoints[i], entry) == 0)
            {
                // Cleared first, so that an old value isn't reported as the reason for this
                // lookup.
                errno = 0;
                m_Entries[i] = NativeLib_Symbol(m_Module, entry);
                *error = errno;
                return m_Entries[i] != nullptr;
            }
        *error = 0;
        return false;
    }
    void Unload() override
    {
        NativeLib_Close(m_Module);
        m_Module = nullptr;
        // The addresses mean nothing once the module is closed.
        std::memset(m_Entries, 0, sizeof m_Entries);
    }

    bool Init() override { return Entry<bool (*)()>(ENTRY_INIT)(); }
    void RunCallbacks() override { Entry<void (*)()>(ENTRY_RUN_CALLBACKS)(); }
    void Shutdown() override { Entry<void (*)()>(ENTRY_SHUTDOWN)(); }
    // The library keeps this pointer and calls the object through it, so the object must stay in
    // place until it is unregistered.
    void RegisterCallback(CCallbackBase* callback, int32_t id) override
    {
        Entry<void (*)(CCallbackBase*, int32_t)>(ENTRY_REGISTER_CALLBACK)(callback, id);
    }
    void UnregisterCallback(CCallbackBase* callback) override
    {
        Entry<void (*)(CCallbackBase*)>(ENTRY_UNREGISTER_CALLBACK)(callback);
    }
    void RegisterCallResult(CCallbackBase* callback, uint64_t call) override
    {
        Entry<void (*)(CCallbackBase*, uint64_t)>(ENTRY_REGISTER_CALL_RESULT)(callback, call);
    }
    void UnregisterCallResult(CCallbackBase* callback, uint64_t call) override
    {
        Entry<void (*)(CCallbackBase*, uint64_t)>(ENTRY_UNREGISTER_CALL_RESULT)(callback, call);
    }
    // Calls the accessor itself, so the entry must be resolved, and the answer holds for this
    // moment only.
    bool HasFriends() override { return Interface(ENTRY_FRIENDS) != nullptr; }
    bool HasUtils() override { return Interface(ENTRY_UTILS) != nullptr; }
    bool HasUserStats() override { return Interface(ENTRY_USER_STATS) != nullptr; }

    // The number is the operation's place in the interface's table. The compiler can't check it: a
    // wrong number, or argument types that differ from the operation's, would still build and call
    // something else. The same holds for each Slot call below.
    void ClientSetWarningHook(SteamWarningProc hook) override { Slot<void>(ENTRY_CLIENT, 21, hook); }
    const char* FriendsPersonaName() override { return Slot<const char*>(ENTRY_FRIENDS, 0); }
    // The id goes in as the record the operation takes, not as a bare integer.
    const char* FriendsUserName(uint64_t user) override { return Slot<const char*>(ENTRY_FRIENDS, 7, SSteamId{user}); }
    void FriendsActivateOverlay(const char* dialog) override { Slot<void>(ENTRY_FRIENDS, 21, dialog); }
    uint32_t UtilsAppId() override { return Slot<uint32_t>(ENTRY_UTILS, 9); }
    uint8_t UtilsOverlayEnabled() override { return Slot<uint8_t>(ENTRY_UTILS, 17); }
    bool UserLoggedOn() override { return Slot<bool>(ENTRY_USER, 1); }
    uint64_t UserSteamId() override { return Slot<SSteamId>(ENTRY_USER, 2).bits; }
    uint32_t ScreenshotsWrite(const char* path, int32_t width, int32_t height) override
    {
        // The cast gives the argument the type void*; a bare nullptr would be deduced as
        // std::nullptr_t and change the signature that Slot builds.
        return Slot<uint32_t>(ENTRY_SCREENSHOTS, 1, path, static_cast<void*>(nullptr), width, height);
    }
    void ScreenshotsHook(bool hook) override { Slot<void>(ENTRY_SCREENSHOTS, 3, hook); }

    bool StorageWrite(const char* name, const void* data, int32_t size) override
    {
        return Slot<bool>(ENTRY_REMOTE_STORAGE, 0, name, data, size);
    }
    int32_t StorageRead(const char* name, void* buffer, int32_t size) override
    {
        return Slot<int32_t>(ENTRY_REMOTE_STORAGE, 1, name, buffer, size);
    }
    void StorageBeforeWrite(const char* name) override { Slot<void>(ENTRY_REMOTE_STORAGE, 2, name); }
    bool StorageDelete(const char* name) override { return Slot<bool>(ENTRY_REMOTE_STORAGE, 3, name); }
    uint64_t StorageShare(const char* name) override { return Slot<uint64_t>(ENTRY_REMOTE_STORAGE, 4, name); }
    void StorageAfterWrite(const char* name, int32_t platforms) override
    {
        Slot<void>(ENTRY_REMOTE_STORAGE, 5, name, platforms);
    }
    bool StorageExists(const char* name) override { return Slot<bool>(ENTRY_REMOTE_STORAGE, 10, name); }
    bool StoragePersisted(const char* name) override { return Slot<bool>(ENTRY_REMOTE_STORAGE, 11, name); }
    int32_t StorageSize(const char* name) override { return Slot<int32_t>(ENTRY_REMOTE_STORAGE, 12, name); }
    void StorageQuota(int32_t* total, int32_t* available) override
    {
        // The bool answer is dropped. Without the interface neither number is written, so the
        // caller should set both beforehand.
        Slot<bool>(ENTRY_REMOTE_STORAGE, 17, total, available);
    }
    bool StorageCloudForAccount() override { return Slot<bool>(ENTRY_REMOTE_STORAGE, 18); }
    bool StorageCloudForApp() override { return Slot<bool>(ENTRY_REMOTE_STORAGE, 19); }
    uint64_t StoragePublish(const char* file, const char* preview, uint32_t appId, const char* title,
                            const char* description) override
    {
        // The last three arguments are fixed here and typed in full, because Slot derives the
        // operation's signature from them.
        return Slot<uint64_t>(ENTRY_REMOTE_STORAGE, 27, file, preview, appId, title, description, int32_t{0},
                              int32_t{0}, static_cast<void*>(nullptr));
    }

    void StatsRequest() override { Slot<bool>(ENTRY_USER_STATS, 0); }
    bool StatsGetFloat(const char* name, float* value) override { return Slot<bool>(ENTRY_USER_STATS, 1, name, value); }
    bool StatsGetInt(const char* name, int32_t* value) override { return Slot<bool>(ENTRY_USER_STATS, 2, name, value); }
    // value stays a float: the call goes through an exact function type, without the promotion to
    // double that a variadic call would make.
    bool StatsSetFloat(const char* name, float value) override { return Slot<bool>(ENTRY_USER_STATS, 3, name, value); }
    bool StatsSetInt(const char* name, int32_t value) override { return Slot<bool>(ENTRY_USER_STATS, 4, name, value); }
    bool StatsSetAvgRate(const char* name, float count, double span) override
    {
        // count is passed as float and span as double; changing either type would change where the
        // library looks for it.
        return Slot<bool>(ENTRY_USER_STATS, 5, name, count, span);
    }
    bool StatsGetAchievement(const char* name, uint8_t* achieved) override
    {
        return Slot<bool>(ENTRY_USER_STATS, 6, name, achieved);
    }
    bool StatsSetAchievement(const char* name) override { return Slot<bool>(ENTRY_USER_STATS, 7, name); }
    bool StatsClearAchievement(const char* name) override { return Slot<bool>(ENTRY_USER_STATS, 8, name); }
    bool StatsStore() override { return Slot<bool>(ENTRY_USER_STATS, 10); }
    void StatsResetAll(bool achievementsToo) override { Slot<bool>(ENTRY_USER_STATS, 21, achievementsToo); }
    uint64_t StatsFindOrCreateBoard(const char* name, int32_t sort, int32_t display) override
    {
        return Slot<uint64_t>(ENTRY_USER_STATS, 22, name, sort, display);
    }
    uint64_t StatsFindBoard(const char* name) override { return Slot<uint64_t>(ENTRY_USER_STATS, 23, name); }
    const char* StatsBoardName(uint64_t board) override { return Slot<const char*>(ENTRY_USER_STATS, 24, board); }
    uint64_t StatsDownloadEntries(uint64_t board, int32_t kind, int32_t first, int32_t last) override
    {
        return Slot<uint64_t>(ENTRY_USER_STATS, 28, board, kind, first, last);
    }
    void StatsDownloadedEntry(uint64_t entries, int32_t index, SSteamLeaderboardEntry* entry) override
    {
        // The library fills the entry through the pointer. If the interface is missing, the entry
        // stays as the caller left it.
        Slot<bool>(ENTRY_USER_STATS, 30, entries, index, entry, static_cast<void*>(nullptr), int32_t{0});
    }
    uint64_t StatsUploadScore(uint64_t board, int32_t score) override
    {
        // The 1 is typed and fixed here, so callers choose only the board and the score.
        return Slot<uint64_t>(ENTRY_USER_STATS, 31, board, int32_t{1}, score, static_cast<void*>(nullptr), int32_t{0});
    }

private:
    // Fn must match the real type of the entry exactly, as the cast is unchecked. An entry that
    // wasn't resolved comes back as null.
    template <typename Fn>
    Fn Entry(EEntry entry)
    {
        return reinterpret_cast<Fn>(m_Entries[entry]);
    }
    // Asked anew for each call instead of being stored, so no object from before a shutdown is
    // used again.
    void* Interface(EEntry accessor) { return Entry<void* (*)()>(accessor)(); }
    // A missing interface answers nothing rather than being called through.
    template <typename R, typename... A>
    R Slot(EEntry accessor, int32_t slot, A... args)
    {
        // If this is null, R() gives false, 0 or a null pointer, and for void just returns. A
        // caller can't tell that from the same answer given by the library, which is what
        // HasFriends, HasUtils and HasUserStats are for.
        void* object = Interface(accessor);
        if (object == nullptr)
            return R();
        using Operation = R (*)(void*, A...);
        // The first word of the object is the address of the table, and each slot is one pointer
        // wide: with 8-byte pointers, slot 7 lies 56 bytes in.
        void** table = *static_cast<void***>(object);
        // The object goes first because a member function expects it as its hidden argument. The
        // types in A are deduced from the call, so each wrapper must pass exactly the types the
        // operation takes.
        return reinterpret_cast<Operation>(table[slot])(object, args...);
    }

    // Null while nothing is loaded and after a failed Load.
    void* m_Module = nullptr;
    // Indexed by EEntry; null marks an entry not resolved.
    void* m_Entries[ENTRY_COUNT] = {};
};
}  // namespace

// Returns the same object each time, made on the first call, so the loaded module and its entries
// are shared by all callers. The class has no destructor that closes the module; that is left to
// Unload.
ISteamLibrary& Steam_SharedLibrary()
{
    static CSharedSteamLibrary library;
    return library;
}
