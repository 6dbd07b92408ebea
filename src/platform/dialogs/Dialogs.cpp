// The engine's dialogs, host side: the responder, the answers given when no
// display can be had, and the GTK module (tessary-gtk.so), opened the first
// time a real window is wanted so that a game that shows none never loads
// GTK.
#include "platform/dialogs/Dialogs.h"

#include <cstdlib>
#include <string>
#include <thread>

#include "core/Console/Console.h"
#include "platform/dialogs/DebugWindows.h"
#include "platform/dialogs/Dialogs_Module.h"
#include "platform/module/PlatformModule.h"
#include "platform/sdl/SDLWindow.h"

namespace
{
// The outcome of the single attempt to start the toolkit. StartToolkit moves it once from
// NotStarted to one of the other two values, and nothing here sets it back, so a failure lasts for
// the rest of the run.
enum class EToolkit
{
    NotStarted,
    Ready,
    // Covers every failed start: no display variable set, a module that could not be opened or
    // refused the version, or a start() that returned false.
    NoDisplay,
};

// Shared by all the functions below and guarded by no lock, hence the main-thread rule. The
// pointers are borrowed: whoever installs a responder or hook keeps it alive until it is replaced.
struct SDialogsState
{
    IDialogResponder* responder = nullptr;
    DialogShownProc shownHook = nullptr;
    void* shownUser = nullptr;
    DialogCaptionProc captionProc = nullptr;
    EToolkit toolkit = EToolkit::NotStarted;
    const SDialogsModule* module = nullptr;  // set once the toolkit is Ready
};
SDialogsState g_Dialogs;

// Captured during static initialisation, so Dialog_OutOfMemoryBox can later tell whether it is
// running on that same thread.
const std::thread::id g_MainThread = std::this_thread::get_id();

void NotifyShown(IDialogWindow& window)
{
    if (g_Dialogs.shownHook)
        g_Dialogs.shownHook(window, g_Dialogs.shownUser);
}

bool QuitAsked()
{
    return PlatformSignals_QuitAsked();
}

// The callbacks handed to the module. It has static storage, so its address stays valid if the
// module keeps it.
const SDialogsModuleHost g_Host = {NotifyShown, QuitAsked};

const SDialogsModule* OpenModule()
{
    std::string error;
    auto entry =
        reinterpret_cast<DialogsModuleEntry>(PlatformModule_Open(DIALOGS_MODULE_FILE, DIALOGS_MODULE_ENTRY, error));
    // The entry point gets the version this program was built with and answers null to refuse it.
    // In that case the opening itself succeeded, so the reason has to be filled in below.
    const SDialogsModule* module = entry ? entry(DIALOGS_MODULE_VERSION, &g_Host) : nullptr;
    if (entry && !module)
        error = DIALOGS_MODULE_FILE " does not belong to this program";
    // The dialogs then answer as they do without a display.
    if (!module)
        OutputConsole->Output("Dialogs are unavailable: %s\n", error.c_str());
    return module;
}

// True when real windows can be shown; the first call opens the module and
// starts the toolkit.
bool StartToolkit()
{
    if (g_Dialogs.toolkit == EToolkit::NotStarted)
    {
        const char* x = std::getenv("DISPLAY");
        const char* wl = std::getenv("WAYLAND_DISPLAY");
        // A variable that is set but empty counts as unset. With neither naming a display, the
        // module is not even opened.
        bool any = (x && *x) || (wl && *wl);
        const SDialogsModule* module = any ? OpenModule() : nullptr;
        // The module pointer is stored only after start() succeeds, so toolkit == Ready guarantees
        // that g_Dialogs.module is not null.
        if (module && module->start())
        {
            g_Dialogs.module = module;
            g_Dialogs.toolkit = EToolkit::Ready;
        }
        else
            g_Dialogs.toolkit = EToolkit::NoDisplay;
    }
    return g_Dialogs.toolkit == EToolkit::Ready;
}

// What a dialog answers when nobody can: Cancel, No for a question, OK for a message.
SDialogAnswer Unanswered(EDialogKind kind)
{
    SDialogAnswer a;
    a.button = kind == EDialogKind::Message ? DIALOG_OK : (kind == EDialogKind::Question ? DIALOG_NO : DIALOG_CANCEL);
    a.text = kind == EDialogKind::Message ? "OK" : "";
    return a;
}

SDialogAnswer RunModal(const SDialogRequest& r)
{
    // The responder comes before StartToolkit, so a scripted run never loads GTK through here.
    if (g_Dialogs.responder)
        return g_Dialogs.responder->AnswerInput(r);
    if (!StartToolkit() || QuitAsked())
    {
        OutputConsole->Output("%s\n", r.text.c_str());
        SDialogAnswer cancel;
        // Both values read as a refusal in the callers: DIALOG_NO (1067) is not DIALOG_YES (1066),
        // so Dialog_Question returns false, and DIALOG_CANCEL (2) makes Dialog_InputQuery return
        // false with its output untouched.
        cancel.button = r.kind == EDialogKind::Question ? DIALOG_NO : DIALOG_CANCEL;
        return cancel;
    }
    return g_Dialogs.module->runModal(r);
}

bool RunFileDialog(bool save, const char* filter, const char* defaultName, const char* folder, const char* title,
                   std::string& out)
{
    SDialogRequest r;
    r.kind = save ? EDialogKind::SaveFile : EDialogKind::OpenFile;
    // Null arguments become empty strings here, because a std::string must not be assigned from a
    // null pointer.
    r.text = title ? title : "";
    r.caption = "";
    r.defaultText = defaultName ? defaultName : "";
    r.filter = filter ? filter : "";
    r.folder = folder ? folder : "";
    if (g_Dialogs.responder)
    {
        SDialogAnswer a = g_Dialogs.responder->AnswerInput(r);
        // OK with an empty name counts as cancelled. With a CScriptedResponder whose queues are
        // empty, the default name "a.txt" comes back with DIALOG_OK and is accepted, while a null
        // default name gives empty text and false.
        if (a.button != DIALOG_OK || a.text.empty())
            return false;
        out = a.text;
        return true;
    }
    if (!StartToolkit() || QuitAsked())
        return false;
    return g_Dialogs.module->runFileDialog(r, out);
}
}  // namespace

