// A world's group painted through the system port's retained scene: a box of
// six polygons and a light in a group, the world's scene set to the port's
// retained scene, painted by the port through the multitexture render mode
// and the OpenGL canvas. The box shows where its group places it and moves
// with the group; no OpenGL error is raised.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "animation/AnimationManager.h"
#include "animation/AnimationTrace.h"
#include "core/LogCapture.h"
#include "gui-description/Command.h"
#include "engine/DeferredRenderMode.h"
#include "engine/HDRChain.h"
#include "engine/Material.h"
#include "engine/MultiTextureRenderMode.h"
#include "engine/OpenGLEngine.h"
#include "engine/RenderSettings.h"
#include "engine/Texture.h"
#include "resource/BitmapReference.h"
#include "bitmap/QelBitmap.h"
#include "gl/FrameBuffer.h"
#include "gl/GLApi.h"
#include "gl/GLCanvasFixture.h"
#include "gl/GLTestContext.h"
#include "io/MemoryStream.h"
#include "port/EyeFrame.h"
#include "port/GameSceneStart.h"
#include "port/HDRStageRenderer.h"
#include "port/RetainedScenePort.h"
#include "support/MultiTexturePort.h"
#include "port/SystemPort.h"
#include "scenegraph/Camera.h"
#include "scenegraph/Animated.h"
#include "scenegraph/Group.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Light.h"
#include "scenegraph/Polygon.h"
#include "scenegraph/Vertices.h"
#include "scenegraph/World.h"
#include "sky/Sky.h"
#include "sky/WorldSky.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "support/AnimationKeys.h"
#include "support/GLGameSceneFixture.h"

using namespace scenemanager;
using testsupport::kGLTestHeight;
using testsupport::kGLTestWidth;

