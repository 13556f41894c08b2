// The ambient environment: classifying terrain samples into the 17 class
// weights, the class descriptions (fog, sounds, particle controllers), the
// forest's ambient effects and their draws, and the 2-second rebuild.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "server/Environment.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

// Every test gets a fresh fixture, so particles recorded by the net, registered players and the
// environment countdown never carry over from one test to the next.
struct ServerEnvironmentTest : ::testing::Test, gametest::ServerWorld {
    // A sample of the counts (material type, count) with its box from y
    // minY to minY + 8, water at 64 and the world 256 high.
    static EnvironmentSample sample(std::initializer_list<std::pair<int, int>> counts, float minY = 0.0f,
                                    float water = 64.0f, float world = 256.0f)
    {
        EnvironmentSample s;
        // This assigns and does not add, so a type listed twice in the braces would keep only its
        // last count.
        for (const auto& [type, count] : counts)
            s.materialCounts[type] = count;
        s.waterPosition = water;
        s.worldHeight = world;
        // The box always spans 0 to 32 in x and z and is 8 high; only its height in the world
        // varies. The placement check of the forest test relies on these bounds.
        s.box = CBox(0, minY, 0, 32, minY + 8, 32);
        return s;
    }
    std::vector<float> classify(const EnvironmentSample& s, NetPlayer* player = nullptr, float reference = 0.0f)
    {
        // A class the rules never set keeps what it is given, so the ratio
        // of a weight to it is that weight before normalising.
        std::vector<float> weights(QEL_ENVIRONMENT_COUNT, 0.0f);
        // With the default of 0 this entry adds nothing to the sum, so the other weights come out
        // as the server normalises them.
        weights[QEL_ENVIRONMENT_SWAPLAND] = reference;
        server->classifyEnvironment(player, s, weights);
        return weights;
    }
    // The reference of 1 is divided by the same sum as the other weights, so that sum cancels out.
    // For all grass, 3.3333 and 1 are both divided by 4.3333, and their ratio is 3.3333 again. The
    // 1 also keeps the divisor above zero when no rule gives any weight.
    float beforeNormalising(const EnvironmentSample& s, int environment, NetPlayer* player = nullptr)
    {
        const std::vector<float> w = classify(s, player, 1.0f);
        return w[size_t(environment)] / w[QEL_ENVIRONMENT_SWAPLAND];
    }
};

TEST_F(ServerEnvironmentTest, SharesOfTheTerrainWeighTheClassesBeforeTheyAreNormalised)
{
    struct Row {
        const char* what;
        EnvironmentSample sample;
        int environment;
        // The expected weight is the one before normalising, so it may exceed 1.
        float weight;
    };
    // The counts of the terrain rows add up to 100 and read as percentages. The two mountain rows
    // depend on the height of the box instead: with water at 64 and the world 256 high, the middle
    // is 160, and a box starting at 208 lies 48 of the remaining 96 above it, which gives 0.5. A
    // box starting at 150 is below the middle and gives 0.
    const Row rows[] = {
        {"all grass", sample({{QEL_MAT_GRASS, 100}}), QEL_ENVIRONMENT_GRASSLAND, 3.3333f},
        {"grass 0.6", sample({{QEL_MAT_GRASS, 60}, {QEL_MAT_DIRT, 40}}), QEL_ENVIRONMENT_GRASSLAND, 0.6667f},
        {"forest t 0.9", sample({{QEL_MAT_LEAFFOREST, 10}, {QEL_MAT_DIRT, 90}}), QEL_ENVIRONMENT_FOREST, 2.6667f},
        {"dirt without trees", sample({{QEL_MAT_DIRT, 100}}), QEL_ENVIRONMENT_FOREST, 0.0f},
        {"sand", sample({{QEL_MAT_SAND, 80}, {QEL_MAT_STONE, 20}}), QEL_ENVIRONMENT_DESERT, 2.0f},
        {"concrete", sample({{QEL_MAT_CONCRETE, 65}, {QEL_MAT_STONE, 35}}), QEL_ENVIRONMENT_BUNKER, 1.0f},
        {"stone", sample({{QEL_MAT_STONE, 92}, {QEL_MAT_DIRT, 8}}), QEL_ENVIRONMENT_DUNGEON, 1.0f},
        {"ice", sample({{QEL_MAT_ICE, 80}, {QEL_MAT_SNOW, 20}}), QEL_ENVIRONMENT_DUNGEON_ICE, 0.8f},
        {"snow", sample({{QEL_MAT_SNOW, 80}, {QEL_MAT_ICE, 20}}), QEL_ENVIRONMENT_TUNDRA, 2.0f},
        {"water under", sample({{QEL_MAT_WATERUNDER, 40}, {QEL_MAT_SAND, 60}}), QEL_ENVIRONMENT_BEACH, 2.0f},
        {"mountain", sample({{QEL_MAT_STONE, 1}}, 208.0f), QEL_ENVIRONMENT_MOUNTAIN, 0.5f},
        {"below the middle", sample({{QEL_MAT_STONE, 1}}, 150.0f), QEL_ENVIRONMENT_MOUNTAIN, 0.0f},
    };
    for (const Row& row : rows)
        EXPECT_NEAR(beforeNormalising(row.sample, row.environment), row.weight, 0.001f) << row.what;

    // Normalised, all grass is grassland alone.
    const std::vector<float> grass = classify(sample({{QEL_MAT_GRASS, 100}}));
    // Grassland is the only weight above zero here, so dividing by the sum leaves 1.
    EXPECT_NEAR(grass[QEL_ENVIRONMENT_GRASSLAND], 1.0f, 1e-5f);
}

