// The game's global settings and user constants (the OPTN chunk).
#pragma once
#include <cstdint>

#include "core/State/State.h"

class CGameDataView;

// Every field of the record is kept, read by the runner or not, so that the
// record and its defaults stay whole. Offsets are those of the OPTN body.
struct SGameOptions
{
    bool fullScreen = false;           // 0; forced false by "-inawindow"
    bool option4 = false;              // 4
    bool newAudio = false;             // 8: SOND and AUDO go to the audio engine
    bool option12 = false;             // 12
    bool showCursor = true;            // 16
    int32_t option20 = 100;            // 20
    bool option24 = false;             // 24
    bool option28 = false;             // 28
    uint32_t windowColour = 0xFFFFFF;  // 32 (0xBBGGRR)
    bool setDisplayMode = false;       // 36
    int32_t colourDepthCode = 0;       // 40: 1 = 16 bits, 2 = 32 bits
    int32_t resolutionCode = 0;        // 44: 1 to 6
    int32_t frequencyCode = 0;         // 48: 1 to 5
    bool option52 = false;             // 52
    int32_t option56 = 0;              // 56
    bool altEnterSwitches = true;      // 60
    bool option64 = true;              // 64
    bool option68 = true;              // 68
    bool option72 = true;              // 72
    bool option76 = true;              // 76
    bool option80 = true;              // 80
    int32_t option84 = 0;              // 84
    bool freezeWhenInactive = false;   // 88
    bool option92 = true;              // 92: when true the two guarded integers become 0
    int32_t guarded92a = 0;
    int32_t guarded92b = 0;
    const char* text104 = nullptr;     // 104: a text of the container, null = none
    bool option108 = false;            // 108
    uint8_t option112 = 255;           // 112: 255 before loading, then 0 or 1
    bool option116 = true;             // 116
    bool option124 = false;            // 124
    bool abortOnAllErrors = false;     // 128
    bool uninitialisedVariables = false;  // 132
    bool option136 = false;            // 136, read from format version 5 on

    // User constants: parallel arrays of memory-manager texts (null = none).
    int32_t constantCount = 0;
    char** constantNames = nullptr;
    char** constantValues = nullptr;
    int32_t versionMajor = 0;  // "VersionMajor" and "VersionMinor" as integers
    int32_t versionMinor = 0;

    // Every default, the constants freed.
    void Reset();
};
extern TLayerState<SGameOptions> GameOptions;

// Size of the fixed part of the OPTN body; the constants follow it.
constexpr uint32_t OPTN_FIXED_SIZE = 144;

// Every default; empties the constants; the show-error-dialog flag returns
// to true unless "-noerrors" cleared it for the run.
void Option_Init();
// Reads the record in place. A body too short for what it claims fails
// with a message in the view and changes nothing.
bool Option_Load(CGameDataView& view, uint32_t body, uint32_t size);
void Option_FreeConstants();
