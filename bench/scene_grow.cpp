// The scene graph's vertex grower: 1,000,000 interleaved vertices (position,
// texture coordinates, normal, colour; 36 bytes) and 1,500,000 indices
// (quads) grown from the grower's first capacity, against appending the same
// bytes to std::vector without reserving.
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "builder/VertexGrow.h"
#include "vertex/VertexDescription.h"

namespace {

constexpr int kVertices = 1000000;
constexpr int kIndices = 1500000; // kVertices / 4 quads of six indices

// Builds the layout the grower writes through. The byte offsets pack without gaps: 12 bytes of
// position, 8 of texture coordinates at 12, 12 of normal at 20 and 4 of colour at 32, which ends
// at the stride of 36. GrownVertex repeats this order, so a change here needs the same change
// there.
qel_refptr<CQelVertexDescription> groundLayout()
{
    qel_refptr<CQelVertexDescription> layout = new CQelVertexDescription(36, 4);
    layout->setElement(0, 0, 0, 3, 0);  // position
    layout->setElement(1, 5, 12, 2, 0); // texture coordinates
    layout->setElement(2, 1, 20, 3, 0); // normal
    layout->setElement(3, 2, 32, 4, 1); // packed colour
    layout->finish();
    return layout;
}

struct GrownVertex {
    CVector3 position;
    CVector2 uv;
    CVector3 normal;
    uint32_t colour;
};
// Padding would make the vector side append more bytes than the grower's stride, and the two times
// would no longer compare.
static_assert(sizeof(GrownVertex) == 36);

void BM_GrowVertices(benchmark::State& state)
{
    qel_refptr<CQelVertexDescription> layout = groundLayout();
    PairTimer timer;
    size_t check = 0;
    for (auto _ : state) {
        // The buffer is created and destroyed inside the timed call, as the two vectors are below,
        // so both sides pay for allocation, growth and release.
        timer.ours += PairTimer::time([&] {
            scenemanager::VertexGrowBuffer grow(layout, CVertexGrow::kInitialIndices);
            for (int i = 0; i < kVertices; ++i) {
                const float f = float(i);
                *grow.position() = CVector3(f, 1, -f);
                *grow.texCoord() = CVector2(f, 0.5f);
                *grow.normal() = CVector3(0, 1, 0);
                *grow.colour() = 0xffffffffu;
                // Steps on only after all four elements of the current vertex have been written.
                grow.nextVertex();
            }
            // The last quad starts at 999996, since 999996 + 3 is still below 1000000.
            for (uint32_t i = 0; i + 3 < uint32_t(kVertices); i += 4)
                grow.addQuad(i, i + 1, i + 2, i + 3);
            benchmark::DoNotOptimize(grow.getVertexData());
            check += size_t(grow.getIndexCount());
        });
        timer.ref += PairTimer::time([&] {
            std::vector<GrownVertex> vertices;
            std::vector<uint32_t> indices;
            for (int i = 0; i < kVertices; ++i) {
                const float f = float(i);
                vertices.push_back(GrownVertex{CVector3(f, 1, -f), CVector2(f, 0.5f), CVector3(0, 1, 0), 0xffffffffu});
            }
            for (uint32_t i = 0; i + 3 < uint32_t(kVertices); i += 4)
                for (uint32_t k : {i, i + 1, i + 2, i + 2, i + 3, i})
                    indices.push_back(k);
            benchmark::DoNotOptimize(vertices.data());
            // Takes off what the grower added, so equal counts bring check back to 0 in every
            // iteration. A shortfall wraps around as unsigned and still shows as non-zero.
            check -= indices.size();
        });
    }
    if (check != 0)
        state.SkipWithError("the grower and the vectors hold different index counts");
    timer.report(state, double(kVertices) + double(kIndices));
}
BENCHMARK(BM_GrowVertices)->Unit(benchmark::kMillisecond);

} // namespace
