// The system port's retained scene without a display: the matrix calls on
// the port's model stack, builder meshes, instances and part materials as
// the port keeps them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "port/PortFixture.h"
#include "port/RetainedScenePort.h"
#include "shader/forward/SceneShader.h"

using namespace porttest;

namespace {

// The loop pushes 39 times onto a stack that takes 31 pushes above its bottom entry, so eight
// pushes are dropped. The scene has to remember those eight, or the matching pops would remove
// entries that belong to outer levels.
TEST(RetainedScenePort, MatrixCallsUseTheModelStackAndPopOnlyThePushesItTook)
{
    // The view stack is selected on purpose: the scene's calls must work on the model stack and
    // then leave the caller's selection as it was, with the view stack still at depth 0.
    PortFixture f;
    CSystemPortRetainedScene scene(&f.port);
    f.port.selectMatrixStack(SystemPort::kViewStack);
    const int capacity = 32;
    for (int i = 0; i < capacity - 1 + 8; ++i) {
        scene.pushMatrix();
        scene.multMatrix(translation(1.0f, 0.0f, 0.0f));
    }
    EXPECT_TRUE(f.port.isViewStackSelected());
    EXPECT_EQ(f.port.currentStack().getDepth(), 0);
    f.port.selectMatrixStack(SystemPort::kModelStack);
    EXPECT_EQ(f.port.currentStack().getDepth(), capacity - 1);
    // The eight pushes the full stack dropped are not popped again.
    for (int i = 0; i < 8; ++i)
        scene.popMatrix();
    EXPECT_EQ(f.port.currentStack().getDepth(), capacity - 1);
    for (int i = 0; i < capacity - 1; ++i)
        scene.popMatrix();
    EXPECT_EQ(f.port.currentStack().getDepth(), 0);
    // Each multiplication followed a push, so none reached the bottom entry and its translation is
    // still 0.
    EXPECT_EQ(f.port.getCurrentTranslation().x, 0.0f);
}

TEST(RetainedScenePort, MeshesInstancesAndPartMaterialsLiveInThePort)
{
    PortFixture f;
    qel_refptr<C3DEngine> engine = new C3DEngine(nullptr);
    CMaterial* drawn = engine->createMaterial();
    CMaterial* other = engine->createMaterial();
    qel_refptr<Shader> shader = f.port.createShader();
    qel_refptr<PixelMaterial> partMaterial = f.port.createMaterial(shader.get(), nullptr, 0);
    // This material differs from partMaterial as an object, which lets the checks on materialFor
    // tell an override from the default.
    qel_refptr<PixelMaterial> replacement = f.port.createMaterial(shader.get(), nullptr, 1);
    // What a render mode's single binding keeps on the engine material.
    drawn->renderReference[1] = partMaterial.get();

    // Held by pointer so that the scene can be destroyed at the end while the port is still there
    // to be inspected.
    auto scene = std::make_unique<CSystemPortRetainedScene>(&f.port);
    // The material current while the primitive is built becomes the part's material; findMeshPart
    // later reaches the part through it.
    f.port.setCurrentMaterial(partMaterial.get());
    qel_refptr<CRetainedMesh> mesh = scene->beginTriMesh(CQelString(u"box"));
    ASSERT_TRUE(mesh);
    EXPECT_EQ(scene->beginTriMesh(CQelString(u"second")), nullptr);
    EXPECT_EQ(scene->addInstance(mesh.get(), {}, nullptr, nullptr), nullptr) << "an open mesh is not placed";
    f.port.beginPrimitive(4);
    f.port.addVertex3(0, 0, 0);
    f.port.addVertex3(1, 0, 0);
    f.port.addVertex3(0, 1, 0);
    f.port.endPrimitive();
    scene->endTriMesh();
    EXPECT_TRUE(mesh->hasVisiblePart());
    qel_refptr<CRetainedMesh> empty = scene->beginTriMesh(CQelString(u"empty"));
    scene->endTriMesh();
    EXPECT_FALSE(empty->hasVisiblePart());

    // The listener and the user object become the port instance's paint
    // listener and paint data.
    struct Listener : InstancePaintListener {
        void onInstancePaint(int32_t what, int32_t kind) override { told.push_back({what, kind}); }
        std::vector<std::pair<int32_t, int32_t>> told;
    } listener;
    qel_refptr<ReferenceQelOB> data = new ReferenceQelOB();
    scene->pushMatrix();
    scene->multMatrix(translation(3.0f, 0.0f, 0.0f));
    // The model stack holds x = 3 only between the push and the pop, so the instance must take its
    // matrix during this call.
    CRetainedInstance* instance = scene->addInstance(mesh.get(), {}, &listener, data.get());
    scene->popMatrix();
    ASSERT_TRUE(instance);
    ASSERT_EQ(f.port.getInstanceCount(), 1);
    SceneInstance* placed = static_cast<CSystemPortRetainedInstance*>(instance)->getSceneInstance();
    EXPECT_EQ(placed->matrix.m[3], 3.0f);
    EXPECT_EQ(placed->getPaintListener(), &listener);
    EXPECT_EQ(placed->getPaintData(), data.get());
    placed->paint(1);
    placed->paintDirect();
    EXPECT_EQ(listener.told, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 0xFFFF}}));
    // After the pop the top of the model stack is the identity again, so updating the transform
    // moves the instance from x = 3 back to 0.
    scene->updateInstanceTransform(instance);
    EXPECT_EQ(placed->matrix.m[3], 0.0f);

    // No render reference was set on this engine material, so it leads to no part of the mesh.
    EXPECT_EQ(scene->findMeshPart(mesh.get(), other), nullptr);
    CRetainedMeshPart* part = scene->findMeshPart(mesh.get(), drawn);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(scene->findMeshPart(mesh.get(), drawn), part);
    // The override belongs to one instance and one part: materialFor maps partMaterial to
    // replacement until it is cleared, and then returns partMaterial itself.
    scene->setPartMaterial(instance, part, replacement.get());
    EXPECT_EQ(placed->materialFor(partMaterial.get()), replacement.get());
    scene->clearPartMaterial(instance, part);
    EXPECT_EQ(placed->materialFor(partMaterial.get()), partMaterial.get());

    // Both references are taken before the removal because the scene's and the port's own
    // references may be the last ones, and the checks below still use the two objects.
    qel_refptr<CRetainedInstance> held = instance;
    qel_refptr<SceneInstance> kept = placed; // its listener may go once it is removed
    scene->removeInstance(instance);
    EXPECT_EQ(f.port.getInstanceCount(), 0);
    EXPECT_EQ(kept->getPaintListener(), nullptr);
    kept->paint(1);
    EXPECT_EQ(listener.told.size(), 2u) << "a removed instance tells no listener";
    // Removing or updating an instance that has already been removed does nothing, and the live
    // count stays at 0 instead of going negative.
    scene->removeInstance(instance);
    scene->updateInstanceTransform(instance);
    EXPECT_EQ(scene->getLiveInstanceCount(), 0);

    // Instances still registered leave the port with the scene.
    scene->addInstance(mesh.get(), {}, nullptr, nullptr);
    EXPECT_EQ(f.port.getInstanceCount(), 1);
    scene.reset();
    EXPECT_EQ(f.port.getInstanceCount(), 0);
}

} // namespace
