/*
 * Exercises a boolean property that keeps one value per entity, through its own methods, its value
 * source interface, its events and its published description. The fixture builds a class around
 * the property, compiles it and hooks both change sources to one log, so a test changes values and
 * then compares the firings in order. The last two tests need no fixture: they check the described
 * members, the event ids and names, and the creators' parameters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "modul/Value.h"
#include "property/BoolInstanceProperty.h"
#include "property/PropertyEvents.h"
#include "support/DescribedMembers.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct BoolPropertyTest : ::testing::Test, gametest::GameFixture {
    // A compiled class holding the property; the default applies first.
    BoolInstanceProperty* makeProperty(bool defaultValue)
    {
        // The default also picks the class name, so a test asking for one property of each default
        // gets two differently named classes.
        EntityClass* cls = makeClass(defaultValue ? u"Lamps" : u"Doors");
        auto* prop = new BoolInstanceProperty(cls);
        prop->setName(u"Switch");
        prop->setDefaultValue(defaultValue);
        cls->registerModul(prop);
        cls->compile();
        // The labels given here are what log.names() returns, so the tests compare against "true"
        // and "false" rather than against source objects.
        log.watch(prop->getTrueSource(), prop, "true");
        log.watch(prop->getFalseSource(), prop, "false");
        return prop;
    }
    // Shared by all properties made in one test; a firing also keeps the entity it happened on.
    gametest::FiringLog log;
};

TEST_F(BoolPropertyTest, ValuesStartAtTheDefaultAndOnlyChangesFire)
{
    BoolInstanceProperty* lamp = makeProperty(true);
    EXPECT_EQ(toUtf8(lamp->getValueItem()->getName()), "Switchboolvalue");
    entitytest::TestEntity* a = makeEntity(lamp->getEntityClass());
    entitytest::TestEntity* b = makeEntity(lamp->getEntityClass());
    EXPECT_TRUE(lamp->getValue(a));
    // Writing the value already held is no change and must leave the log empty.
    lamp->setValue(a, true);
    EXPECT_TRUE(log.firings.empty());

    lamp->setFalse(a);
    EXPECT_FALSE(lamp->getValue(a));
    EXPECT_TRUE(lamp->getValue(b)); // per entity
    ASSERT_EQ(log.names(), std::vector<std::string>{"false"});
    EXPECT_EQ(log.firings[0].entity, a);
    // The value is false here, so the first swap fires "true" and the second "false", both after
    // the "false" already logged.
    lamp->swap(a);
    lamp->swap(a);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"false", "true", "false"}));

    // Through the value source interface, as other modules read it.
    IValue<bool>* asSource = lamp;
    EXPECT_FALSE(asSource->getValue(a));

    BoolInstanceProperty* door = makeProperty(false);
    EXPECT_FALSE(door->getValue(makeEntity(door->getEntityClass())));
}

TEST_F(BoolPropertyTest, AnEntityWithoutTheItemReadsTheDefaultAndTakesNoWrite)
{
    EntityClass* cls = makeClass(u"Loose");
    // The property knows the class but is not registered with it, so the entity carries no item
    // for it. Reads fall back to the default, true from construction, and setFalse changes
    // nothing.
    qel_refptr<BoolInstanceProperty> prop(new BoolInstanceProperty(cls));
    entitytest::TestEntity* e = makeEntity(cls);
    EXPECT_TRUE(prop->getValue(e));
    prop->setFalse(e);
    EXPECT_TRUE(prop->getValue(e));
    EXPECT_TRUE(prop->getValue(nullptr));
}

TEST_F(BoolPropertyTest, ItsEventsCallItsMethods)
{
    BoolInstanceProperty* lamp = makeProperty(true);
    entitytest::TestEntity* e = makeEntity(lamp->getEntityClass());
    // The field after is the value expected once the event has run. From true, 9601 gives false,
    // 9600 true, 9602 swaps to false, and 9603 sets true because its argument is left at its
    // starting value.
    struct Row {
        int id;
        bool after;
    };
    // Applied in turn to one entity.
    const Row rows[] = {{9601, false}, {9600, true}, {9602, false}, {9603, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        qel_refptr<Event> event(EventRegistry::getInstance()->createEventById(row.id));
        ASSERT_NE(event, nullptr);
        EXPECT_TRUE(event->isDirectCaller(e, lamp));
        event->directCall(e, e, lamp);
        EXPECT_EQ(lamp->getValue(e), row.after);
    }
    // setValue with false as its argument; another module or none is no
    // target.
    qel_refptr<Event_BoolInstanceProperty_setValue> setFalse(new Event_BoolInstanceProperty_setValue());
    setFalse->v = false;
    // It belongs to the same entity class and also holds a bool, so only its type tells it from
    // the property. The lamp must stay true until it is the target itself.
    qel_refptr<FixedModul<bool>> other(new FixedModul<bool>(lamp->getEntityClass()));
    EXPECT_FALSE(setFalse->isDirectCaller(e, other.get()));
    setFalse->directCall(e, e, other.get());
    setFalse->directCall(e, e, nullptr);
    EXPECT_TRUE(lamp->getValue(e));
    setFalse->directCall(e, e, lamp);
    EXPECT_FALSE(lamp->getValue(e));
}

TEST(BoolPropertyDescription, PublishesItsValueDefaultAndMethods)
{
    // Compared as a vector, so the order of the published members counts as well as their names.
    EXPECT_EQ(gametest::describedKeys(BoolInstanceProperty::classNumber),
              (std::vector<std::string>{"PropertyName", "Result", "Default", "setTrue", "setFalse", "swap", "setValue"}));
    // The described default is the text "0", while a constructed object holds true; the two are
    // separate values and both are pinned.
    EXPECT_EQ(gametest::describedDefault(BoolInstanceProperty::classNumber, "Default"), "0");
    // A module made by code starts true all the same.
    qel_refptr<BoolInstanceProperty> made(new BoolInstanceProperty(nullptr));
    EXPECT_TRUE(made->getDefaultValue());
    EXPECT_EQ(toUtf8(made->getPropertyName()), "NONAME");
}

TEST(BoolPropertyEvents, AreRegisteredWithTheirIdsNamesAndParameters)
{
    struct Row {
        int id;
        const char* name;
    };
    const Row rows[] = {{9600, "Event_BoolInstanceProperty_setTrue"},
                        {9601, "Event_BoolInstanceProperty_setFalse"},
                        {9602, "Event_BoolInstanceProperty_swap"},
                        {9603, "Event_BoolInstanceProperty_setValue"}};
    for (const Row& row : rows)
        gametest::expectRegisteredEvent(row.id, row.name);
    uint8_t bytes[16];
    // The id leads the code, low byte first: 9600 is 0x2580, which gives 0x80, 0x25.
    eventClassCode(9600).toBytes(bytes);
    const uint8_t expected[16] = {0x80, 0x25, 0, 0, 0, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 16), std::vector<uint8_t>(expected, expected + 16));

    qel_refptr<Event_BoolInstanceProperty_setValueCreator> creator(new Event_BoolInstanceProperty_setValueCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "v");
    EXPECT_EQ(creator->getParamType(0), 3);
    // An index outside the list, past the end or negative, yields an empty name or type 0 instead
    // of failing.
    EXPECT_EQ(toUtf8(creator->getParamName(1)), "");
    EXPECT_EQ(creator->getParamType(1), 0);
    EXPECT_EQ(creator->getParamType(-1), 0);
    // A null argument still yields an event, and its v starts true, as the 9603 row above also
    // shows.
    std::unique_ptr<Event> unbound(creator->createEvent(nullptr));
    EXPECT_TRUE(static_cast<Event_BoolInstanceProperty_setValue*>(unbound.get())->v);
    qel_refptr<Event_BoolInstanceProperty_swapCreator> none(new Event_BoolInstanceProperty_swapCreator());
    EXPECT_EQ(none->getParamCount(), 0);
}

} // namespace
