// A program of the build started in the background, for tests that act on
// it while it runs (send a signal, look at its windows) and read its output.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"

extern char** environ;

namespace testsupport
{
// A program running in the background, its output in a file.
class CChild
{
public:
    CChild(const std::vector<std::string>& argv, const TempDir& dir, const std::vector<std::string>& extraEnv)
        : m_Out(dir / "out.txt")
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
        // The given entries win over the test's own.
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e; ++e)
        {
            std::string entry = *e;
            bool given = false;
            for (const std::string& x : extraEnv)
                given = given || entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0;
            if (!given)
                env.push_back(entry);
        }
        std::vector<std::string> args = argv;
        std::vector<char*> envp, argp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : args)
            argp.push_back(a.data());
        argp.push_back(nullptr);
        if (posix_spawn(&m_Pid, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~CChild()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_Pid; }
    std::string Output() const { return ReadFile(m_Out); }
    // Waits until the condition holds or the program has ended.
    bool WaitUntil(const std::function<bool()>& done, int seconds)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (done())
                return true;
            if (m_Pid <= 0 || waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return done();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Sends the signal; true when the program then ended within the time.
    bool SignalAndWait(int signal, int seconds)
    {
        if (m_Pid <= 0)
            return false;
        kill(m_Pid, signal);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            {
                m_Pid = -1;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    int ExitStatus() const { return WIFEXITED(m_Status) ? WEXITSTATUS(m_Status) : -1; }

private:
    std::string m_Out;
    pid_t m_Pid = -1;
    int m_Status = 0;
};

// Sets environment variables for the object's lifetime: later tests of the
// same program start their programs without this test's display or folders.
class CScopedEnv
{
public:
    CScopedEnv() = default;
    CScopedEnv(const CScopedEnv&) = delete;
    CScopedEnv& operator=(const CScopedEnv&) = delete;
    ~CScopedEnv()
    {
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it)
        {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }
    void Set(const std::string& name, const std::string& value) { Save(name), setenv(name.c_str(), value.c_str(), 1); }
    void Unset(const std::string& name) { Save(name), unsetenv(name.c_str()); }

private:
    struct SSaved
    {
        std::string name;
        bool had;
        std::string value;
    };
    void Save(const std::string& name)
    {
        const char* v = getenv(name.c_str());
        m_Saved.push_back({name, v != nullptr, v ? v : ""});
    }
    std::vector<SSaved> m_Saved;
};
}  // namespace testsupport
