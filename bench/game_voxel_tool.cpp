// Building tool benchmarks over the recording net system (voxels in memory,
// stone below y 4), each against a reference in the same run:
//   preview block   one think of a held block tool (4 x 4 x 4 brush) whose
//                   ray hits the stone's top, against the bare ray query
//                   through the same net system; the engine calls of one
//                   frame are counted at the net system and reported per
//                   frame (rays, locks, reads, physics, calls); the frame
//                   must show the brush's marker
//   preview object  the same for a tool that places an object of four
//                   orientations turned by the ray (a 2 x 1 x 1 box)
//   dig             one use of a digging tool on a full 4 x 4 x 4 brush
//                   (every voxel dug) over the recording net system's flat
//                   cells (not the game's voxel storage: no passes, no
//                   re-mesh), against reading the same 6^3 cells, copying
//                   the brush and writing it back
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cmath>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/VoxelToolRig.h"
#include "voxeltool/PaintBox.h"
#include "voxeltool/VoxelMeshModul.h"
#include "voxeltool/VoxelModul.h"

namespace {

using namespace QelGame;

constexpr uint32_t kStone = 2;

struct ToolWorld : gametest::GameFixture, gametest::VoxelToolRig {
    ToolWorld()
    {
        net->voxelWorld = new Array3DYContainer<TOstrelData>();
        net->voxelWorld->m_array.setSize(32, 32, 32);
        fillStone(CIntBox(0, 0, 0, 32, 4, 32));
        setUpTool(*this, player.get());
        blockClass(kStone);
        // Every ray hits the top of the stone at (9, 3, 9).
        net->hitRay = [](const CVector3&, const CVector3&, float, NetRayResult& result) {
            result.distance = 2.0f;
            result.position = CVector3(2.3f, 1.0f, 2.3f);
            result.normal = CVector3(0, 1, 0);
            result.voxelOrientation = 0;
            result.voxelPosition = CIVector3(9, 3, 9);
        };
    }
    void fillStone(const CIntBox& box)
    {
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y)
                    net->voxelWorld->getData(CIVector3(x, y, z)).setType(kStone);
    }
    void clearCounts()
    {
        net->rays.clear();
        net->lockTests.clear();
        net->voxelReads.clear();
        net->boxTests.clear();
        net->voxelWrites.clear();
    }
    struct Counts {
        double rays = 0, locks = 0, reads = 0, physics = 0;
    };
    void count(Counts& c) const
    {
        c.rays += double(net->rays.size());
        c.locks += double(net->lockTests.size());
        c.reads += double(net->voxelReads.size());
        c.physics += double(net->boxTests.size());
    }
    void bareRay()
    {
        NetRayResult result;
        NetRayControl control;
        control.voxelMode = true;
        net->throwRay(nullptr, CVector3(0, 0, 0), CVector3(0, 0, 1), 4.0f, control, result);
    }

    QuietLog quiet;
    qel_refptr<entitytest::RecordingNetPlayer> player{new entitytest::RecordingNetPlayer()};
};

void previewPair(benchmark::State& state, ToolWorld& world, EntityInstance* t, const CBox& expected)
{
    PairTimer timer;
    ToolWorld::Counts ours;
    bool shown = true;
    for (auto _ : state) {
        world.clearCounts();
        timer.ours += PairTimer::time([&] { world.tool->think(t, 0.02); });
        world.count(ours);
        auto* main = static_cast<entitytest::RecordingNetGraphicObject*>(world.tool->getPaintBox(t)->getMainMarker());
        shown = shown && main && main->visible && std::abs(main->box.m_min.x - expected.m_min.x) < 1e-4f &&
                std::abs(main->box.m_max.y - expected.m_max.y) < 1e-4f &&
                std::abs(main->box.m_max.z - expected.m_max.z) < 1e-4f;
        world.clearCounts();
        timer.ref += PairTimer::time([&] { world.bareRay(); });
    }
    timer.report(state, 1);
    const double n = static_cast<double>(state.iterations());
    state.counters["rays"] = ours.rays / n;
    state.counters["locks"] = ours.locks / n;
    state.counters["reads"] = ours.reads / n;
    state.counters["physics"] = ours.physics / n;
    state.counters["calls"] = (ours.rays + ours.locks + ours.reads + ours.physics) / n;
    if (!shown)
        state.SkipWithError("the preview did not show the expected box");
}

