// Peers that misbehave, met by the real program: HTTP servers that send long
// or slow bodies, TCP peers that fail a connect after the call has returned,
// and a name service that never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListener.h"
#include "SourceGameSupport.h"

using namespace testsupport;

namespace
{
// The size counts body bytes without the chunk framing, so a body made with Chunked(5000) reaches
// the script as 5000 characters.
std::string Chunked(size_t size)
{
    return LoopbackListener::Chunked(size, 10000, 'c');
}

// Writes the game to game.win and runs it with DISPLAY taken out of this process's environment for
// the length of the run. Entries of env go after the two defaults, and no_proxy keeps requests to
// the loopback servers from going through a proxy set on the machine.
RunResult RunGame(const TempDir& dir, const SSourceGame& game, const std::vector<std::string>& env = {})
{
    std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    const char* display = std::getenv("DISPLAY");
    // A copy is needed because the pointer from getenv may no longer be valid once unsetenv has
    // changed the environment.
    std::string kept = display ? display : "";
    unsetenv("DISPLAY");
    std::vector<std::string> all = {"XDG_DATA_HOME=" + dir.Path(), "no_proxy=127.0.0.1"};
    all.insert(all.end(), env.begin(), env.end());
    RunResult r = RunProgram({BuiltProgram("tessary"), "-game", path, "-noaudio"}, dir.Path(), all);
    // Tests the old pointer, not the text, so a DISPLAY that was unset stays unset and one that
    // was set but empty comes back empty.
    if (display)
        setenv("DISPLAY", kept.c_str(), 1);
    return r;
}

// Ends the game with "out: timeout" after the seconds.
std::string Guard(int seconds)
{
    // get_timer counts microseconds, so the six zeros are joined to the seconds as text: Guard(20)
    // compares with 20000000. The Create event must set global.t0 first. The timeout line is in no
    // expected list, so a game that ends this way fails on its output even though game_end gives
    // status 0.
    return "if (get_timer() - global.t0 > " + std::to_string(seconds) +
           "000000) { show_debug_message(\"out: timeout\"); game_end(); }";
}

struct SBodyCase
{
    const char* name;
    std::string answer;  // sent after the request, then the connection closes
    // The one "out: " line of the run: the status, then the length of the result text.
    const char* expected;
};

// A body with no stated length is cut to the buffer and still arrives; one
// shorter than its stated length is a failure.
TEST(NetworkPeers, HttpBodiesWithoutAStatedLengthAreCutAndArrive)
{
    const std::string ok = "HTTP/1.1 200 OK\r\n";
    // The long bodies are 200 * 1024 = 204800 bytes and arrive as 131071 characters, which is 128
    // * 1024 - 1; the 5000 byte body is below that and arrives whole. In the last case 204800 of
    // 300000 stated bytes come before the close, so the status is -1 and the result is empty.
    const SBodyCase cases[] = {
        {"chunked, 200 KB", ok + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(200 * 1024), "out: 0 131071"},
        {"closed after 200 KB", ok + "Connection: close\r\n\r\n" + std::string(200 * 1024, 'c'), "out: 0 131071"},
        {"chunked, small", ok + "Transfer-Encoding: chunked\r\n\r\n" + Chunked(5000), "out: 0 5000"},
        {"shorter than stated", ok + "Content-Length: 300000\r\n\r\n" + std::string(200 * 1024, 'c'),
         "out: -1 0"},
    };
    for (const SBodyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The handler holds c by reference, which is sound because the server lives inside one
        // pass of the loop and is gone before c moves on.
        LoopbackListener server([&c](LoopbackListener&, int fd) {
            LoopbackListener::ReadHead(fd);
            LoopbackListener::SendAll(fd, c.answer);
        });
        TempDir dir;
        SSourceGame game;
        game.name = "http_bodies";
        game.create = "global.t0 = get_timer(); http_get(\"" + server.Url("/body") + "\");";
        game.step = Guard(20);
        // Each run makes a single request, so the first event can end the game without comparing
        // ids.
        game.otherEvents = {{62,
                             "show_debug_message(\"out: \" + string(ds_map_find_value(async_load, \"status\")) + "
                             "\" \" + string(string_length(ds_map_find_value(async_load, \"result\")))); "
                             "game_end();"}};
        RunResult r = RunGame(dir, game);
        EXPECT_EQ(r.exitStatus, 0) << r.output;
        EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{c.expected}) << r.output;
    }
}

