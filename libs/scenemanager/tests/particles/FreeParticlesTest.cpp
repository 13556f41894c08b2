// The free-particle container: slots, emission, update and painting.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Random.h"
#include "particles/FreeParticles.h"
#include "particles/PainterFixture.h"

using namespace paintertest;

namespace {

// Long-lived, still particles unless a test changes the class.
NetParticleEffectData stillData()
{
    // Both entries of each pair are equal, so no random spread remains and the tests can expect
    // exact values.
    NetParticleEffectData d;
    d.LifeTime[0] = d.LifeTime[1] = 10.0f;
    d.ParticleSpeed[0] = d.ParticleSpeed[1] = 0.0f;
    // With Physic off neither gravity nor the speed limit applies; tests that need them switch it
    // on.
    d.Physic = false;
    d.ParticleSize[0] = d.ParticleSize[1] = d.ParticleSize[2] = d.ParticleSize[3] = 1.0f;
    d.RotationSpeed[0] = d.RotationSpeed[1] = 0.0f;
    return d;
}

// The container paints through the port of the base fixture, so its particles end up in f.store().
// The base is constructed first and destroyed last, which keeps the port alive for as long as this
// fixture holds the container.
struct FreeFixture : PainterFixture {
    FreeFixture() : container(new Free_ParticleMeshContainer(&port)) {}
    int32_t addClass(const NetParticleEffectData& d)
    {
        // Every class gets a material of its own. The returned index is what emit() expects.
        return container->addClass(container->createClass(material(), d));
    }
    qel_refptr<Free_ParticleMeshContainer> container;
};

TEST(FreeParticles, SlotsAreReusedLowestFirst)
{
    FreeFixture f;
    const int32_t c = f.addClass(stillData());
    for (int i = 0; i < 3; ++i)
        f.container->emit(CVector3(float(i), 0, 5), CVector3(0, 0, 0), c);
    EXPECT_EQ(f.container->getHighWaterMark(), 3);
    // A lifetime of 0 is passed by any positive step, so the next update frees this slot while its
    // neighbours live on.
    f.container->slot(1).lifetime = 0.0;
    f.container->update(0.01);
    EXPECT_EQ(f.container->getSlot(1).alive, 0);
    EXPECT_EQ(f.container->getLiveCount(), 2);
    f.container->emit(CVector3(7, 0, 5), CVector3(0, 0, 0), c);
    EXPECT_EQ(f.container->getSlot(1).position.x, 7.0f);
    // The hole at slot 1 has been refilled by the previous emit, so this particle has to open slot
    // 3 and raise the mark to 4. Reusing a slot leaves the mark alone.
    f.container->emit(CVector3(8, 0, 5), CVector3(0, 0, 0), c);
    EXPECT_EQ(f.container->getSlot(3).position.x, 8.0f);
    EXPECT_EQ(f.container->getHighWaterMark(), 4);
}

TEST(FreeParticles, AFullStoreDropsUntilASlotIsFreed)
{
    FreeFixture f;
    const int32_t c = f.addClass(stillData());
    // One more than the 16384 slots: the last emit is dropped silently and overwrites no living
    // particle.
    for (int i = 0; i < 16385; ++i)
        f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), c);
    EXPECT_EQ(f.container->getLiveCount(), 16384);
    EXPECT_EQ(f.container->getHighWaterMark(), 16384);
    // A single free slot deep inside a full store: the next emit has to find exactly this one.
    f.container->slot(9000).lifetime = 0.0;
    f.container->update(0.01);
    EXPECT_EQ(f.container->getLiveCount(), 16383);
    f.container->emit(CVector3(3, 0, 5), CVector3(0, 0, 0), c);
    EXPECT_EQ(f.container->getLiveCount(), 16384);
    EXPECT_EQ(f.container->getSlot(9000).position.x, 3.0f);
}

// The lifetime is 1 in every case, so age is also the fraction of life gone by. Fade-in counts
// from birth and fade-out back from death: age 0.9 with a fade-out of 0.2 leaves 0.1 / 0.2 = 0.5.
struct AlphaCase {
    const char* name;
    float fadeIn, fadeOut;
    double age;
    float alpha;
};

