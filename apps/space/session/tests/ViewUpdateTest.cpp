// The player's view update: the pieces (far distance, region weights, the
// blend of the records), a map session's frame on a canvas that keeps its
// fog, and a voxel session's frame over a real world controller with the
// ambient sounds on openal-soft's null driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "audio/ALSoundEngine.h"
#include "canvas/RecordingCanvas.h"
#include "engine/Engine3D.h"
#include "gl/GLCanvasFixture.h"
#include "core/Random.h"
#include "manager/LocalAudio.h"
#include "player/LocalPlayer.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"
#include "sound/SoundTestSupport.h"
#include "support/ManagerFixture.h"
#include "support/FlatTerrainGenerator.h"
#include "support/ServerWorld.h"
#include "support/TerrainRendererFixture.h"
#include "support/VoxelWorldFixture.h"
#include "voxel/world/OstrelPlayer.h"

using QelGame::EnvironmentDescription;
using QelGame::LocalEntityManager;
using QelGame::LocalPlayer;

namespace {

// A canvas that keeps the fog and clear colour it was last given.
class FogCanvas : public testsupport::RecordingCanvas {
public:
    void setFog(bool on) override { fog = on; }
    void setFogColor(const CVector3& colour) override { fogColour = colour; }
    void setFogRange(float start, float end) override { fogRange = CVector2(start, end); }
    void setClearColor(const CVector4& colour) override { clearColour = colour; }
    bool fog = false;
    CVector3 fogColour{-1, -1, -1};
    CVector2 fogRange{-1, -1};
    CVector4 clearColour{-1, -1, -1, -1};
};

// A player that counts its particles and whose water level the test sets.
class ScriptedPlayer : public LocalPlayer {
public:
    using LocalPlayer::LocalPlayer;
    void emitParticle(const CVector3& /*position*/, const CVector3& /*direction*/, int32_t classIndex) override
    {
        emitted.push_back(classIndex);
    }
    QelGame::NetWaterLevel getViewWaterLevel() override { return water; }
    std::vector<int32_t> emitted;
    QelGame::NetWaterLevel water;
};

TOstrelEnvironmentBlock region(const CVector3& centre)
{
    TOstrelEnvironmentBlock r;
    r.box = CBox(centre - CVector3(1, 1, 1), centre + CVector3(1, 1, 1));
    return r;
}

std::vector<float> only(int index, float weight)
{
    std::vector<float> w(LocalEntityManager::kEnvironmentCount, 0.0f);
    w[size_t(index)] = weight;
    return w;
}

TEST(ViewPieces, TheFarDistanceIsTheLoadRadiusTimes256RootTwoAndAtLeastOneRadius)
{
    EXPECT_NEAR(LocalPlayer::farDistanceOf(0), 362.03867f, 1e-3f);
    EXPECT_NEAR(LocalPlayer::farDistanceOf(-4), 362.03867f, 1e-3f);
    EXPECT_NEAR(LocalPlayer::farDistanceOf(1), 362.03867f, 1e-3f);
    EXPECT_NEAR(LocalPlayer::farDistanceOf(6), 6 * 362.03867f, 1e-2f);
}

TEST(ViewPieces, RegionWeightsCountHeightFourTimesAndFallBackToRecordZero)
{
    const CVector3 eye(100, 50, 100);
    // Far from every region (and without regions): record 0.
    for (const auto& regions : {std::vector<TOstrelEnvironmentBlock>{},
                                std::vector<TOstrelEnvironmentBlock>{region(eye + CVector3(64, 0, 0))}}) {
        const std::vector<float> w =
            LocalPlayer::environmentWeights(regions, std::vector<std::vector<float>>(regions.size(), only(3, 1)), eye);
        EXPECT_EQ(w, only(0, 1.0f));
    }
    // 10 above weighs 4096 - 1600, 10 aside 4096 - 100.
    const std::vector<float> w = LocalPlayer::environmentWeights(
        {region(eye + CVector3(0, 10, 0)), region(eye + CVector3(10, 0, 0))}, {only(1, 1), only(2, 1)}, eye);
    EXPECT_NEAR(w[1], 2496.0f / (2496.0f + 3996.0f), 1e-5f);
    EXPECT_NEAR(w[2], 3996.0f / (2496.0f + 3996.0f), 1e-5f);
    EXPECT_EQ(w[0], 0.0f);
    // A sum of 0.0015: record 0 is raised to 1 before the second division.
    const std::vector<float> faint =
        LocalPlayer::environmentWeights({region(eye)}, {only(3, 0.0015f / 4096.0f)}, eye);
    EXPECT_NEAR(faint[0], 0.5f, 1e-4f);
    EXPECT_NEAR(faint[3], 0.5f, 1e-4f);
}

// ---------------------------------------------------------------------------
// A map session's frame (no voxel world).
struct MapView : ::testing::Test {
    MapView()
    {
        manager = new LocalEntityManager(nullptr, &world, world.getMainGroup());
        player = new ScriptedPlayer(&world, world.getMainGroup(), manager.get());
    }
    ~MapView() override
    {
        player = nullptr;
        manager->destroy();
        manager = nullptr;
        world.setSky(nullptr);
    }
    qel_refptr<FogCanvas> canvas{new FogCanvas()};
    scenetest::SceneFixture scene;
    CWorld world{scene.engine.get(), canvas.get()};
    qel_refptr<LocalEntityManager> manager;
    qel_refptr<ScriptedPlayer> player;
};

TEST_F(MapView, WithoutAVoxelWorldTheFogIsOffAndTheCameraFollowsTheFreeView)
{
    CCamera* camera = world.getCamera();
    ASSERT_NE(camera, nullptr);
    player->setViewPosition(CVector3(1, 2, 3));
    NetRotationInfo rotation;
    rotation.setValues(CVector4(0, 90, 0, 0));
    player->setViewRotation(rotation);
    player->setOpenAngle(75);
    player->setViewOffset(CVector3(0, 1, 0));
    player->setViewRotationOffset(CVector3(5, 0, 0));
    CGroup* hands = scene.group(world.getMainGroup(), u"Hands");
    player->setStaticModel(hands);
    player->setBobbingPosition(CVector3(0, 0, 0.5f));
    canvas->setFocusDistance(0);
    player->updateView(0.1);

    EXPECT_FALSE(canvas->fog);
    EXPECT_EQ(canvas->fogRange, CVector2(2048, 4096));
    EXPECT_EQ(canvas->clearColour, CVector4(0, 0, 0, 0));
    EXPECT_EQ(camera->getFarPlane(), 512.0f);
    EXPECT_EQ(camera->getFieldOfView(), 75.0f);
    EXPECT_EQ(camera->getPosition(), CVector3(1, 3, 3));
    EXPECT_EQ(camera->getRotation(), CVector3(5, 90, 0));
    EXPECT_EQ(hands->getPosition(), CVector3(1, 3, 3.5f));
    // The focus moves a tenth of the way to the nearest sample (5).
    EXPECT_NEAR(canvas->getFocusDistance(), 0.5f, 1e-6f);
    EXPECT_EQ(canvas->getEffectVector(), CVector3(0, 0, 0));
    EXPECT_TRUE(player->emitted.empty());

    // With a sky the clear colour is black and opaque.
    ASSERT_NE(createWorldSky(&world), nullptr);
    player->updateView(0.1);
    EXPECT_EQ(canvas->clearColour, CVector4(0, 0, 0, 1));
    player->resetViewOffset();
    player->updateView(0.1);
    EXPECT_EQ(camera->getPosition(), CVector3(1, 2, 3));
}

TEST_F(MapView, UnderWaterTheFogIsBlueAndNearAndTheEnvironmentIsRecordFourteen)
{
    manager->getEnvironment(QelGame::QEL_ENVIRONMENT_UNDERWATER).fogNear = 7;
    player->setViewPosition(CVector3(0, 10, 0));
    player->water.state = 1;
    player->water.height = -1; // the eye 1 below the surface
    player->updateView(0.1);
    EXPECT_TRUE(player->isUnderWater());
    EXPECT_TRUE(canvas->fog);
    EXPECT_EQ(canvas->fogRange, CVector2(1, 32));
    EXPECT_NEAR(canvas->fogColour.y, 0.68235296f, 1e-6f);
    EXPECT_EQ(canvas->clearColour, CVector4(0, 0, 1, 1));
    EXPECT_EQ(canvas->takeBlur(), 0.75f);
    // At the surface it is not.
    player->water.height = 0.5f;
    player->updateView(0.1);
    EXPECT_FALSE(player->isUnderWater());
}

// The post-processing's radial blur grows with the effect vector's length
// beyond 8: a player standing hundreds of units from the world's origin
// must hand it no motion, and a moving one its speed turned into its own
// axes (the way back through its rotation is the way there).
TEST_F(MapView, TheMotionVectorIsThePlayersOwnVelocityWhereverItStands)
{
    auto* body = static_cast<QelGame::LocalEntity*>(manager->createEntity(CVector3(300, 140, 400)));
    body->setStaticModel(scene.group(world.getMainGroup(), u"Body"));
    ASSERT_NE(body->getNode(), nullptr);
    QelGame::NetRotation turned;
    turned.angles = CVector3(10, 90, 0);
    body->setRotation(turned);
    player->setEntity(body);
    player->updateView(0.1);
    EXPECT_EQ(canvas->getEffectVector(), CVector3(0, 0, 0));
    EXPECT_EQ(canvas->getEffectDirection(), CVector3(0, 0, 0));

    const CVector3 velocity(3, -1, 2);
    const CVector3 local = QelGame::entityVectorToLocal(body, velocity);
    EXPECT_NEAR(local.length(), velocity.length(), 1e-4f);
    const CVector3 back = QelGame::entityPointToWorld(body, local) - body->getPosition();
    EXPECT_NEAR(back.x, velocity.x, 1e-3f);
    EXPECT_NEAR(back.y, velocity.y, 1e-3f);
    EXPECT_NEAR(back.z, velocity.z, 1e-3f);
    player->setEntity(nullptr);
}

// ---------------------------------------------------------------------------
// A voxel session's frame: a real controller with one active big segment,
// a world with a sound engine on the null driver and the fog canvas.
struct VoxelView : scenetest::VoxelWorldFixture {
    void SetUp() override
    {
        VoxelWorldFixture::SetUp();
        activateBigSegment(CIVector2(0, 0));
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
            soundtest::makeSine(dir, name, 22050, 16, 1, 0.5);
        world = new CWorld(nullptr, 0, scene.engine.get(), nullptr, &sound, canvas.get());
        manager = new LocalEntityManager(nullptr, world.get(), world->getMainGroup());
        manager->setVoxelController(controller.get());
        player = new ScriptedPlayer(world.get(), world->getMainGroup(), manager.get());
        qelSrand(3);
    }
    void TearDown() override
    {
        player = nullptr;
        manager->setVoxelController(nullptr);
        manager->destroy();
        manager = nullptr;
        world = nullptr;
        VoxelWorldFixture::TearDown();
    }
    EnvironmentDescription& record(int index) { return manager->getEnvironment(index); }
    void ambient(int index, const char16_t* file, float weight, int filter = 0)
    {
        EnvironmentDescription::Sound s;
        s.file = CQelString(file);
        s.weight = weight;
        s.flag = filter;
        record(index).sounds.insert(s);
    }

