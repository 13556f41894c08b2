// Math benchmarks, each against a reference in the same run:
//   matrix product     CMatrix::multipyMatrix against a plain float triple loop
//   point transform    CMatrix::TransformP against the plain row products
//   kd-tree queries    box and ray queries of CKDTree against a uniform grid
//                      of the same boxes (each box listed in every cell it
//                      overlaps, a visit stamp per box, rays walked cell by
//                      cell), the plain structure one writes for many small
//                      boxes of similar size; brute force over every box
//                      checks that all three give the same answers
// Every benchmark reports the counters ours_ns, ref_ns and
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "math/KDTree.h"
#include "math/Math3D.h"
#include "math/Matrix.h"

namespace {

// The generator has a fixed seed, so every run multiplies the same matrices, with entries between
// -1 and 1, and timings from different runs stay comparable.
std::vector<CMatrix> randomMatrices(int n)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> u(-1, 1);
    std::vector<CMatrix> m(static_cast<size_t>(n));
    for (auto& x : m)
        for (float& e : x.m)
            e = u(rng);
    return m;
}

// The reference product: a plain float triple loop.
void plainMultiply(const float* a, const float* b, float* out)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            out[4 * i + j] = s;
        }
}

void BM_MatrixMultiply(benchmark::State& state)
{
    const auto ms = randomMatrices(1024);
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            CMatrix acc;
            for (const CMatrix& m : ms) {
                CMatrix p = acc;
                // The product is formed in place, so the left operand is copied into p first. The
                // reference writes to a separate array instead and leaves its left operand as it
                // was.
                p.multipyMatrix(m);
                acc = ms[0];
                // The product is not used afterwards, so without this the compiler could drop the
                // multiplication and time an empty loop.
                benchmark::DoNotOptimize(p);
            }
        });
        t.ref += PairTimer::time([&] {
            float acc[16], out[16];
            std::copy(ms[0].m, ms[0].m + 16, acc);
            for (const CMatrix& m : ms) {
                plainMultiply(acc, m.m, out);
                benchmark::DoNotOptimize(out);
            }
        });
    }
    t.report(state, static_cast<double>(ms.size()));
}
BENCHMARK(BM_MatrixMultiply);

// Both sides transform the same 65536 points with the same matrix and write into the same output
// array, so they differ only in the arithmetic and the call.
void BM_TransformPoints(benchmark::State& state)
{
    CMatrix m;
    m.Rotate(10, 20, 30);
    m.Translation(1, 2, 3);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<CVector3> pts(65536);
    for (auto& p : pts)
        p = CVector3(u(rng), u(rng), u(rng));
    std::vector<CVector3> out(pts.size());
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (size_t i = 0; i < pts.size(); ++i)
                out[i] = m.TransformP(pts[i]);
            benchmark::DoNotOptimize(out.data());
        });
        t.ref += PairTimer::time([&] {
            // The matrix is read as rows of four floats. The fourth entry of each row (3, 7, 11)
            // is added unscaled as the translation, and the last row is not read, so there is no
            // perspective divide.
            const float* a = m.m;
            for (size_t i = 0; i < pts.size(); ++i) {
                const float x = pts[i].x, y = pts[i].y, z = pts[i].z;
                out[i].x = a[0] * x + a[1] * y + a[2] * z + a[3];
                out[i].y = a[4] * x + a[5] * y + a[6] * z + a[7];
                out[i].z = a[8] * x + a[9] * y + a[10] * z + a[11];
            }
            benchmark::DoNotOptimize(out.data());
        });
    }
    t.report(state, static_cast<double>(pts.size()));
}
BENCHMARK(BM_TransformPoints);

