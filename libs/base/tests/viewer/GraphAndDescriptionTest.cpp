// The directed graph container, class and property descriptions with their
// inheritance and flags, and the class registry.
#include <gtest/gtest.h>

#include <stdexcept>

#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/DirectionalGraph.h"
#include "viewer/Properties.h"
#include "viewer/ReferenceCollections.h"

namespace {

// Parallel edges count singly, so the two addEdge calls give a two successors and b two
// predecessors, and each removeEdge takes away one of them. A node is isolated only when the last
// edge has gone from both ends.
TEST(DirectionalGraph, ParallelEdgesSelfLoopsAndMissingEdges)
{
    DirectionalGraph g;
    GraphNode* a = g.addNode();
    GraphNode* b = g.addNode();
    g.addEdge(a, b);
    g.addEdge(a, b);
    EXPECT_EQ(a->getSuccessorCount(), 2);
    EXPECT_EQ(b->getPredecessorCount(), 2);
    g.removeEdge(a, b);
    EXPECT_TRUE(g.hasEdge(a, b));
    g.removeEdge(a, b);
    EXPECT_FALSE(g.hasEdge(a, b));
    EXPECT_TRUE(a->isIsolated());
    EXPECT_TRUE(b->isIsolated());
    g.removeEdge(b, a); // no edge: nothing changes
    EXPECT_TRUE(b->isIsolated());

    // The self loop makes a its own successor and predecessor, so removeNode(a) has to drop an
    // edge whose two ends are the node being removed, besides the one to b. Only b is used
    // afterwards.
    g.addEdge(a, a);
    g.addEdge(a, b);
    g.removeNode(a);
    EXPECT_EQ(g.getNodeCount(), 1);
    EXPECT_TRUE(b->isIsolated()) << "no neighbour keeps a pointer to the removed node";
}

// Counts calls of a calculate function.
void noCalc(BaseViewer*, DataContainer*, int, bool, CalcContext*) {}
// Does nothing when called; the tests only need a function to set, because having a callback is
// what changes the flags.
void noChange(BaseViewer*, DataContainer*, int) {}

TEST(ClassDescription, EmptyClassAndOutOfRangeIndexes)
{
    // With no properties the valid index range is empty, so even 0 is refused, and so is -1 for
    // createProperty. All three calls throw rather than return null.
    auto* c = new ClassDescription(CQelString(u"DescEmpty"), nullptr);
    EXPECT_EQ(c->getPropertyCount(), 0);
    EXPECT_THROW(c->getPropertyDescription(0), std::out_of_range);
    EXPECT_THROW(c->addDependency(0, 1), std::out_of_range);
    EXPECT_THROW(c->createProperty(nullptr, -1), std::out_of_range);
}

TEST(ClassDescription, DerivedClassClonesThePropertiesWithTheirOwnDependencies)
{
    auto* base = new ClassDescription(CQelString(u"DescBase"), nullptr);
    // addProperty hands out indexes in call order, so p0, p1 and p2 get 0, 1 and 2. The dependency
    // below and the checks on the derived class rely on that.
    for (const char16_t* name : {u"p0", u"p1", u"p2"}) {
        auto* d = new PropertyDescription<float>(base);
        d->m_name = CQelString(name);
        d->m_recordsUndo = true;
        d->m_switchAllowed = true;
        base->addProperty(d);
    }
    // Has to be set before the derived class is constructed, because the constructor is what
    // clones the properties and their dependencies.
    base->addDependency(0, 2);
    auto* derived = new ClassDescription(CQelString(u"DescDerived"), base);
    ASSERT_EQ(derived->getPropertyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        BasePropertyDescription* d = derived->getPropertyDescription(i);
        EXPECT_EQ(d->m_index, i);
        EXPECT_EQ(d->m_name, base->getPropertyDescription(i)->m_name);
        EXPECT_TRUE(d->m_recordsUndo);
        // The base set m_switchAllowed to true, so false here shows the clone starting from its
        // own defaults, while m_recordsUndo, set in the same loop, is carried over.
        EXPECT_FALSE(d->m_switchAllowed) << "the switch bytes are not copied";
        EXPECT_TRUE(d->m_switchDefault);
        EXPECT_EQ(d->getOwnerClass(), derived);
    }
    BasePropertyDescription* c0 = derived->getPropertyDescription(0);
    BasePropertyDescription* c2 = derived->getPropertyDescription(2);
    // The dependency 0 -> 2 is rebuilt between the clones at the same indexes. If the base's
    // pointers were copied instead, a change in the derived class would lead to properties of the
    // base.
    ASSERT_EQ(c0->m_dependents.size(), 1u);
    EXPECT_EQ(c0->m_dependents[0], c2);
    ASSERT_EQ(c2->m_sources.size(), 1u);
    EXPECT_EQ(c2->m_sources[0], c0);
    // Own properties go after the inherited ones: three clones take 0 to 2, so the first new one
    // gets 3.
    EXPECT_EQ(derived->addProperty(new PropertyDescription<int>(derived)), 3);
}

TEST(ClassDescription, ADependencyOutsideTheParentsListIsRefused)
{
    auto* base = new ClassDescription(CQelString(u"DescBroken"), nullptr);
    // Names base as its class but never gets an index there, so the derived constructor can't find
    // the clone that matches this dependent.
    auto* stray = new PropertyDescription<int>(base);
    auto* d = new PropertyDescription<int>(base);
    base->addProperty(d);
    d->m_dependents.push_back(stray); // never added to the class
    EXPECT_THROW(new ClassDescription(CQelString(u"DescBrokenChild"), base), std::out_of_range);
    // The constructor threw, so the half-built class must not remain registered; an entry would
    // point to memory the failed new expression has already given back.
    EXPECT_EQ(ClassDescriptionRegistry::getInstance()->findClass(CQelString(u"DescBrokenChild")), nullptr);
}

// One combination of settings on a fresh description, with the exact flags computePropertyFlags
// must return for it.
struct FlagRow {
    const char* what;
    bool dependent, source, callback, calculate, switchAllowed;
    uint32_t flags;
};

TEST(ClassDescription, FlagsOfNewProperties)
{
    // The rows show how the bits add up: calculate alone gives 0x005, a dependent adds 0x040 to
    // make 0x045, and an allowed switch adds 0x100 to make 0x145. A callback and a dependent lead
    // to the same 0x040, while a source gives 0x024.
    const FlagRow rows[] = {
        {"nothing", false, false, false, false, false, 0x000},
        {"change callback", false, false, true, false, false, 0x040},
        {"dependent", true, false, false, false, false, 0x040},
        {"source", false, true, false, false, false, 0x024},
        {"calculate", false, false, false, true, false, 0x005},
        {"dependent and calculate", true, false, false, true, false, 0x045},
        {"dependent, calculate and switch", true, false, false, true, true, 0x145},
    };
    auto* owner = new ClassDescription(CQelString(u"DescFlags"), nullptr);
    // Declared outside the loop so that it outlives each d that stores its address.
    PropertyDescription<int> other(owner);
    for (const FlagRow& row : rows) {
        PropertyDescription<int> d(owner);
        if (row.dependent)
            d.m_dependents.push_back(&other);
        if (row.source)
            d.m_sources.push_back(&other);
        if (row.callback)
            d.setChangeCallback(&noChange);
        if (row.calculate)
            d.setCalculateFunction(&noCalc);
        d.m_switchAllowed = row.switchAllowed;
        EXPECT_EQ(d.computePropertyFlags(), row.flags) << row.what;
    }
}

TEST(ClassDescription, KindsCreateTheirPropertyClasses)
{
    auto* owner = new ClassDescription(CQelString(u"DescKinds"), nullptr);
    ClassPropertyDescription object(owner);
    object.setChangeCallback(&noChange);
    // The caller owns what createProperty returns, hence the deletes below.
    BaseProperty* plain = object.createProperty(nullptr);
    EXPECT_NE(dynamic_cast<ClassProperty*>(plain), nullptr);
    EXPECT_EQ(plain->getFlags(), 0xC0u);
    // The description's settings are read when createProperty is called, so the same description
    // now yields the recorded class, while plain stays as it was. The flags differ too: 0xC0 for
    // the plain property, 0x40 for the recorded one.
    object.m_recordsUndo = true;
    BaseProperty* recorded = object.createProperty(nullptr);
    EXPECT_NE(dynamic_cast<ClassPropertyUndo*>(recorded), nullptr);
    EXPECT_EQ(recorded->getFlags(), 0x40u);
    delete plain;
    delete recorded;

    ReferenceVectorDescription collection(owner);
    BaseProperty* list = collection.createProperty(nullptr);
    EXPECT_NE(dynamic_cast<ReferenceVectorProperty*>(list), nullptr);
    // The map and undo settings are independent choices and select the recorded map together;
    // list, created before, remains a plain vector.
    collection.setMap(true);
    collection.m_recordsUndo = true;
    BaseProperty* map = collection.createProperty(nullptr);
    EXPECT_NE(dynamic_cast<ReferenceMapPropertyUndo*>(map), nullptr);
    delete list;
    delete map;

    PropertyDescription<float> value(owner);
    value.m_default = 2.5f;
    // Without m_recordsUndo the plain value class is created, and m_default becomes its first
    // value.
    auto* v = dynamic_cast<OrdinaryProperty<float>*>(value.createProperty(nullptr));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->getValue(), 2.5f);
    delete v;
}

