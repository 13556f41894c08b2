// The client player: shakes, entity binding, messages, the player object,
// the player's own model, the camera placement, the time-of-day filter, the
// fire particles, the debug overlay and the end of the player.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "canvas/RecordingCanvas.h"
#include "font/FixedTestFont.h"
#include "core/Random.h"
#include "math/Noise.h"
#include "mirror/LocalEntityModel.h"
#include "player/LocalPlayer.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Camera.h"
#include "settings/EngineData.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"
#include "support/ManagerFixture.h"
#include "support/RecordingGame.h"
#include "system/Console.h"

using QelGame::LocalEntity;
using QelGame::LocalPlayer;

namespace {

// A player that counts the particles it emits.
class CountingPlayer : public LocalPlayer {
public:
    using LocalPlayer::LocalPlayer;
    struct Particle {
        CVector3 position, direction;
        int32_t classIndex;
    };
    // Replaces the real emission without calling the base, so a test can look at each particle's
    // values and nothing has to be drawn.
    void emitParticle(const CVector3& position, const CVector3& direction, int32_t classIndex) override
    {
        emitted.push_back({position, direction, classIndex});
    }
    std::vector<Particle> emitted;
};

// The parts depend on each other in a fixed order. The client writes to the journal, and the
// player tells the manager's client when it lets its object go, so the player has to end before
// either of them.
struct ClientPlayer : ::testing::Test, sessiontest::ManagerFixture {
    ClientPlayer()
    {
        // A fixed seed makes the particle tests draw the same random numbers in each run.
        qelSrand(7);
        manager->setClient(client.get());
        player = new CountingPlayer(&scene.world, scene.main, manager.get());
    }
    ~ClientPlayer() override
    {
        // The player goes first, while the manager still has its client, so that its last message
        // has somewhere to go. After that the manager must drop the raw pointer, because the
        // client is destroyed along with the fixture's members.
        player = nullptr;
        manager->setClient(nullptr);
        scene.world.setSky(nullptr);
    }
    // A shake needs just a distinct address as its key, so the address of a local int stands for a
    // trigger. No Trigger object exists behind it.
    static QelGraph::Trigger* key(int& slot) { return reinterpret_cast<QelGraph::Trigger*>(&slot); }
    CCamera* camera() const { return scene.world.getCamera(); }
    // An entity shown by a ball of the radius at the position.
    LocalEntity* ball(const CVector3& position, float radius)
    {
        LocalEntity* e = entity();
        CGroup* node = group(u"Ball");
        scene.child<scenetest::TestBall>(node, CVector3(0, 0, 0), radius);
        e->setStaticModel(node);
        e->setPosition(position);
        return e;
    }

