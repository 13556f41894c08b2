// Octree nodes: child selection, flag summaries, replacement, the kind
// changes of leaves, cell copies with clipping and the node records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "voxel/OctreeNode.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/PropertyTree.h"

namespace {

// Checks octree nodes on small trees built by hand and on larger ones from a seeded generator,
// comparing links, flags, cells and written bytes. Conversions, splits and merges put the new node
// into the old one's slot in its parent, so nodes that change kind are hung under the fixture's
// top node first. Single records go through writeTree and readTree. Whole trees go through
// writeWhole and readWhole, which share one breadth-first order kept by the queue in the stream
// context. Voxels are addressed relative to their leaf, while properties are addressed in world
// coordinates.
class OctreeNodeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberMainThread();
        // A parent above the node under test, as every converted node has.
        top = new COzeInnerNode();
    }
    qel_refptr<COzeInnerNode> top;
};

const TOstrelData kStone(3, 1, 2);

// The leaf has no parent until setChild is called. Its origin is set by hand and must suit the
// slot it is meant for, since property calls find their place by world position.
qel_refptr<COzeSingleNode> single(int edge, const TOstrelData& value, const CIVector3& origin = CIVector3(0, 0, 0))
{
    qel_refptr<COzeSingleNode> s(new COzeSingleNode(edge, nullptr));
    s->m_value = value;
    s->m_originX = origin.x;
    s->m_originY = origin.y;
    s->m_originZ = origin.z;
    return s;
}

// The table index has two bits per axis, the lower one for the low half and the upper one for the
// high half. So 21 (binary 010101) selects only child 0, 42 (101010) only child 7, 63 all eight
// and 0 none. In a child's number, bit 0 stands for upper x, bit 1 for upper y and bit 2 for upper
// z.
TEST_F(OctreeNodeTest, ChildSelectionAndChildIndex)
{
    EXPECT_EQ(childSelectionTable[63], 0xFF);
    EXPECT_EQ(childSelectionTable[21], 0x01);
    EXPECT_EQ(childSelectionTable[42], 0x80);
    EXPECT_EQ(childSelectionTable[0], 0x00);
    const CIVector3 c(16, 16, 16);
    // A coordinate equal to the centre belongs to the upper half. Here x and z are at 16 and y is
    // at 15, which gives 1 + 4 = 5.
    EXPECT_EQ(childIndexOf(CIVector3(c.x, c.y - 1, c.z), c), 5);
    // A box in the upper x half only, all of y and z.
    EXPECT_EQ(childSelectionTable[childSelectionIndex(CIntBox(20, 0, 0, 30, 32, 32), c)], 0xAA);
}

// A child stays in the mask if the box reaches its half on each axis and its flags share at least
// one bit with the required ones. With 0x20 required, children 0, 2 and 7 qualify, which makes 1 +
// 4 + 128 = 0x85. With no flag required, nothing can match and the mask is 0.
TEST_F(OctreeNodeTest, FilteredChildMasksKeepChildrenWithARequiredFlag)
{
    // The centre of this cube, 16, is the only boundary that counts. The last case starts at x =
    // 40, outside the cube, and still selects the upper x children, so a caller has to test the
    // box against the node itself.
    CIntBox node(0, 0, 0, 32, 32, 32);
    const struct {
        CIntBox box;
        int32_t required;
        int32_t childFlags[8];
        int32_t mask;
    } cases[] = {
        {CIntBox(-5, -5, -5, 40, 40, 40), 1, {1, 1, 1, 1, 1, 1, 1, 1}, 0xFF},
        {CIntBox(0, 0, 0, 32, 32, 32), 0x20, {0x20, 0, 0x21, 0, 0, 0, 0, 0x60}, 0x85},
        // Strict against the centre (16): a maximum at 16 keeps the lower
        // half only, a minimum at 16 the upper half only.
        {CIntBox(0, 0, 0, 16, 32, 32), 1, {1, 1, 1, 1, 1, 1, 1, 1}, 0x55},
        {CIntBox(16, 0, 0, 32, 32, 32), 1, {1, 1, 1, 1, 1, 1, 1, 1}, 0xAA},
        {CIntBox(0, 17, 0, 32, 32, 16), 1, {1, 1, 1, 1, 1, 1, 1, 1}, 0x0C},
        {CIntBox(0, 0, 0, 32, 32, 32), 0, {-1, -1, -1, -1, -1, -1, -1, -1}, 0},
        {CIntBox(40, 0, 0, 50, 32, 32), 1, {1, 1, 1, 1, 1, 1, 1, 1}, 0xAA},
    };
    for (const auto& c : cases) {
        STraverseNodeInfo info;
        info.box = &node;
        // A leftover value, so that the check on info.mask below proves the mask is overwritten
        // and not combined with what was there.
        info.mask = 0x1234;
        for (int i = 0; i < 8; ++i)
            info.childFlags[i] = c.childFlags[i];
        EXPECT_EQ(filterChildMask(c.box, &info, c.required), c.mask) << c.box.m_min.x << " " << c.required;
        EXPECT_EQ(info.mask, c.mask);
    }
}

