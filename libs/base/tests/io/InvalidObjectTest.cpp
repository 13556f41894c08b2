/*
 * Exercises the dependency graph built from CInvalidObject nodes, and CPropertyCollector as an
 * owner of such a node. A dependent holds a counted reference to each source, while a source knows
 * its dependents without holding them. Invalidation runs from source to dependents and removes the
 * links on its way, so a node that is revalidated has to be given its sources again.
 */
#include <gtest/gtest.h>

#include "animation/PropertyCollector.h"
#include "core/RefPtr.h"
#include "io/InvalidObject.h"
#include "text/TextConvert.h"

namespace {

// A node that counts how many of its kind are alive.
class CountedNode : public CInvalidObject {
public:
    // Shared by all instances and therefore also across tests; a test that reads it must reset it
    // first.
    static inline int alive = 0;
    explicit CountedNode(const char16_t* text) : CInvalidObject(CQelString(text), nullptr) { ++alive; }
    ~CountedNode() override { --alive; }
};

// Adds nothing to its base; it only supplies a distinct class name for the label test.
class LabelOwner : public CQelOB {};

} // namespace

TEST(InvalidObject, InvalidatingASourceInvalidatesItsDependent)
{
    qel_refptr<CInvalidObject> a(new CInvalidObject(u"A", nullptr));
    qel_refptr<CInvalidObject> b(new CInvalidObject(u"B", nullptr));
    // The return value is the position of the source in a's list, here 0. The count of 2 below is
    // the local holder plus the reference taken by a.
    EXPECT_EQ(a->addSource(b.get()), 0);
    EXPECT_EQ(b->getRefCount(), 2);
    EXPECT_EQ(b->getDependentCount(), 1);

    b->invalidate();
    EXPECT_TRUE(b->isInvalid());
    EXPECT_TRUE(a->isInvalid());
    // Invalidation has cut the link on both sides and a has given back its reference, so b falls
    // from 2 to 1.
    EXPECT_EQ(a->getSourceCount(), 0);
    EXPECT_EQ(b->getDependentCount(), 0);
    EXPECT_EQ(b->getRefCount(), 1);

    // Only the flag is cleared; the dropped source does not come back.
    a->revalidate();
    EXPECT_FALSE(a->isInvalid());
    EXPECT_EQ(a->getSourceCount(), 0);
}

TEST(InvalidObject, ReleasingSourcesInvalidatesASourceLeftAloneUnlessKept)
{
    for (bool keep : {false, true}) {
        qel_refptr<CInvalidObject> a(new CInvalidObject(u"A", nullptr));
        qel_refptr<CInvalidObject> b(new CInvalidObject(u"B", nullptr));
        // Has to be set before releaseSources, because losing the last dependent is what
        // invalidates a source that is not kept.
        b->setKeep(keep);
        a->addSource(b.get());
        a->releaseSources();
        EXPECT_EQ(a->getSourceCount(), 0);
        EXPECT_EQ(b->getDependentCount(), 0);
        EXPECT_EQ(b->isInvalid(), !keep) << keep;
        EXPECT_FALSE(a->isInvalid());
        EXPECT_EQ(b->getRefCount(), 1);
    }
}

TEST(InvalidObject, AddingASourceTwiceKeepsOneEntryAndOneReference)
{
    qel_refptr<CInvalidObject> a(new CInvalidObject(u"A", nullptr));
    qel_refptr<CInvalidObject> b(new CInvalidObject(u"B", nullptr));
    qel_refptr<CInvalidObject> c(new CInvalidObject(u"C", nullptr));
    EXPECT_EQ(a->addSource(c.get()), 0);
    EXPECT_EQ(a->addSource(b.get()), 1);
    // The repeat returns the existing position 1 and takes no further reference, so b stays at 2:
    // its holder and a.
    EXPECT_EQ(a->addSource(b.get()), 1);
    EXPECT_EQ(a->getSourceCount(), 2);
    EXPECT_EQ(b->getRefCount(), 2);
    EXPECT_EQ(b->getDependentCount(), 1);
    // Twenty-odd sources: the array grows past its first step.
    std::vector<qel_refptr<CInvalidObject>> many;
    for (int i = 0; i < 25; ++i) {
        many.emplace_back(new CInvalidObject(u"S", nullptr));
        // Positions 0 and 1 belong to c and b, so the first pass returns 2 and the last, with i =
        // 24, returns 26.
        EXPECT_EQ(a->addSource(many.back().get()), i + 2);
    }
    EXPECT_EQ(a->getSource(26), many.back().get());
}

