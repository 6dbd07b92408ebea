// tessary-gtk.so: the engine's dialogs and debugger windows on GTK 3,
// opened by the programs the first time a real window is wanted. The error
// dialog and the message box live here, with the module's entry.
#include <gtk/gtk.h>

#include "platform/dialogs/Dialogs_Module.h"
#include "platform/dialogs/gtk/Gtk_Internal.h"

namespace
{
// Hands the program its table of dialog functions and runs two of the modal windows, the error
// dialog and the message box. DialogsGtk_OpenModule has to come first: it stores the host table in
// g_Host, which the callbacks use without a check. Both dialogs then follow one path: build the
// window, queue an idle callback that reports it to the host, run a loop under a CDialogQuitWatch,
// destroy the window and drain what is still queued. Their state lives on the stack of the running
// function, and GTK callbacks receive pointers to it.
const SDialogsModuleHost* g_Host = nullptr;

bool StartToolkit()
{
    // GTK must never change the process locale: numbers are formatted
    // and parsed with '.' whatever the user's locale says.
    gtk_disable_setlocale();
    // Unlike gtk_init, this returns false when there is no display instead of ending the program.
    return gtk_init_check(nullptr, nullptr);
}

// Works off what is ready, idle callbacks and due timers included, and returns without waiting for
// more.
void PumpPending()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// ---- error dialog ----

struct SErrorWindow;

// Lets the host's watcher read and operate the error dialog. It owns nothing and exists only
// during the call to GtkDialogs_NotifyShown.
class CErrorWindowHandle : public IDialogWindow
{
public:
    explicit CErrorWindowHandle(SErrorWindow* w) : m_Window(w) {}
    std::string Caption() const override;
    bool HasButton(int id) const override;
    bool ButtonVisible(int id) const override;
    std::string ButtonLabel(int id) const override;
    void Press(int id) override;
    std::string Text() const override;
    void Pump() override { PumpPending(); }

private:
    SErrorWindow* m_Window;
};

struct SErrorWindow
{
    GtkWidget* window = nullptr;
    GtkTextBuffer* buffer = nullptr;
    // By slot: Abort, Ignore, Copy, Clear. Slots not filled yet are null, and Button skips them.
    GtkWidget* buttons[4] = {};
    std::string text;
    // False once Clear was pressed; Copy then leaves the clipboard alone.
    bool hasText = true;
    bool finished = false;
    // The answer of the dialog; only Finish(false) turns it into Ignore.
    bool abort = true;
    GMainLoop* loop = nullptr;

