// The circuit parts: the shared pattern (the create event that shows the
// part's frame and saves its cell, the left press that rotates or deletes it
// while the circuit is stopped), and what sources, bulbs and switches add.
#include <algorithm>
#include <unordered_map>

#include "builtins/Builtins.h"
#include "core/State/State.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Run/Run_State.h"

using namespace ohmling;

namespace ohmling
{
// Runs the parts placed on the grid. Creating a part sets its frame and writes its name to the
// project file under its cell; a press reads the globals akcja and run to decide between rotating,
// deleting and toggling. Rotation and toggling replace the instance's object, so a part's
// direction or switch state is the object it currently is. Sources also emit markers while the
// circuit runs, throttled by a tally that all sources share and that is rebuilt at most once per
// step. Bulbs look for those markers at their own position to pick the lit or unlit frame.
void Part_Save(CInstance* self, CInstance* other, const char* savedName)
{
    // Must be set before the script call, which reads nazwa to know what to write.
    SetSlotText(self, I_nazwa, savedName);
    Val ignored;
    tql_Script_scr_PrzewodS(self, other, &ignored, 0, nullptr);
    // Cells are 32 pixels wide with the origin at (672, 32), and 0.03125 is 1/32: x = 736, y = 64
    // gives a = 2, b = 1. Project_RemoveCell builds its section name from these two slots, so they
    // must agree with the cell the script has just written.
    SetSlot(self, I_a, (BuiltinReal(self, V_x) - 672) * 0.03125);
    SetSlot(self, I_b, (BuiltinReal(self, V_y) - 32) * 0.03125);
}

void Part_Press(CInstance* self, CInstance* other, int32_t successor)
{
    // An akcja of 1 rotates and 3 deletes, both only while run is 0; other combinations fall
    // through without effect.
    double akcja = GlobalReal(G_akcja);
    bool stopped = Eq(GlobalReal(G_run), 0);
    if (Eq(akcja, 1) && stopped)
    {
        // A negative successor marks a part that has no rotation, as o_Wylacznik00 passes.
        if (successor >= 0)
            Compiled_InstanceChange(self, successor, true);
    }
    else if (Eq(akcja, 3) && stopped)
    {
        // The file entry goes first, while the instance that holds a and b is still in place to
        // name the section.
        Project_RemoveCell(self, other);
        Compiled_InstanceDestroy(self);
    }
}
}  // namespace ohmling

namespace
{
void PartCreate(CInstance* self, CInstance* other, double frame, const char* savedName, bool hasOption)
{
    SetBuiltin(self, V_image_speed, 0);
    SetBuiltin(self, V_image_index, frame);
    Part_Save(self, other, savedName);
    // The option slot is set just for the parts that ask for it: the o_PS junctions and the
    // resistors.
    if (hasOption)
        SetSlot(self, I_option, 0);
}

bool Running()
{
    return Eq(GlobalReal(G_run), 1);
}

// The markers alive by the source that emitted them, counted once a step.
struct SMarkerCounts
{
    // Marks the tally as not yet taken, so that the first request does a real count.
    int32_t step = -1;
    int32_t total = 0;
    int32_t sources = 0;
    // Keyed by the instance id of the emitting source, which Emit stores in the marker's zrodlo
    // slot.
    std::unordered_map<int32_t, int32_t> bySource;

