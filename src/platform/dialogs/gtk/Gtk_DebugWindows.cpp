// The debugger's windows on GTK 3. Each window is a column table (a tree
// view over a list store) under an optional menu bar, toolbar and label
// area. Signals reach the engine through IDebugWindowEvents while
// Dialog_PumpEvents runs.
#include <gtk/gtk.h>

#include <algorithm>
#include <set>

#include "platform/dialogs/DebugWindows.h"
#include "platform/dialogs/gtk/Gtk_Internal.h"

namespace
{
// Builds one debugger window from a spec and translates between it and the engine in both
// directions. The constructor lays out menu bar, toolbar, label area and table, and ties their
// signals to static callbacks that get the window as user data and pass plain numbers on to
// IDebugWindowEvents. The engine changes the window through the IDebugWindowView methods, and
// those that touch the check box or the table raise m_Quiet meanwhile, so that GTK's synchronous
// signals are not mistaken for user input. Commands travel as integers attached to the widgets
// under "tq-command".
constexpr int32_t kVirtualKeyDelete = 46;
constexpr int32_t kVirtualKeyC = 67;
constexpr int32_t kCommandCancel = 2;  // Escape

// Our own toolbar pictures, 16 x 15, drawn in code: one per button.
GtkWidget* ToolIcon(int32_t index)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 16, 15);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, 2.0);
    const double green[3] = {0.1, 0.6, 0.1}, blue[3] = {0.1, 0.3, 0.8}, red[3] = {0.8, 0.1, 0.1};
    // The colour follows the index: 0 to 2 are green, 3 and 4 red, 5 and up blue.
    const double* c = index < 3 ? green : index < 5 ? red : blue;
    cairo_set_source_rgb(cr, c[0], c[1], c[2]);
    switch (index)
    {
    case 0:  // run: a triangle
        cairo_move_to(cr, 4, 2), cairo_line_to(cr, 13, 7.5), cairo_line_to(cr, 4, 13), cairo_fill(cr);
        break;
    case 1:  // pause: two bars
        cairo_rectangle(cr, 3, 2, 3, 11), cairo_rectangle(cr, 10, 2, 3, 11), cairo_fill(cr);
        break;
    case 2:  // step: a triangle and a bar
        cairo_move_to(cr, 3, 2), cairo_line_to(cr, 10, 7.5), cairo_line_to(cr, 3, 13), cairo_fill(cr);
        cairo_rectangle(cr, 11, 2, 2, 11), cairo_fill(cr);
        break;
    case 3:  // restart: a circle with a gap
        // Angles are in radians; running from 0.6 to 6.0 leaves a gap of about 0.9 on the right
        // side of the circle.
        cairo_arc(cr, 8, 7.5, 5, 0.6, 6.0), cairo_stroke(cr);
        break;
    case 4:  // stop: a square
        cairo_rectangle(cr, 3, 2.5, 10, 10), cairo_fill(cr);
        break;
    case 5:  // add: a plus
        cairo_move_to(cr, 8, 2), cairo_line_to(cr, 8, 13), cairo_move_to(cr, 2.5, 7.5), cairo_line_to(cr, 13.5, 7.5);
        cairo_stroke(cr);
        break;
    case 6:  // change: a pencil stroke
        cairo_move_to(cr, 3, 12), cairo_line_to(cr, 13, 2), cairo_stroke(cr);
        cairo_move_to(cr, 2, 13), cairo_line_to(cr, 6, 13), cairo_stroke(cr);
        break;
    case 7:  // delete: a cross
        cairo_move_to(cr, 3, 2.5), cairo_line_to(cr, 13, 12.5), cairo_move_to(cr, 13, 2.5), cairo_line_to(cr, 3, 12.5);
        cairo_stroke(cr);
        break;
    // Every index from 8 up lands here, so a longer toolbar repeats this picture. The lines lie at
    // y = 3.5, 7.5 and 11.5, and the stroke through them switches to red.
    default:  // clear: three lines struck through
        for (int i = 0; i < 3; ++i)
            cairo_move_to(cr, 2, 3.5 + 4 * i), cairo_line_to(cr, 14, 3.5 + 4 * i);
        cairo_stroke(cr);
        cairo_set_source_rgb(cr, 0.8, 0.1, 0.1);
        cairo_move_to(cr, 2, 13), cairo_line_to(cr, 14, 2), cairo_stroke(cr);
        break;
    }
    cairo_destroy(cr);
    GtkWidget* image = gtk_image_new_from_surface(s);
    // The image holds its own reference to the surface, so ours is dropped here.
    cairo_surface_destroy(s);
    return image;
}

