// Ohmling, the game: its compiled events and scripts as one code table that
// the ohmling program hands to the engine before the game data loads.
#pragma once

#include "script/Compiled/Compiled.h"

const SCompiledGameCode* Ohmling_GameCode();
// Registers the table with the engine (Compiled_SetGameCode).
void Ohmling_Register();
