// The time-sliced walker and the visitor protocol: slices by steps and time
// on a hand clock, the order of visitor calls, pending and multi-pass
// visitors, nodes held and skipped between slices, the growable stack, and
// the visitor's requests (expand, descend, split, property operations and
// simplification) reshaping real trees.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "system/HandClock.h"
#include "support/VoxelGridRoot.h"
#include "voxel/OctreeTraverse.h"

using namespace voxeltest;

namespace {

// A visitor that records what it is shown; by default it selects nothing.
class Recorder : public COzeOctreeTraverse {
public:
    explicit Recorder(const CIntBox& box, std::vector<std::string>* log = nullptr, std::string tag = "")
        : m_box(box), m_log(log), m_tag(std::move(tag))
    {
    }
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }
    void start() override
    {
        COzeOctreeTraverse::start();
        ++starts;
        note("start");
    }
    void finish() override
    {
        ++finishes;
        note("finish");
    }
    void setFinished(CTraverseOctree* walker, bool finished) override
    {
        note("setFinished");
        if (refuseToFinish)
            return;
        if (++passesDone < passes)
            walker->begin(this);
        else
            COzeOctreeTraverse::setFinished(walker, finished);
    }
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override
    {
        visited.push_back(node);
        if (selectAll)
            info->mask = selectionIn(m_box, *info->box);
    }
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* /*info*/) override { visited.push_back(leaf); }
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* /*info*/) override
    {
        visited.push_back(leaf);
        return fullLeafCost;
    }
    void endNode(COzeInnerNode* /*node*/, STraverseNodeInfo* /*info*/) override { ++endNodes; }
    void suspend() override { ++suspends; }

    void note(const char* what)
    {
        if (m_log)
            m_log->push_back(m_tag + what);
    }

    CIntBox m_box;
    std::vector<std::string>* m_log;
    std::string m_tag;
    bool selectAll = false;
    int passes = 1, passesDone = 0;
    bool refuseToFinish = false;
    int fullLeafCost = 0;
    int starts = 0, finishes = 0, endNodes = 0, suspends = 0;
    std::vector<COzeOctreeNode*> visited;
};


// Sets (or clears) voxel flags in a box through the property trees: enters
// leaves, asks for splits down to the voxels, and simplifies on the way up.
class FlagMarker : public COzeOctreeTraverse {
public:
    FlagMarker(const CIntBox& box, uint16_t flag, bool set) : m_box(box), m_flag(flag), m_set(set) {}
    CIntBox getBox() override { return m_box; }
    CIntBox getTargetBox() override { return m_box; }
    void selectChildren(COzeInnerNode* /*node*/, STraverseNodeInfo* info) override
    {
        info->mask = selectionIn(m_box, *info->box);
    }
    void visitSingleLeaf(COzeSingleNode* /*leaf*/, STraverseNodeInfo* info) override { info->descend = true; }
    int visitFullLeaf(COzeFullNode* /*leaf*/, STraverseNodeInfo* info) override
    {
        info->descend = true;
        return 0;
    }
    void processNode(CSysIProperty* /*node*/, STraverseNodeInfo* info) override
    {
        info->mask = selectionIn(m_box, *info->box) | kTraverseSplitRequest;
        info->propertyOps = ops;
    }
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override
    {
        const TOstrelData expected = leafInfo->isSingle
                                         ? static_cast<COzeSingleNode*>(leafInfo->leaf)->m_value
                                         : static_cast<COzeFullNode*>(leafInfo->leaf)->getVoxelAtWorld(position);
        if (!(*cell == expected))
            ++wrongCells;
        entry->flags = static_cast<uint16_t>(m_set ? entry->flags | m_flag : entry->flags & ~m_flag);
        ++voxels;
        return voxelCost;
    }
    CIntBox m_box;
    uint16_t m_flag;
    bool m_set;
    int voxels = 0, wrongCells = 0, voxelCost = 1;
    int ops = kPropertySimplify;
};

class OctreeTraverseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberMainThread();
        walker = new CTraverseOctree(&root, false);
        walker->setClock(clock.reader());
    }
    void TearDown() override { walker = nullptr; }

    // Runs the current and pending work to its end, checking after every
    // slice that it never stops inside a cube of edge 8 or less.
    int drain(int steps, double seconds)
    {
        int slices = 0;
        while (walker->walk(steps, seconds)) {
            ++slices;
            EXPECT_GT(walker->getDepth(), 0);
            if (walker->getDepth() > 0) {
                // A new pass or visitor begins with its start element.
                const STraverseStackElement& top = walker->getElement(walker->getDepth() - 1);
                EXPECT_TRUE(top.type == kWalkStart || top.box.width() > 8) << "slice " << slices;
            }
            if (slices > 1000000)
                break;
        }
        return slices;
    }

    testsupport::HandClock clock{100.0};
    GridRoot root{4, 4};
    qel_refptr<CTraverseOctree> walker;
};

TEST_F(OctreeTraverseTest, RootSeamNamesTheRootAndConvertsBoxes)
{
    EXPECT_EQ(COzeRootNodeBase::current(), &root);
    CIVector2 lower, upper;
    root.boxToSegmentRange(CIntBox(-1, 0, 1024, 1025, 10, 2048), &lower, &upper);
    EXPECT_EQ(lower, CIVector2(-1, 1));
    EXPECT_EQ(upper, CIVector2(2, 2));
    {
        GridRoot other(1, 1);
        EXPECT_EQ(COzeRootNodeBase::current(), &other);
    }
    EXPECT_EQ(COzeRootNodeBase::current(), nullptr);
}

TEST_F(OctreeTraverseTest, VisitorSelectingNothingEndsInTheFirstCall)
{
    root.addSegment(0, 0);
    root.addSegment(1, 0);
    root.addSegment(3, 3); // outside the box
    qel_refptr<Recorder> v(new Recorder(CIntBox(0, 0, 0, 2048, 1024, 1024)));
    walker->add(v.get());
    EXPECT_EQ(v->starts, 1); // begun inside add
    EXPECT_DOUBLE_EQ(v->m_startTime, 100.0);
    EXPECT_FALSE(walker->walk(100000, 1000.0));
    EXPECT_TRUE(v->m_finished);
    EXPECT_FALSE(walker->isBusy());
    EXPECT_EQ(v->visited.size(), 2u);
    EXPECT_EQ(v->endNodes, 0);
    EXPECT_EQ(v->finishes, 1);
    // The start element and the two top nodes.
    EXPECT_EQ(v->m_stepsUsed, 3);
    EXPECT_EQ(walker->getTotalSteps(), 3);

    // A box that meets no loaded big segment ends in the first call too.
    qel_refptr<Recorder> empty(new Recorder(CIntBox(9000, 0, 9000, 9010, 10, 9010)));
    walker->add(empty.get());
    EXPECT_FALSE(walker->walk(100000, 1000.0));
    EXPECT_TRUE(empty->m_finished);
    EXPECT_EQ(empty->finishes, 1);

    // A box as large as coordinates go costs only the grid.
    qel_refptr<Recorder> world(new Recorder(CIntBox(-2000000000, -2000000000, -2000000000, 2000000000, 2000000000,
                                                    2000000000)));
    walker->add(world.get());
    EXPECT_FALSE(walker->walk(100000, 1000.0));
    EXPECT_EQ(world->visited.size(), 3u);

    // A visitor that neither finishes nor begins a new pass is let go.
    qel_refptr<Recorder> stubborn(new Recorder(CIntBox(0, 0, 0, 8, 8, 8)));
    stubborn->refuseToFinish = true;
    walker->add(stubborn.get());
    EXPECT_FALSE(walker->walk(100000, 1000.0));
    EXPECT_FALSE(walker->isBusy());
    EXPECT_FALSE(stubborn->m_finished);
}

