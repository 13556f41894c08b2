// Plant generation benchmarks:
//   pieces      a three-level model (a trunk of 10 segments, a branch of 8
//               segments on each, a ring of 6 leaves on each branch segment:
//               570 pieces) walked into a counting target, against the same
//               frames pushed, turned and inverted on a matrix stack by a
//               plain loop (what a piece costs at the least); pieces_per_s
//               counts ours
//   tube        paintTube of a 1.5 m thick, 24 m long tube into a block
//               buffer, against fillVoxelBox writing the same number of
//               voxels; voxels_per_s counts the tube's
//   fern        the placement candidates of the world population's fern
//               group (the distribution Server::populateWorld hands the mods
//               as m_fern) over 128 x 128 cells of a level, against the two
//               raw noise evaluations each candidate is drawn from;
//               candidates_per_s counts ours
// All check their work (piece counts, written voxels, candidates inside
// their cells) every pass. Timings report ours_ns, ref_ns and ratio = ref /
// ours.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <cstdint>

#include "containers/Array3DYContainer.h"
#include "core/Report.h"
#include "math/Noise.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "voxel/generate/population/Distribution.h"
#include "math/MatrixStack.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/plants/PlantGeometry.h"
#include "voxel/generate/plants/PlantModel.h"

namespace {

class PieceCounter : public CGenerateTarget {
public:
    void emit(const CReferenceList<CALElementInfo>& pieces, const CVector3&, const CVector3&, const CVector3&,
              CBrushInfo*, const CQelString&) override
    {
        count += pieces.getCount();
        if (pieces.getCount() > 0)
            last = pieces.get(pieces.getCount() - 1)->matrix.m[3];
    }
    int64_t count = 0;
    float last = 0;
};

// Start = Ende = v with both factors 1.
CValueDefinition* fixed(float v)
{
    auto* d = new CValueDefinition(v);
    d->setStartScal(1);
    d->setEndeScal(1);
    return d;
}

CVectorDefinition* fixed(float x, float y, float z)
{
    auto* d = new CVectorDefinition();
    d->setX(fixed(x));
    d->setY(fixed(y));
    d->setZ(fixed(z));
    return d;
}

void giveChildrenEverything(CALElement* e)
{
    e->setElementCount(fixed(1));
    e->setElementBranches(fixed(1));
    e->setElementSize(fixed(1, 1, 1));
    e->setElementTranslation(fixed(1, 1, 1));
    e->setElementRotation(fixed(1, 1, 1));
    e->setElementSubRotation(fixed(1, 1, 1));
    e->setElementCSubRotation(fixed(1, 1, 1));
}

CALExtrusion* limb(int segments, float bend)
{
    auto* e = new CALExtrusion();
    e->setItemsCount(segments);
    e->setShapeName(CQelString(u"LSystem: Linked Circle"));
    e->setTranslation(fixed(0, 0.5f, 0));
    e->setRotation(fixed(0, 0, bend));
    e->setSubRotation(fixed(0, 5, 0));
    e->setSize(fixed(1, 1, 1));
    e->setScale(fixed(0.8f, 0.8f, 0.8f));
    e->setBranches(fixed(1));
    giveChildrenEverything(e);
    return e;
}

qel_refptr<CALPlant> threeLevelPlant()
{
    CALExtrusion* trunk = limb(10, 2);
    CALExtrusion* branch = limb(8, 6);
    auto* leaves = new CALRingElement();
    leaves->setItemsCount(6);
    leaves->setStopAngle(CVector3(0, 360, 0));
    leaves->setShapeName(CQelString(u"Base: Leafs"));
    leaves->setRadius(fixed(0, 0, 0.3f));
    branch->addItems(leaves);
    trunk->addItems(branch);
    qel_refptr<CALPlant> plant(new CALPlant());
    plant->setElement(trunk);
    return plant;
}

constexpr int64_t kPieces = 10 + 10 * 8 + 10 * 8 * 6;

// The frames of the same pieces without definitions, lists or a target.
int64_t plainFrames(MatrixStack& stack, float& sink)
{
    int64_t pieces = 0;
    auto record = [&] {
        sink += stack.getInverse().m[3];
        ++pieces;
    };
    stack.push();
    for (int i = 0; i < 10; ++i) {
        stack.push();
        stack.rotate(0, 5.0f * float(i + 1), 0);
        record();
        stack.push();
        for (int j = 0; j < 8; ++j) {
            stack.push();
            stack.rotate(0, 5.0f * float(j + 1), 0);
            record();
            stack.push();
            for (int k = 0; k < 6; ++k) {
                stack.push();
                stack.translate(0, 0, 0.3f);
                stack.rotate(0, 90, 0);
                record();
                stack.pop();
                stack.rotate(0, 60, 0);
            }
            stack.pop();
            stack.pop();
            stack.rotate(0, 0, 6);
            stack.translate(0, 0.5f, 0);
        }
        stack.pop();
        stack.pop();
        stack.rotate(0, 0, 2);
        stack.translate(0, 0.5f, 0);
    }
    stack.pop();
    return pieces;
}

void BM_PlantPieces(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<CALPlant> plant = threeLevelPlant();
    qel_refptr<PieceCounter> counter(new PieceCounter());
    PairTimer timer;
    float sink = 0;
    for (auto _ : state) {
        counter->count = 0;
        TPlantRandom random;
        timer.ours += PairTimer::time([&] { plant->generate(random, CVector3(1, 2, 3), CVector3(0, 0, 0), counter.get()); });
        MatrixStack stack;
        int64_t reference = 0;
        timer.ref += PairTimer::time([&] { reference = plainFrames(stack, sink); });
        if (counter->count != kPieces || reference != kPieces) {
            state.SkipWithError("the walk made another number of pieces");
            return;
        }
    }
    benchmark::DoNotOptimize(sink);
    benchmark::DoNotOptimize(counter->last);
    timer.report(state, double(kPieces));
    state.counters["pieces_per_s"] = benchmark::Counter(double(kPieces) * double(state.iterations()) * 1e9 / timer.ours);
}
BENCHMARK(BM_PlantPieces)->Unit(benchmark::kMicrosecond);

int64_t writtenCells(const Array3DYContainer<TOstrelData>& box)
{
    int64_t n = 0;
    const TOstrelData* cells = box.m_array.getData();
    for (size_t i = 0; i < box.m_array.getCellCount(); ++i)
        n += cells[i].getType() != 0;
    return n;
}

void BM_PlantTubeAgainstBoxFill(benchmark::State& state)
{
    const SGeneratorWorld world; // 4 voxels per metre
    qel_refptr<Array3DYContainer<TOstrelData>> box(new Array3DYContainer<TOstrelData>());
    box->m_array.setSize(128, 64, 128);
    const TOstrelData wood(6, 0, 0);
    const CVector3 a(4, 8, 16), b(28, 8.5f, 16.5f);
    paintTube(world, box.get(), a, b, 1.5f, 1.5f, wood);
    const int64_t tubeCells = writtenCells(*box);
    // A box of whole 64-voxel columns with about as many voxels.
    const int columns = int(tubeCells / 64);
    const int64_t boxCells = int64_t(columns) * 64;
    PairTimer timer;
    for (auto _ : state) {
        box->m_array.clear();
        timer.ours += PairTimer::time([&] { paintTube(world, box.get(), a, b, 1.5f, 1.5f, wood); });
        if (writtenCells(*box) != tubeCells) {
            state.SkipWithError("the tube wrote other voxels");
            return;
        }
        box->m_array.clear();
        const double t = PairTimer::time([&] {
            fillVoxelBox(box.get(), CIVector3(0, 0, 0), CIVector3(128, 64, columns / 128), wood);
            fillVoxelBox(box.get(), CIVector3(0, 0, columns / 128), CIVector3(columns % 128, 64, columns / 128 + 1), wood);
        });
        timer.ref += t * double(tubeCells) / double(boxCells); // per voxel of the tube
        if (writtenCells(*box) != boxCells) {
            state.SkipWithError("the box fill wrote other voxels");
            return;
        }
    }
    timer.report(state, double(tubeCells));
    state.counters["voxels"] = double(tubeCells);
    state.counters["voxels_per_s"] = benchmark::Counter(double(tubeCells) * double(state.iterations()) * 1e9 / timer.ours);
}
BENCHMARK(BM_PlantTubeAgainstBoxFill)->Unit(benchmark::kMicrosecond);

// ---- the fern group's placement candidates

constexpr int kFernCells = 128;

void BM_FernGroupCandidates_vs_RawNoise(benchmark::State& state)
{
    QuietLog quiet; // the population logs that this server has no voxel world
    QelMessageBoxHandler previousBox = qelSetMessageBoxHandler([](const CQelString&, const CQelString&) {});
    gametest::GameFixture game;
    game.gameServer()->populateWorld();
    const CPoisonDiskDistribution* fern = game.gameServer()->getDistributionInfo().m_fern;
    qelSetMessageBoxHandler(previousBox);
    if (!fern) {
        state.SkipWithError("the population hands over no fern distribution");
        return;
    }
    const CVector2 grid = fern->getGridSize();
    const CVector2 spread = fern->getRandomness();
    PairTimer timer;
    double sink = 0;
    for (auto _ : state) {
        int outside = 0;
        timer.ours += PairTimer::time([&] {
            for (int k = 0; k < kFernCells; ++k)
                for (int l = 0; l < kFernCells; ++l) {
                    int first = 0;
                    const CVector2 c = fern->candidate(l, k, 1, 0, &first, 4);
                    // Within half the spread of the cell's middle.
                    outside += std::abs(c.x - (float(l) + 0.5f) * grid.x) > spread.x * 0.5f + 1e-3f;
                    sink += c.x + c.y + first;
                }
        });
        timer.ref += PairTimer::time([&] {
            for (int k = 0; k < kFernCells; ++k)
                for (int l = 0; l < kFernCells; ++l)
                    sink += noise3D(CIVector3(l + 1, 0, k)) + noise3D(CIVector3(l + 1, 1, k));
        });
        if (outside) {
            state.SkipWithError("a fern candidate left its cell");
            return;
        }
    }
    benchmark::DoNotOptimize(sink);
    timer.report(state, double(kFernCells) * kFernCells);
    state.counters["candidates_per_s"] =
        benchmark::Counter(double(kFernCells) * kFernCells * double(state.iterations()) * 1e9 / timer.ours);
}
BENCHMARK(BM_FernGroupCandidates_vs_RawNoise)->Unit(benchmark::kMicrosecond);

} // namespace
