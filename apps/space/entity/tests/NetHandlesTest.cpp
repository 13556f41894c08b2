#include <gtest/gtest.h>

#include <vector>

#include "core/LogCapture.h"
#include "core/QelOB.h"
#include "server/NetHandles.h"
#include "server/NetInterfaces.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

// A light whose Destroy frees it whatever its count, as the client's lights
// and effects do.
class SelfFreeingLight : public NetLight {
public:
    explicit SelfFreeingLight(int* ended) : m_ended(ended) {}
    ~SelfFreeingLight() override { ++*m_ended; }
    void Destroy() override { delete this; }

private:
    int* m_ended;
};

} // namespace

// A handle holds one reference while it names its object, and a release
// gives it back; handles are kinds of their own.
TEST(NetHandles, AHandleHoldsItsObjectUntilReleasedAndNamesOnlyItsKind)
{
    qel_refptr<entitytest::RecordingNetLight> light(new entitytest::RecordingNetLight(CVector3()));
    const int live = liveNetHandles();
    const uint64_t first = acquireNetHandle<NetLight>(light.get());
    const uint64_t second = acquireNetHandle<NetLight>(light.get());
    ASSERT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_EQ(light->getRefCount(), 3);
    EXPECT_EQ(resolveNetHandle<NetLight>(first), light.get());
    EXPECT_EQ(resolveNetHandle<NetEffect>(first), nullptr) << "a light's handle names no effect";
    EXPECT_EQ(resolveNetHandle<NetLight>(0), nullptr);
    EXPECT_EQ(acquireNetHandle<NetLight>(nullptr), 0u);
    EXPECT_EQ(liveNetHandles(), live + 2);

    releaseNetHandle(first);
    releaseNetHandle(first);
    processDeferredReleases();
    EXPECT_EQ(light->getRefCount(), 2) << "a second release of the same handle gives nothing back";
    EXPECT_EQ(resolveNetHandle<NetLight>(first), nullptr);
    EXPECT_EQ(resolveNetHandle<NetLight>(second), light.get());
    releaseNetHandle(second);
    processDeferredReleases();
    EXPECT_EQ(light->getRefCount(), 1);
    EXPECT_EQ(liveNetHandles(), live);
}

// Destroy through the handles stales every handle of the object, calls
// Destroy once and gives the references back: an object that outlives its
// Destroy is released, one that frees itself is not touched again.
TEST(NetHandles, DestroyStalesEveryHandleOfTheObjectWhetherOrNotItFreesItself)
{
    qel_refptr<entitytest::RecordingNetJoint> joint(new entitytest::RecordingNetJoint());
    const uint64_t a = acquireNetHandle<NetJoint>(joint.get());
    const uint64_t b = acquireNetHandle<NetJoint>(joint.get());
    destroyNetObject(resolveNetHandle<NetJoint>(a));
    processDeferredReleases();
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(resolveNetHandle<NetJoint>(a), nullptr);
    EXPECT_EQ(resolveNetHandle<NetJoint>(b), nullptr);
    EXPECT_EQ(joint->getRefCount(), 1) << "both handles gave their reference back";
    releaseNetHandle(b);
    processDeferredReleases();
    EXPECT_EQ(joint->getRefCount(), 1) << "a stale handle releases nothing";

    int ended = 0;
    auto* light = new SelfFreeingLight(&ended);
    const uint64_t kept = acquireNetHandle<NetLight>(light);
    const uint64_t other = acquireNetHandle<NetLight>(light);
    destroyNetObject(resolveNetHandle<NetLight>(kept));
    processDeferredReleases();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(resolveNetHandle<NetLight>(kept), nullptr);
    EXPECT_EQ(resolveNetHandle<NetLight>(other), nullptr);
    releaseNetHandle(kept);
    releaseNetHandle(other);
    processDeferredReleases();
    EXPECT_EQ(ended, 1) << "nothing reached the freed light";
}

