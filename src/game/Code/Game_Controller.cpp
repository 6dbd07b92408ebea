// The editor controllers (desktop and touch), the room choice and the about box.
#include <cmath>
#include <cstring>

#include "builtins/Builtins.h"
#include "core/File/LoadSave.h"
#include "core/Memory/MemoryManager.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"

using namespace ohmling;

namespace
{
// The part a placement creates for each `item`, -1 for none.
int32_t PlacedObject(double item)
{
    static const int32_t kObjects[10] = {O_Zrodlo,  O_PGora,     O_PZ0,       O_PS0,    O_Zarowka,
                                         O_Woltomierz, O_Amperomierz, O_Wylacznik, O_Silnik, O_Rezystor};
    double whole = std::trunc(item);
    if (!(whole >= 0 && whole <= 9))
        return -1;
    return kObjects[static_cast<int32_t>(whole)];
}

// Clears the markers once the circuit stops.
void ClearMarkersWhenStopped(CInstance* self, CInstance* other)
{
    if (Eq(GlobalReal(G_run), 0) && Compiled_InstanceExists(self, other, O_Prad))
        DestroyAll(self, other, O_Prad);
}

// The grid lines: outlines that share the grid's top-left corner.
void DrawGrid(CInstance* self, CInstance* other)
{
    Compiled_DrawSetColour(0);
    Compiled_DrawSetAlpha(1);
    for (SetSlot(self, I_i, 0); !Gt(SlotReal(self, I_i), BuiltinReal(self, V_room_width));
         SetSlot(self, I_i, SlotReal(self, I_i) + 32))
        for (SetSlot(self, I_l, 0); !Gt(SlotReal(self, I_l), BuiltinReal(self, V_room_height));
             SetSlot(self, I_l, SlotReal(self, I_l) + 32))
        {
            Val x1(SlotReal(self, I_siatka_x)), y1(SlotReal(self, I_siatka_y));
            Val x2(SlotReal(self, I_start_x) + SlotReal(self, I_i)), y2(SlotReal(self, I_start_y) + SlotReal(self, I_l));
            Val outline(1), ignored;
            CallWith(FN_draw_rectangle, self, other, ignored, &x1, &y1, &x2, &y2, &outline);
        }
}

void SetGridOrigin(CInstance* self)
{
    SetSlot(self, I_siatka_x, 672);
    SetSlot(self, I_siatka_y, 32);
    SetSlot(self, I_start_x, 672);
    SetSlot(self, I_start_y, 32);
    SetSlotText(self, I_obj1, "");
}

// Longest project file name taken, in bytes: the sandbox writes beside it
// under a longer temporary name, and file names end at 255 bytes.
constexpr size_t kLongestFileName = 200;

// What keeps the project named by `nowy` from being saved where the browser
// lists it, said to the child; null when nothing does. A separator would put
// the file in another folder (or outside the save area), a control character
// would go into the file's name unseen, and the file sandbox must take the path.
const char* NameRefusal(CInstance* self, CInstance* other)
{
    char* name = StringOf(self, other, Global(G_nowy));
    const char* refusal = nullptr;
    for (const char* c = name; *c && !refusal; ++c)
    {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '/')
            refusal = "Nazwa projektu nie może zawierać znaku /. Wpisz inną nazwę.";
        else if (byte == '\\')
            refusal = "Nazwa projektu nie może zawierać znaku \\. Wpisz inną nazwę.";
        else if (byte < 32 || byte == 127)
            refusal = "Nazwa projektu nie może zawierać znaków sterujących, takich jak koniec wiersza. "
                      "Wpisz inną nazwę.";
    }
    if (!refusal && std::strlen(name) + 4 > kLongestFileName)
        refusal = "Nazwa projektu jest za długa. Wpisz krótszą nazwę.";
    MEM_FREE(name);
    if (!refusal)
    {
        char* path = ProjectPath(self, other);
        if (LoadSave_MapWritePath(path).empty())
            refusal = "Pod tą nazwą nie można zapisać projektu. Wpisz inną nazwę.";
        MEM_FREE(path);
    }
    return refusal;
}