TEST_F(OctreeTraverseTest, StepsChargedGrowByRequestMinusStepsLeft)
{
    // A full leaf as the top node, charging 100 extra steps.
    qel_refptr<COzeFullNode> full(new COzeFullNode(8));
    full->m_originX = full->m_originY = full->m_originZ = 0;
    full->m_property = new CSysIProperty();
    root.replaceChild(root.addSegment(0, 0), full.get());
    qel_refptr<Recorder> v(new Recorder(CIntBox(0, 0, 0, 8, 8, 8)));
    v->fullLeafCost = 100;
    walker->add(v.get());
    EXPECT_TRUE(walker->walk(1, 1000.0)); // the start element only
    EXPECT_EQ(walker->getTotalSteps(), 1);
    EXPECT_TRUE(walker->walk(1, 1000.0)); // the leaf: 1 + 100, beyond the request
    EXPECT_EQ(walker->getTotalSteps(), 102);
    EXPECT_EQ(v->m_stepsUsed, 102);
    EXPECT_FALSE(walker->walk(1, 1000.0)); // its post-visit
    EXPECT_EQ(walker->getTotalSteps(), 103);
    EXPECT_EQ(v->m_stepsUsed, 103);
    EXPECT_EQ(v->suspends, 2); // the slices that left work
    EXPECT_EQ(v->finishes, 1);

    // The count goes on past 2^31 (the working set tells a pass that moved
    // by it): two visits of the leaf charging two billion steps each.
    for (int pass = 0; pass < 2; ++pass) {
        qel_refptr<Recorder> dear(new Recorder(CIntBox(0, 0, 0, 8, 8, 8)));
        dear->fullLeafCost = 2000000000;
        walker->add(dear.get());
        while (walker->walk(1, 1000.0)) {
        }
    }
    EXPECT_EQ(walker->getTotalSteps(), 103 + 2 * (3 + 2000000000LL));
}
// Removed from the tree of a big segment later in a test.
class CountedLeaf : public COzeSingleNode {
public:
    explicit CountedLeaf(bool* gone) : COzeSingleNode(512, nullptr), m_gone(gone) {}
    ~CountedLeaf() override { *m_gone = true; }
    bool* m_gone;
};

TEST_F(OctreeTraverseTest, NodeDetachedBetweenSlicesStaysAliveAndIsSkipped)
{
    COzeSingleNode* top = root.addSegment(0, 0);
    qel_refptr<COzeInnerNode> inner = top->split();
    bool gone = false;
    qel_refptr<CountedLeaf> doomed(new CountedLeaf(&gone));
    inner->setChild(3, doomed.get());
    COzeOctreeNode* doomedNode = doomed.get();
    doomed = nullptr; // the tree holds it alone

    qel_refptr<Recorder> v(new Recorder(CIntBox(0, 0, 0, 1024, 1024, 1024)));
    v->selectAll = true;
    walker->add(v.get());
    ASSERT_TRUE(walker->walk(2, 1000.0)); // the start element and the top node
    ASSERT_EQ(walker->getDepth(), 9);

    qel_refptr<COzeSingleNode> replacement(new COzeSingleNode(512, nullptr));
    inner->setChild(3, replacement.get());
    EXPECT_FALSE(gone); // held by the walker between slices
    drain(100000, 1000.0);
    EXPECT_TRUE(v->m_finished);
    const std::set<COzeOctreeNode*> seen(v->visited.begin(), v->visited.end());
    EXPECT_EQ(seen.count(doomedNode), 0u);
    EXPECT_EQ(seen.size(), 8u); // the inner node and seven children
    EXPECT_EQ(v->endNodes, 1);
    EXPECT_TRUE(gone); // let go once no slice needs it
}

TEST_F(OctreeTraverseTest, PendingVisitorsRunInOrderAndMultiPassVisitorsRestart)
{
    root.addSegment(0, 0);
    root.addSegment(0, 1);
    std::vector<std::string> log;
    qel_refptr<Recorder> first(new Recorder(CIntBox(0, 0, 0, 1024, 1024, 2048), &log, "A."));
    qel_refptr<Recorder> second(new Recorder(CIntBox(0, 0, 0, 1024, 1024, 2048), &log, "B."));
    second->passes = 2;
    walker->add(first.get());
    walker->add(second.get());
    EXPECT_EQ(walker->getPendingCount(), 1);
    EXPECT_EQ(second->starts, 0);

    EXPECT_TRUE(walker->walk(100000, 1000.0)); // the first ends, the second starts
    EXPECT_EQ(log, (std::vector<std::string>{"A.start", "A.finish", "A.setFinished", "B.start"}));
    EXPECT_TRUE(first->m_finished);
    EXPECT_EQ(walker->getPendingCount(), 0);

    EXPECT_TRUE(walker->walk(100000, 1000.0)); // the second's first pass restarts it
    EXPECT_FALSE(second->m_finished);
    EXPECT_FALSE(walker->walk(100000, 1000.0));
    EXPECT_TRUE(second->m_finished);
    EXPECT_EQ(second->starts, 2);
    EXPECT_EQ(second->finishes, 2);
    EXPECT_EQ(second->visited.size(), 4u); // both segments in each pass
    // Segments in descending z for one x.
    EXPECT_EQ(second->visited[0], root.getSegmentOctree(CIVector2(0, 1)));
    EXPECT_EQ(walker->getVisitor(), nullptr);
}

