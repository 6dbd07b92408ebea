/*
 * Records compile errors and reports runtime errors. A runtime error gathers the current event, VM
 * frames and names through installed hooks, builds one report, and passes it to the common display
 * routine, which runs the dialog, logs the text, stores it as the last error and may end the game.
 * The program around it is reached only through function pointers that may be null, each checked
 * before its call. All routines share one error state, whose aborting flag silences later reports
 * until a reset.
 */
#include "core/Error/Code_Error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Console/Console.h"
#include "core/Memory/MemoryManager.h"
#include "core/Process/Process_Exit.h"
#include "core/State/State.h"
#include "core/Text/TextFormat.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"

namespace
{
// Frees the old text before copying the new one, so text must not point into the string that
// *holder already owns.
void ReplaceText(char** holder, const char* text)
{
    MEM_FREE(*holder);
    *holder = text ? MEM_STRDUP(text) : nullptr;
}

// The errors of a run.
struct SErrorState
{
    bool compileErrorOccurred = false;
    char* compileErrorText = nullptr;
    bool aborting = false;
    bool occurred = false;
    char* last = nullptr;
    bool silent = false;

    // Goes through ReplaceText for both texts, so that they are freed and not just forgotten.
    void Reset()
    {
        compileErrorOccurred = false;
        ReplaceText(&compileErrorText, nullptr);
        aborting = false;
        occurred = false;
        ReplaceText(&last, nullptr);
        silent = false;
    }
};
TLayerState<SErrorState> g_Errors(EStateLayer::Core, "errors");

// Installed by the runner at start-up; the form holds its text only while shown.
struct SErrorProcess
{
    SErrorContextHooks hooks;
    SErrorHost host;
    CErrorForm form;
};
// constinit makes the null hooks part of the program image, so an entry installed by another
// file's static initialiser cannot be overwritten by a later construction here.
constinit SErrorProcess g_ErrorProcess;
SErrorContextHooks& g_Hooks = g_ErrorProcess.hooks;
SErrorHost& g_Host = g_ErrorProcess.host;
CErrorForm& g_ErrorForm = g_ErrorProcess.form;
}  // namespace

// The public names are references into g_Errors, so a Reset shows through them at once. They must
// stay below its definition, because statics in one file are initialised in order.
bool& g_CompileErrorOccurred = g_Errors.compileErrorOccurred;
char*& g_pCompileErrorText = g_Errors.compileErrorText;
bool& g_ErrorAborting = g_Errors.aborting;
bool& g_ErrorOccurred = g_Errors.occurred;
char*& g_pErrorLast = g_Errors.last;
bool& g_ErrorSilent = g_Errors.silent;

namespace
{

void LeaveFullscreen()
{
    if (g_Host.leaveFullscreen)
        g_Host.leaveFullscreen();
}
// Longest heading in bytes, error message included. The frame line and call stack are added after
// the cut and do not count.
constexpr size_t HEADING_LIMIT = 32767;


// The number at the end of a compiled event's script name ("tql_Object..._3"
// gives 3); -1 when the name is not one of those.
int32_t ActionFromScriptName(const char* name)
{
    if (!name || std::strncmp(name, "tql_Object", 10) != 0)
        return -1;
    // Scans back over the trailing digits. A name with the prefix but no digits at the end gives
    // 0, not -1, and so still counts as an action number.
    size_t end = std::strlen(name);
    size_t start = end;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9')
        --start;
    int32_t n = 0;
    for (size_t i = start; i < end; ++i)
    {
        n = n * 10 + (name[i] - '0');
        // Stopping here keeps n at 999999999 or less, so the multiplication cannot overflow an
        // int32_t.
        if (n > 99999999)
            break;
    }
    return n;
}

// Prefers the script name from the debug information and falls back to the code's own name; never
// null, as the result goes straight to a %s.
const char* FrameName(const SErrorFrame& f)
{
    if (f.hasDebugInfo && f.scriptName)
        return f.scriptName;
    return f.name ? f.name : "";
}

const char* Safe(const char* s)
{
    return s ? s : "";
}

// A null or empty list prints nothing, not even its title.
void DumpList(const char* title, CVariableList* list)
{
    if (!list || list->Count() < 1)
        return;
    OutputConsole->Output("%s\n", std::string(92, '-').c_str());
    OutputConsole->Output("%s", title);
    list->Dump(OutputConsole);
}
}  // namespace

SErrorContextHooks& Code_Error_Hooks()
{
    return g_Hooks;
}

SErrorHost& Code_Error_Host()
{
    return g_Host;
}

void Code_Error_Reset()
{
    g_Errors.Reset();
}

// ---- compile errors ----

void Code_Error_ClearCompile()
{
    // Only the flag is cleared. The previous error's text stays readable until the next compile
    // error or a reset replaces it.
    g_CompileErrorOccurred = false;
}

