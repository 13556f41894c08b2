// CGrowList<T, Policy> and CReferenceList<T>: the growth rule, reference
// balance of every way in and out, disposals that edit the list while it is
// being cleared or edited, and the clear behaviour of each element policy.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"

namespace {

// Records its disposals instead of deleting itself, so that a double release
// shows as a second disposal. An optional reaction runs inside dispose.
class Probe : public ReferenceQelOB {
public:
    int disposed = 0;
    int32_t m_listPosition = -1;
    std::function<void()> onDispose;
    void dispose() override
    {
        ++disposed;
        if (onDispose) {
            auto reaction = std::move(onDispose);
            onDispose = nullptr;
            reaction();
        }
    }
};

// Heap element that logs its destruction with the position it had then.
class Owned {
public:
    Owned(int id, std::vector<std::pair<int, int>>* log) : m_id(id), m_log(log) {}
    virtual ~Owned() { m_log->push_back({m_id, m_listPosition}); }
    int32_t m_listPosition = 5;

private:
    int m_id;
    std::vector<std::pair<int, int>>* m_log;
};

// Exposes the resize rule, so that any capacity can be reached directly.
class SizedList : public CPlainGrowList<int> {
public:
    using CGrowList::resize;
};

template <class List>
std::vector<typename List::Slot> contents(const List& list)
{
    return std::vector<typename List::Slot>(list.begin(), list.end());
}

// ---------------------------------------------------------------------------

TEST(GrowListTest, GrowthFollowsTheGrowStep)
{
    CPlainGrowList<int> list;
    EXPECT_EQ(list.getData(), nullptr);
    EXPECT_EQ(list.getCapacity(), 0);
    EXPECT_EQ(list.getGrowBy(), 20);

    for (int k = 1; k <= 22; ++k) {
        list.pushBack(k);
        EXPECT_EQ(list.getCapacity(), k <= 21 ? 21 : 42) << "after append " << k;
    }
    for (int k = 21; k >= 0; --k) {
        list.removeAt(list.getCount() - 1);
        ASSERT_EQ(list.getCount(), k);
        // 42 slots stay while at most 40 stand unused; then count + 20.
        int expected = k >= 2 ? 42 : 21;
        EXPECT_EQ(list.getCapacity(), expected) << "after removal down to " << k;
        for (int i = 0; i < k; ++i)
            ASSERT_EQ(list.get(i), i + 1);
    }
    list.pushBack(7);
    EXPECT_EQ(list.getCapacity(), 21);
    EXPECT_EQ(list.get(0), 7);
}

TEST(GrowListTest, ShrinkingFromCapacityHundred)
{
    SizedList list;
    list.resize(80);
    ASSERT_EQ(list.getCapacity(), 100);
    for (int i = 0; i < 80; ++i)
        list.getData()[i] = i;
    while (list.getCount() > 60) {
        list.removeAt(0);
        EXPECT_EQ(list.getCapacity(), 100);
    }
    list.removeAt(0);  // 59 in use, 41 unused
    EXPECT_EQ(list.getCapacity(), 79);
    EXPECT_EQ(list.get(0), 21);
    EXPECT_EQ(list.get(58), 79);

    // Growing within the window keeps the storage; beyond it, n + 20.
    list.resize(79);
    EXPECT_EQ(list.getCapacity(), 79);
    list.resize(80);
    EXPECT_EQ(list.getCapacity(), 100);
    list.resize(0);
    EXPECT_EQ(list.getCapacity(), 20);
}

TEST(GrowListTest, PlainEditing)
{
    CPlainGrowList<int> list;
    EXPECT_EQ(list.pushBack(1), 1);
    list.pushBack(2);
    list.pushBack(3);
    list.insertAt(3, 4);  // at count: an append
    EXPECT_EQ(contents(list), (std::vector<int>{1, 2, 3, 4}));
    list.insertAt(0, 0);  // every element moves up
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4}));
    list.insertAt(2, 9);
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 9, 2, 3, 4}));
    list.pushBack(9);
    EXPECT_EQ(list.indexOf(9), 2);
    EXPECT_EQ(list.indexOf(8), -1);
    EXPECT_TRUE(list.removeValue(9));  // the first one only
    EXPECT_EQ(contents(list), (std::vector<int>{0, 1, 2, 3, 4, 9}));
    list.swap(0, 5);
    list.set(1, 7);
    EXPECT_EQ(contents(list), (std::vector<int>{9, 7, 2, 3, 4, 0}));
    list.removeAt(0);
    EXPECT_EQ(contents(list), (std::vector<int>{7, 2, 3, 4, 0}));
    list.reset();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getData(), nullptr);

    CPlainGrowList<int> empty;
    EXPECT_FALSE(empty.removeValue(3));
    EXPECT_EQ(empty.getCapacity(), 0);
}

