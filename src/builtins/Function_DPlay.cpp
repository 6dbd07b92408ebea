// The "DPlay.." group: the legacy multiplayer built-ins. Pending until the networking built-ins land.
#include "builtins/Function_Frame.h"

#define DPLAY_FUNCTIONS(X) \
    X(mplay_init_ipx, 0) \
    X(mplay_init_tcpip, 1) \
    X(mplay_init_modem, 2) \
    X(mplay_init_serial, 5) \
    X(mplay_connect_status, 0) \
    X(mplay_end, 0) \
    X(mplay_session_mode, 1) \
    X(mplay_session_create, 3) \
    X(mplay_session_find, 0) \
    X(mplay_session_name, 1) \
    X(mplay_session_join, 2) \
    X(mplay_session_status, 0) \
    X(mplay_session_end, 0) \
    X(mplay_player_find, 0) \
    X(mplay_player_name, 1) \
    X(mplay_player_id, 1) \
    X(mplay_data_write, 2) \
    X(mplay_data_read, 1) \
    X(mplay_data_mode, 1) \
    X(mplay_message_send, 3) \
    X(mplay_message_send_guaranteed, 3) \
    X(mplay_message_receive, 1) \
    X(mplay_message_id, 0) \
    X(mplay_message_value, 0) \
    X(mplay_message_player, 0) \
    X(mplay_message_name, 0) \
    X(mplay_message_count, 1) \
    X(mplay_message_clear, 1) \
    X(mplay_ipaddress, 0)

DPLAY_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitDPlayFunctions()
{
    static const SFunctionEntry table[] = {DPLAY_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
