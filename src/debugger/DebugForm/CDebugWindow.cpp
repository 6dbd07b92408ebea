// The debugger's child windows: globals, instances, messages and locals.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Ini/IniFile.h"
#include "core/State/State.h"
#include "core/Variable/CVariableList.h"
#include "core/Variable/Code_Variable.h"
#include "debugger/DebugForm/DebugForm.h"
#include "graphics/Sprite/Sprite.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Object/Object_Main.h"

namespace
{
// Table order is row order in the globals window, and each entry is looked up in the built-in
// table by its exact text. A name not found there still gets its row, with the value 0.
const char* const kGlobalNames[] = {
    "mouse_x",         "mouse_y",          "mouse_button",      "mouse_button", "mouse_lastbutton",
    "keyboard_key",    "keyboard_lastkey", "keyboard_lastchar", "keyboard_string", "score",
    "lives",           "health",           "room",              "room_width",   "room_height",
    "room_speed",      "room_persistent",  "cursor_sprite",     "working_directory", "temp_directory",
    "program_directory", "secure_mode",    "error_occurred",    "error_last",
};
const char* const kLocalNames[] = {
    "x", "y", "direction", "speed", "hspeed", "vspeed", "friction", "gravity", "gravity_direction", "id",
    "object_index", "sprite_index", "image_index", "image_angle", "image_speed", "image_scale", "image_alpha",
    "mask_index", "solid", "visible", "persistent", "depth", "path_index", "path_position", "path_orientation",
    "path_scale", "phy_rotation", "phy_position_x", "phy_position_y", "phy_angular_velocity",
    "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x", "phy_speed_y", "phy_bullet",
    "phy_fixed_rotation", "phy_active", "phy_mass", "phy_inertia", "phy_com_x", "phy_com_y", "phy_dynamic",
    "phy_kinematic", "phy_sleeping", "phy_collision_points", "phy_collision_x", "phy_collision_y",
    "phy_col_normal_x", "phy_col_normal_y",
};
// Ties the table to its 24 entries, so adding or removing a name means changing this number too.
// The variables from the global list start at row 24, right after the built-ins.
static_assert(sizeof kGlobalNames / sizeof *kGlobalNames == 24);
static_assert(sizeof kLocalNames / sizeof *kLocalNames == 49);

constexpr int32_t kMaxCopiedRows = 512;
// Counted in bytes of the whole watch text, including the instance prefix that a locals window
// puts before the name.
constexpr size_t kWatchTextMax = 511;

// The row last selected in the instances window.
struct SDebugWindowsState
{
    // Kept apart from CDebugWindow::selected, which serves the other windows. At -1
    // ActiveInstanceAt returns null, so activation opens nothing.
    int32_t instancesSelected = -1;
};
TLayerState<SDebugWindowsState> g_Windows(EStateLayer::Debugger, "debug windows");

// The value text of a built-in variable read on an instance; a name the
// table does not hold reads as 0.
void BuiltInText(const char* name, CInstance* instance, std::string& out)
{
    // Starting from real 0 means an unknown name, a missing getter or a null instance still yields
    // a printable value.
    SValue value = SValue_MakeReal(0);
    const SBuiltinVariable* v = Variable_BuiltIn_Get(Variable_BuiltIn_Find(name));
    if (v && v->getter && instance)
        v->getter(instance, 0, &value);
    Debug_FormatValue(&value, out);
    // Freed only after formatting, since the text in out is built from the value.
    SValue_Free(&value);
}

// Name and value rows: the built-ins of names as self reads them, then every
// variable of the list, bucket by bucket; the rows after those go.
template <size_t N>
void VariableRows(CDebugWindow& window, const char* const (&names)[N], CInstance* self, CVariableList* list)
{
    std::string text;
    int32_t row = 0;
    for (const char* name : names)
    {
        window.SetRow(0, row, name);
        BuiltInText(name, self, text);
        window.SetRow(1, row, text);
        // SetRow appends when a row is past the end, so both columns must be filled in step with
        // no row skipped.
        ++row;
    }
    if (list)
        for (int32_t b = 0; b < CVariableList::BUCKET_COUNT; ++b)
            for (SVariableNode* n = list->FirstIn(b); n; n = list->NextIn(n))
            {
                const char* name = Code_Variable_GetName(n->id);
                window.SetRow(0, row, name ? name : "");
                Debug_FormatValue(&n->value, text);
                window.SetRow(1, row, text);
                ++row;
            }
    // Drops rows left from a longer earlier refresh. With 24 built-ins, going from 5 variables to
    // 3 cuts 29 rows to 27.
    window.Truncate(row);
}

// Turns a row number into an instance by repeating the walk DebugInstances_Refresh makes, so the
// row counts positions in the active list as it stands now. A negative row, or one past the end,
// gives null.
CInstance* ActiveInstanceAt(int32_t row)
{
    CInstance* found = nullptr;
    int32_t at = 0;
    if (row >= 0)
        DebugForm_ForEachActive([&](CInstance* inst) {
            // For row 2 the visits numbered 0 and 1 go on, and the third one is kept and ends the
            // walk.
            if (at++ != row)
                return true;
            found = inst;
            return false;
        });
    return found;
}

std::string Cut(const std::string& text)
{
    return text.size() > kWatchTextMax ? text.substr(0, kWatchTextMax) : text;
}
}  // namespace