// An element of the tree. The stamp holds the number of the last ray test that reached it, so that
// a box met again during the same ray is not tested twice.
struct Item : CQelOB {
    CBox box;
    int stamp = 0;
};
// Owns the items through unique_ptr, so their addresses stay the same while the vector grows.
// bounds must cover every item box, since getElementBox hands it out as it is; makeContainer
// extends it with each box it adds.
struct Container : CQelOB {
    std::vector<std::unique_ptr<Item>> items;
    CBox bounds = CBox::ADVANCEINIT();
};
struct Access : CKDElementAccess {
    void collectElements(CQelOB* c, CCacheList& out) override
    {
        for (auto& it : static_cast<Container*>(c)->items)
            out.add(it.get());
    }
    // The argument may be the container or one of its items, and the dynamic_cast tells them
    // apart. Whatever is not a Container is taken for an Item without a check, so a new element
    // type would need its own branch here.
    CBox getElementBox(CQelOB* e) override
    {
        if (auto* c = dynamic_cast<Container*>(e))
            return c->bounds;
        return static_cast<Item*>(e)->box;
    }
    void rayTestElement(CQelOB* e, SRayQuery& ray, CQelOB*, int stamp) override
    {
        Item* it = static_cast<Item*>(e);
        // An element reached a second time with the same stamp is skipped, as its result is
        // already in ray.nearest.
        if (it->stamp == stamp)
            return;
        it->stamp = stamp;
        float d;
        // nearest is only ever lowered, and a negative distance, a box behind the origin, is
        // rejected. The grid and the brute-force loop apply the same conditions, which the
        // comparison of the three relies on.
        if (rayIntersectsBox(ray, it->box, d) && d >= 0 && d < ray.nearest)
            ray.nearest = d;
    }
    int getStamp(CQelOB* e) override { return static_cast<Item*>(e)->stamp; }
    void setStamp(CQelOB* e, int s) override { static_cast<Item*>(e)->stamp = s; }
};

// Scatters n boxes with edges of 0.5 to 5 units whose lower corners lie in a cube of 1000 units,
// so the bounds can reach about 1005. The seed is fixed, so the same n gives the same scene to
// both query benchmarks.
std::unique_ptr<Container> makeContainer(int n)
{
    auto c = std::make_unique<Container>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 1000), size(0.5f, 5);
    for (int i = 0; i < n; ++i) {
        auto it = std::make_unique<Item>();
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        it->box = CBox(p, p + CVector3(size(rng), size(rng), size(rng)));
        // The bounds are extended before the move, which leaves the local pointer null.
        c->bounds.expand(it->box);
        c->items.push_back(std::move(it));
    }
    return c;
}

// The reference structure: a uniform grid over the boxes' bounds, the box
// indices of every cell in one array (cell c owns start[c] .. start[c + 1]).
class BoxGrid {
public:
    // Builds the cell lists in two passes over the same box and cell pairs: the first counts the
    // entries of each cell, the second writes them. The list of boxes must not be empty, since the
    // bounds start from its first box.
    BoxGrid(const std::vector<CBox>& boxes, float cell) : m_boxes(boxes), m_cell(cell), m_stamps(boxes.size(), 0)
    {
        m_origin = boxes.front().m_min;
        CVector3 top = boxes.front().m_max;
        for (const CBox& b : boxes) {
            m_origin = CVector3(std::min(m_origin.x, b.m_min.x), std::min(m_origin.y, b.m_min.y),
                                std::min(m_origin.z, b.m_min.z));
            top = CVector3(std::max(top.x, b.m_max.x), std::max(top.y, b.m_max.y), std::max(top.z, b.m_max.z));
        }
        m_top = top;
        m_n[0] = cellsFor(top.x - m_origin.x);
        m_n[1] = cellsFor(top.y - m_origin.y);
        m_n[2] = cellsFor(top.z - m_origin.z);
        // The cell counts must be set before this, because range and index use them. The one extra
        // element gives the last cell an end as well.
        m_start.assign(static_cast<size_t>(m_n[0]) * m_n[1] * m_n[2] + 1, 0);
        // Each count goes one place past its cell, so that the running sum turns counts into
        // starts. Counts of 2, 0 and 1 are stored as 0, 2, 0, 1 and become 0, 2, 2, 3: cell 0 owns
        // entries 0 and 1, cell 1 none, cell 2 entry 2.
        forEachCell([&](int c, int) { ++m_start[static_cast<size_t>(c) + 1]; });
        for (size_t i = 1; i < m_start.size(); ++i)
            m_start[i] += m_start[i - 1];
        m_entries.resize(static_cast<size_t>(m_start.back()));
        // A copy of the starts serves as the write position of each cell, so m_start itself stays
        // intact for the queries.
        std::vector<int> fill(m_start.begin(), m_start.end() - 1);
        forEachCell([&](int c, int b) { m_entries[static_cast<size_t>(fill[static_cast<size_t>(c)]++)] = b; });
    }

