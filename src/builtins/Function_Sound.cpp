// The "Sound.." group: legacy sound, CD and audio-engine built-ins. The
// legacy and CD ones are pending until their layer lands.
#include "builtins/Function_Sound.h"

#include <cstdarg>

#include "audio/Audio/Audio_Main.h"
#include "builtins/Function_Frame.h"
#include "core/Error/Code_Error.h"

#define SOUND_FUNCTIONS(X) \
    X(sound_play, 1) \
    X(sound_loop, 1) \
    X(sound_stop, 1) \
    X(sound_stop_all, 0) \
    X(sound_isplaying, 1) \
    X(sound_volume, 2) \
    X(sound_fade, 3) \
    X(sound_pan, 2) \
    X(sound_background_tempo, 1) \
    X(sound_global_volume, 1) \
    X(sound_set_search_directory, 1) \
    X(sound_effect_set, 2) \
    X(sound_effect_chorus, 8) \
    X(sound_effect_compressor, 7) \
    X(sound_effect_echo, 6) \
    X(sound_effect_flanger, 8) \
    X(sound_effect_gargle, 3) \
    X(sound_effect_equalizer, 4) \
    X(sound_effect_reverb, 5) \
    X(sound_3d_set_sound_position, 4) \
    X(sound_3d_set_sound_velocity, 4) \
    X(sound_3d_set_sound_distance, 3) \
    X(sound_3d_set_sound_cone, 7) \
    X(cd_init, 0) \
    X(cd_present, 0) \
    X(cd_number, 0) \
    X(cd_playing, 0) \
    X(cd_paused, 0) \
    X(cd_track, 0) \
    X(cd_length, 0) \
    X(cd_track_length, 1) \
    X(cd_position, 0) \
    X(cd_track_position, 0) \
    X(cd_play, 2) \
    X(cd_stop, 0) \
    X(cd_pause, 0) \
    X(cd_resume, 0) \
    X(cd_set_position, 1) \
    X(cd_set_track_position, 1) \
    X(cd_open_door, 0) \
    X(cd_close_door, 0) \
    X(MCI_command, 1)

SOUND_FUNCTIONS(FUNCTION_PENDING_BODY)

bool Function_CheckArgs(int32_t argc, const SValue* args, int32_t expected, ...)
{
    if (argc != expected)
    {
        Code_Error_ShowRuntime("Illegal argument count", false);
        return false;
    }
    va_list kinds;
    va_start(kinds, expected);
    bool ok = true;
    for (int32_t i = 0; i < expected; ++i)
        if (args[i].kind != va_arg(kinds, uint32_t))
        {
            ok = false;
            break;
        }
    va_end(kinds);
    if (!ok)
        Code_Error_ShowRuntime("Illegal argument type", false);
    return ok;
}

namespace
{
// ---- the audio engine ----
void F_AudioSystem(FUNCTION_ARGS)
{
    Result_Real(result, Audio_IsActive());
}
void F_AudioPlaySound(FUNCTION_ARGS)
{
    Result_Real(result, -1);
    if (!Function_CheckArgs(argc, args, 3, VALUE_REAL, VALUE_REAL, VALUE_REAL))
        return;
    Result_Real(result, Audio_PlaySimpleSound(Arg_Round(args, 0), Arg_Float(args, 1), Arg_Round(args, 2)));
}
void F_AudioPlaySoundAt(FUNCTION_ARGS)
{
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
    Audio_PlayMusic(Arg_Round(args, 0), Arg_Round(args, 1) > 0);
}
void F_AudioStopMusic(FUNCTION_ARGS)
{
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

void InitSoundFunctions()
{
    static const SFunctionEntry table[] = {
        SOUND_FUNCTIONS(FUNCTION_PENDING_ENTRY)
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
    Function_AddTable(table);
}
