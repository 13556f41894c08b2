// Placement benchmarks, against a reference in the same run:
//   findPlace  a ground object (two boxes) pointed at the top of a stone
//              floor, found at its second candidate depth through
//              CPlaceGroundCeil::findPlace, against the same search that
//              reads the voxels anew for every candidate and for the
//              surface test (the free-place test without the shared
//              array). The engine queries of one call are counted at the
//              net system: physics (isFreeBox), lock and voxel reads, and
//              reported per call for both (ours_physics, ours_locks,
//              ours_reads, ref_...), with query_ratio = ref / ours.
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "voxeltool/PlaceSystem.h"
#include "voxeltool/VoxelMeshModul.h"

namespace {

using namespace QelGame;

struct PlaceWorld : gametest::GameFixture {
    PlaceWorld()
    {
        net->voxelWorld = new Array3DYContainer<TOstrelData>();
        net->voxelWorld->m_array.setSize(32, 32, 32);
        for (int z = 0; z < 32; ++z)
            for (int x = 0; x < 32; ++x)
                for (int y = 0; y < 4; ++y)
                    net->voxelWorld->getData(CIVector3(x, y, z)).setType(2);
        GameEntity* cls = makeGameClass(u"Bench");
        mesh = new VoxelMeshModul(cls);
        cls->setVoxelMeshModul(mesh);
        auto* o = new VoxelMeshBoxOrientation();
        o->addBox(new VoxelMeshBox(CIntBox(0, 0, 0, 2, 1, 1)));
        o->addBox(new VoxelMeshBox(CIntBox(0, 1, 0, 1, 2, 1)));
        mesh->addOrientation(o);
        cls->compile();
        user = makeEntity(makeGameClass(u"Builder"));
        request.user = user;
        request.hitVoxel = CIVector3(10, 3, 10);
        request.hitNormal = CVector3(0, 1, 0);
        request.rayDirection = CVector3(0, -1, 0);
        request.meshModul = mesh;
    }
    void clearCounts()
    {
        net->boxTests.clear();
        net->lockTests.clear();
        net->voxelReads.clear();
    }
    double queries() const
    {
        return static_cast<double>(net->boxTests.size() + net->lockTests.size() + net->voxelReads.size());
    }

    // The reference: the object box on the floor's top layer, tried at four
    // depths upwards with a read of the world per candidate, and the layer
    // below read again for the surface test.
    bool naiveFindPlace(CIntBox& found)
    {
        CIntBox box(10, 3, 10, 12, 5, 11);
        for (int k = 0; k < 4; ++k, box.move(0, 1, 0)) {
            if (net->isLocked(box))
                return false;
            if (!mesh->isPlaceFree(user, box.m_min, 0, nullptr))
                continue;
            const CIntBox support(box.m_min.x, box.m_min.y - 1, box.m_min.z, box.m_max.x, box.m_min.y, box.m_max.z);
            if (!mesh->hasFlatGround(user, box.m_min, 0, nullptr))
                return false;
            found = support;
            return true;
        }
        return false;
    }

    QuietLog quiet;
    VoxelMeshModul* mesh;
    entitytest::TestEntity* user;
    SPlaceRequest request;
    CPlaceGroundCeil system;
};

void BM_FindPlace_vs_ReadPerCandidate(benchmark::State& state)
{
    PlaceWorld world;
    PairTimer timer;
    double oursPhysics = 0, oursLocks = 0, oursReads = 0, refPhysics = 0, refLocks = 0, refReads = 0;
    double oursQueries = 0, refQueries = 0;
    bool placed = true;
    for (auto _ : state) {
        world.clearCounts();
        SPlaceResult result;
        timer.ours += PairTimer::time([&] { world.system.findPlace(world.request, result); });
        placed = placed && result.success && result.objectBox.m_min.y == 4;
        oursPhysics += double(world.net->boxTests.size());
        oursLocks += double(world.net->lockTests.size());
        oursReads += double(world.net->voxelReads.size());
        oursQueries += world.queries();

        world.clearCounts();
        CIntBox support;
        bool found = false;
        timer.ref += PairTimer::time([&] { found = world.naiveFindPlace(support); });
        placed = placed && found && support.m_max.y == 4;
        refPhysics += double(world.net->boxTests.size());
        refLocks += double(world.net->lockTests.size());
        refReads += double(world.net->voxelReads.size());
        refQueries += world.queries();
    }
    timer.report(state, 1);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_physics"] = oursPhysics / n;
    state.counters["ours_locks"] = oursLocks / n;
    state.counters["ours_reads"] = oursReads / n;
    state.counters["ref_physics"] = refPhysics / n;
    state.counters["ref_locks"] = refLocks / n;
    state.counters["ref_reads"] = refReads / n;
    state.counters["query_ratio"] = oursQueries > 0 ? refQueries / oursQueries : 0;
    if (!placed)
        state.SkipWithError("the object was not placed on the floor");
}
BENCHMARK(BM_FindPlace_vs_ReadPerCandidate)->Unit(benchmark::kMicrosecond);

} // namespace