TEST(FreeParticles, FadesFromTheAgeBeforeTheUpdate)
{
    const AlphaCase cases[] = {
        {"fade-in half way", 0.5f, 0.0f, 0.25, 0.5f},
        {"fade-out half way", 0.0f, 0.2f, 0.9, 0.5f},
        {"between the fades", 0.1f, 0.1f, 0.5, 1.0f},
        {"fade-out of 0 never fades", 0.0f, 0.0f, 0.99, 1.0f},
        {"negative fade-out never fades", 0.0f, -1.0f, 0.99, 1.0f},
    };
    for (const AlphaCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreeFixture f;
        NetParticleEffectData d = stillData();
        d.LifeTime[0] = d.LifeTime[1] = 1.0f;
        d.FadeInTime = c.fadeIn;
        d.FadeOutTime = c.fadeOut;
        const int32_t k = f.addClass(d);
        f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), k);
        f.container->slot(0).age = c.age;
        f.container->update(0.001);
        // The tolerance tells the two ages apart: for the fade-in case the age after the update,
        // 0.251, would give 0.502 instead of 0.5.
        EXPECT_NEAR(f.container->getSlot(0).alpha, c.alpha, 1e-5);
    }
}

TEST(FreeParticles, PhysicsSwitchAndSpeedLimit)
{
    struct Case {
        bool physic;
        float maxSpeed;
        float expectedSpeed;
    };
    // With Physic off even a limit of 1 leaves the speed at 200. With it on, a MaxSpeed of 50 cuts
    // the speed to 50, while 100 leaves it at 200.
    const Case cases[] = {{false, 1.0f, 200.0f}, {true, 100.0f, 200.0f}, {true, 50.0f, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.physic << " " << c.maxSpeed);
        FreeFixture f;
        NetParticleEffectData d = stillData();
        d.Physic = c.physic;
        d.MaxSpeed = c.maxSpeed;
        d.Gravity = CVector3(0, 0, 0);
        d.ParticleSpeed[0] = d.ParticleSpeed[1] = 200.0f;
        f.container->emit(CVector3(0, 0, 5), CVector3(1, 0, 0), f.addClass(d));
        f.container->update(0.01);
        EXPECT_NEAR(f.container->getSlot(0).velocity.length(), c.expectedSpeed, 1e-3);
    }
    // Gravity only with Physic on.
    FreeFixture f;
    NetParticleEffectData d = stillData();
    d.Gravity = CVector3(0, -10, 0);
    d.MaxSpeed = 1000.0f;
    const int32_t off = f.addClass(d);
    // Class off was created before this change and must stay without physics, so a class may not
    // follow later edits of d.
    d.Physic = true;
    const int32_t on = f.addClass(d);
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), off);
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), on);
    f.container->update(0.5);
    EXPECT_EQ(f.container->getSlot(0).velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(f.container->getSlot(1).velocity.y, -5.0f);
    // Velocity is updated before position: -10 * 0.5 = -5, then -5 * 0.5 = -2.5. Moving with the
    // old velocity would leave the particle at 0.
    EXPECT_FLOAT_EQ(f.container->getSlot(1).position.y, -2.5f);
}

TEST(FreeParticles, DeathAfterTheAgePassesTheLifetimeAndOthersStillMove)
{
    FreeFixture f;
    NetParticleEffectData d = stillData();
    d.LifeTime[0] = d.LifeTime[1] = 1.0f;
    const int32_t k = f.addClass(d);
    for (int i = 0; i < 3; ++i)
        f.container->emit(CVector3(0, 0, 5), CVector3(1, 0, 0), k);
    // The class has speed 0, so the velocity is set by hand after emission.
    for (int i = 0; i < 3; ++i)
        f.container->slot(i).velocity = CVector3(1, 0, 0);
    // The particle that dies first sits between two living ones, so an update loop that stopped or
    // skipped after a death would show in slot 2.
    f.container->slot(1).lifetime = 0.75;
    f.container->update(0.5);
    f.container->update(0.5);  // ages 1.0: slot 1 (0.75) dies, the others live on
    EXPECT_EQ(f.container->getSlot(1).alive, 0);
    EXPECT_EQ(f.container->getSlot(0).alive, 1);
    EXPECT_EQ(f.container->getSlot(2).alive, 1);
    EXPECT_FLOAT_EQ(f.container->getSlot(2).position.x, 1.0f);
    // At age 1.0 the others had reached their lifetime but not passed it. This step takes them to
    // 1.5 and ends them.
    f.container->update(0.5);
    EXPECT_EQ(f.container->getLiveCount(), 0);
}