void BM_PreviewBlock_vs_BareRay(benchmark::State& state)
{
    ToolWorld world;
    world.pen.value = 2;
    EntityInstance* t = world.heldTool();
    // The brush (8, 0, 8)-(12, 4, 12), 0.01 around.
    previewPair(state, world, t, CBox(1.99f, -0.01f, 1.99f, 3.01f, 1.01f, 3.01f));
}
BENCHMARK(BM_PreviewBlock_vs_BareRay)->Unit(benchmark::kMicrosecond);

void BM_PreviewObject_vs_BareRay(benchmark::State& state)
{
    ToolWorld world;
    GameEntity* cls = world.makeGameClass(u"Chest");
    auto* mesh = new VoxelMeshModul(cls);
    cls->setVoxelMeshModul(mesh);
    for (int i = 0; i < 4; ++i) {
        auto* o = new VoxelMeshBoxOrientation();
        o->addBox(new VoxelMeshBox(i % 2 == 0 ? CIntBox(0, 0, 0, 2, 1, 1) : CIntBox(0, 0, 0, 1, 1, 2)));
        o->updateBoundingBox();
        mesh->addOrientation(o);
    }
    mesh->setOrientationType(1);
    cls->compile();
    world.tool->setPlaceObject(mesh);
    world.placeMode.value = true;
    EntityInstance* t = world.heldTool();
    // The ray along +z: orientation 1, the box (9, 4, 9)-(10, 5, 11).
    previewPair(state, world, t, CBox(2.24f, 0.99f, 2.24f, 2.51f, 1.26f, 2.76f));
}
BENCHMARK(BM_PreviewObject_vs_BareRay)->Unit(benchmark::kMicrosecond);

void BM_DigFullBrushFlatCells_vs_CopyCells(benchmark::State& state)
{
    ToolWorld world;
    world.pen.value = 2;
    EntityInstance* t = world.heldTool();
    EntityClass* stone = world.itemClassOf(kStone);
    const CIntBox brush(8, 0, 8, 12, 4, 12), grown(7, -1, 7, 13, 5, 13);
    VoxelModul::Hit hit = gametest::VoxelToolRig::hitOn(CIVector3(9, 3, 9), CVector3(0, 1, 0));
    PairTimer timer;
    bool dug = true;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { world.tool->useTool(t, hit); });
        dug = dug && world.net->voxelWorld->getData(CIVector3(11, 0, 11)).getType() == 0 && world.countOf(stone) == 64;
        state.PauseTiming();
        world.bag->deleteItems(world.holder(), stone, 64);
        world.fillStone(brush);
        state.ResumeTiming();
        timer.ref += PairTimer::time([&] {
            qel_refptr<Array3DYContainer<TOstrelData>> o(new Array3DYContainer<TOstrelData>());
            o->m_origin = grown.m_min;
            o->m_array.setSize(grown.size());
            world.net->getVoxelArray(grown, CIVector3(), *o);
            qel_refptr<Array3DYContainer<TOstrelData>> n(new Array3DYContainer<TOstrelData>());
            n->m_origin = brush.m_min;
            n->m_array.setSize(brush.size());
            n->copyFrom(*o);
            world.net->setVoxelArray(brush.m_min, CIVector3(), *n, 5);
        });
    }
    timer.report(state, 64);
    if (!dug)
        state.SkipWithError("the brush was not dug");
}
BENCHMARK(BM_DigFullBrushFlatCells_vs_CopyCells)->Unit(benchmark::kMicrosecond);

} // namespace
