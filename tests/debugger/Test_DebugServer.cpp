// The remote debugger's server over loopback: handshake, requests in one
// write, split requests, console forwarding and the pause flags.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "DebugTestSupport.h"
#include "GameDataWriter.h"
#include "core/GameData/GameData_View.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Script/Script_Main.h"
#include "core/Console/Console.h"
#include "core/Error/Code_Error.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Bytecode/Bytecode.h"
#include "script/Code/CCode.h"
#include "script/VM/VM.h"
#include "core/Process/Process_Quit.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "platform/sdl/SDLWindow.h"

using namespace nettest;

namespace
{
using debugtest::Request;

std::string Status(bool paused, const std::string& text)
{
    return Words({NETWORK_REQUEST_MAGIC, 44, paused ? 1u : 0u, static_cast<uint32_t>(text.size() + 1)}) + text +
           std::string(1, '\0');
}

class DebugServer : public ::testing::Test
{
protected:
    void SetUp() override { m_Client.Start(); }
    void TearDown() override { m_Client.Stop(); }
    bool Poll(const std::function<bool()>& done, int limitMs = 3000) { return m_Client.Poll(done, limitMs); }
    bool Attach(Peer& peer) { return m_Client.Attach(peer); }
    std::string Ask(Peer& peer, const std::string& bytes, size_t want) { return m_Client.Ask(peer, bytes, want); }
    debugtest::CDebugClient m_Client;
    int& m_Port = m_Client.port;
};

TEST_F(DebugServer, TwoRequestsInOneWriteGiveTwoReplies)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::string header = Words({NETWORK_REQUEST_MAGIC, 44});
    EXPECT_EQ(Ask(peer, Request(10) + Request(10), 16), header + header);
    // Split anywhere, a request waits for its rest; unknown commands are skipped.
    std::string split = Request(99) + Request(10);
    peer.Send(split.substr(0, 50));
    Poll([] { return false; }, 30);
    EXPECT_EQ(Ask(peer, split.substr(50), 8), header);
}

TEST_F(DebugServer, StatusCarriesTheConsoleTextThatFitted)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    Ask(peer, Request(1), 1);  // empties what start-up logged
    std::string line(99, 'x');
    line += "\n";
    for (int i = 0; i < 400; ++i)  // 40 KB
        DebugConsole->Output("%s", line.c_str());
    std::string fitted;
    while (fitted.size() + line.size() <= static_cast<size_t>(DEBUG_CONSOLE_LIMIT))
        fitted += line;
    std::string want = Status(false, fitted);
    EXPECT_EQ(Ask(peer, Request(1), want.size()), want);
    DebugConsole->Output("after\n");
    want = Status(false, "after\n");
    EXPECT_EQ(Ask(peer, Request(1), want.size()), want);
}

TEST_F(DebugServer, PauseRunAndDisconnect)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    Ask(peer, Request(3), 0);
    ASSERT_TRUE(Poll([] { return Debug_IsPaused(); }));
    std::string want = Status(true, "");
    std::string got = Ask(peer, Request(1), 16);
    EXPECT_EQ(got.substr(0, 12), want.substr(0, 12));
    // A debug-state request while paused is not answered with the header alone.
    Ask(peer, Request(4), 0);
    ASSERT_TRUE(Poll([] { return !Debug_IsPaused(); }));
    Ask(peer, Request(3), 0);
    ASSERT_TRUE(Poll([] { return Debug_IsPaused(); }));
    peer.Close();
    EXPECT_TRUE(Poll([] { return !Debug_IsPaused(); }));  // the client's leaving lets the game run
}

