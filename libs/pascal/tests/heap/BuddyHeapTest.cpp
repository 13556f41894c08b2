#include <gtest/gtest.h>

#include "PascalTestSupport.h"
#include "heap/BuddyHeap.h"

using namespace pascaltest;

namespace {

constexpr int32_t Region = 4063680;
constexpr int32_t Base = 131072 + 32384;

TEST(BuddyHeapTest, RegionOfTheMachineHasItsOrdersTopBlockAndRoot)
{
    MachineLog log;
    BuddyManager heap(Region, Base);
    EXPECT_EQ(heap.getOrderCount(), 22);
    EXPECT_EQ(heap.getTopBlockSize(), 2097152);
    EXPECT_EQ(heap.getRoot()->span, 16777216);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
    EXPECT_EQ(log.countStartingWith("Create BuddyContainer(16777216)"), 1);
}

TEST(BuddyHeapTest, SmallRequestsTakeEightBytesFromTheBase)
{
    MachineLog log;
    BuddyManager heap(Region, Base);
    EXPECT_EQ(heap.getMem(1, 0, 0), Base);
    EXPECT_EQ(heap.getBlockSize(Base), 8);
    EXPECT_EQ(heap.getMem(8, 0, 0), Base + 8);
    EXPECT_EQ(heap.getUsedBytes(), 16);
    EXPECT_EQ(log.countStartingWith("getMem(8, 0);"), 2);
}

TEST(BuddyHeapTest, RequestsBeyondTheTopBlockFail)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    EXPECT_EQ(heap.getMem(2097153, 0, 0), 0);
    EXPECT_EQ(heap.getMem(2097152, 3, 0), Base);
    EXPECT_EQ(heap.getMem(8, 0, 0), 0);
    EXPECT_TRUE(log.lines.empty()); // nothing is logged with the trace off
}

TEST(BuddyHeapTest, FreeingBothHalvesMergesBackToTheTopBlock)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    int32_t a = heap.getMem(8, 0, 0);
    int32_t b = heap.getMem(8, 0, 0);
    int32_t c = heap.getMem(1000, 0, 0);
    EXPECT_GT(heap.getElementCount(), 1);
    heap.freeMem(b);
    heap.freeMem(a + 3); // any address inside the block frees it
    heap.freeMem(Base - 100); // not a block: ignored
    heap.freeMem(c);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
    EXPECT_EQ(heap.getUsedBytes(), 0);
    EXPECT_EQ(heap.getRoot()->emptySlots, 8);
    // The whole region can be handed out again.
    EXPECT_EQ(heap.getMem(2097152, 0, 0), Base);
}

TEST(BuddyHeapTest, LookupsFindTheBlockBehindAnyAddress)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    heap.getMem(8, 0, 0);
    int32_t block = heap.getMem(40, 7, 0); // a 64-byte block
    ASSERT_NE(block, 0);
    EXPECT_EQ(heap.getBlockType(block + 32), 7);
    EXPECT_EQ(heap.getBlockSize(block + 32), 40);
    EXPECT_TRUE(heap.isBlock(block + 63));
    EXPECT_TRUE(heap.isInsideBlock(block + 39));
    EXPECT_FALSE(heap.isInsideBlock(block + 40));
    EXPECT_FALSE(heap.isBlock(block + 64));
    EXPECT_FALSE(heap.isBlock(Base - 1));
    EXPECT_FALSE(heap.isBlock(Base + 16777216));
    int32_t type = 0, size = 0, start = 0;
    EXPECT_TRUE(heap.markBlock(block + 50, &type, &size, &start));
    EXPECT_EQ(type, 7);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(start, block);
}

TEST(BuddyHeapTest, SweepFreesWhatTheMarkingDidNotReach)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    int32_t a = heap.getMem(100, 0, 0);
    int32_t b = heap.getMem(5000, 0, 0);
    heap.beginMark();
    EXPECT_TRUE(heap.markBlock(b, nullptr, nullptr, nullptr));
    heap.sweep();
    EXPECT_FALSE(heap.isBlock(a));
    EXPECT_TRUE(heap.isBlock(b));
    EXPECT_EQ(heap.countUsedBlocks(), 1);
    // A later marking without b frees it as well.
    heap.beginMark();
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 0);
    EXPECT_EQ(heap.getElementCount(), 1);
}

