#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/EntityClass.h"
#include "logic/DefaultEventSender.h"
#include "logic/NearAktuatorModul.h"
#include "logic/PickUpModul.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "useitem/UseItemModul.h"

using namespace QelGame;

namespace {

struct DefaultEventSenderTest : ::testing::Test, gametest::GameFixture {
    DefaultEventSenderTest()
    {
        cls = makeClass(u"Relay");
        sender = new DefaultEventSender(cls);
        child = new entitytest::CountingModul(cls);
        // The tree is put together from the inside out and compiled before an entity is made of
        // the class: child into sender, sender into class.
        sender->registerModul(child);
        cls->registerModul(sender);
        cls->compile();
        const std::pair<EventSource*, const char*> outputs[] = {
            {sender->getCreateSource(), "create"},
            {sender->getDestroySource(), "destroy"},
            {sender->getAfterCreateSource(), "aftercreate"},
            {sender->getCreateEntitySource(), "createEntity"},
            {sender->getDestroyEntitySource(), "destroyEntity"},
            {sender->getAfterLoadSource(), "afterLoad"},
            {sender->getBeforeSaveSource(), "beforeSave"},
            {sender->getInitSource(), "init"},
        };
        // The names given here must match the step names of the first test, which compares a
        // step's own name with what the log holds.
        for (const auto& [source, name] : outputs)
            fired.watch(source, child, name);
        relay = makeEntity(cls);
    }
    EntityClass* cls;
    DefaultEventSender* sender;
    entitytest::CountingModul* child;
    gametest::FiringLog fired;
    entitytest::TestEntity* relay;
};

TEST_F(DefaultEventSenderTest, EveryStepReachesTheChildrenAndFiresItsOutput)
{
    struct Step {
        const char* name;
        // Holds a pointer to a member function; the call passes the sender as the object and the
        // entity as the argument.
        std::function<void(DefaultEventSender*, EntityInterface*)> run;
        std::function<int(entitytest::CountingModul*)> childSaw; // null: the child counts nothing
    };
    const Step steps[] = {
        {"create", &DefaultEventSender::create, [](auto* c) { return c->creates; }},
        {"init", &DefaultEventSender::init, nullptr},
        {"aftercreate", &DefaultEventSender::aftercreate, nullptr},
        {"destroy", &DefaultEventSender::destroy, [](auto* c) { return c->destroys; }},
        {"afterLoad", &DefaultEventSender::afterLoad, nullptr},
        {"beforeSave", &DefaultEventSender::beforeSave, nullptr},
        {"createEntity", &DefaultEventSender::createEntity, [](auto* c) { return c->createEntities; }},
        {"destroyEntity", &DefaultEventSender::destroyEntity, [](auto* c) { return c->destroyEntities; }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The log is cleared for every step, so exactly one firing may follow: a step that also
        // set off a neighbouring output would fail.
        fired.firings.clear();
        step.run(sender, relay);
        ASSERT_EQ(fired.names(), (std::vector<std::string>{step.name}));
        EXPECT_EQ(fired.firings[0].entity, relay);
        if (step.childSaw) {
            // The counters are not reset between steps. A 1 therefore also shows that neither
            // making the entity nor an earlier step has touched this counter.
            EXPECT_EQ(step.childSaw(child), 1);
        }
    }
    // The positions of the outputs among the children.
    EXPECT_EQ(sender->getModul(0), sender->getCreateSource());
    // The eight outputs take the first places, create at 0 and init at 7. The child registered
    // later does not push them aside.
    EXPECT_EQ(sender->getModul(7), sender->getInitSource());
    EXPECT_EQ(toUtf8(sender->getClassName()), "EntityModul");
}

TEST_F(DefaultEventSenderTest, AfterCreateOfALoadedEntityStaysSilent)
{
    // The loaded flag is what silences aftercreate; afterLoad still fires, so a restored entity
    // announces itself through that output alone.
    relay->setLoaded(true);
    sender->aftercreate(relay);
    sender->afterLoad(relay);
    EXPECT_EQ(fired.names(), (std::vector<std::string>{"afterLoad"}));
}

// Records what it is handed.
class RecordingUseItem : public UseItemModul {
public:
    explicit RecordingUseItem(EntityClass* owner) : UseItemModul(owner) {}
    bool pickUpEntity(EntityInterface* entity, Entity* found) override
    {
        taken.push_back({entity, found});
        // Refusing the entity does not end the search: the pick-up test still expects the second
        // one to be offered after the first was turned down.
        return false;
    }
    std::vector<std::pair<Entity*, Entity*>> taken;
};

TEST(PickUpModul, HandsTheEntitiesOfItsGroupInRangeToTheUseItemModuleInOrder)
{
    gametest::GameFixture world;
    qel_refptr<GameClassDescription> items(new GameClassDescription(u"Items"));
    qel_refptr<GameClassDescription> other(new GameClassDescription(u"Monster"));
    EntityClass* pickers = world.makeClass(u"Picker");
    auto* pickUp = new PickUpModul(pickers);
    pickers->registerModul(pickUp);
    pickers->setClassDescription(items.get()); // of the group itself: left out all the same
    pickers->compile();
    EntityClass* loot = world.makeClass(u"Loot");
    loot->setClassDescription(new GameClassDescription(u"Coins", items.get()));
    EntityClass* orcs = world.makeClass(u"Orc");
    orcs->setClassDescription(other.get());
    auto place = [&](EntityClass* cls, const CVector3& at) {
        entitytest::TestEntity* e = world.makePlacedEntity(cls, at);
        e->setEntityState(esWorld);
        return e;
    };
    entitytest::TestEntity* picker = place(pickers, CVector3(10, 0, 0));
    // Distances from the picker at (10, 0, 0): this one 2, the orc 1, the far loot 10 and near2 1.
    // The orc is in range but of another group; the far loot is of the group but out of range.
    entitytest::TestEntity* near1 = place(loot, CVector3(10, 2, 0));
    place(orcs, CVector3(10, 1, 0));
    place(loot, CVector3(20, 0, 0));
    entitytest::TestEntity* near2 = place(loot, CVector3(9, 0, 0));

    EXPECT_TRUE(pickUp->needThink());
    pickUp->setRadius(3.0f);
    pickUp->setClassGroup(items.get());
    pickUp->think(picker, 0.1); // no use-item module: nothing asked, nothing taken

    EntityClass* hands = world.makeClass(u"Hands");
    auto* useItem = new RecordingUseItem(hands);
    hands->registerModul(useItem);
    pickUp->setUseItemModul(useItem);
    pickUp->think(picker, 0.1);
    using Taken = std::vector<std::pair<Entity*, Entity*>>;
    // The order is that of placing and not of distance: near1 at 2 comes before near2 at 1. The
    // loot's group Coins counts because its parent is Items.
    EXPECT_EQ(useItem->taken, (Taken{{picker, near1}, {picker, near2}}));

    useItem->taken.clear();
    // The range is open: a distance equal to the radius, here 1, is outside, and near1 at 2 is
    // well beyond it.
    pickUp->setRadius(1.0f); // near2 lies exactly on the sphere
    pickUp->think(picker, 0.1);
    EXPECT_TRUE(useItem->taken.empty());
    EXPECT_EQ(toUtf8(pickUp->getClassName()), "PickUpModul");
}

TEST(NearAktuatorModul, IsAnActivatorKeepingThreeValues)
{
    gametest::GameFixture world;
    EntityClass* cls = world.makeClass(u"Near");
    auto* near = new NearAktuatorModul(cls);
    cls->registerModul(near);
    cls->compile();
    EXPECT_EQ(near->getFirstValue() + near->getSecondValue() + near->getThirdValue(), 0);
    near->setFirstValue(1);
    near->setSecondValue(2);
    near->setThirdValue(3);
    // The second value is read after the third was set, so setters sharing one store would give 3
    // here.
    EXPECT_EQ(near->getSecondValue(), 2);
    EXPECT_EQ(toUtf8(near->getClassName()), "AktuatorModul");
}

} // namespace
