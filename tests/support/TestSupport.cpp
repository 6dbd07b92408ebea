#include "TestSupport.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/module/PlatformModule.h"

extern char** environ;

// Every test program draws off-screen and plays into OpenAL's null device,
// unless the caller asked for something else. Programs open their modules
// from their own folder only; test programs sit elsewhere in the build and
// name the modules' folder here.
namespace
{
struct TestEnvironment
{
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        // The programs a test starts (the real ones among them) leave the
        // same system-library caches at exit as the test programs do.
        setenv("LSAN_OPTIONS", "suppressions=" TQ_LSAN_SUPPRESSIONS, 0);
        PlatformModule_SetFolder(TQ_BINARY_DIR "/src/programs");
    }
} g_TestEnvironment;
}  // namespace

// Read by the sanitizer runtimes of a sanitizer build (unused otherwise):
// out-of-memory paths are tested, so failed allocations must return null, and
// system libraries keep caches for the life of the process.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" TQ_LSAN_SUPPRESSIONS;
}

#if defined(__SANITIZE_ADDRESS__)
// Mesa's EGL unloads its driver when a GL window goes; the driver's caches for
// the life of the process are then held by nothing, and the leak report can no
// longer name the unloaded module, so the Mesa suppressions cannot match. A
// sanitizer build keeps Mesa's drivers mapped; every other library is closed.
extern "C" int dlclose(void* handle)
{
    static const auto next = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_NEXT, "dlclose"));
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name)
    {
        std::string_view name = map->l_name;
        if (name.find("_dri.so") != std::string_view::npos || name.find("libgallium") != std::string_view::npos)
            return 0;
    }
    return next(handle);
}
#endif

namespace testsupport
{
TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/tqtest_XXXXXX";
    if (mkdtemp(tmpl.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    m_Path = tmpl;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

ScopedChdir::ScopedChdir(const std::string& dir) : m_Old(std::filesystem::current_path().string())
{
    std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir()
{
    std::error_code ec;
    std::filesystem::current_path(m_Old, ec);
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir,
                     const std::vector<std::string>& extraEnv, int timeoutSeconds)
{
    RunResult result;
    TempDir outDir;
    std::string outPath = outDir / "out.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!workDir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());

    // An extra entry replaces the inherited one of its name: the first of
    // two entries is the one getenv finds.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
    {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : extraEnv)
            replaced = replaced || extra.compare(0, name.size(), name) == 0;
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp, args;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy)
        args.push_back(a.data());
    args.push_back(nullptr);

    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
    {
        result.output = "spawn failed";
        return result;
    }
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    for (;;)
    {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (std::chrono::steady_clock::now() > deadline)
        {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (WIFEXITED(status))
        result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    result.output = ReadFile(outPath);
    return result;
}

std::string UnansweredDisplay()
{
    auto answers = [](const std::string& path, bool abstract) {
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        size_t at = abstract ? 1 : 0;
        path.copy(addr.sun_path + at, sizeof addr.sun_path - at - 1);
        socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + path.size());
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), length) == 0;
        close(fd);
        return ok;
    };
    // Concurrent test programs start at different numbers.
    const int first = 600 + static_cast<int>(getpid() % 300);
    for (int i = 0; i < 300; ++i)
    {
        const std::string n = std::to_string(600 + (first - 600 + i) % 300);
        const std::string socketPath = "/tmp/.X11-unix/X" + n;
        if (!answers(socketPath, true) && !answers(socketPath, false) && !FileExists(socketPath) &&
            !FileExists("/tmp/.X" + n + "-lock"))
            return ":" + n;
    }
    throw std::runtime_error("every X display from :600 to :899 is taken");
}

std::string BuiltProgram(const std::string& name)
{
    for (const char* sub : {"/src/programs/", "/tools/", "/"})
    {
        std::string p = std::string(TQ_BINARY_DIR) + sub + name;
        if (access(p.c_str(), X_OK) == 0)
            return p;
    }
    // Tools live one folder deeper, beside their own CMakeLists.
    for (auto& e : std::filesystem::recursive_directory_iterator(TQ_BINARY_DIR))
        if (e.is_regular_file() && e.path().filename() == name && access(e.path().c_str(), X_OK) == 0)
            return e.path().string();
    return std::string(TQ_BINARY_DIR) + "/" + name;
}

std::string FixturePath(const std::string& name)
{
    return std::string(TQ_FIXTURES_DIR) + "/" + name;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}
std::vector<std::string> SplitLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(output))
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}
pid_t Spawn(const std::string& script)
{
    pid_t pid = fork();
    if (pid == 0)
    {
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid > 0)
    {
        kill(-pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}
}  // namespace testsupport
