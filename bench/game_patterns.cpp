// Pattern generator benchmarks, against a plain reference in the same run:
//   hut      the shipped "Pattern_Hut" (a border layout: floor and roof of
//            0.25, four walls 0.25 thick, a door opening) planned once and
//            painted into its block
//            of 16 x 12 x 16 voxels (cleared first, as the run does), against
//            nested loops that fill the same voxel boxes into an Array3DY;
//            both give the same cells (checked).
//   fillBox  one box a hundred times the block's size on every axis through
//            CVoxelCanvas_Ostrel::fillBox, against the loop over the box's
//            intersection with the block.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <algorithm>

#include "containers/Array3DY.h"
#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "pattern/PatternClasses.h"
#include "pattern/PatternLayouts.h"
#include "pattern/PatternPaint.h"
#include "pattern/PatternRoot.h"
#include "pattern/VoxelCanvas.h"
#include "store/Instances.h"

namespace {

using namespace QelGame;
using Voxels = Array3DYContainer<TOstrelData>;

constexpr uint32_t kType = CVoxelCanvas_Ostrel::kUnknownBlockType;

struct Hut {
    // The shipped "Pattern_Hut", built from its stored form into a class of
    // its own; without a controller every block name paints the unknown
    // type, the door's "Air" too.
    Hut() : cls(new GameEntity(nullptr))
    {
        qel_refptr<GameEntityInstance> stored = storedShippedPattern(u"Pattern_Hut");
        buildPatternModuls(cls.get(), stored.get());
        auto* root = dynamic_cast<CPattern_Root_Generator*>(cls->getEntityModulByName(u"Generator"));
        target = root ? root->getTarget() : nullptr;
        block = new Voxels();
        block->m_array.setSize(16, 12, 16);
        canvas = new CVoxelCanvas_Ostrel(nullptr, block.get(), CIVector3(0, 0, 0));
        painter = new CPattern_Painter(canvas.get(), target.get(), nullptr);
        painter->plan();
        reference.setSize(16, 12, 16);
    }
    void paint()
    {
        block->m_array.fill(TOstrelData());
        painter->paint(CBox(0, 0, 0, 4, 3, 4));
    }
    // The hut's voxel boxes filled by hand.
    void fillReference()
    {
        reference.fill(TOstrelData());
        const auto fill = [&](int x0, int y0, int z0, int x1, int y1, int z1) {
            for (int z = z0; z < z1; ++z)
                for (int x = x0; x < x1; ++x)
                    for (int y = y0; y < y1; ++y)
                        reference.set(x, y, z, TOstrelData(kType, 0, 0));
        };
        fill(0, 0, 0, 16, 1, 16);
        fill(0, 11, 0, 16, 12, 16);
        fill(0, 1, 0, 1, 11, 16);
        fill(15, 1, 0, 16, 11, 16);
        fill(1, 1, 0, 15, 11, 1);
        fill(1, 1, 15, 15, 11, 16);
        fill(6, 1, 0, 10, 9, 1);
    }
    bool same() const
    {
        for (int z = 0; z < 16; ++z)
            for (int x = 0; x < 16; ++x)
                for (int y = 0; y < 12; ++y)
                    if (block->m_array.get(x, y, z).getData1() != reference.get(x, y, z).getData1())
                        return false;
        return true;
    }

    qel_refptr<GameEntity> cls;
    qel_refptr<CPattern_Base> target;
    qel_refptr<Voxels> block;
    qel_refptr<CVoxelCanvas_Ostrel> canvas;
    qel_refptr<CPattern_Painter> painter;
    Array3DY<TOstrelData> reference;
};

void BM_HutRun_vs_NestedLoops(benchmark::State& state)
{
    QuietLog quiet;
    Hut hut;
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { hut.paint(); });
        timer.ref += PairTimer::time([&] { hut.fillReference(); });
        benchmark::DoNotOptimize(hut.block->m_array.get(0, 0, 0));
        benchmark::DoNotOptimize(hut.reference.get(0, 0, 0));
    }
    timer.report(state, 16 * 12 * 16);
    if (!hut.same())
        state.SkipWithError("the hut's cells differ from the reference's");
}
BENCHMARK(BM_HutRun_vs_NestedLoops)->Unit(benchmark::kMicrosecond);

void BM_FillHugeBox_vs_IntersectedLoop(benchmark::State& state)
{
    QuietLog quiet;
    qel_refptr<Voxels> block(new Voxels());
    block->m_origin = CIVector3(64, 0, 64);
    block->m_array.setSize(64, 64, 64);
    qel_refptr<CVoxelCanvas_Ostrel> canvas(new CVoxelCanvas_Ostrel(nullptr, block.get(), CIVector3(0, 0, 0)));
    canvas->setMaterial(u"Stone");
    Array3DY<TOstrelData> reference;
    reference.setSize(64, 64, 64);
    // 100 blocks of 16 units on every axis, centred on the block.
    const CBox huge(-784, -800, -784, 816, 800, 816);
    PairTimer timer;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { canvas->fillBox(huge); });
        timer.ref += PairTimer::time([&] {
            const TOstrelData cell(kType, 0, 0);
            for (int z = 0; z < 64; ++z)
                for (int x = 0; x < 64; ++x)
                    for (int y = 0; y < 64; ++y)
                        reference.set(x, y, z, cell);
        });
        benchmark::DoNotOptimize(block->m_array.get(0, 0, 0));
        benchmark::DoNotOptimize(reference.get(0, 0, 0));
    }
    timer.report(state, 64 * 64 * 64);
    if (block->m_array.get(63, 63, 63).getData1() != kType)
        state.SkipWithError("the block was not filled");
}
BENCHMARK(BM_FillHugeBox_vs_IntersectedLoop)->Unit(benchmark::kMicrosecond);

} // namespace