TEST(ClassDescription, AddDependentAcrossClasses)
{
    auto* owner = new ClassDescription(CQelString(u"DescOwner"), nullptr);
    // The argument order decides the relation: owner first makes an element class of owner, while
    // name first with a class second makes a derived class, which would inherit properties.
    auto* element = new ClassDescription(owner, CQelString(u"DescElement"));
    auto* stranger = new ClassDescription(CQelString(u"DescStranger"), nullptr);
    PropertyDescription<int> a(owner), e(element), s(stranger);

    // Links between an owner class and its element class go into lists of their own, one at each
    // end. Owner to element fills m_elementDependents and m_parentSources; the opposite direction
    // fills m_parentDependents and m_elementSources.
    a.addDependent(&e); // e belongs to an element class of a's class
    EXPECT_EQ(a.m_elementDependents.size(), 1u);
    EXPECT_EQ(e.m_parentSources.size(), 1u);
    e.addDependent(&a);
    EXPECT_EQ(e.m_parentDependents.size(), 1u);
    EXPECT_EQ(a.m_elementSources.size(), 1u);

    s.addDependent(&a);
    EXPECT_TRUE(s.m_dependents.empty());
    EXPECT_FALSE(a.m_independent);
    // Unrelated classes: no list changes, but a now counts as computed.
    PropertyDescription<int> lone(stranger);
    // A fresh description with empty lists, so the flags show nothing but the lost independence:
    // 0x05, the same value a calculate function gives.
    PropertyDescription<int> far(owner);
    lone.addDependent(&far);
    EXPECT_EQ(far.computePropertyFlags(), 0x05u);
}

