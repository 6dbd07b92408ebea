// The Steam built-ins, registered after the vertex formats of the "Shaders.." group. Pending until the
// Steam layer lands.
#include "builtins/Function_Frame.h"

#define STEAM_FUNCTIONS(X) \
    X(steam_activate_overlay, 1) \
    X(steam_is_overlay_enabled, 0) \
    X(steam_is_overlay_activated, 0) \
    X(steam_get_persona_name, 0) \
    X(steam_initialised, 0) \
    X(steam_is_cloud_enabled_for_app, 0) \
    X(steam_is_cloud_enabled_for_account, 0) \
    X(steam_file_persisted, 1) \
    X(steam_get_quota_total, 0) \
    X(steam_get_quota_free, 0) \
    X(steam_file_write, 3) \
    X(steam_file_write_file, 2) \
    X(steam_file_read, 1) \
    X(steam_file_delete, 1) \
    X(steam_file_exists, 1) \
    X(steam_file_size, 1) \
    X(steam_file_share, 1) \
    X(steam_publish_workshop_file, 4) \
    X(steam_is_screenshot_requested, 0) \
    X(steam_send_screenshot, 3) \
    X(steam_is_user_logged_on, 0) \
    X(steam_get_user_steam_id, 0) \
    X(steam_set_achievement, 1) \
    X(steam_get_achievement, 1) \
    X(steam_clear_achievement, 1) \
    X(steam_set_stat_int, 2) \
    X(steam_set_stat_float, 2) \
    X(steam_set_stat_avg_rate, 3) \
    X(steam_get_stat_int, 1) \
    X(steam_get_stat_float, 1) \
    X(steam_get_stat_avg_rate, 1) \
    X(steam_reset_all_stats, 0) \
    X(steam_reset_all_stats_achievements, 0) \
    X(steam_stats_ready, 0) \
    X(steam_create_leaderboard, 3) \
    X(steam_upload_score, 2) \
    X(steam_download_scores_around_user, 3) \
    X(steam_download_scores, 3) \
    X(steam_download_friends_scores, 1)

STEAM_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitSteamFunctions()
{
    static const SFunctionEntry table[] = {STEAM_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
