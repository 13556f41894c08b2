// Visual models of mirrored entities that show cached model files: the
// instance under the scene root, the visibility rule of view mode and
// first-person view, models without an owner, group messages, and the
// instance going back to the pool when the entity changes its look.
#include <gtest/gtest.h>

#include "description/ModelDescription.h"
#include "manager/MeshManager.h"
#include "animation/TraceController.h"
#include "scenegraph/AdvancedModel.h"
#include "scenegraph/Joint.h"
#include "scenegraph/Persistent.h"
#include "scenegraph/Vertices.h"
#include "mirror/LocalEntityModel.h"
#include "model/ItemModel.h"
#include "model/SkeletModelModul.h"
#include "support/ManagerFixture.h"
#include "support/ModelFiles.h"

using namespace QelGame;

namespace {

struct VisualModelTest : ::testing::Test, sessiontest::ManagerFixture {
    VisualModelTest() { content.writeModel("models/crate.qel3d", {u"LID", u"BOX"}); }
    sessiontest::ContentFolder content;
};

class RecordingCallback : public NetEntityCallback {
public:
    void receiveMessage(Entity* sender, const CQelString& text, int index, int value) override
    {
        ++count;
        last = text;
        lastSender = sender;
        lastIndex = index;
        lastValue = value;
    }
    int count = 0;
    CQelString last;
    Entity* lastSender = nullptr;
    int lastIndex = 0, lastValue = 0;
};

} // namespace

TEST_F(VisualModelTest, ACloneShowsAPooledInstanceBelowTheSceneRoot)
{
    LocalEntity* e = entity();
    e->setModel(CQelString(u"models/crate.qel3d$LID"), TMeshDescription{});
    CGroup* node = e->getNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParentGroup(), scene.main);
    EXPECT_EQ(e->getModel(), CQelString(u"models/crate.qel3d$LID"));
    MeshManager* cache = manager->getMeshManager();
    EXPECT_EQ(node->getContentGroup(), cache->getModelGroup(u"models/crate.qel3d$LID"));
    EXPECT_EQ(manager->entityOfNode(node), e);
    MeshManager::Model* model = cache->findCachedModel(u"models/crate.qel3d");
    EXPECT_EQ(model->getUsedCount(), 1);

    // Another look gives the instance back.
    e->setNone();
    EXPECT_EQ(model->getUsedCount(), 0);
    EXPECT_EQ(node->getParentGroup(), nullptr);
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(manager->entityOfNode(node), nullptr);
}

TEST_F(VisualModelTest, ViewModeAndFirstPersonViewDecideTheVisibility)
{
    struct Case {
        int mode;
        bool thirdPerson;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {0, true, false, true},  {1, true, true, false}, {2, true, true, true},
        {2, true, false, false}, {0, false, true, false}, {2, false, true, false},
    };
    for (const Case& c : cases) {
        LocalEntity* e = entity();
        e->setModel(CQelString(u"models/crate.qel3d$BOX"), TMeshDescription{});
        CGroup* node = e->getNode();
        node->setVisible(c.before);
        e->setThirdPerson(c.thirdPerson);
        e->setViewMode(c.mode);
        EXPECT_EQ(node->isVisible(), c.after) << c.mode << " " << c.thirdPerson << " " << c.before;
        e->Destroy();
    }
}

TEST_F(VisualModelTest, WithoutOwnerTheInstanceIsVisibleAndNotPickable)
{
    LocalEntityModel_Clone clone;
    clone.init(nullptr, TMeshDescription{}, manager.get(), u"models/crate.qel3d$LID");
    CGroup* node = clone.getGroup();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->isVisible());
    EXPECT_FALSE(node->isPickable());
    EXPECT_EQ(clone.getEntityMeshMode(), 2);
    // Without an owner the message callback stays, and drops what it gets.
    ASSERT_NE(node->getMessageCallback(), nullptr);
    node->sendMessage(u"open", 1, 2);
    clone.release();
}