TEST_F(ServerEnvironmentTest, EmptyAndDegenerateSamplesGiveZerosAndAPlayerUnderWaterTen)
{
    // A world as high as its water puts no mountain anywhere.
    for (const EnvironmentSample& s : {sample({}), sample({}, 300.0f, 100.0f, 100.0f)})
        for (float w : classify(s)) {
            // The empty sample has no total to take shares of, and the second one has no height
            // between water and world top. Either could end in a division by zero, so the weights
            // are checked for being finite as well as zero.
            EXPECT_TRUE(std::isfinite(w));
            EXPECT_EQ(w, 0.0f);
        }
    // This sample has a count, so the zero cannot come merely from the sample being empty.
    EXPECT_EQ(beforeNormalising(sample({{QEL_MAT_STONE, 1}}, 300.0f, 100.0f, 100.0f), QEL_ENVIRONMENT_MOUNTAIN),
              0.0f);
    // The weights are made 17 long.
    std::vector<float> few(3, 0.0f);
    // The vector goes in with 3 entries; callers need not size it beforehand.
    server->classifyEnvironment(nullptr, sample({{QEL_MAT_GRASS, 1}}), few);
    EXPECT_EQ(few.size(), size_t(QEL_ENVIRONMENT_COUNT));

    registerClass(u"Swimmer");
    entitytest::RecordingNetPlayer* np = netPlayer();
    // Spawning alone does not file the entity under its net player; registerNetPlayer does that
    // further down. The gap between the two is the first case checked.
    EntityInstance* swimmer = spawnPlayer(u"Swimmer", np, CVector3(0, 0, 0));
    const EnvironmentSample grass = sample({{QEL_MAT_GRASS, 100}});
    // A player without a filed entity, or without a world object, adds
    // nothing.
    EXPECT_EQ(beforeNormalising(grass, QEL_ENVIRONMENT_UNDERWATER, np), 0.0f);
    // Now the entity is found, but it still has no world object whose water state could be read.
    server->registerNetPlayer(np, swimmer);
    EXPECT_EQ(beforeNormalising(grass, QEL_ENVIRONMENT_UNDERWATER, np), 0.0f);
    auto* body = static_cast<entitytest::RecordingNetEntity*>(net->createEntity(CVector3(0, 0, 0)));
    swimmer->setEntity(body);
    // State 2 is the near miss: the body reports water, yet the class must stay at zero until
    // state 3.
    body->water.state = 2;
    EXPECT_EQ(beforeNormalising(grass, QEL_ENVIRONMENT_UNDERWATER, np), 0.0f);
    body->water.state = 3;
    EXPECT_NEAR(beforeNormalising(grass, QEL_ENVIRONMENT_UNDERWATER, np), 10.0f, 1e-4f);
    // Underwater weighs 10 against 3.3333 for the grass, so its normalised share is 10 / 13.3333,
    // or 0.75.
    EXPECT_GT(classify(grass, np)[QEL_ENVIRONMENT_UNDERWATER], 0.7f);
}

