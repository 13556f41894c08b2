// Visual models of mirrored entities that show cached model files: the
// instance under the scene root, the visibility rule of view mode and
// first-person view, models without an owner, group messages, and the
// instance going back to the pool when the entity changes its look.
#include <gtest/gtest.h>

#include "description/ModelDescription.h"
#include "manager/MeshManager.h"
#include "scenegraph/AdvancedModel.h"
#include "mirror/LocalEntityModel.h"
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
