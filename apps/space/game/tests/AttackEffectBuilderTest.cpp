/*
 * Builds effect classes from attack effect descriptions, fires hits at them and checks what was
 * built, heard, shown and hurt. A test fills in the description first, because the first build,
 * hit or moduleNames call turns it into modules and later calls reuse them. A hit then travels as
 * a ray record through the effect manager to the receiver of the effect's name, and the results
 * are read from the recording net, the sound listener and the health of the victims. Tests that
 * vary the description make a new world for each case. The explosion test takes the longer way,
 * from a monster's own attack to the blast.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioClass.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "effect/LineSenderModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "monster/AttackEffect.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "support/AttackEffects.h"
#include "support/DefaultMonsterWorld.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/SenseFixture.h"
#include "support/SoundFileListener.h"
#include "support/Victims.h"
#include "text/TextConvert.h"
#include "voxeltool/LighterModul.h"
#include "voxeltool/VoxelExplosionModul.h"

using namespace QelGame;

namespace {

// An effect class built from one description, its effect entity registered
// for the effect's name, victims with first-person rules (health 100) that
// stand where they are put, an attacker, and a listener at the origin that
// keeps the sound files it hears.
struct AttackEffectWorld : gametest::GameFixture {
    // Prepares the classes and the description but builds no effect yet, so that a test can still
    // change the description. The victim class gets its rules here and is compiled in victim(); a
    // test that needs a real attacker compiles that class itself.
    AttackEffectWorld()
    {
        victims = makeGameClass(u"Victim", gameServer()->getClassGroup(Server::groupDamageAble));
        gametest::makeVictimClass(victims);
        attackers = makeGameClass(u"Attacker");
        effect->setName(u"bite");
        effect->setSound(u"sound\\bite.wav");
    }

    // Builds the class (once) and its effect entity.
    EffectOnceRay* build()
    {
        // fx is filled in by the builder through a reference, together with the returned receiver.
        // Entries added to the description after the first call get no modules.
        if (!receiver)
            receiver = gametest::buildAttackEffect(*this, effect.get(), fx);
        return receiver;
    }
    std::vector<std::string> moduleNames()
    {
        build();
        std::vector<std::string> names;
        for (int i = 0; i < fx->getEntityModulCount(); ++i)
            names.push_back(toUtf8(fx->getEntityModulByIndex(i)->getName()));
        return names;
    }
    EntityInstance* victim(const CVector3& at = CVector3(5, 0, 0))
    {
        victims->compile();
        return spawnInstance(victims, at);
    }
    // The static cast relies on the first-person rules that makeVictimClass gave the victims. Use
    // it just for instances of that class, as the cast itself checks nothing.
    float health(EntityInstance* e) { return static_cast<FirstPersonGameRules*>(victims->getGameRules())->getHealth(e); }
    // A hit of the effect on the material, the target entity (may be null)
    // at the point, with the first parameter.
    void hit(int material, EntityInstance* target, float param1 = 7.0f, const CVector3& at = CVector3(5, 0, 0))
    {
        // The effect id is looked up by name in the next statement, so the effect entity must have
        // been built and registered before.
        build();
        SOnceRay record = gametest::attackRay(server->getEffectManager()->getEffectId(effect->getName()), material,
                                              param1, attacker, at, target, CVector3(1, 2, 3));
        // Differs from the ray's start (1, 2, 3) in the height alone. A result at 2.5 therefore
        // comes from the weapon origin and one at 2 from the start of the ray.
        record.weaponOrigin = CVector3(1, 2.5f, 3);
        record.weaponOriginVector = CVector3(0, 0, 1);
        server->getEffectManager()->dispatchEffect(record);
    }
    // The instances shown since the count was taken, of "particle" or
    // "decal" effects, by position.
    std::vector<CVector3> shown(const char* kind, size_t from = 0)
    {
        std::vector<CVector3> out;
        // The list of instances grows over the whole test. A caller remembers its size before a
        // hit and passes it as from, to see just what that hit added.
        for (size_t i = from; i < net->instances.size(); ++i) {
            // An instance whose effect is not a recording one gives null here and is left out
            // instead of being counted under a wrong kind.
            auto* made = dynamic_cast<entitytest::RecordingNetEffect*>(net->instances[i]->effect);
            if (made && made->kind == kind)
                out.push_back(net->instances[i]->position);
        }
        return out;
    }

    qel_refptr<CAttackEffect> effect{new CAttackEffect()};
    GameEntity* fx = nullptr;
    EffectOnceRay* receiver = nullptr;
    GameEntity* victims;
    GameEntity* attackers;
    // Stays null unless a test spawns one, so most hits here have no attacker.
    EntityInstance* attacker = nullptr;
    // Needs the server, which the base class has already created by the time members are built.
    // The reference below it binds to this member and has to stay declared after it.
    gametest::SoundFileListener listener{server.get()};
    std::vector<std::string>& heard = listener.heard;
};

struct AttackEffectBuilderTest : ::testing::Test, AttackEffectWorld {};

TEST_F(AttackEffectBuilderTest, ModulesAreBuiltInOrderUnderTheEffectsName)
{
    effect->setSecondSound(u"hit.wav");
    effect->addDecals(new CAttack_DecalEffect());
    effect->addSounds(new CAttack_SoundEffect());
    effect->addParticles(new CAttack_ParticleEffect());
    effect->addParticles(new CAttack_ParticleEffect());
    effect->addOriginParticles(new CAttack_ParticleEffect());
    effect->setType(CAttackEffect::typeCreateEntity);
    // The whole list is compared, so the order counts too. Both particle entries share one
    // material case module and are told apart by effect0 and effect1 in their own modules. The
    // movement comes first without being asked for by the description.
    EXPECT_EQ(moduleNames(), (std::vector<std::string>{
                                 "default_movement",
                                 "bite",
                                 "bite_materialcase_decal",
                                 "bite_materialcase_sound",
                                 "bite_materialcase_particle",
                                 "bite_materialcase_originparticle",
                                 "bite_hit",
                                 "bite_hit2",
                                 "bite_materialcase_sound2",
                                 "bite_decal_effect0_rintb",
                                 "bite_decal_effect0_decaleffectmodul",
                                 "bite_sound_effect0_audio_hit",
                                 "bite_particle_effect0_particleeffect",
                                 "bite_particle_effect1_particleeffect",
                                 "bite_originparticle_effect0_particleeffect",
                                 "bite_shotentity",
                             }));
    ASSERT_EQ(gameServer()->getNamedEffectCount(), 1);
    EXPECT_EQ(toUtf8(gameServer()->getNamedEffectName(0)), "bite");
    EXPECT_EQ(gameServer()->getNamedEffectReceiver(0), receiver);
    // One effect is registered, so index 1 is just past the end and must give null.
    EXPECT_EQ(gameServer()->getNamedEffectReceiver(1), nullptr);
}

TEST_F(AttackEffectBuilderTest, HitSoundsAndDamageFollowTheDescription)
{
    // Damage 0 takes the damage the effect carries (its first parameter).
    struct Row {
        const char16_t* secondSound;
        float damage;
        int damageType;
        int material;
        const char* sound;
        float healthAfter;
    };
    // The victim has 100 health and the ray carries 7. A damage of 0 takes that 7 and leaves 93,
    // while a damage of 10 replaces it and leaves 90. Without a second sound both materials play
    // the first one. With it, material 21 keeps the first sound and the others, 0 included, switch
    // to the second.
    const Row rows[] = {
        {u"", 0.0f, 0, 3, "sound/bite.wav", 93.0f},
        {u"", 0.0f, 0, 21, "sound/bite.wav", 93.0f},
        {u"", 10.0f, 0, 3, "sound/bite.wav", 90.0f},
        {u"hit1.wav", 0.0f, 16, 21, "sound/bite.wav", 93.0f},
        {u"hit1.wav", 0.0f, 16, 3, "hit1.wav", 93.0f},
        {u"hit1.wav", 0.0f, 16, 0, "hit1.wav", 93.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.material) + " " + toUtf8(CQelString(row.secondSound, false)));
        // A new world for each row: the effect is built once per world, and the health lost and
        // sounds heard in one row would otherwise count in the next.
        AttackEffectWorld world;
        world.effect->setSecondSound(CQelString(row.secondSound, false));
        world.effect->setDamage(row.damage);
        world.effect->setDamageType(row.damageType);
        world.attackers->compile();
        world.attacker = world.spawnInstance(world.attackers);
        EntityInstance* target = world.victim();
        world.hit(row.material, target);
        // Comparing the full list also makes sure that the first and the second sound are not both
        // played.
        EXPECT_EQ(world.heard, std::vector<std::string>{row.sound});
        EXPECT_FLOAT_EQ(world.health(target), row.healthAfter);
    }
}

TEST_F(AttackEffectBuilderTest, DecalsSoundsAndParticlesShowForTheirMaterials)
{
    // Has no materials, which makes it the decal for each material that no other decal claims. The
    // wood decal claims 3, so a hit on 3 shows that one alone, while 4 is claimed by the sound
    // entry but by no decal and still gets this one.
    auto* anyDecal = new CAttack_DecalEffect();
    anyDecal->setMaterial(u"sprite\\shot.qelmat");
    effect->addDecals(anyDecal);
    auto* woodDecal = new CAttack_DecalEffect();
    woodDecal->addMaterials(new CAttack_GlobalMaterial(3));
    woodDecal->setColumns(2);
    woodDecal->setRows(3);
    effect->addDecals(woodDecal);
    auto* splinter = new CAttack_SoundEffect();
    splinter->setSound(u"wood.wav");
    splinter->addMaterials(new CAttack_GlobalMaterial(3));
    splinter->addMaterials(new CAttack_GlobalMaterial(4));
    effect->addSounds(splinter);
    auto* spark = new CAttack_ParticleEffect();
    spark->setMaterial(u"sprite/redpoint.qelmat");
    spark->setEffectValue5(2.0f);
    // particleData() gives access to the entry's own data, so the lifetime is changed in place and
    // must be set before the build.
    spark->particleData().LifeTime[0] = 0.25f;
    effect->addParticles(spark);
    effect->addOriginParticles(new CAttack_ParticleEffect());

    struct Row {
        int material;
        int decals;        // instances of the decal effects
        bool woodSound;
        int particles;     // hit particles at the target
        int originParticles;
    };
    const Row rows[] = {
        {0, 1, false, 1, 1},
        {5, 1, false, 1, 1},   // no case of its own: as 0
        {3, 1, true, 1, 1},    // the wood decal only (0's has no case for 3)
        {4, 1, true, 1, 1},
        {21, 1, false, 0, 1},  // a miss: no hit particles
    };
    // Done before the loop so that nothing made by the build can fall between the count taken for
    // the first row and its hit.
    build();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.material);
        const size_t before = net->instances.size();
        heard.clear();
        hit(row.material, nullptr);
        EXPECT_EQ(static_cast<int>(shown("decal", before).size()), row.decals);
        // The effect's own sound is heard in these hits too, so the test counts wood.wav and does
        // not compare the list.
        EXPECT_EQ(std::count(heard.begin(), heard.end(), "wood.wav"), row.woodSound ? 1 : 0);
        const std::vector<CVector3> particles = shown("particle", before);
        // Hit and origin particles are of the same kind, so they are first counted together and
        // then by place: (5, 0, 0) is the hit, (1, 2.5, 3) the weapon origin. For material 21 that
        // is 0 + 1 = 1.
        EXPECT_EQ(static_cast<int>(particles.size()), row.particles + row.originParticles);
        EXPECT_EQ(std::count(particles.begin(), particles.end(), CVector3(5, 0, 0)), row.particles);
        EXPECT_EQ(std::count(particles.begin(), particles.end(), CVector3(1, 2.5f, 3)), row.originParticles);
    }
    // The modules carry the entries' settings.
    std::vector<const entitytest::RecordingNetEffect*> decals, sprites;
    for (const auto& made : net->effects)
        (made->kind == "decal" ? decals : sprites).push_back(made.get());
    // Five hits have been made, but there are still two decal effects and two particle effects. An
    // effect is made once for its entry, and a hit adds instances of it.
    ASSERT_EQ(decals.size(), 2u);
    EXPECT_EQ(toUtf8(decals[0]->material.material), "sprite/shot.qelmat");
    EXPECT_EQ(decals[1]->columns * decals[1]->rows, 6);
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(toUtf8(sprites[0]->material.material), "sprite/redpoint.qelmat");
    EXPECT_FLOAT_EQ(sprites[0]->material.brightness, 2.0f);
    EXPECT_FLOAT_EQ(sprites[0]->data.LifeTime[0], 0.25f);
    EXPECT_FLOAT_EQ(sprites[1]->material.brightness, 1.0f) << "origin particles keep the module's own value";
}

TEST_F(AttackEffectBuilderTest, TheActionFollowsTheType)
{
    // Type 2: one entity of the class where the ray started.
    {
        AttackEffectWorld world;
        GameEntity* bolts = world.makeGameClass(u"Bolt");
        bolts->setMovement(new PlayerMovement(bolts));
        bolts->compile();
        world.effect->setType(CAttackEffect::typeCreateEntity);
        world.effect->setEntityClass(bolts);
        EntityInstance* target = world.victim();
        world.hit(3, target);
        std::vector<Entity*> made;
        world.gameServer()->getEntitiesOfClass(bolts, &made);
        ASSERT_EQ(made.size(), 1u);
        // The height of 2 shows that the new entity stands at the start of the ray and not at the
        // weapon origin, which has 2.5.
        EXPECT_EQ(made[0]->ei_getPosition(), CVector3(1, 2, 3));
        EXPECT_FLOAT_EQ(world.health(target), 100.0f) << "no damage";
    }
    // Type 4: an explosion at the hit, its damage reaching ExplosionRadius
    // x 1.5 + 1.
    {
        AttackEffectWorld world;
        world.effect->setType(CAttackEffect::typeExplosion);
        world.effect->setExplosionRadius(2.0f);
        world.effect->setExplosionValue(16.0f);
        world.effect->setDamage(50.0f);
        EffectOnceRay* rx = world.build();
        auto* blast = dynamic_cast<VoxelExplosionModul*>(world.fx->getEntityModulByName(u"bite_expmodul"));
        ASSERT_NE(blast, nullptr);
        // These are read without an entity, which works because the builder stored fixed numbers.
        // The damage radius is 2 x 1.5 + 1 = 4.
        EXPECT_FLOAT_EQ(blast->getRadius(nullptr), 2.0f);
        EXPECT_FLOAT_EQ(blast->getPower(nullptr), 16.0f);
        EXPECT_FLOAT_EQ(blast->getDamageRadius(nullptr), 4.0f);
        EXPECT_FLOAT_EQ(blast->getDamage(nullptr), 50.0f);
        // The explosion is tied by address to sources that are members of the receiver, so the
        // pointers are good for as long as the receiver lives.
        EXPECT_EQ(blast->getPositionSource(), &rx->targetSource);
        EXPECT_EQ(blast->getAttackerSource(), &rx->sourceEntitySource);
        EXPECT_EQ(VoxelExplosionModul::damageType, 6);
    }
    // Type 3: a lighter along the ray from its start, in world values.
    {
        AttackEffectWorld world;
        world.effect->setType(CAttackEffect::typeLighter);
        EffectOnceRay* rx = world.build();
        // The module has the same name as the one built for the entity type, so the name alone
        // does not tell the action. The cast to LighterModul does.
        auto* lighter = dynamic_cast<LighterModul*>(world.fx->getEntityModulByName(u"bite_shotentity"));
        ASSERT_NE(lighter, nullptr);
        EXPECT_EQ(lighter->getRayOriginSource(), &rx->startSource);
        EXPECT_EQ(lighter->getRayDirectionSource(), &rx->startVectorSource);
        EXPECT_EQ(lighter->getSourceEntity(), &rx->sourceEntitySource);
        EXPECT_EQ(lighter->getRaySpaceMode(), 0);
        EXPECT_EQ(lighter->getSecondaryMode(), 0);
    }
    // Type 5 and above: everything but an action.
    {
        AttackEffectWorld world;
        world.effect->setType(5);
        world.effect->addParticles(new CAttack_ParticleEffect());
        const std::vector<std::string> names = world.moduleNames();
        // The action module comes last in the build order, as the create-entity list shows. A
        // particle module at the end therefore means that no action was added.
        EXPECT_EQ(names.back(), "bite_particle_effect0_particleeffect");
        EntityInstance* target = world.victim();
        world.hit(3, target);
        EXPECT_EQ(world.heard.size(), 1u);
        // The ray carried a damage of 7, but without a hit action nobody applies it. The sound is
        // still played.
        EXPECT_FLOAT_EQ(world.health(target), 100.0f);
    }
}

// A monster's explosion attack end to end: its attack ray hits a player, the
// effect's blast at the hit hurts every player within the damage radius
// (1.5 x 2 + 1 = 4) by the radius rule, the full damage at the centre and
// less farther out, and spares one beyond it and the monster itself.
struct ExplosionAttackTest : ::testing::Test, gametest::DefaultMonsterWorld {};

TEST_F(ExplosionAttackTest, TheBlastHurtsThePlayersWithinItsRadiusByTheRule)
{
    qel_refptr<CAttackEffect> blast(new CAttackEffect());
    blast->setName(u"explosion2m");
    blast->setType(CAttackEffect::typeExplosion);
    blast->setExplosionRadius(2.0f);
    blast->setExplosionValue(16.0f);
    blast->setDamage(50.0f);
    GameEntity* fx = nullptr;
    // Registers the effect under its name, which is how the monster refers to it in the next
    // lines.
    gametest::buildAttackEffect(*this, blast.get(), fx);
    frog->setShortRangeAttackEffect(u"explosion2m");
    frog->setShortRangeAttackDistance(10.0f);
    // Differs from the blast's 50 on purpose. The player at the centre loses 50 below, so the
    // effect's own damage counts and not the 12 of the attack.
    frog->setShortRangeAttackDamage(12.0f);

    GameEntity* players = makeGameClass(u"Player", gameServer()->getClassGroup(Server::groupDamageAble));
    gametest::makeVictimClass(players);
    // Everyone stands on the x axis and the blast goes off at x = 2. The distances from it are 0
    // for hit, 2.5 for near, 6 for far and 8 for the monster.
    EntityInstance* monster = placeMonster(CVector3(-6, 0, 0));
    EntityInstance* hit = place(players, CVector3(2, 0, 0));
    EntityInstance* near = place(players, CVector3(4.5f, 0, 0));
    EntityInstance* far = place(players, CVector3(8, 0, 0));
    hit->ei_getEntity()->setUserData(hit);
    // The monster's ray meets the first player; nothing stands between the
    // blast and anyone.
    net->hitRay = [&](const CVector3& origin, const CVector3&, float, NetRayResult& result) {
        // The monster's ray starts near x = -6 and gets past this check. A ray starting at the
        // blast, x = 2, returns with the result untouched, which means a free path. The distance
        // of 8 below is the way from -6 to 2.
        if (origin.x > -3)
            return;
        result.distance = 8;
        result.entity = hit->ei_getEntity();
        result.position = CVector3(2, 0, 0);
        result.normal = CVector3(-1, 0, 0);
        result.materialId = 3;
    };

    auto* attack = modul<LineSenderModul>(u"useactivator");
    ASSERT_NE(attack, nullptr);
    // Activates the attack module directly, so the test does not depend on the monster deciding to
    // attack.
    attack->activate(monster);
    auto health = [&](EntityInstance* e) {
        return static_cast<FirstPersonGameRules*>(players->getGameRules())->getHealth(e);
    };
    EXPECT_FLOAT_EQ(health(hit), 50.0f);
    // The damage falls in a straight line from the centre to the edge: 1 - 2.5 / 4 = 0.375, times
    // 50 is 18.75, which leaves 81.25 health. At 6 the far player is past the edge at 4 and keeps
    // all 100.
    EXPECT_FLOAT_EQ(health(near), 100.0f - 50.0f * (1.0f - 2.5f / 4.0f));
    EXPECT_FLOAT_EQ(health(far), 100.0f);
    EXPECT_FLOAT_EQ(rules()->getHealth(monster), rules()->getStartHealth());
}

TEST_F(AttackEffectBuilderTest, ANullDescriptionIsRefused)
{
    // Must exist before the call, since the message is written while the call runs.
    testsupport::LogCapture log;
    GameEntity* cls = makeGameClass(u"Effects");
    EXPECT_EQ(gameServer()->createAttackEffectModules(cls, nullptr), nullptr);
    // Not even the movement module that starts a built class is there, so the refusal comes before
    // anything is added to the class.
    EXPECT_EQ(cls->getEntityModulCount(), 0);
    EXPECT_EQ(log.countContaining("nothing built"), 1);
}

} // namespace
