// libFuzzer entry for the game-data container reader: the header pass, the
// main pass with its dispatch, the debug-information pass and the accessors
// over whatever they kept.
//
// Seeds that reach every chunk reader: build-fuzz/tests/fuzz_container_seeds
// DIR writes them (tests/fuzz/seeds/container_seeds.cpp).
#include <cstddef>
#include <cstdint>

#include "audio/Audio/Audio_Main.h"
#include "graphics/Font/Font.h"
#include "graphics/Shader/Graphics_Shader.h"
#include "graphics/Texture/Graphics_Texture.h"
#include "runtime/GameData/GameData.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Options/Options.h"
#include "runtime/Path/Path_Main.h"
#include "runtime/Room/Room_Main.h"
#include "runtime/Timeline/Timeline.h"
#include "script/Code/CCode.h"
#include "script/Extension/Extension_Main.h"
#include "script/Script/Script_Main.h"

namespace
{
// Everything the passes made is freed before the next input: an input that
// ends with more blocks than it started with sends libFuzzer into a full
// leak scan after it.
void FreeWhatTheInputMade()
{
    Extension_Free();
    Script_Free();
    Object_Free();
    Room_Free();
    Path_Clear();
    TimeLine_Free();
    // Code made from code indices stays in the global list for the whole
    // run; with the objects and rooms gone nothing else holds it.
    while (CCode* code = Code_FirstIndexed())
        delete code;
    Option_FreeConstants();
    Texture_FreePages();
    Texture_FreeAll();
    // Fonts, shaders and sounds: the next load replaces them, but the last
    // input's would be left at exit.
    Font_Init();
    Shader_FreeAll();
    Audio_Reset();
    GameData_Reset();
}
}  // namespace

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
    for (int32_t i = 0; i < TimeLine_Number(); ++i)
        if (CTimeLine* t = TimeLine_Data(i))
        {
            (void)TimeLine_Find(TimeLine_Name(i));
            (void)t->FindMomentAtOrAfter(t->GetTime(0) + 0.5);
            (void)t->FindMomentBefore(t->GetTime(t->GetCount() - 1));
            t->ClearMoment(t->GetTime(0));
        }
    for (uint32_t i = 0; i < GameHeader_RoomOrderCount(); ++i)
        (void)GameHeader_RoomOrder(i);
    for (uint32_t i = 0; i < GameData_StringCount(); ++i)
        (void)GameData_String(i);
    for (int32_t i = 0; i < Path_Count(); ++i)
        if (const CPath* path = Path_Data(i))
            (void)path->XPosition(0.5);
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
    FreeWhatTheInputMade();
    return 0;
}
