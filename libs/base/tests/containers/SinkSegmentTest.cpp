// Append sinks over Array<T> and over the segmented array, and the segmented
// array's page rules: growth, shrinking, stable addresses.
#include <gtest/gtest.h>

#include <vector>

#include "containers/ArrayAccess.h"
#include "containers/SegmentArray.h"
#include "math/Vector.h"

namespace {

template <bool B>
void checkDoublingKeepsElements()
{
    Array<int> target(4);
    QelArrayAccessGrow<int, B> sink(&target);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(sink.add(10 + i), i);
    EXPECT_EQ(target.size(), 4);
    EXPECT_EQ(sink.add(14), 4);
    EXPECT_EQ(target.size(), 8);
    EXPECT_EQ(sink.getCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(target[i], 10 + i);
    // addEmpty grows exactly as add does.
    for (int i = 5; i < 8; ++i)
        EXPECT_EQ(sink.addEmpty(), i);
    EXPECT_EQ(target.size(), 8);
    EXPECT_EQ(sink.addEmpty(), 8);
    EXPECT_EQ(target.size(), 16);
    EXPECT_EQ(target[4], 14);
}

TEST(ArraySink, DoublesTheTargetAndKeepsElements)
{
    checkDoublingKeepsElements<true>();
    checkDoublingKeepsElements<false>();
}

TEST(ArraySink, SetSizeAndCountShrinksOnlyLargerTargets)
{
    struct Case {
        int arraySize;
        int expectedSize;
    } cases[] = {{1024, 128}, {64, 64}, {128, 128}};
    for (const Case& c : cases) {
        Array<int> target(c.arraySize);
        for (int i = 0; i < c.arraySize; ++i)
            target[i] = i;
        QelArrayAccessGrow<int, true> sink(&target);
        for (int i = 0; i < 40; ++i)
            sink.addEmpty();
        sink.setSizeAndCount(128, 0);
        EXPECT_EQ(sink.getCount(), 0);
        EXPECT_EQ(target.size(), c.expectedSize);
        const int lastKept = c.expectedSize - 1;
        EXPECT_EQ(target[lastKept], lastKept); // the first elements are kept
        EXPECT_EQ(sink.add(5), 0);
    }
}

// Adding to an empty target must make room instead of writing past a
// zero-length block.
TEST(ArraySink, EmptyTargetGrowsBeforeTheFirstElement)
{
    Array<int> target(0);
    QelArrayAccessGrow<int, false> sink(&target);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(sink.add(i * 3), i);
    EXPECT_GE(target.size(), 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(target[i], i * 3);

    Array<int> none; // no block at all
    QelArrayAccessGrow<int, true> sink2(&none);
    EXPECT_EQ(sink2.addEmpty(), 0);
    EXPECT_GE(none.size(), 1);
}

// A sink may start on a caller's buffer: the first growth copies into a block
// the array owns and leaves the caller's buffer alone.
TEST(ArraySink, ViewTargetBecomesOwnedOnGrowth)
{
    CVector2 stackBuffer[4];
    Array<CVector2> target(stackBuffer, 4, true);
    QelArrayAccessGrow<CVector2, false> sink(&target);
    for (int i = 0; i < 4; ++i)
        sink.add(CVector2(float(i), 1.0f));
    EXPECT_FALSE(target.isDynamic());
    EXPECT_EQ(target.getData(), stackBuffer);
    sink.add(CVector2(9.0f, 9.0f));
    EXPECT_TRUE(target.isDynamic());
    EXPECT_NE(target.getData(), stackBuffer);
    EXPECT_EQ(target[2], CVector2(2.0f, 1.0f));
    EXPECT_EQ(stackBuffer[3], CVector2(3.0f, 1.0f));
}

TEST(ArraySink, BareInterfaceAndLimits)
{
    ArrayAccess<int> bare;
    EXPECT_EQ(bare.add(7), 0);
    EXPECT_EQ(bare.getCount(), 0);
    EXPECT_EQ(bare.getMaxCount(), 2147483647);
    Array<int> a(1);
    QelArrayAccessGrow<int, true> grow(&a);
    Defrag_SegmentArray<int, 13, 4> seg;
    QelArrayAccessDefragGrow<int, Defrag_SegmentArray<int, 13, 4>> defrag(&seg);
    ArrayAccess<int>* sinks[] = {&grow, &defrag};
    for (ArrayAccess<int>* s : sinks) {
        EXPECT_EQ(s->getMaxCount(), 2147483647);
        EXPECT_EQ(s->add(1), 0); // through the interface
        EXPECT_EQ(s->add(2), 1);
        EXPECT_EQ(s->getCount(), 2);
    }
}

// ---------------------------------------------------------------------------
// Segmented array. Small pages (n = 1, 2^14 elements per level-1 block) make
// multi-block cases cheap; the rules are the same for every n.

using Seg1 = Defrag_SegmentArray<CIVector3, 13, 1>;

TEST(SegmentArray, NewArrayAndPageBoundaries)
{
    Defrag_SegmentArray<int, 13, 10> a;
    EXPECT_EQ(a.getSize(), 0);
    EXPECT_EQ(a.getBlockCount(), 1);
    EXPECT_EQ(a.getPageCount(), 1);
    a.setSize(1023);
    EXPECT_EQ(a.getPageCount(), 1);
    a[1022] = 5;
    a.setSize(1024);
    EXPECT_EQ(a.getPageCount(), 2);
    EXPECT_EQ(a[1022], 5);
    EXPECT_EQ(a[1023], 0);
    // Same page count: only the size changes, values stay.
    a.setSize(1500);
    a.setSize(1100);
    EXPECT_EQ(a.getSize(), 1100);
    EXPECT_EQ(a.getPageCount(), 2);
    EXPECT_EQ(a[1022], 5);
}

TEST(SegmentArray, AddressesSurviveGrowthAcrossBlocks)
{
    Seg1 a;
    const int before = (1 << 14) - 3; // just below the first block's end
    a.setSize(before);
    std::vector<CIVector3*> addresses;
    for (int i = 0; i < before; ++i) {
        a[i] = CIVector3(i, -i, 3 * i);
        addresses.push_back(&a[i]);
    }
    a.setSize(3 * (1 << 14) + 5); // two more level-1 blocks
    EXPECT_EQ(a.getBlockCount(), 4);
    EXPECT_EQ(a.getPageCount(), ((3 * (1 << 14) + 5) >> 1) + 1);
    for (int i = 0; i < before; ++i) {
        ASSERT_EQ(&a[i], addresses[i]);
        ASSERT_EQ(a[i], CIVector3(i, -i, 3 * i));
    }
    for (int i = before; i < a.getSize(); ++i)
        ASSERT_EQ(a[i], CIVector3());
}

TEST(SegmentArray, ShrinkFreesFromTheEndAndRegrowsZeroed)
{
    Seg1 a;
    a.setSize(8 * (1 << 14)); // 9 blocks
    EXPECT_EQ(a.getBlockCount(), 9);
    EXPECT_EQ(a.getBlockTableCapacity(), 16);
    a.setSize(7 * (1 << 14) + 1); // 8 blocks: 16 is not four times too large
    EXPECT_EQ(a.getBlockCount(), 8);
    EXPECT_EQ(a.getBlockTableCapacity(), 16);
    a.setSize(0);
    a.setSize(7 * (1 << 14)); // 8 blocks reached by doubling 1 -> 2 -> 4 -> 8
    EXPECT_EQ(a.getBlockCount(), 8);
    EXPECT_EQ(a.getBlockTableCapacity(), 8);
    for (int i = 0; i < a.getSize(); ++i)
        a[i] = CIVector3(1, 2, 3);
    // Down to one block: the table halves 8 -> 4 -> 2.
    a.setSize(9);
    EXPECT_EQ(a.getBlockCount(), 1);
    EXPECT_EQ(a.getPageCount(), 5);
    EXPECT_EQ(a.getBlockTableCapacity(), 2);
    EXPECT_EQ(a[8], CIVector3(1, 2, 3));
    a.setSize(40);
    EXPECT_EQ(a[9], CIVector3(1, 2, 3)); // same page as element 8: kept
    for (int i = 10; i < 40; ++i)
        ASSERT_EQ(a[i], CIVector3()) << i;
}

// The page pointers of the last block take room as pages come, doubled from
// 16, so a small array holds a page and 16 pointers, not a block of 8192;
// elements keep their addresses while the room grows and across blocks.
TEST(SegmentArray, PagePointersGrowWithThePages)
{
    Defrag_SegmentArray<uint16_t, 13, 15> small;
    EXPECT_EQ(small.getLastBlockRoom(), 16);
    EXPECT_EQ(small.getAllocatedBytes(), int64_t((1 << 15) * 2 + 16 * sizeof(void*)));

    Seg1 a; // 2 elements a page, 8192 pages a block
    a.setSize(33); // 17 pages
    EXPECT_EQ(a.getLastBlockRoom(), 32);
    a[32] = CIVector3(3, 2, 1);
    CIVector3* kept = &a[32];
    a.setSize(2 * 200); // 201 pages: 256
    EXPECT_EQ(a.getLastBlockRoom(), 256);
    EXPECT_EQ(&a[32], kept);
    a.setSize(2 * 8192 + 1); // a second block; the first one is full
    EXPECT_EQ(a.getBlockCount(), 2);
    EXPECT_EQ(a.getLastBlockRoom(), 16);
    EXPECT_EQ(&a[32], kept);
    EXPECT_EQ(a[32], CIVector3(3, 2, 1));
    for (int i = 0; i < a.getSize(); ++i)
        a[i] = CIVector3(i, 0, 0);
    a.setSize(2 * 8192 - 1); // back to one block: the full one
    EXPECT_EQ(a.getBlockCount(), 1);
    EXPECT_EQ(a.getLastBlockRoom(), 8192);
    a.setSize(3 * 8192); // regrown
    EXPECT_EQ(a[2 * 8192 - 2], CIVector3(2 * 8192 - 2, 0, 0));
    for (int i = 2 * 8192; i < a.getSize(); ++i)
        ASSERT_EQ(a[i], CIVector3()) << i;
    EXPECT_EQ(a.getAllocatedBytes(), int64_t(a.getPageCount()) * int64_t(sizeof(Seg1::Page)) +
                                         int64_t(8192 + a.getLastBlockRoom()) * int64_t(sizeof(void*)));
}

struct Constructed {
    int a;
    int marker;
    Constructed() : marker(77) {}
};

TEST(SegmentArray, SinkGrowsBy1024AndConstructsNewPages)
{
    Defrag_SegmentArray<Constructed, 13, 10> a;
    a.setSize(64);
    QelArrayAccessDefragGrow<Constructed, Defrag_SegmentArray<Constructed, 13, 10>> sink(&a);
    for (int i = 0; i < 64; ++i)
        sink.addEmpty();
    Constructed* first = &a[0];
    EXPECT_EQ(sink.addEmpty(), 64);
    EXPECT_EQ(a.getSize(), 1088);
    EXPECT_EQ(&a[0], first);
    EXPECT_EQ(a[1087].marker, 77);
    EXPECT_EQ(a[1087].a, 0);
    sink.setSizeAndCount(100, 0);
    EXPECT_EQ(a.getSize(), 100);
    EXPECT_EQ(sink.getCount(), 0);
}

} // namespace
