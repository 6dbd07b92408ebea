// The current-flow marker: each step it finds the part it lies on, moves 4 px
// towards the first neighbour that takes current from that side (junctions
// choose by their toggle or at random), then reports itself to the meters
// under it and flips the toggles of the junctions and resistors it reached.
#include <cmath>
#include <iterator>

#include "builtins/Builtins.h"
#include "game/Code/Game_Code.h"
#include "game/Code/Game_Entries.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Command.h"
#include "runtime/Instance/Instance_Main.h"

using namespace ohmling;

namespace
{
// The values index kProbeX, kProbeY, kLists and kMoveScripts, so a change of order here has to be
// made in those four tables as well.
enum EDir : int8_t
{
    D_Up,
    D_Right,
    D_Down,
    D_Left,
};
// One 32 px cell in each direction, indexed by EDir; y grows downwards, so up is -32.
constexpr float kProbeX[4] = {0, 32, 0, -32};
constexpr float kProbeY[4] = {-32, 0, 32, 0};

// The parts that take a marker arriving from each side, in the order tried.
// The first seven of each are its short list (wire, two bends, junctions).
constexpr int32_t kUpList[] = {O_PGora,   O_PZ0,         O_PZ3,          O_PS0,         O_PS1,
                               O_PS3,     O_PS4,         O_Zarowka1,     O_Woltomierz1, O_Amperomierz1,
                               O_Wylacznik11, O_Silnik1, O_Rezystor1};
// A part is listed when it opens towards the marker: O_PZ0 opens left and down, so it takes a
// marker moving right (here) or up (kUpList), and no other. O_Zrodlo stands in this list alone, so
// a marker can only run into it from a wire that leads right.
constexpr int32_t kRightList[] = {O_PPrawo,  O_PZ0,        O_PZ1,         O_PS0,         O_PS1,
                                  O_PS2,     O_PS4,        O_Zrodlo,      O_Zarowka,     O_Woltomierz,
                                  O_Amperomierz, O_Wylacznik00, O_Silnik, O_Rezystor};
// The vertical lists name the elements ending in 1, which pass a marker up or down; the horizontal
// lists name their left and right counterparts.
constexpr int32_t kDownList[] = {O_PDol,    O_PZ1,         O_PZ2,          O_PS1,         O_PS2,
                                 O_PS3,     O_PS4,         O_Zarowka1,     O_Woltomierz1, O_Amperomierz1,
                                 O_Wylacznik11, O_Silnik1, O_Rezystor1};
// O_Wylacznik is in none of the four lists, only O_Wylacznik00 and O_Wylacznik11 are, so a wire
// that leads to it alone holds its markers in place.
constexpr int32_t kLeftList[] = {O_PLewo,   O_PZ2,        O_PZ3,         O_PS0,         O_PS2,
                                 O_PS3,     O_PS4,        O_Zarowka,     O_Woltomierz,  O_Amperomierz,
                                 O_Wylacznik00, O_Silnik, O_Rezystor};
struct SList
{
    const int32_t* objects;
    int32_t count;
};
// Indexed by EDir, so the rows must stay in the order up, right, down, left.
constexpr SList kLists[4] = {{kUpList, static_cast<int32_t>(std::size(kUpList))},
                             {kRightList, static_cast<int32_t>(std::size(kRightList))},
                             {kDownList, static_cast<int32_t>(std::size(kDownList))},
                             {kLeftList, static_cast<int32_t>(std::size(kLeftList))}};
// Used for bends, which hand a marker on to wires, bends and junctions but not straight to an
// element. A kind added to the front group of one list shifts the others past this limit, so the
// groups must keep equal lengths.
constexpr int32_t kShortList = 7;

// ---- junction tables ----
enum EMoveKind : int8_t
{
    MV_Fixed,   // always the first direction
    MV_Copy,    // copy 0: first, copy 1: second
    MV_Random,  // choose(1, 2, 3): first, second, third
};
// MV_Fixed reads d[0], MV_Copy reads d[0] or d[1], and only MV_Random reads all three.
struct SMove
{
    EMoveKind kind;
    EDir d[3];
};
constexpr SMove Go(EDir d)
{
    return {MV_Fixed, {d, d, d}};
}
// The third entry is filler: CopyValue gives 0, 1 or -1, and -1 never reaches the array.
constexpr SMove Copy(EDir zero, EDir one)
{
    return {MV_Copy, {zero, one, one}};
}
constexpr SMove Random(EDir one, EDir two, EDir three)
{
    return {MV_Random, {one, two, three}};
}

// A row describes one arrangement of wires around a junction. Rows for three arms leave kinds[3]
// at zero, which is not read because armCount is 3.
struct SJunctionRow
{
    int32_t kinds[4];  // the wire wanted on each arm, in the arms' order
    SMove move;
};
// RouteJunction settles the first branchLevels arms one after another, then tests the remaining
// arms row by row.
struct SJunction
{
    EDir arms[4];
    int32_t armCount;
    int32_t branchLevels;  // arms that pick a branch before the rows are tried
    const SJunctionRow* rows;
    int32_t rowCount;
};

// These are wire objects, not directions: R is the wire that carries a marker to the right, on
// whichever arm it lies. On a left arm R therefore leads into the junction and L leads out of it.
constexpr int32_t U = O_PGora, R = O_PPrawo, D = O_PDol, L = O_PLewo;

// Arms are left, right, down. In {R, R, D} the left wire leads in and the other two lead out, so
// the copy picks right or down; in {R, L, D} only down leads out. The arrangements {R, L, U}, with
// no way out, and {L, R, D}, with no way in, have no row, and the marker stays.
constexpr SJunctionRow kPS0[] = {
    {{R, R, D}, Copy(D_Right, D_Down)}, {{R, L, D}, Go(D_Down)},  {{R, R, U}, Go(D_Right)},
    {{L, L, D}, Copy(D_Left, D_Down)},  {{L, L, U}, Go(D_Left)},  {{L, R, U}, Copy(D_Left, D_Right)},
};
constexpr SJunctionRow kPS1[] = {
    {{L, D, D}, Copy(D_Left, D_Down)}, {{L, D, U}, Go(D_Left)}, {{L, U, U}, Copy(D_Left, D_Up)},
    {{R, D, D}, Go(D_Down)},           {{R, U, U}, Go(D_Up)},   {{R, U, D}, Copy(D_Up, D_Down)},
};
constexpr SJunctionRow kPS2[] = {
    {{L, L, U}, Copy(D_Left, D_Up)}, {{L, L, D}, Go(D_Left)}, {{L, R, D}, Copy(D_Left, D_Right)},
    {{R, L, U}, Go(D_Up)},           {{R, R, U}, Copy(D_Right, D_Up)}, {{R, R, D}, Go(D_Right)},
};
constexpr SJunctionRow kPS3[] = {
    {{U, R, U}, Copy(D_Right, D_Up)}, {{U, L, U}, Go(D_Up)},  {{U, L, D}, Copy(D_Up, D_Down)},
    {{D, R, U}, Go(D_Right)},         {{D, R, D}, Copy(D_Right, D_Down)}, {{D, L, D}, Go(D_Down)},
};
// Arms are left, up, right, down. Of the 16 arrangements, 14 have a row; {R, D, L, U}, all leading
// in, and {L, U, R, D}, all leading out, have none. Three exits use Random, since a toggle can
// tell only two apart.
constexpr SJunctionRow kPS4[] = {
    {{R, D, R, U}, Go(D_Right)},
    {{R, D, R, D}, Copy(D_Right, D_Down)},
    {{R, D, L, D}, Go(D_Down)},
    {{R, U, R, U}, Copy(D_Up, D_Right)},
    {{R, U, R, D}, Copy(D_Up, D_Right)},
    {{R, U, L, U}, Go(D_Up)},
    {{R, U, L, D}, Copy(D_Up, D_Down)},
    {{L, D, R, U}, Copy(D_Left, D_Right)},
    {{L, D, R, D}, Random(D_Left, D_Right, D_Down)},
    {{L, D, L, U}, Go(D_Left)},
    {{L, D, L, D}, Copy(D_Left, D_Down)},
    {{L, U, R, U}, Random(D_Left, D_Right, D_Up)},
    {{L, U, L, U}, Copy(D_Left, D_Up)},
    {{L, U, L, D}, Random(D_Left, D_Up, D_Down)},
};
// The position is also the number of the opcja slot the junction reads, so it must agree with the
// first five entries of kToggleObjects.
constexpr SJunction kJunctions[5] = {
    {{D_Left, D_Right, D_Down}, 3, 1, kPS0, static_cast<int32_t>(std::size(kPS0))},
    {{D_Left, D_Up, D_Down}, 3, 1, kPS1, static_cast<int32_t>(std::size(kPS1))},
    {{D_Left, D_Right, D_Up}, 3, 1, kPS2, static_cast<int32_t>(std::size(kPS2))},
    {{D_Up, D_Right, D_Down}, 3, 1, kPS3, static_cast<int32_t>(std::size(kPS3))},
    {{D_Left, D_Up, D_Right, D_Down}, 4, 3, kPS4, static_cast<int32_t>(std::size(kPS4))},
};

// ---- the rule of each part kind, in the order a marker identifies them ----
enum ERuleKind : int8_t
{
    RK_Wire,      // its direction's full list; a source removes the marker
    RK_Bend,      // first direction's short list, else the second's
    RK_Junction,  // the junction table `index`
    RK_Element,   // the wire `firstWire` on the first side, else `secondWire` on the second
    RK_Resistor,  // as an element, but the copy `opcja<index>` 1 removes the marker
};
// Wires use only `first`, bends use both directions, elements and resistors also use the two
// wires, and junctions use only `index`.
struct SRule
{
    int32_t object;
    ERuleKind kind;
    EDir first, second;
    int32_t firstWire, secondWire;
    int32_t index;
};
// The first rule whose object the marker touches wins, so the order decides when it touches two
// parts at once between cells.
constexpr SRule kRules[] = {
    {O_PGora, RK_Wire, D_Up, D_Up, 0, 0, 0},
    {O_PPrawo, RK_Wire, D_Right, D_Right, 0, 0, 0},
    {O_PDol, RK_Wire, D_Down, D_Down, 0, 0, 0},
    {O_PLewo, RK_Wire, D_Left, D_Left, 0, 0, 0},
    {O_PZ0, RK_Bend, D_Left, D_Down, 0, 0, 0},
    {O_PZ1, RK_Bend, D_Left, D_Up, 0, 0, 0},
    {O_PZ2, RK_Bend, D_Right, D_Up, 0, 0, 0},
    {O_PZ3, RK_Bend, D_Right, D_Down, 0, 0, 0},
    {O_PS0, RK_Junction, D_Up, D_Up, 0, 0, 0},
    {O_PS1, RK_Junction, D_Up, D_Up, 0, 0, 1},
    {O_PS2, RK_Junction, D_Up, D_Up, 0, 0, 2},
    {O_PS3, RK_Junction, D_Up, D_Up, 0, 0, 3},
    {O_PS4, RK_Junction, D_Up, D_Up, 0, 0, 4},
    {O_Zrodlo, RK_Element, D_Right, D_Left, R, L, 0},
    {O_Zrodlo1, RK_Element, D_Down, D_Up, D, U, 0},
    {O_Zarowka, RK_Element, D_Right, D_Left, R, L, 0},
    {O_Zarowka1, RK_Element, D_Down, D_Up, D, U, 0},
    {O_Woltomierz, RK_Element, D_Left, D_Right, L, R, 0},
    {O_Woltomierz1, RK_Element, D_Up, D_Down, U, D, 0},
    {O_Amperomierz, RK_Element, D_Left, D_Right, L, R, 0},
    {O_Amperomierz1, RK_Element, D_Up, D_Down, U, D, 0},
    {O_Wylacznik00, RK_Element, D_Left, D_Right, L, R, 0},
    {O_Wylacznik11, RK_Element, D_Up, D_Down, U, D, 0},
    {O_Silnik, RK_Element, D_Left, D_Right, L, R, 0},
    {O_Silnik1, RK_Element, D_Up, D_Down, U, D, 0},
    {O_Rezystor, RK_Resistor, D_Left, D_Right, L, R, 5},
    {O_Rezystor1, RK_Resistor, D_Up, D_Down, U, D, 6},
};

// The meters a marker reports to, and the toggled parts it flips, in order.
constexpr int32_t kMeterObjects[4] = {O_Amperomierz, O_Amperomierz1, O_Woltomierz, O_Woltomierz1};
// This table and kMeterFlag run parallel to kMeterObjects: entry i of each concerns the same kind
// of meter.
constexpr int32_t kMeterFound[4] = {I__idampA, I__idampA1, I__idampV, I__idampV1};
constexpr int32_t kMeterFlag[4] = {I__actionA, I__actionA1, I__actionV, I__actionV1};
// Entry i pairs with the slots I__PS0 + i, I__APS0 + i and I_opcja0 + i, which must be numbered
// consecutively in this order. The resistors at 5 and 6 match the index in their rules.
constexpr int32_t kToggleObjects[7] = {O_PS0, O_PS1, O_PS2, O_PS3, O_PS4, O_Rezystor, O_Rezystor1};

enum EAction : int8_t
{
    A_Stay,
    A_Move,
    A_Remove,
};
// A default result means stay, which is how the routing functions report that no way was found.
// `dir` matters only for A_Move.
struct SResult
{
    EAction action = A_Stay;
    EDir dir = D_Up;
};

// Tests the marker as if it stood a whole cell further on; its real position does not change.
bool Neighbour(CInstance* self, EDir dir, int32_t object)
{
    return Command_PlaceMeeting(self, object, self->x + kProbeX[dir], self->y + kProbeY[dir]);
}

// The first kind of the direction's list that the neighbour probe meets, or -1.
int32_t FirstAccepting(CInstance* self, EDir dir, int32_t count)
{
    const SList& list = kLists[dir];
    for (int32_t i = 0; i < count && i < list.count; ++i)
        if (Neighbour(self, dir, list.objects[i]))
            return list.objects[i];
    return -1;
}

SResult MoveTo(EDir dir)
{
    return {A_Move, dir};
}

// 0 and 1 within the tolerance; anything else selects nothing.
int32_t CopyValue(CInstance* self, int32_t copy)
{
    double v = SlotReal(self, I_opcja0 + copy);
    if (Eq(v, 0))
        return 0;
    if (Eq(v, 1))
        return 1;
    // Callers turn -1 into staying put, so an unexpected value never becomes an array index.
    return -1;
}

SResult ApplyMove(CInstance* self, const SMove& move, int32_t copy)
{
    switch (move.kind)
    {
    case MV_Fixed:
        return MoveTo(move.d[0]);
    case MV_Copy:
    {
        int32_t v = CopyValue(self, copy);
        return v < 0 ? SResult{} : MoveTo(move.d[v]);
    }
    case MV_Random:
    {
        // The draw is repeated in each step that reaches such a row; it is not remembered from the
        // step before.
        Val one(1), two(2), three(3);
        SValue* args[] = {&one, &two, &three};
        Compiled_Choose(Slot(self, I_a), 3, args);
        // The draw runs from 1 to 3 and the array from 0, so a 2 gives d[1]; in {L, D, R, D} that
        // is right.
        double pick = std::trunc(SlotReal(self, I_a));
        if (pick >= 1 && pick <= 3)
            return MoveTo(move.d[static_cast<int32_t>(pick) - 1]);
        return {};
    }
    }
    return {};
}

// Each branch level takes the first kind (in the rows' order) its arm meets;
// then the first remaining row whose other arms all match gives the move.
SResult RouteJunction(CInstance* self, int32_t index)
{
    const SJunction& j = kJunctions[index];
    // -1 marks an arm that is not settled yet.
    int32_t chosen[4] = {-1, -1, -1, -1};
    for (int32_t level = 0; level < j.branchLevels; ++level)
    {
        // Two entries are enough, because an arm has two possible wires in these tables: L or R on
        // a side arm, U or D on an upper or lower one. They spare a second probe for a kind that
        // already failed.
        int32_t tried[2] = {-1, -1};
        for (int32_t r = 0; r < j.rowCount && chosen[level] < 0; ++r)
        {
            const SJunctionRow& row = j.rows[r];
            bool inBranch = true;
            for (int32_t k = 0; k < level; ++k)
                inBranch = inBranch && row.kinds[k] == chosen[k];
            // Only rows that agree with the arms settled so far may propose a kind. With R and D
            // chosen in kPS4, the third arm is tried for R and then for L.
            int32_t kind = row.kinds[level];
            if (!inBranch || kind == tried[0] || kind == tried[1])
                continue;
            (tried[0] < 0 ? tried[0] : tried[1]) = kind;
            if (Neighbour(self, j.arms[level], kind))
                chosen[level] = kind;
        }
        // An arm without a wanted wire ends the search; an earlier choice is not taken back.
        if (chosen[level] < 0)
            return {};
    }
    // Settled arms are compared with the choice instead of being probed again, so a row from
    // another branch cannot match even if its wire is touched too.
    for (int32_t r = 0; r < j.rowCount; ++r)
    {
        const SJunctionRow& row = j.rows[r];
        bool match = true;
        for (int32_t k = 0; k < j.armCount && match; ++k)
            match = k < j.branchLevels ? row.kinds[k] == chosen[k] : Neighbour(self, j.arms[k], row.kinds[k]);
        if (match)
            return ApplyMove(self, row.move, index);
    }
    return {};
}

SResult Route(CInstance* self, const SRule& rule)
{
    switch (rule.kind)
    {
    case RK_Wire:
    {
        // The full list is used, so a wire can lead into elements as well as into wires, bends and
        // junctions.
        int32_t met = FirstAccepting(self, rule.first, kLists[rule.first].count);
        if (met == O_Zrodlo)
            return {A_Remove, rule.first};
        return met >= 0 ? MoveTo(rule.first) : SResult{};
    }
    case RK_Bend:
        // A marker that came to O_PZ0 along O_PPrawo finds that wire on its left, which kLeftList
        // does not hold, so it goes on to try down.
        if (FirstAccepting(self, rule.first, kShortList) >= 0)
            return MoveTo(rule.first);
        if (FirstAccepting(self, rule.second, kShortList) >= 0)
            return MoveTo(rule.second);
        return {};
    case RK_Junction:
        return RouteJunction(self, rule.index);
    case RK_Element:
    case RK_Resistor:
    {
        // Each side is tested for the wire that leads away from the element. The wire that brought
        // the marker points the other way and does not match, so the marker passes through.
        EDir dir;
        if (Neighbour(self, rule.first, rule.firstWire))
            dir = rule.first;
        else if (Neighbour(self, rule.second, rule.secondWire))
            dir = rule.second;
        else
            return {};
        if (rule.kind == RK_Element)
            return MoveTo(dir);
        // The toggle changes with each arrival, so markers that come one at a time are let through
        // and removed in turn.
        int32_t v = CopyValue(self, rule.index);
        if (v == 0)
            return MoveTo(dir);
        if (v == 1)
            return {A_Remove, dir};
        return {};
    }
    }
    return {};
}

using MoveScript = SValue* (*)(CInstance*, CInstance*, SValue*, int32_t, SValue**);
// Indexed by EDir, like kLists.
constexpr MoveScript kMoveScripts[4] = {tql_Script_scr_YGora, tql_Script_scr_XPrawo, tql_Script_scr_YDol,
                                        tql_Script_scr_XLewo};

double FoundId(CInstance* self, int32_t object)
{
    CInstance* found = Command_InstancePlace(self, self->x, self->y, object);
    return found ? found->id : kNoone;
}

// Puts the marker into the queue of each meter it has just reached.
void ReportToMeters(CInstance* self, CInstance* other)
{
    // All four slots are refreshed before any is acted on.
    for (int32_t i = 0; i < 4; ++i)
        SetSlot(self, kMeterFound[i], FoundId(self, kMeterObjects[i]));
    for (int32_t i = 0; i < 4; ++i)
    {
        double id = SlotReal(self, kMeterFound[i]);
        if (Eq(id, kNoone))
        {
            // Leaving the meter rearms the flag, so a later visit is reported again.
            SetSlot(self, kMeterFlag[i], 0);
            continue;
        }
        if (Truth(SlotReal(self, kMeterFlag[i])))
            continue;
        // The queue gets the marker's id, not a pointer, and gets it once per visit: while the
        // flag is set, the steps spent on the meter add nothing.
        CInstance* meter = Instance_Find(static_cast<int32_t>(id));
        if (meter != nullptr)
            CallReal(FN_ds_queue_enqueue, self, other, {SlotReal(meter, I__amperid), static_cast<double>(self->id)});
        SetSlot(self, kMeterFlag[i], 1);
    }
}

// Flips each junction's or resistor's toggle once on arrival; every step the
// marker copies the toggle of the part it lies on.
void FlipToggles(CInstance* self)
{
    // Runs after the move, so these are the parts at the new position, and the next step's Route
    // finds the copy already up to date.
    for (int32_t i = 0; i < 7; ++i)
        SetSlot(self, I__PS0 + i, FoundId(self, kToggleObjects[i]));
    for (int32_t i = 0; i < 7; ++i)
    {
        double id = SlotReal(self, I__PS0 + i);
        CInstance* part = Eq(id, kNoone) ? nullptr : Instance_Find(static_cast<int32_t>(id));
        if (part == nullptr)
        {
            // Off the part, the copy falls back to 0 and the next arrival may flip again.
            SetSlot(self, I__APS0 + i, 0);
            SetSlot(self, I_opcja0 + i, 0);
            continue;
        }
        if (!Truth(SlotReal(self, I__APS0 + i)))
        {
            // The flip comes before the copy: a marker that finds 0 sets 1 and takes 1, the next
            // finds 1 and takes 0. On O_PS0 with {R, R, D} the first goes down and the second
            // right. Any other value is left alone, and the flag stays clear.
            double option = SlotReal(part, I_option);
            if (Eq(option, 0))
            {
                SetSlot(part, I_option, 1);
                SetSlot(self, I__APS0 + i, 1);
            }
            else if (Eq(option, 1))
            {
                SetSlot(part, I_option, 0);
                SetSlot(self, I__APS0 + i, 1);
            }
        }
        // Read again from the part in every step, so a flip by another marker arriving meanwhile
        // also changes this marker's copy.
        double option = SlotReal(part, I_option);
        if (Eq(option, 0) || Eq(option, 1))
            SetSlot(self, I_opcja0 + i, option);
    }
}

// The four scripts below pass 4 px with a sign. Eight such steps make exactly one 32 px cell, so a
// marker that starts on the grid meets it again at each cell.
SValue* Shift(CInstance* self, EBuiltinVar axis, double by, SValue* result)
{
    SetBuiltin(self, axis, BuiltinReal(self, axis) + by);
    return result;
}
}  // namespace