TEST_F(DebugServer, ASecondClientIsRefused)
{
    Peer first, second;
    ASSERT_TRUE(Attach(first));
    ASSERT_TRUE(second.Connect(m_Port));
    bool closed = false;
    Poll([&] {
        closed = !second.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(second.received, std::string(NETWORK_REFUSAL, NETWORK_REFUSAL_SIZE));
}

// A client that connects and never answers the greeting would hold the one
// slot for good: at the handshake deadline it goes and a debugger attaches.
TEST_F(DebugServer, ASilentClientLosesTheSlotAtTheHandshakeDeadline)
{
    struct Restore
    {
        ~Restore() { g_Network.handshakeLimitMs = SNetworkState{}.handshakeLimitMs; }
    } restore;
    g_Network.handshakeLimitMs = 300;
    Peer silent;
    ASSERT_TRUE(silent.Connect(m_Port));
    bool closed = false;
    Poll([&] {
        closed = !silent.Receive();
        return closed;
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(silent.received, Greeting());
    Peer debugger;
    EXPECT_TRUE(Attach(debugger));
}

// Peers that reconnect whenever dropped cannot keep a debugger out of its
// one place.
TEST_F(DebugServer, ReconnectingPeersDoNotHoldTheOnePlace)
{
    struct Restore
    {
        ~Restore()
        {
            g_Network.handshakeLimitMs = SNetworkState{}.handshakeLimitMs;
            g_Network.fullHandshakeLimitMs = SNetworkState{}.fullHandshakeLimitMs;
        }
    } restore;
    g_Network.handshakeLimitMs = 3000;
    g_Network.fullHandshakeLimitMs = 200;
    EXPECT_TRUE(nettest::HonestClientsGetIn(m_Port, [] { Debug_Poll(); }));
}

TEST_F(DebugServer, VariableLengthRequestsAreCheckedBeforeUse)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::string header = Words({NETWORK_REQUEST_MAGIC, 44});
    // Array contents: unknown handles have no rows.
    std::string arrays = Words({NETWORK_REQUEST_MAGIC, 44, 11, 28, 2, 5, 9});
    std::string want = header + Words({11, 8 + 12 + 16, 2, 5, 0, 9, 0});
    EXPECT_EQ(Ask(peer, arrays, want.size()), want);
    // A length below 20 drops the request; a count past its length too.
    std::string shortLength = Words({NETWORK_REQUEST_MAGIC, 44, 11, 8});
    shortLength.resize(44, '\0');
    std::string longCount = Words({NETWORK_REQUEST_MAGIC, 44, 11, 24, 1000, 1});
    EXPECT_EQ(Ask(peer, shortLength + longCount + Request(10), 8), header);
}

// Each way the game ends while stopped: the window closed (or Ctrl+C), the
// game ended, an error aborted it. The wait ends and the pause with it.
TEST_F(DebugServer, PauseLoopEndsWhenTheGameQuits)
{
    const struct
    {
        const char* what;
        void (*quit)();
        int running;  // after the wait
    } cases[] = {
        {"window closed", [] { PlatformEvents_PostQuit(); }, 0},  // what the window pump takes
        {"game end", [] { g_RunState.newRoom = ROOM_REQUEST_END; }, 1},
        {"abort", [] { g_RunState.newRoom = ROOM_REQUEST_ABORT; }, 1},
    };
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    for (const auto& c : cases)
    {
        g_RunState.running = 1;
        g_RunState.newRoom = ROOM_REQUEST_NONE;
        c.quit();
        // A resume waits behind the closed window, so a wait that never
        // pumps still ends, and the run left going shows it.
        if (c.running == 0)
            peer.Send(Request(4));
        EXPECT_FALSE(Debug_PauseLoop()) << c.what;
        EXPECT_FALSE(Debug_IsPaused()) << c.what;
        EXPECT_EQ(g_RunState.running, c.running) << c.what;
    }
    Process_ForgetQuit();
}
}  // namespace

namespace
{
std::string Reply(uint32_t command, const std::string& body, uint32_t count)
{
    return Words({NETWORK_REQUEST_MAGIC, 44, command, static_cast<uint32_t>(20 + body.size()), count}) + body;
}

std::string Text(const std::string& text)
{
    return Words({static_cast<uint32_t>(text.size() + 1)}) + text + std::string(1, '\0');
}

TEST_F(DebugServer, GameDataOverTheSocketIsTheWholeBlob)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    CDebugReply blob;
    Debug_SendGameData(nullptr, &blob);
    std::string want(reinterpret_cast<const char*>(blob.Data()), static_cast<size_t>(blob.Size()));
    EXPECT_EQ(Ask(peer, Request(2), want.size()), want);
}

// A game made of source texts: its events and scripts compile at load, are
// listed as code blocks (so a client can show them) and take breakpoints.
TEST_F(DebugServer, SourceTextGameListsItsCodeAndTakesBreakpoints)
{
    gamedata::Game g;
    gamedata::Script script;
    script.name = "scr_probe";
    script.source = "var a; a = argument0 + 1; return a * 2";
    g.scripts = {script};
    gamedata::Object o;
    o.name = "obj_probe";
    o.events[0] = {gamedata::Event{0, -1, "x = scr_probe(3);"}};
    g.objects = {o};
    std::vector<uint8_t> bytes = gamedata::WriteContainer(g);
    SGameDataChunk chunks[64];
    std::string error;
    int n = GameData_WalkChunks(bytes.data(), bytes.size(), chunks, 64, &error);
    ASSERT_GT(n, 0) << error;
    CGameDataView view(bytes.data(), bytes.size());
    Script_Init();
    Object_Init();
    for (int i = 0; i < n; ++i)
    {
        std::string tag = chunks[i].name;
        if (tag == "SCPT")
            ASSERT_TRUE(Script_Load(view, chunks[i].body, chunks[i].size)) << view.Error();
        if (tag == "OBJT")
            ASSERT_TRUE(Object_LoadVersion(view, chunks[i].body, chunks[i].size, g.general.version)) << view.Error();
    }
    ASSERT_TRUE(Script_Prepare());
    ASSERT_TRUE(Object_Prepare());

    Peer peer;
    ASSERT_TRUE(Attach(peer));
    CDebugReply blob;
    Debug_SendGameData(nullptr, &blob);
    const std::string data = Ask(peer, Request(2), static_cast<size_t>(blob.Size()));
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    // The code section: id, name, bytecode block per code.
    size_t at = data.find("EDOC");
    ASSERT_NE(at, std::string::npos);
    const uint32_t count = u32(at + 4);
    at += 8;
    std::map<std::string, std::pair<uint32_t, uint32_t>> blocks;  // name -> id, bytes
    for (uint32_t i = 0; i < count && at + 8 <= data.size(); ++i)
    {
        const uint32_t id = u32(at);
        const uint32_t nameSize = u32(at + 4);
        const std::string name = data.substr(at + 8, nameSize - 1);
        at += 8 + nameSize;
        const uint32_t size = u32(at);
        at += 4 + (size + 3) / 4 * 4;
        blocks[name] = {id, size};
    }
    ASSERT_EQ(blocks.size(), 2u) << "code blocks listed: " << count;
    ASSERT_TRUE(blocks.count("Script.scr_probe"));
    const auto [scriptId, scriptBytes] = blocks["Script.scr_probe"];
    EXPECT_GT(scriptBytes, 0u);
    EXPECT_NE(blocks.begin()->second.first, blocks.rbegin()->second.first);
    // The scripts part names the script by the same id.
    at = data.find("TRCS");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(u32(at + 4), 1u);
    EXPECT_EQ(u32(at + 8), scriptId);
    EXPECT_EQ(data.substr(at + 20, 9), "scr_probe");

    // A breakpoint at the script's first instruction stands in its code.
    Ask(peer, debugtest::Breakpoint(scriptId, 0, true) + Request(10), 8);
    VM_ArmBreakpoints();
    const VMBuffer* code = Script_Get(0)->GetCode()->m_pCode;
    uint32_t word = 0;
    std::memcpy(&word, code->m_pData, 4);
    EXPECT_EQ(word, VM_BREAK_WORD);
    VM_InitBreakpoints();
    Object_Free();
    Script_Free();
    EXPECT_EQ(Code_IndexedCount(), 0) << "the source code left the list with its owners";
}

TEST_F(DebugServer, InstanceDataForAnUnknownIdIsNoRecord)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::string want = Reply(7, Words({0xFFFFFFFFu, 0xFFFFFFFFu}), 2);
    EXPECT_EQ(Ask(peer, debugtest::Items(7, 2, Words({123456, 7})), want.size()), want);
}

TEST_F(DebugServer, WatchValues)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    g_ErrorOccurred = false;
    VM_RequestBreak(true);  // a pending step must not stop inside the watch
    const struct
    {
        const char* expression;
        std::string value;
    } cases[] = {
        {"1 + 2", Words({0}) + std::string("\0\0\0\0\0\0\x08\x40", 8)},
        {"\"a\" + \"b\"", Words({1}) + Text("ab")},
        {"1 +", Words({1}) + Text("Unable to evaluate")},
        {"\"a\" * 3", Words({1}) + Text("Unable to evaluate")},  // fails while it runs
    };
    std::string items, want;
    uint32_t id = 40;
    for (const auto& c : cases)
    {
        items += Words({id}) + Text(c.expression);
        want += Words({id++}) + c.value;
    }
    want = Reply(9, want, 4);
    EXPECT_EQ(Ask(peer, debugtest::Items(9, 4, items), want.size()), want);
    EXPECT_FALSE(g_ErrorOccurred);
    EXPECT_TRUE(VM_BreakRequested());
    VM_SetStepState(SVMStepState{});
    // An item whose text runs past the request ends the reply there.
    std::string cut = debugtest::Items(9, 2, Words({1}) + Text("5") + Words({2, 100}) + "xx");
    want = Reply(9, Words({1, 0}) + std::string("\0\0\0\0\0\0\x14\x40", 8), 1);
    EXPECT_EQ(Ask(peer, cut, want.size()), want);
}

