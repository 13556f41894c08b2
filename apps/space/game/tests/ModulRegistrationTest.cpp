/*
 * Holds the class registry and the general store to one table of module types, read from disk once
 * and shared by the tests here. The first tests check the table itself, then walk it against the
 * creators and descriptions, and the registry against the table. Later ones model the order of
 * describing with a recursive walk, save the store to XML and read it back with two parsers, and
 * build modules with and without an owner. The store and the registry are process-wide singletons,
 * so what one test registers stays visible to the next.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityClass.h"
#include "io/ClassRegistry.h"
#include "io/ObjectFile.h"
#include "io/XmlDocument.h"
#include "modul/EntityModul.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/GameFixture.h"
#include "support/RegisteredClass.h"
#include "support/RegistrationTable.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"
#include "value/TimeValues.h"

using namespace QelGame;

namespace {

// A row of the table of creatable module types (tests/data/registration/
// modules.tsv).
struct ModulTypeRow {
    std::string name;
    int number = 0;
    std::string category;
    // One-based position in the table, checked against the vector index: index 0 holds row 1 and
    // index 134 holds row 135.
    int row = 0;
    // A pending row keeps its place and number in the table, but must have neither a creator nor a
    // description.
    bool pending = false;
};

const std::vector<ModulTypeRow>& modulTypeTable()
{
    // Loaded on the first call and handed out by reference afterwards. std::stoi throws on a cell
    // that does not start with a number; the static then stays unset, and the next call loads the
    // table again.
    static const std::vector<ModulTypeRow> rows = [] {
        std::vector<ModulTypeRow> read;
        for (const gametest::RegistrationRow& r : gametest::loadRegistrationTable("modules").rows)
            read.push_back({r["name"], std::stoi(r["number"]), r["category"], std::stoi(r["row"]), r.isPending()});
        return read;
    }();
    return rows;
}

std::set<std::string> tableNames()
{
    // Pending rows are included, and repeated names collapse into one, so duplicates have to be
    // caught on the table itself.
    std::set<std::string> names;
    for (const ModulTypeRow& row : modulTypeTable())
        names.insert(row.name);
    return names;
}

EntityGeneralStore* store()
{
    return EntityGeneralStore::getInstance();
}

std::vector<std::string> modulDescNames()
{
    std::vector<std::string> names;
    // A null entry becomes a blank name instead of being skipped, so an index into the result is
    // also an index into the store's list.
    for (EntityModulDesc* d : store()->getModulDescs())
        names.push_back(d ? toUtf8(d->getName()) : std::string());
    return names;
}

int indexOf(const std::vector<std::string>& names, const std::string& name)
{
    // The first match wins. The -1 for an absent name sorts before any real index, so a caller
    // comparing places must rule it out first.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

TEST(ModulRegistration, TheTableListsEachTypeOnceInRowOrder)
{
    const std::vector<ModulTypeRow>& table = modulTypeTable();
    // The exact count is part of the check: a row added to the table needs this number raised too.
    ASSERT_EQ(table.size(), 135u);
    std::set<std::string> names;
    std::set<int> numbers;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        EXPECT_EQ(table[i].row, static_cast<int>(i) + 1);
        // insert() reports false in .second when the value was already there, which is how a
        // repeated name or number shows up.
        EXPECT_TRUE(names.insert(table[i].name).second);
        EXPECT_TRUE(numbers.insert(table[i].number).second);
        EXPECT_GT(table[i].number, 0);
        EXPECT_FALSE(table[i].category.empty());
    }
}

// Every built row has one creator under its class id and name, one
// description under both, and its category; a pending row is not faked.
TEST(ModulRegistration, EveryBuiltRowIsRegisteredOnceWithItsNumberAndCategory)
{
    CRTTIManager* registry = CRTTIManager::getInstance();
    // Taken once before the loop, so the rows are compared with the same snapshot of the store's
    // list.
    const std::vector<std::string> described = modulDescNames();
    for (const ModulTypeRow& row : modulTypeTable()) {
        SCOPED_TRACE(row.name);
        if (row.pending) {
            EXPECT_EQ(registry->findCreator(SCode(row.number)), nullptr);
            EXPECT_EQ(indexOf(described, row.name), -1);
            continue;
        }
        qel_refptr<ReferenceQelOB> made = gametest::expectRegisteredOnce(row.number, row.name.c_str());
        // Borrowed from made, which keeps the module alive until the end of this pass.
        auto* modul = dynamic_cast<EntityModul*>(made.get());
        ASSERT_NE(modul, nullptr);
        EXPECT_EQ(toUtf8(modul->getCategory()), row.category);

        EntityClassDesc* byName = store()->findDescription(fromUtf8(row.name));
        qel_refptr<EntityClassDesc> byCode = store()->findType(SCode(row.number));
        auto* modulDesc = dynamic_cast<EntityModulDesc*>(byCode.get());
        ASSERT_NE(modulDesc, nullptr);
        // Compares addresses: the lookup by name and the lookup by number must reach the same
        // description object, not two equal ones.
        EXPECT_EQ(byName, byCode.get());
        EXPECT_EQ(toUtf8(modulDesc->getName()), row.name);
        EXPECT_TRUE(modulDesc->getClassTypeCode() == SCode(row.number));
        EXPECT_EQ(toUtf8(modulDesc->getCategory()), row.category);
        // A lookup returns a single description and would hide a second one of the same name, so
        // the matches in the full list are counted.
        int copies = 0;
        for (const std::string& name : described)
            copies += name == row.name;
        EXPECT_EQ(copies, 1);
    }
}

// Every module class with a creator is a row of the table (test modules
// aside): nothing creatable is left out of the store's list.
TEST(ModulRegistration, EveryCreatableModuleClassIsInTheTable)
{
    const std::set<std::string> names = tableNames();
    CRTTIManager* registry = CRTTIManager::getInstance();
    std::vector<std::string> missing;
    for (int i = 0; i < registry->getCreatorCount(); ++i) {
        CClassRTTI* creator = registry->getCreator(i);
        // The registry also holds creators of other classes, so an instance is built to learn from
        // its dynamic type whether it is a module.
        CQelOB* made = creator->createInstance(nullptr);
        // Must be worked out before the object is discarded, because the cast reads the living
        // object.
        const bool isModul = dynamic_cast<EntityModul*>(made) != nullptr;
        discardBuiltObject(made);
        if (!isModul)
            continue;
        const std::string name = toUtf8(creator->getClassName());
        // rfind with position 0 matches at the very start or not at all, so this exempts names
        // that begin with "Test".
        if (!names.count(name) && name.rfind("Test", 0) != 0)
            missing.push_back(name);
    }
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
}

// The order of describing: the table's, except that a class another
// description asks for (an allowed child type, a list element type) is
// completed first and listed before it.
void placeDescribed(EntityClassDesc* d, std::set<EntityClassDesc*>& placed, std::vector<std::string>& order)
{
    // Marking the class before descending ends cycles: if A allows B and B allows A, the walk from
    // A reaches B, returns at once on A, and lists B before A.
    if (!d || !placed.insert(d).second)
        return;
    for (EntityModulNameDesc* member : d->getProperties())
        if (auto* list = dynamic_cast<EntityModulListPropertyDesc*>(member))
            for (EntityModulListPropertyDescType* type : list->getTypes())
                placeDescribed(store()->findDescription(type->getType()), placed, order);
    if (auto* modul = dynamic_cast<EntityModulDesc*>(d))
        for (EntityModulDesc* child : modul->getAllowChildTypes())
            placeDescribed(child, placed, order);
    // Listed after its list types and allowed children, which gives the order of completion and
    // not of first visit.
    order.push_back(toUtf8(d->getName()));
}

TEST(ModulRegistration, TheStoreDescribesInTheTableOrder)
{
    const std::set<std::string> names = tableNames();
    // Shared by the rows, so a class already pulled in by an earlier row is not listed again at
    // its own.
    std::set<EntityClassDesc*> placed;
    std::vector<std::string> modelled;
    for (const ModulTypeRow& row : modulTypeTable())
        if (!row.pending)
            placeDescribed(store()->findDescription(fromUtf8(row.name)), placed, modelled);
    // Both sides are cut down to names in the table, since the walk and the store may also hold
    // classes outside it.
    std::vector<std::string> expected, actual;
    for (const std::string& name : modelled)
        if (names.count(name))
            expected.push_back(name);
    for (const std::string& name : modulDescNames())
        if (names.count(name))
            actual.push_back(name);
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "the first type out of order is at place " << i;

    // The main animation state is registered before the three it asks for,
    // yet listed after them.
    const std::vector<std::string> all = modulDescNames();
    const int state = indexOf(all, "AnimationState");
    const int blending = indexOf(all, "MotionBlendingState");
    const int trace = indexOf(all, "AnimationTraceModul");
    const int main = indexOf(all, "MainAnimationStateModul");
    // One check against -1 is enough: the strict comparisons below then force the other three
    // indexes above zero as well.
    ASSERT_GE(state, 0);
    EXPECT_LT(state, blending);
    EXPECT_LT(blending, trace);
    EXPECT_LT(trace, main);
}

TEST(ModulRegistration, ASecondDescribingAddsNothing)
{
    const int descriptions = store()->getDescriptionCount();
    const std::vector<std::string> before = modulDescNames();
    store()->describeRegisteredModulsDetached();
    // The second run must also leave no registrar waiting.
    EXPECT_EQ(store()->getRegistrarCount(), 0);
    EXPECT_EQ(store()->getDescriptionCount(), descriptions);
    EXPECT_EQ(modulDescNames(), before);
}

// The whole saved store is XML that Python's own parser reads; the trigger
// activator's default (the one-unit text of code 1, which XML 1.0 cannot
// hold as it is) reads back as that unit.
TEST(ModulRegistration, TheSavedStoreIsXmlThatStandardParsersRead)
{
    store()->describeRegisteredModulsDetached();
    testsupport::TempFolder folder;
    const std::string path = folder.file("store.xml");
    ASSERT_EQ(saveObjectToXMLFile(fromUtf8(path), store()), 0);
    // Prints one line for each match, so comparing the whole output also proves that the property
    // occurs once under that class.
    const char* script = "import sys, xml.etree.ElementTree as ET\n"
                         "root = ET.parse(sys.argv[1]).getroot()\n"
                         "for d in root.iter():\n"
                         "    if d.get('Name') == 'DefaultActivator':\n"
                         "        for p in d.iter():\n"
                         "            if p.get('Name') == 'TriggerClass':\n"
                         "                print(p.get('Default'))\n";
    const testsupport::ProgramRun run = testsupport::runProcess({"python3", "-c", script, path});
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.output.substr(0, 2000);
    // Python does not decode this escape and sees seven plain characters; the program's own
    // reader, used below, must turn them back into the single unit.
    EXPECT_EQ(run.output, "_x0001_\n");

    qel_refptr<CXMLDocument> saved(new CXMLDocument());
    ASSERT_EQ(saved->loadFromFile(fromUtf8(path)), 0);
    // An explicit stack replaces recursion. It visits the nodes out of document order, which is
    // harmless because matches are merely counted.
    std::vector<CXNode*> pending{saved->getRoot()};
    int found = 0;
    while (!pending.empty()) {
        CXNode* node = pending.back();
        pending.pop_back();
        for (int i = 0; i < node->getChildCount(); ++i)
            pending.push_back(node->getChild(i));
        if (node->getPropString(u"Name", CQelString()) == CQelString(u"TriggerClass") &&
            node->getPropString(u"Default", CQelString()) == CQelString(char16_t(1)))
            ++found;
    }
    // This search is not limited to DefaultActivator as the script is, so other classes with the
    // same property and default may add to the count.
    EXPECT_GE(found, 1);
}

TEST(ModulRegistration, TheClockIsFoundByNameAndMadeByItsNumber)
{
    // A stored module instance names its type by "DescName".
    qel_refptr<EntityModulInstance> stored(new EntityModulInstance());
    stored->setDescName(CQelString(u"ClockModul"));
    EntityClassDesc* clock = stored->getClassDescription();
    ASSERT_NE(clock, nullptr);
    EXPECT_EQ(clock, store()->findDescription(CQelString(u"ClockModul")));
    EXPECT_TRUE(clock->getClassTypeCode() == SCode(6458924));
    qel_refptr<ReferenceQelOB> made(
        dynamic_cast<ReferenceQelOB*>(CRTTIManager::getInstance()->createObject(clock->getClassTypeCode(), nullptr)));
    ASSERT_NE(made, nullptr);
    // typeid on the dereferenced pointer compares the exact dynamic type; a class derived from
    // ClockModul would fail here, though a dynamic_cast would accept it.
    EXPECT_EQ(typeid(*made.get()), typeid(ClockModul));
}

// The store makes every type without an owner; an entity class as owner
// lists the module before the creator returns. Each request is a new module.
TEST(ModulRegistration, CreatorsHandTheOwnerToTheConstructorOnly)
{
    gametest::GameFixture world;
    EntityClass* owner = world.makeClass(u"Owner");
    CRTTIManager* registry = CRTTIManager::getInstance();
    for (const ModulTypeRow& row : modulTypeTable()) {
        if (row.pending)
            continue;
        SCOPED_TRACE(row.name);
        // Kept alive while the second module is made, so the two cannot share an address and the
        // inequality below proves separate objects.
        qel_refptr<ReferenceQelOB> loose(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(row.number), nullptr)));
        auto* looseModul = dynamic_cast<EntityModul*>(loose.get());
        ASSERT_NE(looseModul, nullptr);
        EXPECT_EQ(looseModul->getEntityClass(), nullptr);
        EXPECT_EQ(looseModul->getClassModulIndex(), -1);
        EXPECT_EQ(looseModul->getRegisteredParent(), nullptr);

        qel_refptr<ReferenceQelOB> owned(dynamic_cast<ReferenceQelOB*>(registry->createObject(SCode(row.number), owner)));
        auto* ownedModul = dynamic_cast<EntityModul*>(owned.get());
        ASSERT_NE(ownedModul, nullptr);
        EXPECT_NE(ownedModul, looseModul);
        EXPECT_EQ(ownedModul->getEntityClass(), owner);
        // Asserted because the index is used on the next line to look the module up again in its
        // owner.
        ASSERT_GE(ownedModul->getClassModulIndex(), 0);
        EXPECT_EQ(owner->getClassModul(ownedModul->getClassModulIndex()), ownedModul);
        // Having an owner does not give the module a registered parent: this stays null in both
        // cases.
        EXPECT_EQ(ownedModul->getRegisteredParent(), nullptr);
    }
}

} // namespace