TEST_F(OctreeNodeTest, SummariesClimbAndReplacementKeepsLinks)
{
    qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
    inner->m_summary.m_updateFlags0 = 0x40;
    EXPECT_FALSE(inner->recomputeFlags()); // no child 0: the old word stays
    EXPECT_EQ(inner->m_summary.m_updateFlags0, 0x40);

    top->setChild(0, inner.get());
    // Bits 0, 1 and 2 of i move the origin by 8 in x, y and z. Child 6 starts at (0, 8, 8), so the
    // world position (1, 9, 10) used below lies inside it.
    for (int i = 0; i < 8; ++i)
        inner->setChild(i, single(8, kStone, CIVector3((i & 1) * 8, (i & 2) * 4, (i & 4) * 2)).get());
    auto* leaf = static_cast<COzeSingleNode*>(inner->m_children[6].get());
    // A voxel mark in a leaf reaches both inner nodes.
    leaf->setPropertyFlags(CIVector3(1, 9, 10), 1, 0x0004, true);
    // The 0x40 set before the children existed is gone: once there is a child 0, the summary is
    // formed again from the children.
    EXPECT_EQ(inner->m_summary.m_updateFlags0, 0x0004);
    EXPECT_EQ(top->m_summary.m_updateFlags0, 0x0004);

    // Replacing a slot by what it holds changes nothing.
    inner->replaceChild(leaf, leaf);
    EXPECT_EQ(leaf->m_parent, inner.get());
    EXPECT_EQ(leaf->m_indexInParent, 6);
    qel_refptr<COzeSingleNode> other = single(8, kStone);
    // Keeps the old leaf alive. replaceChild takes it out of the slot, and without this reference
    // the checks of its cleared parent and index could read a deleted node.
    qel_refptr<COzeSingleNode> old(leaf);
    inner->replaceChild(leaf, other.get());
    EXPECT_EQ(old->m_parent, nullptr);
    EXPECT_EQ(old->m_indexInParent, -1);
    EXPECT_EQ(other->m_indexInParent, 6);
}

TEST_F(OctreeNodeTest, ANewSingleLeafTakesItsPropertyFromThePool)
{
    // Properties given back go to the pool; a new leaf takes one from there
    // (reset) instead of the heap, so making and dropping leaves does not
    // fill the pool with fresh properties until it is full.
    CTraverseHelper* pools = CTraverseHelper::instance();
    {
        qel_refptr<CSysIProperty> used(pools->takeProperty());
        // Marks the property before it goes back to the pool, so that the default density found in
        // the new leaf shows the reset.
        used->m_record.m_density = 0.25f;
    }
    const int pooled = pools->freeProperties();
    // There must be something to take, otherwise the expected count of one less would mean
    // nothing.
    ASSERT_GT(pooled, 0);
    {
        qel_refptr<COzeSingleNode> s = single(8, kStone);
        EXPECT_EQ(pools->freeProperties(), pooled - 1);
        EXPECT_EQ(s->m_property->m_record.m_density, SPropertyRecord().m_density);
    }
    EXPECT_EQ(pools->freeProperties(), pooled);
}

TEST_F(OctreeNodeTest, LeafConversions)
{
    // Single of edge 8 to full: 512 cells of v, one run after a flush.
    qel_refptr<COzeSingleNode> s = single(8, kStone, CIVector3(8, 0, 0));
    // The origin (8, 0, 0) matches slot 1 of a node with halves of 8. toFullNode puts its result
    // into this same slot.
    top->setChild(1, s.get());
    qel_refptr<COzeFullNode> full = s->toFullNode();
    EXPECT_EQ(top->m_children[1].get(), full.get());
    EXPECT_EQ(full->m_originX, 8);
    // Visits each cell once, with y running fastest, then z, then x. For example, i = 75 is x 1, y
    // 3, z 1.
    for (int i = 0; i < 512; ++i)
        ASSERT_EQ(full->getVoxelAt(CIVector3(i / 64, i % 8, (i / 8) % 8)), kStone);
    // Writes are held in the decoded cells until a flush codes them into runs, so the run count is
    // asked for only afterwards.
    full->m_code.flush();
    EXPECT_EQ(full->m_code.getRunCount(), 1);

    // Uniform except one cell: stays full. Uniform: becomes single.
    full->setVoxel(CIVector3(7, 7, 7), TOstrelData(9, 0, 0));
    // An empty result means the leaf was left alone: it still sits in its slot and can go on being
    // used.
    EXPECT_FALSE(full->toSingleIfUniform());
    EXPECT_EQ(top->m_children[1].get(), full.get());
    full->setVoxel(CIVector3(7, 7, 7), kStone);
    // On success the single leaf has already replaced the full one in the parent. The full node
    // lives on only through the reference held here.
    qel_refptr<COzeSingleNode> back = full->toSingleIfUniform();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_value, kStone);
    EXPECT_EQ(back->m_edge, 8);
    EXPECT_EQ(top->m_children[1].get(), back.get());

    // Splitting edge 16 at the origin: child 6 at (0, 8, 8), edge 8.
    qel_refptr<COzeSingleNode> big = single(16, kStone);
    top->setChild(2, big.get());
    // Each of the eight new leaves gets half the edge, a copy of the value and an origin moved by
    // 8 on the axes whose bit is set in its index.
    qel_refptr<COzeInnerNode> inner = big->split();
    EXPECT_EQ(top->m_children[2].get(), inner.get());
    auto* c6 = static_cast<COzeSingleNode*>(inner->m_children[6].get());
    EXPECT_EQ(c6->origin(), CIVector3(0, 8, 8));
    EXPECT_EQ(c6->m_edge, 8);
    EXPECT_EQ(c6->m_value, kStone);
    EXPECT_EQ(c6->m_parent, inner.get());
}

