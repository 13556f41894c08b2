// Deferred vertex blasters and the geometry budget: building on first use,
// the most-recently-used list, trimming over budget and idle time, eviction
// and rebuilding, destruction, and a callback that throws.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/DeferredVertexBlaster.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int64_t kMiB = 1024 * 1024;

// Builds parts of a given byte size (vertices of 32 bytes, no canvas, so
// nothing is allocated) and counts its calls.
class SizedCallback : public DeferredVertexBlaster_Callback {
public:
    SizedCallback(int64_t bytes, int parts = 1, bool throwAfter = false)
        : m_bytes(bytes), m_parts(parts), m_throw(throwAfter)
    {
        m_description = new CQelVertexDescription(32, 1);
        m_description->setElement(0, 0, 0, 3, 0);
        m_description->finish();
    }
    CQelString describe() override { return CQelString(u"sized"); }
    void geometryDropped() override { ++drops; }
    void rebuild(DeferredVertexBlaster*, DeferredVertexBlasterParts& parts) override
    {
        ++calls;
        for (int i = 0; i < m_parts; ++i) {
            qel_refptr<VertexCommands> commands = new VertexCommands(1);
            commands->setCommand(0, 1, 0, 0, 6);
            parts.push_back(new VertexBlaster(6, int(m_bytes / m_parts / 32), kIndexType16, m_description.get(),
                                              commands.get(), nullptr, false));
        }
        if (m_throw)
            throw std::runtime_error("rebuild failed");
    }
    int calls = 0;
    int drops = 0;

private:
    int64_t m_bytes;
    int m_parts;
    bool m_throw;
    qel_refptr<CQelVertexDescription> m_description;
};

DeferredVertexBlaster_Controller& controller()
{
    return DeferredVertexBlaster_Controller::instance();
}

class DeferredVertexBlasters : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test leaves the list as it found it.
        ASSERT_EQ(controller().getCount(), 0);
        ASSERT_EQ(controller().getTotalBytes(), 0);
    }
};

TEST_F(DeferredVertexBlasters, BuildOnceOnFirstDrawWithTheBoxKnownBefore)
{
    qel_refptr<SizedCallback> callback = new SizedCallback(32 * 100, 2);
    qel_refptr<DeferredVertexBlaster> blaster = new DeferredVertexBlaster(CBox(-1, -2, -3, 4, 5, 6), callback.get());
    CBox box;
    blaster->getBoundingBox(box);
    EXPECT_EQ(box.m_min.y, -2.0f);
    EXPECT_EQ(box.m_max.z, 6.0f);
    EXPECT_EQ(blaster->getTriangleCount(), 0);
    EXPECT_FALSE(blaster->isResident());

    blaster->draw(0, 5.0);
    blaster->draw(0, 5.0);
    EXPECT_EQ(callback->calls, 1);
    EXPECT_TRUE(blaster->isResident());
    EXPECT_EQ(blaster->getTriangleCount(), 4); // two parts of 6 triangle indices
    EXPECT_EQ(controller().getTotalBytes(), 2 * (6 * 2 + 50 * 32));
    EXPECT_EQ(blaster->getLastUse(), 5.0);
    blaster = nullptr;
    EXPECT_EQ(controller().getTotalBytes(), 0);
    EXPECT_EQ(controller().getCount(), 0);
}

TEST_F(DeferredVertexBlasters, TrimEvictsOnlyIdleGeometryOverBudgetFromTheTail)
{
    qel_refptr<SizedCallback> callback = new SizedCallback(200 * kMiB);
    qel_refptr<DeferredVertexBlaster> older = new DeferredVertexBlaster(CBox(), callback.get());
    qel_refptr<DeferredVertexBlaster> newer = new DeferredVertexBlaster(CBox(), callback.get());
    older->touch(0, 0.0);
    newer->touch(0, 10.0); // 400 MiB resident: over budget, but nothing idle yet
    EXPECT_TRUE(older->isResident());
    const int64_t both = controller().getTotalBytes();
    EXPECT_GT(both, kDeferredGeometryBudget);

    controller().trim(25.0);
    EXPECT_TRUE(older->isResident());
    EXPECT_TRUE(newer->isResident());
    controller().trim(30.0); // exactly 30 s is not more than the idle time
    EXPECT_TRUE(older->isResident());
    controller().trim(31.0);
    EXPECT_FALSE(older->isResident());
    EXPECT_TRUE(newer->isResident()); // under budget again: trimming stops
    EXPECT_EQ(controller().getTotalBytes(), both / 2);
    EXPECT_EQ(controller().getTail(), newer.get());

    // The evicted blaster is rebuilt on its next draw and heads the list.
    older->draw(0, 41.0);
    EXPECT_TRUE(older->isResident());
    EXPECT_EQ(callback->calls, 3);
    EXPECT_EQ(controller().getHead(), older.get());
    // The rebuild trimmed on its own: the newer one was idle for 31 s.
    EXPECT_FALSE(newer->isResident());
    EXPECT_EQ(controller().getCount(), 1);
}