    // Every box that overlaps q (boundaries included), each once.
    void query(const CBox& q, std::vector<int>& out)
    {
        // A new visit number makes all old stamps stale at once, without clearing the array.
        // Stamps begin at 0 and the first visit is 1, so no box looks visited at the start.
        ++m_visit;
        int lo[3], hi[3];
        range(q, lo, hi);
        for (int z = lo[2]; z <= hi[2]; ++z)
            for (int y = lo[1]; y <= hi[1]; ++y)
                for (int x = lo[0]; x <= hi[0]; ++x) {
                    const int c = index(x, y, z);
                    for (int e = m_start[static_cast<size_t>(c)]; e < m_start[static_cast<size_t>(c) + 1]; ++e) {
                        const int b = m_entries[static_cast<size_t>(e)];
                        if (m_stamps[static_cast<size_t>(b)] == m_visit)
                            continue;
                        // The stamp is set before the overlap test, so a box that fails is not
                        // tested again in the next cell either. Results are appended to out; the
                        // caller clears it.
                        m_stamps[static_cast<size_t>(b)] = m_visit;
                        if (boxesOverlap(m_boxes[static_cast<size_t>(b)], q))
                            out.push_back(b);
                    }
                }
    }

    // The nearest hit ahead of the origin (1e10 for none): the cells along
    // the ray in order until a hit lies before the far side of a cell.
    float trace(const SRayQuery& r)
    {
        ++m_visit;
        float best = 1e10f;
        const float o[3] = {r.origin.x, r.origin.y, r.origin.z};
        const float d[3] = {r.direction.x, r.direction.y, r.direction.z};
        const float lo[3] = {m_origin.x, m_origin.y, m_origin.z};
        const float hi[3] = {m_top.x, m_top.y, m_top.z};
        // The ray is clipped to the grid's bounds, one pair of planes per axis. tIn starts at 0,
        // so a ray that begins inside the grid is walked from its origin and nothing behind it is
        // visited.
        float tIn = 0.0f, tOut = 1e30f;
        for (int a = 0; a < 3; ++a) {
            // A ray parallel to these planes never crosses them: it either lies between them for
            // its whole length or misses the grid. Handling it here also avoids a division by
            // zero.
            if (d[a] == 0.0f) {
                if (o[a] < lo[a] || o[a] > hi[a])
                    return best;
                continue;
            }
            float t0 = (lo[a] - o[a]) / d[a], t1 = (hi[a] - o[a]) / d[a];
            if (t0 > t1)
                std::swap(t0, t1);
            tIn = std::max(tIn, t0);
            tOut = std::min(tOut, t1);
        }
        if (tIn > tOut)
            return best;
        int cell[3], step[3];
        float next[3], delta[3];
        for (int a = 0; a < 3; ++a) {
            const float p = o[a] + d[a] * tIn;
            // The clamp catches an entry point on the top face or just outside through rounding.
            // With 50 cells of 20 units, an entry 1000 units from the lower side gives 50 and is
            // brought back to 49.
            cell[a] = std::clamp(static_cast<int>((p - lo[a]) / m_cell), 0, m_n[a] - 1);
            if (d[a] > 0.0f) {
                step[a] = 1;
                // next is the ray parameter at which the ray leaves the current cell on this axis,
                // measured from the origin like the hits, and delta is the parameter needed to
                // cross one cell. From 5 with direction 0.5 in cell 0 of a grid starting at 0,
                // next is (20 - 5) / 0.5 = 30 and delta is 40.
                next[a] = (lo[a] + float(cell[a] + 1) * m_cell - o[a]) / d[a];
                delta[a] = m_cell / d[a];
            } else if (d[a] < 0.0f) {
                step[a] = -1;
                // Moving down, the ray leaves through the lower side of the cell. From 30 with
                // direction -0.5 in cell 1, next is (20 - 30) / -0.5 = 20.
                next[a] = (lo[a] + float(cell[a]) * m_cell - o[a]) / d[a];
                delta[a] = -m_cell / d[a];
            } else {
                step[a] = 0;
                // Larger than any value best can have, so the walk returns before it would step
                // along an axis on which the ray does not move.
                next[a] = delta[a] = 1e30f;
            }
        }
        for (;;) {
            const int c = index(cell[0], cell[1], cell[2]);
            for (int e = m_start[static_cast<size_t>(c)]; e < m_start[static_cast<size_t>(c) + 1]; ++e) {
                const int b = m_entries[static_cast<size_t>(e)];
                if (m_stamps[static_cast<size_t>(b)] == m_visit)
                    continue;
                m_stamps[static_cast<size_t>(b)] = m_visit;
                float t;
                if (rayIntersectsBox(r, m_boxes[static_cast<size_t>(b)], t) && t >= 0 && t < best)
                    best = t;
            }
            // The axis whose boundary comes first decides which neighbour is entered; each round
            // steps along one axis only.
            const int a = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
            // A hit beyond this cell's far side may still be beaten by a box in a later cell, so
            // the walk goes on. With best at 35 and next at 30 it continues; once the smallest
            // next is 35 or more, it returns 35.
            if (best <= next[a])
                return best;
            cell[a] += step[a];
            if (cell[a] < 0 || cell[a] >= m_n[a])
                return best;
            next[a] += delta[a];
        }
    }

private:
    // Rounded up so the cells cover the whole extent: 1005 units give 51 cells of 20. A flat
    // extent of 0 still gets one cell.
    int cellsFor(float extent) const { return std::max(1, static_cast<int>(std::ceil(extent / m_cell))); }
    // v is relative to the grid's origin. Positions outside the grid fall into the border cells,
    // which is harmless for a query because query still tests each box itself.
    int clampCell(float v, int axis) const { return std::clamp(static_cast<int>(v / m_cell), 0, m_n[axis] - 1); }
    // x runs fastest, then y, then z: with 51 cells per axis, cell (2, 1, 0) has index 53.
    int index(int x, int y, int z) const { return (z * m_n[1] + y) * m_n[0] + x; }
    // Both ends are inclusive, so the loops over the result use <= and visit at least one cell per
    // axis.
    void range(const CBox& b, int lo[3], int hi[3]) const
    {
        lo[0] = clampCell(b.m_min.x - m_origin.x, 0);
        lo[1] = clampCell(b.m_min.y - m_origin.y, 1);
        lo[2] = clampCell(b.m_min.z - m_origin.z, 2);
        hi[0] = clampCell(b.m_max.x - m_origin.x, 0);
        hi[1] = clampCell(b.m_max.y - m_origin.y, 1);
        hi[2] = clampCell(b.m_max.z - m_origin.z, 2);
    }
    // Calls f(cell, box) once for each cell a box's range covers. The constructor relies on both
    // of its passes getting the same pairs, or the entries would not fit the counted slots.
    template <class F>
    void forEachCell(F&& f) const
    {
        for (size_t b = 0; b < m_boxes.size(); ++b) {
            int lo[3], hi[3];
            range(m_boxes[b], lo, hi);
            for (int z = lo[2]; z <= hi[2]; ++z)
                for (int y = lo[1]; y <= hi[1]; ++y)
                    for (int x = lo[0]; x <= hi[0]; ++x)
                        f(index(x, y, z), static_cast<int>(b));
        }
    }

