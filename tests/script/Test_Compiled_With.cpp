// "with" blocks of compiled code over the instance lists.
#include <algorithm>
#include <vector>

#include "ScriptTestSupport.h"
#include "core/Memory/MemoryManager.h"
#include "runtime/Instance/CInstance.h"
#include "runtime/Instance/Instance_Main.h"
#include "runtime/Object/CObject.h"
#include "runtime/Object/Object_Main.h"
#include "runtime/Run/Run_State.h"
#include "script/Compiled/Compiled.h"

namespace
{
class WithTest : public scripttest::ScriptFixture
{
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        Object_Init();
        Run_SetLastInstanceId(100000);  // instance ids above 99999, as in a game
        // Depths 30, 20, 10 keep the active list in the order A, B, C.
        for (int32_t depth : {30, 20, 10})
        {
            int32_t index = Object_Add();
            Object_Get(index)->m_Depth = depth;
        }
        m_Empty = Object_Add();
        m_Caller = reinterpret_cast<CInstance*>(&m_CallerStandIn);
        m_CallerOther = reinterpret_cast<CInstance*>(&m_OtherStandIn);
    }
    void TearDown() override
    {
        Run_ClearDeferredChanges();
        Instance_DeleteList(Instance_ActiveList());
        Object_Free();
        ScriptFixture::TearDown();
    }
    CInstance* Make(int32_t object) { return Instance_Create(0, 0, object); }

    // Runs a compiled-style with block and records self and other of each
    // body run; checks that self and other are the caller's afterwards.
    std::vector<CInstance*> Run(int32_t target, int32_t* begin, std::vector<CInstance*>* others = nullptr)
    {
        std::vector<CInstance*> visited;
        CInstance* self = m_Caller;
        CInstance* other = m_CallerOther;
        SWithIterator it;
        int32_t n = Compiled_WithBegin(&it, &self, &other, target);
        *begin = n;
        if (n > 0)
        {
            do
            {
                visited.push_back(self);
                if (others)
                    others->push_back(other);
            } while (Compiled_WithNext(&it, &self));
        }
        Compiled_WithEnd(&it, &self, &other);
        EXPECT_EQ(self, m_Caller);
        EXPECT_EQ(other, m_CallerOther);
        EXPECT_EQ(it.targets, nullptr);
        return visited;
    }

    int32_t m_Empty = -1;
    CInstance* m_Caller = nullptr;
    CInstance* m_CallerOther = nullptr;

private:
    int m_CallerStandIn = 0, m_OtherStandIn = 0;
};

TEST_F(WithTest, AllVisitsLiveInstancesLastToFirst)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    ASSERT_EQ(Instance_ActiveList()->first, a);
    c->marked = true;
    int32_t n = 0;
    std::vector<CInstance*> others;
    EXPECT_EQ(Run(-3, &n, &others), (std::vector<CInstance*>{b, a}));
    EXPECT_EQ(n, 2);
    EXPECT_EQ(others, (std::vector<CInstance*>{m_Caller, m_Caller}));
}

struct SCodeCase
{
    int32_t target;
    int32_t expected;
};
TEST_F(WithTest, TargetCodesTable)
{
    Make(0);
    int64_t blocks = MemoryManager::BlocksInUse();
    const SCodeCase cases[] = {
        {-4, -1}, {-5, -1}, {-7, -1},  // noone, global, local
        {-8, 0},  {-100, 0},           // other negative codes
        {99999, 0},                    // an object index that names no object
        {123456789, 0},                // an instance id that names nothing
    };
    for (const SCodeCase& c : cases)
    {
        int32_t n = 99;
        EXPECT_TRUE(Run(c.target, &n).empty()) << c.target;
        EXPECT_EQ(n, c.expected) << c.target;
    }
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);  // nothing left allocated
}

TEST_F(WithTest, SelfAndOtherCodes)
{
    int32_t n = 0;
    std::vector<CInstance*> others;
    EXPECT_EQ(Run(-1, &n, &others), (std::vector<CInstance*>{m_Caller}));
    EXPECT_EQ(others, (std::vector<CInstance*>{m_Caller}));
    others.clear();
    EXPECT_EQ(Run(-6, &n, &others), (std::vector<CInstance*>{m_Caller}));
    others.clear();
    EXPECT_EQ(Run(-2, &n, &others), (std::vector<CInstance*>{m_CallerOther}));
    EXPECT_EQ(others, (std::vector<CInstance*>{m_Caller}));
    EXPECT_EQ(n, 1);
}

TEST_F(WithTest, ObjectWithoutLiveInstancesRunsNothing)
{
    CInstance* only = Make(1);
    only->marked = true;
    int32_t n = 7;
    EXPECT_TRUE(Run(1, &n).empty());
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Run(m_Empty, &n).empty());
    EXPECT_EQ(n, 0);
}

TEST_F(WithTest, InstanceIdTarget)
{
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    ASSERT_GE(b->id, 100000);
    int32_t n = 0;
    EXPECT_EQ(Run(b->id, &n), (std::vector<CInstance*>{b}));
    EXPECT_EQ(n, 1);
    a->deactivated = true;
    EXPECT_TRUE(Run(a->id, &n).empty());
    EXPECT_EQ(n, 0);
    b->marked = true;
    EXPECT_TRUE(Run(b->id, &n).empty());
    EXPECT_EQ(n, 0);
}

TEST_F(WithTest, ObjectTargetIncludesDescendantsAndObjectChanges)
{
    Object_SetParent(1, 0);  // object 1 is a child of object 0
    CInstance* a = Make(0);
    CInstance* b = Make(1);
    CInstance* c = Make(2);
    c->ChangeObject(0);  // during a pass: only on the deferred list so far
    int32_t n = 0;
    std::vector<CInstance*> visited = Run(0, &n);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(visited.size(), 3u);
    EXPECT_EQ(visited[0], c);  // the last candidate first
    EXPECT_EQ((std::vector<CInstance*>{visited[1], visited[2]}.size()), 2u);
    EXPECT_TRUE((visited[1] == a || visited[1] == b) && (visited[2] == a || visited[2] == b) && visited[1] != visited[2]);
}

TEST_F(WithTest, ChangeFromDescendantToParentIsVisitedOnce)
{
    Object_SetParent(1, 0);
    Make(0);
    CInstance* b = Make(1);
    b->ChangeObject(0);
    int32_t n = 0;
    std::vector<CInstance*> visited = Run(0, &n);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(std::count(visited.begin(), visited.end(), b), 1);
}

TEST_F(WithTest, TargetsAreFixedWhenTheBlockBegins)
{
    CInstance* a = Make(0);
    CInstance* b = Make(0);
    CInstance* self = m_Caller;
    CInstance* other = m_CallerOther;
    SWithIterator it;
    ASSERT_EQ(Compiled_WithBegin(&it, &self, &other, 0), 2);
    std::vector<CInstance*> visited{self};
    // The body makes a new instance of the target object and destroys the
    // next target: the new one is not visited, the destroyed one still is.
    Make(0);
    CInstance* next = (self == a) ? b : a;
    next->marked = true;
    while (Compiled_WithNext(&it, &self))
        visited.push_back(self);
    Compiled_WithEnd(&it, &self, &other);
    EXPECT_EQ(visited.size(), 2u);
    EXPECT_EQ(visited[1], next);
}
}  // namespace
