// Compile errors of code compiled at run time, runtime errors of built-ins,
// the VM and compiled code, the error dialog, and the names of events and
// keys that the reports use. Main thread only.
#pragma once
#include <cstdint>

class CVariableList;

// ---- error state ----
extern bool& g_CompileErrorOccurred;
extern char*& g_pCompileErrorText;  // memory-manager text, null when none
extern bool& g_ErrorAborting;       // once set, every later report is ignored
extern bool& g_ErrorOccurred;       // error_occurred
extern char*& g_pErrorLast;         // error_last (memory-manager text, null = "")
extern bool& g_ErrorSilent;         // no console line (debugger watch evaluation)

// Forgets every error of the run (a new run, tests).
void Code_Error_Reset();

// ---- compile errors ----
enum class ECodeTextKind
{
    Program,
    Expression,
};
// Keeps the first error of a compilation. position is a byte offset into
// text; it is clamped to the text.
void Code_Error_Compile(const char* text, ECodeTextKind kind, int32_t position, const char* message);
// Clears the compile-error flag when a compilation begins.
void Code_Error_ClearCompile();

// ---- what showing an error needs of the program around it ----
// The runner installs these at start-up. A null entry does nothing or answers
// false: no full screen to leave, no dialogs, nothing to abort.
struct SErrorHost
{
    // Before any dialog or report; the window is graphics', above core.
    void (*leaveFullscreen)() = nullptr;
    // The debugger window shows the error; the debugger sits near the top.
    void (*updateDebugger)() = nullptr;
    // The game's option; the options are the world's.
    bool (*abortOnAllErrors)() = nullptr;
    // "-noerrors" turns them off; the command line is the runner's.
    bool (*dialogsShown)() = nullptr;
    // Lets the window settle, then shows the dialog; true when Abort was
    // pressed. The window's pump and the dialogs sit above core.
    bool (*showDialog)(const char* text, bool allowIgnore) = nullptr;
    // The input to forget after a dialog is the world's.
    void (*clearInput)() = nullptr;
    // Ends the game (room request -400 and a quit): the world's and the window's.
    void (*abortGame)() = nullptr;
};
SErrorHost& Code_Error_Host();

// ---- showing errors ----
// Reports the message; abort ends the game (room request -400 and a quit).
void Code_Error_Show(const char* message, bool abort);
// Shows the error dialog; true when Abort was pressed.
bool Code_Error_Dialog(const char* message, bool allowIgnore);
// The dialog's form of a message: a rule, then the lines with "\r\n" ends.
// Returns a memory-manager text.
char* Code_Error_DialogText(const char* message);

// Builds the report of a runtime error (event, object, call stack, source
// line) and shows it; prints the variables of the failing code afterwards.
void Code_Error_ShowRuntime(const char* message, bool fatal);
// The report of a fatal error of the VM or the compiled code, then the
// process ends with status 255.
[[noreturn]] void Code_Error_FatalExit(const char* message);

// The error dialog's parameters, made once and kept for the run.
class CErrorForm
{
public:
    const char* text = nullptr;
    bool allowIgnore = true;
    // True when Abort was pressed.
    bool ShowModal();
};
CErrorForm* Code_Error_Form();

// ---- what the runtime-error report reads of the running game ----
// Event types that are not object events.
constexpr int32_t ERROR_EVENT_SHADER = -1;
constexpr int32_t ERROR_EVENT_TIMELINE = 100000;

struct SErrorEvent
{
    int32_t type = 0;         // EventType, ERROR_EVENT_SHADER or ERROR_EVENT_TIMELINE
    int32_t number = 0;       // subtype, or the moment's time
    int32_t objectIndex = -1; // object, or the timeline of a moment
    int32_t actionIndex = 0;
};

// One frame of the VM's call stack as the report shows it.
struct SErrorFrame
{
    const char* name = nullptr;        // the code's own name
    bool hasCode = true;               // false ends the walk over callers
    bool hasDebugInfo = false;         // a debug record exists at its pc
    const char* scriptName = nullptr;  // from the debug information, may be null
    int32_t line = -1;
    const char* lineText = nullptr;
};

// Each owner fills its own entries; a null entry gives the default noted.
// Every owner sits above core, which reports the errors of all layers.
struct SErrorContextHooks
{
    // The world's event dispatch; default {0, 0, -1, 0}.
    SErrorEvent (*currentEvent)() = nullptr;
    // The world's objects and timelines; default "<undefined>".
    const char* (*objectName)(int32_t) = nullptr;
    const char* (*timelineName)(int32_t) = nullptr;
    // Graphics' shader being compiled.
    const char* (*shaderName)(bool* fragment) = nullptr;
    // The VM's (script's) running frame and its call depth; false when no VM
    // code runs.
    bool (*vmFrame)(SErrorFrame* frame, int32_t* callDepth) = nullptr;
    // The VM's caller frame `level` (0 is the innermost caller); false when none.
    bool (*vmCaller)(int32_t level, SErrorFrame* frame) = nullptr;
    // The VM's locals of the failing code.
    CVariableList* (*vmLocals)() = nullptr;
    // The failing code's self, an instance of the world.
    CVariableList* (*selfVariables)() = nullptr;
};
SErrorContextHooks& Code_Error_Hooks();

// ---- names of events and keys (static buffers: the next call replaces) ----
const char* Event_GetDescription(int32_t type, int32_t number);
const char* Event_GetName(int32_t type, int32_t number);
const char* Event_GetStepKindName(int32_t number);
const char* Event_GetKeyName(int32_t key);
const char* Event_GetMouseName(int32_t number);
const char* Event_GetOtherName(int32_t number);
const char* Event_GetAsyncName(int32_t number);