void Dialog_OutOfMemoryBox(const char* text, const char* caption)
{
    // The thread test must stay first: it stops the evaluation before another thread would read
    // the unguarded g_Dialogs.
    if (std::this_thread::get_id() != g_MainThread || g_Dialogs.responder || QuitAsked())
        return;
    if (!StartToolkit())
        return;
    g_Dialogs.module->messageBox(text, caption, MESSAGEBOX_TOPMOST);
}

// Answers leave in the order they were pushed: after Push(4) and Push(3), the first request gets 4
// and the second 3. The request is recorded whether or not an answer is queued.
int CScriptedResponder::Answer(const SDialogRequest& request)
{
    m_Requests.push_back(request);
    if (m_Answers.empty())
    {
        if (request.kind == EDialogKind::Error)
            return ERROR_DIALOG_ABORT;
        return request.kind == EDialogKind::Question ? DIALOG_YES : DIALOG_OK;
    }
    int a = m_Answers.front();
    m_Answers.erase(m_Answers.begin());
    return a;
}

SDialogAnswer CScriptedResponder::AnswerInput(const SDialogRequest& request)
{
    // The base version calls Answer, which records the request itself. Recording it before this
    // test would list it twice.
    if (m_Inputs.empty())
        return IDialogResponder::AnswerInput(request);
    m_Requests.push_back(request);
    SDialogAnswer a = m_Inputs.front();
    m_Inputs.erase(m_Inputs.begin());
    return a;
}

// Ownership does not change hands. A caller can pass the returned pointer back later to restore
// the earlier responder.
IDialogResponder* Dialog_SetResponder(IDialogResponder* responder)
{
    IDialogResponder* old = g_Dialogs.responder;
    g_Dialogs.responder = responder;
    return old;
}

bool Dialog_IsScripted()
{
    return g_Dialogs.responder != nullptr;
}

void Dialog_SetShownHook(DialogShownProc proc, void* user)
{
    g_Dialogs.shownHook = proc;
    g_Dialogs.shownUser = user;
}

bool Dialog_DisplayAvailable()
{
    return StartToolkit();
}

// Only ERROR_DIALOG_IGNORE with allowIgnore set gives false. An answer of 4 with allowIgnore
// false, or an unrelated id such as 1, counts as Abort.
bool Dialog_ShowError(const char* text, bool allowIgnore)
{
    if (g_Dialogs.responder)
    {
        SDialogRequest r;
        r.kind = EDialogKind::Error;
        r.text = text ? text : "";
        r.caption = "Code Error...";
        r.allowIgnore = allowIgnore;
        int answer = g_Dialogs.responder->Answer(r);
        // Without an Ignore button only Abort can close the dialog.
        return !(allowIgnore && answer == ERROR_DIALOG_IGNORE);
    }
    if (!StartToolkit() || QuitAsked())
    {
        // Nobody can answer, or the game is told to quit: report on the
        // console and take Abort, so the run never waits for a dialog.
        OutputConsole->Output("%s\n", text ? text : "");
        return true;
    }
    return g_Dialogs.module->showError(text, allowIgnore);
}

