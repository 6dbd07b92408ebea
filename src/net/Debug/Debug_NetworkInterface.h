// The remote debugger's server: one client on TCP port 6502 (loopback),
// console forwarding, the pause and step flags and the request handlers.
#pragma once
#include <cstdint>

class zdServer;
class zdSocket;

constexpr int32_t DEBUG_PORT = 6502;
constexpr int32_t DEBUG_CONSOLE_LIMIT = 32766;
// A variable-length request longer than this is dropped.
constexpr int32_t DEBUG_MAX_REQUEST = 4 * 1024 * 1024;

// What the debugger reads and changes of the run around it; installed by
// the runner. Missing entries read as "nothing there".
struct SDebugHost
{
    bool (*isPaused)() = nullptr;
    void (*setPaused)(bool paused) = nullptr;
    void (*processMessages)() = nullptr;
    bool (*quitRequested)() = nullptr;  // the window closed or Ctrl+C: the pause loop ends
};

struct SDebugState
{
    zdServer* server = nullptr;
    bool consoleForward = false;
    char* consoleText = nullptr;  // made on first use
    int32_t consoleUsed = 0;
    bool paused = false;  // without a host
    int32_t udpSlot = -1;
    uint8_t bindAddress[4] = {127, 0, 0, 1};
    SDebugHost host;
};
extern SDebugState g_Debug;

void Debug_Init();
bool Debug_ServerExists();
// Starts the server on the port (DEBUG_PORT at start-up).
void Debug_StartServer();
void Debug_StartServerOn(int32_t port);
void Debug_StopServer();
void Debug_Poll();
// True when it returned for a single step.
bool Debug_PauseLoop();
void Debug_AddConsoleText(const char* text);
void Debug_SetPaused(bool paused);
bool Debug_IsPaused();
void Debug_Step(bool lineMode);
void Debug_ClearBreakpoints();
// Bytes used of the request at data (0: wait for the rest).
int32_t Debug_HandleRequest(zdSocket* connection, const uint8_t* data, int32_t available);