TEST_F(OctreeTraverseTest, StackGrowsForMoreElementsThanItsFirstCapacity)
{
    GridRoot wide(34, 33, CIVector2(-17, -16));
    qel_refptr<CTraverseOctree> w(new CTraverseOctree(&wide, true));
    for (int x = -17; x < 17; ++x)
        for (int z = -16; z < 17; ++z)
            wide.addSegment(x, z);
    qel_refptr<Recorder> v(new Recorder(wide.getRootBox()));
    w->add(v.get());
    EXPECT_FALSE(w->walk(10000000, 20.0));
    EXPECT_TRUE(v->m_finished);
    EXPECT_EQ(v->visited.size(), 34u * 33u);
    EXPECT_GT(w->getStackCapacity(), CTraverseOctree::kInitialStack);
}

TEST_F(OctreeTraverseTest, ZeroStepsTakeOnlyCubesOfEdgeEightOrLess)
{
    root.addSegment(0, 0);
    qel_refptr<BoxWriter> writer(new BoxWriter(CIntBox(0, 0, 0, 12, 16, 16), kStone));
    walker->add(writer.get());
    // The start element has an empty box: taken even without steps.
    EXPECT_TRUE(walker->walk(0, 1000.0));
    ASSERT_EQ(walker->getDepth(), 1);
    EXPECT_EQ(walker->getElement(0).box.width(), 1024);
    EXPECT_TRUE(walker->walk(0, 1000.0));
    EXPECT_EQ(walker->getDepth(), 1); // nothing above edge 8 was taken
    EXPECT_EQ(walker->getTotalSteps(), 1);

    // One step at a time: every slice ends at a cube above edge 8.
    qel_refptr<FlagMarker> marker(new FlagMarker(CIntBox(6, 0, 0, 10, 4, 4), 0x4, true));
    walker->add(marker.get());
    const int slices = drain(1, 1000.0);
    EXPECT_GT(slices, 20);
    EXPECT_TRUE(marker->m_finished);
    EXPECT_EQ(marker->voxels, 64);
    EXPECT_EQ(marker->wrongCells, 0);
}

TEST_F(OctreeTraverseTest, ClockIsReadOnlyAboveEdgeEightAndEndsTheSlice)
{
    root.addSegment(0, 0);
    // A clock that moves one second per read and notes the edge of the
    // element that comes next (-1: the stack is empty).
    double now = 0.0;
    std::vector<int> edgesAtRead;
    walker->setClock([&] {
        edgesAtRead.push_back(walker->getDepth() ? walker->getElement(walker->getDepth() - 1).box.width() : -1);
        return now += 1.0;
    });
    qel_refptr<BoxWriter> writer(new BoxWriter(CIntBox(0, 0, 0, 12, 16, 16), kStone));
    walker->add(writer.get());
    EXPECT_DOUBLE_EQ(writer->m_startTime, 1.0);
    ASSERT_EQ(edgesAtRead, (std::vector<int>{0})); // the visitor's start
    int slices = 0;
    bool more = true;
    while (more) {
        edgesAtRead.clear();
        more = walker->walk(1000000, 0.5);
        ++slices;
        ASSERT_LT(slices, 10000);
        // The slice's start, then one measurement: with a second gone the
        // slice ends there. Never read before a cube of edge 8 or less.
        ASSERT_EQ(edgesAtRead.size(), 2u) << slices;
        EXPECT_TRUE(edgesAtRead[1] == -1 || edgesAtRead[1] > 8) << edgesAtRead[1];
        if (more) {
            EXPECT_GT(walker->getElement(walker->getDepth() - 1).box.width(), 8);
        }
    }
    EXPECT_GE(slices, 3);
    EXPECT_EQ(valueAt(root, CIVector3(11, 15, 15)), kStone);
    EXPECT_EQ(valueAt(root, CIVector3(12, 0, 0)), kBelow);
}