// ---------------------------------------------------------------------------

class GrowListReferenceTest : public ::testing::Test {
protected:
    Probe p[4];
    CReferenceGrowList<Probe> list;

    void expectCounts(std::vector<int> counts)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[i].getRefCount(), counts[i]) << "element " << i;
    }
    void expectDisposed(std::vector<int> counts)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[i].disposed, counts[i]) << "element " << i;
    }
};

TEST_F(GrowListReferenceTest, EveryWayInAndOutBalances)
{
    EXPECT_EQ(list.pushBack(&p[0]), &p[0]);
    list.pushBack(nullptr);
    list.insertAt(0, &p[1]);
    list.insertAt(3, &p[0]);  // an element may sit in two slots
    EXPECT_EQ(contents(list), (std::vector<Probe*>{&p[1], &p[0], nullptr, &p[0]}));
    expectCounts({2, 1, 0, 0});

    list.set(2, &p[2]);  // null slot: nothing to release
    list.set(0, &p[1]);  // the element already there
    expectCounts({2, 1, 1, 0});
    list.swap(0, 2);
    expectCounts({2, 1, 1, 0});

    list.set(0, &p[3]);  // releases p[2]: its last reference
    expectCounts({2, 1, 0, 1});
    expectDisposed({0, 0, 1, 0});

    list.removeAt(1);
    EXPECT_EQ(contents(list), (std::vector<Probe*>{&p[3], &p[1], &p[0]}));
    expectCounts({1, 1, 0, 1});
    EXPECT_TRUE(list.removeValue(&p[1]));
    expectDisposed({0, 1, 1, 0});

    // Absent elements change nothing.
    int capacity = list.getCapacity();
    EXPECT_FALSE(list.removeValue(&p[2]));
    EXPECT_FALSE(list.removeValue(nullptr));
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_EQ(list.getCapacity(), capacity);
    expectCounts({1, 0, 0, 1});

    list.set(1, nullptr);
    list.clear();  // skips the null slot
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getData(), nullptr);
    EXPECT_EQ(list.getCapacity(), 0);
    expectDisposed({1, 1, 1, 1});

    CReferenceGrowList<Probe> empty;
    EXPECT_FALSE(empty.removeValue(&p[0]));
    EXPECT_EQ(empty.getCapacity(), 0);
    EXPECT_EQ(p[0].disposed, 1);
}

TEST_F(GrowListReferenceTest, DestructionReleasesTheElements)
{
    {
        CReferenceGrowList<Probe> local;
        local.pushBack(&p[0]);
        local.pushBack(&p[1]);
        qel_refptr<Probe> kept(&p[1]);
    }
    expectDisposed({1, 1, 0, 0});
}

// A disposal that edits the list while clear walks it. Each element is
// released exactly once and the list ends empty, whatever the edit.
struct ClearReaction {
    const char* name;
    int trigger;  // element whose disposal reacts
    bool addsElement;  // the reaction puts a fifth element into the list
    std::function<void(CReferenceGrowList<Probe>&, Probe*)> react;
};

void PrintTo(const ClearReaction& r, std::ostream* os) { *os << r.name; }

class GrowListClearWhileDisposing : public ::testing::TestWithParam<ClearReaction> {};

