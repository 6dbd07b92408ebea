// Ohmling's circuit simulated headless on the game's own objects: markers
// through wires, bends, junctions and elements, sources, bulbs, switches and
// meters, each table a small circuit laid on the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "OhmlingFixture.h"
#include "game/Code/Game_Code.h"

namespace
{
using namespace ohmling;

// Indices of game globals: the run flag and the two status texts. A status holds a number while a
// meter is hovered and an empty string after the pointer leaves, so tests check its type as well
// as its value.
constexpr int kRun = 7, kVolt = 8, kAmper = 9;

// Tests lay parts straight onto grid cells with Put and Lay, without the editor's tools, then
// advance the game with Frames and read positions and slots. Single events are run by name where a
// whole step would disturb the setup.
class OhmlingCircuit : public OhmlingEditor
{
protected:
    // A named project, open, with the circuit running.
    void OpenRunning()
    {
        StartEditor({1}, "Obwod");
        SetGlobalText(G_plik1, "Obwod.ohl");
        Frames(1);
        // Markers put down while the flag is 0 are cleared within a step, so tests that place
        // their own raise it first.
        SetGlobal(kRun, 1);
    }

    // Column 0 starts at x 672 and row 0 at y 32, with cells of 32 pixels. Saved sections use the
    // same numbers, column first: a switch put at 3, 2 is saved as obj3_2.
    static float CellX(int col) { return 672.0f + 32.0f * col; }
    static float CellY(int row) { return 32.0f + 32.0f * row; }

    // Creation has the game's usual effects: a source makes its first marker and a part writes its
    // section. Where a marker may be removed, keep its id and ask Instance_Find, which gives null
    // once it is gone, instead of holding the pointer.
    static CInstance* Put(int object, int col, int row, float dx = 0, float dy = 0)
    {
        int32_t id = Compiled_InstanceCreate(CellX(col) + dx, CellY(row) + dy, object);
        return Instance_Find(id);
    }

    struct SPart
    {
        int object, col, row;
    };
    // Parts are created in the order listed; tests that depend on the instance order rely on this.
    static void Lay(std::initializer_list<SPart> parts)
    {
        for (const SPart& p : parts)
            Put(p.object, p.col, p.row);
    }

    static double SlotOf(CInstance* inst, int slot) { return SValue_AsReal(&inst->GetSlots()[slot]); }
    static void SetSlotOf(CInstance* inst, int slot, double v) { SValue_SetReal(&inst->GetSlots()[slot], v); }

