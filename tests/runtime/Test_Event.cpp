// Event dispatch: inheritance, the current-event values, the recursion limit,
// pending room requests, the per-event object lists and what a pass sees of
// instances created, destroyed or changed while it runs.
#include "Test_InstanceWorld.h"
#include "core/State/State.h"

using namespace testworld;

namespace
{
// Checks event dispatch on a small world that each test builds for itself: MakeObject gives
// objects, On attaches lambdas as their events and Instance_Create places instances. Events are
// then fired on one instance with PerformInstanceEvent, over all instances with PerformEventAll,
// or through the object lists with StepPass, which the tests call only after ObjectLists_Build.
// The lambdas append to local vectors, and comparing those vectors exactly also pins the order of
// calls. Several tests then look at state the engine keeps between calls, such as the recursion
// depth, the relative flag, the last error and the deferred object changes.
class EventTest : public World
{
};

// The one handler that ran, at its level, with event_object naming the
// object it was found on; none when no level defines the event.
void ExpectRanAt(const std::vector<std::pair<int, int32_t>>& ran, int expectedLevel, const int32_t* levels)
{
    // Level -1 has no entry in levels, so this case must return before the array is indexed.
    if (expectedLevel < 0)
    {
        EXPECT_TRUE(ran.empty());
        return;
    }
    // ASSERT, because ran[0] is read next. A failure returns from this helper only; the calling
    // test carries on.
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].first, expectedLevel);
    EXPECT_EQ(ran[0].second, levels[expectedLevel]);
}

// Which level of a three-object chain defines the Step event, and which
// object's table it runs from when an instance of the child steps.
struct SInheritCase
{
    // Becomes the end of the test's name, so it must be unique within the suite and free of
    // spaces.
    const char* name;
    bool onChild, onParent, onGrandparent;
    int expectedLevel;  // 0 child, 1 parent, 2 grandparent, -1 none
};

// World supplies the fixture and WithParamInterface only adds GetParam, so every case gets its own
// fresh world.
class EventInheritTest : public World, public ::testing::WithParamInterface<SInheritCase>
{
};

TEST_P(EventInheritTest, ChildRunsNearestDefinition)
{
    const SInheritCase& c = GetParam();
    // Made from the top down, because each MakeObject call needs the index of a parent that
    // already exists.
    int32_t grand = MakeObject();
    int32_t parent = MakeObject(grand);
    int32_t child = MakeObject(parent);
    // Same order as the handler numbers below, so levels[n] is the object that handler(n) was
    // attached to.
    const int32_t levels[3] = {child, parent, grand};
    std::vector<std::pair<int, int32_t>> ran;  // level that ran, event_object during it
    // The inner lambda copies level, since the parameter is gone by the time the event fires, but
    // refers to ran so that all handlers fill the same vector.
    auto handler = [&](int level) {
        return [&ran, level](CInstance*, CInstance*) { ran.emplace_back(level, Event_CurrentObject()); };
    };
    if (c.onChild)
        On(child, ev_step, 0, handler(0));
    if (c.onParent)
        On(parent, ev_step, 0, handler(1));
    if (c.onGrandparent)
        On(grand, ev_step, 0, handler(2));

    CInstance* inst = Instance_Create(0, 0, child);
    PerformInstanceEvent(inst, inst, ev_step, 0);
    // For "grandparent" only handler(2) is attached, so ran is {{2, grand}}: event_object is the
    // object that defines the event, not the child whose instance stepped.
    ExpectRanAt(ran, c.expectedLevel, levels);
    EXPECT_EQ(Event_CurrentObject(), -1);  // restored afterwards
}

