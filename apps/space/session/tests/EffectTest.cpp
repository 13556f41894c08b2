// Effects and their instances on a manager whose world paints through a
// system port: lifetimes and who gets the instance, the effect's end, the
// manager's index-keeping list, the sprite meshes, and the free particles'
// distance band, count and cone.
#include <gtest/gtest.h>

#include <cmath>

#include "effect/LocalEffect.h"
#include "support/EffectFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

// EffectFixture supplies the manager, the entity and camera helpers and the particle store. The
// two effect helpers return raw pointers, and the tests end those effects themselves with Destroy.
struct Effects : ::testing::Test, sessiontest::EffectFixture {
    // The lifetime decides who gets an instance. Above zero createEffectInstance returns null and
    // the manager ends the instance itself, while at zero or below the caller receives the
    // pointer.
    NetEffect* decal(float lifetime, float width = 1, float height = 1)
    {
        return manager->createDecalEffect(NetParticleMaterial(), CVector4(0, 0, 1, 1), width, height, 1, 1,
                                          lifetime, 0);
    }
    // A free-particle effect (negative lifetime) with the count per second,
    // the cone and long-lived particles.
    NetEffect* freeParticles(float count, float openMin, float openMax)
    {
        NetParticleEffectData data;
        // Both ends of the count range are equal, so the emission rate has no random spread of its
        // own and the tests can compare against exact numbers. The cone keeps separate ends.
        data.ParticleCount[0] = data.ParticleCount[1] = count;
        data.OpenRadius[0] = openMin;
        data.OpenRadius[1] = openMax;
        data.LifeTime[0] = data.LifeTime[1] = 1000.0f;
        return manager->createParticleEffect(NetParticleMaterial(), CVector4(0, 0, 1, 1), -1.0f, data);
    }
    int live() { return particles()->getLiveCount(); }
};

TEST_F(Effects, ATimedInstanceIsNotHandedOutAndEndsAfterItsLifetime)
{
    NetEffect* effect = decal(2.0f);
    // Null is no failure here: the instance exists and is found at index 0 of the manager's list.
    // The caller gets no pointer because the manager ends the instance on its own.
    EXPECT_EQ(manager->createEffectInstance(effect, CVector3(1, 2, 3)), nullptr);
    ASSERT_EQ(manager->getEffectInstanceCount(), 1);
    auto* instance = static_cast<LocalEffectInstance*>(manager->getEffectInstance(0));
    EXPECT_NE(instance->getSceneInstance(), nullptr);
    EXPECT_EQ(static_cast<LocalEffect*>(effect)->getUseCount(), 1);
    // Nineteen steps of 0.1 reach about 1.9 of the 2.0 seconds, and the later step of 0.2 goes to
    // about 2.1. Neither check lands on 2.0 itself, where the rounding of summed 0.1 steps could
    // decide the result.
    for (int i = 0; i < 19; ++i)
        manager->think(0.1);
    EXPECT_EQ(manager->getEffectInstanceCount(), 1);
    manager->think(0.2);
    EXPECT_EQ(manager->getEffectInstanceCount(), 0);
    // The ended instance has given back its use of the effect, so the Destroy that follows takes
    // the effect off the manager's list at once.
    EXPECT_EQ(static_cast<LocalEffect*>(effect)->getUseCount(), 0);
    effect->Destroy();
    EXPECT_EQ(manager->getEffectCount(), 0);
}

TEST_F(Effects, DestroyingTheEffectEndsItsTimedAndItsUnlimitedInstances)
{
    NetEffect* timed = decal(2.0f);
    manager->createEffectInstance(timed, CVector3(0, 0, 0));
    manager->createEffectInstance(timed, CVector3(1, 0, 0));
    NetEffect* unlimited = decal(-1.0f);
    NetEffectInstance* kept = manager->createEffectInstance(unlimited, CVector3(2, 0, 0));
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(manager->getEffectInstanceCount(), 3);
    // Two of the three instances belong to this effect, so the count drops from 3 to 1. They were
    // never handed out, which means no caller is left with a pointer to them.
    timed->Destroy();
    EXPECT_EQ(manager->getEffectInstanceCount(), 1);
    // The holder's instance outlives its effect, out of the scene and the
    // manager; its own Destroy then only deletes it.
    unlimited->Destroy();
    EXPECT_EQ(manager->getEffectInstanceCount(), 0);
    auto* local = static_cast<LocalEffectInstance*>(kept);
    EXPECT_EQ(local->getEffect(), nullptr);
    EXPECT_EQ(local->getSceneInstance(), nullptr);
    // With neither effect nor scene instance left, a setter still has to be callable, because the
    // holder isn't told that the effect has ended.
    kept->setPosition(CVector3(5, 5, 5));
    kept->Destroy();
    EXPECT_EQ(manager->getEffectCount(), 0);
}

