// The input state in its two copies; shared by the input files only.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/State/State.h"

#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_VirtualKeys.h"

struct SInputCopy
{
    uint8_t keyDown[IO_KEY_COUNT] = {};
    uint8_t keyPressed[IO_KEY_COUNT] = {};
    uint8_t keyReleased[IO_KEY_COUNT] = {};
    int32_t currentKey = 0;
    int32_t lastKey = 0;
    uint16_t lastChar = 0;
    uint16_t string[IO_STRING_SLOTS] = {};
    int32_t stringCount = 0;  // pending copy only
    int32_t mouseButton[IO_MOUSE_DEVICES] = {};
    int32_t mouseLastButton[IO_MOUSE_DEVICES] = {};
    uint8_t buttonDown[IO_MOUSE_DEVICES][3] = {};
    uint8_t buttonPressed[IO_MOUSE_DEVICES][3] = {};
    uint8_t buttonReleased[IO_MOUSE_DEVICES][3] = {};
    uint8_t wheelUp[IO_MOUSE_DEVICES] = {};
    uint8_t wheelDown[IO_MOUSE_DEVICES] = {};
    int32_t mouseX = 0, mouseY = 0;
    // Pending copy only: where the first press since the last step was
    // made; that step sees the mouse there, wherever it went on to.
    bool pressHeld = false;
    int32_t pressX = 0, pressY = 0;
};

// The on-screen keys and the touches on them.
struct SVirtualKeyState
{
    SVirtualKey keys[IO_VIRTUAL_KEYS] = {};
    STouch touches[IO_TOUCHES] = {};
    uint8_t touchedBefore[IO_VIRTUAL_KEYS] = {};  // the set of the previous step
    std::string texture;
    bool hasTexture = false;

    // None in use; each key keeps its own index.
    void Reset()
    {
        *this = SVirtualKeyState{};
        for (int32_t i = 0; i < IO_VIRTUAL_KEYS; ++i)
            keys[i].index = static_cast<int16_t>(i);
    }
};

struct SInputState
{
    SInputCopy live;
    SInputCopy pending;
    int32_t cursorX = 0, cursorY = 0;  // screen position, live only
    int32_t keyMap[IO_KEY_COUNT] = {};
    bool firstStep = true;
    // Record or playback.
    char* fileName = nullptr;
    bool recordAsked = false, playbackAsked = false;
    std::FILE* file = nullptr;
    bool recording = false, playing = false;
    char keyboardUtf8[IO_STRING_SLOTS * 3 + 1] = {};  // keyboard_string as last read
    SVirtualKeyState virtualKeys;

    // No input at all, mouse position included; only the record or playback
    // asked before start stays. IO_Reset.
    void ResetInput();
    // A new run: no input and no virtual keys.
    void Reset()
    {
        ResetInput();
        virtualKeys.Reset();
    }
};

extern TLayerState<SInputState> g_Input;

void IO_OpenInputFile();
void IO_CloseInputFile();
void IO_RecordFrame();
// True when a frame was read.
bool IO_PlaybackFrame();
