// Math benchmarks: matrix products and point transforms against plain loops,
// kd-tree queries against brute force. Each benchmark times the reference
// on the same data in the same run and reports ours / reference as "ratio".
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "containers/CacheList.h"
#include "core/RefPtr.h"
#include "math/KDTree.h"
#include "math/Math3D.h"
#include "math/Matrix.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double seconds(F&& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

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
    double ours = 0, ref = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            CMatrix acc;
            for (const CMatrix& m : ms) {
                CMatrix t = acc;
                t.multipyMatrix(m);
                acc = ms[0];
                benchmark::DoNotOptimize(t);
            }
        });
        ref += seconds([&] {
            float acc[16], out[16];
            std::copy(ms[0].m, ms[0].m + 16, acc);
            for (const CMatrix& m : ms) {
                plainMultiply(acc, m.m, out);
                benchmark::DoNotOptimize(out);
            }
        });
    }
    state.counters["ratio"] = ours / ref;
}
BENCHMARK(BM_MatrixMultiply);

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
    double ours = 0, ref = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (size_t i = 0; i < pts.size(); ++i)
                out[i] = m.TransformP(pts[i]);
            benchmark::DoNotOptimize(out.data());
        });
        ref += seconds([&] {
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
    state.counters["ratio"] = ours / ref;
}
BENCHMARK(BM_TransformPoints);

struct Item : CQelOB {
    CBox box;
    int stamp = 0;
};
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
    CBox getElementBox(CQelOB* e) override
    {
        if (auto* c = dynamic_cast<Container*>(e))
            return c->bounds;
        return static_cast<Item*>(e)->box;
    }
    void rayTestElement(CQelOB* e, SRayQuery& ray, CQelOB*, int stamp) override
    {
        Item* it = static_cast<Item*>(e);
        if (it->stamp == stamp)
            return;
        it->stamp = stamp;
        float d;
        if (rayIntersectsBox(ray, it->box, d) && d >= 0 && d < ray.nearest)
            ray.nearest = d;
    }
    int getStamp(CQelOB* e) override { return static_cast<Item*>(e)->stamp; }
    void setStamp(CQelOB* e, int s) override { static_cast<Item*>(e)->stamp = s; }
};

std::unique_ptr<Container> makeContainer(int n)
{
    auto c = std::make_unique<Container>();
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 1000), size(0.5f, 5);
    for (int i = 0; i < n; ++i) {
        auto it = std::make_unique<Item>();
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        it->box = CBox(p, p + CVector3(size(rng), size(rng), size(rng)));
        c->bounds.expand(it->box);
        c->items.push_back(std::move(it));
    }
    return c;
}

void BM_KDTreeBoxQuery(benchmark::State& state)
{
    auto c = makeContainer(static_cast<int>(state.range(0)));
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> pos(0, 980);
    std::vector<CBox> queries(256);
    for (auto& q : queries) {
        const CVector3 p(pos(rng), pos(rng), pos(rng));
        q = CBox(p, p + CVector3(20, 20, 20));
    }
    double ours = 0, ref = 0;
    CCacheList out;
    for (auto _ : state) {
        ours += seconds([&] {
            for (const CBox& q : queries) {
                out.clear();
                tree->traverse(out, q);
            }
        });
        ref += seconds([&] {
            int hits = 0;
            for (const CBox& q : queries)
                for (auto& it : c->items)
                    hits += boxesOverlap(it->box, q);
            benchmark::DoNotOptimize(hits);
        });
    }
    state.counters["ratio"] = ours / ref;
}
BENCHMARK(BM_KDTreeBoxQuery)->Arg(10000)->Arg(100000);

void BM_KDTreeRayQuery(benchmark::State& state)
{
    auto c = makeContainer(static_cast<int>(state.range(0)));
    qel_refptr<CKDTree> tree(new CKDTree(c.get(), new Access));
    tree->build();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0, 1000), dir(-1, 1);
    std::vector<SRayQuery> rays(256);
    for (auto& r : rays) {
        CVector3 d(dir(rng), dir(rng), dir(rng));
        d.normalize();
        r = SRayQuery(CVector3(pos(rng), pos(rng), pos(rng)), d);
    }
    double ours = 0, ref = 0;
    for (auto _ : state) {
        ours += seconds([&] {
            for (SRayQuery r : rays) {
                tree->traceRay(r);
                benchmark::DoNotOptimize(r.nearest);
            }
        });
        ref += seconds([&] {
            for (const SRayQuery& r : rays) {
                float best = 1e10f, d;
                for (auto& it : c->items)
                    if (rayIntersectsBox(r, it->box, d) && d >= 0 && d < best)
                        best = d;
                benchmark::DoNotOptimize(best);
            }
        });
    }
    state.counters["ratio"] = ours / ref;
}
BENCHMARK(BM_KDTreeRayQuery)->Arg(10000)->Arg(100000);

} // namespace
