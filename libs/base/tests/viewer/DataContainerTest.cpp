// Data containers: change marking along connections and description lists,
// lazy evaluation within calculation passes, the visited set, connection
// loops, and the state left by rebuilding properties and clearing the graph.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/ReferenceCollections.h"

namespace {

// "Cell": 0 "value" (float), 1 "twice" (computed: 2 x value), 2 "echo"
// (float, notifies through a change callback).
int g_twiceCalls = 0;
// Global because the callback is a plain function without captured state. SetUp empties it for
// each test, as it does the call counter.
std::vector<std::string> g_callbacks;

// Reads its input through the container with the context, so a connected value is pulled up to
// date first. The result is stored in property 1 itself, as the function returns nothing.
void computeTwice(BaseViewer*, DataContainer* c, int, bool, CalcContext* x)
{
    ++g_twiceCalls;
    const float v = c->getValue<float>(0, x);
    // Reading itself while being computed gives its current value.
    const float self = c->getValue<float>(1, x);
    (void)self;
    static_cast<Property<float>*>(c->getProperty(1))->setValue(2 * v);
}

void noteChange(BaseViewer*, DataContainer*, int index) { g_callbacks.push_back("cb" + std::to_string(index)); }

// Built once and shared by all containers of these tests, so a test must not change it. The order
// of the addProperty calls fixes the indices 0, 1 and 2 used throughout.
ClassDescription* cellClass()
{
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"TestCell"), nullptr);
    auto* value = new PropertyDescription<float>(c);
    value->m_name = CQelString(u"value");
    c->addProperty(value);
    auto* twice = new PropertyDescription<float>(c);
    twice->m_name = CQelString(u"twice");
    twice->setCalculateFunction(&computeTwice);
    c->addProperty(twice);
    // Added once both properties exist, as it names them by index: a change of 0 also marks 1.
    c->addDependency(0, 1);
    auto* echo = new PropertyDescription<float>(c);
    echo->m_name = CQelString(u"echo");
    echo->setChangeCallback(&noteChange);
    c->addProperty(echo);
    return c;
}

// Both helpers go straight to the property, without a CalcContext, and so show or set what is
// stored there. The casts are unchecked and hold because all three properties are float.
float value(DataContainer* c, int index) { return static_cast<Property<float>*>(c->getProperty(index))->getValue(); }
void setValue(DataContainer* c, int index, float v) { static_cast<Property<float>*>(c->getProperty(index))->setValue(v); }

class DataContainerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_twiceCalls = 0;
        g_callbacks.clear();
        for (int i = 0; i < 4; ++i)
            cells.push_back(new DataContainer(cellClass(), nullptr, nullptr, i));
    }
    // A property already marked as changed is skipped by markChanged, so a marking test must start
    // from cleared ones.
    void clearAll()
    {
        for (auto& c : cells)
            for (int i = 0; i < c->getPropertyCount(); ++i)
                c->getProperty(i)->clearChanged();
    }

    testsupport::QuietLog quiet;
    // One graph serves all tests. A new fixture does not empty it, so edges made here last until
    // they are disconnected, the graph is cleared or their containers go.
    ChangeGraph& graph = ChangeGraph::instance();
    std::vector<qel_refptr<DataContainer>> cells;
    CalcContext context;
};

TEST_F(DataContainerTest, NewPropertiesCarryTheirDescriptionFlags)
{
    DataContainer* c = cells[0];
    EXPECT_EQ(c->getPropertyCount(), 3);
    EXPECT_EQ(c->getProperty(0)->getFlags(), 0x40u);
    // The calculate function sets this one apart. The change callback of property 2 leaves its
    // flags equal to those of the plain property 0.
    EXPECT_EQ(c->getProperty(1)->getFlags(), 0x25u);
    EXPECT_EQ(c->getProperty(2)->getFlags(), 0x40u);
    EXPECT_EQ(c->getPropertyIndex(CQelString(u"echo")), 2);
    EXPECT_EQ(c->getPropertyIndex(CQelString()), -1) << "a name without text never matches";
    // An index out of range reads as unchanged here, whereas setSwitch throws for one.
    EXPECT_FALSE(c->isChanged(99));
}