// GTK writes mnemonics with "_"; our labels with "&".
std::string Mnemonic(const std::string& label)
{
    std::string out;
    for (char c : label)
    {
        // A literal underscore has to be doubled, or GTK would take it as a mnemonic mark:
        // "&Go_on" becomes "_Go__on".
        if (c == '_')
            out += "__";
        else
            out += c == '&' ? '_' : c;
    }
    return out;
}

class CGtkDebugWindow : public IDebugWindowView
{
public:
    CGtkDebugWindow(const SDebugWindowSpec& spec, IDebugWindowEvents* events);
    ~CGtkDebugWindow() override;

    void Show(bool shown) override;
    // This is the flag set by show and hide, so a minimised window still counts as shown.
    bool Shown() const override { return gtk_widget_get_visible(m_Window); }
    void SetTitle(const std::string& text) override { gtk_window_set_title(GTK_WINDOW(m_Window), text.c_str()); }
    void SetLabel(int32_t id, const std::string& text) override;
    void SetCheck(bool checked) override;
    void SetCell(int32_t row, int32_t column, const std::string& text) override;
    void InsertTop(const std::string& text) override;
    void SetRowCount(int32_t rows) override;
    void Select(int32_t row) override;
    std::vector<int32_t> SelectedRows() const override;
    SDebugRect Rect() const override;
    void SetRect(const SDebugRect& rect) override;
    void Move(int32_t x, int32_t y) override { gtk_window_move(GTK_WINDOW(m_Window), x, y); }

private:
    static void OnMenu(GtkWidget* item, gpointer self);
    static void OnToggled(GtkToggleButton* button, gpointer self);
    static void OnSelectionChanged(GtkTreeSelection* selection, gpointer self);
    static void OnRowActivated(GtkTreeView* view, GtkTreePath* path, GtkTreeViewColumn*, gpointer self);
    static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnWindowKey(GtkWidget*, GdkEventKey* event, gpointer self);
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self);
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self);
    // A null parent iterator makes GTK count the top-level rows, which for a list store are all of
    // them.
    int32_t RowCount() const { return gtk_tree_model_iter_n_children(GTK_TREE_MODEL(m_Store), nullptr); }

    // Not owned, and called without a null check, so it must outlive the window.
    IDebugWindowEvents* m_Events;
    GtkWidget* m_Window = nullptr;
    GtkWidget* m_Tree = nullptr;
    // Stays null when the spec has no checkId.
    GtkWidget* m_Check = nullptr;
    // We hold one reference of our own beside the tree view's; the destructor gives it back.
    GtkListStore* m_Store = nullptr;
    int32_t m_Columns = 1;
    // Pairs of label id and widget; the widgets belong to the window and go with it.
    std::vector<std::pair<int32_t, GtkWidget*>> m_Labels;
    std::set<guint> m_KeysDown;  // held keys: a press of one of these is a repeat
    int32_t m_Quiet = 0;         // changes of our own raise no events
};