// A merge needs eight single children with equal values and a parent whose slot can take the
// result. If one of these is missing, the call returns null.
TEST_F(OctreeNodeTest, MergeOfUniformChildren)
{
    struct Case {
        const char* name;
        int odd;        // child index made different, -1 none
        int kind;       // 0 differing value word, 1 a full child
        bool parent;
        bool merges;
    };
    const std::vector<Case> cases = {
        {"equal", -1, 0, true, true},          {"word 2 differs", 5, 0, true, false},
        {"full child", 7, 1, true, false},     {"no parent", -1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
        if (c.parent)
            top->setChild(0, inner.get());
        for (int i = 0; i < 8; ++i) {
            TOstrelData v = kStone;
            // Only the third word of the value changes here, so equal types alone aren't enough
            // for a merge.
            if (i == c.odd && c.kind == 0)
                v.setData3(v.getData3() + 1);
            qel_refptr<COzeSingleNode> s = single(8, v, CIVector3((i & 1) * 8, (i & 2) * 4, (i & 4) * 2));
            if (i == c.odd && c.kind == 1) {
                // The leaf is hung in before it is converted, because toFullNode swaps the new
                // node into the parent's slot. Converting first would leave the single leaf in the
                // tree.
                inner->setChild(i, s.get());
                s->toFullNode();
            } else {
                inner->setChild(i, s.get());
            }
        }
        // The returned pointer doesn't own the node; the slot in top keeps it alive. Eight leaves
        // of edge 8 become one of edge 16 that takes over the inner node's index.
        COzeOctreeNode* merged = inner->mergeUniformChildren();
        EXPECT_EQ(merged != nullptr, c.merges);
        if (merged) {
            EXPECT_EQ(top->m_children[0].get(), merged);
            EXPECT_EQ(static_cast<COzeSingleNode*>(merged)->m_edge, 16);
            EXPECT_EQ(merged->m_indexInParent, 0);
            EXPECT_EQ(static_cast<COzeSingleNode*>(merged)->m_property->getKind(), 0); // simplified
        }
    }
}

TEST_F(OctreeNodeTest, CopyAndWriteBoxesClipToTheLeaf)
{
    qel_refptr<COzeFullNode> full(new COzeFullNode(8));
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z)
                full->setVoxel(CIVector3(x, y, z), TOstrelData(7, uint32_t(x * 100 + y * 10 + z), 0));
    Array3DY<TOstrelData> dst(12, 8, 8);
    full->copyToArray(CIntBox(-2, 0, 0, 3, 8, 8), CIVector3(1, 0, 0), dst);
    // Column x = 0 lands at dstPos.x + 2.
    EXPECT_EQ(dst.getData()[3 * dst.getLineLength() + 4].getData2(), 40u); // leaf (0, 4, 0)
    EXPECT_EQ(dst.getData()[2 * dst.getLineLength()], TOstrelData());

    Array3DY<TOstrelData> src(8, 8, 8);
    // Types alternate with the index. At x = 0 and z = 0 the index is y, so y = 1 holds type 36
    // and y = 2 holds type 5; the checks below use these two cells.
    for (size_t i = 0; i < src.getCellCount(); ++i)
        src.getData()[i] = TOstrelData(i % 2 ? 36 : 5, 1, 1);
    full->setVoxel(CIVector3(0, 2, 0), TOstrelData(9, 0, 0));
    // The last argument limits the write to cells of type 7. In this mode a source cell of type 36
    // is written like any other; with false it means that the cell underneath is kept.
    full->writeBox(CIntBox(0, 0, 0, 8, 8, 8), CIVector3(0, 0, 0), src, true);
    // Only type-7 cells are replaced (by both kinds of source cell).
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 2, 0)), TOstrelData(9, 0, 0));
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 1, 0)), TOstrelData(36, 1, 1));
    full->setVoxel(CIVector3(0, 1, 0), TOstrelData(11, 0, 0));
    full->writeBox(CIntBox(0, 0, 0, 8, 8, 8), CIVector3(0, 0, 0), src, false);
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 1, 0)), TOstrelData(11, 0, 0)); // source type 36 keeps the cell
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 2, 0)), TOstrelData(5, 1, 1));
    // The write is stored: it survives a flush.
    full->m_code.flush();
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 2, 0)), TOstrelData(5, 1, 1));

    // A part that would reach outside the array is neither read nor written.
    const TOstrelData mark(1, 2, 3);
    Array3DY<TOstrelData> small(4, 4, 4);
    small.fill(mark);
    qel_refptr<COzeSingleNode> one = single(8, kStone);
    // The first place goes one cell over the end in x, the second starts before the array in y,
    // and the third has a z so large that multiplying it out to an index wouldn't fit an int. The
    // copy is dropped as a whole: even the three columns that would fit in the first case keep
    // their mark.
    for (const CIVector3& at : {CIVector3(1, 0, 0), CIVector3(0, -1, 0), CIVector3(0, 0, 0x7FFFFFF0)}) {
        full->copyToArray(CIntBox(0, 0, 0, 4, 4, 4), at, small);
        one->copyToArray(CIntBox(0, 0, 0, 4, 4, 4), at, small);
        full->writeBox(CIntBox(0, 0, 0, 4, 4, 4), at, small, false);
    }
    for (size_t i = 0; i < small.getCellCount(); ++i)
        ASSERT_EQ(small.getData()[i], mark);
    EXPECT_EQ(full->getVoxelAt(CIVector3(0, 2, 0)), TOstrelData(5, 1, 1));
    // Clipped to the leaf first: a box over the leaf's edge fits from its gain.
    full->copyToArray(CIntBox(6, 0, 0, 10, 4, 4), CIVector3(0, 0, 0), small);
    // Only x = 6 and 7 of the box lie in the leaf, so they fill columns 0 and 1 of the array, and
    // column 2 keeps its mark.
    EXPECT_EQ(small.get(0u, 2u, 0u), full->getVoxelAt(CIVector3(6, 2, 0)));
    EXPECT_EQ(small.get(2u, 2u, 0u), mark);
}