    // A built-in of the engine by name, with real arguments.
    static double Fn(const char* name, std::initializer_list<double> args)
    {
        // There is room for eight arguments. The list points into the values, so both arrays must
        // live until the call returns.
        SValue values[8];
        SValue* list[8];
        int n = 0;
        for (double a : args)
        {
            values[n] = SValue_MakeReal(a);
            list[n] = &values[n];
            ++n;
        }
        SValue result = SValue_MakeReal(0);
        Compiled_CallBuiltin(Code_Function_FindBuiltin(name), nullptr, nullptr, &result, n, list);
        // The number is copied out before the result is freed.
        double r = SValue_AsReal(&result);
        SValue_Free(&result);
        return r;
    }
};

// Only Removed is checked differently; Stays and Moves both compare the marker's place with endCol
// and endRow and differ just in what they tell the reader.
enum EEnd
{
    Stays,
    Moves,
    Removed
};

// ---- markers through wires, bends and elements ----

struct SFlowCase
{
    const char* what;
    std::vector<std::pair<int, std::pair<int, int>>> parts;  // object, (col, row)
    int startCol, startRow;
    // A marker moves 4 pixels a step, so 8 steps make one cell and 16 make two.
    int steps;
    EEnd end;
    int endCol, endRow;  // where a marker that is not removed lies
};

TEST_F(OhmlingCircuit, MarkersFollowTheRulesOfThePartTheyLieOn)
{
    // Cases that end in waiting get more steps than the way needs. Three wires in a row take 16
    // steps to reach the last one, and the other 24 show that the marker does not leave it.
    const SFlowCase cases[] = {
        {"a source hands its marker to a wire carrying right", {{O_Zrodlo, {2, 2}}, {O_PPrawo, {3, 2}}}, 2, 2, 8,
         Moves, 3, 2},
        {"a source with only a left wire sends it left", {{O_Zrodlo, {2, 2}}, {O_PLewo, {1, 2}}}, 2, 2, 8, Moves, 1,
         2},
        {"a source with no wire keeps it", {{O_Zrodlo, {2, 2}}}, 2, 2, 5, Stays, 2, 2},
        {"a wire running into a source's side removes it", {{O_PPrawo, {2, 2}}, {O_Zrodlo, {3, 2}}}, 2, 2, 1,
         Removed, 0, 0},
        {"a wire carrying left does not enter a source", {{O_PLewo, {3, 2}}, {O_Zrodlo, {2, 2}}}, 3, 2, 10, Stays,
         3, 2},
        {"a vertical source never takes current", {{O_PPrawo, {2, 2}}, {O_Zrodlo1, {3, 2}}}, 2, 2, 10, Stays, 2,
         2},
        {"along three wires to the dead end, where it waits",
         {{O_PPrawo, {2, 2}}, {O_PPrawo, {3, 2}}, {O_PPrawo, {4, 2}}}, 2, 2, 40, Stays, 4, 2},
        {"wires carrying up, down and left", {{O_PGora, {2, 3}}, {O_PGora, {2, 2}}}, 2, 3, 20, Stays, 2, 2},
        {"down", {{O_PDol, {2, 2}}, {O_PDol, {2, 3}}}, 2, 2, 20, Stays, 2, 3},
        {"left", {{O_PLewo, {3, 2}}, {O_PLewo, {2, 2}}}, 3, 2, 20, Stays, 2, 2},
        {"a wire never takes a marker back against its direction", {{O_PPrawo, {2, 2}}, {O_PLewo, {3, 2}}}, 2, 2,
         10, Stays, 2, 2},
        {"a bend entered from the left turns down",
         {{O_PPrawo, {2, 2}}, {O_PZ0, {3, 2}}, {O_PDol, {3, 3}}}, 2, 2, 16, Moves, 3, 3},
        {"the same bend entered from below turns left",
         {{O_PGora, {3, 3}}, {O_PZ0, {3, 2}}, {O_PLewo, {2, 2}}}, 3, 3, 16, Moves, 2, 2},
        {"bend right and up", {{O_PLewo, {3, 2}}, {O_PZ2, {2, 2}}, {O_PGora, {2, 1}}}, 3, 2, 16, Moves, 2, 1},
        {"a bend with no arm on that side does not take it", {{O_PLewo, {3, 2}}, {O_PZ1, {2, 2}}, {O_PGora, {2, 1}}},
         3, 2, 8, Stays, 3, 2},
        {"a closed switch passes current", {{O_PPrawo, {1, 2}}, {O_Wylacznik00, {2, 2}}, {O_PPrawo, {3, 2}}}, 1, 2,
         16, Moves, 3, 2},
        {"an open switch holds it at the end of the wire",
         {{O_PPrawo, {1, 2}}, {O_Wylacznik, {2, 2}}, {O_PPrawo, {3, 2}}}, 1, 2, 16, Stays, 1, 2},
        {"a bulb passes current", {{O_PPrawo, {1, 2}}, {O_Zarowka, {2, 2}}, {O_PPrawo, {3, 2}}}, 1, 2, 16, Moves, 3,
         2},
        {"a vertical ammeter between two upward wires passes it up",
         {{O_PGora, {2, 3}}, {O_Amperomierz1, {2, 2}}, {O_PGora, {2, 1}}}, 2, 3, 16, Moves, 2, 1},
        {"a vertical motor passes it down", {{O_PDol, {2, 1}}, {O_Silnik1, {2, 2}}, {O_PDol, {2, 3}}}, 2, 1, 16,
         Moves, 2, 3},
        {"two elements side by side: it waits on the first",
         {{O_PPrawo, {1, 2}}, {O_Zarowka, {2, 2}}, {O_Amperomierz, {3, 2}}, {O_PPrawo, {4, 2}}}, 1, 2, 30, Stays, 2,
         2},
        {"an element does not hand it to a bend", {{O_Zarowka, {2, 2}}, {O_PZ0, {3, 2}}}, 2, 2, 5, Stays, 2, 2},
        {"on no part it is removed", {}, 2, 2, 1, Removed, 0, 0},
    };
    for (const SFlowCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        OpenRunning();
        for (const auto& p : c.parts)
            Put(p.first, p.second.first, p.second.second);
        // Sources placed above made markers of their own; only ours counts.
        Frames(0);
        for (CInstance* m : InstancesOf(O_Prad))
            Compiled_InstanceDestroy(m);
        CInstance* marker = Put(O_Prad, c.startCol, c.startRow);
        // The pointer may not outlive the steps below, as some cases expect the marker to be
        // removed.
        int32_t id = marker->id;
        // Sources keep emitting while running; the marker is followed by id.
        for (int i = 0; i < c.steps; ++i)
            Frames(1);
        CInstance* m = Instance_Find(id);
        if (c.end == Removed)
        {
            EXPECT_EQ(m, nullptr);
        }
        else
        {
            ASSERT_NE(m, nullptr);
            // Exact comparison is sound here, since cell origins and 4-pixel moves are whole
            // numbers that a float holds exactly.
            EXPECT_EQ(m->x, CellX(c.endCol));
            EXPECT_EQ(m->y, CellY(c.endRow));
        }
        // GoogleTest sets the fixture up once for the whole test, so each case renews it by hand.
        // The last SetUp leaves a live fixture for the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

TEST_F(OhmlingCircuit, AMarkerStraddlingAWireAndAJunctionFollowsTheWire)
{
    OpenRunning();
    // The junction would send the marker down (copy 1), but while the marker
    // straddles the wire and the junction the wire's rule moves it right.
    Lay({{O_PPrawo, 1, 2}, {O_PS0, 2, 2}, {O_PPrawo, 3, 2}, {O_PDol, 2, 3}});
    CInstance* m = Put(O_Prad, 1, 2);
    // Seven steps bring the marker 28 pixels along, still partly on the wire; the eighth puts it
    // squarely on the junction.
    for (int i = 0; i < 7; ++i)
    {
        Frames(1);
        EXPECT_EQ(m->y, CellY(2));
    }
    Frames(1);
    EXPECT_EQ(m->x, CellX(2));
    // On the junction the copy it took on arrival (1) decides: down.
    EXPECT_EQ(SlotOf(m, I_opcja0), 1);
    // Only now does the junction rule apply, and the first step down is 4 pixels.
    Frames(1);
    EXPECT_EQ(m->x, CellX(2));
    EXPECT_EQ(m->y, CellY(2) + 4);
}

// ---- junction routing ----

enum EMoveSeen
{
    // The values index the dx and dy tables and the seen counters below, so the order must match:
    // Up is 0 with dy -4, Right is 1 with dx 4.
    Up,
    Right,
    Down,
    Left,
    None
};

// Arms are listed left, up, right, down, which is not the order of EMoveSeen.
struct SJunctionCase
{
    int junction;
    int left, up, right, down;  // -1: nothing on that arm
    // A real number and not a flag, so that a value between 0 and 1 can be tried.
    double copy;
    EMoveSeen move;
};

TEST_F(OhmlingCircuit, JunctionsRouteByTheirArmsAndTheMarkersCopy)
{
    // The letters name the wire's own direction, so R on the left arm leads in while R on the
    // right arm leads out.
    constexpr int U = O_PGora, R = O_PPrawo, D = O_PDol, L = O_PLewo, N = -1, Z = O_PZ0, B = O_Zarowka;
    // In the first two rows current enters from the left and may leave right or down: copy 1 takes
    // it down, copy 0 right. The third row's right wire leads in as well, which leaves down as the
    // one exit. With no exit, a missing arm, or a bend or bulb in place of a wire, the marker
    // stays.
    const SJunctionCase cases[] = {
        {O_PS0, R, N, R, D, 1, Down},  {O_PS0, R, N, R, D, 0, Right}, {O_PS0, R, N, L, D, 0, Down},
        {O_PS0, R, N, R, U, 1, Right}, {O_PS0, L, N, L, D, 0, Left},  {O_PS0, L, N, L, D, 1, Down},
        {O_PS0, L, N, R, U, 0, Left},  {O_PS0, L, N, R, U, 1, Right}, {O_PS0, R, N, L, U, 0, None},
        {O_PS0, R, N, Z, D, 0, None},  {O_PS0, R, N, B, D, 1, None},  {O_PS0, N, N, R, D, 1, None},
        {O_PS1, L, D, N, D, 0, Left},  {O_PS1, L, D, N, D, 1, Down},  {O_PS1, L, D, N, U, 1, Left},
        {O_PS1, L, U, N, U, 1, Up},    {O_PS1, R, D, N, D, 0, Down},  {O_PS1, R, U, N, U, 0, Up},
        {O_PS1, R, U, N, D, 0, Up},    {O_PS1, R, U, N, D, 1, Down},  {O_PS1, R, D, N, U, 0, None},
        {O_PS2, L, U, L, N, 0, Left},  {O_PS2, L, U, L, N, 1, Up},    {O_PS2, L, D, L, N, 1, Left},
        {O_PS2, L, D, R, N, 1, Right}, {O_PS2, R, U, L, N, 0, Up},    {O_PS2, R, U, R, N, 1, Up},
        {O_PS2, R, D, R, N, 1, Right}, {O_PS2, R, D, L, N, 0, None},
        {O_PS3, N, U, R, U, 0, Right}, {O_PS3, N, U, R, U, 1, Up},    {O_PS3, N, U, L, U, 0, Up},
        {O_PS3, N, U, L, D, 1, Down},  {O_PS3, N, D, R, U, 1, Right}, {O_PS3, N, D, R, D, 1, Down},
        {O_PS3, N, D, L, D, 0, Down},  {O_PS3, N, D, L, U, 0, None},
        {O_PS4, R, D, R, U, 1, Right}, {O_PS4, R, D, R, D, 1, Down},  {O_PS4, R, D, L, D, 0, Down},
        {O_PS4, R, D, L, U, 0, None},  {O_PS4, R, U, R, U, 0, Up},    {O_PS4, R, U, R, D, 0, Up},
        {O_PS4, R, U, R, D, 1, Right}, {O_PS4, R, U, L, U, 1, Up},    {O_PS4, R, U, L, D, 1, Down},
        {O_PS4, L, D, R, U, 1, Right}, {O_PS4, L, D, L, U, 1, Left},  {O_PS4, L, D, L, D, 1, Down},
        {O_PS4, L, U, L, U, 1, Up},    {O_PS4, L, U, R, D, 0, None},  {O_PS4, R, N, R, D, 1, None},
        // A copy that is neither 0 nor 1 selects nothing.
        {O_PS0, R, N, R, D, 0.5, None},
    };
    OpenRunning();
    for (const SJunctionCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Object_Name(c.junction) << " arms " << c.left << " " << c.up << " "
                                        << c.right << " " << c.down << " copy " << c.copy);
        const int col = 5, row = 5;
        std::vector<CInstance*> made;
        made.push_back(Put(c.junction, col, row));
        const int arms[4][3] = {{c.left, col - 1, row}, {c.up, col, row - 1}, {c.right, col + 1, row},
                                {c.down, col, row + 1}};
        for (const auto& arm : arms)
            if (arm[0] >= 0)
                made.push_back(Put(arm[0], arm[1], arm[2]));
        CInstance* m = Put(O_Prad, col, row);
        // The marker keeps one copy and one flag for each kind of junction, in the order of the
        // junction objects. For O_PS3 the offset is 3, which reaches its fourth copy.
        SetSlotOf(m, I_opcja0 + (c.junction - O_PS0), c.copy);
        // The copy is read before the marker's own arrival flips anything.
        SetSlotOf(m, I__APS0 + (c.junction - O_PS0), 1);
        Frames(1);
        // One step moves 4 pixels, enough to show the chosen exit; None leaves both offsets at 0.
        const float dx[5] = {0, 4, 0, -4, 0}, dy[5] = {-4, 0, 4, 0, 0};
        EXPECT_EQ(m->x, CellX(col) + dx[c.move]);
        EXPECT_EQ(m->y, CellY(row) + dy[c.move]);
        Compiled_InstanceDestroy(m);
        for (CInstance* p : made)
            Compiled_InstanceDestroy(p);
        // Destroyed instances are only marked at first; a frame clears them before the next case
        // uses the same cells.
        Frames(1);
    }
}

TEST_F(OhmlingCircuit, FourWayJunctionWithOneWayInSendsMarkersAtRandomWhateverTheCopy)
{
    OpenRunning();
    // The wire above leads in and the other three lead out, so up is never a valid way.
    Lay({{O_PS4, 5, 5}, {O_PLewo, 4, 5}, {O_PDol, 5, 4}, {O_PPrawo, 6, 5}, {O_PDol, 5, 6}});
    int seen[4] = {};
    for (int i = 0; i < 90; ++i)
    {
        CInstance* m = Put(O_Prad, 5, 5);
        // The copies alternate between 0 and 1, so a choice that depended on them would favour
        // some exits.
        SetSlotOf(m, I_opcja4, i % 2);
        Frames(1);
        // A marker that did not move at all falls through to the Up counter, and the check for 0
        // there catches it too.
        if (m->x < CellX(5))
            ++seen[Left];
        else if (m->x > CellX(5))
            ++seen[Right];
        else if (m->y > CellY(5))
            ++seen[Down];
        else
            ++seen[Up];
        double draw = SlotOf(m, I_a);
        EXPECT_TRUE(draw == 1 || draw == 2 || draw == 3) << draw;
        Compiled_InstanceDestroy(m);
    }
    EXPECT_EQ(seen[Up], 0);
    // With even odds each exit would get about 30 of the 90 markers, so a bound of 5 leaves wide
    // room for chance.
    EXPECT_GT(seen[Left], 5);
    EXPECT_GT(seen[Right], 5);
    EXPECT_GT(seen[Down], 5);
}

// ---- toggles: junctions alternate, resistors pass every other marker ----

TEST_F(OhmlingCircuit, SuccessiveMarkersAlternateAtAJunctionAndAResistorStopsEveryOther)
{
    OpenRunning();
    // Junction: in from the left, out to the right and down.
    Lay({{O_PPrawo, 1, 2}, {O_PS0, 2, 2}, {O_PPrawo, 3, 2}, {O_PDol, 2, 3}});
    // Resistor further down the page.
    Lay({{O_PPrawo, 1, 8}, {O_Rezystor, 2, 8}, {O_PPrawo, 3, 8}});
    CInstance* junction = InstancesOf(O_PS0).at(0);
    CInstance* resistor = InstancesOf(O_Rezystor).at(0);
    std::vector<std::string> junctionWays, resistorWays;
    for (int i = 0; i < 4; ++i)
    {
        CInstance* a = Put(O_Prad, 1, 2);
        CInstance* b = Put(O_Prad, 1, 8);
        // The ids are taken before the steps, because the resistor may remove its marker.
        int32_t aid = a->id, bid = b->id;
        // Two cells take 16 steps; the four to spare are spent waiting at the dead ends.
        Frames(20);
        CInstance* ea = Instance_Find(aid);
        ASSERT_NE(ea, nullptr);
        junctionWays.push_back(ea->x == CellX(3) && ea->y == CellY(2) ? "right"
                               : ea->x == CellX(2) && ea->y == CellY(3) ? "down"
                                                                        : "elsewhere");
        // Null is a proper outcome here and means that the resistor stopped the marker, while the
        // junction's marker must survive.
        CInstance* eb = Instance_Find(bid);
        resistorWays.push_back(eb == nullptr ? "removed" : eb->x == CellX(3) ? "passed" : "elsewhere");
        // The waiting markers lie off the junction and the resistor, so they
        // do not touch the toggles again.
    }
    // The first arrival flips the junction's toggle from 0 to 1, and copy 1 means down for these
    // arms; the second flips it back to 0, which means right.
    EXPECT_EQ(junctionWays, (std::vector<std::string>{"down", "right", "down", "right"}));
    EXPECT_EQ(resistorWays, (std::vector<std::string>{"removed", "passed", "removed", "passed"}));
    // Four arrivals flip each toggle an even number of times, which brings it back to 0.
    EXPECT_EQ(SlotOf(junction, I_option), 0);
    EXPECT_EQ(SlotOf(resistor, I_option), 0);
}

// ---- sources and bulbs ----

TEST_F(OhmlingCircuit, SourcesEmitOneMarkerPerStepOnlyWhileRunning)
{
    // OpenRunning would raise the run flag, but the first half of the test needs the circuit
    // stopped.
    StartEditor({1}, "Obwod");
    SetGlobalText(G_plik1, "Obwod.ohl");
    Frames(1);
    // Placed while stopped: the create's marker is cleared by the controller.
    Put(O_Zrodlo, 2, 2);
    Put(O_Zrodlo1, 6, 6);
    EXPECT_EQ(InstancesOf(O_Prad).size(), 2u);
    Frames(1);
    EXPECT_TRUE(InstancesOf(O_Prad).empty());
    SetGlobal(kRun, 1);
    // Two sources with one marker a step for ten steps make the 20 expected below.
    Frames(10);
    // Markers on a source with no wire wait there; none is removed.
    EXPECT_EQ(InstancesOf(O_Prad).size(), 20u);
    EXPECT_EQ(g_Ini["obj1_1"]["nazwa"], "");
    EXPECT_EQ(g_Ini["obj2_2"]["nazwa"], "o_Zrodlo");
    EXPECT_EQ(g_Ini["obj6_6"]["nazwa"], "o_Zrodlo1");
}

// The two flags say whether each source makes one more marker in the single step measured.
struct SHoldBackCase
{
    const char* what;
    int sources;              // on the board, A and B among them
    int ownA, ownB, nobodys;  // markers alive: A's, B's, and none's
    bool aEmits, bEmits;
};

// A source stops at kMarkersPerSource markers of its own. Once the board holds kMarkerLimit, it
// also stops if it owns the limit divided by the number of sources or more, so a source with few
// markers still emits on a full board.
TEST_F(OhmlingCircuit, ASourceHoldsBackAtItsOwnCapAndOverTheLimitAtItsShare)
{
    // With five sources a share of the limit is 2,000, below the cap.
    const int share = kMarkerLimit / 5;
    // The third count fills the board to an exact total. In the fourth case 2,000 + 3 + 7,997
    // gives 10,000 and A stops; in the sixth 2,000 + 3 + 7,996 gives 9,999 and A still emits.
    const SHoldBackCase cases[] = {
        {"few markers", 2, 3, 3, 0, true, true},
        {"A at its cap", 2, kMarkersPerSource, 3, 0, false, true},
        {"A one short of its cap", 2, kMarkersPerSource - 1, 3, 0, true, true},
        {"at the limit, A at its share", 5, share, 3, kMarkerLimit - share - 3, false, true},
        {"at the limit, A one short of its share", 5, share - 1, 3, kMarkerLimit - share - 2, true, true},
        {"one short of the limit, A at its share", 5, share, 3, kMarkerLimit - share - 4, true, true},
        {"over the limit, both below their share", 2, 3, 3, kMarkerLimit, true, true},
    };
    OpenRunning();
    for (const SHoldBackCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Sources with no wire: their markers wait on them.
        std::vector<CInstance*> sources;
        for (int i = 0; i < c.sources; ++i)
            sources.push_back(Put(O_Zrodlo, 1, 2 + 2 * i));
        CInstance* a = sources[0];
        CInstance* b = sources[1];
        // Stopped for a step, the circuit has no marker left.
        SetGlobal(kRun, 0);
        Frames(1);
        ASSERT_TRUE(InstancesOf(O_Prad).empty());
        SetGlobal(kRun, 1);
        // Ownership is the source's id in the marker's zrodlo slot; 0 stands for no source.
        auto pile = [&](CInstance* source, int n, int row) {
            for (int i = 0; i < n; ++i)
                SetSlotOf(Put(O_Prad, 1, row), I_zrodlo, source ? source->id : 0);
        };
        pile(a, c.ownA, 2);
        pile(b, c.ownB, 4);
        // Row 14 is clear of the sources, the last of which can lie on row 10.
        pile(nullptr, c.nobodys, 14);
        // A destroyed marker can still be listed until it is cleared, so marked ones are left out.
        auto owned = [&](CInstance* source) {
            int n = 0;
            for (CInstance* m : InstancesOf(O_Prad))
                n += !m->marked && SlotOf(m, I_zrodlo) == source->id;
            return n;
        };
        // The difference over one step is what counts, so the piles themselves do not matter.
        const int beforeA = owned(a), beforeB = owned(b);
        Frames(1);
        EXPECT_EQ(owned(a) - beforeA, c.aEmits ? 1 : 0);
        EXPECT_EQ(owned(b) - beforeB, c.bEmits ? 1 : 0);
        for (CInstance* source : sources)
            Compiled_InstanceDestroy(source);
    }
}

// A dead end beside a closed loop, the dead end's source first in the
// instance order: its markers pile up until its cap, and the loop's bulb and
// ammeter go on showing current all the while.
TEST_F(OhmlingCircuit, AClosedCircuitKeepsItsCurrentWhateverADeadEndElsewhereDoes)
{
    OpenRunning();
    // The dead end is laid first so that its source comes first in the instance order.
    Lay({{O_Zrodlo, 3, 12}, {O_PPrawo, 4, 12}, {O_Zarowka, 5, 12}, {O_PPrawo, 6, 12}});
    // The loop leaves its source to the right, passes the bulb and the ammeter, turns down at
    // column 12, returns left along row 4 and climbs column 4. The wire at 5, 2 then leads into
    // the source's side, where markers are removed, so this circuit never piles up.
    Lay({{O_PZ3, 4, 2},   {O_PPrawo, 5, 2},  {O_Zrodlo, 6, 2},       {O_PPrawo, 7, 2},  {O_Zarowka, 8, 2},
         {O_PPrawo, 9, 2}, {O_Amperomierz, 10, 2}, {O_PPrawo, 11, 2}, {O_PZ0, 12, 2}, {O_PDol, 12, 3},
         {O_PZ1, 12, 4}, {O_PZ2, 4, 4},     {O_PGora, 4, 3}});
    for (int col = 5; col <= 11; ++col)
        Put(O_PLewo, col, 4);
    CInstance* bulb = nullptr;
    // There are two bulbs on the board; the row tells the loop's from the one in the dead end.
    for (CInstance* b : InstancesOf(O_Zarowka))
        if (b->y == CellY(2))
            bulb = b;
    ASSERT_NE(bulb, nullptr);
    CInstance* ammeter = InstancesOf(O_Amperomierz).at(0);
    auto piled = [&] {
        int n = 0;
        for (CInstance* m : InstancesOf(O_Prad))
            n += m->x == CellX(6) && m->y == CellY(12);
        return n;
    };
    // Until a pile has come to the dead end and stopped growing (whatever
    // stops it).
    int last = -1, still = 0;
    // The pile counts as settled after 20 steps without change. The number of steps is bounded, so
    // a pile that kept growing would fail the checks below instead of hanging the test.
    for (int step = 0; step < 3 * kMarkerLimit && still < 20; ++step)
    {
        Frames(1);
        const int now = piled();
        // An empty dead end is not counted as still, or the loop could end before the first marker
        // arrived.
        still = now == last && now > 0 ? still + 1 : 0;
        last = now;
    }
    EXPECT_GT(last, 0);
    EXPECT_LE(last, kMarkersPerSource);
    int dark = 0;
    // The bulb is checked at every step, because a single gap in the loop's current would show as
    // one dark step.
    for (int step = 0; step < 400; ++step)
    {
        Frames(1);
        dark += Builtin(bulb, "image_index") != 1;
    }
    EXPECT_EQ(dark, 0) << "steps the closed loop's bulb was dark";
    EXPECT_GE(SlotOf(ammeter, I_natezenie), 1);
}

struct SBulbCase
{
    int bulb;
    float dx, dy;  // the marker's offset from the bulb's position
    bool lit;
};

// A marker reaches 32 pixels right and down from its own position, and the bulb's position must
// lie within that. From -28 it still covers the point, from -32 it ends right at it, and from 4 it
// starts past it.
TEST_F(OhmlingCircuit, ABulbIsLitWhileAMarkerCoversItsCorner)
{
    const SBulbCase cases[] = {
        {O_Zarowka, 0, 0, true},     {O_Zarowka, 4, 0, false},    {O_Zarowka, -28, 0, true},
        {O_Zarowka, -32, 0, false},  {O_Zarowka, 0, -28, true},   {O_Zarowka, 0, 4, false},
        {O_Zarowka1, 0, 0, true},    {O_Zarowka1, -4, -4, true},  {O_Zarowka1, 0, 32, false},
    };
    OpenRunning();
    for (const SBulbCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Object_Name(c.bulb) << " marker at " << c.dx << ", " << c.dy);
        CInstance* bulb = Put(c.bulb, 5, 5);
        CInstance* m = Put(O_Prad, 5, 5, c.dx, c.dy);
        // Only the bulb's own step event runs; a whole frame could move or remove the marker
        // before it was seen.
        Run(bulb, std::string("tql_Object_") + Object_Name(c.bulb) + "_Step_0");
        // Horizontal bulbs use image 0 for dark and 1 for lit, vertical ones 2 and 3.
        double unlit = c.bulb == O_Zarowka ? 0 : 2;
        EXPECT_EQ(Builtin(bulb, "image_index"), c.lit ? unlit + 1 : unlit);
        Compiled_InstanceDestroy(m);
        Run(bulb, std::string("tql_Object_") + Object_Name(c.bulb) + "_Step_0");
        EXPECT_EQ(Builtin(bulb, "image_index"), unlit);
        Compiled_InstanceDestroy(bulb);
        Frames(1);
    }
}

TEST_F(OhmlingCircuit, ASourceLightsTheBulbDownTheWireUntilTheCircuitStops)
{
    StartEditor({1}, "Obwod");
    SetGlobalText(G_plik1, "Obwod.ohl");
    Frames(1);
    Lay({{O_Zrodlo, 1, 2}, {O_PPrawo, 2, 2}, {O_Wylacznik, 3, 2}, {O_PPrawo, 4, 2}, {O_Zarowka, 5, 2},
         {O_PPrawo, 6, 2}});
    CInstance* bulb = InstancesOf(O_Zarowka).at(0);
    CInstance* sw = InstancesOf(O_Wylacznik).at(0);
    SetGlobal(kRun, 1);
    // Forty steps would carry a marker well past the bulb, four cells from the source, if the
    // switch let it through.
    Frames(40);
    EXPECT_EQ(Builtin(bulb, "image_index"), 0) << "the open switch holds the current";
    // Any tool closes a horizontal switch while running.
    SetGlobal(G_akcja, 0);
    Run(sw, "tql_Object_o_Wylacznik_Mouse_4");
    // A press changes the object of the same instance, so the pointer stays good. The saved name
    // remains that of the open switch, so a closed one is never written to the project.
    EXPECT_EQ(sw->object_index, O_Wylacznik00);
    EXPECT_EQ(g_Ini["obj3_2"]["nazwa"], "o_Wylacznik");
    int litAt = -1;
    for (int i = 1; i <= 40 && litAt < 0; ++i)
    {
        Frames(1);
        if (Builtin(bulb, "image_index") == 1)
            litAt = i;
    }
    EXPECT_GT(litAt, 0) << "the bulb never lit";
    // The bulb must stay lit and not just flash, as further markers follow the first.
    Frames(5);
    EXPECT_EQ(Builtin(bulb, "image_index"), 1);
    // Stop: markers go, the switch opens, the bulb goes dark.
    SetGlobal(kRun, 0);
    Frames(2);
    EXPECT_TRUE(InstancesOf(O_Prad).empty());
    EXPECT_EQ(sw->object_index, O_Wylacznik);
    EXPECT_EQ(Builtin(bulb, "image_index"), 0);
    EXPECT_EQ(g_Ini["obj3_2"]["nazwa"], "o_Wylacznik");
}

// ---- switches ----

struct SSwitchCase
{
    int from;
    double akcja, run;
    int to;  // -1: deleted
};

// While running, any of the tools tried closes the horizontal switch, whereas the vertical one
// toggles with 1 and 3 and ignores 0 and 2. While stopped, tool 3 deletes all four forms and tool
// 1 turns the open ones only.
TEST_F(OhmlingCircuit, SwitchPressesFollowTheirTransitionTable)
{
    const SSwitchCase cases[] = {
        {O_Wylacznik, 0, 1, O_Wylacznik00},    {O_Wylacznik, 2, 1, O_Wylacznik00},
        {O_Wylacznik, 1, 1, O_Wylacznik00},    {O_Wylacznik, 1, 0, O_Wylacznik1},
        {O_Wylacznik, 0, 0, O_Wylacznik},      {O_Wylacznik, 3, 0, -1},
        {O_Wylacznik00, 2, 1, O_Wylacznik},    {O_Wylacznik00, 1, 0, O_Wylacznik00},
        {O_Wylacznik00, 3, 0, -1},             {O_Wylacznik1, 0, 1, O_Wylacznik1},
        {O_Wylacznik1, 2, 1, O_Wylacznik1},    {O_Wylacznik1, 1, 1, O_Wylacznik11},
        {O_Wylacznik1, 3, 1, O_Wylacznik11},   {O_Wylacznik1, 1, 0, O_Wylacznik},
        {O_Wylacznik1, 3, 0, -1},              {O_Wylacznik11, 2, 1, O_Wylacznik11},
        {O_Wylacznik11, 1, 1, O_Wylacznik1},   {O_Wylacznik11, 3, 1, O_Wylacznik1},
        {O_Wylacznik11, 1, 0, O_Wylacznik11},  {O_Wylacznik11, 3, 0, -1},
    };
    // Both tables are indexed by the distance from O_Wylacznik, so the four switch objects must
    // keep consecutive indices. A closed form maps to the name of its open one.
    const char* openName[] = {"o_Wylacznik", "o_Wylacznik", "o_Wylacznik1", "o_Wylacznik1"};
    const double frame[] = {0, 1, 2, 3};
    OpenRunning();
    for (const SSwitchCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Object_Name(c.from) << " tool " << c.akcja << " run " << c.run);
        // Put writes the section again, so what is checked below comes from this case alone.
        g_Ini.clear();
        CInstance* sw = Put(c.from, 4, 4);
        SetGlobal(G_akcja, c.akcja);
        SetGlobal(kRun, c.run);
        Run(sw, std::string("tql_Object_") + Object_Name(c.from) + "_Mouse_4");
        if (c.to < 0)
        {
            // Deletion only marks the instance until a frame clears it, so it can still be read
            // here.
            EXPECT_TRUE(sw->marked);
            // The section is counted, not indexed, since indexing would itself add an empty one.
            EXPECT_EQ(g_Ini.count("obj4_4"), 0u);
        }
        else
        {
            EXPECT_FALSE(sw->marked);
            EXPECT_EQ(sw->object_index, c.to);
            EXPECT_EQ(Builtin(sw, "image_index"), frame[c.to - O_Wylacznik]);
            EXPECT_EQ(g_Ini["obj4_4"]["nazwa"], openName[c.to - O_Wylacznik]);
            Compiled_InstanceDestroy(sw);
        }
        SetGlobal(kRun, 1);
        Frames(1);
    }
}

