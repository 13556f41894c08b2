/*
 * Builds trees of instanced models from a controller's description and checks what reaches a
 * recording scene. While a tree is built it asks the data callback for the meshes of each named
 * file, and shown nodes get one scene instance per mesh. Property calls are stored on the node and
 * reach the scene at the next updateModels, whereas a material replacement acts at once on a node
 * that is shown. Callback, scene and part lists must therefore be in place before a tree is built.
 * The later tests paint and pick through groups, switch the scene under a live tree and let a tree
 * outlive its world.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/RecordingCanvas.h"
#include "core/LogCapture.h"
#include "engine/Engine3D.h"
#include "engine/Material.h"
#include "scene/RecordingRetainedScene.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/World.h"
#include "text/TextConvert.h"

using testsupport::RecordingInstance;
using testsupport::RecordingMesh;
using testsupport::RecordingRetainedScene;
using testsupport::RecordingSceneMaterial;

namespace {

// The client's side: every file name gives one mesh of the scene whose parts
// draw with the engine materials named for that file.
class FakeModelData : public CAdvModelData {
public:
    explicit FakeModelData(RecordingRetainedScene* scene) : m_scene(scene) {}

    // Notes the name, then adds a new mesh on every call, so two nodes naming one file get two
    // meshes. A file without an entry in partsByFile gives a mesh without parts, and one without a
    // picking group returns null, which is a normal answer.
    CGroup* loadModel(const CQelString& fileName, std::vector<qel_refptr<CRetainedMesh>>& meshes) override
    {
        const std::string name = toUtf8(fileName);
        loaded.push_back(name);
        RecordingMesh* mesh = m_scene->makeMesh(name);
        for (CMaterial* m : partsByFile[name])
            mesh->addPart(m);
        meshes.emplace_back(mesh);
        auto it = pickingGroups.find(name);
        return it == pickingGroups.end() ? nullptr : it->second;
    }
    // Null means the name is unknown. The map keeps its reference, so the caller gets a plain
    // pointer.
    CMaterial* findPrecachedMaterial(const CQelString& name) override
    {
        auto it = precached.find(toUtf8(name));
        return it == precached.end() ? nullptr : it->second.get();
    }

    std::vector<std::string> loaded;
    // Read while a model loads, so a test must fill it before it builds the tree; later changes do
    // not reach meshes already made.
    std::map<std::string, std::vector<CMaterial*>> partsByFile;
    std::map<std::string, qel_refptr<CMaterial>> precached;
    // Plain pointers: the test that enters a group has to keep it alive itself.
    std::map<std::string, CGroup*> pickingGroups;

private:
    // Fixed at construction. Meshes keep coming from this scene even when a test gives the world
    // another one for the instances.
    RecordingRetainedScene* m_scene;
};

// The number given as name is the id by which the property and replacement calls find the node.
// The new node is held by nobody yet, and the callers pass it straight to setMesh or addChildren.
CAdvModel* model(const char16_t* file, int name, bool visible = true)
{
    auto* m = new CAdvModel();
    m->setFileName(file);
    m->setName(name);
    m->setVisible(visible);
    return m;
}

class AdvancedModelTest : public ::testing::Test {
protected:
    // The two sides of a replacement are looked up in different places. The old material is found
    // by its name among the engine's registered ones, here skin and metal; the new one comes from
    // the precached map, and gold and silver are left unregistered so that the map is the one way
    // to reach them.
    AdvancedModelTest()
    {
        world.setScene(&scene);
        world.setModelData(&data);
        skin = engine->createMaterial();
        skin->setName(u"skin");
        metal = engine->createMaterial();
        metal->setName(u"metal");
        gold = engine->createUnregisteredMaterial();
        data.precached["gold"] = gold;
        silver = engine->createUnregisteredMaterial();
        data.precached["silver"] = silver;
    }

    // A controller whose model tree is root (1) with children (2) and (3).
    qel_refptr<CAdvancedMeshController> threeNodes(bool rootVisible = true)
    {
        qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
        CAdvModel* root = model(u"root.qel3d", 1, rootVisible);
        controller->setMesh(root);
        root->addChildren(model(u"a.qel3d", 2));
        root->addChildren(model(u"b.qel3d", 3));
        return controller;
    }

    // Tests often pass a controller that is a temporary and loses the caller's reference right
    // after this call, so the finished tree must not depend on the caller keeping it.
    qel_refptr<CAdvInstancedMesh> build(CAdvancedMeshController* controller)
    {
        return qel_refptr<CAdvInstancedMesh>(new CAdvInstancedMesh(nullptr, &world, controller));
    }

    // The live instance of the node's first mesh, or null.
    static RecordingInstance* instanceOf(CAdvInstancedModel* node)
    {
        // The cast holds because the scenes used here are recording ones. Hiding a node ends its
        // instance and showing it makes another, so the result has to be fetched again after that.
        return node->getInstanceCount() ? static_cast<RecordingInstance*>(node->getInstance(0)) : nullptr;
    }

    testsupport::RecordingCanvas canvas;
    qel_refptr<C3DEngine> engine{new C3DEngine(&canvas)};
    CWorld world{engine.get(), nullptr};
    RecordingRetainedScene scene;
    FakeModelData data{&scene};
    CMaterial* skin = nullptr;
    CMaterial* metal = nullptr;
    qel_refptr<CMaterial> gold, silver;
};

} // namespace

TEST_F(AdvancedModelTest, VisibilityAtConstructionFollowsTheParents)
{
    // Visible false at the root: three nodes, no instances.
    qel_refptr<CAdvInstancedMesh> hidden = build(threeNodes(false).get());
    EXPECT_EQ(hidden->getModelCount(), 3);
    // Hidden nodes load their files too, parent before children and children in order, so showing
    // them later needs no further load.
    EXPECT_EQ(data.loaded, (std::vector<std::string>{"root.qel3d", "a.qel3d", "b.qel3d"}));
    EXPECT_EQ(scene.liveInstances(), 0);
    ASSERT_EQ(hidden->getRootModel()->getChildCount(), 2);
    // The child itself is described as visible; it is the hidden root that keeps it from being
    // shown.
    EXPECT_FALSE(hidden->getRootModel()->getChild(0)->isShown());

    // Everything visible: one instance per node, each with mode 4, flags -1
    // and no distance limit.
    qel_refptr<CAdvInstancedMesh> shown = build(threeNodes(true).get());
    EXPECT_EQ(scene.liveInstances(), 3);
    // The scene's list still contains removed instances, so they are filtered out before the
    // settings are compared.
    for (RecordingInstance* instance : scene.instances())
        if (!instance->removed) {
            EXPECT_EQ(instance->settings, (TMeshDescription{4, -1, -1.0f}));
        }
}

TEST_F(AdvancedModelTest, OnlyModelsNameFilesAndEveryNodeIsBuiltSafely)
{
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    CAdvModel* root = model(u"root.qel3d", 1);
    controller->setMesh(root);
    root->addChildren(new CAdvBaseMesh()); // not a model: no file, no meshes
    root->addChildren(nullptr);            // skipped
    root->addChildren(model(u"", 4));      // no file name: nothing asked
    qel_refptr<CAdvInstancedMesh> mesh = build(controller.get());
    EXPECT_EQ(data.loaded, std::vector<std::string>{"root.qel3d"});
    // The null child takes no place, while the plain mesh and the model without a file name each
    // become a node with no meshes.
    EXPECT_EQ(mesh->getRootModel()->getChildCount(), 2);
    EXPECT_EQ(mesh->getRootModel()->getChild(0)->getMeshes().size(), 0u);

    // Without a data callback the nodes are built without meshes.
    world.setModelData(nullptr);
    qel_refptr<CAdvInstancedMesh> bare = build(threeNodes().get());
    EXPECT_EQ(bare->getModelCount(), 3);
    EXPECT_EQ(bare->getRootModel()->getMeshes().size(), 0u);
    // The one instance belongs to the root of the first tree, which is still alive; the bare tree
    // adds none.
    EXPECT_EQ(scene.liveInstances(), 1);

    // A controller without Mesh builds nothing.
    qel_refptr<CAdvancedMeshController> empty(new CAdvancedMeshController());
    EXPECT_EQ(build(empty.get())->getRootModel(), nullptr);
}

TEST_F(AdvancedModelTest, DescriptionDepthAndSizeAreBounded)
{
    testsupport::LogCapture log;
    qel_refptr<CAdvancedMeshController> controller(new CAdvancedMeshController());
    CAdvBaseMesh* node = model(u"", 0);
    controller->setMesh(node);
    // Every step adds a node that leads deeper and a leaf beside it, so each level below the root
    // holds 2 nodes. With a limit of 3 levels that would be 1 + 2 x 2 = 5. The chain is longer
    // than the limit, so the rest must be cut.
    for (int i = 0; i < 100; ++i) {
        CAdvBaseMesh* next = model(u"", i + 1);
        node->addChildren(next);
        node->addChildren(model(u"", -1)); // a leaf beside every step
        node = next;
    }
    qel_refptr<CAdvInstancedMesh> deep = build(controller.get());
    EXPECT_EQ(deep->getModelCount(), 1 + 2 * (CAdvInstancedModel::kMaxDepth - 1));
    // The cut is reported once for the tree, not once for each node left out.
    EXPECT_EQ(log.countContaining("nested deeper"), 1);

    // A shared node listed twice at every level: 2^20 places, capped.
    qel_refptr<CAdvancedMeshController> wide(new CAdvancedMeshController());
    CAdvBaseMesh* top = model(u"", 0);
    wide->setMesh(top);
    CAdvBaseMesh* level = top;
    for (int i = 0; i < 20; ++i) {
        CAdvBaseMesh* shared = model(u"", 0);
        // The description may list one node in several places, and each place becomes a node of
        // its own in the built tree. 20 doublings would give 2^21 - 1 nodes from 21 descriptions,
        // so the depth limit alone would not keep the size in bounds.
        level->addChildren(shared);
        level->addChildren(shared);
        level = shared;
    }
    qel_refptr<CAdvInstancedMesh> bounded = build(wide.get());
    EXPECT_EQ(bounded->getModelCount(), CAdvInstancedModel::kMaxNodes);
    EXPECT_EQ(log.countContaining("nodes; the rest are left out"), 1);
}

TEST_F(AdvancedModelTest, HidingReachesTheSubtreeAndAHiddenParentKeepsChildrenHidden)
{
    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    CAdvInstancedModel* root = mesh->getRootModel();
    CAdvInstancedModel* a = root->getChild(0);
    mesh->updateModels();
    EXPECT_EQ(scene.liveInstances(), 3);

    // Id 1 is the root, and property 0 of the boolean call is visibility.
    mesh->setModelPropertyb(1, 0, false);
    EXPECT_EQ(scene.liveInstances(), 3); // applied at the next update
    mesh->updateModels();
    EXPECT_EQ(scene.liveInstances(), 0);
    EXPECT_FALSE(a->isShown());

    // The wish of the child is stored, but a node is shown only if its parents are shown as well.
    mesh->setModelPropertyb(2, 0, true); // a child of a hidden parent
    mesh->updateModels();
    EXPECT_FALSE(a->isShown());
    EXPECT_EQ(scene.liveInstances(), 0);

    mesh->setModelPropertyb(1, 0, true);
    mesh->updateModels();
    EXPECT_TRUE(a->isShown());
    EXPECT_EQ(scene.liveInstances(), 3);
}

TEST_F(AdvancedModelTest, PropertiesPlaceTheNodeAndUnknownOnesChangeNothing)
{
    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    CAdvInstancedModel* a = mesh->getRootModel()->getChild(0);
    mesh->updateModels();

    // For vectors 0 is the position, 1 the rotation and 2 the scale. 3 and -1 name nothing, and
    // neither does 1 in the boolean call, so those values must leave no trace in the getters
    // below.
    mesh->setModelProperty3f(2, 0, CVector3(1, 2, 3));
    mesh->setModelProperty3f(2, 2, CVector3(2, 2, 2));
    mesh->setModelProperty3f(2, 3, CVector3(9, 9, 9));
    mesh->setModelProperty3f(2, -1, CVector3(9, 9, 9));
    mesh->setModelPropertyb(2, 1, false);
    EXPECT_EQ(a->getPosition(), CVector3(1, 2, 3));
    EXPECT_EQ(a->getRotation(), CVector3(0, 0, 0));
    EXPECT_EQ(a->getScale(), CVector3(2, 2, 2));
    EXPECT_TRUE(a->getWantedVisible());
    // The getters give the new values at once. This flag stays false although the placement has
    // not reached the scene yet, so it does not tell whether an update is due.
    EXPECT_FALSE(a->isChanged());

    mesh->updateModels();
    CMatrix expected;
    // The expected matrix takes its translation before its scale, since the order of the two calls
    // can change the result.
    expected.Translation(CVector3(1, 2, 3));
    expected.Scal(CVector3(2, 2, 2));
    RecordingInstance* instance = instanceOf(a);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->matrix.getPosition(), expected.getPosition());
    EXPECT_EQ(instance->matrix.get(0, 0), 2.0f);
    EXPECT_EQ(scene.depth(), 0);
}

TEST_F(AdvancedModelTest, UnknownModelIdsAreIgnoredWithOneLogLine)
{
    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    // Capture starts after the tree is built, so the counts hold the lines of the calls below and
    // nothing from loading.
    testsupport::LogCapture log;
    mesh->setModelPropertyb(42, 0, false);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.contains("42"));
    mesh->setModelProperty3f(42, 0, CVector3(1, 1, 1));
    mesh->setMaterialReplace(42, u"skin", u"gold");
    // Each of the three calls with an unknown id writes its own line; a repeated id is not
    // silenced.
    EXPECT_EQ(log.lines.size(), 3u);
    mesh->updateModels();
    EXPECT_EQ(scene.liveInstances(), 3);
    // The root stays where it was: an unknown id does not fall back to it.
    EXPECT_EQ(mesh->getRootModel()->getPosition(), CVector3(0, 0, 0));
}

TEST_F(AdvancedModelTest, DescriptionReplacementsOverrideOnlyMatchingParts)
{
    // The order fixes the parts of the mesh: part 0 draws with skin and part 1 with metal.
    data.partsByFile["root.qel3d"] = {skin, metal};
    qel_refptr<CAdvancedMeshController> controller = threeNodes();
    auto* replace = new CAdvMaterialReplace();
    replace->setMaterial_Old_InternName(u"skin");
    replace->setMaterial_New_PrecacheName(u"gold");
    controller->getMesh()->addMaterialReplace(replace);
    auto* unknown = new CAdvMaterialReplace();
    unknown->setMaterial_Old_InternName(u"nothing-by-this-name");
    unknown->setMaterial_New_PrecacheName(u"silver");
    controller->getMesh()->addMaterialReplace(unknown);

    qel_refptr<CAdvInstancedMesh> mesh = build(controller.get());
    CAdvInstancedModel* root = mesh->getRootModel();
    ASSERT_EQ(root->getMaterialReplaceCount(), 2);
    // An old name that is not found keeps its entry with a null material, so the count stays 2 and
    // the entry matches no part.
    EXPECT_EQ(root->getMaterialReplace(1)->oldMaterial.get(), nullptr);
    EXPECT_EQ(root->getMaterialReplace(1)->newMaterial.get(), silver.get()); // still taken
    RecordingInstance* instance = instanceOf(root);
    ASSERT_NE(instance, nullptr);
    // One override for two parts: the metal part has no matching replacement and keeps its own
    // material.
    ASSERT_EQ(instance->partMaterials.size(), 1u);
    // Overrides hold the scene's own material objects, so the cast is needed to see which engine
    // material lies behind one.
    auto* used = dynamic_cast<RecordingSceneMaterial*>(instance->partMaterial(instance->mesh->parts[0].get()));
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->engineMaterial, gold.get());
}

TEST_F(AdvancedModelTest, SetMaterialReplaceInAllItsCases)
{
    data.partsByFile["root.qel3d"] = {skin};
    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    CAdvInstancedModel* root = mesh->getRootModel();
    mesh->updateModels();
    RecordingInstance* instance = instanceOf(root);
    ASSERT_NE(instance, nullptr);
    const CRetainedMeshPart* skinPart = instance->mesh->parts[0].get();
    // Gives null when the part has no override, so a comparison with gold or silver also fails if
    // the override is missing.
    auto replacedWith = [&](RecordingInstance* i) -> CMaterial* {
        auto* m = dynamic_cast<RecordingSceneMaterial*>(i->partMaterial(skinPart));
        return m ? m->engineMaterial : nullptr;
    };

    // A material no part uses: stored, no override.
    mesh->setMaterialReplace(1, u"metal", u"gold");
    EXPECT_EQ(root->getMaterialReplaceCount(), 1);
    EXPECT_TRUE(instance->partMaterials.empty());

    // Not found, new name: appended, and the shown instance overridden.
    mesh->setMaterialReplace(1, u"skin", u"gold");
    EXPECT_EQ(root->getMaterialReplaceCount(), 2);
    EXPECT_EQ(replacedWith(instance), gold.get());
    // An entry made by this call leaves newMaterial null, unlike one from the description, so code
    // that reads the entries must not take null here to mean no replacement.
    EXPECT_EQ(root->getMaterialReplace(1)->newMaterial.get(), nullptr); // only the scene material

    // Found, new name: the override changes.
    mesh->setMaterialReplace(1, u"skin", u"silver");
    // The entry is changed in place. A second one for skin would leave the older override behind
    // when the first is removed.
    EXPECT_EQ(root->getMaterialReplaceCount(), 2);
    EXPECT_EQ(replacedWith(instance), silver.get());

    // Found, empty name: replacement and override go; later entries shift.
    mesh->setMaterialReplace(1, u"metal", u"");
    // The metal entry stood at index 0, so skin moves from 1 to 0 and the next call has to find it
    // there.
    EXPECT_EQ(root->getMaterialReplaceCount(), 1);
    mesh->setMaterialReplace(1, u"skin", u"");
    EXPECT_EQ(root->getMaterialReplaceCount(), 0);
    EXPECT_TRUE(instance->partMaterials.empty());
    // Not found, empty name: nothing.
    mesh->setMaterialReplace(1, u"skin", u"");
    EXPECT_EQ(root->getMaterialReplaceCount(), 0);

    // Made while hidden: applied when the node shows.
    mesh->setModelPropertyb(1, 0, false);
    mesh->updateModels();
    // There is no instance to override at this point, so the entry has to be kept on the node and
    // applied to the instance made later.
    mesh->setMaterialReplace(1, u"skin", u"gold");
    mesh->setModelPropertyb(1, 0, true);
    mesh->updateModels();
    RecordingInstance* again = instanceOf(root);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, instance);
    // The part remembered from the first instance is still the key, because the node keeps its
    // mesh while it is hidden.
    EXPECT_EQ(replacedWith(again), gold.get());
}

TEST_F(AdvancedModelTest, MeshControlForwardsAndOutlivesItsMesh)
{
    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    qel_refptr<CAdvMeshControl> control(mesh->createMeshControl());
    control->setModelProperty3f(3, 1, CVector3(0, 90, 0));
    // Id 3 is the second child, and the rotation can be read back without an update.
    EXPECT_EQ(mesh->getRootModel()->getChild(1)->getRotation(), CVector3(0, 90, 0));
    control->setModelPropertyb(3, 0, false);
    mesh->updateModels();
    EXPECT_EQ(scene.liveInstances(), 2);

    // This drops the last reference even though the control still exists, so the control must not
    // keep the tree alive and has to notice that it is gone.
    mesh = nullptr; // every instance goes with the tree
    EXPECT_EQ(scene.liveInstances(), 0);
    control->setModelPropertyb(3, 0, true); // no mesh any more: nothing
    control->setMaterialReplace(3, u"skin", u"gold");
}

namespace {

// A scene object that every ray hits at distance 1.
class AlwaysHit : public C3DObject {
public:
    using C3DObject::C3DObject;
    // Passes on the parent it is given, which is how the record learns the group that was hit. For
    // the ray of the test below the point is (0, 0, -4) and the normal (0, 0, -1).
    void intersectRay(SRayRecord* ray, CGroup* parent) override
    {
        ray->recordHit(1.0f, ray->origin + ray->direction, -ray->direction, this, parent);
    }
};

} // namespace

TEST_F(AdvancedModelTest, ModelInstancePaintsAndPicksThroughItsModel)
{
    qel_refptr<CGroup> picking(new CGroup(nullptr, &world));
    auto* target = new AlwaysHit(nullptr, &world);
    target->setGroup(picking.get());
    // The upper y of 2 differs from the other sides, so the box read back later can be recognised
    // as this one.
    picking->setGroupBox(CBox(-1, -1, -1, 1, 2, 1));
    // Entered before the tree is built, since the group is handed over while the file loads.
    data.pickingGroups["root.qel3d"] = picking.get();

    qel_refptr<CAdvInstancedMesh> mesh = build(threeNodes().get());
    qel_refptr<CAdvancedModelInstance> group(new CAdvancedModelInstance(nullptr, &world, mesh.get()));
    // Marks the box as out of date so that paint has to take it from the model again and clear the
    // flag.
    group->invalidateBounds();
    group->paint();
    EXPECT_EQ(scene.liveInstances(), 3);
    EXPECT_EQ(group->getGroupBox().m_max, CVector3(1, 2, 1));
    EXPECT_EQ(group->getGroupFlags() & CGroup::kGroupBoundsDirty, 0);
    EXPECT_EQ(scene.depth(), 0);

    SRayRecord ray;
    ray.origin = CVector3(0, 0, -5);
    ray.direction = CVector3(0, 0, 1);
    group->intersectRayLocal(&ray);
    EXPECT_EQ(ray.hitObject, target);
    // The hit is credited to the group that was asked, not to the picking group that holds the
    // target, so the caller sees the placed model and not its shared picking geometry.
    EXPECT_EQ(ray.hitGroup, group.get());

    group->setPickable(false);
    SRayRecord missed;
    group->intersectRayLocal(&missed);
    EXPECT_EQ(missed.hitObject, nullptr);

    // Invisible: paint does nothing at all.
    group->setVisible(false);
    // The scene has been used already, so the count of its notes is compared before and after.
    const int before = scene.notes("scene.");
    group->paint();
    EXPECT_EQ(scene.notes("scene."), before);
}

TEST_F(AdvancedModelTest, BigDynamicMeshGetsNewMeshesOnlyWhenInstancesAreMadeAgain)
{
    qel_refptr<CBigDynamicMesh> group(new CBigDynamicMesh(nullptr, &world));
    group->addMesh(scene.makeMesh("first"));
    group->paint();
    EXPECT_EQ(scene.liveInstances(), 1);

    group->addMesh(scene.makeMesh("second"));
    group->paint();
    // The second mesh is in the list, but the group already has its instances and paint does not
    // add to them.
    EXPECT_EQ(scene.liveInstances(), 1);
    EXPECT_EQ(group->getMeshes().size(), 2u);

    group->setVisible(false); // removes the instances
    group->setVisible(true);
    // With the old instances gone, paint finds none and makes one for each mesh in the list, the
    // late one included.
    group->paint();
    EXPECT_EQ(scene.liveInstances(), 2);
    EXPECT_EQ(scene.depth(), 0);
}

TEST_F(AdvancedModelTest, ASceneSwitchMovesTheInstancesAndTheOldSceneMayGo)
{
    // Built in a first scene with a description replacement and one hidden
    // node, moved to a second, the first freed: show, hide and destruction
    // reach only the second (the sanitizers catch a call into the first).
    data.partsByFile["root.qel3d"] = {skin};
    qel_refptr<CAdvancedMeshController> controller = threeNodes();
    auto* replace = new CAdvMaterialReplace();
    replace->setMaterial_Old_InternName(u"skin");
    replace->setMaterial_New_PrecacheName(u"gold");
    controller->getMesh()->addMaterialReplace(replace);
    // Hides the node with id 3 in the description itself, so the tree starts with 2 instances and
    // the wish to hide must survive the switch.
    controller->getMesh()->getChildren(1)->setVisible(false);
    // Held by a pointer so that it can be destroyed in the middle of the test while the tree lives
    // on.
    auto first = std::make_unique<RecordingRetainedScene>();
    world.setScene(first.get());
    qel_refptr<CAdvInstancedMesh> mesh = build(controller.get());
    mesh->updateModels();
    EXPECT_EQ(first->liveInstances(), 2);

    RecordingRetainedScene second;
    // Setting the scene moves the live tree at once, without updateModels: the old scene loses its
    // instances and the new one gets those of the shown nodes.
    world.setScene(&second);
    EXPECT_EQ(first->liveInstances(), 0);
    EXPECT_EQ(second.liveInstances(), 2);
    EXPECT_FALSE(mesh->getRootModel()->getChild(1)->isShown());
    // The replacement's scene material is made again by the second scene.
    RecordingInstance* instance = instanceOf(mesh->getRootModel());
    ASSERT_NE(instance, nullptr);
    // One call for the one replacement: a scene material belongs to the scene that made it and
    // cannot be carried over.
    EXPECT_EQ(second.notes("scene.bindReplacementMaterial"), 1);
    auto* used = dynamic_cast<RecordingSceneMaterial*>(instance->partMaterial(instance->mesh->parts[0].get()));
    ASSERT_NE(used, nullptr);
    EXPECT_EQ(used->engineMaterial, gold.get());
    first.reset();

    mesh->setModelPropertyb(1, 0, false);
    mesh->updateModels();
    EXPECT_EQ(second.liveInstances(), 0);
    mesh->setModelPropertyb(1, 0, true);
    // The node hidden since the description shows here for the first time, which brings the count
    // from 2 to 3.
    mesh->setModelPropertyb(3, 0, true);
    mesh->updateModels();
    EXPECT_EQ(second.liveInstances(), 3);
    // The tree is declared before the second scene and would outlive it at the end of the test, so
    // it is released here while that scene can still take its instances back.
    mesh = nullptr;
    EXPECT_EQ(second.liveInstances(), 0);
    // The world outlives the second scene, so it is given the fixture's scene again before that
    // one goes out of scope.
    world.setScene(&scene);
}

TEST_F(AdvancedModelTest, AModelOutlivingItsWorldLeavesTheWorldAlone)
{
    // Declared outside the block so that the tree is still there when world, scene and engine are
    // gone.
    qel_refptr<CAdvInstancedMesh> mesh;
    {
        qel_refptr<C3DEngine> ownEngine{new C3DEngine(&canvas)};
        CWorld shortLived{ownEngine.get(), nullptr};
        RecordingRetainedScene own;
        shortLived.setScene(&own);
        shortLived.setModelData(&data);
        mesh = new CAdvInstancedMesh(nullptr, &shortLived, threeNodes().get());
        mesh->updateModels();
        EXPECT_EQ(own.liveInstances(), 3);
        // With no scene the tree keeps its nodes and loses its instances; setting the scene again
        // makes all 3 anew.
        shortLived.setScene(nullptr);
        EXPECT_EQ(own.liveInstances(), 0);
        shortLived.setScene(&own);
        EXPECT_EQ(own.liveInstances(), 3);
    }
    // The end of the world has to clear the pointer in the tree, since the calls below would
    // otherwise follow it into a destroyed object.
    EXPECT_EQ(mesh->getWorld(), nullptr);
    mesh->setModelPropertyb(1, 0, false);
    // Update and destruction both have to cope with a null world and no scene to report to.
    mesh->updateModels();
    mesh = nullptr;
}
