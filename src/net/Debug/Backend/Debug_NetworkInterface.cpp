/*
 * Runs a debug server through which a connected peer can pause, resume and step the game and
 * collect its console text. Starting it installs the request hooks, a console forwarder and the
 * VM's pause loop; stopping takes them out again. While the game runs, Debug_Poll processes the
 * connection; when the VM stops, Debug_PauseLoop does so until a command resumes or steps. Both
 * lead to Debug_HandleRequest, which cuts the byte stream into requests and acts through the pause
 * flag, the VM's step state and the console buffer in g_Debug.
 */
#include "net/Debug/Debug_NetworkInterface.h"

#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "net/Networking/Network_Handshake.h"
#include "net/Networking/zdServer.h"
#include "net/Networking/zdSocket.h"
#include "script/VM/VM.h"

SDebugState g_Debug;

namespace
{
// Reads little-endian whatever the machine's byte order; the caller must have checked that four
// bytes are there.
uint32_t Word(const uint8_t* p)
{
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// A reply under construction; sent with one write.
class Reply
{
public:
    // Each reply opens with these two words, so its own fields start at offset 8.
    Reply()
    {
        U32(NETWORK_REQUEST_MAGIC);
        U32(NETWORK_REQUEST_SIZE);
    }
    ~Reply() { m_Bytes.Free(); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    void U32(uint32_t v)
    {
        uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 24)};
        m_Bytes.Append(b, 4);
    }
    // A u32 count with the NUL, the bytes and the NUL.
    void String(const char* text, int32_t length)
    {
        // For "abc" the count is 4, followed by the three letters and the NUL.
        U32(static_cast<uint32_t>(length) + 1);
        m_Bytes.Append(text, length);
        m_Bytes.Append("", 1);
    }
    // Overwrites four bytes already written; it can't extend the reply. The offset counts from the
    // reply's first byte.
    void Patch(int32_t offset, uint32_t v)
    {
        uint8_t* p = m_Bytes.data + m_Bytes.start + offset;
        p[0] = static_cast<uint8_t>(v);
        p[1] = static_cast<uint8_t>(v >> 8);
        p[2] = static_cast<uint8_t>(v >> 16);
        p[3] = static_cast<uint8_t>(v >> 24);
    }
    int32_t Size() const { return m_Bytes.Size(); }
    void Send(zdSocket* connection) { connection->Write(m_Bytes.Begin(), m_Bytes.Size()); }

private:
    SNetBytes m_Bytes;
};

void WriteConsoleText(Reply* reply)
{
    if (g_Debug.consoleText == nullptr)
    {
        reply->String("", 0);
        return;
    }
    reply->String(g_Debug.consoleText, g_Debug.consoleUsed);
    // The text is now in the reply, so the buffer starts again from empty and each text is sent
    // once. The block itself is kept for reuse.
    g_Debug.consoleUsed = 0;
    g_Debug.consoleText[0] = '\0';
}

// Nobody is left to answer a stop: the game runs on.
void OnDisconnect(zdSocket*)
{
    Debug_ClearBreakpoints();
    Debug_SetPaused(false);
    VM_SetStepState(SVMStepState{});
}

void PauseLoopForVM()
{
    Debug_PauseLoop();
}

// Array handles: none are handed out yet, so every handle has no rows.
void SendArrayValues(zdSocket* connection, const uint8_t* request, int32_t length)
{
    uint32_t count = Word(request + 16);
    // The handles start at byte 20, and the handler only passes lengths of 20 or more, so the
    // subtraction can't go negative. A length of 32 has room for 3 handles; a larger count gets no
    // reply.
    if (count > static_cast<uint32_t>((length - 20) / 4))
        return;
    Reply reply;
    reply.U32(11);
    reply.U32(0);  // total length, patched
    reply.U32(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        reply.U32(Word(request + 20 + 4 * i));
        reply.U32(0);
    }
    // Offset 12 is the word after the two header words and the command. The total includes the
    // header: two handles make 20 + 2 * 8 = 36 bytes.
    reply.Patch(12, static_cast<uint32_t>(reply.Size()));
    reply.Send(connection);
}
}  // namespace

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
    // A running server stays as it is, even if another port is asked for.
    if (g_Debug.server)
        return;
    // The hooks are in place before Init opens the socket, so no request can arrive without a
    // handler.
    Debug_ServerHooks().onConnect = nullptr;
    Debug_ServerHooks().onDisconnect = &OnDisconnect;
    Debug_ServerHooks().onRequest = &Debug_HandleRequest;
    g_Debug.server = new zdServer();
    g_Debug.consoleForward = true;
    Console_SetForwarders(Console_DebugWindowForwarder(), &Debug_AddConsoleText);
    // Loopback only: a peer can pause the game and run expressions.
    std::memcpy(g_Debug.server->m_BindAddress, g_Debug.bindAddress, 4);
    g_Debug.server->Init(SOCKET_TCP, port, 1, true);
    VM_Host().pauseLoop = &PauseLoopForVM;
}

void Debug_StopServer()
{
    delete g_Debug.server;
    g_Debug.server = nullptr;
    // Only the forwarder added at the start is dropped; the debug window's stays.
    if (g_Debug.consoleForward)
        Console_SetForwarders(Console_DebugWindowForwarder(), nullptr);
    g_Debug.consoleForward = false;
    MEM_FREE(g_Debug.consoleText);
    g_Debug.consoleText = nullptr;
    g_Debug.consoleUsed = 0;
    VM_Host().pauseLoop = nullptr;
    Debug_ServerHooks() = SDebugServerHooks{};
}