TEST_F(OctreeTraverseTest, WritesExpandLeavesAndSimplifyBackToOneLeaf)
{
    // Grid cell 9: the top node's index in the root is beyond eight.
    root.addSegment(1, 2);
    const CIntBox area(1024, 0, 2048, 1040, 16, 2064);
    qel_refptr<BoxWriter> partial(new BoxWriter(CIntBox(1024, 0, 2048, 1036, 16, 2064), kStone));
    walker->add(partial.get());
    drain(50, 1000.0);
    for (int x = area.m_min.x; x < area.m_max.x; ++x)
        for (int y = 0; y < 16; y += 3)
            for (int z = area.m_min.z; z < area.m_max.z; z += 5)
                ASSERT_EQ(valueAt(root, CIVector3(x, y, z)), x < 1036 ? kStone : kBelow) << x << " " << y << " " << z;
    EXPECT_EQ(leafAt(root, CIVector3(1035, 0, 2048))->m_kind, COzeOctreeNode::KindFull);
    EXPECT_EQ(leafAt(root, CIVector3(1024, 0, 2048))->m_kind, COzeOctreeNode::KindSingle);

    // The rest of the box: full leaves turn single and eight equal leaves
    // merge.
    qel_refptr<BoxWriter> rest(new BoxWriter(area, kStone));
    walker->add(rest.get());
    drain(50, 1000.0);
    COzeLeafNode* merged = leafAt(root, CIVector3(1030, 5, 2050));
    EXPECT_EQ(merged->m_kind, COzeOctreeNode::KindSingle);
    EXPECT_EQ(merged->getEdge(), 16);

    // Writing the old value back merges up to one leaf for the big segment.
    qel_refptr<BoxWriter> undo(new BoxWriter(area, kBelow));
    walker->add(undo.get());
    drain(50, 1000.0);
    COzeOctreeNode* top = root.getSegmentOctree(CIVector2(1, 2));
    ASSERT_EQ(top->m_kind, COzeOctreeNode::KindSingle);
    EXPECT_EQ(static_cast<COzeSingleNode*>(top)->getEdge(), 1024);
    EXPECT_EQ(top->m_parent, &root);
    EXPECT_EQ(top->m_indexInParent, 9);
}

TEST_F(OctreeTraverseTest, PropertyRequestsSplitMarkAndCollapseAgain)
{
    root.addSegment(0, 0);
    // A full leaf beside single leaves.
    qel_refptr<BoxWriter> writer(new BoxWriter(CIntBox(0, 0, 0, 4, 8, 8), kStone));
    walker->add(writer.get());
    drain(100000, 1000.0);
    ASSERT_EQ(leafAt(root, CIVector3(0, 0, 0))->m_kind, COzeOctreeNode::KindFull);

    // Voxels x 6 to 9: four columns in the full leaf, four in its single
    // neighbour.
    const CIntBox marks(6, 2, 0, 10, 4, 2);
    qel_refptr<FlagMarker> marker(new FlagMarker(marks, 0x4, true));
    walker->add(marker.get());
    drain(100000, 1000.0);
    EXPECT_EQ(marker->voxels, 16);
    EXPECT_EQ(marker->wrongCells, 0);
    for (int x = 4; x < 12; ++x)
        for (int y = 0; y < 6; ++y) {
            COzeLeafNode* leaf = leafAt(root, CIVector3(x, y, 1));
            SPropertyRecord r;
            leaf->getProperty(CIVector3(x, y, 1), 1, &r);
            const bool inside = x >= 6 && x < 10 && y >= 2 && y < 4;
            EXPECT_EQ(r.m_updateFlags0, inside ? 0x4 : 0) << x << " " << y;
        }
    // The summaries above carry the mark up to the top node.
    COzeOctreeNode* top = root.getSegmentOctree(CIVector2(0, 0));
    EXPECT_EQ(top->getSummary()->m_updateFlags0, 0x4);
    EXPECT_EQ(leafAt(root, CIVector3(8, 0, 0))->m_property->getKind(), 1);

    // Clearing the marks collapses both trees back to plain properties.
    qel_refptr<FlagMarker> eraser(new FlagMarker(marks, 0x4, false));
    walker->add(eraser.get());
    drain(100000, 1000.0);
    for (int x : {0, 8}) {
        COzeLeafNode* leaf = leafAt(root, CIVector3(x, 0, 0));
        EXPECT_EQ(leaf->m_property->getKind(), 0) << x;
        EXPECT_EQ(leaf->getSummary()->m_updateFlags0, 0) << x;
    }
    EXPECT_EQ(top->getSummary()->m_updateFlags0, 0);

    // Marked again, a forced collapse keeps the combined flags in one plain
    // property for the whole leaf.
    qel_refptr<FlagMarker> again(new FlagMarker(marks, 0x4, true));
    walker->add(again.get());
    qel_refptr<FlagMarker> collapser(new FlagMarker(CIntBox(8, 0, 0, 16, 8, 8), 0, true));
    collapser->ops = kPropertyCollapse;
    walker->add(collapser.get());
    drain(100000, 1000.0);
    COzeLeafNode* single = leafAt(root, CIVector3(8, 0, 0));
    EXPECT_EQ(single->m_property->getKind(), 0);
    EXPECT_EQ(single->getSummary()->m_updateFlags0, 0x4);
    SPropertyRecord flat;
    single->getProperty(CIVector3(15, 7, 7), 1, &flat);
    EXPECT_EQ(flat.m_updateFlags0, 0x4);
}

