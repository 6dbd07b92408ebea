// The run's flags and options, set by the command-line parser and the
// options reader and read by the world; they hold no behaviour of their own.
#pragma once
#include <cstdint>

#include "core/State/State.h"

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

// Display-mode request of the game options (set by the options reader).
struct SDisplayOptions
{
    bool setResolution = false;
    int colourDepthCode = 0;
    int resolutionCode = 0;
    int frequencyCode = 0;
};

// What the command line and the options of a run set; a new run starts
// from the defaults, its texts freed.
struct SRunFlagsState
{
    char* gamePath = nullptr;  // heap text (memory manager) naming the game-data file
    SRunnerFlags runner;
    SDisplayOptions display;
    // The show-error-dialog flag; "-noerrors" clears it for the whole run.
    bool showErrorDialog = true;
    bool noErrorsOnCommandLine = false;

    void Reset();
};
extern TLayerState<SRunFlagsState> g_RunFlags;

// The flags by the names the engine reads them through.
extern char*& g_pGamePath;
extern SRunnerFlags& g_Runner;
extern SDisplayOptions& g_DisplayOptions;
extern bool& g_ShowErrorDialog;
extern bool& g_NoErrorsOnCommandLine;
