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
// A program's output cut into its lines, in order.
std::vector<std::string> SplitLines(const std::string& output);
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

// A driver script's waits on a game that records each step's input in the
// file $rec (-record, a frame of 2939 bytes a step): `steps N` waits until N
// more steps ran; `after FIELD VALUE command...` runs the command and waits
// until a step from then on saw the field so, and the step after it ran.
// They wait on what the game did, never for a fixed time, so a loaded
// machine only makes them slower; after 2,000 looks (a minute or more) they
// call the script's own fail with a message.
namespace testsupport
{
inline const char kShellStepWaits[] = R"SH(ran() { s=$(stat -c %s "$rec" 2>/dev/null) || s=0; echo $((s / 2939)); }
# Waits until $1 more steps have run.
steps() {
  want=$(($(ran) + $1)); n=0
  while [ $(ran) -lt $want ]; do
    n=$((n + 1)); [ $n -lt 2000 ] || fail "the game ran no step for a minute"
    sleep 0.03
  done
}
# What a step saw, as offset o, od type t and bytes b of its frame: held
# (the left button down), enter and akey (Return, A down) and at (the
# mouse's window point, "x y") last until the next change; pressed (the left
# button went down) and wheel (a turn down) hold for the one step that saw them.
field() {
  case $1 in
    held) o=2868 t=u1 b=1;;
    enter) o=2073 t=u1 b=1;;
    akey) o=2125 t=u1 b=1;;
    at) o=2931 t=d4 b=8;;
    pressed) o=2898 t=u1 b=1;;
    wheel) o=2918 t=u1 b=1;;
  esac
}
# The value of field $1 in the last step run, when that step is $2 or later.
last() {
  field $1; r=$(ran)
  [ $r -gt $2 ] && echo $(od -An -t$t -j $(((r - 1) * 2939 + o)) -N$b "$rec")
}
# Whether a step from $2 on saw the byte of field $1 as $3.
since() {
  field $1; r=$(ran)
  [ $r -gt $2 ] && tail -c +$(($2 * 2939 + 1)) "$rec" | head -c $(((r - $2) * 2939)) |
    od -An -v -tu1 -w2939 | awk -v c=$((o + 1)) -v v=$3 '$c == v { found = 1 } END { exit !found }'
}
# Runs the command after the first two words, then waits until a step from
# then on saw field $1 as $2, and the step after it ran.
after() {
  f=$1; v=$2; shift 2
  i=$(ran); "$@"; n=0
  while :; do
    case $f in
      pressed|wheel) since $f $i $v && break;;
      *) [ "$(last $f $i)" = "$v" ] && break;;
    esac
    n=$((n + 1)); [ $n -lt 2000 ] || fail "no step saw $f $v after: $*"
    sleep 0.03
  done
  steps 1
}
)SH";
}  // namespace testsupport