// "projekt" and a random number, drawn again while a project of that name
// exists: a name offered to one pupil never continues another's work.
char* FreshName(CInstance* self, CInstance* other)
{
    for (;;)
    {
        char* number = StringOfReal(self, other, Compiled_Random(1234567890));
        char* name = Join({"projekt", number});
        MEM_FREE(number);
        if (!ProjectExists(self, other, name))
            return name;
        MEM_FREE(name);
    }
}

double Ask(CInstance* self, CInstance* other, const char* question)
{
    Val text(question), answer;
    CallWith(FN_show_question, self, other, answer, &text);
    return answer.Real();
}

// The name prompt, until a name is given that the project can be saved under
// (a refused one is offered again as typed, with what is wrong with it), and,
// for a name a project already has, the child chose to continue that one;
// cancelling leaves the run unnamed.
void AskProjectName(CInstance* self, CInstance* other)
{
    char* offered = FreshName(self, other);
    for (;;)
    {
        char* literal = Literal(offered);
        Val prompt("Podaj nazwę nowego projektu"), fallback(literal), answer;
        MEM_FREE(literal);
        MEM_FREE(offered);
        CallWith(FN_get_string, self, other, answer, &prompt, &fallback);
        SValue_Assign(Global(G_nowy), &answer);
        offered = StringOf(self, other, &answer);
        if (TextIs(Global(G_nowy), ""))
            break;
        if (const char* refusal = NameRefusal(self, other))
        {
            Val message(refusal), ignored;
            CallWith(FN_show_message, self, other, ignored, &message);
            continue;
        }
        if (!ProjectExists(self, other, offered))
            break;
        char* shown = Literal(offered);
        char* question = Join({"Projekt o nazwie „", shown, "” już istnieje. Czy chcesz go kontynuować? "
                               "Wybierz Nie, aby podać inną nazwę."});
        MEM_FREE(shown);
        double yes = Ask(self, other, question);
        MEM_FREE(question);
        if (Eq(yes, 1))
            break;
    }
    MEM_FREE(offered);
}

// Whether a part's cell corner lies on the editing grid: columns 0 to 19,
// rows 0 to 14 from the origin (672, 32).
bool OnGrid(double x, double y)
{
    return x >= 672 && x <= 672 + 19 * 32 && y >= 32 && y <= 32 + 14 * 32;
}

// Creates the chosen part on the cell under the mouse at the press. The
// controller's own x and y follow the mouse only when it draws, a frame
// late, so a move and a press in one instant would put the part on the
// previous spot (even in the part panel).
void PlaceAtPress(CInstance* self)
{
    int32_t object = PlacedObject(GlobalReal(G_item));
    double x = Snap(BuiltinReal(self, V_mouse_x)), y = Snap(BuiltinReal(self, V_mouse_y));
    if (object >= 0 && OnGrid(x, y))
        Compiled_InstanceCreate(static_cast<float>(x), static_cast<float>(y), object);
}

// Global left press block 1: the conditions shared by both controllers.
bool MayPlace(CInstance* self)
{
    double mx = BuiltinReal(self, V_mouse_x);
    return Eq(GlobalReal(G_akcja), 2) && Lt(mx, 1280) && Eq(GlobalReal(G_menu), 0) && Gt(mx, 640) &&
           Eq(GlobalReal(G_run), 0);
}
}  // namespace

// ---- room choice ----

void tql_Object_o_HUD_Detect_Step_0(CInstance* self, CInstance* other)
{
    double os = BuiltinReal(self, V_os_type);
    Val ignored;
    if (Eq(os, 0))
    {
        Val room(R_PC);
        CallWith(FN_room_goto, self, other, ignored, &room);
    }
    else if (Eq(os, 4) || Eq(os, 3) || Eq(os, 7))
    {
        Val room(R_Mobile);
        CallWith(FN_room_goto, self, other, ignored, &room);
    }
}

// ---- about box ----

