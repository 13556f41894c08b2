// Stamp-cleared hashes against std::unordered_map, the probe and overflow
// rules, the modulo caches, the check set and the index heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <queue>
#include <unordered_map>
#include <vector>

#include "containers/Hash.h"
#include "containers/MinIndexHeap.h"
#include "containers/PropertyElement.h"
#include "core/Random.h"

namespace {

struct KeyHash {
    size_t operator()(const CIVector3& k) const { return CCacheHash_CIVector3::hash(k); }
};

// Random add / find / clear against a reference map; keys drawn from a small
// cube so that probe runs fill up and the overflow map is used.
template <class Table, class... Sizes>
void differential(int tableSize, int range, uint32_t seed, int operations, Sizes... ceiling)
{
    Table table(tableSize, ceiling...);
    std::unordered_map<CIVector3, int, KeyHash> ref;
    CQelRandom rng(seed);
    auto key = [&] { return CIVector3(rng.next() % range - range / 2, rng.next() % range, rng.next() % range - 3); };
    int crossedWrap = 0;
    for (int op = 0; op < operations; ++op) {
        const int r = rng.next() % 1000;
        if (r < 2) {
            table.clear();
            ref.clear();
        } else if (r < 3 && crossedWrap == 0) {
            // Run the stamp through its reset at 65000 clears.
            do {
                table.clear();
                ASSERT_EQ(table.getCount(), 0);
            } while (table.getStamp() != 1);
            ref.clear();
            crossedWrap = 1;
            ASSERT_LE(table.getStoreSize(), std::max(64, tableSize));
        } else if (r < 500) {
            const CIVector3 k = key();
            if (!ref.count(k)) {
                table.add(k, op);
                ref[k] = op;
            }
        } else {
            const CIVector3 k = key();
            int* v = table.find(k);
            auto it = ref.find(k);
            if (it == ref.end())
                ASSERT_EQ(v, nullptr) << op;
            else {
                ASSERT_NE(v, nullptr) << op;
                ASSERT_EQ(*v, it->second) << op;
            }
        }
    }
    // Every stored key is found at the end.
    for (const auto& [k, v] : ref)
        ASSERT_EQ(table.findOr(k, -1), v);
    EXPECT_EQ(table.getCount() + table.getOverflowCount(), static_cast<int>(ref.size()));
    EXPECT_EQ(crossedWrap, 1);
}

using Linear = CLinearHash<CIVector3, int, CCacheHash_CIVector3, true, 4>;
using Normal = CNormalHash<CIVector3, int, CCacheHash_CIVector3, false>;

TEST(StampHash, LinearMatchesUnorderedMap)
{
    for (int size : {1, 7, 61, 3083})
        differential<Linear>(size, 24, 11u + size, 100000);
}

TEST(StampHash, GrowingLinearMatchesUnorderedMap)
{
    // Start sizes far below the keys drawn (up to 24^3), ceilings that are
    // reached and one that is not: every growth re-places keys mid-run,
    // with overflow keys present and after clears and the stamp's reset.
    for (auto [start, ceiling] : {std::pair{1, 61}, {7, 3083}, {61, 100003}, {3083, 4000}})
        differential<Linear>(start, 24, 29u + start, 100000, ceiling);
}

TEST(StampHash, GrowingTableStaysSmallForFewKeysAndStopsAtItsCeiling)
{
    Linear few(101, 1000003);
    for (int i = 0; i < 33; ++i)
        few.add(CIVector3(i, 2 * i, -i), i);
    EXPECT_EQ(few.tableSize(), 101);
    few.add(CIVector3(99, 0, 0), 99); // the 34th key would fill over a third
    EXPECT_EQ(few.tableSize(), 203);
    few.clear();
    EXPECT_EQ(few.tableSize(), 203);
    Linear capped(16, 1000);
    for (int i = 0; i < 5000; ++i)
        capped.add(CIVector3(i, -i, i / 3), i);
    EXPECT_EQ(capped.tableSize(), 1000);
    EXPECT_EQ(capped.getCount() + capped.getOverflowCount(), 5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(capped.findOr(CIVector3(i, -i, i / 3), -1), i) << i;
    // Hashes 0, 101, ..., 404 share one probe run in 101 slots (the fifth
    // overflows) and spread out in 203: the growth brings it back.
    Linear crowded(101, 1000003);
    for (int i = 0; i < 5; ++i)
        crowded.add(CIVector3(101 * i, 0, 0), i);
    EXPECT_EQ(crowded.getOverflowCount(), 1);
    for (int i = 5; i < 34; ++i)
        crowded.add(CIVector3(0, 0, 1000 + i), i);
    EXPECT_EQ(crowded.tableSize(), 203);
    EXPECT_EQ(crowded.getOverflowCount(), 0);
    EXPECT_EQ(crowded.getCount(), 34);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(crowded.findOr(CIVector3(101 * i, 0, 0), -1), i) << i;
    for (int i = 5; i < 34; ++i)
        EXPECT_EQ(crowded.findOr(CIVector3(0, 0, 1000 + i), -1), i) << i;
    // And the other way: hashes 0, 203, ..., 812 take slots 0..4 of 101 but
    // share one run in 203, where the fifth must go to the overflow map.
    Linear spread(101, 1000003);
    for (int i = 0; i < 34; ++i)
        spread.add(i < 5 ? CIVector3(203 * i, 0, 0) : CIVector3(50 + i, 0, 0), i);
    EXPECT_EQ(spread.tableSize(), 203);
    EXPECT_EQ(spread.getOverflowCount(), 1);
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(spread.findOr(i < 5 ? CIVector3(203 * i, 0, 0) : CIVector3(50 + i, 0, 0), -1), i) << i;
}

TEST(StampHash, NormalMatchesUnorderedMap)
{
    for (int size : {1, 7, 61, 33083})
        differential<Normal>(size, 24, 17u + size, 100000);
}

TEST(StampHash, FifthCollidingKeyGoesToOverflow)
{
    Linear t(101);
    // x + 23y + 7z equal for all five: (0,0,0), (23,-1,0), (7,0,-1), ...
    const CIVector3 keys[] = {{0, 0, 0}, {23, -1, 0}, {7, 0, -1}, {30, -1, -1}, {46, -2, 0}};
    for (int i = 0; i < 5; ++i)
        t.add(keys[i], i);
    EXPECT_EQ(t.getCount(), 4);
    EXPECT_EQ(t.getOverflowCount(), 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(int(t.getSlot(i).index), i); // consecutive slots 0..3
        EXPECT_EQ(t.getElement(i).key, keys[i]);
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.findOr(keys[i], -1), i);
    EXPECT_EQ(t.find(CIVector3(1, 0, 0)), nullptr); // first probe slot free
    t.clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.find(keys[i]), nullptr);
    t.add(keys[4], 44);
    EXPECT_EQ(t.findOr(keys[4], -1), 44);
    EXPECT_EQ(int(t.getSlot(0).index), 0);
}

TEST(StampHash, StoreGrowsByDoublingAndClearTrimsIt)
{
    Linear t(3083);
    EXPECT_EQ(t.getStoreSize(), 1024);
    for (int i = 0; i < 1500; ++i)
        t.add(CIVector3(i, i / 7, -i), i);
    EXPECT_EQ(t.getStoreSize(), 2048);
    t.clear(); // stamp 2: no trimming bit, store shrinks to 64
    EXPECT_EQ(t.getStamp(), 2);
    EXPECT_EQ(t.getStoreSize(), 64);
    Linear small(5);
    EXPECT_EQ(small.getStoreSize(), 5);
    for (int i = 0; i < 3; ++i)
        small.clear(); // stamp 4 has bit 0x04: trims to the table size
    for (int i = 0; i < 40; ++i)
        small.add(CIVector3(i, 0, 0), i);
    EXPECT_EQ(small.getCount() + small.getOverflowCount(), 40);
}

TEST(StampHash, SecondSlotStaysInRangeForLargeTables)
{
    // (n * 1023) passes 2^31 for n above 2^21: the position must stay valid.
    const uint32_t n = 3000017;
    for (uint32_t h : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 12345u})
        EXPECT_LT(qel_hash_detail::secondSlot(h, n), n);
    Normal big(3000017);
    for (int i = 0; i < 2000; ++i)
        big.add(CIVector3(i * 4099, -i, i * 3), i);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(big.findOr(CIVector3(i * 4099, -i, i * 3), -1), i);
}

