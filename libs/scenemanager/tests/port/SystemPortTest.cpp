// The system port outside frame painting: construction and view settings,
// the matrix stacks, instances, the material state, update brackets, direct
// painting, the relays and handing the scene to a new structure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "port/PortFixture.h"
#include "scene/RecordingSceneManager.h"
#include "scene/VoxelTree.h"
#include "shader/forward/SceneShader.h"

using namespace scenemanager;
using porttest::NotingMesh;
using porttest::PortFixture;

namespace {

qel_refptr<SceneManagerStructure> voxelTree()
{
    // The raw pointer is wrapped in the returned reference before the temporary result of create
    // goes away, so the tree survives the return.
    return VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get();
}

// Counts the notifications of a view.
void countChange(SceneView*, void* user, const CBox&, const CMatrix*) { ++*static_cast<int*>(user); }

// Gives the view a pointer to the caller's counter, so countChange increments the caller's own
// variable. Setting the box is not enough to start counting: the tests paint once afterwards to
// register the view with the structure.
BaseView* countingLight(SystemPort& port, int* counter, float x, float y, float z, float size)
{
    BaseView* view = port.createView(0);
    view->user = counter;
    view->onChanged = &countChange;
    port.updateViewBox(view, x, y, z, size, size, size);
    return view;
}

// Covers the values a port starts with and the round trip of its view settings through a record.
TEST(SystemPort, FreshPortSettingsAndTheirRecord)
{
    PortFixture f;
    EXPECT_FLOAT_EQ(f.port.getFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(f.port.getNearPlane(), 1.0f);
    EXPECT_FLOAT_EQ(f.port.getFarPlane(), 31.25f);
    EXPECT_EQ(f.port.getAspect(), 1.3333334f);
    EXPECT_FALSE(f.port.getViewSettings().orthographic);
    EXPECT_EQ(f.port.getParticleController()->getMaxParticles(), 1000);
    // The constructor already talks to the canvas: the depth mode call is in the journal although
    // nothing has been painted.
    const std::vector<std::string> calls = f.canvas.journal().calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "setDepthMode(12)"), calls.end());

    // An aspect of 0 comes from the canvas (800 x 600); a canvas without
    // height gives 1, never an infinite or NaN aspect.
    f.port.setPerspective(45.0f, 0.0f, 1.0f, 100.0f);
    EXPECT_EQ(f.port.getAspect(), 1.3333334f);
    // With a height of 0 the division 800 / 0 has to be avoided, and the aspect falls back to 1.
    testsupport::RecordingCanvas flat(800, 0);
    SystemPort flatPort(&flat, nullptr, nullptr);
    flatPort.setPerspective(45.0f, 0.0f, 1.0f, 100.0f);
    EXPECT_EQ(flatPort.getAspect(), 1.0f);

    // A record restores what it was taken from, perspective or orthographic.
    const ViewSettings perspective = f.port.getViewSettings();
    const float rectangle[4] = {-2.0f, -1.0f, 2.0f, 1.0f};
    f.port.setOrthographic(rectangle, 0.5f, 9.0f);
    const ViewSettings ortho = f.port.getViewSettings();
    EXPECT_TRUE(ortho.orthographic);
    // The orthographic record still carries the 45 degrees set before, so the perspective angle is
    // not lost while the orthographic view is active.
    EXPECT_FLOAT_EQ(ortho.fieldOfView, 45.0f);
    f.port.applyViewSettings(perspective);
    EXPECT_FALSE(f.port.getViewSettings().orthographic);
    EXPECT_FLOAT_EQ(f.port.getFieldOfView(), 45.0f);
    EXPECT_FLOAT_EQ(f.port.getFarPlane(), 100.0f);
    // Applying this record must bring back the rectangle and the near plane too: the perspective
    // record applied just before had set the near plane to 1, and it returns to 0.5.
    f.port.applyViewSettings(ortho);
    EXPECT_TRUE(f.port.getViewSettings().orthographic);
    EXPECT_FLOAT_EQ(f.port.getViewSettings().orthoRect[2], 2.0f);
    EXPECT_FLOAT_EQ(f.port.getNearPlane(), 0.5f);
}

