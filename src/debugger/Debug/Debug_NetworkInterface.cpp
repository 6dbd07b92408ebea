/*
 * Answers the debugger client. The server hands received bytes to Debug_HandleRequest, which finds
 * where each request ends, then builds a CDebugReply or changes the run, step and breakpoint
 * state. Debug_Poll serves requests while the game runs; when the VM stops, Debug_PauseLoop serves
 * them until the client resumes or steps. Debug_StartServerOn installs the hooks that lead here
 * and Debug_StopServer removes them, along with the console text, array handles and scratch
 * instance that g_Debug keeps between requests.
 */
#include "debugger/Debug/Debug_NetworkInterface.h"

#include <cstring>

#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Value/SValue.h"
#include "net/Networking/Network_Handshake.h"
#include "net/Networking/Networking_Manager.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Run/Run_State.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

TLayerState<SDebugState> g_Debug(EStateLayer::Debugger, "debugger");


void SDebugState::Reset()
{
    Debug_StopServer();
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(bindAddress, loopback, sizeof bindAddress);
}

namespace
{

// Nobody is left to answer a stop: the game runs on.
void OnDisconnect(zdSocket*)
{
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    // Debug_SetPaused clears just the line-step fields; this drops the rest of the step state as
    // well.
    VM_SetStepState(SVMStepState{});
    g_Debug.arrays.Clear();
}

// The window closed, Ctrl+C, or the game ended or aborted.
bool QuitRequested()
{
    return g_RunState.running == 0 || g_RunState.newRoom == ROOM_REQUEST_END ||
           g_RunState.newRoom == ROOM_REQUEST_ABORT;
}

void PauseLoopForVM()
{
    Debug_PauseLoop();
}

// Variable-length requests: five words, then `count` items of at least
// itemSize bytes each. A reply that starts with the command, a placeholder
// for its total length and the count.
bool BeginItems(CDebugReply* reply, uint32_t command, const uint8_t* request, int32_t length, int32_t itemSize,
                uint32_t* count)
{
    *count = Network_Word(request + 16);
    // Dividing keeps a huge count from overflowing: length 36 with items of 8 allows 2. The length
    // must be at least 20, which Debug_HandleRequest has checked. On false the reply is still
    // empty and callers send nothing.
    if (*count > static_cast<uint32_t>((length - 20) / itemSize))
        return false;
    reply->U32(NETWORK_REQUEST_MAGIC);
    reply->U32(NETWORK_REQUEST_SIZE);
    reply->U32(command);
    reply->U32(0);  // total length, patched
    reply->U32(*count);
    return true;
}

void EndItems(CDebugReply* reply, zdSocket* connection)
{
    // Byte 12 is the fourth word, left 0 by BeginItems; the total includes the header.
    reply->Patch(12, static_cast<uint32_t>(reply->Size()));
    reply->Send(connection);
}

// A request whose items are words (handles, ids): write answers each word,
// in order, in one reply.
template <typename Write>
void SendPerWord(zdSocket* connection, uint32_t command, const uint8_t* request, int32_t length, Write write)
{
    CDebugReply reply;
    uint32_t count;
    if (!BeginItems(&reply, command, request, length, 4, &count))
        return;
    for (uint32_t i = 0; i < count; ++i)
        write(reply, Network_Word(request + 20 + 4 * i));
    EndItems(&reply, connection);
}

// Handles that no earlier reply named have no rows.
void SendArrayValues(zdSocket* connection, const uint8_t* request, int32_t length)
{
    SendPerWord(connection, 11, request, length, [](CDebugReply& reply, uint32_t handle) {
        reply.U32(handle);
        SArray* array = g_Debug.arrays.Find(handle);
        reply.U32(array ? static_cast<uint32_t>(array->rowCount) : 0);
        // With no array the test fails before rows is touched, leaving just the handle and a row
        // count of 0.
        for (int32_t r = 0; array && r < array->rowCount; ++r)
        {
            const SArrayRow& row = array->rows[r];
            reply.U32(static_cast<uint32_t>(row.length));
            for (int32_t k = 0; k < row.length; ++k)
                VM_BufferWriteValue(&row.values[k], &reply, &g_Debug.arrays);
        }
    });
}

void SendInstanceData(zdSocket* connection, const uint8_t* request, int32_t length)
{
    CInstance* (*find)(int32_t) = Code_Exec_Host().findById;
    SendPerWord(connection, 7, request, length, [find](CDebugReply& reply, uint32_t id) {
        CInstance* instance = find ? find(static_cast<int32_t>(id)) : nullptr;
        if (instance == nullptr)
        {
            // Takes the place of the id, so the client has to match such an answer by its position
            // in the request.
            reply.U32(0xFFFFFFFFu);
            return;
        }
        reply.U32(id);
        VM_WriteInstance(&reply, instance, &g_Debug.arrays);
    });
}

// Each item is a watch id and a string; an item running past the request
// ends the reply with the items read so far.
void SendWatchValues(zdSocket* connection, const uint8_t* request, int32_t length)
{
    CDebugReply reply;
    uint32_t count;
    if (!BeginItems(&reply, 9, request, length, 8, &count))
        return;
    int32_t at = 20;
    uint32_t done = 0;
    for (; done < count; ++done)
    {
        if (length - at < 4)
            break;
        uint32_t watch = Network_Word(request + at);
        at += 4;
        char* text = Debug_ReadString(request, length, &at);
        if (text == nullptr)
            break;
        SValue value = SValue_MakeReal(0);
        Debug_EvaluateExpression(text, &value);
        MEM_FREE(text);
        reply.U32(watch);
        VM_BufferWriteValue(&value, &reply, &g_Debug.arrays);
        SValue_Free(&value);
    }
    // Byte 16 is the count word: if the second of 3 items is cut short, it changes from 3 to 1.
    reply.Patch(16, done);
    EndItems(&reply, connection);
}

void SendCallStack(zdSocket* connection)
{
    CDebugReply reply;
    reply.U32(NETWORK_REQUEST_MAGIC);
    reply.U32(NETWORK_REQUEST_SIZE);
    // While the game runs the reply is just the two header words.
    if (Debug_IsPaused())
        VM_WriteDebugState(&reply, &g_Debug.arrays);
    reply.Send(connection);
}
}  // namespace

