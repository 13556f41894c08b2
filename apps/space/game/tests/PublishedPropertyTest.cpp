/*
 * Checks module properties that are visible outside their class: bool and enum settings read from
 * a map group, the declarations they add to the class's editor, and numbered public properties. A
 * public property is asked through a DeliverParam request, which carries the value in and out and
 * has a flag that turns a read into a write. The tests add modules to a class, set defaults and
 * sources, and then place entities in a small world. That world also records what was read from
 * the map group, so a test can tell a default that stayed from a value that was never asked for.
 */
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/GameEntityEditor.h"
#include "event/DeliverParam.h"
#include "event/Event.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "property/EntityProperty.h"
#include "property/GameBoolProperty.h"
#include "property/GameBoolPropertyEvents.h"
#include "property/PublicProperties.h"
#include "support/GameFixture.h"
#include "support/PropertyWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// The initial value travels in the request and comes back unchanged when no module answers. The
// default -99 therefore tells "nobody answered" apart from a real answer such as 0.
int readInt(EntityClass* cls, Entity* entity, int id, int initial = -99)
{
    DeliverParam<int> request(initial);
    cls->getPublicProperty(static_cast<EntityInterface*>(entity), id, &request);
    return request.value;
}

// Without m_write the request would be an ordinary read. The answer that a write leaves in the
// request is dropped here; a test that needs it builds the request itself.
void writeInt(EntityClass* cls, Entity* entity, int id, int value)
{
    DeliverParam<int> request(value);
    request.m_write = true;
    cls->getPublicProperty(static_cast<EntityInterface*>(entity), id, &request);
}

