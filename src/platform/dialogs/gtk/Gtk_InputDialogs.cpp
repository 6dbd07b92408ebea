// The text-input, question, message and login dialogs, modal or modeless,
// and the open and save file dialogs, on GTK 3.
#include <gtk/gtk.h>

#include <cstring>
#include <map>
#include <string>

#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/gtk/Gtk_Internal.h"

namespace
{
// Builds GTK windows for messages, questions, text input and logins, and runs GTK's own file
// chooser. Build makes a window; a button click, Escape where it is allowed, or the quit watch
// ends in Finish, which fills in the answer. A modal window runs in a nested main loop and is
// freed by GtkDialogs_RunModal after that loop ends. A modeless one is tracked in g_Modeless and
// is freed by Finish before its callback runs, or by GtkDialogs_CloseModeless with no callback.
// Both kinds are announced through GtkDialogs_NotifyShown with a handle that can press their
// buttons.
struct SInputWindow;
void Finish(SInputWindow* w, int button);

// A borrowed view of one open dialog. It is a member of the SInputWindow it points to, so it dies
// with that window and must not be kept after the dialog ends.
class CInputWindowHandle : public IDialogWindow
{
public:
    explicit CInputWindowHandle(SInputWindow* w) : m_Window(w) {}
    std::string Caption() const override;
    bool HasButton(int id) const override;
    // Build shows every button it adds and none is hidden later, so a button that exists is also
    // visible.
    bool ButtonVisible(int id) const override { return HasButton(id); }
    std::string ButtonLabel(int id) const override;
    void Press(int id) override;
    std::string Text() const override;
    void Pump() override { GtkDialogs_Pump(); }

private:
    SInputWindow* m_Window;
};

// The state of one dialog from Build until it is deleted. A null loop is what marks it as
// modeless, and Finish chooses its way of ending by that.
struct SInputWindow
{
    EDialogKind kind = EDialogKind::Input;
    GtkWidget* window = nullptr;
    GtkWidget* prompt = nullptr;
    GtkWidget* entry = nullptr;     // text or user name
    GtkWidget* password = nullptr;  // login only
    // Keyed by the DIALOG_ id. The widgets belong to the window and go when it is destroyed.
    std::map<int, GtkWidget*> buttons;
    // Set by the first Finish; later calls then change nothing.
    bool finished = false;
    SDialogAnswer answer;
    GMainLoop* loop = nullptr;  // modal only
    // Set only by GtkDialogs_OpenModeless; a modal dialog leaves proc and user null and returns
    // its answer instead.
    DialogAsyncProc proc = nullptr;
    void* user = nullptr;
    // Holds the address of this very object, so an SInputWindow must not be copied or moved.
    CInputWindowHandle handle{this};
};

// The one modeless dialog that may be open.
SInputWindow* g_Modeless = nullptr;

std::string CInputWindowHandle::Caption() const
{
    // GTK returns null for a window without a title, and a std::string must not be built from
    // null.
    const char* t = gtk_window_get_title(GTK_WINDOW(m_Window->window));
    return t ? t : "";
}
bool CInputWindowHandle::HasButton(int id) const
{
    return m_Window->buttons.count(id) != 0;
}
std::string CInputWindowHandle::ButtonLabel(int id) const
{
    auto it = m_Window->buttons.find(id);
    const char* l = it == m_Window->buttons.end() ? nullptr : gtk_button_get_label(GTK_BUTTON(it->second));
    return l ? l : "";
}
// Emits the same "clicked" signal as a real click, so it runs through OnButton and Finish. For a
// modeless dialog that deletes the window and this handle during the call, so nothing here may
// touch a member after it. An unknown id does nothing.
void CInputWindowHandle::Press(int id)
{
    auto it = m_Window->buttons.find(id);
    if (it != m_Window->buttons.end())
        gtk_button_clicked(GTK_BUTTON(it->second));
}
std::string CInputWindowHandle::Text() const
{
    // Input and login dialogs give what is typed in the first field; the others have no entry and
    // give their prompt.
    if (m_Window->entry)
        return gtk_entry_get_text(GTK_ENTRY(m_Window->entry));
    const char* t = m_Window->prompt ? gtk_label_get_text(GTK_LABEL(m_Window->prompt)) : nullptr;
    return t ? t : "";
}

// Edit fields hold at most 4,096 characters.
std::string EntryText(GtkWidget* entry)
{
    return entry ? gtk_entry_get_text(GTK_ENTRY(entry)) : "";
}

// The one place where an answer is made. For a modal dialog it only stops the loop and leaves w to
// GtkDialogs_RunModal; for a modeless one it deletes w, so callers must not use w afterwards.
void Finish(SInputWindow* w, int button)
{
    // A modal window stays alive until its loop returns, so a second click or a quit request can
    // still arrive; the first answer stands.
    if (w->finished)
        return;
    w->finished = true;
    w->answer.button = button;
    bool ok = button == DIALOG_OK || button == DIALOG_YES;
    switch (w->kind)
    {
        case EDialogKind::Input:
            // Cancel drops what was typed, so the caller gets an empty text and tells the cases
            // apart by the button.
            w->answer.text = ok ? EntryText(w->entry) : "";
            break;
        case EDialogKind::Question:
            // Yes gives "1" and No gives an empty text.
            w->answer.text = ok ? "1" : "";
            break;
        case EDialogKind::Login:
            w->answer.text = ok ? EntryText(w->entry) : "";
            w->answer.password = ok ? EntryText(w->password) : "";
            break;
        default:
            // The remaining kinds give "OK" whatever the button, also when the quit watch ends
            // them with DIALOG_CANCEL.
            w->answer.text = "OK";
            break;
    }
    if (w->loop)
    {
        g_main_loop_quit(w->loop);
        return;
    }
    // Modeless: the window goes before the answer is handed on.
    gtk_widget_destroy(w->window);
    // Cleared before the callback, which may open another modeless dialog;
    // GtkDialogs_CloseModeless would otherwise destroy this one a second time.
    if (g_Modeless == w)
        g_Modeless = nullptr;
    // Copied out because w is deleted before the callback is called.
    DialogAsyncProc proc = w->proc;
    void* user = w->user;
    SDialogAnswer answer = w->answer;
    delete w;
    if (proc)
        proc(user, answer);
}

void OnButton(GtkButton* button, gpointer data)
{
    Finish(static_cast<SInputWindow*>(data), GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tq-id")));
}

// Only the input and login dialogs have a Cancel that Escape reaches.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* w = static_cast<SInputWindow*>(data);
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    if (w->kind == EDialogKind::Input || w->kind == EDialogKind::Login)
        Finish(w, DIALOG_CANCEL);
    // Escape is consumed for the other kinds too, where it leaves the dialog open. Other keys got
    // FALSE above, so GTK still handles typing and Enter.
    return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer)
{
    // TRUE stops GTK from destroying the window itself, which would leave the widget pointers in
    // SInputWindow dangling and the dialog without an answer.
    return TRUE;
}

GtkWidget* AddButton(SInputWindow* w, GtkWidget* row, const char* label, int id)
{
    GtkWidget* b = gtk_button_new_with_label(label);
    // The id travels inside the pointer value, so nothing is allocated; OnButton turns it back
    // into a number.
    g_object_set_data(G_OBJECT(b), "tq-id", GINT_TO_POINTER(id));
    gtk_widget_set_size_request(b, 75, -1);
    g_signal_connect(b, "clicked", G_CALLBACK(OnButton), w);
    gtk_box_pack_start(GTK_BOX(row), b, TRUE, FALSE, 0);
    w->buttons[id] = b;
    return b;
}

// Adds one row with an edit field. A null label leaves the field alone in the row, as in the input
// dialog, where the prompt above says what to type.
GtkWidget* AddEntry(GtkWidget* box, const char* label, const std::string& text, bool visible)
{
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    if (label)
        gtk_box_pack_start(GTK_BOX(row), gtk_label_new(label), FALSE, FALSE, 0);
    GtkWidget* entry = gtk_entry_new();
    gtk_entry_set_max_length(GTK_ENTRY(entry), 4096);
    // GTK accepts only UTF-8, so invalid bytes are replaced first. The result is a new string that
    // has to be freed here.
    gchar* shown = g_utf8_make_valid(text.c_str(), -1);
    gtk_entry_set_text(GTK_ENTRY(entry), shown);
    g_free(shown);
    gtk_entry_set_visibility(GTK_ENTRY(entry), visible ? TRUE : FALSE);
    // Enter in the field presses the default button, which Build makes OK.
    gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
    gtk_box_pack_start(GTK_BOX(row), entry, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(box), row, FALSE, FALSE, 0);
    return entry;
}

// Creates and shows the window for a request and returns it on the heap. The caller then sets
// either loop or proc and user, and sees to it that the window is destroyed and w deleted.
SInputWindow* Build(const SDialogRequest& r)
{
    auto* w = new SInputWindow();
    w->kind = r.kind;
    w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* win = GTK_WINDOW(w->window);
    gtk_window_set_title(win, r.kind == EDialogKind::Login ? "Login" : r.caption.c_str());
    gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(win, FALSE);
    gtk_window_set_deletable(win, FALSE);
    gtk_window_set_keep_above(win, TRUE);
    if (!r.modeless)
        gtk_window_set_modal(win, TRUE);
    g_signal_connect(w->window, "delete-event", G_CALLBACK(OnDelete), nullptr);
    g_signal_connect(w->window, "key-press-event", G_CALLBACK(OnKey), w);

    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
    gtk_container_set_border_width(GTK_CONTAINER(box), 12);
    gtk_container_add(GTK_CONTAINER(w->window), box);
    if (r.kind != EDialogKind::Login)
    {
        gchar* shown = g_utf8_make_valid(r.text.c_str(), -1);
        w->prompt = gtk_label_new(shown);
        g_free(shown);
        gtk_label_set_line_wrap(GTK_LABEL(w->prompt), TRUE);
        gtk_label_set_max_width_chars(GTK_LABEL(w->prompt), 60);
        if (r.kind == EDialogKind::Question)
            gtk_label_set_justify(GTK_LABEL(w->prompt), GTK_JUSTIFY_CENTER);
        else
            gtk_widget_set_halign(w->prompt, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(box), w->prompt, TRUE, TRUE, 0);
    }
    if (r.kind == EDialogKind::Input)
        w->entry = AddEntry(box, nullptr, r.defaultText, true);
    if (r.kind == EDialogKind::Login)
    {
        w->entry = AddEntry(box, "Username", r.defaultText, true);
        w->password = AddEntry(box, "Password", r.defaultPassword, false);
    }

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_end(GTK_BOX(box), row, FALSE, FALSE, 0);
    // Each branch of the switch sets this, so the calls below get a real button.
    GtkWidget* def = nullptr;
    switch (r.kind)
    {
        case EDialogKind::Question:
            def = AddButton(w, row, "Yes", DIALOG_YES);
            AddButton(w, row, "No", DIALOG_NO);
            break;
        case EDialogKind::Input:
        case EDialogKind::Login:
            def = AddButton(w, row, "OK", DIALOG_OK);
            AddButton(w, row, "Cancel", DIALOG_CANCEL);
            break;
        default:
            def = AddButton(w, row, "OK", DIALOG_OK);
            break;
    }
    gtk_widget_show_all(w->window);
    // GTK lets a widget become the default only if it was marked as able to and already sits in a
    // window, hence these calls after the buttons are packed.
    gtk_widget_set_can_default(def, TRUE);
    gtk_widget_grab_default(def);
    gtk_widget_grab_focus(w->entry ? w->entry : def);
    gtk_window_present(win);
    return w;
}

// Runs once, when a main loop is idle. GtkDialogs_RunModal sets w->loop before queuing it, so a
// hook that presses a button at once takes the modal path in Finish.
gboolean OnShown(gpointer data)
{
    auto* w = static_cast<SInputWindow*>(data);
    if (!w->finished)
        GtkDialogs_NotifyShown(w->handle);
    return G_SOURCE_REMOVE;
}

}  // namespace