TEST_F(ServerEnvironmentTest, DescriptionsCarryFogSoundsAndParticleControllersByClass)
{
    // Each call fills a new description, but the particle controllers it creates pile up in
    // net->freeParticles. The indices used below therefore depend on the order of the calls:
    // grassland makes entry 0, the forest entries 1 to 3 and the fire entry 4.
    auto describe = [&](int index) {
        EnvironmentDescription d;
        server->createEnvironmentEffects(index, &d);
        return d;
    };
    // Without a voxel world: 256 to 1024, and the mountain's scale is 4.
    EXPECT_EQ(describe(QEL_ENVIRONMENT_BUNKER).fogFar, 1024.0f);
    // The mountain does not use the common near distance of 256, because its own scale enters the
    // result.
    EXPECT_EQ(describe(QEL_ENVIRONMENT_MOUNTAIN).fogNear, 192.0f);
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> world(new COstrelController(nullptr, nullptr, nullptr, cell));
    net->voxels = world.get();
    // This is taken before the view range level is changed, so its 96 to 384 belongs to the
    // controller's initial level.
    const EnvironmentDescription mountain = describe(QEL_ENVIRONMENT_MOUNTAIN);
    EXPECT_EQ(mountain.fogNear, 96.0f);
    EXPECT_EQ(mountain.fogFar, 384.0f);
    EXPECT_EQ(mountain.fogColour, CVector3(0.85f, 0.85f, 1.0f));
    ASSERT_EQ(mountain.sounds.size(), 1u);
    EXPECT_EQ(toUtf8(mountain.sounds.begin()->file), "sound/env/mountain/wind.wav");
    // The fog distances are worked out anew on each call, so the new level shows in every
    // description made from here on.
    world->setViewRangeLevel(0);
    // The indices -1 and 17 lie just outside the valid 0 to 16. They must fall back to the plain
    // fog without sounds or particles, and the storm class gets the same result.
    for (int index : {-1, 17, int(QEL_ENVIRONMENT_STORM)}) {
        const EnvironmentDescription d = describe(index);
        EXPECT_EQ(d.fogColour, CVector3(0.7f, 0.7f, 1.0f));
        EXPECT_EQ(d.fogNear, 64.0f);
        EXPECT_EQ(d.fogFar, 256.0f);
        EXPECT_TRUE(d.sounds.empty() && d.particles.empty());
    }
    EXPECT_EQ(describe(QEL_ENVIRONMENT_UNDERWATER).fogFar, 32.0f);
    // None of the classes described so far creates a controller, so the grassland's will be the
    // first entry.
    EXPECT_TRUE(net->freeParticles.empty());

    const EnvironmentDescription grass = describe(QEL_ENVIRONMENT_GRASSLAND);
    ASSERT_EQ(net->freeParticles.size(), 1u);
    // Later describe calls add to the list this refers into, so everything needed from it is
    // checked before the next call.
    const NetParticleEffectData& g = net->freeParticles[0].data;
    EXPECT_EQ(toUtf8(net->freeParticles[0].material.textureFile), "material/sprites/basic.png");
    EXPECT_EQ(net->freeParticles[0].material.blendingMode, 1);
    EXPECT_EQ(g.Images[0], 8);
    EXPECT_EQ(g.OpenRadius[0], 0.0f);
    EXPECT_EQ(g.OpenRadius[1], 32.0f);
    EXPECT_EQ(g.FirstImage[0], 13.0f);
    EXPECT_EQ(g.FirstImage[1], 15.0f);
    EXPECT_EQ(g.ParticleSpeed[1], 0.04f);
    EXPECT_EQ(g.RandomAcceleration[0], 1.0f);
    EXPECT_EQ(g.Reserved[1], 32.0f);
    EXPECT_EQ(g.Gravity, CVector3(0, -0.01f, 0));
    EXPECT_EQ(g.FadeInTime, 2.0f);
    ASSERT_EQ(grass.particles.size(), 1u);
    EXPECT_EQ(grass.particles.begin()->first, 1);
    EXPECT_EQ(grass.particles.begin()->second.rate, 2.0f);
    EXPECT_EQ(grass.particles.begin()->second.flag, 1);

    EXPECT_EQ(describe(QEL_ENVIRONMENT_FOREST).particles.size(), 3u);
    // Entry 2 is the second of the forest's three controllers, since the grassland already holds
    // entry 0.
    EXPECT_EQ(net->freeParticles[2].data.FadeOutTime, 0.5f);
    const EnvironmentDescription fire = describe(QEL_ENVIRONMENT_FIRE);
    ASSERT_EQ(net->freeParticles.size(), 5u);
    const auto& f = net->freeParticles[4];
    EXPECT_EQ(toUtf8(f.material.alphaFile), "material/sprites/feuerballbalpha.jpg");
    EXPECT_EQ(f.material.bitmapType, 2);
    EXPECT_EQ(f.material.brightness, 2.0f);
    EXPECT_EQ(f.data.TextureIndices, 16);
    EXPECT_EQ(f.data.ParticleCount[0], 6.0f);
    EXPECT_EQ(f.data.FadeInTime, 0.0f);
    EXPECT_EQ(fire.particles.begin()->second.flag, 0);
    // The controller is held by a local reference that ends with the test body, while the fixture
    // lives on through its teardown. Clearing the pointer keeps the net from being left with a
    // dead world.
    net->voxels = nullptr;
}

