// The "Sound.." group: legacy sound, CD and audio-engine built-ins. Pending until the audio built-ins land.
#include "builtins/Function_Frame.h"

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
    X(MCI_command, 1) \
    X(audio_listener_position, 3) \
    X(audio_listener_velocity, 3) \
    X(audio_listener_orientation, 6) \
    X(audio_emitter_position, 4) \
    X(audio_emitter_velocity, 4) \
    X(audio_system, 0) \
    X(audio_emitter_create, 0) \
    X(audio_emitter_free, 1) \
    X(audio_play_sound, 3) \
    X(audio_play_sound_on, 4) \
    X(audio_play_sound_at, 9) \
    X(audio_falloff_set_model, 1) \
    X(audio_stop_sound, 1) \
    X(audio_pause_sound, 1) \
    X(audio_resume_sound, 1) \
    X(audio_pause_all, 0) \
    X(audio_resume_all, 0) \
    X(audio_is_playing, 1) \
    X(audio_is_paused, 1) \
    X(audio_exists, 1) \
    X(audio_master_gain, 1) \
    X(audio_emitter_exists, 1) \
    X(audio_get_type, 1) \
    X(audio_emitter_gain, 2) \
    X(audio_emitter_pitch, 2) \
    X(audio_emitter_falloff, 4) \
    X(audio_channel_num, 1) \
    X(audio_play_music, 2) \
    X(audio_stop_music, 0) \
    X(audio_pause_music, 0) \
    X(audio_resume_music, 0) \
    X(audio_music_is_playing, 0) \
    X(audio_music_gain, 2) \
    X(audio_sound_gain, 3) \
    X(audio_sound_pitch, 2) \
    X(audio_stop_all, 0) \
    X(audio_sound_length, 1)

SOUND_FUNCTIONS(FUNCTION_PENDING_BODY)

void InitSoundFunctions()
{
    static const SFunctionEntry table[] = {SOUND_FUNCTIONS(FUNCTION_PENDING_ENTRY)};
    Function_AddTable(table);
}
