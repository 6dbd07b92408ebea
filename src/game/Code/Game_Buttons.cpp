// The tool and part buttons of the editor rooms.
#include "builtins/Builtins.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"

using namespace ohmling;

namespace
{
// Holds the sprite on its first picture. With image_speed at 0 the frame stops advancing by
// itself, so image_index keeps what the button's Step event writes; otherwise the animation would
// run over the on and off pictures.
void StillFrameZero(CInstance* self)
{
    SetBuiltin(self, V_image_speed, 0);
    SetBuiltin(self, V_image_index, 0);
}

// Frame 1 while the button's global holds its value, else frame 0.
void ShowSelected(CInstance* self, int32_t global, double value)
{
    // Eq compares within the epsilon, so a global of 2 gives frame 1 to the button whose value is
    // 2 and frame 0 to one whose value is 3.
    SetBuiltin(self, V_image_index, Eq(GlobalReal(global), value) ? 1 : 0);
}

// Play and the panel toggle show only the states 0 and 1.
void ShowToggle(CInstance* self, int32_t global)
{
    double v = GlobalReal(global);
    // A value other than 0 or 1 matches neither test and leaves the frame as it was.
    if (Eq(v, 0))
        SetBuiltin(self, V_image_index, 0);
    else if (Eq(v, 1))
        SetBuiltin(self, V_image_index, 1);
}

// Flips a global between 0 and 1 and leaves other values alone. The value is read once, before the
// tests, so a 0 that has just become 1 is not turned back by the second one.
void Toggle(int32_t global)
{
    double v = GlobalReal(global);
    if (Eq(v, 0))
        SetGlobal(global, 1);
    else if (Eq(v, 1))
        SetGlobal(global, 0);
}
}  // namespace

// A button that sets a global to its value and shows whether it is chosen.
#define OHMLING_CHOICE_BUTTON(object, global, value)                  \
    void tql_Object_##object##_Create_0(CInstance* self, CInstance*)  \
    {                                                                 \
        StillFrameZero(self);                                         \
    }                                                                 \
    void tql_Object_##object##_Step_0(CInstance* self, CInstance*)    \
    {                                                                 \
        ShowSelected(self, global, value);                            \
    }                                                                 \
    void tql_Object_##object##_Mouse_4(CInstance*, CInstance*)        \
    {                                                                 \
        SetGlobal(global, value);                                     \
    }

// Buttons that share a global work as a group without knowing of one another. A click on
// o_HUD_Delete writes 3 to G_akcja, and at its next Step o_HUD_Rotate compares 3 with its own 1
// and goes back to frame 0. Values must therefore differ within one global, while G_akcja and
// G_item may both use 1.
OHMLING_CHOICE_BUTTON(o_HUD_Rotate, G_akcja, 1)
OHMLING_CHOICE_BUTTON(o_HUD_Add, G_akcja, 2)
OHMLING_CHOICE_BUTTON(o_HUD_Delete, G_akcja, 3)
OHMLING_CHOICE_BUTTON(o_HUD_Zrodlo, G_item, 0)
OHMLING_CHOICE_BUTTON(o_HUD_Przewod, G_item, 1)
OHMLING_CHOICE_BUTTON(o_HUD_Zakret, G_item, 2)
OHMLING_CHOICE_BUTTON(o_HUD_Krzyz, G_item, 3)
OHMLING_CHOICE_BUTTON(o_HUD_Zarowka, G_item, 4)
OHMLING_CHOICE_BUTTON(o_HUD_Woltomierz, G_item, 5)
OHMLING_CHOICE_BUTTON(o_HUD_Amperomierz, G_item, 6)
OHMLING_CHOICE_BUTTON(o_HUD_Wylacznik, G_item, 7)
OHMLING_CHOICE_BUTTON(o_HUD_Silnik, G_item, 8)
OHMLING_CHOICE_BUTTON(o_HUD_Rezystor, G_item, 9)
#undef OHMLING_CHOICE_BUTTON

// ---- web page ----
void tql_Object_o_HUD_Program_Create_0(CInstance* self, CInstance*)
{
    StillFrameZero(self);
}
void tql_Object_o_HUD_Program_Step_0(CInstance* self, CInstance*)
{
    // No event sets tool 4, so this button never lights up.
    ShowSelected(self, G_akcja, 4);
}
void tql_Object_o_HUD_Program_Mouse_4(CInstance* self, CInstance* other)
{
    Val address(kMakersPage), ignored;
    CallWith(FN_url_open, self, other, ignored, &address);
}

// ---- run and stop ----
void tql_Object_o_HUD_Play_Create_0(CInstance* self, CInstance*)
{
    StillFrameZero(self);
}
void tql_Object_o_HUD_Play_Step_0(CInstance* self, CInstance*)
{
    ShowToggle(self, G_run);
}
void tql_Object_o_HUD_Play_Mouse_4(CInstance*, CInstance*)
{
    // The click changes just the global; the picture follows when Step runs ShowToggle.
    Toggle(G_run);
}

// ---- new project ----
void tql_Object_o_HUD_Nowy_Create_0(CInstance* self, CInstance*)
{
    StillFrameZero(self);
}
void tql_Object_o_HUD_Nowy_Mouse_4(CInstance*, CInstance*)
{
    Compiled_GameRestart();
}

// ---- part panel of the touch room ----
void tql_Object_o_HUD_Menu_Create_0(CInstance* self, CInstance*)
{
    StillFrameZero(self);
    // These are the closed-panel numbers that Step also sets for menu 0, so view 2 has its narrow
    // shape before the first Step.
    SetBuiltin(self, V_view_xview, 576, 2);
    SetBuiltin(self, V_view_wview, 32, 2);
    SetBuiltin(self, V_view_wport, 32, 2);
}
void tql_Object_o_HUD_Menu_Step_0(CInstance* self, CInstance*)
{
    ShowToggle(self, G_menu);
    double menu = GlobalReal(G_menu);
    if (Eq(menu, 0))
    {
        SetBuiltin(self, V_view_xview, 576, 2);
        SetBuiltin(self, V_view_wview, 32, 2);
    }
    else if (Eq(menu, 1))
    {
        SetBuiltin(self, V_view_xview, 478, 2);
        SetBuiltin(self, V_view_wview, 128, 2);
    }
    // The port width is worked out after the view width above, so both change in the same step.
    // With the panel open, os_type 0 gives a port of 128 and os_type 4 one of 256, twice the view.
    // Other types keep the port width already set.
    double os = BuiltinReal(self, V_os_type);
    if (Eq(os, 0))
        SetBuiltin(self, V_view_wport, BuiltinReal(self, V_view_wview, 2), 2);
    else if (Eq(os, 4))
        SetBuiltin(self, V_view_wport, 2 * BuiltinReal(self, V_view_wview, 2), 2);
}
void tql_Object_o_HUD_Menu_Mouse_4(CInstance*, CInstance*)
{
    // Step reads the new value and resizes the view.
    Toggle(G_menu);
}
