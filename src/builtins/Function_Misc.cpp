// The "Misc.." group: events, external calls, debug messages, variable
// access, program, clipboard and dates. The external-call names exist only
// without the Steam flag, which moves every later id down by their count.
#include "builtins/Function_Date.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_MiscBodies.h"
#include "builtins/Function_System.h"

// Registers the group's script names in a fixed order: the four event names, then the
// external-call names when steam is false, then everything from window_handle to
// clipboard_get_text, and last whatever InitDateFunctions adds. Each row ties a script name to the
// body that runs it and to an argument count. The rows' order and the order of the calls both
// matter, because ids follow registration order.
void InitMiscFunctions(bool steam)
{
    static const SFunctionEntry events[] = {
        {"event_inherited", F_EventInherited, 0},
        {"event_perform", F_EventPerform, 2},
        {"event_user", F_EventUser, 1},
        {"event_perform_object", F_EventPerformObject, 3},
    };
    // These 21 rows stand or fall together. All nine numbered calls share F_ExternalCallN, and
    // their counts run one above the number in the name, so external_call3 is registered with 4.
    // The numbered defines each have their own body.
    static const SFunctionEntry external[] = {
        {"external_define", F_ExternalDefine, -1},
        {"external_call", F_ExternalCall, -1},
        {"external_free", F_ExternalFree, 1},
        {"external_define0", F_ExternalDefine0, 3},
        {"external_call0", F_ExternalCallN, 1},
        {"external_define1", F_ExternalDefine1, 4},
        {"external_call1", F_ExternalCallN, 2},
        {"external_define2", F_ExternalDefine2, 5},
        {"external_call2", F_ExternalCallN, 3},
        {"external_define3", F_ExternalDefine3, 6},
        {"external_call3", F_ExternalCallN, 4},
        {"external_define4", F_ExternalDefine4, 7},
        {"external_call4", F_ExternalCallN, 5},
        {"external_define5", F_ExternalDefine5, 3},
        {"external_call5", F_ExternalCallN, 6},
        {"external_define6", F_ExternalDefine6, 3},
        {"external_call6", F_ExternalCallN, 7},
        {"external_define7", F_ExternalDefine7, 3},
        {"external_call7", F_ExternalCallN, 8},
        {"external_define8", F_ExternalDefine8, 3},
        {"external_call8", F_ExternalCallN, 9},
    };
    static const SFunctionEntry other[] = {
        {"window_handle", F_WindowHandle, 0},
        {"show_debug_message", F_ShowDebugMessage, 1},
        {"show_debug_overlay", F_ShowDebugOverlay, 1},
        {"set_program_priority", F_SetProgramPriority, 1},
        {"set_application_title", F_SetApplicationTitle, 1},
        {"variable_global_exists", F_VariableGlobalExists, 1},
        {"variable_global_get", F_VariableGlobalGet, 1},
        {"variable_global_array_get", F_VariableGlobalArrayGet, 2},
        {"variable_global_array2_get", F_VariableGlobalArray2Get, 3},
        {"variable_global_set", F_VariableGlobalSet, 2},
        {"variable_global_array_set", F_VariableGlobalArraySet, 3},
        {"variable_global_array2_set", F_VariableGlobalArray2Set, 4},
        {"variable_local_exists", F_VariableLocalExists, 1},
        {"variable_local_get", F_VariableLocalGet, 1},
        {"variable_local_array_get", F_VariableLocalArrayGet, 2},
        {"variable_local_array2_get", F_VariableLocalArray2Get, 3},
        {"variable_local_set", F_VariableLocalSet, 2},
        {"variable_local_array_set", F_VariableLocalArraySet, 3},
        {"variable_local_array2_set", F_VariableLocalArray2Set, 4},
        {"clipboard_has_text", F_ClipboardHasText, 0},
        {"clipboard_set_text", F_ClipboardSetText, 1},
        {"clipboard_get_text", F_ClipboardGetText, 0},
    };
    // Events go in before the optional table, so their ids are the same with and without the Steam
    // flag.
    Function_AddTable(events);
    if (!steam)
        Function_AddTable(external);
    Function_AddTable(other);
    // The date names come last, so under the Steam flag their ids also sit 21 lower.
    InitDateFunctions();
}