void Debug_WriteConsoleText(CDebugReply* reply)
{
    if (g_Debug.consoleText == nullptr)
    {
        Debug_WriteString(reply, "");
        return;
    }
    Debug_WriteString(reply, g_Debug.consoleText);
    // Sending empties the text but keeps the block, so each request gets what was added since the
    // last.
    g_Debug.consoleUsed = 0;
    g_Debug.consoleText[0] = '\0';
}

void Debug_Init() {}

bool Debug_ServerExists()
{
    return g_Debug.server != nullptr;
}

void Debug_StartServer()
{
    Debug_StartServerOn(DEBUG_PORT);
}

void Debug_StartServerOn(int32_t port)
{
    if (g_Debug.server)
        return;
    Debug_ServerHooks().onDisconnect = &OnDisconnect;
    Debug_ServerHooks().onRequest = &Debug_HandleRequest;
    g_Debug.server = new zdServer();
    g_Debug.consoleForward = true;
    Console_SetForwarders(Console_DebugWindowForwarder(), &Debug_AddConsoleText);
    // Loopback only: a peer can pause the game and run expressions.
    std::memcpy(g_Debug.server->m_BindAddress, g_Debug.bindAddress, 4);
    g_Debug.server->Init(SOCKET_TCP, port, 1, true);
    DebuggerCreateIPSocket();
    VM_Host().pauseLoop = &PauseLoopForVM;
}

void DebuggerCreateIPSocket()
{
    DebugConsole->Output("DebuggerCreateIPSocket\n");
    g_Debug.udpSlot = Network_CreateSocket(SOCKET_UDP);
    g_Debug.udpSocket = Network_SlotSocket(g_Debug.udpSlot);
}

// Also runs from Reset with no server started, so each step copes with what was never set up, and
// the cleared fields let it run twice.
void Debug_StopServer()
{
    // Only while the slot still holds it: a script may have destroyed it.
    if (g_Debug.udpSocket != nullptr && Network_SlotSocket(g_Debug.udpSlot) == g_Debug.udpSocket)
        Network_DestroySlot(g_Debug.udpSlot);
    g_Debug.udpSlot = -1;
    g_Debug.udpSocket = nullptr;
    delete g_Debug.server;
    g_Debug.server = nullptr;
    if (g_Debug.consoleForward)
        Console_SetForwarders(Console_DebugWindowForwarder(), nullptr);
    g_Debug.consoleForward = false;
    MEM_FREE(g_Debug.consoleText);
    g_Debug.consoleText = nullptr;
    g_Debug.arrays.Clear();
    delete g_Debug.scratch;
    g_Debug.scratch = nullptr;
    g_Debug.consoleUsed = 0;
    VM_Host().pauseLoop = nullptr;
    Debug_ServerHooks() = SDebugServerHooks{};
}

