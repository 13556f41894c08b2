// The node pool: block sizes and alignment, reuse, blocks side by side in a
// heap full of holes, many threads at once, and the node classes and their
// run codes on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "core/QelOB.h"
#include "voxel/NodeMemory.h"
#include "voxel/OctreeNode.h"
#include "voxel/PropertyTree.h"
#include "voxel/RunLengthCode.h"

namespace {

using voxelnodes::allocate;
using voxelnodes::figures;
using voxelnodes::release;

TEST(NodeMemory, BlocksAreAlignedWritableAndCountedBySize)
{
    struct Case {
        std::size_t size;
        bool pooled;
    };
    const Case cases[] = {{1, true},    {15, true},   {16, true},   {17, true},   {208, true},
                          {512, true},  {513, true},  {2049, true}, {7168, true}, {8192, true},
                          {8193, false}, {65536, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::size_t before = figures().liveBlocks;
        void* block = allocate(c.size);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % voxelnodes::kAlignment, 0u);
        std::memset(block, 0xA5, c.size);
        EXPECT_EQ(figures().liveBlocks, before + (c.pooled ? 1 : 0));
        release(block, c.size);
        EXPECT_EQ(figures().liveBlocks, before);
    }
    release(nullptr, 64); // ignored
}

TEST(NodeMemory, BlockSizesStepBy16To512By128To2KAndBy512To8K)
{
    struct Case {
        std::size_t size, block;
    };
    const Case cases[] = {{1, 16},     {16, 16},     {17, 32},     {500, 512},   {512, 512},
                          {513, 640},  {640, 640},   {641, 768},   {2048, 2048}, {2049, 2560},
                          {7168, 7168}, {7169, 7680}, {8192, 8192}};
    for (const Case& c : cases)
        EXPECT_EQ(voxelnodes::blockSizeFor(c.size), c.block) << c.size;
    // Every size fits its block, which above 512 bytes wastes at most a fifth
    // of itself.
    for (std::size_t size = 1; size <= voxelnodes::kLargestBlock; ++size) {
        const std::size_t block = voxelnodes::blockSizeFor(size);
        ASSERT_GE(block, size);
        ASSERT_EQ(block % voxelnodes::kAlignment, 0u);
        if (size > 512) {
            ASSERT_LT(5 * (block - size), block) << size;
        }
    }
}

TEST(NodeMemory, AReleasedBlockIsHandedOutAgainAndSizesDoNotMix)
{
    void* a = allocate(100);
    void* b = allocate(100);
    void* other = allocate(40);
    EXPECT_NE(a, b);
    release(a, 100);
    EXPECT_NE(allocate(40), a); // a 48-byte block, from another list
    EXPECT_EQ(allocate(112), a); // 100 and 112 share the 112-byte size
    release(a, 112);
    release(b, 100);
    release(other, 40);
}

TEST(NodeMemory, BlocksMadeOneAfterAnotherLieSideBySideInAHeapFullOfHoles)
{
    // Leave the heap full of small holes, as a long game does.
    std::mt19937 random(7);
    std::vector<void*> kept;
    for (int i = 0; i < 40000; ++i) {
        void* p = std::malloc(16 + random() % 300);
        if (random() % 2)
            std::free(p);
        else
            kept.push_back(p);
    }
    const std::size_t size = 208;
    std::vector<char*> blocks;
    for (int i = 0; i < 2000; ++i)
        blocks.push_back(static_cast<char*>(allocate(size)));
    int apart = 0;
    for (std::size_t i = 1; i < blocks.size(); ++i)
        apart += blocks[i] - blocks[i - 1] == std::ptrdiff_t(size) ? 0 : 1;
    // Only where a slab ends (about 1,260 blocks of this size to a slab) and
    // where freed blocks were handed out again.
    EXPECT_LE(apart, 3);
    for (char* b : blocks)
        release(b, size);
    for (void* p : kept)
        std::free(p);
}

TEST(NodeMemory, AfterAWorldIsReleasedTheNextBlocksFillItsPlacesInAddressOrder)
{
    // A size no other test uses, so its slabs hold only these blocks.
    const std::size_t size = 496;
    std::vector<char*> world;
    for (int i = 0; i < 3000; ++i)
        world.push_back(static_cast<char*>(allocate(size)));
    // Released in an order of its own, as a world's nodes go.
    std::mt19937 random(3);
    std::vector<char*> order = world;
    std::shuffle(order.begin(), order.end(), random);
    // Keep every tenth, the rest go.
    std::vector<char*> kept;
    for (std::size_t i = 0; i < order.size(); ++i)
        if (i % 10 == 0)
            kept.push_back(order[i]);
        else
            release(order[i], size);
    std::vector<char*> next;
    for (int i = 0; i < 2700; ++i)
        next.push_back(static_cast<char*>(allocate(size)));
    int backwards = 0;
    for (std::size_t i = 1; i < next.size(); ++i)
        backwards += next[i] < next[i - 1] ? 1 : 0;
    // The places the world left are filled lowest first.
    EXPECT_EQ(backwards, 0);
    for (char* b : next)
        release(b, size);
    for (char* b : kept)
        release(b, size);
}

TEST(NodeMemory, SlabsThatEmptyGoBackToTheHeapButOne)
{
    const std::size_t size = 480; // about 540 blocks to a slab
    const std::size_t before = figures().slabBytes;
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i)
        blocks.push_back(allocate(size));
    EXPECT_GE(figures().slabBytes, before + 5 * 256 * 1024);
    for (void* b : blocks)
        release(b, size);
    // One empty slab is kept (it may have been kept before this test).
    const std::size_t after = figures().slabBytes;
    EXPECT_LE(after, before + 256 * 1024);
    // The kept empty slab serves again, and no new one is taken.
    void* again = allocate(size);
    EXPECT_EQ(figures().slabBytes, after);
    release(again, size);
}

