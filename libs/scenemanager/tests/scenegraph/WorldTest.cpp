// The world: construction, think and its animation message, the painting of
// a frame and its views (order of the canvas and scene-frame calls, the
// paint control's callbacks), the listener, the loading bookkeeping and the
// weather record.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audio/SoundEngine.h"
#include "canvas/RecordingCanvas.h"
#include "core/BaseLogging.h"
#include "core/Random.h"
#include "engine/Engine3D.h"
#include "engine/IntLight.h"
#include "engine/Material.h"
#include "particles/FreeParticles.h"
#include "port/RetainedScenePort.h"
#include "port/SystemPort.h"
#include "scene/RecordingRenderMode.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Group.h"
#include "scenegraph/Sound.h"
#include "scenegraph/Terrain.h"
#include "scenegraph/World.h"
#include "settings/EngineData.h"
#include "support/RecordingWorldFrame.h"
#include "support/SceneFixture.h"
#include "text/TextConvert.h"

namespace {

using testsupport::Journal;

// Objects that write the messages they get into a log.
struct MessageLog {
    // One entry for each message, in order of arrival. Objects that share a log therefore also
    // show the order in which the world reached them.
    std::vector<std::string> lines;
    void note(const std::string& who, const SAnimationMessage& m)
    {
        // std::to_string writes a floating value with six decimals, so a message of code 2, time
        // 0.5 and count 5 sent to "sky" without an animation code reads "sky 2 0.500000 5 none".
        lines.push_back(who + " " + std::to_string(m.code) + " " + std::to_string(m.time) + " " +
                        std::to_string(m.count) + (m.animationCode ? " code" : " none"));
    }
};

// The log pointer is borrowed and is used only when a message arrives. The log may go before the
// object as long as no further think sends a message.
class LoggingObject : public C3DObject {
public:
    LoggingObject(CWorld* world, MessageLog* log, std::string name)
        : C3DObject(nullptr, world), log(log), name(std::move(name))
    {
    }
    void handleAnimationMessage(SAnimationMessage& m) override { log->note(name, m); }
    MessageLog* log;
    std::string name;
};

// The constructor is handed the world and the tests attach the sound to nothing else, so creating
// one is enough to make the world's messages reach it.
class LoggingSound : public CSound {
public:
    LoggingSound(CWorld* world, MessageLog* log) : CSound(nullptr, world), log(log) {}
    void handleAnimationMessage(SAnimationMessage& m) override { log->note("sound", m); }
    MessageLog* log;
};

// Neither override calls the base class, so this sky puts nothing into the canvas journal. What a
// test finds there around a sky paint comes from the world itself.
class CountingSky : public CWorldSky {
public:
    void update(double dt) override { updates.push_back(dt); }
    void paint() override { ++paints; }
    std::vector<double> updates;
    int paints = 0;
};

// Keeps the step of each think call, so a test checks both how often the container was stepped and
// with which time.
class CountingParticles : public CWorldParticleContainer {
public:
    void think(double dt) override { steps.push_back(dt); }
    std::vector<double> steps;
};

// Positions are kept as a history because the tests count how often the listener is updated; the
// two axes hold just the latest values.
class ListenerEngine : public CSoundEngine {
public:
    void setListenerPosition(float x, float y, float z) override { positions.emplace_back(x, y, z); }
    void setListenerOrientation(float fx, float fy, float fz, float ux, float uy, float uz) override
    {
        forward = CVector3(fx, fy, fz);
        up = CVector3(ux, uy, uz);
    }
    std::vector<CVector3> positions;
    CVector3 forward, up;
};

// Stores the world it was called with as well as the value, so a test can tell that the paint came
// from the world it set up.
class NotingCallback : public CWorldPaintCallback {
public:
    void paint(CWorld* world, int32_t value) override
    {
        calls.push_back(value);
        seen = world;
    }
    std::vector<int32_t> calls;
    CWorld* seen = nullptr;
};

// A world on a recording canvas (800 x 600) whose scene frame records into
// the canvas's journal.
struct FrameWorld {
    // The frame is attached in the body because it is the last member and is not yet built while
    // the world is constructed. It shares the canvas's journal, which puts canvas calls and frame
    // calls into one common sequence.
    FrameWorld()
        : engine(new C3DEngine(nullptr)), world(nullptr, 0, engine.get(), nullptr, &sound, &canvas),
          frame(&canvas.journal())
    {
        world.setSceneFrame(&frame);
    }
    // Member order matters here: canvas, sound and engine are handed to the world's constructor,
    // so they must stand before it. Members are destroyed in reverse, so those three also outlive
    // the world.
    testsupport::RecordingCanvas canvas{800, 600};
    ListenerEngine sound;
    qel_refptr<C3DEngine> engine;
    CWorld world;
    scenetest::RecordingWorldFrame frame;
};

// Builds an expected entry by recording the call in a throwaway journal. The numbers then get the
// same text form as in the real one, and no test has to spell out how a float is written.
std::string call(const char* name, std::initializer_list<float> args)
{
    Journal j;
    return j.call(name, args).text;
}

} // namespace

TEST(WorldConstruction, DefaultsOfANewWorld)
{
    FrameWorld w;
    CWorld& world = w.world;
    ASSERT_NE(world.getMainGroup(), nullptr);
    EXPECT_EQ(world.getMainGroup()->getName(), CQelString(u"Hauptgruppe"));
    EXPECT_TRUE(world.getMainGroup()->isMainGroup());
    ASSERT_NE(world.getSkyGroup(), nullptr);
    // The sky group is a root of its own, not a child of the main group, so walking the main group
    // does not reach it.
    EXPECT_EQ(world.getSkyGroup()->getParentGroup(), nullptr);
    ASSERT_NE(world.getDefaultCamera(), nullptr);
    EXPECT_EQ(world.getCamera(), world.getDefaultCamera());
    EXPECT_EQ(world.getFrameCounter(), 0);
    EXPECT_EQ(world.getWorldTime(), 0.0);
    EXPECT_EQ(world.getAmbientColor(), CVector4(0.2f, 0.2f, 0.2f, 0));
    ASSERT_EQ(world.renderViews().size(), 1u);
    // The first view starts at a fixed 640 x 480, although the canvas of this world is 800 x 600.
    EXPECT_EQ(world.renderViews()[0]->width, 640);
    EXPECT_EQ(world.renderViews()[0]->height, 480);
    EXPECT_EQ(world.renderViews()[0]->camera, world.getDefaultCamera());
    EXPECT_NE(world.getSoftEngine(), world.getPaintEngine());
    EXPECT_EQ(w.engine->getWorld(), static_cast<CEngineWorld*>(&world));
    ASSERT_NE(world.getLightController(), nullptr);
    EXPECT_TRUE(world.getKeepLightmaps());
    EXPECT_TRUE(world.getRawLightmaps());
    EXPECT_EQ(world.weather().nextChange, 6.0f);
}