TEST(SystemPort, MatrixStacksAndCameraFrame)
{
    PortFixture f;
    f.port.selectMatrixStack(3);
    EXPECT_FALSE(f.port.isViewStackSelected());
    // Of the 40 pushes 31 take effect and the other nine are dropped without an error. popMatrix
    // returns the depth after the pop, hence 30.
    for (int i = 0; i < 40; ++i)
        f.port.pushMatrix();
    EXPECT_EQ(f.port.currentStack().getDepth(), 31);
    EXPECT_EQ(f.port.popMatrix(), 30);
    while (f.port.currentStack().getDepth() > 0)
        f.port.popMatrix();
    // The bottom entry cannot be popped: the depth stays at 0, and the translation that follows
    // still has a matrix to work on.
    EXPECT_EQ(f.port.popMatrix(), 0);
    f.port.translate(1.0f, 2.0f, 3.0f);
    EXPECT_EQ(f.port.getCurrentTranslation(), CVector3(1.0f, 2.0f, 3.0f));

    f.port.selectMatrixStack(SystemPort::kViewStack);
    EXPECT_TRUE(f.port.isViewStackSelected());
    EXPECT_EQ(f.port.currentStack().getCapacity(), 4);
    // The frame comes from the inverse of the view matrix and is not
    // normalised: a view that scales by 2 gives axes of length 0.5.
    f.port.translate(0.0f, 0.0f, -5.0f);
    // The view maps a point p to 2p + (0, 0, -5). Its inverse takes the origin to z = 5 / 2 = 2.5,
    // which is the camera position, and shortens each axis to 0.5.
    f.port.scale(2.0f, 2.0f, 2.0f);
    f.port.paint(0, 0, nullptr);
    EXPECT_EQ(f.port.getCameraPosition(), CVector3(0.0f, 0.0f, 2.5f));
    EXPECT_EQ(f.port.getCameraDirection(), CVector3(0.0f, 0.0f, 0.5f));
    EXPECT_EQ(f.port.getCameraUp(), CVector3(0.0f, 0.5f, 0.0f));
    EXPECT_EQ(f.port.getCameraRight(), CVector3(0.5f, 0.0f, 0.0f));
}

// The light's counter shows which operations tell the views: two additions, one real move and one
// removal make 4, while an update with an unchanged matrix adds nothing.
TEST(SystemPort, InstancesTakeTheModelMatrixAndMoveOnlyWhenItChanged)
{
    PortFixture f(voxelTree().get());
    int notified = 0;
    countingLight(f.port, &notified, 20.0f, 5.0f, 20.0f, 8.0f);
    f.port.paint(0, 0, nullptr); // registers the light
    NotingMesh* mesh = f.mesh(kPaintOpaque);

    f.port.selectMatrixStack(SystemPort::kModelStack);
    f.port.translate(20.0f, 5.0f, 20.0f);
    // Both instances take the same matrix from the model stack, and each lies in the light's box,
    // so the counter goes to 2.
    SceneInstance* a = f.port.addInstance(mesh, {}, nullptr, nullptr);
    SceneInstance* b = f.port.addInstance(mesh, {}, nullptr, nullptr);
    EXPECT_TRUE(a->matrix == f.port.getModelStack().top().matrix);
    EXPECT_NEAR(a->inverse.m[3], -20.0f, 1e-5f);
    EXPECT_EQ(notified, 2);
    const int cells = a->cellCount;
    EXPECT_GT(cells, 0);

    // The same matrix: no cell touched, no view told.
    f.port.updateInstanceTransform(a);
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(a->cellCount, cells);

    // The translation adds to the matrix already on the stack, giving x = 20 + 1 = 21. The
    // instance has not moved until updateInstanceTransform is called, and the move counts as one
    // notification.
    f.port.translate(1.0f, 0.0f, 0.0f);
    f.port.updateInstanceTransform(a);
    EXPECT_EQ(notified, 3);
    EXPECT_NEAR(a->matrix.m[3], 21.0f, 1e-5f);

    // Removal: the last instance takes the index.
    f.port.removeInstance(a);
    EXPECT_EQ(notified, 4);
    EXPECT_EQ(f.port.getInstanceCount(), 1);
    // The index of b was 1 before the removal. Code that keeps an instance index across a removal
    // would therefore point at the wrong instance.
    EXPECT_EQ(b->index, 0);
    // A null mesh is refused with a null result.
    EXPECT_EQ(f.port.addInstance(nullptr, {}, nullptr, nullptr), nullptr);
}