TEST_P(GrowListClearWhileDisposing, ReleasesEachElementOnce)
{
    const ClearReaction& r = GetParam();
    Probe p[5];
    CReferenceGrowList<Probe> list;
    for (int i = 0; i < 4; ++i)
        list.pushBack(&p[i]);
    p[r.trigger].onDispose = [&] { r.react(list, p); };
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    EXPECT_EQ(list.getCapacity(), 0);
    EXPECT_EQ(list.getData(), nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p[i].getRefCount(), 0) << "element " << i;
        EXPECT_EQ(p[i].disposed, i < 4 || r.addsElement ? 1 : 0) << "element " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Reactions, GrowListClearWhileDisposing,
    ::testing::Values(
        ClearReaction{"RemovesALaterElement", 0, false, [](auto& l, Probe* p) { l.removeValue(&p[2]); }},
        ClearReaction{"RemovesAnEarlierReleasedElement", 2, false, [](auto& l, Probe* p) { l.removeValue(&p[0]); }},
        ClearReaction{"RemovesAnEarlierSlot", 2, false, [](auto& l, Probe*) { l.removeAt(0); }},
        ClearReaction{"RemovesItself", 1, false, [](auto& l, Probe* p) { l.removeValue(&p[1]); }},
        ClearReaction{"AppendsANewElement", 1, true, [](auto& l, Probe* p) { l.pushBack(&p[4]); }},
        ClearReaction{"InsertsAtTheFront", 3, true,
                      [](auto& l, Probe* p) {
                          for (int i = 0; i < 30; ++i)
                              l.insertAt(0, nullptr);
                          l.insertAt(0, &p[4]);
                      }},
        ClearReaction{"ClearsTheListAgain", 1, false, [](auto& l, Probe*) { l.clear(); }}),
    [](const ::testing::TestParamInfo<ClearReaction>& info) { return std::string(info.param.name); });

TEST_F(GrowListReferenceTest, RemovalLeavesTheListConsistentForTheDisposal)
{
    for (int i = 0; i < 4; ++i)
        list.pushBack(&p[i]);
    // Releasing p[2] removes p[0] in front of it; the removal of p[2] must be
    // complete by then.
    p[2].onDispose = [&] { list.removeValue(&p[0]); };
    list.removeAt(2);
    EXPECT_EQ(contents(list), (std::vector<Probe*>{&p[1], &p[3]}));
    expectCounts({0, 1, 0, 1});
    expectDisposed({1, 0, 1, 0});

    // The new element is in its slot before the old one's disposal runs.
    p[3].onDispose = [&] { list.removeAt(0); };
    list.set(1, &p[2]);
    EXPECT_EQ(contents(list), (std::vector<Probe*>{&p[2]}));
    expectCounts({0, 0, 1, 0});
    expectDisposed({1, 1, 1, 1});
}

// Deleted on its last release; holds a child that may live only through it.
class Parent : public ReferenceQelOB {
public:
    qel_refptr<ReferenceQelOB> child;
};

TEST(GrowListTest, SetWithTheOldElementsOnlyChild)
{
    CReferenceGrowList<ReferenceQelOB> list;
    Parent* parent = new Parent;
    parent->child = new Parent;
    ReferenceQelOB* child = parent->child;
    list.pushBack(parent);
    list.set(0, child);  // the parent goes, the child stays
    EXPECT_EQ(list.get(0), child);
    EXPECT_EQ(child->getRefCount(), 1);
}

TEST(GrowListTest, CopiesHoldTheirOwnReferences)
{
    Probe a, b;
    {
        CReferenceList<Probe> first;
        first.pushBack(&a);
        first.pushBack(nullptr);
        first.setWatchCount(3);
        CReferenceList<Probe> second(first);
        EXPECT_EQ(second.getWatchCount(), 0);
        EXPECT_EQ(contents(second), contents(first));
        EXPECT_EQ(a.getRefCount(), 2);

        CReferenceList<Probe> third;
        third.pushBack(&b);
        third.setWatchCount(1);
        third = first;  // b released, a gains one, the watch count stays
        EXPECT_EQ(b.disposed, 1);
        EXPECT_EQ(a.getRefCount(), 3);
        EXPECT_EQ(third.getWatchCount(), 1);
        third = third;
        EXPECT_EQ(a.getRefCount(), 3);

        CReferenceList<Probe> moved(std::move(second));
        EXPECT_EQ(second.getCount(), 0);
        EXPECT_EQ(a.getRefCount(), 3);
        moved.removeAt(0);
        EXPECT_EQ(first.getWatchCount(), 3);  // untouched by list operations
    }
    EXPECT_EQ(a.getRefCount(), 0);
    EXPECT_EQ(a.disposed, 1);
    EXPECT_EQ(b.disposed, 1);

    CReferenceList<Probe> fresh;
    EXPECT_EQ(fresh.getWatchCount(), 0);
}

