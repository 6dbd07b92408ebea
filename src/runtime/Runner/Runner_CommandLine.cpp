/*
 * Joins the program's arguments into one text line, then reads that line back token by token into
 * the runner's flags, file names and game path. Both directions use the same separator test, so an
 * argument that would be split gets quotes. The tokenizer leaves its result in one shared buffer
 * that the next call overwrites, so the parser keeps heap copies of names.
 */
#include <cstring>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Runner/Runner_Main.h"

// The marker lets a packaging tool find the buffer in the program image.
char g_CommandLine[COMMAND_LINE_SIZE] = "zudogames_command_line_array_starts_here_No_Really!!__It DOES!!";
char g_CommandToken[COMMAND_TOKEN_SIZE];
char* g_pGamePath = nullptr;
SRunnerFlags g_Runner;
SDisplayOptions g_DisplayOptions;
bool g_ShowErrorDialog = true;
bool g_NoErrorsOnCommandLine = false;

namespace
{
// Blank, control characters and every byte of 0x80 and above.
bool IsSeparator(char c)
{
    // The signed cast makes bytes from 0x80 up negative: 0xC3 becomes -61, so it splits a token
    // outside quotes.
    return static_cast<signed char>(c) <= 32;
}

void ReplaceText(char*& slot, const char* text)
{
    MemoryManager::Free(slot);
    slot = MEM_STRDUP(text);
}

bool NeedsQuotes(const char* arg)
{
    // Unquoted, an empty argument would vanish between two blanks and the next one would take its
    // place.
    if (*arg == '\0')
        return true;
    for (const char* p = arg; *p; ++p)
        if (IsSeparator(*p))
            return true;
    return false;
}
}  // namespace

void Runner_BuildCommandLine(int argc, char** argv, char* out, size_t outSize)
{
    size_t n = 0;
    auto put = [&](char c) {
        // One byte stays free for the terminator: with outSize 8, at most 7 characters are stored
        // and the rest are dropped.
        if (n + 1 < outSize)
            out[n++] = c;
    };
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0)
            put(' ');
        bool quote = NeedsQuotes(argv[i]);
        if (quote)
            put('"');
        for (const char* p = argv[i]; *p; ++p)
            if (*p != '"')  // a quote cannot be carried inside a token
                put(*p);
        if (quote)
            put('"');
    }
    out[n] = '\0';
}

const char* GetNextCommandLineToken(const char* position, const char* /*text*/)
{
    g_CommandToken[0] = '\0';
    if (position == nullptr || *position == '\0')
        return position;
    while (*position != '\0' && IsSeparator(*position))
        ++position;
    size_t n = 0;
    bool inQuotes = false;
    while (*position != '\0')
    {
        char c = *position;
        if (c == '"')
        {
            // Quotes may open and close inside a token and are not stored: a"b c"d gives ab cd.
            inQuotes = !inQuotes;
            ++position;
            continue;
        }
        if (!inQuotes && IsSeparator(c))
            break;
        // Characters past 4,095 are dropped but still stepped over, so the next call does not
        // start inside this token.
        if (n < COMMAND_TOKEN_SIZE - 1)
            g_CommandToken[n++] = c;
        ++position;
    }
    g_CommandToken[n] = '\0';
    return position;
}

void Runner_ResetCommandLineState()
{
    // The texts are freed before the struct is reset below, which would lose the pointers to them.
    MemoryManager::Free(g_pGamePath);
    MemoryManager::Free(g_Runner.inputFileName);
    MemoryManager::Free(g_Runner.outputLogName);
    MemoryManager::Free(g_Runner.debugLogName);
    g_pGamePath = nullptr;
    g_Runner = SRunnerFlags{};
    g_ShowErrorDialog = true;
    g_NoErrorsOnCommandLine = false;
    Console_SetLogFile(true, nullptr);
    Console_SetLogFile(false, nullptr);
}

void ParseCommandLine(const char* text)
{
    // Flags not reset here, such as trace and steam, keep what an earlier parse set until
    // Runner_ResetCommandLineState.
    g_Runner.debugMode = false;
    g_Runner.extensionCallsDisabled = false;
    g_Runner.recordInput = false;
    g_Runner.playbackInput = false;
    g_Runner.noAudio = false;
    g_Runner.inAWindow = false;
    g_Runner.debugOverlayFlags = 0;
    g_Runner.executeThroughVM = true;

    const char* pos = text;
    // An option with an argument takes the next token, whatever it is.
    auto argument = [&pos, text]() -> const char* {
        // Moves the loop's own position and overwrites the buffer t points to, so a branch must
        // not compare t afterwards. At the end of the line the result is an empty text.
        pos = GetNextCommandLineToken(pos, text);
        return g_CommandToken;
    };
    while (pos != nullptr && *pos != '\0')
    {
        pos = GetNextCommandLineToken(pos, text);
        const char* t = g_CommandToken;
        if (std::strcmp(t, "-debug") == 0)
        {
            // Order counts: "-debug -game x" turns debug mode on, "-game x -debug" does not, as
            // the path is set by then.
            if (g_pGamePath == nullptr)
            {
                g_Runner.debugMode = true;
                g_Runner.debugOverlayFlags = 2;
            }
        }
        else if (std::strcmp(t, "-trace") == 0)
            g_Runner.trace = true;
        else if (std::strcmp(t, "-ext") == 0)
            g_Runner.extensionCallsDisabled = true;
        else if (std::strcmp(t, "-noerrors") == 0)
        {
            g_ShowErrorDialog = false;
            g_NoErrorsOnCommandLine = true;
        }
        else if (std::strcmp(t, "-oldexec") == 0)
            g_Runner.executeThroughVM = false;
        else if (std::strcmp(t, "-noaudio") == 0)
            g_Runner.noAudio = true;
        else if (std::strcmp(t, "-inawindow") == 0)
            g_Runner.inAWindow = true;
        else if (std::strcmp(t, "-game") == 0)
        {
            // Read even when a path is already set, or the file name would be parsed as an option;
            // the first path wins.
            const char* file = argument();
            if (g_pGamePath == nullptr)
                g_pGamePath = MEM_STRDUP(file);
        }
        else if (std::strcmp(t, "-record") == 0)
        {
            g_Runner.recordInput = true;
            ReplaceText(g_Runner.inputFileName, argument());
        }
        else if (std::strcmp(t, "-steam") == 0)
            g_Runner.steam = true;
        else if (std::strcmp(t, "-software") == 0)
            g_Runner.softwareVertexProcessing = true;
        else if (std::strcmp(t, "-intel") == 0)
        {
            g_Runner.intelManualClears = true;
            g_Runner.intelVertexBufferWorkaround = true;
        }
        else if (std::strcmp(t, "-vanillaGFX") == 0)
            g_Runner.skipAdapterDetection = true;
        else if (std::strcmp(t, "-playback") == 0)
        {
            g_Runner.playbackInput = true;
            // With both "-record" and "-playback" given, both flags stay set and the later name
            // replaces the earlier.
            ReplaceText(g_Runner.inputFileName, argument());
        }
        else if (std::strcmp(t, "-output") == 0)
        {
            g_Runner.outputLog = true;
            ReplaceText(g_Runner.outputLogName, argument());
            Console_SetLogFile(false, g_Runner.outputLogName);
        }
        else if (std::strcmp(t, "-debugoutput") == 0)
        {
            g_Runner.debugLog = true;
            ReplaceText(g_Runner.debugLogName, argument());
            Console_SetLogFile(true, g_Runner.debugLogName);
        }
    }
}
