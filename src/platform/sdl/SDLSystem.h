// The text clipboard, the native window id and the scheduling priority of
// the calling thread.
#pragma once
#include <cstdint>
#include <string>

struct SPlatformWindow;

// UTF-8 texts. An empty text placed here still counts as text.
bool PlatformClipboard_HasText();
std::string PlatformClipboard_GetText();
void PlatformClipboard_SetText(const char* text);

// The X11 window id, 0 under any other window system or without a window.
uint64_t PlatformWindow_NativeId(SPlatformWindow* window);

// Nice value of the calling thread (0 normal, up to 19 idle); false when
// the system refused it.
bool PlatformThread_SetNice(int32_t nice);