CGtkDebugWindow::CGtkDebugWindow(const SDebugWindowSpec& spec, IDebugWindowEvents* events) : m_Events(events)
{
    m_Window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK owns a toplevel window itself. This extra reference keeps m_Window a valid object until
    // the destructor's unref, even after the widget has been destroyed.
    g_object_ref_sink(m_Window);
    gtk_window_set_title(GTK_WINDOW(m_Window), spec.caption.c_str());
    gtk_window_set_default_size(GTK_WINDOW(m_Window), spec.width, spec.height);
    g_signal_connect(m_Window, "delete-event", G_CALLBACK(OnDelete), this);
    // Handlers on the window run before it forwards the key to the focused widget, so Escape is
    // caught here while other keys go on to the table's OnKeyPress.
    g_signal_connect(m_Window, "key-press-event", G_CALLBACK(OnWindowKey), this);
    GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(m_Window), box);

    if (!spec.menus.empty())
    {
        GtkWidget* bar = gtk_menu_bar_new();
        for (const SDebugMenu& m : spec.menus)
        {
            GtkWidget* top = gtk_menu_item_new_with_mnemonic(Mnemonic(m.label).c_str());
            GtkWidget* menu = gtk_menu_new();
            for (const SDebugMenuItem& item : m.items)
            {
                // An empty label stands for a separator, which gets neither a command nor a
                // handler.
                GtkWidget* w = item.label.empty() ? gtk_separator_menu_item_new()
                                                  : gtk_menu_item_new_with_mnemonic(Mnemonic(item.label).c_str());
                if (!item.label.empty())
                {
                    g_object_set_data(G_OBJECT(w), "tq-command", GINT_TO_POINTER(item.command));
                    g_signal_connect(w, "activate", G_CALLBACK(OnMenu), this);
                }
                gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
            }
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), menu);
            gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
        }
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    }
    if (!spec.tools.empty())
    {
        GtkWidget* bar = gtk_toolbar_new();
        gtk_toolbar_set_style(GTK_TOOLBAR(bar), GTK_TOOLBAR_ICONS);
        int32_t i = 0;
        for (const SDebugTool& t : spec.tools)
        {
            // The picture is chosen by the tool's position in the spec, not by its command, so
            // reordering spec.tools also changes which picture each command gets.
            GtkToolItem* b = gtk_tool_button_new(ToolIcon(i++), t.tooltip.c_str());
            gtk_widget_set_tooltip_text(GTK_WIDGET(b), t.tooltip.c_str());
            gtk_widget_set_name(GTK_WIDGET(b), t.tooltip.c_str());
            g_object_set_data(G_OBJECT(b), "tq-command", GINT_TO_POINTER(t.command));
            // Tool buttons share OnMenu with the menu items, as both carry their number under
            // "tq-command".
            g_signal_connect(b, "clicked", G_CALLBACK(OnMenu), this);
            gtk_toolbar_insert(GTK_TOOLBAR(bar), b, -1);
        }
        gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    }
    // A checkId of 0 means no check box; the area is left out only when there are no labels
    // either.
    if (!spec.labels.empty() || spec.checkId)
    {
        // A fixed container places its children at the pixel positions given, without any layout;
        // the height is set by hand and the width is left to the window.
        GtkWidget* fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, -1, 58);
        for (const SDebugLabel& l : spec.labels)
        {
            GtkWidget* label = gtk_label_new(l.text.c_str());
            gtk_fixed_put(GTK_FIXED(fixed), label, l.x, l.y);
            m_Labels.emplace_back(l.id, label);
        }
        if (spec.checkId)
        {
            m_Check = gtk_check_button_new_with_label(spec.checkText.c_str());
            gtk_fixed_put(GTK_FIXED(fixed), m_Check, 393, 0);
            g_object_set_data(G_OBJECT(m_Check), "tq-command", GINT_TO_POINTER(spec.checkId));
            g_signal_connect(m_Check, "toggled", G_CALLBACK(OnToggled), this);
        }
        gtk_box_pack_start(GTK_BOX(box), fixed, FALSE, FALSE, 0);
    }

    // A list store needs at least one column, so a spec without columns gets a single one with an
    // empty heading.
    m_Columns = spec.columns.empty() ? 1 : static_cast<int32_t>(spec.columns.size());
    std::vector<GType> types(static_cast<size_t>(m_Columns), G_TYPE_STRING);
    m_Store = gtk_list_store_newv(m_Columns, types.data());
    m_Tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(m_Store));
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(m_Tree), spec.showHeadings);
    // Otherwise typing a letter in the table would open GTK's search box.
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(m_Tree), FALSE);
    for (int32_t c = 0; c < m_Columns; ++c)
    {
        GtkCellRenderer* r = gtk_cell_renderer_text_new();
        // With the fallback column, spec.columns is empty and must not be indexed.
        const char* heading = c < static_cast<int32_t>(spec.columns.size()) ? spec.columns[c].c_str() : "";
        GtkTreeViewColumn* col = gtk_tree_view_column_new_with_attributes(heading, r, "text", c, nullptr);
        gtk_tree_view_column_set_resizable(col, TRUE);
        // The last column takes up the spare width.
        gtk_tree_view_column_set_expand(col, c == m_Columns - 1);
        gtk_tree_view_append_column(GTK_TREE_VIEW(m_Tree), col);
    }
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_Tree));
    // Browse mode selects one row at a time; multiple mode allows ranges and separate rows.
    gtk_tree_selection_set_mode(sel, spec.extendedSelection ? GTK_SELECTION_MULTIPLE : GTK_SELECTION_BROWSE);
    g_signal_connect(sel, "changed", G_CALLBACK(OnSelectionChanged), this);
    g_signal_connect(m_Tree, "row-activated", G_CALLBACK(OnRowActivated), this);
    g_signal_connect(m_Tree, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(m_Tree, "key-release-event", G_CALLBACK(OnKeyRelease), this);
    gtk_widget_add_events(m_Tree, GDK_SCROLL_MASK);
    // OnScroll sits on the tree inside the scrolled window and reports the event as handled, so
    // the wheel goes to the engine instead of moving the scrollbar.
    g_signal_connect(m_Tree, "scroll-event", G_CALLBACK(OnScroll), this);
    GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_AUTOMATIC, GTK_POLICY_ALWAYS);
    gtk_container_add(GTK_CONTAINER(scroll), m_Tree);
    gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
    // Shows the contents but not the window itself, which stays hidden until Show(true).
    gtk_widget_show_all(box);
}