TEST_F(DataContainerTest, MarkingFollowsConnectionsInOrderAndSkipsMarkedTargets)
{
    clearAll();
    ASSERT_TRUE(graph.connect(cells[0], 2, cells[1], 2, false));
    ASSERT_TRUE(graph.connect(cells[0], 2, cells[2], 2, false));
    // Cleared again after connecting, so that the marks and callbacks below come from markChanged
    // alone.
    clearAll();
    g_callbacks.clear();
    cells[0]->markChanged(2);
    EXPECT_TRUE(cells[1]->isChanged(2));
    EXPECT_TRUE(cells[2]->isChanged(2));
    EXPECT_EQ(g_callbacks, (std::vector<std::string>{"cb2", "cb2", "cb2"})) << "targets first, then the source's own";
    g_callbacks.clear();
    cells[0]->markChanged(2); // already changed: nothing
    EXPECT_TRUE(g_callbacks.empty());

    // The dependents list: value -> twice.
    clearAll();
    // This cell has no connection, so the mark on property 1 comes from the class description's
    // dependency.
    cells[3]->markChanged(0);
    EXPECT_TRUE(cells[3]->isChanged(1));
}

TEST_F(DataContainerTest, AChainPullsThroughAndAComputedValueIsCalculatedOncePerPass)
{
    // A.value -> B.value -> E.value
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[1], 0, false));
    ASSERT_TRUE(graph.connect(cells[1], 0, cells[2], 0, false));
    setValue(cells[0], 0, 7.0f);
    cells[0]->markChanged(0);
    context.startPass();
    // Reading the end of the chain pulls 7 from A through B. B stores it on the way, and the
    // change marks of all three are cleared.
    EXPECT_EQ(cells[2]->getValue<float>(0, &context), 7.0f);
    EXPECT_EQ(value(cells[1], 0), 7.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(cells[i]->isChanged(0)) << i;

    // twice of E: computed once per pass, again in the next pass.
    EXPECT_EQ(cells[2]->getValue<float>(1, &context), 14.0f);
    EXPECT_EQ(cells[2]->getValue<float>(1, &context), 14.0f);
    EXPECT_EQ(g_twiceCalls, 1);
    // Nothing was marked as changed in between, yet the value is computed again: a result counts
    // for one pass, not until its input changes.
    context.startPass();
    cells[2]->getValue<float>(1, &context);
    EXPECT_EQ(g_twiceCalls, 2);
    // The type asked for must match the property's; an int is not converted from the float.
    EXPECT_THROW(cells[2]->getValue<int>(0, &context), std::invalid_argument);
}

TEST_F(DataContainerTest, ALoopMadeOnlyOfConnectionsIsRefused)
{
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[1], 0, false));
    ASSERT_TRUE(graph.connect(cells[1], 0, cells[2], 0, false));
    // This edge would close the ring A, B, E, A.
    EXPECT_FALSE(graph.connect(cells[2], 0, cells[0], 0, false));
    EXPECT_FALSE(graph.connect(cells[3], 2, cells[3], 2, false)) << "a property fed by itself";
    // A refused connection leaves no trace: the intended target does not get the flag of a fed
    // property, and the self-connection leaves no node behind.
    EXPECT_FALSE(cells[0]->getProperty(0)->testFlag0x08());
    EXPECT_FALSE(graph.hasNode(cells[3]->getProperty(2)));
    // Through a computed property the loop is allowed: evaluation ends there.
    EXPECT_TRUE(graph.connect(cells[2], 1, cells[0], 0, false));
    // Reading A.value needs E.twice, which needs E.value, then B.value, then A.value again. The
    // test passes by returning at all; no value is checked, since none is defined by the loop.
    context.startPass();
    cells[0]->getValue<float>(0, &context);
}

TEST_F(DataContainerTest, ALongChainIsEvaluatedWithoutDeepRecursion)
{
    std::vector<qel_refptr<DataContainer>> chain;
    for (int i = 0; i < 20000; ++i)
        chain.push_back(new DataContainer(cellClass(), nullptr, nullptr, i));
    for (size_t i = 1; i < chain.size(); ++i)
        ASSERT_TRUE(graph.connect(chain[i - 1], 0, chain[i], 0, false));
    // Reading the last cell has to go back over 19,999 connections to find the 3. One nested call
    // per link could exhaust the stack. No markChanged is called either: connecting is enough for
    // the value to be pulled.
    setValue(chain[0], 0, 3.0f);
    context.startPass();
    EXPECT_EQ(chain.back()->getValue<float>(0, &context), 3.0f);
}

