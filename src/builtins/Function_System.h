// Bodies of the "Misc.." group that reach the platform: the program's
// priority, the window title and handle, and the text clipboard.
#pragma once
#include "builtins/Function_Frame.h"

void F_WindowHandle(FUNCTION_ARGS);
void F_SetProgramPriority(FUNCTION_ARGS);
void F_SetApplicationTitle(FUNCTION_ARGS);
void F_ClipboardHasText(FUNCTION_ARGS);
void F_ClipboardSetText(FUNCTION_ARGS);
void F_ClipboardGetText(FUNCTION_ARGS);

// The nice value a set_program_priority level asks for. Nothing above
// normal is granted: raising priority would starve the rest of the system.
int32_t Program_PriorityNice(int32_t level);
