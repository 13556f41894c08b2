#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "ai/BaseMainAI.h"
#include "ai/ChangeActions.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "io/XmlDocument.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/StateWorld.h"

using namespace QelGame;

namespace {

// Writes its hooks into the world's firing log, so they line up with the
// state's EnterEvent and ExitEvent.
class RecordingInstance : public BaseMainAIInstance {
public:
    explicit RecordingInstance(gametest::FiringLog* log) : log(log) {}
    void onEnter() override { record("onEnter"); }
    void onExit() override { record("onExit"); }
    void onThink(double) override { record("onThink"); }
    void onNotify(int id) override { record("onNotify " + std::to_string(id)); }
    void onAfterLoad() override { record("onAfterLoad"); }
    void onBeforeSave() override { record("onBeforeSave"); }
    void onCreate() override { record("onCreate"); }
    void onAfterCreate() override { record("onAfterCreate"); }
    void onDestroy() override { record("onDestroy"); }

private:
    void record(const std::string& what) { log->firings.push_back({what, nullptr, nullptr, false}); }
    gametest::FiringLog* log;
};

// A main AI as the start state of the monsters' root machine, with one
// change action whose condition counts its reads (the change-action pass).
struct MainAIWorld : gametest::StateWorld {
    MainAIWorld()
    {
        ai = addState<BaseMainAI>(root, "ai");
        root->setStartState(ai);
        auto* action = new ConditionsChangeAction();
        auto* condition = new ActionFloatCondition();
        condition->setActive(true);
        condition->setInput(&passes);
        action->addCondition(condition);
        ai->addChangeAction(action);
    }
    BaseMainAI* ai = nullptr;
    gametest::ValueByEntity<float> passes{0.0f};
};

TEST(BaseMainAI, EveryHookReachesTheEntitysOneInstance)
{
    MainAIWorld world;
    EntityInstance* monster = world.spawnMonster();
    BaseMainAIInstance* made = world.ai->getInstance(monster);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(world.ai->getInstance(monster), made);
    EXPECT_EQ(made->getModul(), world.ai);
    EXPECT_EQ(made->getEntity(), monster);
    EXPECT_EQ(made->getRootStateMachine(), world.root);

    qel_refptr<RecordingInstance> recording(new RecordingInstance(&world.log));
    world.ai->setInstance(monster, recording.get());
    EXPECT_EQ(world.ai->getInstance(monster), recording.get());
    world.log.firings.clear();
    world.ai->sendExitEvent(monster);
    world.ai->sendEnterEvent(monster);
    world.ai->think(monster, 0.1);
    world.ai->notify(monster, 7);
    world.ai->beforeSave(monster);
    world.ai->afterLoad(monster);
    world.ai->aftercreate(monster);
    world.ai->destroy(monster);
    EXPECT_EQ(world.log.names(),
              (std::vector<std::string>{"onExit", "ai exit", "ai enter", "onEnter", "onThink", "onNotify 7",
                                        "onBeforeSave", "onAfterLoad", "onAfterCreate", "onDestroy"}));

    // Without an instance the next hook makes one, and keeps it.
    world.ai->setInstance(monster, nullptr);
    world.ai->think(monster, 0.1);
    BaseMainAIInstance* again = world.ai->getInstance(monster);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, recording.get());
    EXPECT_EQ(world.ai->getInstance(monster), again);
}

TEST(BaseMainAI, SettingTheStoredInstanceAgainKeepsItsCount)
{
    MainAIWorld world;
    EntityInstance* monster = world.spawnMonster();
    qel_refptr<RecordingInstance> recording(new RecordingInstance(&world.log));
    world.ai->setInstance(monster, recording.get());
    const int count = recording->getRefCount();
    world.ai->setInstance(monster, recording.get());
    EXPECT_EQ(recording->getRefCount(), count);
    world.ai->setInstance(monster, nullptr);
    EXPECT_EQ(recording->getRefCount(), count - 1);
}

// Out of the world the change actions are still tested, but the behaviour
// does not think.
TEST(BaseMainAI, ThinkOutsideTheWorldRunsOnlyTheChangeActions)
{
    MainAIWorld world;
    EntityInstance* monster = world.spawnMonster();
    qel_refptr<RecordingInstance> recording(new RecordingInstance(&world.log));
    world.ai->setInstance(monster, recording.get());
    world.log.firings.clear();
    const int before = world.passes.asks;
    world.ai->think(monster, 0.1);
    EXPECT_EQ(world.passes.asks, before + 1);
    EXPECT_EQ(world.log.names(), std::vector<std::string>{"onThink"});

    monster->setEntityState(esInventory);
    world.log.firings.clear();
    world.ai->think(monster, 0.1);
    EXPECT_EQ(world.passes.asks, before + 2);
    EXPECT_TRUE(world.log.names().empty());
}

// The instance is saved with the entity by its type code and read back as
// an object of its own; a stored object of another class is dropped and
// logged, and the item stays empty.
TEST(BaseMainAI, TheInstanceIsSavedAndOnlyItsOwnClassIsReadBack)
{
    MainAIWorld world;
    EntityInstance* monster = world.spawnMonster();
    BaseMainAIInstance* saved = world.ai->getInstance(monster);
    ASSERT_NE(saved, nullptr);
    {
        CXMLDocument doc;
        EntityInstance* back = world.saveAndLoad(monster, doc);
        ASSERT_NE(back, nullptr);
        BaseMainAIInstance* read = world.ai->getInstance(back);
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read, saved);
        EXPECT_EQ(typeid(*read), typeid(BaseMainAIInstance));
    }

    CXMLDocument doc;
    entitytest::saveEntityNode(monster, doc);
    std::string text = doc.saveToText();
    // The stored type codes (base64 of the 16 bytes): the instance's, and
    // that of a record class unrelated to it.
    const std::string ownCode = "VtEAAAAAAAAAAAAAAAAAAA";
    const std::string otherCode = "p60IAAAAAAAAAAAAAAAAAA";
    static_assert(BaseMainAIInstance::classNumber == 53590 && ActionCondition::classNumber == 568743);
    const size_t at = text.find(ownCode);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, ownCode.size(), otherCode);
    CXMLDocument changed;
    ASSERT_EQ(changed.loadFromText(text), 0);
    testsupport::LogCapture log;
    EntityInstance* back = world.loadMonster(changed.getRoot()->getChild(0));
    EXPECT_EQ(log.countContaining("unrelated class"), 1);
    // The item stayed empty; the first hook makes a plain instance.
    BaseMainAIInstance* made = world.ai->getInstance(back);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(BaseMainAIInstance));
}

} // namespace