TEST_F(OctreeNodeTest, BoxWritesIntoALeafWithoutADecodedArrayKeepTheCellRules)
{
    // The leaf's cells are only runs (flushed): a box of a leaf's volume or
    // more codes them again at once, keeps cells under source type 36 (also
    // over the whole leaf) and, replacing only type 7, every other cell; a
    // smaller box goes through the decoded array.
    Array3DY<TOstrelData> src(8, 8, 8);
    for (size_t i = 0; i < src.getCellCount(); ++i)
        src.getData()[i] = TOstrelData(5, uint32_t(i), 0);
    src.getData()[3 * src.getLineLength() + 4] = TOstrelData(36, 0, 0); // (x 3, y 4, z 0)
    // Builds a leaf with a in the lower half of y and b in the upper half, then flushes it so that
    // no decoded array is left. The tests below can then tell by getElement which way a write
    // took.
    auto leafOf = [](const TOstrelData& a, const TOstrelData& b) {
        qel_refptr<COzeFullNode> full(new COzeFullNode(8));
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                for (int z = 0; z < 8; ++z)
                    full->setVoxel(CIVector3(x, y, z), y < 4 ? a : b);
        full->m_code.flush();
        return full;
    };
    const auto srcAt = [&](int x, int y, int z) { return src.getData()[z * src.getSliceLength() + x * src.getLineLength() + y]; };

    qel_refptr<COzeFullNode> whole = leafOf(kStone, TOstrelData(7, 0, 0));
    whole->writeBox(CIntBox(0, 0, 0, 8, 8, 8), CIVector3(0, 0, 0), src, false);
    EXPECT_EQ(whole->m_code.getElement(), nullptr);
    EXPECT_EQ(whole->readCell(CIVector3(3, 4, 0)), TOstrelData(7, 0, 0)); // kept under type 36
    // This cell held kStone, not type 7, so its change shows that a write with false replaces
    // other types as well.
    EXPECT_EQ(whole->readCell(CIVector3(6, 1, 5)), srcAt(6, 1, 5));

    qel_refptr<COzeFullNode> part = leafOf(kStone, TOstrelData(7, 0, 0));
    // The box holds 18 x 5 x 18 = 1620 cells before clipping but only 6 x 5 x 6 = 180 inside the
    // leaf. It is still coded at once, so the size of the box as passed in is compared with the
    // leaf's 512 cells.
    part->writeBox(CIntBox(2, 2, 2, 20, 7, 20), CIVector3(0, 0, 0), src, true);
    EXPECT_EQ(part->m_code.getElement(), nullptr);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z) {
                const bool inBox = x >= 2 && y >= 2 && y < 7 && z >= 2;
                const TOstrelData old = y < 4 ? kStone : TOstrelData(7, 0, 0);
                // Only cells in the box whose old type is 7 change, which means y from 4 to 6.
                // Leaf cell (5, 6, 2) takes source cell (3, 4, 0) with its type 36, because this
                // mode doesn't treat that type as a gap.
                const TOstrelData expected = inBox && y >= 4 ? srcAt(x - 2, y - 2, z - 2) : old;
                ASSERT_EQ(part->readCell(CIVector3(x, y, z)), expected) << x << " " << y << " " << z;
            }
    qel_refptr<COzeFullNode> small = leafOf(kStone, kStone);
    small->writeBox(CIntBox(1, 1, 1, 2, 2, 2), CIVector3(0, 0, 0), src, false);
    // One cell is far below the leaf's volume, so the write went through the decoded array, which
    // is still there.
    ASSERT_NE(small->m_code.getElement(), nullptr);
    EXPECT_EQ(small->getVoxelAt(CIVector3(1, 1, 1)), srcAt(0, 0, 0));
    // Coded at once when asked (a recalculation follows): no decoded array,
    // and the runs are those the cache path codes when its array leaves.
    small->m_code.flush();
    qel_refptr<COzeFullNode> coded = leafOf(kStone, kStone);
    // The fifth argument makes even this one-cell write code its runs at once. The bytes and the
    // axis order must equal those of the cached path, so that the stored form doesn't depend on
    // the way taken.
    coded->writeBox(CIntBox(1, 1, 1, 2, 2, 2), CIVector3(0, 0, 0), src, false, true);
    EXPECT_EQ(coded->m_code.getElement(), nullptr);
    EXPECT_EQ(std::vector<uint8_t>(coded->m_code.codedBytes(), coded->m_code.codedBytes() + coded->m_code.codedLength()),
              std::vector<uint8_t>(small->m_code.codedBytes(), small->m_code.codedBytes() + small->m_code.codedLength()));
    EXPECT_EQ(coded->m_code.getAxisOrder(), small->m_code.getAxisOrder());

    // A leaf made uniform by a box write becomes a single leaf from its runs.
    for (size_t i = 0; i < src.getCellCount(); ++i)
        src.getData()[i] = kStone;
    qel_refptr<COzeFullNode> uniform = leafOf(TOstrelData(7, 0, 0), TOstrelData(2, 0, 0));
    top->setChild(0, uniform.get());
    // Both halves, type 7 and type 2, are overwritten because the write isn't limited to type 7.
    // The check for uniform cells that follows works from the runs and leaves no decoded array
    // behind.
    uniform->writeBox(CIntBox(0, 0, 0, 8, 8, 8), CIVector3(0, 0, 0), src, false);
    qel_refptr<COzeSingleNode> single = uniform->toSingleIfUniform();
    ASSERT_TRUE(single);
    EXPECT_EQ(single->m_value, kStone);
    EXPECT_EQ(uniform->m_code.getElement(), nullptr);
}

