// What Ohmling's compiled events share: the slot numbers of the game's
// globals and instance variables, the name records of the built-in
// variables and functions they use, and the small steps every translated
// statement is made of (slot access, built-in calls, comparisons).
#pragma once
#include <cstdint>
#include <initializer_list>

#include "core/Value/SValue.h"
#include "script/Compiled/Compiled.h"

class CInstance;

namespace ohmling
{
// ---- the 13 global slots, in their fixed order ----
enum EGlobal : int32_t
{
    G_plik1,
    G_nowy,
    G_akcja,
    G_item,
    G_itemmax,
    G_menu,
    G_plik,
    G_run,
    G_volt,
    G_amper,
    G_nowypakcja,
    G_lista_zapisow,
    G_zaznaczony_plik,
    G_Count
};

// ---- instance variables: one slot per name for the whole game ----
enum EInstanceVar : int32_t
{
    I_nazwa,
    I_a,
    I_b,
    I_option,
    I_akcja123,
    I_obj1,
    I_quest,
    I_quest1,
    I_i,
    I_l,
    I_siatka_x,  // the grid origin, first pair
    I_siatka_y,
    I_start_x,   // the grid origin, second pair
    I_start_y,
    I_objectxy,
    I__c,
    I_a1,
    I_a2,
    I_a3,
    I_a4,
    I_b1,
    I_b2,
    // the current marker
    I__idampA,
    I__idampA1,
    I__idampV,
    I__idampV1,
    I__actionA,
    I__actionA1,
    I__actionV,
    I__actionV1,
    I__PS0,  // .. _PS4, _Rezystor, _Rezystor1 follow in order
    I__PS1,
    I__PS2,
    I__PS3,
    I__PS4,
    I__Rezystor,
    I__Rezystor1,
    I__APS0,  // .. _APS4, _AR, _AR1 follow in order
    I__APS1,
    I__APS2,
    I__APS3,
    I__APS4,
    I__AR,
    I__AR1,
    I_opcja0,  // .. opcja6 follow in order
    I_opcja1,
    I_opcja2,
    I_opcja3,
    I_opcja4,
    I_opcja5,
    I_opcja6,
    I_zrodlo,  // the id of the source that emitted the marker
    // the meters
    I__amperid,
    I_ladunek,
    I_nakierowany,
    I_iti,
    I__idn,
    I_napiecie,
    I_praca,
    I_natezenie,
    I_czas,
    // the project browser
    I_current_position,
    I_select,
    I_nakierowany_up,
    I_nakierowany_down,
    I_nakierowany_dot,
    I_liczba_plikow,
    I_val,
    I_widziany_plik,  // the open project's file as the browser last listed the folder
    I_Used  // names of the game not listed yet take the slots from here on
};
constexpr int32_t kInstanceSlotCount = 84;
constexpr int32_t kGlobalSlotCount = G_Count;
static_assert(I_Used <= kInstanceSlotCount, "more instance variables than slots");

// ---- built-in variables, resolved by name at load ----
enum EBuiltinVar : int32_t
{
    V_x,
    V_y,
    V_mouse_x,
    V_mouse_y,
    V_os_type,
    V_room_width,
    V_room_height,
    V_view_xview,
    V_view_wview,
    V_view_wport,
    V_image_index,
    V_image_speed,
    V_working_directory,
    V_sprite_index,
    V_Count
};
extern SCompiledNameRef g_Vars[V_Count];

// ---- built-in functions called through the function table ----
enum EBuiltinFn : int32_t
{
    FN_show_message,
    FN_show_question,
    FN_get_string,
    FN_string,
    FN_room_goto,
    FN_url_open,
    FN_draw_sprite,
    FN_draw_rectangle,
    FN_draw_text,
    FN_ini_write_string,
    FN_ini_read_string,
    FN_ini_section_exists,
    FN_ini_section_delete,
    FN_ini_close,
    FN_place_meeting,
    FN_instance_place,
    FN_collision_point,
    FN_ds_queue_create,
    FN_ds_queue_size,
    FN_ds_queue_dequeue,
    FN_ds_queue_enqueue,
    FN_ds_list_create,
    FN_ds_list_add,
    FN_ds_list_size,
    FN_ds_list_find_value,
    FN_file_find_first,
    FN_file_find_next,
    FN_file_find_close,
    FN_file_delete,
    FN_mouse_wheel_up,
    FN_mouse_wheel_down,
    FN_mouse_check_button,
    FN_mouse_check_button_pressed,
    FN_keyboard_check_pressed,
    FN_string_width,
    FN_ds_list_clear,
    FN_file_exists,
    FN_Count
};
extern SCompiledNameRef g_Fns[FN_Count];

// ---- object, sprite and room indices the code names ----
enum EObject : int32_t
{
    O_HUD_AppControl = 0,
    O_PGora = 4,
    O_PPrawo = 5,
    O_PDol = 6,
    O_PLewo = 7,
    O_PZ0 = 8,
    O_PZ1 = 9,
    O_PZ2 = 10,
    O_PZ3 = 11,
    O_PS0 = 12,
    O_PS1 = 13,
    O_PS2 = 14,
    O_PS3 = 15,
    O_PS4 = 16,
    O_Zarowka = 17,
    O_Wylacznik = 18,
    O_Wylacznik00 = 19,
    O_Wylacznik1 = 20,
    O_Wylacznik11 = 21,
    O_Zarowka1 = 22,
    O_Silnik = 23,
    O_Silnik1 = 24,
    O_Woltomierz = 25,
    O_Woltomierz1 = 26,
    O_Amperomierz = 27,
    O_Amperomierz1 = 28,
    O_Zrodlo = 29,
    O_Zrodlo1 = 30,
    O_Prad = 31,
    O_Rezystor = 32,
    O_Rezystor1 = 33,
    O_Elementy = 34,
    O_Creator = 52,
    O_HUD_Wczytaj = 53,
};
constexpr int32_t kNoone = -4;
// Markers waiting at a dead end pile up by one per source and step. Each
// source keeps at most this many of its own alive: enough for a loop through
// every cell of the board (20 x 15 cells, 8 steps a cell), so a closed
// circuit never waits on its cap, while a dead end's pile stops growing.
constexpr int32_t kMarkersPerSource = 20 * 15 * 8;
// Past this many markers alive in all, a source that holds its share of them
// or more holds back too, so that many dead ends cannot slow the frame
// without end; a source below its share (a closed circuit's) goes on.
constexpr int32_t kMarkerLimit = 10000;
// Sprites the browser draws.
constexpr int32_t S_ScrollArrowUp = 33;
constexpr int32_t S_ScrollArrowDown = 34;
constexpr int32_t S_ScrollDot = 35;
constexpr int32_t S_MenuSaveSelect = 36;
constexpr int32_t S_MenuSaveSelectConfirm = 37;
constexpr int32_t S_Celownik = 7;
constexpr int32_t R_PC = 1;
constexpr int32_t R_Mobile = 2;

// Settings: the makers' web page and e-mail address.
extern const char* const kMakersPage;
extern const char* const kMakersMail;

// A value owned by the code that made it (an expression temporary).
struct Val
{
    SValue v;
    Val() : v(SValue_MakeReal(0)) {}
    explicit Val(double r) : v(SValue_MakeReal(r)) {}
    explicit Val(int32_t r) : v(SValue_MakeReal(r)) {}
    explicit Val(const char* text) : v(SValue_MakeString(text)) {}
    Val(const Val&) = delete;
    Val& operator=(const Val&) = delete;
    ~Val() { SValue_Free(&v); }
    double Real() const { return SValue_AsReal(&v); }
    const char* Text() const { return SValue_AsText(&v); }
    SValue* operator&() { return &v; }
};

// Slots: a global, and a variable of an instance.
SValue* Global(int32_t slot);
SValue* Slot(CInstance* self, int32_t slot);
double GlobalReal(int32_t slot);
double SlotReal(CInstance* self, int32_t slot);
void SetGlobal(int32_t slot, double value);
void SetGlobalText(int32_t slot, const char* text);
void SetSlot(CInstance* self, int32_t slot, double value);
void SetSlotText(CInstance* self, int32_t slot, const char* text);
// Takes a memory-manager text block.
void SetSlotTextOwned(CInstance* self, int32_t slot, char* block);

// Built-in variables through their ids (array index -1 for a plain one).
double BuiltinReal(CInstance* self, EBuiltinVar var, int32_t arrayIndex = -1);
void BuiltinText(CInstance* self, EBuiltinVar var, Val& out);
void SetBuiltin(CInstance* self, EBuiltinVar var, double value, int32_t arrayIndex = -1);

// A built-in through the function table; the result starts as real 0.
void Call(EBuiltinFn fn, CInstance* self, CInstance* other, Val& result, int32_t argc = 0, SValue** args = nullptr);
template <typename... A>
void CallWith(EBuiltinFn fn, CInstance* self, CInstance* other, Val& result, A*... args)
{
    SValue* list[] = {args..., nullptr};
    Call(fn, self, other, result, static_cast<int32_t>(sizeof...(A)), list);
}

// `string` of a value, as a new memory-manager text.
char* StringOf(CInstance* self, CInstance* other, const SValue* value);
char* StringOfReal(CInstance* self, CInstance* other, double value);
// Joins texts into a new memory-manager text (nulls read as empty).
char* Join(std::initializer_list<const char*> parts);
// A text to show as it is: drawing and the dialogs read "#" as a line
// break, so each one is written "\#" (a new memory-manager text).
char* Literal(const char* text);
// Whether a project of that name (without ".ohl") has its file in the folder.
bool ProjectExists(CInstance* self, CInstance* other, const char* name);

// Comparisons of the game's code: reals within the engine's epsilon,
// texts exactly; a condition holds above 0.5.
bool Eq(double a, double b);
bool Lt(double a, double b);
bool Gt(double a, double b);
bool TextIs(const SValue* value, const char* text);
inline bool Truth(double value)
{
    return value > 0.5;
}
// x div 32 * 32: the cell corner below a room coordinate.
double Snap(double value);

// A built-in with real arguments, answering its real result.
double CallReal(EBuiltinFn fn, CInstance* self, CInstance* other, std::initializer_list<double> args);

// Destroys every instance of an object (its children's included).
void DestroyAll(CInstance* self, CInstance* other, int32_t object);

// The open project's file name as the save rule builds it.
char* ProjectPath(CInstance* self, CInstance* other);
// Removes the calling part's cell from the open project (the delete tool).
void Project_RemoveCell(CInstance* self, CInstance* other);

// The shared pattern of the parts (the create steps after the frame, and the
// rotate-or-delete press); successor -1 when the part cannot be rotated.
void Part_Save(CInstance* self, CInstance* other, const char* savedName);
void Part_Press(CInstance* self, CInstance* other, int32_t successor);
// Clears the status-line reading of every meter the pointer rests on, as its
// leave would: for meters about to be removed, which get no leave.
void Meters_ForgetHovered(CInstance* self, CInstance* other);
}  // namespace ohmling

// The compiled scripts the events call directly.
SValue* tql_Script_scr_PrzewodS(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_Wczytaj(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_Info(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_XLewo(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_XPrawo(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_YGora(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_YDol(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