// ---- placement and visibility ----

void CDebugWindow::LoadSettings(const IniFile& ini)
{
    const IniKey* visible = ini.FindKey(section.c_str(), "Visible");
    // Only the exact text "true" counts; a missing key or "True" leaves the window hidden. This
    // sets the flag alone and does not touch the view.
    shown = visible && visible->value && std::strcmp(visible->value, "true") == 0;
    if (!shown)
        return;
    const IniKey* keys[4] = {ini.FindKey(section.c_str(), "bottom"), ini.FindKey(section.c_str(), "top"),
                             ini.FindKey(section.c_str(), "left"), ini.FindKey(section.c_str(), "right")};
    // The rectangle is taken whole or not at all, so one missing edge leaves saved as it was.
    for (const IniKey* k : keys)
        if (!k || !k->value)
            return;
    saved.bottom = std::atoi(keys[0]->value);
    saved.top = std::atoi(keys[1]->value);
    saved.left = std::atoi(keys[2]->value);
    saved.right = std::atoi(keys[3]->value);
}

void CDebugWindow::Show()
{
    if (shown)
        return;
    // Runs while shown is still false, so this window is not yet marked as shown when Place asks
    // for the count.
    Place();
    if (view)
        view->Show(true);
    shown = true;
}

void CDebugWindow::Hide()
{
    if (view)
        view->Show(false);
    shown = false;
}

void CDebugWindow::Place()
{
    if (!view)
        return;
    // Only the width decides whether a rectangle was saved. The default of all zeros has width 0
    // and falls through to the cascade below.
    if (saved.right - saved.left > 0)
    {
        view->SetRect(saved);
        return;
    }
    // Each shown window shifts the next one by 8 across and 32 down from the form's corner. With
    // two shown, the offset is 16 and 64; with no form it is 8 and 32 from the origin.
    const int32_t n = form ? form->CountShownWindows() : 1;
    const SDebugRect r = form && form->view ? form->view->Rect() : SDebugRect{};
    view->Move(r.left + 8 * n, r.top + 32 * n);
}

void CDebugWindow::Destroy()
{
    // Only the widget goes. Rows, title and flags stay, and the other methods check view, so the
    // model can still be updated afterwards.
    view.reset();
}

// Needs a column from 0 to 2 and a row from 0 to the current row count. A row past the end is
// appended whatever its number, so callers must fill rows in ascending order. Unchanged text
// returns early and spares the widget a redraw call.
bool CDebugWindow::SetRow(int32_t column, int32_t row, const std::string& text)
{
    std::vector<std::string>& rows = columns[column];
    if (row < static_cast<int32_t>(rows.size()))
    {
        if (rows[static_cast<size_t>(row)] == text)
            return false;
        rows[static_cast<size_t>(row)] = text;
    }
    else
        rows.push_back(text);
    if (view)
        view->SetCell(row, column, text);
    return true;
}

void CDebugWindow::Truncate(int32_t rows)
{
    // Columns can differ in length, so each is checked by itself, while the view is told once and
    // only if something was removed. Shorter columns are never padded.
    bool cut = false;
    for (std::vector<std::string>& c : columns)
        if (static_cast<int32_t>(c.size()) > rows)
        {
            c.resize(static_cast<size_t>(rows));
            cut = true;
        }
    if (cut && view)
        view->SetRowCount(rows);
}