TEST_F(DataContainerTest, DisconnectingTheOnlyConnectionRemovesBothNodes)
{
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[1], 0, false));
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[2], 0, false));
    setValue(cells[1], 0, 4.0f);
    // The source keeps its node and its 0x10 flag while another target remains; the next
    // disconnect takes the last one.
    graph.disconnect(cells[0], 0, cells[2], 0, false);
    EXPECT_TRUE(cells[0]->getProperty(0)->testFlag0x10()) << "one target is left";
    graph.disconnect(cells[0], 0, cells[1], 0, false);
    for (DataContainer* c : {cells[0].get(), cells[1].get()}) {
        // 0x1A is 0x02, 0x08 and 0x10 together, the flags these tests find on connected
        // properties. They must go with the node, or a property would claim a connection the graph
        // no longer knows.
        EXPECT_EQ(c->getProperty(0)->getFlags() & 0x1Au, 0u);
        EXPECT_FALSE(graph.hasNode(c->getProperty(0)));
    }
    // The target lost its input, so it is marked for a new evaluation.
    EXPECT_TRUE(cells[1]->isChanged(0));
}

TEST_F(DataContainerTest, UndoAndRedoOfARecordedConnection)
{
    qel_refptr<CUndoDocument> document = new CUndoDocument();
    // Makes the document current for this scope, so the recorded connection lands in it.
    CUndoDocumentGuard guard(document);
    CUndoControl::getCurrent()->snapshot();
    // The last argument asks for a record; the other tests pass false and leave no undo step.
    ASSERT_TRUE(cells[0]->connectTo(0, cells[1], 0, true));
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u);
    CUndoControl::getCurrent()->undo();
    // Undo removes the node as well as the edge.
    EXPECT_FALSE(graph.hasNode(cells[1]->getProperty(0)));
    CUndoControl::getCurrent()->redo();
    EXPECT_EQ(cells[1]->getSourceContainer(0), cells[0].get());
    EXPECT_EQ(document->getNewestSnapshot()->getCommandCount(), 1u) << "replaying records nothing";
}

TEST_F(DataContainerTest, RebuildingAndClearingTheGraphLeaveNoStaleState)
{
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[1], 0, false));
    BaseProperty* old = cells[1]->getProperty(0);
    ASSERT_TRUE(old->testFlag0x02() && old->testFlag0x08());
    // Replaces the property objects, so old dangles from here on and may be compared or looked up
    // but not dereferenced. Nodes are found by property address: one left behind could be taken
    // for that of a new property at the same address.
    cells[1]->rebuildProperties();
    // A fresh property (it may reuse the old one's memory): no node, no input.
    BaseProperty* fresh = cells[1]->getProperty(0);
    EXPECT_FALSE(fresh->testFlag0x02());
    EXPECT_FALSE(fresh->testFlag0x08());
    EXPECT_EQ(graph.findNode(fresh), nullptr);
    EXPECT_EQ(graph.findNode(old), nullptr); // the old address is only a key here
    ASSERT_NE(graph.findNode(cells[0]->getProperty(0)), nullptr);
    EXPECT_EQ(graph.findNode(cells[0]->getProperty(0))->getSuccessorCount(), 0) << "no edge to the old property";

    ASSERT_TRUE(graph.connect(cells[2], 0, cells[3], 0, false));
    // Clearing must also reset the flags in the properties, which outlive their nodes. The read
    // below then finds an unconnected property and returns its own 0.
    graph.clear();
    for (DataContainer* c : {cells[0].get(), cells[2].get(), cells[3].get()})
        EXPECT_EQ(c->getProperty(0)->getFlags() & 0x1Au, 0u);
    context.startPass();
    EXPECT_EQ(cells[3]->getValue<float>(0, &context), 0.0f);
}

