// The project browser: a scrolling list of the project files in the folder,
// listed again after each change; a click selects a file, Enter opens it (or
// first closes the open project), Delete removes it from the folder.
#include <cstring>
#include <string>
#include <vector>

#include "builtins/Builtins.h"
#include "core/Memory/MemoryManager.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"

using namespace ohmling;

namespace
{
constexpr int32_t kEnter = 13;
constexpr int32_t kDelete = 46;

double ListSize(CInstance* self, CInstance* other)
{
    return CallReal(FN_ds_list_size, self, other, {GlobalReal(G_lista_zapisow)});
}

void ListValue(CInstance* self, CInstance* other, double index, Val& out)
{
    Val list(GlobalReal(G_lista_zapisow)), at(index);
    CallWith(FN_ds_list_find_value, self, other, out, &list, &at);
}

void AddName(CInstance* self, CInstance* other, Val& name)
{
    Val list(GlobalReal(G_lista_zapisow)), ignored;
    CallWith(FN_ds_list_add, self, other, ignored, &list, &name);
}

bool SelectionEmpty()
{
    return TextIs(Global(G_zaznaczony_plik), "");
}

void DrawSprite(CInstance* self, CInstance* other, double sprite, double frame, double x, double y)
{
    CallReal(FN_draw_sprite, self, other, {sprite, frame, x, y});
}

// A name is written from x + 3 up to the list field's right edge at x + 77.
constexpr double kListTextWidth = 74;
constexpr char kEllipsis[] = "\xE2\x80\xA6";  // …

bool FitsList(CInstance* self, CInstance* other, const char* text)
{
    char* literal = Literal(text);
    Val value(literal), width;
    MEM_FREE(literal);
    CallWith(FN_string_width, self, other, width, &value);
    return !Gt(width.Real(), kListTextWidth);
}

// A row's text that fits the list (a long name would run on over the scroll
// arrows and the tool column) and keeps what tells projects apart: the name
// whole; else without ".ohl"; else its start and its end, as many whole
// characters of each as fit, joined by an ellipsis.
char* FitToList(CInstance* self, CInstance* other, const char* text)
{
    if (FitsList(self, other, text))
        return Join({text});
    size_t length = std::strlen(text);
    if (length >= 4 && std::strcmp(text + length - 4, ".ohl") == 0)
        length -= 4;
    char* base = static_cast<char*>(MEM_ALLOC_NOCLEAR(length + 1));
    std::memcpy(base, text, length);
    base[length] = '\0';
    if (FitsList(self, other, base))
        return base;
    std::vector<size_t> starts;  // where each character begins
    for (size_t i = 0; i < length; ++i)
        if ((static_cast<unsigned char>(base[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    const size_t count = starts.size();
    auto cut = [&](size_t kept) {
        size_t tail = (kept + 1) / 2, head = kept - tail;
        size_t headEnd = head < count ? starts[head] : length;
        size_t tailStart = tail > 0 ? starts[count - tail] : length;
        std::string joined(base, headEnd);
        joined += kEllipsis;
        joined.append(base + tailStart, length - tailStart);
        return joined;
    };
    // The widest cut that fits: the width grows with the characters kept.
    size_t low = 0, high = count - 1;
    while (low < high)
    {
        size_t mid = (low + high + 1) / 2;
        if (FitsList(self, other, cut(mid).c_str()))
            low = mid;
        else
            high = mid - 1;
    }
    std::string fitted = low > 0 || FitsList(self, other, cut(0).c_str()) ? cut(low) : std::string();
    MEM_FREE(base);
    return Join({fitted.c_str()});
}

// Lists the project files in the folder: the first name even when there is
// none, so the list holds at least one entry.
void FillList(CInstance* self, CInstance* other)
{
    Val folder;
    BuiltinText(self, V_working_directory, folder);
    char* mask = Join({folder.Text(), "/Obwody/*.ohl"});
    Val maskValue(mask), attributes(0), name;
    MEM_FREE(mask);
    CallWith(FN_file_find_first, self, other, name, &maskValue, &attributes);
    AddName(self, other, name);
    for (;;)
    {
        Val next;
        Call(FN_file_find_next, self, other, next);
        if (TextIs(&next, ""))
            break;
        AddName(self, other, next);
    }
    Val ignored;
    Call(FN_file_find_close, self, other, ignored);
}

// Lists the folder again after a change, so the rows show what is on disk;
// the selection follows its file, or goes when the file has gone.
void Relist(CInstance* self, CInstance* other)
{
    Val list(GlobalReal(G_lista_zapisow)), ignored;
    CallWith(FN_ds_list_clear, self, other, ignored, &list);
    FillList(self, other);
    double size = ListSize(self, other);
    SetSlot(self, I_liczba_plikow, size);
    if (Gt(SlotReal(self, I_current_position), size))
        SetSlot(self, I_current_position, size < 1 ? 1 : size);
    SetSlot(self, I_select, -1);
    if (SelectionEmpty())
        return;
    for (double i = 0; Lt(i, size); ++i)
    {
        Val value;
        ListValue(self, other, i, value);
        if (SValue_IsString(&value) && TextIs(Global(G_zaznaczony_plik), SValue_AsText(&value)))
        {
            SetSlot(self, I_select, i);
            return;
        }
    }
    SetGlobalText(G_zaznaczony_plik, "");
}

// The open project's file, as the browser last listed the folder for it.
void RememberOpenFile(CInstance* self)
{
    SValue_Assign(Slot(self, I_widziany_plik), Global(G_plik1));
}

bool OpenFileChanged(CInstance* self)
{
    const SValue* seen = Slot(self, I_widziany_plik);
    const SValue* open = Global(G_plik1);
    return SValue_IsString(seen) != SValue_IsString(open) ||
           (SValue_IsString(open) && std::strcmp(SValue_AsText(seen), SValue_AsText(open)) != 0);
}

bool Between(double low, double value, double high)
{
    return Lt(low, value) && Lt(value, high);
}

// An arrow: 1 while pressed (and scrolls), 2 while hovered, else 0.
void Arrow(CInstance* self, CInstance* other, double top, int32_t state, double step)
{
    double x = BuiltinReal(self, V_x), y = BuiltinReal(self, V_y);
    double mx = BuiltinReal(self, V_mouse_x), my = BuiltinReal(self, V_mouse_y);
    if (!(Between(x + 82, mx, x + 95) && Between(y + top, my, y + top + 13)))
    {
        SetSlot(self, state, 0);
        return;
    }
    if (Truth(CallReal(FN_mouse_check_button, self, other, {1})))
    {
        SetSlot(self, state, 1);
        double position = SlotReal(self, I_current_position);
        if (step < 0 ? Gt(position, 1) : Lt(position, ListSize(self, other)))
            SetSlot(self, I_current_position, position + step);
    }
    else
        SetSlot(self, state, 2);
}
}  // namespace

void tql_Object_o_HUD_Wczytaj_Create_0(CInstance* self, CInstance* other)
{
    SetGlobal(G_lista_zapisow, CallReal(FN_ds_list_create, self, other, {}));
    SetGlobalText(G_zaznaczony_plik, "");
    FillList(self, other);
    SetSlot(self, I_current_position, 1);
    SetSlot(self, I_select, -1);
    SetSlot(self, I_nakierowany_up, 0);
    SetSlot(self, I_nakierowany_down, 0);
    SetSlot(self, I_nakierowany_dot, 0);
    SetSlot(self, I_liczba_plikow, ListSize(self, other));
    RememberOpenFile(self);
}

void tql_Object_o_HUD_Wczytaj_Step_0(CInstance* self, CInstance* other)
{
    double position = SlotReal(self, I_current_position);
    if (Truth(CallReal(FN_mouse_wheel_down, self, other, {})) && Lt(position, ListSize(self, other)))
        SetSlot(self, I_current_position, position + 1);
    position = SlotReal(self, I_current_position);
    if (Truth(CallReal(FN_mouse_wheel_up, self, other, {})) && Gt(position, 1))
        SetSlot(self, I_current_position, position - 1);

    if (Truth(CallReal(FN_keyboard_check_pressed, self, other, {kEnter})) && !SelectionEmpty())
    {
        if (Truth(Compiled_InstanceExists(self, other, O_Creator)))
        {
            // A project is open: close it; the controller clears the canvas.
            SetGlobalText(G_plik1, ".ohl");
            CInstance* c = self;
            CInstance* o = other;
            SWithIterator it{};
            if (Compiled_WithBegin(&it, &c, &o, O_HUD_AppControl) > 0)
                do
                    SetSlot(c, I_akcja123, 0);
                while (Compiled_WithNext(&it, &c));
            Compiled_WithEnd(&it, &c, &o);
        }
        else
        {
            char* file = StringOf(self, other, Global(G_zaznaczony_plik));
            SetGlobalText(G_plik1, file);
            MEM_FREE(file);
        }
    }

    if (Truth(CallReal(FN_keyboard_check_pressed, self, other, {kDelete})) && !SelectionEmpty())
    {
        char* selected = StringOf(self, other, Global(G_zaznaczony_plik));
        char* open = StringOf(self, other, Global(G_plik1));
        if (std::strcmp(selected, open) == 0)
        {
            Val message("Nie możesz usunąć aktualnie otwartego projektu"), ignored;
            CallWith(FN_show_message, self, other, ignored, &message);
        }
        else
        {
            Val folder;
            BuiltinText(self, V_working_directory, folder);
            char* path = Join({folder.Text(), "/Obwody/", selected});
            Val pathValue(path), ignored;
            MEM_FREE(path);
            CallWith(FN_file_delete, self, other, ignored, &pathValue);
            Relist(self, other);
        }
        MEM_FREE(selected);
        MEM_FREE(open);
    }

    // A project file named since the last listing (a new project's first
    // part writes it) comes into the list.
    if (OpenFileChanged(self))
    {
        RememberOpenFile(self);
        Relist(self, other);
    }
}

void tql_Object_o_HUD_Wczytaj_Draw_0(CInstance* self, CInstance* other)
{
    double x = BuiltinReal(self, V_x), y = BuiltinReal(self, V_y);
    DrawSprite(self, other, BuiltinReal(self, V_sprite_index), BuiltinReal(self, V_image_index), x, y);
    Compiled_DrawSetFont(1);
    Compiled_DrawSetColour(0xFFFFFF);
    Compiled_DrawSetHalign(0);

    double position = SlotReal(self, I_current_position);
    for (SetSlot(self, I_i, position - 1); Lt(SlotReal(self, I_i), SlotReal(self, I_current_position) + 8);
         SetSlot(self, I_i, SlotReal(self, I_i) + 1))
    {
        double i = SlotReal(self, I_i);
        double k = i - SlotReal(self, I_current_position);
        Val value;
        ListValue(self, other, i, value);
        SetSlotTextOwned(self, I_val, StringOf(self, other, &value));
        bool shown = !TextIs(Slot(self, I_val), "0");
        if (shown)
        {
            char* fitted = FitToList(self, other, SValue_AsText(Slot(self, I_val)));
            char* literal = Literal(fitted);
            Val tx(x + 3), ty(y + 14 + 15 * k), text(literal), ignored;
            MEM_FREE(fitted);
            MEM_FREE(literal);
            CallWith(FN_draw_text, self, other, ignored, &tx, &ty, &text);
        }
        double rowTop = y + 15 * (k + 1);
        if (Eq(SlotReal(self, I_select), i))
            DrawSprite(self, other, S_MenuSaveSelectConfirm, 0, x + 1, rowTop);
        double mx = BuiltinReal(self, V_mouse_x), my = BuiltinReal(self, V_mouse_y);
        if (Between(x, mx, x + 80) && Between(rowTop, my, rowTop + 16) && shown)
        {
            if (Truth(CallReal(FN_mouse_check_button_pressed, self, other, {1})))
            {
                SetSlot(self, I_select, i);
                SValue_Assign(Global(G_zaznaczony_plik), &value);
            }
            if (!Eq(SlotReal(self, I_select), i))
                DrawSprite(self, other, S_MenuSaveSelect, 0, x + 1, rowTop);
        }
    }

    Arrow(self, other, 1, I_nakierowany_up, -1);
    Arrow(self, other, 127, I_nakierowany_down, 1);
    DrawSprite(self, other, S_ScrollArrowUp, SlotReal(self, I_nakierowany_up), x + 82, y + 1);
    DrawSprite(self, other, S_ScrollArrowDown, SlotReal(self, I_nakierowany_down), x + 82, y + 126);
    DrawSprite(self, other, S_ScrollDot, SlotReal(self, I_nakierowany_dot), x + 82,
               y + 12 + (97 / SlotReal(self, I_liczba_plikow)) * SlotReal(self, I_current_position));
}
