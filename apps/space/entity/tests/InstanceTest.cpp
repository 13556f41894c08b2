/*
 * Exercises the stored side of the entity data: class and module instances, their properties,
 * event connections and the lists holding them, with no live entity class built from them. The
 * instances and ID properties come from makeModulInstance() or plain new, enter themselves in the
 * general store's tables under their ID, and are looked up there again. Setters also record undo
 * commands in the attached document, which the tests count per snapshot through newestCount().
 * Those commands can keep objects alive, so the test about objects that outlive their holder
 * detaches the document first.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "store/Instances.h"
#include "support/DescribedModuls.h"
#include "text/TextConvert.h"
#include "undo/UndoDocumentTest.h"
#include "undo/Watched.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Adds the store to the undo fixture, whose document and control the later tests use. The store
// pointer is borrowed from describedStore(); the fixture does not delete it.
class InstanceTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        store = describedStore();
    }
    EntityGeneralStore* store = nullptr;
};

TEST_F(InstanceTest, ADefaultInstanceIsEnteredUnderItsFreshID)
{
    // Declared outside the block so that the last lookup can still ask for the ID after the
    // instance is gone.
    SCode id;
    {
        qel_refptr<EntityClassInstance> instance(new EntityClassInstance());
        id = instance->getID();
        EXPECT_FALSE(id.isNull());
        EXPECT_EQ(store->findClassInstance(id), instance.get());
        EXPECT_TRUE(instance->getName().isEmpty() && instance->getDescName().isEmpty());
        EXPECT_EQ(instance->getPosition(), CVector2(0, 0));
        EXPECT_EQ(instance->getSize(), CVector2(100, 100));
        EXPECT_TRUE(instance->getShowChildren() && instance->getShowInfo());
        EXPECT_EQ(instance->getPropertyCount(), 0);
        EXPECT_EQ(instance->getClassDescription(), nullptr);

        // Changing the ID of an entered instance has to move its table entry: the old code then
        // finds nothing and the new one finds the same object.
        const SCode moved = createCode();
        instance->setID(moved);
        EXPECT_EQ(store->findClassInstance(id), nullptr);
        EXPECT_EQ(store->findClassInstance(moved), instance.get());
        id = moved;
    }
    // The table does not keep the instance alive. Once the last reference goes at the end of the
    // block, its entry has to go too, or the lookup would return a dead pointer.
    EXPECT_EQ(store->findClassInstance(id), nullptr);
}

TEST_F(InstanceTest, MadeFromADescriptionItHoldsOneValuePerMember)
{
    qel_refptr<EntityModulInstance> sensor = makeModulInstance(kSensorCode, u"Root");
    EXPECT_EQ(toUtf8(sensor->getDescName()), "TestSensorModul");
    ASSERT_EQ(sensor->getPropertyCount(), 9);
    struct Row {
        const char16_t* name;
        int kind; // 0 normal, 1 source id, 2 pointer, 3 list, 4 event, 5 method
    };
    // The rows stand in the order in which the instance holds its members, since getProperty(i) is
    // compared with the lookup by name of row i.
    const Row rows[] = {{u"Range", 0}, {u"Compare", 0}, {u"Area", 0},  {u"Threshold", 0}, {u"Value", 1},
                        {u"Target", 2}, {u"Points", 3}, {u"OnHit", 4}, {u"hit", 5}};
    for (int i = 0; i < 9; ++i) {
        EntityModulProperty* p = sensor->getProperty(i);
        EXPECT_EQ(p, sensor->findProperty(rows[i].name));
        EXPECT_EQ(p->getParent(), sensor.get());
        // The order here must match the kind numbers of Row. Exact types are compared because a
        // cast would be too lenient: the method "hit" also passes as an EntityModulIDProperty, as
        // the loop further down shows, but here it must only match kind 5.
        const bool kinds[] = {typeid(*p) == typeid(EntityModulNormalProperty), typeid(*p) == typeid(EntityModulIDProperty),
                              typeid(*p) == typeid(EntityModulIDSourceProperty), typeid(*p) == typeid(EntityModulListProperty),
                              typeid(*p) == typeid(EntityModulEvent), typeid(*p) == typeid(EntityModulMethod)};
        EXPECT_TRUE(kinds[rows[i].kind]) << toUtf8(CQelString(rows[i].name));
        EXPECT_NE(p->getDescription(), nullptr);
    }
    auto* threshold = dynamic_cast<EntityModulNormalProperty*>(sensor->findProperty(u"Threshold"));
    EXPECT_EQ(threshold->getMode(), pmInput);
    EXPECT_EQ(threshold->getType(), ptFloat);
    // No setter has run, so the text 1.5 came with the instance when it was made. Values are
    // stored as text, even for a float member.
    EXPECT_EQ(toUtf8(threshold->getValue()), "1.5");
    EXPECT_EQ(threshold->getIValueType(), ivNone);
    // Outputs and methods get an ID of their own at creation and are entered in the source table,
    // so that inputs and event connections can name them by ID.
    for (const char16_t* name : {u"Value", u"hit"}) {
        auto* id = dynamic_cast<EntityModulIDProperty*>(sensor->findProperty(name));
        EXPECT_FALSE(id->getID().isNull());
        EXPECT_EQ(store->findSourceProperty(id->getID()), id);
    }
    EXPECT_FALSE(sensor->findProperty(u"OnHit")->hasLink());
    EXPECT_EQ(sensor->findProperty(u"Nothing"), nullptr);
}

TEST_F(InstanceTest, SourceIDsMoveInTheSourceTable)
{
    qel_refptr<EntityModulIDProperty> p(new EntityModulIDProperty());
    const SCode a = createCode(), b = createCode();
    p->setID(a);
    EXPECT_EQ(store->findSourceProperty(a), p.get());
    p->setID(b);
    EXPECT_EQ(store->findSourceProperty(a), nullptr);
    EXPECT_EQ(store->findSourceProperty(b), p.get());
    // Two with one ID: both are kept; the first answers while it lives.
    qel_refptr<EntityModulIDProperty> twin(new EntityModulIDProperty());
    twin->setID(b);
    EXPECT_EQ(store->findSourceProperty(b), p.get());
    // With a null ID p no longer answers for b, and twin, entered second under b, takes its place.
    p->setID(SCode());
    EXPECT_EQ(store->findSourceProperty(b), twin.get());
    // release() on a qel_refptr drops the reference, it does not hand the pointer over; twin is
    // destroyed here and leaves the table.
    twin.release();
    EXPECT_EQ(store->findSourceProperty(b), nullptr);
}

TEST_F(InstanceTest, LinksAreReleasedAndRemovedBySet)
{
    // Disconnecting takes two steps. releaseLinks() drops what an object links to and puts the IDs
    // by which others link to it into a set; removeLinksTo() then goes through a holder and
    // unlinks whatever names an ID from that set.
    qel_refptr<GameEntityInstance> cls(new GameEntityInstance());
    qel_refptr<EntityModulInstance> a = makeModulInstance(kSensorCode, u"A");
    qel_refptr<EntityModulInstance> b = makeModulInstance(kSensorCode, u"B");
    cls->pushBackModul(a.get());
    cls->pushBackModul(b.get());
    auto* source = dynamic_cast<EntityModulIDProperty*>(b->findProperty(u"Value"));
    auto* input = dynamic_cast<EntityModulNormalProperty*>(a->findProperty(u"Threshold"));
    // A value link is made of two fields, the ID of the source and the value type ivLink.
    // Unlinking has to reset both, which is checked after each removal.
    input->setSource(source->getID());
    input->setIValueType(ivLink);
    EXPECT_TRUE(input->hasLink());

    // A set that does not contain the source's ID, or an empty one, must leave the link alone.
    CodeSet other{createCode()};
    input->removeLinksTo(other);
    EXPECT_TRUE(input->hasLink());
    cls->removeLinksTo(CodeSet());
    EXPECT_TRUE(input->hasLink());

    // Disconnecting the source: its ID goes into the set, and every input
    // linked to it is unlinked.
    CodeSet ids;
    source->releaseLinks(ids);
    EXPECT_EQ(ids.count(source->getID()), 1u);
    // The source keeps its ID when it is released, so a second call puts the same code in again
    // and the set still holds one.
    source->releaseLinks(ids);
    EXPECT_EQ(ids.size(), 1u);
    cls->removeLinksTo(ids);
    EXPECT_FALSE(input->hasLink());
    EXPECT_EQ(input->getIValueType(), ivNone);
    EXPECT_TRUE(input->getSource().isNull());

    input->setSource(source->getID());
    input->setIValueType(ivLink);
    // An input only reads from others and has no ID they could link to. Releasing it clears its
    // own link and adds nothing to the set.
    CodeSet untouched;
    input->releaseLinks(untouched);
    EXPECT_TRUE(untouched.empty());
    EXPECT_FALSE(input->hasLink());
    EXPECT_TRUE(input->getSource().isNull());

    auto* pointer = dynamic_cast<EntityModulIDSourceProperty*>(a->findProperty(u"Target"));
    EXPECT_FALSE(pointer->hasLink());
    pointer->setID(b->getID());
    EXPECT_TRUE(pointer->hasLink());
    pointer->releaseLinks(untouched);
    EXPECT_FALSE(pointer->hasLink());

    // A method behaves like an output here: nothing to unlink in itself, but its ID goes into the
    // set for the connections that call it.
    auto* method = dynamic_cast<EntityModulMethod*>(b->findProperty(u"hit"));
    CodeSet methodIds;
    method->releaseLinks(methodIds);
    EXPECT_EQ(methodIds, CodeSet{method->getID()});
    EXPECT_FALSE(method->hasLink());

    // Three connections, two of them into the set: the third stays alone.
    auto* event = dynamic_cast<EntityModulEvent*>(a->findProperty(u"OnHit"));
    // The vector holds its own references, so the entries can still be compared after the event
    // has dropped them.
    std::vector<qel_refptr<EntityModulEventEntry>> entries;
    for (int i = 0; i < 3; ++i) {
        entries.emplace_back(new EntityModulEventEntry());
        entries.back()->setID(createCode());
        event->pushBackEntry(entries.back().get());
    }
    EXPECT_TRUE(event->hasLink());
    // Entries 0 and 2 are named by the set, so entry 1 remains and moves to index 0.
    event->removeLinksTo(CodeSet{entries[0]->getID(), entries[2]->getID()});
    ASSERT_EQ(event->getEntryCount(), 1);
    EXPECT_EQ(event->getEntry(0), entries[1].get());
    // The set starts with one unrelated code. Releasing the event empties its entry list but adds
    // no ID, so the size stays 1.
    CodeSet kept{createCode()};
    event->releaseLinks(kept);
    EXPECT_EQ(event->getEntryCount(), 0);
    EXPECT_EQ(kept.size(), 1u);
}

TEST_F(InstanceTest, PathsNamesAndElements)
{
    qel_refptr<GameEntityInstance> cls(new GameEntityInstance());
    qel_refptr<EntityModulInstance> root = makeModulInstance(kSensorCode, u"Root");
    qel_refptr<EntityModulInstance> sensor = makeModulInstance(kSensorCode, u"Sensor");
    qel_refptr<EntityModulInstance> eye = makeModulInstance(kLeafCode, u"Eye");
    cls->pushBackModul(root.get());
    // The tree is tied in both directions by separate calls: pushBackChild() puts the child into
    // the parent's list, setParent() gives the child its way up. Paths and ancestors depend on the
    // second.
    root->pushBackChild(sensor.get());
    sensor->setParent(root.get());
    sensor->pushBackChild(eye.get());
    eye->setParent(sensor.get());
    // Only the root is told its entity instance; eye, two levels down, finds it by way of its
    // parents.
    root->setEntityInstance(cls.get());

    EXPECT_EQ(toUtf8(root->getPath()), "Root");
    EXPECT_EQ(toUtf8(eye->getPath()), "Root/Sensor/Eye");
    std::vector<EntityModulInstance*> ancestors;
    eye->collectAncestors(ancestors);
    // Ancestors come outermost first and leave out the instance itself.
    EXPECT_EQ(ancestors, (std::vector<EntityModulInstance*>{root.get(), sensor.get()}));
    EXPECT_EQ(eye->getEntityInstance(), cls.get());
    EXPECT_EQ(eye->getModulInstance(), eye.get());
    std::set<CQelString> names;
    // Only direct children are collected, so Eye, a child of Sensor, is not among the names.
    // findModul() on the class likewise sees the top level only.
    root->collectChildNames(names);
    EXPECT_EQ(names, std::set<CQelString>{u"Sensor"});
    EXPECT_EQ(cls->findModul(u"Root"), root.get());
    EXPECT_EQ(cls->findModul(u"Sensor"), nullptr);

    auto* points = dynamic_cast<EntityModulListProperty*>(root->findProperty(u"Points"));
    std::vector<EntityClassDesc*> types;
    points->getAllowedTypes(types);
    ASSERT_EQ(types.size(), 1u);
    EXPECT_EQ(toUtf8(types[0]->getName()), "TestPoint");
    // The argument is an index into the allowed types: 0 makes a TestPoint, 1 is past the single
    // entry and gives null.
    EntityClassInstance* point = points->addElement(0);
    ASSERT_NE(point, nullptr);
    // A list element is a plain class instance. Asked for its module it names the one whose list
    // holds it, while a module such as eye names itself.
    EXPECT_EQ(dynamic_cast<EntityModulInstance*>(point), nullptr);
    EXPECT_EQ(point->getModulInstance(), root.get());
    EXPECT_EQ(point->getEntityInstance(), cls.get());
    EXPECT_EQ(points->addElement(1), nullptr);
}

TEST_F(InstanceTest, FieldChangesRecordOneCommandPerFieldAndSnapshot)
{
    qel_refptr<GameEntityInstance> cls(new GameEntityInstance());
    qel_refptr<EntityModulInstance> a(new EntityModulInstance());
    qel_refptr<EntityModulInstance> b(new EntityModulInstance());
    // snapshot() opens a new group of commands, and newestCount() tells how many the newest group
    // holds. Two changes of the position in one group share a command, since undo needs only the
    // value from before the first.
    document->snapshot();
    a->setPosition(CVector2(1, 2));
    a->setPosition(CVector2(3, 4));
    EXPECT_EQ(newestCount(), 1u);
    // Neither call changes anything: the position is already (3, 4) and showing the info is on by
    // default. Equal values record nothing.
    a->setPosition(CVector2(3, 4));
    a->setShowInfo(true);
    EXPECT_EQ(newestCount(), 1u);

    document->snapshot();
    cls->pushBackModul(a.get());
    cls->pushBackModul(b.get());
    EXPECT_EQ(newestCount(), 2u);

    // A removal of an element the list lacks records nothing; clearing an
    // empty list records a clear.
    document->snapshot();
    qel_refptr<EntityModulEvent> event(new EntityModulEvent());
    qel_refptr<EntityModulEventEntry> absent(new EntityModulEventEntry());
    event->removeEntry(absent.get());
    EXPECT_EQ(newestCount(), 0u);
    event->clearEntries();
    EXPECT_EQ(newestCount(), 1u);

    // Undoing a clear gives back the same objects in their order.
    document->snapshot();
    cls->clearModuls();
    EXPECT_EQ(cls->getModulCount(), 0);
    // Undo takes back the newest snapshot only, so the two modules added in an earlier one stay in
    // the class.
    document->undo();
    ASSERT_EQ(cls->getModulCount(), 2);
    EXPECT_EQ(cls->getModul(0), a.get());
    EXPECT_EQ(cls->getModul(1), b.get());

    // The cached description is a counted reference: every change records.
    document->snapshot();
    qel_refptr<EntityClassDesc> d(new EntityClassDesc());
    a->setDescription(d.get());
    a->setDescription(nullptr);
    EXPECT_EQ(newestCount(), 2u);
    document->undo();
    EXPECT_EQ(a->getCachedDescription(), nullptr);
}

TEST_F(InstanceTest, WithoutAnAttachedDocumentSettersRecordNothing)
{
    qel_refptr<EntityModulInstance> a(new EntityModulInstance());
    document->snapshot();
    // Attaching is counted, so the document has to be detached until the depth is back at 0.
    while (control->getAttachDepth() > 0)
        control->detachDocument(nullptr);
    a->setPosition(CVector2(5, 5));
    a->setModulName(u"Moved");
    a->pushBackChild(new EntityModulInstance());
    // The newest snapshot is still the empty one opened above, although all three changes took
    // effect.
    control->attachDocument(document.get());
    EXPECT_EQ(newestCount(), 0u);
    EXPECT_EQ(a->getChildCount(), 1);
    EXPECT_EQ(toUtf8(a->getModulName()), "Moved");
}

TEST_F(InstanceTest, WhatOutlivesItsHolderNoLongerNamesIt)
{
    // Without a document no command keeps the holders.
    while (control->getAttachDepth() > 0)
        control->detachDocument(nullptr);
    // These four references are declared outside the block so that they outlive the holders inside
    // it.
    qel_refptr<EntityModulProperty> value;
    qel_refptr<EntityClassInstance> element;
    qel_refptr<EntityModulInstance> child;
    qel_refptr<EntityModulInstance> top;
    {
        qel_refptr<GameEntityInstance> cls(new GameEntityInstance());
        qel_refptr<EntityModulInstance> root = makeModulInstance(kSensorCode, u"Root");
        cls->pushBackModul(root.get());
        root->setEntityInstance(cls.get());
        child = makeModulInstance(kLeafCode, u"Leaf");
        child->setParent(root.get());
        root->pushBackChild(child.get());
        value = root->findProperty(u"Range");
        element = dynamic_cast<EntityModulListProperty*>(root->findProperty(u"Points"))->addElement(0);
        // The value is taken out of root by hand, while the element and the child are still held
        // when root goes. All of them must end up without a parent.
        root->removeProperty(value.get());
        // top takes over the module, so the class goes at the end of the block while its module
        // lives on. The module's pointer to the class is not counted, as a counted one would keep
        // the class alive; it therefore has to be cleared.
        top = root;
        root.release();
        EXPECT_EQ(top->getEntityInstance(), cls.get());
    }
    EXPECT_EQ(top->getEntityInstance(), nullptr);
    // Now the module itself goes, and what it held must stop naming it. Without a parent the
    // child's path shrinks from Root/Leaf to Leaf.
    top.release();
    EXPECT_EQ(value->getParent(), nullptr);
    EXPECT_EQ(value->getDescription(), nullptr);
    EXPECT_EQ(element->getParent(), nullptr);
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_EQ(toUtf8(child->getPath()), "Leaf");
}

// A listener that counts the notices of a watched field.
class CountingListener : public CUndoChangeListener {
public:
    void objectDestroyed(const void*, ReferenceQelOB*) override { ++destroyed; }
    void beforeChange(const void*, ReferenceQelOB*) override { ++before; }
    void afterChange(const void*, ReferenceQelOB*) override { ++after; }
    int destroyed = 0, before = 0, after = 0;
};

TEST_F(InstanceTest, ValueListenersHearChangesAndTheEnd)
{
    qel_refptr<CountingListener> listener(new CountingListener());
    qel_refptr<CEventRegisterUnregister> registrations(new CEventRegisterUnregister());
    {
        qel_refptr<EntityModulNormalProperty> p(new EntityModulNormalProperty());
        registrations->add(&p->valueField(), listener.get());
        p->setValue(u"x");
        // Setting the value it already has sends no notice, so each of the two counts stays at 1.
        p->setValue(u"x");
        EXPECT_EQ(listener->before, 1);
        EXPECT_EQ(listener->after, 1);
        // The registrations outlive p, so their entry for the field is given up while p is still
        // there to tell its address.
        registrations->forget(p->valueField().address());
    }
    EXPECT_EQ(listener->destroyed, 1);
}

} // namespace