std::vector<uint8_t> g_Indexed;

// Indexed code 9: bytecode from text, as the CODE chunk would give it.
class DebugBreakpoints : public DebugServer
{
protected:
    void SetUp() override
    {
        DebugServer::SetUp();
        std::string text;
        for (int i = 0; i < 200; ++i)
            text += "a = " + std::to_string(i) + "; ";
        CCode source(text.c_str(), false);
        ASSERT_TRUE(source.Compile("source"));
        g_Indexed.assign(source.m_pCode->m_pData, source.m_pCode->m_pData + source.m_pCode->m_Size);
        m_Saved = Code_Source();
        Code_Source().find = [](int32_t, SIndexedCode* out) {
            *out = SIndexedCode{};
            out->bytes = g_Indexed.data();
            out->length = static_cast<uint32_t>(g_Indexed.size());
            out->name = "gml_Object_obj_step";
            return true;
        };
        m_Code = new CCode(9, false);
        VM_InitBreakpoints();
    }
    void TearDown() override
    {
        VM_InitBreakpoints();
        delete m_Code;
        Code_Source() = m_Saved;
        DebugServer::TearDown();
    }
    // Break words standing in the code now (armed, as while the game runs).
    int32_t BreakWords() const
    {
        int32_t n = 0;
        const VMBuffer* code = m_Code->m_pCode;
        for (int32_t at = 0; at + 4 <= code->m_Size; at += 4)
        {
            uint32_t word;
            std::memcpy(&word, code->m_pData + at, 4);
            n += word == VM_BREAK_WORD;
        }
        return n;
    }
    std::vector<int32_t> Starts() const
    {
        std::vector<int32_t> starts;
        const VMBuffer* code = m_Code->m_pCode;
        for (int32_t at = 0; at < code->m_Size; at += VM_InstructionSize(g_Indexed.data(), at))
            starts.push_back(at);
        return starts;
    }
    SCodeSource m_Saved;
    CCode* m_Code = nullptr;
};

