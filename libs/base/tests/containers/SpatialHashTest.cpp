// The multi-level spatial hash against a brute-force overlap search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "containers/MultiLevelHashTable.h"
#include "core/AllocationCount.h"
#include "core/Random.h"
#include "core/RefPtr.h"

namespace {

using Table = CMultiLevelHashTable<CIntBox, int, IntDimensionalInterface, true, 6>;

// All six comparisons are strict, so boxes that share only a face, an edge or a corner do not
// overlap. A flat box still counts when its plane lies strictly inside the other: x from 5 to 5
// overlaps 0 to 10, but not 5 to 10.
bool strictOverlap(const CIntBox& a, const CIntBox& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y && b.m_min.y < a.m_max.y &&
           a.m_min.z < b.m_max.z && b.m_min.z < a.m_max.z;
}

CIntBox randomBox(CQelRandom& rng)
{
    // Mostly small boxes, some large; some flat on an axis.
    static const int extents[] = {0, 1, 1, 2, 3, 4, 5, 7, 8, 12, 16, 31, 40, 90};
    // The divisor must equal the number of entries in extents, and the remainder is used directly
    // as an index, so next() must not return a negative number. Extent 1 is listed twice and so
    // comes up twice as often; 0 gives the flat boxes.
    const int ex = extents[rng.next() % 14], ey = extents[rng.next() % 14], ez = extents[rng.next() % 14];
    const CIVector3 m(rng.next() % 200 - 100, rng.next() % 200 - 100, rng.next() % 200 - 100);
    return CIntBox(m, CIVector3(m.x + ex, m.y + ey, m.z + ez));
}

// Adds up the entries of both hashes over the levels, so that a leftover in either one shows as a
// nonzero total. The 6 must match the last argument of Table. The check inside is an EXPECT
// because an ASSERT returns without a value and would not compile in a function that returns int.
int totalEntries(const Table& t)
{
    int n = 0;
    for (int l = 0; l < 6; ++l) {
        n += t.getLevel(l).own.getEntryCount() + t.getLevel(l).cover.getEntryCount();
        int buckets = 0;
        for (int b = 0; b < t.getLevel(l).own.getBucketCount(); ++b)
            buckets += t.getLevel(l).own.bucket(b).count;
        EXPECT_EQ(buckets, t.getLevel(l).own.getEntryCount());
    }
    return n;
}

TEST(SpatialHash, MatchesBruteForceUnderAddRemoveMove)
{
    for (const int* buckets : {static_cast<const int*>(nullptr), Table::kOwnerBucketCounts}) {
        qel_refptr<Table> table = new Table(buckets);
        std::map<int, CIntBox> live;
        CQelRandom rng(buckets ? 99 : 7);
        for (int id = 0; id < 2000; ++id) {
            const CIntBox box = randomBox(rng);
            table->add(id, box);
            live[id] = box;
        }
        // One step in four removes, one in four adds or moves, and two in four query. The map live
        // mirrors each change and is the reference for the queries.
        for (int step = 0; step < 3000; ++step) {
            const int id = rng.next() % 2000;
            const int what = rng.next() % 4;
            if (what == 0) {
                table->remove(id);
                live.erase(id);
            } else if (what == 1) {
                const CIntBox box = randomBox(rng);
                if (live.count(id))
                    table->move(id, box);
                else
                    table->add(id, box);
                live[id] = box;
            } else {
                const CIntBox q = randomBox(rng);
                std::vector<int> got;
                table->collectInBox(q, got);
                // The order of the hits is not checked. Sorting puts repeats next to each other
                // for adjacent_find and matches the ascending ids in which the map yields the
                // expected elements.
                std::vector<int> sorted = got;
                std::sort(sorted.begin(), sorted.end());
                ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "an element came twice";
                std::vector<int> expect;
                for (const auto& [e, box] : live)
                    if (strictOverlap(q, box))
                        expect.push_back(e);
                ASSERT_EQ(sorted, expect) << step;
            }
        }
        ASSERT_EQ(table->getElementCount(), static_cast<int>(live.size()));
        for (const auto& [e, box] : live)
            table->remove(e);
        table->remove(12345); // not registered: nothing happens
        // An element count of zero would not reveal entries left behind in a level's hashes, so
        // these are counted themselves.
        EXPECT_EQ(totalEntries(*table), 0);
    }
}

TEST(SpatialHash, LevelsCellsAndTheEdgeCases)
{
    qel_refptr<Table> t = new Table;
    struct LevelCase {
        int extent, level;
    } levels[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {15, 4}, {16, 5}, {1000, 5}};
    // The level is the smallest one whose power of two exceeds the extent, capped at 5: extent 3
    // gives 2 since 4 > 3, extent 4 gives 3 since 8 > 4, and 1000 gives 5.
    for (const LevelCase& c : levels)
        EXPECT_EQ(t->getLevel(CIntBox(0, 0, 0, 0, c.extent, 0)), c.level) << c.extent;
    // Floor division: -1 lies in cell -1 for cell size 2.
    int level;
    CIntBox cells;
    t->getLevelAndCellRange(CIntBox(-1, -3, 2, 0, -2, 3), level, cells);
    EXPECT_EQ(level, 1);
    // The upper corner of the cell range is exclusive. On z the box from 2 to 3 fills voxel 2 in
    // cell 1, giving 1 to 2; on y it fills voxel -3 in cell -2, giving -2 to -1.
    EXPECT_EQ(cells, CIntBox(-1, -2, 1, 0, -1, 2));

    // Faces that only touch do not overlap; a multi-cell element comes once.
    t->add(1, CIntBox(0, 0, 0, 10, 10, 10));
    t->add(2, CIntBox(10, 0, 0, 20, 10, 10));
    std::vector<int> out;
    t->collectInBox(CIntBox(0, 0, 0, 10, 10, 10), out);
    EXPECT_EQ(out, std::vector<int>{1});
    std::vector<int> candidates;
    t->collectCandidates(CIntBox(0, 0, 0, 10, 10, 10), candidates);
    // The raw candidates name element 1 more than once, so the single hit above shows that
    // collectInBox drops repeats.
    EXPECT_GT(std::count(candidates.begin(), candidates.end(), 1), 1);

    // A huge query finds a small element through the coarsest cover hash,
    // a small query a huge element through the coarsest own hash.
    t->add(3, CIntBox(-500, -500, -500, -499, -499, -499));
    t->add(4, CIntBox(-300, -300, -300, 300, 300, 300));
    out.clear();
    t->collectInBox(CIntBox(-600, -600, -600, 600, 600, 600), out);
    std::sort(out.begin(), out.end());
    EXPECT_EQ(out, (std::vector<int>{1, 2, 3, 4}));
    out.clear();
    t->collectInBox(CIntBox(100, 100, 100, 101, 101, 101), out);
    EXPECT_EQ(out, std::vector<int>{4});

    for (int e : {1, 2, 3, 4})
        t->remove(e);
    candidates.clear();
    // Candidates are asked for rather than exact hits, because the overlap test could hide a stale
    // entry.
    t->collectCandidates(CIntBox(-600, -600, -600, 600, 600, 600), candidates);
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(totalEntries(*t), 0);
}

// The one box that holds a voxel, against a scan of every box.
TEST(SpatialHash, OnlyContainingBoxAgreesWithAScan)
{
    for (int spread : {200, 1200}) {
        qel_refptr<Table> table = new Table(Table::kOwnerBucketCounts);
        std::map<int, CIntBox> live;
        CQelRandom rng(static_cast<uint32_t>(spread));
        for (int id = 1; id <= 1500; ++id) {
            CIntBox box = randomBox(rng);
            // x and z move by up to half the spread, so 1200 scatters the boxes thinly and 200
            // crowds them. Both corners get the same shift, which keeps the extents.
            const CIVector3 shift(rng.next() % spread - spread / 2, rng.next() % 200 - 100, rng.next() % spread - spread / 2);
            box = CIntBox(box.m_min.add(shift), box.m_max.add(shift));
            table->add(id, box);
            live[id] = box;
        }
        int singles = 0;
        for (int q = 0; q < 4000; ++q) {
            CIVector3 v(rng.next() % (spread + 200) - (spread + 200) / 2, rng.next() % 400 - 200,
                        rng.next() % (spread + 200) - (spread + 200) / 2);
            // Every other voxel lies in a box.
            const CIntBox& in = live[1 + rng.next() % 1500];
            // A flat box has no voxel to pick, and its zero extent would be a division by zero in
            // the remainders below. The remainder stays under the extent, so the voxel never
            // reaches the exclusive upper face.
            if (q % 2 && in.width() > 0 && in.height() > 0 && in.depth() > 0)
                v = CIVector3(in.m_min.x + rng.next() % (in.m_max.x - in.m_min.x),
                              in.m_min.y + rng.next() % (in.m_max.y - in.m_min.y),
                              in.m_min.z + rng.next() % (in.m_max.z - in.m_min.z));
            int holders = 0, holder = 0;
            for (const auto& [id, b] : live)
                if (b.m_min.x <= v.x && v.x < b.m_max.x && b.m_min.y <= v.y && v.y < b.m_max.y &&
                    b.m_min.z <= v.z && v.z < b.m_max.z) {
                    ++holders;
                    holder = id;
                }
            int found = -1, buckets = 0;
            const bool single = table->findOnlyContaining(v, &found, &buckets);
            ASSERT_EQ(single, holders == 1) << v.x << " " << v.y << " " << v.z;
            EXPECT_EQ(found, single ? holder : -1);
            // With one holder or none the search must report 6 buckets, as many as the table has
            // levels. With several holders the value is compared with itself, so no number is
            // required.
            EXPECT_EQ(buckets, single || holders == 0 ? 6 : buckets);
            singles += single;
        }
        EXPECT_GT(singles, 100) << "the sets must exercise the found case";
    }
}

// The holder index follows removals and moves: after heavy churn (every
// cell table grown and emptied again) the one holder still agrees with a
// scan of the boxes that stay, for voxels in removed, moved and kept boxes.
TEST(SpatialHash, OnlyContainingBoxFollowsRemovalsAndMoves)
{
    qel_refptr<Table> table = new Table(Table::kOwnerBucketCounts);
    std::map<int, CIntBox> live;
    std::vector<CIntBox> gone;
    CQelRandom rng(99);
    // The first round adds all the ids. In later rounds about a third of the live ids are removed,
    // a third moved (half of the remaining two thirds) and a third kept, and ids removed before
    // are added again.
    for (int round = 0; round < 3; ++round) {
        for (int id = 1; id <= 2000; ++id) {
            const CIntBox box = randomBox(rng);
            if (live.count(id)) {
                if (rng.next() % 3 == 0) {
                    table->remove(id);
                    // The old box is saved before the erase; live[id] afterwards would insert a
                    // new default entry.
                    gone.push_back(live[id]);
                    live.erase(id);
                } else if (rng.next() % 2 == 0) {
                    table->move(id, box);
                    gone.push_back(live[id]);
                    live[id] = box;
                }
            } else {
                table->add(id, box);
                live[id] = box;
            }
        }
    }
    table->remove(123456); // never filed: nothing changes
    int singles = 0;
    auto check = [&](const CIVector3& v) {
        int holders = 0, holder = 0;
        for (const auto& [id, b] : live)
            if (b.m_min.x <= v.x && v.x < b.m_max.x && b.m_min.y <= v.y && v.y < b.m_max.y && b.m_min.z <= v.z &&
                v.z < b.m_max.z) {
                ++holders;
                holder = id;
            }
        int found = -1;
        const bool single = table->findOnlyContaining(v, &found);
        ASSERT_EQ(single, holders == 1) << v.x << " " << v.y << " " << v.z;
        EXPECT_EQ(found, single ? holder : -1);
        singles += single;
    };
    // Another box may cover a voxel of a box that is gone, so the result is compared with the scan
    // instead of being expected to fail.
    for (const CIntBox& b : gone)
        if (b.width() > 0 && b.height() > 0 && b.depth() > 0)
            check(b.m_min);
    for (const auto& [id, b] : live)
        if (b.width() > 0 && b.height() > 0 && b.depth() > 0)
            check(CIVector3(b.m_max.x - 1, b.m_max.y - 1, b.m_max.z - 1));
    EXPECT_GT(singles, 100);
    for (const auto& [id, b] : live)
        table->remove(id);
    EXPECT_EQ(table->getElementCount(), 0);
    for (const CIntBox& b : gone) {
        int found = -1;
        EXPECT_FALSE(table->findOnlyContaining(b.m_min, &found));
    }
}

TEST(SpatialHash, OnlyContainingBoxEdgeCases)
{
    qel_refptr<Table> t = new Table(Table::kOwnerBucketCounts);
    int found = 0;
    // A unit box lies in a level-1 cell of two voxels but holds only its own.
    t->add(1, CIntBox(4, 4, 4, 5, 5, 5));
    EXPECT_EQ(t->getLevel(CIntBox(4, 4, 4, 5, 5, 5)), 1);
    ASSERT_TRUE(t->findOnlyContaining(CIVector3(4, 4, 4), &found));
    EXPECT_EQ(found, 1);
    // Voxel 5 shares the cell of voxel 4, so the cell alone is not enough and the box itself has
    // to be compared.
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(5, 4, 4), &found));
    // 20 x 2 x 2 is filed at the coarsest level and found at every voxel.
    t->add(2, CIntBox(100, 0, 0, 120, 2, 2));
    EXPECT_EQ(t->getLevel(CIntBox(100, 0, 0, 120, 2, 2)), 5);
    for (int x = 100; x < 120; ++x)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z) {
                found = 0;
                ASSERT_TRUE(t->findOnlyContaining(CIVector3(x, y, z), &found)) << x;
                EXPECT_EQ(found, 2);
            }
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(120, 0, 0), &found));
    // Overlapping boxes: the shared voxel has no one holder.
    t->add(3, CIntBox(110, 1, 1, 111, 2, 2));
    found = 0;
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(110, 1, 1), &found));
    // A search that fails because of several holders must leave found untouched too.
    EXPECT_EQ(found, 0);
    ASSERT_TRUE(t->findOnlyContaining(CIVector3(110, 0, 0), &found));
    EXPECT_EQ(found, 2);
    // Negative coordinates round toward minus infinity: x from -3 to -1 has
    // extent 2 (cells of 4) and lies in cell -1 only.
    int level;
    CIntBox cells;
    const CIntBox negative(-3, -7, 8, -1, -6, 9);
    t->getLevelAndCellRange(negative, level, cells);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(cells.m_min.x, -1);
    EXPECT_EQ(cells.m_max.x - 1, -1);
    t->add(4, negative);
    // Voxels -4 to -1 all lie in cell -1, but the box from -3 to -1 holds just -3 and -2.
    for (int x : {-4, -3, -2, -1, 0}) {
        found = 0;
        EXPECT_EQ(t->findOnlyContaining(CIVector3(x, -7, 8), &found), x == -3 || x == -2) << x;
    }
    // Flat boxes hold no voxel; a removed box is no longer found.
    t->add(5, CIntBox(50, 50, 50, 50, 52, 52));
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(50, 50, 50), &found));
    t->remove(1);
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(4, 4, 4), &found));
    // Voxels at the ends of the coordinate range.
    t->add(6, CIntBox(INT32_MAX - 2, INT32_MIN, 0, INT32_MAX, INT32_MIN + 1, 1));
    // The upper corner is exclusive, so INT32_MAX - 1 is the last voxel a box can hold on an axis,
    // and INT32_MAX itself lies in none. Adding 1 to that coordinate would overflow.
    ASSERT_TRUE(t->findOnlyContaining(CIVector3(INT32_MAX - 1, INT32_MIN, 0), &found));
    EXPECT_EQ(found, 6);
    EXPECT_FALSE(t->findOnlyContaining(CIVector3(INT32_MAX, INT32_MIN, 0), &found));
}

TEST(SpatialHash, OnlyContainingBoxAllocatesNothing)
{
    qel_refptr<Table> t = new Table(Table::kOwnerBucketCounts);
    // Box lengths cycle from 1 to 40 at a spacing of 3, so voxels with one holder and with several
    // both occur. The last box ends at 637, so the queries up to 799 also cover misses.
    for (int i = 0; i < 200; ++i)
        t->add(i, CIntBox(i * 3, 0, 0, i * 3 + 1 + i % 40, 2, 2));
    int found = 0, hits = 0;
    // Counting starts after the table is built and stops before the checks, so only the lookups
    // are measured.
    testsupport::startAllocationCount();
    for (int x = -10; x < 800; ++x)
        hits += t->findOnlyContaining(CIVector3(x, 1, 1), &found);
    const long allocations = testsupport::stopAllocationCount();
    EXPECT_GT(hits, 0);
    // Without a working counter the zero below would prove nothing.
    ASSERT_TRUE(testsupport::allocationCountAvailable());
    EXPECT_EQ(allocations, 0);
}

} // namespace
