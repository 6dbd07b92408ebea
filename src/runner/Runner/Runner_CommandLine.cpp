/*
 * Turns the program's arguments into one line of text, and such a text into the run's settings.
 * Runner_BuildCommandLine joins and quotes the arguments so that GetNextCommandLineToken can split
 * them again; ParseCommandLine goes through the tokens and sets flags, file names and log files.
 * The tokenizer and the parser share one token buffer, so a token lasts only until the next is
 * read. The first error stops the parsing and can be read through Runner_CommandLineError until
 * the next parse or reset.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "debugger/Debug/Debug_NetworkInterface.h"
#include "runtime/Physics/Physics.h"
#include "runner/Runner/Runner_CommandLine.h"
#include "script/Exec/Code_Execute.h"

// The marker lets a packaging tool find the buffer in the program image.
char g_CommandLine[COMMAND_LINE_SIZE] = "zudogames_command_line_array_starts_here_No_Really!!__It DOES!!";

namespace
{
// What the options set below the runner: the engine and the log files.
void ForgetOptionEffects()
{
    Code_SetExecuteThroughVM(true);
    Console_SetLogFile(true, nullptr);
    Console_SetLogFile(false, nullptr);
}

// The last token and what the last tokenizing and parsing found wrong. The
// command line stays a plain array (it is found in the program image by its
// marker); a new run starts with it empty and the options undone.
struct SCommandLineState
{
    char token[COMMAND_TOKEN_SIZE] = "";
    bool tokenCut = false;  // the last token was longer than the token buffer
    std::string error;      // empty when the command line can be used

    // Unlike Runner_ResetCommandLineState, this also empties the command line text, and it leaves
    // g_RunFlags alone.
    void Reset()
    {
        *this = SCommandLineState{};
        g_CommandLine[0] = '\0';
        ForgetOptionEffects();
    }
};
TLayerState<SCommandLineState> g_CommandLineState(EStateLayer::Runner, "command line");

// Blank, control characters and every byte of 0x80 and above.
bool IsSeparator(char c)
{
    // The signed cast makes bytes of 0x80 and above negative: 0xC3 becomes -61, which is below 32.
    // A name with such bytes needs quotes to stay whole.
    return static_cast<signed char>(c) <= 32;
}

// slot must hold memory of MemoryManager, and text must not point into it, since the old text is
// freed before the new one is copied.
void ReplaceText(char*& slot, const char* text)
{
    MemoryManager::Free(slot);
    slot = MEM_STRDUP(text);
}

// A long name is shown by its start and its end.
std::string Shown(const char* text)
{
    std::string s = text;
    if (s.size() > 100)
        s = s.substr(0, 48) + "..." + s.substr(s.size() - 48);
    return "\"" + s + "\"";
}

// ParseCommandLine tests these names in its own chain. A new option belongs in both places, or a
// file option before it would take it as a file name.
const char* const kOptions[] = {"-debug", "-trace",  "-ext",    "-noerrors",  "-oldexec",  "-noaudio",
                                "-inawindow", "-game", "-record", "-steam", "-software", "-intel",
                                "-vanillaGFX", "-playback", "-output", "-debugoutput", "-debuggerall"};

bool IsOption(const char* token)
{
    for (const char* option : kOptions)
        if (std::strcmp(token, option) == 0)
            return true;
    return false;
}

bool NeedsQuotes(const char* arg)
{
    // Without quotes an empty argument would vanish, and the token after it would move into its
    // place.
    if (*arg == '\0')
        return true;
    for (const char* p = arg; *p; ++p)
        if (IsSeparator(*p))
            return true;
    return false;
}
}  // namespace

bool Runner_BuildCommandLine(int argc, char** argv, char* out, size_t outSize, std::string* error)
{
    size_t n = 0;
    bool fits = true;
    auto put = [&](char c) {
        // One place stays free for the final zero: an outSize of 8192 takes 8191 characters.
        if (n + 1 < outSize)
            out[n++] = c;
        else
            fits = false;
    };
    auto fail = [&](const std::string& why) {
        if (error != nullptr && error->empty())
            *error = why;
        return false;
    };
    bool ok = true;
    for (int i = 0; i < argc; ++i)
    {
        if (i > 0)
            put(' ');
        // A quote cannot be carried inside a token: the name would lose it
        // and could name another file.
        if (i > 0 && std::strchr(argv[i], '"') != nullptr)
            ok = fail("the argument " + Shown(argv[i]) + " holds a double quote, which the command line cannot carry");
        // The program name at index 0 may hold a double quote without an error; the copy loop
        // drops it. The arguments game, -game and my file become: game -game "my file".
        bool quote = NeedsQuotes(argv[i]);
        if (quote)
            put('"');
        for (const char* p = argv[i]; *p; ++p)
            if (*p != '"')
                put(*p);
        if (quote)
            put('"');
        if (!fits)
            return fail("the command line is longer than " + std::to_string(outSize - 1) + " characters; it is cut inside the argument " +
                        Shown(argv[i]));
    }
    out[n] = '\0';
    return ok;
}

// Reads one token into the shared buffer and returns the position just after it; calling again
// with that position gives the next token. The token is empty when only separators were left, and
// also for a bare pair of quotes.
const char* GetNextCommandLineToken(const char* position, const char* /*text*/)
{
    g_CommandLineState.token[0] = '\0';
    g_CommandLineState.tokenCut = false;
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
            // A quote switches the state and is not copied, so it may stand inside a token: a"b
            // c"d gives ab cd. Without a closing quote the token runs to the end of the text.
            inQuotes = !inQuotes;
            ++position;
            continue;
        }
        if (!inQuotes && IsSeparator(c))
            break;
        // Characters past 4095 are dropped but still read, so the next token does not begin in the
        // middle of this one.
        if (n < COMMAND_TOKEN_SIZE - 1)
            g_CommandLineState.token[n++] = c;
        else
            g_CommandLineState.tokenCut = true;
        ++position;
    }
    g_CommandLineState.token[n] = '\0';
    return position;
}