// A factory that ignores everything but the owner: the test only needs to see whether the port
// calls it and passes its mesh on.
BaseMesh* makeSprite(SceneCore* owner, PixelMaterial*, float, int32_t, int32_t, int32_t, const CVector4&,
                     ReferenceQelOB*)
{
    return new DummyMesh(owner, CBox(), nullptr, nullptr);
}

TEST(SystemPort, SpriteMeshesAreRefusedWhileABuilderMeshIsOpen)
{
    PortFixture f;
    // The factory is set on the class, not on one port, so the test has to put it back to null
    // before it ends or later tests would see it.
    SystemPort::setSpriteMeshFactory(&makeSprite);
    qel_refptr<TriMesh> built = f.port.beginTriMesh(CQelString(u"built"));
    ASSERT_TRUE(built);
    EXPECT_EQ(f.port.beginTriMesh(CQelString(u"second")), nullptr);
    // The factory is installed, so the null result comes from the open builder mesh alone; the
    // same call succeeds once that mesh is closed.
    EXPECT_EQ(f.port.createSpriteMesh(1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), nullptr), nullptr);
    EXPECT_EQ(f.port.endTriMesh(), built.get());
    qel_refptr<BaseMesh> sprite = f.port.createSpriteMesh(1.0f, 1, 1, 0, CVector4(0, 0, 1, 1), nullptr);
    EXPECT_TRUE(sprite);
    SystemPort::setSpriteMeshFactory(nullptr);
    // With no mesh open there is nothing to close, and the result is null.
    EXPECT_EQ(f.port.endTriMesh(), nullptr);
}