TEST(WorldThink, KindZeroStepsSkyLightsAndParticlesWithoutAMessage)
{
    FrameWorld w;
    MessageLog log;
    qel_refptr<CountingSky> sky = new CountingSky();
    w.world.setSky(sky.get());
    qel_refptr<CountingParticles> particles = new CountingParticles();
    w.world.addParticleContainer(particles.get());
    (new LoggingObject(&w.world, &log, "main"))->setGroup(w.world.getMainGroup());
    w.world.getDefaultCamera()->setPosition(CVector3(7, 8, 9));

    // The last argument is the kind: with 0 no message is sent, otherwise it becomes the message's
    // code. The second argument turns up as the message's count, so 250 leaves no trace here.
    w.world.think(0.25, 250, 0);
    EXPECT_EQ(sky->updates, (std::vector<double>{0.25}));
    EXPECT_EQ(particles->steps, (std::vector<double>{0.25}));
    // The light controller gets the camera's position during think, before any frame has been
    // painted.
    EXPECT_EQ(w.world.getLightController()->getCameraPosition(), CVector3(7, 8, 9));
    EXPECT_EQ(w.world.getLightController()->getFrameCounter(), 1);
    EXPECT_TRUE(log.lines.empty());
}

TEST(WorldThink, MessageGoesToSkyGroupThenMainGroupThenSounds)
{
    FrameWorld w;
    MessageLog log;
    // Made before the two objects below and still served after them: the order is fixed by kind
    // (sky group, main group, sounds), not by the time of creation.
    auto first = std::make_unique<LoggingSound>(&w.world, &log);
    (new LoggingObject(&w.world, &log, "main"))->setGroup(w.world.getMainGroup());
    (new LoggingObject(&w.world, &log, "sky"))->setGroup(w.world.getSkyGroup());
    // Held by a plain pointer because the test deletes it halfway, while the world stays alive.
    auto* second = new LoggingSound(&w.world, &log);

    w.world.think(0.5, 5, 2);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"sky 2 0.500000 5 none", "main 2 0.500000 5 none",
                                                    "sound 2 0.500000 5 none", "sound 2 0.500000 5 none"}));
    // A deleted sound has to leave the world's list, or the next message would go to freed memory.
    // The second think then writes three lines: sky, main and the one sound left.
    delete second;
    log.lines.clear();
    w.world.think(0.5, 5, 3);
    EXPECT_EQ(log.lines.size(), 3u);
}

TEST(WorldPaint, ViewSetsCanvasThenSceneFrameInOrder)
{
    FrameWorld w;
    w.canvas.recordMatrixCalls = true;
    w.world.setWorldTime(2.0);
    const CVector3 p(1, 2, 3), r(10, 20, 30);
    w.world.paintView(p, r, CVector3(1, 1, 1));

    // The canvas gets the aspect worked out, 800 / 600 = 1.333, whereas the scene frame is given 0
    // and leaves the aspect to be taken from the canvas.
    const float aspect = 800.0f / 600.0f;
    // The projection (matrix mode 1) comes first, then the view (mode 0). The view undoes the
    // camera's placement: a point is first moved by -p, then turned back by r, then scaled, which
    // is why the calls stand in the reverse order. The frame gets the same placement through its
    // own calls, and its paintFrame comes last with the world time 2.
    const std::vector<std::string> expected = {
        call("setMatrixMode", {1}),
        call("loadIdentity", {}),
        call("perspective", {60, aspect, 0.015625f, 31.25f}),
        call("setMatrixMode", {0}),
        call("loadIdentity", {}),
        call("scale", {1, 1, 1}),
        call("rotateInverse", {10, 20, 30}),
        call("translate", {-1, -2, -3}),
        call("frame.selectMatrix", {2}),
        call("frame.loadIdentity", {}),
        call("frame.setPerspective", {60, 0, 0.015625f, 31.25f}),
        call("frame.rotate", {10, 20, 30}),
        call("frame.translate", {-1, -2, -3}),
        call("frame.selectMatrix", {1}),
        call("frame.setCameraPosition", {1, 2, 3}),
        call("frame.paintFrame", {2}),
    };
    EXPECT_EQ(w.canvas.journal().calls(), expected);
    ASSERT_NE(w.frame.lastControl, nullptr);
    // The frame keeps the control after paintView has returned, so it can still be asked which
    // world it belongs to.
    EXPECT_EQ(static_cast<World_AdvancedPaintControl*>(w.frame.lastControl.get())->getWorld(), &w.world);
}

TEST(WorldPaint, PaintControlCallsBackIntoTheWorld)
{
    FrameWorld w;
    qel_refptr<NotingCallback> callback = new NotingCallback();
    w.world.setPaintCallback(callback.get());
    qel_refptr<CountingParticles> particles = new CountingParticles();
    w.world.addParticleContainer(particles.get());
    // The recording frame runs this function from its paintFrame, in the place where a render mode
    // would call back. The control's three calls thus happen inside paintView, while the view is
    // set up.
    w.frame.onPaintFrame = [&](RenderMode_AdvancedPaintControl* control) {
        control->paintBackground(); // no sky: nothing
        control->paintWorldObjects();
        control->paintWorldCallback();
    };
    w.world.paintView(CVector3(), CVector3(), CVector3(1, 1, 1));
    EXPECT_EQ(callback->calls, (std::vector<int32_t>{0}));
    EXPECT_EQ(callback->seen, &w.world);
    const std::vector<std::string> effects = w.canvas.journal().calls("frame.paint");
    // The filter goes by the start of the name and so catches both paintFrame and paintParticles.
    // The 0 is the world time, which no paint has advanced; the particles follow after the frame
    // has begun.
    EXPECT_EQ(effects, (std::vector<std::string>{call("frame.paintFrame", {0}), call("frame.paintParticles", {1})}));
}

