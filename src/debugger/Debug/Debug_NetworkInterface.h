// The remote debugger's server: one client on TCP port 6502 (loopback),
// console forwarding, the pause and step flags and the request handlers.
#pragma once
#include <cstdint>

#include "core/State/State.h"
#include "debugger/Debug/Debug_Records.h"

class zdServer;
class zdSocket;

constexpr int32_t DEBUG_PORT = 6502;
constexpr int32_t DEBUG_CONSOLE_LIMIT = 32766;
// A variable-length request longer than this is dropped.
constexpr int32_t DEBUG_MAX_REQUEST = 4 * 1024 * 1024;

struct SDebugState
{
    zdServer* server = nullptr;
    bool consoleForward = false;
    char* consoleText = nullptr;  // made on first use
    int32_t consoleUsed = 0;
    int32_t udpSlot = -1;
    zdSocket* udpSocket = nullptr;  // what the slot held when it was made
    uint8_t bindAddress[4] = {127, 0, 0, 1};
    CInstance* scratch = nullptr;  // made on the first watch
    CDebugArrayTable arrays;       // of the connected client
    // Stops the server and frees what it made, as at the run's end.
    void Reset();
};
extern TLayerState<SDebugState> g_Debug;

void Debug_Init();
bool Debug_ServerExists();
// Starts the server on the port (DEBUG_PORT at start-up).
void Debug_StartServer();
void Debug_StartServerOn(int32_t port);
void Debug_StopServer();
// The UDP socket slot the server's start takes (kept, unused).
void DebuggerCreateIPSocket();
void Debug_Poll();
// True when it returned for a single step; false when the game runs on or
// quits (the window closed, Ctrl+C, the game ended or aborted).
bool Debug_PauseLoop();
void Debug_AddConsoleText(const char* text);
// The buffered console text as a string; the buffer is emptied.
void Debug_WriteConsoleText(CDebugReply* reply);
void Debug_SetPaused(bool paused);
bool Debug_IsPaused();
void Debug_Step(bool lineMode);
void Debug_ClearBreakpoints();
// A watch expression's value; "Unable to evaluate" when it does not compile
// or fails. Never stops in the debugger and shows no error dialog.
void Debug_EvaluateExpression(const char* text, SValue* result);
// Sets or clears a breakpoint by code id and byte offset; false when the
// location is not an instruction of that code's bytecode.
bool Debug_SetBreakpoint(int32_t codeId, int32_t offset, bool set);
// Bytes used of the request at data (0: wait for the rest).
int32_t Debug_HandleRequest(zdSocket* connection, const uint8_t* data, int32_t available);
