// The "Sound.." group: legacy sound, CD and audio-engine built-ins.
#include "builtins/Function_Sound.h"

#include <cstdarg>

#include "audio/Audio/Audio_Main.h"
#include "audio/Sound/Sound_Main.h"
#include "audio/Sound/Sound_Mci.h"
#include "builtins/Function_Frame.h"
#include "core/Error/Code_Error.h"
#include "core/Memory/MemoryManager.h"
#include "platform/mci/Mci.h"

// Script-facing bodies for three sound back ends: the legacy layer, CD and MCI, and the audio
// engine. InitSoundFunctions registers a table that ties script names to bodies, and a body
// converts its arguments by position, calls the back end and writes any answer to result. Legacy
// bodies first ask LegacyOff, apart from three 3D hooks, and those that act on one sound then
// fetch its CSound, which supplies file name, slot and stored volume. That volume is state shared
// between calls: sound_volume writes it and PlaySound reads it back. Function_CheckArgs compares
// argument kinds with a variadic list and stops at the first mismatch.
bool Function_CheckArgs(int32_t argc, const SValue* args, int32_t expected, ...)
{
    // The count is tested first because the loop below reads args[0] to args[expected - 1], which
    // would run past the passed arguments if fewer had come.
    if (argc != expected)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return false;
    }
    // The caller must pass one 32-bit kind for each expected argument, since va_arg cannot tell
    // where the list ends.
    va_list kinds;
    va_start(kinds, expected);
    bool ok = true;
    // With three VALUE_REAL expected and a string as the second argument, i = 0 matches, i = 1
    // does not, and the third argument is not looked at.
    for (int32_t i = 0; i < expected; ++i)
        if (args[i].kind != va_arg(kinds, uint32_t))
        {
            // Leaves the loop instead of the function, because va_end has to run before the
            // return.
            ok = false;
            break;
        }
    va_end(kinds);
    // The error is raised once after the loop, however many arguments are of the wrong kind.
    if (!ok)
        Code_Error_ShowRuntime("Illegal argument type", false);
    return ok;
}