// Writes one node's record: a type byte (0 full, 1 single, 2 inner), a two-byte edge for leaves
// only, then what writeNode adds. The children an inner node queues in the context are not
// written, so its record stands alone.
std::string writeTree(COzeOctreeNode* node, int type)
{
    CMemoryStream out;
    SOctreeStreamContext context;
    context.stream = &out;
    out.writeUChar(uint8_t(type));
    if (type != 2)
        out.writeUShort(uint16_t(static_cast<COzeLeafNode*>(node)->getEdge()));
    node->writeNode(context);
    return std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getLength()));
}

// Reads one record and leaves queued children unread. The stream works on the string's own bytes,
// so the string must outlive the call. On failure the returned reference is empty and result says
// why.
qel_refptr<COzeOctreeNode> readTree(const std::string& bytes, int* result)
{
    CMemoryStream in(const_cast<char*>(bytes.data()), int(bytes.size()), false);
    SOctreeStreamContext context;
    context.stream = &in;
    return COzeOctreeNode::createFromStream(context, result);
}

TEST_F(OctreeNodeTest, NodeRecordsRoundTripAndBadRecordsAreRefused)
{
    qel_refptr<COzeFullNode> full(new COzeFullNode(8));
    full->m_originX = 16;
    full->m_originY = -8;
    full->m_originZ = 1024;
    full->m_property = new CSysIProperty();
    full->setVoxel(CIVector3(1, 2, 3), kStone);
    // Unlike the voxel position above, this one is in world coordinates: (17, -7, 1025) is cell
    // (1, 1, 1) of a leaf at (16, -8, 1024).
    full->setPropertyFlags(CIVector3(17, -7, 1025), 1, 0x10, true);
    const std::string fullBytes = writeTree(full.get(), 0);
    qel_refptr<COzeSingleNode> s = single(32, kStone, CIVector3(0, 32, 64));
    const std::string singleBytes = writeTree(s.get(), 1);
    qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
    inner->m_summary.m_updateFlags0 = 0x99;
    const std::string innerBytes = writeTree(inner.get(), 2);
    ASSERT_EQ(innerBytes.size(), 11u);

    for (const std::string* bytes : {&fullBytes, &singleBytes, &innerBytes}) {
        // Starts at a value the reader doesn't report for success, so the check for 0 shows that
        // it was set.
        int result = -5;
        qel_refptr<COzeOctreeNode> back = readTree(*bytes, &result);
        ASSERT_TRUE(back);
        EXPECT_EQ(result, 0);
        // The kind of a node and the type byte of its record are numbered differently: kind 3 is
        // written as 0, kind 2 as 1 and the inner kind as 2.
        EXPECT_EQ(writeTree(back.get(), back->m_kind == 3 ? 0 : back->m_kind == 2 ? 1 : 2), *bytes);
    }
    int result = 0;
    auto fullBack = readTree(fullBytes, &result);
    EXPECT_EQ(static_cast<COzeFullNode*>(fullBack.get())->getVoxelAt(CIVector3(1, 2, 3)), kStone);

    // A 4 x 4 x 4 code given to an edge-8 leaf, a bad type or property kind.
    CRunLengthCode small(4);
    CMemoryStream code;
    small.write(&code, 0, 0);
    // The code is the last part of a full leaf's record: 6 bytes and then its runs. Cutting there
    // lets the smaller code follow an otherwise unchanged record.
    const size_t codeAt = fullBytes.size() - size_t(6 + full->m_code.getRunCount() * kRunRecordBytes);
    std::string smallCode = fullBytes.substr(0, codeAt) +
                            std::string(reinterpret_cast<const char*>(code.getData()), size_t(code.getLength()));
    std::string badKind = singleBytes;
    // The type and the edge take the first 3 bytes, and the property kind follows 12 bytes later.
    // Only this byte is changed, so the refusal can have no other cause.
    badKind[3 + 12] = 3;
    // Strings that contain zero bytes are built with their length, or they would end at the first
    // zero. The edge is stored low byte first, so 10 00 is 16 and 0C 00 is 12.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"small code", smallCode},       {"type 3", std::string("\x03", 1)}, {"type 255", std::string("\xFF", 1)},
        {"full edge 16", std::string("\x00\x10\x00", 3) + fullBytes.substr(3)},
        {"single edge 12", std::string("\x01\x0C\x00", 3) + singleBytes.substr(3)},
        {"property kind 3", badKind},    {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(readTree(bytes, &result));
        EXPECT_EQ(result, kNodeMalformed);
    }
    // Cuts each record at every length from 0 up to one byte short, so running out of data is
    // refused in whichever field it happens.
    for (const std::string* bytes : {&fullBytes, &singleBytes, &innerBytes})
        for (size_t cut = 0; cut < bytes->size(); ++cut)
            ASSERT_FALSE(readTree(bytes->substr(0, cut), &result)) << cut;
}


