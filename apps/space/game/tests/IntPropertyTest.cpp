/*
 * Checks integer properties whose maximum is exclusive, both stored on an entity itself and
 * reached on another entity by property id. The first fixture makes a fresh class, property and
 * entity for each range and drives the methods directly and through events. The second puts a tool
 * into a carrier's inventory, so that a read or write on the tool travels through the inventory
 * source to the carrier's property. The last test asks the global registries for the described
 * members, their defaults and the event creators.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "property/IntInstanceProperty.h"
#include "property/IntPropertyEvents.h"
#include "property/PublicProperties.h"
#include "support/DescribedMembers.h"
#include "support/GameFixture.h"
#include "support/PropertyWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

struct IntPropertyTest : ::testing::Test {
    // Every call makes a new class and points e at a new entity. A property from an earlier call
    // must therefore be finished with before the next one is made.
    IntInstanceProperty* make(int minValue, int maxValue, int defaultValue = 0)
    {
        auto* p = w.add<IntInstanceProperty>(w.f.makeClass(u"Counter"), u"Count");
        p->setMinValue(minValue);
        p->setMaxValue(maxValue);
        p->setDefaultValue(defaultValue);
        e = w.place(p->getEntityClass(), false);
        return p;
    }
    gametest::GamePropertyWorld w;
    TestEntity* e = nullptr;
};

TEST_F(IntPropertyTest, StepsWrapAndClampInTheRange)
{
    // The maximum itself is outside the range, so 0 to 2 holds just 0 and 1. Four steps from 0
    // give 1, 0, 1, 0, and a step down from 0 lands on 1.
    IntInstanceProperty* p = make(0, 2);
    EXPECT_EQ(toUtf8(p->getItem()->getName()), "Countintvalue");
    std::vector<int> seen;
    for (int i = 0; i < 4; ++i) {
        p->increment(e);
        seen.push_back(p->getValue(e));
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 0, 1, 0}));
    p->decrement(e);
    EXPECT_EQ(p->getValue(e), 1);

    IntInstanceProperty* q = make(0, 4);
    q->setMax(e);
    // The top is the maximum less one: 4 - 1 = 3.
    EXPECT_EQ(q->getValue(e), 3);
    q->increment(e);
    EXPECT_EQ(q->getValue(e), 0);
    q->setMin(e);
    q->decrement(e);
    EXPECT_EQ(q->getValue(e), 3);

    struct Case {
        int minValue, maxValue, value, stored;
    };
    // The upper bound wins when the range is empty: with 3 and 3 the top is 2, so 100 and -100
    // both end at 2, below the minimum. With INT_MIN as maximum, taking one off would overflow, so
    // the top stays INT_MIN.
    const Case cases[] = {
        {0, 4, 5, 3},
        {0, 4, -2, 0},
        {3, 3, 100, 2},
        {3, 3, -100, 2},
        {INT_MIN, INT_MAX, INT_MAX, INT_MAX - 1},
        {INT_MIN, INT_MIN, 0, INT_MIN}, // the top of an empty range at the limit
    };
    for (const Case& c : cases) {
        IntInstanceProperty* r = make(c.minValue, c.maxValue);
        r->setValue(e, c.value);
        EXPECT_EQ(r->getValue(e), c.stored) << c.minValue << ".." << c.maxValue << " <- " << c.value;
    }
}

TEST_F(IntPropertyTest, StartsAtTheDefaultAndStepsAtTheIntLimits)
{
    // The default is taken as it is, without clamping, so the entity starts at 5 in a range that
    // ends at 1. A step up from there wraps to the minimum 0.
    IntInstanceProperty* p = make(0, 2, 5);
    EXPECT_EQ(p->getValue(e), 5);
    p->increment(e);
    EXPECT_EQ(p->getValue(e), 0);
    // setEntityValue stores past the clamp, which setValue would have brought down to 1. From 5 a
    // step down gives 4, not the top: stepping down does not pull a value that is too high into
    // the range.
    p->setEntityValue(e, 5);
    p->decrement(e);
    EXPECT_EQ(p->getValue(e), 4);

    IntInstanceProperty* wide = make(INT_MIN, INT_MAX);
    // INT_MAX is one above the top here, and adding one to it would overflow; the step has to wrap
    // to the minimum instead.
    wide->setEntityValue(e, INT_MAX);
    wide->increment(e);
    EXPECT_EQ(wide->getValue(e), INT_MIN);
    wide->decrement(e);
    EXPECT_EQ(wide->getValue(e), INT_MAX - 1);
    IntInstanceProperty* low = make(INT_MIN, INT_MIN);
    low->setEntityValue(e, INT_MIN);
    // In the empty range at the limit neither a step down nor setMax can go lower, so the value
    // stays put.
    low->decrement(e);
    EXPECT_EQ(low->getValue(e), INT_MIN);
    low->setMax(e);
    EXPECT_EQ(low->getValue(e), INT_MIN);
}

TEST_F(IntPropertyTest, EventsCallTheMethods)
{
    IntInstanceProperty* p = make(0, 10);
    struct Row {
        int id;
        const char* name;
        int after;
    };
    // The rows share one entity and their order matters, since each result builds on the one
    // before: setMax gives 9, increment wraps to 0, decrement wraps back to 9, and setMin returns
    // to 0.
    const Row rows[] = {{9641, "Event_IntInstanceProperty_setMax", 9},
                        {9642, "Event_IntInstanceProperty_increment", 0},
                        {9643, "Event_IntInstanceProperty_decrement", 9},
                        {9640, "Event_IntInstanceProperty_setMin", 0},
                        {9644, "Event_IntInstanceProperty_setValue", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Event> event(EventRegistry::getInstance()->createEventByName(row.name));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getEventID(), row.id);
        EXPECT_TRUE(event->GetTypeCode() == eventClassCode(row.id));
        event->directCall(e, e, p);
        EXPECT_EQ(p->getValue(e), row.after);
    }
    Event_IntInstanceProperty_setValue seven;
    seven.v = 7;
    seven.directCall(e, e, p);
    EXPECT_EQ(p->getValue(e), 7);
    qel_refptr<FixedModul<int>> other(new FixedModul<int>(p->getEntityClass()));
    EXPECT_FALSE(seven.isDirectCaller(e, other.get()));
    qel_refptr<ReadForeignPropertyInt> reader(new ReadForeignPropertyInt(nullptr));
    // The reader has a setValue of its own, yet this event refuses it: an integer module with the
    // same method is not enough, and the reader has its own events.
    EXPECT_FALSE(seven.isDirectCaller(e, reader.get()));
}

// A tool entity whose ReadForeignPropertyInt reads the carrier's writable
// public int through the inventory source.
struct ForeignTest : ::testing::Test {
    // The carrier's properties are added before it is placed. On the tool's side holder must exist
    // before addReader runs, because each reader is handed that pointer.
    ForeignTest()
    {
        EntityClass* carrierClass = w.f.makeClass(u"Carrier");
        stored = w.add<PublicWriteAbleIntProperty>(carrierClass, u"mode");
        stored->setPropertyID(kId);
        stored->setDefault(1);
        auto* shown = w.add<PublicIntProperty>(carrierClass, u"shown");
        shown->setPropertyID(kReadOnly);
        shown->setSource(&fixedFive);
        auto* flag = w.add<PublicWriteAbleBoolProperty>(carrierClass, u"flag");
        flag->setPropertyID(kBool);
        flag->setDefault(true);
        carrier = w.place(carrierClass, false);

        EntityClass* toolClass = w.f.makeClass(u"Tool");
        holder = w.add<InventoryEntitySource>(toolClass, u"holder");
        reader = addReader(toolClass, u"r1", kId);
        second = addReader(toolClass, u"r2", kId);
        readOnly = addReader(toolClass, u"r3", kReadOnly);
        boolReader = w.add<ReadForeignPropertyBool>(toolClass, u"b");
        boolReader->setPropertyID(kBool);
        boolReader->setForeignEntity(holder);
        tool = w.place(toolClass, false);
        // This link is what holder answers with; without it the readers have no entity to read
        // from.
        tool->setInventoryParent(carrier);
    }
    ReadForeignPropertyInt* addReader(EntityClass* cls, const char16_t* name, int id)
    {
        auto* r = w.add<ReadForeignPropertyInt>(cls, name);
        r->setPropertyID(id);
        r->setMinValue(0);
        // Exclusive again, so the highest value a reader can write is 7.
        r->setMaxValue(8);
        r->setForeignEntity(holder);
        return r;
    }
    // The ids tie a reader to its property. The names differ on the two sides, such as r1 and
    // mode.
    static constexpr int kId = 31, kReadOnly = 32, kBool = 33;
    // Declared before w, so it outlives the world whose property points at it.
    struct Five : IValue<int> {
        int getValue(Entity*) override { return 5; }
    } fixedFive;
    gametest::GamePropertyWorld w;
    PublicWriteAbleIntProperty* stored = nullptr;
    InventoryEntitySource* holder = nullptr;
    // reader and second share one id, so what one writes can be checked through the other.
    ReadForeignPropertyInt *reader = nullptr, *second = nullptr, *readOnly = nullptr;
    ReadForeignPropertyBool* boolReader = nullptr;
    TestEntity* carrier = nullptr;
    TestEntity* tool = nullptr;
};

TEST_F(ForeignTest, WritesAreSeenAtOnceByAnotherReader)
{
    EXPECT_EQ(holder->getValue(tool), carrier);
    EXPECT_EQ(reader->getValue(tool), 1);
    reader->setValue(tool, 6);
    // The value lands on the carrier, not on the tool the call was made for.
    EXPECT_EQ(stored->getEntityValue(carrier), 6);
    EXPECT_EQ(second->getValue(tool), 6);
    reader->setValue(tool, 100); // clamped before it is sent
    EXPECT_EQ(second->getValue(tool), 7);
    // The step starts from the foreign value 7 and wraps to 0; the step down after it wraps back
    // to 7.
    reader->increment(tool);
    EXPECT_EQ(second->getValue(tool), 0);
    reader->decrement(tool);
    EXPECT_EQ(second->getValue(tool), 7);
    reader->setMin(tool);
    EXPECT_EQ(second->getValue(tool), 0);
    reader->setMax(tool);
    EXPECT_EQ(second->getValue(tool), 7);

    // Through the events.
    Event_ReadForeignPropertyInt_setValue three;
    three.v = 3;
    three.directCall(tool, tool, reader);
    EXPECT_EQ(second->getValue(tool), 3);
    std::unique_ptr<Event> up(EventRegistry::getInstance()->createEventById(9652));
    ASSERT_NE(up, nullptr);
    up->directCall(tool, tool, reader);
    EXPECT_EQ(second->getValue(tool), 4);

    // A read-only foreign property keeps its value.
    EXPECT_EQ(readOnly->getValue(tool), 5);
    // A step would give 6, which is inside the reader's range, so it is the property that does not
    // take the write.
    readOnly->increment(tool);
    EXPECT_EQ(readOnly->getValue(tool), 5);

    EXPECT_TRUE(boolReader->getValue(tool));
}

TEST_F(ForeignTest, WithoutAForeignEntityReadsGiveTheMinimumAndWritesNothing)
{
    tool->setInventoryParent(nullptr);
    EXPECT_EQ(holder->getValue(tool), nullptr);
    // 2 differs from the stored 1 and from a plain 0, so the answer can only come from the
    // minimum.
    reader->setMinValue(2);
    EXPECT_EQ(reader->getValue(tool), 2);
    reader->setValue(tool, 5);
    reader->increment(tool);
    reader->decrement(tool);
    reader->setMax(tool);
    // Read from the carrier directly, as the tool no longer leads there: none of the four writes
    // arrived.
    EXPECT_EQ(stored->getEntityValue(carrier), 1);
    EXPECT_FALSE(boolReader->getValue(tool));

    // This reader has neither a class nor a foreign source, a step further than a source that
    // answers null. The write below must simply return.
    qel_refptr<ReadForeignPropertyInt> unset(new ReadForeignPropertyInt(nullptr));
    unset->setMinValue(-4);
    EXPECT_EQ(unset->getValue(tool), -4);
    unset->setValue(tool, 1);
    // An id nobody published answers the minimum too.
    tool->setInventoryParent(carrier);
    // The carrier is back, so the missing id alone leads to the minimum.
    reader->setPropertyID(999);
    EXPECT_EQ(reader->getValue(tool), 2);
}

TEST(IntPropertyRegistration, DescribesMembersAndEvents)
{
    struct Described {
        int code;
        const char* name;
        std::vector<std::string> keys;
    };
    // The keys are compared as whole lists, so their order counts as well as their names.
    const Described rows[] = {
        {875477, "IntInstanceProperty",
         {"PropertyName", "Result", "Default", "MinValue", "MaxValue", "setMin", "setMax", "increment", "decrement",
          "setValue"}},
        {467433, "ReadForeignPropertyInt",
         {"Result", "PropertyID", "MinValue", "MaxValue", "setMin", "setMax", "increment", "decrement", "setValue"}},
        {46654, "ReadForeignPropertyBool", {"Result", "PropertyID"}},
    };
    for (const Described& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(gametest::describedKeys(row.code), row.keys);
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
    }
    EXPECT_EQ(gametest::describedDefault(875477, "MaxValue"), "2");
    EXPECT_EQ(gametest::describedDefault(875477, "Default"), "0");
    EXPECT_EQ(gametest::describedDefault(467433, "PropertyID"), "0");

    for (int id : {9640, 9641, 9642, 9643, 9644, 9650, 9651, 9652, 9653, 9654}) {
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(eventClassCode(id));
        ASSERT_NE(creator, nullptr) << id;
    }
    qel_refptr<Event_ReadForeignPropertyInt_setValueCreator> creator(new Event_ReadForeignPropertyInt_setValueCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "v");
    EXPECT_EQ(creator->getParamType(0), 0);
    // An event can be made without an entity, and its parameter then starts at 0.
    std::unique_ptr<Event> unbound(creator->createEvent(nullptr));
    EXPECT_EQ(static_cast<Event_ReadForeignPropertyInt_setValue*>(unbound.get())->v, 0);
}

} // namespace
