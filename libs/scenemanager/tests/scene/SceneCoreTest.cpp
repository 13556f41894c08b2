// Instances and views of the scene manager in the cells of both structures:
// registration and removal with the volume of registration, notification
// once per add, move and removal, view life cycle and list indices, light
// collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "scene/FixedBoxCollection.h"
#include "scene/Mesh.h"
#include "scene/RecordingSceneManager.h"
#include "scene/SceneCore.h"
#include "scene/VoxelTree.h"
#include "shader/forward/SceneShader.h"

using namespace scenemanager;

namespace {

// Log behind the user pointer of the views. Several views may share one, so its size counts the
// notifications of all of them together, and a test that must tell two groups of views apart uses
// two logs.
struct Notes {
    std::vector<std::string> calls;
};

// Reads the view's list index when it is called and ignores box and matrix, so the tests judge how
// often a view is told, not where the change was. The view's user pointer must point to a Notes.
void noteChange(SceneView* view, void* user, const CBox& /*box*/, const CMatrix* /*matrix*/)
{
    static_cast<Notes*>(user)->calls.push_back("view" + std::to_string(static_cast<BaseView*>(view)->listIndex));
}

CMatrix translation(const CVector3& p)
{
    CMatrix m;
    m.LoadIdentity();
    m.m[3] = p.x;
    m.m[7] = p.y;
    m.m[11] = p.z;
    return m;
}

// The two structures every behaviour is checked with: the single cell, and a
// voxel tree of 1 x 1 x 1 units and cells of 16 (leaves of one unit), so
// that a box of edge 2 is listed in several leaves.
struct StructureCase {
    const char* name;
    std::function<qel_refptr<SceneManagerStructure>()> make;
};

std::vector<StructureCase> structures()
{
    return {
        {"simple", [] { return qel_refptr<SceneManagerStructure>(new SimpleSceneManagerStructure()); }},
        {"voxel",
         [] {
             // The temporary returned by create keeps its reference until the return statement is
             // done, so the pointer of the base type takes its own before the first is dropped.
             return qel_refptr<SceneManagerStructure>(
                 VoxelTreeStructure::create(nullptr, 256, 16, 256, CVector3(1.0f, 1.0f, 1.0f)).get());
         }},
    };
}

// A core on a recording canvas, with one mesh shared by the instances from add. The order of the
// members matters: the core is built with the address of the canvas and the mesh with that of the
// core, and destruction runs the other way. The tests pass the structure as a temporary, so after
// construction it lives by the reference the core holds.
class Scene {
public:
    explicit Scene(const qel_refptr<SceneManagerStructure>& structure) : core(&canvas, structure.get())
    {
        // The box spans x and z from -1 to 1 and y from 1 to 3, so an instance lies above its
        // position and covers at least 2 x 2 x 2 leaves of one unit.
        mesh = new DummyMesh(&core, CBox(-1.0f, 1.0f, -1.0f, 1.0f, 3.0f, 1.0f), nullptr, nullptr);
    }

    // Mesh, matrix and inverse are set before adoptInstance because registration needs the placed
    // box to find the cells. The returned pointer is for use until releaseInstance.
    SceneInstance* add(const CVector3& at, int32_t level = 0, int32_t mask = -1)
    {
        TMeshDescription d;
        d.m_meshmode = level;
        d.m_meshflags = mask;
        SceneInstance* instance = mesh->createInstance(d);
        instance->setMesh(mesh.get());
        instance->matrix = translation(at);
        instance->inverse = translation(CVector3(-at.x, -at.y, -at.z));
        core.adoptInstance(instance);
        return instance;
    }

    // The view comes back dirty: its box is set, but it is not registered until
    // registerDirtyViews. A test that expects notifications must call that before it adds an
    // instance.
    BaseView* lightAt(const CVector3& centre, float size, Notes* notes, int32_t kind = 0)
    {
        BaseView* view = core.createView(kind);
        view->user = notes;
        view->onChanged = &noteChange;
        core.updateViewBox(view, centre.x, centre.y, centre.z, size, size, size);
        return view;
    }

    testsupport::RecordingCanvas canvas;
    SceneCore core;
    qel_refptr<DummyMesh> mesh;
};

} // namespace