    testsupport::TempFolder dir;
    soundtest::Mount mount{dir};
    CALSoundEngine sound{static_cast<const char*>(nullptr)};
    qel_refptr<FogCanvas> canvas{new FogCanvas()};
    scenetest::SceneFixture scene;
    qel_refptr<CWorld> world;
    qel_refptr<LocalEntityManager> manager;
    qel_refptr<ScriptedPlayer> player;
};

TEST_F(VoxelView, TheFrameTakesFarDistanceRegionsAndFogFromTheVoxelWorld)
{
    ASSERT_NE(player->getVoxelPlayer(), nullptr);
    EXPECT_EQ(manager->getVoxelPlayer(), player->getVoxelPlayer());
    controller->setViewRangeLevel(3);
    record(0).fogNear = 40;
    record(0).fogFar = 300;
    record(0).fogColour = CVector3(0.5f, 0.25f, 1.0f);
    player->setViewPosition(CVector3(20, 130, 20));
    player->updateView(0.5);
    EXPECT_NEAR(world->getCamera()->getFarPlane(), 3 * 362.03867f, 1e-2f);
    EXPECT_EQ(player->getVoxelPlayer()->getPosition(), CVector3(20, 130, 20));
    // The first frame refreshes at once, then every two seconds.
    EXPECT_EQ(player->getEnvironmentTimer(), 2.0);
    player->updateView(1.5);
    EXPECT_EQ(player->getEnvironmentTimer(), 0.5);
    // No meshed block near: record 0 alone, its fog at once (the sun white
    // without a sun light; without a sky the clear colour is the fog's).
    EXPECT_EQ(player->getEnvironmentWeights(), only(0, 1.0f));
    EXPECT_TRUE(canvas->fog);
    EXPECT_EQ(canvas->fogRange, CVector2(40, 300));
    EXPECT_EQ(canvas->fogColour, CVector3(0.5f, 0.25f, 1.0f));
    EXPECT_EQ(canvas->clearColour, CVector4(0.5f, 0.25f, 1.0f, 1.0f));
    EXPECT_EQ(player->getEnvironment().fogFar, 300.0f);

    // Ambient particles of the blend: 2.5 a frame give 2 or 3.
    record(0).particles[6].rate = 25.0f;
    size_t total = 0;
    for (int frame = 0; frame < 400; ++frame) {
        player->emitted.clear();
        player->updateView(0.1);
        ASSERT_TRUE(player->emitted.size() == 2 || player->emitted.size() == 3);
        total += player->emitted.size();
    }
    EXPECT_NEAR(double(total) / 400.0, 2.5, 0.15);
    // At most 256 a frame, however high the rate.
    record(0).particles[6].rate = 1e9f;
    player->emitted.clear();
    player->updateView(0.1);
    EXPECT_EQ(player->emitted.size(), 256u);

    // The voxel world's player follows the bound entity; the record goes
    // with the client player.
    QelGame::LocalEntity* body = static_cast<QelGame::LocalEntity*>(manager->createEntity(CVector3(30, 140, 30)));
    player->setEntity(body);
    player->updatePlayerPosition();
    EXPECT_EQ(player->getVoxelPlayer()->getPosition(), CVector3(30, 140, 30));
    player = nullptr;
    EXPECT_EQ(manager->getVoxelPlayer(), nullptr);
}

TEST_F(VoxelView, UpdatePlayerPositionWithoutAnEntityLeavesTheVoxelPlayer)
{
    const CVector3 before = player->getVoxelPlayer()->getPosition();
    player->setViewPosition(CVector3(50, 100, 50));
    player->updatePlayerPosition();
    EXPECT_EQ(player->getVoxelPlayer()->getPosition(), before);
}

TEST_F(VoxelView, OfFourWantedSoundsTheFirstThreePlayAndAStoppedChannelFadesInAgain)
{
    // The blend's sounds in rising weight; d is the heaviest and the fourth.
    ambient(0, u"a.wav", 0.2f);
    ambient(0, u"b.wav", 0.3f);
    ambient(0, u"c.wav", 0.4f);
    ambient(0, u"d.wav", 0.5f);
    ambient(0, u"quiet.wav", 0.04f);
    player->updateView(0.1);
    EXPECT_EQ(manager->getNameByIndex(8), CQelString(u"a.wav"));
    EXPECT_EQ(manager->getNameByIndex(9), CQelString(u"b.wav"));
    EXPECT_EQ(manager->getNameByIndex(10), CQelString(u"c.wav"));
    for (int c = 8; c <= 10; ++c) {
        QelGame::LocalAudioChannel* channel = manager->getAudioChannelObject(c);
        EXPECT_TRUE(manager->getAudioChannel(c)) << c;
        EXPECT_EQ(channel->getState(), QelGame::LocalAudioChannel::kPlayingLooped);
        ASSERT_NE(channel->getVoice(), nullptr);
        EXPECT_TRUE(channel->getVoice()->isRelative());
    }
    for (int c = 0; c < LocalEntityManager::kAudioChannelCount; ++c) {
        if (c < 8 || c > 10) {
            EXPECT_FALSE(manager->getAudioChannel(c)) << c;
        }
    }
    // Started at volume 0 and fading in at 0.2 a second.
    EXPECT_NEAR(player->smoothed(LocalPlayer::kVolume8).current, 0.02f, 1e-6f);
    EXPECT_EQ(player->smoothed(LocalPlayer::kVolume8).target, 0.2f);
    player->updateView(0.5);
    EXPECT_NEAR(player->smoothed(LocalPlayer::kVolume9).current, 0.12f, 1e-6f);
    EXPECT_NEAR(manager->getAudioChannelObject(9)->getDescription().volume, 0.02f, 1e-6f);

    // Channel 9 stops by itself: stopped and started again in the same
    // frame at volume 0.
    manager->getAudioChannelObject(9)->stop();
    player->updateView(0.5);
    EXPECT_TRUE(manager->getAudioChannel(9));
    EXPECT_EQ(manager->getNameByIndex(9), CQelString(u"b.wav"));
    EXPECT_NEAR(player->smoothed(LocalPlayer::kVolume9).current, 0.1f, 1e-6f);

    // A sound that is no longer wanted stops; the freed channel takes the
    // next one (d).
    record(0).sounds.erase(record(0).sounds.begin()); // quiet
    record(0).sounds.erase(record(0).sounds.begin()); // a
    player->updateView(0.1);
    EXPECT_EQ(manager->getNameByIndex(8), CQelString(u"d.wav"));
    EXPECT_EQ(player->smoothed(LocalPlayer::kVolume8).target, 0.5f);
    // A day sound does not play at night (no sky: 12 s counts as night).
    record(0).sounds.clear();
    ambient(0, u"a.wav", 0.2f, 1);
    player->updateView(0.1);
    for (int c = 8; c <= 10; ++c)
        EXPECT_FALSE(manager->getAudioChannel(c)) << c;
}

} // namespace