namespace
{
// ---- the legacy sound layer ----

// The legacy built-ins stand aside when the game chose the audio engine or
// "-noaudio" was given.
bool LegacyOff()
{
    // Either answer alone is enough. Guarded callers return before they look up the sound, so a
    // bad index raises no error while the legacy layer is off.
    return Sound_EngineChosen() || Sound_NoAudio();
}

// The sound of the first argument, or null after "Sound does not exist.".
CSound* LookUp(const SValue* args)
{
    // Argument 0 is read here, so a built-in that uses this helper must take the sound index
    // first.
    CSound* sound = Sound_Data(Arg_Round(args, 0));
    // The false makes the error non-fatal. Execution comes back here and the null goes to the
    // caller, which has to test it before using the sound.
    if (sound == nullptr)
        Code_Error_ShowRuntime("Sound does not exist.", false);
    return sound;
}

// Common body of sound_play and sound_loop, which differ just in the loop flag handed to
// Sound_Play.
void PlaySound(const SValue* args, bool loop)
{
    if (LegacyOff())
        return;
    CSound* sound = LookUp(args);
    if (sound == nullptr)
        return;
    // The back end gets both the file name and the slot. Stop and is-playing pass the same pair,
    // so they speak of the same sound.
    Sound_Play(sound->fileName.c_str(), sound->GetSlot(), loop);
    // The stored volume is sent again after each play because a fade may have left the slot at
    // another level. With 0.8 stored and a fade down to 0, the next play is set to 0.8.
    Sound_SetVolume(sound->GetSlot(), sound->volume, 1);
}

// The effect and 3D hooks: the sound is loaded into a slot, nothing else.
void SlotHook(const SValue* args, int32_t argc, bool guarded,
              void (*hook)(int32_t slot, const double* values, int32_t count))
{
    // Hooks passed with guarded set to false go on to the lookup, and can report a missing sound,
    // even when the legacy layer is off.
    if (guarded && LegacyOff())
        return;
    CSound* sound = LookUp(args);
    if (sound == nullptr)
        return;
    // Zero-filled, so entries that the script gave no argument for read as 0 in the hook.
    double values[8] = {};
    // The sound index is not a value, hence the minus one, and the cap keeps the loop inside the
    // array. sound_effect_chorus with 8 arguments gives a count of 7, filling values[0] to
    // values[6] from args[1] to args[7].
    int32_t count = argc - 1 < 8 ? argc - 1 : 8;
    for (int32_t i = 0; i < count; ++i)
        values[i] = Arg_Real(args, i + 1);
    // The count goes along because the zeros after the last value look the same as zeros sent by
    // the script.
    hook(sound->GetSlot(), values, count);
}

void F_SoundPlay(FUNCTION_ARGS)
{
    PlaySound(args, false);
}
void F_SoundLoop(FUNCTION_ARGS)
{
    PlaySound(args, true);
}
void F_SoundStop(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    if (CSound* sound = LookUp(args))
        Sound_Stop(sound->fileName.c_str(), sound->GetSlot());
}
void F_SoundStopAll(FUNCTION_ARGS)
{
    if (!LegacyOff())
        Sound_StopAll();
}
void F_SoundIsPlaying(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    // Asks Sound_Data directly instead of LookUp, so a missing sound simply answers 0 and raises
    // no error. The null test in the next line must stay ahead of the GetSlot call.
    CSound* sound = Sound_Data(Arg_Round(args, 0));
    bool playing = sound && Sound_IsPlaying(sound->fileName.c_str(), sound->GetSlot());
    Result_Real(result, playing ? 1 : 0);
}
void F_SoundVolume(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    if (CSound* sound = LookUp(args))
    {
        // Stored first and then applied, so the level affects the slot now and is also the one
        // PlaySound sends at the next play. A volume set before the sound is started is therefore
        // kept.
        sound->volume = Arg_Real(args, 1);
        Sound_SetVolume(sound->GetSlot(), sound->volume, 1);
    }
}
// The sound's stored volume stays: the next play brings it back.
void F_SoundFade(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    // Uses the same call as sound_volume, but the script's third argument replaces the fixed 1,
    // and sound->volume is not written.
    if (CSound* sound = LookUp(args))
        Sound_SetVolume(sound->GetSlot(), Arg_Real(args, 1), Arg_Round(args, 2));
}
void F_SoundPan(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    // The pan goes to the slot alone. Unlike the volume it is not kept in the CSound here, and
    // PlaySound does not send it again.
    if (CSound* sound = LookUp(args))
        Sound_SetPan(sound->GetSlot(), Arg_Real(args, 1));
}
void F_SoundBackgroundTempo(FUNCTION_ARGS)
{
    if (!LegacyOff())
        Sound_SetBackgroundTempo(Arg_Real(args, 0));
}
void F_SoundGlobalVolume(FUNCTION_ARGS)
{
    // A setting for the whole layer, so there is no sound index and the level is argument 0. The
    // script's double is narrowed to float.
    if (!LegacyOff())
        Sound_SetMasterVolume(static_cast<float>(Arg_Real(args, 0)));
}
void F_SoundSetSearchDirectory(FUNCTION_ARGS)
{
    // The text is passed straight on and not freed here, unlike the buffer that F_MCICommand gets
    // from SValue_ToNewText.
    if (!LegacyOff())
        Sound_SetSearchDirectory(SValue_AsText(&args[0]));
}
void F_SoundEffectSet(FUNCTION_ARGS)
{
    if (LegacyOff())
        return;
    if (CSound* sound = LookUp(args))
        Sound_SetEffect(sound->GetSlot(), Arg_Round(args, 1));
}
void F_SoundEffectChorus(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectChorus);
}
void F_SoundEffectCompressor(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectCompressor);
}
void F_SoundEffectEcho(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectEcho);
}
void F_SoundEffectFlanger(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectFlanger);
}
void F_SoundEffectGargle(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectGargle);
}
void F_SoundEffectEqualizer(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectEqualizer);
}
void F_SoundEffectReverb(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_EffectReverb);
}
void F_Sound3DSetSoundPosition(FUNCTION_ARGS)
{
    SlotHook(args, argc, true, Sound_3DSetPosition);
}
// These three look the sound up whichever sound system is on.
void F_Sound3DSetSoundVelocity(FUNCTION_ARGS)
{
    SlotHook(args, argc, false, Sound_3DSetVelocity);
}
void F_Sound3DSetSoundDistance(FUNCTION_ARGS)
{
    SlotHook(args, argc, false, Sound_3DSetDistance);
}
void F_Sound3DSetSoundCone(FUNCTION_ARGS)
{
    SlotHook(args, argc, false, Sound_3DSetCone);
}

