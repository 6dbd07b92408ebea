// Objects: the OBJT reader (with broken records), parent links, the event
// tables, lookups by index and name, objects made and deleted at run time.
#include <algorithm>
#include <cstring>

#include "Test_InstanceWorld.h"
#include "core/GameData/GameData_View.h"

using namespace testworld;

namespace
{
// Builds OBJT bodies by hand: offsets count from the buffer's first byte.
class ObjtBuilder
{
public:
    struct Event
    {
        int32_t number;
        int32_t codeIndex;
    };
    // Defaults describe a plain object with no parent and no events. events has 12 lists from the
    // start so that a test can assign by event type; listCount is kept apart so that a record can
    // state a different number.
    struct Object
    {
        std::string name = "obj";
        int32_t sprite = -1;
        uint32_t visible = 1, solid = 0;
        int32_t depth = 0;
        uint32_t persistent = 0;
        int32_t parent = -100, mask = -1;
        std::vector<std::pair<float, float>> points;
        std::vector<std::vector<Event>> events = std::vector<std::vector<Event>>(12);
        uint32_t listCount = 12;
    };

    ObjtBuilder() { U32(0xFFFFFFFF); }  // offset 0 stays "absent"

    uint32_t Here() const { return static_cast<uint32_t>(m_Bytes.size()); }
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // Overwrites four bytes already written, which is how the broken cases spoil a sound record;
    // at + 3 has to lie inside the buffer.
    void Patch(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    uint32_t Text(const std::string& s)
    {
        uint32_t at = Here();
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
        m_Bytes.push_back(0);
        // The zeros keep the next word on a multiple of 4: "obj_Part" takes 9 bytes with its end
        // mark and fills 12.
        while (m_Bytes.size() % 4)
            m_Bytes.push_back(0);
        return at;
    }

    // Writes the name, actions and event lists first, since the record holds their offsets and
    // these are known only once they are written. The returned offset is that of the record, not
    // of the first byte written.
    uint32_t Record(const Object& o, int version)
    {
        uint32_t name = Text(o.name);
        std::vector<uint32_t> lists;
        for (uint32_t t = 0; t < o.listCount; ++t)
        {
            const std::vector<Event>& evs = t < o.events.size() ? o.events[t] : std::vector<Event>{};
            std::vector<uint32_t> recs;
            for (const Event& e : evs)
            {
                uint32_t action = Here();
                // An action is 14 words, all 0 but the code index in word 8, at byte 32.
                for (int w = 0; w < 14; ++w)
                    U32(w == 8 ? static_cast<uint32_t>(e.codeIndex) : 0);
                recs.push_back(Here());
                U32(static_cast<uint32_t>(e.number));
                U32(1);
                U32(action);
            }
            lists.push_back(Here());
            U32(static_cast<uint32_t>(recs.size()));
            for (uint32_t r : recs)
                U32(r);
        }
        // The eight fixed words fill bytes 0 to 31, and from version 9 on the physics block fills
        // 32 to 79. With no points the list count is at byte 80 and the list offsets start at 84;
        // the broken cases patch by these numbers.
        uint32_t at = Here();
        for (uint32_t v : {name, static_cast<uint32_t>(o.sprite), o.visible, o.solid, static_cast<uint32_t>(o.depth),
                           o.persistent, static_cast<uint32_t>(o.parent), static_cast<uint32_t>(o.mask)})
            U32(v);
        if (version >= 6)
        {
            U32(1);  // uses physics
            U32(0);
            U32(1);
            F32(0.5f);
            F32(0.1f);
            U32(3);
            F32(0.1f);
            F32(0.1f);
            U32(static_cast<uint32_t>(o.points.size()));
            if (version >= 9)
            {
                F32(0.7f);
                U32(0);
                U32(1);
            }
            for (auto [x, y] : o.points)
            {
                F32(x);
                F32(y);
            }
        }
        U32(o.listCount);
        for (uint32_t l : lists)
            U32(l);
        return at;
    }

    // The chunk body: count then record offsets (0 for an empty slot).
    uint32_t Body(const std::vector<std::optional<Object>>& objects, int version)
    {
        std::vector<uint32_t> recs;
        for (const auto& o : objects)
            recs.push_back(o ? Record(*o, version) : 0);
        // The table goes last, when each record's offset is known. Load passes everything from
        // here to the end of the bytes as the chunk.
        m_Body = Here();
        U32(static_cast<uint32_t>(recs.size()));
        for (uint32_t r : recs)
            U32(r);
        return m_Body;
    }

    std::vector<uint8_t> m_Bytes;
    uint32_t m_Body = 0;
};

class ObjectTest : public World
{
protected:
    bool Load(ObjtBuilder& b, int version)
    {
        // The view is made anew for each load, so an error from an earlier one does not carry
        // over, and it is a member so that tests can read its error afterwards. It is built on b's
        // bytes, so b has to stay unchanged while the view is in use.
        m_View = CGameDataView(b.m_Bytes.data(), b.m_Bytes.size());
        return Object_LoadVersion(m_View, b.m_Body, static_cast<uint32_t>(b.m_Bytes.size() - b.m_Body), version);
    }
    CGameDataView m_View;
};

TEST_F(ObjectTest, LoadsRecordsParentsAndEvents)
{
    ObjtBuilder b;
    ObjtBuilder::Object base;
    base.name = "obj_Part";
    base.sprite = 4;
    base.solid = 1;
    base.depth = -5;
    base.events[ev_step] = {{0, 3}, {2, 4}};
    base.events[ev_mouse] = {{4, 5}};
    ObjtBuilder::Object child;
    child.name = "obj_Bulb";
    child.parent = 0;
    child.sprite = static_cast<int32_t>(0x80000002u);  // marker bit on a real index
    child.events[ev_other] = {{7, 6}, {7, 8}};        // the later record replaces the code
    child.points = {{1, 2}, {3, 4}};
    ObjtBuilder::Object orphan;
    orphan.name = "obj_Far";
    orphan.parent = 100000;  // not an object index
    b.Body({base, std::nullopt, child, orphan}, 13);
    ASSERT_TRUE(Load(b, 13)) << m_View.Error();

    EXPECT_EQ(Object_Count(), 4);
    EXPECT_FALSE(Object_Exists(1));
    EXPECT_STREQ(Object_Name(1), "<undefined>");
    CObject* o0 = Object_Get(0);
    CObject* o2 = Object_Get(2);
    ASSERT_TRUE(o0 && o2);
    EXPECT_STREQ(Object_Name(0), "obj_Part");
    EXPECT_EQ(o0->m_SpriteIndex, 4);
    EXPECT_TRUE(o0->Solid());
    EXPECT_TRUE(o0->Visible());
    EXPECT_EQ(o0->m_Depth, -5);
    EXPECT_EQ(o0->m_pParent, nullptr);  // -100: no parent
    EXPECT_EQ(o2->m_pParent, o0);
    EXPECT_EQ(Object_Get(3)->m_pParent, nullptr);
    EXPECT_EQ(o2->m_SpriteIndex, 2);
    EXPECT_EQ(Object_SpriteMarker() & 0x80000000u, 0x80000000u);
    EXPECT_EQ(o2->m_PointCount, 2);
    EXPECT_EQ(o2->m_Points[1].y, 4.0f);
    EXPECT_FLOAT_EQ(o2->m_Friction, 0.7f);
    EXPECT_TRUE(o2->m_Kinematic);

    // Event tables grow to the highest number; every loaded event is present.
    EXPECT_EQ(o0->m_Events[ev_step].count, 3);
    EXPECT_EQ(o0->m_Events[ev_step].events[1], nullptr);
    EXPECT_EQ(o2->m_Events[ev_other].count, 8);
    ASSERT_NE(o2->GetEvent(ev_other, 7), nullptr);
    EXPECT_EQ(o2->GetEvent(ev_other, 7)->code->m_Index, 8);
    EXPECT_STREQ(o2->GetEvent(ev_other, 7)->text, "");
    // The child has no mouse event 4, so the lookup climbs to the parent and returns the parent's
    // own event, not a copy. It does not work downwards: the parent lacks the child's event 7.
    EXPECT_EQ(o2->GetEventInherited(ev_mouse, 4), o0->GetEvent(ev_mouse, 4));
    EXPECT_TRUE(o2->HasEvent(ev_step, 2));
    EXPECT_FALSE(o0->HasEvent(ev_other, 7));
    EXPECT_TRUE(o2->HasAncestor(0));
    EXPECT_FALSE(o2->HasAncestor(2));

    EXPECT_EQ(Object_Find("obj_Bulb"), 2);
    EXPECT_EQ(Object_Find("OBJ_BULB"), -1);
    EXPECT_EQ(Object_Find(""), -1);
    // The new object goes to the end, at 4, and does not fill the empty slot 1; its name is made
    // from the index.
    EXPECT_EQ(Object_Add(), 4);
    EXPECT_STREQ(Object_Name(4), "__newobject4");
    EXPECT_TRUE(Object_Prepare());
}

TEST_F(ObjectTest, OlderFormatsTakePhysicsDefaults)
{
    // Version 5 writes no physics block, so the point given is not in the data either. Version 8
    // has the block but not the words added in 9, so friction 0.2, awake and not kinematic come
    // from the loader.
    for (int version : {5, 8})
    {
        Object_Init();
        ObjtBuilder b;
        ObjtBuilder::Object o;
        o.points = {{5, 5}};
        o.events[ev_create] = {{0, 1}};
        b.Body({o}, version);
        ASSERT_TRUE(Load(b, version)) << version << ": " << m_View.Error();
        CObject* obj = Object_Get(0);
        ASSERT_NE(obj, nullptr);
        EXPECT_NE(obj->GetEvent(ev_create, 0), nullptr);
        if (version < 6)
        {
            EXPECT_FALSE(obj->m_UsesPhysics);
            EXPECT_EQ(obj->m_PointCount, 0);
        }
        else
        {
            EXPECT_TRUE(obj->m_UsesPhysics);
            EXPECT_FLOAT_EQ(obj->m_Friction, 0.2f);
            EXPECT_TRUE(obj->m_Awake);
            EXPECT_FALSE(obj->m_Kinematic);
        }
    }
}

// An event list naming one event twice: the later entry's code stays and the
// earlier one is freed (it left the indexed-code list, and code without an
// index, which no list holds, is not leaked; the sanitizer build checks that).
TEST_F(ObjectTest, EventListedTwiceKeepsTheLaterCodeAndFreesTheEarlier)
{
    // Indexed code of earlier objects stays listed: count only what this load adds.
    auto listed = [](int32_t index) {
        int32_t n = 0;
        for (CCode* c = Code_FirstIndexed(); c; c = c->m_pNext)
            n += c->m_Index == index;
        return n;
    };
    int32_t indexedBefore = Code_IndexedCount();
    int32_t sixBefore = listed(6), eightBefore = listed(8), nineBefore = listed(9);
    ObjtBuilder b;
    ObjtBuilder::Object o;
    // Each entry replaces the one before: code 6 goes when 8 arrives, and 8 when 9 does, so the
    // count of indexed code grows by one in all.
    o.events[ev_step] = {{0, 6}, {0, 8}, {0, 9}};
    o.events[ev_other] = {{7, -1}, {7, -1}};
    b.Body({o}, 13);
    ASSERT_TRUE(Load(b, 13)) << m_View.Error();
    CObject* obj = Object_Get(0);
    ASSERT_NE(obj, nullptr);
    ASSERT_NE(obj->GetEvent(ev_step, 0), nullptr);
    EXPECT_EQ(obj->GetEvent(ev_step, 0)->code->m_Index, 9);
    EXPECT_EQ(Code_IndexedCount(), indexedBefore + 1);
    EXPECT_EQ(listed(6), sixBefore);
    EXPECT_EQ(listed(8), eightBefore);
    EXPECT_EQ(listed(9), nineBefore + 1);
    ASSERT_NE(obj->GetEvent(ev_other, 7), nullptr);
    EXPECT_EQ(obj->GetEvent(ev_other, 7)->code->m_Index, -1);
}

// Broken records stop the load with a message and never read outside.
struct SBrokenCase
{
    const char* name;
    void (*breakIt)(ObjtBuilder& b, uint32_t record);
};

class ObjectBrokenTest : public ObjectTest, public ::testing::WithParamInterface<SBrokenCase>
{
};

TEST_P(ObjectBrokenTest, FailsCleanly)
{
    ObjtBuilder b;
    ObjtBuilder::Object o;
    o.events[ev_step] = {{0, 1}};
    b.Body({o}, 13);
    // Body returns the offset of the table, so the record's offset is read back from its first
    // entry, just after the count. The top byte is cast before the shift so that it cannot reach
    // the sign bit of an int.
    uint32_t record = b.m_Bytes[b.m_Body + 4] | (b.m_Bytes[b.m_Body + 5] << 8) | (b.m_Bytes[b.m_Body + 6] << 16) |
                      (static_cast<uint32_t>(b.m_Bytes[b.m_Body + 7]) << 24);
    GetParam().breakIt(b, record);
    EXPECT_FALSE(Load(b, 13));
    EXPECT_TRUE(m_View.Failed());
    EXPECT_FALSE(m_View.Error().empty());
}

// The offsets from the record start are those Record writes: point count at 64, list count at 80,
// where 13 is one above the default of 12, and list offsets from 84. A count of 0x10000000 points
// of 8 bytes would take 2 GiB. record_truncated cuts the bytes 40 past the record start and lays a
// new table, count 1 and the record's offset, over the words at 20 and 24.
INSTANTIATE_TEST_SUITE_P(
    Cases, ObjectBrokenTest,
    ::testing::Values(
        SBrokenCase{"name_past_end", [](ObjtBuilder& b, uint32_t r) { b.Patch(r, 0x7FFFFFF0); }},
        SBrokenCase{"point_count_huge", [](ObjtBuilder& b, uint32_t r) { b.Patch(r + 64, 0x10000000); }},
        SBrokenCase{"point_count_negative", [](ObjtBuilder& b, uint32_t r) { b.Patch(r + 64, 0xFFFFFFFF); }},
        SBrokenCase{"too_many_event_lists", [](ObjtBuilder& b, uint32_t r) { b.Patch(r + 80, 13); }},
        SBrokenCase{"event_list_past_end", [](ObjtBuilder& b, uint32_t r) { b.Patch(r + 84 + 4 * ev_step, 0x7FFFFF00); }},
        SBrokenCase{"record_truncated", [](ObjtBuilder& b, uint32_t r) { b.m_Bytes.resize(r + 40); b.m_Body = r + 20; b.Patch(r + 20, 1); b.Patch(r + 24, r); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectTest, ParentCycleDoesNotHang)
{
    int32_t a = MakeObject();
    int32_t b = MakeObject(a);
    CObject* oa = Object_Get(a);
    Object_SetParent(a, b);  // refused as a link, but the index stays: a cycle of indices
    EXPECT_EQ(oa->m_ParentIndex, b);
    // With each object naming the other as parent, a lookup that followed the indices without a
    // limit would not return.
    EXPECT_EQ(FindEventInherited(a, ev_step, 0, nullptr), nullptr);
    EXPECT_TRUE(oa->HasAncestor(b));
    CInstance* i = Instance_Create(0, 0, b);  // joins the all-lists up the (capped) chain
    // An object may be met more than once on the way up, so the exact count is left open. What
    // matters is that the delete takes out each entry again.
    EXPECT_GT(oa->m_AllInstances.count, 0);
    Instance_Delete(i);
    EXPECT_EQ(oa->m_AllInstances.count, 0);
    EXPECT_EQ(Object_Get(b)->m_AllInstances.count, 0);
}

// Parents read from the data that close a cycle: the link that would close
// it is refused (that object keeps no parent), so an instance joins each
// object's list once.
struct SParentCycleCase
{
    const char* name;
    std::vector<int32_t> parents;  // parent index of objects 0, 1, ...
    int32_t refused;               // the object whose link closes the cycle
};

void PrintTo(const SParentCycleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ObjectParentCycleTest : public ObjectTest, public ::testing::WithParamInterface<SParentCycleCase>
{
};

TEST_P(ObjectParentCycleTest, LinkThatClosesACycleIsRefusedAtLoad)
{
    const SParentCycleCase& c = GetParam();
    ObjtBuilder b;
    std::vector<std::optional<ObjtBuilder::Object>> objects;
    for (size_t i = 0; i < c.parents.size(); ++i)
    {
        ObjtBuilder::Object o;
        o.name = "obj" + std::to_string(i);
        o.parent = c.parents[i];
        objects.push_back(o);
    }
    b.Body(objects, 13);
    // The loader reports a refused link on standard output and still succeeds, so the text has to
    // be captured to be checked.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Load(b, 13)) << m_View.Error();
    std::string console = testing::internal::GetCapturedStdout();
    std::string refused = "obj" + std::to_string(c.refused);
    EXPECT_NE(console.find("WARNING: object " + refused + " names obj" +
                           std::to_string(c.parents[static_cast<size_t>(c.refused)]) +
                           " as parent, which closes a cycle; it gets no parent\n"),
              std::string::npos)
        << console;
    EXPECT_TRUE(Object_Prepare());
    for (int32_t i = 0; i < static_cast<int32_t>(c.parents.size()); ++i)
    {
        CObject* o = Object_Get(i);
        if (i == c.refused)
        {
            // A link refused at load also loses its index, unlike one refused by Object_SetParent,
            // which keeps it as the cycle test above shows.
            EXPECT_EQ(o->m_ParentIndex, -1);
            EXPECT_EQ(o->m_pParent, nullptr);
        }
        else
            EXPECT_EQ(o->m_pParent, Object_Get(c.parents[static_cast<size_t>(i)]));
        EXPECT_FALSE(o->HasAncestor(i));
    }
    std::vector<CInstance*> made;
    for (int32_t i = 0; i < static_cast<int32_t>(c.parents.size()); ++i)
        made.push_back(Instance_Create(0, 0, i));
    for (int32_t i = 0; i < static_cast<int32_t>(c.parents.size()); ++i)
    {
        std::vector<int32_t> ids = ListIds(Object_Get(i)->m_AllInstances);
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(std::unique(ids.begin(), ids.end()), ids.end()) << "obj" << i << " lists an instance twice";
        EXPECT_LE(ids.size(), c.parents.size());
    }
    for (CInstance* i : made)
        Instance_Delete(i);
}

// In each case the highest index of the cycle is refused, as the links of the lower ones stand by
// then: in Pair, 0 takes 1 as parent and 1 is refused 0. In Three, object 3 hangs below the cycle
// 0, 1, 2 and keeps its link.
INSTANTIATE_TEST_SUITE_P(Cases, ObjectParentCycleTest,
                         ::testing::Values(SParentCycleCase{"Self", {0}, 0}, SParentCycleCase{"Pair", {1, 0}, 1},
                                           SParentCycleCase{"Three", {1, 2, 0, 0}, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObjectTest, SetParentRelinksInstanceLists)
{
    int32_t base = MakeObject();
    int32_t child = MakeObject();
    CInstance* i = Instance_Create(0, 0, child);
    EXPECT_EQ(Object_Get(base)->m_AllInstances.count, 0);
    Object_SetParent(child, base);
    // The instance was made before the parent was set, so the link has to add existing instances
    // to the new parent's list, and clearing the parent has to take them out.
    EXPECT_EQ(ListIds(Object_Get(base)->m_AllInstances), std::vector<int32_t>{i->id});
    Object_SetParent(base, child);  // would close a cycle: not linked
    EXPECT_EQ(Object_Get(base)->m_pParent, nullptr);
    Object_SetParent(child, -1);
    EXPECT_EQ(Object_Get(base)->m_AllInstances.count, 0);
}
// Instances leave the object lists through the nodes they keep; checked
// against a model of the lists after removals in a scattered order, object
// changes (applied, and pending when the instance goes), and a re-created
// instance. The lists start as made, rebuilt by a parent change, or with
// the instances' node records dropped (removal then searches).
enum class EListStart
{
    AsMade,
    Rebuilt,
    RecordsDropped
};

const char* const kListStartNames[] = {"AsMade", "Rebuilt", "RecordsDropped"};

class ObjectListRemovalTest : public ObjectTest, public ::testing::WithParamInterface<EListStart>
{
};

TEST_P(ObjectListRemovalTest, ListsStayRight)
{
    int32_t grand = MakeObject();
    int32_t parent = MakeObject(grand);
    int32_t child = MakeObject(parent);
    int32_t lone = MakeObject();
    const std::vector<int32_t> objects = {grand, parent, child, lone};
    // Half of the 600 instances are of child, which sits in three all-lists, its own, parent's and
    // grand's; parent, grand and lone get 100 each.
    const int32_t kinds[] = {child, parent, grand, lone, child, child};
    constexpr int32_t n = 600;
    std::vector<CInstance*> made;
    for (int32_t k = 0; k < n; ++k)
        made.push_back(Instance_Create(0, 0, kinds[k % 6]));
    // Child already has this parent, so the tree stays the same and only the lists are rebuilt.
    // That may change their order, so the model is read afterwards.
    if (GetParam() == EListStart::Rebuilt)
        Object_SetParent(child, parent);
    else if (GetParam() == EListStart::RecordsDropped)
        Object_DropListRecords();

    // The model: each object's two lists as ids, from the lists as they are now.
    std::map<int32_t, std::vector<int32_t>> own, all;
    for (int32_t o : objects)
    {
        own[o] = ListIds(Object_Get(o)->m_Instances);
        all[o] = ListIds(Object_Get(o)->m_AllInstances);
    }
    // The object itself and each ancestor: an instance stands in the all-list of every one of
    // them, but in the own list of its object only.
    auto walk = [&](int32_t o) {
        std::vector<int32_t> up;
        for (CObject* p = Object_Get(o); p; p = p->m_pParent)
            up.push_back(p->m_Index);
        return up;
    };
    // The id has to be in the list: erasing at the end position is undefined.
    auto drop = [](std::vector<int32_t>& v, int32_t id) { v.erase(std::find(v.begin(), v.end(), id)); };
    auto leave = [&](int32_t id, int32_t o) {
        drop(own[o], id);
        for (int32_t p : walk(o))
            drop(all[p], id);
    };
    auto join = [&](int32_t id, int32_t o) {
        own[o].push_back(id);
        for (int32_t p : walk(o))
            all[p].push_back(id);
    };

    // Every seventh moves on to another object.
    for (int32_t k = 0; k < n; k += 7)
    {
        CInstance* i = made[static_cast<size_t>(k)];
        // The targets take turns, so some instances are sent to the object they already have:
        // number 7 is of parent and goes to parent. The model then expects it at the end of the
        // lists like the rest.
        int32_t to = objects[static_cast<size_t>(k / 7) % objects.size()];
        // leave needs the object the instance is in now, so the model is updated before the
        // change.
        leave(i->id, i->object_index);
        join(i->id, to);
        i->ChangeObject(to);
        i->ApplyObjectChange();
    }
    // One is destroyed with its change still pending.
    CInstance* pending = made[3];
    // Number 3 is of lone and was not moved, as 3 is no multiple of 7. The pending change has not
    // entered it in child's lists, so the delete has to take it out of lone's.
    leave(pending->id, pending->object_index);
    pending->ChangeObject(child);
    Instance_Delete(pending);
    made[3] = nullptr;

    // Two in three go, in a scattered order.
    for (int32_t k = 0; k < n; ++k)
    {
        // 379 and 600 share no factor, so k * 379 % 600 meets each index once, in the order 0,
        // 379, 158, 537 and so on. The multiples of 3 stay, 199 of them after number 3 has gone.
        size_t at = static_cast<size_t>((k * 379) % n);
        CInstance* i = made[at];
        if (i == nullptr || at % 3 == 0)
            continue;
        leave(i->id, i->object_index);
        Instance_Delete(i);
        made[at] = nullptr;
    }
    CInstance* again = Instance_Create(0, 0, child);
    join(again->id, child);
    made.push_back(again);

    for (int32_t o : objects)
    {
        const CObject* object = Object_Get(o);
        // The vectors are compared in order, so an instance in the wrong place fails as well as a
        // missing one.
        EXPECT_EQ(ListIds(object->m_Instances), own[o]) << Object_Name(o);
        EXPECT_EQ(ListIds(object->m_AllInstances), all[o]) << Object_Name(o);
        EXPECT_EQ(object->m_Instances.count, static_cast<int32_t>(own[o].size()));
        EXPECT_EQ(object->m_AllInstances.count, static_cast<int32_t>(all[o].size()));
    }
    for (CInstance* i : made)
        if (i)
            Instance_Delete(i);
    for (int32_t o : objects)
    {
        EXPECT_EQ(Object_Get(o)->m_Instances.count, 0);
        EXPECT_EQ(Object_Get(o)->m_AllInstances.first, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, ObjectListRemovalTest,
                         ::testing::Values(EListStart::AsMade, EListStart::Rebuilt, EListStart::RecordsDropped),
                         [](const auto& info) { return std::string(kListStartNames[static_cast<int>(info.param)]); });
}  // namespace
