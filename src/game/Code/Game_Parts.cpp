// The shared pattern of the circuit parts: the create event that shows the
// part's frame and saves its cell, and the left press that rotates or
// deletes it while the circuit is stopped.
#include "builtins/Builtins.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"

using namespace ohmling;

namespace
{
void PartCreate(CInstance* self, CInstance* other, double frame, const char* savedName, bool hasOption)
{
    SetBuiltin(self, V_image_speed, 0);
    SetBuiltin(self, V_image_index, frame);
    SetSlotText(self, I_nazwa, savedName);
    Val ignored;
    tql_Script_scr_PrzewodS(self, other, &ignored, 0, nullptr);
    SetSlot(self, I_a, (BuiltinReal(self, V_x) - 672) * 0.03125);
    SetSlot(self, I_b, (BuiltinReal(self, V_y) - 32) * 0.03125);
    if (hasOption)
        SetSlot(self, I_option, 0);
}

// successor -1: the part cannot be rotated.
void PartPress(CInstance* self, CInstance* other, int32_t successor)
{
    double akcja = GlobalReal(G_akcja);
    bool stopped = Eq(GlobalReal(G_run), 0);
    if (Eq(akcja, 1) && stopped)
    {
        if (successor >= 0)
            Compiled_InstanceChange(self, successor, true);
    }
    else if (Eq(akcja, 3) && stopped)
    {
        Project_RemoveCell(self, other);
        Compiled_InstanceDestroy(self);
    }
}
}  // namespace

#define OHMLING_PART(object, frame, saved, successor, option)                \
    void tql_Object_##object##_Create_0(CInstance* self, CInstance* other)   \
    {                                                                        \
        PartCreate(self, other, frame, saved, option);                       \
    }                                                                        \
    void tql_Object_##object##_Mouse_4(CInstance* self, CInstance* other)    \
    {                                                                        \
        PartPress(self, other, successor);                                   \
    }

OHMLING_PART(o_PGora, 0, "o_PGora", O_PPrawo, false)
OHMLING_PART(o_PPrawo, 1, "o_PPrawo", O_PDol, false)
OHMLING_PART(o_PDol, 2, "o_PDol", O_PLewo, false)
OHMLING_PART(o_PLewo, 3, "o_PLewo", O_PGora, false)
OHMLING_PART(o_PZ0, 0, "o_PZ0", O_PZ1, false)
OHMLING_PART(o_PZ1, 1, "o_PZ1", O_PZ2, false)
OHMLING_PART(o_PZ2, 2, "o_PZ2", O_PZ3, false)
OHMLING_PART(o_PZ3, 3, "o_PZ3", O_PZ0, false)
OHMLING_PART(o_PS0, 0, "o_PS0", O_PS1, true)
OHMLING_PART(o_PS1, 1, "o_PS1", O_PS2, true)
OHMLING_PART(o_PS2, 2, "o_PS2", O_PS3, true)
OHMLING_PART(o_PS3, 3, "o_PS3", O_PS4, true)
OHMLING_PART(o_PS4, 4, "o_PS4", O_PS0, true)
OHMLING_PART(o_Zarowka, 0, "o_Zarowka", O_Zarowka1, false)
OHMLING_PART(o_Zarowka1, 2, "o_Zarowka1", O_Zarowka, false)
OHMLING_PART(o_Silnik, 0, "o_Silnik", O_Silnik1, false)
OHMLING_PART(o_Silnik1, 1, "o_Silnik1", O_Silnik, false)
OHMLING_PART(o_Rezystor, 0, "o_Rezystor", O_Rezystor1, true)
OHMLING_PART(o_Rezystor1, 1, "o_Rezystor1", O_Rezystor, true)
#undef OHMLING_PART