TEST_F(Effects, AnUnlimitedInstanceIsHandedOutCountedAndStaysUntilDestroy)
{
    NetEffect* effect = decal(-1.0f);
    auto* local = static_cast<LocalEffect*>(effect);
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0), CVector3(0, 0, 1));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(local->getUseCount(), 1);
    // A hundred updates of one second show that a negative lifetime is not counted down like a
    // small positive one.
    for (int i = 0; i < 100; ++i)
        manager->think(1.0);
    EXPECT_EQ(manager->getEffectInstanceCount(), 1);
    instance->Destroy();
    EXPECT_EQ(local->getUseCount(), 0);
    // The effect keeps a count of uses and a count of linked instances. Destroying the instance
    // has to bring both to zero; a leftover link would point at a deleted instance when the effect
    // is destroyed.
    EXPECT_EQ(local->getLinkedCount(), 0);
    EXPECT_EQ(manager->getEffectInstanceCount(), 0);
    effect->Destroy();
}

TEST_F(Effects, ALifetimeOfZeroIsHandedOutAndEndsAtTheNextUpdate)
{
    NetEffect* effect = decal(0.0f);
    // Zero sits on the border: the instance is handed out as with a negative lifetime, yet the
    // next update removes it. The test checks the pointer without keeping it, since the instance
    // has left the manager's list after that update.
    EXPECT_NE(manager->createEffectInstance(effect, CVector3(0, 0, 0)), nullptr);
    manager->think(0.01);
    EXPECT_EQ(manager->getEffectInstanceCount(), 0);
    effect->Destroy();
}

TEST_F(Effects, OnlyTheManagersOwnEffectsGetInstances)
{
    // This effect implements the interface but is no LocalEffect, so it has to be refused before
    // anything treats it as one. A null effect gets the same answer, and neither call leaves an
    // entry in the instance list.
    entitytest::RecordingNetEffect foreign;
    EXPECT_EQ(manager->createEffectInstance(&foreign, CVector3(0, 0, 0)), nullptr);
    EXPECT_EQ(manager->createEffectInstance(nullptr, CVector3(0, 0, 0)), nullptr);
    EXPECT_EQ(manager->getEffectInstanceCount(), 0);
}

TEST_F(Effects, MeshesTakeTheLongerSideAndTheirKind)
{
    // The mesh has a single size, so a decal of 2 by 1 gets 2, its longer side. Orientation 2
    // marks the decal's mesh here and 0 the sprite's.
    NetEffect* wide = decal(-1.0f, 2.0f, 1.0f);
    auto* mesh = dynamic_cast<scenemanager::SpriteMesh*>(static_cast<LocalEffect*>(wide)->getMesh());
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->getSize(), 2.0f);
    EXPECT_EQ(mesh->getOrientation(), 2);
    NetEffect* sprite = manager->createSpriteEffect(NetParticleMaterial(), CVector4(0, 0, 1, 1), 3.0f, -1.0f, 0);
    auto* spriteMesh = dynamic_cast<scenemanager::SpriteMesh*>(static_cast<LocalEffect*>(sprite)->getMesh());
    ASSERT_NE(spriteMesh, nullptr);
    EXPECT_FLOAT_EQ(spriteMesh->getSize(), 3.0f);
    EXPECT_EQ(spriteMesh->getOrientation(), 0);
    // A positive lifetime gives a particle effect a sprite mesh with a controller and instances in
    // the scene. The same call with a negative lifetime, as in freeParticles, gives an effect that
    // uses no scene instances.
    NetEffect* burst =
        manager->createParticleEffect(NetParticleMaterial(), CVector4(0, 0, 1, 1), 1.0f, NetParticleEffectData());
    auto* burstMesh = dynamic_cast<scenemanager::SpriteMesh*>(static_cast<LocalEffect*>(burst)->getMesh());
    ASSERT_NE(burstMesh, nullptr);
    EXPECT_FLOAT_EQ(burstMesh->getSize(), 256.0f);
    EXPECT_NE(burstMesh->getController(), nullptr);
    EXPECT_TRUE(static_cast<LocalEffect*>(burst)->usesSceneInstances());
    for (NetEffect* e : {wide, sprite, burst})
        e->Destroy();
}