TEST_F(OhmlingCircuit, StoppingOpensEveryClosedSwitchWithinOneStep)
{
    OpenRunning();
    CInstance* h = Put(O_Wylacznik00, 2, 2);
    CInstance* v = Put(O_Wylacznik11, 4, 4);
    // Two steps with the circuit running show that nothing but the stop opens the switches.
    Frames(2);
    EXPECT_EQ(h->object_index, O_Wylacznik00);
    EXPECT_EQ(v->object_index, O_Wylacznik11);
    SetGlobal(kRun, 0);
    Frames(1);
    EXPECT_EQ(h->object_index, O_Wylacznik);
    EXPECT_EQ(v->object_index, O_Wylacznik1);
    EXPECT_EQ(g_Ini["obj2_2"]["nazwa"], "o_Wylacznik");
    EXPECT_EQ(g_Ini["obj4_4"]["nazwa"], "o_Wylacznik1");
}

// ---- meters ----

struct SMeterCase
{
    int meter;
    int markers;
    double reading;
    const char* message;
};

// The horizontal voltmeter shows 0.5 for one marker or three, the vertical one 10 divided by the
// count, and the ammeters the count itself. Messages give whole numbers without decimals and
// others with two: 10 / 3 appears as 3.33.
TEST_F(OhmlingCircuit, MetersCountTheMarkersOnThemAndReportTheirReading)
{
    const SMeterCase cases[] = {
        {O_Woltomierz, 1, 0.5, "Napięcie w tym miejscu jest równe: 0.50 Woltów"},
        {O_Woltomierz, 3, 0.5, "Napięcie w tym miejscu jest równe: 0.50 Woltów"},
        {O_Woltomierz1, 1, 10, "Napięcie w tym miejscu jest równe: 10 Woltów"},
        {O_Woltomierz1, 2, 5, "Napięcie w tym miejscu jest równe: 5 Woltów"},
        {O_Woltomierz1, 3, 10.0 / 3, "Napięcie w tym miejscu jest równe: 3.33 Woltów"},
        {O_Amperomierz, 3, 3, "Natężenie w tym miejscu jest równe: 3 Amperów"},
        {O_Amperomierz1, 2, 2, "Natężenie w tym miejscu jest równe: 2 Amperów"},
    };
    OpenRunning();
    for (const SMeterCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << Object_Name(c.meter) << " with " << c.markers);
        bool volt = c.meter == O_Woltomierz || c.meter == O_Woltomierz1;
        int reading = volt ? I_napiecie : I_natezenie;
        const std::string name = std::string("tql_Object_") + Object_Name(c.meter);
        CInstance* meter = Put(c.meter, 5, 5);
        EXPECT_EQ(Fn("ds_queue_size", {SlotOf(meter, I__amperid)}), 0);
        // With no marker a step counts nothing and keeps the value.
        Frames(1);
        EXPECT_EQ(SlotOf(meter, I_ladunek), 0);
        EXPECT_EQ(SlotOf(meter, reading), 0);
        std::vector<CInstance*> markers;
        for (int i = 0; i < c.markers; ++i)
            markers.push_back(Put(O_Prad, 5, 5));
        // More than one step is needed to show that a marker staying on the meter is not queued
        // again.
        Frames(3);
        EXPECT_EQ(Fn("ds_queue_size", {SlotOf(meter, I__amperid)}), c.markers) << "each marker queued once";
        EXPECT_EQ(SlotOf(meter, I_ladunek), c.markers);
        EXPECT_NEAR(SlotOf(meter, reading), c.reading, 1e-9);

        // Hovering copies the reading into the status line each step.
        Run(meter, name + "_Mouse_10");
        // The event only starts the hovering; the number reaches the status line in the step that
        // follows.
        Frames(1);
        EXPECT_NEAR(GlobalReal(volt ? kVolt : kAmper), c.reading, 1e-9);
        Run(meter, name + "_Mouse_11");
        EXPECT_EQ(GlobalText(volt ? kVolt : kAmper), "");

        // A press while running shows the reading, whatever the tool, and
        // neither rotates nor deletes the meter.
        for (double tool : {1.0, 3.0})
        {
            g_Calls.clear();
            SetGlobal(G_akcja, tool);
            Run(meter, name + "_Mouse_4");
            std::vector<SCall> shown = Calls("show_message");
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].args.at(0), c.message);
            EXPECT_EQ(meter->object_index, c.meter);
            EXPECT_FALSE(meter->marked);
        }

        // Stopped: the markers go; the horizontal ammeter falls to 0, the
        // others keep their last reading; a press shows nothing.
        SetGlobal(kRun, 0);
        Frames(2);
        EXPECT_EQ(SlotOf(meter, I_ladunek), 0);
        EXPECT_EQ(Fn("ds_queue_size", {SlotOf(meter, I__amperid)}), 0);
        EXPECT_NEAR(SlotOf(meter, reading), c.meter == O_Amperomierz ? 0 : c.reading, 1e-9);
        g_Calls.clear();
        // Tool 0 keeps this press from turning or deleting the meter, so only the message is
        // tested.
        SetGlobal(G_akcja, 0);
        Run(meter, name + "_Mouse_4");
        EXPECT_TRUE(Calls("show_message").empty());
        Compiled_InstanceDestroy(meter);
        SetGlobal(kRun, 1);
        Frames(1);
    }
}

