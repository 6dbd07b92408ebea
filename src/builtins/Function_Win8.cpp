// The Windows 8 application names: registered so that games which name them
// load; one body answers every one of them.
#include "builtins/Function_Frame.h"
#include "core/Console/Console.h"

// One list of names with their argument counts, expanded through whatever macro is passed as X. A
// new name needs one line here, with a trailing backslash on all but the last.
#define WIN8_FUNCTIONS(X) \
    X(win8_livetile_tile_notification, 4) \
    X(win8_livetile_tile_clear, 0) \
    X(win8_livetile_badge_notification, 1) \
    X(win8_livetile_badge_clear, 0) \
    X(win8_livetile_queue_enable, 1) \
    X(win8_appbar_enable, 1) \
    X(win8_appbar_add_element, 6) \
    X(win8_appbar_remove_element, 1) \
    X(win8_share_image, 3) \
    X(win8_share_screenshot, 2) \
    X(win8_share_file, 3) \
    X(win8_share_url, 3) \
    X(win8_share_text, 3) \
    X(win8_settingscharm_add_entry, 2) \
    X(win8_settingscharm_add_html_entry, 3) \
    X(win8_settingscharm_add_xaml_entry, 4) \
    X(win8_settingscharm_set_xaml_property, 4) \
    X(win8_settingscharm_get_xaml_property, 3) \
    X(win8_settingscharm_remove_entry, 1) \
    X(win8_search_enable, 1) \
    X(win8_search_disable, 0) \
    X(win8_search_add_suggestions, 1) \
    X(win8_device_touchscreen_available, 0) \
    X(win8_secondarytile_pin, 8) \
    X(win8_secondarytile_delete, 1) \
    X(win8_secondarytile_badge_notification, 2) \
    X(win8_livetile_notification_begin, 1) \
    X(win8_livetile_notification_secondary_begin, 2) \
    X(win8_livetile_notification_expiry, 1) \
    X(win8_livetile_notification_tag, 1) \
    X(win8_livetile_notification_text_add, 1) \
    X(win8_livetile_notification_image_add, 1) \
    X(win8_livetile_notification_end, 0)

namespace
{
// The parameters are unnamed because none is used. Result is not written, so a script reads back
// whatever the caller had put there.
void Function_Stub_Win8(SValue*, CInstance*, CInstance*, int32_t, SValue*)
{
    DebugConsole->Output("Windows8 functionality not supported\n");
}
}  // namespace

// Turns the name into text: X(win8_search_enable, 1) becomes {"win8_search_enable",
// Function_Stub_Win8, 1}, and the trailing comma separates it from the next entry.
#define WIN8_ENTRY(name, count) {#name, Function_Stub_Win8, count},

void InitWin8Functions()
{
    // Static storage keeps the entries in place after this function returns.
    static const SFunctionEntry table[] = {WIN8_FUNCTIONS(WIN8_ENTRY)};
    Function_AddTable(table);
}