    void Reset() { *this = SMarkerCounts{}; }
};
TLayerState<SMarkerCounts> g_MarkerCounts(EStateLayer::Game, "ohmling marker counts");

SMarkerCounts& CountedMarkers()
{
    SMarkerCounts& c = g_MarkerCounts;
    // The first source to ask in a step pays for the walk over the markers; later ones reuse the
    // result, kept current by Emit.
    if (c.step == g_RunState.stepCounter)
        return c;
    c.step = g_RunState.stepCounter;
    c.total = 0;
    c.bySource.clear();
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    SWithIterator it{};
    // Begin already selects the first marker when it returns a positive count, hence the do-while.
    // End is called even when there were none.
    if (Compiled_WithBegin(&it, &self, &other, O_Prad) > 0)
        do
        {
            ++c.bySource[static_cast<int32_t>(SlotReal(self, I_zrodlo))];
            ++c.total;
        } while (Compiled_WithNext(&it, &self));
    Compiled_WithEnd(&it, &self, &other);
    // Both orientations emit, so both count as sources when the limit is shared out.
    c.sources = Command_InstanceNumber(O_Zrodlo) + Command_InstanceNumber(O_Zrodlo1);
    return c;
}

// A source's marker on its own cell, marked as the source's.
void Emit(CInstance* self)
{
    int32_t id = Compiled_InstanceCreate(static_cast<float>(BuiltinReal(self, V_x)),
                                         static_cast<float>(BuiltinReal(self, V_y)), O_Prad);
    // The owner is written after creation, so the marker's create event runs before zrodlo holds
    // the source's id. If the marker cannot be found the slot is skipped, but the tally below
    // still rises.
    if (CInstance* marker = Instance_Find(id))
        SetSlot(marker, I_zrodlo, self->id);
    // Keeps the tally right for sources that step later in the same step. If the tally is from an
    // earlier step, the additions do no harm: the next CountedMarkers call clears it and finds the
    // new marker in its walk.
    SMarkerCounts& c = g_MarkerCounts;
    ++c.bySource[self->id];
    ++c.total;
}

// While running, one marker per step, while the source's own markers alive
// stay under its cap, and under its share once all of them reach the limit:
// a dead end elsewhere never takes a closed circuit's current.
void EmitWhileRunning(CInstance* self)
{
    if (!Running())
        return;
    SMarkerCounts& c = CountedMarkers();
    // Uses find rather than indexing, so a source without markers reads as 0 and adds no entry to
    // the map.
    auto found = c.bySource.find(self->id);
    int32_t own = found == c.bySource.end() ? 0 : found->second;
    if (own >= kMarkersPerSource)
        return;
    // The share is an integer division: a limit of 100 among 3 sources would give 33 each. Below
    // the limit a source may exceed its share up to its own cap. The max keeps the divisor at 1 or
    // more.
    if (c.total >= kMarkerLimit && own >= kMarkerLimit / std::max(c.sources, 1))
        return;
    Emit(self);
}

void SourceCreate(CInstance* self, CInstance* other, double frame, const char* savedName)
{
    // Emits one marker at creation whether or not the circuit is running; the running check sits
    // in EmitWhileRunning.
    Emit(self);
    Part_Save(self, other, savedName);
    SetBuiltin(self, V_image_speed, 0);
    SetBuiltin(self, V_image_index, frame);
}

// Lit while a marker's box covers the bulb's corner point.
void BulbStep(CInstance* self, CInstance* other, double unlit)
{
    // The two trailing zeros ask for a bounding-box test rather than a precise one, and do not
    // exclude the caller.
    double r = CallReal(FN_collision_point, self, other,
                        {BuiltinReal(self, V_x), BuiltinReal(self, V_y), static_cast<double>(O_Prad), 0, 0});
    // The lit frame directly follows the unlit one: 0 and 1 for o_Zarowka, 2 and 3 for o_Zarowka1.
    SetBuiltin(self, V_image_index, Truth(r) ? unlit + 1 : unlit);
}

// A closed switch opens again when the circuit stops.
void OpenWhenStopped(CInstance* self, int32_t open)
{
    if (Eq(GlobalReal(G_run), 0))
        Compiled_InstanceChange(self, open, true);
}

// The vertical switches answer only the rotate and delete tools.
void VerticalSwitchPress(CInstance* self, CInstance* other, int32_t rotateTo, int32_t toggleTo)
{
    double akcja = GlobalReal(G_akcja);
    bool stopped = Eq(GlobalReal(G_run), 0);
    // This return comes before the running check, so with akcja 0 or 2 the switch does not toggle
    // even in a running circuit. With akcja 1 or 3 in a running circuit, both stopped branches
    // fail and the press reaches the toggle at the end.
    if (Eq(akcja, 0) || Eq(akcja, 2))
        return;
    if (Eq(akcja, 1) && stopped)
    {
        if (rotateTo >= 0)
            Compiled_InstanceChange(self, rotateTo, true);
    }
    else if (Eq(akcja, 3) && stopped)
    {
        Project_RemoveCell(self, other);
        Compiled_InstanceDestroy(self);
    }
    else if (Running())
        Compiled_InstanceChange(self, toggleTo, true);
}
}  // namespace