// ---------------------------------------------------------------------------
// The region refresh end to end: a flat stone world started up and meshed
// by the controller's own mesher into the terrain renderer, the game's
// server classifying the regions the controller reports, and the view's
// weights and blend from them.
constexpr int kGround = 100; // voxels

class RegionView : public scenetest::TerrainRendererFixture, public gametest::ServerWorld {
protected:
    bool realMesher() const override { return true; }
    void SetUp() override
    {
        TerrainRendererFixture::SetUp();
        COstrelTables* t = controller->getTables();
        ASSERT_TRUE(t->defineCubeBlock(CQelString(u"stone"), 2, 1, nullptr));
        t->getMaterialInfo(1)->surfaceType = QEL_MAT_STONE;
        controller->setTerrainGenerator(new scenetest::FlatTerrainGenerator(kGround));
        world = new CWorld(scene.engine.get(), canvas.get());
        manager = new LocalEntityManager(nullptr, world.get(), world->getMainGroup());
        manager->setVoxelController(controller.get());
        manager->setServer(server.get());
        player = new ScriptedPlayer(world.get(), world->getMainGroup(), manager.get());
        // The start-up around the player's place, every job finished.
        const CVector3 at(0.5f, float(kGround) * 0.25f + 2.0f, 16.0f);
        player->setViewPosition(at);
        controller->setAreaOfInterest(1);
        player->getVoxelPlayer()->setTracksFarView(false);
        player->getVoxelPlayer()->setPosition(at, CVector3(1, 0, 0));
        for (int passes = 0; controller->runWorkingSet(false) && passes < 100000; ++passes) {
        }
        ASSERT_EQ(controller->getPhase(), 1);
        controller->finishAllWork();
        controller->setRefineEnabled(false);
        controller->setViewerPositions({at});
    }
    void TearDown() override
    {
        player = nullptr;
        manager->setServer(nullptr);
        manager->setVoxelController(nullptr);
        manager->destroy();
        manager = nullptr;
        world = nullptr;
        TerrainRendererFixture::TearDown();
    }