    std::vector<CBox> m_boxes;
    float m_cell;
    CVector3 m_origin, m_top;
    int m_n[3] = {1, 1, 1};
    std::vector<int> m_start, m_entries;
    // One stamp per box, shared by query and trace through the common m_visit counter. Both
    // methods write here, so one grid must not be queried from two threads at once.
    std::vector<int> m_stamps;
    int m_visit = 0;
};

// Keeps the order of the items, so a box index reported by the grid is also the item's index in
// the container.
std::vector<CBox> boxesOf(const Container& c)
{
    std::vector<CBox> boxes;
    for (const auto& it : c.items)
        boxes.push_back(it->box);
    return boxes;
}

// Cells of 20 units: about four times the largest box, so a box lies in one
// to eight cells and a 20-unit query touches at most 27.
constexpr float kGridCell = 20.0f;

void BM_KDTreeBoxQuery(benchmark::State& state)
{
    // Declared before the tree, and so destroyed after it, because the tree is given only a bare
    // pointer to the container.
    auto c = makeContainer(static_cast<int>(state.range(0)));
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    BoxGrid grid(boxesOf(*c), kGridCell);
    std::mt19937 rng(4);
    // Lower corners stop at 980 so that the 20-unit query box stays within the 1000-unit range of
    // the item positions.
    std::uniform_real_distribution<float> pos(0, 980);
    std::vector<CBox> queries(256);
    for (auto& q : queries) {
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        q = CBox(p, p + CVector3(20, 20, 20));
    }
    CCacheList out;
    std::vector<int> found;
    // All three must report the same number of boxes for every query.
    for (const CBox& q : queries) {
        out.clear();
        tree->traverse(out, q);
        found.clear();
        grid.query(q, found);
        int brute = 0;
        for (auto& it : c->items)
            brute += boxesOverlap(it->box, q);
        if (out.getCount() != brute || static_cast<int>(found.size()) != brute) {
            state.SkipWithError("the kd-tree, the grid and brute force disagree on a box query");
            return;
        }
    }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (const CBox& q : queries) {
                // Both sides empty their result list inside the timed region, so each pays for its
                // own clearing.
                out.clear();
                tree->traverse(out, q);
            }
        });
        t.ref += PairTimer::time([&] {
            for (const CBox& q : queries) {
                found.clear();
                grid.query(q, found);
            }
        });
    }
    t.report(state, static_cast<double>(queries.size()));
}
BENCHMARK(BM_KDTreeBoxQuery)->Arg(10000)->Arg(100000);