// An object the client frees by itself (a timed instance, an effect's
// instances with the effect) stales its handles from its destructor, and a
// new object at the same address is not named by them.
TEST(NetHandles, AnObjectFreedByTheClientStalesItsHandlesAndANewOneAtItsAddressIsNotNamed)
{
    int ended = 0;
    auto* light = new SelfFreeingLight(&ended);
    const uint64_t handle = acquireNetHandle<NetLight>(light);
    light->Destroy(); // the client's own Destroy, not through the handle
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(resolveNetHandle<NetLight>(handle), nullptr);

    auto* next = new SelfFreeingLight(&ended);
    const uint64_t fresh = acquireNetHandle<NetLight>(next);
    EXPECT_NE(fresh, handle);
    EXPECT_EQ(resolveNetHandle<NetLight>(handle), nullptr) << "an old handle names no later object";
    EXPECT_EQ(resolveNetHandle<NetLight>(fresh), next);
    releaseNetHandle(handle);
    destroyNetObject(next);
    releaseNetHandle(fresh);
    processDeferredReleases();
    EXPECT_EQ(ended, 2);
}

namespace {

// A light whose Destroy first destroys another object through the handles
// (as an effect may end its instances), then frees itself.
class LightEndingAnother : public NetLight {
public:
    LightEndingAnother(NetJoint* other, int* ended) : m_other(other), m_ended(ended) {}
    ~LightEndingAnother() override { ++*m_ended; }
    void Destroy() override
    {
        destroyNetObject(m_other);
        delete this;
    }

private:
    NetJoint* m_other;
    int* m_ended;
};

} // namespace

// A Destroy through the handles inside another: each answers for its own
// object, so the outer object that freed itself is not released again, and
// the inner one that outlived its Destroy gets its references back.
TEST(NetHandles, ADestroyInsideAnotherAnswersForItsOwnObject)
{
    qel_refptr<entitytest::RecordingNetJoint> joint(new entitytest::RecordingNetJoint());
    int ended = 0;
    auto* light = new LightEndingAnother(joint.get(), &ended);
    const uint64_t lightHandle = acquireNetHandle<NetLight>(light);
    const uint64_t jointHandle = acquireNetHandle<NetJoint>(joint.get());
    destroyNetObject(resolveNetHandle<NetLight>(lightHandle));
    processDeferredReleases();
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(joint->getRefCount(), 1) << "the inner object's handle gave its reference back";
    EXPECT_EQ(resolveNetHandle<NetJoint>(jointHandle), nullptr);
    EXPECT_EQ(resolveNetHandle<NetLight>(lightHandle), nullptr);
}

// A full table makes no handle: a new object handed on through its handle
// alone is destroyed at once instead of being left to nobody, and a slot
// given back makes room again.
TEST(NetHandles, AFullTableMakesNoHandleAndDestroysTheNewObjectItWouldHaveHeld)
{
    qel_refptr<entitytest::RecordingNetLight> filler(new entitytest::RecordingNetLight(CVector3()));
    const int live = liveNetHandles();
    rearmNetHandleFullReport();
    testsupport::LogCapture log;
    std::vector<uint64_t> held;
    held.reserve(size_t(kMaxNetHandles));
    for (uint64_t h; liveNetHandles() < kMaxNetHandles && (h = acquireNetHandle<NetLight>(filler.get())) != 0;)
        held.push_back(h);
    ASSERT_EQ(liveNetHandles(), kMaxNetHandles);
    EXPECT_EQ(acquireNetHandle<NetLight>(filler.get()), 0u);
    EXPECT_TRUE(log.contains("the table is full")) << "said when the table fills";

    int ended = 0;
    EXPECT_EQ(acquireNewNetHandle<NetLight>(new SelfFreeingLight(&ended)), 0u);
    EXPECT_EQ(ended, 1) << "the new light was destroyed, not left without a holder";
    qel_refptr<entitytest::RecordingNetJoint> joint(new entitytest::RecordingNetJoint());
    EXPECT_EQ(acquireNewNetHandle<NetJoint>(joint.get()), 0u);
    EXPECT_EQ(joint->destroys, 1);
    EXPECT_EQ(acquireNewNetHandle<NetJoint>(nullptr), 0u);
    EXPECT_EQ(log.countContaining("the table is full"), 1) << "said once";

    releaseNetHandle(held.back());
    held.pop_back();
    processDeferredReleases();
    const uint64_t fresh = acquireNewNetHandle<NetLight>(new SelfFreeingLight(&ended));
    EXPECT_NE(fresh, 0u) << "a released slot makes room";
    destroyNetObject(resolveNetHandle<NetLight>(fresh));
    EXPECT_EQ(ended, 2);

    destroyNetObject<NetLight>(filler.get());
    processDeferredReleases();
    EXPECT_EQ(filler->getRefCount(), 1) << "every handle of the filler gave its reference back";
    EXPECT_EQ(liveNetHandles(), live);
}