    // Members are destroyed in reverse order, so the journal declared first outlives the client
    // that holds a pointer to it.
    gametest::Journal journal;
    std::unique_ptr<gametest::RecordingClient> client{new gametest::RecordingClient(&journal)};
    qel_refptr<CountingPlayer> player;
};

TEST_F(ClientPlayer, AShakeUnderOneKeyKeepsItsFirstValuesAndSumsNoiseAtTheManagersTime)
{
    int a = 0, b = 0;
    player->addShake(key(a), 0.5f, 0.0f);
    player->addShake(key(a), 3.0f, 9.0f);
    // An amplitude that is not a number and an infinite frequency are both refused. Key b stays
    // unused, so the valid shake further down can be the first one under it.
    player->addShake(key(b), std::nanf(""), 1.0f);
    player->addShake(key(b), 1.0f, INFINITY);
    ASSERT_EQ(player->getShakes().size(), 1u);
    EXPECT_EQ(player->getShakes().at(key(a)).amplitude, 0.5f);
    EXPECT_EQ(player->getShakes().at(key(a)).frequency, 0.0f);

    // Frequency 0: the noise of lattice point 0 of each axis's row, whatever
    // the time.
    manager->think(1.7);
    const CVector3 offset = player->shakeOffset();
    // 2n - 1 centres the noise on zero: a noise value of 0.75 gives 0.5, and times the amplitude
    // of 0.5 an offset of 0.25. The three axes read different rows and so don't shake in step.
    EXPECT_FLOAT_EQ(offset.x, 0.5f * (2 * noise3D(CIVector3(0, 0, 0)) - 1));
    EXPECT_FLOAT_EQ(offset.y, 0.5f * (2 * noise3D(CIVector3(0, 1, 0)) - 1));
    EXPECT_FLOAT_EQ(offset.z, 0.5f * (2 * noise3D(CIVector3(0, 2, 0)) - 1));
    // Frequency 2 at time 1.7: t = 3.4, between lattice points 3 and 4.
    player->addShake(key(b), 1.0f, 2.0f);
    const float n = noiseLerp(noise3D(CIVector3(3, 0, 0)), noise3D(CIVector3(4, 0, 0)), 3.4f - 3.0f);
    // The shakes add up, so the share of the first one is subtracted to leave the second alone.
    // The first has frequency 0 and doesn't change with time, which makes the earlier value still
    // right.
    EXPECT_NEAR(player->shakeOffset().x - offset.x, 2 * n - 1, 1e-5f);

    player->removeShake(key(a));
    // Removing a key that is no longer there does nothing, so the end of an effect may be reported
    // twice.
    player->removeShake(key(a));
    EXPECT_EQ(player->getShakes().size(), 1u);
    player->resetShake();
    EXPECT_EQ(player->shakeOffset(), CVector3(0, 0, 0));
}

TEST_F(ClientPlayer, BindingSetsTheFirstPersonFlagAndANewBindingRestoresTheOldOne)
{
    LocalEntity* first = entity(CVector3(1, 2, 3));
    LocalEntity* second = entity(CVector3(4, 5, 6));
    player->setEntity(first);
    EXPECT_FALSE(first->isThirdPerson());
    EXPECT_EQ(first->getViewer(), player.get());
    // The entity's view point is the player's eye above it.
    player->setEyePos(CVector3(0, 1.5f, 0));
    first->setStaticModel(group(u"Body"));
    // The view's origin is the entity's position plus the eye height: 2 + 1.5 = 3.5.
    EXPECT_EQ(first->toWorldFromView(CVector3(0, 0, 0)), CVector3(1, 3.5f, 3));

    player->setEntity(second);
    EXPECT_TRUE(first->isThirdPerson());
    EXPECT_EQ(first->getViewer(), nullptr);
    EXPECT_FALSE(second->isThirdPerson());
    player->setViewMode(LocalPlayer::kThirdPerson);
    EXPECT_TRUE(second->isThirdPerson());
    // The view mode changes while nothing is bound. The next binding has to read the current mode,
    // since no entity was there to be told of the change.
    player->setEntity(nullptr);
    player->setViewMode(LocalPlayer::kFirstPerson);
    player->setEntity(second);
    EXPECT_FALSE(second->isThirdPerson());

    // The bound entity goes: the player forgets it.
    second->Destroy();
    EXPECT_EQ(player->getEntity(), nullptr);
    // Without an entity there is no body to measure the eye from, and the eye point falls back to
    // the player's own view position.
    EXPECT_EQ(player->getEyePoint(), player->getViewPosition());
}

TEST_F(ClientPlayer, MessagesOfKindsZeroToTwoShowAndOthersDoNot)
{
    CDataConsole console(4096, 64);
    CDataConsoleStream stream(&console);
    // The console stream is global to the process. The old one is put back before the local
    // console ends, or later output would go to a destroyed object.
    CDataConsoleStream* previous = getConsoleStream();
    setConsoleStream(&stream);
    struct Case {
        int kind;
        int lineKind;
    };
    for (const Case c : {Case{0, 3}, Case{1, 4}}) {
        player->sendMessageString(7, c.kind, CQelString(u"hello"));
        const DataLine& line = console.getLineRecord(console.getNewestLine());
        EXPECT_EQ(line.kind, c.lineKind) << c.kind;
        // The stored range includes one closing character after the text, so the length is one
        // less than end - start.
        EXPECT_EQ(std::u16string(console.getRing() + line.start, size_t(line.end - line.start - 1)), u"hello");
    }
    const int lines = console.getNewestLine();
    player->sendMessageString(7, 2, CQelString(u"help"));
    player->sendMessageString(7, 3, CQelString(u"nothing"));
    player->sendMessageString(7, -1, CQelString(u"nothing"));
    // Kind 2 goes to the client and writes no line, while 3 and -1 go nowhere. The journal then
    // shows exactly one entry, with the first number passed on unchanged.
    EXPECT_EQ(console.getNewestLine(), lines);
    EXPECT_EQ(journal, (gametest::Journal{"client.showHelpText 7 2 help"}));
    setConsoleStream(previous);

    // The display switches are ignored.
    player->setDisplayHUD(false);
    player->setDisplayModels(false);
    EXPECT_TRUE(player->getDisplayHUD());
    EXPECT_TRUE(player->getDisplayModels());
}

TEST_F(ClientPlayer, ThePlayerObjectGoesToTheClientAndIsLetGoBeforeTheNextAndAtTheEnd)
{
    int a = 0, b = 0;
    // The addresses of two ints stand for player objects. They serve to tell the two apart and
    // don't point to real entities.
    auto* first = reinterpret_cast<QelGame::Entity*>(&a);
    auto* second = reinterpret_cast<QelGame::Entity*>(&b);
    player->setPlayerObject(first);
    player->setPlayerObject(second);
    EXPECT_EQ(player->getPlayerObject(), second);
    LocalEntity* body = entity();
    player->setEntity(body);
    player = nullptr;
    // Each object is let go before the next is announced, so the client never has two players at a
    // time. The last removal comes from the player's end, which the null assignment brings about.
    EXPECT_EQ(journal, (gametest::Journal{"client.setPlayer", "client.removePlayer", "client.setPlayer",
                                          "client.removePlayer"}));
    // The entity lives on without its player, so it has to be shown from outside again and must
    // not keep a pointer to the viewer.
    EXPECT_TRUE(body->isThirdPerson());
    EXPECT_EQ(body->getViewer(), nullptr);

    // Without a client only the object is kept.
    manager->setClient(nullptr);
    player = new CountingPlayer(&scene.world, scene.main, manager.get());
    journal.clear();
    player->setPlayerObject(first);
    player->sendMessageString(1, 2, CQelString(u"x"));
    EXPECT_EQ(player->getPlayerObject(), first);
    EXPECT_TRUE(journal.empty());
}

TEST_F(ClientPlayer, TheOwnModelIsReplacedWithoutAnOwnerEntity)
{
    EXPECT_EQ(player->getVisualModel()->getEntityMeshMode(), 0);
    CGroup* hands = group(u"Hands");
    // Hidden on purpose, so that the visible state checked below can come from setStaticModel
    // alone.
    hands->setVisible(false);
    player->setStaticModel(hands);
    EXPECT_EQ(player->getVisualModel()->getEntityMeshMode(), 1);
    // The model belongs to the player and not to an entity, so code in the model has to cope with
    // a null owner. The manager is set all the same.
    EXPECT_EQ(player->getVisualModel()->getOwner(), nullptr);
    EXPECT_EQ(player->getVisualModel()->getManager(), manager.get());
    EXPECT_TRUE(hands->isVisible());
    EXPECT_FALSE(hands->isPickable());
    // The model operations reach the model: without a skeleton the inputs
    // come back unchanged.
    CVector3 p, d;
    player->getSkeletPosition(CQelString(u"hand"), CVector3(1, 2, 3), CVector3(0, 1, 0), p, d);
    EXPECT_EQ(p, CVector3(1, 2, 3));
    EXPECT_EQ(d, CVector3(0, 1, 0));
    player->setNone();
    EXPECT_EQ(player->getVisualModel()->getEntityMeshMode(), 0);
    EXPECT_FALSE(hands->isVisible());
    // Without a model file the clone shows nothing.
    player->setCloneModel(CQelString(u"models/none.xqel"), TMeshDescription());
    EXPECT_NE(player->getVisualModel(), nullptr);
    // The cast gives the null pointer a type, which picks the overload. A null controller gives
    // null back and leaves the player with an empty model.
    EXPECT_EQ(player->setModel(static_cast<CAdvancedMeshController*>(nullptr)), nullptr);
    EXPECT_EQ(player->getVisualModel()->getEntityMeshMode(), 0);
}

TEST_F(ClientPlayer, TheThirdPersonCameraBlendsSmallMovesAndFollowsJumpsAtOnce)
{
    ASSERT_NE(camera(), nullptr);
    NetRotationInfo straight;
    player->setViewMode(LocalPlayer::kThirdPerson);
    // Wanted (0, 0, -4), 4 from the last place (0, 0, 0): blended with
    // weight min(0.5 dt, 0.5) on the last place.
    player->placeCamera(0.2f, CVector3(0, 0, 0), straight, CVector3(0, 0, 0));
    EXPECT_NEAR(player->getThirdPersonCamera().z, -4.0f * 0.9f, 1e-5f);
    // 0.5 * 5 would be 2.5, above 1, and is capped at 0.5. Half of -3.6 and half of -4 make -3.8,
    // so a long frame can't push the camera past its goal.
    player->placeCamera(5.0f, CVector3(0, 0, 0), straight, CVector3(0, 0, 0));
    EXPECT_NEAR(player->getThirdPersonCamera().z, -3.6f * 0.5f - 4.0f * 0.5f, 1e-5f);
    // A teleport: at once, with the shake on the camera only.
    player->placeCamera(0.2f, CVector3(100, 0, 0), straight, CVector3(0, 1, 0));
    // The stored place leaves out the shake, which shows up just in the camera's height of 1.
    // Storing it would feed the shake into the next blend.
    EXPECT_EQ(player->getThirdPersonCamera(), CVector3(100, 0, -4));
    EXPECT_EQ(camera()->getPosition(), CVector3(100, 1, -4));

    // First person: the eye and the shake, with the rotation.
    player->setViewMode(LocalPlayer::kFirstPerson);
    NetRotationInfo turned;
    turned.setValues(CVector4(10, 20, 30, 0));
    player->placeCamera(0.2f, CVector3(1, 2, 3), turned, CVector3(0, 0, 1));
    // First person has no blending: the eye's z of 3 plus the shake's 1 is 4 at once.
    EXPECT_EQ(camera()->getPosition(), CVector3(1, 2, 4));
    EXPECT_EQ(camera()->getRotation(), CVector3(10, 20, 30));
    // Other modes leave the camera.
    player->setViewMode(5);
    player->placeCamera(0.2f, CVector3(9, 9, 9), straight, CVector3(0, 0, 0));
    EXPECT_EQ(camera()->getPosition(), CVector3(1, 2, 4));
}

TEST_F(ClientPlayer, AWallBehindThePlayerStopsTheCameraShortOfIt)
{
    LocalEntity* body = ball(CVector3(0, 0, 0), 0.3f);
    player->setEntity(body);
    player->setViewMode(LocalPlayer::kThirdPerson);
    const CVector3 eye = player->getEyePoint();
    // The entity stands at the origin and no eye position was set, so the default eye height of
    // 0.75 shows here. The rest of the test is worked out from it.
    ASSERT_EQ(eye, CVector3(0, 0.75f, 0));
    // Nothing behind: the full distance (the player's own ball is ignored).
    player->placeCamera(0.0f, eye, NetRotationInfo(), CVector3(0, 0, 0));
    EXPECT_NEAR(player->getThirdPersonCamera().z, -4.0f, 1e-5f);
    // A wall whose near side is 2.5 behind the eye.
    ball(CVector3(0, 0.75f, -3.0f), 0.5f);
    player->placeCamera(0.0f, eye, NetRotationInfo(), CVector3(0, 0, 0));
    EXPECT_NEAR(player->getThirdPersonCamera().z, -2.4f, 1e-4f);
    EXPECT_NEAR(player->getThirdPersonCamera().y, 0.75f, 1e-5f);
}

TEST_F(ClientPlayer, BothEndsOfTheDayCountAsDay)
{
    // Without a sky the day time stays 12 s: night.
    EXPECT_FALSE(player->isTimeOfDay(1));
    EXPECT_TRUE(player->isTimeOfDay(2));
    ASSERT_NE(createWorldSky(&scene.world), nullptr);
    struct Case {
        double time;
        bool day;
    };
    // The times are seconds: 21600 is 6 o'clock and 72000 is 20 o'clock. Both belong to the day,
    // and one second outside either of them is already night.
    for (const Case c : {Case{21600, true}, Case{72000, true}, Case{21599, false}, Case{72001, false},
                         Case{43200, true}, Case{0, false}}) {
        manager->setDayTime(c.time);
        EXPECT_EQ(player->isTimeOfDay(1), c.day) << c.time;
        EXPECT_EQ(player->isTimeOfDay(2), !c.day) << c.time;
        // Filters 0 and 3 let each of these times through, so just 1 and 2 tell day from night.
        EXPECT_TRUE(player->isTimeOfDay(0));
        EXPECT_TRUE(player->isTimeOfDay(3));
    }
}

TEST_F(ClientPlayer, FireParticlesCountAtMostAThousandPoints)
{
    QelGame::EnvironmentDescription& fire = manager->getEnvironment(QelGame::QEL_ENVIRONMENT_FIRE);
    fire.particles[3].rate = 1.0f;
    // No fire points: nothing.
    player->emitFireParticles(0.016);
    EXPECT_TRUE(player->emitted.empty());

    std::vector<CVector4> points;
    for (int i = 0; i < 2000; ++i)
        points.emplace_back(float(i), 50.0f, 0.0f, 0.0f);
    manager->setFirePoints(points);
    player->emitFireParticles(0.016);
    // The number is rate * time * points, with the points capped: 1 * 0.016 * 1000 = 16. Counting
    // all 2000 would give 32.
    ASSERT_EQ(player->emitted.size(), 16u);
    for (const CountingPlayer::Particle& p : player->emitted) {
        EXPECT_EQ(p.classIndex, 3);
        EXPECT_NEAR(p.direction.length(), 1.0f, 1e-4f);
        // 0.2 out from a point of the first thousand.
        const CVector3 point = p.position - p.direction * 0.2f;
        EXPECT_NEAR(point.y, 50.0f, 1e-4f);
        EXPECT_LT(point.x, 1000.0f);
        EXPECT_NEAR(point.x, std::round(point.x), 1e-3f);
    }
    // A rate of 2.5 a frame gives 2 or 3, 2.5 on average.
    fire.particles[3].rate = 2.5f / 1000.0f;
    size_t total = 0;
    for (int frame = 0; frame < 2000; ++frame) {
        player->emitted.clear();
        player->emitFireParticles(1.0);
        ASSERT_TRUE(player->emitted.size() == 2 || player->emitted.size() == 3) << player->emitted.size();
        total += player->emitted.size();
    }
    // The fraction is settled by chance in each frame, so a single frame proves little. Over 2000
    // frames the average strays by about 0.01, well inside the tolerance.
    EXPECT_NEAR(double(total) / 2000.0, 2.5, 0.1);
    // Without a voxel world's player the refreshes leave the points.
    EXPECT_EQ(manager->getFirePoints().size(), 2000u);
}

TEST_F(ClientPlayer, TheOverlayDrawsTimedFiguresAndInDebugModeChannelAndEntityBoxes)
{
    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas;
    qel_refptr<CEngineData> settings(new CEngineData());
    scene.world.setEngineSettings(settings.get());
    // The line gets 0.05 s and the point 1 s, so that the updates at the end of the test outlive
    // one and not the other.
    player->createLine(CVector3(0, 0, 0), CVector3(1, 0, 0), CVector4(0, 1, 0, 1), 0.05f);
    player->createPoint(CBox(0, 0, 0, 1, 1, 1), CVector4(1, 1, 0, 1), 1.0f);
    entity(CVector3(5, 0, 0))->setBoundingBox(CBox(-1, -1, -1, 1, 1, 1));
    // Picks the start of each line batch out of the recorded calls. Its colour is enough to tell
    // what was drawn, and the order is kept.
    auto colours = [&] {
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas.journal().records)
            if (r.kind == testsupport::Record::Call && r.text.rfind("debug_BeginLines", 0) == 0)
                out.push_back(r.text);
        return out;
    };
    player->draw3D(&canvas);
    EXPECT_EQ(colours(), (std::vector<std::string>{"debug_BeginLines(0,1,0)", "debug_BeginLines(1,1,0)"}));
    settings->setDebugMode(true);
    canvas.journal().clear();
    player->draw3D(&canvas);
    EXPECT_EQ(colours(), (std::vector<std::string>{"debug_BeginLines(0,1,0)", "debug_BeginLines(1,1,0)",
                                                   "debug_BeginLines(0,0,1)", "debug_BeginLines(1,0,0)"}));
    // The world is told to forget the settings while they still exist, since the counted pointer
    // lets go of them at the end of the test.
    scene.world.setEngineSettings(nullptr);

    // The 2D overlay: in third person the placeholder notice.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            out.push_back(r.text);
        return out;
    };
    canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    canvas.journal().clear();
    player->draw(&canvas);
    // In first person the same call writes no text, so the notice below comes from the view mode
    // alone.
    EXPECT_TRUE(texts().empty());
    player->setViewMode(LocalPlayer::kThirdPerson);
    player->draw(&canvas);
    EXPECT_EQ(texts(), (std::vector<std::string>{"The third person model is a placeholder!"}));

    // The line lives until the first update that finds its time negative.
    player->updateView(0.1);
    // The line had 0.05 s left, which wasn't negative yet, so this update just takes it down to
    // -0.05. The next one finds it negative and removes it. The point goes from 1 to 0.8 and
    // stays.
    EXPECT_EQ(player->getTimedFigures().size(), 2u);
    player->updateView(0.1);
    ASSERT_EQ(player->getTimedFigures().size(), 1u);
    EXPECT_EQ(player->getTimedFigures().front().kind, 0);
}

} // namespace