TEST(GameBoolProperty, SwapsPerEntityAndItsEventsCallItsMethods)
{
    gametest::GamePropertyWorld w;
    // The module is added before any entity is placed. The two names serve different ends: the
    // first names the stored item, as in "Open_property", and the second is the published name.
    auto* flag = w.add<GameBoolProperty>(w.f.makeClass(u"Gate"), u"Open", u"IsOpen");
    TestEntity* a = w.place(flag->getEntityClass(), false);
    // A second entity of the class that is never written to, so its value shows that swaps and
    // events touch just the entity they are given.
    TestEntity* b = w.place(flag->getEntityClass(), false);
    EXPECT_EQ(toUtf8(flag->getItem()->getName()), "Open_property");
    EXPECT_EQ(toUtf8(flag->getClassName()), "EntityModul");
    EXPECT_FALSE(flag->getValue(a));
    flag->swap(a);
    EXPECT_TRUE(flag->getValue(a));
    EXPECT_FALSE(flag->getValue(b));
    EXPECT_EQ(flag->getIntSource()->getValue(a), 1);
    EXPECT_EQ(flag->getIntSource()->getValue(b), 0);
    flag->swap(a);
    EXPECT_FALSE(flag->getValue(a));

    struct Row {
        int id;
        const char* name;
        bool after;
    };
    // Applied in turn to entity a.
    const Row rows[] = {{2008, "Event_GameBoolProperty_setTrue", true},
                        {2005, "Event_GameBoolProperty_setFalse", false},
                        {2006, "Event_GameBoolProperty_swap", true},
                        {2007, "Event_GameBoolProperty_setValue", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<Event> event(EventRegistry::getInstance()->createEventByName(row.name));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(event->getEventID(), row.id);
        // Ties the numeric event ID to the class code, which is also the key the creator is looked
        // up by below.
        EXPECT_TRUE(event->GetTypeCode() == eventClassCode(row.id));
        EXPECT_TRUE(event->isDirectCaller(a, flag));
        event->directCall(a, a, flag);
        EXPECT_EQ(flag->getValue(a), row.after);
        CClassRTTI* creator = CRTTIManager::getInstance()->findCreator(eventClassCode(row.id));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(toUtf8(creator->getClassName()), row.name);
    }
    EXPECT_FALSE(flag->getValue(b));

    // The setValue creator: parameter "b" (bool), false without a source.
    qel_refptr<Event_GameBoolProperty_setValueCreator> creator(new Event_GameBoolProperty_setValueCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "b");
    EXPECT_EQ(creator->getParamType(0), 3);
    // Created with no parameter source bound, so b has to come from the creator's own fallback.
    std::unique_ptr<Event> unbound(creator->createEvent(a));
    EXPECT_FALSE(static_cast<Event_GameBoolProperty_setValue*>(unbound.get())->b);
    qel_refptr<Event_GameBoolProperty_swapCreator> none(new Event_GameBoolProperty_swapCreator());
    EXPECT_EQ(none->getParamCount(), 0);
    EXPECT_EQ(toUtf8(none->getParamName(0)), "");

    // Another module is no target.
    qel_refptr<FixedModul<bool>> other(new FixedModul<bool>(flag->getEntityClass()));
    // The other module sits on the same class and also yields bools, so the refusal rests on the
    // kind of module and not on the class or the value type.
    Event_GameBoolProperty_setTrue setTrue;
    EXPECT_FALSE(setTrue.isDirectCaller(a, other.get()));
}

TEST(GameBoolProperty, TakesTheMapGroupsIntUnderThePropertyName)
{
    struct Case {
        const char16_t* text; // null: the group lacks the property
        bool defaultValue;
        bool expected;
    };
    // In the rows with a text the default is the opposite of the expected value, so a default that
    // stayed cannot pass for a value that was read. "7" shows that a number other than 1 counts as
    // true. In the rows without a text the result has to follow the default.
    const Case cases[] = {{u"0", true, false}, {u"7", false, true}, {nullptr, true, true}, {nullptr, false, false}};
    for (const Case& c : cases) {
        // A new world for each case keeps groupReads at one entry per placed entity.
        gametest::GamePropertyWorld w;
        auto* flag = w.add<GameBoolProperty>(w.f.makeClass(u"Gate"), u"Open", u"IsOpen");
        flag->setDefault(c.defaultValue);
        if (c.text)
            w.setGroup(u"IsOpen", c.text);
        EXPECT_EQ(flag->getValue(w.place(flag->getEntityClass(), true)), c.expected)
            << (c.text ? toUtf8(CQelString(c.text)) : "<none>");
        // The group is asked even when it lacks the property; the missing answer is what leaves
        // the default in place.
        ASSERT_EQ(w.net.groupReads.size(), 1u);
        EXPECT_EQ(w.net.groupReads[0].kind, RecordingNetSystem::readInt);
    }
    // Without a map group the default stays and nothing is asked.
    gametest::GamePropertyWorld w;
    auto* flag = w.add<GameBoolProperty>(w.f.makeClass(u"Gate"), u"Open", u"IsOpen");
    flag->setDefault(true);
    // The group does hold a value, and it would turn the flag off. Placing the entity with false
    // keeps it from being read.
    w.setGroup(u"IsOpen", u"0");
    EXPECT_TRUE(flag->getValue(w.place(flag->getEntityClass(), false)));
    EXPECT_TRUE(w.net.groupReads.empty());
}

TEST(EnumProperty, TakesTheGroupsTextUnderTheModuleName)
{
    struct Case {
        const char16_t* text;
        int expected;
    };
    // Table b -> 2, a -> 1, c -> 0 (addEnum keeps the first number of a text).
    const Case cases[] = {{u"a", 1}, {u"b", 2}, {u"B", 3}, {nullptr, 3}};
    for (const Case& c : cases) {
        gametest::GamePropertyWorld w;
        auto* mode = w.add<EnumProperty>(w.f.makeClass(u"Lamp"), u"Mode", u"LampMode");
        mode->addEnum(CQelString(u"b"), 2);
        mode->addEnum(CQelString(u"a"), 1);
        mode->addEnum(CQelString(u"a"), 5);
        mode->setDefault(3);
        if (c.text) {
            w.setGroup(u"Mode", c.text);
            // With the text "b", reading this entry by mistake would give 1 where 2 is expected.
            w.setGroup(u"LampMode", u"a"); // the property name is not asked
        }
        TestEntity* e = w.place(mode->getEntityClass(), true);
        EXPECT_EQ(mode->getValue(e), c.expected) << (c.text ? toUtf8(CQelString(c.text)) : "<none>");
        ASSERT_EQ(w.net.groupReads.size(), 1u);
        EXPECT_EQ(toUtf8(w.net.groupReads[0].name), "Mode");
        EXPECT_EQ(toUtf8(mode->getItem()->getName()), "Mode_property");
    }
}

TEST(PublishedProperties, DeclareEachNameOnceWithEscapedTexts)
{
    gametest::GamePropertyWorld w;
    SlotClass* cls = w.f.makeSlotClass(u"Lamp");
    auto* first = w.add<GameBoolProperty>(cls, u"on1", u"On");
    // Sets the two bools named On apart: the declaration below reads "On=true", so it comes from
    // this module, and the later one of the same name adds no second line.
    first->setDefault(true);
    auto* second = w.add<GameBoolProperty>(cls, u"on2", u"On");
    auto* two = w.add<EnumProperty>(cls, u"m1", u"Mode");
    // Two texts share the number 2, which is also the default. The declaration joins both as
    // "aglowbright", although bright was added first.
    two->addEnum(CQelString(u"bright"), 2);
    two->addEnum(CQelString(u"dim"), 1);
    two->addEnum(CQelString(u"aglow"), 2);
    two->setDefault(2);
    auto* three = w.add<EnumProperty>(cls, u"m2", u"Level");
    three->addEnum(CQelString(u"low"), 1);
    three->addEnum(CQelString(u"high"), 2);
    // No text belongs to 3, so the declared default of Level is an empty string.
    three->setDefault(3);
    auto* quoted = w.add<EnumProperty>(cls, u"m3", u"Tag");
    // Covers a quote, a backslash, a newline and a control character. The last has no short escape
    // and is declared as the three octal digits \001.
    quoted->addEnum(CQelString(u"say \"hi\"\\\n\x01"), 0);
    w.add<GameProperty<CQelString>>(cls, u"s", u"Label")->setDefault(CQelString(u"a\"b\\c\td"));
    // A public property is reached by number and adds no line to the declarations.
    w.add<PublicWriteAbleIntProperty>(cls, u"p", u"x");
    {
        testsupport::LogCapture log;
        // Three names that cannot be identifiers: one with spaces, an empty one and one starting
        // with a digit. Each gets one log line and is left out of the declarations, while placing
        // an entity still works.
        w.add<GameBoolProperty>(cls, u"bad", u"Not a name");
        w.add<GameProperty<int>>(cls, u"bad2", u"");
        w.add<GameProperty<int>>(cls, u"bad3", u"9lives");
        TestEntity* e = w.place(cls, false);
        EXPECT_TRUE(log.contains("Not a name"));
        EXPECT_EQ(log.countContaining("no identifier"), 3);
        // Both bools keep their own values.
        second->setTrue(e);
        // The first bool started as true and the second is switched on before it, so one item
        // shared by both could not satisfy the two checks below.
        first->setFalse(e);
        EXPECT_TRUE(second->getValue(e));
        EXPECT_FALSE(first->getValue(e));
    }
    // The lines follow the order in which the modules were added. The opening "string name;"
    // belongs to none of the modules added here.
    EXPECT_EQ(toUtf8(cls->editor->getDeclarations()), "string name;\n"
                                                      "bool On=true;\n"
                                                      "enum Mode=\"aglowbright\";\n"
                                                      "enum Level=\"\";\n"
                                                      "enum Tag=\"say \\\"hi\\\"\\\\\\n\\001\";\n"
                                                      "string Label=\"a\\\"b\\\\c\\td\";\n");
    EXPECT_FALSE(cls->editor->isDeclared(CQelString(u"9lives")));

    // A class that is no game entity declares nothing and still works.
    gametest::GamePropertyWorld plain;
    auto* flag = plain.add<GameBoolProperty>(plain.f.makeClass(u"Plain"), u"on", u"On");
    flag->setDefault(true);
    EXPECT_TRUE(flag->getValue(plain.place(flag->getEntityClass(), false)));
}

TEST(PublicProperties, ReadOnlyAnswerTheirSourceAndIgnoreWrites)
{
    gametest::GamePropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Tool");
    auto* stored = w.add<PublicWriteAbleIntProperty>(cls, u"ammo");
    stored->setPropertyID(7);
    stored->setDefault(12);
    auto* shown = w.add<PublicIntProperty>(cls, u"shownAmmo");
    shown->setPropertyID(8);
    // Gets an ID but no source. It still answers its number, with 0, unlike a number that no
    // module has.
    auto* loose = w.add<PublicIntProperty>(cls, u"loose");
    loose->setPropertyID(9);
    auto* flag = w.add<GameBoolProperty>(cls, u"lit", u"Lit");
    auto* lit = w.add<PublicBoolProperty>(cls, u"pubLit");
    lit->setPropertyID(10);
    lit->setSource(flag);
    auto* dimmed = w.add<PublicBoolProperty>(cls, u"pubNone");
    dimmed->setPropertyID(11);
    auto* shadow = w.add<PublicWriteAbleIntProperty>(cls, u"shadow");
    shadow->setPropertyID(7); // the first module registered under 7 answers
    shadow->setDefault(-5);
    struct Src : IValue<int> {
        // Ignores the entity, so any answer other than 42 must come from somewhere else than the
        // source.
        int getValue(Entity*) override { return 42; }
    } fortyTwo;
    shown->setSource(&fortyTwo);
    TestEntity* e = w.place(cls, false);
    TestEntity* other = w.place(cls, false);
    // The item name is the module name followed by a suffix for the value type, which keeps it
    // different from module to module as long as the module names differ.
    EXPECT_EQ(toUtf8(stored->getItem()->getName()), "ammoIntValue");

    EXPECT_EQ(readInt(cls, e, 8), 42);
    // The written 3 is discarded, since the value belongs to the source.
    writeInt(cls, e, 8, 3);
    EXPECT_EQ(readInt(cls, e, 8), 42);
    DeliverParam<int> write(3);
    write.m_write = true;
    cls->getPublicProperty(e, 8, &write);
    EXPECT_EQ(write.value, 42); // the write request answers the current value
    EXPECT_EQ(readInt(cls, e, 9), 0);
    EXPECT_EQ(readInt(cls, e, 12345), -99); // no module: the request stays

    // Any int is taken, per entity; the shadowing module keeps its own item.
    EXPECT_EQ(readInt(cls, e, 7), 12);
    // The two ends of the int range and a negative number pass unchanged, so nothing is clamped on
    // the way. Reading through the request and straight from the module must agree.
    for (int v : {INT_MIN, -1, INT_MAX}) {
        writeInt(cls, e, 7, v);
        EXPECT_EQ(readInt(cls, e, 7), v);
        EXPECT_EQ(stored->getEntityValue(e), v);
    }
    EXPECT_EQ(readInt(cls, other, 7), 12);
    // The writes under number 7 reached the first module alone; this one keeps its default of -5.
    EXPECT_EQ(shadow->getEntityValue(e), -5);

    DeliverParam<bool> ask(false);
    flag->setTrue(e);
    cls->getPublicProperty(e, 10, &ask);
    EXPECT_TRUE(ask.value);
    // Set to true by hand first, so that the false expected next can only be the answer of the
    // property without a source.
    ask.value = true;
    cls->getPublicProperty(e, 11, &ask);
    EXPECT_FALSE(ask.value);
    // A request of another type is left alone.
    DeliverParam<bool> wrongType(true);
    cls->getPublicProperty(e, 7, &wrongType);
    EXPECT_TRUE(wrongType.value);
}

TEST(PublicProperties, WriteAbleBoolStoresPerEntity)
{
    gametest::GamePropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Switch");
    auto* on = w.add<PublicWriteAbleBoolProperty>(cls, u"on");
    on->setPropertyID(3);
    // With true as the default, writing false to one entity is a visible change, and the other
    // must still read true.
    on->setDefault(true);
    TestEntity* a = w.place(cls, false);
    TestEntity* b = w.place(cls, false);
    EXPECT_EQ(toUtf8(on->getItem()->getName()), "onBoolValue");
    DeliverParam<bool> write(false);
    write.m_write = true;
    cls->getPublicProperty(a, 3, &write);
    DeliverParam<bool> readA, readB;
    cls->getPublicProperty(a, 3, &readA);
    cls->getPublicProperty(b, 3, &readB);
    EXPECT_FALSE(readA.value);
    EXPECT_TRUE(readB.value);
    // The module's own setter reaches the same per-entity value without a request.
    on->setEntityValue(b, false);
    EXPECT_FALSE(on->getEntityValue(b));
}

} // namespace