// --- whole trees through the node queue, as the segment stream carries them

// A small deterministic generator (the project's constants).
struct Lcg {
    uint32_t s;
    // The state wraps at 32 bits, and 15 of its bits are used, so results stay below 32768 even
    // for a larger n: next(0x10000) never sets the top bit of a 16-bit word. Seed 1 gives the
    // state 2745024, which shifts down to 41, so next(3) returns 2. Each call moves the state, so
    // adding or reordering a draw changes the whole tree.
    int next(int n) { s = s * 214013u + 2531011u; return int((s >> 16) & 0x7FFF) % n; }
};

// The records as packing for memory writes them (with the mesh records that
// the file form leaves out).
void writeWhole(COzeOctreeNode* top, CMemoryStream& out)
{
    SOctreeStreamContext context;
    context.stream = &out;
    context.mode = kPropertyWritePacked;
    auto writeOne = [&](COzeOctreeNode* node) {
        const int type = node->m_kind == COzeOctreeNode::KindFull ? 0 : node->m_kind == COzeOctreeNode::KindSingle ? 1 : 2;
        out.writeUChar(uint8_t(type));
        if (type != 2)
            out.writeUShort(uint16_t(static_cast<COzeLeafNode*>(node)->getEdge()));
        node->writeNode(context);
    };
    writeOne(top);
    // Writing an inner node puts it at the back of this queue, and its eight children are written
    // when its turn comes. The order is therefore the top, its children, then the children of the
    // first inner child. Nothing in the bytes marks a parent, so readWhole must keep to the same
    // order.
    while (!context.queue.empty()) {
        COzeInnerNode* inner = context.queue.front();
        context.queue.pop_front();
        for (auto& child : inner->m_children)
            writeOne(child.get());
    }
}

// Rebuilds the tree in the order writeWhole uses. The mode is passed on to the node readers; 1
// makes them read past the mesh data without keeping it. A child that can't be read ends the whole
// read with an empty result.
qel_refptr<COzeOctreeNode> readWhole(CMemoryStream& in, int mode)
{
    SOctreeStreamContext context;
    context.stream = &in;
    context.mode = mode;
    int result = 0;
    qel_refptr<COzeOctreeNode> top = COzeOctreeNode::createFromStream(context, &result);
    while (top && !context.queue.empty()) {
        COzeInnerNode* inner = context.queue.front();
        context.queue.pop_front();
        for (int i = 0; i < 8; ++i) {
            qel_refptr<COzeOctreeNode> child = COzeOctreeNode::createFromStream(context, &result);
            if (!child)
                return nullptr;
            // Hands the child to the tree before the local reference ends with this pass. An inner
            // child is used again through a plain pointer when it comes off the queue, so it has
            // to be held by its parent by then.
            inner->setChild(i, child.get());
        }
    }
    return top;
}

