// Arbitrary text as MCI commands, a line at a time: every answer fits its
// buffer and ends with a terminator, every error has a text, and no file
// outside the sandbox is ever opened.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/File/LoadSave.h"
#include "platform/mci/Mci.h"

namespace
{
// Empty until the first input sets it; ends in a slash so folder names append directly.
std::string g_Root;

// The prefixes keep their final slash, so a sibling such as "programs/" does not match. The prefix
// test is purely textual, hence the second condition: "program/../outside.mp3" starts correctly
// but contains "/../" and aborts.
void CheckOpened(const char* path)
{
    std::string p = path;
    for (const std::string& place : {g_Root + "program/", g_Root + "save/"})
        if (p.compare(0, place.size(), place) == 0 && p.find("/../") == std::string::npos)
            return;
    std::fprintf(stderr, "opened outside the sandbox: %s\n", path);
    std::abort();
}

void Send(const std::string& command, size_t answerSize)
{
    // Twice the largest size passed in, 40, so the '#' bytes past answerSize show any write beyond
    // it.
    char answer[80];
    std::memset(answer, '#', sizeof answer);
    int32_t code = Mci().SendString(command.c_str(), answerSize ? answer : nullptr, static_cast<int32_t>(answerSize));
    if (answerSize > 0 && std::memchr(answer, '\0', answerSize) == nullptr)
        std::abort();
    for (size_t i = answerSize; i < sizeof answer; ++i)
        if (answer[i] != '#')
            std::abort();
    char text[32];
    if (code != MCI::OK && !Mci().GetErrorString(code, text, sizeof text))
        std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (g_Root.empty())
    {
        char pattern[] = "/tmp/fuzz_mciXXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        g_Root = std::string(pattern) + "/";
        for (const char* folder : {"program", "save"})
            mkdir((g_Root + folder).c_str(), 0700);
        // outside.mp3 sits beside the two folders, giving a path that climbs out a real file to
        // reach.
        for (const char* file : {"program/a.mp3", "save/b.mp3", "outside.mp3"})
            if (FILE* f = std::fopen((g_Root + file).c_str(), "wb"))
            {
                std::fputs("ID3 not really music", f);
                std::fclose(f);
            }
        LoadSave_SetWorkingDirectory((g_Root + "program").c_str());
        LoadSave_SetProgramDirectory((g_Root + "program").c_str());
        LoadSave_SetSaveDirectory((g_Root + "save").c_str());
        Mci_SetOpenObserver(CheckOpened);
    }
    // Gives 0 to 40, where 0 means a null buffer; 'p' (112) gives 30. The byte also stays in the
    // text as part of the first command.
    size_t answerSize = size > 0 ? data[0] % 41 : 16;
    std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <=, empty text still sends one empty command; the last line sets start to size + 1,
    // which ends the loop.
    for (int lines = 0; start <= text.size() && lines < 64; ++lines)
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Going through c_str() cuts the command at its first NUL.
        Send(line.c_str(), answerSize);
        start = end + 1;
    }
    Mci_CloseAll();
    return 0;
}
