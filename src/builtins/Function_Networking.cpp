// The "Networking.." group: sockets and servers. Pending until the networking built-ins land.
#include "builtins/Function_Frame.h"

#define NETWORK_FUNCTIONS(X) \
    X(network_create_socket, 1) \
    X(network_create_server, 3) \
    X(network_connect, 3) \
    X(network_connect_raw, 3) \
    X(network_send_packet, 3) \
    X(network_send_raw, 3) \
    X(network_send_broadcast, 4) \
    X(network_send_udp, 5) \
    X(network_resolve, 1) \
    X(network_receive_packet, 3) \
    X(network_destroy, 1) \
    X(network_set_timeout, 3)

NETWORK_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitNetworkingFunctions()
{
    static const SFunctionEntry table[] = {NETWORK_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