// The frame log while it is set: one line a paint; none before or after.
TEST(WorldPaint, WritesOneLineAFrameIntoTheFrameLogWhileItIsSet)
{
    // Collects each message as UTF-8 text so that the lines can be compared with plain string
    // literals.
    struct Lines : CBaseLogging {
        void addMessage(const CQelString& text, int, int) override { lines.push_back(toUtf8(text)); }
        std::vector<std::string> lines;
    };
    FrameWorld w;
    qel_refptr<Lines> log(new Lines());
    // Painted before a log is set: it writes nothing but still counts, which is why the logged
    // line below speaks of paint 2.
    w.world.paint(0.5);
    EXPECT_EQ(w.world.getFrameLog(), nullptr);
    w.world.setFrameLog(log.get());
    w.world.paint(0.04);
    // Passing null switches the log off again, so the third paint must add no line.
    w.world.setFrameLog(nullptr);
    w.world.paint(0.04);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"World paint 2, step 0.0400 s<br>"}));
}

TEST(WorldPaint, FramesCountTimeAndListenerEveryTwentieth)
{
    FrameWorld w;
    w.world.getDefaultCamera()->setPosition(CVector3(4, 5, 6));
    w.world.getDefaultCamera()->setRotation(CVector3(0, 90, 0));
    // 0.5 is exact in binary, so the sum of two steps can be compared with 1.0 without a
    // tolerance.
    w.world.paint(0.5);
    w.world.paint(0.5);
    EXPECT_EQ(w.world.getFrameCounter(), 2);
    EXPECT_EQ(w.world.getWorldTime(), 1.0);
    EXPECT_EQ(w.world.getDefaultCamera()->getViewInfo().position, CVector3(4, 5, 6));
    EXPECT_TRUE(w.sound.positions.empty());
    // These bring the count from 2 to 20, and the twentieth frame is the first to move the
    // listener. The next 19 end at frame 39 without a change, and frame 40 gives the second
    // position.
    for (int i = 0; i < 18; ++i)
        w.world.paint(0.5);
    ASSERT_EQ(w.sound.positions.size(), 1u);
    EXPECT_EQ(w.sound.positions[0], CVector3(4, 5, 6));
    // The listener axes are the camera's, turned with its rotation.
    EXPECT_NEAR(w.sound.up.y, 1.0f, 1e-5f);
    // A turn of 90 degrees about y lays the forward axis along x and the right axis along z. The
    // absolute value leaves open which way along the axis they point.
    EXPECT_NEAR(std::abs(w.sound.forward.x), 1.0f, 1e-5f);
    EXPECT_NEAR(w.sound.forward.z, 0.0f, 1e-5f);
    EXPECT_NEAR(std::abs(w.world.getListenerRight().z), 1.0f, 1e-5f);
    for (int i = 0; i < 19; ++i)
        w.world.paint(0.5);
    EXPECT_EQ(w.sound.positions.size(), 1u);
    w.world.paint(0.5);
    EXPECT_EQ(w.sound.positions.size(), 2u);

    // After the frame the canvas has the camera's projection with the view's aspect.
    w.canvas.recordMatrixCalls = true;
    // Recording was switched on after the earlier frames, so the journal's perspective calls come
    // from this frame alone.
    w.world.paint(0.5);
    const std::vector<std::string> perspectives = w.canvas.journal().calls("perspective");
    ASSERT_FALSE(perspectives.empty());
    // The last entry is taken because a frame may set a perspective more than once, and what
    // counts is the one left on the canvas. 1.3333334 is 4/3 as a float.
    EXPECT_EQ(perspectives.back(), call("perspective", {60, 1.3333334f, 0.015625f, 31.25f}));
}

// Without an engine paint raises the frame counter and goes no further: the step of 0.5 does not
// reach the world time.
TEST(WorldPaint, WithoutEngineOnlyTheFrameIsCounted)
{
    testsupport::RecordingCanvas canvas;
    CWorld world(nullptr, &canvas);
    world.paint(0.5);
    EXPECT_EQ(world.getFrameCounter(), 1);
    EXPECT_EQ(world.getWorldTime(), 0.0);
}

TEST(WorldSky, WithoutSkyObjectThePaintGroupBuildsItsInstancesOnce)
{
    scenetest::SceneFixture f;
    // Frame and scene write into the fixture's journal, so one record holds both the mesh building
    // and the painting of instances.
    scenetest::RecordingWorldFrame frame(&f.journal);
    f.world.setSceneFrame(&frame);
    testsupport::RecordingCanvas canvas;
    // This group belongs to the test. It is deleted at the end, after the world has been told to
    // forget it as its sky paint group.
    auto* skyGroup = new CGroup(nullptr, &f.world);
    f.child<scenetest::TestGeometry>(skyGroup, "dome");
    f.world.setSkyPaintGroup(skyGroup);

    f.world.paintSky(CVector3(0, 45, 0), 60, 1.5f, 1, 100);
    // The second paint must use the instances left by the first: one mesh build in total, but one
    // paintInstances call for each paint.
    f.world.paintSky(CVector3(0, 45, 0), 60, 1.5f, 1, 100);
    int builds = 0;
    // rfind with position 0 matches only at the very start of the label, so it serves as a "starts
    // with" test; each match adds 1.
    for (const std::string& label : f.journal.labels())
        builds += label.rfind("scene.beginTriMesh", 0) == 0;
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(f.journal.calls("frame."),
              (std::vector<std::string>{call("frame.paintInstances", {1}), call("frame.paintInstances", {1})}));

    // With a sky object the sky paints itself; through the paint control
    // once the main group's meshes are built, with no sky paint group set
    // and the sky group never painted (as in a running game).
    qel_refptr<CountingSky> sky = new CountingSky();
    f.world.setSky(sky.get());
    f.world.setSkyPaintGroup(nullptr);
    // The control is made by hand here, so its sky call can be tried without painting a whole
    // frame.
    World_AdvancedPaintControl control(&f.world);
    control.paintSkyView(CVector3(), 60, 1, 1, 100);
    // Nothing is painted yet because the main group has no built meshes. The same call succeeds
    // after updateSceneInstances.
    EXPECT_EQ(sky->paints, 0);
    f.world.getMainGroup()->updateSceneInstances();
    // Makes sure that the condition looks at the main group: the sky group's own meshes are still
    // not built when the sky paints.
    ASSERT_FALSE(f.world.getSkyGroup()->meshesBuilt());
    control.paintSkyView(CVector3(), 60, 1, 1, 100);
    EXPECT_EQ(sky->paints, 1);
    delete skyGroup;
}

