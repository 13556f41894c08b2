/*
 * Builds live entity classes out of stored instances and checks their names, module trees and
 * links. A test fills a GameEntityInstance with described modules, ties them together by ID and
 * hands the whole to the store, which makes the class on the fixture's server through the test
 * class factory. Links are resolved after the modules exist, so the order in which modules are
 * stored does not matter. What does not fit stays unconnected or is left out while the rest is
 * built, and log lines are captured to check what was reported. The test of constant texts drives
 * the linker directly, without the store.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "entity/EntityClass.h"
#include "event/EventSource.h"
#include "modul/EntityModulManager.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "support/ClassFactoryFixture.h"
#include "support/DescribedModuls.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A stored entity class filled by the tests and built into a live class of
// the fixture's server through the store, with the test class factory.
class LinkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = describedStore();
        stored = new GameEntityInstance();
    }
    // Returns a plain pointer; the reference is held by stored. The pointer is good only while the
    // module stays in that list.
    EntityModulInstance* add(int code, const char16_t* name)
    {
        qel_refptr<EntityModulInstance> m = makeModulInstance(code, name);
        stored->pushBackModul(m.get());
        return m.get();
    }
    // Sets the parent as well as the child entry, because stored paths such as Sensor/Lost in the
    // log are read upwards through the parents.
    EntityModulInstance* addChild(EntityModulInstance* parent, int code, const char16_t* name)
    {
        qel_refptr<EntityModulInstance> m = makeModulInstance(code, name);
        m->setParent(parent);
        parent->pushBackChild(m.get());
        return m.get();
    }
    // Gives null when the instance has no such property or it is of another kind. Most callers use
    // the result unchecked, so name and type must fit the description.
    template <class T>
    static T* value(EntityClassInstance* instance, const char16_t* name)
    {
        return dynamic_cast<T*>(instance->findProperty(name));
    }
    // The reader's input reads the giver's output.
    static void link(EntityModulInstance* reader, const char16_t* input, EntityModulInstance* giver,
                     const char16_t* output)
    {
        // The link stores the giver's ID, not a pointer. The giver only has to exist in the stored
        // data; its live module is looked up during the build.
        auto* in = value<EntityModulNormalProperty>(reader, input);
        in->setIValueType(ivLink);
        in->setSource(value<EntityModulIDProperty>(giver, output)->getID());
    }
    // The class is kept in the fixture's list, which makes the returned plain pointer usable after
    // this function ends. A failed build adds nothing and returns null.
    EntityClass* build(const char16_t* name = u"Player")
    {
        qel_refptr<EntityClass> cls = store->createEntityClass(f.server.get(), stored.get(), CQelString(name, false));
        if (cls)
            f.classes.push_back(cls);
        return cls.get();
    }
    // Finds only modules directly in the class, not those inside a container, and gives null for a
    // missing name or another type.
    template <class T>
    T* modul(EntityClass* cls, const char16_t* name)
    {
        return dynamic_cast<T*>(cls->getEntityModulByName(CQelString(name, false)));
    }
    // Expects a relay of that name to exist at the top level; there is no check for null.
    float read(EntityClass* cls, const char16_t* name) { return modul<TestRelayModul>(cls, name)->getValue(nullptr); }

    // Members are destroyed in reverse order: the stored tree goes first, then the class factory,
    // and the server with its classes last.
    ServerFixture f;
    ScopedClassFactory factory;
    EntityGeneralStore* store = nullptr;
    qel_refptr<GameEntityInstance> stored;
};

TEST_F(LinkerTest, ModulesAreNamedDownTheTreeAndAClassWithoutMovementGetsTheFallback)
{
    EntityModulInstance* root = add(kSensorCode, u"Root");
    EntityModulInstance* sensor = addChild(root, kSensorCode, u"Sensor");
    addChild(sensor, kLeafCode, u"Eye");

    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(factory.factory.made, 1);
    EXPECT_EQ(toUtf8(cls->getEntityName()), "Player");
    EXPECT_EQ(f.server->getEntityClassByName(u"Player"), cls);
    EntityModulManager* table = f.server->getEntityModulManager();
    // The server's table puts the class name in front: the module Root_Sensor_Eye of the class
    // Player is entered as Player_Root_Sensor_Eye. The module's own name carries just the path
    // down the tree.
    EntityModul* top = table->find(u"Player_Root");
    EntityModul* middle = table->find(u"Player_Root_Sensor");
    EntityModul* bottom = table->find(u"Player_Root_Sensor_Eye");
    ASSERT_NE(top, nullptr);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(toUtf8(middle->getName()), "Root_Sensor");
    EXPECT_EQ(toUtf8(bottom->getName()), "Root_Sensor_Eye");
    EXPECT_EQ(middle->getEntityParent(), top);
    EXPECT_EQ(bottom->getEntityParent(), middle);
    EXPECT_EQ(cls->getEntityModulByName(u"Root"), top);
    EXPECT_EQ(cls->getEntityModulByName(u"Root_Sensor"), nullptr); // children are their container's

    // No stored module is a movement module, so the build adds one under this name. The class then
    // counts two modules, Root and the added one.
    auto* movement = modul<TestMovementModul>(cls, u"default_movement");
    ASSERT_NE(movement, nullptr);
    EXPECT_EQ(factory.factory.getMovement(cls), movement);
    EXPECT_EQ(cls->getModulCount(), 2);
}

TEST_F(LinkerTest, AStoredMovementModuleKeepsItsPlaceAndItsValues)
{
    EntityModulInstance* walk = add(kMovementCode, u"Walk");
    // The stored text 4.5 is turned into the float member during the build. As this module already
    // gives the class its movement, no default_movement is added and the count stays 1.
    value<EntityModulNormalProperty>(walk, u"Speed")->setValue(u"4.5");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    auto* movement = modul<TestMovementModul>(cls, u"Walk");
    ASSERT_NE(movement, nullptr);
    EXPECT_FLOAT_EQ(movement->speed, 4.5f);
    EXPECT_EQ(factory.factory.getMovement(cls), movement);
    EXPECT_EQ(cls->getEntityModulByName(u"default_movement"), nullptr);
    EXPECT_EQ(cls->getModulCount(), 1);
}

TEST_F(LinkerTest, WithoutAFactoryNoClassIsBuilt)
{
    testsupport::LogCapture log;
    // Takes away the factory that the fixture installed. The build must fail with a log line and
    // leave no entry under the name on the server.
    store->setClassFactory(nullptr);
    add(kLeafCode, u"Leaf");
    EXPECT_EQ(build(u"Lonely"), nullptr);
    EXPECT_TRUE(log.contains("'Lonely': no entity class factory is installed"));
    EXPECT_EQ(f.server->getEntityClassByName(u"Lonely"), nullptr);
}

// The server's name map keeps the class that had the name first; the new
// class still takes the name and is built.
TEST_F(LinkerTest, AClassNameInUseStaysWithTheFirstClass)
{
    // The name clash is reported in a message box; the capture has to be there before the second
    // class is built, to take its text.
    testsupport::MessageBoxCapture shown;
    EntityClass* first = f.makeClass(u"Player");
    add(kLeafCode, u"Leaf");
    EntityClass* second = build(u"Player");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(toUtf8(second->getEntityName()), "Player");
    EXPECT_EQ(f.server->getEntityClassByName(u"Player"), first);
    EXPECT_TRUE(shown.contains("There is already an entity with the name 'Player'"));
    EXPECT_NE(modul<TestLeafModul>(second, u"Leaf"), nullptr);
}

TEST_F(LinkerTest, UnknownModuleClassesBuildNothingAndTheRestIsBuilt)
{
    // The description name matches no module class. The same is done once at the top level and
    // once below Root, as a child must be skipped just like a top module and its siblings still
    // built.
    qel_refptr<EntityModulInstance> unknown(new EntityModulInstance());
    unknown->setDescName(u"NoSuchModul");
    unknown->setModulName(u"Ghost");
    stored->pushBackModul(unknown.get());
    EntityModulInstance* root = add(kSensorCode, u"Root");
    qel_refptr<EntityModulInstance> unknownChild(new EntityModulInstance());
    unknownChild->setDescName(u"NoSuchModul");
    unknownChild->setParent(root);
    root->pushBackChild(unknownChild.get());
    addChild(root, kLeafCode, u"Leaf");

    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    auto* built = modul<TestSensorModul>(cls, u"Root");
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->getModulCount(), 3); // the value, the event output, the leaf
    // A sensor's own two modules come first, so the first stored child that could be built stands
    // at index 2.
    EXPECT_EQ(toUtf8(built->getModul(2)->getName()), "Root_Leaf");
    EXPECT_EQ(cls->getModulCount(), 2); // Root and the fallback movement
}

// Input links resolve after the whole class is built, in either build order.
TEST_F(LinkerTest, AnInputReadsTheOtherModulesOutputWhateverTheBuildOrder)
{
    for (bool readerFirst : {true, false}) {
        SCOPED_TRACE(readerFirst ? "reader first" : "giver first");
        // Both rounds share one stored instance, so the modules of the first round must go. The
        // class names differ because the first class is still on the server.
        stored->clearModuls();
        EntityModulInstance* reader = nullptr;
        EntityModulInstance* giver = nullptr;
        if (readerFirst) {
            reader = add(kRelayCode, u"A");
            giver = add(kRelayCode, u"B");
        } else {
            giver = add(kRelayCode, u"B");
            reader = add(kRelayCode, u"A");
        }
        // A relay gives 1 plus what its inputs read. C has no input and gives 1, B reads C and
        // gives 2, A reads B and gives 3.
        link(giver, u"In", add(kRelayCode, u"C"), u"Out");
        link(reader, u"In", giver, u"Out");
        EntityClass* cls = build(readerFirst ? u"First" : u"Second");
        ASSERT_NE(cls, nullptr);
        EXPECT_FLOAT_EQ(read(cls, u"A"), 3.0f);
        EXPECT_EQ(modul<TestRelayModul>(cls, u"A")->in, modul<TestRelayModul>(cls, u"B"));
    }
}

TEST_F(LinkerTest, ADiamondOfValueLinksLinksFully)
{
    testsupport::LogCapture log;
    EntityModulInstance* a = add(kRelayCode, u"A");
    EntityModulInstance* b = add(kRelayCode, u"B");
    EntityModulInstance* c = add(kRelayCode, u"C");
    EntityModulInstance* d = add(kRelayCode, u"D");
    link(a, u"In", b, u"Out");
    link(a, u"In2", c, u"Out");
    link(b, u"In", d, u"Out");
    link(c, u"In", d, u"Out");
    // A second path from B to D through C.
    link(b, u"In2", c, u"Out");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    // D gives 1, C gives 1 + 1 = 2, B gives 1 + 1 + 2 = 4 and A gives 1 + 4 + 2 = 7. D is reached
    // by several paths, which is no loop, so the loop check must not refuse any of these links.
    EXPECT_FLOAT_EQ(read(cls, u"D"), 1.0f);
    EXPECT_FLOAT_EQ(read(cls, u"C"), 2.0f);
    EXPECT_FLOAT_EQ(read(cls, u"B"), 4.0f);
    EXPECT_FLOAT_EQ(read(cls, u"A"), 7.0f);
    EXPECT_EQ(log.countStartingWith("Could not link"), 0);
}

// A loop of value links would make the first read recurse without end: the
// link that closes it stays unconnected and is logged.
TEST_F(LinkerTest, TheLinkThatClosesALoopStaysUnconnected)
{
    testsupport::LogCapture log;
    EntityModulInstance* a = add(kRelayCode, u"A");
    EntityModulInstance* b = add(kRelayCode, u"B");
    EntityModulInstance* c = add(kRelayCode, u"C");
    EntityModulInstance* self = add(kRelayCode, u"Self");
    link(a, u"In", b, u"Out");
    link(b, u"In", c, u"Out");
    link(c, u"In", a, u"Out"); // closes A -> B -> C -> A
    link(self, u"In", self, u"Out");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    // The links of A and B are already made when C's turn comes, so C's is the one refused. C then
    // gives 1, B 2 and A 3. A relay that reads itself is the shortest loop and is refused in the
    // same way.
    EXPECT_EQ(modul<TestRelayModul>(cls, u"C")->in, nullptr);
    EXPECT_EQ(modul<TestRelayModul>(cls, u"Self")->in, nullptr);
    EXPECT_FLOAT_EQ(read(cls, u"A"), 3.0f);
    EXPECT_FLOAT_EQ(read(cls, u"Self"), 1.0f);
    // One message for C and one for Self; the module names that follow tell them apart.
    EXPECT_EQ(log.countContaining("Could not link input: TestRelayModul::In (the link would close a loop of value links)"),
              2);
    EXPECT_TRUE(log.contains("Modulname: C"));
    EXPECT_TRUE(log.contains("Modulname: Self"));
}

TEST_F(LinkerTest, AnInputOfAnotherValueTypeStaysUnconnected)
{
    testsupport::LogCapture log;
    EntityModulInstance* reader = add(kRelayCode, u"Reader");
    EntityModulInstance* giver = add(kRelayCode, u"Giver");
    link(reader, u"In", giver, u"Count"); // float input, int source
    link(reader, u"In2", giver, u"Out");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    // The refusal concerns this one input only: the second input of the same module is linked, and
    // nothing is logged for it.
    EXPECT_EQ(modul<TestRelayModul>(cls, u"Reader")->in, nullptr);
    EXPECT_NE(modul<TestRelayModul>(cls, u"Reader")->in2, nullptr);
    ASSERT_EQ(log.countStartingWith("Could not link"), 1);
    EXPECT_TRUE(log.contains("Could not link input: TestRelayModul::In (the source gives another value type)"));
    EXPECT_TRUE(log.contains("Modulname: Reader"));
}

TEST_F(LinkerTest, PointersLinkToModulesOfTheirClassOnly)
{
    EntityModulInstance* leaf = add(kLeafCode, u"Leaf");
    EntityModulInstance* sensor = add(kSensorCode, u"Sensor");
    EntityModulInstance* good = add(kRelayCode, u"Good");
    EntityModulInstance* wrong = add(kRelayCode, u"Wrong");
    EntityModulInstance* lost = addChild(sensor, kRelayCode, u"Lost");
    // The pointer property Leaf takes a TestLeafModul. Good names one, Wrong names a sensor, and
    // Lost names an ID that no module has.
    value<EntityModulIDSourceProperty>(good, u"Leaf")->setID(leaf->getID());
    value<EntityModulIDSourceProperty>(wrong, u"Leaf")->setID(sensor->getID());
    value<EntityModulIDSourceProperty>(lost, u"Leaf")->setID(createCode());
    // A pointer of any module class takes a module built later.
    value<EntityModulIDSourceProperty>(sensor, u"Target")->setID(good->getID());

    // Started after the stored data is set up, so that only lines from the build are compared
    // below.
    testsupport::LogCapture log;
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(modul<TestRelayModul>(cls, u"Good")->leaf, modul<TestLeafModul>(cls, u"Leaf"));
    EXPECT_EQ(modul<TestSensorModul>(cls, u"Sensor")->target, modul<TestRelayModul>(cls, u"Good"));
    EXPECT_EQ(modul<TestRelayModul>(cls, u"Wrong")->leaf, nullptr);
    // Lost sits inside Sensor and cannot be found through the class, so it is looked up in the
    // server's table under its full name.
    auto* lostModul = dynamic_cast<TestRelayModul*>(f.server->getEntityModulManager()->find(u"Player_Sensor_Lost"));
    ASSERT_NE(lostModul, nullptr);
    EXPECT_EQ(lostModul->leaf, nullptr);
    // Each refused pointer logs two lines, the property and the stored path of its module, written
    // with a slash. Lost comes before Wrong although it was added later, because it belongs to
    // Sensor, which stands before Wrong in the class. An ID without a target gives no reason in
    // brackets; a target of the wrong class does.
    const std::vector<std::string> expected = {
        "Could not link property: TestRelayModul::Leaf",
        "Modulname: Sensor/Lost",
        "Could not link property: TestRelayModul::Leaf (the target module is of another class)",
        "Modulname: Wrong",
    };
    EXPECT_EQ(log.lines, expected);
}

TEST_F(LinkerTest, AnElementsPointerNamesTheModuleItIsPartOf)
{
    EntityModulInstance* leaf = add(kLeafCode, u"Leaf");
    EntityModulInstance* root = add(kSensorCode, u"Root");
    auto* points = value<EntityModulListProperty>(root, u"Points");
    ASSERT_NE(points, nullptr);
    // Both elements are TestPoint, the first allowed type. One anchor names the stored leaf, the
    // other an ID that belongs to nothing.
    EntityClassInstance* anchored = points->addElement(0);
    EntityClassInstance* adrift = points->addElement(0);
    ASSERT_NE(adrift, nullptr);
    value<EntityModulIDSourceProperty>(anchored, u"Anchor")->setID(leaf->getID());
    value<EntityModulIDSourceProperty>(adrift, u"Anchor")->setID(createCode());

    testsupport::LogCapture log;
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    auto* built = modul<TestSensorModul>(cls, u"Root");
    ASSERT_NE(built, nullptr);
    ASSERT_EQ(built->points.getCount(), 2);
    EXPECT_EQ(built->points.get(0)->anchor, modul<TestLeafModul>(cls, u"Leaf"));
    EXPECT_EQ(built->points.get(1)->anchor, nullptr);
    // The log names the module that holds the list, and writes "Part Of Modul" where a module's
    // own pointer would give "Modulname". The element whose anchor was found logs nothing.
    const std::vector<std::string> expected = {"Could not link property: TestPoint::Anchor", "Part Of Modul: Root"};
    EXPECT_EQ(log.lines, expected);
}

// Connections of Sensor's OnHit (one int parameter) to the method hit of
// Target (int, float, string parameters).
class EventLinkTest : public LinkerTest {
protected:
    // The base setup has to run first, since add() puts the modules into the stored instance
    // created there.
    void SetUp() override
    {
        LinkerTest::SetUp();
        sender = add(kSensorCode, u"Sender");
        target = add(kSensorCode, u"Target");
        relay = add(kRelayCode, u"Relay");
    }
    // The ID of an entry is that of the method it calls, not one of its own. The returned pointer
    // stays good while the event's list holds the entry.
    EntityModulEventEntry* connect(double delay, double reload, const SCode& method)
    {
        qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
        entry->setID(method);
        entry->setDelay(delay);
        entry->setReloadTime(reload);
        value<EntityModulEvent>(sender, u"OnHit")->pushBackEntry(entry.get());
        return entry.get();
    }
    SCode hit() { return value<EntityModulMethod>(target, u"hit")->getID(); }
    // Which method parameter a record fills follows from its place in the entry: the first bind()
    // fills parameter 0, the next parameter 1. The number given here is something else, the index
    // of the event's own parameter, and counts only for epEventParameter; the text counts for
    // epValue and the source for epSource.
    static void bind(EntityModulEventEntry* entry, TEntityEventParameter type, const char16_t* text, int parameter,
                     const SCode& source)
    {
        qel_refptr<EntityModulEventParameter> record(new EntityModulEventParameter());
        record->setType(type);
        record->setValue(text);
        record->setParameter(parameter);
        record->setSource(source);
        entry->pushBackParameter(record.get());
    }
    SCode relayOut() { return value<EntityModulIDProperty>(relay, u"Out")->getID(); }

    EntityModulInstance* sender = nullptr;
    EntityModulInstance* target = nullptr;
    EntityModulInstance* relay = nullptr;
};

TEST_F(EventLinkTest, ConnectionsReachTheirMethodAndBindFittingParametersOnly)
{
    // Of the three records here only the constant 5 is bound. The second asks for event parameter
    // 3, where OnHit has just index 0, and the third offers the relay's float to a string; both
    // are logged.
    EntityModulEventEntry* first = connect(0.5, 2, hit());
    bind(first, epValue, u"5", 0, SCode());
    bind(first, epEventParameter, u"", 3, SCode()); // OnHit has one parameter
    bind(first, epSource, u"", 0, relayOut());      // float into a string parameter
    connect(0, 0, createCode());                    // names no method: skipped
    EntityModulEventEntry* second = connect(0, 0, hit());
    bind(second, epEventParameter, u"", 0, SCode()); // OnHit's int into int
    bind(second, epSource, u"", 0, relayOut());      // float into float
    bind(second, epEventParameter, u"", 0, SCode()); // int into a string parameter
    // A type value outside those used above. It binds nothing and logs nothing.
    bind(second, static_cast<TEntityEventParameter>(9), u"", 0, SCode());
    EntityModulEventEntry* third = connect(0, 0, hit());
    bind(third, epSource, u"", 0, createCode()); // names no source: unbound, quiet

    testsupport::LogCapture log;
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    auto* from = modul<TestSensorModul>(cls, u"Sender");
    auto* to = modul<TestSensorModul>(cls, u"Target");
    // Four connections were stored, but the one whose ID names no method is dropped, which leaves
    // three. The third is kept even though its parameter stays unbound.
    ASSERT_EQ(from->onHit->getEventCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(from->onHit->getEvent(i).targetModul, to);
        EXPECT_EQ(from->onHit->getEvent(i).creator.get(), to->hitCreator.get());
    }
    EXPECT_DOUBLE_EQ(from->onHit->getEvent(0).delay, 0.5);
    EXPECT_DOUBLE_EQ(from->onHit->getEvent(0).reloadTime, 2);

    // All three events share the target's one creator, so its record runs across them: the
    // constant 5 at index 0 from the first, then the event's int at index 0 and the relay's float
    // at index 1 from the second.
    const std::vector<TypedCreator::Bound>& bound = to->hitCreator->bound;
    ASSERT_EQ(bound.size(), 3u);
    EXPECT_EQ(bound[0].index, 0);
    ASSERT_NE(bound[0].intSource, nullptr);
    EXPECT_EQ(bound[0].intSource->getValue(nullptr), 5);
    EXPECT_EQ(bound[1].index, 0);
    EXPECT_EQ(bound[1].valueType, ptInt);
    EXPECT_EQ(bound[2].index, 1);
    EXPECT_EQ(bound[2].valueType, ptFloat);

    // Each refusal logs a line with its reason and a line with the sending module. The number
    // after "parameter" is the place in the method, so the first two come from the first
    // connection and the last from the second.
    const std::vector<std::string> expected = {
        "Could not link event parameter: TestSensorModul::OnHit (parameter 1: the event has no parameter 3)",
        "Modulname: Sender",
        "Could not link event parameter: TestSensorModul::OnHit (parameter 2: the source gives another value type)",
        "Modulname: Sender",
        "Could not link event parameter: TestSensorModul::OnHit (parameter 2: the event's parameter 0 is of another "
        "value type)",
        "Modulname: Sender",
    };
    EXPECT_EQ(log.lines, expected);
}

// Constants are parsed without throwing: a text that does not convert
// leaves the parameter unbound and is logged, an entity parameter has no
// text form and stays unbound quietly.
TEST(LinkerConstants, ConstantTextsThatDoNotConvertLeaveTheParameterUnbound)
{
    testsupport::LogCapture log;
    ServerFixture f;
    EntityClass* cls = f.makeClass(u"Constants");
    qel_refptr<CEntityModulLinker> linker(new CEntityModulLinker(cls));
    // The five types line up with the five texts below, by position.
    qel_refptr<TypedCreator> creator(new TypedCreator({ptVector3, ptBox, ptInt, ptEntity, ptVector3}));
    const SCode method = createCode();
    linker->addMethod(method, new CUniversalMethodAccess(creator.get(), nullptr));
    auto* source = new EventSource1P<int>(cls, nullptr);
    qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
    entry->setID(method);
    // The two cut-off texts fail for the vector and the box, abc becomes the int 0, x is passed
    // over for the entity, and the complete vector is taken. That leaves two bound parameters, at
    // index 2 and 4.
    for (const char16_t* text : {u"(1, 2", u"(1, 2, 3, 4, 5", u"abc", u"x", u"(1, 2, 3)"}) {
        qel_refptr<EntityModulEventParameter> record(new EntityModulEventParameter());
        record->setType(epValue);
        record->setValue(text);
        entry->pushBackParameter(record.get());
    }
    // The linker is given the method and the connection first; resolve() then brings them together
    // through the shared method ID, and only after that is there something bound to check.
    linker->addEventConnection(source, entry.get());
    EXPECT_NO_THROW(linker->resolve());
    ASSERT_EQ(creator->bound.size(), 2u);
    EXPECT_EQ(creator->bound[0].index, 2); // leading digits: none, so 0
    ASSERT_NE(creator->bound[0].intSource, nullptr);
    EXPECT_EQ(creator->bound[0].intSource->getValue(nullptr), 0);
    EXPECT_EQ(creator->bound[1].index, 4);
    EXPECT_EQ(creator->bound[1].valueType, ptVector3);
    // Only the vector and the box are reported. The int counts as converted, and the entity
    // parameter is left out without a line.
    EXPECT_EQ(log.countContaining("does not convert"), 2);
    EXPECT_TRUE(log.contains("parameter 0: the value '(1, 2' does not convert"));
}

TEST_F(LinkerTest, AnInstanceIsNeverBuiltInsideItself)
{
    testsupport::LogCapture log;
    EntityModulInstance* root = add(kLoopCode, u"Root");
    EntityModulInstance* inner = addChild(root, kLoopCode, u"Inner");
    // Inner holds its parent as child, and Root holds itself in its list.
    inner->pushBackChild(root);
    // The list is a second way for an instance to end up inside itself, besides the child list,
    // and both have to be caught.
    auto* loops = value<EntityModulListProperty>(root, u"Loops");
    ASSERT_NE(loops, nullptr);
    loops->pushBackChild(root);

    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    auto* built = modul<TestLoopModul>(cls, u"Root");
    ASSERT_NE(built, nullptr);
    // Root is refused in its own list, so the list is empty. Inner is built as Root's one module,
    // and Root is refused again inside Inner, which therefore stays empty.
    EXPECT_EQ(built->loops.getCount(), 0);
    ASSERT_EQ(built->getModulCount(), 1);
    auto* innerModul = dynamic_cast<EntityModulContainer*>(built->getModul(0));
    ASSERT_NE(innerModul, nullptr);
    EXPECT_EQ(innerModul->getModulCount(), 0);
    // Logged once for the list and once for the child list of Inner; the name is that of the
    // instance being refused, not of its holder.
    EXPECT_EQ(log.countContaining("TestLoopModul 'Root' holds itself; it is not built inside itself"), 2);

    // The stored tree lets go of itself, so that it can go.
    loops->clearChildren();
    inner->removeChild(root);
}

TEST_F(LinkerTest, BuildingStopsBelowTheDepthBound)
{
    testsupport::LogCapture log;
    EntityModulInstance* level = add(kSensorCode, u"L");
    // With the module at the top this makes a chain of maxBuildDepth + 6 stored modules, enough to
    // run past the bound.
    const int levels = EntityGeneralStore::maxBuildDepth + 5;
    for (int i = 0; i < levels; ++i)
        level = addChild(level, kSensorCode, u"L");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    int depth = 0;
    EntityModulContainer* walk = modul<EntityModulContainer>(cls, u"L");
    // A sensor with a built child has three modules, its own two and the child at index 2; the
    // deepest one built has only two, which ends the walk. Each step goes one level down, so the
    // top module plus maxBuildDepth levels below it were built.
    while (walk && walk->getModulCount() == 3) {
        walk = dynamic_cast<EntityModulContainer*>(walk->getModul(2));
        ++depth;
    }
    EXPECT_EQ(depth, EntityGeneralStore::maxBuildDepth);
    // Five stored levels are left out, yet there is one message: nothing below the first refused
    // level is visited.
    EXPECT_EQ(log.countContaining("levels; it is not built"), 1);
}

TEST_F(LinkerTest, AModuleOfAClassTheGameDoesNotKnowIsLeftOutAndLogged)
{
    testsupport::LogCapture log;
    add(kSensorCode, u"Known");
    EntityModulInstance* unknown = add(kSensorCode, u"Unknown");
    // The instance was made from a sensor's description and keeps its properties; only the class
    // name the build looks for is changed to one that does not exist.
    unknown->setDescName(u"NoSuchModul");
    EntityClass* cls = build();
    ASSERT_NE(cls, nullptr);
    EXPECT_NE(modul<EntityModulContainer>(cls, u"Known"), nullptr);
    EXPECT_EQ(modul<EntityModulContainer>(cls, u"Unknown"), nullptr);
    // This check and the next look for two parts of the message, and each part must occur once.
    // The known module beside it is built as usual.
    EXPECT_EQ(log.countContaining("Entity class: the module class NoSuchModul"), 1);
    EXPECT_EQ(log.countContaining("is not known to this game; the module is left out"), 1);
}

} // namespace
