// The debugger window: commands, labels, watches and Debug.ini.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Error/Code_Error.h"
#include "core/Ini/IniFile.h"
#include "core/Memory/MemoryManager.h"
#include "core/State/State.h"
#include "core/Variable/Code_Variable.h"
#include "debugger/DebugForm/DebugForm.h"
#include "graphics/Batch/Graphics_Batch.h"
#include "graphics/Texture/Graphics_DeviceTexture.h"
#include "platform/dialogs/Dialogs.h"
#include "runtime/IO/IO_Main.h"
#include "runtime/IO/IO_Mouse.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Room/CRoom.h"
#include "runtime/Run/Run_Flags.h"
#include "runtime/Run/Run_State.h"
#include "scene/Timing/Timing_Main.h"
#include "script/Code/CCode.h"
#include "script/Exec/Code_Execute.h"
#include "script/VM/VM.h"

namespace
{
// Drives the debugger window that runs beside the game. The view reports events to CDebugForm,
// whose commands reach the game through the function pointers in g_Host and are accepted or
// ignored according to g_RunState. Debug_UpdateForm refreshes labels, watches and child windows
// while a room runs in debug mode; the first such call also loads the saved settings, and Close
// writes them back. g_Forms owns the current form and holds on to a form closed from inside its
// own event until that event has returned.
SDebugFormHost g_Host;

// Runs parallel to kLabelId. The first five entries must also match the order of the values array
// in Update; the sixth belongs to UpdateMouseId.
const char* const kLabelPrefix[6] = {"Room Speed: ", "FPS: ", "Num Tex Swaps: ", "Num Vertex Batches: ", "inst: ",
                                     "mouse id: "};
const int32_t kLabelId[6] = {DEBUG_LABEL_ROOM_SPEED, DEBUG_LABEL_FPS,       DEBUG_LABEL_TEX_SWAPS,
                             DEBUG_LABEL_BATCHES,    DEBUG_LABEL_INSTANCES, DEBUG_LABEL_MOUSE_ID};
const char* const kUnable = "Unable to evaluate";
constexpr int32_t kKeyControl = 17;

bool Running()
{
    return g_RunState.running != 0;
}

bool Paused()
{
    return g_RunState.paused != 0;
}

void Call(void (*command)())
{
    // A host command may be unset; the menu entry then does nothing.
    if (command)
        command();
}

std::string Unsigned(int32_t n)
{
    // The count is shown as unsigned, so -1 would read 4294967295; its ten digits fit the buffer.
    char text[16];
    std::snprintf(text, sizeof text, "%u", static_cast<uint32_t>(n));
    return text;
}

SDebugWindowSpec FormSpec()
{
    SDebugWindowSpec s;
    s.caption = "Tessary Debugger";
    s.width = 580;
    s.height = 560;
    s.menus = {
        {"&Run",
         {{"&Run", DEBUG_CMD_RUN},
          {"&Pause", DEBUG_CMD_PAUSE},
          {"&Step", DEBUG_CMD_STEP},
          {"", 0},
          {"R&estart", DEBUG_CMD_RESTART},
          {"Stop", DEBUG_CMD_STOP}}},
        {"&Watch",
         {{"&Add", DEBUG_CMD_ADD_WATCH},
          {"C&hange", DEBUG_CMD_CHANGE_WATCH},
          {"&Delete", DEBUG_CMD_DELETE_WATCH},
          {"&Clear", DEBUG_CMD_CLEAR_WATCHES}}},
        {"&Tools",
         {{"Show &Global Variables", DEBUG_CMD_SHOW_GLOBALS},
          {"Show Instance Variables", DEBUG_CMD_SHOW_LOCALS},
          {"Show &Instances", DEBUG_CMD_SHOW_INSTANCES},
          {"Show &Messages", DEBUG_CMD_SHOW_MESSAGES}}},
    };
    // The buttons share their command ids with the menu entries, so Command serves both.
    s.tools = {{"Run", DEBUG_CMD_RUN},
               {"Pause", DEBUG_CMD_PAUSE},
               {"Step", DEBUG_CMD_STEP},
               {"Restart", DEBUG_CMD_RESTART},
               {"Stop", DEBUG_CMD_STOP},
               {"Add Watch", DEBUG_CMD_ADD_WATCH},
               {"Change Watch", DEBUG_CMD_CHANGE_WATCH},
               {"Delete Watch", DEBUG_CMD_DELETE_WATCH},
               {"Clear Watches", DEBUG_CMD_CLEAR_WATCHES}};
    // These texts stand until the first update replaces them.
    s.labels = {{DEBUG_LABEL_ROOM_SPEED, "Room Speed: ###", 10, 0},
                {DEBUG_LABEL_FPS, "FPS:###", 218, 0},
                {DEBUG_LABEL_MOUSE_ID, "MouseID: ###", 10, 17},
                {DEBUG_LABEL_INSTANCES, "Inst: ###", 218, 17},
                {DEBUG_LABEL_TEX_SWAPS, "Num Tex Swaps:####", 10, 38},
                {DEBUG_LABEL_BATCHES, "Num Vertex Batches:####", 218, 38}};
    s.checkId = DEBUG_CHECK_FPS;
    s.checkText = "Display FPS";
    s.columns = {"Expression", "Value"};
    return s;
}

struct SChildTemplate
{
    const char* caption;
    int32_t width, height, columns;
    const char* headings[3];
    bool showHeadings, extended;
    const char* section;
};
// The first three rows belong to the windows with those indexes; the last row serves every locals
// window, which is why its section name takes a number.
const SChildTemplate kChildren[4] = {
    {"Globals", 518, 206, 2, {"Name", "Value", nullptr}, false, false, "GlobalsWindow"},
    {"Instances", 524, 245, 3, {"ID", "Object Name", "Sprite Name"}, true, false, "InstancesWindow"},
    {"Messages", 524, 263, 1, {"Message", nullptr, nullptr}, false, true, "MessagesWindow"},
    {"Locals", 542, 249, 2, {"Name", "Value", nullptr}, false, false, "LocalsWindow%d"},
};

// The debugger's one form and the forms closed while one of their own
// commands was still running.
struct SDebugFormState
{
    std::unique_ptr<CDebugForm> form;
    std::vector<std::unique_ptr<CDebugForm>> closed;
    // A depth and not a flag, because one event can arrive while another is still being handled.
    // Forms in closed may be freed only at 0.
    int32_t dispatching = 0;  // form events on the stack
    // The form closes as at the run's end.
    void Reset();
};
TLayerState<SDebugFormState> g_Forms(EStateLayer::Debugger, "debug form");
}  // namespace