// The program's budget and idle time: the idle geometry over it goes, least
// recently used first, its callback told before its parts go; the figures
// count what was built and what was trimmed.
TEST_F(DeferredVertexBlasters, ASetBudgetTrimsIdleGeometryAndTellsItsCallbacks)
{
    struct Restore {
        ~Restore() { controller().setBudget(kDeferredGeometryBudget, kDeferredIdleSeconds); }
    } restore;
    const int64_t built = controller().getBuiltBytes(), trimmed = controller().getTrimmedBytes();
    const int64_t builds = controller().getBuiltCount(), trims = controller().getTrimmedCount();
    std::vector<qel_refptr<SizedCallback>> callbacks;
    std::vector<qel_refptr<DeferredVertexBlaster>> blasters;
    for (int i = 0; i < 4; ++i) {
        callbacks.push_back(new SizedCallback(kMiB));
        blasters.push_back(new DeferredVertexBlaster(CBox(), callbacks.back().get()));
        blasters.back()->draw(0, double(i)); // 0 is the oldest
    }
    const int64_t one = blasters[0]->getPartsByteSize();
    controller().setBudget(3 * one + 1, 10.0);
    EXPECT_EQ(controller().getBuiltBytes() - built, 4 * one);
    EXPECT_EQ(controller().getBuiltCount() - builds, 4);
    EXPECT_EQ(controller().getTotalBytes(), 4 * one) << "nothing idle for 10 s yet";

    // At 12 s blasters 0 and 1 are idle: one of them brings the total under.
    controller().trim(12.0);
    EXPECT_FALSE(blasters[0]->isResident());
    EXPECT_TRUE(blasters[1]->isResident());
    EXPECT_EQ(callbacks[0]->drops, 1);
    EXPECT_EQ(callbacks[1]->drops, 0);
    EXPECT_EQ(controller().getTrimmedBytes() - trimmed, one);
    EXPECT_EQ(controller().getTrimmedCount() - trims, 1);

    // Drawn again, it is built and heads the list; its build trims the next
    // idle one (1, idle for 19 s at 20 s).
    blasters[0]->draw(0, 20.0);
    EXPECT_EQ(callbacks[0]->calls, 2);
    EXPECT_FALSE(blasters[1]->isResident());
    EXPECT_EQ(callbacks[1]->drops, 1);
    EXPECT_TRUE(blasters[2]->isResident());
    EXPECT_EQ(controller().getBudget(), 3 * one + 1);
    EXPECT_EQ(controller().getIdleSeconds(), 10.0);
}