// The spec is read only during construction, while the events pointer is kept for the life of the
// window.
CGtkDebugWindow::~CGtkDebugWindow()
{
    // Destroying comes first, while our references still keep the window and the store alive; the
    // two unrefs then let them go.
    gtk_widget_destroy(m_Window);
    g_object_unref(m_Window);
    g_object_unref(m_Store);
}

void CGtkDebugWindow::Show(bool shown)
{
    if (shown)
    {
        gtk_widget_show(m_Window);
        // Keys go to the table: Delete and Ctrl+C act there.
        gtk_widget_grab_focus(m_Tree);
    }
    else
        gtk_widget_hide(m_Window);
}

// Changes every label with this id; an unknown id does nothing.
void CGtkDebugWindow::SetLabel(int32_t id, const std::string& text)
{
    for (auto& [labelId, label] : m_Labels)
        if (labelId == id)
            gtk_label_set_text(GTK_LABEL(label), text.c_str());
}

void CGtkDebugWindow::SetCheck(bool checked)
{
    if (!m_Check)
        return;
    // Setting the button emits "toggled" before the call returns, and OnToggled drops it while the
    // count is above zero. A counter rather than a flag lets such sections nest.
    ++m_Quiet;
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(m_Check), checked);
    --m_Quiet;
}

// Grows the table as needed: writing row 4 of an empty table first appends rows 0 to 4, then fills
// the one cell. A negative row or a column outside the table is ignored.
void CGtkDebugWindow::SetCell(int32_t row, int32_t column, const std::string& text)
{
    if (column < 0 || column >= m_Columns || row < 0)
        return;
    ++m_Quiet;
    GtkTreeIter it;
    while (RowCount() <= row)
        gtk_list_store_append(m_Store, &it);
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(m_Store), &it, nullptr, row))
        gtk_list_store_set(m_Store, &it, column, text.c_str(), -1);
    --m_Quiet;
}

