// The "Misc.." group: events, external calls, debug messages, variable
// access, dates, program and clipboard; names whose library has not landed
// are pending. The external-call names exist only without the Steam flag,
// which moves every later id down by their count.
#include "builtins/Function_Frame.h"
#include "builtins/Function_MiscBodies.h"
#include "builtins/Function_System.h"

#define MISC_OTHER_FUNCTIONS(X) \
    X(date_current_datetime, 0) \
    X(date_current_date, 0) \
    X(date_current_time, 0) \
    X(date_create_datetime, 6) \
    X(date_create_date, 3) \
    X(date_create_time, 3) \
    X(date_valid_datetime, 6) \
    X(date_valid_date, 3) \
    X(date_valid_time, 3) \
    X(date_inc_year, 2) \
    X(date_inc_month, 2) \
    X(date_inc_week, 2) \
    X(date_inc_day, 2) \
    X(date_inc_hour, 2) \
    X(date_inc_minute, 2) \
    X(date_inc_second, 2) \
    X(date_get_year, 1) \
    X(date_get_month, 1) \
    X(date_get_week, 1) \
    X(date_get_day, 1) \
    X(date_get_hour, 1) \
    X(date_get_minute, 1) \
    X(date_get_second, 1) \
    X(date_get_weekday, 1) \
    X(date_get_day_of_year, 1) \
    X(date_get_hour_of_year, 1) \
    X(date_get_minute_of_year, 1) \
    X(date_get_second_of_year, 1) \
    X(date_year_span, 2) \
    X(date_month_span, 2) \
    X(date_week_span, 2) \
    X(date_day_span, 2) \
    X(date_hour_span, 2) \
    X(date_minute_span, 2) \
    X(date_second_span, 2) \
    X(date_compare_datetime, 2) \
    X(date_compare_date, 2) \
    X(date_compare_time, 2) \
    X(date_date_of, 1) \
    X(date_time_of, 1) \
    X(date_datetime_string, 1) \
    X(date_date_string, 1) \
    X(date_time_string, 1) \
    X(date_days_in_month, 1) \
    X(date_days_in_year, 1) \
    X(date_leap_year, 1) \
    X(date_is_today, 1)

MISC_OTHER_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitMiscFunctions(bool steam)
{
    static const SFunctionEntry events[] = {
        {"event_inherited", F_EventInherited, 0},
        {"event_perform", F_EventPerform, 2},
        {"event_user", F_EventUser, 1},
        {"event_perform_object", F_EventPerformObject, 3},
    };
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
        MISC_OTHER_FUNCTIONS(FUNCTION_PENDING_ENTRY)
    };
    Function_AddTable(events);
    if (!steam)
        Function_AddTable(external);
    Function_AddTable(other);
}