    GtkWidget* Button(int id) const
    {
        for (GtkWidget* b : buttons)
            if (b && GPOINTER_TO_INT(g_object_get_data(G_OBJECT(b), "tq-id")) == id)
                return b;
        return nullptr;
    }
    // The first answer wins and later calls are ignored. Without a loop it just sets finished,
    // which RunErrorWindow checks before it starts one.
    void Finish(bool pressedAbort)
    {
        if (finished)
            return;
        finished = true;
        abort = pressedAbort;
        if (loop)
            g_main_loop_quit(loop);
    }
};

std::string CErrorWindowHandle::Caption() const
{
    const char* t = gtk_window_get_title(GTK_WINDOW(m_Window->window));
    return t ? t : "";
}
bool CErrorWindowHandle::HasButton(int id) const { return m_Window->Button(id) != nullptr; }
bool CErrorWindowHandle::ButtonVisible(int id) const
{
    GtkWidget* b = m_Window->Button(id);
    return b && gtk_widget_get_visible(b);
}
std::string CErrorWindowHandle::ButtonLabel(int id) const
{
    GtkWidget* b = m_Window->Button(id);
    const char* l = b ? gtk_button_get_label(GTK_BUTTON(b)) : nullptr;
    return l ? l : "";
}
// Sends the same "clicked" signal as the user would. A hidden button, such as Ignore when it is
// not allowed, does nothing.
void CErrorWindowHandle::Press(int id)
{
    if (GtkWidget* b = m_Window->Button(id))
        if (gtk_widget_get_visible(b))
            gtk_button_clicked(GTK_BUTTON(b));
}
// Reads what the view shows, so broken bytes appear repaired and a cleared dialog gives a single
// space.
std::string CErrorWindowHandle::Text() const
{
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(m_Window->buffer, &start, &end);
    gchar* t = gtk_text_buffer_get_text(m_Window->buffer, &start, &end, FALSE);
    std::string s = t ? t : "";
    g_free(t);
    return s;
}

void OnErrorButton(GtkButton* button, gpointer data)
{
    auto* w = static_cast<SErrorWindow*>(data);
    switch (GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tq-id")))
    {
    case ERROR_DIALOG_ABORT:
        w->Finish(true);
        break;
    case ERROR_DIALOG_IGNORE:
        w->Finish(false);
        break;
    case ERROR_DIALOG_COPY:
        if (w->hasText)
        {
            GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
            gtk_clipboard_set_text(cb, w->text.c_str(), static_cast<gint>(w->text.size()));
            gtk_clipboard_store(cb);
        }
        break;
    case ERROR_DIALOG_CLEAR:
        w->hasText = false;
        w->text.clear();
        gtk_text_buffer_set_text(w->buffer, " ", -1);
        break;
    default:
        break;
    }
}

// The dialog has no close button; the user answers with Abort or Ignore.
gboolean OnErrorDelete(GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}

// Runs once, from the main loop. If the dialog was answered before its turn came, the widgets may
// be gone already, so nothing is reported.
gboolean OnErrorShown(gpointer data)
{
    auto* w = static_cast<SErrorWindow*>(data);
    if (!w->finished)
    {
        CErrorWindowHandle handle(w);
        GtkDialogs_NotifyShown(handle);
    }
    return G_SOURCE_REMOVE;
}

GtkWidget* AddButton(SErrorWindow& w, int slot, GtkWidget* box, const char* label, int id, bool packEnd)
{
    GtkWidget* b = gtk_button_new_with_label(label);
    g_object_set_data(G_OBJECT(b), "tq-id", GINT_TO_POINTER(id));
    // 50 x 14 dialog units.
    gtk_widget_set_size_request(b, 75, -1);
    // The address of w goes into the signal, so w must stay in place until the window is
    // destroyed.
    g_signal_connect(b, "clicked", G_CALLBACK(OnErrorButton), &w);
    if (packEnd)
        gtk_box_pack_end(GTK_BOX(box), b, FALSE, FALSE, 0);
    else
        gtk_box_pack_start(GTK_BOX(box), b, FALSE, FALSE, 0);
    w.buttons[slot] = b;
    return b;
}

// Blocks until the dialog is answered and returns true for Abort; a null text is shown as empty.
bool RunErrorWindow(const char* text, bool allowIgnore)
{
    SErrorWindow w;
    w.text = text ? text : "";

    w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w.window);
    gtk_window_set_title(win, "Code Error...");
    // 399 x 307 dialog units of an 8-point dialog font.
    gtk_window_set_default_size(win, 600, 500);
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_modal(win, TRUE);
    gtk_window_set_keep_above(win, TRUE);
    gtk_window_set_deletable(win, FALSE);
    g_signal_connect(w.window, "delete-event", G_CALLBACK(OnErrorDelete), nullptr);

    GtkWidget* vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(vbox), 10);
    gtk_container_add(GTK_CONTAINER(w.window), vbox);

    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_NONE);
    w.buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    // The view wants valid UTF-8; a broken byte sequence is shown repaired.
    gchar* shown = g_utf8_make_valid(w.text.c_str(), static_cast<gssize>(w.text.size()));
    gtk_text_buffer_set_text(w.buffer, shown, -1);
    g_free(shown);
    gtk_container_add(GTK_CONTAINER(scroll), view);
    gtk_box_pack_start(GTK_BOX(vbox), scroll, TRUE, TRUE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(vbox), row, FALSE, FALSE, 0);
    GtkWidget* abortButton = AddButton(w, 0, row, "Abort", ERROR_DIALOG_ABORT, false);
    GtkWidget* ignoreButton = AddButton(w, 1, row, "Ignore", ERROR_DIALOG_IGNORE, false);
    // Packing from the end puts the first button outermost, so Clear goes in before Copy and the
    // row ends with Copy, Clear.
    AddButton(w, 3, row, "Clear", ERROR_DIALOG_CLEAR, true);
    AddButton(w, 2, row, "Copy", ERROR_DIALOG_COPY, true);

    gtk_widget_show_all(w.window);
    // Must follow gtk_widget_show_all, which would make the button visible again.
    if (!allowIgnore)
        gtk_widget_hide(ignoreButton);
    // A widget has to be able to be the default before it can grab that role; Enter then presses
    // Abort.
    gtk_widget_set_can_default(abortButton, TRUE);
    gtk_widget_grab_default(abortButton);
    gtk_widget_grab_focus(abortButton);
    gtk_window_present(win);

    w.loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(OnErrorShown, &w);
    {
        // A quit request counts as Abort. The inner scope ends the watch before the loop it would
        // stop is released.
        CDialogQuitWatch watch([](void* data) { static_cast<SErrorWindow*>(data)->Finish(true); }, &w);
        if (!w.finished)
            g_main_loop_run(w.loop);
    }
    g_main_loop_unref(w.loop);
    w.loop = nullptr;

    gtk_widget_destroy(w.window);
    // Also runs OnErrorShown if it is still queued, while w exists; left for later it would point
    // into a dead stack frame.
    PumpPending();
    return w.abort;
}