TEST_F(ServerEnvironmentTest, TheForestPlaysItsKnownEffectsAtRandomPlacesOfTheSample)
{
    EnvironmentEffectCaller* forest = server->getEnvironmentCaller(QEL_ENVIRONMENT_FOREST);
    ASSERT_NE(forest, nullptr);
    ASSERT_EQ(forest->getEffectCount(), 3);
    EXPECT_EQ(toUtf8(forest->getEffect(0)->getEffectName()), "birdbeep");
    EXPECT_FLOAT_EQ(forest->getEffect(2)->getRate(), 0.02f);
    // The forest is the only class with a caller; for the other sixteen the server returns null.
    for (int j = 0; j < QEL_ENVIRONMENT_COUNT; ++j)
        EXPECT_EQ(server->getEnvironmentCaller(j) != nullptr, j == QEL_ENVIRONMENT_FOREST) << j;

    // Only "birdbeep" has a receiver.
    EntityClass* effectClass = registerClass(u"EffectEntity", u"", nullptr, nullptr, [](GameEntity* cls) {
        // The module's name is what getEntityModulByName finds it by below, and the cast there
        // relies on it being an EffectOnceRay.
        auto* receiver = new EffectOnceRay(cls);
        receiver->setName(u"birdbeep");
        cls->registerModul(receiver);
    });
    EntityInstance* effectEntity = spawn(u"EffectEntity", CVector3(0, 0, 0));
    auto* receiver = static_cast<EffectOnceRay*>(effectClass->getEntityModulByName(u"birdbeep"));
    server->getEffectManager()->registerHandler(u"birdbeep", u"DEFAULT", effectEntity, receiver);
    // The target starts far outside the sample's box, so finding it unchanged later proves that
    // nothing was played.
    receiver->setTarget(effectEntity, CVector3(-99, -99, -99));

    // Samples and weights run in parallel, one weight vector for each sample. The sample needs no
    // material counts, because the weights are given directly and only its box matters for the
    // place.
    const std::vector<EnvironmentSample> samples = {sample({}, 100.0f)};
    std::vector<std::vector<float>> weights(1, std::vector<float>(QEL_ENVIRONMENT_COUNT, 0.0f));
    weights[0][QEL_ENVIRONMENT_FOREST] = 0.04f;
    // Below 0.05 the class draws nothing, however likely the play.
    server->drawAmbientEffects(samples, weights, 1000.0);
    EXPECT_EQ(receiver->getTarget(effectEntity), CVector3(-99, -99, -99));
    weights[0][QEL_ENVIRONMENT_FOREST] = 1.0f;
    server->drawAmbientEffects(samples, weights, 20.0);
    const CVector3 at = receiver->getTarget(effectEntity);
    // The place is drawn at random, so only its bounds can be checked: the box starts at y 100 and
    // is 8 high.
    EXPECT_TRUE(at.x >= 0 && at.x <= 32 && at.y >= 100 && at.y <= 108 && at.z >= 0 && at.z <= 32);
    EXPECT_EQ(receiver->getTargetVector(effectEntity), CVector3(0, 1, 0));
    EXPECT_GE(forest->getEffect(0)->getEffectId(), 1);
    // The unknown names stay unlooked-up and never play.
    EXPECT_EQ(forest->getEffect(1)->getEffectId(), -1);
    EXPECT_EQ(forest->getEffect(2)->getEffectId(), -1);
    // Drawing must not create an effect for a name that nobody handles.
    EXPECT_FALSE(server->getEffectManager()->existsEffect(u"animal_forest"));
}

TEST_F(ServerEnvironmentTest, WithAVoxelWorldTheSamplesAreRebuiltEveryTwoSeconds)
{
    // Without a voxel world, thinking leaves the countdown at zero, so the first update with a
    // world rebuilds at once.
    server->think(0.1);
    EXPECT_EQ(server->getEnvironmentCountdown(), 0.0);
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> world(new COstrelController(nullptr, nullptr, nullptr, cell));
    net->voxels = world.get();
    server->updateEnvironment(0.5);
    // The rebuild sets the full 2 seconds; the 0.5 that was passed in is not taken off.
    EXPECT_DOUBLE_EQ(server->getEnvironmentCountdown(), 2.0);
    server->updateEnvironment(1.5);
    EXPECT_DOUBLE_EQ(server->getEnvironmentCountdown(), 0.5);
    // Only 0.5 was left, so 0.75 runs past zero and triggers a rebuild. The 0.25 of overshoot is
    // dropped: the countdown is 2.0 again, not 1.75.
    server->updateEnvironment(0.75);
    EXPECT_DOUBLE_EQ(server->getEnvironmentCountdown(), 2.0);
    // No player is registered in this test and the rebuild leaves no samples, yet the countdown
    // restarts all the same.
    EXPECT_TRUE(server->getEnvironmentSamples().empty());
    net->voxels = nullptr;
}

} // namespace