// The collector's marking: a block's start or any address inside it marks
// the block once; the mark and the type and size it reports belong to the
// block, not to its address, so a block made later at the same address is
// unmarked and an address whose block is gone marks nothing.
TEST(BuddyHeapTest, MarkingFollowsTheBlocksNotTheirAddresses)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    const int32_t a = heap.getMem(24, 3, 0);
    const int32_t b = heap.getMem(100, 5, 0);
    heap.beginMark();
    int32_t type = 0, size = 0, start = 0;
    EXPECT_TRUE(heap.markReference(a, &type, &size, &start));
    EXPECT_EQ(type, 3);
    EXPECT_EQ(size, 24);
    EXPECT_EQ(start, a);
    EXPECT_FALSE(heap.markReference(a, &type, &size, &start)); // once
    EXPECT_TRUE(heap.markReference(b + 60, &type, &size, &start));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(size, 100);
    EXPECT_EQ(start, b);
    EXPECT_FALSE(heap.markReference(b, &type, &size, &start));
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 2);

    // a freed during a marking: its address marks nothing.
    heap.beginMark();
    heap.freeMem(a);
    EXPECT_FALSE(heap.markReference(a, &type, &size, &start));
    EXPECT_TRUE(heap.markReference(b, &type, &size, &start));
    heap.sweep();
    EXPECT_EQ(heap.countUsedBlocks(), 1);

    // A block marked, freed, and its address given to a new block of another
    // type: the new block is unmarked and the sweep frees it.
    heap.beginMark();
    EXPECT_TRUE(heap.markReference(b, &type, &size, &start));
    const int32_t c = heap.getMem(16, 9, 0);
    EXPECT_TRUE(heap.markReference(c, &type, &size, &start));
    EXPECT_EQ(type, 9);
    heap.freeMem(c);
    const int32_t d = heap.getMem(16, 4, 0);
    ASSERT_EQ(d, c);
    heap.sweep();
    EXPECT_FALSE(heap.isBlock(d));
    EXPECT_TRUE(heap.isBlock(b));
    EXPECT_EQ(heap.countUsedBlocks(), 1);
}

// The free lists after a sweep decide which addresses later requests get.
// The sweep frees in the order of a walk over the taken lists (order by
// order, each from its head); the addresses below are those of that walk.
TEST(BuddyHeapTest, AddressesAfterASweepFollowTheWalkOverTheTakenLists)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    uint32_t seed = 7;
    auto size = [&] {
        seed = seed * 214013 + 2531011;
        return 8 + static_cast<int32_t>((seed >> 16) & 0x7FFF) % 300;
    };
    std::vector<int32_t> blocks;
    for (int i = 0; i < 60; ++i)
        blocks.push_back(heap.getMem(size(), 1, 0));
    for (int i = 0; i < 60; i += 4)
        heap.freeMem(blocks[i]);
    heap.beginMark();
    for (int i = 0; i < 60; i += 3)
        heap.markBlock(blocks[i], nullptr, nullptr, nullptr);
    heap.sweep();
    const std::vector<int32_t> expected = {164480, 165760, 167296, 168064, 175488, 171904, 163456, 172416,
                                           166528, 171648, 167552, 166016, 164224, 169984, 164992, 171776,
                                           174208, 168576, 169088, 169728, 170368, 171680, 169920, 174464};
    std::vector<int32_t> later;
    for (size_t i = 0; i < expected.size(); ++i)
        later.push_back(heap.getMem(size(), 1, 0));
    EXPECT_EQ(later, expected);
    EXPECT_EQ(heap.getFreeBytes(), 2086928);
    EXPECT_EQ(heap.getUsedBytes(), 7165);
    EXPECT_EQ(heap.getElementCount(), 99);
}

TEST(BuddyHeapTest, ManyBlocksStayConsistent)
{
    MachineLog log(false);
    BuddyManager heap(Region, Base);
    std::vector<int32_t> blocks;
    for (int i = 0; i < 2000; ++i) {
        int32_t a = heap.getMem(8 + (i * 37) % 300, i, 0);
        ASSERT_NE(a, 0);
        blocks.push_back(a);
    }
    for (size_t i = 0; i < blocks.size(); ++i)
        EXPECT_EQ(heap.getBlockType(blocks[i] + 4), static_cast<int32_t>(i));
    for (size_t i = 0; i < blocks.size(); i += 2)
        heap.freeMem(blocks[i]);
    for (size_t i = 1; i < blocks.size(); i += 2)
        heap.freeMem(blocks[i]);
    EXPECT_EQ(heap.getFreeBytes(), 2097152);
    EXPECT_EQ(heap.getElementCount(), 1);
}

} // namespace