void SDebugFormState::Reset()
{
    // Close has to come first because it saves Debug.ini; the destructor does not. Calling it on
    // the form directly, not through DebugForm_Close, means the form is deleted here whatever the
    // dispatch depth.
    if (form)
        form->Close();
    form.reset();
    closed.clear();
    dispatching = 0;
}

SDebugFormHost& DebugForm_Host()
{
    return g_Host;
}

void DebugForm_WalkActive(bool (*visit)(CInstance*, void*), void* user)
{
    CRoom* room = g_RunState.currentRoom;
    if (!room)
        return;
    for (CInstance* inst = room->m_Active.first; inst;)
    {
        // Read before the visit, so the visitor may unlink the instance it is given. A visitor
        // that returns false ends the walk.
        CInstance* next = inst->m_pNext;
        if (!inst->marked && !inst->deactivated && !visit(inst, user))
            return;
        inst = next;
    }
}

CDebugForm* DebugForm_Get()
{
    return g_Forms.form.get();
}

bool Debug_FormatValue(const SValue* value, std::string& out)
{
    out.clear();
    if (SValue_IsString(value))
    {
        // False means there is no text to show, and out is left empty. The same happens for kinds
        // other than string and real, such as arrays.
        if (!value->str)
            return false;
        out = value->str;
        return true;
    }
    if (!SValue_IsReal(value))
        return false;
    const double x = value->real;
    auto nearInt = [](double v, double* r) {
        // Written as a negated range test so that NaN fails too. It also keeps the later cast to
        // int32_t within range.
        if (!(v >= -2147483648.0 && v <= 2147483647.0))
            return false;
        *r = std::nearbyint(v);
        return std::fabs(v - *r) < 1e-12;
    };
    double r = 0;
    char small[64];
    if (nearInt(x, &r))
    {
        // Whole numbers lose their decimals: 3.0 shows as "3".
        std::snprintf(small, sizeof small, "%d", static_cast<int32_t>(r));
        out = small;
        return true;
    }
    static const double kFactor[4] = {100.0, 10000.0, 1000000.0, 100000000.0};
    static const char* const kFormat[4] = {"%.2f", "%.4f", "%.6f", "%.8f"};
    const char* format = "%10.10f";
    // Picks the shortest format that shows the number in full: 2.5 * 100 is whole, giving "2.50";
    // 0.125 needs the second factor, giving "0.1250"; 1/3 fits none and gives "0.3333333333". The
    // scaled number must fit an int32_t as well, so 30000000.5 falls through to ten decimals.
    for (int i = 0; i < 4; ++i)
        if (nearInt(x * kFactor[i], &r))
        {
            format = kFormat[i];
            break;
        }
    // Sized to the number: a large real has hundreds of digits.
    const int n = std::snprintf(nullptr, 0, format, x);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    // The size passed includes the NUL, which lands on the string's own terminator.
    if (n > 0)
        std::snprintf(out.data(), static_cast<size_t>(n) + 1, format, x);
    return true;
}