void randomMeshData(Lcg& r, CSysIProperty* node)
{
    auto* mesh = new CTemporaryMeshData;
    mesh->m_kind = r.next(3);
    COneMeshData* entry = &mesh->m_first;
    // Fills up to two entries. Each filled entry gets a fresh one behind it, so the chain ends in
    // an entry that was never filled; with n = 0 that is m_first itself.
    for (int n = r.next(3); n > 0; --n) {
        entry->m_a = r.next(30000) - 15000;
        entry->m_b = r.next(100);
        entry->m_c = uint8_t(r.next(256));
        entry->m_next = new COneMeshData;
        entry = entry->m_next.get();
    }
    node->m_tempData = mesh;
}

void sprinkleMeshData(Lcg& r, CSysIProperty* node)
{
    // About one property node in four gets mesh data, at any depth. Kind 1 is the kind with
    // children, so only there does the walk go down.
    if (r.next(4) == 0)
        randomMeshData(r, node);
    if (node->getKind() == 1)
        for (auto& child : static_cast<CSysINode*>(node)->m_children)
            sprinkleMeshData(r, child.get());
}

void randomProperties(Lcg& r, COzeLeafNode* leaf)
{
    const CIntBox cube = leaf->cube();
    const int edge = leaf->getEdge();
    for (int n = r.next(4); n > 0; --n) {
        // C++ leaves the order of these three draws open because they are arguments, so another
        // compiler may build another tree from the same seed. The tests compare each tree only
        // with its own copies and don't depend on it.
        const CIVector3 p(cube.m_min.x + r.next(edge), cube.m_min.y + r.next(edge), cube.m_min.z + r.next(edge));
        const int size = 1 << r.next(3);
        // The type behind the returned pointer depends on the size: a single voxel has the short
        // SVoxelProperty, while sizes 2 and 4 have a full SPropertyRecord. The casts below must
        // follow the same split.
        void* target = leaf->getPropertyForWrite(p, size, nullptr, nullptr);
        if (size == 1) {
            auto* v = static_cast<SVoxelProperty*>(target);
            *v = {uint16_t(r.next(0x10000)), uint16_t(r.next(50)), uint8_t(r.next(256))};
        } else {
            auto* rec = static_cast<SPropertyRecord*>(target);
            rec->m_density = float(r.next(300)) / 127.0f;
            rec->m_updateFlags1 = uint16_t(r.next(0x10000));
            // Takes in the bits of the other flag word, so whatever is set in m_updateFlags1 is
            // also set here. A word of 0x0004 there means that bit 0x0004 is set here too.
            rec->m_updateFlags0 = uint16_t(rec->m_updateFlags1 | r.next(0x10000));
            rec->m_shapeClass = uint16_t(r.next(50));
        }
    }
    // Comes after the property writes, so that the walk meets the property tree in its final
    // shape.
    sprinkleMeshData(r, leaf->m_property.get());
}

qel_refptr<COzeOctreeNode> randomTree(Lcg& r, int edge, const CIVector3& origin)
{
    const TOstrelData palette[4] = {TOstrelData(7, 0, 0), kStone, TOstrelData(0, 0, 0), TOstrelData(5, 9, 0x2000040)};
    // Above edge 8 two draws in three make an inner node, and at 8 the branch always ends in a
    // leaf. From 64 there are thus at most four levels: 64, 32, 16 and 8.
    if (edge > 8 && r.next(3) != 0) {
        qel_refptr<COzeInnerNode> inner(new COzeInnerNode());
        inner->m_summary.m_updateFlags0 = uint16_t(r.next(0x10000));
        inner->m_summary.m_shapeClass = uint16_t(r.next(50));
        inner->m_summary.m_density = float(r.next(255)) / 127.0f;
        const int half = edge / 2;
        for (int i = 0; i < 8; ++i)
            inner->setChild(i, randomTree(r, half,
                                          CIVector3(origin.x + (i & 1) * half, origin.y + ((i >> 1) & 1) * half,
                                                    origin.z + ((i >> 2) & 1) * half))
                                   .get());
        return inner;
    }
    qel_refptr<COzeLeafNode> leaf;
    if (edge == 8 && r.next(2) == 0) {
        auto* full = new COzeFullNode(8);
        // A full leaf made this way is given its property by hand, because randomProperties below
        // writes to it and walks it.
        full->m_property = new CSysIProperty();
        // Runs of a few values along a random axis, and some noise.
        const int axis = r.next(3);
        for (int x = 0; x < 8; ++x)
            for (int y = 0; y < 8; ++y)
                for (int z = 0; z < 8; ++z) {
                    const int along = axis == 0 ? x : axis == 1 ? y : z;
                    // One cell in sixteen gets a random palette entry. The rest depend only on the
                    // position along the chosen axis, which gives flat layers of one value and so
                    // long runs across that axis.
                    full->setVoxel(CIVector3(x, y, z), palette[r.next(16) == 0 ? r.next(4) : along % 4]);
                }
        leaf = full;
    } else {
        auto* single = new COzeSingleNode(edge, nullptr);
        single->m_value = palette[r.next(4)];
        leaf = single;
    }
    // The origin has to be set before randomProperties, which takes the leaf's cube from it and
    // writes at world positions inside that cube.
    leaf->m_originX = origin.x;
    leaf->m_originY = origin.y;
    leaf->m_originZ = origin.z;
    randomProperties(r, leaf.get());
    return leaf;
}

