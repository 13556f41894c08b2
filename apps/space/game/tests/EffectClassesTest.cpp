/*
 * Sends the server's named effects the way a weapon would and checks what comes out of them.
 * EffectEntityWorld builds the server over a recording net; its send() turns a name into an effect
 * id, wraps it in an attack ray and dispatches it. The results are then read from `heard`
 * (sounds), `net->instances` (particles and decals), the health of victims, or the list of bolt
 * entities. `heard` and `net->instances` keep growing within a test, so a test that sends more
 * than once clears the first or remembers the size of the second beforehand.
 */
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "audio/AudioClass.h"
#include "core/LogCapture.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameClassFactory.h"
#include "entity/GameEntity.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"
#include "sense/SenseManager.h"
#include "sense/Trigger.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/SenseFixture.h"
#include "support/Victims.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// What a listener keeps of a sound it hears.
struct HeardSound {
    // Held as UTF-8, so that a failed expectation prints a readable file name and std::regex can
    // match it.
    std::string file;
    int positionMode;
    CVector3 position;
    NetSoundDescription description;
    bool loop;
};

// The game's server built with its classes, a listener at the place where
// the effects are sent that keeps the sound records it hears, and
// "Victim" entities with first-person rules (health 100) that stand where
// they are put.
struct EffectEntityWorld : gametest::NetHolder {
    // The net lives in the base class, so it is constructed before the server that takes its
    // address.
    EffectEntityWorld() : server(std::make_unique<Server>(net.get(), nullptr, Server::Content::classes))
    {
        GameClassFactory::install();
        listener = std::make_unique<sensetest::RecordingReceiver>(0, at);
        // The filter is the server's own audio trigger class, so it can be set once the server has
        // built its classes and not earlier.
        listener->accepts = server->getAudioTriggerClass();
        // The callback copies the sound's values into `heard`, so the tests don't depend on how
        // long the trigger and its data live. Triggers whose data is no AudioClass fail the cast
        // and are skipped. It captures `this`, so the listener must not outlive this world.
        listener->onBegin = [this](QelGraph::TriggerConnection* c) {
            if (auto* sound = dynamic_cast<AudioClass*>(c->getTrigger()->getData()))
                heard.push_back({toUtf8(sound->soundFile), sound->positionMode, sound->position,
                                 sound->description, sound->loop});
        };
        // The manager gets a plain pointer; ownership stays with `listener`, which is why the
        // destructor has an order to keep.
        server->getSenseManager()->addSenseReceiver(listener.get());
        auto* victims = new GameEntity(server.get(), CQelString(u"Victim"),
                                       server->getClassGroup(Server::groupDamageAble));
        // The rules module has to be in the class before compile(), and the class is compiled
        // before the factory can create entities from it. The returned pointer is kept because
        // health is read through the class's rules, with the entity as argument.
        rules = gametest::makeVictimClass(victims);
        victims->compile();
        server->getEntityFactory()->addEntityClass(u"Victim", victims);
    }
    ~EffectEntityWorld()
    {
        // The listener goes while the server it was registered with still exists, and the server
        // goes while `heard` and the net in the base class are still alive. Anything the server
        // does during its shutdown therefore still finds the net.
        listener.reset();
        server.reset();
    }