TEST_F(OhmlingCircuit, DeletingTheHoveredMeterClearsItsReadingFromTheStatusLine)
{
    OpenRunning();
    for (int object : {O_Woltomierz, O_Woltomierz1, O_Amperomierz, O_Amperomierz1})
    {
        SCOPED_TRACE(Object_Name(object));
        const int status = object == O_Woltomierz || object == O_Woltomierz1 ? kVolt : kAmper;
        const std::string name = std::string("tql_Object_") + Object_Name(object);
        SetGlobal(kRun, 1);
        CInstance* meter = Put(object, 5, 5);
        // Both meters are of one kind and share a status line, so deleting the wrong one could
        // wipe the other's reading.
        CInstance* idle = Put(object, 7, 5);  // never hovered
        Put(O_Prad, 5, 5);
        Frames(2);
        Run(meter, name + "_Mouse_10");
        // Deleting needs a stopped circuit, and the reading has to survive the stop for the rest
        // to mean anything.
        SetGlobal(kRun, 0);
        Frames(2);
        ASSERT_TRUE(SValue_IsReal(Global(status))) << "the status line shows the reading";

        // Deleting a meter the pointer is not on leaves the reading shown.
        SetGlobal(G_akcja, 3);
        Run(idle, name + "_Mouse_4");
        ASSERT_TRUE(idle->marked);
        EXPECT_TRUE(SValue_IsReal(Global(status)));

        Run(meter, name + "_Mouse_4");
        ASSERT_TRUE(meter->marked);
        EXPECT_TRUE(SValue_IsString(Global(status)) && GlobalText(status).empty());
        // Two more steps show that the deleted meter does not write its reading back.
        Frames(2);
        EXPECT_TRUE(SValue_IsString(Global(status)) && GlobalText(status).empty());
        SetGlobal(G_akcja, 0);
    }
}

