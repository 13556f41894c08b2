/*
 * Checks how the object pool lends, takes back, refuses and frees objects, using a creator that
 * counts what it is asked to do. Counted objects raise and lower the creator's live counter, which
 * makes destruction visible. The creator is declared before the pool in each test, so it outlives
 * the pooled objects that write to its counter.
 */
#include <gtest/gtest.h>

#include "core/MessageBoxCapture.h"
#include "core/Report.h"
#include "software/ObjectPool.h"

namespace {

// Counts the live objects it made and the objects given back to it.
class Counted : public ReferenceQelOB {
public:
    explicit Counted(int* live) : m_live(live) { ++*m_live; }
    ~Counted() override { --*m_live; }

private:
    int* m_live;
};

class CountingCreator : public CObjectCreator {
public:
    ReferenceQelOB* create() override
    {
        // Counted before the failure check, so a failed attempt is included.
        ++created;
        return failing ? nullptr : new Counted(&live);
    }
    void prepare(ReferenceQelOB*) override { ++prepared; }
    int created = 0;
    int prepared = 0;
    int live = 0;
    bool failing = false;
};

using BoxCapture = testsupport::MessageBoxCapture;

TEST(ObjectPool, PrefilledObjectsAreLentLowestAddressFirstThenNewOnesAreMade)
{
    CountingCreator creator;
    std::unique_ptr<CObjectContainer> pool;
    createObjectContainer(pool, 2, &creator);
    EXPECT_EQ(pool->freeCount(), 2);
    ReferenceQelOB* a = pool->acquire();
    ReferenceQelOB* b = pool->acquire();
    EXPECT_LT(a, b);
    EXPECT_EQ(creator.created, 2);
    // Both prefilled objects are out, so this call makes a third; it belongs to the pool although
    // it is lent.
    ReferenceQelOB* c = pool->acquire();
    EXPECT_EQ(creator.created, 3);
    EXPECT_TRUE(pool->isMember(c));
    EXPECT_FALSE(pool->isFree(c));
    EXPECT_EQ(pool->totalCount(), 3);
}

TEST(ObjectPool, ReleasedObjectIsLentAgainAndPreparedOnReturn)
{
    CountingCreator creator;
    CObjectContainer pool;
    pool.prefill(1, &creator);
    ReferenceQelOB* first = pool.acquire();
    pool.release(first);
    EXPECT_EQ(creator.prepared, 1);
    EXPECT_EQ(pool.acquire(), first);
    pool.release(first);
    pool.release(first); // twice: kept once, prepared again
    EXPECT_EQ(pool.freeCount(), 1);
    // One preparation per release, the repeated one included; acquire adds none.
    EXPECT_EQ(creator.prepared, 3);
}

TEST(ObjectPool, ForeignObjectsAreRefusedWithAReport)
{
    BoxCapture boxes;
    CountingCreator creator;
    CObjectContainer pool;
    pool.prefill(1, &creator);
    qel_refptr<ReferenceQelOB> stranger = new Counted(&creator.live);
    pool.release(stranger.get());
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_FALSE(pool.isFree(stranger.get()));
    EXPECT_NE(pool.acquire(), stranger.get());
    // The refused object was not prepared either.
    EXPECT_EQ(creator.prepared, 0);
}

TEST(ObjectPool, DestroyingThePoolFreesItsObjectsButNotThoseStillHeld)
{
    CountingCreator creator;
    qel_refptr<ReferenceQelOB> held;
    {
        CObjectContainerThread pool;
        pool.prefill(3, &creator);
        held = pool.acquire();
        EXPECT_EQ(creator.live, 3);
    }
    // The pool let go of its three objects, but held has its own reference to one, which lives
    // until that is dropped.
    EXPECT_EQ(creator.live, 1);
    held = nullptr;
    EXPECT_EQ(creator.live, 0);
}

TEST(ObjectPool, CreatorWithoutObjectsGivesNull)
{
    CountingCreator creator;
    creator.failing = true;
    CObjectContainer pool;
    pool.prefill(2, &creator);
    // A null from the creator is not stored, neither by prefill nor as a member.
    EXPECT_EQ(pool.totalCount(), 0);
    EXPECT_EQ(pool.acquire(), nullptr);
}

} // namespace