TEST(NodeMemory, ThreadsAllocatingAndReleasingAtOnceNeverShareABlock)
{
    const std::size_t before = figures().liveBlocks;
    constexpr int kThreads = 4, kBlocks = 3000;
    std::vector<std::vector<std::pair<uint32_t*, std::size_t>>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &held] {
            std::mt19937 random(uint32_t(t) + 1);
            auto& mine = held[size_t(t)];
            for (int round = 0; round < 3; ++round) {
                while (mine.size() < kBlocks) {
                    // Mostly node sizes, every eighth a block of runs.
                    const std::size_t size = random() % 8 == 0 ? 513 + random() % 7680 : 16 + random() % 480;
                    auto* block = static_cast<uint32_t*>(allocate(size));
                    for (std::size_t w = 0; w < size / 4; ++w)
                        block[w] = uint32_t(t) << 24 | uint32_t(mine.size());
                    mine.emplace_back(block, size);
                }
                // Every block still holds what its owner wrote; give half back.
                for (std::size_t i = 0; i < mine.size(); ++i)
                    for (std::size_t w = 0; w < mine[i].second / 4; ++w)
                        ASSERT_EQ(mine[i].first[w], uint32_t(t) << 24 | uint32_t(i));
                for (std::size_t i = mine.size() / 2; i < mine.size(); ++i)
                    release(mine[i].first, mine[i].second);
                mine.resize(mine.size() / 2);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<uint32_t*> distinct;
    std::size_t count = 0;
    for (auto& mine : held)
        for (auto& [block, size] : mine) {
            distinct.insert(block);
            ++count;
        }
    EXPECT_EQ(distinct.size(), count);
    EXPECT_EQ(figures().liveBlocks, before + count);
    for (auto& mine : held)
        for (auto& [block, size] : mine)
            release(block, size);
    EXPECT_EQ(figures().liveBlocks, before);
}

TEST(NodeMemory, TheNodeClassesLiveInThePool)
{
    rememberMainThread();
#if defined(ORB_VOXEL_NODES_FROM_HEAP)
    const std::size_t pooled = 0; // the sanitiser watches nodes on the heap
#else
    const std::size_t pooled = 1;
#endif
    const std::size_t before = figures().liveBlocks;
    {
        // A full leaf, its run code's stream and the stream's bytes.
        qel_refptr<COzeOctreeNode> leaf(new COzeFullNode(8));
        EXPECT_EQ(figures().liveBlocks, before + 3 * pooled);
        qel_refptr<COzeOctreeNode> inner(new COzeInnerNode());
        EXPECT_EQ(figures().liveBlocks, before + 4 * pooled);
    }
    EXPECT_EQ(figures().liveBlocks, before);
    {
        // A leaf of many runs: its runs' bytes (7 KB) in the pool too.
        qel_refptr<COzeFullNode> leaf(new COzeFullNode(8));
        std::vector<TOstrelData> cells(512);
        for (std::size_t i = 0; i < cells.size(); ++i)
            cells[i] = TOstrelData(uint32_t(2 + i % 2), 0, 0);
        leaf->m_code.setCells(cells.data());
        EXPECT_EQ(figures().liveBlocks, before + 3 * pooled);
        EXPECT_EQ(leaf->m_code.readCell(0, 1, 0), cells[1]); // index y + x * 8 + z * 64
    }
    EXPECT_EQ(figures().liveBlocks, before);
    // A property node (a released one goes to the property pools, which keep
    // it; deleted, it goes back to the node pool).
    auto* property = new CSysIFinalNode();
    EXPECT_EQ(figures().liveBlocks, before + pooled);
    delete property;
    EXPECT_EQ(figures().liveBlocks, before);
    // What the mesher reads beside the nodes: a node mesh, an entry of its
    // chain and a decoded-array record of the run-length cache (its array
    // is on the heap).
    auto* mesh = new CTemporaryMeshData();
    auto* entry = new COneMeshData();
    auto* element = new CCacheElement(nullptr, 0, 8, 8, 8);
    EXPECT_EQ(figures().liveBlocks, before + 3 * pooled);
    delete element;
    delete entry;
    delete mesh;
    EXPECT_EQ(figures().liveBlocks, before);
}

} // namespace