TEST(SceneViews, AnInstanceAddedMovedAndRemovedInsideALightTellsItOnceEachTime)
{
    for (const StructureCase& s : structures()) {
        SCOPED_TRACE(s.name);
        Scene scene(s.make());
        Notes notes;
        scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes);
        scene.core.registerDirtyViews();
        SceneInstance* instance = scene.add(CVector3(0.0f, 0.0f, 0.0f));
        EXPECT_GE(instance->cellCount, s.name == std::string("voxel") ? 2 : 1);
        EXPECT_EQ(notes.calls.size(), 1u);
        // Half a unit keeps the instance inside the light before and after, so the move must count
        // once, not as a departure and an arrival.
        scene.core.moveInstance(instance, translation(CVector3(0.5f, 0.0f, 0.0f)),
                                translation(CVector3(-0.5f, 0.0f, 0.0f)));
        EXPECT_EQ(notes.calls.size(), 2u);
        scene.core.releaseInstance(instance);
        EXPECT_EQ(notes.calls.size(), 3u);
    }
}

TEST(SceneViews, MaskLevelAndQuietLevelsSuppressTheNotification)
{
    struct Case {
        int32_t viewLevel, viewMask, level, mask;
        size_t told;
    };
    // An instance is silent when its mask shares no bit with the view's, as 0x1 against 0x2, or
    // when its level is 1 and the view's is 0. Levels 4 and 5 are silent even for a view of level
    // 10, while 6 is told.
    for (const StructureCase& s : structures())
        for (const Case& c : {Case{0, -1, 0, -1, 1}, Case{0, 0x2, 0, 0x1, 0}, Case{0, -1, 1, -1, 0},
                              Case{10, -1, 4, -1, 0}, Case{10, -1, 5, -1, 0}, Case{10, -1, 6, -1, 1}}) {
            SCOPED_TRACE(std::string(s.name) + " level " + std::to_string(c.level));
            Scene scene(s.make());
            Notes notes;
            BaseView* view = scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes);
            view->level = c.viewLevel;
            view->mask = c.viewMask;
            scene.core.registerDirtyViews();
            SceneInstance* instance = scene.add(CVector3(0.0f, 0.0f, 0.0f), c.level, c.mask);
            scene.core.releaseInstance(instance);
            // Adding and releasing are two events, so a case that is told gives 2 notes and a
            // suppressed one 0.
            EXPECT_EQ(notes.calls.size(), 2 * c.told);
        }
}

// A mesh whose material casts no shadow (the far terrain's): its instance
// coming, moving and going tells the other listeners (kind 1) each time,
// but neither a light nor the global view (the sun) whose shadow maps it
// cannot change.
TEST(SceneViews, AnInstanceThatCastsNoShadowLeavesTheLightsAlone)
{
    for (const StructureCase& s : structures()) {
        SCOPED_TRACE(s.name);
        Scene scene(s.make());
        Notes lights, listeners;
        BaseView* global = scene.core.createView(0);
        global->user = &lights;
        global->onChanged = &noteChange;
        scene.core.setGlobalView(global);
        scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &lights);
        // This listener has the same box as the light, so silence in the other log cannot come
        // from the mesh missing the volume.
        scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &listeners, 1);
        scene.core.registerDirtyViews();

        qel_refptr<Shader> shader = scene.core.createShader();
        shader->setPassMask(kPaintOpaque);
        auto* depth = new testsupport::RecordingShaderInterface(&scene.canvas.journal(), "depth");
        // The instance gets default settings; what marks its mesh as casting nothing is this flag
        // of the shader interface, reached through the material of the part.
        depth->casts = false;
        shader->setShaderInterface(1, depth);
        qel_refptr<PixelMaterial> material = scene.core.createMaterial(shader.get(), nullptr, 1);
        qel_refptr<TriMesh> mesh = new TriMesh(&scene.core);
        mesh->setParts({MeshPart{new testsupport::FixedBoxCollection(CBox(-1, 0, -1, 1, 1, 1), 3,
                                                                     &scene.canvas.journal(), "far"),
                                 material, nullptr}});
        SceneInstance* instance = mesh->createInstance(TMeshDescription());
        instance->setMesh(mesh.get());
        scene.core.adoptInstance(instance);
        scene.core.moveInstance(instance, translation(CVector3(0.5f, 0.0f, 0.0f)),
                                translation(CVector3(-0.5f, 0.0f, 0.0f)));
        scene.core.releaseInstance(instance);
        EXPECT_EQ(listeners.calls.size(), 3u);
        EXPECT_TRUE(lights.calls.empty());

        // The same views have to answer now, which shows that the empty log came from the missing
        // shadow and not from views that were never connected.
        SceneInstance* caster = scene.add(CVector3(0.0f, 0.0f, 0.0f)); // a mesh that casts
        scene.core.releaseInstance(caster);
        EXPECT_EQ(lights.calls.size(), 4u); // the light and the global view, twice
    }
}

