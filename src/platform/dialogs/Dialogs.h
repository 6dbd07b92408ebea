// Modal dialogs of the engine (error dialog, message box). Implemented on
// GTK 3, which is started on first use; nothing here exposes GTK.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Control ids of the error dialog.
constexpr int ERROR_DIALOG_TEXT = 1001;
constexpr int ERROR_DIALOG_ABORT = 3;
constexpr int ERROR_DIALOG_IGNORE = 4;
constexpr int ERROR_DIALOG_COPY = 1063;
constexpr int ERROR_DIALOG_CLEAR = 1064;

// Answer of a message box.
constexpr int DIALOG_OK = 1;

// Message box styles.
constexpr uint32_t MESSAGEBOX_TOPMOST = 1u << 0;
constexpr uint32_t MESSAGEBOX_INFORMATION = 1u << 1;

enum class EDialogKind
{
    Error,
    Message,
};

struct SDialogRequest
{
    EDialogKind kind;
    std::string text;
    std::string caption;
    bool allowIgnore;  // error dialog: the Ignore button is offered
};

// Stands in for the user: while one is installed no window opens and every
// dialog is answered by it with the id of the button "pressed".
class IDialogResponder
{
public:
    virtual ~IDialogResponder() = default;
    virtual int Answer(const SDialogRequest& request) = 0;
};

// Answers from a queue and keeps every request it saw. With the queue empty
// the error dialog is answered with Abort and a message box with OK.
class CScriptedResponder : public IDialogResponder
{
public:
    void Push(int answer) { m_Answers.push_back(answer); }
    int Answer(const SDialogRequest& request) override;
    const std::vector<SDialogRequest>& Requests() const { return m_Requests; }
    void Reset()
    {
        m_Answers.clear();
        m_Requests.clear();
    }

private:
    std::vector<int> m_Answers;
    std::vector<SDialogRequest> m_Requests;
};

// Installs a responder (null: real dialogs again). Returns the previous one.
IDialogResponder* Dialog_SetResponder(IDialogResponder* responder);
bool Dialog_IsScripted();

// A dialog that is on screen, for tests that drive the real window.
class IDialogWindow
{
public:
    virtual ~IDialogWindow() = default;
    virtual std::string Caption() const = 0;
    virtual bool HasButton(int id) const = 0;
    virtual bool ButtonVisible(int id) const = 0;
    virtual std::string ButtonLabel(int id) const = 0;
    virtual void Press(int id) = 0;
    virtual std::string Text() const = 0;
    // Handles pending window-system events (clipboard requests among them).
    virtual void Pump() = 0;
};
using DialogShownProc = void (*)(IDialogWindow& window, void* user);
// Called once each time a real dialog has been shown.
void Dialog_SetShownHook(DialogShownProc proc, void* user);

// True when a display can be opened; the first call starts the toolkit.
bool Dialog_DisplayAvailable();

// The error dialog "Code Error..." with the text, Abort, Ignore (only when
// allowed), Copy and Clear. Returns true when Abort was pressed. Without a
// display the text goes to the output console and Abort is taken.
bool Dialog_ShowError(const char* text, bool allowIgnore);

// A message box with an OK button; returns DIALOG_OK. Without a display the
// text goes to the output console.
int Dialog_MessageBox(const char* text, const char* caption, uint32_t style);

// The caption of ShowMessage's box: the window's caption. Until the window
// module installs its getter, the game's display name.
using DialogCaptionProc = const char* (*)();
void Dialog_SetCaptionProc(DialogCaptionProc proc);

// Serves pending toolkit events (the clipboard owner answers pastes here).
void Dialog_PumpEvents();
