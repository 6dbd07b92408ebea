// The game's one SDL window and its OpenGL context. No SDL header leaks out:
// callers hold an opaque SPlatformWindow.
#pragma once
#include <cstdint>

struct SPlatformWindow;

struct SPlatformDisplayMode
{
    int32_t width = 0, height = 0, bitsPerPixel = 0, refresh = 0;
};

// Starts SDL's video layer. False (with a reason in *why) when there is no
// display to open a window on; running headless without asking for the
// offscreen driver counts as having none.
bool PlatformVideo_Init(const char** why);
void PlatformVideo_Quit();

// Display queries; they start the video layer themselves. False when a
// value can't be read.
int32_t PlatformDisplay_Count();
const char* PlatformDisplay_Name(int32_t index);
bool PlatformDisplay_Current(int32_t index, SPlatformDisplayMode* mode, int32_t* x, int32_t* y);
int32_t PlatformDisplay_ModeCount(int32_t index);
bool PlatformDisplay_Mode(int32_t index, int32_t mode, SPlatformDisplayMode* out);

struct SPlatformWindowStyle
{
    bool resizable = false;
    bool borderless = false;
};

// Creates the hidden window, centred, with a GL 3.3 core context made current.
SPlatformWindow* PlatformWindow_Create(int32_t width, int32_t height, const char* caption,
                                       const SPlatformWindowStyle& style, const char** why);
void PlatformWindow_Destroy(SPlatformWindow* window);
void PlatformWindow_Show(SPlatformWindow* window);
bool PlatformWindow_IsShown(SPlatformWindow* window);
void PlatformWindow_SetCaption(SPlatformWindow* window, const char* caption);
void PlatformWindow_GetClientSize(SPlatformWindow* window, int32_t* w, int32_t* h);
void PlatformWindow_GetDrawableSize(SPlatformWindow* window, int32_t* w, int32_t* h);
void PlatformWindow_GetPosition(SPlatformWindow* window, int32_t* x, int32_t* y);
// The outer top-left corner, frame included.
void PlatformWindow_GetOuterPosition(SPlatformWindow* window, int32_t* x, int32_t* y);
void PlatformWindow_SetOuterPosition(SPlatformWindow* window, int32_t x, int32_t y);
// Puts the mouse at a client position; false without a window to map it.
bool PlatformWindow_WarpMouse(SPlatformWindow* window, int32_t x, int32_t y);
void PlatformWindow_SetClientRect(SPlatformWindow* window, int32_t x, int32_t y, int32_t w, int32_t h);
void PlatformWindow_SetResizable(SPlatformWindow* window, bool resizable);
// Full screen keeps a display mode set below; leaving it gives the desktop
// its mode back.
bool PlatformWindow_SetFullscreen(SPlatformWindow* window, bool fullscreen);
// The display mode in force now (the desktop's unless a full-screen window
// changed it).
bool PlatformDisplay_Active(int32_t index, SPlatformDisplayMode* mode);
// Puts the window full-screen in the display's mode of that size (refresh
// and bits too when above 0; a size of 0 or less keeps that field). False
// when the display offers no such mode or the display server refuses it;
// the window is then as before.
bool PlatformWindow_SetDisplayMode(SPlatformWindow* window, int32_t w, int32_t h, int32_t refresh, int32_t bits);
// Gives the desktop its mode back and the window its earlier full-screen
// state; true when that state is full screen. Destroying the window does
// the same.
bool PlatformWindow_RestoreDisplayMode(SPlatformWindow* window);
// A mode set above is in force (the window is full-screen in it).
bool PlatformWindow_HasDisplayMode(SPlatformWindow* window);
void PlatformWindow_SwapBuffers(SPlatformWindow* window, bool vsync);
// Makes the window's GL context current on the calling thread.
bool PlatformWindow_MakeCurrent(SPlatformWindow* window);

// Pumps pending events. Returns false once a quit (window closed or
// PlatformWindow_PostQuit) was taken.
bool PlatformEvents_Pump();
void PlatformEvents_PostQuit();
void PlatformEvents_ForgetPostedQuit();  // a new run starts without the last one's quit or signal
// Ctrl+C, TERM and HUP become a quit taken by the next pump; start-up
// installs this first so that a slow load can end on them too. A file-size
// limit fails the write instead of ending the program.
void PlatformSignals_InstallQuit();
// Ctrl+C, TERM or HUP came during this run: a modal dialog closes, or is not shown.
bool PlatformSignals_QuitAsked();
// A quit is waiting (signal or posted), left for the pump to take.
bool PlatformEvents_QuitPending();

// A message box captioned as given; falls back to stderr without a display.
void Platform_ShowMessage(const char* caption, const char* text);

// The mouse in desktop coordinates.
void PlatformMouse_GetGlobal(int32_t* x, int32_t* y);
void PlatformMouse_WarpGlobal(int32_t x, int32_t y);