void CGtkDebugWindow::InsertTop(const std::string& text)
{
    // Console lines end with their line feed; the row shows one line.
    size_t shown = text.size();
    // Strips only line ends at the tail: "ab\r\n" goes from 4 characters to 2, while a line feed
    // in the middle stays.
    while (shown > 0 && (text[shown - 1] == '\n' || text[shown - 1] == '\r'))
        --shown;
    ++m_Quiet;
    GtkTreeIter it;
    // Position 0 puts the row on top and pushes the others down by one; the text goes into column
    // 0. Inserting with the value avoids a moment with an empty row.
    gtk_list_store_insert_with_values(m_Store, &it, 0, 0, text.substr(0, shown).c_str(), -1);
    --m_Quiet;
}

// Only shrinks the table, from the bottom up: with 5 rows and rows = 3, rows 4 and 3 go. A count
// above the present one adds nothing; SetCell does the growing.
void CGtkDebugWindow::SetRowCount(int32_t rows)
{
    ++m_Quiet;
    GtkTreeIter it;
    while (RowCount() > rows && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(m_Store), &it, nullptr, RowCount() - 1))
        gtk_list_store_remove(m_Store, &it);
    --m_Quiet;
}

// Replaces the whole selection by one row. A row outside the table, such as -1, just clears it,
// and OnSelect is not raised in either case.
void CGtkDebugWindow::Select(int32_t row)
{
    ++m_Quiet;
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_Tree));
    gtk_tree_selection_unselect_all(sel);
    if (row >= 0 && row < RowCount())
    {
        GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
        gtk_tree_selection_select_path(sel, path);
        // Scrolling waits for a realized view; before that the row is selected without being
        // brought into sight.
        if (gtk_widget_get_realized(m_Tree))
            gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(m_Tree), path, nullptr, FALSE, 0, 0);
        gtk_tree_path_free(path);
    }
    --m_Quiet;
}

// Row numbers in ascending order, empty when nothing is selected.
std::vector<int32_t> CGtkDebugWindow::SelectedRows() const
{
    std::vector<int32_t> rows;
    GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(m_Tree));
    GList* list = gtk_tree_selection_get_selected_rows(sel, nullptr);
    // A list has no nesting, so the first index of a path is the row number.
    for (GList* l = list; l; l = l->next)
        rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(l->data))[0]);
    // The list and each path in it are ours to free.
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    std::sort(rows.begin(), rows.end());
    return rows;
}

SDebugRect CGtkDebugWindow::Rect() const
{
    gint x = 0, y = 0, w = 0, h = 0;
    gtk_window_get_position(GTK_WINDOW(m_Window), &x, &y);
    gtk_window_get_size(GTK_WINDOW(m_Window), &w, &h);
    // GTK gives a position and a size, while the rectangle holds edges: position 10, 20 and size
    // 300 x 200 become 10, 20, 310, 220.
    return SDebugRect{x, y, x + w, y + h};
}

void CGtkDebugWindow::SetRect(const SDebugRect& r)
{
    gtk_window_move(GTK_WINDOW(m_Window), r.left, r.top);
    // An empty or inverted rectangle moves the window but keeps its size, since GTK requires a
    // positive width and height.
    if (r.right > r.left && r.bottom > r.top)
        gtk_window_resize(GTK_WINDOW(m_Window), r.right - r.left, r.bottom - r.top);
}

void CGtkDebugWindow::OnMenu(GtkWidget* item, gpointer self)
{
    auto* w = static_cast<CGtkDebugWindow*>(self);
    // The handler may delete this window: nothing of it is used afterwards.
    w->m_Events->OnCommand(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "tq-command")));
}

void CGtkDebugWindow::OnToggled(GtkToggleButton* button, gpointer self)
{
    auto* w = static_cast<CGtkDebugWindow*>(self);
    // Reports the state after the change, and only when it did not come from SetCheck.
    if (w->m_Quiet == 0)
        w->m_Events->OnCheck(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(button), "tq-command")),
                             gtk_toggle_button_get_active(button));
}