// ---- CD audio and raw MCI: no guard ----
void F_CDInit(FUNCTION_ARGS)
{
    CD_Init();
}
void F_CDPresent(FUNCTION_ARGS)
{
    // Script results are reals, so a yes or no answer is written as 1 or 0, here and in the other
    // queries of this kind.
    Result_Real(result, CD_IsPresent() ? 1 : 0);
}
void F_CDNumber(FUNCTION_ARGS)
{
    Result_Real(result, CD_TrackCount());
}
void F_CDPlaying(FUNCTION_ARGS)
{
    Result_Real(result, CD_IsPlaying() ? 1 : 0);
}
void F_CDPaused(FUNCTION_ARGS)
{
    Result_Real(result, CD_IsPaused() ? 1 : 0);
}
void F_CDTrack(FUNCTION_ARGS)
{
    Result_Real(result, CD_CurrentTrack());
}
void F_CDLength(FUNCTION_ARGS)
{
    Result_Real(result, CD_Length());
}
void F_CDTrackLength(FUNCTION_ARGS)
{
    Result_Real(result, CD_TrackLength(Arg_Round(args, 0)));
}
void F_CDPosition(FUNCTION_ARGS)
{
    Result_Real(result, CD_Position());
}
void F_CDTrackPosition(FUNCTION_ARGS)
{
    Result_Real(result, CD_TrackPosition());
}
void F_CDPlay(FUNCTION_ARGS)
{
    CD_Play(Arg_Round(args, 0), Arg_Round(args, 1));
}
void F_CDStop(FUNCTION_ARGS)
{
    CD_Stop();
}
void F_CDPause(FUNCTION_ARGS)
{
    CD_Pause();
}
void F_CDResume(FUNCTION_ARGS)
{
    CD_Resume();
}
void F_CDSetPosition(FUNCTION_ARGS)
{
    CD_SetPosition(Arg_Round(args, 0));
}
void F_CDSetTrackPosition(FUNCTION_ARGS)
{
    CD_SetTrackPosition(Arg_Round(args, 0));
}
void F_CDOpenDoor(FUNCTION_ARGS)
{
    CD_OpenDoor();
}
void F_CDCloseDoor(FUNCTION_ARGS)
{
    CD_CloseDoor();
}
// A real is sent as its text form, as string() shows it.
void F_MCICommand(FUNCTION_ARGS)
{
    // SValue_ToNewText hands over a buffer that this function owns and must release with MEM_FREE
    // on its way out.
    char* command = SValue_ToNewText(&args[0]);
    // Zero-filled so that the answer is a valid empty string even when nothing is written into it.
    char answer[256] = {};
    // The limit is one less than the 256 bytes of the buffer, which leaves the last zero in place
    // as terminator.
    Mci().SendString(command, answer, 255);
    // Released only after the send, which reads the command text.
    MEM_FREE(command);
    SValue_SetString(result, answer);
}

