// Ray picking in stored geometry: 10,000 quads (CPolygon sharing one vertex
// list, the way a group tests its children) against a flat Moeller-Trumbore
// loop over the same 20,000 triangles in plain arrays. Both sides answer the
// same 256 rays per iteration and must agree on the nearest distance;
// reported are ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <memory>
#include <vector>

#include "core/Random.h"
#include "scenegraph/Polygon.h"

namespace {

// Geometry and rays shared by both sides, built from one seeded generator. Heights are drawn
// before rays, so an extra draw or another grid size also changes every ray.
struct Field {
    static constexpr int kSide = 100; // 100 x 100 quads
    qel_refptr<CVertices> list = new CVertices;
    std::vector<qel_refptr<CPolygon>> polygons;
    std::vector<CVector3> triangles; // three corners each
    std::vector<CVector3> origins, directions;

    Field()
    {
        CQelRandom rng(11);
        auto height = [&] { return static_cast<float>(rng.next() % 100) / 100.0f; };
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                // One height for all four corners keeps the quad flat, so splitting it into two
                // triangles describes exactly the same surface.
                const float z = height();
                const CVector3 c[4] = {{float(x), float(y), z}, {float(x + 1), float(y), z},
                                       {float(x + 1), float(y + 1), z}, {float(x), float(y + 1), z}};
                qel_refptr<CPolygon> p = new CPolygon(nullptr, nullptr, list.get());
                // Wound so that the face looks up, towards the rays.
                p->setQuad(list->addVertex(c[0]), list->addVertex(c[3]), list->addVertex(c[2]), list->addVertex(c[1]));
                // Runs after setQuad, because the normal depends on the corners set there.
                p->recomputeNormals();
                polygons.push_back(p);
                triangles.insert(triangles.end(), {c[0], c[1], c[2], c[0], c[2], c[3]});
            }
        for (int i = 0; i < 256; ++i) {
            // Rays start at height 5, above every quad, and go down with a slight tilt. Some miss
            // the field: from y = 99.99 the drift of 0.003 per unit carries the ray past the edge
            // at 100 before it reaches any quad.
            origins.emplace_back(static_cast<float>(rng.next() % 10000) / 100.0f,
                                 static_cast<float>(rng.next() % 10000) / 100.0f, 5.0f);
            directions.emplace_back(0.01f * static_cast<float>(rng.next() % 100 - 50) / 50.0f, 0.003f, -1.0f);
        }
    }

    float ours(int i) const
    {
        // A fresh record for each ray, because the polygons share it and the nearest hit so far is
        // kept in it. Without a hit object the answer is -1, the same miss value as in
        // reference().
        SRayRecord ray;
        ray.origin = origins[static_cast<size_t>(i)];
        ray.direction = directions[static_cast<size_t>(i)];
        for (const auto& p : polygons)
            p->intersectRay(&ray, nullptr);
        return ray.hitObject ? ray.bestDistance : -1.0f;
    }

    // Solves for the hit's weights u and v along the two edges and for the distance in multiples
    // of d, which is not normalised. Straight down from (0.75, 0.25, 5) onto the first quad at
    // height 0.25, the first triangle gives det = 1, u = 0.5, v = 0.25 and dist = 4.75.
    float reference(int i) const
    {
        const CVector3 o = origins[static_cast<size_t>(i)], d = directions[static_cast<size_t>(i)];
        float best = 1e10f;
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const CVector3 &a = triangles[t], &b = triangles[t + 1], &c = triangles[t + 2];
            const CVector3 e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
            const CVector3 p = crossProduct(d, e2);
            const float det = e1.dotProduct(p);
            // A determinant near zero means that the ray runs parallel to the triangle, and
            // dividing by it would blow up. Taking the absolute value accepts both windings, so
            // the corner order in triangles need not match that of the polygons.
            if (std::fabs(det) < 1e-12f)
                continue;
            const float inv = 1.0f / det;
            const CVector3 s(o.x - a.x, o.y - a.y, o.z - a.z);
            const float u = s.dotProduct(p) * inv;
            if (u < 0.0f || u > 1.0f)
                continue;
            const CVector3 q = crossProduct(s, e1);
            const float v = d.dotProduct(q) * inv;
            if (v < 0.0f || u + v > 1.0f)
                continue;
            const float dist = e2.dotProduct(q) * inv;
            if (dist > 0.0f && dist < best)
                best = dist;
        }
        return best < 1e10f ? best : -1.0f;
    }
};

void BM_PolygonRayPicking(benchmark::State& state)
{
    // Static, so the field is built once, outside the timed calls, even if the benchmark function
    // is entered several times.
    static const Field field;
    for (int i = 0; i < 256; ++i)
        if (std::fabs(field.ours(i) - field.reference(i)) > 1e-3f) {
            state.SkipWithError("the polygons and the flat triangles give different hits");
            return;
        }
    PairTimer t;
    for (auto _ : state) {
        t.ours += PairTimer::time([&] {
            for (int i = 0; i < 256; ++i)
                benchmark::DoNotOptimize(field.ours(i));
        });
        t.ref += PairTimer::time([&] {
            for (int i = 0; i < 256; ++i)
                benchmark::DoNotOptimize(field.reference(i));
        });
    }
    t.report(state, 256.0);
}

} // namespace

BENCHMARK(BM_PolygonRayPicking)->Unit(benchmark::kMillisecond);
