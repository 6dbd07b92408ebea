// The game's main window (the part the device needs; input comes later).
#pragma once
#include <cstdint>

struct SPlatformWindow;

// The caption is kept for message boxes even when the window can't be made.
bool Window_CreateMain(int32_t width, int32_t height, const char* caption, bool resizable);
// The caption given at creation; null before.
const char* Window_GetCaption();
// Null until the window exists.
SPlatformWindow* Window_GetPlatformWindow();
// Why the window could not be made (empty when it was).
const char* Window_CreationError();
bool Window_ProcessMessages();
void Window_PostQuit();
// A quit (closed window, Ctrl+C, TERM) waits for the next pump: long loads
// look at it to stop early.
bool Window_QuitPending();
void Window_DestroyMain();