TEST(ClassDescriptionRegistry, FirstRegistrationWinsAndDestroyedClassesLeave)
{
    ClassDescriptionRegistry* registry = ClassDescriptionRegistry::getInstance();
    // Both classes may exist under one name, but the lookup keeps answering with the one created
    // first.
    auto* first = new ClassDescription(CQelString(u"A"), nullptr);
    auto* second = new ClassDescription(CQelString(u"A"), nullptr);
    EXPECT_EQ(registry->findClass(CQelString(u"A")), first);
    EXPECT_EQ(registry->findClass(CQelString(u"B")), nullptr);
    // Destroying a class may remove the entry only if that entry points to the class itself;
    // removing by name alone would make first unfindable while it is still alive.
    delete second; // not the registered one: the entry stays
    EXPECT_EQ(registry->findClass(CQelString(u"A")), first);
    delete first;
    EXPECT_EQ(registry->findClass(CQelString(u"A")), nullptr) << "no entry names a destroyed class";
}

TEST(ClassDescription, ElementClassLearnsItsCollection)
{
    auto* owner = new ClassDescription(CQelString(u"DescCollOwner"), nullptr);
    auto* element = new ClassDescription(owner, CQelString(u"DescCollElement"));
    auto* collection = new ReferenceVectorDescription(owner);
    // Links both sides: the collection gets its element class, and the element class learns which
    // collection it serves and counts one reference.
    collection->setElementClass(element);
    EXPECT_EQ(element->getOwnerCollection(), collection);
    EXPECT_EQ(element->getRefCount(), 1);
    EXPECT_EQ(owner->addProperty(collection), 0);
    // The clone does not take over the element class, so it has to be given one before its lists
    // can have element containers. It isn't added to owner, so the test deletes it.
    auto* clone = dynamic_cast<ReferenceVectorDescription*>(collection->clone(owner));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getElementClass(), nullptr);
    EXPECT_FALSE(clone->isMap());
    delete clone;
}

} // namespace