TEST_F(OhmlingCircuit, RotatingAMeterGivesItANewEmptyQueueAndResetsItsReading)
{
    OpenRunning();
    CInstance* meter = Put(O_Woltomierz1, 5, 5);
    Put(O_Prad, 5, 5);
    Put(O_Prad, 5, 5);
    Frames(3);
    EXPECT_EQ(SlotOf(meter, I_napiecie), 5);
    double oldQueue = SlotOf(meter, I__amperid);
    // A press on a running meter shows its message instead of turning it, so the circuit stops
    // first.
    SetGlobal(kRun, 0);
    Frames(1);
    SetGlobal(G_akcja, 1);
    Run(meter, "tql_Object_o_Woltomierz1_Mouse_4");
    EXPECT_EQ(meter->object_index, O_Woltomierz);
    // The queue belongs to the meter's current form; keeping the old handle could carry its ids
    // over to the new one.
    EXPECT_NE(SlotOf(meter, I__amperid), oldQueue);
    EXPECT_EQ(Fn("ds_queue_size", {SlotOf(meter, I__amperid)}), 0);
    EXPECT_EQ(SlotOf(meter, I_napiecie), 0);
    EXPECT_EQ(SlotOf(meter, I_praca), 10);
    EXPECT_EQ(SlotOf(meter, I_ladunek), 0);
    EXPECT_EQ(g_Ini["obj5_5"]["nazwa"], "o_Woltomierz");
}

