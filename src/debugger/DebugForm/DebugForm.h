// The debugger window of "-debug" and its nine child windows, as a model
// apart from the widgets: watches and their values, the labels, the child
// windows' rows, the commands and Debug.ini. The widgets (when a display
// exists) mirror the model. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Value/SValue.h"
#include "platform/dialogs/DebugWindows.h"

class CInstance;
class CVariableList;
class IniFile;

// Commands of the form's menu and toolbar, and its controls.
enum : int32_t
{
    DEBUG_CMD_RUN = 32771,
    DEBUG_CMD_PAUSE = 32772,
    DEBUG_CMD_STEP = 32773,
    DEBUG_CMD_RESTART = 32774,
    DEBUG_CMD_STOP = 32775,
    DEBUG_CMD_ADD_WATCH = 32776,
    DEBUG_CMD_DELETE_WATCH = 32777,
    DEBUG_CMD_CLEAR_WATCHES = 32778,
    DEBUG_CMD_CHANGE_WATCH = 32779,
    DEBUG_CMD_SHOW_GLOBALS = 32786,
    DEBUG_CMD_SHOW_LOCALS = 32787,
    DEBUG_CMD_SHOW_INSTANCES = 32788,
    DEBUG_CMD_SHOW_MESSAGES = 32789,
    DEBUG_CMD_OK = 1,
    DEBUG_CMD_CANCEL = 2,
    DEBUG_LABEL_ROOM_SPEED = 1062,
    DEBUG_LABEL_FPS = 1080,
    DEBUG_LABEL_TEX_SWAPS = 1083,
    DEBUG_LABEL_BATCHES = 1082,
    DEBUG_LABEL_INSTANCES = 1063,
    DEBUG_LABEL_MOUSE_ID = 1064,
    DEBUG_CHECK_FPS = 1081,
};
constexpr int32_t DEBUG_KEY_C = 67;
constexpr int32_t DEBUG_KEY_DELETE = 46;
constexpr uint32_t DEBUG_FPS_VISIBLE = 2;  // bit 1 of DebugOverlayFlags

constexpr int32_t DEBUG_WINDOW_GLOBALS = 0;
constexpr int32_t DEBUG_WINDOW_INSTANCES = 1;
constexpr int32_t DEBUG_WINDOW_MESSAGES = 2;
constexpr int32_t DEBUG_WINDOW_LOCALS_FIRST = 3;
constexpr int32_t DEBUG_WINDOW_COUNT = 9;

// The frame loop's commands, which the runner above owns (the loop, its
// pause and its restart live there); an unset entry does nothing.
struct SDebugFormHost
{
    void (*run)() = nullptr;      // resume a paused game: the loop starts again
    void (*pause)() = nullptr;    // the loop stops at the end of its step
    void (*step)() = nullptr;     // the loop runs one step of a paused game
    void (*restart)() = nullptr;  // the loop restarts the game (the form is closed and made again)
    void (*stop)() = nullptr;     // the loop ends the game
};
SDebugFormHost& DebugForm_Host();

// The walk under DebugForm_ForEachActive.
void DebugForm_WalkActive(bool (*visit)(CInstance*, void*), void* user);

// Visits the usable instances of the current room's active list in list
// order until visit returns false.
template <class Visit>
void DebugForm_ForEachActive(Visit&& visit)
{
    DebugForm_WalkActive([](CInstance* instance, void* user) { return (*static_cast<Visit*>(user))(instance); },
                         &visit);
}

// The display text of a value: integers plainly, reals with the fewest of
// 2, 4, 6 or 8 decimals that hold them exactly, else 10; a string its text.
// False, with an empty text, for a value that shows nothing (an array).
bool Debug_FormatValue(const SValue* value, std::string& out);

struct DebugWatch
{
    std::string expression;
    std::string value;
    bool hasValue = false;
};

class CDebugForm;