CDebugForm::CDebugForm()
{
    // The windows keep a pointer back to this form, so the form must stay at one address; g_Forms
    // moves the owning pointer, not the object.
    for (int32_t i = 0; i < DEBUG_WINDOW_COUNT; ++i)
    {
        windows[i].index = i;
        windows[i].form = this;
    }
}

CDebugForm::~CDebugForm()
{
    // Close may have destroyed these windows already, so Destroy has to bear a second call.
    for (CDebugWindow& w : windows)
        w.Destroy();
    view.reset();
    delete scratch;
}

void CDebugForm::Create()
{
    // Outside debug mode ini stays null, and LoadSettings and Close then skip everything that is
    // saved.
    if (g_Runner.debugMode)
    {
        ini = std::make_unique<IniFile>();
        ini->OpenFile("Debug.ini", false);
    }
    // Settings are not read here but in the first Update that finds a running room.
    loaded = false;
    watches.clear();
    expressionRows = {"Expressions"};
    valueRows.clear();
    watchSelected = 0;
    fpsChecked = (g_Runner.debugOverlayFlags & DEBUG_FPS_VISIBLE) != 0;
    view = DebugWindow_Create(FormSpec(), this);
    // The view can be null. The form then keeps its state without a window, which is why the other
    // methods test view before using it.
    if (view)
    {
        view->SetCell(0, 0, expressionRows[0]);
        view->SetCheck(fpsChecked);
        view->Select(0);
    }
    for (int32_t i = 0; i < DEBUG_WINDOW_COUNT; ++i)
    {
        const SChildTemplate& t = kChildren[i < DEBUG_WINDOW_LOCALS_FIRST ? i : 3];
        CDebugWindow& w = windows[i];
        char section[64];
        // The number is the index among all child windows, not among the locals windows. Rows
        // without %d ignore the extra argument.
        std::snprintf(section, sizeof section, t.section, i);
        w.section = section;
        w.columnCount = t.columns;
        SDebugWindowSpec spec;
        spec.caption = t.caption;
        spec.width = t.width;
        spec.height = t.height;
        for (int32_t c = 0; c < t.columns; ++c)
            spec.columns.push_back(t.headings[c]);
        spec.showHeadings = t.showHeadings;
        spec.extendedSelection = t.extended;
        w.view = DebugWindow_Create(spec, &w);
    }
}

void CDebugForm::Show(bool shown)
{
    // The parameter hides the member of the same name, so this changes what is on screen and not
    // the member. Labels and watches go on updating while the window is hidden.
    if (view)
        view->Show(shown);
}