TEST(FreeParticles, PaintsTheFrameOfItsAge)
{
    FreeFixture f;
    NetParticleEffectData d = stillData();
    d.LifeTime[0] = d.LifeTime[1] = 1.0f;
    d.TextureIndices = 4;
    d.Images[0] = 4;
    d.Images[1] = 1;
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), f.addClass(d));
    // Painting without an update uses this age as it is: 0.6 of the lifetime times 4 frames is
    // 2.4, which selects frame 2.
    f.container->slot(0).age = 0.6;
    f.container->paint(nullptr, 0);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[7], 0.5f);  // frame 2 of 4: u from 0.5

    // Lifetime 0 shows the first frame; orientation 3 draws nothing.
    f.painter().reset();
    // Without a lifetime no frame can be derived from the age, so FirstImage decides: frame 1 of 4
    // starts at u = 0.25.
    d.LifeTime[0] = d.LifeTime[1] = 0.0f;
    d.FirstImage[0] = d.FirstImage[1] = 1.0f;
    const int32_t zero = f.addClass(d);
    d.Orientation = 3;
    const int32_t hidden = f.addClass(d);
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), zero);
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), hidden);
    // Cleared after the two emits; done earlier, slot 0 would have been reused by the first of
    // them.
    f.container->slot(0).alive = 0;  // only the new ones
    f.container->paint(nullptr, 0);
    ASSERT_EQ(f.store().getPolygonCount(), 1);
    EXPECT_FLOAT_EQ(f.vertexFloats(0, 0)[7], 0.25f);
}

TEST(FreeParticles, HostileIndicesAndParameters)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    FreeFixture f;
    NetParticleEffectData d = stillData();
    const int32_t k = f.addClass(d);
    // One class exists, with index 0, so 1 is the nearest invalid index. The other values catch
    // negative and very large ones.
    for (int32_t bad : {-1, 1, 1000000, std::numeric_limits<int32_t>::min()})
        f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), bad);
    EXPECT_EQ(f.container->getLiveCount(), 0);
    EXPECT_EQ(f.container->addClass(nullptr), -1);

    d.LifeTime[0] = nan;
    d.Images[0] = 0;
    d.Images[1] = -7;
    // 1e20 does not fit into a 32-bit integer, so it needs limiting before it can serve as a frame
    // number.
    d.FirstImage[0] = d.FirstImage[1] = 1e20f;
    d.FadeInTime = nan;
    d.FadeOutTime = nan;
    d.MaxSpeed = nan;
    d.Physic = true;
    d.Disturbance = 1e30f;
    d.DisturbanceFactor = 1e30f;
    const int32_t wild = f.addClass(d);
    f.container->emit(CVector3(0, 0, 5), CVector3(0, 0, 0), k);
    f.container->emit(CVector3(0, 0, 5), CVector3(nan, 0, 0), wild);
    f.container->paint(nullptr, 0);
    // Neither a NaN step nor a negative one may advance time. The particle with the NaN lifetime
    // would die in any real step, so a count of 2 shows that both calls were ignored.
    f.container->update(nan);
    f.container->update(-1.0);
    EXPECT_EQ(f.container->getLiveCount(), 2);
    f.container->update(0.01);
    // The NaN lifetime counted as 0: gone after the first update.
    EXPECT_EQ(f.container->getLiveCount(), 1);
    EXPECT_EQ(f.container->getSlot(1).alive, 0);
}

TEST(FreeParticles, EmittingAndUpdatingLeaveTheGameSequence)
{
    FreeFixture f;
    NetParticleEffectData d = stillData();
    d.Disturbance = 3.0f;
    d.DisturbanceFactor = 100.0f;
    const int32_t k = f.addClass(d);
    // The global generator and a private one start from the same seed. If emit, update or paint
    // took even one number from the global sequence, the comparison at the end would be shifted
    // and fail.
    qelSrand(555);
    CQelRandom game(555);
    for (int i = 0; i < 100; ++i)
        f.container->emit(CVector3(0, 0, 5), CVector3(0, 1, 0), k);
    f.container->update(0.1);
    f.container->paint(nullptr, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(qelRand(), game.next());
}

} // namespace
