// Ohmling's compiled-code table (in code-index order, as the game data's
// events and scripts refer to it), its name records and slot counts.
#include "game/Ohmling.h"

#include <array>
#include <utility>

#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"

using namespace ohmling;

namespace
{
// Every code index of the game data, in order.
#define OHMLING_CODE_TABLE \
    OHMLING_EVENT(tql_Object_o_HUD_AppControl_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_AppControl_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_AppControl_Mouse_53) \
    OHMLING_EVENT(tql_Object_o_HUD_AppControl_Draw_0) \
    OHMLING_EVENT(tql_Object_o_HUD_MobileControl_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_MobileControl_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_MobileControl_Mouse_53) \
    OHMLING_EVENT(tql_Object_o_HUD_MobileControl_Draw_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Detect_Step_0) \
    OHMLING_EVENT(tql_Object_o_PGora_Create_0) \
    OHMLING_EVENT(tql_Object_o_PGora_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PPrawo_Create_0) \
    OHMLING_EVENT(tql_Object_o_PPrawo_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PDol_Create_0) \
    OHMLING_EVENT(tql_Object_o_PDol_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PLewo_Create_0) \
    OHMLING_EVENT(tql_Object_o_PLewo_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PZ0_Create_0) \
    OHMLING_EVENT(tql_Object_o_PZ0_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PZ1_Create_0) \
    OHMLING_EVENT(tql_Object_o_PZ1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PZ2_Create_0) \
    OHMLING_EVENT(tql_Object_o_PZ2_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PZ3_Create_0) \
    OHMLING_EVENT(tql_Object_o_PZ3_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PS0_Create_0) \
    OHMLING_EVENT(tql_Object_o_PS0_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PS1_Create_0) \
    OHMLING_EVENT(tql_Object_o_PS1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PS2_Create_0) \
    OHMLING_EVENT(tql_Object_o_PS2_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PS3_Create_0) \
    OHMLING_EVENT(tql_Object_o_PS3_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_PS4_Create_0) \
    OHMLING_EVENT(tql_Object_o_PS4_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Zarowka_Create_0) \
    OHMLING_EVENT(tql_Object_o_Zarowka_Step_0) \
    OHMLING_EVENT(tql_Object_o_Zarowka_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Wylacznik_Create_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Wylacznik00_Create_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik00_Step_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik00_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Wylacznik1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Wylacznik11_Create_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik11_Step_0) \
    OHMLING_EVENT(tql_Object_o_Wylacznik11_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Zarowka1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Zarowka1_Step_0) \
    OHMLING_EVENT(tql_Object_o_Zarowka1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Silnik_Create_0) \
    OHMLING_EVENT(tql_Object_o_Silnik_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Silnik1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Silnik1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Woltomierz_Create_0) \
    OHMLING_EVENT(tql_Object_o_Woltomierz_Step_0) \
    OHMLING_EVENT(tql_Object_o_Woltomierz_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Woltomierz_Mouse_10) \
    OHMLING_EVENT(tql_Object_o_Woltomierz_Mouse_11) \
    OHMLING_EVENT(tql_Object_o_Woltomierz1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Woltomierz1_Step_0) \
    OHMLING_EVENT(tql_Object_o_Woltomierz1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Woltomierz1_Mouse_10) \
    OHMLING_EVENT(tql_Object_o_Woltomierz1_Mouse_11) \
    OHMLING_EVENT(tql_Object_o_Amperomierz_Create_0) \
    OHMLING_EVENT(tql_Object_o_Amperomierz_Step_0) \
    OHMLING_EVENT(tql_Object_o_Amperomierz_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Amperomierz_Mouse_10) \
    OHMLING_EVENT(tql_Object_o_Amperomierz_Mouse_11) \
    OHMLING_EVENT(tql_Object_o_Amperomierz1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Amperomierz1_Step_0) \
    OHMLING_EVENT(tql_Object_o_Amperomierz1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Amperomierz1_Mouse_10) \
    OHMLING_EVENT(tql_Object_o_Amperomierz1_Mouse_11) \
    OHMLING_EVENT(tql_Object_o_Zrodlo_Create_0) \
    OHMLING_EVENT(tql_Object_o_Zrodlo_Step_0) \
    OHMLING_EVENT(tql_Object_o_Zrodlo_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Zrodlo1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Zrodlo1_Step_0) \
    OHMLING_EVENT(tql_Object_o_Zrodlo1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Prad_Create_0) \
    OHMLING_EVENT(tql_Object_o_Prad_Step_0) \
    OHMLING_EVENT(tql_Object_o_Rezystor_Create_0) \
    OHMLING_EVENT(tql_Object_o_Rezystor_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Rezystor1_Create_0) \
    OHMLING_EVENT(tql_Object_o_Rezystor1_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Play_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Play_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Play_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Nowy_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Nowy_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Menu_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Menu_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Menu_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Rotate_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Rotate_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Rotate_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Add_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Add_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Add_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Delete_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Delete_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Delete_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Program_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Program_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Program_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Przewod_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Przewod_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Przewod_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Zakret_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zakret_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zakret_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Krzyz_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Krzyz_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Krzyz_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Zrodlo_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zrodlo_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zrodlo_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Zarowka_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zarowka_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Zarowka_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Woltomierz_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Woltomierz_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Woltomierz_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Amperomierz_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Amperomierz_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Amperomierz_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Silnik_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Silnik_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Silnik_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Wylacznik_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Wylacznik_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Wylacznik_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_HUD_Rezystor_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Rezystor_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Rezystor_Mouse_4) \
    OHMLING_EVENT(tql_Object_o_Creator_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Wczytaj_Create_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Wczytaj_Step_0) \
    OHMLING_EVENT(tql_Object_o_HUD_Wczytaj_Draw_0) \
    OHMLING_SCRIPT(tql_Script_scr_PrzewodS) \
    OHMLING_SCRIPT(tql_Script_scr_Wczytaj) \
    OHMLING_SCRIPT(tql_Script_scr_XLewo) \
    OHMLING_SCRIPT(tql_Script_scr_XPrawo) \
    OHMLING_SCRIPT(tql_Script_scr_YGora) \
    OHMLING_SCRIPT(tql_Script_scr_YDol) \
    OHMLING_SCRIPT(tql_Script_scr_Info)

// Turns one row of the list into a table entry: the function's name as text, then its address. The
// static_cast comes first on purpose: it makes the compiler check the handler against the event
// signature, which the reinterpret_cast to void* then erases. Without that step a handler with the
// wrong parameters would compile and go wrong only when called through the table. The trailing
// comma lets the rows follow one another directly in the initializer.
#define OHMLING_EVENT(name) {#name, reinterpret_cast<void*>(static_cast<CompiledEventProc>(&name))},
// Same shape for scripts, checked against the script signature instead. Scripts also take a result
// slot, an argument count and an argument array, and return a value pointer, so a script listed
// with the event macro, or an event listed with this one, is rejected at compile time. Once in the
// table both kinds are plain void pointers and nothing in an entry tells them apart; the caller
// has to know which kind an index refers to.
#define OHMLING_SCRIPT(name) {#name, reinterpret_cast<void*>(static_cast<CompiledScriptProc>(&name))},
// A row's position is its code index: o_HUD_AppControl's Create_0 is 0, its Step_0 is 1 and its
// Mouse_53 is 2. Inserting, removing or moving a row shifts the index of those after it, and the
// game data would then reach the wrong functions without any compile error. The events come first
// and the seven scripts close the list. Both row macros are needed just for this expansion and are
// undefined right after it.
const SCompiledCodeEntry kEntries[] = {OHMLING_CODE_TABLE};
#undef OHMLING_EVENT
#undef OHMLING_SCRIPT

// Null-terminated lists of the name records.
template <size_t... I>
constexpr std::array<SCompiledNameRef*, sizeof...(I) + 1> NameRefs(SCompiledNameRef* records, std::index_sequence<I...>)
{
    // The pack expands to one address per index, followed by the terminator: for three records the
    // result is the addresses of records 0, 1 and 2, then null. That is why the array type is one
    // longer than the index pack. Only addresses are taken and no record is read or copied, so
    // this can run at compile time, and later changes to a record show through the list.
    return {&records[I]..., nullptr};
}
// Covers records 0 to V_Count - 1, with the null at index V_Count, so a reader can walk the list
// without being told its length. Growing the count lengthens the list by itself; the record array
// has to grow with it. The array is a constant, but the records it points to remain writable.
constexpr auto kVariableRefs = NameRefs(g_Vars, std::make_index_sequence<V_Count>{});
// The same list for the function records, sized by FN_Count. The two lists are separate, so a
// variable index and a function index may have the same number without clashing.
constexpr auto kFunctionRefs = NameRefs(g_Fns, std::make_index_sequence<FN_Count>{});

// The entry count is worked out from the array's size, so it follows the table when rows are
// added. The casts drop the const of the pointer arrays because the structure takes plain
// pointers. They do not make the arrays writable: the lists are constants, and storing into one of
// their elements would be undefined behaviour. Writing to a record through its pointer is a
// different matter, since the records are not const. The initializer is positional, so its values
// must stay in the order of the structure's fields.
const SCompiledGameCode kCode = {kEntries, static_cast<int32_t>(sizeof kEntries / sizeof kEntries[0]),
                                 const_cast<SCompiledNameRef**>(kVariableRefs.data()),
                                 const_cast<SCompiledNameRef**>(kFunctionRefs.data()), kGlobalSlotCount,
                                 kInstanceSlotCount};

// The one way to the table from the two public functions below, which therefore hand out the same
// object. It returns a reference to static data, so nothing is built or copied per call.
const SCompiledGameCode& Code()
{
    return kCode;
}
}  // namespace

// The pointer is never null and refers to static storage: it stays valid until the program ends,
// repeated calls give the same address, and the caller must not free it.
const SCompiledGameCode* Ohmling_GameCode()
{
    return &Code();
}

void Ohmling_Register()
{
    // Passes the table by address rather than by value. The table has static storage, so it does
    // not go away when this function returns, and the engine may hold on to the pointer. This has
    // to happen before the game data is loaded, because that data refers to events and scripts by
    // their index in this table.
    Compiled_SetGameCode(&Code());
}