// After a jump of the view the next frame keeps, over the budget, only what
// it uses, however recently the rest was used; the frame after it keeps to
// the idle time again.
TEST_F(DeferredVertexBlasters, TheFrameAfterAJumpKeepsOnlyWhatItUsesOverTheBudget)
{
    struct Restore {
        ~Restore() { controller().setBudget(kDeferredGeometryBudget, kDeferredIdleSeconds); }
    } restore;
    std::vector<qel_refptr<SizedCallback>> callbacks;
    std::vector<qel_refptr<DeferredVertexBlaster>> blasters;
    for (int i = 0; i < 4; ++i) {
        callbacks.push_back(new SizedCallback(kMiB));
        blasters.push_back(new DeferredVertexBlaster(CBox(), callbacks.back().get()));
        blasters.back()->draw(0, 10.0); // the place left, drawn in the last frame
    }
    const int64_t one = blasters[0]->getPartsByteSize();
    controller().setBudget(3 * one + 1, 10.0);
    controller().keepOnlyNextFrame();
    // The new place's frame: its first trim, then two new blasters drawn.
    controller().trim(10.05);
    EXPECT_FALSE(blasters[0]->isResident()) << "not used in this frame, over the budget";
    EXPECT_TRUE(blasters[1]->isResident()) << "under the budget again";
    std::vector<qel_refptr<DeferredVertexBlaster>> fresh;
    for (int i = 0; i < 2; ++i) {
        fresh.push_back(new DeferredVertexBlaster(CBox(), callbacks[size_t(i)].get()));
        fresh.back()->draw(0, 10.05);
    }
    blasters[3]->draw(0, 10.05); // the place left shows in the new one too
    EXPECT_FALSE(blasters[1]->isResident());
    EXPECT_FALSE(blasters[2]->isResident());
    EXPECT_TRUE(blasters[3]->isResident());
    EXPECT_TRUE(fresh[0]->isResident());
    EXPECT_TRUE(fresh[1]->isResident());
    EXPECT_EQ(callbacks[1]->drops, 1);
    // The next frame: the idle time again (nothing idle for 10 s).
    blasters[0]->draw(0, 10.1);
    EXPECT_TRUE(blasters[0]->isResident());
    EXPECT_TRUE(fresh[0]->isResident());
    EXPECT_TRUE(fresh[1]->isResident());
    EXPECT_TRUE(blasters[3]->isResident());
    EXPECT_FALSE(controller().isKeepingOnlyNextFrame());
}

TEST_F(DeferredVertexBlasters, DrawingMovesToTheHeadFromAnyPlace)
{
    qel_refptr<SizedCallback> callback = new SizedCallback(32);
    std::vector<qel_refptr<DeferredVertexBlaster>> blasters;
    for (int i = 0; i < 3; ++i) {
        blasters.push_back(new DeferredVertexBlaster(CBox(), callback.get()));
        blasters.back()->touch(0, double(i));
    }
    // List: 2, 1, 0.
    for (int pick : {1, 0, 0, 2}) { // middle, tail, head, tail
        blasters[size_t(pick)]->draw(0, 10.0);
        EXPECT_EQ(controller().getHead(), blasters[size_t(pick)].get());
        EXPECT_EQ(controller().getCount(), 3);
    }
    EXPECT_EQ(controller().getTail(), blasters[1].get());
    blasters[0] = nullptr; // in the middle
    EXPECT_EQ(controller().getCount(), 2);
    EXPECT_EQ(controller().getHead(), blasters[2].get());
    EXPECT_EQ(controller().getTail(), blasters[1].get());
}

TEST_F(DeferredVertexBlasters, AThrowingCallbackLeavesNothingBehind)
{
    qel_refptr<SizedCallback> callback = new SizedCallback(64 * kMiB, 3, true);
    qel_refptr<DeferredVertexBlaster> blaster = new DeferredVertexBlaster(CBox(), callback.get());
    EXPECT_THROW(blaster->draw(0, 1.0), std::runtime_error);
    EXPECT_FALSE(blaster->isResident());
    EXPECT_FALSE(blaster->isListed());
    EXPECT_TRUE(blaster->getParts().empty());
    EXPECT_EQ(blaster->getTriangleCount(), 0);
    EXPECT_EQ(controller().getCount(), 0);
    EXPECT_EQ(controller().getTotalBytes(), 0);
}

TEST_F(DeferredVertexBlasters, AFrameWithNothingEvictableCostsOneComparison)
{
    qel_refptr<SizedCallback> big = new SizedCallback(260 * kMiB);
    qel_refptr<SizedCallback> small = new SizedCallback(32);
    std::vector<qel_refptr<DeferredVertexBlaster>> blasters;
    blasters.push_back(new DeferredVertexBlaster(CBox(), big.get()));
    blasters.back()->touch(0, 100.0);
    for (int i = 1; i < 10000; ++i) {
        blasters.push_back(new DeferredVertexBlaster(CBox(), small.get()));
        blasters.back()->touch(0, 100.0);
    }
    ASSERT_EQ(controller().getCount(), 10000);
    ASSERT_GT(controller().getTotalBytes(), kDeferredGeometryBudget);
    controller().resetTrimComparisons();
    controller().trim(110.0);
    EXPECT_EQ(controller().getTrimComparisons(), 1);
    EXPECT_EQ(controller().getCount(), 10000);
    blasters.clear();
    EXPECT_EQ(controller().getTotalBytes(), 0);
}

} // namespace