SValue* tql_Script_scr_Info(CInstance* self, CInstance* other, SValue* result, int32_t, SValue**)
{
    char* text = Join({"Ohmling ver1.2\r\n\r\n"
                       "Data rozpoczęcia projektu: 30 listopad 2013\r\n"
                       "Program stworzony przez: Tamberlo Team:\r\n"
                       "Programowanie: Varrelin\r\n"
                       "Grafika: Varrelin\r\n\r\n"
                       "Ohmling jest prostą aplikacją, dzięki której nauczysz się tworzyć obwody elektryczne.\r\n\r\n"
                       "UWAGA!!!\r\n"
                       "Skrzyżowania, Zakręty i elementy nie mogą być obok siebie! Musi być między nimi minimum "
                       "jeden obiekt prostego przewodu\r\n\r\n"
                       "Mogą występować błędy, które powinieneś zgłaszać na stronie ",
                       kMakersPage, " lub na E-mail: ", kMakersMail});
    Val message(text), ignored;
    MEM_FREE(text);
    CallWith(FN_show_message, self, other, ignored, &message);
    return result;
}

// ---- desktop controller ----

void tql_Object_o_HUD_AppControl_Create_0(CInstance* self, CInstance* other)
{
    SetGlobal(G_akcja, 0);
    SetGlobal(G_item, -1);
    SetGlobal(G_itemmax, 13);
    SetGlobal(G_menu, 0);
    SetGridOrigin(self);
    SetGlobalText(G_plik, "");
    char* plik = StringOf(self, other, Global(G_plik));
    char* plik1 = Join({plik, ".ohl"});
    SetGlobalText(G_plik1, plik1);
    MEM_FREE(plik);
    MEM_FREE(plik1);
    SetGlobalText(G_nowy, "");

    Val info;
    tql_Script_scr_Info(self, other, &info, 0, nullptr);
    SetSlot(self, I_quest, Ask(self, other, "Rozpocząć nowy projekt?"));
    if (Eq(SlotReal(self, I_quest), 1))
        AskProjectName(self, other);
    char* plikText = StringOf(self, other, Global(G_nowy));
    SetGlobalText(G_plik, plikText);
    MEM_FREE(plikText);
    SetGlobal(G_run, 0);
    SetGlobal(G_menu, 0);
    SetBuiltin(self, V_view_xview, 480, 2);
    SetBuiltin(self, V_view_wview, 96, 2);
    SetBuiltin(self, V_view_wport, 96, 2);
    SetGlobalText(G_volt, "");
    SetGlobalText(G_amper, "");
    SetGlobal(G_nowypakcja, 0);
    SetSlot(self, I_akcja123, 0);
}

void tql_Object_o_HUD_AppControl_Step_0(CInstance* self, CInstance* other)
{
    ClearMarkersWhenStopped(self, other);
    SetBuiltin(self, V_view_wport, BuiltinReal(self, V_view_wview, 2), 2);
    if (!Eq(SlotReal(self, I_akcja123), 0))
        return;
    if (!TextIs(Global(G_plik1), ".ohl"))
    {
        for (SetSlot(self, I_i, 0); !Gt(SlotReal(self, I_i), BuiltinReal(self, V_room_width) - 32);
             SetSlot(self, I_i, SlotReal(self, I_i) + 32))
            for (SetSlot(self, I_l, 0); !Gt(SlotReal(self, I_l), BuiltinReal(self, V_room_height) - 32);
                 SetSlot(self, I_l, SlotReal(self, I_l) + 32))
                Compiled_InstanceCreate(static_cast<float>(SlotReal(self, I_siatka_x) + SlotReal(self, I_i)),
                                        static_cast<float>(SlotReal(self, I_siatka_y) + SlotReal(self, I_l)),
                                        O_Creator);
        SetSlot(self, I_akcja123, 1);
    }
    else
    {
        DestroyAll(self, other, O_Creator);
        Meters_ForgetHovered(self, other);
        DestroyAll(self, other, O_Elementy);
    }
}