INSTANTIATE_TEST_SUITE_P(Cases, EventInheritTest,
                         ::testing::Values(SInheritCase{"own", true, true, true, 0},
                                           SInheritCase{"parent", false, true, true, 1},
                                           SInheritCase{"grandparent", false, false, true, 2},
                                           SInheritCase{"none", false, false, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// A child of A, which has a Step event, as is B; each change comes between
// two Step events of the child's instance, and the second finds what the
// change left (an object keeps the last answer it found).
struct SLookupChangeCase
{
    // Also selects the change made in the test body; a name that matches no branch there changes
    // nothing, which is how "nothing" works.
    const char* name;
    // 0 the child, 1 A, 2 B, -1 none: where the second Step event runs from.
    int expectedLevel;
};

class EventLookupChangeTest : public World, public ::testing::WithParamInterface<SLookupChangeCase>
{
};

TEST_P(EventLookupChangeTest, SecondLookupFindsWhatTheChangeLeft)
{
    const SLookupChangeCase& c = GetParam();
    // A std::string, so that the comparisons below compare text and not pointers.
    const std::string name = c.name;
    int32_t a = MakeObject();
    int32_t b = MakeObject();
    int32_t child = MakeObject(a);
    std::vector<std::pair<int, int32_t>> ran;  // level that ran, event_object during it
    auto handler = [&ran](int level) {
        return [&ran, level](CInstance*, CInstance*) { ran.emplace_back(level, Event_CurrentObject()); };
    };
    const int32_t levels[3] = {child, a, b};
    On(a, ev_step, 0, handler(1));
    On(b, ev_step, 0, handler(2));
    // Level 9 lies outside the 0 to 2 range of levels, so this End Step handler cannot be taken
    // for one of the Step handlers.
    On(a, ev_step, ev_step_end, handler(9));
    CInstance* inst = Instance_Create(0, 0, child);
    // The first dispatch makes the child look up and keep an answer. Without it the change below
    // would have no stale answer to expose.
    PerformInstanceEvent(inst, inst, ev_step, 0);
    ASSERT_EQ(ran.size(), 1u);
    ASSERT_EQ(ran[0].first, 1);
    ran.clear();

    if (name == "own_event_made")
        On(child, ev_step, 0, handler(0));
    else if (name == "parent_changed")
        Object_SetParent(child, b);
    else if (name == "parent_dropped")
        Object_SetParent(child, -1);
    else if (name == "parents_event_cleared")
        Object_Get(a)->GetEvent(ev_step, 0)->Clear();
    else if (name == "parent_deleted")
        Object_Delete(a);
    else if (name == "another_event_asked")
    {
        // Asking for End Step replaces the kept answer with handler 9. The Step event after it
        // must still find handler 1, so a kept answer may only serve the event it was found for.
        PerformInstanceEvent(inst, inst, ev_step, ev_step_end);
        ASSERT_EQ(ran.size(), 1u);
        EXPECT_EQ(ran[0].first, 9);
        ran.clear();
    }

    // In "parent_deleted" the child is never given another parent, so this lookup also has to end
    // cleanly when the parent's object is gone.
    PerformInstanceEvent(inst, inst, ev_step, 0);
    ExpectRanAt(ran, c.expectedLevel, levels);
}

INSTANTIATE_TEST_SUITE_P(Cases, EventLookupChangeTest,
                         ::testing::Values(SLookupChangeCase{"nothing", 1}, SLookupChangeCase{"own_event_made", 0},
                                           SLookupChangeCase{"parent_changed", 2},
                                           SLookupChangeCase{"parent_dropped", -1},
                                           SLookupChangeCase{"parents_event_cleared", -1},
                                           SLookupChangeCase{"parent_deleted", -1},
                                           SLookupChangeCase{"another_event_asked", 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTest, CollisionEventWidensToAncestorsOfTheOther)
{
    int32_t a = MakeObject();
    int32_t b = MakeObject();
    int32_t c = MakeObject(b);  // C's parent is B
    int32_t d = MakeObject(c);  // D's grandparent is B
    // For a collision the subtype is the index of the other object, here B.
    On(a, ev_collision, b, [](CInstance*, CInstance*) {});
    int32_t found = -1;
    // A has no event for C itself, so the search moves from C to its parent B. D below needs two
    // such moves, D to C to B.
    EXPECT_NE(FindEventInherited(a, ev_collision, c, &found), nullptr);
    // The out value names the object whose table held the event. Widening moves along the other
    // object's parents, so it stays A.
    EXPECT_EQ(found, a);
    EXPECT_NE(FindEventInherited(a, ev_collision, d, &found), nullptr);
    // An event for the exact other object beats the one for its ancestor.
    On(a, ev_collision, c, [](CInstance*, CInstance*) {});
    // Compares addresses, as both events would satisfy a mere null check. It also shows that the
    // earlier answer for the same question, B's event, is not reused once a closer one exists.
    EXPECT_EQ(FindEventInherited(a, ev_collision, c, nullptr), Object_Get(a)->GetEvent(ev_collision, c));
    // Widening only applies to collisions.
    On(a, ev_alarm, b, [](CInstance*, CInstance*) {});
    // The alarm sits at subtype B, and C is simply another number here, so nothing matches.
    EXPECT_EQ(FindEventInherited(a, ev_alarm, c, nullptr), nullptr);
}

TEST_F(EventTest, ObjectListsHoldInheritorsAndPairsOnce)
{
    int32_t base = MakeObject();
    int32_t child = MakeObject(base);
    int32_t other = MakeObject();
    On(base, ev_step, ev_step_end, [](CInstance*, CInstance*) {});
    On(base, ev_collision, other, [](CInstance*, CInstance*) {});
    // The mirrored event describes the same two objects, so it must not add a second pair.
    On(other, ev_collision, base, [](CInstance*, CInstance*) {});
    // Has to follow the On calls, because the lists are filled from the events that exist at this
    // moment.
    ObjectLists_Build();

    const SObjectList* end = ObjectLists_Get(ev_step, ev_step_end);
    ASSERT_EQ(end->count, 2);
    EXPECT_EQ(end->objects[0], base);
    EXPECT_EQ(end->objects[1], child);
    // An event nobody defines, or even an unknown type such as 99 below, still gives a list that
    // can be read, with a count of 0, and not null.
    EXPECT_EQ(ObjectLists_Get(ev_step, 0)->count, 0);
    EXPECT_EQ(ObjectLists_Get(ev_collision, other)->count, 0);  // collisions use the pairs
    EXPECT_EQ(ObjectLists_Get(99, 0)->count, 0);

    int32_t n = 0;
    const SCollisionPair* pairs = ObjectLists_CollisionPairs(&n);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (int32_t i = 0; i < n; ++i)
        got.emplace_back(pairs[i].lower, pairs[i].higher);
    // base<->other once (both directions), child<->other through inheritance.
    std::vector<std::pair<int32_t, int32_t>> want = {{base, other}, {child, other}};
    // An exact comparison: the order of the pairs counts, and so does which object stands in lower
    // and which in higher.
    EXPECT_EQ(got, want);
}

TEST_F(EventTest, RecursionStopsAtTheThirtyThirdLevel)
{
    int32_t obj = MakeObject();
    int maxDepth = 0;
    int runs = 0;
    // The handler fires its own event again with no end condition, so only the dispatcher's limit
    // brings the recursion to a stop.
    On(obj, ev_other, 10, [&](CInstance* self, CInstance* other) {
        ++runs;
        maxDepth = std::max(maxDepth, Event_DispatchDepth());
        PerformInstanceEvent(self, other, ev_other, 10);
    });
    CInstance* inst = Instance_Create(0, 0, obj);
    PerformInstanceEvent(inst, inst, ev_other, 10);
    // The refused call runs no handler, so runs stops at the limit. The deepest value seen is the
    // same number, which means the outermost handler already counts as depth 1.
    EXPECT_EQ(runs, EVENT_MAX_DISPATCH_DEPTH);
    EXPECT_EQ(maxDepth, EVENT_MAX_DISPATCH_DEPTH);
    // The counter must unwind fully, including the refused call; otherwise later events would
    // start with fewer levels left.
    EXPECT_EQ(Event_DispatchDepth(), 0);
    EXPECT_TRUE(g_ErrorOccurred);
    // ASSERT, because building a std::string from a null pointer is undefined.
    ASSERT_NE(g_pErrorLast, nullptr);
    EXPECT_NE(std::string(g_pErrorLast).find("PerformEvent recursion depth failure"), std::string::npos);
}

// The relative flag is cleared for each event's code and given back after
// it, so action_set_relative in one event does not reach the next.
TEST_F(EventTest, RelativeFlagLastsOneEventsCode)
{
    int32_t obj = MakeObject();
    std::vector<int> seen;
    On(obj, ev_other, 10, [&](CInstance* self, CInstance* other) {
        seen.push_back(g_RunState.argumentRelative);
        g_RunState.argumentRelative = 1;  // action_set_relative(1)
        PerformInstanceEvent(self, other, ev_other, 11);
        seen.push_back(g_RunState.argumentRelative);
    });
    On(obj, ev_other, 11, [&](CInstance*, CInstance*) {
        seen.push_back(g_RunState.argumentRelative);
        g_RunState.argumentRelative = 1;
    });
    CInstance* inst = Instance_Create(0, 0, obj);
    // Both start values are needed: 0 shows that the handlers' 1 does not leak out, and 1 shows
    // that the old value is put back and not just cleared.
    for (uint8_t before : {0, 1})
    {
        seen.clear();
        g_RunState.argumentRelative = before;
        PerformInstanceEvent(inst, inst, ev_other, 10);
        // In order: the outer event starts cleared (0), the nested one starts cleared although the
        // outer had set 1 (0), and the outer finds its own 1 again after it (1).
        EXPECT_EQ(seen, (std::vector<int>{0, 0, 1})) << int(before);
        EXPECT_EQ(g_RunState.argumentRelative, before);
    }
    // The last round leaves the flag at 1, and it is global, so it is cleared by hand.
    g_RunState.argumentRelative = 0;
}

TEST_F(EventTest, PendingRequestRunsOnlyCreateOfPersistent)
{
    int32_t plain = MakeObject();
    int32_t keep = MakeObject();
    Object_Get(keep)->SetPersistent(true);
    std::vector<std::string> ran;
    On(plain, ev_create, 0, [&](CInstance*, CInstance*) { ran.push_back("plain create"); });
    On(keep, ev_create, 0, [&](CInstance*, CInstance*) { ran.push_back("keep create"); });
    On(keep, ev_step, 0, [&](CInstance*, CInstance*) { ran.push_back("keep step"); });
    // From here on a room change counts as requested, so everything below is fired while it is
    // pending.
    g_RunState.newRoom = 3;
    CInstance* p = Command_CreateInstance(plain, 0, 0);
    CInstance* k = Command_CreateInstance(keep, 0, 0);
    PerformInstanceEvent(k, k, ev_step, 0);
    PerformEventAll(ev_step, 0);
    // Three things are held back: the create event of the non-persistent object, the step fired
    // directly on k, and the step from PerformEventAll.
    EXPECT_EQ(ran, std::vector<std::string>{"keep create"});
    // create_done is set for p as well, although its create event was held back.
    EXPECT_TRUE(p->create_done && k->create_done);
}

TEST_F(EventTest, PerformEventAllSkipsMarkedAndDeactivated)
{
    int32_t obj = MakeObject();
    std::vector<int32_t> ran;
    On(obj, ev_other, ev_other_room_start, [&](CInstance* self, CInstance*) { ran.push_back(self->id); });
    CInstance* a = Instance_Create(0, 0, obj);
    CInstance* b = Instance_Create(0, 0, obj);
    CInstance* c = Instance_Create(0, 0, obj);
    // Sets the flag directly, so no destroy event or removal is involved and the pass itself has
    // to skip the instance.
    b->marked = true;
    Instance_SetDeactivated(c, true);
    PerformEventAll(ev_other, ev_other_room_start);
    EXPECT_EQ(ran, std::vector<int32_t>{a->id});
}

// A new run starts with no lists or pairs of the last run's objects, and a
// generation no pass of that run kept.
TEST_F(EventTest, ANewRunStartsWithoutTheLastRunsObjectLists)
{
    int32_t base = MakeObject();
    int32_t other = MakeObject();
    On(base, ev_step, ev_step_end, [](CInstance*, CInstance*) {});
    On(base, ev_collision, other, [](CInstance*, CInstance*) {});
    ObjectLists_Build();
    int32_t pairs = 0;
    ASSERT_EQ(ObjectLists_Get(ev_step, ev_step_end)->count, 1);
    ASSERT_NE(ObjectLists_CollisionPairs(&pairs), nullptr);
    ASSERT_EQ(pairs, 1);
    // Read before the reset, so that the comparison at the end has the last run's value.
    const uint32_t generation = Event_TablesGeneration();

    State_ResetLayer(EStateLayer::World);

    EXPECT_EQ(ObjectLists_Get(ev_step, ev_step_end)->count, 0);
    // After a reset the pairs pointer is null and the count is still written: pairs held 1 before
    // this call and must read 0 after it.
    EXPECT_EQ(ObjectLists_CollisionPairs(&pairs), nullptr);
    EXPECT_EQ(pairs, 0);
    EXPECT_NE(Event_TablesGeneration(), generation);
}

// ---- what one pass sees ----

TEST_F(EventTest, InstanceCreatedDuringPassIsNotVisitedByIt)
{
    int32_t obj = MakeObject();
    std::vector<int32_t> stepped;
    CInstance* made = nullptr;
    On(obj, ev_step, 0, [&](CInstance* self, CInstance*) {
        stepped.push_back(self->id);
        // Makes one instance only. If a pass did visit new instances, creating one on each visit
        // could keep it going without end.
        if (!made)
            made = Command_CreateInstance(obj, 0, 0);
    });
    // Stores the id negated, so one vector can tell End Step visits from Step visits.
    On(obj, ev_step, ev_step_end, [&](CInstance* self, CInstance*) { stepped.push_back(-self->id); });
    CInstance* first = Instance_Create(0, 0, obj);
    ObjectLists_Build();
    StepPass(ev_step_normal);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(stepped, std::vector<int32_t>{first->id});
    // The next pass sees it: the End Step of the same step.
    stepped.clear();
    StepPass(ev_step_end);
    EXPECT_EQ(stepped, (std::vector<int32_t>{-first->id, -made->id}));
}

TEST_F(EventTest, InstanceDestroyedDuringPassIsSkippedThenRemoved)
{
    int32_t obj = MakeObject();
    std::vector<int32_t> stepped;
    std::vector<int32_t> destroyed;
    CInstance* victim = nullptr;
    // victim is captured by reference because it is only assigned further down, before the pass
    // starts.
    On(obj, ev_step, 0, [&](CInstance* self, CInstance*) {
        stepped.push_back(self->id);
        Command_DestroyInstance(victim);
        Command_DestroyInstance(victim);  // a second destroy runs nothing
    });
    On(obj, ev_destroy, 0, [&](CInstance* self, CInstance*) { destroyed.push_back(self->id); });
    CInstance* a = Instance_Create(0, 0, obj);
    // Sits between a and c, so it is destroyed while the pass has yet to reach it.
    victim = Instance_Create(0, 0, obj);
    CInstance* c = Instance_Create(0, 0, obj);
    // Copied now, because victim must not be dereferenced once the removal pass has run.
    int32_t victimId = victim->id;
    ObjectLists_Build();
    StepPass();
    EXPECT_EQ(stepped, (std::vector<int32_t>{a->id, c->id}));
    // Both a and c destroy the victim twice, so four calls together run a single destroy event.
    EXPECT_EQ(destroyed, std::vector<int32_t>{victimId});
    // Still listed (and found by id) until the removal pass.
    EXPECT_EQ(Instance_Find(victimId), victim);
    // Three instances are still listed, but the count leaves out the marked one.
    EXPECT_EQ(Command_InstanceNumber(obj), 2);
    Instance_RemoveMarked(Instance_ActiveList());
    EXPECT_EQ(Instance_Find(victimId), nullptr);
    EXPECT_EQ(ListIds(Object_Get(obj)->m_Instances), (std::vector<int32_t>{a->id, c->id}));
    EXPECT_EQ(Instance_ActiveList()->count, 2);
}

TEST_F(EventTest, DeferredObjectChangeIsAppliedAfterThePass)
{
    int32_t from = MakeObject();
    int32_t to = MakeObject(-1, -1, 5);
    std::vector<std::string> ran;
    On(from, ev_step, 0, [&](CInstance* self, CInstance*) {
        ran.push_back("from step");
        Command_ChangeInstance(self, to, true);
    });
    On(from, ev_destroy, 0, [&](CInstance*, CInstance*) { ran.push_back("from destroy"); });
    On(to, ev_create, 0, [&](CInstance*, CInstance*) { ran.push_back("to create"); });
    On(to, ev_step, 0, [&](CInstance*, CInstance*) { ran.push_back("to step"); });
    CInstance* inst = Instance_Create(0, 0, from);
    CInstance* deeper = Instance_Create(0, 0, from);
    deeper->SetDepth(3);
    // Settles what the setup left pending, so anything deferred after StepPass comes from the pass
    // itself.
    Instance_ProcessDeferred();
    ObjectLists_Build();
    StepPass();
    // Both changed during the pass; neither ran the new object's step in it.
    EXPECT_EQ(ran, (std::vector<std::string>{"from step", "from destroy", "to create", "from step", "from destroy",
                                              "to create"}));
    // The instance takes on its new object and that object's depth of 5 at once; only the move
    // between the instance lists waits.
    EXPECT_EQ(inst->object_index, to);
    EXPECT_EQ(inst->depth, 5.0f);
    EXPECT_EQ(Object_Get(from)->m_Instances.count, 2);  // lists unchanged during the pass
    EXPECT_EQ(Object_Get(to)->m_Instances.count, 0);
    // The new object's own list is still empty, so both instances come from the pending changes.
    // After Instance_ProcessDeferred the same 2 comes from the list, and neither instance is
    // counted twice.
    EXPECT_EQ(Command_InstanceNumber(to), 2);  // counted through the change list
    Instance_ProcessDeferred();
    EXPECT_EQ(Object_Get(from)->m_Instances.count, 0);
    EXPECT_EQ(Object_Get(to)->m_Instances.count, 2);
    EXPECT_EQ(Command_InstanceNumber(to), 2);
    EXPECT_EQ(Command_InstanceNumber(from), 0);
    EXPECT_EQ(Instance_ObjectChanges()->count, 0);
    ran.clear();
    StepPass();
    EXPECT_EQ(ran, (std::vector<std::string>{"to step", "to step"}));
}

TEST_F(EventTest, ChangeToOwnObjectDoesNothing)
{
    int32_t obj = MakeObject();
    int events = 0;
    On(obj, ev_create, 0, [&](CInstance*, CInstance*) { ++events; });
    On(obj, ev_destroy, 0, [&](CInstance*, CInstance*) { ++events; });
    CInstance* inst = Instance_Create(0, 0, obj);
    // The last argument asks for the destroy and create events, yet a change to the same object
    // runs neither and queues nothing.
    Command_ChangeInstance(inst, obj, true);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(Instance_ObjectChanges()->count, 0);
    Command_ChangeInstance(inst, 999, true);
    EXPECT_TRUE(g_ErrorOccurred);
    EXPECT_THAT(g_pErrorLast, ::testing::HasSubstr("Asking to change into non-existing object: 999\n"));
}

TEST_F(EventTest, WithOverObjectCoversDescendants)
{
    int32_t base = MakeObject();
    int32_t child = MakeObject(base);
    int32_t grandchild = MakeObject(child);
    int32_t unrelated = MakeObject();
    CInstance* a = Instance_Create(0, 0, base);
    CInstance* b = Instance_Create(0, 0, child);
    CInstance* c = Instance_Create(0, 0, grandchild);
    // Must not be visited, and neither must the caller, which is of the same unrelated object.
    Instance_Create(0, 0, unrelated);
    CInstance* caller = Instance_Create(0, 0, unrelated);

    std::vector<int32_t> visited;
    // Compiled_WithBegin and Compiled_WithNext move these locals through their addresses, so the
    // loop body reads the current target from self.
    CInstance* self = caller;
    CInstance* other = caller;
    SWithIterator it{};
    if (Compiled_WithBegin(&it, &self, &other, base) > 0)
    {
        // Begin has already put the first target in self, so the body runs before Next is asked
        // for another.
        do
            visited.push_back(self->id);
        while (Compiled_WithNext(&it, &self));
    }
    // Called whether or not anything was visited; it gives self back to the caller.
    Compiled_WithEnd(&it, &self, &other);
    // Sorted because the order of the visits is not part of what this test promises.
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<int32_t>{a->id, b->id, c->id}));
    EXPECT_EQ(self, caller);
    EXPECT_EQ(Command_InstanceNumber(base), 3);
    EXPECT_EQ(Command_InstanceNumber(child), 2);
}
}  // namespace