// ---- message box ----

struct SMessageWindowHandle : IDialogWindow
{
    GtkWidget* dialog;
    std::string text;
    std::string Caption() const override
    {
        const char* t = gtk_window_get_title(GTK_WINDOW(dialog));
        return t ? t : "";
    }
    bool HasButton(int id) const override { return id == DIALOG_OK; }
    bool ButtonVisible(int id) const override { return id == DIALOG_OK; }
    std::string ButtonLabel(int id) const override { return id == DIALOG_OK ? "OK" : ""; }
    // The response ends gtk_dialog_run, just as a click on OK does.
    void Press(int id) override
    {
        if (id == DIALOG_OK)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    }
    std::string Text() const override { return text; }
    void Pump() override { PumpPending(); }
};

gboolean OnMessageShown(gpointer data)
{
    GtkDialogs_NotifyShown(*static_cast<SMessageWindowHandle*>(data));
    return G_SOURCE_REMOVE;
}

void RunMessageWindow(const char* text, const char* caption, uint32_t style)
{
    GtkMessageType type = (style & MESSAGEBOX_INFORMATION) ? GTK_MESSAGE_INFO : GTK_MESSAGE_OTHER;
    gchar* shown = g_utf8_make_valid(text ? text : "", -1);
    // The text is passed as an argument to "%s", so a percent sign in it is not read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", shown);
    gtk_window_set_title(GTK_WINDOW(dialog), caption ? caption : "");
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    if (style & MESSAGEBOX_TOPMOST)
        gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    SMessageWindowHandle handle;
    handle.dialog = dialog;
    // The handle keeps its own copy, as shown is freed on the next line.
    handle.text = shown;
    g_free(shown);
    g_idle_add(OnMessageShown, &handle);
    {
        // With a single button, a quit request can answer OK.
        CDialogQuitWatch watch([](void* data) { gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_OK); }, dialog);
        gtk_dialog_run(GTK_DIALOG(dialog));
    }
    gtk_widget_destroy(dialog);
    PumpPending();
}

// Filled by position, so the order must match the members of SDialogsModule.
const SDialogsModule g_Module = {
    DIALOGS_MODULE_VERSION,   StartToolkit,          PumpPending,
    GtkDialogs_ShowError,     GtkDialogs_MessageBox, GtkDialogs_RunModal,
    GtkDialogs_RunFileDialog, GtkDialogs_OpenModeless, GtkDialogs_CloseModeless,
    GtkDialogs_CreateDebugWindow, GtkDialogs_SetClipboard,
};
}  // namespace

// Exported under its plain C name, which the program looks up as DIALOGS_MODULE_ENTRY. A different
// version or a null host gets null instead of the table.
extern "C" __attribute__((visibility("default"))) const SDialogsModule* DialogsGtk_OpenModule(
    int32_t version, const SDialogsModuleHost* host)
{
    if (version != DIALOGS_MODULE_VERSION || !host)
        return nullptr;
    // Only the pointer is kept, so the host table must stay valid as long as the module is used.
    g_Host = host;
    return &g_Module;
}

void GtkDialogs_Pump()
{
    PumpPending();
}

void GtkDialogs_NotifyShown(IDialogWindow& window)
{
    g_Host->notifyShown(window);
}

bool GtkDialogs_ShowError(const char* text, bool allowIgnore)
{
    return RunErrorWindow(text, allowIgnore);
}

void GtkDialogs_MessageBox(const char* text, const char* caption, uint32_t style)
{
    RunMessageWindow(text, caption, style);
}

// Signals only set a flag; the dialog's loop looks at it ten times a second.
CDialogQuitWatch::CDialogQuitWatch(CloseProc close, void* data) : m_Close(close), m_Data(data)
{
    // The timer holds this address, which is why the class cannot be copied.
    m_Source = g_timeout_add(100, reinterpret_cast<GSourceFunc>(&CDialogQuitWatch::Tick), this);
}

CDialogQuitWatch::~CDialogQuitWatch()
{
    if (m_Source)
        g_source_remove(m_Source);
}

// Called by the timer until a quit is asked for, then closes the dialog once and stops.
int CDialogQuitWatch::Tick(void* self)
{
    auto* watch = static_cast<CDialogQuitWatch*>(self);
    if (!g_Host->quitAsked())
        return G_SOURCE_CONTINUE;
    // Returning G_SOURCE_REMOVE ends the timer, so its id is cleared for the destructor, which
    // would otherwise remove a source that no longer exists.
    watch->m_Source = 0;
    watch->m_Close(watch->m_Data);
    return G_SOURCE_REMOVE;
}