const char* Runner_CommandToken()
{
    return g_CommandLineState.token;
}

void Runner_ResetCommandLineState()
{
    g_RunFlags.Reset();
    static_cast<SCommandLineState&>(g_CommandLineState) = SCommandLineState{};
    ForgetOptionEffects();
}

const char* Runner_CommandLineError()
{
    return g_CommandLineState.error.empty() ? nullptr : g_CommandLineState.error.c_str();
}

void ParseCommandLine(const char* text)
{
    // Cleared first because the loop below runs only while there is no error; one left from an
    // earlier parse would stop it at once.
    g_CommandLineState.error.clear();
    g_Runner.debugMode = false;
    g_Runner.extensionCallsDisabled = false;
    g_Runner.recordInput = false;
    g_Runner.playbackInput = false;
    g_Runner.noAudio = false;
    g_Runner.inAWindow = false;
    g_Runner.debugOverlayFlags = 0;
    Physics_ResetAssertHandler();
    Code_SetExecuteThroughVM(true);
    // A debugger peer can pause the game and run expressions: loopback only
    // unless asked.
    const uint8_t loopback[4] = {127, 0, 0, 1};
    std::memcpy(g_Debug.bindAddress, loopback, 4);

    const char* pos = text;
    // An option with a file takes the next token. A name that was cut, is
    // missing or is another option would silently name another file: that
    // is an error, and parsing stops at it.
    auto argument = [&pos, text](const char* option) -> const char* {
        // This overwrites the buffer that t in the loop below points to, which is why the option's
        // name is passed in separately for the messages.
        pos = GetNextCommandLineToken(pos, text);
        std::string& error = g_CommandLineState.error;
        if (g_CommandLineState.tokenCut)
            error = std::string(option) + ": the file name " + Shown(g_CommandLineState.token) + " is longer than " +
                    std::to_string(COMMAND_TOKEN_SIZE - 1) + " characters";
        else if (g_CommandLineState.token[0] == '\0')
            error = std::string(option) + " needs a file name after it";
        else if (IsOption(g_CommandLineState.token))
            error = std::string(option) + " needs a file name, but is followed by the option " + g_CommandLineState.token +
                    " (write ./" + g_CommandLineState.token + " for a file of that name)";
        return error.empty() ? g_CommandLineState.token : nullptr;
    };
    while (pos != nullptr && *pos != '\0' && g_CommandLineState.error.empty())
    {
        // A token that matches no option is passed over, which covers the program name at the
        // front and the empty token that trailing blanks give.
        pos = GetNextCommandLineToken(pos, text);
        const char* t = g_CommandLineState.token;
        if (std::strcmp(t, "-debug") == 0)
        {
            // Takes effect only while no game path is set, so the order counts: -debug works
            // before -game, not after it.
            if (g_pGamePath == nullptr)
            {
                g_Runner.debugMode = true;
                g_Runner.debugOverlayFlags = 2;
                Physics_InstallAssertHandler();
            }
        }
        else if (std::strcmp(t, "-trace") == 0)
            g_Runner.trace = true;
        else if (std::strcmp(t, "-debuggerall") == 0)
            std::memset(g_Debug.bindAddress, 0, 4);
        else if (std::strcmp(t, "-ext") == 0)
            g_Runner.extensionCallsDisabled = true;
        else if (std::strcmp(t, "-noerrors") == 0)
        {
            g_ShowErrorDialog = false;
            g_NoErrorsOnCommandLine = true;
        }
        else if (std::strcmp(t, "-oldexec") == 0)
            Code_SetExecuteThroughVM(false);
        else if (std::strcmp(t, "-noaudio") == 0)
            g_Runner.noAudio = true;
        else if (std::strcmp(t, "-inawindow") == 0)
            g_Runner.inAWindow = true;
        else if (std::strcmp(t, "-game") == 0)
        {
            // The name is read even when a path is already set, so that it is not taken for an
            // option itself; the first path stays.
            const char* file = argument("-game");
            if (file != nullptr && g_pGamePath == nullptr)
                g_pGamePath = MEM_STRDUP(file);
        }
        else if (std::strcmp(t, "-record") == 0)
        {
            if (const char* file = argument("-record"))
            {
                // Set only once a usable name was read. -playback stores into the same
                // inputFileName, so with both options the later name stands.
                g_Runner.recordInput = true;
                ReplaceText(g_Runner.inputFileName, file);
            }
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
            if (const char* file = argument("-playback"))
            {
                g_Runner.playbackInput = true;
                ReplaceText(g_Runner.inputFileName, file);
            }
        }
        else if (std::strcmp(t, "-output") == 0)
        {
            if (const char* file = argument("-output"))
            {
                g_Runner.outputLog = true;
                ReplaceText(g_Runner.outputLogName, file);
                Console_SetLogFile(false, g_Runner.outputLogName);
            }
        }
        else if (std::strcmp(t, "-debugoutput") == 0)
        {
            if (const char* file = argument("-debugoutput"))
            {
                g_Runner.debugLog = true;
                ReplaceText(g_Runner.debugLogName, file);
                // The first parameter picks the log: true here, false for -output.
                Console_SetLogFile(true, g_Runner.debugLogName);
            }
        }
    }
}