#define OHMLING_PART(object, frame, saved, successor, option)                \
    void tql_Object_##object##_Create_0(CInstance* self, CInstance* other)   \
    {                                                                        \
        PartCreate(self, other, frame, saved, option);                       \
    }                                                                        \
    void tql_Object_##object##_Mouse_4(CInstance* self, CInstance* other)    \
    {                                                                        \
        Part_Press(self, other, successor);                                  \
    }

// The successors form closed rings: four presses bring a wire or bend back to its start, five a PS
// junction, two a bulb, motor or resistor. The bulbs take frames 0 and 2 because BulbStep uses 1
// and 3 for the lit state.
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

// ---- sources ----
void tql_Object_o_Zrodlo_Create_0(CInstance* self, CInstance* other)
{
    SourceCreate(self, other, 0, "o_Zrodlo");
}
void tql_Object_o_Zrodlo1_Create_0(CInstance* self, CInstance* other)
{
    SourceCreate(self, other, 1, "o_Zrodlo1");
}
void tql_Object_o_Zrodlo_Step_0(CInstance* self, CInstance*)
{
    EmitWhileRunning(self);
}
void tql_Object_o_Zrodlo1_Step_0(CInstance* self, CInstance*)
{
    EmitWhileRunning(self);
}
void tql_Object_o_Zrodlo_Mouse_4(CInstance* self, CInstance* other)
{
    Part_Press(self, other, O_Zrodlo1);
}
void tql_Object_o_Zrodlo1_Mouse_4(CInstance* self, CInstance* other)
{
    Part_Press(self, other, O_Zrodlo);
}

// ---- bulbs ----
void tql_Object_o_Zarowka_Step_0(CInstance* self, CInstance* other)
{
    BulbStep(self, other, 0);
}
void tql_Object_o_Zarowka1_Step_0(CInstance* self, CInstance* other)
{
    BulbStep(self, other, 2);
}

// ---- switches: the object is the state; closed ones save their open twin ----
void tql_Object_o_Wylacznik_Create_0(CInstance* self, CInstance* other)
{
    PartCreate(self, other, 0, "o_Wylacznik", false);
}
void tql_Object_o_Wylacznik00_Create_0(CInstance* self, CInstance* other)
{
    // Saved under the open switch's name. The loader table has no row for o_Wylacznik00 or
    // o_Wylacznik11, so their own names would match nothing on loading.
    PartCreate(self, other, 1, "o_Wylacznik", false);
}
void tql_Object_o_Wylacznik1_Create_0(CInstance* self, CInstance* other)
{
    PartCreate(self, other, 2, "o_Wylacznik1", false);
}
void tql_Object_o_Wylacznik11_Create_0(CInstance* self, CInstance* other)
{
    PartCreate(self, other, 3, "o_Wylacznik1", false);
}

void tql_Object_o_Wylacznik_Mouse_4(CInstance* self, CInstance* other)
{
    // Part_Press needs run to be 0 and the toggle needs it to be 1, so the two do not answer the
    // same state. Unlike the vertical switches, this toggle does not look at akcja.
    Part_Press(self, other, O_Wylacznik1);
    if (Running())
        Compiled_InstanceChange(self, O_Wylacznik00, true);
}
void tql_Object_o_Wylacznik00_Mouse_4(CInstance* self, CInstance* other)
{
    Part_Press(self, other, -1);
    if (Running())
        Compiled_InstanceChange(self, O_Wylacznik, true);
}
void tql_Object_o_Wylacznik1_Mouse_4(CInstance* self, CInstance* other)
{
    VerticalSwitchPress(self, other, O_Wylacznik, O_Wylacznik11);
}
void tql_Object_o_Wylacznik11_Mouse_4(CInstance* self, CInstance* other)
{
    // The -1 leaves a closed vertical switch without rotation; it can still be deleted or toggled.
    VerticalSwitchPress(self, other, -1, O_Wylacznik1);
}

void tql_Object_o_Wylacznik00_Step_0(CInstance* self, CInstance*)
{
    OpenWhenStopped(self, O_Wylacznik);
}
void tql_Object_o_Wylacznik11_Step_0(CInstance* self, CInstance*)
{
    OpenWhenStopped(self, O_Wylacznik1);
}
