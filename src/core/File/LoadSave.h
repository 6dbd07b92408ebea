// The file sandbox. Scripts name files freely; every name is mapped either
// into the program folder (read only) or into the save area (where all
// writes land), or to nothing. Only paths the user picked in a file dialog
// during the run are used as they stand.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Mapped paths longer than this are refused rather than cut.
constexpr size_t LOADSAVE_PATH_SIZE = 2048;

// The places. Each setter takes a copy; null or "" forgets the value.
// Without a set program folder / save area the folder finders are asked,
// which the runner installs at start-up.
void LoadSave_SetWorkingDirectory(const char* dir);
// The folder of the game file (made absolute), as start-up sets it.
void LoadSave_SetWorkingDirectoryFromGamePath(const char* gamePath);
// The game file as start-up found it: the working directory follows it each
// time; the folder text scripts read (working_directory: the path up to its
// last separator, as given) is taken from the first one and kept.
void LoadSave_SetGamePath(const char* gamePath);
const char* LoadSave_GameFolder();  // null until a game path was set
void LoadSave_SetProgramDirectory(const char* dir);
void LoadSave_SetSaveDirectory(const char* dir);
using LoadSaveFolderProc = const char* (*)();
void LoadSave_SetFolderFinders(LoadSaveFolderProc programDirectory, LoadSaveFolderProc saveDirectory);
// Which finders are installed (the wiring check reads them).
bool LoadSave_HasProgramFolderFinder();
bool LoadSave_HasSaveFolderFinder();
const char* LoadSave_GetWorkingDirectory();  // "" when unset
std::string LoadSave_ProgramDirectory();     // ends with '/', "" when unknown
std::string LoadSave_SaveDirectory();        // ends with '/', "" when unknown

// Paths the user chose in open and save dialogs; the built-in library adds
// each one as the dialog returned it. LoadSave_ClearDialogPicks is for tests.
void LoadSave_AddOpenDialogPick(const char* path);
void LoadSave_AddSaveDialogPick(const char* path);
void LoadSave_ClearDialogPicks();

// Both separators are accepted; "." and ".." are resolved by text, without
// requiring the path to exist. Relative paths are taken against the working
// directory (the game's folder) once it is set, else the current folder, so
// the folder the program was started from does not matter. Gives "" for a
// null or empty path.
std::string LoadSave_FullPath(const char* path);

// Map a script path. The out buffer receives the real path, or "" when the
// path is outside the allowed places or does not fit; the result says which.
// Mapping a mapped path again gives it back unchanged.
bool LoadSave_MapReadPath(char* out, size_t outSize, const char* path);
bool LoadSave_MapWritePath(char* out, size_t outSize, const char* path);
std::string LoadSave_MapReadPath(const char* path);
std::string LoadSave_MapWritePath(const char* path);

// Whole-file reads: a new memory-manager block (not NUL-terminated; 1 byte
// for an empty file) the caller frees, or null. Files of 2 GB and more are
// refused, since sizes are 32-bit, and so are files over maxSize. Only
// regular files are opened, never blocking on a FIFO; inside the save area
// writes follow no links.
void* LoadSave_ReadWholeFile(const char* realPath, int32_t* outSize, int64_t maxSize = INT32_MAX - 1);
void* LoadSave_ReadSaveFile(const char* path, int32_t* outSize);
void* LoadSave_ReadBundleFile(const char* path, int32_t* outSize);
bool LoadSave_SaveFileExists(const char* path);
bool LoadSave_BundleFileExists(const char* path);
// The save area's file of that name, else the game folder's, as a whole-file
// read gives it; null when neither has it.
void* LoadSave_ReadGameFile(const char* path, int32_t* outSize);
bool LoadSave_WriteSaveFile(const char* path, const void* data, size_t length);
bool _WriteFile(const char* realPath, const void* data, size_t length);

// The one open of every file a script reaches. A real path inside the save
// area (or, for reading, the program folder) is walked folder by folder from
// that place without following any link; outside both (a dialog pick, an
// engine file) only the file itself must be no link. Only regular files are
// opened, a FIFO or device never blocks the open, and nothing is written
// through a file that has other names (hard links). Writes may create the
// missing folders of the save area. -1 / null when refused.
enum ELoadSaveAccess
{
    LOADSAVE_READ,        // existing file, reading
    LOADSAVE_WRITE,       // created or emptied, writing
    LOADSAVE_WRITE_READ,  // created or emptied, writing and reading
    LOADSAVE_UPDATE,      // created or kept, writing and reading
    LOADSAVE_APPEND,      // created or kept, appending and reading
    LOADSAVE_READ_WRITE,  // existing file, reading and writing
};
int LoadSave_OpenFile(const char* realPath, int access, bool makeFolders);
// The same as a C stream; the mode is fopen's ("r", "wb", "a+", "r+b", ...).
FILE* LoadSave_OpenStream(const char* realPath, const char* mode);

// A file opened for writing. An existing file is written beside the old
// one, which the new file replaces only at a complete finish (flushed,
// synced, closed), so a failed or cut write leaves the old file as it was.
// With LOADSAVE_NEW_IN_PLACE a file that does not exist yet is written under
// its own name from the open: it is there at once and keeps what reached it
// however the program ends. A write that fails removes its new file. Every
// write still open when the process ends (exit, a fatal error, out of
// memory) is finished as a close finishes it. The file beside an old one
// has a short name of its own, never listed to scripts; one that a killed
// program left is removed when the save area is first used.
struct SLoadSaveReplace
{
    int entry = -1;          // in the table of open writes; -1: none
    bool replacing = false;  // an old file is replaced at the finish
};
enum ELoadSaveWriteFlags
{
    LOADSAVE_MAKE_FOLDERS = 1,   // the missing folders of the path are made
    LOADSAVE_NEW_IN_PLACE = 2,   // a new file is written under its own name
};
FILE* LoadSave_BeginReplace(const char* realPath, const char* mode, SLoadSaveReplace* replace,
                            int flags = LOADSAVE_MAKE_FOLDERS);
// Flushes and closes the stream; with keep and every byte written the write
// is kept (a new file beside an old one takes its name). False, and the new
// file removed, when anything failed or keep is false.
bool LoadSave_FinishReplace(FILE* stream, SLoadSaveReplace* replace, bool keep);
// A name the sandbox gives the file beside an old one while it is written.
bool LoadSave_IsWriteTemporary(const char* name);

// Folder trees of real paths.
void File_CreatePathDirectory(const char* realPath);
bool Support_CreateDirectoryTree(char* path);  // strips one trailing separator in place
char* Support_StripTrailingBackslash(char* path);

// The game-file dialog of start-up. The dialog layer installs the open-file
// dialog; without it no file is chosen.
using LoadSaveOpenFileDialogProc = bool (*)(void* owner, const char* filter, char* out, size_t outSize);
void LoadSave_SetOpenFileDialogHook(LoadSaveOpenFileDialogProc proc);
bool LoadSave_HasOpenFileDialog();
bool LoadSave_OpenFileDialog(void* owner, const char* filter, char* out, size_t outSize);
char* LoadSave_AskGameFile();  // new memory-manager text, or null

// Platform hooks with nothing to do here.
void LoadSave_OnEmbeddedData(const void* data, size_t size);
void LoadSave_OnOptionsLoaded();