TEST_F(VisualModelTest, AnEntitysCloneKeepsNoMessageCallback)
{
    LocalEntity* e = entity();
    e->setModel(CQelString(u"models/crate.qel3d$LID"), TMeshDescription{});
    EXPECT_EQ(e->getNode()->getMessageCallback(), nullptr);

    // The callback itself passes a message to the entity's callback.
    qel_refptr<RecordingCallback> recorder(new RecordingCallback);
    e->setMessageCallback(recorder.get());
    qel_refptr<CLocalMessageCallback> callback(new CLocalMessageCallback(e));
    callback->receiveGroupMessage(e->getNode(), u"open", 3, 4);
    EXPECT_EQ(recorder->count, 1);
    EXPECT_EQ(recorder->last, CQelString(u"open"));
    EXPECT_EQ(recorder->lastIndex, 3);
    EXPECT_EQ(recorder->lastValue, 4);
    callback->ownerGone();
    callback->receiveGroupMessage(e->getNode(), u"open", 3, 4);
    EXPECT_EQ(recorder->count, 1);
    e->setMessageCallback(nullptr);
}

TEST_F(VisualModelTest, ADescribedModelAnswersItsMeshControl)
{
    qel_refptr<CAdvancedMeshController> description(new CAdvancedMeshController);
    qel_refptr<CAdvModel> part(new CAdvModel);
    part->setFileName(u"models/crate.qel3d");
    description->setMesh(part.get());

    LocalEntity* e = entity();
    CAdvMeshControl* control = e->setModel(description.get());
    EXPECT_NE(control, nullptr);
    EXPECT_EQ(e->getModel(), CQelString());
    CGroup* node = e->getNode();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getParentGroup(), scene.main);
    EXPECT_EQ(node->getMessageCallback(), nullptr);
    // The model file came through the mesh manager.
    EXPECT_NE(manager->getMeshManager()->findCachedModel(u"models/crate.qel3d"), nullptr);
    auto* advanced = dynamic_cast<CAdvancedModelInstance*>(node);
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->getMesh()->getRootModel()->getPickingGroup(),
              manager->getMeshManager()->getModelGroup(u"models/crate.qel3d"));
    control->setModelPropertyb(0, 0, false); // the handle works while shown

    e->setNone();
    EXPECT_EQ(scene.main->getChildCount(), 0);
    EXPECT_EQ(e->setModel(static_cast<CAdvancedMeshController*>(nullptr)), nullptr);
}

TEST_F(VisualModelTest, ASkeletonWearsSkinsAndKeepsItsMessageCallback)
{
    content.writeModel("models/body.qel3d", {u"arm"}, true);
    manager->getMeshManager()->precacheSkelet(u"models/body.qel3d");
    qel_refptr<CTraceController> skin(new CTraceController);
    skin->setVariableCount(2);
    LocalEntity* e = entity();
    e->setSkelet(u"models/body.qel3d", TMeshDescription{}, skin.get(), CVector3(0, 1, 0), CVector3(0, 90, 0),
                 CVector3(2, 2, 2));
    EXPECT_EQ(e->getEntityMeshMode(), 4);
    EXPECT_EQ(e->getSkelet(), CQelString(u"models/body.qel3d"));
    auto* instance = dynamic_cast<CJointInstance*>(e->getNode());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getParentGroup(), scene.main);
    EXPECT_NE(instance->getSkeleton(), nullptr);
    EXPECT_EQ(instance->getOffsetTranslation(), CVector3(0, 1, 0));
    EXPECT_EQ(instance->getOffsetScale(), CVector3(2, 2, 2));
    EXPECT_NE(dynamic_cast<CLocalMessageCallback*>(instance->getMessageCallback()), nullptr);

    // Skins by index: a model without a mesh group changes nothing; indexes
    // outside 0 .. kMaxSkins - 1 are ignored.
    for (int index : {1, -1, LocalEntityModel_Skelet::kMaxSkins})
        e->setModel(index, u"models/crate.qel3d");
    EXPECT_EQ(instance->getHangInSlotCount(), 0);
    EXPECT_EQ(e->getModel(1), CQelString());
    EXPECT_EQ(e->getModel(-1), CQelString());
    e->resetModel(1);
    e->resetModel(-3);

    // Animation data changes of less than 0.001 are not stored.
    const int changes = instance->getVariableChangeCounter();
    e->animation_setData(1, 0.0005f);
    EXPECT_EQ(e->animation_getData(1), 0.0f);
    EXPECT_EQ(instance->getVariableChangeCounter(), changes);
    e->animation_setData(1, 0.001f);
    EXPECT_FLOAT_EQ(e->animation_getData(1), 0.001f);
    EXPECT_EQ(instance->getVariableChangeCounter(), changes + 1);
    e->animation_setData(-1, 5.0f);
    e->animation_setData(2, 5.0f);
    EXPECT_EQ(e->animation_getData(-1), 0.0f);
    EXPECT_EQ(e->animation_getData(2), 0.0f);

    e->setAnimationSpeed(3, 0.5f);
    EXPECT_EQ(e->getAnimationSpeed(0), 0.5f);
    e->setNone();
    EXPECT_EQ(scene.main->getChildCount(), 0);
}