TEST(SceneViews, AMoveWithoutAChangeTouchesNothing)
{
    Scene scene(structures()[1].make());
    Notes notes;
    scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes);
    scene.core.registerDirtyViews();
    SceneInstance* instance = scene.add(CVector3(0.0f, 0.0f, 0.0f));
    const int cells = instance->cellCount;
    // Passing back the matrices the instance already has must return false and leave its
    // registration alone; the one note counted next is from the add.
    EXPECT_FALSE(scene.core.moveInstance(instance, instance->matrix, instance->inverse));
    EXPECT_EQ(notes.calls.size(), 1u);
    EXPECT_EQ(instance->cellCount, cells);
}

// The mesh box grows after the instance was placed (a level added to a
// level-of-detail mesh): removal still walks the cells of registration, so no
// cell keeps the instance.
TEST(SceneInstances, RemovalUsesTheVolumeOfRegistrationAfterTheMeshBoxChanged)
{
    for (const StructureCase& s : structures()) {
        SCOPED_TRACE(s.name);
        testsupport::RecordingCanvas canvas;
        qel_refptr<SceneManagerStructure> structure = s.make();
        SceneCore core(&canvas, structure.get());
        qel_refptr<DummyMesh> small = new DummyMesh(&core, CBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), nullptr, nullptr);
        qel_refptr<DummyMesh> far = new DummyMesh(&core, CBox(40.0f, 0.0f, 40.0f, 41.0f, 1.0f, 41.0f), nullptr, nullptr);
        qel_refptr<LODMesh> lod = new LODMesh(&core);
        lod->addLevel(small.get(), 10.0f);
        SceneInstance* instance = lod->createInstance(TMeshDescription());
        instance->setMesh(lod.get());
        instance->incRef(); // kept to look at after removal
        core.adoptInstance(instance);
        // Without this check an instance that never entered a cell would pass the rest of the
        // test.
        ASSERT_GT(instance->cellCount, 0);
        // The second level lies 40 units away in x and z, so the box of the mesh no longer matches
        // the one the instance was registered with.
        lod->addLevel(far.get(), 30.0f);
        core.releaseInstance(instance);
        EXPECT_EQ(instance->cellCount, 0);
        ChildElement* cells[32];
        // The point lies in the box of the first level. The call lists the cells on the way down
        // to it, so in the tree inner nodes are checked as well as the leaf.
        const int n = core.getStructure()->getCellAt(CVector3(0.5f, 0.5f, 0.5f), cells, 32);
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(std::count(cells[i]->instances.begin(), cells[i]->instances.end(), instance), 0);
        instance->decRef();
    }
}

TEST(SceneInstances, RemovalInAnyOrderKeepsEveryIndexAtItsPlace)
{
    Scene scene(structures()[0].make());
    std::vector<SceneInstance*> instances;
    for (int i = 0; i < 12; ++i)
        instances.push_back(scene.add(CVector3(float(i), 0.0f, 0.0f)));
    std::mt19937 random(7);
    std::shuffle(instances.begin(), instances.end(), random);
    for (size_t k = 0; k < instances.size(); ++k) {
        scene.core.releaseInstance(instances[k]);
        ASSERT_EQ(scene.core.getInstanceCount(), int(instances.size() - k - 1));
        // Whatever fills the gap of a removed instance must have its index updated too, or the
        // index would no longer lead to its own entry.
        for (int i = 0; i < scene.core.getInstanceCount(); ++i)
            ASSERT_EQ(scene.core.getInstance(i)->index, i);
    }
}

