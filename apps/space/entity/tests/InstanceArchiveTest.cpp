/*
 * Checks how stored entity classes and their parts are written to and read from XML: defaults for
 * absent keys, stable bytes after repeated saves, IDs registered in the store, and loads of
 * outdated or damaged files. Small records go through xwrite and xread on a node directly, while
 * whole classes go through saveObjectToXMLFile and loadObjectFromXMLFile in a temporary folder.
 * The fixture prepares the described store first, since instances take their descriptions from it
 * while loading. Several tests then compare the loaded tree with the store's lookups by ID, which
 * depend on which objects are still held.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "io/BinaryDocument.h"
#include "io/ObjectArchive.h"
#include "io/ObjectFile.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/DescribedModuls.h"
#include "system/TempFolderTest.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Reads a node holding only the given string properties into the object.
void readFrom(CQelOB* object, std::initializer_list<std::pair<const char16_t*, const char16_t*>> props)
{
    CXQelDocument document;
    CXNode* node = document.getRoot();
    for (const auto& [key, value] : props)
        node->setPropString(key, value);
    qel_refptr<CReadInfo> info(new CReadInfo());
    object->xread(node, info.get());
    // References between objects are settled after the object has been read, as a target may come
    // later in a file than the link to it.
    info->resolveLinks();
}

TEST(StoreArchives, MissingKeysGiveTheDefaults)
{
    qel_refptr<EntityModulNormalPropertyDesc> desc(new EntityModulNormalPropertyDesc());
    // The fields get values other than the defaults first, so the checks prove that an absent key
    // resets a field and does not leave it alone.
    desc->setType(ptBox);
    desc->setMode(pmSource);
    readFrom(desc.get(), {{u"Name", u"Only"}});
    EXPECT_EQ(toUtf8(desc->getName()), "Only");
    EXPECT_TRUE(desc->getDefault().isEmpty() && desc->getMin().isEmpty() && desc->getMax().isEmpty());
    EXPECT_EQ(desc->getType(), ptInt);
    EXPECT_EQ(desc->getMode(), pmProperty);
    EXPECT_EQ(desc->getEnum().getCount(), 0);

    qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
    entry->setID(createCode());
    // A fresh code is replaced by the null code: without an ID key the entry refers to nothing.
    readFrom(entry.get(), {});
    EXPECT_TRUE(entry->getID().isNull());
    qel_refptr<EntityModulEventParameter> parameter(new EntityModulEventParameter());
    parameter->setType(epSource);
    parameter->setValue(u"x");
    readFrom(parameter.get(), {});
    EXPECT_EQ(parameter->getType(), epValue);
    EXPECT_TRUE(parameter->getValue().isEmpty());
    qel_refptr<EntityModulListProperty> list(new EntityModulListProperty());
    list->setShowChildren(false);
    readFrom(list.get(), {{u"Name", u"Points"}});
    EXPECT_TRUE(list->getShowChildren());
}

TEST(StoreArchives, DoubleNameKeysKeepTheOwnName)
{
    CXQelDocument document;
    qel_refptr<CWriteInfo> out(new CWriteInfo());
    qel_refptr<EntityModulEventParameterDesc> parameter(new EntityModulEventParameterDesc());
    // The object has two names but the node keeps one under Name. The parameter name "count" wins
    // over "Inherited", and reading sets both names from it.
    parameter->setName(u"Inherited");
    parameter->setParameterName(u"count");
    parameter->setParameterType(ptFloat);
    CXNode* node = document.getRoot()->addNode(u"parameter");
    parameter->xwrite(node, out.get());
    qel_refptr<EntityModulEventParameterDesc> back(new EntityModulEventParameterDesc());
    qel_refptr<CReadInfo> in(new CReadInfo());
    back->xread(node, in.get());
    EXPECT_EQ(toUtf8(back->getName()), "count");
    EXPECT_EQ(toUtf8(back->getParameterName()), "count");
    EXPECT_EQ(back->getParameterType(), ptFloat);
    EXPECT_TRUE(back->getDefault().isEmpty());

    qel_refptr<EntityModulInstance> modul(new EntityModulInstance());
    modul->setName(u"X");
    // The same rule for an instance: "Sensor" is written and "X" is lost, so both getters return
    // "Sensor" afterwards.
    modul->setModulName(u"Sensor");
    CXNode* modulNode = document.getRoot()->addNode(u"modul");
    modul->xwrite(modulNode, out.get());
    EXPECT_EQ(toUtf8(modulNode->getPropString(u"Name", u"")), "Sensor");
    qel_refptr<EntityModulInstance> read(new EntityModulInstance());
    read->xread(modulNode, in.get());
    EXPECT_EQ(toUtf8(read->getName()), "Sensor");
    EXPECT_EQ(toUtf8(read->getModulName()), "Sensor");
    EXPECT_TRUE(read->getID() == modul->getID());
}

class EntityClassFiles : public testsupport::TempFolderTest {
protected:
    void SetUp() override
    {
        // The base class comes first, as the files of the tests need its folder.
        testsupport::TempFolderTest::SetUp();
        store = describedStore();
    }
    // A stored class with a sensor "Root" (a list of two points, a
    // connection with a parameter, an input linked to its child's source)
    // and a leaf child "Sensor".
    qel_refptr<GameEntityInstance> makeClass()
    {
        qel_refptr<GameEntityInstance> cls(new GameEntityInstance());
        cls->setName(u"Player");
        qel_refptr<EntityModulInstance> root = makeModulInstance(kSensorCode, u"Root");
        qel_refptr<EntityModulInstance> child = makeModulInstance(kSensorCode, u"Sensor");
        cls->pushBackModul(root.get());
        // Owner and parent are set by hand next to the list entries; for a loaded class the tests
        // expect the same links without such calls.
        root->setEntityInstance(cls.get());
        root->pushBackChild(child.get());
        child->setParent(root.get());
        auto* points = dynamic_cast<EntityModulListProperty*>(root->findProperty(u"Points"));
        points->addElement(0);
        points->addElement(0);
        auto* input = dynamic_cast<EntityModulNormalProperty*>(root->findProperty(u"Threshold"));
        // The link stores the ID of the child's source and not a pointer, so it can be saved. The
        // value type ivLink marks the input as linked.
        input->setSource(dynamic_cast<EntityModulIDProperty*>(child->findProperty(u"Value"))->getID());
        input->setIValueType(ivLink);
        qel_refptr<EntityModulEventEntry> entry(new EntityModulEventEntry());
        // The entry names its target method by ID too, here the method "hit" of the child.
        entry->setID(dynamic_cast<EntityModulIDProperty*>(child->findProperty(u"hit"))->getID());
        entry->setDelay(0.5);
        qel_refptr<EntityModulEventParameter> parameter(new EntityModulEventParameter());
        parameter->setValue(u"5");
        entry->pushBackParameter(parameter.get());
        dynamic_cast<EntityModulEvent*>(root->findProperty(u"OnHit"))->pushBackEntry(entry.get());
        qel_refptr<GameEntityInstanceParent> place(new GameEntityInstanceParent());
        // No test looks at this position by itself; it takes part in the byte comparison of the
        // saved files.
        place->setPosition(CVector2(3, 4));
        cls->pushBackParent(place.get());
        return cls;
    }
    // Loads a file from the test folder, checks the result code against expected and returns the
    // class, or null if the load failed or gave another class.
    qel_refptr<GameEntityInstance> load(const std::string& name, int expected = 0)
    {
        CQelOB* object = nullptr;
        EXPECT_EQ(loadObjectFromXMLFile(path(name), nullptr, &object), expected);
        auto* cls = dynamic_cast<GameEntityInstance*>(object);
        // An object of another class is in nobody's hands, so it is deleted here; a matching one
        // passes to the returned reference.
        if (object && !cls)
            delete object;
        return cls;
    }
    EntityGeneralStore* store = nullptr;
};

// Every instance of the tree and every source and method value, by ID.
void collectIDs(EntityClassInstance* instance, std::vector<SCode>& instances, std::vector<SCode>& sources)
{
    instances.push_back(instance->getID());
    // For the class from makeClass the walk gives four instances: Root, its two points and Sensor.
    // The sources are also four, the value and the method of each of the two sensors.
    for (EntityModulProperty* p : instance->getProperties()) {
        if (auto* id = dynamic_cast<EntityModulIDProperty*>(p))
            sources.push_back(id->getID());
        if (auto* list = dynamic_cast<EntityModulListProperty*>(p))
            for (EntityClassInstance* e : list->getChildren())
                collectIDs(e, instances, sources);
    }
    // List elements come through here as well and need not be moduls; the cast keeps the walk to
    // objects that have children.
    if (auto* modul = dynamic_cast<EntityModulInstance*>(instance))
        for (EntityModulInstance* c : modul->getChildren())
            collectIDs(c, instances, sources);
}

TEST_F(EntityClassFiles, SaveLoadSaveIsByteStableAndRecordsNothing)
{
    qel_refptr<GameEntityInstance> original = makeClass();
    ASSERT_EQ(saveObjectToXMLFile(path("first.xmlentity"), original.get()), 0);

    // The store's document is attached while files load: reading records
    // no command.
    CUndoControl* control = CUndoControl::getCurrent();
    qel_refptr<CUndoDocument> document(new CUndoDocument());
    // An attached document is where commands would be recorded, so without it the count of 0 below
    // would prove nothing.
    control->attachDocument(document.get());
    qel_refptr<GameEntityInstance> loaded = load("first.xmlentity");
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 0u);
    // Detached before the first ASSERT, so a failure cannot leave this document attached for later
    // tests.
    control->detachDocument(document.get());
    ASSERT_NE(loaded, nullptr);

    ASSERT_EQ(saveObjectToXMLFile(path("second.xmlentity"), loaded.get()), 0);
    qel_refptr<GameEntityInstance> again = load("second.xmlentity");
    ASSERT_EQ(saveObjectToXMLFile(path("third.xmlentity"), again.get()), 0);
    // Compares the two files that were both written from loaded objects; the first file was
    // written from the class built in memory.
    EXPECT_EQ(fileBytes("second.xmlentity"), fileBytes("third.xmlentity"));

    // The tree: parents and the class are where they belong.
    ASSERT_EQ(loaded->getModulCount(), 1);
    EntityModulInstance* root = loaded->getModul(0);
    EXPECT_EQ(root->getParent(), nullptr);
    EXPECT_EQ(root->getEntityInstance(), loaded.get());
    ASSERT_EQ(root->getChildCount(), 1);
    EntityModulInstance* child = root->getChild(0);
    EXPECT_EQ(child->getParent(), root);
    // makeClass set the class on Root alone; after loading, the child knows it too.
    EXPECT_EQ(child->getEntityInstance(), loaded.get());
    EXPECT_EQ(toUtf8(child->getPath()), "Root/Sensor");
    for (EntityModulProperty* p : root->getProperties())
        EXPECT_EQ(p->getParent(), root);
    auto* points = dynamic_cast<EntityModulListProperty*>(root->findProperty(u"Points"));
    ASSERT_EQ(points->getChildCount(), 2);
    // The parent of a list element is the instance that owns the list, not the list property.
    EXPECT_EQ(points->getChild(1)->getParent(), root);
    auto* event = dynamic_cast<EntityModulEvent*>(root->findProperty(u"OnHit"));
    ASSERT_EQ(event->getEntryCount(), 1);
    EXPECT_DOUBLE_EQ(event->getEntry(0)->getDelay(), 0.5);
    EXPECT_EQ(toUtf8(event->getEntry(0)->getParameterRecord(0)->getValue()), "5");
    // The link was saved as an ID and is found again in the loaded tree.
    EXPECT_TRUE(root->findProperty(u"Threshold")->hasLink());
    EXPECT_EQ(root->getCachedDescription(), store->findDescription(u"TestSensorModul"));
}

TEST_F(EntityClassFiles, LoadingOneFileTwiceKeepsEveryIDFound)
{
    qel_refptr<GameEntityInstance> original = makeClass();
    ASSERT_EQ(saveObjectToXMLFile(path("class.xmlentity"), original.get()), 0);
    // Drops the class built in memory, which has the same IDs; otherwise it could answer the
    // lookups below in place of the loaded copies.
    original.release();
    qel_refptr<GameEntityInstance> first = load("class.xmlentity");
    qel_refptr<GameEntityInstance> second = load("class.xmlentity");
    ASSERT_TRUE(first && second);
    std::vector<SCode> instances, sources;
    // Both copies come from one file and share their IDs, so those of the second stand for the
    // first as well.
    collectIDs(second->getModul(0), instances, sources);
    ASSERT_EQ(instances.size(), 4u);
    ASSERT_EQ(sources.size(), 4u);
    // Removing the first copy must not take the IDs out of the store, because the second copy
    // still uses them.
    first.release();
    for (const SCode& id : instances)
        EXPECT_NE(store->findClassInstance(id), nullptr);
    for (const SCode& id : sources)
        EXPECT_NE(store->findSourceProperty(id), nullptr);
    // With the last holder gone the lookups must fail: the store knows the objects by ID but does
    // not keep them alive.
    second.release();
    for (const SCode& id : instances)
        EXPECT_EQ(store->findClassInstance(id), nullptr);
    for (const SCode& id : sources)
        EXPECT_EQ(store->findSourceProperty(id), nullptr);
}

TEST_F(EntityClassFiles, InstancesWhoseDescriptionGainedOrLostMembers)
{
    // Leaf stores a value "Gone" that its description no longer has and lacks the value "Flag"
    // that it now has. Bare names no description at all.
    putFile("old.xmlentity", R"(<?xml version="1.0" ?>
<root qelreserved_typecode="JkAAAAAAAAAAAAAAAAAAAA" qelreserved_objectcode="AQAAAAAAAABxZWxzYXZlZA" Name="Old">
  <Modul qelreserved_count="2">
    <child qelreserved_isreference="0" qelreserved_objectcode="AgAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JEAAAAAAAAAAAAAAAAAAAA" Name="Leaf" DescName="TestLeafModul">
      <Property qelreserved_count="1">
        <child qelreserved_isreference="0" qelreserved_objectcode="AwAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="G0AAAAAAAAAAAAAAAAAAAA" Name="Gone" Value="7" />
      </Property>
    </child>
    <child qelreserved_isreference="0" qelreserved_objectcode="BAAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JEAAAAAAAAAAAAAAAAAAAA" Name="Bare" />
  </Modul>
</root>)");
    qel_refptr<GameEntityInstance> cls = load("old.xmlentity");
    ASSERT_NE(cls, nullptr);
    ASSERT_EQ(cls->getModulCount(), 2);
    EntityModulInstance* leaf = cls->getModul(0);
    // The stored value is kept in first place and the missing "Flag" is added behind it, which
    // makes two.
    ASSERT_EQ(leaf->getPropertyCount(), 2);
    EXPECT_EQ(toUtf8(leaf->getProperty(0)->getName()), "Gone");
    auto* flag = dynamic_cast<EntityModulNormalProperty*>(leaf->findProperty(u"Flag"));
    ASSERT_NE(flag, nullptr);
    EXPECT_EQ(toUtf8(flag->getValue()), "0");
    EXPECT_EQ(flag->getType(), ptBool);
    EntityModulInstance* bare = cls->getModul(1);
    // Without a description there is nothing to add, and the load still succeeds.
    EXPECT_EQ(bare->getPropertyCount(), 0);
    EXPECT_EQ(bare->findProperty(u"Flag"), nullptr);
    // The file gives no ID for this instance, so it receives a new one.
    EXPECT_FALSE(bare->getID().isNull());
}

// Unsuitable list entries must be dropped one by one while the rest of the file loads. If a
// reference back to an ancestor were kept, Root would be its own descendant, and a walk such as
// collectIDs would not end.
TEST_F(EntityClassFiles, DamagedTreesLoadAsTreesWithLogLines)
{
    // Root's children: a reference back to Root (its own ancestor), an
    // editor record of another class and a real child whose ID repeats
    // Root's; the class's module list also names the class itself. Root's
    // properties hold a description (another class) and a value whose
    // stored parent is the child.
    putFile("damaged.xmlentity", R"(<?xml version="1.0" ?>
<root qelreserved_typecode="JkAAAAAAAAAAAAAAAAAAAA" qelreserved_objectcode="AQAAAAAAAABxZWxzYXZlZA" Name="Damaged">
  <Modul qelreserved_count="3">
    <child qelreserved_isreference="0" qelreserved_objectcode="AgAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JEAAAAAAAAAAAAAAAAAAAA" ID="6QMAAAcABwBpZGJ5dGVzMQ" Name="Root" DescName="TestLeafModul">
      <Property qelreserved_count="2">
        <child qelreserved_isreference="0" qelreserved_objectcode="AwAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="GEAAAAAAAAAAAAAAAAAAAA" Name="NotAValue" />
        <child qelreserved_isreference="0" qelreserved_objectcode="BQAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="G0AAAAAAAAAAAAAAAAAAAA" Name="Flag" Value="1" Type="3">
          <Parent qelreserved_isreference="1" qelreserved_objectcode="BgAAAAAAAABxZWxzYXZlZA" />
        </child>
      </Property>
      <Child qelreserved_count="3">
        <child qelreserved_isreference="1" qelreserved_objectcode="AgAAAAAAAABxZWxzYXZlZA" />
        <child qelreserved_isreference="0" qelreserved_objectcode="BwAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JUAAAAAAAAAAAAAAAAAAAA" />
        <child qelreserved_isreference="0" qelreserved_objectcode="BgAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JEAAAAAAAAAAAAAAAAAAAA" ID="6QMAAAcABwBpZGJ5dGVzMQ" Name="Kid" DescName="TestLeafModul">
          <Parent qelreserved_isreference="1" qelreserved_objectcode="BgAAAAAAAABxZWxzYXZlZA" />
          <Child qelreserved_count="1">
            <child qelreserved_isreference="1" qelreserved_objectcode="AgAAAAAAAABxZWxzYXZlZA" />
          </Child>
        </child>
      </Child>
    </child>
    <child qelreserved_isreference="1" qelreserved_objectcode="AQAAAAAAAABxZWxzYXZlZA" />
    <child qelreserved_isreference="0" qelreserved_objectcode="AAAAAAAAAAAAAAAAAAAAAA" />
  </Modul>
</root>)");
    // Capturing has to start before the load, which is when the lines are written.
    testsupport::LogCapture log;
    qel_refptr<GameEntityInstance> cls = load("damaged.xmlentity");
    ASSERT_NE(cls, nullptr);
    // Five entries cannot stand where they are listed: the description among the properties, Root
    // below itself, the editor record, Root again below Kid, and the class in its own modul list.
    EXPECT_GE(log.countContaining("Stored list"), 5);
    ASSERT_EQ(cls->getModulCount(), 1);
    EntityModulInstance* root = cls->getModul(0);
    // Of three stored children one is left: the back reference and the editor record are gone.
    ASSERT_EQ(root->getChildCount(), 1);
    EntityModulInstance* kid = root->getChild(0);
    EXPECT_EQ(toUtf8(kid->getModulName()), "Kid");
    EXPECT_EQ(kid->getParent(), root);
    EXPECT_EQ(kid->getChildCount(), 0);
    EXPECT_EQ(toUtf8(kid->getPath()), "Root/Kid");
    ASSERT_EQ(root->getPropertyCount(), 1);
    // The stored parent is Kid, but the value stands in Root's property list, and the list
    // decides.
    EXPECT_EQ(root->getProperty(0)->getParent(), root);
    // Both hold the one ID: the first read answers, the other is kept.
    EXPECT_EQ(store->findClassInstance(root->getID()), root);
    // The second holder of an ID is not given a new one, so a lookup by ID can return another
    // object than the one the ID was taken from.
    EXPECT_TRUE(kid->getID() == root->getID());
}

TEST_F(EntityClassFiles, AValueTheNodeCannotConvertFailsTheLoadWithALogLine)
{
    // The text "far away" cannot be turned into a position; the rest of the file is well formed,
    // so this value alone causes the failure.
    putFile("bad.xmlentity", R"(<?xml version="1.0" ?>
<root qelreserved_typecode="JkAAAAAAAAAAAAAAAAAAAA" qelreserved_objectcode="AQAAAAAAAABxZWxzYXZlZA" Name="Bad">
  <Modul qelreserved_count="1">
    <child qelreserved_isreference="0" qelreserved_objectcode="AgAAAAAAAABxZWxzYXZlZA" qelreserved_typecode="JEAAAAAAAAAAAAAAAAAAAA" Name="Root" Position="far away" />
  </Modul>
</root>)");
    testsupport::LogCapture log;
    // The whole load fails with 1008 and returns no object: a value that cannot be converted is
    // not dropped like an unsuitable list entry.
    EXPECT_EQ(load("bad.xmlentity", 1008), nullptr);
    EXPECT_FALSE(log.lines.empty());
}

} // namespace