    qel_refptr<FogCanvas> canvas{new FogCanvas()};
    scenetest::SceneFixture scene;
    qel_refptr<CWorld> world;
    qel_refptr<LocalEntityManager> manager;
    qel_refptr<ScriptedPlayer> player;
};

TEST_F(RegionView, TheStoneGroundAroundThePlayerMakesTheViewADungeon)
{
    player->updateView(0.1);
    ASSERT_FALSE(player->getRegions().empty());
    ASSERT_EQ(player->getRegionWeights().size(), player->getRegions().size());
    // Every meshed stone block classifies as a dungeon; the view weighs the
    // near ones.
    const std::vector<float>& w = player->getEnvironmentWeights();
    EXPECT_GT(w[QelGame::QEL_ENVIRONMENT_DUNGEON], 0.5f);
    EXPECT_EQ(std::max_element(w.begin(), w.end()) - w.begin(), QelGame::QEL_ENVIRONMENT_DUNGEON);
    float sum = 0;
    for (float v : w)
        sum += v;
    EXPECT_NEAR(sum, 1.0f, 1e-4f);
    // The fog is the blend of the server's records.
    float fogFar = 0;
    for (int k = 0; k < LocalEntityManager::kEnvironmentCount; ++k)
        fogFar += w[size_t(k)] * manager->getEnvironment(k).fogFar;
    EXPECT_NEAR(player->getEnvironment().fogFar, fogFar, 1e-3f);
    EXPECT_EQ(canvas->fogRange.y, player->getEnvironment().fogFar);

    // Far above the ground every region is out of reach: record 0.
    player->setViewPosition(CVector3(0.5f, 200.0f, 16.0f));
    player->updateView(0.1);
    EXPECT_EQ(player->getEnvironmentWeights(), only(0, 1.0f));
}

