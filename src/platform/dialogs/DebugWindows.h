// The debugger's windows on GTK 3: a window with an optional menu, toolbar,
// labels and check box over one table of text columns (rows stay aligned
// across the columns). The windows take their input from Dialog_PumpEvents;
// nothing here exposes GTK. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDebugMenuItem
{
    std::string label;  // "&" marks the mnemonic; empty: a separator
    int32_t command = 0;
};
struct SDebugMenu
{
    std::string label;
    std::vector<SDebugMenuItem> items;
};
struct SDebugTool
{
    std::string tooltip;
    int32_t command = 0;
};
struct SDebugLabel
{
    int32_t id = 0;
    std::string text;
    int32_t x = 0, y = 0;  // pixels in the label area
};

struct SDebugWindowSpec
{
    std::string caption;
    int32_t width = 400, height = 300;  // pixels
    std::vector<SDebugMenu> menus;
    std::vector<SDebugTool> tools;
    std::vector<SDebugLabel> labels;
    int32_t checkId = 0;  // 0: no check box
    std::string checkText;
    std::vector<std::string> columns;  // headings
    bool showHeadings = false;
    bool extendedSelection = false;
};

// What the user did in a window. Keys are the engine's virtual-key codes.
class IDebugWindowEvents
{
public:
    virtual ~IDebugWindowEvents() = default;
    virtual void OnCommand(int32_t command) = 0;
    virtual void OnCheck(int32_t id, bool checked) = 0;
    virtual void OnSelect(int32_t row) = 0;    // the selection moved to a row (-1: none)
    virtual void OnActivate(int32_t row) = 0;  // double-click or Enter on a row
    // A key pressed in the table; repeat: the key was already down.
    virtual void OnKey(int32_t key, bool ctrl, bool repeat) = 0;
    virtual void OnWheel(int32_t delta) = 0;  // positive: away from the user
    virtual void OnClose() = 0;               // the close box (Escape is command 2, Cancel)
};

struct SDebugRect
{
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class IDebugWindowView
{
public:
    virtual ~IDebugWindowView() = default;
    virtual void Show(bool shown) = 0;
    virtual bool Shown() const = 0;
    virtual void SetTitle(const std::string& text) = 0;
    virtual void SetLabel(int32_t id, const std::string& text) = 0;
    virtual void SetCheck(bool checked) = 0;
    // Row r of column c; rows are added as needed, their other cells empty.
    virtual void SetCell(int32_t row, int32_t column, const std::string& text) = 0;
    virtual void InsertTop(const std::string& text) = 0;  // a new first row, column 0
    virtual void SetRowCount(int32_t rows) = 0;           // drops rows from the bottom
    virtual void Select(int32_t row) = 0;                 // -1: none
    virtual std::vector<int32_t> SelectedRows() const = 0;
    virtual SDebugRect Rect() const = 0;
    virtual void SetRect(const SDebugRect& rect) = 0;
    virtual void Move(int32_t x, int32_t y) = 0;
};

// Null when no display can be opened.
std::unique_ptr<IDebugWindowView> DebugWindow_Create(const SDebugWindowSpec& spec, IDebugWindowEvents* events);
// The text goes on the clipboard (UTF-8); the owner answers from Dialog_PumpEvents.
void DebugWindow_SetClipboard(const std::string& text);