void Debug_Poll()
{
    if (g_Debug.server == nullptr)
        return;
    // Breakpoints are off while requests are handled and armed again afterwards, whatever the
    // command was.
    VM_DisarmBreakpoints();
    g_Debug.server->Process();
    VM_ArmBreakpoints();
}

bool Debug_IsPaused()
{
    // The host's answer, where it gives one, outranks the local flag.
    return g_Debug.host.isPaused ? g_Debug.host.isPaused() : g_Debug.paused;
}

void Debug_SetPaused(bool paused)
{
    g_Debug.paused = paused;
    if (g_Debug.host.setPaused)
        g_Debug.host.setPaused(paused);
    // Read, changed and written back so that the other step fields survive, while a line step
    // still under way is cancelled.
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
        // The paused flag stays set: the wait in Debug_PauseLoop ends because a break is
        // requested, and the VM can stop again after the step.
        VM_RequestBreak(true);
        return;
    }
    VM_StepLine();
    // The flag is cleared directly because Debug_SetPaused would also reset the step state's line
    // fields and so undo the line step.
    g_Debug.paused = false;
    if (g_Debug.host.setPaused)
        g_Debug.host.setPaused(false);
}

bool Debug_PauseLoop()
{
    // Clears an older request, which would otherwise end the wait on its first pass. The result is
    // true for a single step and false when the game is to run on.
    VM_RequestBreak(false);
    g_Debug.paused = true;
    if (g_Debug.host.setPaused)
        g_Debug.host.setPaused(true);
    // Tested on each pass, as the server may be stopped while the loop waits.
    while (g_Debug.server)
    {
        if (g_Debug.host.processMessages)
            g_Debug.host.processMessages();
        g_Debug.server->Process();
        // Looked at before the paused flag, because a single step leaves that flag set.
        if (VM_BreakRequested())
            return true;
        if (!Debug_IsPaused())
            return false;
        // A closed window or Ctrl+C ends the wait, so the game can end.
        if (g_Debug.host.quitRequested && g_Debug.host.quitRequested())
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

void Debug_AddConsoleText(const char* text)
{
    if (text == nullptr)
        return;
    if (g_Debug.consoleText == nullptr)
    {
        g_Debug.consoleText = static_cast<char*>(MEM_ALLOC(DEBUG_CONSOLE_LIMIT + 2));
        g_Debug.consoleUsed = 0;
    }
    size_t length = std::strlen(text);
    // The used count leaves out the NUL, for which the block has spare room. Text that doesn't fit
    // is lost until a status request empties the buffer.
    if (g_Debug.consoleUsed + length > static_cast<size_t>(DEBUG_CONSOLE_LIMIT))
        return;  // dropped whole
    // The NUL is copied too, and the next text overwrites it: "ab" then "cd" leaves "abcd" with 4
    // used.
    std::memcpy(g_Debug.consoleText + g_Debug.consoleUsed, text, length + 1);
    g_Debug.consoleUsed += static_cast<int32_t>(length);
}

// Returns how many bytes were used up; 0 means the request is still incomplete and must be offered
// again with more data.
int32_t Debug_HandleRequest(zdSocket* connection, const uint8_t* data, int32_t available)
{
    if (available < 12)
        return 0;
    if (Word(data + 4) != NETWORK_REQUEST_SIZE)
        return available;  // not a request: dropped
    uint32_t command = Word(data + 8);
    // These commands vary in size and carry their total length, header included, at byte 12.
    if (command == 7 || command == 9 || command == 11)
    {
        if (available < 16)
            return 0;
        uint32_t length = Word(data + 12);
        // Without this limit, a huge length would keep the connection waiting for bytes that may
        // never come.
        if (length > static_cast<uint32_t>(DEBUG_MAX_REQUEST))
            return available;
        // A length too small for the fixed fields is not believed; the request is skipped at the
        // fixed size instead.
        if (length < 20)
            return available < static_cast<int32_t>(NETWORK_REQUEST_SIZE) ? 0 : NETWORK_REQUEST_SIZE;
        if (available < static_cast<int32_t>(length))
            return 0;
        if (command == 11)
            SendArrayValues(connection, data, static_cast<int32_t>(length));
        // Instance records and watch values are not written yet: no reply.
        return static_cast<int32_t>(length);
    }
    if (available < static_cast<int32_t>(NETWORK_REQUEST_SIZE))
        return 0;
    switch (command)
    {
    // The answer holds the paused flag and then the waiting console text, which this empties.
    case 1:
    {
        Reply reply;
        reply.U32(Debug_IsPaused() ? 1 : 0);
        WriteConsoleText(&reply);
        reply.Send(connection);
        break;
    }
    case 3: Debug_SetPaused(true); break;
    case 4: Debug_SetPaused(false); break;
    case 5: Debug_Step(false); break;
    case 6: Debug_Step(true); break;
    case 10:
        // The VM state while paused is not written yet.
        if (!Debug_IsPaused())
        {
            Reply reply;
            reply.Send(connection);
        }
        break;
    default: break;  // game data and breakpoints are not served yet; others are skipped
    }
    return NETWORK_REQUEST_SIZE;
}