TEST_F(VisualModelTest, OwnerlessModelsTakeTheirKindsCollisionGroupAndShow)
{
    content.writeModel("models/body.qel3d", {u"arm"}, true);
    LocalEntityModel_Skelet skelet;
    skelet.init(nullptr, manager.get(), u"models/body.qel3d", TMeshDescription{}, nullptr, CVector3(0, 0, 0),
                CVector3(0, 0, 0), CVector3(1, 1, 1));
    ASSERT_NE(skelet.getGroup(), nullptr);
    EXPECT_TRUE(skelet.getGroup()->isVisible());
    EXPECT_FALSE(skelet.getGroup()->isPickable());
    EXPECT_TRUE(skelet.getHangIn(u"hand").isEmpty());
    // No hang-in bears the name: nothing to control.
    qel_refptr<CAdvModel> part(new CAdvModel);
    part->setFileName(u"models/crate.qel3d");
    EXPECT_EQ(skelet.setHangIn(u"hand", part.get()), nullptr);
    skelet.release();
    EXPECT_EQ(scene.main->getChildCount(), 0);
}

TEST_F(VisualModelTest, ASkinOfARealMeshKeepsItsVerticesAndHangsInTheSkeleton)
{
    content.writeModel("models/body.qel3d", {u"arm"}, true);
    content.writeSkin("models/skin.qel3d");
    manager->getMeshManager()->precacheSkelet(u"models/body.qel3d");
    LocalEntity* e = entity();
    e->setSkelet(u"models/body.qel3d", TMeshDescription{}, nullptr, CVector3(0, 0, 0), CVector3(0, 0, 0),
                 CVector3(1, 1, 1));
    auto* instance = dynamic_cast<CJointInstance*>(e->getNode());
    ASSERT_NE(instance, nullptr);

    // The mesh read back from the chunk file has every vertex, corner and
    // influence it was written with.
    CGroup* mesh = manager->getMeshManager()->getModelMesh(u"models/skin.qel3d");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getName(), CQelString(u"skin"));
    CVertices* list = mesh->getVertexList();
    ASSERT_EQ(list->getVertexCount(), 4);
    EXPECT_EQ(list->getPairsPerVertex(), 1);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list->vertex(i).position, CVector3(float(i), 1.0f, 0.0f)) << i;
        EXPECT_EQ(list->pairs()[i].weight, 1.0f) << i;
        EXPECT_EQ(list->pairs()[i].bone, 0) << i;
    }
    ASSERT_EQ(mesh->getChildCount(), 2);
    for (int f = 0; f < 2; ++f) {
        auto* face = dynamic_cast<C3DPersistent*>(mesh->getChild(f));
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->getCornerCount(), 3);
        EXPECT_EQ(face->getCornerIndex(0), uint32_t(f));
        EXPECT_EQ(face->getCornerPosition(2), CVector3(float(f + 2), 1.0f, 0.0f));
    }

    // Worn as skin 0, then replaced and taken off.
    e->setModel(0, u"models/skin.qel3d");
    EXPECT_EQ(instance->getHangInSlotCount(), 1);
    EXPECT_EQ(instance->getHangInSlot(0), mesh);
    EXPECT_EQ(e->getModel(0), CQelString(u"models/skin.qel3d"));
    e->setModel(0, u"models/skin.qel3d"); // the same again changes nothing
    EXPECT_EQ(instance->getHangInSlotCount(), 1);
    e->resetModel(0);
    EXPECT_EQ(instance->getHangInSlot(0), nullptr);
    EXPECT_EQ(e->getModel(0), CQelString());
    e->setNone();
}

