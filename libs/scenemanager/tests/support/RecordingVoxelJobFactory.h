// A voxel-job factory for tests: every pass it is asked for is a
// RecordedJob that only notes its finish ("recalc", "fast", "reduce",
// "mark", "erase", "other") in the factory's journal. Its meshers are
// TestMeshers: they paint the polygons and cubes of the factory's script
// through the painters of each mesh run instead of meshing voxels. The
// meshers must be released (COzeCreateVoxelArray::releaseShared) before the
// factory goes.
//
//   RecordingFactory factory;
//   COzeRootNode::setJobFactory(&factory);
//   factory.script.cubes.push_back({CIVector3(1, 2, 3), 1});
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "voxel/OctreeTraverse.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelJobs.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldSeams.h"

namespace scenetest {

// A pass of the voxel jobs, as the job factory would make it.
class RecordedJob : public COzeOctreeTraverse {
public:
    RecordedJob(const SVoxelJobRequest& request, std::vector<std::string>* journal)
        : m_request(request), m_journal(journal)
    {
        m_modifies = false;
    }
    CIntBox getBox() override { return m_request.box; }
    CIntBox getTargetBox() override { return m_request.box; }
    void finish() override
    {
        m_journal->push_back(name(m_request.kind));
        COzeOctreeTraverse::finish();
    }
    static std::string name(EVoxelJob kind)
    {
        switch (kind) {
        case EVoxelJob::Recalc: return "recalc";
        case EVoxelJob::FastRecalc: return "fast";
        case EVoxelJob::Reduce: return "reduce";
        case EVoxelJob::MarkForDeletion: return "mark";
        case EVoxelJob::EraseUpdate: return "erase";
        default: return "other";
        }
    }
    SVoxelJobRequest m_request;
    std::vector<std::string>* m_journal;
};

// The six faces of the cube of `edge` cells from the cell on as quads in
// block-local 1/1024 voxel, each wound so that its face normal points into
// the cube.
inline std::vector<COstrelPaintPolygon> cubePolygons(const CIVector3& cell, int32_t material, int32_t edge = 1)
{
    std::vector<COstrelPaintPolygon> out;
    const int32_t lo[3] = {cell.x * 1024, cell.y * 1024, cell.z * 1024};
    const int32_t side = edge * 1024;
    for (int axis = 0; axis < 3; ++axis)
        for (int upper = 0; upper < 2; ++upper) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            const int32_t square[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            COstrelPaintPolygon p;
            p.count = 4;
            p.material = material;
            for (int i = 0; i < 4; ++i) {
                int32_t c[3];
                c[axis] = lo[axis] + upper * side;
                c[u] = lo[u] + square[i][0] * side;
                c[v] = lo[v] + square[i][1] * side;
                p.vertex[i].x = c[0];
                p.vertex[i].y = c[1];
                p.vertex[i].z = c[2];
                p.vertex[i].u = float(square[i][0]);
                p.vertex[i].v = float(square[i][1]);
            }
            // The face normal of (u, v) order points along +axis: inwards
            // for the lower face; the upper face is reversed.
            if (upper == 1)
                std::swap(p.vertex[1], p.vertex[3]);
            p.calcPolygonNormal();
            out.push_back(p);
        }
    return out;
}

// The six faces of the box from cell lo to cell hi (its far corner), wound
// as cubePolygons winds a cube's.
inline std::vector<COstrelPaintPolygon> boxPolygons(const CIVector3& lo, const CIVector3& hi, int32_t material)
{
    std::vector<COstrelPaintPolygon> out = cubePolygons(CIVector3(0, 0, 0), material);
    for (COstrelPaintPolygon& p : out)
        for (int i = 0; i < p.count; ++i) {
            p.vertex[i].x = (p.vertex[i].x ? hi.x : lo.x) * 1024;
            p.vertex[i].y = (p.vertex[i].y ? hi.y : lo.y) * 1024;
            p.vertex[i].z = (p.vertex[i].z ? hi.z : lo.z) * 1024;
        }
    return out;
}

// What the test meshers paint, and what they note of each run.
struct TestMesherScript {
    struct Run {
        CIntBox box;
        std::vector<int32_t> levels; // of the entries that had a painter
        bool waterOnly = false;
        bool hadWaterPainter = false;
        bool useFlags = false;
    };
    std::vector<COstrelPaintPolygon> solid;
    std::vector<std::pair<CIVector3, int32_t>> cubes;
    std::vector<COstrelPaintPolygon> water;
    std::vector<Run> runs;
    // The one-mesh ranges painted into each painter by the run before; the
    // painters are held, so that no later painter takes an address listed
    // here.
    std::map<COstrelPainter*, std::pair<qel_refptr<COstrelPainter>, qel_refptr<COneMeshData>>> ranges;
};

// The mesher of a run: at the end of its last pass it paints the script's
// `solid` and every cube of `cubes` into each painter of the run's bindings,
// and `water` into the water binding's painter (only `water` on a
// water-only run). Like the real mesher it first deletes what it painted into that
// painter in the run before (the painter's one-mesh ranges).
class TestMesher : public COzeCreateVoxelArray {
public:
    explicit TestMesher(TestMesherScript* script) : m_script(script) {}

    void setFinished(CTraverseOctree* walker, bool finished) override
    {
        const bool running = isRunning();
        COzeCreateVoxelArray::setFinished(walker, finished);
        if (running && m_finished)
            paint();
    }

private:
    void paint()
    {
        TestMesherScript::Run run;
        run.box = m_box;
        run.useFlags = m_useFlags;
        run.waterOnly = m_waterOnly;
        const float size = m_controller ? 1.0f / float(m_controller->getMeter()) : 0.25f;
        std::vector<COstrelPaintPolygon> polygons = m_script->solid;
        for (const auto& [cell, material] : m_script->cubes)
            for (const COstrelPaintPolygon& p : cubePolygons(cell, material))
                polygons.push_back(p);
        if (!run.waterOnly)
            for (const SOzeCreateInfo& b : m_runBindings)
                if (b.painter) {
                    run.levels.push_back(b.level);
                    paintInto(b.painter, polygons, size);
                }
        if (!m_waterBindings.empty() && m_waterBindings[0].painter) {
            run.hadWaterPainter = true;
            paintInto(m_waterBindings[0].painter, m_script->water, size);
        }
        m_script->runs.push_back(run);
    }
    void paintInto(COstrelPainter* painter, const std::vector<COstrelPaintPolygon>& polygons, float size)
    {
        auto& [keep, ranges] = m_script->ranges[painter];
        keep = painter;
        if (!ranges)
            ranges = new COneMeshData();
        painter->setOneMeshData(ranges.get());
        painter->setBlock(m_box.m_min, size);
        for (const COstrelPaintPolygon& p : polygons)
            painter->paintPolygon(p);
        painter->setOneMeshData(nullptr);
    }

    TestMesherScript* m_script;
};

class RecordingFactory : public COzeVoxelJobFactory {
public:
    qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) override
    {
        requests.push_back(request);
        return qel_refptr<COzeOctreeTraverse>(new RecordedJob(request, &journal));
    }
    // Test meshers of the factory's script (the storage holds them).
    qel_refptr<COzeCreateVoxelArray> createMesher(bool) override
    {
        return qel_refptr<COzeCreateVoxelArray>(new TestMesher(&script));
    }

    std::vector<SVoxelJobRequest> requests;
    std::vector<std::string> journal;
    TestMesherScript script;
};

} // namespace scenetest
