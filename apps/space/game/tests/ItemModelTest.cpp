// The item model: what it shows, its box and collision, its precaching and
// the per-entity visibility.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collision/CollisionModuls.h"
#include "collision/CollisionObject.h"
#include "core/RefPtr.h"
#include "description/ModelDescription.h"
#include "model/ItemModel.h"
#include "model/ModelModulEvents.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "support/DescribedMembers.h"
#include "support/DescribedModuls.h"
#include "support/FixedValue.h"
#include "support/ModelWorld.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;
using Calls = std::vector<std::string>;

namespace {

// The constructor adds the model to the class under the name "model" before a test calls enter(),
// so the entity's first entry into the world already goes through it.
struct ItemModelTest : ::testing::Test, gametest::ModelWorld {
    ItemModelTest() { model = add(new ItemModel(cls), u"model"); }
    // Hands out the recorded list itself, not a copy, so a test can clear it and then compare just
    // the calls made after that point.
    Calls& looks(entitytest::TestEntity* e) { return netOf(e)->looks; }
    // Builds a fresh UTF-8 copy on each call and keeps order and repeats, so a file asked for
    // twice appears twice. The net's own list is not cleared by this.
    std::vector<std::string> precached()
    {
        std::vector<std::string> out;
        for (const CQelString& file : net->precached)
            out.push_back(toUtf8(file));
        return out;
    }