// The first error wins: until the flag is cleared, later calls only leave full screen and keep the
// stored text.
void Code_Error_Compile(const char* text, ECodeTextKind kind, int32_t position, const char* message)
{
    LeaveFullscreen();
    if (g_CompileErrorOccurred)
        return;
    g_CompileErrorOccurred = true;
    ReplaceText(&g_pCompileErrorText, nullptr);

    if (!text)
        text = "";
    if (!message)
        message = "";
    int32_t length = static_cast<int32_t>(std::strlen(text));
    // Clamping keeps the scan below inside the text; a position equal to the length points at the
    // end and is allowed.
    if (position < 0)
        position = 0;
    if (position > length)
        position = length;

    int32_t line = 1;
    int32_t lineStart = 0;
    int32_t column = 0;
    for (int32_t i = 0; i < position; ++i)
    {
        if (text[i] == '\n')
        {
            ++line;
            lineStart = i + 1;
            column = 0;
        }
        else if (text[i] != '\r')
        {
            ++column;
        }
    }
    const char* lineEnd = std::strchr(text + lineStart, '\n');
    std::string lineText(text + lineStart, lineEnd ? static_cast<size_t>(lineEnd - (text + lineStart))
                                                   : std::strlen(text + lineStart));

    std::string kept;
    // An expression is quoted whole without a line number; program code shows only the failing
    // line.
    if (kind == ECodeTextKind::Expression)
        kept = Text_Format("Error in expression: %s\n position %d: %s", text, column + 1, message);
    else
        kept = Text_Format("Error in code at line %d:\n   %s\n\nat position %d: %s", line, lineText.c_str(), column + 1,
                      message);
    ReplaceText(&g_pCompileErrorText, kept.c_str());
}

// ---- the dialog ----

char* Code_Error_DialogText(const char* message)
{
    // The doubled size leaves room for line breaks that grow from one byte to two, but a tab grows
    // to seven. 100 tabs get 456 bytes where 748 would be needed, so put cuts the end.
    if (!message)
        message = "";
    size_t length = std::strlen(message);
    size_t capacity = length * 2 + 256;
    char* out = static_cast<char*>(MEM_ALLOC(capacity));
    size_t n = 0;
    // Appends while room is left for the terminator; longer text is cut.
    auto put = [&](const char* s, size_t len) {
        for (size_t i = 0; i < len && n + 1 < capacity; ++i)
            out[n++] = s[i];
    };
    put("\r\n", 2);
    std::string rule(43, '_');
    put(rule.c_str(), rule.size());
    put("\r\n", 2);
    // Breaks are taken in pairs, whichever of the two characters they use: "\r\n" gives one break,
    // and three line feeds in a row give two.
    for (size_t i = 0; i < length; ++i)
    {
        char c = message[i];
        if (c == '\r' || c == '\n')
        {
            put("\r\n", 2);
            // A following CR or LF belongs to the same break.
            if (i + 1 < length && (message[i + 1] == '\r' || message[i + 1] == '\n'))
                ++i;
        }
        else if (c == '\t')
        {
            put("       ", 7);
        }
        else
        {
            put(&c, 1);
        }
    }
    out[n] = 0;
    return out;
}

// With no dialog installed the answer is false, the same as Abort not being pressed.
bool CErrorForm::ShowModal()
{
    return g_Host.showDialog && g_Host.showDialog(text, allowIgnore);
}

CErrorForm* Code_Error_Form()
{
    return &g_ErrorForm;
}

bool Code_Error_Dialog(const char* message, bool allowIgnore)
{
    LeaveFullscreen();
    char* text = Code_Error_DialogText(message);
    g_ErrorForm.text = text;
    g_ErrorForm.allowIgnore = allowIgnore;
    bool abort = g_ErrorForm.ShowModal();
    // The form only borrows the text, so its pointer is cleared before the memory is freed.
    g_ErrorForm.text = nullptr;
    MEM_FREE(text);
    return abort;
}

// ---- showing an error ----

void Code_Error_Show(const char* message, bool abort)
{
    // Once the game is ending, a report is dropped whole: no dialog, no console line, and the last
    // error stays as it was.
    if (g_ErrorAborting)
        return;
    if (g_Host.abortOnAllErrors && g_Host.abortOnAllErrors())
        abort = true;
    LeaveFullscreen();
    if (g_Host.updateDebugger)
        g_Host.updateDebugger();
    if (g_Host.dialogsShown && g_Host.dialogsShown())
    {
        // When the abort is already decided, the dialog offers no Ignore and its answer is not
        // used. Otherwise the user's choice becomes the abort decision.
        if (abort)
            Code_Error_Dialog(message, false);
        else
            abort = Code_Error_Dialog(message, true);
    }
    if (g_Host.clearInput)
        g_Host.clearInput();
    ReplaceText(&g_pErrorLast, message);
    // Silence removes only the console line; the last error and the occurred flag are still set.
    if (!g_ErrorSilent)
        OutputConsole->Output("ERROR!!! :: %s\n", Safe(message));
    g_ErrorOccurred = true;
    if (abort)
    {
        // Set before abortGame runs, so errors raised while the game shuts down return at the top
        // of this function.
        g_ErrorAborting = true;
        if (g_Host.abortGame)
            g_Host.abortGame();
    }
}

