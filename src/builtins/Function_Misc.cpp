// The "Misc.." group: events, external calls, debug messages, variable
// access, dates, program and clipboard. Pending until those land. The
// external-call names exist only without the Steam flag, which moves every
// later id down by their count.
#include "builtins/Function_Frame.h"

#define MISC_EVENT_FUNCTIONS(X) \
    X(event_inherited, 0) \
    X(event_perform, 2) \
    X(event_user, 1) \
    X(event_perform_object, 3)

#define MISC_EXTERNAL_FUNCTIONS(X) \
    X(external_define, -1) \
    X(external_call, -1) \
    X(external_free, 1) \
    X(external_define0, 3) \
    X(external_call0, 1) \
    X(external_define1, 4) \
    X(external_call1, 2) \
    X(external_define2, 5) \
    X(external_call2, 3) \
    X(external_define3, 6) \
    X(external_call3, 4) \
    X(external_define4, 7) \
    X(external_call4, 5) \
    X(external_define5, 3) \
    X(external_call5, 6) \
    X(external_define6, 3) \
    X(external_call6, 7) \
    X(external_define7, 3) \
    X(external_call7, 8) \
    X(external_define8, 3) \
    X(external_call8, 9)

#define MISC_OTHER_FUNCTIONS(X) \
    X(window_handle, 0) \
    X(show_debug_message, 1) \
    X(show_debug_overlay, 1) \
    X(set_program_priority, 1) \
    X(set_application_title, 1) \
    X(variable_global_exists, 1) \
    X(variable_global_get, 1) \
    X(variable_global_array_get, 2) \
    X(variable_global_array2_get, 3) \
    X(variable_global_set, 2) \
    X(variable_global_array_set, 3) \
    X(variable_global_array2_set, 4) \
    X(variable_local_exists, 1) \
    X(variable_local_get, 1) \
    X(variable_local_array_get, 2) \
    X(variable_local_array2_get, 3) \
    X(variable_local_set, 2) \
    X(variable_local_array_set, 3) \
    X(variable_local_array2_set, 4) \
    X(clipboard_has_text, 0) \
    X(clipboard_set_text, 1) \
    X(clipboard_get_text, 0) \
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

MISC_EVENT_FUNCTIONS(FUNCTION_PENDING_BODY)
MISC_EXTERNAL_FUNCTIONS(FUNCTION_PENDING_BODY)
MISC_OTHER_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitMiscFunctions(bool steam)
{
    static const SFunctionEntry events[] = {MISC_EVENT_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    static const SFunctionEntry external[] = {MISC_EXTERNAL_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    static const SFunctionEntry other[] = {MISC_OTHER_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(events);
    if (!steam)
        Function_AddTable(external);
    Function_AddTable(other);
}
