/*
 * Builds live modules from stored instances through the general store and checks what arrives in
 * the module and what is handed to the linker. A test edits the stored properties first and then
 * calls build, which turns the present state of the instance into a new module. Plain values land
 * in members at once, while connections that need other modules are only recorded in the linker
 * under their codes. The last test uses the operator alone, to compare its describing mode with
 * its applying mode.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "store/Linker.h"
#include "support/DescribedModuls.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A stored sensor module instance "Root" of a class named Player, with a
// leaf child "Sensor", built into live modules through the store.
class ApplyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        store = describedStore();
        cls = f.makeClass(u"Player");
        linker = new CEntityModulLinker(cls);
        instance = makeModulInstance(kSensorCode, u"Root");
        ASSERT_NE(instance, nullptr);
        child = makeModulInstance(kLeafCode, u"Sensor");
        // The parent pointer and the child list are two separate ends of the same relation, so
        // both are set here.
        child->setParent(instance.get());
        instance->pushBackChild(child.get());
    }
    template <class T>
    T* stored(const char16_t* name)
    {
        // The result is null when the name is unknown or when the property is of another kind than
        // T.
        return dynamic_cast<T*>(instance->findProperty(name));
    }
    TestSensorModul* build()
    {
        // Each call makes a further module from the current stored values, in the same class and
        // with the same linker, so a test may change a property and build again.
        return dynamic_cast<TestSensorModul*>(store->createModul(instance.get(), CQelString(), linker.get(), cls));
    }

    testsupport::QuietLog quiet;
    EntityGeneralStore* store = nullptr;
    ServerFixture f;
    EntityClass* cls = nullptr;
    qel_refptr<CEntityModulLinker> linker;
    qel_refptr<EntityModulInstance> instance;
    qel_refptr<EntityModulInstance> child;
};

TEST_F(ApplyTest, StoredValuesReachTheModuleAndLinksTheLinker)
{
    stored<EntityModulNormalProperty>(u"Range")->setValue(u"3.5");
    stored<EntityModulNormalProperty>(u"Compare")->setValue(u"1");
    auto* threshold = stored<EntityModulNormalProperty>(u"Threshold");
    // A static input turns its text into a value module of its own; that module is counted later
    // among the children of the built one.
    threshold->setIValueType(ivStatic);
    threshold->setValue(u"2.5");
    auto* onHit = stored<EntityModulEvent>(u"OnHit");
    qel_refptr<EntityModulEventEntry> first(new EntityModulEventEntry());
    qel_refptr<EntityModulEventEntry> second(new EntityModulEventEntry());
    first->setID(createCode());
    second->setID(createCode());
    onHit->pushBackEntry(first.get());
    onHit->pushBackEntry(second.get());
    auto* points = stored<EntityModulListProperty>(u"Points");
    ASSERT_NE(points, nullptr);
    // The first element is left as it was created and the second gets a weight of 4, so the built
    // list must read 1.0 and then 4.0: defaults and stored values stay apart, and the order is
    // kept.
    points->addElement(0);
    EntityClassInstance* heavy = points->addElement(0);
    ASSERT_NE(heavy, nullptr);
    EXPECT_EQ(heavy->getParent(), instance.get());
    dynamic_cast<EntityModulNormalProperty*>(heavy->findProperty(u"Weight"))->setValue(u"4");

    TestSensorModul* modul = build();
    ASSERT_NE(modul, nullptr);
    EXPECT_FLOAT_EQ(modul->range, 3.5f);
    EXPECT_EQ(modul->compare, 1);
    ASSERT_NE(modul->threshold, nullptr);
    EXPECT_FLOAT_EQ(modul->threshold->getValue(nullptr), 2.5f);
    ASSERT_EQ(modul->points.getCount(), 2);
    EXPECT_FLOAT_EQ(modul->points.get(0)->weight, 1.0f);
    EXPECT_FLOAT_EQ(modul->points.get(1)->weight, 4.0f);

    // Names: the prefix and the module name; the child below it.
    EXPECT_EQ(toUtf8(modul->getName()), "Root");
    EXPECT_EQ(toUtf8(modul->getUniqueName()), "Player_Root");
    ASSERT_EQ(modul->getModulCount(), 3); // the value, the event output, the child
    EXPECT_EQ(toUtf8(modul->getModul(2)->getName()), "Root_Sensor");

    // The static threshold is complete in itself and asks for no link.
    EXPECT_TRUE(linker->getInputLinks().empty());
    EXPECT_TRUE(linker->getPointerLinks().empty()); // the target's ID is zero
    // Two entries on one output give two connections in the order they were pushed, and both share
    // the module's onHit as their source.
    ASSERT_EQ(linker->getEventConnections().size(), 2u);
    EXPECT_EQ(linker->getEventConnections()[0].entry.get(), first.get());
    EXPECT_EQ(linker->getEventConnections()[1].entry.get(), second.get());
    EXPECT_EQ(linker->getEventConnections()[0].source, modul->onHit);
    // Sources, methods and modules are each entered under the ID of their stored counterpart,
    // which is how links from other instances can find them later.
    EXPECT_NE(linker->findSource(stored<EntityModulIDProperty>(u"Value")->getID()), nullptr);
    CUniversalMethodAccess* hit = linker->findMethod(stored<EntityModulMethod>(u"hit")->getID());
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->getEventCreator(), modul->hitCreator.get());
    EXPECT_EQ(linker->findModul(instance->getID()), modul);
    EXPECT_EQ(linker->findModul(child->getID()), modul->getModul(2));
}

TEST_F(ApplyTest, LinkedInputsAndPointersWaitForTheLinker)
{
    const SCode source = createCode();
    const SCode target = createCode();
    auto* threshold = stored<EntityModulNormalProperty>(u"Threshold");
    threshold->setSource(source);
    threshold->setIValueType(ivLink);
    stored<EntityModulIDSourceProperty>(u"Target")->setID(target);

    TestSensorModul* modul = build();
    ASSERT_NE(modul, nullptr);
    // Nothing is entered under the fresh source code, so the input stays empty and the request is
    // kept for the linking step.
    EXPECT_EQ(modul->threshold, nullptr);
    ASSERT_EQ(linker->getInputLinks().size(), 1u);
    EXPECT_TRUE(linker->getInputLinks()[0].source == source);
    ASSERT_EQ(linker->getPointerLinks().size(), 1u);
    EXPECT_TRUE(linker->getPointerLinks()[0].target == target);
    // The entry holds the instance and the member name next to the target code, which together
    // tell where the pointer belongs once the target is known.
    EXPECT_EQ(linker->getPointerLinks()[0].instance, instance.get());
    EXPECT_EQ(toUtf8(linker->getPointerLinks()[0].member), "Target");
    EXPECT_EQ(modul->points.getCount(), 0);
}

TEST_F(ApplyTest, InputKindsOutsideTheFourAndUnreadableTextsLeaveMembersAsBuilt)
{
    testsupport::LogCapture log;
    auto* threshold = stored<EntityModulNormalProperty>(u"Threshold");
    threshold->setIValueType(static_cast<TEntityModulPropertyIValueType>(7));
    threshold->setValue(u"5");
    // The closing bracket is missing, so the text can't be read as a box; the member keeps its
    // constructed value and the log names class and member.
    stored<EntityModulNormalProperty>(u"Area")->setValue(u"(1, 2");
    TestSensorModul* modul = build();
    ASSERT_NE(modul, nullptr);
    EXPECT_EQ(modul->threshold, nullptr);
    EXPECT_EQ(modul->area, CBox());
    EXPECT_TRUE(log.contains("TestSensorModul::Area"));
    EXPECT_TRUE(linker->getInputLinks().empty());

    // ivNone clears, ivInstanced sets nothing.
    threshold->setIValueType(ivNone);
    // A new module is built each time, so its empty threshold can't be left over from the build
    // before.
    modul = build();
    EXPECT_EQ(modul->threshold, nullptr);
    threshold->setIValueType(ivInstanced);
    modul = build();
    EXPECT_EQ(modul->threshold, nullptr);
}

TEST_F(ApplyTest, AnInstanceWithoutDescriptionBuildsNothing)
{
    qel_refptr<EntityModulInstance> bare(new EntityModulInstance());
    bare->setDescName(u"NoSuchClass");
    // The count is taken beforehand to show that a failed creation leaves no half-built module in
    // the class.
    const int modules = cls->getClassModulCount();
    EXPECT_EQ(store->createModul(bare.get(), CQelString(), linker.get(), cls), nullptr);
    EXPECT_EQ(cls->getClassModulCount(), modules);
}

TEST(DescOperator, MissingParameterNamesAreEmptyAndReported)
{
    testsupport::QuietLog quiet;
    testsupport::MessageBoxCapture boxes;
    qel_refptr<EntityClassDesc> d(new EntityClassDesc());
    // The source carries two parameters, int and bool, but only one name is passed below. Types
    // come from the source, so both parameters are described, and the second just has an empty
    // name.
    qel_refptr<EventSource> source(new EventSource2P<int, bool>(nullptr, nullptr));
    qel_refptr<CEntityModulDescOperator> op(
        new CEntityModulDescOperator(d.get(), nullptr, CEntityModulDescOperator::modeDescribe, nullptr, nullptr));
    op->addEvent(u"Both", source.get(), {u"count"});
    auto* event = dynamic_cast<EntityModulEventDesc*>(d->findProperty(u"Both"));
    ASSERT_NE(event, nullptr);
    ASSERT_EQ(event->getParameters().getCount(), 2);
    EXPECT_EQ(toUtf8(event->getParameters().get(0)->getParameterName()), "count");
    EXPECT_EQ(event->getParameters().get(0)->getParameterType(), ptInt);
    EXPECT_TRUE(event->getParameters().get(1)->getParameterName().isEmpty());
    EXPECT_EQ(event->getParameters().get(1)->getParameterType(), ptBool);
    EXPECT_TRUE(boxes.contains("fewer parameter names"));

    // Apply mode changes no description.
    qel_refptr<CEntityModulDescOperator> apply(
        new CEntityModulDescOperator(d.get(), nullptr, CEntityModulDescOperator::modeApply, nullptr, nullptr));
    // In describing mode these calls would write to d. Here the parent stays empty, and the one
    // property is still "Both" from the first operator.
    apply->setParent(u"Other");
    apply->addAllowedChildType(SCode(kLeafCode));
    EXPECT_TRUE(d->getParent().isEmpty());
    EXPECT_EQ(d->getProperties().getCount(), 1);
}

} // namespace