void Debug_Poll()
{
    if (g_Debug.server == nullptr)
        return;
    // Requests are served with the break words out of the bytecode, as command 2 sends that code
    // and command 8 changes breakpoints. Debug_SendGameData rearms only what it found armed, so it
    // does not put them back early.
    VM_DisarmBreakpoints();
    g_Debug.server->Process();
    VM_ArmBreakpoints();
}

bool Debug_IsPaused()
{
    return g_RunState.paused != 0;
}

void Debug_SetPaused(bool paused)
{
    g_RunState.paused = paused ? 1 : 0;
    // Works on a copy so that only the line step is cancelled; otherwise a half-done one could
    // stop the game again after a resume.
    SVMStepState step = VM_GetStepState();
    step.lineMode = false;
    step.code = nullptr;
    step.source = nullptr;
    step.line = -1;
    VM_SetStepState(step);
}

void Debug_Step(bool lineMode)
{
    if (!lineMode)
    {
        // Leaves paused at 1: the break request alone makes Debug_PauseLoop return true.
        VM_RequestBreak(true);
        return;
    }
    VM_StepLine();
    // Set directly, since Debug_SetPaused(false) would wipe the line step VM_StepLine has just
    // prepared.
    g_RunState.paused = 0;
}

// Returns true when a step asked for another break and false when the wait ends otherwise, whether
// by resume, line step, quit or a stopped server.
bool Debug_PauseLoop()
{
    // Drops an old request, which would otherwise end the loop on its first turn.
    VM_RequestBreak(false);
    g_RunState.paused = 1;
    while (g_Debug.server)
    {
        // The window pump keeps the game alive while stopped (it also serves
        // the dialogs and takes a quit).
        IO_ServeMessages();
        g_Debug.server->Process();
        // A break request wins over a resume served in the same turn.
        if (VM_BreakRequested())
            return true;
        if (!Debug_IsPaused())
            return false;
        // A closed window or Ctrl+C ends the wait, so the game can end.
        if (QuitRequested())
        {
            Debug_SetPaused(false);
            return false;
        }
    }
    return false;
}

void Debug_ClearBreakpoints()
{
    VM_InitBreakpoints();
}

// Offsets are in bytes and must be a multiple of 4 inside the code: 16 bytes of code allow 0, 4, 8
// and 12. Clearing passes the same checks.
bool Debug_SetBreakpoint(int32_t codeId, int32_t offset, bool set)
{
    CCode* code = Debug_FindCode(codeId);
    if (code == nullptr || code->m_pCode == nullptr || offset < 0 || offset % 4 != 0 ||
        offset >= code->m_pCode->m_Size)
        return false;
    if (!set)
        return VM_ClearBreakpoint(code->m_pCode, offset);
    // VM_SetBreakpoint takes only instruction starts of sound code.
    return VM_SetBreakpoint(code->m_pCode, offset) >= 0;
}

// Compiles the text and runs it with the scratch instance for both instance arguments, then puts
// back the error, step and evaluating state it changed. The result starts as 0 and becomes the
// text "Unable to evaluate" on failure; the caller frees it, as SendWatchValues does.
void Debug_EvaluateExpression(const char* text, SValue* result)
{
    // Object -1 reads as object index 0 but takes no object's defaults and
    // keeps no pointer to an object that a restart may free.
    if (g_Debug.scratch == nullptr)
        g_Debug.scratch = new CInstance(0, 0, 0, -1, false);
    SValue_SetReal(result, 0);
    // No dialog, no console line, no stop in the debugger while it runs.
    SErrorHost& errors = Code_Error_Host();
    bool (*dialogsShown)() = errors.dialogsShown;
    errors.dialogsShown = [] { return false; };
    bool silent = g_ErrorSilent;
    g_ErrorSilent = true;
    bool errorOccurred = g_ErrorOccurred, compileError = g_CompileErrorOccurred;
    SVMStepState step = VM_GetStepState();
    // An unfinished step belongs to the game's code, so it must not stop inside the watch.
    VM_SetStepState(SVMStepState{});
    bool evaluating = VM_IsEvaluating();
    VM_SetEvaluating(true);
    // Cleared so that the test after the run sees only this expression's errors, not one the game
    // left behind.
    g_ErrorOccurred = false;

    CCode* code = new CCode(text, true);
    bool ok = code->Compile("execute_debug_script");
    if (ok)
        ok = Code_ExecuteOrError(g_Debug.scratch, g_Debug.scratch, code, result) != 0 && !g_ErrorOccurred;
    if (!ok)
        SValue_SetString(result, "Unable to evaluate");
    delete code;

    VM_SetEvaluating(evaluating);
    VM_SetStepState(step);
    // The game's error flags are not the watch's.
    g_ErrorOccurred = errorOccurred;
    g_CompileErrorOccurred = compileError;
    g_ErrorSilent = silent;
    errors.dialogsShown = dialogsShown;
}

