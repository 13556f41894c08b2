// The painter fixture's world controller over a new world in its temporary
// folder, with the real voxel jobs and mesher and big segment (0, 0)
// created (its cells unknown, type 7, until a test writes them), and the
// block types the mesher suites use: type 2 a stone cube (material
// 2), type 3 a second cube of material 3, type 1 density terrain (material
// 1), all drawn with global material 0.
//
//   class Mesher : public scenetest::VoxelMesherFixture {};
//   TEST_F(Mesher, Faces)
//   {
//       write([](const CIVector3& p) { return p.y < 10 ? stone() : air(); });
//       qel_refptr<RecordingPainter> painter(new RecordingPainter());
//       mesh(CIntBox(8, 8, 8, 40, 40, 40), {{painter.get(), 0}});
//   }
#pragma once

#include <array>
#include <cmath>
#include <map>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "support/VoxelCells.h"
#include "support/VoxelPainterFixture.h"
#include "voxel/mesh/MaterialInstance.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace scenetest {

class VoxelMesherFixture : public VoxelPainterFixture {
protected:
    // The written cube.
    static constexpr int kEdge = 48;

    void SetUp() override
    {
        VoxelPainterFixture::SetUp();
        ASSERT_EQ(controller->loadWorld(path("maps/W.ozemap")), 1); // a new world
        controller->createTerrainSegment(CIVector2(0, 0));
        COstrelTables* t = controller->getTables();
        t->defineTerrainBlock(CQelString(u"soil"), 1, 1, nullptr);
        t->defineCubeBlock(CQelString(u"stone"), 2, 2, nullptr);
        t->defineCubeBlock(CQelString(u"brick"), 3, 3, nullptr);
        for (int m = 0; m < 4; ++m)
            t->getMaterialInfo(m)->globalMaterial = 0;
    }

    // The port: render blocks' painters make their meshes on it.
    scenemanager::SceneManager* controllerScene() override { return &port; }

    static TOstrelData air() { return TOstrelData(); }
    static TOstrelData stone() { return TOstrelData(2, 0, 0); }
    static TOstrelData brick() { return TOstrelData(3, 0, 0); }
    static TOstrelData soil() { return TOstrelData(1, 0, 0); }

    CVoxelStorage* storage() const { return controller->getStorage(); }
    COzeRootNode* root() const { return static_cast<COzeVoxelStorage*>(controller->getStorage())->getRoot(); }
    COstrelTables* tables() const { return controller->getTables(); }

    // Writes f(p) over the box (the cube (0, 0, 0)-(kEdge, kEdge, kEdge))
    // with the full recalculation.
    template <class F>
    void write(F f, const CIntBox& box = CIntBox(0, 0, 0, kEdge, kEdge, kEdge))
    {
        qel_refptr<Array3DYContainer<TOstrelData>> k = voxeltest::cellsOf(box, f);
        storage()->setVoxelArray(box, CIVector3(0, 0, 0), k.get(), false, true, true, CIntBox(), 5, false, nullptr);
    }
    // One immediate mesher run.
    void mesh(const CIntBox& box, const std::vector<SOzeCreateInfo>& bindings, COstrelPainter* water = nullptr,
              bool useFlags = false, bool waterOnly = false)
    {
        storage()->createMesh(box, bindings, SOzeCreateInfo{water, 0}, useFlags, waterOnly, true);
    }
    // A standard painter of block (0, 0, 0) on the synchronous grid column.
    qel_refptr<CStdOstrelPainter> painter(int row = 0)
    {
        return qel_refptr<CStdOstrelPainter>(
            new CStdOstrelPainter(&port, controller.get(), 4, row, CIVector3(0, 0, 0)));
    }

    // The live triangles of a painter's pools in world units.
    using Triangle = std::array<CVector3, 3>;
    static std::vector<Triangle> triangles(const CStdOstrelPainter& p)
    {
        std::vector<Triangle> out;
        for (int g = 0; g < p.getMaterialInstanceCount(); ++g) {
            const CGlobalMaterialInstance* pool = p.findMaterialInstance(g);
            if (!pool)
                continue;
            for (int i = 0; i + 2 < pool->getIndexCount(); i += 3) {
                if (pool->getTriangleMaterial(i / 3) == CGlobalMaterialInstance::kFreeTriangle)
                    continue;
                out.push_back(Triangle{pool->vertexPosition(int(pool->getIndex(i))),
                                       pool->vertexPosition(int(pool->getIndex(i + 1))),
                                       pool->vertexPosition(int(pool->getIndex(i + 2)))});
            }
        }
        return out;
    }

    // Closed: every edge (by its rounded end points) is used by exactly two
    // triangles, once in each direction.
    static bool isClosed(const std::vector<Triangle>& mesh)
    {
        std::map<std::array<int64_t, 6>, int> edges;
        auto key = [](const CVector3& a) {
            return std::array<int64_t, 3>{std::llround(double(a.x) * 1024.0), std::llround(double(a.y) * 1024.0),
                                          std::llround(double(a.z) * 1024.0)};
        };
        for (const Triangle& t : mesh)
            for (int i = 0; i < 3; ++i) {
                const auto a = key(t[size_t(i)]), b = key(t[size_t((i + 1) % 3)]);
                edges[{a[0], a[1], a[2], b[0], b[1], b[2]}] += 1;
                edges[{b[0], b[1], b[2], a[0], a[1], a[2]}] -= 1;
            }
        for (const auto& [edge, count] : edges)
            if (count != 0)
                return false;
        return !mesh.empty();
    }
    static double area(const std::vector<Triangle>& mesh)
    {
        double sum = 0;
        for (const Triangle& t : mesh) {
            const CVector3 u = t[1] - t[0], v = t[2] - t[0];
            const CVector3 c(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
            sum += 0.5 * std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z);
        }
        return sum;
    }
    // The signed volume the triangles enclose (positive when the face
    // normals (v1 - v0) x (v2 - v0) point outward).
    static double volume(const std::vector<Triangle>& mesh)
    {
        double sum = 0;
        for (const Triangle& t : mesh) {
            const CVector3& a = t[0];
            const CVector3& b = t[1];
            const CVector3& c = t[2];
            sum += double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) -
                   double(a.y) * (double(b.x) * c.z - double(b.z) * c.x) +
                   double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
        }
        return sum / 6.0;
    }

};

} // namespace scenetest
