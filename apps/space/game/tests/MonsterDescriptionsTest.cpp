/*
 * Checks the data objects that describe a monster and its attack effects: the defaults their
 * constructors leave, the values their setters and getters carry, and the way their lists hold
 * entries. The list checks work through reference counts. A test keeps its own qel_refptr to an
 * entry, so the count shows whether a list has taken or given back its share. No server or world
 * is set up; each test makes its objects directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/RefPtr.h"
#include "monster/AttackEffect.h"
#include "monster/DefaultMonster.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

TEST(MonsterDescriptionsTest, AnimationDataConstructorsFillWhatTheyAreNotGivenWithTheDefaults)
{
    struct Row {
        CDefaultMonster_AnimationData data;
        const char* animation;
        const char* sound;
        float duration;
        float strength;
    };
    // The two-argument form takes the duration second, not the sound: ("walk", 2.5) leaves the
    // sound empty and sets the duration to 2.5. The sound comes in only with the three-argument
    // form, where the duration moves to third place.
    const Row rows[] = {
        {CDefaultMonster_AnimationData(), "", "", 1.0f, 1.0f},
        {CDefaultMonster_AnimationData(CQelString(u"walk")), "walk", "", 1.0f, 1.0f},
        {CDefaultMonster_AnimationData(CQelString(u"walk"), 2.5f), "walk", "", 2.5f, 1.0f},
        {CDefaultMonster_AnimationData(CQelString(u"bite"), CQelString(u"b.wav"), 0.5f), "bite", "b.wav", 0.5f, 1.0f},
        {CDefaultMonster_AnimationData(CQelString(u"bite"), CQelString(u"b.wav"), 0.5f, 3.0f), "bite", "b.wav", 0.5f,
         3.0f},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toUtf8(row.data.m_Animation), row.animation);
        EXPECT_EQ(toUtf8(row.data.m_Sound), row.sound);
        EXPECT_FLOAT_EQ(row.data.m_Duration, row.duration) << row.animation;
        EXPECT_FLOAT_EQ(row.data.m_SoundStrength, row.strength) << row.animation;
    }
    // A setter copies all four fields into its slot; the getter hands out a
    // copy.
    CDefaultMonster monster;
    // Row 4 is the only one in which no field has its default, so a field that the setter missed
    // would read as an empty string or 1.0 below.
    monster.setThreatenAnimation(rows[4].data);
    CDefaultMonster_AnimationData copy = monster.getThreatenAnimation();
    // Changes the local object alone; the duration read again from the monster is still the stored
    // 0.5.
    copy.m_Duration = 9.0f;
    EXPECT_EQ(toUtf8(monster.getThreatenAnimation().m_Sound), "b.wav");
    EXPECT_FLOAT_EQ(monster.getThreatenAnimation().m_Duration, 0.5f);
    EXPECT_FLOAT_EQ(monster.getThreatenAnimation().m_SoundStrength, 3.0f);
}

TEST(MonsterDescriptionsTest, ListsTakeAndReleaseTheirEntriesAndCheckTheirIndices)
{
    qel_refptr<CDefaultMonster> monster(new CDefaultMonster());
    qel_refptr<CDefaultMonster_Content> leg(new CDefaultMonster_Content(CQelString(u"FrogLeg"), 2, 1));
    qel_refptr<CDefaultMonster_Content> stranger(new CDefaultMonster_Content());
    EXPECT_EQ(toUtf8(stranger->getEntityClass()), "");
    EXPECT_EQ(stranger->getInitialAmount(), 1);
    EXPECT_EQ(stranger->getInitialAmountVariance(), 0);

    monster->addInventoryContent(leg.get());
    // One reference belongs to leg, the other to the list.
    EXPECT_EQ(leg->getRefCount(), 2);
    // The stranger is not in the list yet, so a search gives -1 and a removal gives false, and the
    // count stays at 1.
    EXPECT_EQ(monster->indexOfInventoryContent(stranger.get()), -1);
    EXPECT_FALSE(monster->removeInventoryContent(stranger.get()));
    EXPECT_EQ(monster->getInventoryContentCount(), 1);
    // Out of range: nothing, and nothing changes.
    EXPECT_EQ(monster->getInventoryContent(1), nullptr);
    EXPECT_EQ(monster->getInventoryContent(-1), nullptr);
    // With one entry in the list, 3 lies beyond the end for an insert and 1 is just past the last
    // entry for a delete.
    EXPECT_FALSE(monster->insertInventoryContent(3, stranger.get()));
    EXPECT_FALSE(monster->deleteInventoryContent(1));
    // Inserting at 0 pushes leg from index 0 to 1.
    EXPECT_TRUE(monster->insertInventoryContent(0, stranger.get()));
    EXPECT_EQ(monster->indexOfInventoryContent(leg.get()), 1);
    // Drops the only reference to the monster, so it is destroyed and its list lets go of leg: 2
    // becomes 1.
    monster = nullptr;
    EXPECT_EQ(leg->getRefCount(), 1) << "the description released its entries";

    // The attack effect's four lists and its materials behave the same.
    qel_refptr<CAttackEffect> effect(new CAttackEffect());
    qel_refptr<CAttack_DecalEffect> decal(new CAttack_DecalEffect());
    // No local pointer to the material is kept, so the decal's list is what keeps it alive until
    // it is read below.
    decal->addMaterials(new CAttack_GlobalMaterial(3));
    effect->addDecals(decal.get());
    effect->addOriginParticles(new CAttack_ParticleEffect());
    EXPECT_EQ(effect->getDecalsCount(), 1);
    // Particles and origin particles are separate lists: the entry added to the second does not
    // show up in the first.
    EXPECT_EQ(effect->getParticlesCount(), 0);
    EXPECT_EQ(effect->getOriginParticlesCount(), 1);
    EXPECT_EQ(decal->getMaterials(0)->getMaterialId(), 3);
    EXPECT_EQ(effect->getSounds(0), nullptr);
    // Gives back the reference that addDecals took; the one left is the local decal.
    effect->clearDecals();
    EXPECT_EQ(decal->getRefCount(), 1);
}

TEST(MonsterDescriptionsTest, NewDescriptionsHoldTheirDefaults)
{
    const CDefaultMonster m;
    EXPECT_FLOAT_EQ(m.getHealth(), 50.0f);
    EXPECT_FLOAT_EQ(m.getExperiencePoints(), 60.0f);
    EXPECT_FLOAT_EQ(m.getModel_MeshValue(), -1.0f);
    EXPECT_EQ(m.getModel_InternScal(), CVector3(1, 1, 1));
    EXPECT_EQ(m.getBoundingBox().m_min, CVector3(-0.5f, -0.5f, -0.5f));
    EXPECT_TRUE(m.getCanJump());
    EXPECT_FLOAT_EQ(m.getJumpDelay(), 0.5f);
    EXPECT_TRUE(m.getThreaten());
    EXPECT_FALSE(m.getEat());
    EXPECT_EQ(m.getRandomWalkDistance(), CVector3(4, 0, 4));
    EXPECT_FLOAT_EQ(m.getMaxAngularMaxAcceleration(), 1024.0f);
    EXPECT_FLOAT_EQ(m.getLongRangeAttackDistance(), 20.0f);
    EXPECT_FLOAT_EQ(m.getDefaultSoundRadius(), 8.0f);
    EXPECT_FLOAT_EQ(m.getGeneralSound_RollOffFactor(), 0.1f);

    const CAttackEffect a;
    EXPECT_EQ(a.getType(), CAttackEffect::typeHurt);
    EXPECT_FLOAT_EQ(a.getSoundStrength(), 10.0f);
    EXPECT_FLOAT_EQ(a.getStoredValue(), 3.0f);
    EXPECT_FLOAT_EQ(a.getExplosionRadius(), 1.0f);
    EXPECT_FLOAT_EQ(a.getExplosionValue(), 4.0f);
    EXPECT_EQ(a.getEntityClass(), nullptr);
    const CAttack_ParticleEffect p;
    EXPECT_EQ(p.getEffectValue1(), 1);
    EXPECT_FLOAT_EQ(p.getEffectValue4(), 0.5f);
    EXPECT_FLOAT_EQ(p.getEffectValue5(), 1.0f);
    EXPECT_FLOAT_EQ(p.getParticleData().LifeTime[1], 1.0f);
    EXPECT_FLOAT_EQ(p.getParticleData().OpenRadius[1], 32.0f);
    const CAttack_DecalEffect d;
    // Only the product is fixed here: 4 by 4 and 2 by 8 would both pass.
    EXPECT_EQ(d.getColumns() * d.getRows(), 16);
}

} // namespace
