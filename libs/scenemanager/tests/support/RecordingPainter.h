// Painters that record what the voxel geometry producers hand them.
// PaintRecorder keeps the painters' own setBlock and records the polygons of
// paintPolygon (with the voxel origin the painter was at) and the triangles
// of paintTriangle (with that origin and the corner weights of the mesher
// state); RecordingPainter also records the origins every setBlock call was
// given.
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

class PaintRecorder : public COstrelPainter {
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

    PaintRecorder() : COstrelPainter(nullptr) {}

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

    std::vector<Polygon> polygons;
    std::vector<Triangle> triangles;
};

class RecordingPainter : public PaintRecorder {
public:
    void setBlock(const CIVector3& origin, float size) override
    {
        blocks.push_back(origin);
        PaintRecorder::setBlock(origin, size);
    }

    std::vector<CIVector3> blocks;
};

} // namespace scenetest