void CGtkDebugWindow::OnSelectionChanged(GtkTreeSelection*, gpointer self)
{
    auto* w = static_cast<CGtkDebugWindow*>(self);
    if (w->m_Quiet)
        return;
    std::vector<int32_t> rows = w->SelectedRows();
    // With several rows selected the lowest is reported: rows 2 and 5 give 2. No selection gives
    // -1.
    w->m_Events->OnSelect(rows.empty() ? -1 : rows.front());
}

// Raised by a double click or Enter on a row; the column is ignored.
void CGtkDebugWindow::OnRowActivated(GtkTreeView*, GtkTreePath* path, GtkTreeViewColumn*, gpointer self)
{
    static_cast<CGtkDebugWindow*>(self)->m_Events->OnActivate(gtk_tree_path_get_indices(path)[0]);
}

gboolean CGtkDebugWindow::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self)
{
    auto* w = static_cast<CGtkDebugWindow*>(self);
    int32_t key = 0;
    if (event->keyval == GDK_KEY_Delete || event->keyval == GDK_KEY_KP_Delete)
        key = kVirtualKeyDelete;
    else if (event->keyval == GDK_KEY_c || event->keyval == GDK_KEY_C)
        key = kVirtualKeyC;
    if (key == 0)
        return FALSE;
    // insert fails when the key is already held, which marks an auto-repeat. The hardware code is
    // used because c and C are the same key with different keyvals. This has to come before OnKey,
    // after which the window is not touched again.
    const bool repeat = !w->m_KeysDown.insert(event->hardware_keycode).second;
    w->m_Events->OnKey(key, (event->state & GDK_CONTROL_MASK) != 0, repeat);
    // Delete is always taken, C only with Ctrl; a plain c is reported too but goes on to the
    // table.
    return key == kVirtualKeyDelete || (event->state & GDK_CONTROL_MASK);
}

// Forgets the key so that its next press counts as fresh; erasing a key that was never recorded
// does nothing.
gboolean CGtkDebugWindow::OnKeyRelease(GtkWidget*, GdkEventKey* event, gpointer self)
{
    static_cast<CGtkDebugWindow*>(self)->m_KeysDown.erase(event->hardware_keycode);
    return FALSE;
}

// Escape becomes a command like any menu item, and TRUE keeps it from reaching the table.
gboolean CGtkDebugWindow::OnWindowKey(GtkWidget*, GdkEventKey* event, gpointer self)
{
    if (event->keyval != GDK_KEY_Escape)
        return FALSE;
    static_cast<CGtkDebugWindow*>(self)->m_Events->OnCommand(kCommandCancel);
    return TRUE;
}

gboolean CGtkDebugWindow::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self)
{
    int32_t delta = 0;
    if (event->direction == GDK_SCROLL_UP)
        delta = 120;
    else if (event->direction == GDK_SCROLL_DOWN)
        delta = -120;
    else if (event->direction == GDK_SCROLL_SMOOTH)
        delta = event->delta_y < 0 ? 120 : event->delta_y > 0 ? -120 : 0;
    static_cast<CGtkDebugWindow*>(self)->m_Events->OnWheel(delta);
    return TRUE;
}

gboolean CGtkDebugWindow::OnDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<CGtkDebugWindow*>(self)->m_Events->OnClose();
    return TRUE;  // the handler hides or closes; GTK destroys nothing itself
}
}  // namespace

// The new window starts hidden and belongs to the caller.
IDebugWindowView* GtkDialogs_CreateDebugWindow(const SDebugWindowSpec& spec, IDebugWindowEvents* events)
{
    return new CGtkDebugWindow(spec, events);
}

void GtkDialogs_SetClipboard(const std::string& text)
{
    GtkClipboard* cb = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    gtk_clipboard_set_text(cb, text.c_str(), static_cast<gint>(text.size()));
    // Asks the desktop's clipboard manager to keep the text after the program ends.
    gtk_clipboard_store(cb);
}
