// Folder and name helpers under the file built-ins, and the run's temporary
// folder. Texts given back are memory-manager blocks the caller frees.
#pragma once

// Removes a folder and everything below it. Symbolic links inside are
// removed as links, never followed. True when the folder is gone.
bool Support_DeleteTree(const char* path);
bool Support_IsDotEntry(const char* name);

bool Support_FileExists(const char* path);       // exists, not a folder, not a device
bool Support_DirectoryExists(const char* path);  // exists and is a folder
char* Support_GetCurrentDirectory();
char* Support_GetTempDirectory();  // null when there is no temporary folder

// Path parts: the separator is the last backslash, or the last slash when
// there is no backslash.
char* Support_FilenameDir(const char* path);
char* Support_FilenameName(const char* path);
char* Support_FilenameDrive(const char* path);
char* Support_FilenameExt(const char* path);

// The run's temporary folder: $TMPDIR (else /tmp) / tq_ttt_XXXXXX.
bool Support_InitTempDirectory();
bool Support_CreateTempDirectory(const char* base);
bool Support_Init();
// The run's own temporary folder, made at start-up and deleted at shutdown.
bool File_CreateRunTempFolder();
void File_DeleteRunTempFolder();
void Support_Shutdown();
