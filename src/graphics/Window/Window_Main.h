// The game's main window: creation, caption, position and size requests,
// window colour and the mouse position in it.
#pragma once
#include <cstdint>

struct SPlatformWindow;

// Header flag bits the window reads.
constexpr uint32_t WINDOW_FLAG_BORDERLESS = 0x01;
constexpr uint32_t WINDOW_FLAG_SHOW_CURSOR = 0x20;
constexpr uint32_t WINDOW_FLAG_RESIZABLE = 0x40;

// Made once, at the header's size cut to the desktop, centred. The caption
// is kept for message boxes even when the window can't be made.
bool Window_CreateMain(int32_t width, int32_t height, const char* caption, uint32_t headerFlags);
// The caption; null before one was set.
const char* Window_GetCaption();
// A null or empty text gives "".
void Window_SetCaption(const char* caption);
// Null until the window exists.
SPlatformWindow* Window_GetPlatformWindow();
// Why the window could not be made (empty when it was).
const char* Window_CreationError();
void Window_PostQuit();
// A quit (closed window, Ctrl+C, TERM) waits for the next pump: long loads
// look at it to stop early.
bool Window_QuitPending();
void Window_DestroyMain();
void Window_Shutdown();

// Full screen and size are requests the next frame applies by resetting
// the device.
void Window_SetFullscreen(bool fullscreen);
bool Window_GetFullscreen();
void Window_SetSize(int32_t width, int32_t height);
void Window_SetRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
// The outer top-left corner, frame included.
void Window_SetPosition(int32_t x, int32_t y);
int32_t Window_GetX();
int32_t Window_GetY();
// The client area.
int32_t Window_GetWidth();
int32_t Window_GetHeight();
// 0xBBGGRR; the letterbox bars are cleared with it.
void Window_SetColour(uint32_t colour);
uint32_t Window_GetColour();
// Puts the mouse at a client position, only while the window has the focus.
void Window_MouseSet(int32_t x, int32_t y);

// window_get_visible: a flag the main window keeps.
bool Window_GetVisible();
