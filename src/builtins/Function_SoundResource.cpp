// The legacy sound table's resource built-ins (sound_exists, sound_add, ...),
// registered in the "Resource.." group.
#include "builtins/Function_Frame.h"
#include "builtins/Function_Sound.h"

#define SOUND_RESOURCE_PENDING(name, text)        \
    void name(FUNCTION_ARGS)                      \
    {                                             \
        Function_Pending(text);                   \
    }
SOUND_RESOURCE_PENDING(F_SoundName, "sound_name")
SOUND_RESOURCE_PENDING(F_SoundExists, "sound_exists")
SOUND_RESOURCE_PENDING(F_SoundGetKind, "sound_get_kind")
SOUND_RESOURCE_PENDING(F_SoundGetPreload, "sound_get_preload")
SOUND_RESOURCE_PENDING(F_SoundDiscard, "sound_discard")
SOUND_RESOURCE_PENDING(F_SoundRestore, "sound_restore")
SOUND_RESOURCE_PENDING(F_SoundAdd, "sound_add")
SOUND_RESOURCE_PENDING(F_SoundReplace, "sound_replace")
SOUND_RESOURCE_PENDING(F_SoundDelete, "sound_delete")