TEST(SceneViews, WithdrawingInAnyOrderKeepsListAndDirtyIndicesAtTheirPlaces)
{
    Scene scene(structures()[1].make());
    Notes notes;
    std::vector<BaseView*> views;
    for (int i = 0; i < 10; ++i)
        views.push_back(scene.lightAt(CVector3(float(i), 0.0f, 0.0f), 4.0f, &notes, i % 2));
    scene.core.registerDirtyViews();
    // Views 0, 3, 6 and 9 become dirty again, so the withdrawals below meet views that stand in
    // both lists and views that stand in one.
    for (int i = 0; i < 10; i += 3) // some views dirty again
        scene.core.updateViewBox(views[size_t(i)], float(i), 1.0f, 0.0f, 4.0f, 4.0f, 4.0f);
    std::mt19937 random(3);
    std::shuffle(views.begin(), views.end(), random);
    for (BaseView* view : views) {
        scene.core.withdrawView(view);
        for (int i = 0; i < scene.core.getAllViewCount(); ++i)
            ASSERT_EQ(scene.core.getView(i)->listIndex, i);
        for (int i = 0; i < scene.core.getDirtyViewCount(); ++i)
            ASSERT_EQ(scene.core.getDirtyView(i)->dirtyIndex, i);
    }
    EXPECT_EQ(scene.core.getDirtyViewCount(), 0);
    // Nothing withdrawn is told about new geometry.
    scene.add(CVector3(0.0f, 0.0f, 0.0f));
    // The log has been open since the start, so this also shows that neither moving the boxes nor
    // withdrawing the views sends a note.
    EXPECT_TRUE(notes.calls.empty());
}

TEST(SceneViews, AViewWithdrawnWhileDirtyLeavesTheDirtyList)
{
    Scene scene(structures()[0].make());
    Notes notes;
    BaseView* a = scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 4.0f, &notes);
    BaseView* b = scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 4.0f, &notes);
    ASSERT_EQ(scene.core.getDirtyViewCount(), 2);
    scene.core.withdrawView(a);
    ASSERT_EQ(scene.core.getDirtyViewCount(), 1);
    EXPECT_EQ(scene.core.getDirtyView(0), b);
    scene.core.registerDirtyViews();
    EXPECT_TRUE(b->registered);
}

TEST(SceneViews, LightCollectionGivesTheGlobalViewFirstAndEachLightOnceWithinTheCapacity)
{
    Scene scene(structures()[1].make());
    Notes notes;
    BaseView* global = scene.core.createView(0);
    scene.core.setGlobalView(global);
    BaseView* near = scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes);
    BaseView* other = scene.lightAt(CVector3(1.0f, 0.0f, 0.0f), 8.0f, &notes);
    scene.lightAt(CVector3(200.0f, 0.0f, 0.0f), 8.0f, &notes); // far away
    scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes, 1); // kind 1
    scene.core.registerDirtyViews();
    BaseView* out[8] = {};
    // The point lies in the boxes of two lights that cover many leaves each, and each must come
    // out once. The far light and the view of kind 1 are left out, which makes 3 with the global
    // view.
    const int n = scene.core.collectLightViews(CVector3(0.5f, 0.5f, 0.5f), out, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(out[0], global);
    EXPECT_TRUE((out[1] == near && out[2] == other) || (out[1] == other && out[2] == near));
    // With room for 2 of the 3, the call returns the number written, not the number found.
    EXPECT_EQ(scene.core.collectLightViews(CVector3(0.5f, 0.5f, 0.5f), out, 2), 2);
    EXPECT_EQ(scene.core.collectKindOneViews(CVector3(0.5f, 0.5f, 0.5f), out, 8), 1);
}

TEST(SceneViews, ADisabledViewIsNotRegistered)
{
    Scene scene(structures()[0].make());
    Notes notes;
    BaseView* view = scene.lightAt(CVector3(0.0f, 0.0f, 0.0f), 8.0f, &notes);
    // Cleared while the view still waits in the dirty list, so registerDirtyViews has to pass over
    // it.
    view->spatial = false;
    scene.core.registerDirtyViews();
    EXPECT_FALSE(view->registered);
    scene.add(CVector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(notes.calls.empty());
}