TEST(WorldPaint, TheViewLooksWhereTheCameraLooks)
{
    // A camera looks along its rotation applied to +z, as the player's
    // view, its rays and its tools do; the view puts a point ahead of it on
    // the view axis in front (+z before the canvas's mirrored projection),
    // 1 unit above it up the screen and 1 unit to its right to the right.
    const CVector3 angles[] = {CVector3(30, 0, 0), CVector3(-30, 0, 0), CVector3(0, 60, 0),
                               CVector3(45, -45, 0), CVector3(-20, 170, 0), CVector3(80, 100, 0)};
    for (const CVector3& r : angles) {
        FrameWorld w;
        const CVector3 p(1, 2, 3);
        w.world.paintView(p, r, CVector3(1, 1, 1));
        // paintView leaves the view matrix as the canvas's current transform, so it can be read
        // back and applied to points after the call.
        const CMatrix& view = w.canvas.getCurrentTransform();
        // Each point is given in the camera's own axes, turned by r and moved to p. The view must
        // undo both, so (0, 0, 5) has to come back as (0, 0, 5) for every angle in the list.
        const CVector3 ahead = view.TransformP(p + CMatrix::rotateEuler(r, CVector3(0, 0, 5)));
        const CVector3 above = view.TransformP(p + CMatrix::rotateEuler(r, CVector3(0, 1, 5)));
        const CVector3 right = view.TransformP(p + CMatrix::rotateEuler(r, CVector3(1, 0, 5)));
        SCOPED_TRACE(std::to_string(r.x) + ", " + std::to_string(r.y));
        EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
        EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
        EXPECT_NEAR(ahead.z, 5.0f, 1e-4f);
        EXPECT_NEAR(above.y, 1.0f, 1e-4f);
        // The absolute value is taken because the canvas's projection mirrors, so the sign of x in
        // the view alone does not tell left from right.
        EXPECT_NEAR(std::abs(right.x), 1.0f, 1e-4f);
    }
    // The start view of a game: from (50, 50, -50) at (45, -45, 0) the
    // world's centre is in view (in front, within the 60 degrees).
    FrameWorld w;
    w.world.paintView(CVector3(50, 50, -50), CVector3(45, -45, 0), CVector3(1, 1, 1));
    // The centre lies about 86.6 from the camera: roughly 85.4 in front of it and 14.6 off its
    // axis. 0.577 is the tangent of 30 degrees, half the field of view, so the limit at that depth
    // is about 49.
    const CVector3 centre = w.canvas.getCurrentTransform().TransformP(CVector3(0, 0, 0));
    EXPECT_GT(centre.z, 0.0f);
    EXPECT_LT(std::abs(centre.x), centre.z * 0.577f);
    EXPECT_LT(std::abs(centre.y), centre.z * 0.577f);
}