// A creature's skins take the mesh description its model module sends with
// the skeleton (the monsters' level by default): the joint instance hands it
// to every scene instance of its skins, so what leaves monsters out (the
// sun's maps at "SM_WORLD") knows them.
TEST_F(VisualModelTest, ASkeletonsSkinsTakeTheMeshDescriptionOfItsModel)
{
    content.writeModel("models/body.qel3d", {u"arm"}, true);
    content.writeSkin("models/skin.qel3d");
    manager->getMeshManager()->precacheSkelet(u"models/body.qel3d");
    qel_refptr<SkeletModelModul> module(new SkeletModelModul(nullptr));
    module->setSkin(u"models/skin.qel3d");
    const TMeshDescription sent = module->getMeshDescription();
    ASSERT_EQ(sent.m_meshmode, kMonsterMeshMode);
    for (const TMeshDescription& mesh : {sent, TMeshDescription{bmStatic, 3, 40.0f}}) {
        LocalEntity* e = entity();
        e->setSkelet(u"models/body.qel3d", mesh, nullptr, CVector3(0, 0, 0), CVector3(0, 0, 0), CVector3(1, 1, 1));
        e->setModel(0, u"models/skin.qel3d");
        auto* instance = dynamic_cast<CJointInstance*>(e->getNode());
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->getInstanceSettings(), mesh);
        e->setNone();
    }
}

// A clone's scene instances take the mesh description its model module sends
// (an item's level by default), also when the pooled group drew another
// entity with another description before: the lights and the sun's maps go
// by that level.
TEST_F(VisualModelTest, AClonesSceneInstancesTakeTheMeshDescriptionOfItsModel)
{
    const CQelString name(u"models/crate.qel3d$LID");
    MeshManager* cache = manager->getMeshManager();
    CGroup* lid = cache->getModelGroup(name);
    ASSERT_NE(lid, nullptr);
    scene.child<scenetest::TestGeometry>(lid, "lid");
    lid->updateSceneInstances();

    qel_refptr<ItemModel> module(new ItemModel(nullptr));
    const TMeshDescription sent = module->getMeshDescription();
    ASSERT_EQ(sent.m_meshmode, bmSmallObject);
    // The instance drawn for the entity's node (null before a paint).
    auto drawnFor = [&](CGroup* node) -> testsupport::RecordingInstance* {
        return node && node->getInstanceCount() > 0
                   ? static_cast<testsupport::RecordingInstance*>(node->getInstance(0))
                   : nullptr;
    };
    // Every group of the pool draws the item once, then goes back.
    std::vector<LocalEntity*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(entity());
        items.back()->setModel(name, sent);
    }
    scene.main->paint();
    for (LocalEntity* e : items) {
        testsupport::RecordingInstance* drawn = drawnFor(e->getNode());
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->mesh->items, std::vector<std::string>{"lid"});
        EXPECT_EQ(drawn->settings, sent);
        e->setNone();
    }
    // A reused group draws the next entity at that entity's level, the
    // world's here.
    const TMeshDescription world;
    LocalEntity* e = entity();
    e->setModel(name, world);
    scene.main->paint();
    testsupport::RecordingInstance* drawn = drawnFor(e->getNode());
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->settings, world);
    e->setNone();
}
