// The project browser: a scrolling list of the project files found at its
// creation; a click selects a file, Enter opens it (or first closes the open
// project), Delete removes it from the folder.
#include <cstring>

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

// The longest start of a row's text, in whole characters, that fits the
// list: a long name would run on over the scroll arrows and the tool column.
char* FitToList(CInstance* self, CInstance* other, const char* text)
{
    auto fits = [&](const char* candidate) {
        Val value(candidate), width;
        CallWith(FN_string_width, self, other, width, &value);
        return !Gt(width.Real(), kListTextWidth);
    };
    size_t length = std::strlen(text);
    char* fitted = Join({text});
    if (fits(fitted))
        return fitted;
    size_t kept = 0;
    for (size_t end = 1; end <= length; ++end)
    {
        if (end < length && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            continue;  // inside a character
        char saved = fitted[end];
        fitted[end] = '\0';
        bool fitsHere = fits(fitted);
        fitted[end] = saved;
        if (!fitsHere)
            break;
        kept = end;
    }
    fitted[kept] = '\0';
    return fitted;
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
    SetSlot(self, I_current_position, 1);
    SetSlot(self, I_select, -1);
    SetSlot(self, I_nakierowany_up, 0);
    SetSlot(self, I_nakierowany_down, 0);
    SetSlot(self, I_nakierowany_dot, 0);
    SetSlot(self, I_liczba_plikow, ListSize(self, other));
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
        }
        MEM_FREE(selected);
        MEM_FREE(open);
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
            Val tx(x + 3), ty(y + 14 + 15 * k), text(fitted), ignored;
            MEM_FREE(fitted);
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