TEST(WorldSky, SkyPaintingRestoresDepthAndMatrices)
{
    FrameWorld w;
    qel_refptr<CountingSky> sky = new CountingSky();
    w.world.setSky(sky.get());
    w.canvas.recordMatrixCalls = true;
    w.world.paintSky(CVector3(1, 2, 3), 70, 2, 0.5f, 50);
    const std::vector<std::string> calls = w.canvas.journal().calls();
    // Projection and view each have their own stack, so each is pushed in its own mode and popped
    // in its own mode, ending in mode 0. The camera's position is left out: the translation is the
    // negated zero vector, written as -0.0f so that its recorded text matches. The depth mode goes
    // to 0 and ends at 12.
    const std::vector<std::string> expected = {
        call("setMatrixMode", {1}), call("pushMatrix", {}), call("loadIdentity", {}),
        call("perspective", {70, 2, 0.5f, 50}), call("setMatrixMode", {0}), call("pushMatrix", {}),
        call("loadIdentity", {}), call("scale", {1, 1, 1}), call("rotateInverse", {1, 2, 3}),
        call("translate", {-0.0f, -0.0f, -0.0f}), call("setDepthMode", {0}), call("setDepthMode", {12}),
        call("setMatrixMode", {1}), call("popMatrix", {}), call("setMatrixMode", {0}), call("popMatrix", {}),
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(sky->paints, 1);
}

TEST(WorldLoading, SharedGroupsByData1)
{
    // The table takes numbers from 0 to 99999. The cases stand on both sides of each end: 0 and
    // -1, 99999 and 100000.
    struct Case {
        int32_t data1;
        bool registered;
    } cases[] = {{7, true}, {0, true}, {99999, true}, {100000, false}, {-1, false}, {-7, false}};
    for (const Case& c : cases) {
        // A fresh fixture for each case, because groups registered by an earlier case would change
        // the count and the sharing.
        scenetest::SceneFixture f;
        CGroup* first = f.group(f.main, u"first");
        first->setMeshName(CQelString(u"mesh7"));
        first->setObjectCode(SCode(c.data1));
        CGroup* second = f.group(f.main, u"second");
        second->setObjectCode(SCode(c.data1));
        // The first group to register under a number owns the content. The second one with that
        // number shares it and takes over the mesh name, though it was never given one itself.
        f.world.registerSharedGroup(first);
        f.world.registerSharedGroup(second);
        if (c.registered) {
            EXPECT_EQ(f.world.getSharedGroup(c.data1), first) << c.data1;
            // The count is the size of a table indexed by number, not the number of groups:
            // registering 7 gives 8 entries, with the lower ones empty.
            EXPECT_EQ(f.world.getSharedGroupCount(), c.data1 + 1);
            EXPECT_TRUE(second->isContentSharing());
            EXPECT_EQ(second->getContentGroup(), first);
            EXPECT_EQ(second->getMeshName(), CQelString(u"mesh7"));
            EXPECT_FALSE(first->isContentSharing());
        } else {
            EXPECT_EQ(f.world.getSharedGroupCount(), 0) << c.data1;
            EXPECT_FALSE(second->isContentSharing());
        }
    }

    // A group that goes leaves the table, so a later registration of its
    // number never reaches a freed group.
    scenetest::SceneFixture f;
    CGroup* gone = f.group(f.main, u"gone");
    gone->setObjectCode(SCode(5));
    f.world.registerSharedGroup(gone);
    ASSERT_EQ(f.world.getSharedGroup(5), gone);
    f.main->removeChild(gone);
    EXPECT_EQ(f.world.getSharedGroup(5), nullptr);
    CGroup* next = f.group(f.main, u"next");
    next->setObjectCode(SCode(5));
    f.world.registerSharedGroup(next);
    EXPECT_EQ(f.world.getSharedGroup(5), next);
    // With the old entry cleared, the new group counts as the first under number 5 and keeps its
    // own content.
    EXPECT_FALSE(next->isContentSharing());
}

TEST(WorldLoading, CodeMappingKeepsTheFirstAndFaceMaterialsResolveThroughIt)
{
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    CMaterial* stone = engine->createMaterial();
    CMaterial* grass = engine->createMaterial();
    // The code as it stands in loaded data. It differs from the ids the engine gives its
    // materials, hence the mapping.
    const SCode stored = SCode(500);
    world.addCodeMapping(stored, stone->getId());
    // A second mapping for the same code is ignored and does not overwrite the first, so the code
    // still leads to stone.
    world.addCodeMapping(stored, grass->getId());
    ASSERT_EQ(world.getCodeMapping().size(), 1u);
    EXPECT_EQ(world.getCodeMapping().at(stored), stone->getId());

    std::vector<CMaterial*> set;
    // Each face passes a setter along with its code, and the world calls the setter with the
    // material it finds. Pushing into one list shows the results in the order the faces were
    // added.
    world.addFaceMaterial([&](CMaterial* m) { set.push_back(m); }, stored);           // mapped
    world.addFaceMaterial([&](CMaterial* m) { set.push_back(m); }, grass->getId());   // direct
    world.addFaceMaterial([&](CMaterial* m) { set.push_back(m); }, SCode(123456789)); // unknown
    // Resolving also empties the mapping and the pending faces, so every mapping has to be added
    // before this call.
    world.resolveFaceMaterials();
    // The unknown code still has its setter called, with null, so a face is told that there is no
    // material and is not passed over.
    EXPECT_EQ(set, (std::vector<CMaterial*>{stone, grass, nullptr}));
    EXPECT_EQ(world.getFaceMaterialCount(), 0);
    EXPECT_TRUE(world.getCodeMapping().empty());
}

TEST(WorldLoading, CodeOrderIsUnsignedFieldByField)
{
    const uint8_t low[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    // 0x80 read as a signed byte would be -128 and sort before 0. As an unsigned byte it is 128
    // and sorts after.
    const uint8_t high[8] = {0x80, 0, 0, 0, 0, 0, 0, 0};
    SCodeOrder less;
    // -1 becomes 0xffffffff when read as unsigned and so comes after 1.
    EXPECT_TRUE(less(SCode(1), SCode(-1)));                                // Data1 unsigned
    // The third field is larger on the left (0xffff against 0), but Data2 has already decided with
    // 1 < 2, so it is not looked at.
    EXPECT_TRUE(less(SCode(5, 1, 0xffff, low), SCode(5, 2, 0, low)));      // then Data2
    EXPECT_TRUE(less(SCode(5, 1, 1, low), SCode(5, 1, 1, high)));          // bytes unsigned
    // Equal codes must not be less than each other. Ordered containers rely on this to recognise a
    // key they already hold.
    EXPECT_FALSE(less(SCode(5, 1, 1, high), SCode(5, 1, 1, high)));
}

TEST(WorldVoxelDebug, CollectsAroundTheViewWhenTheSettingIsOn)
{
    // Stands before the world in this test and therefore outlives it; the world gets a plain
    // pointer to it.
    struct Controller : CWorldVoxelDebug {
        ReferenceQelOB* createVoxelCache() override
        {
            ++caches;
            return new ReferenceQelOB();
        }
        void collectDebugNodes(const CBox& b, CQelCanvas*, ReferenceQelOB* c, int32_t water) override
        {
            box = b;
            cache = c;
            waterLayer = water;
            ++collects;
        }
        // Counts a paint only if it is given the same cache as the last collect, so painted equals
        // the number of matching pairs.
        void paintDebugNodes(CQelCanvas*, ReferenceQelOB* c) override { painted += c == cache; }
        int caches = 0, collects = 0, painted = 0;
        int32_t waterLayer = 0;
        CBox box;
        ReferenceQelOB* cache = nullptr;
    } controller;
    FrameWorld w;
    qel_refptr<CEngineData> settings = new CEngineData();
    w.world.setEngineSettings(settings.get());
    w.world.setVoxelController(&controller);
    w.world.paintView(CVector3(10, 20, 30), CVector3(), CVector3(1, 1, 1));
    // The debug setting is off in new engine data, so having a controller set is not enough to
    // start collecting.
    EXPECT_EQ(controller.collects, 0);

    settings->setDebugDrawMode(true);
    settings->setWaterLayer(33);
    w.world.paintView(CVector3(10, 20, 30), CVector3(), CVector3(1, 1, 1));
    w.world.paintView(CVector3(10, 20, 30), CVector3(), CVector3(1, 1, 1));
    // The cache is made for the first debug view and used again for the second, while nodes are
    // collected and painted anew for each view.
    EXPECT_EQ(controller.caches, 1);
    EXPECT_EQ(controller.collects, 2);
    EXPECT_EQ(controller.painted, 2);
    EXPECT_EQ(controller.waterLayer, 33);
    // The box reaches 2 units from the view position along each axis: x from 10 - 2 = 8 to 10 + 2
    // = 12, and likewise for y and z.
    EXPECT_EQ(controller.box.m_min, CVector3(8, 18, 28));
    EXPECT_EQ(controller.box.m_max, CVector3(12, 22, 32));
}

TEST(WorldWeather, EachStateMovesItsChannelsAndColour)
{
    // One row for each weather state, with the values expected after a single step. The channels
    // c[0] to c[6] are spoken of as c1 to c7 in the failure text and in the comments below.
    struct Case {
        int32_t state;
        float c[7];
        float colour[3];
    } cases[] = {
        // From every channel and colour component at 0.5, one step of 0.2 s:
        // rise +0.1, fall -0.1, fall fast -0.4.
        {0, {0.4f, 0.4f, 0.4f, 0.4f, 0.1f, 0.1f, 0.1f}, {0.55f, 0.55f, 0.55f}},
        {1, {0.4f, 0.4f, 0.4f, 0.6f, 0.5f, 0.1f, 0.6f}, {0.7f, 0.7f, 0.7f}},
        {2, {0.4f, 0.6f, 0.4f, 0.4f, 0.1f, 0.1f, 0.1f}, {0.55f, 0.55f, 0.55f}},
        {3, {0.4f, 0.4f, 0.4f, 0.6f, 0.6f, 0.6f, 0.4f}, {0.45f, 0.52f, 0.52f}},
        {4, {0.6f, 0.4f, 0.4f, 0.4f, 0.6f, 0.1f, 0.6f}, {0.5096078f, 0.5296078f, 0.55f}},
    };
    for (const Case& c : cases) {
        CWetterInfo weather;
        weather.state = c.state;
        for (float& x : weather.c)
            x = 0.5f;
        for (float& x : weather.colour)
            x = 0.5f;
        // Starts away from 1 so that the check after the step shows that think sets it to 1
        // whatever the state.
        weather.alpha = 0.25f;
        weather.think(0.2f);
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(weather.c[i], c.c[i], 1e-6f) << "state " << c.state << " c" << i + 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(weather.colour[i], c.colour[i], 1e-6f) << "state " << c.state << " colour " << i;
        EXPECT_EQ(weather.alpha, 1.0f);
    }

    // The edges: state 0 raises c3 for 20 s after a change from another
    // state; state 3 lifts a low c7 to at most 0.3; channels stay in 0..1.
    CWetterInfo after;
    after.previousState = 2;
    after.lastChange = 0;
    // c3 climbs by 0.5 a second, so a step of one second takes it from 0 to 0.5. With the time at
    // 25, more than 20 s after the change, the same step takes it back to 0.
    after.think(1.0f);
    EXPECT_EQ(after.c[2], 0.5f);
    after.time = 25;
    after.think(1.0f);
    EXPECT_EQ(after.c[2], 0.0f);
    CWetterInfo low;
    low.state = 3;
    // Rising at 0.5 a second, 0.4 s would bring 0.2 to 0.4, but the lift stops at 0.3. In the
    // table above, the same channel starts over that mark at 0.5 and falls instead.
    low.c[6] = 0.2f;
    low.think(0.4f);
    EXPECT_FLOAT_EQ(low.c[6], 0.3f);
    // Ten seconds in one step would move a channel by 5 or more, so this shows the clamping at
    // both ends.
    low.think(10.0f);
    for (float x : low.c) {
        EXPECT_GE(x, 0.0f);
        EXPECT_LE(x, 1.0f);
    }
}

TEST(WorldWeather, UpdateDrawsFromTheProjectGenerator)
{
    CWetterInfo weather;
    weather.state = 3;
    // Exactly the default change time. The comparison is strict, so a time equal to nextChange
    // does not yet change the weather.
    weather.time = 6.0f;
    weather.update();
    EXPECT_EQ(weather.state, 3); // not past the change time yet
    weather.time = 7.0f;
    qelSrand(4711);
    // A second generator with the same seed gives the numbers update will draw. The order of the
    // draws is part of what is tested: first the next change time, then the new state.
    CQelRandom same(4711);
    const float first = static_cast<float>(same.next()) / 32767.0f;
    const int second = same.next() % 5;
    weather.update();
    EXPECT_EQ(weather.previousState, 3);
    // A first draw of 0 gives 8.0 and one of 32767 gives 32.0. The current time 7.0 is not part of
    // the sum; it goes into lastChange.
    EXPECT_FLOAT_EQ(weather.nextChange, 6.0f + first * 24.0f + 2.0f);
    EXPECT_EQ(weather.lastChange, 7.0f);
    // The remainder by 5 gives the states 0 to 4, and the old state may come up again.
    EXPECT_EQ(weather.state, second);
}

TEST(WorldPaint, OnTheRetainedScenePortTheViewReachesItsStacksAndRenderMode)
{
    testsupport::RecordingCanvas canvas(800, 600);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    scenemanager::SystemPort port(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
    // No frame was set by hand here: the world makes its own when it is given a port.
    ASSERT_NE(world.getSceneFrame(), nullptr);
    world.getDefaultCamera()->setFarPlane(1024);
    world.setWorldTime(3.5);

    world.paintView(CVector3(5, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    EXPECT_EQ(port.getFieldOfView(), 60.0f);
    EXPECT_EQ(port.getFarPlane(), 1024.0f);
    EXPECT_FLOAT_EQ(port.getAspect(), 800.0f / 600.0f); // 0: from the canvas
    EXPECT_EQ(port.getTime(), 3.5);
    // One paintView leads to exactly one frame of the render mode.
    EXPECT_EQ(canvas.journal().calls("mode.paintFrame"), (std::vector<std::string>{"mode.paintFrame()"}));
    // The camera frame comes from the view stack: the camera stands at P.
    EXPECT_NEAR(port.getCameraPosition().x, 5.0f, 1e-5f);
    // The levels of detail are chosen from the camera, far from the origin
    // too (a block's mesh around the player is drawn at its finest level).
    const CVector3 at(208.25f, 112.5f, -40.75f);
    // A position far out with a turned camera, so that a reference point left at the origin, or
    // one not turned back correctly, would show.
    world.paintView(at, CVector3(40, 10, 0), CVector3(1, 1, 1));
    EXPECT_NEAR(port.getReferencePosition().x, at.x, 1e-4f);
    EXPECT_NEAR(port.getReferencePosition().y, at.y, 1e-4f);
    EXPECT_NEAR(port.getReferencePosition().z, at.z, 1e-4f);
}

TEST(WorldPaint, AWorldOnASystemPortPaintsIntoThePortsOwnScene)
{
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    scenemanager::SystemPort port(&canvas, mode.get(), nullptr), other(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
    // The port owns this scene; the world and both of its root groups must answer the very same
    // pointer.
    CRetainedScene* own = port.getRetainedScene();
    EXPECT_EQ(world.getSystemPort(), &port);
    EXPECT_EQ(world.getScene(), own);
    EXPECT_EQ(world.getMainGroup()->getScene(), own);
    EXPECT_EQ(world.getSkyGroup()->getScene(), own);

    // Another port: the world's groups follow to that port's scene.
    world.setSceneManager(&other);
    EXPECT_EQ(world.getSystemPort(), &other);
    EXPECT_EQ(world.getScene(), other.getRetainedScene());
    EXPECT_EQ(world.getMainGroup()->getScene(), other.getRetainedScene());

    // A scene set by hand stays when the scene manager changes; once it is
    // gone the world and its groups answer no scene.
    {
        // Lives only in this block, so the checks after it see a world whose chosen scene has
        // gone.
        testsupport::RecordingRetainedScene chosen;
        world.setScene(&chosen);
        world.setSceneManager(&port);
        EXPECT_EQ(world.getScene(), &chosen);
        EXPECT_EQ(world.getMainGroup()->getScene(), &chosen);
    }
    // The world does not fall back to the scene of its present port, although that port is still
    // alive.
    EXPECT_EQ(world.getScene(), nullptr);
    EXPECT_EQ(world.getMainGroup()->getScene(), nullptr);
}

// A port that goes before the world it was given: the world's route to it
// (getSystemPort, the scene manager, the scene, the sky's port), its frame
// and its free-particle container let go of it, and painting, stepping and
// destroying the world afterwards touch nothing of the freed port.
TEST(WorldConstruction, APortThatGoesFirstLeavesTheWorldHarmless)
{
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    auto port = std::make_unique<scenemanager::SystemPort>(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), port.get(), nullptr, &canvas);
    // The cast also checks the type: with the default factory the world's container is the one for
    // free particles, and it holds a container of the port.
    auto* free = dynamic_cast<CFreeParticleWorldContainer*>(world.getFreeParticleContainer());
    ASSERT_NE(free, nullptr);
    ASSERT_NE(free->getContainer(), nullptr);
    EXPECT_EQ(world.getSkyPort(), port.get());

    // The port goes while the world is alive. The render mode stays, since the test holds its own
    // reference, so its journal can still show whether anything reaches it.
    port.reset();
    EXPECT_EQ(world.getSystemPort(), nullptr);
    EXPECT_EQ(world.getSceneManager(), nullptr);
    EXPECT_EQ(world.getSkyPort(), nullptr);
    EXPECT_EQ(world.getScene(), nullptr);
    EXPECT_EQ(free->getContainer(), nullptr);
    // Counted after the port has gone and compared after the calls below, so a single frame that
    // still got through to the render mode would change the number.
    const size_t journalSize = canvas.journal().calls("mode.paintFrame").size();
    world.think(0.25, 250, 0);
    world.paint(0.5);
    world.paintView(CVector3(5, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    world.paintSky(CVector3(), 60.0f, 0.0f, 0.1f, 100.0f);
    world.paintEffects(CVector3(), CVector3());
    EXPECT_EQ(canvas.journal().calls("mode.paintFrame").size(), journalSize);
}

// Another scene manager gets its own frame and free particles: the view
// reaches the new port only, the particles' mesh is built on it; a frame set
// by hand stays, and without a scene manager there are neither.
TEST(WorldPaint, ANewSceneManagerGetsTheFrameAndTheFreeParticles)
{
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<testsupport::RecordingRenderMode> mode = new testsupport::RecordingRenderMode(&canvas.journal());
    scenemanager::SystemPort port(&canvas, mode.get(), nullptr), other(&canvas, mode.get(), nullptr);
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(nullptr, 0, engine.get(), &port, nullptr, &canvas);
    world.setWorldTime(2.5);

    world.setSceneManager(&other);
    world.paintView(CVector3(5, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
    EXPECT_EQ(other.getTime(), 2.5);
    // The first port was replaced before anything was painted, so the world time 2.5 must never
    // have reached it.
    EXPECT_NE(port.getTime(), 2.5);
    // The container for the new manager takes the place of the old one; it is not added beside it.
    ASSERT_EQ(world.particleContainers().size(), 1u);
    // Fetched after the change of manager, because a pointer taken earlier would be to the
    // container that was replaced.
    auto* free = dynamic_cast<CFreeParticleWorldContainer*>(world.getFreeParticleContainer());
    ASSERT_NE(free, nullptr);
    EXPECT_EQ(world.particleContainers()[0], free);
    ASSERT_NE(free->getContainer(), nullptr);
    EXPECT_EQ(free->getContainer()->getOwner(), &other);

    scenetest::RecordingWorldFrame byHand(&canvas.journal());
    world.setSceneFrame(&byHand);
    world.setSceneManager(&port);
    EXPECT_EQ(world.getSceneFrame(), &byHand);
    // Losing the manager removes the particle container the world made for it but leaves the frame
    // that was set by hand.
    world.setSceneManager(nullptr);
    EXPECT_EQ(world.getSceneFrame(), &byHand);
    EXPECT_TRUE(world.particleContainers().empty());
    EXPECT_EQ(world.getFreeParticleContainer(), nullptr);
    // With the frame set by hand taken away, the world makes its own frame again for the next
    // manager.
    world.setSceneFrame(nullptr);
    world.setSceneManager(&port);
    EXPECT_NE(world.getSceneFrame(), nullptr);
    EXPECT_EQ(world.particleContainers().size(), 1u);
}

namespace {
// Has the signature setParticleContainerFactory expects. It ignores the scene manager and returns
// a new container, which the world then holds.
CWorldParticleContainer* makeCountingParticles(scenemanager::SceneManager*) { return new CountingParticles(); }
} // namespace

TEST(WorldConstruction, AParticleContainerWhenAScenemanagerIsGiven)
{
    scenetest::SceneFixture f;
    {
        // The default: the scene core's free particles.
        testsupport::RecordingCanvas canvas;
        scenemanager::SystemPort port(&canvas, nullptr, nullptr);
        CWorld world(nullptr, 0, nullptr, &port, nullptr, &canvas);
        ASSERT_EQ(world.particleContainers().size(), 1u);
        auto* free = dynamic_cast<CFreeParticleWorldContainer*>(world.getFreeParticleContainer());
        ASSERT_NE(free, nullptr);
        ASSERT_NE(free->getContainer(), nullptr);
        world.think(0.25, 250, 0);
    }
    // The factory is static and so applies to all worlds. It is asked when a world is constructed,
    // so it has to be set before the worlds below.
    CWorld::setParticleContainerFactory(&makeCountingParticles);
    {
        testsupport::RecordingCanvas canvas;
        // Without a scene manager there is no container, even though a factory is set.
        CWorld without(nullptr, 0, nullptr, nullptr, nullptr, &canvas);
        EXPECT_TRUE(without.particleContainers().empty());
        scenemanager::SystemPort port(&canvas, nullptr, nullptr);
        CWorld world(nullptr, 0, nullptr, &port, nullptr, &canvas);
        ASSERT_EQ(world.particleContainers().size(), 1u);
        EXPECT_EQ(world.particleContainers()[0], world.getFreeParticleContainer());
        world.think(0.25, 250, 0);
        // The cast holds because the factory set above makes nothing but CountingParticles.
        EXPECT_EQ(static_cast<CountingParticles*>(world.getFreeParticleContainer())->steps, std::vector<double>{0.25});
        // The world goes before the port it was given (ASan watches the order).
    }
    // A null factory is allowed and means that a world gets no particle container, even with a
    // scene manager.
    CWorld::setParticleContainerFactory(nullptr);
    {
        testsupport::RecordingCanvas canvas;
        scenemanager::SystemPort port(&canvas, nullptr, nullptr);
        CWorld world(nullptr, 0, nullptr, &port, nullptr, &canvas);
        EXPECT_TRUE(world.particleContainers().empty());
    }
    // Puts the default back, since the static setting would otherwise carry over into tests that
    // run later in the same process.
    CWorld::setParticleContainerFactory(CWorld::defaultParticleContainerFactory());
}

TEST(WorldPaint, TerrainCellsAroundTheMiddleEmptyCellsSkipped)
{
    FrameWorld w;
    qel_refptr<CTerrain> terrain = new CTerrain(nullptr, &w.world);
    w.world.setWorldTerrain(terrain.get());
    EXPECT_EQ(w.world.getWorldTerrain(), terrain.get());
    struct Case {
        int half;
        std::vector<std::pair<int, int>> cells;
    };
    // Cells are 128 wide and a cell that is only partly covered counts in full: a half extent of
    // 128 gives x from -1 to 0, one of 129 gives -2 to 1. The z extent stays at 128. The visit
    // runs through z first, then x, and the comparison includes that order.
    for (const Case& c : {Case{128, {{-1, -1}, {-1, 0}, {0, -1}, {0, 0}}},
                          Case{129, {{-2, -1}, {-2, 0}, {-1, -1}, {-1, 0}, {0, -1}, {0, 0}, {1, -1}, {1, 0}}}}) {
        terrain->setExtent(c.half, 128);
        std::vector<std::pair<int, int>> seen;
        w.world.visitTerrainCells([&](int x, int z, CTerrainSegment*) { seen.emplace_back(x, z); });
        EXPECT_EQ(seen, c.cells) << c.half;
    }
    // Only the cell that holds a segment is built; the empty ones are passed.
    terrain->setExtent(128, 128);
    qel_refptr<CTerrainSegment> segment = new CTerrainSegment(nullptr, terrain.get());
    ASSERT_TRUE(terrain->setSegment(0, -1, segment.get()));
    // The visitor is called for empty cells too, with a null segment, so it has to test the
    // pointer: four cells are visited here and one of them holds a segment.
    int present = 0;
    w.world.visitTerrainCells([&](int, int, CTerrainSegment* s) { present += s != nullptr; });
    EXPECT_EQ(present, 1);
    // Paints with three of the four cells empty, so painting has to pass over null segments as
    // well.
    w.world.paint(0.5);
    w.world.setWorldTerrain(nullptr);
}

TEST(WorldPaint, ACanvasOfHeightZeroGivesAFiniteAspect)
{
    // Dividing 800 by a height of 0 as floats would give infinity, and that would spoil the
    // projection matrix.
    testsupport::RecordingCanvas canvas{800, 0};
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), &canvas);
    canvas.recordMatrixCalls = true;
    world.paint(0.5);
    const std::vector<std::string> perspectives = canvas.journal().calls("perspective");
    ASSERT_FALSE(perspectives.empty());
    // The journal keeps its calls as text, so a value that is not finite would show up as "inf" or
    // "nan" in it.
    EXPECT_EQ(perspectives.back().find("inf"), std::string::npos) << perspectives.back();
    EXPECT_EQ(perspectives.back().find("nan"), std::string::npos) << perspectives.back();
}

TEST(WorldPaint, ASceneSetLaterReachesTheGroupsTheWorldAlreadyHas)
{
    // The world's main group is made with the world, before any scene is set.
    Journal journal;
    // Both scenes stand before the world and so outlive it, and they share one journal.
    testsupport::RecordingRetainedScene first{&journal}, second{&journal};
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    auto* box = new CGroup(nullptr, &world);
    // The box goes below the main group, so a scene set on the world reaches it from there.
    box->setGroup(world.getMainGroup());
    auto* geometry = new scenetest::TestGeometry(nullptr, "box");
    geometry->setWorld(&world);
    geometry->setGroup(box);

    world.setScene(&first);
    EXPECT_EQ(world.getMainGroup()->getScene(), &first);
    EXPECT_EQ(box->getScene(), &first);
    world.paint(0.1);
    // Painted twice before counting, as after the change of scene below: the instances are built
    // over the following paints, not by setScene.
    world.paint(0.1);
    EXPECT_EQ(first.liveInstances(), 1);

    // Another scene: the instances leave the first and are built again in
    // the second at the next paints.
    world.setScene(&second);
    // The instances leave the old scene within setScene itself, before anything is painted again.
    EXPECT_EQ(first.liveInstances(), 0);
    world.paint(0.1);
    world.paint(0.1);
    EXPECT_EQ(second.liveInstances(), 1);
    EXPECT_EQ(box->getScene(), &second);
    world.setScene(nullptr);
    EXPECT_EQ(second.liveInstances(), 0);
}

TEST(WorldPaint, AGroupOutsideTheWorldsTreeOutlivesTheSceneItPaintedInto)
{
    // A group that is not below the main group is not moved by setScene: it
    // holds its scene by handle, so the first scene may go before it does.
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CWorld world(engine.get(), nullptr);
    // Held by a unique_ptr so that the test can end this scene while the world and the group live
    // on.
    auto first = std::make_unique<testsupport::RecordingRetainedScene>();
    testsupport::RecordingRetainedScene second;
    world.setScene(first.get());
    // Made for the world but given no parent group, so it belongs to the test, which paints and
    // deletes it itself.
    auto* loose = new CGroup(nullptr, &world);
    auto* geometry = new scenetest::TestGeometry(nullptr, "box");
    geometry->setWorld(&world);
    geometry->setGroup(loose);
    loose->paint();
    loose->paint();
    EXPECT_EQ(first->liveInstances(), 1);

    world.setScene(&second);
    first.reset();
    // The group did not follow to the second scene, and its handle answers null once the first has
    // gone, so no freed pointer is left behind.
    EXPECT_EQ(loose->getScene(), nullptr);
    // Without a scene painting has to do nothing: no instance may appear in the second scene, as
    // the count below checks.
    loose->paint();
    delete loose;
    EXPECT_EQ(second.addedInstances(), 0);
    // The second scene was declared after the world and is destroyed before it, so the world lets
    // go of it here.
    world.setScene(nullptr);
}