// Servers that send a byte now and then hold their workers, but a request
// to a working server made after a dozen of theirs still gets its event.
TEST(NetworkPeers, SlowHttpServersDoNotHoldARequestToAGoodOne)
{
    // At one byte every 400 ms the stated 100000 bytes would take about 11 hours, so none of these
    // answers completes during the test. MSG_NOSIGNAL makes a send to a connection the game has
    // closed return an error, which ends the loop, where SIGPIPE would kill the test process.
    LoopbackListener slow([](LoopbackListener& self, int fd) {
        LoopbackListener::ReadHead(fd);
        LoopbackListener::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
        while (self.Pause(400) && send(fd, "s", 1, MSG_NOSIGNAL) == 1)
        {
        }
    });
    LoopbackListener good([](LoopbackListener&, int fd) {
        LoopbackListener::ReadHead(fd);
        LoopbackListener::SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\ngood");
    });
    TempDir dir;
    SSourceGame game;
    game.name = "http_slow";
    // The dozen slow requests are made first and the good one last, with its id kept, because the
    // event below must tell its own answer from events of the slow ones.
    game.create = "global.t0 = get_timer(); var i; for (i = 0; i < 12; i += 1) http_get(\"" + slow.Url("/s") +
                  "\"); global.good = http_get(\"" + good.Url("/g") + "\");";
    game.step = Guard(30);
    game.otherEvents = {{62,
                         "if (ds_map_find_value(async_load, \"id\") == global.good) { show_debug_message(\"out: \" + "
                         "string(ds_map_find_value(async_load, \"status\")) + \" \" + "
                         "ds_map_find_value(async_load, \"result\")); game_end(); }"}};
    RunResult r = RunGame(dir, game);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    EXPECT_EQ(LinesStartingWith(r.output, "out: "), std::vector<std::string>{"out: 0 good"}) << r.output;
}

// A connect the call could not finish and that fails later reaches the
// script as a disconnection (type 2) of its own socket; one refused at once
// gives its error from the call.
TEST(NetworkPeers, ConnectsThatFailLateRaiseADisconnection)
{
    // Builds a handler for a peer that accepts and then goes wrong. The 300 ms pause lets the
    // connect call return first, so the failure has to arrive as an event. With reset the
    // connection is aborted; otherwise an optional greeting is sent and the connection is held
    // open.
    auto late = [](const char* greeting, bool reset) {
        return [greeting, reset](LoopbackListener& self, int fd) {
            if (!self.Pause(300))
                return;
            if (reset)
            {
                // Linger switched on with a time of zero makes the close that follows the handler
                // send a reset in place of an orderly end.
                linger l{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                return;
            }
            // 18 bytes are the 17 characters of the greeting and its terminating zero; a greeting
            // of another length needs this number changed too.
            if (greeting)
                send(fd, greeting, 18, MSG_NOSIGNAL);
            // Staying connected matters for the wrong and silent peers: if the handler returned,
            // the close could raise the disconnection by itself.
            while (self.Pause(100))
            {
            }
        };
    };
    // The listener is destroyed at the end of the block, which leaves a port number that nothing
    // listens on, so a connect to it is refused at once.
    int closedPort = 0;
    {
        LoopbackListener gone(nullptr);
        closedPort = gone.Port();
    }
    LoopbackListener reset(late(nullptr, true));
    LoopbackListener wrong(late("XessaryNetwork1.0", false));
    LoopbackListener silent(late(nullptr, false));
    LoopbackListener full(nullptr, 0);
    full.FillQueue();

    struct SConnect
    {
        const char* name;
        const char* call;
        int port;
    };
    const SConnect connects[] = {
        {"refused", "network_connect", closedPort},  {"reset", "network_connect", reset.Port()},
        {"wrong", "network_connect", wrong.Port()},    {"silent", "network_connect", silent.Port()},
        {"unanswered", "network_connect_raw", full.Port()},
    };
    std::string create = "global.t0 = get_timer(); var s, r;\n";
    // Each socket's case name is stored under the socket's number, so the event code can turn an
    // id back into a name. Every call also prints its result, as in "out: call reset 0".
    for (const SConnect& c : connects)
        create += std::string("s = network_create_socket(0); global.name[s] = \"") + c.name + "\"; r = " + c.call +
                  "(s, \"127.0.0.1\", " + std::to_string(c.port) + "); show_debug_message(\"out: call " + c.name +
                  " \" + string(r));\n";
    TempDir dir;
    SSourceGame game;
    game.name = "late_connects";
    // Five connects but four events: the refused one is over when its call returns and raises
    // none. A new case that fails late must raise this count, or the game ends before its event.
    game.create = create + "global.left = 4;";
    game.step = Guard(15);
    // The last number printed is 1 when the event's "socket" entry equals its "id", so "out: event
    // reset 2 1" means type 2 for that same socket.
    game.otherEvents = {{68,
                         "var i; i = ds_map_find_value(async_load, \"id\"); show_debug_message(\"out: event \" + "
                         "global.name[i] + \" \" + string(ds_map_find_value(async_load, \"type\")) + \" \" + "
                         "string(ds_map_find_value(async_load, \"socket\") == i)); global.left -= 1; "
                         "if (global.left == 0) game_end();"}};
    RunResult r = RunGame(dir, game);
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    std::vector<std::string> lines = LinesStartingWith(r.output, "out: ");
    // The failures arrive in an order that depends on timing, so the lines are sorted before the
    // comparison, and the expected list has to be kept in sorted order as well.
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "out: call refused 10061", "out: call reset 0",        "out: call silent 0",
        "out: call unanswered 0",  "out: call wrong 0",        "out: event reset 2 1",
        "out: event silent 2 1",   "out: event unanswered 2 1", "out: event wrong 2 1",
    };
    EXPECT_EQ(lines, expected) << r.output;
}