// The recording interface writes its calls to the canvas's journal, so the test can count how
// often the port leaves, applies and ends a material.
TEST(SystemPort, MaterialStateFollowsPaintDataStageAndInstance)
{
    PortFixture f;
    testsupport::Journal& journal = f.canvas.journal();
    qel_refptr<Shader> shader = f.port.createShader();
    qel_refptr<testsupport::RecordingShaderInterface> shaderInterface =
        new testsupport::RecordingShaderInterface(&journal, "i");
    shader->setShaderInterface(0, shaderInterface.get());
    qel_refptr<testsupport::NamedParameters> parameters = new testsupport::NamedParameters("m");
    qel_refptr<PixelMaterial> material = f.port.createMaterial(shader.get(), parameters.get(), 7);
    qel_refptr<ReferenceQelOB> data = new ReferenceQelOB;

    journal.clear();
    EXPECT_TRUE(f.port.setMaterialState(material.get()));
    EXPECT_TRUE(f.port.getPaintState()->drawEnabled);
    // The first call changes the paint data and makes the interface leave its material; the second
    // passes the same object and must not do so again, so one call is recorded.
    f.port.setPaintData(data.get());
    f.port.setPaintData(data.get());
    EXPECT_EQ(journal.calls("i.leaveMaterial").size(), 1u);
    EXPECT_EQ(f.port.getPaintState()->instanceObject, data.get());
    EXPECT_EQ(f.port.getCurrentShader(), shader.get());

    // The paint data reaches the interfaces with the next bind.
    EXPECT_TRUE(f.port.setMaterialState(material.get()));
    EXPECT_EQ(journal.calls("i.applyMaterial").size(), 2u);

    // A stage change unbinds everything; the same stage does nothing.
    f.port.setStage(0);
    EXPECT_EQ(journal.calls("i.end").size(), 0u);
    f.port.setStage(1);
    EXPECT_EQ(journal.calls("i.end").size(), 1u);
    EXPECT_EQ(f.port.getCurrentShader(), nullptr);
    EXPECT_EQ(f.port.getPass(), 1);
    f.port.setStage(0);

    // An interface that cannot draw clears the draw flag.
    shaderInterface->drawable = false;
    // The return value and the draw flag agree: both are false when an interface refuses, even
    // though the material itself is the same as before.
    EXPECT_FALSE(f.port.setMaterialState(material.get()));
    EXPECT_FALSE(f.port.getPaintState()->drawEnabled);

    // Forgetting a current instance: only that one.
    SceneInstance* instance = f.place(f.mesh(kPaintOpaque), 0.0f, 0.0f, 2.0f);
    f.port.setCurrentInstance(instance);
    // Null does not match the current instance, so it is kept. Only the call that names the
    // current instance clears it.
    f.port.forgetCurrentInstance(nullptr);
    EXPECT_EQ(f.port.getCurrentInstance(), instance);
    f.port.forgetCurrentInstance(instance);
    EXPECT_EQ(f.port.getCurrentInstance(), nullptr);
    f.port.setMaterialState(nullptr, true);
}

// Replaces the painting of deferred work with two counters, so the tests can tell when the port
// flushes and whether it resets the painter afterwards.
struct CountingPainter : DeferredPainter {
    using DeferredPainter::DeferredPainter;
    void paint() override { ++paints; }
    void reset() override { ++resets; }
    int paints = 0;
    int resets = 0;
};

TEST(SystemPort, NestedUpdateBracketsFlushOnlyAtTheOutermostEnd)
{
    PortFixture f;
    qel_refptr<CountingPainter> painter = new CountingPainter(&f.port);
    f.port.setDeferredPainter(painter.get());
    f.port.setStage(3);
    f.port.beginUpdate();
    f.port.beginUpdate();
    // This end only takes the depth from 2 to 1: nothing is flushed and stage 3 stays selected.
    // The next one reaches 0, paints and resets once, and returns the port to stage 0.
    f.port.endUpdate();
    EXPECT_EQ(painter->paints, 0);
    EXPECT_EQ(f.port.getStage(), 3);
    f.port.endUpdate();
    EXPECT_EQ(painter->paints, 1);
    EXPECT_EQ(painter->resets, 1);
    EXPECT_EQ(f.port.getStage(), 0);
    // The depth stays at 0 instead of falling to -1, which would make the next pair of calls miss
    // its flush.
    f.port.endUpdate(); // unbalanced: nothing
    EXPECT_EQ(painter->paints, 1);
    EXPECT_EQ(f.port.getUpdateDepth(), 0);
}