namespace {

using porttest::Frame;
using porttest::kFieldOfView;
using porttest::kUnitBoxFaces;
using porttest::project;

class GLRetainedScenePort : public testsupport::GLTest {
protected:
    // Paints a frame of the port at the time and reads it back.
    Frame paintedFrame(SystemPort& port, double time)
    {
        Frame frame;
        port.paintFrame(time, nullptr);
        frame.read();
        expectNoGLError("frame");
        return frame;
    }
};

// The unit box as six quads, each with its own four corners, counter-
// clockwise seen from outside. With a bone (not -1) every corner follows that
// bone alone (one influence of weight 1): a skinned box.
void addBox(CWorld& world, CGroup* group, CMaterial* material, int bone = -1)
{
    const auto& faces = kUnitBoxFaces;
    qel_refptr<CVertices> corners = new CVertices;
    for (const auto& face : faces)
        for (const auto& v : face)
            corners->addVertex(v[0], v[1], v[2]);
    if (bone >= 0) {
        corners->setPairsPerVertex(1);
        for (SInflInfo& influence : corners->pairs())
            influence = SInflInfo{1.0f, bone};
    }
    for (uint32_t f = 0; f < 6; ++f) {
        auto* polygon = new CPolygon(nullptr, &world, corners.get());
        polygon->setQuad(4 * f, 4 * f + 1, 4 * f + 2, 4 * f + 3);
        polygon->recomputeNormals();
        polygon->setMaterial(material);
        polygon->setGroup(group);
    }
}

// A world made on a multi-texture system port over the test canvas, with one
// group holding a box. Members go in the reverse order of their making.
struct WorldOnPort {
    WorldOnPort()
    {
        mode->attachScene(port.get(), engine.get());
        world = std::make_unique<CWorld>(nullptr, 0, engine.get(), port.get(), nullptr, canvas.get());
        group = new CGroup(nullptr, world.get());
        group->setGroup(world->getMainGroup());
        addBox(*world, group, engine->createMaterial());
    }
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    RenderSettingsValues settings;
    qel_refptr<MultiTextureRenderMode> mode = new MultiTextureRenderMode(&settings);
    std::unique_ptr<SystemPort> port = std::make_unique<SystemPort>(canvas.get(), mode.get(), nullptr);
    qel_refptr<COpenGLEngine> engine = new COpenGLEngine(canvas.get(), port.get());
    std::unique_ptr<CWorld> world;
    CGroup* group = nullptr;
};

TEST_F(GLRetainedScenePort, AGroupsBoxShowsAtTheGroupAndMovesWithIt)
{
    testsupport::QuietLog quiet;
    scenetest::MultiTexturePort rig;
    SystemPort& port = rig.port;
    CGLCanvas* canvas = rig.canvas.get();
    COpenGLEngine* engine = rig.engine.get();
    {
        CSystemPortRetainedScene scene(&port);
        {
            CWorld world(nullptr, 0, engine, &port, nullptr, canvas);
            world.setScene(&scene);

            auto* group = new CGroup(nullptr, &world);
            ASSERT_EQ(group->getScene(), &scene);
            group->setGroup(world.getMainGroup());
            addBox(world, group, engine->createMaterial());
            auto* light = new CLight(nullptr, &world);
            light->setPosition(CVector3(0.0f, 3.0f, 0.0f));
            light->setGroup(group);

            const CVector3 left(-1.5f, 0.0f, 6.0f), right(1.5f, 0.0f, 6.0f), raised(-1.5f, 1.5f, 6.0f);
            group->setPosition(left);
            group->paint();
            // One mesh (all six faces share their corner list and material),
            // one instance in the port, the model stack back at its depth.
            EXPECT_EQ(group->getMeshes().size(), 1u);
            EXPECT_EQ(scene.getLiveInstanceCount(), 1);
            EXPECT_EQ(port.getInstanceCount(), 1);
            port.selectMatrixStack(SystemPort::kModelStack);
            EXPECT_EQ(port.currentStack().getDepth(), 0);

            porttest::lookAlongZ(canvas);

            Frame first;
            port.paintFrame(0.0, nullptr);
            first.read();
            expectNoGLError("first frame");
            EXPECT_TRUE(first.drawnAt(left));
            EXPECT_FALSE(first.drawnAt(right));
            EXPECT_FALSE(first.drawnAt(raised));

            group->setPosition(right);
            group->paint();
            EXPECT_EQ(port.getInstanceCount(), 1);
            Frame second;
            port.paintFrame(0.1, nullptr);
            second.read();
            expectNoGLError("second frame");
            EXPECT_FALSE(second.drawnAt(left));
            EXPECT_TRUE(second.drawnAt(right));

            // A hidden group takes its instance out of the port.
            group->setVisible(false);
            EXPECT_EQ(port.getInstanceCount(), 0);
            Frame third;
            port.paintFrame(0.2, nullptr);
            third.read();
            EXPECT_FALSE(third.drawnAt(right));
        }
    }
}

// A world on the multi-texture rig's port that paints into a retained scene
// of its own over that port. Members go in the reverse order of their making.
struct WorldOnOwnScene {
    WorldOnOwnScene() { world.setScene(&scene); }
    scenetest::MultiTexturePort rig;
    CSystemPortRetainedScene scene{&rig.port};
    CWorld world{nullptr, 0, rig.engine.get(), &rig.port, nullptr, rig.canvas.get()};
};

// A lamp above the scene in the main group.
CGroup* addLamp(CWorld& world)
{
    auto* lamp = new CGroup(nullptr, &world);
    lamp->setGroup(world.getMainGroup());
    auto* light = new CLight(nullptr, &world);
    light->setPosition(CVector3(0.0f, 3.0f, 0.0f));
    light->setGroup(lamp);
    return lamp;
}

// A joint instance in the main group with a skinned box in hang-in slot 0,
// bound to the root joint of its skeleton. The skin is no part of the
// world's tree (as a model file's mesh group).
struct SkinnedSlotBox {
    explicit SkinnedSlotBox(WorldOnOwnScene& made)
    {
        CWorld& world = made.world;
        CGroup* main = world.getMainGroup();
        skeleton = new CGroup(nullptr, &world);
        skeleton->setGroup(main);
        joint = new CJoint(nullptr, &world);
        joint->setGroup(skeleton);
        joint->setSkeletonRootSlot(skeleton);
        joint->buildJointList();
        body = new CGroup(nullptr, &world);
        addBox(world, body.get(), made.rig.engine->createMaterial(), 0);
        body->getAnimationController()->setTarget(joint);
        instance = new CJointInstance(nullptr, &world);
        instance->setGroup(main);
        instance->setSkeleton(joint);
        instance->setHangInSlot(0, body.get());
    }
    // The update applies the rest pose: the joint stands at its base values.
    void standAt(const CVector3& at) const
    {
        C3DTriple* position = joint->getCoordinateSystem()->positionTriple();
        position->x.setBaseValue(at.x);
        position->y.setBaseValue(at.y);
        position->z.setBaseValue(at.z);
    }
    CGroup* skeleton = nullptr;
    CJoint* joint = nullptr;
    qel_refptr<CGroup> body;
    CJointInstance* instance = nullptr;
};

// A lamp, then the skinned slot box, in a world on a scene of its own, and
// short names for what the tests reach.
struct LitSlotBox {
    // The main group's paints prepare what was queued in it (the lamp and
    // the joint instances paint); a queued object waits for two of them.
    void show() const
    {
        main->paint();
        main->paint();
    }
    testsupport::QuietLog quiet;
    WorldOnOwnScene made;
    CGroup* lamp = addLamp(made.world);
    SkinnedSlotBox box{made};
    SystemPort& port = made.rig.port;
    CWorld& world = made.world;
    CGroup* main = world.getMainGroup();
    CJointInstance* instance = box.instance;
};

// A skinned box in a hang-in slot of a joint instance, bound to the root
// joint: the joint instance's paint places it where the joint stands. When
// the joint moves and only the port paints (nothing paints the joint
// instance), the slot instance's paint listener, the joint instance's mesh
// callback, poses the box again before it is drawn, so it shows where the
// joint now is; while the joint instance waits in its parent's update list
// the box keeps its pose.
TEST_F(GLRetainedScenePort, ASkinnedSlotMeshIsPosedAgainBeforeThePortDrawsIt)
{
    LitSlotBox s;
    CJointInstance* instance = s.instance;
    const auto standAt = [&](const CVector3& at) { s.box.standAt(at); };

    const CVector3 left(-1.5f, 0.0f, 6.0f), right(1.5f, 0.0f, 6.0f);
    standAt(left);
    s.show();
    ASSERT_EQ(instance->getSlotInstanceCount(0), 1);
    ASSERT_FALSE(instance->isQueued());
    const int rebuilds = instance->getSkinRebuildCount();
    porttest::lookAlongZ(s.made.rig.canvas.get());
    // Paints a frame and answers whether the box shows on the left and on
    // the right.
    const auto paintFrame = [&](double time) {
        const Frame frame = paintedFrame(s.port, time);
        return std::pair{frame.drawnAt(left), frame.drawnAt(right)};
    };
    using Shown = std::pair<bool, bool>;

    EXPECT_EQ(paintFrame(0.0), Shown(true, false));
    EXPECT_GT(instance->getSkinRebuildCount(), rebuilds) << "the port told the mesh callback";

    standAt(right);
    EXPECT_EQ(paintFrame(0.1), Shown(false, true)) << "posed again before it was drawn";

    instance->markChanged();
    ASSERT_TRUE(instance->isQueued());
    standAt(left);
    EXPECT_EQ(paintFrame(0.2), Shown(false, true)) << "a queued joint instance is posed by its update, not by the port";
    instance->clearHangInSlot(0);
}

// Two joint instances pose one skeleton, each playing an entry that holds
// the root joint on one side, each with a skinned box of its own colour in
// two slots. The port's frame poses each instance once and keeps the pose
// for its second slot, giving the shared joints that instance's pose again:
// each pair of boxes shows on its own side. When the instances swap entries
// (the world clock unchanged), the next frame shows them swapped.
TEST_F(GLRetainedScenePort, SlotsOfInstancesSharingASkeletonShowEachInstancesPose)
{
    LitSlotBox s;
    const CVector3 left(-1.5f, 0.0f, 6.0f), right(1.5f, 0.0f, 6.0f);
    s.box.standAt(CVector3(0.0f, 0.0f, 6.0f));
    CAnimationValueClass_float& x = s.box.joint->getCoordinateSystem()->positionTriple()->x;
    CAnimationManager* sides[2];
    for (int side = 0; side < 2; ++side) {
        const float at = side == 0 ? left.x : right.x;
        const int index = scenetest::keys(x, 10.0, {{0.0, at}, {10.0, at}});
        sides[side] = new CAnimationManager(s.box.skeleton, &s.world, index);
        sides[side]->setLength(10.0);
        sides[side]->setAnimationFlags(CAnimationManager::kFlagRepeat);
    }
    // The second instance's boxes are red.
    CMaterial* red = s.made.rig.engine->createMaterial();
    CSimpleTexture* texture = red->getOrCreateTexture(CQelString(u"TEXTURE"));
    texture->widthTexels = texture->heightTexels = 4;
    red->createTextureBitmap(texture);
    ASSERT_NE(texture->getBitmap(), nullptr);
    texture->getBitmap()->getBitmap()->fill(CVector4(1.0f, 0.1f, 0.1f, 1.0f));
    std::vector<qel_refptr<CGroup>> parts;
    const auto skinnedBox = [&](CMaterial* material) {
        parts.push_back(new CGroup(nullptr, &s.world));
        addBox(s.world, parts.back().get(), material, 0);
        parts.back()->getAnimationController()->setTarget(s.box.joint);
        return parts.back().get();
    };
    auto* other = new CJointInstance(nullptr, &s.world);
    other->setGroup(s.main);
    other->setSkeleton(s.box.joint);
    CJointInstance* instances[2] = {s.instance, other};
    CGroup* slots[2][2] = {{s.box.body.get(), skinnedBox(s.made.rig.engine->createMaterial())},
                           {skinnedBox(red), skinnedBox(red)}};
    const auto play = [&](CJointInstance* instance, CAnimationManager* entry) {
        instance->syncAnimationTime();
        instance->getRootTrace()->setChild(0, new CSimpleAnimation(instance, nullptr, 0, entry, nullptr, 1.0f));
    };
    for (int i = 0; i < 2; ++i) {
        instances[i]->setHangInSlot(0, slots[i][0]);
        instances[i]->setHangInSlot(1, slots[i][1]);
        play(instances[i], sides[i]);
    }
    s.show();
    for (CJointInstance* instance : instances) {
        ASSERT_EQ(instance->getSlotInstanceCount(0), 1);
        ASSERT_EQ(instance->getSlotInstanceCount(1), 1);
        ASSERT_FALSE(instance->isQueued());
    }
    porttest::lookAlongZ(s.made.rig.canvas.get());
    const auto redAt = [](const Frame& frame, const CVector3& at) {
        const uint8_t* p = frame.at(at);
        return frame.drawnAt(at) && p[0] > 2 * p[1] && p[0] > 2 * p[2];
    };
    const auto whiteAt = [](const Frame& frame, const CVector3& at) {
        const uint8_t* p = frame.at(at);
        return frame.drawnAt(at) && 2 * p[1] > p[0] && 2 * p[2] > p[0];
    };

    Frame first = paintedFrame(s.port, 0.0);
    EXPECT_TRUE(whiteAt(first, left));
    EXPECT_TRUE(redAt(first, right));
    for (CJointInstance* instance : instances) {
        EXPECT_EQ(instance->getSkinRebuildCount(), 1) << "posed once in the frame";
        EXPECT_GE(instance->getSkinRebuildsKept(), 1);
    }

    play(s.instance, sides[1]);
    play(other, sides[0]);
    Frame swapped = paintedFrame(s.port, 0.1);
    EXPECT_TRUE(redAt(swapped, left)) << "posed again after the change";
    EXPECT_TRUE(whiteAt(swapped, right));
    other->destroy();
    s.instance->clearHangInSlots();
}

// A command the port's paint reaches (its listener poses the slot again, and
// the world clock moved) is held until the joint instance's next animation
// update: the handler empties the slot, which frees the scene instance, and
// the scene is still painting that instance.
TEST_F(GLRetainedScenePort, ACommandReachedWhileTheSlotPaintsWaitsForTheNextUpdate)
{
    LitSlotBox s;
    CJointInstance* instance = s.instance;
    const CVector3 at(0.0f, 0.0f, 6.0f);
    s.box.standAt(at);
    struct EmptiesTheSlot : CGroupMessageCallback {
        void receiveGroupMessage(CGroup* group, const CQelString&, int, int) override
        {
            ++received;
            static_cast<CJointInstance*>(group)->clearHangInSlot(0);
        }
        int received = 0;
    };
    qel_refptr<EmptiesTheSlot> handler = new EmptiesTheSlot();
    instance->setMessageCallback(handler.get());
    auto* entry = new CAnimationManager(s.box.skeleton, &s.world, 0);
    entry->setName(u"wave");
    entry->setLength(10.0);
    qel_refptr<CAnimationCommandSystem> commands = new CAnimationCommandSystem();
    commands->addCommand(0.5, u"empty", 1, 0);
    instance->syncAnimationTime();
    instance->getRootTrace()->setChild(0, new CSimpleAnimation(instance, nullptr, 0, entry, commands.get(), 1.0f));

    s.show();
    ASSERT_EQ(instance->getSlotInstanceCount(0), 1);
    ASSERT_FALSE(instance->isQueued());
    ASSERT_EQ(handler->received, 0);
    porttest::lookAlongZ(s.made.rig.canvas.get());
    const auto paintFrame = [&](double time) { return paintedFrame(s.port, time).drawnAt(at); };

    s.world.advanceWorldTime(1.0);
    EXPECT_TRUE(paintFrame(0.1)) << "the slot is drawn whole";
    EXPECT_EQ(handler->received, 0) << "nothing fired inside the paint";
    EXPECT_EQ(instance->getHeldCommandCount(), 1);
    EXPECT_EQ(instance->getSlotInstanceCount(0), 1);

    instance->updateAnimation();
    EXPECT_EQ(handler->received, 1);
    EXPECT_EQ(instance->getSlotInstanceCount(0), 0);
    EXPECT_FALSE(paintFrame(0.2)) << "the emptied slot shows nothing";
}

// A joint instance with a skinned box in slot 0, painted into a world's
// scene; the world then switches to another scene over the same port, and
// to another port. The slot instances leave the old scene with each switch
// and are placed in the new one by the next paint, so when the joint
// instance goes it takes them all back and no later paint of the port
// reaches its mesh callback; the callback, which a holder may keep, no
// longer points at it.
TEST_F(GLRetainedScenePort, SlotInstancesFollowTheWorldToAnotherScene)
{
    testsupport::QuietLog quiet;
    WorldOnOwnScene made;
    SystemPort& port = made.rig.port;
    CWorld& world = made.world;
    CGroup* main = world.getMainGroup();
    SkinnedSlotBox box(made);
    CJointInstance* instance = box.instance;
    box.standAt(CVector3(0.0f, 0.0f, 6.0f)); // in front of the camera
    // A queued object waits for two paints of its parent.
    const auto paintMain = [&] {
        main->paint();
        main->paint();
    };
    paintMain();
    ASSERT_EQ(instance->getSlotInstanceCount(0), 1);
    ASSERT_EQ(made.scene.getLiveInstanceCount(), 1);
    ASSERT_EQ(port.getInstanceCount(), 1);

    CSystemPortRetainedScene other(&port);
    world.setScene(&other);
    EXPECT_EQ(instance->getSlotInstanceCount(0), 0);
    EXPECT_EQ(made.scene.getLiveInstanceCount(), 0) << "nothing of the joint instance stays in the old scene";
    EXPECT_EQ(port.getInstanceCount(), 0);
    paintMain();
    EXPECT_EQ(instance->getSlotInstanceCount(0), 1) << "placed again in the new scene";
    EXPECT_EQ(other.getLiveInstanceCount(), 1);
    EXPECT_EQ(port.getInstanceCount(), 1);

    // On the port's own scene and then on another port: the slot instances
    // leave the port with the world; back on the port, they come back.
    world.setScene(port.getRetainedScene());
    EXPECT_EQ(other.getLiveInstanceCount(), 0);
    paintMain();
    ASSERT_EQ(port.getInstanceCount(), 1);
    {
        SystemPort second(made.rig.canvas.get(), made.rig.mode.get(), nullptr);
        world.setSceneManager(&second);
        EXPECT_EQ(instance->getSlotInstanceCount(0), 0);
        EXPECT_EQ(port.getInstanceCount(), 0) << "nothing stays on the former port";
        world.setSceneManager(&port);
    }
    paintMain();
    EXPECT_EQ(instance->getSlotInstanceCount(0), 1);
    EXPECT_EQ(port.getInstanceCount(), 1);

    qel_refptr<CJointMeshCallback> callback = instance->getMeshCallback();
    instance->destroy();
    EXPECT_EQ(port.getInstanceCount(), 0);
    porttest::lookAlongZ(made.rig.canvas.get());
    port.paintFrame(0.0, nullptr);
    expectNoGLError("frame");
    EXPECT_EQ(callback->getInstance(), nullptr);
    callback->onInstancePaint(0, 1); // does nothing
}

// A world made on the port needs no scene of its own: its groups paint
// through the port's retained scene.
TEST_F(GLRetainedScenePort, AWorldOnThePortPaintsThroughThePortsOwnSceneAndMayOutliveIt)
{
    testsupport::QuietLog quiet;
    WorldOnPort made;
    auto& [canvas, settings, mode, port, engine, world, group] = made;
    ASSERT_NE(world->getScene(), nullptr);
    EXPECT_EQ(world->getScene(), port->getRetainedScene());
    EXPECT_EQ(world->getSystemPort(), port.get());

    const CVector3 at(-1.5f, 0.0f, 6.0f);
    group->setPosition(at);
    group->paint();
    EXPECT_EQ(port->getRetainedScene()->getLiveInstanceCount(), 1);
    EXPECT_EQ(port->getInstanceCount(), 1);
    porttest::lookAlongZ(canvas.get());
    Frame frame;
    port->paintFrame(0.0, nullptr);
    frame.read();
    expectNoGLError("frame");
    EXPECT_TRUE(frame.drawnAt(at));

    // The world goes first (its particle containers need the port); the
    // port's scene takes the instances the world's groups left out.
    world.reset();
    EXPECT_EQ(port->getInstanceCount(), 0);
    mode->attachScene(nullptr, nullptr);
}

// The world's own frame in the multitexture mode, sky and box: the sky is
// painted after the opaque world at the far depth, so it must show exactly
// as it does alone wherever the box leaves the window empty, and never over
// the box, although the box (6 units off) lies beyond the dome (4 units).
TEST_F(GLRetainedScenePort, TheWorldsSkyShowsAroundTheBoxAsAloneAndNeverOverIt)
{
    testsupport::QuietLog quiet;
    WorldOnPort made;
    auto& [canvas, settings, mode, port, engine, world, group] = made;
    const CVector3 at(0.0f, 0.0f, 6.0f);
    auto paintedView = [&, &world = world, &group = group](const CVector3& boxAt) {
        group->setPosition(boxAt);
        world->getMainGroup()->paint(); // builds its meshes and the box group's
        world->paintView(CVector3(), CVector3(), CVector3(1.0f, 1.0f, 1.0f));
        Frame frame;
        frame.read();
        expectNoGLError("the world's view");
        return frame;
    };
    // Where the box covers the window (over black, before the sky exists).
    const Frame boxAlone = paintedView(at);
    qel_refptr<CWorldSky> sky = createWorldSky(world.get());
    ASSERT_NE(sky, nullptr);
    world->think(0.1, 0, 0); // the dome takes the colours of its hour (08:00)
    const Frame skyAlone = paintedView(CVector3(0.0f, 0.0f, -20.0f)); // behind the eye
    const Frame both = paintedView(at);

    const uint8_t* face = both.at(at);
    const uint8_t* skyThere = skyAlone.at(at);
    EXPECT_GT(std::abs(int(face[0]) - int(skyThere[0])) + std::abs(int(face[1]) - int(skyThere[1])) +
                  std::abs(int(face[2]) - int(skyThere[2])),
              60)
        << "the box's face shows the sky";
    EXPECT_TRUE(skyAlone.drawnAt(CVector3(0.0f, 1.0f, 6.0f)));
    int boxPixels = 0, skyPixels = 0, wrong = 0;
    for (size_t i = 0; i < both.pixels.size(); i += 4) {
        const uint8_t* box = &boxAlone.pixels[i];
        const bool onBox = box[0] + box[1] + box[2] > 0;
        // On the box its face's colour, elsewhere the sky as alone.
        const uint8_t* expected = onBox ? face : &skyAlone.pixels[i];
        (onBox ? boxPixels : skyPixels) += 1;
        for (size_t c = 0; c < 3; ++c)
            wrong += std::abs(int(both.pixels[i + c]) - int(expected[c])) > 2 ? 1 : 0;
    }
    EXPECT_GT(boxPixels, 100);
    EXPECT_GT(skyPixels, boxPixels);
    EXPECT_EQ(wrong, 0) << "colour channels that differ from the box's face or the sky alone";
    world->setSky(nullptr);
}

// The port goes before the world made on it: the groups' instances leave
// with the port's scene, and the world (its groups, its frame, its free
// particles, the sky's port) neither paints into nor frees anything of the
// freed port afterwards (the sanitizers watch).
TEST_F(GLRetainedScenePort, APortThatGoesBeforeItsWorldLeavesTheWorldHarmless)
{
    testsupport::QuietLog quiet;
    WorldOnPort made;
    auto& [canvas, settings, mode, port, engine, world, group] = made;
    group->setPosition(CVector3(0.0f, 0.0f, 6.0f));
    group->paint();
    auto* free = dynamic_cast<CFreeParticleWorldContainer*>(world->getFreeParticleContainer());
    ASSERT_NE(free, nullptr);
    ASSERT_NE(free->getContainer(), nullptr);
    world->think(0.1, 0, 0);
    // The sky finds the port through its world each time it paints.
    qel_refptr<CSkyClass> sky = new CSkyClass(world.get(), 16, 8);
    ASSERT_NE(sky->getMesh(CSkyClass::kDome), nullptr);
    sky->paint();

    mode->attachScene(nullptr, nullptr);
    port.reset();
    EXPECT_EQ(world->getSystemPort(), nullptr);
    EXPECT_EQ(world->getScene(), nullptr);
    EXPECT_EQ(free->getContainer(), nullptr);
    group->setPosition(CVector3(1.0f, 0.0f, 6.0f));
    group->paint();
    world->think(0.1, 0, 0);
    world->paint(0.1);
    world->paintView(CVector3(), CVector3(), CVector3(1, 1, 1));
    world->paintSky(CVector3(), 60.0f, 0.0f, 0.1f, 100.0f);
    EXPECT_EQ(world->getSkyPort(), nullptr);
    sky->think(4000.0);
    sky->paint();
    sky = nullptr;
    world.reset();
    expectNoGLError("after the port");
}

// A generated map on disk bytes: the box group, with a material whose
// picture is stored in the map, and its light written by the world writer,
// read back by a fresh world whose scene is the retained scene over the
// game's port, and painted by the world through the deferred mode.
class GLWorldMapDeferred : public scenetest::GLGameSceneTest {};

TEST_F(GLWorldMapDeferred, AWrittenBoxMapLoadsAndPaintsThroughTheWorld)
{
    testsupport::QuietLog quiet;
    qel_refptr<CGLCanvas> canvas = testsupport::makeGLTestCanvas();
    constexpr int kWidth = 160, kHeight = 120;
    canvas->setCanvasSize(kWidth, kHeight, kWidth, kHeight);
    settings.hdrActive = true;
    // The box floats in a black void, so the exposure measured over the
    // whole view opens far up; an exposure eight times darker than a fresh
    // settings file's keeps the ambient-lit face from burning out.
    settings.hdrLuminance = 0;
    installHDRStageRenderer(nullptr);
    ASSERT_EQ(view.start(&settings, canvas.get()), RenderModeKind::Deferred);
    SystemPort* port = view.getPort();
    COpenGLEngine* engine = view.getEngine();
    const CVector3 boxAt(0.0f, 0.0f, 6.0f);
    const CVector3 inFront(0.0f, 0.5f, -2.5f), behind(0.0f, 0.5f, 2.5f);

    std::vector<uint8_t> map;
    {
        CWorld source(nullptr, 0, engine, port, nullptr, canvas.get());
        auto* group = new CGroup(nullptr, &source);
        group->setGroup(source.getMainGroup());
        group->setPosition(boxAt);
        CMaterial* boxPaint = engine->createMaterial();
        boxPaint->setName(CQelString(u"box"));
        CSimpleTexture* texture = boxPaint->getOrCreateTexture(CQelString(u"TEXTURE"));
        texture->widthTexels = texture->heightTexels = 4;
        boxPaint->createTextureBitmap(texture);
        ASSERT_NE(texture->getBitmap(), nullptr);
        texture->getBitmap()->getBitmap()->fill(CVector4(1.0f, 0.8f, 0.6f, 1.0f));
        addBox(source, group, boxPaint);
        auto* light = new CLight(nullptr, &source);
        light->setPosition(inFront);
        light->setGroup(group);
        CMemoryStream out;
        source.write(&out, 0, 18);
        map.assign(out.getData(), out.getData() + out.getSize());
    }
    ASSERT_GT(map.size(), 64u);

    CSystemPortRetainedScene scene(port);
    CWorld world(nullptr, 0, engine, port, nullptr, canvas.get());
    world.setScene(&scene);
    CMemoryStream in(map.data(), int(map.size()), false);
    ASSERT_EQ(world.loadFile(&in, nullptr, 0), CWorld::kLoadOk);

    // The box group comes back whole: six faces and the light.
    CGroup* main = world.getMainGroup();
    ASSERT_EQ(main->getChildCount(), 1);
    auto* loaded = dynamic_cast<CGroup*>(main->getChild(0));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->getChildCount(), 7);
    auto* light = dynamic_cast<CLight*>(loaded->getChild(6));
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(loaded->getScene(), &scene);

