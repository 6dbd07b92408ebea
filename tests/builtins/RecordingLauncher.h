// A stand-in xdg-open, first on PATH while it lives, that writes down the
// number of arguments and the first one it was given, one line a call.
#pragma once
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "TestSupport.h"

namespace builtinstest
{
class RecordingLauncher
{
public:
    explicit RecordingLauncher(const std::string& folder) : m_Log(folder + "/opened.txt")
    {
        std::string bin = folder + "/bin";
        std::filesystem::create_directories(bin);
        testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + m_Log + "'\n");
        chmod((bin + "/xdg-open").c_str(), 0755);
        m_OldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin + ":" + m_OldPath).c_str(), 1);
    }
    ~RecordingLauncher() { setenv("PATH", m_OldPath.c_str(), 1); }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    // The lines written so far, once there are n of them or 10 s have passed
    // (the launches run in processes of their own).
    std::string WaitForLines(size_t n) const
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string seen;
        while (std::chrono::steady_clock::now() < end)
        {
            seen = testsupport::FileExists(m_Log) ? testsupport::ReadFile(m_Log) : "";
            if (static_cast<size_t>(std::count(seen.begin(), seen.end(), '\n')) >= n)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return seen;
    }

private:
    std::string m_Log;
    std::string m_OldPath;
};
}  // namespace builtinstest