TEST(SystemPort, PaintMeshListPaintsEachMeshWithTheMatrixInTheStage)
{
    PortFixture f;
    qel_refptr<CountingPainter> painter = new CountingPainter(&f.port);
    f.port.setDeferredPainter(painter.get());
    // The count of 3 includes the null entry, which is skipped, so two paintings are noted.
    BaseMesh* meshes[] = {f.mesh(kPaintOpaque, u"a"), nullptr, f.mesh(kPaintTransparent, u"b")};
    f.port.paintMeshList(2, porttest::translation(4.0f, 0.0f, 0.0f), meshes, 3, true);
    ASSERT_EQ(f.painted.size(), 2u);
    for (const porttest::Painting& p : f.painted) {
        EXPECT_EQ(p.instance, nullptr);
        // Both meshes are asked for all kinds at once, although one is flagged opaque and the
        // other transparent.
        EXPECT_EQ(p.kind, kPaintAll);
        EXPECT_EQ(p.stage, 2);
        EXPECT_FLOAT_EQ(p.canvasX, 4.0f);
    }
    // The stage and the canvas matrix are changed for the list only; afterwards the stage is 0 and
    // the translation of 4 is gone.
    EXPECT_EQ(f.port.getStage(), 0);
    EXPECT_EQ(painter->paints, 1);
    EXPECT_FLOAT_EQ(f.canvas.getCurrentTransform().m[3], 0.0f);
}

TEST(SystemPort, RelaysReachTheRenderModeAndThePass)
{
    PortFixture f;
    f.place(f.mesh(kPaintOpaque), 0.0f, 0.0f, 2.0f);
    // The recording render mode hands control back through this hook, so the mesh is painted by
    // way of paintFrame, the mode, the hook and paintPass. One painting shows that the port adds
    // none of its own.
    f.mode->onPaintFrame = [&] { f.port.paintPass(2, 1, nullptr); };
    f.port.paintFrame(2.5, nullptr);
    EXPECT_EQ(f.port.getTime(), 2.5);
    EXPECT_EQ(f.painted.size(), 1u);
    EXPECT_EQ(f.canvas.journal().calls("mode.paintFrame").size(), 1u);

    f.port.invokePaintCallback(nullptr, nullptr, 0);
    EXPECT_TRUE(f.port.bindRenderModeMaterial(nullptr, 4, 2));
    // The journal is searched by the start of the name, so one query returns both bindings in the
    // order they were made.
    EXPECT_EQ(f.canvas.journal().calls("mode.bind"),
              (std::vector<std::string>{"mode.bindMaterial()", "mode.bindMaterialIndexed(4,2)"}));
}

TEST(SystemPort, NewStructureTakesOverInstancesAndViews)
{
    PortFixture f;
    int notified = 0;
    countingLight(f.port, &notified, 20.0f, 5.0f, 25.0f, 8.0f);
    NotingMesh* mesh = f.mesh(kPaintOpaque);
    // Placed before the light is registered, so this instance is not counted, and the counter is
    // still 0 after the paint.
    SceneInstance* instance = f.place(mesh, 20.0f, 5.0f, 25.0f);
    f.port.paint(0, 0, nullptr); // the light is registered in the single cell
    EXPECT_EQ(notified, 0);      // the instance came before the light

    qel_refptr<SceneManagerStructure> tree = voxelTree();
    f.port.setStructure(tree.get());
    EXPECT_EQ(tree->getOwner(), &f.port);
    // Covering more than one cell shows that the instance was entered into the tree, since the
    // structure before had a single cell.
    EXPECT_GT(instance->cellCount, 1);

    // The light is listed in the tree: a new instance inside it is noticed.
    const int before = notified;
    f.place(mesh, 21.0f, 5.0f, 25.0f);
    EXPECT_EQ(notified, before + 1);

    // The moved instance is found by the tree's walk.
    f.port.selectMatrixStack(SystemPort::kViewStack);
    // The view brings the first instance from (20, 5, 25) to (0, 0, 10) and the second to (1, 0,
    // 10), both between the near plane at 1 and the far plane at 31.25.
    f.port.translate(-20.0f, -5.0f, -15.0f);
    f.port.paint(0, 1, nullptr);
    std::vector<SceneInstance*> painted = f.paintedInstances();
    // The instance is listed in several cells but must be painted once per walk. The total of 2
    // also shows that the earlier paint, with 0 as its second argument, noted no mesh.
    EXPECT_EQ(std::count(painted.begin(), painted.end(), instance), 1);
    EXPECT_EQ(painted.size(), 2u);
}

} // namespace