void CDebugWindow::Wheel(int32_t delta)
{
    const int32_t rows = static_cast<int32_t>(columns[0].size());
    // Only the sign of delta matters: -120 and -240 both move one row down.
    const int32_t step = delta < 0 ? 1 : delta > 0 ? -1 : 0;
    if (index == DEBUG_WINDOW_MESSAGES)
    {
        // The messages window steps from the first row selected in the view, or from row 0 when
        // none is. Moving up stops at row 0; moving past the last row changes nothing.
        std::vector<int32_t> sel = view ? view->SelectedRows() : std::vector<int32_t>{};
        int32_t row = (sel.empty() ? 0 : sel.front()) + step;
        if (row < 0)
            row = 0;
        if (row >= rows)
            return;
        if (view)
            view->Select(row);
        return;
    }
    // Needed before the clamp, whose upper bound would be -1, below its lower bound.
    if (rows == 0)
        return;
    // With selected at -1, one step down gives row 0. With 10 rows and selected at 9, another step
    // down stays at 9.
    const int32_t row = std::clamp(selected + step, 0, rows - 1);
    OnSelect(row);
    if (view)
        view->Select(row);
}

// ---- input ----

void CDebugWindow::OnCommand(int32_t command)
{
    if (command == DEBUG_CMD_OK || command == DEBUG_CMD_CANCEL)
        Hide();
}

void CDebugWindow::OnSelect(int32_t row)
{
    if (index == DEBUG_WINDOW_INSTANCES)
        g_Windows.instancesSelected = row;
    else
        selected = row;
}

void CDebugWindow::OnActivate(int32_t row)
{
    if (!form)
        return;
    // Must come first, because the code below reads the stored selection and not the row
    // parameter.
    OnSelect(row);
    if (index == DEBUG_WINDOW_INSTANCES)
    {
        CInstance* inst = ActiveInstanceAt(g_Windows.instancesSelected);
        if (!inst)
            return;
        CDebugWindow* w = form->FindLocalsWindow(inst);
        // The rows and title are filled before the window appears.
        DebugLocals_Open(*w, inst);
        w->Show();
        return;
    }
    // Message rows have no activation. The range check also guards the indexing below, since a
    // refresh may have shortened the list.
    if (index == DEBUG_WINDOW_MESSAGES || selected < 0 || selected >= static_cast<int32_t>(columns[0].size()))
        return;
    const std::string& name = columns[0][static_cast<size_t>(selected)];
    // A global is watched by its bare name, while a locals row is qualified by its instance: id
    // 100012 and name "x" give "(100012).x".
    if (index == DEBUG_WINDOW_GLOBALS)
        form->AddWatch(Cut(name));
    else
        form->AddWatch(Cut("(" + std::to_string(instanceId) + ")." + name));
}

void CDebugWindow::OnKey(int32_t key, bool ctrl, bool)
{
    if (index == DEBUG_WINDOW_MESSAGES && key == DEBUG_KEY_C && ctrl && form)
        form->CopyMessages();
}

// ---- contents ----

void DebugGlobals_Refresh(CDebugWindow& window)
{
    // Built-in getters need an instance to be called with. With no form there is none, and
    // BuiltInText then shows 0 for each built-in.
    CInstance* scratch = window.form ? window.form->scratch : nullptr;
    VariableRows(window, kGlobalNames, scratch, Variable_GlobalList());
}

void DebugInstances_Refresh(CDebugWindow& window)
{
    int32_t row = 0;
    // Sixteen bytes hold any 32-bit id: "-2147483648" takes 11 characters and the terminator.
    char id[16];
    DebugForm_ForEachActive([&](CInstance* inst) {
        std::snprintf(id, sizeof id, "%d", inst->id);
        const char* object = Object_Name(inst->object_index);
        // A negative sprite index skips the name lookup, and it shows "<undefined>" just as a
        // sprite without a name does.
        const char* sprite = inst->sprite_index >= 0 ? Sprite_Name(inst->sprite_index) : nullptr;
        window.SetRow(0, row, id);
        window.SetRow(1, row, object ? object : "");
        window.SetRow(2, row, sprite ? sprite : "<undefined>");
        ++row;
        return true;
    });
    window.Truncate(row);
}