void BM_KDTreeRayQuery(benchmark::State& state)
{
    auto c = makeContainer(static_cast<int>(state.range(0)));
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    BoxGrid grid(boxesOf(*c), kGridCell);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0, 1000), dir(-1, 1);
    std::vector<SRayQuery> rays(256);
    for (auto& r : rays) {
        CVector3 d(dir(rng), dir(rng), dir(rng));
        // With a direction of unit length, the ray parameter is a distance in scene units.
        d.normalize();
        r = SRayQuery(CVector3(pos(rng), pos(rng), pos(rng)), d);
    }
    for (const SRayQuery& r : rays) {
        // traceRay writes its hit into the ray's nearest, so it works on a copy and the stored ray
        // stays fresh for the timed loop.
        SRayQuery ours = r;
        tree->traceRay(ours);
        float brute = 1e10f, d;
        for (auto& it : c->items)
            if (rayIntersectsBox(r, it->box, d) && d >= 0 && d < brute)
                brute = d;
        // Exact comparison of floats works because all three take the minimum over results of the
        // same rayIntersectsBox. A ray that hits nothing leaves brute at 1e10, and the tree and
        // the grid must report that same value.
        if (ours.nearest != brute || grid.trace(r) != brute) {
            state.SkipWithError("the kd-tree, the grid and brute force disagree on a ray");
            return;
        }
    }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            // The ray is copied on purpose: with a reference, the nearest hit of one iteration
            // would remain for the next and shorten its search. The grid takes its ray as const
            // and needs no copy.
            for (SRayQuery r : rays) {
                tree->traceRay(r);
                benchmark::DoNotOptimize(r.nearest);
            }
        });
        t.ref += PairTimer::time([&] {
            for (const SRayQuery& r : rays)
                benchmark::DoNotOptimize(grid.trace(r));
        });
    }
    t.report(state, static_cast<double>(rays.size()));
}
BENCHMARK(BM_KDTreeRayQuery)->Arg(10000)->Arg(100000);

} // namespace
