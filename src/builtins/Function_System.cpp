/*
 * Script built-ins that hand the process priority, the window's native handle and caption, and the
 * clipboard to the platform layer. A body unpacks args, makes its platform call and writes result
 * only when it has an answer.
 */
#include "builtins/Function_System.h"

#include <string>

#include "graphics/Window/Window_Main.h"
#include "platform/sdl/SDLSystem.h"
#include "platform/sdl/SDLWindow.h"

int32_t Program_PriorityNice(int32_t level)
{
    // Levels outside -3 to -1 share the default, so 2 and -7 both give nice 0.
    switch (level)
    {
    case -3:
        return 19;  // idle
    case -2:
        return 10;  // lowest
    case -1:
        return 5;  // below normal
    default:
        return 0;  // normal, also for the levels above it
    }
}

void F_WindowHandle(FUNCTION_ARGS)
{
    Result_Real(result, static_cast<double>(PlatformWindow_NativeId(Window_GetPlatformWindow())));
}

void F_SetProgramPriority(FUNCTION_ARGS)
{
    if (argc < 1)
        return;
    PlatformThread_SetNice(Program_PriorityNice(Arg_Round(args, 0)));
}

void F_SetApplicationTitle(FUNCTION_ARGS)
{
    // A number leaves the caption as it was; F_ClipboardSetText below stores empty text instead.
    if (argc >= 1 && SValue_IsString(&args[0]))
        PlatformWindow_SetCaption(Window_GetPlatformWindow(), SValue_AsText(&args[0]));
}

void F_ClipboardHasText(FUNCTION_ARGS)
{
    Result_Real(result, PlatformClipboard_HasText() ? 1 : 0);
}

void F_ClipboardSetText(FUNCTION_ARGS)
{
    PlatformClipboard_SetText(argc >= 1 && SValue_IsString(&args[0]) ? SValue_AsText(&args[0]) : "");
}

void F_ClipboardGetText(FUNCTION_ARGS)
{
    const std::string text = PlatformClipboard_GetText();
    SValue_SetString(result, text.c_str());
}