// Records the order of the recursive property visit of a full leaf.
class OrderRecorder : public COzeOctreeTraverse {
public:
    CIntBox getBox() override { return CIntBox(); }
    CIntBox getTargetBox() override { return CIntBox(); }
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override
    {
        log.push_back("pre" + std::to_string(node->getKind()) + "@" + std::to_string(info->box->width()));
        info->mask = node->getKind() == 2 ? voxelMask : 0x03;
    }
    int processVoxel(SVoxelProperty* /*entry*/, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* /*leafInfo*/) override
    {
        log.push_back("v" + std::to_string(position.x) + std::to_string(position.y) + std::to_string(position.z) +
                      ":" + std::to_string(cell->getData2()));
        return 1;
    }
    void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* /*info*/) override
    {
        log.push_back("post" + std::to_string(node->getKind()));
    }
    int voxelMask = 0xFF;
    std::vector<std::string> log;
};

TEST(VisitFullLeafPropertiesTest, VisitsSelectedVoxelsInOrderWithTheirCells)
{
    rememberMainThread();
    qel_refptr<COzeFullNode> leaf(new COzeFullNode(8));
    leaf->m_originX = 8;
    leaf->m_originY = 0;
    leaf->m_originZ = 0;
    leaf->m_property = new CSysIProperty();
    for (int i = 0; i < 8; ++i)
        leaf->setVoxel(CIVector3(i & 1, (i >> 1) & 1, (i >> 2) & 1), TOstrelData(5, uint32_t(i), 0));
    STraverseLeafInfo context;
    context.leaf = leaf.get();
    context.leafBox = leaf->cube();

    // A plain root: only its pre- and post-visit, whatever the mask.
    qel_refptr<OrderRecorder> v(new OrderRecorder());
    visitFullLeafProperties(leaf.get(), v.get(), leaf->m_property.get(), leaf->cube(), &context, 3);
    EXPECT_EQ(v->log, (std::vector<std::string>{"pre0@8", "post0"}));

    // Split down to the voxels of the corner cube; children 0 and 1 of inner
    // nodes and voxels 1 and 6 selected.
    leaf->getPropertyForWrite(CIVector3(8, 0, 0), 1, nullptr, nullptr);
    v->log.clear();
    v->voxelMask = 0x42;
    visitFullLeafProperties(leaf.get(), v.get(), leaf->m_property.get(), leaf->cube(), &context, 3);
    EXPECT_EQ(v->log, (std::vector<std::string>{"pre1@8", "pre1@4", "pre2@2", "v900:1", "v811:6", "post2", "pre0@2",
                                                "post0", "post1", "pre0@4", "post0", "post1"}));
    v->log.clear();
    v->m_reverseChildOrder = true;
    v->voxelMask = 0x41 | kTraverseSplitRequest;
    visitFullLeafProperties(leaf.get(), v.get(), leaf->m_property.get(), leaf->cube(), &context, 3);
    EXPECT_EQ(v->log, (std::vector<std::string>{"pre1@8", "pre0@4", "post0", "pre1@4", "pre0@2", "post0", "pre2@2",
                                                "v811:6", "v800:0", "post2", "post1", "post1"}));
}

} // namespace