TEST(StampHash, TwoSumHashAndAbsolutePosition)
{
    const uint32_t w[3] = {1, 2, 3};
    // A = 6, B = 1 + 3 + 6 = 10 = 3*1 + 2*2 + 1*3.
    EXPECT_EQ(qelTwoSumHash(w, 3), (10u << 16) | 6u);
    struct Key {
        uint32_t a, b;
    };
    // Negative hashes take the absolute value before the mask.
    Key k{0xFFFFFFFFu, 0};
    const uint32_t h = CCacheHash_TwoSum<Key>::hash(k);
    ASSERT_LT(static_cast<int32_t>(h), 0);
    EXPECT_EQ((qel_hash_detail::maskedHash<CCacheHash_TwoSum<Key>>(k)), (0u - h) & 0x0FFFFFFFu);
}

TEST(ModuloHash, EntriesPerLevelAndGenerations)
{
    CModuloHash<SPropertyElement> cache(kPropertyHashEdge, kPropertyHashMask);
    EXPECT_EQ(std::bit_cast<uint32_t>(SPropertyElement().m_density), 0x40008102u);
    EXPECT_EQ(cache.entryAt(3, 5, 6, 7).value.m_density, 255.0f / 127.0f);
    cache.newGeneration();
    auto& e = cache.entryAt(1, 10, 20, -30);
    // ((10>>1)&7, (20>>1)&7, (-30>>1)&7) = (5, 2, 1)
    EXPECT_EQ(&e, &cache.entryAt(1, 11, 21, -29));
    EXPECT_FALSE(cache.isValid(e, 10, 20, -30));
    SPropertyElement p;
    p.m_shapeClass = 9;
    cache.store(e, 10, 20, -30, p);
    EXPECT_TRUE(cache.isValid(e, 10, 20, -30));
    // A position one edge << level away shares the element but is invalid.
    auto& other = cache.entryAt(1, 10 + (8 << 1), 20, -30);
    EXPECT_EQ(&other, &e);
    EXPECT_FALSE(cache.isValid(other, 10 + 16, 20, -30));
    // Invalidation marks this level and every coarser one stale.
    for (int l = 0; l < 10; ++l)
        cache.store(cache.entryAt(l, 3, 4, 5), 3, 4, 5, p);
    cache.invalidateFrom(4, 3, 4, 5);
    for (int l = 0; l < 10; ++l)
        EXPECT_EQ(cache.isValid(cache.entryAt(l, 3, 4, 5), 3, 4, 5), l < 4) << l;
    cache.newGeneration();
    EXPECT_FALSE(cache.isValid(cache.entryAt(0, 3, 4, 5), 3, 4, 5));
}