TEST_F(Effects, SpriteInstancesTakeSizeDirectionTurnAndImage)
{
    NetEffect* effect = decal(-1.0f);
    // After the direction come width 4, height 5, image 3 and turn 30. They belong to the instance
    // and win over the 1 by 1 of the effect that decal() made.
    NetEffectInstance* instance =
        manager->createEffectInstance(effect, CVector3(1, 2, 3), CVector3(0, 0, 1), 4.0f, 5.0f, 3, 30.0f);
    auto* sprite =
        dynamic_cast<scenemanager::SpriteInstance*>(static_cast<LocalEffectInstance*>(instance)->getSceneInstance());
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->width, 4.0f);
    EXPECT_FLOAT_EQ(sprite->height, 5.0f);
    EXPECT_FLOAT_EQ(sprite->angle, 30.0f);
    EXPECT_EQ(sprite->frame, 3);
    EXPECT_FLOAT_EQ(sprite->direction.z, 1.0f);
    // The setters have to reach the sprite that is already in the scene: the checks below read the
    // same pointer as before and don't fetch it again.
    instance->setRotation(45.0f);
    instance->setOrientation(CVector3(1, 0, 0));
    EXPECT_FLOAT_EQ(sprite->angle, 45.0f);
    EXPECT_FLOAT_EQ(sprite->direction.x, 1.0f);
    instance->Destroy();
    effect->Destroy();
}

TEST_F(Effects, AParentCarriesTheInstance)
{
    LocalEntity* carrier = entity(CVector3(10, 0, 0));
    NetEffect* effect = decal(-1.0f);
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 1, 0));
    auto* local = static_cast<LocalEffectInstance*>(instance);
    // Without a parent the given position is the world position, so x is 0. After setParent the
    // same (0, 1, 0) counts as a point in the carrier's space.
    EXPECT_FLOAT_EQ(local->worldPosition().x, 0.0f);
    instance->setParent(carrier);
    EXPECT_EQ(instance->getParent(), carrier);
    manager->think(0.01);
    // The expected value comes from the entity's own conversion, so the check holds whatever
    // transform the carrier has and can be exact.
    EXPECT_EQ(local->worldPosition().x, entityPointToWorld(carrier, CVector3(0, 1, 0)).x);
    instance->Destroy();
    effect->Destroy();
}

TEST_F(Effects, RemovingAnInstanceFromTheMiddleRepairsTheMovedIndex)
{
    NetEffect* effect = decal(-1.0f);
    NetEffectInstance* a = manager->createEffectInstance(effect, CVector3(0, 0, 0));
    NetEffectInstance* b = manager->createEffectInstance(effect, CVector3(1, 0, 0));
    NetEffectInstance* c = manager->createEffectInstance(effect, CVector3(2, 0, 0));
    // The list fills a gap with its last entry. With a, b, c at 0, 1, 2, removing b moves c to 1,
    // so c's stored index must change from 2 to 1 while a keeps 0. The later Destroy calls rely on
    // these indices.
    b->Destroy();
    ASSERT_EQ(manager->getEffectInstanceCount(), 2);
    EXPECT_EQ(manager->getEffectInstance(1), static_cast<LocalEffectInstance*>(c));
    EXPECT_EQ(static_cast<LocalEffectInstance*>(c)->m_listPosition, 1);
    EXPECT_EQ(static_cast<LocalEffectInstance*>(a)->m_listPosition, 0);
    a->Destroy();
    c->Destroy();
    effect->Destroy();
}

TEST_F(Effects, FreeParticlesFollowTheDistanceBand)
{
    NetEffect* effect = freeParticles(100.0f, 0, 0);
    EXPECT_FALSE(static_cast<LocalEffect*>(effect)->usesSceneInstances());
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(static_cast<LocalEffectInstance*>(instance)->getSceneInstance(), nullptr);
    // 100 a second for one second: 100 drawn in every update.
    struct Case {
        // The ranges fit a share that falls evenly from everything at 24 to nothing at 32: at 28
        // that gives 50 of 100, at 31 it gives 12.5. Equal bounds demand the exact number, so 23.9
        // must still give 100 and 32.5 must give 0.
        float distance;
        double low, high;
    } cases[] = {{10, 100, 100}, {23.9f, 100, 100}, {28, 40, 60}, {31, 5, 22}, {32.5f, 0, 0}, {100, 0, 0}};
    for (const Case& c : cases) {
        placeCamera(CVector3(c.distance, 0, 0));
        // The count is taken anew for each distance because particles of the earlier cases are
        // still in the store. Averaging ten updates then narrows the scatter inside the band.
        const int before = live();
        const int rounds = 10;
        for (int i = 0; i < rounds; ++i)
            manager->think(1.0);
        const double share = double(live() - before) / rounds;
        EXPECT_GE(share, c.low) << c.distance;
        EXPECT_LE(share, c.high) << c.distance;
    }
    instance->Destroy();
    effect->Destroy();
}

