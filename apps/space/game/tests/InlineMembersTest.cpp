/*
 * Checks three small parts of the entity code, each in a world of its own. A module's answer
 * follows the engine settings reached through the server's net system, with no value kept from an
 * earlier ask. A sense receiver gets a real trigger from the sense manager and then repeated begin
 * and end calls, with a recording handler behind it. A text property hands its default to an
 * entity made after the class is compiled.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/BobbingEngineAccess.h"
#include "property/EntityProperty.h"
#include "sense/SenseManager.h"
#include "sense/SenseReceiverClass.h"
#include "settings/EngineData.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(BobbingEngineAccess, AnswersTheEngineSettingAtEveryAsk)
{
    gametest::GameFixture f;
    EntityClass* player = f.makeClass(u"Player");
    auto* bobbing = new BobbingEngineAccess(player);
    player->registerModul(bobbing);
    player->compile();
    TestEntity* entity = f.makeEntity(player);
    EXPECT_FALSE(bobbing->getValue(entity)); // no client

    qel_refptr<RecordingNetSystem> net(new RecordingNetSystem());
    f.server->setNetSystem(net.get());
    EXPECT_FALSE(bobbing->getValue(entity)); // no settings
    qel_refptr<CEngineData> settings(new CEngineData());
    net->engineSettings = settings.get();
    settings->setBobbing(true);
    EXPECT_TRUE(bobbing->getValue(entity));
    EXPECT_TRUE(bobbing->getValue(nullptr)); // the module's own server
    settings->setBobbing(false);
    EXPECT_FALSE(bobbing->getValue(entity));
    // net is declared after the fixture and so is released before it; the server must not be left
    // pointing at it.
    f.server->setNetSystem(nullptr);
}

// Counts what the receiving module is told.
struct CountingHandlers : SenseReceiverHandlers {
    void dispatchSenseBegin(Entity* entity, QelGraph::TriggerConnection* c) override { begins.push_back({entity, c}); }
    void dispatchSenseEnd(Entity* entity, QelGraph::TriggerConnection* c) override { ends.push_back({entity, c}); }
    bool acceptsTriggerClass(Entity*, QelGraph::TriggerClass* triggerClass) override
    {
        // Compares by address, so accepted must be set before the receiver is asked: while it is
        // null, a null class would match.
        return triggerClass == accepted;
    }
    struct Call {
        Entity* entity;
        QelGraph::TriggerConnection* connection;
    };
    std::vector<Call> begins, ends;
    QelGraph::TriggerClass* accepted = nullptr;
};

TEST(SenseReceiverClass, ABeginTwiceKeepsOneEntryAndTellsTheModulTwice)
{
    gametest::GameFixture f;
    EntityClass* cls = f.makeClass(u"Listener");
    cls->compile();
    TestEntity* entity = f.makePlacedEntity(cls, CVector3(3, 0, 4));
    CountingHandlers handlers;
    QelGraph::SenseManager* senses = f.server->getSenseManager();
    handlers.accepted = senses->createTriggerClass(nullptr);
    SenseReceiverClass receiver(&handlers, entity);
    EXPECT_EQ(receiver.getPosition(), CVector3(3, 0, 4));
    EXPECT_EQ(receiver.getRadius(), 0.5f);
    EXPECT_FALSE(receiver.acceptsTriggerClass(nullptr));
    EXPECT_EQ(receiver.modifyStrength(nullptr, 2.5f), 2.5f);
    EXPECT_TRUE(receiver.visibleTest(nullptr, CVector3(), 0));

    // The receiver has to be known to the manager before the trigger is emitted. The trigger then
    // starts at the receiver's own position, and the begin arrives within the emit call.
    senses->addSenseReceiver(&receiver);
    EXPECT_NE(receiver.getSenseData(), nullptr);
    qel_refptr<QelGraph::Trigger> trigger(
        senses->emitTrigger(handlers.accepted, nullptr, nullptr, 100.0f, CVector3(3, 0, 4), -1.0));
    ASSERT_EQ(handlers.begins.size(), 1u);
    // The pointer is copied out because the next begin grows the vector, which may move its
    // elements.
    QelGraph::TriggerConnection* connection = handlers.begins[0].connection;
    EXPECT_EQ(handlers.begins[0].entity, entity);
    EXPECT_EQ(receiver.getSensed().size(), 1u);

    // The same connection again: the handler hears of it a second time, but the sensed list keeps
    // one entry.
    receiver.senseBegin(connection);
    EXPECT_EQ(handlers.begins.size(), 2u);
    EXPECT_EQ(receiver.getSensed().size(), 1u);
    // One end clears the entry despite two begins, so begins are not counted against ends.
    receiver.senseEnd(connection);
    EXPECT_EQ(handlers.ends.size(), 1u);
    EXPECT_TRUE(receiver.getSensed().empty());
    // The receiver is a local object registered by address, so it is taken out before it goes.
    senses->removeSenseReceiver(&receiver);
}

TEST(GameProperty, TheTextDefaultIsGivenBackAndStartsNewEntities)
{
    gametest::GameFixture f;
    EntityClass* cls = f.makeClass(u"BreakAbleEntity");
    auto* model = new GameProperty<CQelString>(cls);
    model->setName(u"modeltype");
    // Set before the entity is made, which is how the entity comes to start with this text.
    model->setDefault(u"models/weapons/PistoleLowColl.qel3d");
    EXPECT_EQ(toUtf8(model->getDefault()), "models/weapons/PistoleLowColl.qel3d");
    cls->registerModul(model);
    cls->compile();
    TestEntity* entity = f.makeEntity(cls);
    EXPECT_EQ(toUtf8(model->getValue(entity)), "models/weapons/PistoleLowColl.qel3d");
    model->setDefault(u"");
    EXPECT_TRUE(model->getDefault().isEmpty());
}

} // namespace