class CDebugWindow : public IDebugWindowEvents
{
public:
    int32_t index = 0;
    std::string section;
    SDebugRect saved;  // from Debug.ini; all 0 until read
    bool shown = false;
    int32_t instanceId = 0;  // locals windows: the instance shown, -1 none
    int32_t selected = -1;
    std::string title;
    std::vector<std::string> columns[3];  // the rows of each column
    int32_t columnCount = 1;
    CDebugForm* form = nullptr;
    std::unique_ptr<IDebugWindowView> view;

    void LoadSettings(const IniFile& ini);
    void Show();
    void Hide();
    void Place();
    void Destroy();
    // Row r of a column becomes the text unless it already is; true when changed.
    bool SetRow(int32_t column, int32_t row, const std::string& text);
    void Truncate(int32_t rows);
    void Wheel(int32_t delta);

    void OnCommand(int32_t command) override;
    void OnCheck(int32_t, bool) override {}
    void OnSelect(int32_t row) override;
    void OnActivate(int32_t row) override;
    void OnKey(int32_t key, bool ctrl, bool repeat) override;
    void OnWheel(int32_t delta) override { Wheel(delta); }
    void OnClose() override { Hide(); }
};

class CDebugForm : public IDebugWindowEvents
{
public:
    CDebugForm();
    ~CDebugForm() override;
    CDebugForm(const CDebugForm&) = delete;
    CDebugForm& operator=(const CDebugForm&) = delete;

    void Create();
    void Update();
    void Close();
    void Show(bool shown);
    void Command(int32_t command);

    void AddWatch(const std::string& text);
    void ChangeWatch();
    void DeleteWatch();
    void ClearWatches();
    void RefreshWatchList();
    void EvaluateWatches();
    void WheelWatchList(int32_t delta);
    void UpdateMouseId();
    void LoadSettings();
    CDebugWindow* FindLocalsWindow(CInstance* instance);
    int32_t CountShownWindows() const;

    // The messages window: a console line as the newest row, and the copy.
    void AddMessage(const char* line);
    std::string MessagesText() const;
    void CopyMessages();

    // IDebugWindowEvents of the form's own window.
    void OnCommand(int32_t command) override;
    void OnCheck(int32_t id, bool checked) override;
    void OnSelect(int32_t row) override;
    void OnActivate(int32_t) override {}
    void OnKey(int32_t key, bool ctrl, bool repeat) override;
    void OnWheel(int32_t delta) override { WheelWatchList(delta); }
    void OnClose() override;

    // The model, visible to tests.
    std::vector<DebugWatch> watches;
    std::vector<std::string> expressionRows, valueRows;  // lists 1059 and 1060
    int32_t watchSelected = 0;
    std::string labels[6];  // room speed, fps, tex swaps, batches, inst, mouse id
    bool fpsChecked = false;
    bool loaded = false, shown = false;
    CDebugWindow windows[DEBUG_WINDOW_COUNT];
    CInstance* scratch = nullptr;
    std::unique_ptr<IniFile> ini;
    std::unique_ptr<IDebugWindowView> view;

private:
    void SetLabel(int32_t slot, int32_t id, const std::string& text);
    void RefreshChildren();
};

// The one form of "-debug"; null while none exists.
CDebugForm* DebugForm_Get();

// Child window contents.
void DebugGlobals_Refresh(CDebugWindow& window);
void DebugInstances_Refresh(CDebugWindow& window);
void DebugLocals_Refresh(CDebugWindow& window);
void DebugLocals_Open(CDebugWindow& window, CInstance* instance);
// Opens a locals window on the instance an id or an object name names.
void Debug_OpenLocals(const char* text, CDebugWindow* window);
CInstance* Debug_FindInstanceById(int32_t id);
// The debugger window of "-debug"; each call does nothing when none exists.
bool DebugForm_Exists();
void DebugForm_Create();
void DebugForm_Close();  // saves its settings and deletes it
void DebugForm_Hide();
// Brings the window up to date.
void Debug_UpdateForm();
// A console line for the messages window.
void Debug_AddMessage(const char* line);