// ---- the audio engine ----
void F_AudioSystem(FUNCTION_ARGS)
{
    Result_Real(result, Audio_IsActive());
}
void F_AudioPlaySound(FUNCTION_ARGS)
{
    // Set before the check, so a call with a wrong count or kind still answers -1. The line after
    // the check overwrites it with the engine's number.
    Result_Real(result, -1);
    // The one body in the group that tests argument kinds itself; the others go straight to the
    // Arg_ helpers.
    if (!Function_CheckArgs(argc, args, 3, VALUE_REAL, VALUE_REAL, VALUE_REAL))
        return;
    Result_Real(result, Audio_PlaySimpleSound(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Round(args, 2)));
}
void F_AudioPlaySoundAt(FUNCTION_ARGS)
{
    // Nine arguments in the script's order: the first and the one at index 7 are rounded to whole
    // numbers, the rest stay floats. C++ converts between the two without an error, so a swapped
    // pair would still compile.
    Result_Real(result, Audio_PlaySoundAt(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                                          Arg_Float(args, 4), Arg_Float(args, 5), Arg_Float(args, 6),
                                          Arg_Round(args, 7), Arg_Float(args, 8)));
}
void F_AudioPlaySoundOn(FUNCTION_ARGS)
{
    Result_Real(result, Audio_PlaySound(Arg_Round(args, 0), Arg_Round(args, 1), Arg_Round(args, 2), Arg_Float(args, 3)));
}
void F_AudioStopSound(FUNCTION_ARGS)
{
    Audio_StopSound(Arg_Round(args, 0));
}
void F_AudioPauseSound(FUNCTION_ARGS)
{
    Audio_PauseSound(Arg_Round(args, 0));
}
void F_AudioResumeSound(FUNCTION_ARGS)
{
    Audio_ResumeSound(Arg_Round(args, 0));
}
void F_AudioStopAll(FUNCTION_ARGS)
{
    Audio_StopAll();
}
void F_AudioPauseAll(FUNCTION_ARGS)
{
    Audio_PauseAll();
}
void F_AudioResumeAll(FUNCTION_ARGS)
{
    Audio_ResumeAll();
}
void F_AudioExists(FUNCTION_ARGS)
{
    Result_Real(result, Audio_Exists(Arg_Round(args, 0)) ? 1 : 0);
}
void F_AudioIsPlaying(FUNCTION_ARGS)
{
    Result_Real(result, Audio_IsPlaying(Arg_Round(args, 0)) ? 1 : 0);
}
void F_AudioIsPaused(FUNCTION_ARGS)
{
    Result_Real(result, Audio_IsPaused(Arg_Round(args, 0)) ? 1 : 0);
}
void F_AudioGetType(FUNCTION_ARGS)
{
    Result_Real(result, Audio_GetType(Arg_Round(args, 0)));
}
void F_AudioSoundGain(FUNCTION_ARGS)
{
    Audio_SetSoundGain(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Round(args, 2));
}
void F_AudioSoundPitch(FUNCTION_ARGS)
{
    Audio_SetSoundPitch(Arg_Round(args, 0), Arg_Float(args, 1));
}
void F_AudioSoundLength(FUNCTION_ARGS)
{
    Result_Real(result, Audio_SoundLength(Arg_Round(args, 0)));
}
void F_AudioMasterGain(FUNCTION_ARGS)
{
    Audio_SetMasterGain(Arg_Float(args, 0));
}
void F_AudioChannelNum(FUNCTION_ARGS)
{
    Audio_SetChannelCount(Arg_Round(args, 0));
}
void F_AudioFalloffSetModel(FUNCTION_ARGS)
{
    Audio_SetFalloffModel(Arg_Round(args, 0));
}
void F_AudioPlayMusic(FUNCTION_ARGS)
{
    // The flag is on only when the rounded value is above zero: 1 turns it on, while 0, 0.4
    // (rounded to 0) and -1 leave it off.
    Audio_PlayMusic(Arg_Round(args, 0), Arg_Round(args, 1) > 0);
}
void F_AudioStopMusic(FUNCTION_ARGS)
{
    // No number is passed by the stop, pause, resume, query and gain calls for music, so the
    // engine itself has to know which music is meant.
    Audio_StopMusic();
}
void F_AudioPauseMusic(FUNCTION_ARGS)
{
    Audio_PauseMusic();
}
void F_AudioResumeMusic(FUNCTION_ARGS)
{
    Audio_ResumeMusic();
}
void F_AudioMusicIsPlaying(FUNCTION_ARGS)
{
    Result_Real(result, Audio_IsMusicPlaying() ? 1 : 0);
}
void F_AudioMusicGain(FUNCTION_ARGS)
{
    Audio_SetMusicGain(Arg_Float(args, 0), Arg_Round(args, 1));
}
void F_AudioEmitterCreate(FUNCTION_ARGS)
{
    // The number returned here is what the script later passes as argument 0 to the other emitter
    // built-ins.
    Result_Real(result, Audio_CreateEmitter());
}
void F_AudioEmitterFree(FUNCTION_ARGS)
{
    Audio_FreeEmitter(Arg_Round(args, 0));
}
void F_AudioEmitterExists(FUNCTION_ARGS)
{
    Result_Real(result, Audio_EmitterExists(Arg_Round(args, 0)) ? 1 : 0);
}
void F_AudioEmitterPosition(FUNCTION_ARGS)
{
    Audio_SetEmitterPosition(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}
void F_AudioEmitterVelocity(FUNCTION_ARGS)
{
    Audio_SetEmitterVelocity(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}
void F_AudioEmitterGain(FUNCTION_ARGS)
{
    Audio_SetEmitterGain(Arg_Round(args, 0), Arg_Float(args, 1));
}
void F_AudioEmitterPitch(FUNCTION_ARGS)
{
    Audio_SetEmitterPitch(Arg_Round(args, 0), Arg_Float(args, 1));
}
void F_AudioEmitterFalloff(FUNCTION_ARGS)
{
    Audio_SetEmitterFalloff(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}
void F_AudioListenerPosition(FUNCTION_ARGS)
{
    // The listener has no number, so its values start at argument 0, where the emitter versions
    // start at argument 1.
    Audio_SetListenerPosition(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}
void F_AudioListenerVelocity(FUNCTION_ARGS)
{
    Audio_SetListenerVelocity(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}
void F_AudioListenerOrientation(FUNCTION_ARGS)
{
    Audio_SetListenerOrientation(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                                 Arg_Float(args, 4), Arg_Float(args, 5));
}
}  // namespace

// Hands the whole group to the function registry. sound_exists, sound_add and the other resource
// built-ins are not in this table, as they are registered with another group.
void InitSoundFunctions()
{
    // A row holds the script name, the body and the argument count. The count must cover the
    // highest index the body reads: F_AudioPlaySoundAt reads args[8], so its row says 9. For the
    // effect and 3D rows it also matches the number of values SlotHook passes on, plus one for the
    // sound index. Being static, the rows stay valid after this function returns.
    static const SFunctionEntry table[] = {
        {"sound_play", F_SoundPlay, 1},
        {"sound_loop", F_SoundLoop, 1},
        {"sound_stop", F_SoundStop, 1},
        {"sound_stop_all", F_SoundStopAll, 0},
        {"sound_isplaying", F_SoundIsPlaying, 1},
        {"sound_volume", F_SoundVolume, 2},
        {"sound_fade", F_SoundFade, 3},
        {"sound_pan", F_SoundPan, 2},
        {"sound_background_tempo", F_SoundBackgroundTempo, 1},
        {"sound_global_volume", F_SoundGlobalVolume, 1},
        {"sound_set_search_directory", F_SoundSetSearchDirectory, 1},
        {"sound_effect_set", F_SoundEffectSet, 2},
        {"sound_effect_chorus", F_SoundEffectChorus, 8},
        {"sound_effect_compressor", F_SoundEffectCompressor, 7},
        {"sound_effect_echo", F_SoundEffectEcho, 6},
        {"sound_effect_flanger", F_SoundEffectFlanger, 8},
        {"sound_effect_gargle", F_SoundEffectGargle, 3},
        {"sound_effect_equalizer", F_SoundEffectEqualizer, 4},
        {"sound_effect_reverb", F_SoundEffectReverb, 5},
        {"sound_3d_set_sound_position", F_Sound3DSetSoundPosition, 4},
        {"sound_3d_set_sound_velocity", F_Sound3DSetSoundVelocity, 4},
        {"sound_3d_set_sound_distance", F_Sound3DSetSoundDistance, 3},
        {"sound_3d_set_sound_cone", F_Sound3DSetSoundCone, 7},
        {"cd_init", F_CDInit, 0},
        {"cd_present", F_CDPresent, 0},
        {"cd_number", F_CDNumber, 0},
        {"cd_playing", F_CDPlaying, 0},
        {"cd_paused", F_CDPaused, 0},
        {"cd_track", F_CDTrack, 0},
        {"cd_length", F_CDLength, 0},
        {"cd_track_length", F_CDTrackLength, 1},
        {"cd_position", F_CDPosition, 0},
        {"cd_track_position", F_CDTrackPosition, 0},
        {"cd_play", F_CDPlay, 2},
        {"cd_stop", F_CDStop, 0},
        {"cd_pause", F_CDPause, 0},
        {"cd_resume", F_CDResume, 0},
        {"cd_set_position", F_CDSetPosition, 1},
        {"cd_set_track_position", F_CDSetTrackPosition, 1},
        {"cd_open_door", F_CDOpenDoor, 0},
        {"cd_close_door", F_CDCloseDoor, 0},
        {"MCI_command", F_MCICommand, 1},
        {"audio_listener_position", F_AudioListenerPosition, 3},
        {"audio_listener_velocity", F_AudioListenerVelocity, 3},
        {"audio_listener_orientation", F_AudioListenerOrientation, 6},
        {"audio_emitter_position", F_AudioEmitterPosition, 4},
        {"audio_emitter_velocity", F_AudioEmitterVelocity, 4},
        {"audio_system", F_AudioSystem, 0},
        {"audio_emitter_create", F_AudioEmitterCreate, 0},
        {"audio_emitter_free", F_AudioEmitterFree, 1},
        {"audio_play_sound", F_AudioPlaySound, 3},
        {"audio_play_sound_on", F_AudioPlaySoundOn, 4},
        {"audio_play_sound_at", F_AudioPlaySoundAt, 9},
        {"audio_falloff_set_model", F_AudioFalloffSetModel, 1},
        {"audio_stop_sound", F_AudioStopSound, 1},
        {"audio_pause_sound", F_AudioPauseSound, 1},
        {"audio_resume_sound", F_AudioResumeSound, 1},
        {"audio_pause_all", F_AudioPauseAll, 0},
        {"audio_resume_all", F_AudioResumeAll, 0},
        {"audio_is_playing", F_AudioIsPlaying, 1},
        {"audio_is_paused", F_AudioIsPaused, 1},
        {"audio_exists", F_AudioExists, 1},
        {"audio_master_gain", F_AudioMasterGain, 1},
        {"audio_emitter_exists", F_AudioEmitterExists, 1},
        {"audio_get_type", F_AudioGetType, 1},
        {"audio_emitter_gain", F_AudioEmitterGain, 2},
        {"audio_emitter_pitch", F_AudioEmitterPitch, 2},
        {"audio_emitter_falloff", F_AudioEmitterFalloff, 4},
        {"audio_channel_num", F_AudioChannelNum, 1},
        {"audio_play_music", F_AudioPlayMusic, 2},
        {"audio_stop_music", F_AudioStopMusic, 0},
        {"audio_pause_music", F_AudioPauseMusic, 0},
        {"audio_resume_music", F_AudioResumeMusic, 0},
        {"audio_music_is_playing", F_AudioMusicIsPlaying, 0},
        {"audio_music_gain", F_AudioMusicGain, 2},
        {"audio_sound_gain", F_AudioSoundGain, 3},
        {"audio_sound_pitch", F_AudioSoundPitch, 2},
        {"audio_stop_all", F_AudioStopAll, 0},
        {"audio_sound_length", F_AudioSoundLength, 1},
    };
    // No row count is passed, so a new built-in needs only its row in the table.
    Function_AddTable(table);
}