void tql_Object_o_HUD_AppControl_Mouse_53(CInstance* self, CInstance* other)
{
    if (MayPlace(self) && !TextIs(Global(G_plik), ".ohl") && !TextIs(Global(G_nowy), "") &&
        Compiled_PlaceFree(self, static_cast<float>(Snap(BuiltinReal(self, V_mouse_x))),
                           static_cast<float>(Snap(BuiltinReal(self, V_mouse_y)))))
    {
        // Names the project file; a project opened in the browser keeps its
        // own, so the new part lands in the file shown on the canvas.
        if (TextIs(Global(G_plik1), ".ohl"))
        {
            char* name = StringOf(self, other, Global(G_nowy));
            char* file = Join({name, ".ohl"});
            SetGlobalText(G_plik1, file);
            MEM_FREE(name);
            MEM_FREE(file);
        }
        PlaceAtPress(self);
    }
    double mx = BuiltinReal(self, V_mouse_x);
    if (Gt(mx, 640) && Lt(mx, 1280) && TextIs(Global(G_plik1), ".ohl") && TextIs(Global(G_nowy), ""))
    {
        SetSlot(self, I_quest1,
                Ask(self, other, "Nie możesz tworzyć projektu bez nazwy! Czy chcesz zacząć nowy projekt?"));
        if (Eq(SlotReal(self, I_quest1), 1))
            Compiled_GameRestart();
    }
}

void tql_Object_o_HUD_AppControl_Draw_0(CInstance* self, CInstance* other)
{
    SetBuiltin(self, V_x, BuiltinReal(self, V_mouse_x));
    SetBuiltin(self, V_y, BuiltinReal(self, V_mouse_y));
    {
        Val sprite(S_Celownik), frame(0), x(Snap(BuiltinReal(self, V_x))), y(Snap(BuiltinReal(self, V_y))), ignored;
        CallWith(FN_draw_sprite, self, other, ignored, &sprite, &frame, &x, &y);
    }
    DrawGrid(self, other);
    char* volt = StringOf(self, other, Global(G_volt));
    char* amper = StringOf(self, other, Global(G_amper));
    char* line = Join({volt, "V#", amper, "A#?Ω"});
    Val x(485), y(448), text(line), ignored;
    MEM_FREE(volt);
    MEM_FREE(amper);
    MEM_FREE(line);
    CallWith(FN_draw_text, self, other, ignored, &x, &y, &text);
}

// ---- touch controller ----

void tql_Object_o_HUD_MobileControl_Create_0(CInstance* self, CInstance* other)
{
    SetGlobal(G_akcja, 0);
    SetGlobal(G_item, -1);
    SetGlobal(G_itemmax, 13);
    SetGlobal(G_menu, 0);
    SetGridOrigin(self);
    // The touch room puts nothing on the grid cells at start.
    SetGlobal(G_run, 0);
    Val info;
    tql_Script_scr_Info(self, other, &info, 0, nullptr);
    SetGlobal(G_menu, 0);
    SetBuiltin(self, V_view_xview, 576, 2);
    SetBuiltin(self, V_view_wview, 32, 2);
    SetBuiltin(self, V_view_wport, 64, 2);
    SetGlobalText(G_volt, "");
    SetGlobalText(G_amper, "");
}

void tql_Object_o_HUD_MobileControl_Step_0(CInstance* self, CInstance* other)
{
    ClearMarkersWhenStopped(self, other);
    double os = BuiltinReal(self, V_os_type);
    if (Eq(os, 0))
        SetBuiltin(self, V_view_wport, BuiltinReal(self, V_view_wview, 2), 2);
    else if (Eq(os, 4))
        SetBuiltin(self, V_view_wport, 2 * BuiltinReal(self, V_view_wview, 2), 2);
}

void tql_Object_o_HUD_MobileControl_Mouse_53(CInstance* self, CInstance*)
{
    if (!(MayPlace(self) && Eq(GlobalReal(G_menu), 0)))
        return;
    float x = static_cast<float>(Snap(BuiltinReal(self, V_mouse_x)));
    float y = static_cast<float>(Snap(BuiltinReal(self, V_mouse_y)));
    if (!Compiled_PlaceFree(self, x, y))
        return;
    PlaceAtPress(self);
}

void tql_Object_o_HUD_MobileControl_Draw_0(CInstance* self, CInstance* other)
{
    SetBuiltin(self, V_x, BuiltinReal(self, V_mouse_x));
    SetBuiltin(self, V_y, BuiltinReal(self, V_mouse_y));
    DrawGrid(self, other);
}