// A dropped id uses up one of the step's visits. From gone, second, third the step drops the
// first, counts the second and puts it at the back, then ends before the third. That gives a count
// of 1 and the order third, second.
TEST_F(OhmlingCircuit, AStepStopsBeforeTheIdsThatDroppedOnesLeaveUnvisited)
{
    OpenRunning();
    CInstance* meter = Put(O_Amperomierz1, 5, 5);
    CInstance* gone = Put(O_Prad, 9, 9);
    CInstance* second = Put(O_Prad, 5, 5);
    CInstance* third = Put(O_Prad, 5, 5);
    // Fill the queue by hand so the order is known, and keep the markers
    // from reporting themselves.
    double queue = SlotOf(meter, I__amperid);
    for (CInstance* m : {gone, second, third})
    {
        Fn("ds_queue_enqueue", {queue, static_cast<double>(m->id)});
        // With the flag already up the marker does not queue itself, which would add its id a
        // second time.
        SetSlotOf(m, I__actionA1, 1);
    }
    int32_t secondId = second->id, thirdId = third->id;
    // The marker goes but its id stays at the front of the queue, where the next step finds it.
    Compiled_InstanceDestroy(gone);
    Frames(1);
    EXPECT_EQ(SlotOf(meter, I_ladunek), 1);
    // The size is checked first because the two reads below empty the queue.
    ASSERT_EQ(Fn("ds_queue_size", {queue}), 2);
    EXPECT_EQ(Fn("ds_queue_dequeue", {queue}), thirdId);
    EXPECT_EQ(Fn("ds_queue_dequeue", {queue}), secondId);
}

