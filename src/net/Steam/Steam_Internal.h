// What the parts of the Steam layer share.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/State/State.h"
#include "net/Steam/Steam_Library.h"

struct SSteamState
{
    bool initialised = false;
    bool failed = false;
    bool loaded = false;
    int32_t appId = 0;
    // Ends a started session, as at the run's end.
    void Reset();
};
extern TLayerState<SSteamState> g_Steam;

// Sub-parts, started in this order by Steam_Init and ended by Steam_Shutdown.
void SteamUserStats_Start();
void SteamUserStats_End();
void SteamUserStats_StoreStep();
void SteamRemoteStorage_Start();
void SteamRemoteStorage_End();

// A handler object waiting for its result. It frees itself after the
// result; the ones still waiting when the layer ends are freed with it.
class CSteamPending
{
public:
    CSteamPending();
    virtual ~CSteamPending();
    CSteamPending(const CSteamPending&) = delete;
    CSteamPending& operator=(const CSteamPending&) = delete;
};
void SteamPending_FreeAll();

// A file of the save area, else of the program's files, as a real path;
// false when it is in neither.
bool Steam_LocateLocalFile(const char* name, char* path, size_t size);
