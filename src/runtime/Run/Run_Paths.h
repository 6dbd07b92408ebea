// The program's own folders.
#pragma once

// Cached once per run; each ends with a '/'. The save area is one folder,
// named by the game, right below the data home; null while the game name
// is unknown or cannot name a folder.
const char* GetProgramDirectory();
const char* GetSaveDirectory();
const char* GetExecutablePath();
void Runner_ForgetPaths();  // the next calls compute them again