void Debug_AddConsoleText(const char* text)
{
    if (text == nullptr)
        return;
    if (g_Debug.consoleText == nullptr)
    {
        // Room for DEBUG_CONSOLE_LIMIT characters and the terminator.
        g_Debug.consoleText = static_cast<char*>(MEM_ALLOC(DEBUG_CONSOLE_LIMIT + 2));
        g_Debug.consoleUsed = 0;
    }
    size_t length = std::strlen(text);
    if (g_Debug.consoleUsed + length > static_cast<size_t>(DEBUG_CONSOLE_LIMIT))
        return;  // dropped whole
    // The terminator is copied too and the next text overwrites it, so consoleUsed never counts
    // it.
    std::memcpy(g_Debug.consoleText + g_Debug.consoleUsed, text, length + 1);
    g_Debug.consoleUsed += static_cast<int32_t>(length);
}

// Returns how many bytes to consume, 0 meaning that more must arrive first. Commands 7, 9 and 11
// carry their own length in the fourth word; the others take NETWORK_REQUEST_SIZE bytes.
int32_t Debug_HandleRequest(zdSocket* connection, const uint8_t* data, int32_t available)
{
    if (available < 12)
        return 0;
    if (Network_Word(data + 4) != NETWORK_REQUEST_SIZE)
        return available;  // not a request: dropped
    uint32_t command = Network_Word(data + 8);
    if (command == 7 || command == 9 || command == 11)
    {
        if (available < 16)
            return 0;
        uint32_t length = Network_Word(data + 12);
        if (length > static_cast<uint32_t>(DEBUG_MAX_REQUEST))
            return available;
        // Shorter than the five header words, so it is skipped unanswered as a fixed-size request.
        if (length < 20)
            return available < static_cast<int32_t>(NETWORK_REQUEST_SIZE) ? 0 : NETWORK_REQUEST_SIZE;
        if (available < static_cast<int32_t>(length))
            return 0;
        if (command == 7)
            SendInstanceData(connection, data, static_cast<int32_t>(length));
        else if (command == 9)
            SendWatchValues(connection, data, static_cast<int32_t>(length));
        else
            SendArrayValues(connection, data, static_cast<int32_t>(length));
        return static_cast<int32_t>(length);
    }
    if (available < static_cast<int32_t>(NETWORK_REQUEST_SIZE))
        return 0;
    switch (command)
    {
    case 1:
    {
        CDebugReply reply;
        reply.U32(NETWORK_REQUEST_MAGIC);
        reply.U32(NETWORK_REQUEST_SIZE);
        reply.U32(Debug_IsPaused() ? 1 : 0);
        Debug_WriteConsoleText(&reply);
        reply.Send(connection);
        break;
    }
    case 2:
    {
        CDebugReply reply;
        Debug_SendGameData(connection, &reply);
        break;
    }
    case 3: Debug_SetPaused(true); break;
    case 4: Debug_SetPaused(false); break;
    case 5: Debug_Step(false); break;
    case 6: Debug_Step(true); break;
    // The code id is the word at 12, the set flag a single byte at 16 and the offset the word at
    // 20.
    case 8:
        Debug_SetBreakpoint(static_cast<int32_t>(Network_Word(data + 12)), static_cast<int32_t>(Network_Word(data + 20)),
                            data[16] != 0);
        break;
    case 10: SendCallStack(connection); break;
    default: break;  // commands outside 1 to 11 are skipped
    }
    return NETWORK_REQUEST_SIZE;
}
