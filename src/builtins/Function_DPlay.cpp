// The "DPlay.." group: the legacy multiplayer built-ins. No session layer
// exists on this platform, so nothing connects: every call answers false,
// 0 or an empty text, takes any arguments and says nothing.
#include <string>
#include <vector>

#include "builtins/Function_Frame.h"
#include "builtins/Function_Groups.h"
#include "core/State/State.h"

namespace
{
// The current message and the players' names; nothing fills them here.
struct SDPlayState
{
    // The message fields start as the neutral answers the getters below hand out unchanged: id 0,
    // player 0 and a real 0 as the value.
    int32_t messageId = 0;
    int32_t messagePlayer = 0;
    SValue messageValue = SValue_MakeReal(0);
    // These two lists run in parallel: position i in both describes one player. F_MplayMessageName
    // finds the position in playerIds and then indexes playerNames with it unchecked, so code that
    // adds or removes a player must change both together.
    std::vector<int32_t> playerIds;
    std::vector<std::string> playerNames;
};
TLayerState<SDPlayState> g_DPlay(EStateLayer::Builtins, "dplay");

void ResultText(SValue* result, const char* text)
{
    SValue_SetString(result, text);
}

// The bodies whose answer is fixed here: real 0, the caller's preset kept,
// or the empty text.
#define DPLAY_ZERO(body)        \
    void body(FUNCTION_ARGS)    \
    {                           \
        Result_Real(result, 0); \
    }
// The empty body never touches result, so the script sees whatever the caller put there before the
// call. A caller must therefore set up result first.
#define DPLAY_PRESET(body) \
    void body(FUNCTION_ARGS) {}
#define DPLAY_EMPTY_TEXT(body)  \
    void body(FUNCTION_ARGS)    \
    {                           \
        ResultText(result, ""); \
    }
DPLAY_ZERO(F_MplayInitIpx)
DPLAY_ZERO(F_MplayInitTcpip)
DPLAY_ZERO(F_MplayInitModem)
DPLAY_ZERO(F_MplayInitSerial)
DPLAY_ZERO(F_MplayConnectStatus)
DPLAY_PRESET(F_MplayEnd)
DPLAY_PRESET(F_MplaySessionMode)
DPLAY_ZERO(F_MplaySessionCreate)
DPLAY_ZERO(F_MplaySessionFind)
DPLAY_EMPTY_TEXT(F_MplaySessionName)
DPLAY_ZERO(F_MplaySessionJoin)
DPLAY_ZERO(F_MplaySessionStatus)
DPLAY_PRESET(F_MplaySessionEnd)
DPLAY_ZERO(F_MplayPlayerFind)
DPLAY_EMPTY_TEXT(F_MplayPlayerName)
DPLAY_ZERO(F_MplayPlayerId)
DPLAY_ZERO(F_MplayDataWrite)
DPLAY_PRESET(F_MplayDataMode)
DPLAY_ZERO(F_MplayMessageSend)
DPLAY_ZERO(F_MplayMessageSendGuaranteed)
DPLAY_ZERO(F_MplayMessageReceive)
DPLAY_ZERO(F_MplayMessageCount)
DPLAY_PRESET(F_MplayMessageClear)
DPLAY_EMPTY_TEXT(F_MplayIpaddress)

void F_MplayDataRead(FUNCTION_ARGS)
{
    // The argument is not read, and the answer is the same real 0 that DPLAY_ZERO gives, here
    // passed on as a whole value.
    SValue empty = SValue_MakeReal(0);
    SValue_Copy(result, &empty);
}
void F_MplayMessageId(FUNCTION_ARGS)
{
    Result_Real(result, g_DPlay.messageId);
}
void F_MplayMessageValue(FUNCTION_ARGS)
{
    // The message value is a full SValue, which can hold a text as well as a number, so it goes
    // out through SValue_Copy where the id and the player use Result_Real.
    SValue_Copy(result, &g_DPlay.messageValue);
}
void F_MplayMessagePlayer(FUNCTION_ARGS)
{
    Result_Real(result, g_DPlay.messagePlayer);
}
void F_MplayMessageName(FUNCTION_ARGS)
{
    // A linear search in which the first matching id wins if an id occurs twice. With no players
    // stored the loop does not run, and the answer is the fallback text below.
    for (size_t i = 0; i < g_DPlay.playerIds.size(); ++i)
        if (g_DPlay.playerIds[i] == g_DPlay.messagePlayer)
        {
            ResultText(result, g_DPlay.playerNames[i].c_str());
            return;
        }
    ResultText(result, "(unknown)");
}

// An entry holds the script name, the body and the argument count, so mplay_init_serial is listed
// with 5 although its body reads none of them. The data-structure table, registered through the
// same Function_AddTable, takes its function ids from the entry order, so treat the order here as
// fixed too.
const SFunctionEntry kDPlayFunctions[] = {
    {"mplay_init_ipx", F_MplayInitIpx, 0},
    {"mplay_init_tcpip", F_MplayInitTcpip, 1},
    {"mplay_init_modem", F_MplayInitModem, 2},
    {"mplay_init_serial", F_MplayInitSerial, 5},
    {"mplay_connect_status", F_MplayConnectStatus, 0},
    {"mplay_end", F_MplayEnd, 0},
    {"mplay_session_mode", F_MplaySessionMode, 1},
    {"mplay_session_create", F_MplaySessionCreate, 3},
    {"mplay_session_find", F_MplaySessionFind, 0},
    {"mplay_session_name", F_MplaySessionName, 1},
    {"mplay_session_join", F_MplaySessionJoin, 2},
    {"mplay_session_status", F_MplaySessionStatus, 0},
    {"mplay_session_end", F_MplaySessionEnd, 0},
    {"mplay_player_find", F_MplayPlayerFind, 0},
    {"mplay_player_name", F_MplayPlayerName, 1},
    {"mplay_player_id", F_MplayPlayerId, 1},
    {"mplay_data_write", F_MplayDataWrite, 2},
    {"mplay_data_read", F_MplayDataRead, 1},
    {"mplay_data_mode", F_MplayDataMode, 1},
    {"mplay_message_send", F_MplayMessageSend, 3},
    {"mplay_message_send_guaranteed", F_MplayMessageSendGuaranteed, 3},
    {"mplay_message_receive", F_MplayMessageReceive, 1},
    {"mplay_message_id", F_MplayMessageId, 0},
    {"mplay_message_value", F_MplayMessageValue, 0},
    {"mplay_message_player", F_MplayMessagePlayer, 0},
    {"mplay_message_name", F_MplayMessageName, 0},
    {"mplay_message_count", F_MplayMessageCount, 1},
    {"mplay_message_clear", F_MplayMessageClear, 1},
    {"mplay_ipaddress", F_MplayIpaddress, 0},
};
}  // namespace

// The bodies above have internal linkage and are reached through the table alone, so the mplay
// names do not exist for scripts until this has run.
void InitDPlayFunctions()
{
    Function_AddTable(kDPlayFunctions);
}
