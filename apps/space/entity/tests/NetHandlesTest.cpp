#include <gtest/gtest.h>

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