int countKind(COzeOctreeNode* node, int kind)
{
    int n = node->m_kind == kind;
    if (node->m_kind == COzeOctreeNode::KindInner)
        for (auto& child : static_cast<COzeInnerNode*>(node)->m_children)
            n += countKind(child.get(), kind);
    return n;
}

// Same shape, same cells and the same property answers everywhere.
void expectSameTree(COzeOctreeNode* a, COzeOctreeNode* b)
{
    // Comes first because the casts below rely on both nodes being of the same kind. A fatal check
    // leaves only the current call, so after a mismatch in one child the caller still compares the
    // others.
    ASSERT_EQ(a->m_kind, b->m_kind);
    if (a->m_kind == COzeOctreeNode::KindInner) {
        for (int i = 0; i < 8; ++i) {
            auto* ca = static_cast<COzeInnerNode*>(a)->m_children[i].get();
            auto* cb = static_cast<COzeInnerNode*>(b)->m_children[i].get();
            ASSERT_EQ(cb->m_parent, b);
            ASSERT_EQ(cb->m_indexInParent, i);
            expectSameTree(ca, cb);
        }
        return;
    }
    auto* la = static_cast<COzeLeafNode*>(a);
    auto* lb = static_cast<COzeLeafNode*>(b);
    ASSERT_EQ(la->getEdge(), lb->getEdge());
    ASSERT_EQ(la->origin(), lb->origin());
    const CIntBox cube = la->cube();
    // Takes eight samples per axis whatever the edge: each cell of an edge-8 leaf, every eighth
    // voxel of an edge-64 one. Properties between the samples of a large leaf are covered only by
    // the byte comparison in the round trip.
    const int step = la->getEdge() / 8;
    for (int z = cube.m_min.z; z < cube.m_max.z; z += step)
        for (int x = cube.m_min.x; x < cube.m_max.x; x += step)
            for (int y = cube.m_min.y; y < cube.m_max.y; y += step) {
                const CIVector3 p(x, y, z);
                TOstrelData va, vb;
                // The voxel is asked for relative to the leaf's origin, but the property below at
                // the world position p.
                la->getVoxel(p.sub(la->origin()), &va);
                lb->getVoxel(p.sub(lb->origin()), &vb);
                ASSERT_EQ(va, vb) << x << " " << y << " " << z;
                SPropertyRecord ra, rb;
                la->getProperty(p, 1, &ra);
                lb->getProperty(p, 1, &rb);
                ASSERT_EQ(ra.m_updateFlags0, rb.m_updateFlags0);
                ASSERT_EQ(ra.m_shapeClass, rb.m_shapeClass);
                ASSERT_EQ(ra.m_density, rb.m_density);
            }
}

TEST_F(OctreeNodeTest, RandomTreesRoundTripByteAndCellExact)
{
    int fullLeaves = 0, inners = 0, withMeshData = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        Lcg r{seed};
        qel_refptr<COzeOctreeNode> tree = randomTree(r, 64, CIVector3(-64, 0, 128));
        CMemoryStream out;
        writeWhole(tree.get(), out);
        const std::string bytes(reinterpret_cast<const char*>(out.getData()), size_t(out.getLength()));
        fullLeaves += countKind(tree.get(), COzeOctreeNode::KindFull);
        inners += countKind(tree.get(), COzeOctreeNode::KindInner);

        CMemoryStream in(const_cast<char*>(bytes.data()), int(bytes.size()), false);
        qel_refptr<COzeOctreeNode> back = readWhole(in, 0);
        ASSERT_TRUE(back);
        // The reader must stop exactly at the end. Bytes left over would mean that it lost step
        // with the writer somewhere.
        EXPECT_EQ(in.getPosition(), int(bytes.size()));
        CMemoryStream again;
        writeWhole(back.get(), again);
        // Equal bytes cover what expectSameTree doesn't look at, such as mesh data and the
        // summaries of inner nodes.
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(again.getData()), size_t(again.getLength())), bytes);
        expectSameTree(tree.get(), back.get());

        // Mode 1 reads the same cells and drops the mesh data it passes.
        CMemoryStream in1(const_cast<char*>(bytes.data()), int(bytes.size()), false);
        qel_refptr<COzeOctreeNode> dropped = readWhole(in1, 1);
        ASSERT_TRUE(dropped);
        EXPECT_EQ(in1.getPosition(), int(bytes.size()));
        CMemoryStream shorter;
        writeWhole(dropped.get(), shorter);
        // Counts the trees whose output shrank once the mesh data was dropped. Trees that carried
        // none give the same length and add 0.
        withMeshData += shorter.getLength() < out.getLength();
        expectSameTree(tree.get(), dropped.get());
    }
    EXPECT_GT(withMeshData, 10); // most trees carried some
    // These minimums guard the generator: if a change made it produce hardly any full leaves or
    // inner nodes, the round trips above would pass while testing little.
    EXPECT_GT(fullLeaves, 20);
    EXPECT_GT(inners, 20);
}

} // namespace