void tql_Object_o_Prad_Create_0(CInstance* self, CInstance*)
{
    // The first step reads these flags before anything else has set them.
    for (int32_t slot : kMeterFlag)
        SetSlot(self, slot, 0);
    for (int32_t i = 0; i < 7; ++i)
    {
        // Route reads the copies before FlipToggles first runs, so a marker created on a junction
        // or resistor starts with copy 0.
        SetSlot(self, I__APS0 + i, 0);
        SetSlot(self, I_opcja0 + i, 0);
    }
}

void tql_Object_o_Prad_Step_0(CInstance* self, CInstance* other)
{
    // Stays null when the marker touches no part in the table, and the marker is then destroyed.
    const SRule* rule = nullptr;
    for (const SRule& r : kRules)
        if (Command_PlaceMeeting(self, r.object, self->x, self->y))
        {
            rule = &r;
            break;
        }
    if (rule == nullptr)
        Compiled_InstanceDestroy(self);
    else
    {
        // Uses the toggle copies left by the previous step. A_Stay falls through both branches,
        // and the marker tries again next step.
        SResult result = Route(self, *rule);
        if (result.action == A_Move)
        {
            Val ignored;
            kMoveScripts[result.dir](self, other, &ignored, 0, nullptr);
        }
        else if (result.action == A_Remove)
            Compiled_InstanceDestroy(self);
    }
    // Both calls also run in the step that destroys the marker, so `self` has to remain usable
    // after Compiled_InstanceDestroy.
    ReportToMeters(self, other);
    FlipToggles(self);
}

SValue* tql_Script_scr_XLewo(CInstance* self, CInstance*, SValue* result, int32_t, SValue**)
{
    return Shift(self, V_x, -4, result);
}
SValue* tql_Script_scr_XPrawo(CInstance* self, CInstance*, SValue* result, int32_t, SValue**)
{
    return Shift(self, V_x, 4, result);
}
SValue* tql_Script_scr_YGora(CInstance* self, CInstance*, SValue* result, int32_t, SValue**)
{
    return Shift(self, V_y, -4, result);
}
SValue* tql_Script_scr_YDol(CInstance* self, CInstance*, SValue* result, int32_t, SValue**)
{
    return Shift(self, V_y, 4, result);
}