// Runs the program in new user, mount and network namespaces where names are
// looked up only through a name server on 127.0.0.1 that never answers.
// Exit status 77: the namespaces could not be made here.
RunResult RunWithSilentNameServer(const TempDir& dir, const std::vector<std::string>& argv)
{
    // One attempt of two seconds means that a call which waited for the lookup would show a time
    // of whole seconds, not 0. Naming dns as the sole source for hosts keeps other sources, such
    // as the hosts file, from answering.
    WriteFile(dir / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
    WriteFile(dir / "nsswitch.conf", "hosts: dns\n");
    std::string resolv = dir / "resolv.conf", nsswitch = dir / "nsswitch.conf", out = dir / "out.txt";
    // Each map reads inside id, outside id, count: for user 1000 it is "0 1000 1". The ids are
    // read before the fork because they no longer show their old values in a new user namespace
    // until the maps are written.
    std::string uidMap = "0 " + std::to_string(getuid()) + " 1", gidMap = "0 " + std::to_string(getgid()) + " 1";
    std::vector<std::string> env = {"XDG_DATA_HOME=" + dir.Path()};
    // The old XDG_DATA_HOME is dropped so that it does not stand beside the one set above, and
    // DISPLAY is left out as in RunGame.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
            env.push_back(*e);
    // These arrays point into the strings of env and argCopy, so both vectors must be complete
    // before the pointers are taken and must outlive the execve. Both arrays end with a null
    // pointer, as execve requires.
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (std::string& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);
    bool root = geteuid() == 0;

    pid_t pid = fork();
    if (pid == 0)
    {
        // The text goes out in a single write because the kernel takes an id map in one write; a
        // short write counts as failure.
        auto put = [](const char* path, const std::string& text) {
            int fd = open(path, O_WRONLY);
            bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
            if (fd >= 0)
                close(fd);
            return ok;
        };
        // Without root, the new user namespace is what gives the right to make the other two. It
        // can be made here because the forked child has a single thread.
        if (unshare((root ? 0 : CLONE_NEWUSER) | CLONE_NEWNS | CLONE_NEWNET) != 0)
            _exit(77);
        // The order matters: an unprivileged process may write gid_map only after setgroups has
        // been denied.
        if (!root && (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", uidMap) ||
                      !put("/proc/self/gid_map", gidMap)))
            _exit(77);
        // Mounts are made private first, so the two binds over the files in /etc stay in this
        // namespace and do not reach the rest of the machine.
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(resolv.c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0 ||
            mount(nsswitch.c_str(), "/etc/nsswitch.conf", nullptr, MS_BIND, nullptr) != 0)
            _exit(77);
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq lo{};
        std::strcpy(lo.ifr_name, "lo");
        if (ioctl(s, SIOCGIFFLAGS, &lo) != 0)
            _exit(77);
        lo.ifr_flags = static_cast<short>(lo.ifr_flags | IFF_UP);
        if (ioctl(s, SIOCSIFFLAGS, &lo) != 0)
            _exit(77);
        // The name server: takes every question and answers none.
        int dns = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Something must hold port 53: a question sent to a closed port would be rejected at once,
        // and the lookup would fail quickly where the test needs it to hang.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(53);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(dns, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            _exit(77);
        pid_t server = fork();
        if (server == 0)
        {
            // The parent keeps its process id through the execve below, so this signal ends the
            // name server when the game ends.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            char question[512];
            for (;;)
                if (recv(dns, question, sizeof question, 0) < 0)
                    _exit(0);
        }
        // The duplicates on 1 and 2 stay open across the execve, while fd itself closes.
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.Path().c_str()) != 0)
            _exit(77);
        // Reached past this call only on failure; 126 differs from 77, so a program that cannot be
        // started fails the test and does not skip it.
        execve(args[0], args.data(), envp.data());
        _exit(126);
    }
    RunResult r;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every 20 ms so that a hung game can be killed after 60 seconds. The second waitpid
    // then collects it, which gives exitStatus -1 and signal SIGKILL.
    while (waitpid(pid, &status, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    r.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    r.output = ReadFile(out);
    return r;
}

// A name whose lookup never answers holds no call: each gives what it gives
// for a name not found (or a connect under way) within a short time, the
// frames go on, and the connects fail later through their events.
TEST(NetworkPeers, ASilentNameServerDoesNotStopTheFrames)
{
    TempDir dir;
    SSourceGame game;
    game.name = "slow_names";
    // Each call's time, in whole seconds, must be 0.
    auto timed = [](const std::string& label, const std::string& call) {
        // The time is rounded down, so a call of 0.9 seconds prints 0 and one of 2.1 seconds
        // prints 2. The code uses t and r, which the Create event has to declare first.
        return "t = get_timer(); r = " + call + "; show_debug_message(\"out: " + label +
               " \" + string(r) + \" \" + string(floor((get_timer() - t) / 1000000)));\n";
    };
    // The brackets around the resolve result make an empty text visible as "[]". Two events are
    // awaited, for connect and raw; resolve and udp are finished when they return. global.t0 is
    // set last, so the guard's 20 seconds do not include the calls.
    game.create = "var t, r, s, u, b; global.steps = 0;\n" +
                  timed("resolve", "\"[\" + network_resolve(\"slow.test\") + \"]\"") +
                  "s = network_create_socket(0); global.name[s] = \"connect\";\n" +
                  timed("connect", "network_connect(s, \"slow.test\", 80)") +
                  "s = network_create_socket(0); global.name[s] = \"raw\";\n" +
                  timed("raw", "network_connect_raw(s, \"slow.test\", 80)") +
                  "u = network_create_socket(1); b = buffer_create(4, 0, 1);\n" +
                  timed("udp", "network_send_udp(u, \"slow.test\", 9, b, 4)") +
                  "global.left = 2; global.t0 = get_timer();";
    game.step = "global.steps += 1; " + Guard(20);
    // More than 10 steps must have run by the time both connects have failed, which shows that the
    // pending lookups did not stop the game loop.
    game.otherEvents = {{68,
                         "show_debug_message(\"out: event \" + global.name[ds_map_find_value(async_load, \"id\")] + "
                         "\" \" + string(ds_map_find_value(async_load, \"type\"))); global.left -= 1; "
                         "if (global.left == 0) { show_debug_message(\"out: frames went on \" + "
                         "string(global.steps > 10)); game_end(); }"}};
    std::string path = dir / "game.win";
    WriteSourceGame(path, game);
    RunResult r = RunWithSilentNameServer(dir, {BuiltProgram("tessary"), "-game", path, "-noaudio"});
    // Checked before the expectations, so that a machine which does not allow the namespaces skips
    // the test.
    if (r.exitStatus == 77)
        GTEST_SKIP() << "no namespaces here";
    EXPECT_EQ(r.exitStatus, 0) << r.output;
    std::vector<std::string> lines = LinesStartingWith(r.output, "out: ");
    std::sort(lines.begin(), lines.end());
    // Kept in sorted order. The call lines end with the result and the whole seconds, so "out: udp
    // 11002 0" is result 11002 in under a second.
    const std::vector<std::string> expected = {
        "out: connect 0 0",  "out: event connect 2",       "out: event raw 2",    "out: frames went on 1",
        "out: raw 0 0",      "out: resolve [] 0",        "out: udp 11002 0",
    };
    EXPECT_EQ(lines, expected) << r.output;
}
}  // namespace