// ---------------------------------------------------------------------------
// Clear per element policy.

TEST(GrowListPolicyTest, PositionedClearOnlyResetsPositions)
{
    Probe items[3];
    {
        CPositionedGrowList<Probe> list;
        for (int i = 0; i < 3; ++i) {
            items[i].m_listPosition = i;
            items[i].incRef();
            list.pushBack(&items[i]);
        }
        list.pushBack(nullptr);
        EXPECT_EQ(items[0].getRefCount(), 1);  // no reference taken
        list.clear();
        EXPECT_EQ(list.getCount(), 0);
    }
    for (auto& item : items) {
        EXPECT_EQ(item.m_listPosition, -1);
        EXPECT_EQ(item.getRefCount(), 1);
        EXPECT_EQ(item.disposed, 0);
    }
}

TEST(GrowListPolicyTest, ReferencePositionedClearResetsThenReleases)
{
    Probe item;
    int positionAtDispose = 0;
    item.onDispose = [&] { positionAtDispose = item.m_listPosition; };
    {
        CReferencePositionedGrowList<Probe> list;
        item.m_listPosition = 0;
        list.pushBack(&item);
    }
    EXPECT_EQ(item.disposed, 1);
    EXPECT_EQ(positionAtDispose, -1);
}

TEST(GrowListPolicyTest, OwnedClearDeletes)
{
    std::vector<std::pair<int, int>> log;
    {
        COwnedGrowList<Owned> list;
        list.pushBack(new Owned(1, &log));
        list.pushBack(nullptr);
        list.pushBack(new Owned(2, &log));
        list.deleteAll();
        EXPECT_EQ((log), (std::vector<std::pair<int, int>>{{1, 5}, {2, 5}}));
        EXPECT_EQ(list.getCount(), 0);
        Owned* taken = list.pushBack(new Owned(3, &log));
        list.removeAt(0);  // removal does not delete: the caller takes it
        EXPECT_EQ(log.size(), 2u);
        delete taken;
        list.pushBack(new Owned(4, &log));
        // Owned + move: the moved-from list owns nothing any more.
        COwnedGrowList<Owned> other(std::move(list));
        EXPECT_EQ(list.getCount(), 0);
    }
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log.back().first, 4);
}

TEST(GrowListPolicyTest, OwnedPositionedClearResetsThenDeletes)
{
    std::vector<std::pair<int, int>> log;
    {
        COwnedPositionedGrowList<Owned> list;
        list.pushBack(new Owned(1, &log));
        list.pushBack(new Owned(2, &log));
    }
    EXPECT_EQ(log, (std::vector<std::pair<int, int>>{{1, -1}, {2, -1}}));
}

TEST(GrowListPolicyTest, SwapWithLastRemovalKeepsPositions)
{
    // Positions follow the elements through appends and removals from the
    // middle, the end and the front; the array shrinks by the grow rule.
    Probe items[25];
    CReferencePositionedGrowList<Probe> list;
    for (Probe& item : items)
        list.pushBackPositioned(&item);
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(items[i].m_listPosition, i);
    EXPECT_EQ(items[3].getRefCount(), 1);

    list.removeAtSwapLast(3);  // the last element takes the gap
    EXPECT_EQ(items[3].m_listPosition, -1);
    EXPECT_EQ(items[3].disposed, 1);
    EXPECT_EQ(list.get(3), &items[24]);
    EXPECT_EQ(items[24].m_listPosition, 3);
    list.removeAtSwapLast(list.getCount() - 1);  // the last one itself
    EXPECT_EQ(items[23].m_listPosition, -1);
    list.removeAtSwapLast(0);
    EXPECT_EQ(list.get(0), &items[22]);
    EXPECT_EQ(items[22].m_listPosition, 0);
    while (list.getCount() > 0)
        list.removeAtSwapLast(0);
    for (const Probe& item : items) {
        EXPECT_EQ(item.m_listPosition, -1);
        EXPECT_EQ(item.disposed, 1);
    }
    EXPECT_EQ(list.getCapacity(), 21);  // shrunk to 1 + the grow step at count 1
}

}  // namespace