void CDebugForm::SetLabel(int32_t slot, int32_t id, const std::string& text)
{
    // The last text is kept for comparison, so the view is touched only when a label changes.
    if (labels[slot] == text)
        return;
    labels[slot] = text;
    if (view)
        view->SetLabel(id, text);
}

void CDebugForm::Update()
{
    const CRoom* room = g_RunState.currentRoom;
    if (!Running() || room == nullptr || !g_Runner.debugMode)
        return;
    // LoadSettings sets loaded, so this happens once per form, and a window the user hides later
    // is not brought back by the next update.
    if (!loaded)
    {
        LoadSettings();
        Show(true);
    }
    // This is the form's own flag, set in LoadSettings and cleared in Close. The child windows
    // below are refreshed whatever it says.
    if (shown)
    {
        const int32_t values[5] = {g_RunState.fps, static_cast<int32_t>(g_Timing.fpsReal), GR_Texture_SwapCount(),
                                   GR_Batch_Count(), room->m_Active.count};
        for (int32_t i = 0; i < 5; ++i)
            SetLabel(i, kLabelId[i], kLabelPrefix[i] + Unsigned(values[i]));
        UpdateMouseId();
        EvaluateWatches();
    }
    RefreshChildren();
}

void CDebugForm::RefreshChildren()
{
    // Hidden child windows cost nothing here. The messages window is not refreshed from this
    // method.
    if (windows[DEBUG_WINDOW_GLOBALS].shown)
        DebugGlobals_Refresh(windows[DEBUG_WINDOW_GLOBALS]);
    if (windows[DEBUG_WINDOW_INSTANCES].shown)
        DebugInstances_Refresh(windows[DEBUG_WINDOW_INSTANCES]);
    for (int32_t i = DEBUG_WINDOW_LOCALS_FIRST; i < DEBUG_WINDOW_COUNT; ++i)
        if (windows[i].shown)
            DebugLocals_Refresh(windows[i]);
}

void CDebugForm::UpdateMouseId()
{
    if (!Running())
        return;
    const float x = static_cast<float>(Window_DeviceMouseX(0)), y = static_cast<float>(Window_DeviceMouseY(0));
    CInstance* found = nullptr;
    // Returning false stops at the first hit, so overlapping instances are decided by their order
    // in the room's active list.
    DebugForm_ForEachActive([&](CInstance* inst) {
        if (!inst->CollisionPoint(x, y, true))
            return true;
        found = inst;
        return false;
    });
    std::string text = kLabelPrefix[5];
    if (found)
    {
        SValue button = SValue_MakeReal(0);
        const SBuiltinVariable* v = Variable_BuiltIn_Get(Variable_BuiltIn_Find("mouse_button"));
        // The getter needs an instance to run on, and scratch serves as one. Without scratch,
        // button stays 0 and no window opens.
        if (v && v->getter && scratch)
            v->getter(scratch, 0, &button);
        // Holding Ctrl and a mouse button over an instance opens its variables. The test passes
        // again on each update while they are held; FindLocalsWindow prefers a window that already
        // has this instance id.
        if (SValue_AsReal(&button) > 0 && IO_KeyDown(kKeyControl))
        {
            CDebugWindow* w = FindLocalsWindow(found);
            DebugLocals_Open(*w, found);
            w->Show();
        }
        SValue_Free(&button);
        text += std::to_string(found->id);
    }
    SetLabel(5, DEBUG_LABEL_MOUSE_ID, text);
}

void CDebugForm::AddWatch(const std::string& text)
{
    // hasValue starts false, so the value cell stays blank until the next evaluation.
    watches.push_back(DebugWatch{text, std::string(), false});
    RefreshWatchList();
}

void CDebugForm::ChangeWatch()
{
    // The selection can point at the "Expressions" row or past the last watch, so it is checked
    // against watches and not against the rows shown.
    if (watchSelected < 0 || watchSelected >= static_cast<int32_t>(watches.size()))
        return;
    std::string text;
    DebugWatch& w = watches[static_cast<size_t>(watchSelected)];
    if (Dialog_InputQuery("Provide an expression.", "Please type in the expression", w.expression.c_str(), text) &&
        !text.empty())
        w.expression = text;
    RefreshWatchList();
}

