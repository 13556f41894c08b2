// Foliage painting benchmarks:
//   field   a field of 16 x 16 cells (three of four cells grass tufts: a
//           rotation of five bent stems, each with a leaf cloud of three
//           cards, and a fern; every fourth cell a leaf sheet of 64 quads)
//           painted at the finest level of detail into a painter that only
//           keeps a checksum, against a plain reference that hands the
//           painter the same number of polygons: four fixed corners moved by
//           one matrix, rounded, with their face normal, i.e. the least work
//           any producer of these polygons does. The ratio tells what the
//           item tree, the lattice-noise draws, the bends and the shading
//           cost on top; frame_share is the time of one field as a share of
//           a 16.7 ms frame, polygons_per_s the rate of ours. Both sides
//           must hand over the same number of polygons with no coordinate
//           the painter cannot place.
// Timings report ours_ns, ref_ns and ratio = ref / ours (above 1: ours is
// faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Matrix.h"
#include "voxel/mesh/Painter.h"
#include "voxel/types/LeafNodeInfo.h"
#include "voxel/types/FoliagePaint.h"
#include "voxel/types/SmallPlant.h"

namespace {

// Keeps a checksum of what it receives, so no polygon is optimised away.
class ChecksumPainter : public COstrelPainter {
public:
    ChecksumPainter() : COstrelPainter(nullptr) {}
    void paintPolygon(const COstrelPaintPolygon& p) override
    {
        ++polygons;
        for (int i = 0; i < p.count; ++i) {
            sum += uint32_t(p.vertex[i].x) * 3u + uint32_t(p.vertex[i].y) * 5u + uint32_t(p.vertex[i].z) * 7u +
                   p.vertex[i].colour;
            if (p.vertex[i].x == kBadCoordinate)
                ++bad;
        }
    }
    void correctNormal(const COstrelPaintVertex&) override {}
    int64_t polygons = 0;
    int64_t bad = 0;
    uint32_t sum = 0;
};

struct Field {
    static constexpr int kEdge = 16;
    qel_refptr<CSmallPlantInfo> plant{new CSmallPlantInfo(nullptr)};
    qel_refptr<COstrelNodeInfo> wood{new COstrelNodeInfo(nullptr)};
    qel_refptr<CLeafNodeInfo> leaf{new CLeafNodeInfo(nullptr, wood.get(), 86)};
    std::vector<TOstrelData> cells;
    std::vector<CIVector3> positions;

    Field()
    {
        qel_refptr<CSmallPlantRotation> rotation(new CSmallPlantRotation());
        rotation->setAmount(5);
        rotation->setVariance(40);
        rotation->setRandomScal(CVector3(0.3f, 0.3f, 0.3f));
        qel_refptr<CSmallPlantStem> stem(new CSmallPlantStem());
        stem->setRotationPerMeter(CVector3(30, 0, 0));
        stem->setRotationPerMeterVariance(CVector3(20, 10, 20));
        stem->setRandomSizeVariance(0.5f);
        stem->setRandomPosition(CVector3(0.1f, 0, 0.1f));
        qel_refptr<CSmallPlantLeafCloud> cloud(new CSmallPlantLeafCloud());
        cloud->setAmount(3);
        cloud->setRadius(0.1f);
        cloud->setXMin(-0.1f);
        cloud->setXSize(0.2f);
        cloud->setRandomBaseColor(CVector4(0.2f, 0.2f, 0, 0));
        cloud->setPosition(CVector3(0, 0.4f, 0));
        stem->addChildren(cloud.get());
        rotation->addChildren(stem.get());
        qel_refptr<CSmallPlantFern> fern(new CSmallPlantFern());
        fern->setHeight(0.1f);
        fern->setHeightVariance(0.05f);
        plant->addChildren(rotation.get());
        plant->addChildren(fern.get());

        const uint32_t sheet = 16u | 17u << 5 | 18u << 10 | 4u << 15 | 2u << 20 | 17u << 25;
        for (int z = 0; z < kEdge; ++z)
            for (int x = 0; x < kEdge; ++x) {
                TOstrelData c;
                const bool isLeaf = (x + z * 3) % 4 == 0;
                c.setType(isLeaf ? 41 : 90);
                c.setData2(isLeaf ? sheet : 0);
                c.setGrowLevel(uint32_t(x));
                cells.push_back(c);
                positions.push_back(CIVector3(x, 20, z));
            }
    }

    void paint(COstrelPainter& painter)
    {
        for (size_t i = 0; i < cells.size(); ++i) {
            TOstrelPaintContext context;
            context.position = &positions[i];
            context.cell = &cells[i];
            context.painter = &painter;
            if (cells[i].getType() == 90)
                plant->paint(context);
            else
                leaf->paint(context);
        }
    }
};

// The reference: `count` quads of four fixed corners under one matrix.
void plainQuads(COstrelPainter& painter, int64_t count)
{
    CMatrix M;
    M.Translation(0.5f, 0.0f, 0.5f);
    M.EulerRotation(0.0f, 37.0f, 0.0f);
    const CVector3 corners[4] = {{-0.5f, 0, 0}, {-0.5f, 1, 0}, {0.5f, 1, 0}, {0.5f, 0, 0}};
    COstrelPaintPolygon p;
    p.count = 4;
    for (int64_t q = 0; q < count; ++q) {
        M.m[7] = float(q & 15) * 0.25f;
        for (int i = 0; i < 4; ++i)
            setPaintPosition(p, i, M.transformPoint(corners[i]));
        p.calcPolygonNormal();
        painter.paintPolygon(p);
    }
}

void BM_PlantField(benchmark::State& state)
{
    Field field;
    PairTimer timer;
    int64_t polygons = 0;
    for (auto _ : state) {
        ChecksumPainter ours, ref;
        timer.ours += PairTimer::time([&] { field.paint(ours); });
        polygons = ours.polygons;
        timer.ref += PairTimer::time([&] { plainQuads(ref, ours.polygons); });
        benchmark::DoNotOptimize(ours.sum + ref.sum);
        if (ours.polygons == 0 || ours.bad != 0 || ref.polygons != ours.polygons) {
            state.SkipWithError("the field painted no polygons, or some it could not place");
            return;
        }
    }
    timer.report(state, double(polygons));
    const double seconds = timer.ours / 1e9 / double(state.iterations());
    state.counters["polygons"] = double(polygons);
    state.counters["polygons_per_s"] = seconds > 0 ? double(polygons) / seconds : 0;
    state.counters["frame_share"] = seconds / 0.0167;
}
BENCHMARK(BM_PlantField)->Unit(benchmark::kMillisecond);

} // namespace