void Code_Error_ShowRuntime(const char* message, bool fatal)
{
    const char* prefix = fatal ? "FATAL " : "";
    SErrorEvent ev = g_Hooks.currentEvent ? g_Hooks.currentEvent() : SErrorEvent{};

    SErrorFrame frame;
    int32_t depth = 0;
    bool hasFrame = g_Hooks.vmFrame && g_Hooks.vmFrame(&frame, &depth);

    // The event's index counts from 0 and the report from 1, so index 2 shows as 3. A running
    // script whose name ends in "_5" overrides that with 5.
    int32_t action = ev.actionIndex + 1;
    if (hasFrame && frame.hasDebugInfo)
    {
        int32_t a = ActionFromScriptName(frame.scriptName);
        if (a >= 0)
            action = a;
    }

    // The call stack.
    TErrStreamConsole stack;
    if (hasFrame && depth > 0)
    {
        stack.Output("%s\n", std::string(92, '-').c_str());
        stack.Output("stack frame is\n%s (line %d)\n", FrameName(frame), frame.line);
        // Walks from the innermost caller outwards and stops at the first one missing or without
        // code. Each matching script name replaces the action, so the outermost match is the one
        // reported.
        for (int32_t level = 0; level < depth; ++level)
        {
            SErrorFrame caller;
            if (!g_Hooks.vmCaller || !g_Hooks.vmCaller(level, &caller) || !caller.hasCode)
                break;
            if (caller.hasDebugInfo)
            {
                stack.Output("called from - %s (line %d) - %s\n", FrameName(caller), caller.line,
                             Safe(caller.lineText));
                int32_t a = ActionFromScriptName(caller.scriptName);
                if (a >= 0)
                    action = a;
            }
            else
            {
                stack.Output("%s\n", Safe(caller.name));
            }
        }
    }

    // The heading.
    const char* text = Safe(message);
    std::string heading;
    if (ev.type == ERROR_EVENT_SHADER)
    {
        bool fragment = false;
        const char* shader = g_Hooks.shaderName ? g_Hooks.shaderName(&fragment) : nullptr;
        heading = fragment ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                           : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
        heading += Safe(shader);
        heading += "\n\n\n";
        heading += text;
        heading += "\n";
    }
    else if (ev.type == ERROR_EVENT_TIMELINE)
    {
        // For a timeline event objectIndex is the timeline and number the time step. A missing
        // hook gives "<undefined>", a hook that returns null an empty name.
        const char* name = g_Hooks.timelineName ? g_Hooks.timelineName(ev.objectIndex) : "<undefined>";
        heading = Text_Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", prefix, action,
                         ev.number, Safe(name), text);
    }
    else
    {
        // Copied into a string at once, because the name functions return static buffers that the
        // next call overwrites.
        std::string description = Event_GetDescription(ev.type, ev.number);
        const char* name = g_Hooks.objectName ? g_Hooks.objectName(ev.objectIndex) : "<undefined>";
        heading = Text_Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", prefix, action,
                         description.c_str(), Safe(name), text);
    }
    if (heading.size() > HEADING_LIMIT)
        heading.resize(HEADING_LIMIT);

    // The report.
    std::string report;
    std::string hashes(92, '#');
    report += hashes + "\n";
    report += heading + "\n";
    // The failing line is shown even when the call depth is 0 and the stack section stays empty.
    if (hasFrame)
    {
        if (frame.hasDebugInfo)
            report += Text_Format(" at %s (line %d) - %s\n", FrameName(frame), frame.line, Safe(frame.lineText));
        else
            report += Text_Format("at %s\n", Safe(frame.name));
    }
    report += hashes + "\n";
    // Text() is null when no stack was printed, and appending null to a string is undefined.
    if (stack.Text())
        report += stack.Text();

    Code_Error_Show(report.c_str(), fatal);

    // Printed after the report, even when Code_Error_Show returned early because the game is
    // already ending.
    DumpList("Local Variables : \n", g_Hooks.vmLocals ? g_Hooks.vmLocals() : nullptr);
    DumpList("Self Variables : \n", g_Hooks.selfVariables ? g_Hooks.selfVariables() : nullptr);
    DumpList("Global Variables : \n", Variable_GlobalList());
}

void Code_Error_FatalExit(const char* message)
{
    Code_Error_ShowRuntime(message, true);
    // The immediate exit does not unwind normally, so buffered output, including the report just
    // printed, is flushed by hand first.
    std::fflush(nullptr);
    // Status 255; other threads may still run, so no static destructors.
    Process_Exit(255, EProcessExit::Immediate);
}
