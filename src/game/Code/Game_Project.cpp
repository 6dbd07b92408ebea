// Project files: saving a part's cell, removing it, and the loaders that
// recreate the stored parts cell by cell.
#include <cmath>
#include <cstring>
#include <iterator>

#include "builtins/Builtins.h"
#include "core/Memory/MemoryManager.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"

using namespace ohmling;

namespace
{
struct SNamedPart
{
    const char* name;
    int32_t object;
};

// The loader's table, in the order its rows are tried.
constexpr SNamedPart kLoaderTable[] = {
    {"o_Zrodlo", O_Zrodlo},         {"o_Zrodlo1", O_Zrodlo1},         {"o_PGora", O_PGora},
    {"o_PPrawo", O_PPrawo},         {"o_PDol", O_PDol},               {"o_PLewo", O_PLewo},
    {"o_PZ0", O_PZ0},               {"o_PZ1", O_PZ1},                 {"o_PZ2", O_PZ2},
    {"o_PZ3", O_PZ3},               {"o_PS0", O_PS0},                 {"o_PS1", O_PS1},
    {"o_PS2", O_PS2},               {"o_PS3", O_PS3},                 {"o_PS4", O_PS4},
    {"o_Zarowka", O_Zarowka},       {"o_Zarowka1", O_Zarowka1},       {"o_Woltomierz", O_Woltomierz},
    {"o_Woltomierz1", O_Woltomierz1}, {"o_Amperomierz", O_Amperomierz}, {"o_Amperomierz1", O_Amperomierz1},
    {"o_Wylacznik", O_Wylacznik},   {"o_Wylacznik1", O_Wylacznik1},   {"o_Silnik", O_Silnik},
    {"o_Silnik1", O_Silnik1},       {"o_Rezystor", O_Rezystor},       {"o_Rezystor1", O_Rezystor1},
};
// scr_Wczytaj knows only the source, the wires, the bends and the junctions.
constexpr int32_t kScriptTableRows = 15;

// "obj" + string(column) + "_" + string(row)
char* SectionName(CInstance* self, CInstance* other, const SValue* column, const SValue* row)
{
    char* c = StringOf(self, other, column);
    char* r = StringOf(self, other, row);
    char* section = Join({"obj", c, "_", r});
    MEM_FREE(c);
    MEM_FREE(r);
    return section;
}

// Sets `_c` from the name in `objectxy`: the first matching row's object.
void MatchName(CInstance* self, int32_t rows)
{
    SetSlotText(self, I__c, "");
    const SValue* name = Slot(self, I_objectxy);
    for (int32_t i = 0; i < rows; ++i)
        if (TextIs(name, kLoaderTable[i].name))
        {
            SetSlot(self, I__c, kLoaderTable[i].object);
            return;
        }
}

// Creates the matched part at the caller's place. A name that matched no row
// leaves `_c` a text; it names no part, so nothing is created for it.
void CreateMatched(CInstance* self)
{
    const SValue* c = Slot(self, I__c);
    if (!SValue_IsReal(c))
        return;
    Compiled_InstanceCreate(static_cast<float>(BuiltinReal(self, V_x)), static_cast<float>(BuiltinReal(self, V_y)),
                            static_cast<int32_t>(std::trunc(SValue_AsReal(c))));
}

void ReadName(CInstance* self, CInstance* other, const char* section)
{
    Val sectionValue(section), key("nazwa"), fallback("nazwa"), name;
    CallWith(FN_ini_read_string, self, other, name, &sectionValue, &key, &fallback);
    SValue_Assign(Slot(self, I_objectxy), &name);
}

void CloseIni(CInstance* self, CInstance* other)
{
    Val ignored;
    Call(FN_ini_close, self, other, ignored);
}
}  // namespace

namespace ohmling
{
void Project_RemoveCell(CInstance* self, CInstance* other)
{
    char* path = ProjectPath(self, other);
    Compiled_IniOpen(path);
    MEM_FREE(path);
    char* section = SectionName(self, other, Slot(self, I_a), Slot(self, I_b));
    Val sectionValue(section), ignored;
    MEM_FREE(section);
    CallWith(FN_ini_section_delete, self, other, ignored, &sectionValue);
    CloseIni(self, other);
}
}  // namespace ohmling

SValue* tql_Script_scr_PrzewodS(CInstance* self, CInstance* other, SValue* result, int32_t, SValue**)
{
    char* path = ProjectPath(self, other);
    Compiled_IniOpen(path);
    MEM_FREE(path);
    Val column((BuiltinReal(self, V_x) - 672) * 0.03125), row((BuiltinReal(self, V_y) - 32) * 0.03125);
    char* section = SectionName(self, other, &column, &row);
    char* name = StringOf(self, other, Slot(self, I_nazwa));
    Val sectionValue(section), key("nazwa"), value(name), ignored;
    MEM_FREE(section);
    MEM_FREE(name);
    CallWith(FN_ini_write_string, self, other, ignored, &sectionValue, &key, &value);
    CloseIni(self, other);
    return result;
}

void tql_Object_o_Creator_Create_0(CInstance* self, CInstance* other)
{
    Val folder;
    BuiltinText(self, V_working_directory, folder);
    char* file = StringOf(self, other, Global(G_plik1));
    char* path = Join({folder.Text(), "/Obwody/", file});
    Compiled_IniOpen(path);
    MEM_FREE(file);
    MEM_FREE(path);
    SetSlot(self, I_a, (BuiltinReal(self, V_x) - 672) * 0.03125);
    SetSlot(self, I_b, (BuiltinReal(self, V_y) - 32) * 0.03125);
    SetSlotText(self, I__c, "");
    char* section = SectionName(self, other, Slot(self, I_a), Slot(self, I_b));
    ReadName(self, other, section);
    MatchName(self, static_cast<int32_t>(std::size(kLoaderTable)));
    Val sectionValue(section), exists;
    MEM_FREE(section);
    CallWith(FN_ini_section_exists, self, other, exists, &sectionValue);
    // A part already on the cell is the one that saved this section (the
    // first placement names the file just before the load): loading it again
    // would stack a copy under it.
    if (Truth(exists.Real()) && !Command_PlaceMeeting(self, O_Elementy, self->x, self->y))
        CreateMatched(self);
    CloseIni(self, other);
}

SValue* tql_Script_scr_Wczytaj(CInstance* self, CInstance* other, SValue* result, int32_t, SValue**)
{
    char* path = ProjectPath(self, other);
    Compiled_IniOpen(path);
    MEM_FREE(path);
    SetSlot(self, I_a1, BuiltinReal(self, V_x) - 672);
    SetSlot(self, I_a2, SlotReal(self, I_a1) * 0.03125);
    SetSlot(self, I_a3, SlotReal(self, I_a2) * 32);
    SetSlot(self, I_a4, SlotReal(self, I_a3) + 672);
    SetSlot(self, I_b1, BuiltinReal(self, V_y) - 32);
    SetSlot(self, I_b2, SlotReal(self, I_b1) * 0.03125);
    char* section = SectionName(self, other, Slot(self, I_a2), Slot(self, I_b2));
    ReadName(self, other, section);
    MEM_FREE(section);
    MatchName(self, kScriptTableRows);
    CreateMatched(self);
    CloseIni(self, other);
    return result;
}
