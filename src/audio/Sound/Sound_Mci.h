// The two players that drive MCI with command strings: MP3 music under a
// numbered alias, and CD audio (every operation opens "cdaudio" again).
#pragma once
#include <cstdint>

// ---- music ----
void MP3_Play(const char* name, bool loop);
void MP3_Stop();
void MP3_Pause();
void MP3_Resume();
bool MP3_IsActive();   // playing or paused
bool MP3_IsPlaying();
void MP3_SetVolume(float volume);  // 1.0 is full
void MP3_Tick();
int32_t MP3_Alias();  // the number of the open music's alias; 0 for none
void MP3_Forget();    // the open music's device went away with every other

// ---- CD audio ----
void CD_Init();
bool CD_IsPresent();
int32_t CD_TrackCount();
bool CD_IsPlaying();
bool CD_IsPaused();
int32_t CD_CurrentTrack();
int32_t CD_Length();
int32_t CD_TrackLength(int32_t track);
int32_t CD_Position();
int32_t CD_TrackPosition();
void CD_Play(int32_t first, int32_t last);
void CD_Stop();
void CD_Pause();
void CD_Resume();
void CD_SetPosition(int32_t ms);
void CD_SetTrackPosition(int32_t ms);
void CD_OpenDoor();
void CD_CloseDoor();