TEST_F(OhmlingCircuit, AMarkerCrossingAnAmmeterEntersItsQueueOnce)
{
    OpenRunning();
    Lay({{O_PPrawo, 1, 2}, {O_Amperomierz, 2, 2}, {O_PPrawo, 3, 2}, {O_PPrawo, 4, 2}});
    CInstance* meter = InstancesOf(O_Amperomierz).at(0);
    CInstance* m = Put(O_Prad, 1, 2);
    double queue = SlotOf(meter, I__amperid);
    int touching = 0;
    for (int i = 0; i < 24; ++i)
    {
        Frames(1);
        EXPECT_LE(Fn("ds_queue_size", {queue}), 1);
        if (SlotOf(m, I__idampA) != kNoone)
            ++touching;
    }
    // The marker starts one cell before the meter and overlaps it at offsets from -28 to 28 in
    // steps of 4, which makes 15 steps. The remaining ones carry it to 24 * 4 = 96 pixels, three
    // cells on.
    EXPECT_EQ(touching, 15);
    EXPECT_EQ(m->x, CellX(4));
    // Off every meter: the flag is down and the id has been dropped.
    EXPECT_EQ(SlotOf(m, I__actionA), 0);
    EXPECT_EQ(Fn("ds_queue_size", {queue}), 0);
}