TEST_F(DebugBreakpoints, SetTwiceTakesOneEntryAndThe256thNone)
{
    Peer peer;
    ASSERT_TRUE(Attach(peer));
    std::vector<int32_t> starts = Starts();
    ASSERT_GT(starts.size(), 260u);
    std::string header = Words({NETWORK_REQUEST_MAGIC, 44});
    // Each batch ends with a debug-state request, so its reply shows it was read.
    Ask(peer, debugtest::Breakpoint(9, starts[1], true) + debugtest::Breakpoint(9, starts[1], true) + Request(10), 8);
    EXPECT_EQ(BreakWords(), 1);
    // Locations that are no instruction of code 9's bytecode are ignored.
    Ask(peer,
        debugtest::Breakpoint(9, starts[1] + 4 * (starts[2] - starts[1] > 4), true) +
            debugtest::Breakpoint(9, 2, true) + debugtest::Breakpoint(9, static_cast<uint32_t>(g_Indexed.size()), true) +
            debugtest::Breakpoint(10, 0, true) + Request(10),
        8);
    EXPECT_EQ(BreakWords(), starts[2] - starts[1] > 4 ? 1 : 2);
    VM_InitBreakpoints();
    std::string many;
    for (size_t i = 0; i < 256; ++i)
        many += debugtest::Breakpoint(9, starts[i], true);
    Ask(peer, many + Request(10), 8);
    EXPECT_EQ(BreakWords(), 255);
    // The 256th was not set, so clearing it changes nothing; the first one goes.
    Ask(peer, debugtest::Breakpoint(9, starts[255], false) + debugtest::Breakpoint(9, starts[0], false) + Request(10),
        8);
    EXPECT_EQ(BreakWords(), 254);
    std::vector<uint8_t> code(m_Code->m_pCode->m_pData, m_Code->m_pCode->m_pData + m_Code->m_pCode->m_Size);
    EXPECT_NE(code, g_Indexed);
    // The client's leaving clears every breakpoint and lets the game run.
    Ask(peer, Request(3), 0);
    ASSERT_TRUE(Poll([] { return Debug_IsPaused(); }));
    peer.Close();
    EXPECT_TRUE(Poll([] { return !Debug_IsPaused(); }));
    EXPECT_EQ(BreakWords(), 0);
    code.assign(m_Code->m_pCode->m_pData, m_Code->m_pCode->m_pData + m_Code->m_pCode->m_Size);
    EXPECT_EQ(code, g_Indexed);
}
}  // namespace

namespace
{
// Loopback unless the command line asks for every interface.
TEST(DebugServerBind, EveryInterfaceOnlyWhenTheCommandLineAsks)
{
    for (const char* line : {"prog -debuggerall", "prog"})
    {
        ParseCommandLine(line);
        Network_Init();
        Debug_StartServerOn(0);
        SNetAddr local;
        ASSERT_EQ(NetSocket_LocalName(g_Debug.server->m_pListen->m_Socket, &local), 0);
        EXPECT_EQ(local.ip[0], std::strcmp(line, "prog") == 0 ? 127 : 0) << line;
        Debug_StopServer();
        Network_End();
    }
}
}  // namespace

namespace
{
// The start takes one UDP slot beside the server, and the stop gives it back.
TEST(DebugServerStart, TakesOneUdpSlot)
{
    Network_Init();
    Debug_StartServerOn(0);
    ASSERT_TRUE(Network_ValidSlot(g_Debug.udpSlot));
    zdSocket* socket = Network_SlotSocket(g_Debug.udpSlot);
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->m_Type, SOCKET_UDP);
    int32_t slot = g_Debug.udpSlot;
    Debug_StopServer();
    EXPECT_FALSE(Network_ValidSlot(slot));
    Network_End();
}
}  // namespace