int Dialog_MessageBox(const char* text, const char* caption, uint32_t style)
{
    if (g_Dialogs.responder)
    {
        SDialogRequest r;
        r.kind = EDialogKind::Message;
        r.text = text ? text : "";
        r.caption = caption ? caption : "";
        r.allowIgnore = false;
        // The result is dropped, but the call still uses up one queued answer of a
        // CScriptedResponder, so a script with queued answers must count its message boxes too.
        g_Dialogs.responder->Answer(r);
        return DIALOG_OK;
    }
    if (!StartToolkit() || QuitAsked())
    {
        OutputConsole->Output("%s\n", text ? text : "");
        return DIALOG_OK;
    }
    g_Dialogs.module->messageBox(text, caption, style);
    return DIALOG_OK;
}

void Dialog_SetCaptionProc(DialogCaptionProc proc)
{
    g_Dialogs.captionProc = proc;
}

const char* Dialog_Caption()
{
    return g_Dialogs.captionProc ? g_Dialogs.captionProc() : nullptr;
}

void Dialog_PumpEvents()
{
    // Tests the state instead of calling StartToolkit, so regular pumping does not load GTK in a
    // game that has shown no dialog.
    if (g_Dialogs.toolkit == EToolkit::Ready)
        g_Dialogs.module->pump();
}

const char* Dialog_CurrentCaption()
{
    return Dialog_Caption();
}

bool Dialog_InputQuery(const char* caption, const char* prompt, const char* defaultText, std::string& out)
{
    SDialogRequest r;
    r.kind = EDialogKind::Input;
    r.text = prompt ? prompt : "";
    r.caption = caption ? caption : "";
    r.defaultText = defaultText ? defaultText : "";
    SDialogAnswer a = RunModal(r);
    if (a.button != DIALOG_OK)
        return false;
    // Unlike the file dialogs, an empty text confirmed with OK is a valid answer.
    out = a.text;
    return true;
}

bool Dialog_Question(const char* caption, const char* text)
{
    SDialogRequest r;
    r.kind = EDialogKind::Question;
    r.text = text ? text : "";
    r.caption = caption ? caption : "";
    return RunModal(r).button == DIALOG_YES;
}

bool Dialog_OpenFileName(const char* filter, const char* defaultName, const char* folder, const char* title,
                         std::string& out)
{
    return RunFileDialog(false, filter, defaultName, folder, title, out);
}

bool Dialog_SaveFileName(const char* filter, const char* defaultName, const char* folder, const char* title,
                         std::string& out)
{
    return RunFileDialog(true, filter, defaultName, folder, title, out);
}

void Dialog_OpenModeless(const SDialogRequest& request, DialogAsyncProc proc, void* user)
{
    SDialogRequest r = request;
    // Set on a copy, as the caller's request is const; responder and module both see the flag.
    r.modeless = true;
    if (g_Dialogs.responder)
    {
        SDialogAnswer a = g_Dialogs.responder->AnswerInput(r);
        // Here and in the branch without a display, the callback runs before this function
        // returns, so whatever user points to must be ready before the call.
        if (proc)
            proc(user, a);
        return;
    }
    if (!StartToolkit())
    {
        OutputConsole->Output("%s\n", r.text.c_str());
        SDialogAnswer a = Unanswered(r.kind);
        if (proc)
            proc(user, a);
        return;
    }
    g_Dialogs.module->openModeless(r, proc, user);
}

void Dialog_CloseModeless()
{
    if (g_Dialogs.toolkit == EToolkit::Ready)
        g_Dialogs.module->closeModeless();
}

std::unique_ptr<IDebugWindowView> DebugWindow_Create(const SDebugWindowSpec& spec, IDebugWindowEvents* events)
{
    // With a responder standing in for the user, no window opens.
    if (Dialog_IsScripted() || !events || !StartToolkit())
        return nullptr;
    // The module returns a raw pointer, and the caller becomes its owner here.
    return std::unique_ptr<IDebugWindowView>(g_Dialogs.module->createDebugWindow(spec, events));
}

void DebugWindow_SetClipboard(const std::string& text)
{
    // This may be the call that first starts the toolkit; if that fails, the text is dropped
    // silently.
    if (StartToolkit())
        g_Dialogs.module->setClipboard(text);
}