    // Brightness at the box's middle and in a corner after a few frames (the
    // exposure settles), read from the window.
    const auto paint = [&](int& box, int& corner) {
        for (int i = 0; i < 10; ++i)
            world.paint(0.05);
        expectNoGLError("world frames");
        const CVector3 eye = port->getViewStack().top().matrix.TransformP(boxAt);
        const float t = std::tan(world.getCamera()->getFieldOfView() * 0.5f * 3.14159265f / 180.0f);
        const float aspect = float(kWidth) / float(kHeight);
        const int x = int((eye.x / (std::fabs(eye.z) * t * aspect) + 1.0f) * 0.5f * float(kWidth));
        const int y = int((eye.y / (std::fabs(eye.z) * t) + 1.0f) * 0.5f * float(kHeight));
        ASSERT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << ", " << y;
        std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const auto at = [&](int px, int py) {
            const uint8_t* p = &pixels[(size_t(py) * kWidth + size_t(px)) * 4];
            return int(p[0]) + p[1] + p[2];
        };
        box = at(x, y);
        corner = at(2, 2);
    };
    int lit = 0, corner = 0;
    paint(lit, corner);
    EXPECT_EQ(port->getInstanceCount(), 1);
    EXPECT_GT(lit, corner + 150);

    // The light is the map's: moved behind the box, it leaves the face the
    // camera sees to the ambient light.
    light->setPosition(behind);
    int unlit = 0;
    paint(unlit, corner);
    EXPECT_GT(lit, unlit + 150);
}

} // namespace