    ItemModel* model;
};

TEST_F(ItemModelTest, WithNothingSetItShowsTheDummyModelWithTheClassCollision)
{
    // The box module is what makes a collision system be requested. Without a shape module the
    // model hands on a null system, as the UseBBox test shows.
    add(new BoxCollisionModul(cls), u"box");
    entitytest::TestEntity* e = enter();
    // The three numbers after "mesh" are the mesh description in field order, here its defaults.
    // "groupnode" is the node sent while UseBBox is off.
    EXPECT_EQ(figureCalls(e), (Calls{"model models/dummy.qel3d mesh 3 -1 -1", "groupnode"}));
    // Must stop the test on failure, because the next lines index element 0.
    ASSERT_EQ(net->collisionSystems.size(), 1u);
    EXPECT_EQ(netOf(e)->modelLog.collisions, (std::vector<CCollisionSystem*>{net->collisionSystems[0].get()}));
    // Compares pointers: the system handed to the entity and the one the model reports are the
    // same object, not two equal ones.
    EXPECT_EQ(model->getCollisionSystem(), net->collisionSystems[0].get());
    EXPECT_EQ(looks(e), (Calls{"collision 1"}));
    EXPECT_EQ(precached(), (std::vector<std::string>{"model:models/dummy.qel3d"}));
}

TEST_F(ItemModelTest, TheModelInputWinsOverTheMemberModelAndIsPrecachedEveryTime)
{
    FixedValue<CQelString> input(u"models/crate.qel3d");
    model->setModel(u"models/member.qel3d");
    // The mesh description does not depend on where the file name comes from. The same "0 7 30"
    // shows up with the crate from the input and later with the member model.
    model->setMeshDescription(TMeshDescription{bmStatic, 7, 30.0f});
    model->setModelInput(&input);
    entitytest::TestEntity* e = enter();
    // enter() has already shown the model once, so this explicit update gives the second pair of
    // calls and the second precache request.
    model->updateModel(e);
    EXPECT_EQ(figureCalls(e), (Calls{"model models/crate.qel3d mesh 0 7 30", "groupnode",
                                     "model models/crate.qel3d mesh 0 7 30", "groupnode"}));
    EXPECT_EQ(precached(), (std::vector<std::string>{"model:models/crate.qel3d", "model:models/crate.qel3d"}));

    // The member model alone is not precached on the way.
    model->setModelInput(nullptr);
    // Only the figure calls are cleared. The precache list keeps its two entries, so a count that
    // is still 2 at the end proves that the member model added none.
    figureCalls(e).clear();
    model->updateModel(e);
    EXPECT_EQ(figureCalls(e), (Calls{"model models/member.qel3d mesh 0 7 30", "groupnode"}));
    EXPECT_EQ(precached().size(), 2u);
}

TEST_F(ItemModelTest, MaterialReplacementSendsAMeshControllerWithOneReplacement)
{
    // With replacement on, the figure is sent as a mesh controller in place of the plain "model"
    // call, even though no names are set yet.
    model->setReplaceMaterial(true);
    entitytest::TestEntity* e = enter();
    ASSERT_EQ(figureCalls(e), (Calls{"controller", "groupnode"}));
    EXPECT_TRUE(net->precached.empty());

    FixedValue<CQelString> oldName(u"screen"), newName(u"sign_17"), file(u"models/sign.qel3d");
    model->setReplaceMaterialOld(&oldName);
    model->setReplaceMaterialNew(&newName);
    model->setModelInput(&file);
    model->updateModel(e);
    // Entry 0 was made by enter() before the inputs were set, entry 1 by updateModel() after it.
    // The two rows below follow that order.
    const auto& controllers = netOf(e)->modelLog.controllers;
    ASSERT_EQ(controllers.size(), 2u);
    struct Row {
        const char* file;
        const char* oldName;
        const char* newName;
    };
    // The first row shows that a replacement entry exists even without inputs, with both names
    // empty and the dummy file as mesh.
    const Row rows[] = {{"models/dummy.qel3d", "", ""}, {"models/sign.qel3d", "screen", "sign_17"}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* shown = dynamic_cast<CAdvModel*>(controllers[i]->getMesh());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(toUtf8(shown->getFileName()), rows[i].file);
        ASSERT_EQ(shown->getMaterialReplaceCount(), 1);
        EXPECT_EQ(toUtf8(shown->getMaterialReplace(0)->getMaterial_Old_InternName()), rows[i].oldName);
        EXPECT_EQ(toUtf8(shown->getMaterialReplace(0)->getMaterial_New_PrecacheName()), rows[i].newName);
    }
    // A model input is set by now, and on the plain path it would be precached with every update.
    // The controller path asks for nothing.
    EXPECT_TRUE(net->precached.empty());
}

TEST_F(ItemModelTest, UseBBoxGivesTheBoxWithTheCollisionSystem)
{
    model->setUseBBox(true);
    entitytest::TestEntity* e = enter();
    // Entry 0 is the model call, so the node is entry 1. The unit box is what the model uses when
    // no bounding box is set.
    EXPECT_EQ(figureCalls(e)[1], "boxnode 0 0 0 to 1 1 1");
    // No collision shape module: no system is asked for, none is handed on.
    EXPECT_TRUE(net->collisionDescriptions.empty());
    // The list holds one null entry and is not empty: the entity still gets the collision call,
    // just without a system.
    EXPECT_EQ(netOf(e)->modelLog.collisions, (std::vector<CCollisionSystem*>{nullptr}));
}

TEST_F(ItemModelTest, VisibilitySendsOnlyChangesAndSwapsBack)
{
    model->setUseVisible(true);
    entitytest::TestEntity* e = enter();
    EXPECT_TRUE(model->isVisible(e));
    // Entering the world logs a collision call of its own, which would otherwise stand in front of
    // the expected ones.
    looks(e).clear();
    model->setVisible(e, false);
    model->setVisible(e, false);
    // Two identical requests give one pair of calls. Hiding sends "view 1" with "collision 0", and
    // showing sends the reverse of both.
    EXPECT_EQ(looks(e), (Calls{"view 1", "collision 0"}));
    EXPECT_FALSE(model->isVisible(e));
    model->swapVisible(e);
    model->swapVisible(e);
    // The log was not cleared in between, so the list starts with the pair from the first hiding.
    // The first swap adds the shown pair, the second the hidden pair again.
    EXPECT_EQ(looks(e), (Calls{"view 1", "collision 0", "view 0", "collision 1", "view 1", "collision 0"}));

    // A hidden entity that enters the world again stays hidden.
    looks(e).clear();
    e->setEntityState(esInventory);
    e->setEntityState(esWorld);
    // Entry first switches the collision on, then the remembered hidden state is applied. The
    // order matters, since the last collision call decides the result.
    EXPECT_EQ(looks(e), (Calls{"collision 1", "view 1", "collision 0"}));
}

TEST_F(ItemModelTest, WithoutUseVisibleTheVisibilityOperationsDoNothing)
{
    entitytest::TestEntity* e = enter();
    looks(e).clear();
    model->setVisible(e, false);
    model->swapVisible(e);
    EXPECT_TRUE(looks(e).empty());
    EXPECT_TRUE(model->isVisible(e));
    // Even with UseVisible off, applying the visibility sends the collision state, but no view
    // call.
    model->applyVisibility(e);
    EXPECT_EQ(looks(e), (Calls{"collision 1"}));
    // An entity without a world object gets nothing.
    entitytest::TestEntity* bare = makeEntity(cls);
    // There is nothing to compare here. The two calls pass if they return normally for an entity
    // that was created but not entered.
    model->updateModel(bare);
    model->applyVisibility(bare);
}

TEST_F(ItemModelTest, PrecacheAsksForSkeletonsAfterAllModelFiles)
{
    model->setModel(u"a.qel3d");
    model->addPrecacheSkelet(u"s1.qel3d");
    // Models and skeletons are added alternately to show that they are kept apart: the member
    // model comes first, then the added models in their order, then the skeletons in theirs. The
    // mesh description given here leaves no trace in the request.
    model->addPrecacheModel(u"b.qel3d", TMeshDescription{bmHangIn, -1, -1.0f});
    model->addPrecacheSkelet(u"s2.qel3d");
    model->addPrecacheModel(u"c.qel3d");
    model->precache();
    EXPECT_EQ(precached(), (std::vector<std::string>{"model:a.qel3d", "model:b.qel3d", "model:c.qel3d",
                                                     "skelet:s1.qel3d", "skelet:s2.qel3d"}));
}

TEST_F(ItemModelTest, DescribedPropertiesAndTheirDefaults)
{
    // Compares the whole ordered list, so adding, removing or moving a described property means
    // changing it here as well.
    EXPECT_EQ(gametest::describedKeys(ItemModel::classNumber),
              (std::vector<std::string>{"Model", "BoundingBox", "UseBBox", "ReplaceMaterial", "ReplaceMaterial_Old",
                                        "ReplaceMaterial_New", "MaxDistance", "MeshMode", "updateModel"}));
    EXPECT_EQ(gametest::describedDefault(ItemModel::classNumber, "Model"), "models/dummy.qel3d");
    EXPECT_EQ(gametest::describedDefault(ItemModel::classNumber, "MeshMode"), "0");
    EXPECT_EQ(gametest::describedDefault(ItemModel::classNumber, "MaxDistance"), "-1");
    EXPECT_EQ(toUtf8(model->getCategory()), "Rendering/Model");
}

// Configured from a stored class: the new material alone leaves the old one
// unset.
TEST_F(ItemModelTest, TheTwoReplacementInputsAreConfiguredIndependently)
{
    qel_refptr<EntityModulInstance> stored = entitytest::makeModulInstance(ItemModel::classNumber, u"model");
    ASSERT_NE(stored, nullptr);
    // findProperty() returns a general property, and the value setters used below need the
    // concrete type.
    auto* newName = dynamic_cast<EntityModulNormalProperty*>(stored->findProperty(u"ReplaceMaterial_New"));
    ASSERT_NE(newName, nullptr);
    newName->setIValueType(ivStatic);
    newName->setValue(u"sign_3");
    qel_refptr<CEntityModulLinker> linker(new CEntityModulLinker(cls));
    qel_refptr<EntityModul> built(dynamic_cast<EntityModul*>(
        entitytest::describedStore()->createModul(stored.get(), CQelString(), linker.get(), cls)));
    auto* configured = dynamic_cast<ItemModel*>(built.get());
    ASSERT_NE(configured, nullptr);
    // A property left alone in the stored class produces no input object at all. Its value getter
    // then answers with an empty string, as the last line checks.
    EXPECT_EQ(configured->getReplaceMaterialOld(), nullptr);
    ASSERT_NE(configured->getReplaceMaterialNew(), nullptr);
    // A null entity is enough here because the configured value is static.
    EXPECT_EQ(toUtf8(configured->getReplaceMaterialNewValue(nullptr)), "sign_3");
    EXPECT_EQ(toUtf8(configured->getReplaceMaterialOldValue(nullptr)), "");
}

TEST_F(ItemModelTest, TheUpdateModelEventReachesItemModelsOnly)
{
    gametest::expectRegisteredEvent(3560, "Event_ItemModel_updateModel");
    qel_refptr<Event_ItemModel_updateModelCreator> creator(new Event_ItemModel_updateModelCreator());
    EXPECT_EQ(creator->getParamCount(), 0);
    entitytest::TestEntity* e = enter();
    // Drops the calls made by entering, so that what follows comes from the event alone.
    figureCalls(e).clear();
    qel_refptr<Event> event(creator->createEvent(e));
    qel_refptr<ModelModul> plain(new ModelModul(cls));
    EXPECT_FALSE(event->isDirectCaller(e, plain.get()));
    // The call is made although isDirectCaller() has just refused the module, which shows that
    // directCall() itself leaves a plain ModelModul alone.
    event->directCall(e, nullptr, plain.get());
    EXPECT_TRUE(figureCalls(e).empty());
    ASSERT_TRUE(event->isDirectCaller(e, model));
    event->directCall(e, nullptr, model);
    EXPECT_EQ(figureCalls(e), (Calls{"model models/dummy.qel3d mesh 3 -1 -1", "groupnode"}));
}

} // namespace