void CDebugForm::DeleteWatch()
{
    if (watchSelected < 0 || watchSelected >= static_cast<int32_t>(watches.size()))
        return;
    // The index stays put and so names the watch that followed. After deleting index 2 of three
    // watches it is out of range, and RefreshWatchList selects nothing.
    watches.erase(watches.begin() + watchSelected);
    RefreshWatchList();
}

void CDebugForm::ClearWatches()
{
    watches.clear();
    watchSelected = 0;
    RefreshWatchList();
}

void CDebugForm::RefreshWatchList()
{
    const int32_t n = static_cast<int32_t>(watches.size());
    auto setRow = [this](std::vector<std::string>& rows, int32_t column, int32_t row, const std::string& text) {
        // The row vectors mirror what the view shows, so unchanged cells are not sent again.
        // Appending one row is enough because rows are visited in ascending order from 0.
        if (row < static_cast<int32_t>(rows.size()))
        {
            if (rows[static_cast<size_t>(row)] == text)
                return;
            rows[static_cast<size_t>(row)] = text;
        }
        else
            rows.push_back(text);
        if (view)
            view->SetCell(row, column, text);
    };
    for (int32_t i = 0; i < n; ++i)
    {
        const DebugWatch& w = watches[static_cast<size_t>(i)];
        setRow(expressionRows, 0, i, w.expression);
        setRow(valueRows, 1, i, w.hasValue ? w.value : std::string());
    }
    // The "Expressions" row goes with the rest once watches have been there.
    const bool shrink = static_cast<int32_t>(expressionRows.size()) > n;
    if (shrink)
    {
        expressionRows.resize(static_cast<size_t>(n));
        // Checked separately because valueRows can be the shorter one: it starts empty while
        // expressionRows starts with one row.
        if (static_cast<int32_t>(valueRows.size()) > n)
            valueRows.resize(static_cast<size_t>(n));
        if (view)
            view->SetRowCount(n);
    }
    if (view)
        view->Select(watchSelected < n ? watchSelected : -1);
}

void CDebugForm::EvaluateWatches()
{
    // The error and evaluation flags are globals shared with the running game. They are saved here
    // and put back below, so a failing watch neither opens a dialog nor leaves the game marked as
    // failed.
    const bool dialogs = g_ShowErrorDialog;
    g_ShowErrorDialog = false;
    const bool wasEvaluating = VM_IsEvaluating();
    const bool errorBefore = g_ErrorOccurred, silentBefore = g_ErrorSilent;
    VM_SetEvaluating(true);
    g_ErrorSilent = true;
    for (DebugWatch& w : watches)
    {
        // Cleared for each watch; otherwise one failure would make the watches after it fail as
        // well.
        g_ErrorOccurred = false;
        g_CompileErrorOccurred = false;
        // Each expression is compiled anew on each update and deleted again, so an edited watch
        // needs no further handling.
        CCode* code = new CCode(w.expression.c_str(), true);
        bool ok = code->Compile("watch");
        SValue result = SValue_MakeReal(0);
        // A nonzero return is not enough: an error raised on the way, at compile or run time, also
        // counts as a failure.
        if (ok)
            ok = Code_ExecuteOrError(scratch, scratch, code, &result) != 0 && !g_ErrorOccurred &&
                 !g_CompileErrorOccurred;
        // The return value is not used: a result without a text form, such as an array, shows as
        // an empty cell and not as kUnable.
        if (ok)
            Debug_FormatValue(&result, w.value);
        else
            w.value = kUnable;
        w.hasValue = true;
        SValue_Free(&result);
        delete code;
    }
    // Unlike the other flags, this one is not restored but left false.
    g_CompileErrorOccurred = false;
    g_ErrorOccurred = errorBefore;
    g_ErrorSilent = silentBefore;
    VM_SetEvaluating(wasEvaluating);
    g_ShowErrorDialog = dialogs;
    // With no watches the refresh is skipped, because it would remove the "Expressions" row that
    // Create put in.
    if (!watches.empty())
        RefreshWatchList();
}

