// File search, attributes, command-line arguments and program launching
// under the file built-ins.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Attribute bits, as the scripts know them.
constexpr int32_t FILE_ATTR_READONLY = 1;
constexpr int32_t FILE_ATTR_HIDDEN = 2;
constexpr int32_t FILE_ATTR_SYSTEM = 4;
constexpr int32_t FILE_ATTR_DIRECTORY = 16;
constexpr int32_t FILE_ATTR_ARCHIVE = 32;
constexpr int32_t FILE_ATTR_MASK = 0x37;

// Adds a found name unless it is "." or ".." or already listed.
void File_FindListAdd(std::vector<std::string>& list, const char* name);
// Lists the names matching the save-area pattern, then the program-folder
// pattern ("*" and "?" wildcards in the last component, letter case
// ignored). Folders need the folder bit in the mask; other entries are
// taken when the mask has no other bit or shares one with theirs.
// -1 when the second pattern matches nothing, else 0.
int32_t File_FindAll(std::vector<std::string>& list, const char* savePattern, const char* programPattern,
                     double attributeMask);
// Attribute bits of a real path (read-only: no owner write permission;
// hidden: a name starting with "."), 0 when it does not exist.
int32_t File_Attributes(const char* realPath);

// The program's command line, kept by the runner; the text is read at each
// call, so it may change after it is set. Null: an empty command line.
void File_SetCommandLine(const char* text);
// Arguments of the program's command line, the program itself first.
int32_t File_ParameterCount();
// Argument n as a new memory-manager text, or null outside 0..count-1.
// `reuse` (may be null) is taken over: filled and returned when it is
// large enough, freed otherwise.
char* File_ParameterString(char* reuse, int32_t index);
// Splits a command line by the rules the runner quotes arguments with:
// spaces and tabs separate, double quotes group (and are dropped).
std::vector<std::string> File_SplitCommandLine(const char* text);

// Launches go through an argument vector, never a shell. A program file
// runs with the parameters; anything else (a document, a URL) is handed to
// xdg-open. True when the process started.
bool File_ExecuteShell(const char* file, const char* parameters, const char* folder);
// Hands the target (a URL) to xdg-open as its one argument.
bool File_OpenWithDesktop(const char* target, const char* folder);
// Starts the program in the folder with the arguments; with wait == 1 the
// call returns after the program ends, pumping the window meanwhile.
bool File_ExecuteProgram(const char* program, const char* arguments, const char* folder, int32_t wait);
// Run while waiting for a launched program (the runner's message pump); null: nothing.
void File_SetWaitPump(void (*pump)());