void DebugLocals_Open(CDebugWindow& window, CInstance* instance)
{
    window.instanceId = instance ? instance->id : -1;
    const char* object = instance ? Object_Name(instance->object_index) : nullptr;
    // Also covers a null instance, and keeps a null pointer out of the std::string below.
    if (!object)
        object = "Unknown";
    window.title = "Instance Var: " + std::string(object) + " (" + std::to_string(window.instanceId) + ")";
    if (window.view)
        window.view->SetTitle(window.title);
    // The refresh finds the instance again by its id, so one outside the active walk gets a title
    // but no rows.
    DebugLocals_Refresh(window);
}

void DebugLocals_Refresh(CDebugWindow& window)
{
    // The window keeps an id, not a pointer, and looks it up on every refresh. Once the instance
    // has left the active list, the rows are cleared and no stale pointer is read.
    CInstance* inst = Debug_FindInstanceById(window.instanceId);
    if (!inst)
    {
        window.Truncate(0);
        return;
    }
    VariableRows(window, kLocalNames, inst, inst->GetVariables());
}

namespace
{
// The first usable active instance with the id, or (with a name) of the
// object of that name.
CInstance* FindInstance(int32_t id, const char* name)
{
    CInstance* found = nullptr;
    DebugForm_ForEachActive([&](CInstance* inst) {
        bool match;
        // A name, when given, decides alone and id is ignored.
        if (name)
        {
            const char* object = Object_Name(inst->object_index);
            match = object && std::strcmp(object, name) == 0;
        }
        else
            match = inst->id == id;
        if (match)
            found = inst;
        return !match;
    });
    return found;
}
}  // namespace

CInstance* Debug_FindInstanceById(int32_t id)
{
    return FindInstance(id, nullptr);
}

void Debug_OpenLocals(const char* text, CDebugWindow* window)
{
    CDebugForm* form = DebugForm_Get();
    if (!text || !form)
        return;
    const int32_t id = std::atoi(text);
    // atoi returns 0 for text that is not a number, so the first character tells a real "0" from a
    // name. "100012" is an id and "obj_wall" a name, but "12abc" is read as id 12.
    CInstance* inst = (id != 0 || text[0] == '0') ? FindInstance(id, nullptr) : FindInstance(0, text);
    if (!inst)
        return;
    if (!window)
        window = form->FindLocalsWindow(inst);
    DebugLocals_Open(*window, inst);
    window->Show();
}

// ---- messages ----

void CDebugForm::AddMessage(const char* line)
{
    CDebugWindow& w = windows[DEBUG_WINDOW_MESSAGES];
    std::vector<std::string>& rows = w.columns[0];
    // Newest first: each line goes in at row 0 and moves the older ones down by one, matching
    // InsertTop in the view. A null line becomes an empty row.
    rows.insert(rows.begin(), line ? line : "");
    if (w.view)
        w.view->InsertTop(rows.front());
}

std::string CDebugForm::MessagesText() const
{
    const CDebugWindow& w = windows[DEBUG_WINDOW_MESSAGES];
    const std::vector<std::string>& rows = w.columns[0];
    std::vector<int32_t> selected = w.view ? w.view->SelectedRows() : std::vector<int32_t>{};
    // The cap applies to a selection only: of 600 selected rows the first 512 are copied. With
    // nothing selected, or no view, all rows are.
    if (selected.size() > static_cast<size_t>(kMaxCopiedRows))
        selected.resize(kMaxCopiedRows);
    std::string text;
    auto add = [&](int32_t row) {
        // Row numbers come from the widget, so any that the model does not hold are skipped.
        if (row >= 0 && row < static_cast<int32_t>(rows.size()))
            text += rows[static_cast<size_t>(row)] + "\n";
    };
    if (selected.empty())
        for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i)
            add(i);
    else
        for (int32_t row : selected)
            add(row);
    return text;
}

void CDebugForm::CopyMessages()
{
    // UTF-8 on the clipboard: letters outside Latin-1 stay whole.
    DebugWindow_SetClipboard(MessagesText());
}

void Debug_AddMessage(const char* line)
{
    if (CDebugForm* form = DebugForm_Get())
        form->AddMessage(line);
}
