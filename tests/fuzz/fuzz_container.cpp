// libFuzzer entry for the game-data container reader: the header pass, the
// main pass with its dispatch, the debug-information pass and the accessors
// over whatever they kept.
#include <cstddef>
#include <cstdint>

#include "runtime/GameData/GameData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A name without an id ends the process by design ("Error on load"):
    // the references are checked here without resolving names.
    GameData_SetIdResolvers(nullptr, nullptr);
    GameData_Reset();
    LoadGameHeader(data, size);
    // As start-up does: the main pass over the container the header pass kept.
    size_t length = 0;
    const uint8_t* kept = GameData_Container(&length);
    LoadGameChunks(kept, length);
    for (uint32_t i = 0; i < GameHeader_RoomOrderCount(); ++i)
        (void)GameHeader_RoomOrder(i);
    for (uint32_t i = 0; i < GameData_StringCount(); ++i)
        (void)GameData_String(i);
    for (uint32_t i = 0; i < GameData_CodeCount(); ++i)
    {
        uint32_t length = 0;
        (void)GameData_CodeName(i);
        (void)GameData_CodeBytes(i, &length);
    }
    // Again over fresh bytes, without a header pass over them.
    LoadGameChunks(data, size);
    LoadDebugChunks(data, size);
    for (uint32_t i = 0; i < GameData_DebugScriptCount(); ++i)
        (void)GameData_DebugScriptName(i);
    return 0;
}
