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

// Buttons of the message box and the input dialogs.
constexpr int DIALOG_OK = 1;
constexpr int DIALOG_CANCEL = 2;
// Buttons of the question dialog.
constexpr int DIALOG_YES = 1066;
constexpr int DIALOG_NO = 1067;
// The text-input dialog's edit field.
constexpr int DIALOG_INPUT_FIELD = 1061;

// Message box styles.
constexpr uint32_t MESSAGEBOX_TOPMOST = 1u << 0;
constexpr uint32_t MESSAGEBOX_INFORMATION = 1u << 1;

enum class EDialogKind
{
    Error,
    Message,
    Input,     // text: the prompt; OK / Cancel
    Question,  // Yes / No only
    Login,     // user name and password; OK / Cancel
    OpenFile,  // text: the title
    SaveFile,
};

struct SDialogRequest
{
    EDialogKind kind = EDialogKind::Message;
    std::string text;
    std::string caption;
    bool allowIgnore = false;  // error dialog: the Ignore button is offered
    std::string defaultText;   // input: the proposed text; login: user name; files: the file name
    std::string defaultPassword;
    std::string filter;  // files: "description|pattern|..."
    std::string folder;  // files: where the dialog starts
    bool modeless = false;
};

// What the user did: the button and the texts of the fields.
struct SDialogAnswer
{
    int button = DIALOG_OK;
    std::string text;
    std::string password;
};

// Stands in for the user: while one is installed no window opens and every
// dialog is answered by it with the id of the button "pressed".
class IDialogResponder
{
public:
    virtual ~IDialogResponder() = default;
    virtual int Answer(const SDialogRequest& request) = 0;
    // Dialogs with fields; by default the button of Answer and the proposed texts.
    virtual SDialogAnswer AnswerInput(const SDialogRequest& request)
    {
        SDialogAnswer a;
        a.button = Answer(request);
        a.text = request.defaultText;
        a.password = request.defaultPassword;
        return a;
    }
};

// Answers from a queue and keeps every request it saw. With the queue empty
// the error dialog is answered with Abort, a question with Yes and the
// others with OK. Dialogs with fields take the answers given by PushInput
// first; without one they keep their proposed texts.
class CScriptedResponder : public IDialogResponder
{
public:
    void Push(int answer) { m_Answers.push_back(answer); }
    void PushInput(int button, const std::string& text, const std::string& password = "")
    {
        m_Inputs.push_back({button, text, password});
    }
    int Answer(const SDialogRequest& request) override;
    SDialogAnswer AnswerInput(const SDialogRequest& request) override;
    const std::vector<SDialogRequest>& Requests() const { return m_Requests; }
    void Reset()
    {
        m_Answers.clear();
        m_Inputs.clear();
        m_Requests.clear();
    }

private:
    std::vector<int> m_Answers;
    std::vector<SDialogAnswer> m_Inputs;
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

// "Out of Memory!" as a top-most box, when it can be shown at all: only on
// the main thread and never to a responder.
void Dialog_OutOfMemoryBox(const char* text, const char* caption);

// The window's caption, once the window module installs its getter; null
// until then.
using DialogCaptionProc = const char* (*)();
void Dialog_SetCaptionProc(DialogCaptionProc proc);
const char* Dialog_Caption();

// Serves pending toolkit events (the clipboard owner answers pastes here,
// and the modeless dialogs take their input).
void Dialog_PumpEvents();
// The caption the engine's dialogs carry: the window's.
const char* Dialog_CurrentCaption();

// Modal text input with OK and Cancel: true on OK, with the entered text.
// Without a display nobody can answer: Cancel.
bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string& out);
// Modal question with Yes and No only (Escape does not close it): true for
// Yes. Without a display: No.
bool Dialog_Question(const char* caption, const char* text);
// The open and save file dialogs: true with the chosen path. The filter is
// "description|pattern|..." pairs; a save dialog adds the first pattern's
// extension to a name without one and asks before replacing a file.
bool Dialog_OpenFileName(const char* filter, const char* defaultName, const char* folder, const char* title,
                         std::string& out);
bool Dialog_SaveFileName(const char* filter, const char* defaultName, const char* folder, const char* title,
                         std::string& out);

// A modeless dialog (Input, Question, Message or Login) that stays open
// while the game runs. The callback runs once, when the user answers, from
// Dialog_PumpEvents (at once with a responder, and with Cancel when there is
// no display); the window is gone by then.
using DialogAsyncProc = void (*)(void* user, const SDialogAnswer& answer);
void Dialog_OpenModeless(const SDialogRequest& request, DialogAsyncProc proc, void* user);
// Closes an open modeless dialog without an answer.
void Dialog_CloseModeless();