TEST(ModuloHash, GenerationsWrapInUnsignedArithmeticPastZero)
{
    CModuloHash<SPropertyElement> cache(kPropertyHashEdge, kPropertyHashMask);
    // Cleared entries (stamp 0, position 0) never count, not even after a wrap.
    EXPECT_FALSE(cache.isValid(cache.entryAt(0, 0, 0, 0), 0, 0, 0));
    cache.setGeneration(0xFFFFFFFFu);
    SPropertyElement p;
    auto& e = cache.entryAt(2, 8, 8, 8);
    cache.store(e, 8, 8, 8, p);
    EXPECT_TRUE(cache.isValid(e, 8, 8, 8));
    cache.newGeneration();
    EXPECT_EQ(cache.getGeneration(), 1u);
    EXPECT_FALSE(cache.isValid(e, 8, 8, 8));
    EXPECT_FALSE(cache.isValid(cache.entryAt(0, 0, 0, 0), 0, 0, 0));
    // Invalidating at generation 1 stamps 0: stale.
    cache.store(e, 8, 8, 8, p);
    cache.invalidateFrom(2, 8, 8, 8);
    EXPECT_FALSE(cache.isValid(e, 8, 8, 8));
}

// The mesher's instance: positions to pooled flag records.
TEST(StampHash, FlagRecordsPerPosition)
{
    CFlagVoxelHash flags(kFlagVoxelHashSize);
    std::vector<SFlagVoxelInfo> pool(4096);
    int used = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 16; ++y) {
                    const CIVector3 p(x, y, z);
                    SFlagVoxelInfo** found = flags.find(p);
                    SFlagVoxelInfo* info = found ? *found : nullptr;
                    if (!info) {
                        info = &pool[used++];
                        flags.add(p, info);
                    }
                    info->m_faceMask |= 1u << pass;
                }
        EXPECT_EQ(used, 4096);
    }
    EXPECT_EQ(pool[123].m_faceMask, 3u);
    flags.clear();
    EXPECT_EQ(flags.find(CIVector3(1, 2, 3)), nullptr);
    CPositionIndexHash positions(kPositionIndexHashSize);
    positions.add(CIVector3(-5, 0, 9), 17);
    EXPECT_EQ(positions.findOr(CIVector3(-5, 0, 9), -1), 17);
}

TEST(CheckHash, ContainsInsertAndClear)
{
    CCheckHash<int> set(29);
    std::vector<int> values;
    for (int i = 0; i < 200; ++i)
        values.push_back(i * 29 * ((i & 1) ? -1 : 1)); // many share slot one
    for (int v : values)
        set.insert(v);
    for (int v : values)
        EXPECT_TRUE(set.contains(v)) << v;
    EXPECT_FALSE(set.contains(1));
    set.clear();
    for (int v : values)
        EXPECT_FALSE(set.contains(v));
}

TEST(MinIndexHeap, PopsInOrderAndShrinks)
{
    CMinIndexHeap heap(4);
    for (uint32_t v : {3u, 1u, 2u}) heap.push(v);
    for (uint32_t expect : {1u, 2u, 3u}) {
        EXPECT_EQ(heap.top(), expect);
        heap.pop();
    }
    EXPECT_TRUE(heap.isEmpty());

    CQelRandom rng(5);
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<>> ref;
    for (int i = 0; i < 5000; ++i) {
        if (rng.next() % 3 != 0 || ref.empty()) {
            const uint32_t v = static_cast<uint32_t>(rng.next()) * 131071u;
            heap.push(v);
            ref.push(v);
        } else {
            ASSERT_EQ(heap.top(), ref.top());
            heap.pop();
            ref.pop();
        }
        ASSERT_EQ(heap.getCount(), static_cast<int>(ref.size()));
    }

    CMinIndexHeap big(128);
    for (uint32_t i = 0; i < 32; ++i) big.push(i);
    big.pop(); // count 31 < 128 / 4
    EXPECT_EQ(big.getCapacity(), 64);
    CMinIndexHeap odd(63);
    for (uint32_t i = 0; i < 10; ++i) odd.push(i);
    for (int i = 0; i < 9; ++i) odd.pop();
    EXPECT_EQ(odd.getCapacity(), 63);
}

} // namespace
