// The per-voxel property tree: splitting and collapsing within tolerances,
// flag marks and how they climb, the pools and the checked stream form.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/QelOB.h"
#include "io/MemoryStream.h"
#include "voxel/PropertyTree.h"

namespace {

class PropertyTreeTest : public ::testing::Test {
protected:
    void SetUp() override { rememberMainThread(); }
};

qel_refptr<CSysIProperty> plain(float density, uint16_t flags = 0, uint16_t material = 0)
{
    qel_refptr<CSysIProperty> p(CTraverseHelper::instance()->takeProperty());
    p->m_record.m_density = density;
    p->m_record.m_updateFlags0 = flags;
    p->m_record.m_shapeClass = material;
    return p;
}

// The stream of a tree as packing for memory writes it (with the mesh
// records); mode 0 is the form of files.
std::string bytesOf(CSysIProperty* root, int mode = kPropertyWritePacked)
{
    CMemoryStream out;
    root->write(&out, mode, 0);
    return std::string(reinterpret_cast<const char*>(out.getData()), size_t(out.getLength()));
}

TEST_F(PropertyTreeTest, SplittingToEdgeTwoCodesTheDensityInAByte)
{
    struct Case {
        float density;
        int byte;
    };
    for (const Case& c : std::vector<Case>{{kNoDensity, 255}, {1.0f, 127}, {0.5f, 64}, {-0.5f, 256 - 64}, {0.0f, 0}}) {
        PropertySlot slot = plain(c.density, 6, 9);
        CSysIProperty* node = slot->split(&slot, 2);
        ASSERT_EQ(slot.get(), node);
        ASSERT_EQ(node->getKind(), 2);
        for (const SVoxelProperty& v : static_cast<CSysIFinalNode*>(node)->m_voxels) {
            EXPECT_EQ(v.density, c.byte) << c.density;
            EXPECT_EQ(v.flags, 6);
            EXPECT_EQ(v.material, 9);
        }
    }
    SPropertyRecord fresh;
    EXPECT_FLOAT_EQ(fresh.m_density, 255.0f / 127.0f);
    EXPECT_EQ(fresh.m_updateFlags0 | fresh.m_updateFlags1 | fresh.m_shapeClass, 0);
}

TEST_F(PropertyTreeTest, FinalNodeCollapsesOnlyWithinTheTolerance)
{
    struct Case {
        const char* name;
        int byte;
        uint16_t material;
        uint16_t ownFlags;
        bool collapses;
    };
    const std::vector<Case> cases = {
        {"byte 115", 115, 3, 0, true},  {"byte 139", 139, 3, 0, true},  {"byte 140", 140, 3, 0, false},
        {"byte 114", 114, 3, 0, false}, {"material 0", 127, 0, 0, true}, {"other material", 127, 4, 0, false},
        {"own flags", 127, 3, 1, false}, {"no density", 255, 3, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropertySlot slot = plain(1.0f, 0, 3);
        auto* f = static_cast<CSysIFinalNode*>(slot->split(&slot, 2));
        f->m_voxels[5].density = uint8_t(c.byte);
        f->m_voxels[5].material = c.material;
        f->m_record.m_updateFlags1 = c.ownFlags;
        f->m_record.m_updateFlags0 = c.ownFlags;
        for (SVoxelProperty& v : f->m_voxels)
            v.flags = c.ownFlags;
        CSysIProperty* result = f->simplify(&slot);
        EXPECT_EQ(slot->getKind(), c.collapses ? 0 : 2);
        EXPECT_EQ(result, slot.get());
    }
}

TEST_F(PropertyTreeTest, InnerNodeCollapsesOnlyWithinTheTolerance)
{
    struct Case {
        const char* name;
        float density;
        bool tempData;
        bool collapses;
    };
    for (const Case& c : std::vector<Case>{{"1.04", 1.04f, false, true},
                                           {"1.06", 1.06f, false, false},
                                           {"temporary data", 1.0f, true, false}}) {
        SCOPED_TRACE(c.name);
        PropertySlot slot = plain(1.0f, 0, 3);
        auto* n = static_cast<CSysINode*>(slot->split(&slot, 8));
        n->m_children[6]->m_record.m_density = c.density;
        if (c.tempData)
            n->m_children[6]->m_tempData = new CTemporaryMeshData;
        n->simplify(&slot);
        EXPECT_EQ(slot->getKind(), c.collapses ? 0 : 1);
    }
}

TEST_F(PropertyTreeTest, WriteAccessSplitsDownToTheCellAndRecordsThePath)
{
    const CIntBox leaf(8, 0, 16, 16, 8, 24);
    PropertySlot root = plain(1.0f, 4, 2);
    Array<PropertySlot*> path(16);
    int count = -1;
    void* record = getPropertyForWrite(&root, CIVector3(9, 1, 17), leaf, 8, &path, &count);
    EXPECT_EQ(count, 0);
    ASSERT_EQ(root->getKind(), 1);
    EXPECT_EQ(record, &root->m_record);
    for (const PropertySlot& child : static_cast<CSysINode*>(root.get())->m_children) {
        EXPECT_EQ(child->getKind(), 0);
        EXPECT_EQ(child->m_record.m_shapeClass, 2);
        EXPECT_EQ(child->m_record.m_updateFlags0, 4);
    }

    // One voxel: path root, edge-4 child, edge-2 final node; the voxel entry.
    auto* voxel = static_cast<SVoxelProperty*>(getPropertyForWrite(&root, CIVector3(15, 6, 17), leaf, 1, &path, &count));
    EXPECT_EQ(count, 3);
    voxel->material = 77;
    SPropertyRecord read;
    getProperty(root, CIVector3(15, 6, 17), leaf, 1, &read);
    EXPECT_EQ(read.m_shapeClass, 77);
    getProperty(root, CIVector3(14, 6, 17), leaf, 1, &read);
    EXPECT_EQ(read.m_shapeClass, 2);
    // A plain root answers for every voxel.
    PropertySlot flat = plain(0.25f, 1, 5);
    getProperty(flat, CIVector3(15, 6, 17), leaf, 1, &read);
    EXPECT_FLOAT_EQ(read.m_density, 0.25f);
    EXPECT_EQ(read.m_shapeClass, 5);
}

TEST_F(PropertyTreeTest, FlagMarksClimbToTheRootAndCollapseAgain)
{
    const CIntBox leaf(0, 0, 0, 8, 8, 8);
    PropertySlot root = plain(1.0f);
    const CIVector3 pos(3, 5, 6);
    // Setting a voxel's bit reaches the root's flags word.
    EXPECT_TRUE(setPropertyFlags(&root, pos, leaf, 1, 0x0002, true));
    EXPECT_EQ(root->m_record.m_updateFlags0, 0x0002);
    SPropertyRecord read;
    getProperty(root, pos, leaf, 1, &read);
    EXPECT_EQ(read.m_updateFlags0, 0x0002);
    // Already present: nothing changes, nothing is propagated.
    EXPECT_FALSE(setPropertyFlags(&root, pos, leaf, 1, 0x0002, true));
    // Clearing: the mask holds the bits kept. The tree collapses on the way up.
    EXPECT_TRUE(setPropertyFlags(&root, pos, leaf, 1, 0xFFFD, false));
    getProperty(root, pos, leaf, 1, &read);
    EXPECT_EQ(read.m_updateFlags0, 0);
    EXPECT_EQ(root->m_record.m_updateFlags0, 0);
    EXPECT_EQ(root->getKind(), 0); // the quiet cube is one plain property again
    // A cell mark at size 2 sets own flags there.
    EXPECT_TRUE(setPropertyFlags(&root, pos, leaf, 2, 0x0020, true));
    EXPECT_EQ(root->m_record.m_updateFlags0, 0x0020);
}

// Final nodes that count their deletions.
int g_countedFinalNodesDeleted = 0;

class CountedFinalNode : public CSysIFinalNode {
public:
    ~CountedFinalNode() override { ++g_countedFinalNodesDeleted; }
};

TEST_F(PropertyTreeTest, FullPoolDeletesWhatIsGivenBack)
{
    CTraverseHelper* pools = CTraverseHelper::instance();
    const int pooledBefore = pools->freeFinalNodes();
    g_countedFinalNodesDeleted = 0;
    std::vector<qel_refptr<CSysIFinalNode>> held;
    // More than the pool has room for: every object given back once the
    // pool is full is deleted, neither kept nor lost.
    for (int i = 0; i < kPropertyPoolSize + 1; ++i)
        held.push_back(new CountedFinalNode);
    held.clear();
    EXPECT_EQ(pools->freeFinalNodes(), kPropertyPoolSize);
    EXPECT_EQ(g_countedFinalNodesDeleted, pooledBefore + 1);
    // Taking one resets it.
    qel_refptr<CSysIFinalNode> again(pools->takeFinalNode());
    EXPECT_EQ(again->m_voxels[3].density, 255);
}

TEST_F(PropertyTreeTest, PoolsGiveTheLastGivenFirstButALongRunInAddressOrder)
{
    CTraverseHelper* pools = CTraverseHelper::instance();
    // A few given back: the most recently given is taken first.
    CSysINode* a = pools->takeNode();
    CSysINode* b = pools->takeNode();
    pools->give(a);
    pools->give(b);
    EXPECT_EQ(pools->takeNode(), b);
    EXPECT_EQ(pools->takeNode(), a);
    delete a;
    delete b;
    // A world's worth given back in an order of its own: taken again lowest
    // address first. What the pool held before is set aside (a full pool
    // would delete what is given back).
    std::vector<CSysIFinalNode*> aside;
    while (pools->freeFinalNodes() > 0)
        aside.push_back(pools->takeFinalNode());
    std::vector<CSysIFinalNode*> world;
    for (int i = 0; i < 3 * kPropertyOrderedRun; ++i)
        world.push_back(new CSysIFinalNode);
    std::vector<CSysIFinalNode*> order = world;
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    for (CSysIFinalNode* f : order)
        pools->give(f);
    std::vector<CSysIFinalNode*> next;
    for (size_t i = 0; i < world.size(); ++i)
        next.push_back(pools->takeFinalNode());
    EXPECT_TRUE(std::is_sorted(next.begin(), next.end()));
    std::sort(world.begin(), world.end());
    EXPECT_EQ(next, world); // the run's objects, none other, none twice
    EXPECT_EQ(pools->freeFinalNodes(), 0);
    for (CSysIFinalNode* f : next)
        delete f;
    for (CSysIFinalNode* f : aside)
        pools->give(f);
}

qel_refptr<CSysIProperty> sampleTree()
{
    PropertySlot root = plain(0.75f, 3, 11);
    auto* n = static_cast<CSysINode*>(root->split(&root, 16));
    n->m_children[1]->split(&n->m_children[1], 8);
    auto* inner = static_cast<CSysINode*>(n->m_children[1].get());
    inner->m_children[7]->split(&inner->m_children[7], 4);
    auto* deeper = static_cast<CSysINode*>(inner->m_children[7].get());
    auto* f = static_cast<CSysIFinalNode*>(deeper->m_children[2]->split(&deeper->m_children[2], 2));
    f->m_voxels[4] = {9, 8, 7};
    auto* mesh = new CTemporaryMeshData;
    mesh->m_kind = 0;
    mesh->m_first.m_a = 12;
    mesh->m_first.m_next = new COneMeshData;
    mesh->m_first.m_next->m_b = -5;
    f->m_tempData = mesh;
    auto* second = new CTemporaryMeshData;
    second->m_kind = 2;
    n->m_tempData = second;
    return root;
}

TEST_F(PropertyTreeTest, StreamRoundTripsByteExactAndModeOneDropsTemporaryData)
{
    qel_refptr<CSysIProperty> root = sampleTree();
    const std::string bytes = bytesOf(root.get());
    CMemoryStream in(const_cast<char*>(bytes.data()), int(bytes.size()), false);
    int result = -5;
    qel_refptr<CSysIProperty> back = createPropertyFromStream(1, &in, 0, 16, &result);
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(in.getPosition(), int(bytes.size()));
    EXPECT_EQ(bytesOf(back.get()), bytes);

    in.seek(0, 0);
    qel_refptr<CSysIProperty> dropped = createPropertyFromStream(1, &in, 1, 16, &result);
    ASSERT_TRUE(dropped);
    EXPECT_EQ(in.getPosition(), int(bytes.size()));
    EXPECT_FALSE(dropped->m_tempData);
    EXPECT_LT(bytesOf(dropped.get()).size(), bytes.size());
    // Files get the tree without its mesh records.
    EXPECT_EQ(bytesOf(root.get(), 0), bytesOf(dropped.get()));

    // Child kinds plain, final, inner, then five plain: 0x0018.
    PropertySlot mixed = plain(1.0f);
    auto* n = static_cast<CSysINode*>(mixed->split(&mixed, 4));
    n->m_children[1]->split(&n->m_children[1], 2);
    n->m_children[2] = CTraverseHelper::instance()->takeNode();
    const std::string m = bytesOf(mixed.get());
    EXPECT_EQ(uint8_t(m[11]) | uint8_t(m[12]) << 8, 0x0018);
}

TEST_F(PropertyTreeTest, MalformedTreesAreRefused)
{
    const std::string good = bytesOf(sampleTree().get());
    // Offsets: record 10 bytes, temporary-data byte at 10 (root holds kind 2
    // mesh data: byte 3, count 1, one entry), child kinds after that.
    const size_t kindsAt = 10 + 1 + 2 + 9;
    struct Case {
        const char* name;
        int kind;
        int edge;
        std::string bytes;
    };
    auto patched = [&](size_t at, uint8_t value) {
        std::string b = good;
        b[at] = char(value);
        return b;
    };
    std::string zeroCount = good;
    zeroCount[11] = 0;
    zeroCount[12] = 0;
    const std::vector<Case> cases = {
        {"root kind 3", 3, 16, good},
        {"root kind 255", 255, 16, good},
        {"temporary-data byte 4", 1, 16, patched(10, 4)},
        {"mesh count 0", 1, 16, zeroCount},
        {"child kind 3", 1, 16, patched(kindsAt, 0x03)},
        {"inner node at edge 2", 1, 2, good},
        {"final node at edge 4", 2, 4, std::string(10, '\0') + std::string(1, '\0') + std::string(40, '\0')},
        {"too deep for the cube", 1, 8, good},
        {"empty", 0, 8, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMemoryStream in(const_cast<char*>(c.bytes.data()), int(c.bytes.size()), false);
        int result = 0;
        EXPECT_FALSE(createPropertyFromStream(c.kind, &in, 0, c.edge, &result));
        EXPECT_EQ(result, kPropertyMalformed);
    }
    for (size_t cut = 0; cut < good.size(); ++cut) {
        CMemoryStream in(const_cast<char*>(good.data()), int(cut), false);
        int result = 0;
        ASSERT_FALSE(createPropertyFromStream(1, &in, 0, 16, &result)) << cut;
    }
    // A non-finite density reads as none.
    std::string nan = std::string(6, '\0') + std::string("\x00\x00\xC0\x7F", 4) + std::string(1, '\0');
    CMemoryStream in(nan.data(), int(nan.size()), false);
    int result = -1;
    qel_refptr<CSysIProperty> p = createPropertyFromStream(0, &in, 0, 8, &result);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->m_record.m_density, kNoDensity);
}

} // namespace