    EntityInstance* victim()
    {
        // Makes a new entity at each call, so two calls give two victims with separate health. The
        // cast is unchecked and relies on the constructor having registered "Victim" as a
        // GameEntity class.
        return static_cast<EntityInstance*>(server->getEntityFactory()->createEntity(u"Victim", at));
    }
    float health(EntityInstance* e) { return rules->getHealth(e); }
    // The effect as a weapon sends it: hitting the material (and the entity)
    // at the listener, the ray starting at the start.
    void send(const char16_t* effect, int material, Entity* target = nullptr, float param1 = 7.0f,
              const CVector3& start = CVector3(1, 2, 3))
    {
        // The id is looked up by name at each call. `attacker` is taken from the field, so a test
        // that needs one must set it before sending. The default start (1, 2, 3) differs from the
        // hit point (4, 1, 2), which lets a test tell whether a result belongs to the start or to
        // the end of the ray.
        EffectManager* effects = server->getEffectManager();
        effects->dispatchEffect(gametest::attackRay(effects->getEffectId(CQelString(effect, false)), material, param1,
                                                    attacker, at, target, start));
    }
    // The particle instances shown since the count was taken.
    std::vector<const entitytest::RecordingNetEffect*> particlesShown(size_t from)
    {
        // New instances are appended to the net's list, so those from index `from` on are the ones
        // made since the caller read the size. Decals, and particles at another place than `at`,
        // are left out; the position is compared exactly, without a tolerance.
        std::vector<const entitytest::RecordingNetEffect*> out;
        for (size_t i = from; i < net->instances.size(); ++i) {
            auto* made = dynamic_cast<entitytest::RecordingNetEffect*>(net->instances[i]->effect);
            if (made && made->kind == "particle" && net->instances[i]->position == at)
                out.push_back(made);
        }
        return out;
    }

    // Declared before the listener and given its value here, so it is ready when the constructor
    // body places the listener and when the destructor runs.
    const CVector3 at{4, 1, 2};
    std::unique_ptr<Server> server;
    std::unique_ptr<sensetest::RecordingReceiver> listener;
    std::vector<HeardSound> heard;
    FirstPersonGameRules* rules = nullptr;
    // Null means that the ray has no attacker. The tests that hit a victim put another victim here
    // first.
    Entity* attacker = nullptr;
};

// The test framework builds a new fixture object for each test, so health, sounds and registered
// classes don't carry over from one test to the next.
struct EffectClassesTest : ::testing::Test, EffectEntityWorld {};

// Keeps the server's index order, which the first test relies on: the same index also selects the
// receiver in getNamedEffectReceiver().
std::vector<std::string> namedEffects(const Server& s)
{
    std::vector<std::string> names;
    for (int i = 0; i < s.getNamedEffectCount(); ++i)
        names.push_back(toUtf8(s.getNamedEffectName(i)));
    return names;
}

// The position of the first module with that name, or -1 if the class has none. It shows the order
// in which modules were added, which can differ from the order of their effect ids.
int moduleIndex(EntityClass* cls, const char16_t* name)
{
    for (int i = 0; i < cls->getEntityModulCount(); ++i)
        if (cls->getEntityModulByIndex(i)->getName() == CQelString(name, false))
            return i;
    return -1;
}