void CDebugForm::WheelWatchList(int32_t delta)
{
    const int32_t rows = static_cast<int32_t>(expressionRows.size());
    if (rows == 0 || delta == 0)
        return;
    // Moves the selection by one row whatever the size of delta, and a positive delta moves down.
    // From row 0 a delta of 120 selects row 1; a negative one is clamped back to 0.
    int32_t row = watchSelected + (delta < 0 ? -1 : 1);
    row = std::clamp(row, 0, rows - 1);
    watchSelected = row;
    if (view)
        view->Select(row);
}

void CDebugForm::OnSelect(int32_t row)
{
    watchSelected = row;
}

void CDebugForm::OnKey(int32_t key, bool, bool repeat)
{
    // Key repeats are ignored so that holding Delete down removes one watch, not the whole list.
    if (key == DEBUG_KEY_DELETE && !repeat)
        DeleteWatch();
}

void CDebugForm::OnCheck(int32_t id, bool checked)
{
    if (id != DEBUG_CHECK_FPS)
        return;
    // The overlay flag is the real setting, and Close saves it from there; fpsChecked follows it
    // for the check box.
    fpsChecked = checked;
    if (checked)
        g_Runner.debugOverlayFlags |= DEBUG_FPS_VISIBLE;
    else
        g_Runner.debugOverlayFlags &= ~DEBUG_FPS_VISIBLE;
}

void CDebugForm::OnCommand(int32_t command)
{
    // Raised before the command runs, so that a DebugForm_Close reached from inside it parks this
    // form in closed instead of deleting the object whose method is still on the stack.
    ++g_Forms.dispatching;
    Command(command);
    // A command that closed the form (Restart) deletes it here, as the last step.
    if (--g_Forms.dispatching == 0)
        g_Forms.closed.clear();
}

void CDebugForm::OnClose()
{
    ++g_Forms.dispatching;
    // A form already parked in closed is no longer the current one, and its close event must not
    // close its successor.
    if (DebugForm_Get() == this)
        DebugForm_Close();
    if (--g_Forms.dispatching == 0)
        g_Forms.closed.clear();
}

void CDebugForm::Command(int32_t command)
{
    const bool running = Running(), paused = Paused();
    std::string text;
    switch (command)
    {
    case DEBUG_CMD_RUN:
        // Run and Step need a paused game, Pause one that is not paused; otherwise the command is
        // dropped silently.
        if (running && paused)
            Call(g_Host.run);
        break;
    case DEBUG_CMD_PAUSE:
        if (running && !paused)
            Call(g_Host.pause);
        break;
    case DEBUG_CMD_STEP:
        if (running && paused)
            Call(g_Host.step);
        break;
    case DEBUG_CMD_RESTART:
        if (running)
        {
            Show(false);
            Call(g_Host.restart);  // may close this form: nothing of it is touched after
        }
        break;
    case DEBUG_CMD_STOP:
        if (running)
            Call(g_Host.stop);
        break;
    case DEBUG_CMD_ADD_WATCH:
        if (Dialog_InputQuery("Provide an expression", "Please type in the expression", "", text) && !text.empty())
            AddWatch(text);
        // Evaluates at once, so a new watch has its value without waiting for the runner's next
        // update. This also runs when the dialog was cancelled.
        Update();
        break;
    case DEBUG_CMD_CHANGE_WATCH:
        ChangeWatch();
        Update();
        break;
    case DEBUG_CMD_DELETE_WATCH: DeleteWatch(); break;
    case DEBUG_CMD_CLEAR_WATCHES: ClearWatches(); break;
    case DEBUG_CMD_SHOW_GLOBALS: windows[DEBUG_WINDOW_GLOBALS].Show(); break;
    case DEBUG_CMD_SHOW_LOCALS:
        // Unlike the watch commands, this passes an accepted empty text on.
        if (Dialog_InputQuery("Showing Local Variables.", "Please provide the instance id or object name.", "", text))
            Debug_OpenLocals(text.c_str(), nullptr);
        break;
    case DEBUG_CMD_SHOW_INSTANCES: windows[DEBUG_WINDOW_INSTANCES].Show(); break;
    case DEBUG_CMD_SHOW_MESSAGES: windows[DEBUG_WINDOW_MESSAGES].Show(); break;
    case DEBUG_CMD_OK:
    case DEBUG_CMD_CANCEL: Show(false); break;  // ends the dialog: hidden, not closed
    default: break;
    }
}

