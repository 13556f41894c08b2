/*
 * Checks the global store of class descriptions: how its two lists are filled, what a description
 * holds, how names are found and made unique, how kinds follow parent names, and how the lists
 * pass through an archive. Tests that need the described classes start with describedStore(); it
 * may run repeatedly without adding anything. As the store is shared between tests, they compare
 * counts before and after instead of expecting fixed totals. Descriptions a test makes itself are
 * held in local references, so their names leave the store's table when the test ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "io/ObjectArchive.h"
#include "io/BinaryDocument.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/DescribedModuls.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Compares addresses, not names, so it answers how often this very description is in the list. The
// template serves the list of all descriptions and the list of module descriptions; for the latter
// each entry is converted to the base type before the comparison.
template <class T>
int countOf(CReferenceList<T>& list, EntityClassDesc* d)
{
    int n = 0;
    for (T* e : list)
        n += e == d;
    return n;
}

// Gives the position of the first description with the class code, or -1 if there is none. Empty
// entries are skipped before their code is read.
int indexIn(CReferenceList<EntityClassDesc>& list, int code)
{
    for (int i = 0; i < list.getCount(); ++i)
        if (list.get(i) && list.get(i)->getClassTypeCode() == SCode(code))
            return i;
    return -1;
}

// Keeps the order of getProperties(), inherited members included, so the tests can check order and
// completeness in one comparison.
std::vector<std::string> memberNames(EntityClassDesc* d)
{
    std::vector<std::string> names;
    for (EntityModulNameDesc* m : d->getProperties())
        names.push_back(toUtf8(m->getName()));
    return names;
}

TEST(ModulTypeStore, EveryRegisteredModuleClassHasOneDescriptionInBothLists)
{
    EntityGeneralStore* store = describedStore();
    EXPECT_EQ(store->getRegistrarCount(), 0);
    const int descriptions = store->getDescriptionCount();
    const int moduls = store->getModulDescCount();
    for (int code : {kSensorCode, kLeafCode, kDerivedCode, kLoopCode}) {
        // The assertion has to come first, as the checks after it use the description and its
        // name.
        qel_refptr<EntityClassDesc> d = store->findType(SCode(code));
        ASSERT_NE(d, nullptr) << code;
        EXPECT_EQ(countOf(store->getDescriptions(), d.get()), 1) << code;
        EXPECT_EQ(countOf(store->getModulDescs(), d.get()), 1) << code;
        EXPECT_EQ(store->findDescription(d->getName()), d.get());
    }
    // findType found them: nothing new; a second run has nothing to do.
    describedStore();
    // Both the lookups by code and the second describedStore() call lie between the two readings,
    // so a duplicate made by either would show.
    EXPECT_EQ(store->getDescriptionCount(), descriptions);
    EXPECT_EQ(store->getModulDescCount(), moduls);

    // Row order, except that a class asked for while another is described
    // comes before it: the leaf (an allowed child of the sensor) and the
    // point (its list element) precede the sensor.
    CReferenceList<EntityClassDesc>& all = store->getDescriptions();
    // Only relative positions are compared, because the shared list may hold further classes whose
    // places do not matter here.
    EXPECT_LT(indexIn(all, kPointCode), indexIn(all, kSensorCode));
    EXPECT_LT(indexIn(all, kLeafCode), indexIn(all, kSensorCode));
    EXPECT_LT(indexIn(all, kSensorCode), indexIn(all, kDerivedCode));
    EXPECT_LT(indexIn(all, kDerivedCode), indexIn(all, kLoopCode));
}

TEST(ModulTypeStore, ElementClassesAndUnknownCodes)
{
    EntityGeneralStore* store = describedStore();
    qel_refptr<EntityClassDesc> point = store->findType(SCode(kPointCode));
    ASSERT_NE(point, nullptr);
    // The point is described, but not as a module. That is why it may appear in the first list
    // only, as the following checks confirm.
    EXPECT_EQ(dynamic_cast<EntityModulDesc*>(point.get()), nullptr);
    EXPECT_EQ(countOf(store->getDescriptions(), point.get()), 1);
    for (int i = 0; i < store->getModulDescCount(); ++i)
        EXPECT_NE(static_cast<EntityClassDesc*>(store->getModulDesc(i)), point.get());

    // A code without a creator: nothing is described, and the lookup says so.
    const int before = store->getDescriptionCount();
    // The count was taken before either failing call, so the last check covers findType as well as
    // createDescription.
    testsupport::LogCapture log;
    EXPECT_EQ(store->findType(SCode(987654321)), nullptr);
    // The message is counted before createDescription runs, so the expected 1 belongs to findType
    // alone.
    EXPECT_EQ(log.countContaining("no class is registered under the class code " +
                                  toUtf8(codeToString(SCode(987654321)))),
              1);
    EXPECT_EQ(store->createDescription(SCode(987654321)), nullptr);
    EXPECT_EQ(store->getDescriptionCount(), before);
}

TEST(ModulTypeStore, DescribesMembersInCallOrderWithTheirKinds)
{
    EntityGeneralStore* store = describedStore();
    qel_refptr<EntityClassDesc> d = store->findType(SCode(kSensorCode));
    auto* sensor = dynamic_cast<EntityModulDesc*>(d.get());
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(toUtf8(sensor->getName()), "TestSensorModul");
    EXPECT_EQ(toUtf8(sensor->getParent()), "EntityModulContainer");
    EXPECT_EQ(toUtf8(sensor->getCategory()), "Test/Sensors");
    // The comparison covers all kinds of members at once: plain properties, the pointer, the list,
    // the event and the method share one list.
    EXPECT_EQ(memberNames(sensor),
              (std::vector<std::string>{"Range", "Compare", "Area", "Threshold", "Value", "Target", "Points", "OnHit",
                                        "hit"}));

    // The default is stored and compared as text, so its form counts: "10.000000" would not match
    // "10". An empty text means that the member has no default.
    struct Row {
        const char16_t* name;
        int type;
        int mode;
        const char* def;
    };
    const Row rows[] = {{u"Range", ptFloat, pmProperty, "10.000000"},
                        {u"Compare", ptInt, pmProperty, "0"},
                        {u"Area", ptBox, pmProperty, ""},
                        {u"Threshold", ptFloat, pmInput, "1.5"},
                        {u"Value", ptFloat, pmSource, ""}};
    for (const Row& r : rows) {
        // The cast also tests the kind: a pointer, list, event or method of that name would give
        // null and stop the test.
        auto* m = dynamic_cast<EntityModulNormalPropertyDesc*>(sensor->findProperty(r.name));
        ASSERT_NE(m, nullptr) << toUtf8(CQelString(r.name));
        EXPECT_EQ(m->getType(), r.type);
        EXPECT_EQ(m->getMode(), r.mode);
        EXPECT_EQ(toUtf8(m->getDefault()), r.def);
        EXPECT_TRUE(m->getMin().isEmpty() && m->getMax().isEmpty());
    }
    auto* compare = dynamic_cast<EntityModulNormalPropertyDesc*>(sensor->findProperty(u"Compare"));
    // An enum member is stored as ptInt with a table of values and names beside it. The default
    // "0" of Compare in the rows above thus stands for cmGreater.
    ASSERT_EQ(compare->getEnum().getCount(), 2);
    EXPECT_EQ(compare->getEnum().get(0)->getValue(), 0);
    EXPECT_EQ(toUtf8(compare->getEnum().get(0)->getName()), "cmGreater");
    EXPECT_EQ(compare->getEnum().get(1)->getValue(), 1);
    EXPECT_EQ(toUtf8(compare->getEnum().get(1)->getName()), "cmLess");

    auto* target = dynamic_cast<EntityModulPointerPropertyDesc*>(sensor->findProperty(u"Target"));
    ASSERT_NE(target, nullptr);
    // The target class is kept by name, not as a link to its description; the element types of the
    // list below are kept the same way.
    EXPECT_EQ(toUtf8(target->getType()), "TestLeafModul");
    auto* points = dynamic_cast<EntityModulListPropertyDesc*>(sensor->findProperty(u"Points"));
    ASSERT_NE(points, nullptr);
    ASSERT_EQ(points->getTypes().getCount(), 1);
    EXPECT_EQ(toUtf8(points->getTypes().get(0)->getType()), "TestPoint");

    auto* onHit = dynamic_cast<EntityModulEventDesc*>(sensor->findProperty(u"OnHit"));
    ASSERT_NE(onHit, nullptr);
    ASSERT_EQ(onHit->getParameters().getCount(), 1);
    EXPECT_EQ(onHit->getParameters().get(0)->getParameterType(), ptInt);
    // This event parameter carries the name P1, whereas the parameters of the method below have
    // names of their own.
    EXPECT_EQ(toUtf8(onHit->getParameters().get(0)->getParameterName()), "P1");

    // A method accessor with three parameters: three, in parameter order.
    auto* hit = dynamic_cast<EntityModulMethodDesc*>(sensor->findProperty(u"hit"));
    ASSERT_NE(hit, nullptr);
    ASSERT_EQ(hit->getParameters().getCount(), 3);
    const int types[] = {ptInt, ptFloat, ptString};
    const char* names[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hit->getParameters().get(i)->getParameterType(), types[i]);
        EXPECT_EQ(toUtf8(hit->getParameters().get(i)->getParameterName()), names[i]);
        // A parameter's name is held by getParameterName(); the name it inherits as a member
        // description stays empty.
        EXPECT_TRUE(hit->getParameters().get(i)->getName().isEmpty());
    }

    // The class allows itself (the description in progress) and the leaf.
    ASSERT_EQ(sensor->getAllowChildTypes().getCount(), 2);
    // The same object is expected, not merely an equal one: while the sensor is being described, a
    // request for its own class must return the unfinished description instead of starting
    // another.
    EXPECT_EQ(static_cast<EntityClassDesc*>(sensor->getAllowChildTypes().get(0)), sensor);
    EXPECT_EQ(toUtf8(sensor->getAllowChildTypes().get(1)->getName()), "TestLeafModul");
}

TEST(ModulTypeStore, BaseMembersComeFirstAndTheLastParentWins)
{
    EntityGeneralStore* store = describedStore();
    qel_refptr<EntityClassDesc> derived = store->findType(SCode(kDerivedCode));
    ASSERT_NE(derived, nullptr);
    std::vector<std::string> names = memberNames(derived.get());
    // Nine members come from the sensor and fill places 0 to 8, from Range to hit; the class's own
    // two follow at 9 and 10.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names.front(), "Range");
    EXPECT_EQ(names[9], "Extra");
    EXPECT_EQ(names[10], "Label");
    // The sensor's part names EntityModulContainer as parent, as its own description shows; the
    // derived class names its parent later and replaces that.
    EXPECT_EQ(toUtf8(derived->getParent()), "TestSensorModul");
}

TEST(ModulTypeStore, AClassThatListsItselfGetsTheDescriptionInProgress)
{
    EntityGeneralStore* store = describedStore();
    qel_refptr<EntityClassDesc> loop = store->findType(SCode(kLoopCode));
    ASSERT_NE(loop, nullptr);
    // Describing the class asks for the class again through its list. A count of 1 shows that this
    // inner request added no second description.
    EXPECT_EQ(countOf(store->getDescriptions(), loop.get()), 1);
    auto* list = dynamic_cast<EntityModulListPropertyDesc*>(loop->findProperty(u"Loops"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getTypes().getCount(), 1);
    EXPECT_EQ(toUtf8(list->getTypes().get(0)->getType()), "TestLoopModul");
}

TEST(ModulTypeStore, UniqueEntityNamesSkipTakenOnes)
{
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    // These descriptions are not put into any list of the store; having a name is enough for them
    // to count as taken.
    qel_refptr<EntityClassDesc> a(new EntityClassDesc());
    qel_refptr<EntityClassDesc> b(new EntityClassDesc());
    a->setName(u"entity0");
    b->setName(u"entity1");
    // The lowest free number is used: entity0 and entity1 are taken, so entity2 comes out. Once b
    // gives up its name, the gap at 1 is filled first.
    EXPECT_EQ(toUtf8(store->makeUniqueEntityName()), "entity2");
    b->setName(u"other");
    EXPECT_EQ(toUtf8(store->makeUniqueEntityName()), "entity1");
}

TEST(ModulTypeStore, NameTableKeepsEveryLiveDescriptionAndNoDeadOne)
{
    EntityGeneralStore* store = EntityGeneralStore::getInstance();
    qel_refptr<EntityClassDesc> first(new EntityClassDesc());
    qel_refptr<EntityClassDesc> second(new EntityClassDesc());
    first->setName(u"Twin");
    second->setName(u"Twin");
    // Two descriptions may share a name, and the lookup returns the one that took it first.
    EXPECT_EQ(store->findDescription(u"Twin"), first.get());
    // Renaming or destroying one removes only its own entry.
    first->setName(u"Single");
    // With the first one renamed, the second must come to light under the shared name, so the
    // table has to remember both and not just the winner.
    EXPECT_EQ(store->findDescription(u"Twin"), second.get());
    EXPECT_EQ(store->findDescription(u"Single"), first.get());
    first->setName(u"Twin");
    // By now first has taken the shared name again, behind second. Dropping the only reference to
    // second destroys it, and the lookup must move on to first instead of returning a dead
    // pointer.
    second.release();
    EXPECT_EQ(store->findDescription(u"Twin"), first.get());
    first->setName(CQelString());
    // An empty name takes the description out of the table, so neither of its former names leads
    // to it.
    EXPECT_EQ(store->findDescription(u"Twin"), nullptr);
    EXPECT_EQ(store->findDescription(u"Single"), nullptr);
}

TEST(ModulTypeStore, KindTestWalksParentsAndEndsOnCycles)
{
    EntityGeneralStore* store = describedStore();
    qel_refptr<EntityClassInstance> instance(
        EntityClassInstance::createInstanceForDescription(store->findType(SCode(kDerivedCode)).get()));
    struct Row {
        const char16_t* name;
        bool kind;
    };
    // The parent names lead from TestDerivedModul over TestSensorModul to EntityModulContainer.
    // The leaf is only an allowed child of the sensor, not a parent, so it does not count. The
    // empty name matches nothing.
    const Row rows[] = {{u"EntityModul", true},        {u"ReferenceADR", true},         {u"ReferenceQelOB", true},
                        {u"TestDerivedModul", true},   {u"TestSensorModul", true},      {u"EntityModulContainer", true},
                        {u"TestLeafModul", false},     {u"Unrelated", false},           {u"", false}};
    for (const Row& r : rows)
        EXPECT_EQ(instance->isKindOf(r.name), r.kind) << toUtf8(CQelString(r.name));

    // An element class is no module.
    qel_refptr<EntityClassInstance> point(
        EntityClassInstance::createInstanceForDescription(store->findType(SCode(kPointCode)).get()));
    // The base names that hold for a module do not hold for an element class; its own name still
    // does.
    EXPECT_FALSE(point->isKindOf(u"EntityModul"));
    EXPECT_TRUE(point->isKindOf(u"TestPoint"));

    qel_refptr<EntityClassDesc> a(new EntityClassDesc());
    qel_refptr<EntityClassDesc> b(new EntityClassDesc());
    a->setName(u"CycleA");
    b->setName(u"CycleB");
    a->setParent(u"CycleB");
    b->setParent(u"CycleA");
    // From CycleA the walk reaches CycleB in one step and stops with a match. For Elsewhere it
    // would go from A to B and back to A without end, so it must notice the repetition and answer
    // false.
    EXPECT_TRUE(store->isKindOf(a.get(), u"CycleB"));
    EXPECT_FALSE(store->isKindOf(a.get(), u"Elsewhere"));
}

TEST(ModulTypeStore, ArchivesItsDescriptionLists)
{
    EntityGeneralStore* store = describedStore();
    CXQelDocument document;
    saveObjectToNode(document.getRoot(), store);
    CQelOB* read = nullptr;
    testsupport::QuietLog quiet;
    // The loader returns 0 on success and hands the object over through the pointer, which the
    // unique_ptr then owns.
    ASSERT_EQ(loadObjectFromNode(document.getRoot(), nullptr, &read), 0);
    std::unique_ptr<CQelOB> copy(read);
    // This points into the object owned by copy and is valid only as long as copy lives.
    auto* other = dynamic_cast<EntityGeneralStore*>(read);
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->getDescriptionCount(), store->getDescriptionCount());
    ASSERT_EQ(other->getModulDescCount(), store->getModulDescCount());
    for (int i = 0; i < other->getModulDescCount(); ++i) {
        EntityModulDesc* m = other->getModulDesc(i);
        ASSERT_NE(m, nullptr);
        // The module must be the same object in both lists of the copy. If the archive wrote it
        // out twice, the address would not be found and the count would be 0.
        EXPECT_EQ(countOf(other->getDescriptions(), m), 1);
        EXPECT_EQ(toUtf8(m->getName()), toUtf8(store->getModulDesc(i)->getName()));
    }
    // Descriptions read from an archive enter no table of the global store.
    EXPECT_NE(store->findDescription(u"TestSensorModul"), static_cast<EntityClassDesc*>(nullptr));
    // The copies have the same names as the originals, so a lookup by name could return one of
    // them if it had entered the table.
    for (int i = 0; i < other->getDescriptionCount(); ++i)
        EXPECT_NE(store->findDescription(other->getDescription(i)->getName()), other->getDescription(i));
}

} // namespace