TEST_F(DataContainerTest, DestroyingAContainerDropsItsNodesAndElementParents)
{
    qel_refptr<DataContainer> element;
    {
        qel_refptr<DataContainer> parent = new DataContainer(cellClass(), nullptr, nullptr, -1);
        ASSERT_TRUE(graph.connect(parent, 0, cells[0], 0, false));
        // The element does not keep its parent alive, as the parent dies at the end of this block.
        // Its pointer to the parent therefore has to be reset by then.
        element = new DataContainer(cellClass(), nullptr, parent, 0);
        EXPECT_EQ(element->getParentContainer(), parent.get());
    }
    EXPECT_EQ(element->getParentContainer(), nullptr);
    // The target keeps its node, now with no predecessor, so having a node does not prove that
    // there is an input.
    EXPECT_EQ(graph.findNode(cells[0]->getProperty(0))->getPredecessorCount(), 0);
    context.startPass();
    cells[0]->getValue<float>(0, &context); // a node without predecessor reads as unconnected
}

TEST_F(DataContainerTest, SwitchAndSources)
{
    EXPECT_THROW(cells[0]->setSwitch(9, false), std::out_of_range);
    cells[0]->setSwitch(0, true); // switch not allowed: nothing
    EXPECT_FALSE(cells[0]->getSwitch(0));
    ASSERT_TRUE(graph.connect(cells[0], 0, cells[1], 0, false));
    ASSERT_TRUE(graph.connect(cells[2], 0, cells[1], 0, false));
    EXPECT_FALSE(cells[1]->hasSingleSource(0));
    // With two sources this returns the one connected first, while getSource below gives -1 and
    // null. Check hasSingleSource before relying on either.
    EXPECT_EQ(cells[1]->getSourceContainer(0), cells[0].get());
    // Both start with other values, so the test shows that getSource overwrites them and does not
    // just leave them alone.
    int index = 5;
    DataContainer* source = cells[3];
    cells[1]->getSource(0, &index, &source);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(source, nullptr);
    std::vector<std::pair<DataContainer*, int>> targets;
    cells[0]->getTargets(0, &targets);
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].first, cells[1].get());
}

TEST(CheckHash, SharedFirstSlotAndPasses)
{
    CCheckHash set(29);
    const void* p = reinterpret_cast<const void*>(uintptr_t{0x1000});
    // 29 * 4 = 116 bytes further on, which gives the same first slot in a table of 29. With p
    // already there, q has to go to its second slot.
    const void* q = reinterpret_cast<const void*>(uintptr_t{0x1000 + 29 * 4});
    EXPECT_EQ(set.firstSlot(p), set.firstSlot(q));
    set.insert(p);
    set.insert(q);
    EXPECT_TRUE(set.contains(p));
    EXPECT_TRUE(set.contains(q));
    // A third pointer whose two probes are both taken goes to the overflow set.
    const void* r = nullptr;
    // Steps of 116 bytes keep the first slot shared with p. k starts at 2 because 0 would be p and
    // 1 would be q. The search ends at an address whose second slot is q's, so both places are
    // taken.
    for (uintptr_t k = 2; k < 100000 && !r; ++k) {
        const void* candidate = reinterpret_cast<const void*>(uintptr_t{0x1000} + 29 * 4 * k);
        if (set.secondSlot(candidate) == set.secondSlot(q))
            r = candidate;
    }
    ASSERT_NE(r, nullptr);
    set.insert(r);
    EXPECT_EQ(set.getOverflowCount(), 1);
    EXPECT_TRUE(set.contains(r));
    // A new pass forgets the pointers in the table and those in the overflow set alike.
    set.startPass();
    EXPECT_FALSE(set.contains(p));
    EXPECT_FALSE(set.contains(q));
    EXPECT_FALSE(set.contains(r));
    EXPECT_EQ(set.getOverflowCount(), 0);
}

TEST(CalcContext, ContextSlots)
{
    struct Second : CContext {
        int getContextIndex() override { return 2; }
    };
    struct Bad : CContext {
        int getContextIndex() override { return 7; }
    };
    CalcContext x;
    CContext a;
    Second b;
    Bad bad;
    EXPECT_EQ(x.setContext(&a), 0);
    EXPECT_EQ(x.setContext(&b), 2);
    // Index 7 is not accepted: the call returns -1 and stores nothing, so the count stays at 2.
    EXPECT_EQ(x.setContext(&bad), -1);
    EXPECT_EQ(x.countContexts(), 2);
    // Returns the slot it emptied, 0 for a plain CContext. The context in slot 2 is untouched.
    EXPECT_EQ(x.clearContext(&a), 0);
    EXPECT_EQ(x.countContexts(), 1);
    EXPECT_EQ(x.getContext(2), &b);
}

} // namespace