TEST(InvalidObject, AChainOfThreeInvalidatesEndToEnd)
{
    qel_refptr<CInvalidObject> first(new CInvalidObject(u"1", nullptr));
    qel_refptr<CInvalidObject> second(new CInvalidObject(u"2", nullptr));
    qel_refptr<CInvalidObject> third(new CInvalidObject(u"3", nullptr));
    second->addSource(first.get());
    third->addSource(second.get());
    // No direct link joins first and third, so third can only be reached through second.
    first->invalidate();
    EXPECT_TRUE(second->isInvalid());
    EXPECT_TRUE(third->isInvalid());
    EXPECT_EQ(first->getDependentCount(), 0);
    EXPECT_EQ(second->getDependentCount(), 0);
}

// The middle node of the chain is held only by the node built from it: the
// invalidation releases it while its own invalidation is still running.
TEST(InvalidObject, MiddleNodeHeldOnlyByItsDependentIsNotUsedAfterRelease)
{
    CountedNode::alive = 0;
    qel_refptr<CInvalidObject> first(new CountedNode(u"first"));
    qel_refptr<CInvalidObject> last(new CountedNode(u"last"));
    {
        // Starts with no reference at all; last->addSource gives it the only one, which is what
        // keeps it alive after this block.
        auto* middle = new CountedNode(u"middle");
        middle->addSource(first.get());
        last->addSource(middle);
        EXPECT_EQ(middle->getRefCount(), 1);
    }
    EXPECT_EQ(CountedNode::alive, 3);
    first->invalidate();
    EXPECT_TRUE(last->isInvalid());
    EXPECT_EQ(last->getSourceCount(), 0);
    EXPECT_EQ(first->getDependentCount(), 0);
    EXPECT_EQ(CountedNode::alive, 2); // the middle node went away afterwards
}

TEST(InvalidObject, DestroyingADependentDetachesItFromItsSources)
{
    qel_refptr<CInvalidObject> source(new CInvalidObject(u"S", nullptr));
    // Keeps the source valid when its only dependent goes away, as the last check expects.
    source->setKeep(true);
    {
        qel_refptr<CInvalidObject> dependent(new CInvalidObject(u"D", nullptr));
        dependent->addSource(source.get());
        EXPECT_EQ(source->getRefCount(), 2);
    }
    // The source held no reference to the dependent, so the dependent's destruction has to remove
    // the entry, or a dangling pointer would stay in the list.
    EXPECT_EQ(source->getDependentCount(), 0);
    EXPECT_EQ(source->getRefCount(), 1);
    EXPECT_FALSE(source->isInvalid());
}

TEST(InvalidObject, LabelNamesTheOwnersClass)
{
    LabelOwner owner;
    CInvalidObject withOwner(u"Main", &owner);
    const std::string label = toUtf8(withOwner.getLabel());
    // LabelOwner sits in an unnamed namespace, whose spelling may precede the class name, so only
    // the end of the label is compared.
    const std::string tail = "LabelOwner: Main";
    ASSERT_GE(label.size(), tail.size());
    EXPECT_EQ(label.substr(label.size() - tail.size()), tail);
    CInvalidObject without(u"Main", nullptr);
    EXPECT_TRUE(without.getLabel() == CQelString(u"NULL: Main"));
    EXPECT_EQ(without.getOwner(), nullptr);
    without.set(&owner);
    EXPECT_EQ(without.getOwner(), &owner);
}

TEST(InvalidObjectCollector, CollectorOwnsAnInvalidationNodeNamedAfterIt)
{
    qel_refptr<CPropertyCollector> collector(new CPropertyCollector(nullptr, nullptr));
    CInvalidObject* node = collector->getInvalidation();
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(node->getLabel() == CQelString(u"CPropertyCollector: Main"));
    EXPECT_EQ(node->getOwner(), collector.get());
    // The single reference is the collector's own; getInvalidation lends the pointer without
    // adding one.
    EXPECT_EQ(node->getRefCount(), 1);

    // The collector's values depend on a source: invalidating it reaches them.
    qel_refptr<CInvalidObject> source(new CInvalidObject(u"Source", nullptr));
    EXPECT_EQ(collector->addInvalidationSource(source.get()), 0);
    // Adding the same source again returns position 0 once more, as with a plain node.
    EXPECT_EQ(collector->addInvalidationSource(source.get()), 0);
    source->invalidate();
    EXPECT_TRUE(node->isInvalid());

    // A given node is taken over; the copy makes its own.
    qel_refptr<CInvalidObject> given(new CInvalidObject(u"Given", nullptr));
    qel_refptr<CPropertyCollector> other(new CPropertyCollector(nullptr, nullptr, given.get()));
    EXPECT_EQ(other->getInvalidation(), given.get());
    EXPECT_EQ(given->getOwner(), other.get());
    // One reference is the local holder's and one is the collector's; the collector has also made
    // itself the owner.
    EXPECT_EQ(given->getRefCount(), 2);
    qel_refptr<CPropertyCollector> copy(other->copyBuiltinProperties());
    EXPECT_NE(copy->getInvalidation(), given.get());
    // The copy is still alive here, so a count of 1 afterwards proves that it holds no reference
    // to the given node.
    other.release();
    EXPECT_EQ(given->getRefCount(), 1);
}
