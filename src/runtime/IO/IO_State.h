// The input state in its two copies; shared by the input files only.
#pragma once
#include <cstdint>
#include <cstdio>

#include "core/State/State.h"

#include "runtime/IO/IO_Main.h"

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

    // No input at all, mouse position included; only the record or playback
    // asked before start stays.
    void Reset();
};

extern TLayerState<SInputState> g_Input;

void IO_OpenInputFile();
void IO_CloseInputFile();
void IO_RecordFrame();
// True when a frame was read.
bool IO_PlaybackFrame();
