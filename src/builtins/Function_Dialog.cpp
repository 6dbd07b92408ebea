// The dialog built-ins of the "Interaction.." group: modal ones stop the
// game until answered, the asynchronous ones answer with event 63. Their
// caption is the window's.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/Function_Args.h"
#include "builtins/Function_InteractionBodies.h"
#include "builtins/InputQuery.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "core/Text/TextUtil.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/GameData/GameData.h"
#include "runtime/IO/IO_Main.h"

namespace
{
// "#" is a line break; "\#" a "#".
std::string HashToNewline(const char* text)
{
    // The conversion edits the text in place, so it works on a copy and the script's own string
    // stays as it was. A null text counts as empty.
    char* copy = MEM_STRDUP(text ? text : "");
    VCL_HashToNewline(copy);
    std::string out = copy;
    MEM_FREE(copy);
    return out;
}

// A real as show_message shows it: whole numbers without decimals.
std::string RealText(double r)
{
    // 3 is written as "3" and 2.5 as "2.50".
    char buffer[64];
    double nearest = std::nearbyint(r);
    if (r == nearest)
        std::snprintf(buffer, sizeof buffer, "%d", static_cast<int>(std::trunc(r)));
    else
        std::snprintf(buffer, sizeof buffer, "%.2f", r);
    return buffer;
}

// Rounds instead of showing decimals. The input dialogs pass it to ShownText for a numeric
// default.
std::string IntegerText(double r)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%d", Real_RoundToInt32(r));
    return buffer;
}

// The window's caption, else the game's display name.
const char* Caption()
{
    // An empty caption counts as none. Before a game header is loaded the result is "", so callers
    // never get null from that last step.
    const char* caption = Dialog_CurrentCaption();
    if (caption && *caption)
        return caption;
    return GameHeader_Loaded() ? GameHeader_DisplayName() : "";
}

// The shown text of argument i, a number written by number; false for a
// text without storage.
bool ShownText(const SValue* args, int32_t argc, int32_t i, std::string (*number)(double), std::string& out)
{
    // The caller chooses the number format by passing RealText or IntegerText. On false, out is
    // left untouched.
    if (Arg_IsReal(args, argc, i))
    {
        out = number(args[i].real);
        return true;
    }
    if (!Arg_HasText(args, argc, i))
        return false;
    out = HashToNewline(args[i].str);
    return true;
}
}  // namespace

void F_ShowMessage(FUNCTION_ARGS)
{
    // Set before the text is checked, so the result is 1 even when nothing can be shown.
    Result_Real(result, 1);
    std::string text;
    if (!ShownText(args, argc, 0, RealText, text))
        return;
    ShowMessage(text.c_str());
    // Runs after the dialog has closed. The early return above skips it, as no dialog was shown
    // then.
    IO_Clear();
}

void F_ShowQuestion(FUNCTION_ARGS)
{
    Result_Real(result, InputQuery_Question(Caption(), Arg_Text(args, argc, 0)));
    IO_Clear();
}

void F_ShowError(FUNCTION_ARGS)
{
    Code_Error_ShowRuntime(Arg_Text(args, argc, 0), Arg_Bool(args, 1));
}

void F_GetString(FUNCTION_ARGS)
{
    // Stays the result when the default is unusable or the dialog is not confirmed.
    Result_String(result, "");
    std::string def;
    if (Arg_IsReal(args, argc, 1))
    {
        char buffer[64];
        // Two decimals are written even for whole numbers, so 3 is offered as "3.00", unlike in
        // ShownText.
        std::snprintf(buffer, sizeof buffer, "%.2f", args[1].real);
        def = buffer;
    }
    else if (!Arg_HasText(args, argc, 1))
        return;
    else
        def = HashToNewline(args[1].str);
    char* entered = nullptr;
    // Exactly one side takes over the entered text: the result on success, MEM_FREE otherwise.
    // Freeing it after Result_StringOwned would leave the result with a dead pointer.
    if (InputQuery_Show(Caption(), Arg_Text(args, argc, 0), def.c_str(), &entered))
        Result_StringOwned(result, entered);
    else
        MEM_FREE(entered);
    IO_Clear();
}

void F_GetInteger(FUNCTION_ARGS)
{
    // The rounded default is what the script gets if the dialog is not confirmed.
    Result_Real(result, Real_RoundToInt32(Arg_Real(args, 1)));
    std::string def;
    if (!ShownText(args, argc, 1, IntegerText, def))
        return;
    char* entered = nullptr;
    // The entry is parsed, not rounded: "2.5" returns 2.5, "12abc" returns 12, and text without a
    // leading number returns 0.
    if (InputQuery_Show(Caption(), Arg_Text(args, argc, 0), def.c_str(), &entered))
        Result_Real(result, std::strtod(entered, nullptr));
    MEM_FREE(entered);
    IO_Clear();
}

void F_ShowMessageAsync(FUNCTION_ARGS)
{
    Result_Real(result, 1);
    std::string text;
    if (!ShownText(args, argc, 0, RealText, text))
        return;
    // Replaces the 1 set above with the value of the request itself. The user's answer arrives
    // later, by event.
    Result_Real(result, InputQuery_AsyncMessage(Caption(), text.c_str()));
    IO_Clear();
}

void F_ShowQuestionAsync(FUNCTION_ARGS)
{
    Result_Real(result, InputQuery_AsyncQuestion(Caption(), Arg_Text(args, argc, 0)));
    IO_Clear();
}

void F_GetStringAsync(FUNCTION_ARGS)
{
    std::string def;
    // Without a usable default no request is made and the result is left as it was. A numeric
    // default is shown rounded to a whole number.
    if (!ShownText(args, argc, 1, IntegerText, def))
        return;
    Result_Real(result, InputQuery_AsyncInput(Caption(), Arg_Text(args, argc, 0), def.c_str()));
}

void F_GetIntegerAsync(FUNCTION_ARGS)
{
    // Both requests are the same, so a change to F_GetStringAsync also changes this one.
    F_GetStringAsync(result, self, other, argc, args);
}

void F_GetLoginAsync(FUNCTION_ARGS)
{
    // Exactly two strings are required. Anything else returns without a request and without
    // touching the result.
    if (argc != 2 || !Arg_IsString(args, argc, 0) || !Arg_IsString(args, argc, 1))
        return;
    Result_Real(result, InputQuery_AsyncLogin(Arg_Text(args, argc, 0), Arg_Text(args, argc, 1)));
}