TEST_F(OhmlingCircuit, MarkersWaitingAtADeadEndAllMoveOnOnceTheSwitchCloses)
{
    OpenRunning();
    // The vertical switch above lies off the path; the open horizontal one at column 3 holds the
    // markers back.
    Lay({{O_Zrodlo, 1, 2}, {O_PPrawo, 2, 2}, {O_Wylacznik1, 3, 1}, {O_Wylacznik, 3, 2}, {O_PPrawo, 4, 2},
         {O_PPrawo, 5, 2}});
    Frames(30);
    // Every marker made so far waits in front of the open switch.
    std::vector<int32_t> waiting;
    for (CInstance* m : InstancesOf(O_Prad))
    {
        // Nothing may have passed the wire in front of the switch, at column 2.
        EXPECT_LE(m->x, CellX(2));
        waiting.push_back(m->id);
    }
    EXPECT_GE(waiting.size(), 30u);
    Run(InstancesOf(O_Wylacznik).at(0), "tql_Object_o_Wylacznik_Mouse_4");
    // Even a marker still on the source has four cells to go, or 32 steps, so 40 bring all of them
    // to the last wire.
    Frames(40);
    for (int32_t id : waiting)
    {
        CInstance* m = Instance_Find(id);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->x, CellX(5));
    }
}
}  // namespace
