// Helpers shared by the tests: temporary folders and running programs.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport
{
// A fresh folder under $TMPDIR, removed with its tree when the object goes.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

// Changes the current folder for the object's lifetime.
class ScopedChdir
{
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();

private:
    std::string m_Old;
};

struct RunResult
{
    int exitStatus = -1;  // -1 when killed by a signal
    int signal = 0;
    std::string output;   // stdout and stderr together
};

// Runs a program with an argument vector (no shell) and waits for it.
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& workDir = "",
                     const std::vector<std::string>& extraEnv = {}, int timeoutSeconds = 60);

// Path of a program built in the build tree (tessary, ohmling, tools).
std::string BuiltProgram(const std::string& name);
std::string FixturePath(const std::string& name);

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
bool FileExists(const std::string& path);
// The lines of a program's output that begin with the prefix, in order.
std::vector<std::string> LinesStartingWith(const std::string& output, const std::string& prefix);
// An X display name (":N") that nothing answers on now: no server socket,
// abstract or in /tmp/.X11-unix, and no server lock. Taken from a range
// private Xvfb servers (which take the first free number) do not reach.
std::string UnansweredDisplay();
// Runs a shell script in its own process group (driver scripts of the X
// tests); Stop ends the whole group and reaps it.
pid_t Spawn(const std::string& script);
void Stop(pid_t pid);
}  // namespace testsupport

// A driver script's lines that set w to the first visible window of the
// process $pid, or print "no window", kill it and exit 3 after about 20 s. A
// window that goes while a search walks the tree ends that search with an X
// error, so the search is made again until the window shows.
#define TQ_SHELL_FIND_WINDOW                                                  \
    "w=\n"                                                                    \
    "for _ in $(seq 100); do\n"                                               \
    "  w=$(timeout 5 xdotool search --onlyvisible --pid $pid 2>/dev/null | head -1)\n" \
    "  [ -n \"$w\" ] && break\n"                                              \
    "  sleep 0.2\n"                                                           \
    "done\n"                                                                  \
    "[ -n \"$w\" ] || { echo \"no window\"; kill $pid; exit 3; }\n"