TEST_F(Effects, AFractionalCountEmitsTheNextIntegerByChance)
{
    NetEffect* effect = freeParticles(2.5f, 0, 0);
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0));
    // One unit from the emitter lies well inside the full range, so distance thins nothing out and
    // the fraction alone decides between 2 and 3.
    placeCamera(CVector3(1, 0, 0));
    int twos = 0, threes = 0;
    for (int i = 0; i < 2000; ++i) {
        const int before = live();
        manager->think(1.0);
        const int emitted = live() - before;
        ASSERT_TRUE(emitted == 2 || emitted == 3) << emitted;
        (emitted == 2 ? twos : threes) += 1;
    }
    // A count of 2.5 should give three particles in half of the updates. Over 2000 updates the
    // share scatters by about 0.011, so the tolerance of 0.05 leaves more than four times that.
    EXPECT_NEAR(threes / 2000.0, 0.5, 0.05);
    instance->Destroy();
    effect->Destroy();
}

TEST_F(Effects, TheConeIsTheOrientationOrEveryDirection)
{
    placeCamera(CVector3(1, 0, 0));
    scenemanager::Free_ParticleMeshContainer* store = particles();
    auto directions = [&](NetEffect* effect, const CVector3& orientation) {
        NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0), orientation);
        // The new particles are read as the slots between the old and the new high-water mark.
        // This works as long as emission appends; a particle put into a freed slot below the mark
        // would be missed.
        const int from = store->getHighWaterMark();
        manager->think(1.0);
        std::vector<CVector3> out;
        for (int i = from; i < store->getHighWaterMark(); ++i) {
            CVector3 v = store->getSlot(i).velocity;
            v.normalize();
            out.push_back(v);
        }
        instance->Destroy();
        effect->Destroy();
        return out;
    };
    const CVector3 along(0, 0, 1);
    // The product of two vectors is their dot product. For unit vectors 1 means the same
    // direction, so a cone of zero must send each particle along the orientation.
    for (const CVector3& v : directions(freeParticles(50, 0, 0), along))
        EXPECT_NEAR(v * along, 1.0f, 1e-4f);
    int backwards = 0, total = 0;
    for (const CVector3& v : directions(freeParticles(200, 181, 181), along)) {
        ++total;
        backwards += v * along < -0.2f;
    }
    EXPECT_GT(total, 150);
    // For directions spread evenly over a sphere, the share with a dot product below -0.2 is 0.4,
    // about 80 of 200. Asking for more than a fifth, 40 of 200, leaves room for chance but fails
    // for a cone that merely points forward.
    EXPECT_GT(backwards, total / 5);
}

TEST_F(Effects, EmissionPerUpdateIsCapped)
{
    // A billion a second over one second is far above the cap, so the emission must equal the cap
    // exactly instead of filling the store.
    NetEffect* effect = freeParticles(1e9f, 0, 0);
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0));
    placeCamera(CVector3(1, 0, 0));
    const int before = live();
    manager->think(1.0);
    EXPECT_EQ(live() - before, LocalEffectInstance::kMaxEmitPerUpdate);
    instance->Destroy();
    effect->Destroy();
}

TEST_F(Effects, AnEffectOfTheFreeParticleControllerIsAClassOfTheWorldsContainer)
{
    const int before = particles()->getClassCount();
    // The returned number is the index of the new class. Indices start at zero, so it equals the
    // class count from before the call.
    EXPECT_EQ(manager->createFree_ParticleController(NetParticleMaterial(), NetParticleEffectData()), before);
    EXPECT_EQ(particles()->getClassCount(), before + 1);
}

} // namespace

namespace {

TEST_F(Effects, EffectsAndInstancesOutliveTheManager)
{
    NetEffect* effect = decal(-1.0f);
    NetEffectInstance* instance = manager->createEffectInstance(effect, CVector3(0, 0, 0));
    NetEffect* timed = decal(5.0f);
    manager->createEffectInstance(timed, CVector3(0, 0, 0));
    manager->destroy();
    manager = nullptr;
    instance->setPosition(CVector3(1, 1, 1));
    // True means the instance goes on living. Without a manager the update must neither fail nor
    // report an end.
    EXPECT_TRUE(static_cast<LocalEffectInstance*>(instance)->update(0.1));
    instance->Destroy();
    effect->Destroy();
    // The instance of this effect was never handed out, so the effect is the one thing of the pair
    // that the test can and must still destroy.
    timed->Destroy();
}

} // namespace