TEST_F(EffectClassesTest, OneUnsavedEffectEntityAnswersTheEffectsMonsterStepRegisteredFirst)
{
    // The class can be found through the server by name, yet the entity factory doesn't count
    // "EffectEntity" among its entities, and the class is marked as not serialized.
    GameEntity* cls = server->getEffectClass();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(toUtf8(cls->getEntityName()), "EffectEntity");
    EXPECT_EQ(cls, server->getEntityClassByName(u"EffectEntity"));
    ASSERT_NE(cls->getClassDescription(), nullptr);
    EXPECT_EQ(cls->getClassDescription(), server->getClassGroup(Server::groupEffect));
    EXPECT_EQ(toUtf8(cls->getClassDescription()->getName()), "Effect");
    EXPECT_FALSE(cls->getSerialize());
    EXPECT_FALSE(server->getEntityFactory()->isEntity(u"EffectEntity"));

    Entity* entity = server->getEffectEntity();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->getEntityClass(), cls);
    // The entity counts as being in the world although it has no net entity of its own.
    EXPECT_EQ(entity->getEntityState(), esWorld);
    EXPECT_EQ(entity->getEntity(), nullptr) << "no world object";

    // The order is part of the check, because ids are handed out in this order. "monsterstep" is
    // missing here on purpose: it has its own receiver and holds id 1.
    const std::vector<std::string> expected = {
        "birdbeep",      "birdbeeplong",  "animal_forest",     "voxel_noplace",      "voxel_hit",
        "voxel_place",   "frog_attack",   "generalbite_attack", "frogstrong_attack", "sword_attack",
        "torch_attack",  "latern_attack", "lamp_attack",        "lighter_attack",    "stick_attack",
        "bow_shot",      "crossbow_shot", "bullet9mm",          "explosion2m",       "explosion4m",
    };
    EXPECT_EQ(namedEffects(*server), expected);
    // The step receiver is built between the attacks but known first.
    const int step = moduleIndex(cls, u"monsterstep");
    // As a module, the step receiver sits between "crossbow_shot" and "bullet9mm", while its
    // effect id comes before both.
    EXPECT_GT(step, moduleIndex(cls, u"crossbow_shot"));
    EXPECT_LT(step, moduleIndex(cls, u"bullet9mm"));
    EXPECT_EQ(cls->getEntityModulByName(u"monsterstep"), server->getMonsterStepReceiver());
    EffectManager* effects = server->getEffectManager();
    EXPECT_EQ(effects->getEffectId(u"monsterstep"), 1);
    // Index i has id i + 2, since ids start at 1 and "monsterstep" takes the first. "birdbeep"
    // (index 0) gets 2, "sword_attack" (index 9) gets 11 and "explosion4m" (index 19) gets 21.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        EXPECT_EQ(effects->getEffectId(fromUtf8(expected[i])), static_cast<int>(i) + 2);
        EventManager* table = effects->findHandlerTable(static_cast<int>(i) + 2);
        ASSERT_NE(table, nullptr);
        // The first handler must pair the one shared effect entity with the receiver of the same
        // index, so that a dispatched id reaches the right module.
        const EffectHandler& handler = table->getHandler(0);
        EXPECT_EQ(handler.entity, entity);
        EXPECT_EQ(handler.modul, server->getNamedEffectReceiver(static_cast<int>(i)));
    }
}

struct BareServerTest : ::testing::Test, gametest::GameFixture {};

TEST_F(BareServerTest, AServerWithoutContentHasTheEffectGroupButNoEffectEntity)
{
    // The counterpart to the world above: the "Effect" group is there without any content, whereas
    // the effect class, its entity and the registered effect names come with the classes.
    Server* bare = gameServer();
    ASSERT_NE(bare->getClassGroup(Server::groupEffect), nullptr);
    EXPECT_EQ(toUtf8(bare->getClassGroup(Server::groupEffect)->getName()), "Effect");
    EXPECT_EQ(bare->getEffectClass(), nullptr);
    EXPECT_EQ(bare->getEffectEntity(), nullptr);
    EXPECT_FALSE(bare->getEffectManager()->existsEffect(u"monsterstep"));
}