void CDebugForm::LoadSettings()
{
    // Set before anything is read, so the load is not repeated even when there is no ini.
    loaded = true;
    shown = true;
    // Watches run with it as self and other, with or without a Debug.ini.
    if (!scratch)
        scratch = new CInstance(0, 0, 0, 0, false);
    if (!ini)
        return;
    const IniKey* fps = ini->FindKey("DebugForm", "FPSVisible");
    // Only the exact text "false" changes the setting; a missing key or another value leaves the
    // overlay flag as it is.
    if (fps && fps->value && std::strcmp(fps->value, "false") == 0)
    {
        g_Runner.debugOverlayFlags &= ~DEBUG_FPS_VISIBLE;
        fpsChecked = false;
        if (view)
            view->SetCheck(false);
    }
    for (CDebugWindow& w : windows)
        w.LoadSettings(*ini);
    for (int32_t i = 0; i < DEBUG_WINDOW_COUNT; ++i)
    {
        CDebugWindow& w = windows[i];
        if (!w.shown)
            continue;
        // At this point shown is merely the saved wish. It is cleared so that opening starts from
        // a closed window; a locals window without an InstanceID key therefore stays closed.
        w.shown = false;
        if (i < DEBUG_WINDOW_LOCALS_FIRST)
            w.Show();
        else if (const IniKey* id = ini->FindKey(w.section.c_str(), "InstanceID"))
            Debug_OpenLocals(id->value ? id->value : "", &w);
    }
    const IniKey* count = ini->FindKey("DebugForm", "NumWatches");
    const IniSection* section = ini->FindSection("DebugForm");
    if (!count || !section)
        return;
    // Only the Watch keys that are there count: NumWatches is no loop bound.
    const int32_t n = std::atoi(count->value ? count->value : "");
    // Holds pointers into the ini's own text, so the ini must not change before AddWatch has
    // copied them.
    std::vector<std::pair<int32_t, const char*>> found;
    for (const IniKey* k = section->keys; k; k = k->next)
    {
        if (!k->name || std::strncmp(k->name, "Watch", 5) != 0 || !k->value)
            continue;
        char* end = nullptr;
        const long i = std::strtol(k->name + 5, &end, 10);
        // Refuses names without digits, such as "Watch", or with a tail, such as "Watch3x", and
        // indexes from NumWatches up: with 2, Watch2 is left out.
        if (end == k->name + 5 || *end != '\0' || i < 0 || i >= n)
            continue;
        // The name Watch%d would have made: no signs, no leading zeros.
        char canonical[24];
        std::snprintf(canonical, sizeof canonical, "Watch%ld", i);
        if (std::strcmp(canonical, k->name) == 0)
            found.emplace_back(static_cast<int32_t>(i), k->value);
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Sorting has made equal indexes neighbours, so this adds one watch per index. Gaps close up:
    // Watch0 and Watch4 become rows 0 and 1.
    for (size_t i = 0; i < found.size(); ++i)
        if (i == 0 || found[i].first != found[i - 1].first)
            AddWatch(found[i].second);
}

void CDebugForm::Close()
{
    Show(false);
    shown = false;
    // A paused game is set running again, since the window that could resume it is going away.
    if (Paused())
    {
        g_RunState.paused = 0;
        g_RunState.running = 1;
    }
    if (ini)
    {
        char key[32];
        const bool fps = (g_Runner.debugOverlayFlags & DEBUG_FPS_VISIBLE) != 0;
        ini->WriteString("DebugForm", "FPSVisible", fps ? "true" : "false");
        int32_t written = 0;
        for (const DebugWatch& w : watches)
        {
            if (w.expression.empty())
                continue;
            // Empty expressions are skipped without using up a number: of three watches with an
            // empty middle one, Watch0 and Watch1 are written and NumWatches is 2. Higher keys
            // from an earlier save are then ignored by the index test in LoadSettings.
            std::snprintf(key, sizeof key, "Watch%d", written++);
            ini->WriteString("DebugForm", key, w.expression.c_str());
        }
        std::snprintf(key, sizeof key, "%d", written);
        ini->WriteString("DebugForm", "NumWatches", key);
        for (CDebugWindow& w : windows)
        {
            const char* s = w.section.c_str();
            if (!w.shown)
            {
                // The position keys are left alone here, so a position saved earlier is not
                // overwritten by a hidden window.
                ini->WriteString(s, "Visible", "false");
                continue;
            }
            ini->WriteString(s, "Visible", "true");
            // The live position is wanted, which is why the windows are destroyed only after
            // saving. Without a view the loaded position is written back.
            const SDebugRect r = w.view ? w.view->Rect() : w.saved;
            const std::pair<const char*, int32_t> keys[5] = {
                {"bottom", r.bottom}, {"top", r.top}, {"left", r.left}, {"right", r.right}, {"InstanceID", w.instanceId}};
            for (const auto& [name, value] : keys)
            {
                std::snprintf(key, sizeof key, "%d", value);
                ini->WriteString(s, name, key);
            }
        }
        // Flush returns a block that the caller has to free. Dropping the ini afterwards means a
        // second Close saves nothing.
        MEM_FREE(ini->Flush());
        ini.reset();
    }
    for (CDebugWindow& w : windows)
        w.Destroy();
}

int32_t CDebugForm::CountShownWindows() const
{
    // Starts at 1 for the form itself, which is counted whether or not it is visible.
    int32_t n = 1;
    for (const CDebugWindow& w : windows)
        n += w.shown ? 1 : 0;
    return n;
}

CDebugWindow* CDebugForm::FindLocalsWindow(CInstance* instance)
{
    // Looks first for a window with this instance id, even a hidden one, then for any hidden
    // window. When all are in use the last one is taken over, so the result is never null.
    if (instance)
    {
        const int32_t id = instance->id;
        for (int32_t i = DEBUG_WINDOW_LOCALS_FIRST; i < DEBUG_WINDOW_COUNT; ++i)
            if (windows[i].instanceId == id)
                return &windows[i];
    }
    for (int32_t i = DEBUG_WINDOW_LOCALS_FIRST; i < DEBUG_WINDOW_COUNT; ++i)
        if (!windows[i].shown)
            return &windows[i];
    return &windows[DEBUG_WINDOW_COUNT - 1];
}

// ---- the services the runner calls ----

bool DebugForm_Exists()
{
    return g_Forms.form != nullptr;
}

void DebugForm_Create()
{
    // During an event, one of the parked forms may still be running code, so they are left for the
    // outermost event to free.
    if (g_Forms.dispatching == 0)
        g_Forms.closed.clear();
    if (g_Forms.form)
        return;
    // Stored before Create runs, so DebugForm_Get already finds the form while its windows are
    // being made.
    g_Forms.form = std::make_unique<CDebugForm>();
    g_Forms.form->Create();
}

void Debug_UpdateForm()
{
    if (g_Forms.form)
        g_Forms.form->Update();
}

void DebugForm_Close()
{
    if (!g_Forms.form)
        return;
    // Saving and destroying the windows happens now in both cases; only the deletion of the object
    // can wait.
    g_Forms.form->Close();
    // A close that comes from one of the form's own commands deletes it when
    // that command has returned.
    if (g_Forms.dispatching > 0)
        g_Forms.closed.push_back(std::move(g_Forms.form));
    else
        g_Forms.form.reset();
}

void DebugForm_Hide()
{
    // The form, its watches and its settings stay; nothing is written to Debug.ini.
    if (g_Forms.form)
        g_Forms.form->Show(false);
}