// ---------------------------------------------------------------------------
// On the test window: what the view update leaves for the frame's clear.
struct GLViewUpdate : testsupport::GLTest {
    void SetUp() override
    {
        GLTest::SetUp();
        canvas = testsupport::makeGLTestCanvas();
        world = new CWorld(engine.get(), canvas.get());
        manager = new LocalEntityManager(nullptr, world.get(), world->getMainGroup());
        player = new ScriptedPlayer(world.get(), world->getMainGroup(), manager.get());
    }
    void TearDown() override
    {
        player = nullptr;
        manager->destroy();
        manager = nullptr;
        world = nullptr;
        canvas = nullptr;
        GLTest::TearDown();
    }
    // The pixel in the middle of the window after the frame's clear.
    std::array<uint8_t, 4> clearedPixel()
    {
        canvas->clear();
        std::array<uint8_t, 4> p{};
        glReadPixels(testsupport::kGLTestWidth / 2, testsupport::kGLTestHeight / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return p;
    }

    qel_refptr<C3DEngine> engine{new C3DEngine(nullptr)};
    qel_refptr<CGLCanvas> canvas;
    qel_refptr<CWorld> world;
    qel_refptr<LocalEntityManager> manager;
    qel_refptr<ScriptedPlayer> player;
};

TEST_F(GLViewUpdate, UnderWaterTheScreenIsBlueAndAboveItBlack)
{
    player->setViewPosition(CVector3(0, 10, 0));
    player->water.state = 1;
    player->water.height = -1;
    player->updateView(0.1);
    EXPECT_EQ(clearedPixel(), (std::array<uint8_t, 4>{0, 0, 255, 255}));
    player->water.height = 1;
    player->updateView(0.1);
    const std::array<uint8_t, 4> above = clearedPixel();
    EXPECT_EQ(above[0], 0);
    EXPECT_EQ(above[1], 0);
    EXPECT_EQ(above[2], 0);
}
