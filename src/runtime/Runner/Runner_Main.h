// Program entry, command line, start-up order and shutdown order.
#pragma once
#include <cstddef>
#include <cstdint>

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
    bool executeThroughVM = true;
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

// The whole life of the process: builds the command line from argv the way
// the original entry received it, runs the game, returns the exit status.
int Runner_Main(int argc, char** argv);

// Joins argv into one command line; arguments holding separators or bytes
// of 0x80 and above are quoted so that the tokenizer gives them back whole.
void Runner_BuildCommandLine(int argc, char** argv, char* out, size_t outSize);

const char* GetNextCommandLineToken(const char* position, const char* text = nullptr);
void ParseCommandLine(const char* text);
void Runner_ResetCommandLineState();  // forget flags and game path (tests)

bool MoveAtPathFile(const char* fileName);
void MoveAtPathFiles();

bool Runner_Init();
void Runner_Startup();
bool Runner_InitGraphics();
extern bool g_RunnerGraphicsFailed;  // the game never started: no window or device
bool LoadAndStartGame();
void Runner_LateShutdown();
void Runner_Shutdown();
void ProcessMessages();
void PostQuitToMainWindow();

// Cached once per run; each ends with a '/'.
const char* GetProgramDirectory();
const char* GetSaveDirectory();
const char* GetExecutablePath();
