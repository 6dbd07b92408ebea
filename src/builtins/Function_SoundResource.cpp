// The legacy sound table's resource built-ins (sound_exists, sound_add, ...),
// registered in the "Resource.." group. Changes stand aside when the game
// chose the audio engine; the queries read the table either way.
#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "builtins/Function_Frame.h"
#include "builtins/Function_Sound.h"
#include "core/Error/Code_Error.h"

// Gives scripts access to the legacy sound table by index. Queries answer a missing sound quietly,
// with 0, an empty string or -1. Changes return first when the audio engine is chosen, leaving
// result as it came in. After that, replace and delete report a missing index as a non-fatal
// error, while discard and restore skip it without a word.
void F_SoundExists(FUNCTION_ARGS)
{
    int32_t index = Arg_Round(args, 0);
    // The index is looked up in whichever system is chosen, so the same number can exist under one
    // and not the other.
    bool exists = Sound_EngineChosen() ? Audio_Exists(index) : Sound_Exists(index);
    Result_Real(result, exists ? 1 : 0);
}

void F_SoundName(FUNCTION_ARGS)
{
    const char* name = Sound_Name(Arg_Round(args, 0));
    SValue_SetString(result, name ? name : "");
}

void F_SoundGetKind(FUNCTION_ARGS)
{
    const CSound* sound = Sound_Data(Arg_Round(args, 0));
    Result_Real(result, sound ? sound->kind : -1);
}

void F_SoundGetPreload(FUNCTION_ARGS)
{
    const CSound* sound = Sound_Data(Arg_Round(args, 0));
    // Three answers: -1 for no such sound, otherwise 1 or 0 for the preload flag.
    Result_Real(result, sound ? (sound->preload ? 1 : 0) : -1);
}

void F_SoundDiscard(FUNCTION_ARGS)
{
    if (Sound_EngineChosen())
        return;
    if (CSound* sound = Sound_Data(Arg_Round(args, 0)))
        sound->Discard();
}

void F_SoundRestore(FUNCTION_ARGS)
{
    if (Sound_EngineChosen())
        return;
    if (CSound* sound = Sound_Data(Arg_Round(args, 0)))
        sound->LoadBackend();
}

void F_SoundAdd(FUNCTION_ARGS)
{
    if (Sound_EngineChosen())
        return;
    Result_Real(result, Sound_Add(SValue_AsText(&args[0]), Arg_Round(args, 1), Arg_Bool(args, 2)));
}

void F_SoundReplace(FUNCTION_ARGS)
{
    if (Sound_EngineChosen())
        return;
    int32_t index = Arg_Round(args, 0);
    if (!Sound_Exists(index))
    {
        // Reported here, before Sound_Replace is called, so result keeps its incoming value.
        Code_Error_ShowRuntime("Trying to replace non-existing sound.", false);
        return;
    }
    Result_Real(result, Sound_Replace(index, SValue_AsText(&args[1]), Arg_Round(args, 2), Arg_Bool(args, 3)) ? 1 : 0);
}

void F_SoundDelete(FUNCTION_ARGS)
{
    if (Sound_EngineChosen())
        return;
    int32_t index = Arg_Round(args, 0);
    if (!Sound_Exists(index))
    {
        Code_Error_ShowRuntime("Trying to delete non-existing sound.", false);
        return;
    }
    Result_Real(result, Sound_Delete(index) ? 1 : 0);
}
