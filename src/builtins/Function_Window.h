// Bodies of the "Graphic.." group's window built-ins.
#pragma once
#include "builtins/Function_Frame.h"

void F_WindowSetFullscreen(FUNCTION_ARGS);
void F_WindowGetFullscreen(FUNCTION_ARGS);
void F_WindowSetCaption(FUNCTION_ARGS);
void F_WindowGetCaption(FUNCTION_ARGS);
void F_WindowSetCursor(FUNCTION_ARGS);
void F_WindowGetCursor(FUNCTION_ARGS);
void F_WindowSetColour(FUNCTION_ARGS);
void F_WindowGetColour(FUNCTION_ARGS);
void F_WindowSetPosition(FUNCTION_ARGS);
void F_WindowSetSize(FUNCTION_ARGS);
void F_WindowSetRectangle(FUNCTION_ARGS);
void F_WindowCenter(FUNCTION_ARGS);
void F_WindowGetX(FUNCTION_ARGS);
void F_WindowGetY(FUNCTION_ARGS);
void F_WindowGetWidth(FUNCTION_ARGS);
void F_WindowGetHeight(FUNCTION_ARGS);
void F_WindowMouseGetX(FUNCTION_ARGS);
void F_WindowMouseGetY(FUNCTION_ARGS);
void F_WindowMouseSet(FUNCTION_ARGS);
void F_WindowViewMouseGetX(FUNCTION_ARGS);
void F_WindowViewMouseGetY(FUNCTION_ARGS);
void F_WindowViewsMouseGetX(FUNCTION_ARGS);
void F_WindowViewsMouseGetY(FUNCTION_ARGS);
void F_WindowGetVisible(FUNCTION_ARGS);
// Names kept for scripts that do nothing here; the getters answer 0.
void F_WindowNothing(FUNCTION_ARGS);
