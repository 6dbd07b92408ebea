// The game's main window (the part the device needs; input comes later).
#pragma once
#include <cstdint>

struct SPlatformWindow;

bool Window_CreateMain(int32_t width, int32_t height);
// Null until the window exists.
SPlatformWindow* Window_GetPlatformWindow();
// Why the window could not be made (empty when it was).
const char* Window_CreationError();
bool Window_ProcessMessages();
void Window_PostQuit();
void Window_DestroyMain();
