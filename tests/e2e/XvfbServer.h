// A private Xvfb on the first free display number, for tests that drive
// real windows.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

inline bool Executable(const char* path)
{
    return access(path, X_OK) == 0;
}

class Xvfb
{
public:
    bool Start(std::string* why)
    {
        if (!Executable("/usr/bin/Xvfb"))
        {
            *why = "Xvfb is not installed (tools/install-deps installs it)";
            return false;
        }
        int fds[2];
        if (pipe(fds) != 0)
        {
            *why = "pipe failed";
            return false;
        }
        m_Pid = fork();
        if (m_Pid == 0)
        {
            // Gone with this process, even when it is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            std::string fd = std::to_string(fds[1]);
            // No key repeats: a key a slow test holds is one press.
            execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-ardelay", "30000",
                  "-nolisten", "tcp", "-terminate", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        // Only a bound: the server says its number as soon as it listens. A
        // starved machine can take long, and a server given up on skips
        // every test on X.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline && number.find('\n') == std::string::npos)
        {
            if (poll(&p, 1, 200) > 0)
            {
                char buf[32];
                ssize_t n = read(fds[0], buf, sizeof buf);
                if (n <= 0)
                    break;
                number.append(buf, static_cast<size_t>(n));
            }
        }
        close(fds[0]);
        if (number.find('\n') == std::string::npos)
        {
            *why = "Xvfb did not start";
            return false;
        }
        m_Display = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    ~Xvfb()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            waitpid(m_Pid, nullptr, 0);
        }
    }
    const std::string& Display() const { return m_Display; }

private:
    pid_t m_Pid = -1;
    std::string m_Display;
};

// One server for the whole test program: the toolkit keeps the first
// display it opened for the life of the process, so every suite that shows
// windows uses this one. Null (with the reason) when it cannot start.
inline Xvfb* SharedXvfb(std::string* why)
{
    static Xvfb* server = nullptr;
    static bool tried = false;
    static std::string reason;
    if (!tried)
    {
        tried = true;
        auto* x = new Xvfb();
        if (x->Start(&reason))
            server = x;
        else
            delete x;
    }
    if (!server && why)
        *why = reason;
    return server;
}
