// The octree section (breadth-first node records), its reader's checks
// against the cube each record's place implies, the steps of writer and
// reader, and the compressed sub-trees of edge 32 with their manager: packing,
// unpacking, the limit and idle rules, pins, and saving around a paused walk.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "io/ScratchFile.h"
#include "io/ZipMemoryStream.h"
#include "support/VoxelGridRoot.h"
#include "system/TempFolder.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeStream.h"
#include "voxel/OctreeTraverse.h"

using namespace voxeltest;

namespace {

const TOstrelData kWater(5, 0x1000, 9);

// Hand-made stream bytes, field by field as the record tables give them.
struct Bytes {
    std::vector<uint8_t> b;
    Bytes& u8(int v)
    {
        b.push_back(static_cast<uint8_t>(v));
        return *this;
    }
    Bytes& u16(int v)
    {
        u8(v & 0xFF);
        return u8((v >> 8) & 0xFF);
    }
    Bytes& i32(int64_t v)
    {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            u8((u >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& f32(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(u);
    }
    Bytes& raw(const std::vector<uint8_t>& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
    // flags, own flags, material, density.
    Bytes& summary() { return u16(0).u16(0).u16(0).f32(kNoDensity); }
    // A plain property: the record and no mesh data.
    Bytes& plainProperty() { return u8(0).summary().u8(0); }
    Bytes& single(int edge, const CIVector3& o, const TOstrelData& v)
    {
        u8(1).u16(edge).i32(o.x).i32(o.y).i32(o.z).plainProperty();
        return i32(v.m_data[0]).i32(v.m_data[1]).i32(v.m_data[2]);
    }
    // A full leaf of one run.
    Bytes& full(const CIVector3& o, const TOstrelData& v, int edge = 8)
    {
        u8(0).u16(edge).i32(o.x).i32(o.y).i32(o.z).plainProperty();
        u8(1).u8(0).i32(14).u16(512);
        return i32(v.m_data[0]).i32(v.m_data[1]).i32(v.m_data[2]);
    }
    Bytes& inner() { return u8(2).summary(); }
    Bytes& compressed(const std::vector<uint8_t>& packed) { return u8(3).summary().i32(int64_t(packed.size())).raw(packed); }
};

std::vector<uint8_t> contents(CMemoryStream& s)
{
    return std::vector<uint8_t>(s.getData(), s.getData() + s.getLength());
}

std::vector<uint8_t> deflate(const std::vector<uint8_t>& plain)
{
    qel_refptr<CMemoryStream> target(new CMemoryStream(true, 64));
    qel_refptr<CZipMemoryStream> zip = CZipMemoryStream::createDeflateStream(target.get());
    zip->write(plain.data(), int(plain.size()));
    zip->endDeflate();
    return contents(*target);
}

CIntBox cubeAt(const CIVector3& o, int edge)
{
    return CIntBox(o.x, o.y, o.z, o.x + edge, o.y + edge, o.z + edge);
}

// An inner node of edge 16 at o with eight single leaves of edge 8, leaf 5
// holding stone.
Bytes innerOfSingles(const CIVector3& o)
{
    Bytes s;
    s.inner();
    for (int i = 0; i < 8; ++i)
        s.single(8, CIVector3(o.x + (i & 1) * 8, o.y + ((i >> 1) & 1) * 8, o.z + ((i >> 2) & 1) * 8),
                 i == 5 ? kStone : kBelow);
    return s;
}

// The packed form of a sub-tree of edge 32 at o: version, inner node, eight
// children (the first an inner node of single leaves, the rest singles).
std::vector<uint8_t> packedSubtree(const CIVector3& o, int version = 21)
{
    Bytes s;
    s.i32(version).inner().inner();
    for (int i = 1; i < 8; ++i)
        s.single(16, CIVector3(o.x + (i & 1) * 16, o.y + ((i >> 1) & 1) * 16, o.z + ((i >> 2) & 1) * 16), kWater);
    for (int j = 0; j < 8; ++j)
        s.single(8, CIVector3(o.x + (j & 1) * 8, o.y + ((j >> 1) & 1) * 8, o.z + ((j >> 2) & 1) * 8), kStone);
    return deflate(s.b);
}

qel_refptr<COzeOctreeNode> readBytes(const std::vector<uint8_t>& bytes, const CIntBox& box, int version = 21,
                                     const char** failure = nullptr)
{
    qel_refptr<CMemoryStream> s(new CMemoryStream(const_cast<uint8_t*>(bytes.data()), int(bytes.size()), false));
    return readOctreeSection(s.get(), 0, version, box, nullptr, failure);
}

// Cell value inside a tree whose top has the given cube.
TOstrelData cellOf(COzeOctreeNode* node, CIntBox box, const CIVector3& p)
{
    while (node->m_kind == COzeOctreeNode::KindInner || node->m_kind == COzeOctreeNode::KindCompressed) {
        if (node->m_kind == COzeOctreeNode::KindCompressed) {
            node = static_cast<COzeOctreeCompressed*>(node)->expand();
            continue;
        }
        const int i = childIndexOf(p, box.center());
        const int half = box.width() / 2;
        box = cubeAt(CIVector3(box.m_min.x + ((i & 1) ? half : 0), box.m_min.y + ((i & 2) ? half : 0),
                               box.m_min.z + ((i & 4) ? half : 0)),
                     half);
        node = static_cast<COzeInnerNode*>(node)->m_children[i].get();
    }
    auto* leaf = static_cast<COzeLeafNode*>(node);
    if (leaf->m_kind == COzeOctreeNode::KindSingle)
        return static_cast<COzeSingleNode*>(leaf)->m_value;
    return static_cast<COzeFullNode*>(leaf)->getVoxelAtWorld(p);
}

class OctreeStreamTest : public ::testing::Test {
protected:
    void SetUp() override { rememberMainThread(); }
};

// ---------------------------------------------------------------------------
// The section

TEST_F(OctreeStreamTest, WriterListsRecordsBreadthFirstInTheTableLayout)
{
    GridRoot root(1, 1, CIVector2(0, 0), 16);
    COzeSingleNode* top = root.addSegment(0, 0);
    qel_refptr<COzeInnerNode> inner = top->split();
    static_cast<COzeSingleNode*>(inner->m_children[5].get())->m_value = kStone;
    inner->m_summary = SPropertyRecord();
    for (auto& child : inner->m_children)
        static_cast<COzeLeafNode*>(child.get())->m_property->m_record = SPropertyRecord();

    CMemoryStream out;
    ASSERT_TRUE(writeOctreeSection(&out, inner.get()));
    EXPECT_EQ(contents(out), innerOfSingles(CIVector3(0, 0, 0)).b);
}

TEST_F(OctreeStreamTest, MixedTreeRoundTripsCellAndByteExact)
{
    // A big segment of edge 64 written by boxes: nested inner nodes, single
    // leaves of several edges and full leaves with runs in several orders.
    GridRoot root(1, 1, CIVector2(0, 0), 64);
    root.addSegment(0, 0);
    qel_refptr<CTraverseOctree> walker(new CTraverseOctree(&root, true));
    const CIntBox boxes[] = {CIntBox(0, 0, 0, 13, 40, 7), CIntBox(20, 3, 30, 64, 9, 61), CIntBox(33, 33, 33, 35, 64, 40)};
    const TOstrelData values[] = {kStone, kWater, TOstrelData(9, 0x800, 1)};
    for (int i = 0; i < 3; ++i) {
        walker->add(new BoxWriter(boxes[i], values[i]));
        while (walker->walk(100000, 1e9)) {
        }
    }
    CMemoryStream out;
    COzeOctreeNode* top = root.getSegmentOctree(CIVector2(0, 0));
    ASSERT_TRUE(writeOctreeSection(&out, top));
    const char* failure = "";
    qel_refptr<COzeOctreeNode> back = readBytes(contents(out), root.segmentBox(0, 0), 21, &failure);
    ASSERT_TRUE(back) << failure;
    for (int z = 0; z < 64; ++z)
        for (int x = 0; x < 64; ++x)
            for (int y = 0; y < 64; ++y)
                ASSERT_EQ(cellOf(back.get(), root.segmentBox(0, 0), CIVector3(x, y, z)), valueAt(root, CIVector3(x, y, z)))
                    << x << " " << y << " " << z;
    CMemoryStream again;
    ASSERT_TRUE(writeOctreeSection(&again, back.get()));
    EXPECT_EQ(contents(again), contents(out));
}

TEST_F(OctreeStreamTest, WriterAndReaderWorkInStepsOfQueuedInnerNodes)
{
    // Edge 32 split to single leaves of 8: nine inner nodes.
    Bytes s;
    s.inner();
    for (int i = 0; i < 8; ++i)
        s.inner();
    for (int i = 0; i < 8; ++i) {
        const CIVector3 o((i & 1) * 16, ((i >> 1) & 1) * 16, ((i >> 2) & 1) * 16);
        for (int j = 0; j < 8; ++j)
            s.single(8, CIVector3(o.x + (j & 1) * 8, o.y + ((j >> 1) & 1) * 8, o.z + ((j >> 2) & 1) * 8), kBelow);
    }
    qel_refptr<CMemoryStream> in(new CMemoryStream(s.b.data(), int(s.b.size()), false));
    COzeOctreeStream reader;
    reader.setCheckPacked(false);
    reader.beginRead(in.get(), 0, 21, cubeAt(CIVector3(0, 0, 0), 32), nullptr);
    std::vector<bool> answers;
    while (true) {
        answers.push_back(reader.step(2));
        if (!answers.back())
            break;
    }
    EXPECT_EQ(answers, (std::vector<bool>{true, true, true, true, false}));
    qel_refptr<COzeOctreeNode> tree = reader.takeRoot();
    ASSERT_TRUE(tree);

    CMemoryStream out;
    COzeOctreeStream writer;
    writer.beginWrite(&out, tree.get());
    EXPECT_TRUE(writer.step(8));
    EXPECT_FALSE(writer.step(8));
    EXPECT_EQ(contents(out), s.b);
}

TEST_F(OctreeStreamTest, RecordsThatBreakTheirPlaceAreRefused)
{
    const CIVector3 o(0, 0, 0);
    const std::vector<uint8_t> goodPacked = packedSubtree(CIVector3(32, 0, 0));
    // A packed sub-tree whose content begins with a leaf.
    Bytes leafFirst;
    leafFirst.i32(21).single(32, CIVector3(32, 0, 0), kStone);
    // A packed sub-tree that inflates beyond what edge 32 can hold: eight
    // leaves of edge 16 whose property records carry mesh chains of 65535
    // entries each.
    Bytes bloated;
    bloated.i32(21).inner();
    for (int i = 0; i < 8; ++i) {
        bloated.u8(1).u16(16).i32(32 + (i & 1) * 16).i32(((i >> 1) & 1) * 16).i32(((i >> 2) & 1) * 16);
        bloated.u8(0).summary().u8(1).u16(65535);
        bloated.b.resize(bloated.b.size() + 65535 * 9, 0);
        bloated.i32(0).i32(0).i32(0);
    }
    // A top of edge 64 whose child 1 is the compressed record under test.
    const auto withChild1 = [&](const Bytes& child1) {
        Bytes s;
        s.inner().single(32, o, kBelow).raw(child1.b);
        for (int i = 2; i < 8; ++i)
            s.single(32, CIVector3((i & 1) * 32, ((i >> 1) & 1) * 32, ((i >> 2) & 1) * 32), kBelow);
        return s;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int edge;
        int version;
        const char* failure; // null: accepted
    };
    std::vector<Case> cases = {
        {"good", innerOfSingles(o).b, 16, 21, nullptr},
        {"version 20", innerOfSingles(o).b, 16, 20, nullptr},
        {"version 22", innerOfSingles(o).b, 16, 22, "newer"},
        {"kind 255", Bytes().inner().u8(255).b, 16, 21, "unknown kind"},
        {"kind 4", Bytes().u8(4).b, 16, 21, "unknown kind"},
        {"leaf edge other than its place", Bytes().single(16, o, kStone).b, 8, 21, "edge differs"},
        {"full leaf of edge 16", Bytes().full(o, kStone, 16).b, 16, 21, "full leaf"},
        {"full leaf of edge 8 fine", Bytes().full(o, kStone).b, 8, 21, nullptr},
        {"single leaf of edge 4", Bytes().single(4, o, kStone).b, 4, 21, "below 8"},
        {"inner node at edge 8", Bytes().inner().b, 8, 21, "inner node"},
        {"compressed record at edge 16", Bytes().compressed(goodPacked).b, 16, 21, "other than 32"},
        {"compressed record at edge 32", withChild1(Bytes().compressed(goodPacked)).b, 64, 21, nullptr},
        {"packed bytes damaged", withChild1(Bytes().compressed({1, 2, 3, 4, 5})).b, 64, 21, "damaged"},
        {"packed count beyond the bytes", withChild1(Bytes().u8(3).summary().i32(1 << 20)).b, 64, 21, "malformed"},
        {"packed count negative", withChild1(Bytes().u8(3).summary().i32(-5)).b, 64, 21, "malformed"},
        {"packed content starts with a leaf", withChild1(Bytes().compressed(deflate(leafFirst.b))).b, 64, 21,
         "damaged"},
        {"packed content too large", withChild1(Bytes().compressed(deflate(bloated.b))).b, 64, 21, "damaged"},
        {"packed content of a later version", withChild1(Bytes().compressed(packedSubtree(CIVector3(32, 0, 0), 22))).b,
         64, 21, "damaged"},
        {"origin off by one", Bytes().single(8, CIVector3(0, 1, 0), kStone).b, 8, 21, "origin"},
        {"child origin swapped", Bytes().inner().single(8, CIVector3(8, 0, 0), kStone).b, 16, 21, "origin"},
    };
    for (const Case& c : cases) {
        const char* failure = "";
        qel_refptr<COzeOctreeNode> tree = readBytes(c.bytes, cubeAt(o, c.edge), c.version, &failure);
        if (!c.failure) {
            EXPECT_TRUE(tree) << c.name << ": " << failure;
            continue;
        }
        EXPECT_FALSE(tree) << c.name;
        EXPECT_NE(std::string(failure).find(c.failure), std::string::npos) << c.name << ": " << failure;
    }
    // Every cut of a good stream ends inside the section.
    const std::vector<uint8_t> good = withChild1(Bytes().compressed(goodPacked)).b;
    for (size_t n = 0; n < good.size(); ++n) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(readBytes(cut, cubeAt(o, 64))) << n;
    }
}

// ---------------------------------------------------------------------------
// Compressed sub-trees

class CompressedSubtreeTest : public OctreeStreamTest {
protected:
    void SetUp() override
    {
        OctreeStreamTest::SetUp();
        top = root.addSegment(0, 0);
        manager = root.getExpandedSubtrees();
    }

    // Splits the big segment down to its 512 single leaves of edge 32 (no
    // sub-tree yet), in the order of their origins.
    std::vector<COzeSingleNode*> leaves32()
    {
        std::vector<COzeSingleNode*> out;
        std::vector<COzeSingleNode*> todo = {top};
        while (!todo.empty()) {
            COzeSingleNode* leaf = todo.back();
            todo.pop_back();
            if (leaf->m_edge == 32) {
                out.push_back(leaf);
                continue;
            }
            qel_refptr<COzeInnerNode> inner = leaf->split();
            for (int i = 7; i >= 0; --i)
                todo.push_back(static_cast<COzeSingleNode*>(inner->m_children[i].get()));
        }
        return out;
    }

    // n expanded sub-trees; child 5 of each holds water.
    std::vector<COzeInnerNode*> subtrees(int n)
    {
        std::vector<COzeSingleNode*> leaves = leaves32();
        std::vector<COzeInnerNode*> out;
        for (int i = 0; i < n; ++i) {
            qel_refptr<COzeInnerNode> inner = leaves[size_t(i)]->split();
            static_cast<COzeSingleNode*>(inner->m_children[5].get())->m_value = kWater;
            out.push_back(inner.get());
        }
        return out;
    }

    int listPosition(COzeOctreeCompressed* c) const
    {
        int at = 0;
        for (COzeOctreeCompressed* e = manager->m_head; e; e = e->m_next, ++at)
            if (e == c)
                return at;
        return -1;
    }

    GridRoot root{1, 1, CIVector2(0, 0), 256};
    COzeSingleNode* top = nullptr;
    CCompressedManager* manager = nullptr;
};

TEST_F(CompressedSubtreeTest, SplitMakesAListedCompanionAndPackingRoundTrips)
{
    std::vector<COzeInnerNode*> made = subtrees(2);
    COzeInnerNode* inner = made[0];
    COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(inner);
    ASSERT_TRUE(companion);
    qel_refptr<COzeOctreeCompressed> hold(companion);
    COzeInnerNode* parent = inner->m_parent;
    const int index = inner->m_indexInParent;
    EXPECT_EQ(manager->m_count, 2);
    EXPECT_EQ(companion->m_origin, CIVector3(0, 0, 0));
    const int64_t packedBefore = COzeOctreeCompressed::packedBytes();

    companion->compress();
    EXPECT_EQ(parent->m_children[index].get(), companion);
    EXPECT_FALSE(companion->isExpanded());
    ASSERT_TRUE(companion->m_packed);
    EXPECT_EQ(manager->m_count, 1);
    const int packedLength = companion->m_packed->getLength();
    // The memory report counts the packed bytes, made at their size.
    EXPECT_EQ(COzeOctreeCompressed::packedBytes() - packedBefore, packedLength);
    EXPECT_EQ(companion->m_packed->getCapacity(), packedLength);

    COzeInnerNode* again = companion->expand();
    ASSERT_TRUE(again);
    EXPECT_EQ(parent->m_children[index].get(), again);
    EXPECT_EQ(COzeOctreeCompressed::companionOf(again), companion);
    EXPECT_EQ(manager->m_count, 2);
    EXPECT_EQ(listPosition(companion), 1);
    EXPECT_EQ(valueAt(root, CIVector3(8, 0, 24)), kBelow);
    EXPECT_EQ(valueAt(root, CIVector3(16, 0, 16)), kWater);
    // The packed bytes stay: packing the unchanged sub-tree again reuses them.
    ASSERT_TRUE(companion->m_packed);
    EXPECT_EQ(companion->m_packed->getLength(), packedLength);

    // Expanding an expanded sub-tree only moves it to the recent end.
    COzeOctreeCompressed* other = COzeOctreeCompressed::companionOf(made[1]);
    EXPECT_EQ(listPosition(other), 0);
    EXPECT_EQ(other->expand(), made[1]);
    EXPECT_EQ(listPosition(other), 1);
    EXPECT_EQ(manager->m_count, 2);

    // invalidate drops the packed bytes; damaged bytes leave a sub-tree packed.
    companion->invalidate();
    EXPECT_FALSE(companion->m_packed);
    EXPECT_EQ(COzeOctreeCompressed::packedBytes(), packedBefore);
    companion->compress();
    qel_refptr<CMemoryStream> junk(new CMemoryStream(true, 8));
    junk->write("notzlib!", 8);
    companion->setPacked(junk);
    EXPECT_EQ(COzeOctreeCompressed::packedBytes() - packedBefore, 8);
    EXPECT_EQ(companion->expand(), nullptr);
    EXPECT_EQ(parent->m_children[index].get(), companion);
}

TEST_F(CompressedSubtreeTest, FlagsSetOutsideAWalkSurviveRepacking)
{
    COzeInnerNode* inner = subtrees(1)[0];
    COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(inner);
    qel_refptr<COzeOctreeCompressed> hold(companion);
    companion->compress();
    inner = companion->expand(); // keeps the packed bytes
    ASSERT_TRUE(inner && companion->m_packed);
    auto* leaf = static_cast<COzeLeafNode*>(inner->m_children[3].get());
    leaf->setPropertyFlags(leaf->origin(), 16, 0x40, true);
    companion->compress();
    inner = companion->expand();
    ASSERT_TRUE(inner);
    leaf = static_cast<COzeLeafNode*>(inner->m_children[3].get());
    EXPECT_TRUE(leaf->getSummary()->m_updateFlags0 & 0x40);
}

// A sub-tree packed in memory and expanded again keeps which mesh ranges have
// no collision (plants the player walks through); the form written for files
// carries no mesh records at all (they belong to one run's meshes), and the
// sub-tree's record in a file is the same whether it was meshed or not.
TEST_F(CompressedSubtreeTest, MeshRangesWithoutCollisionStaySoThroughPackingButNotInTheFileForm)
{
    COzeInnerNode* inner = subtrees(1)[0];
    COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(inner);
    qel_refptr<COzeOctreeCompressed> hold(companion);
    auto* leaf = static_cast<COzeLeafNode*>(inner->m_children[3].get());
    if (!leaf->m_property)
        leaf->m_property = new CSysIProperty();
    qel_refptr<CTemporaryMeshData> mesh(new CTemporaryMeshData);
    mesh->m_kind = 1;
    struct Range { int32_t a, b; uint8_t material, collide; };
    const Range ranges[] = {{0, 3, 5, 1}, {3, 9, 5, 0}, {9, 12, 7, 1}, {12, 30, 7, 0}};
    COneMeshData* at = &mesh->m_first;
    for (const Range& r : ranges) {
        if (at->m_a != -1) {
            at->m_next = new COneMeshData;
            at = at->m_next.get();
        }
        at->m_a = r.a;
        at->m_b = r.b;
        at->m_c = r.material;
        at->m_collide = r.collide;
    }
    leaf->m_property->m_tempData = mesh;
    auto rangesOf = [](COzeInnerNode* node) {
        auto* l = static_cast<COzeLeafNode*>(node->m_children[3].get());
        std::vector<std::array<int, 4>> out;
        auto* m = l->m_property ? dynamic_cast<CTemporaryMeshData*>(l->m_property->m_tempData.get()) : nullptr;
        for (const COneMeshData* e = m ? &m->m_first : nullptr; e; e = e->m_next.get())
            out.push_back({e->m_a, e->m_b, e->m_c, e->m_collide});
        return out;
    };
    const std::vector<std::array<int, 4>> expected = {{0, 3, 5, 1}, {3, 9, 5, 0}, {9, 12, 7, 1}, {12, 30, 7, 0}};

    // The file form: no mesh records; the bytes of the sub-tree without its
    // mesh data.
    const auto fileForm = [](COzeInnerNode* node) {
        qel_refptr<CMemoryStream> file(new CMemoryStream(true, 1024));
        EXPECT_TRUE(writeOctreeSection(file.get(), node));
        return std::vector<uint8_t>(file->getData(), file->getData() + file->getLength());
    };
    const std::vector<uint8_t> fileBytes = fileForm(inner);
    qel_refptr<COzeOctreeNode> read = readBytes(fileBytes, companion->box());
    ASSERT_TRUE(read && read->m_kind == COzeOctreeNode::KindInner);
    EXPECT_TRUE(rangesOf(static_cast<COzeInnerNode*>(read.get())).empty());
    leaf->m_property->m_tempData = nullptr;
    EXPECT_EQ(fileForm(inner), fileBytes) << "the file form of a meshed sub-tree differs from the unmeshed one";
    leaf->m_property->m_tempData = mesh;

    companion->compress();
    ASSERT_TRUE(companion->m_packedWithMesh);
    // Its record in a file (the packed bytes are the memory's, with mesh
    // records) is the one of the unmeshed sub-tree.
    qel_refptr<CMemoryStream> forFile = companion->packedForFile();
    ASSERT_TRUE(forFile);
    EXPECT_LT(forFile->getLength(), companion->m_packed->getLength());
    qel_refptr<COzeInnerNode> unpacked = COzeOctreeCompressed::unpack(forFile.get(), companion->m_origin, 0, nullptr);
    ASSERT_TRUE(unpacked);
    EXPECT_TRUE(rangesOf(unpacked.get()).empty());
    EXPECT_EQ(fileForm(unpacked.get()), fileBytes);
    inner = companion->expand();
    ASSERT_TRUE(inner);
    EXPECT_EQ(rangesOf(inner), expected);
    // Packed again from the expanded copy, and once more.
    companion->invalidate();
    companion->compress();
    inner = companion->expand();
    ASSERT_TRUE(inner);
    EXPECT_EQ(rangesOf(inner), expected);
}

TEST_F(CompressedSubtreeTest, EditedSubtreesLeaveTheListUnpackedAndArePackedLazily)
{
    std::vector<COzeSingleNode*> leaves = leaves32();
    std::vector<COzeInnerNode*> made;
    for (int i = 0; i < 3; ++i) {
        qel_refptr<COzeInnerNode> inner = leaves[size_t(i)]->split();
        static_cast<COzeSingleNode*>(inner->m_children[5].get())->m_value = kWater;
        made.push_back(inner.get());
    }
    std::vector<qel_refptr<COzeOctreeCompressed>> companions;
    for (COzeInnerNode* inner : made)
        companions.push_back(COzeOctreeCompressed::companionOf(inner));
    // What packing at once gives, for the bytes kept later.
    qel_refptr<CMemoryStream> atOnce = COzeOctreeCompressed::pack(made[0]);
    ASSERT_TRUE(atOnce);

    // The manager's eviction of an edited (never packed) sub-tree parks it:
    // out of the list and the tree, its nodes kept.
    manager->m_maxExpanded = 3;
    manager->m_maxParked = 2;
    qel_refptr<COzeInnerNode> fourth = leaves[3]->split();
    COzeOctreeCompressed* first = companions[0].get();
    EXPECT_EQ(manager->m_count, 3);
    EXPECT_FALSE(first->isExpanded());
    EXPECT_TRUE(first->isParked());
    EXPECT_FALSE(first->m_packed);
    EXPECT_EQ(manager->m_parkedCount, 1);
    EXPECT_EQ(made[0]->m_parent, nullptr);

    // Expanding gives the same nodes back without unpacking (and parks the
    // next oldest to stay within the list).
    EXPECT_EQ(first->expand(), made[0]);
    EXPECT_FALSE(first->isParked());
    EXPECT_TRUE(companions[1]->isParked());
    EXPECT_EQ(manager->m_parkedCount, 1);
    EXPECT_EQ(valueAt(root, CIVector3(16, 0, 16)), kWater);

    // Beyond maxParked the oldest parked one leaves the list at once and is
    // deflated on the packing thread; an idle frame packs one more; either
    // way the bytes taken in are those of packing at once.
    for (COzeOctreeCompressed* c = manager->m_head; c;) {
        COzeOctreeCompressed* next = c->m_next;
        c->compress(true);
        c = next;
    }
    EXPECT_EQ(manager->m_count, 0);
    EXPECT_EQ(manager->m_parkedCount, 2);
    EXPECT_FALSE(companions[1]->m_inParked);
    manager->takePackedIn(true);
    EXPECT_TRUE(companions[1]->m_packed);
    EXPECT_FALSE(companions[1]->isParked());
    manager->m_opsSinceUpdate = 0;
    manager->update();
    EXPECT_EQ(manager->m_parkedCount, 1);
    manager->update();
    EXPECT_EQ(manager->m_parkedCount, 0);
    manager->takePackedIn(true);
    EXPECT_EQ(manager->packingCount(), 0);
    ASSERT_TRUE(first->m_packed);
    EXPECT_EQ(contents(*first->m_packed), contents(*atOnce));

    // A parked sub-tree's record is written packed.
    ASSERT_NE(first->expand(), nullptr);
    first->invalidate();
    first->compress(true);
    ASSERT_TRUE(first->isParked());
    CMemoryStream out;
    ASSERT_TRUE(writeOctreeSection(&out, root.getSegmentOctree(CIVector2(0, 0))));
    EXPECT_FALSE(first->isParked());
    ASSERT_TRUE(first->m_packed);
    EXPECT_EQ(contents(*first->m_packed), contents(*atOnce));
}

// A sub-tree whose bytes are still being deflated: expanding it takes the
// same nodes back and its late bytes are never taken in; writing its record
// waits for them; a frame's update takes them in once they are made.
TEST_F(CompressedSubtreeTest, ParkedSubtreesBeingPackedGiveTheirNodesBackOrTheirBytes)
{
    std::vector<COzeInnerNode*> made = subtrees(3);
    std::vector<qel_refptr<COzeOctreeCompressed>> companions;
    for (COzeInnerNode* inner : made)
        companions.push_back(COzeOctreeCompressed::companionOf(inner));
    const qel_refptr<CMemoryStream> atOnce = COzeOctreeCompressed::pack(made[1]);
    ASSERT_TRUE(atOnce);
    manager->m_maxParked = 0;
    for (const qel_refptr<COzeOctreeCompressed>& c : companions) {
        c->compress(true);
        ASSERT_TRUE(c->isPacking());
        EXPECT_FALSE(c->m_inParked);
        EXPECT_TRUE(c->isParked()); // the nodes stay until the bytes are in
    }
    EXPECT_EQ(manager->packingCount(), 3);

    // Taken back before its bytes are in: the same nodes, no bytes ever.
    EXPECT_EQ(companions[0]->expand(), made[0]);
    EXPECT_FALSE(companions[0]->isPacking());
    EXPECT_EQ(valueAt(root, CIVector3(16, 0, 16)), kWater);
    // Its record written: it waits for the bytes, which are packing's.
    CMemoryStream out;
    SOctreeStreamContext context;
    context.stream = &out;
    context.mode = kPropertyWritePacked;
    ASSERT_EQ(companions[1]->writeNode(context), 0);
    EXPECT_FALSE(companions[1]->isPacking());
    EXPECT_FALSE(companions[1]->isParked());
    ASSERT_TRUE(companions[1]->m_packed);
    EXPECT_EQ(contents(*companions[1]->m_packed), contents(*atOnce));
    // The third one's bytes come in at a frame's update; none runs after.
    while (companions[2]->isPacking())
        manager->update();
    EXPECT_TRUE(companions[2]->m_packed);
    EXPECT_EQ(manager->packingCount(), 0);
    manager->takePackedIn(true);
    EXPECT_FALSE(companions[0]->m_packed);
    EXPECT_EQ(companions[0]->expand(), made[0]);
    // Unpacked again, the third reads as it was written.
    ASSERT_NE(companions[2]->expand(), nullptr);
    EXPECT_EQ(valueAt(root, CIVector3(16, 32, 16)), kWater);
}

TEST_F(CompressedSubtreeTest, FullListPacksTheOldestUnpinnedOnAnotherExpansion)
{
    std::vector<COzeSingleNode*> leaves = leaves32();
    for (int i = 0; i < 300; ++i)
        leaves[size_t(i)]->split();
    ASSERT_EQ(manager->m_count, 300);
    COzeOctreeCompressed* oldest = manager->m_head;
    COzeOctreeCompressed* second = oldest->m_next;
    COzeOctreeCompressed* third = second->m_next;
    oldest->pin();
    qel_refptr<COzeInnerNode> more = leaves[300]->split();
    EXPECT_EQ(manager->m_count, 300);
    EXPECT_TRUE(oldest->isExpanded());
    EXPECT_FALSE(second->isExpanded());
    EXPECT_TRUE(third->isExpanded());
    EXPECT_EQ(manager->m_tail, COzeOctreeCompressed::companionOf(more.get()));
}

TEST_F(CompressedSubtreeTest, IdleFramesPackOnePerFrameDownToTheTarget)
{
    subtrees(200);
    manager->update(); // the frame that made them packs nothing
    EXPECT_EQ(manager->m_count, 200);
    for (int frame = 0; frame < 50; ++frame)
        manager->update();
    EXPECT_EQ(manager->m_count, 150);
    for (int frame = 0; frame < 10; ++frame)
        manager->update();
    EXPECT_EQ(manager->m_count, 150);
}

TEST_F(CompressedSubtreeTest, SpilledBytesLeaveMemoryAndAreReadOnlyForUnpackingAndSaving)
{
    testsupport::TempFolder folder;
    std::shared_ptr<CScratchFile> file = CScratchFile::create(folder.path());
    ASSERT_TRUE(file);
    std::vector<COzeInnerNode*> made = subtrees(3);
    std::vector<qel_refptr<COzeOctreeCompressed>> companions;
    for (COzeInnerNode* inner : made)
        companions.push_back(COzeOctreeCompressed::companionOf(inner));
    COzeOctreeNode* segment = root.getSegmentOctree(CIVector2(0, 0));
    // The save packs all three; the third is pinned (a walk stands in it).
    CMemoryStream before;
    ASSERT_TRUE(writeOctreeSection(&before, segment));
    companions[2]->pin();
    ASSERT_TRUE(companions[0]->m_packed && companions[1]->m_packed);
    const int64_t length0 = companions[0]->m_packed->getLength(), length1 = companions[1]->m_packed->getLength();
    const int64_t packed = COzeOctreeCompressed::packedBytes(), spilled = COzeOctreeCompressed::spilledBytes();

    EXPECT_TRUE(companions[0]->spill(file));
    EXPECT_TRUE(companions[1]->spill(file));
    EXPECT_FALSE(companions[2]->spill(file));
    companions[2]->unpin();
    EXPECT_FALSE(companions[0]->m_packed);
    EXPECT_TRUE(companions[0]->isSpilled());
    EXPECT_EQ(packed - COzeOctreeCompressed::packedBytes(), length0 + length1);
    EXPECT_EQ(COzeOctreeCompressed::spilledBytes() - spilled, length0 + length1);
    EXPECT_EQ(file->heldBytes(), length0 + length1);

    // The save writes the same bytes, reading the spilled ones for the
    // moment only.
    CMemoryStream after;
    ASSERT_TRUE(writeOctreeSection(&after, segment));
    EXPECT_EQ(contents(after), contents(before));
    EXPECT_EQ(packed - COzeOctreeCompressed::packedBytes(), length0 + length1);

    // Expanding unpacks from the file; compressed again unchanged, nothing
    // is packed or written again.
    ASSERT_TRUE(companions[0]->expand());
    EXPECT_EQ(valueAt(root, CIVector3(16, 0, 16)), kWater);
    EXPECT_EQ(valueAt(root, CIVector3(8, 0, 24)), kBelow);
    companions[0]->compress(true);
    EXPECT_FALSE(companions[0]->isParked());
    EXPECT_TRUE(companions[0]->isSpilled());
    EXPECT_EQ(file->heldBytes(), length0 + length1);
    EXPECT_EQ(packed - COzeOctreeCompressed::packedBytes(), length0 + length1);

    // A change gives the copy back; the next packing makes bytes in memory.
    companions[1]->invalidate();
    EXPECT_EQ(file->heldBytes(), length0);
    EXPECT_EQ(COzeOctreeCompressed::spilledBytes() - spilled, length0);
    // (The save packed the sub-trees: their nodes are new ones since.)
    COzeInnerNode* second = companions[1]->expand();
    ASSERT_TRUE(second);
    static_cast<COzeSingleNode*>(second->m_children[2].get())->m_value = kStone;
    companions[1]->compress();
    ASSERT_TRUE(companions[1]->m_packed);
    EXPECT_FALSE(companions[1]->isSpilled());
    ASSERT_TRUE(companions[1]->expand());
    EXPECT_EQ(valueAt(root, companions[1]->m_origin.add(CIVector3(0, 16, 0))), kStone);
}

TEST_F(CompressedSubtreeTest, SavingPacksExpandedSubtreesButNeverReplacesAPinnedOne)
{
    std::vector<COzeInnerNode*> made = subtrees(11);
    COzeOctreeCompressed* pinned = COzeOctreeCompressed::companionOf(made[10]);
    pinned->pin();
    static_cast<COzeSingleNode*>(made[10]->m_children[2].get())->m_value = kStone;
    CMemoryStream out;
    ASSERT_TRUE(writeOctreeSection(&out, root.getSegmentOctree(CIVector2(0, 0))));
    EXPECT_EQ(manager->m_count, 1);
    EXPECT_TRUE(pinned->isExpanded());
    EXPECT_EQ(made[10]->m_parent->m_children[made[10]->m_indexInParent].get(), made[10]);
    EXPECT_FALSE(pinned->m_packed); // nothing kept from the fresh serialisation

    qel_refptr<COzeOctreeNode> back = readBytes(contents(out), root.segmentBox(0, 0));
    ASSERT_TRUE(back);
    for (int z = 0; z < 256; z += 4)
        for (int x = 0; x < 256; x += 4)
            for (int y = 0; y < 256; y += 4)
                ASSERT_EQ(cellOf(back.get(), root.segmentBox(0, 0), CIVector3(x, y, z)), valueAt(root, CIVector3(x, y, z)))
                    << x << " " << y << " " << z;
}

// A save that deflates on its own thread takes the tree in one go: the
// sub-trees that have no packed bytes for a file (expanded, pinned, parked)
// are copied plainly and left in the tree as they were; the stream put
// together later holds the tree of that moment, whatever changed since,
// byte for byte the stream that packing at once gives.
TEST_F(CompressedSubtreeTest, ASaveTakesUnpackedSubtreesPlainlyAndPacksThemLaterAsTheyWere)
{
    std::vector<COzeInnerNode*> made = subtrees(5);
    COzeOctreeCompressed::companionOf(made[1])->compress(); // packed bytes of its own
    COzeOctreeCompressed* pinned = COzeOctreeCompressed::companionOf(made[3]);
    pinned->pin();
    qel_refptr<COzeOctreeCompressed> parked(COzeOctreeCompressed::companionOf(made[4]));
    parked->compress(true);
    ASSERT_TRUE(parked->isParked());
    const int expanded = manager->m_count;
    COzeOctreeNode* octree = root.getSegmentOctree(CIVector2(0, 0));

    CMemoryStream taken;
    std::vector<CDeferredPacks::SPiece> pieces;
    {
        CDeferredPacks deferred(&taken);
        ASSERT_TRUE(writeOctreeSection(&taken, octree));
        pieces = std::move(deferred.pieces);
    }
    EXPECT_EQ(pieces.size(), 4u) << "the expanded, the pinned and the parked sub-trees";
    EXPECT_EQ(manager->m_count, expanded) << "nothing was packed in the tree";
    EXPECT_TRUE(parked->isParked());
    EXPECT_FALSE(CDeferredPacks::openFor(&taken));

    // Changed after the take, in an expanded and in the parked sub-tree.
    auto* changed = static_cast<COzeSingleNode*>(made[0]->m_children[2].get());
    auto* changedParked = static_cast<COzeSingleNode*>(parked->m_parked->m_children[2].get());
    const TOstrelData was = changed->m_value;
    changed->m_value = kStone;
    changedParked->m_value = kStone;
    CMemoryStream put;
    ASSERT_TRUE(CDeferredPacks::writePieces(put, taken, pieces));

    // The tree as it was, packed at once.
    changed->m_value = was;
    changedParked->m_value = was;
    CMemoryStream atOnce;
    ASSERT_TRUE(writeOctreeSection(&atOnce, octree));
    EXPECT_EQ(contents(put), contents(atOnce));

    // A piece whose place lies outside the stream is refused.
    pieces.back().at = taken.getLength() + 1;
    CMemoryStream refused;
    EXPECT_FALSE(CDeferredPacks::writePieces(refused, taken, pieces));
}

TEST_F(CompressedSubtreeTest, WalkPausedInsideASubtreeKeepsItsWritesAcrossASave)
{
    qel_refptr<CTraverseOctree> walker(new CTraverseOctree(&root, false));
    walker->add(new BoxWriter(CIntBox(0, 0, 0, 12, 12, 12), kWater));
    while (walker->walk(100000, 1e9)) {
    }
    CMemoryStream first;
    ASSERT_TRUE(writeOctreeSection(&first, root.getSegmentOctree(CIVector2(0, 0))));
    ASSERT_EQ(manager->m_count, 0);

    // A second write crosses the sub-tree in small slices; a save comes while
    // the walk stands inside it.
    const CIntBox box(4, 4, 4, 28, 28, 28);
    walker->add(new BoxWriter(box, kStone));
    bool savedInside = false;
    while (walker->walk(2, 1e9)) {
        COzeOctreeCompressed* inside = manager->m_head;
        if (!savedInside && inside && inside->m_pinCount > 0) {
            CMemoryStream during;
            ASSERT_TRUE(writeOctreeSection(&during, root.getSegmentOctree(CIVector2(0, 0))));
            savedInside = true;
        }
    }
    ASSERT_TRUE(savedInside);
    CMemoryStream after;
    ASSERT_TRUE(writeOctreeSection(&after, root.getSegmentOctree(CIVector2(0, 0))));
    qel_refptr<COzeOctreeNode> back = readBytes(contents(after), root.segmentBox(0, 0));
    ASSERT_TRUE(back);
    for (int z = 0; z < 32; ++z)
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 32; ++y) {
                const CIVector3 p(x, y, z);
                const bool inBox = x >= 4 && y >= 4 && z >= 4 && x < 28 && y < 28 && z < 28;
                const bool inFirst = x < 12 && y < 12 && z < 12;
                const TOstrelData want = inBox ? kStone : inFirst ? kWater : kBelow;
                ASSERT_EQ(valueAt(root, p), want) << x << " " << y << " " << z;
                ASSERT_EQ(cellOf(back.get(), root.segmentBox(0, 0), p), want) << x << " " << y << " " << z;
            }
}

} // namespace
