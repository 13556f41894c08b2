// The multi-level spatial hash against a brute-force overlap search.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "containers/MultiLevelHashTable.h"
#include "core/Random.h"
#include "core/RefPtr.h"

namespace {

using Table = CMultiLevelHashTable<CIntBox, int, IntDimensionalInterface, true, 6>;

bool strictOverlap(const CIntBox& a, const CIntBox& b)
{
    return a.m_min.x < b.m_max.x && b.m_min.x < a.m_max.x && a.m_min.y < b.m_max.y && b.m_min.y < a.m_max.y &&
           a.m_min.z < b.m_max.z && b.m_min.z < a.m_max.z;
}

CIntBox randomBox(CQelRandom& rng)
{
    // Mostly small boxes, some large; some flat on an axis.
    static const int extents[] = {0, 1, 1, 2, 3, 4, 5, 7, 8, 12, 16, 31, 40, 90};
    const int ex = extents[rng.next() % 14], ey = extents[rng.next() % 14], ez = extents[rng.next() % 14];
    const CIVector3 m(rng.next() % 200 - 100, rng.next() % 200 - 100, rng.next() % 200 - 100);
    return CIntBox(m, CIVector3(m.x + ex, m.y + ey, m.z + ez));
}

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
        EXPECT_EQ(totalEntries(*table), 0);
    }
}

TEST(SpatialHash, LevelsCellsAndTheEdgeCases)
{
    qel_refptr<Table> t = new Table;
    struct LevelCase {
        int extent, level;
    } levels[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {7, 3}, {8, 4}, {15, 4}, {16, 5}, {1000, 5}};
    for (const LevelCase& c : levels)
        EXPECT_EQ(t->getLevel(CIntBox(0, 0, 0, 0, c.extent, 0)), c.level) << c.extent;
    // Floor division: -1 lies in cell -1 for cell size 2.
    int level;
    CIntBox cells;
    t->getLevelAndCellRange(CIntBox(-1, -3, 2, 0, -2, 3), level, cells);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(cells, CIntBox(-1, -2, 1, 0, -1, 2));

    // Faces that only touch do not overlap; a multi-cell element comes once.
    t->add(1, CIntBox(0, 0, 0, 10, 10, 10));
    t->add(2, CIntBox(10, 0, 0, 20, 10, 10));
    std::vector<int> out;
    t->collectInBox(CIntBox(0, 0, 0, 10, 10, 10), out);
    EXPECT_EQ(out, std::vector<int>{1});
    std::vector<int> candidates;
    t->collectCandidates(CIntBox(0, 0, 0, 10, 10, 10), candidates);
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
    t->collectCandidates(CIntBox(-600, -600, -600, 600, 600, 600), candidates);
    EXPECT_TRUE(candidates.empty());
    EXPECT_EQ(totalEntries(*t), 0);
}

} // namespace
