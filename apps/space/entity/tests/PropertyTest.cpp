/*
 * Builds small entity classes out of property modules, makes entities of them and compares what
 * the properties answer with the place the value should come from: a map group, the module's
 * default, or a value set on that entity. PropertyWorld ties a server fixture to a recording net
 * system and one map group, so a test can check the answers and also which group reads were made.
 * Group texts are set before the entity that needs them is placed. Other tests cover what the
 * modules leave in their class, namely item names, memory layout and editor declarations. The rest
 * deal with the server's book of entity names, which EntitySource relies on, and with the public
 * property registry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityItem.h"
#include "entity/GameEntityEditor.h"
#include "io/NodeItem.h"
#include "property/EntityInstanceProperty.h"
#include "property/EntityProperty.h"
#include "property/EntitySource.h"
#include "property/PublicPropertyRegistry.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/PropertyTypes.h"
#include "support/EntityFixture.h"
#include "support/PropertyWorld.h"
#include "support/RecordingNet.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Names an item in a failure message; a null item gives a placeholder text in place of a crash.
CQelString itemName(CNodeItem* item)
{
    return item ? item->getName() : CQelString(u"<none>");
}

} // namespace

TEST(GameProperty, IntComesFromTheGroupOrKeepsTheDefault)
{
    struct Case {
        const char16_t* text; // null: the group lacks the property
        bool fromGroup;
        int expected;
    };
    // Leading blanks and trailing text are ignored, so " -7 doors" gives -7. Text without a number
    // keeps the default 5, and a number too large for an int ends at 2147483647. The second case
    // has a text in the group but an entity that is not placed from it, so 5 stays.
    const Case cases[] = {
        {nullptr, false, 5}, {u"12", false, 5}, {u"12", true, 12}, {nullptr, true, 5},
        {u" -7 doors", true, -7}, {u"doors", true, 5}, {u"", true, 5}, {u"99999999999", true, 2147483647},
    };
    for (const Case& c : cases) {
        // A new world for each case starts with an empty list of group reads, so the count below
        // belongs to this case alone.
        PropertyWorld w;
        EntityClass* cls = w.f.makeClass(u"Crate");
        auto* p = w.add<GameProperty<int>>(cls, u"health", u"Health");
        // The default differs from 0, so a value that was merely zeroed would not pass for a kept
        // default.
        p->setDefault(5);
        if (c.text)
            w.setGroup(u"Health", c.text);
        TestEntity* e = w.place(cls, c.fromGroup);
        EXPECT_EQ(p->getValue(e), c.expected) << (c.text ? toUtf8(CQelString(c.text)) : "<none>") << " " << c.fromGroup;
        // Only an entity from a map group asks, through the int form.
        ASSERT_EQ(w.net.groupReads.size(), c.fromGroup ? 1u : 0u);
        // The ASSERT above leaves the test when the count is wrong, so entry 0 exists here.
        if (c.fromGroup) {
            EXPECT_EQ(w.net.groupReads[0].kind, RecordingNetSystem::readInt);
            EXPECT_EQ(w.net.groupReads[0].name, CQelString(u"Health"));
            EXPECT_EQ(w.net.groupReads[0].group, &w.group);
        }
    }
}

TEST(GameProperty, BoolFloatDoubleAndTextFromTheGroup)
{
    PropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Lamp");
    auto* on = w.add<GameProperty<bool>>(cls, u"on", u"On");
    auto* off = w.add<GameProperty<bool>>(cls, u"off", u"Off");
    auto* kept = w.add<GameProperty<bool>>(cls, u"kept", u"Kept");
    kept->setDefault(true);
    auto* speed = w.add<GameProperty<float>>(cls, u"speed", u"Speed");
    auto* ratio = w.add<GameProperty<double>>(cls, u"ratio", u"Ratio");
    ratio->setDefault(0.1);
    auto* huge = w.add<GameProperty<double>>(cls, u"huge", u"Huge");
    auto* label = w.add<GameProperty<CQelString>>(cls, u"label", u"Label");
    label->setDefault(CQelString(u"none"));
    // A number other than 1 shows that any non-zero value is taken as true, not just 1.
    w.setGroup(u"On", u"2");
    w.setGroup(u"Off", u"0");
    w.setGroup(u"Speed", u"2.5");
    w.setGroup(u"Ratio", u"0.3");
    // Far outside the range of a float, to show what a double loses on its way through the group's
    // float form.
    w.setGroup(u"Huge", u"-1e300");
    w.setGroup(u"Label", u"door1");

    TestEntity* plain = w.place(cls, false);
    TestEntity* placed = w.place(cls, true);

    EXPECT_FALSE(on->getValue(plain));
    EXPECT_TRUE(on->getValue(placed));
    EXPECT_FALSE(off->getValue(placed));
    EXPECT_TRUE(kept->getValue(placed)); // the default passed as 1
    EXPECT_EQ(speed->getValue(placed), 2.5f);
    EXPECT_EQ(ratio->getValue(plain), 0.1); // exactly, never through float
    // The group value passes through float, so 0.3 arrives as about 0.300000012 and has to be
    // compared with the widened 0.3f.
    EXPECT_EQ(ratio->getValue(placed), static_cast<double>(0.3f));
    // -1e300 does not fit a float and becomes minus infinity, which the widening to double keeps.
    EXPECT_EQ(huge->getValue(placed), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(label->getValue(plain), CQelString(u"none"));
    EXPECT_EQ(label->getValue(placed), CQelString(u"door1"));

    // The order of the reads matters here: three bools as int, then one float and two doubles as
    // float, then the text. "Kept" is among them although the group lacks it, and the entity
    // placed without the group adds none.
    std::vector<RecordingNetSystem::GroupReadKind> kinds;
    for (const auto& read : w.net.groupReads)
        kinds.push_back(read.kind);
    using R = RecordingNetSystem;
    EXPECT_EQ(kinds, (std::vector<R::GroupReadKind>{R::readInt, R::readInt, R::readInt, R::readFloat, R::readFloat,
                                                     R::readFloat, R::readText}));
}

TEST(GameProperty, WithoutNetSystemOrBlockTheDefaultStays)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Crate");
    // Registered by hand and given no public name, unlike the modules that go through the world's
    // add.
    auto* p = new GameProperty<int>(cls);
    p->setDefault(5);
    cls->registerModul(p);
    // Made before the class was compiled: the block has no room.
    TestEntity* early = f.makeEntity(cls);
    cls->compile();
    RecordingNetGroup group;
    // The 12 is filed under NONAME, the name that stands in when no public name was set. Without a
    // match there, the default 5 below would prove nothing about the missing block or net system.
    group.properties[CQelString(u"NONAME")] = CQelString(u"12");
    early->group = &group;
    early->create();
    EXPECT_EQ(p->getValue(early), 5);
    EXPECT_EQ(p->getValue(nullptr), 5);
    TestEntity* e = f.makeEntity(cls);
    e->group = &group;
    e->create(); // no net system
    EXPECT_EQ(p->getValue(e), 5);
}

// PropertyInstance keeps one value for each entity: setting it on one leaves the other at the
// default, which is 3 for count and the empty string for text.
TEST(PropertyInstance, PerEntityValues)
{
    PropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Counter");
    auto* count = w.add<PropertyInstance<int>>(cls, u"count", u"Count");
    count->setDefault(3);
    auto* text = w.add<PropertyInstance<CQelString>>(cls, u"text");
    // Both entities come from the map group, and count has a public name, so the empty read list
    // at the end shows that this kind of property does not consult the group at all.
    TestEntity* a = w.place(cls, true);
    TestEntity* b = w.place(cls, true);
    count->setValue(a, 9);
    text->setValue(b, CQelString(u"b"));
    EXPECT_EQ(count->getValue(a), 9);
    EXPECT_EQ(count->getValue(b), 3);
    EXPECT_EQ(text->getValue(a), CQelString());
    EXPECT_EQ(text->getValue(b), CQelString(u"b"));
    EXPECT_TRUE(w.net.groupReads.empty()); // never from the group
}

TEST(EntityProperty, ItemNamesAndOrder)
{
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Names");
    // The name is set before the module is registered because the items take their names from it.
    auto add = [&](EntityModul* m, const char16_t* name) {
        m->setName(CQelString(name));
        cls->registerModul(m);
        return m;
    };
    // A property module's children register their items before its own.
    auto* outer = new GameProperty<int>(cls);
    outer->setName(CQelString(u"initial_property"));
    auto* inner = new PropertyInstance<float>(cls);
    inner->setName(CQelString(u"inner"));
    outer->registerModul(inner);
    cls->registerModul(outer);
    add(new InstanceProperty<CQelString>(cls), u"modeltype");
    add(new EntitySource(cls), u"door");
    add(new EntityInstanceVector4Property(cls), u"colour");
    add(new EntityInstanceEntityOwnProperty(cls), u"held");
    add(new EntityInstanceEntityNoOwnProperty(cls), u"seen");
    cls->compile();

    CNodeDescription* d = cls->getStateDescription();
    std::vector<std::string> names;
    for (int i = 0; i < d->getItemCount(); ++i)
        names.push_back(toUtf8(d->getItem(i)->getName()));
    // Each kind of module adds its own ending to the module name. EntitySource adds two items, one
    // for the entity found and one for the name to look for, so seven modules give eight items.
    EXPECT_EQ(names, (std::vector<std::string>{"inner_propertyinstance", "initial_property_property",
                                               "modeltypeproperty", "door_entity", "door_entityname",
                                               "colourValue", "heldValue", "seenValue"}));
    // The class numbers just the modules registered with it directly. The inner property belongs
    // to outer and takes no number, so held is 4 and seen is 5.
    auto* held = dynamic_cast<EntityInstanceEntityProperty*>(cls->getModul(4));
    auto* seen = dynamic_cast<EntityInstanceEntityProperty*>(cls->getModul(5));
    ASSERT_TRUE(held && seen);
    EXPECT_TRUE(held->getItem()->isOwning());
    EXPECT_FALSE(seen->getItem()->isOwning());
    auto* door = dynamic_cast<EntitySource*>(cls->getModul(2));
    ASSERT_NE(door, nullptr);
    EXPECT_FALSE(door->getEntityItem()->isOwning());
    EXPECT_EQ(door->getPropertyName(), CQelString(u"NONAME"));

    // A second registration adds nothing.
    const int count = d->getItemCount();
    // The outer module would also bring its child along again, so an unchanged count covers three
    // modules and four items.
    outer->doRegister(d);
    door->doRegister(d);
    EXPECT_EQ(d->getItemCount(), count);
}

// Compiling a class hands the declarations of its public properties to the class's editor, in the
// order of the modules. A name is declared once, by the first module that uses it.
TEST(EntityProperty, DeclarationLines)
{
    PropertyWorld w;
    SlotClass* cls = w.f.makeSlotClass(u"Door");
    // The default becomes part of the line, here "int Health=5;". The 7 of the next module does
    // not appear because the name is already taken.
    w.add<GameProperty<int>>(cls, u"a", u"Health")->setDefault(5);
    w.add<GameProperty<int>>(cls, u"b", u"Health")->setDefault(7); // declared already
    w.add<GameProperty<bool>>(cls, u"c", u"Locked")->setDefault(true);
    w.add<GameProperty<bool>>(cls, u"d", u"Open");
    w.add<GameProperty<float>>(cls, u"e", u"Speed")->setDefault(1.5f);
    w.add<GameProperty<CQelString>>(cls, u"f", u"Label")->setDefault(CQelString(u"front door"));
    w.add<GameProperty<double>>(cls, u"g", u"Ratio");
    w.add<GameProperty<int>>(cls, u"h", u"Ratio"); // the comment recorded the name
    w.add<EntitySource>(cls, u"i", u"Target");
    w.add<PropertyInstance<int>>(cls, u"j", u"Quiet");
    w.add<InstanceProperty<CQelString>>(cls, u"k");
    w.add<EntityInstanceIntProperty>(cls, u"l", u"Silent");
    cls->compile();

    // The text opens with a name line that no module here asked for. Floats are written with six
    // decimals and strings in quotes, a bool without a default is written as false, and an
    // EntitySource becomes a reference without a value. The last three modules leave no line,
    // though two of them have public names.
    EXPECT_EQ(toUtf8(cls->editor->getDeclarations()), "string name;\n"
                                                      "int Health=5;\n"
                                                      "bool Locked=true;\n"
                                                      "bool Open=false;\n"
                                                      "float Speed=1.500000;\n"
                                                      "string Label=\"front door\";\n"
                                                      "//Property kann nicht deklariert werden\n"
                                                      "reference Target;\n");
    // The double has no declaration form and left a comment line, yet its name counts as declared.
    // That is why the int property of the same name added nothing.
    EXPECT_TRUE(cls->editor->isDeclared(CQelString(u"Ratio")));
    EXPECT_FALSE(cls->editor->isDeclared(CQelString(u"Quiet")));
    EXPECT_TRUE(cls->editor->getPreamble().isEmpty());

    // Without an editor nothing is declared and the class still compiles.
    SlotClass* bare = w.f.makeSlotClass(u"Bare");
    // The editor goes before the property is added, so the class has none by the time it is
    // compiled.
    bare->editor.reset();
    auto* p = w.add<GameProperty<int>>(bare, u"a", u"Health");
    p->setDefault(4);
    EXPECT_EQ(p->getValue(w.place(bare, false)), 4);
}

// Mixed items keep each value at an offset its type may be read from: plain
// values at multiples of 4 (copied in and out), strings and entity references
// at their own alignment. Positions come from the description.
TEST(EntityProperty, MixedItemsAreLaidOutAlignedAndHoldTheirValues)
{
    // The modules are added in a mixed order on purpose: small values stand between doubles,
    // strings and entity references, so that some items need padding in front of them.
    PropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Mixed");
    auto* flag = w.add<GameProperty<bool>>(cls, u"flag", u"Flag");
    auto* ratio = w.add<GameProperty<double>>(cls, u"ratio", u"Ratio");
    auto* tiny = w.add<EntityInstanceBoolProperty>(cls, u"tiny");
    auto* label = w.add<GameProperty<CQelString>>(cls, u"label", u"Label");
    auto* other = w.add<EntityInstanceBoolProperty>(cls, u"other");
    auto* target = w.add<EntitySource>(cls, u"target", u"Target");
    auto* exact = w.add<EntityInstanceDoubleProperty>(cls, u"exact");
    auto* held = w.add<EntityInstanceEntityOwnProperty>(cls, u"held");
    auto* name = w.add<PropertyInstance<CQelString>>(cls, u"name");
    auto* where = w.add<EntityInstanceVector3Property>(cls, u"where");
    w.setGroup(u"Flag", u"1");
    w.setGroup(u"Ratio", u"0.25");
    const CQelString longText(u"a label long enough to leave the small buffer of any string");
    w.setGroup(u"Label", longText);
    w.setGroup(u"Target", u"door1");
    // Positions are read from the description below, so the layout has to be made first.
    cls->compile();

    CNodeDescription* d = cls->getStateDescription();
    // Ten modules give eleven items, as EntitySource adds both an entity and a name.
    ASSERT_EQ(d->getItemCount(), 11);
    // The first free byte after the items walked so far; it predicts where the next one has to
    // start.
    int end = 0;
    int padded = 0;
    for (int i = 0; i < d->getItemCount(); ++i) {
        CNodeItem* item = d->getItem(i);
        const int alignment = item->getAlignment();
        EXPECT_EQ(item->getPosition() % alignment, 0) << toUtf8(itemName(item));
        // The expected position is end rounded up to the alignment. With end 12 and alignment 8,
        // (12 + 7) / 8 * 8 gives 16, which leaves a gap of 4 bytes; with end 16 it stays 16.
        EXPECT_EQ(item->getPosition(), (end + alignment - 1) / alignment * alignment) << toUtf8(itemName(item));
        // Adds 1 for an item that has a gap in front of it.
        padded += item->getPosition() > end;
        // Sizes are rounded up to a multiple of 4, so an item of 1 byte moves end on by 4.
        end = item->getPosition() + (item->getSize() + 3) / 4 * 4;
    }
    // No padding follows the last item: the block ends where that item's rounded size ends.
    EXPECT_EQ(d->getDataSize(), end);
    EXPECT_GT(padded, 0); // the order leaves a pointer item behind an odd 4-byte step
    EXPECT_EQ(label->getItem()->getAlignment(), static_cast<int>(alignof(CQelString)));
    EXPECT_EQ(target->getEntityItem()->getAlignment(), static_cast<int>(alignof(Entity*)));
    EXPECT_EQ(ratio->getItem()->getPosition() % 4, 0);

    TestEntity* door = w.place(cls, false);
    // The name has to be in the book by the time the targets below are read, since their group
    // text is "door1".
    w.f.server->addEntityName(CQelString(u"door1"), door);
    std::vector<TestEntity*> placed;
    for (int i = 0; i < 3; ++i)
        placed.push_back(w.place(cls, true));
    // All entities are written before the first one is read back, so a write that ran into a
    // neighbouring item or another entity's block would show up below.
    for (size_t i = 0; i < placed.size(); ++i) {
        TestEntity* e = placed[i];
        tiny->setValue(e, i % 2 == 0);
        exact->setValue(e, 0.1 * static_cast<double>(i));
        // The entities form a ring: 0 holds 1, 1 holds 2 and 2 holds 0.
        held->setValue(e, placed[(i + 1) % placed.size()]);
        name->setValue(e, CQelString(u"entity number ") + CQelString(static_cast<char16_t>(u'0' + i)));
        where->setValue(e, CVector3(static_cast<float>(i), 2, 3));
    }
    for (size_t i = 0; i < placed.size(); ++i) {
        TestEntity* e = placed[i];
        EXPECT_TRUE(flag->getValue(e));
        // 0.25 is exact in a float, so the double read from the group can be compared directly,
        // which 0.3 would not allow.
        EXPECT_EQ(ratio->getValue(e), 0.25);
        EXPECT_EQ(tiny->getValue(e), i % 2 == 0);
        // Nothing writes this item. It lies between a string and an entity reference, so a stray
        // write from either side could turn it true.
        EXPECT_FALSE(other->getValue(e));
        EXPECT_EQ(label->getValue(e), longText);
        EXPECT_EQ(target->getValue(e), door);
        EXPECT_EQ(exact->getValue(e), 0.1 * static_cast<double>(i));
        EXPECT_EQ(held->getValue(e), placed[(i + 1) % placed.size()]);
        // "entity number " has 14 characters and the digit makes 15.
        EXPECT_EQ(name->getValue(e).length(), 15);
        EXPECT_EQ(where->getValue(e), CVector3(static_cast<float>(i), 2, 3));
    }
    EXPECT_EQ(target->getValue(door), nullptr); // not placed from the group
    // These items own what they name, so the ring has to be opened by hand; left closed, each
    // entity would go on holding the next.
    for (TestEntity* e : placed)
        held->setValue(e, nullptr);
    w.f.server->removeEntityName(CQelString(u"door1"), door);
}

TEST(EntitySource, FindsByNameOnceAndKeepsTheEntity)
{
    PropertyWorld w;
    EntityClass* doors = w.f.makeClass(u"Door");
    // These entities come straight from the fixture, and a block is laid out as the class stands
    // at that moment, so the class is compiled first.
    doors->compile();
    TestEntity* door1 = w.f.makeEntity(doors);
    TestEntity* door2 = w.f.makeEntity(doors);
    qel_refptr<RecordingNetEntity> net1(new RecordingNetEntity(CVector3(1, 2, 3)));
    net1->rotation.flag = true;
    net1->rotation.angles = CVector3(0, 90, 0);
    // The position and rotation that the source reports further down come from this net object of
    // the found entity.
    door1->setEntity(net1.get());

    EntityClass* cls = w.f.makeClass(u"Switch");
    auto* source = w.add<EntitySource>(cls, u"target", u"Target");
    w.setGroup(u"Target", u"door1");
    TestEntity* early = w.place(cls, true); // before the name is there
    // The name from the group is kept even though no entity answers to it yet, which is what makes
    // a later lookup possible.
    EXPECT_EQ(source->getEntityName(early), CQelString(u"door1"));
    EXPECT_EQ(source->getValue(early), nullptr);

    w.f.server->addEntityName(CQelString(u"door1"), door1);
    TestEntity* e = w.place(cls, true);
    EXPECT_EQ(source->getValue(early), door1); // an unknown name is asked again
    EXPECT_EQ(source->getValue(e), door1);
    EXPECT_EQ(source->getPositionSource()->getValue(e), CVector3(1, 2, 3));
    const NetRotation r = source->getRotationSource()->getValue(e);
    EXPECT_TRUE(r.flag);
    EXPECT_EQ(r.angles, CVector3(0, 90, 0));

    // Once found, the name book no longer matters for that entity.
    w.f.server->removeEntityName(CQelString(u"door1"), door1);
    w.f.server->addEntityName(CQelString(u"door1"), door2);
    // The book now gives door2 for "door1", but this entity keeps the door1 it found earlier.
    EXPECT_EQ(source->getValue(e), door1);
    // This entity has not looked the name up before, so it gets what the book holds now.
    TestEntity* late = w.place(cls, true);
    EXPECT_EQ(source->getValue(late), door2);
    w.f.server->removeEntityName(CQelString(u"door1"), door2);
}

TEST(EntitySource, EmptyOrUnknownNamesFallBack)
{
    PropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Switch");
    auto* source = w.add<EntitySource>(cls, u"target", u"Target");
    auto* position = new FixedModul<CVector3>(cls); // held by the class
    position->setValue(CVector3(4, 5, 6));
    // A plain local passed by address: the source does not take it over, so it has to live until
    // the last read. Its angles differ from zero, so the fallback can be told from an empty
    // rotation.
    struct FixedRotation : IValue<NetRotation> {
        NetRotation getValue(Entity*) override
        {
            NetRotation r;
            r.angles = CVector3(10, 20, 30);
            r.number = 1;
            return r;
        }
    } rotation;
    TestEntity* unnamed = w.place(cls, true); // the group lacks "Target"
    EXPECT_EQ(source->getEntityName(unnamed), CQelString());
    EXPECT_EQ(source->getValue(unnamed), nullptr);
    // Without a fallback, a missing entity gives a zero position, and likewise a zero rotation
    // with its flag off.
    EXPECT_EQ(source->getPositionSource()->getValue(unnamed), CVector3(0, 0, 0));
    const NetRotation zero = source->getRotationSource()->getValue(unnamed);
    EXPECT_FALSE(zero.flag);
    EXPECT_EQ(zero.angles, CVector3(0, 0, 0));
    EXPECT_EQ(zero.number, 0);

    source->setPositionFallback(position);
    source->setRotationFallback(&rotation);
    w.setGroup(u"Target", u"nobody");
    TestEntity* unknown = w.place(cls, true);
    // The fallbacks stand in for the position and rotation alone. The entity itself is still
    // reported as null.
    EXPECT_EQ(source->getValue(unknown), nullptr);
    EXPECT_EQ(source->getPositionSource()->getValue(unknown), CVector3(4, 5, 6));
    EXPECT_EQ(source->getRotationSource()->getValue(unknown).angles, CVector3(10, 20, 30));
    EXPECT_EQ(source->getValue(nullptr), nullptr);
}

// A name with a zero unit inside (a map text "door1" and a zero) names
// nothing, though the book's order reads names up to their first zero.
TEST(EntityNames, ANameWithAZeroUnitInsideNamesNothing)
{
    ServerFixture f;
    EntityClass* doors = f.makeClass(u"Door");
    TestEntity* door = f.makeEntity(doors);
    f.server->addEntityName(CQelString(u"door1"), door);
    const char16_t zeroAndMore[] = {u'\0', u'x'};
    for (int tail : {1, 2}) {
        CQelString name(u"door1");
        // A tail of 1 adds just the zero unit and a tail of 2 adds the zero and an x, giving
        // lengths 6 and 7. Cut at the first zero, both would read "door1".
        name.insert(name.length(), tail, zeroAndMore);
        ASSERT_EQ(name.length(), 5 + tail);
        EXPECT_EQ(f.server->findEntityByName(name), nullptr) << tail;
        EXPECT_EQ(f.server->findEntityNameSet(name), nullptr) << tail;
        // This must not take the real "door1" out of the book, which the checks after the loop
        // confirm.
        f.server->removeEntityName(name, door);
        // The capture starts here, once for each tail, so the refusal found in it comes from the
        // add that follows.
        testsupport::LogCapture log;
        f.server->addEntityName(name, door);
        EXPECT_TRUE(log.contains("EntityName refused")) << tail;
    }
    // Still one name: neither refused add entered anything and neither removal took anything out.
    EXPECT_EQ(f.server->getEntityNameCount(), 1);
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door1")), door);
}

TEST(EntityNames, BookOfTheServer)
{
    ServerFixture f;
    EntityClass* doors = f.makeClass(u"Door");
    TestEntity* a = f.makeEntity(doors);
    TestEntity* b = f.makeEntity(doors);
    testsupport::LogCapture log;
    f.server->addEntityName(CQelString(u"door1"), a);
    f.server->addEntityName(CQelString(u"door1"), b);
    f.server->addEntityName(CQelString(u"gate"), b);
    EXPECT_TRUE(log.contains("Add EntityName: door1 EntityClass: Door"));
    // Names are counted, not entries: "door1" stands for two entities but counts once, next to
    // "gate".
    EXPECT_EQ(f.server->getEntityNameCount(), 2);
    Entity* first = f.server->findEntityByName(CQelString(u"door1"));
    // With two entities under one name either may be found; the order between them is left open.
    EXPECT_TRUE(first == a || first == b);
    f.server->removeEntityName(CQelString(u"door1"), a);
    // Taking one entity off a shared name leaves the other one reachable under it.
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door1")), b);
    EXPECT_TRUE(log.contains("Remove EntityName: door1 EntityClass: Door"));
    // Removing what is not entered says nothing.
    log.clear();
    f.server->removeEntityName(CQelString(u"door1"), a);
    f.server->removeEntityName(CQelString(u"nothing"), a);
    EXPECT_TRUE(log.lines.empty());
    // An entity that goes takes its names along.
    f.entities.pop_back();
    // The entity that went is b, made last. It was the one left under "door1" and the one under
    // "gate", so both names go and the count falls from 2 to 0.
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"door1")), nullptr);
    EXPECT_EQ(f.server->findEntityByName(CQelString(u"gate")), nullptr);
    EXPECT_EQ(f.server->getEntityNameCount(), 0);
}

TEST(PublicPropertyRegistry, FirstIdStaysInTheIndex)
{
    PublicPropertyRegistry registry;
    registry.registerPublicProperty(3, CQelString(u"a"));
    // A repeated id is still added to the list, but a lookup by id goes on giving the first name.
    registry.registerPublicProperty(3, CQelString(u"b"));
    EXPECT_EQ(registry.getPublicPropertyName(3), CQelString(u"a"));
    ASSERT_EQ(registry.getCount(), 2);
    EXPECT_EQ(registry.getProperty(1)->getName(), CQelString(u"b"));
    // getProperty takes a position counted from 0, so 2 lies past the end of two entries and gives
    // null. The next check asks by id, where 4 is simply unknown.
    EXPECT_EQ(registry.getProperty(2), nullptr);
    EXPECT_EQ(registry.findPublicProperty(4), nullptr);

    ServerFixture f;
    PublicPropertyRegistry* server = f.server->getPublicPropertyRegistry();
    // A server's registry comes filled: 15 entries, with the ids checked here running from 0 to
    // 14.
    ASSERT_EQ(server->getCount(), 15);
    EXPECT_EQ(server->getPublicPropertyName(0), CQelString(u"state"));
    EXPECT_EQ(server->getPublicPropertyName(3), CQelString(u"concrete_materialid"));
    EXPECT_EQ(server->getPublicPropertyName(14), CQelString(u"glass_materialid"));
}

// Covers the instance properties of several kinds: a value set on one entity leaves the other at
// the module's default, and an entity reference can be cleared again with null.
TEST(EntityInstanceProperty, KindsNamesDefaultsAndEntities)
{
    PropertyWorld w;
    EntityClass* cls = w.f.makeClass(u"Modded");
    auto* count = w.add<EntityInstanceIntProperty>(cls, u"count");
    count->setDefault(7);
    auto* text = w.add<EntityInstanceStringProperty>(cls, u"text");
    auto* colour = w.add<EntityInstanceVector4Property>(cls, u"colour");
    colour->setDefault(CVector4(1, 0, 0, 1));
    auto* owner = w.add<EntityInstanceEntityNoOwnProperty>(cls, u"owner");
    TestEntity* a = w.place(cls, false);
    TestEntity* b = w.place(cls, false);
    count->setValue(a, 1);
    text->setValue(b, CQelString(u"mod"));
    owner->setValue(a, b);
    // The value interface reads the same stored value as the property itself.
    EXPECT_EQ(count->getValueInterface()->getValue(a), 1);
    EXPECT_EQ(count->getValue(b), 7);
    EXPECT_EQ(text->getValue(a), CQelString());
    EXPECT_EQ(text->getValue(b), CQelString(u"mod"));
    EXPECT_EQ(colour->getValue(b), CVector4(1, 0, 0, 1));
    EXPECT_EQ(owner->getValue(a), b);
    EXPECT_EQ(owner->getValue(b), nullptr);
    owner->setValue(a, nullptr);
    EXPECT_EQ(owner->getValue(a), nullptr);

    EXPECT_EQ(count->getClassName(), CQelString(u"EntityInstanceIntProperty"));
    EXPECT_EQ(colour->getClassName(), CQelString(u"EntityInstanceVector4Property"));
    EXPECT_EQ(owner->getClassName(), CQelString(u"EntityInstanceEntityNoOwnProperty"));
    // A null class is enough for a property that is merely asked for its names, so temporaries
    // will do.
    EXPECT_EQ(EntityInstanceEntityOwnProperty(nullptr).getClassName(), CQelString(u"EntityInstanceEntityOwnProperty"));
    EXPECT_EQ(EntityInstanceProperty(nullptr).getClassName(), CQelString(u"EntityInstanceProperty"));
    EXPECT_EQ(EntityInstanceProperty(nullptr).getPropertyName(), CQelString());
}

TEST(EntityProperty, DescribesItsPublicName)
{
    // The operator in describe mode writes into this description, so the checks below read the
    // result from here and not from the property.
    qel_refptr<EntityClassDesc> d(new EntityClassDesc());
    qel_refptr<CEntityModulDescOperator> op(
        new CEntityModulDescOperator(d.get(), nullptr, CEntityModulDescOperator::modeDescribe, nullptr, nullptr));
    // Describing needs no entity class, so the property is made with null.
    qel_refptr<GameProperty<int>> property(new GameProperty<int>(nullptr));
    property->describeProperties(op.get(), 0);
    EXPECT_EQ(d->getParent(), CQelString(u"EntityModulContainer"));
    ASSERT_EQ(d->getProperties().getCount(), 1);
    // The cast gives null when the property is absent or of another kind, and the ASSERT then
    // stops before it is used.
    auto* name = dynamic_cast<EntityModulNormalPropertyDesc*>(d->findProperty(u"PropertyName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->getType(), ptString);
    EXPECT_EQ(name->getMode(), pmProperty);
    EXPECT_TRUE(name->getDefault().isEmpty());
}