SDialogAnswer GtkDialogs_RunModal(const SDialogRequest& r)
{
    SInputWindow* w = Build(r);
    w->loop = g_main_loop_new(nullptr, FALSE);
    g_idle_add(OnShown, w);
    {
        // The braces end the watch before w is destroyed below, so its callback cannot reach a
        // freed window. A quit counts as No for a question and as Cancel for the rest.
        CDialogQuitWatch watch(
            [](void* data) {
                auto* window = static_cast<SInputWindow*>(data);
                Finish(window, window->kind == EDialogKind::Question ? DIALOG_NO : DIALOG_CANCEL);
            },
            w);
        // An answer may already be there. Running the loop then would wait for a quit that has
        // already been spent.
        if (!w->finished)
            g_main_loop_run(w->loop);
    }
    g_main_loop_unref(w->loop);
    SDialogAnswer answer = w->answer;
    gtk_widget_destroy(w->window);
    delete w;
    GtkDialogs_Pump();
    return answer;
}

// ---- file dialogs ----

namespace
{
// "Images|*.png;*.jpg|All|*.*": description and pattern pairs.
void AddFilters(GtkFileChooser* chooser, const std::string& filter)
{
    size_t pos = 0;
    // With "Images|*.png;*.jpg|All|*.*" the first round finds bars at 6 and 18, names the filter
    // "Images" and adds two patterns; pos becomes 19 and the second round makes "All". A last
    // description without a pattern part is dropped.
    while (pos < filter.size())
    {
        size_t bar = filter.find('|', pos);
        if (bar == std::string::npos)
            break;
        std::string description = filter.substr(pos, bar - pos);
        size_t end = filter.find('|', bar + 1);
        std::string patterns = filter.substr(bar + 1, end == std::string::npos ? std::string::npos : end - bar - 1);
        GtkFileFilter* f = gtk_file_filter_new();
        gtk_file_filter_set_name(f, description.c_str());
        size_t p = 0;
        while (p <= patterns.size())
        {
            size_t semi = patterns.find(';', p);
            std::string one = patterns.substr(p, semi == std::string::npos ? std::string::npos : semi - p);
            // "*.*" means every file, also those without a dot.
            gtk_file_filter_add_pattern(f, one == "*.*" ? "*" : one.c_str());
            if (semi == std::string::npos)
                break;
            p = semi + 1;
        }
        // The chooser takes over the new filter, so it is not released here.
        gtk_file_chooser_add_filter(chooser, f);
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
}

// The text after the first "." that follows the first "|", up to the next "|".
std::string DefaultExtension(const std::string& filter)
{
    size_t bar = filter.find('|');
    if (bar == std::string::npos)
        return "";
    // Starting at the bar skips dots in the description. "Images|*.png;*.jpg" gives "png;*.jpg",
    // which is cut at the semicolon to "png".
    size_t dot = filter.find('.', bar);
    if (dot == std::string::npos)
        return "";
    size_t end = filter.find('|', dot);
    std::string ext = filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
    size_t semi = ext.find(';');
    if (semi != std::string::npos)
        ext.resize(semi);
    // A wildcard is no usable extension: "All|*.*" yields "*" and so an empty string.
    return ext.find('*') == std::string::npos ? ext : "";
}

}  // namespace

// Returns true with the path in out only when the user accepted and GTK could give a file name. On
// cancel, out is left as it was.
bool GtkDialogs_RunFileDialog(const SDialogRequest& r, std::string& out)
{
    const bool save = r.kind == EDialogKind::SaveFile;
    GtkWidget* dialog =
        gtk_file_chooser_dialog_new(r.text.empty() ? (save ? "Save As" : "Open") : r.text.c_str(), nullptr,
                                    save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                    GTK_RESPONSE_CANCEL, save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    AddFilters(chooser, r.filter);
    if (!r.folder.empty())
        gtk_file_chooser_set_current_folder(chooser, r.folder.c_str());
    if (save)
    {
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        if (!r.defaultText.empty())
            gtk_file_chooser_set_current_name(chooser, r.defaultText.c_str());
    }
    else if (!r.defaultText.empty() && r.defaultText.find('/') != std::string::npos)
        gtk_file_chooser_set_filename(chooser, r.defaultText.c_str());
    bool chosen = false;
    {
        // Sending the Cancel response makes gtk_dialog_run return as if the user had cancelled.
        // The watch ends with this block, before the dialog is destroyed.
        CDialogQuitWatch watch([](void* data) { gtk_dialog_response(GTK_DIALOG(data), GTK_RESPONSE_CANCEL); },
                               dialog);
        chosen = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
    }
    if (chosen)
    {
        gchar* name = gtk_file_chooser_get_filename(chooser);
        out = name ? name : "";
        g_free(name);
        // GTK gives null for a choice that has no local path; that counts as nothing chosen.
        chosen = !out.empty();
        std::string ext = DefaultExtension(r.filter);
        // The dot is looked for only after the last slash, so "/tmp/v1.2/pic" with extension "png"
        // becomes "/tmp/v1.2/pic.png", while "/tmp/pic.jpg" stays as typed.
        size_t slash = out.rfind('/');
        if (chosen && save && !ext.empty() &&
            out.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos)
            out += "." + ext;
    }
    gtk_widget_destroy(dialog);
    GtkDialogs_Pump();
    return chosen;
}

// Replaces any open modeless dialog, whose callback is then not called. The callback and
// g_Modeless are set before the hook runs, since Finish needs them if the hook answers.
void GtkDialogs_OpenModeless(const SDialogRequest& r, DialogAsyncProc proc, void* user)
{
    GtkDialogs_CloseModeless();
    SInputWindow* w = Build(r);
    w->proc = proc;
    w->user = user;
    g_Modeless = w;
    // The hook may answer at once, which ends w.
    GtkDialogs_NotifyShown(w->handle);
}

// Drops the dialog without an answer: unlike Finish, it does not call proc.
void GtkDialogs_CloseModeless()
{
    if (!g_Modeless)
        return;
    gtk_widget_destroy(g_Modeless->window);
    delete g_Modeless;
    g_Modeless = nullptr;
}
