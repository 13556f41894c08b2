// A painter that records what the voxel geometry producers hand it: the
// polygons of paintPolygon (with the voxel origin of their setBlock), the
// triangles of paintTriangle (with that origin and the corner weights of the
// mesher state) and the origins setBlock was given.
//
//   scenetest::RecordingPainter painter;
//   combiner.output(painter);
//   EXPECT_EQ(painter.polygons.size(), 1u);
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "voxel/mesh/Painter.h"

namespace scenetest {

class RecordingPainter : public COstrelPainter {
public:
    struct Polygon {
        COstrelPaintPolygon polygon;
        CIVector3 origin;
        float size;
    };
    struct Triangle {
        CVector3 p[3];
        std::vector<float> weights[3];
        CIVector3 origin;
        std::vector<int32_t> materials;
    };

    RecordingPainter() : COstrelPainter(nullptr) {}

    void paintPolygon(const COstrelPaintPolygon& polygon) override
    {
        polygons.push_back({polygon, m_voxelOrigin, m_voxelSize[0]});
    }
    void correctNormal(const COstrelPaintVertex&) override {}
    void paintTriangle(const CVector3& p0, const CVector3& p1, const CVector3& p2,
                       TOstrelMesherState& context) override
    {
        Triangle t{{p0, p1, p2}, {}, m_voxelOrigin, {}};
        for (int i = 0; i < 3; ++i)
            t.weights[i] = context.triangleWeights[i];
        t.materials.assign(context.blockMaterials.begin(),
                           context.blockMaterials.begin() +
                               std::min<ptrdiff_t>(context.materialCount, ptrdiff_t(context.blockMaterials.size())));
        triangles.push_back(t);
    }
    void setBlock(const CIVector3& origin, float size) override
    {
        blocks.push_back(origin);
        COstrelPainter::setBlock(origin, size);
    }

    std::vector<Polygon> polygons;
    std::vector<Triangle> triangles;
    std::vector<CIVector3> blocks;
};

} // namespace scenetest
