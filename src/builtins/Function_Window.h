// Bodies of the "Graphic.." group's window built-ins.
#pragma once
#include "builtins/Function_Frame.h"

// The window setters below do nothing when called with fewer arguments than they need.
void F_WindowSetFullscreen(FUNCTION_ARGS);
void F_WindowGetFullscreen(FUNCTION_ARGS);
// Anything but a string sets an empty caption.
void F_WindowSetCaption(FUNCTION_ARGS);
void F_WindowGetCaption(FUNCTION_ARGS);
// Also updates GameOptions.showCursor, which is false only for -1.
void F_WindowSetCursor(FUNCTION_ARGS);
void F_WindowGetCursor(FUNCTION_ARGS);
void F_WindowSetColour(FUNCTION_ARGS);
void F_WindowGetColour(FUNCTION_ARGS);
void F_WindowSetPosition(FUNCTION_ARGS);
void F_WindowSetSize(FUNCTION_ARGS);
void F_WindowSetRectangle(FUNCTION_ARGS);
// Works from the sizes at the time of the call, so set the window size before centring.
void F_WindowCenter(FUNCTION_ARGS);
void F_WindowGetX(FUNCTION_ARGS);
void F_WindowGetY(FUNCTION_ARGS);
void F_WindowGetWidth(FUNCTION_ARGS);
void F_WindowGetHeight(FUNCTION_ARGS);
void F_WindowMouseGetX(FUNCTION_ARGS);
void F_WindowMouseGetY(FUNCTION_ARGS);
void F_WindowMouseSet(FUNCTION_ARGS);
// Expects a view number; F_WindowViewsMouseGetX takes none.
void F_WindowViewMouseGetX(FUNCTION_ARGS);
void F_WindowViewMouseGetY(FUNCTION_ARGS);
void F_WindowViewsMouseGetX(FUNCTION_ARGS);
void F_WindowViewsMouseGetY(FUNCTION_ARGS);
void F_WindowGetVisible(FUNCTION_ARGS);
// Names kept for scripts that do nothing here; the getters answer 0.
void F_WindowNothing(FUNCTION_ARGS);
// Display modes (the desktop's, never changed here) and the screen mouse.
void F_DisplayGetWidth(FUNCTION_ARGS);
void F_DisplayGetHeight(FUNCTION_ARGS);
void F_DisplayGetColourDepth(FUNCTION_ARGS);
void F_DisplayGetFrequency(FUNCTION_ARGS);
// Answers a constant 0.
void F_DisplayGetOrientation(FUNCTION_ARGS);
// Answers 1 or 0 for success, as do the other display setters down to F_DisplaySetAll.
void F_DisplaySetSize(FUNCTION_ARGS);
void F_DisplaySetColourDepth(FUNCTION_ARGS);
void F_DisplaySetFrequency(FUNCTION_ARGS);
void F_DisplaySetAll(FUNCTION_ARGS);
void F_DisplayTestAll(FUNCTION_ARGS);
// Takes the antialias level, then the vsync switch, and answers nothing.
void F_DisplayReset(FUNCTION_ARGS);
void F_DisplayMouseGetX(FUNCTION_ARGS);
void F_DisplayMouseGetY(FUNCTION_ARGS);
void F_DisplayMouseSet(FUNCTION_ARGS);
