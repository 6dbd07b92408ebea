// The command line: its text, the runner's flags and options it sets, and
// the tokenizer and parser.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t COMMAND_LINE_SIZE = 8192;
constexpr size_t COMMAND_TOKEN_SIZE = 4096;

extern char g_CommandLine[COMMAND_LINE_SIZE];
extern char g_CommandToken[COMMAND_TOKEN_SIZE];

// Heap text (memory manager) naming the game-data file; null until set.
extern char* g_pGamePath;

// Runner flags set by ParseCommandLine.
struct SRunnerFlags
{
    bool debugMode = false;
    uint32_t debugOverlayFlags = 0;
    bool trace = false;
    bool extensionCallsDisabled = false;
    bool noAudio = false;
    bool inAWindow = false;
    bool recordInput = false;
    bool playbackInput = false;
    char* inputFileName = nullptr;  // shared by record and playback
    bool steam = false;
    bool softwareVertexProcessing = false;
    bool intelManualClears = false;
    bool intelVertexBufferWorkaround = false;
    bool skipAdapterDetection = false;
    bool outputLog = false;
    char* outputLogName = nullptr;
    bool debugLog = false;
    char* debugLogName = nullptr;
};
extern SRunnerFlags g_Runner;

// The show-error-dialog flag; "-noerrors" clears it for the whole run.
extern bool g_ShowErrorDialog;
extern bool g_NoErrorsOnCommandLine;

// Display-mode request of the game options (set by the options reader).
struct SDisplayOptions
{
    bool setResolution = false;
    int colourDepthCode = 0;
    int resolutionCode = 0;
    int frequencyCode = 0;
};
extern SDisplayOptions g_DisplayOptions;

// Joins argv into one command line; arguments holding separators or bytes
// of 0x80 and above are quoted so that the tokenizer gives them back whole.
// False (with the reason in *error) when an argument cannot be carried as
// written: it holds a double quote, or the line would be cut inside it.
bool Runner_BuildCommandLine(int argc, char** argv, char* out, size_t outSize, std::string* error = nullptr);

const char* GetNextCommandLineToken(const char* position, const char* text = nullptr);
void ParseCommandLine(const char* text);
// Why the parsed command line cannot be used (a file option whose name was
// cut, is missing or is another option); null when it can.
const char* Runner_CommandLineError();
void Runner_ResetCommandLineState();  // forget flags, game path and the error