TEST_F(EffectClassesTest, SoundEffectsPlayTheFilesOfTheirMaterialsCaseAtTheTarget)
{
    struct Row {
        const char16_t* effect;
        int material;
        const char* files; // the pattern of the one file heard; null: silence
    };
    // A bracket in a pattern is the range of numbered variants, any of which may be heard.
    // "voxel_hit" with material 20 may thus play hit_stone1 to hit_stone6. Some materials share a
    // case: 1 and 9 both give the stone steps.
    const Row rows[] = {
        {u"voxel_hit", 0, "sound/tools/hit_default[1-4]\\.wav"},
        {u"voxel_hit", 5, "sound/tools/hit_default[1-4]\\.wav"}, // no case of its own: as 0
        {u"voxel_hit", 20, "sound/tools/hit_stone[1-6]\\.wav"},
        {u"voxel_hit", 4, "sound/tools/hit_wood[1-5]\\.wav"},
        {u"voxel_hit", 10, "sound/tools/hit_metal[1-7]\\.wav"},
        {u"voxel_hit", 7, "sound/tools/hit_pottery[1-4]\\.wav"},
        {u"voxel_place", 3, "sound/tools/place_wood[1-7]\\.wav"},
        {u"voxel_place", 21, "sound/tools/place_default[1-5]\\.wav"},
        {u"voxel_noplace", 3, "sound/tools/hit_none\\.wav"},
        {u"monsterstep", 19, nullptr},
        {u"monsterstep", 1, "sound/monster/step/stone[1-5]better\\.wav"},
        {u"monsterstep", 9, "sound/monster/step/stone[1-5]better\\.wav"},
        {u"monsterstep", 7, "sound/monster/step/grass[23]\\.wav"},
        {u"monsterstep", 6, "sound/monster/step/snow[1-4]\\.wav"},
        {u"monsterstep", 17, "sound/monster/step/lowwater[1-7]\\.wav"},
        {u"monsterstep", 18, "sound/monster/step/deepwater[1-5]\\.wav"},
        {u"monsterstep", 8, "sound/monster/step/gravel[2-5]\\.wav"},
        {u"birdbeep", 0, "sound/env/forest/bird[12]\\.wav"},
        {u"birdbeeplong", 0, "sound/env/forest/bird1long\\.wav"},
        {u"animal_forest", 0, "sound/env/forest/animal[1-4]\\.wav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.effect, false)) + " " + std::to_string(row.material));
        // Without this, the sounds of earlier rows would be counted in the size checks below.
        heard.clear();
        send(row.effect, row.material);
        // Material 19 makes a step silent: nothing may be heard, not even a default sound.
        if (!row.files) {
            EXPECT_TRUE(heard.empty());
            continue;
        }
        ASSERT_EQ(heard.size(), 1u);
        // regex_match has to cover the whole path, so a file from another directory or with an
        // extra suffix fails.
        EXPECT_TRUE(std::regex_match(heard[0].file, std::regex(row.files))) << heard[0].file;
        EXPECT_EQ(heard[0].positionMode, apmWorldPosition);
        EXPECT_EQ(heard[0].position, at);
    }
    // Every file of a range is there, and no file beyond it.
    auto precached = [this](const char* file) {
        // The net notes a precached sound as "sound:" followed by its path. A single send plays
        // one variant, so the full extent of a range can be seen here and not in `heard`.
        for (const CQelString& name : net->precached)
            if (toUtf8(name) == std::string("sound:") + file)
                return true;
        return false;
    };
    // Names from the ends of ranges: hit_metal[1-7] is tested at 1 and 7, grass[23] at 2,
    // stone[1-5] at 5 and animal[1-4] at 4.
    for (const char* file : {"sound/tools/hit_metal1.wav", "sound/tools/hit_metal7.wav",
                             "sound/monster/step/grass2.wav", "sound/monster/step/stone5better.wav",
                             "sound/env/forest/animal4.wav"})
        EXPECT_TRUE(precached(file)) << file;
    // The neighbours just outside: 0 and 8 for hit_metal[1-7], 1 and 4 for grass[23]. An index
    // that is off by one at either end would show up here.
    for (const char* file : {"sound/tools/hit_metal0.wav", "sound/tools/hit_metal8.wav",
                             "sound/monster/step/grass1.wav", "sound/monster/step/grass4.wav"})
        EXPECT_FALSE(precached(file)) << file;
}

TEST_F(EffectClassesTest, EffectSoundsCarryTheirTablesSettings)
{
    // `heard` isn't cleared between the two sends, so entry 0 is the hit and entry 1 the bird.
    send(u"voxel_hit", 3);
    send(u"birdbeep", 0);
    ASSERT_EQ(heard.size(), 2u);
    // A case sound: rolloff 0.5, reference distance 2, maximum distance 32.
    EXPECT_FLOAT_EQ(heard[0].description.rolloff_factor, 0.5f);
    EXPECT_FLOAT_EQ(heard[0].description.reference_distance, 2.0f);
    EXPECT_FLOAT_EQ(heard[0].description.maxdistance, 32.0f);
    EXPECT_FLOAT_EQ(heard[0].description.pitch, 1.0f);
    EXPECT_FALSE(heard[0].loop);
    // An ambient sound: rolloff 0.25, reference distance 1, no maximum.
    EXPECT_FLOAT_EQ(heard[1].description.rolloff_factor, 0.25f);
    EXPECT_FLOAT_EQ(heard[1].description.reference_distance, 1.0f);
    EXPECT_FLOAT_EQ(heard[1].description.maxdistance, 1e10f);
    EXPECT_FALSE(heard[1].loop);
}

TEST_F(EffectClassesTest, SwordHitsShowRedPointsAndMissesOnlySwing)
{
    attacker = victim();
    // The attacker is created before the count is taken, and the first swing has no target entity,
    // which makes it a miss.
    size_t before = net->instances.size();
    send(u"sword_attack", 21);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(std::regex_match(heard[0].file, std::regex("sound/weapons/swordswing[12]\\.wav")));
    EXPECT_TRUE(particlesShown(before).empty());

    heard.clear();
    // Counted again, so that the particles checked below come from the hit alone.
    before = net->instances.size();
    send(u"sword_attack", 3, victim());
    ASSERT_EQ(heard.size(), 1u);
    // The optional digit allows swordhit.wav and swordhit1.wav, the two variants of the hit; the
    // swing sound of a miss would not match.
    EXPECT_TRUE(std::regex_match(heard[0].file, std::regex("sound/weapons/swordhit1?\\.wav")));
    const auto particles = particlesShown(before);
    ASSERT_EQ(particles.size(), 1u);
    EXPECT_EQ(toUtf8(particles[0]->material.material), "sprite/redpoint.qelmat");
    EXPECT_FLOAT_EQ(particles[0]->data.ParticleSize[3], 0.03125f);
    EXPECT_FLOAT_EQ(particles[0]->data.LifeTime[0], 0.25f);
    EXPECT_FLOAT_EQ(particles[0]->data.LifeTime[1], 0.75f);
}

TEST_F(EffectClassesTest, AttacksHurtByTheirDamageOrTheFirstParameter)
{
    struct Row {
        const char16_t* effect;
        float param1;
        float healthAfter;
    };
    // Victims start at 100. "frog_attack" leaves 90 for parameters 7 and 33 alike, so its damage
    // of 10 is fixed; "generalbite_attack" leaves 93 and 67, so it takes the parameter itself. The
    // 7 of the other rows differs from their damage of 25, 10 and 30, which shows that they ignore
    // it too.
    const Row rows[] = {
        {u"frog_attack", 7, 90},        {u"frog_attack", 33, 90},    {u"generalbite_attack", 7, 93},
        {u"generalbite_attack", 33, 67}, {u"frogstrong_attack", 7, 75}, {u"latern_attack", 7, 90},
        {u"bullet9mm", 7, 70},
    };
    attacker = victim();
    for (const Row& row : rows) {
        SCOPED_TRACE(toUtf8(CQelString(row.effect, false)) + " " + std::to_string(row.param1));
        // A new target for each row keeps the damage of earlier rows out of the result.
        EntityInstance* target = victim();
        send(row.effect, 3, target, row.param1);
        EXPECT_FLOAT_EQ(health(target), row.healthAfter);
    }
}

TEST_F(EffectClassesTest, ExplosionsShowTheFireBall)
{
    const size_t before = net->instances.size();
    send(u"explosion4m", 0);
    const auto particles = particlesShown(before);
    ASSERT_EQ(particles.size(), 1u);
    const NetParticleEffectData& d = particles[0]->data;
    EXPECT_EQ(toUtf8(particles[0]->material.textureFile), "material/sprites/feuerbald.jpg");
    EXPECT_EQ(toUtf8(particles[0]->material.alphaFile), "material/sprites/feuerballbalpha.jpg");
    EXPECT_EQ(particles[0]->material.bitmapType, 2);
    EXPECT_EQ(particles[0]->material.blendingMode, 1);
    EXPECT_FLOAT_EQ(particles[0]->material.brightness, 2.0f);
    // The product is checked, not the split into columns and rows: the grid has 16 images and
    // TextureIndices covers the same number.
    EXPECT_EQ(d.Images[0] * d.Images[1], 16);
    EXPECT_EQ(d.TextureIndices, 16);
    EXPECT_EQ(d.Gravity, CVector3(0, 0.1f, 0));
    EXPECT_FLOAT_EQ(d.ParticleSpeed[1], 0.9f);
    EXPECT_FLOAT_EQ(d.ParticleSize[2], 2.4f);
    EXPECT_FLOAT_EQ(d.ParticleCount[0], 6.0f);
    EXPECT_FLOAT_EQ(d.ParticleCount[1], 8.0f);
}

TEST_F(EffectClassesTest, CrossbowShotsLeaveADecalAndBulletsBlackPoints)
{
    struct Row {
        const char16_t* effect;
        const char* kind;
        const char* material;
    };
    const Row rows[] = {
        {u"crossbow_shot", "decal", "sprite/shotfertig.qelmat"},
        {u"bullet9mm", "particle", "sprite/blackpoint.qelmat"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        const size_t before = net->instances.size();
        send(row.effect, 6);
        std::vector<const entitytest::RecordingNetEffect*> shown;
        // particlesShown() would drop decals, so the new instances are gathered here whatever
        // their kind. The size check then also fails if a shot shows a second effect of the other
        // kind.
        for (size_t i = before; i < net->instances.size(); ++i)
            if (auto* made = dynamic_cast<entitytest::RecordingNetEffect*>(net->instances[i]->effect))
                shown.push_back(made);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->kind, row.kind);
        EXPECT_EQ(toUtf8(shown[0]->material.material), row.material);
        if (shown[0]->kind == "decal") {
            // Packs both numbers into one value: 4 columns and 4 rows give 4 * 10 + 4 = 44.
            EXPECT_EQ(shown[0]->columns * 10 + shown[0]->rows, 44);
        }
    }
}

TEST_F(EffectClassesTest, EachBowShotMakesOneFlyingBoltAtTheRaysStartOnceTheClassExists)
{
    // The effect class is built before the bolt and looks it up at the
    // shot: while no class is registered under its name a shot makes
    // nothing.
    EntityClass* bolts = server->getBuiltInClass(Server::builtInCrossBowBolt);
    ASSERT_NE(bolts, nullptr);
    EXPECT_EQ(server->getEntityFactory()->findEntityClass(u"CrossBowFlyingBolt"), bolts);
    server->getEntityFactory()->removeEntityClass(u"CrossBowFlyingBolt");
    {
        // Captures the log for this block, so the message about the missing class must come from
        // this one shot.
        testsupport::LogCapture log;
        send(u"bow_shot", 3);
        EXPECT_TRUE(log.contains("CrossBowFlyingBolt"));
    }
    std::vector<Entity*> made;
    server->getEntitiesOfClass(bolts, &made);
    EXPECT_TRUE(made.empty());
    // Registering the same class again is enough for the next shots; the effect class isn't
    // rebuilt in between.
    server->getEntityFactory()->addEntityClass(u"CrossBowFlyingBolt", bolts);

    // The two shots differ in material and start. Both make a bolt, so the material doesn't
    // matter, and each bolt stands at its own start and not at the hit point `at`.
    send(u"bow_shot", 3, nullptr, 0, CVector3(1, 2, 3));
    send(u"bow_shot", 21, nullptr, 0, CVector3(-5, 0, 8));
    server->getEntitiesOfClass(bolts, &made);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->ei_getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(made[1]->ei_getPosition(), CVector3(-5, 0, 8));
}

} // namespace
