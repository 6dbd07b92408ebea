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
};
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

// Destroys every instance of an object (its children's included).
void DestroyAll(CInstance* self, CInstance* other, int32_t object);

// The open project's file name as the save rule builds it.
char* ProjectPath(CInstance* self, CInstance* other);
// Removes the calling part's cell from the open project (the delete tool).
void Project_RemoveCell(CInstance* self, CInstance* other);
}  // namespace ohmling

// The compiled scripts the events call directly.
SValue* tql_Script_scr_PrzewodS(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_Wczytaj(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
SValue* tql_Script_scr_Info(CInstance* self, CInstance* other, SValue* result, int32_t argc, SValue** args);
