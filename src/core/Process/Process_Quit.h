// The user asked the game to quit (TERM, Ctrl+C, the window closed) while
// code may be running. Long runs look here and end early: the VM's and the
// tree interpreter's pumps end the running code, long built-ins stop their
// work, so the frame loop gets back to its normal shutdown.
#pragma once

// From a signal handler: only a flag is stored.
void Process_QuitSignalled();
// The frame loop's pump took a quit.
void Process_SetQuitTaken();
// The game's end events begin (they run whole), or a new run starts.
void Process_ForgetQuit();
// A quit is asked and the running code should end.
bool Process_QuitRequested();
