// A stand-in for the MCI interpreter that records every command and answers
// from a script: tests set answers per command and may give the CD device a
// disc.
#pragma once
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/mci/Mci.h"

namespace testsupport
{
class RecordingMci : public IMci
{
public:
    RecordingMci() { m_Previous = Mci_Install(this); }
    ~RecordingMci() override { Mci_Install(m_Previous); }
    RecordingMci(const RecordingMci&) = delete;
    RecordingMci& operator=(const RecordingMci&) = delete;

    // A disc of the given tracks, stopped, at the given tmsf position.
    void Disc(int tracks, const std::string& mode = "stopped", const std::string& tmsf = "01:00:00:00")
    {
        answers["status cdaudio media present"] = "true";
        answers["status cdaudio number of tracks"] = std::to_string(tracks);
        answers["status cdaudio mode"] = mode;
        answers["status cdaudio position"] = tmsf;
    }

    int32_t SendString(const char* command, char* answer, int32_t answerSize) override
    {
        commands.emplace_back(command ? command : "(null)");
        offered.push_back(answerSize);
        std::string text;
        if (auto it = answers.find(commands.back()); it != answers.end())
            text = it->second;
        if (answer && answerSize > 0)
        {
            size_t n = std::min(text.size(), static_cast<size_t>(answerSize - 1));
            std::memcpy(answer, text.data(), n);
            answer[n] = '\0';
        }
        auto failure = failures.find(commands.back());
        return failure == failures.end() ? 0 : failure->second;
    }
    bool GetErrorString(int32_t code, char* text, int32_t size) override
    {
        std::snprintf(text, static_cast<size_t>(size), "scripted error %d", code);
        return true;
    }

    std::vector<std::string> commands;
    std::vector<int32_t> offered;  // the answer size of each command
    std::map<std::string, std::string> answers;
    std::map<std::string, int32_t> failures;

private:
    IMci* m_Previous = nullptr;
};
}  // namespace testsupport
