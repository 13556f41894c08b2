// Voxel box benchmark: 100,000 integer boxes of placed objects (mostly a few
// voxels, some up to 40) over a world 2048 voxels square and 64 high, and
// 1,000 boxes, as many as a world holds in play; each query asks which one
// box holds a voxel (half of them inside a box, half anywhere).
//   ours  CMultiLevelHashTable::findOnlyContaining (the server's voxel
//         boxes with the owner bucket counts)
//   ref   a linear scan over the boxes, respectively a Boost.Geometry
//         R-tree (quadratic, 16 per node, bulk-loaded) asked for the boxes
//         that hold the voxel's centre
// All must give the same answers. ratio = ref / ours (above 1: ours is
// faster); buckets_per_query is what ours reports as walked (the hashes the
// voxel's unit box consults), entries_per_query the entries of the hash
// lists' buckets for the voxel (what collectInBox walks; ours answers from
// its holder index instead), entries_per_bucket the entries a bucket holds on
// average (the lists' bucket counts are fixed: 10000, 1000, 1000, 500, 500,
// 500 by level, so their chains grow with the number of boxes).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <boost/iterator/function_output_iterator.hpp>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "containers/MultiLevelHashTable.h"
#include "core/Random.h"
#include "core/RefPtr.h"

namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Table = CMultiLevelHashTable<CIntBox, int, IntDimensionalInterface, true, 6>;
using Point = bg::model::point<double, 3, bg::cs::cartesian>;
using RBox = bg::model::box<Point>;
using RValue = std::pair<RBox, int>;
using RTree = bgi::rtree<RValue, bgi::quadratic<16>>;

struct World {
    std::vector<CIntBox> boxes;
    qel_refptr<Table> table{new Table(Table::kOwnerBucketCounts)};
    std::unique_ptr<RTree> rtree;
    std::vector<CIVector3> queries;

    explicit World(int count)
    {
        CQelRandom rng(4711);
        static const int extents[] = {1, 1, 1, 2, 2, 3, 4, 4, 6, 8, 12, 16, 24, 40};
        std::vector<RValue> values;
        for (int i = 0; i < count; ++i) {
            const int ex = extents[rng.next() % 14], ey = extents[rng.next() % 14], ez = extents[rng.next() % 14];
            const CIVector3 m(rng.next() % 2048 - 1024, rng.next() % 64, rng.next() % 2048 - 1024);
            const CIntBox box(m, CIVector3(m.x + ex, m.y + ey, m.z + ez));
            boxes.push_back(box);
            table->add(i, box);
            values.emplace_back(RBox(Point(m.x, m.y, m.z), Point(box.m_max.x, box.m_max.y, box.m_max.z)), i);
        }
        rtree = std::make_unique<RTree>(values.begin(), values.end());
        for (int q = 0; q < 4096; ++q) {
            if (q % 2) {
                const CIntBox& b = boxes[static_cast<size_t>(rng.next() * 4 + rng.next() % 4) % boxes.size()];
                queries.emplace_back(b.m_min.x + rng.next() % b.width(), b.m_min.y + rng.next() % b.height(),
                                     b.m_min.z + rng.next() % b.depth());
            } else {
                queries.emplace_back(rng.next() % 2100 - 1050, rng.next() % 80 - 8, rng.next() % 2100 - 1050);
            }
        }
    }

    // The one holder's id, -1 for none or several.
    int ours(const CIVector3& v, int& buckets) const
    {
        int found = -1;
        return table->findOnlyContaining(v, &found, &buckets) ? found : -1;
    }
    int scan(const CIVector3& v) const
    {
        int found = -1;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].contains(v)) {
                if (found >= 0)
                    return -1;
                found = static_cast<int>(i);
            }
        return found;
    }
    int tree(const CIVector3& v) const
    {
        // The centre lies strictly inside exactly the boxes that hold the
        // voxel (maxima exclusive).
        const Point centre(v.x + 0.5, v.y + 0.5, v.z + 0.5);
        int found = -1, count = 0;
        rtree->query(bgi::intersects(centre), boost::make_function_output_iterator([&](const RValue& r) {
                         found = r.second;
                         ++count;
                     }));
        return count == 1 ? found : -1;
    }
};

const World& world(int count)
{
    std::map<int, std::unique_ptr<World>>& worlds = AreaObject<std::map<int, std::unique_ptr<World>>>::get();
    std::unique_ptr<World>& w = worlds[count];
    if (!w)
        w = std::make_unique<World>(count);
    return *w;
}

// The entries of the buckets a query walks: the cover hash of the unit
// box's level (1) and the own hashes of levels 1 to 5.
double entriesWalked(const Table& t, const CIVector3& v)
{
    double n = 0;
    auto bucketOf = [&](const Table::ListHash& hash, int level) {
        const int64_t c = int64_t(1) << level;
        const CIVector3 cell(floorDiv(v.x, c), floorDiv(v.y, c), floorDiv(v.z, c));
        n += hash.bucket(hash.bucketIndex(cell)).count;
    };
    bucketOf(t.getLevel(1).cover, 1);
    for (int l = 1; l < 6; ++l)
        bucketOf(t.getLevel(l).own, l);
    return n;
}

double entriesPerBucket(const Table& t)
{
    double entries = 0, buckets = 0;
    for (int l = 0; l < 6; ++l) {
        entries += t.getLevel(l).own.getEntryCount() + t.getLevel(l).cover.getEntryCount();
        buckets += t.getLevel(l).own.getBucketCount() + t.getLevel(l).cover.getBucketCount();
    }
    return entries / buckets;
}

template <class Ref>
void run(benchmark::State& state, size_t queryCount, Ref ref)
{
    const World& w = world(static_cast<int>(state.range(0)));
    const size_t n = std::min(queryCount, w.queries.size());
    std::vector<int> a(n), b(n);
    long buckets = 0;
    PairTimer timer;
    for (auto _ : state) {
        buckets = 0;
        timer.ours += PairTimer::time([&] {
            for (size_t i = 0; i < n; ++i) {
                int visited = 0;
                a[i] = w.ours(w.queries[i], visited);
                buckets += visited;
            }
        });
        timer.ref += PairTimer::time([&] {
            for (size_t i = 0; i < n; ++i)
                b[i] = ref(w, w.queries[i]);
        });
        benchmark::DoNotOptimize(a.data());
        benchmark::DoNotOptimize(b.data());
    }
    timer.report(state, static_cast<double>(n));
    state.counters["buckets_per_query"] = static_cast<double>(buckets) / static_cast<double>(n);
    state.counters["entries_per_bucket"] = entriesPerBucket(*w.table);
    double walked = 0;
    for (size_t i = 0; i < n; ++i)
        walked += entriesWalked(*w.table, w.queries[i]);
    state.counters["entries_per_query"] = walked / static_cast<double>(n);
    long found = 0;
    for (int id : a)
        found += id >= 0;
    state.counters["found_share"] = static_cast<double>(found) / static_cast<double>(n);
    if (a != b)
        state.SkipWithError("the voxel boxes answer other holders than the reference");
}

void BM_OnlyContaining_vs_linear_scan(benchmark::State& state)
{
    run(state, 256, [](const World& w, const CIVector3& v) { return w.scan(v); });
}
BENCHMARK(BM_OnlyContaining_vs_linear_scan)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_OnlyContaining_vs_rtree(benchmark::State& state)
{
    run(state, 4096, [](const World& w, const CIVector3& v) { return w.tree(v); });
}
BENCHMARK(BM_OnlyContaining_vs_rtree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
