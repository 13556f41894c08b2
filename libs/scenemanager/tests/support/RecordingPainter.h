// A painter that records what the voxel geometry producers hand it: the
// polygons of paintPolygon (with the voxel origin of their setBlock) and the
// triangles of paintTriangle (with the corner weights of the mesher state).
//
//   scenetest::RecordingPainter painter;
//   combiner.output(painter);
//   EXPECT_EQ(painter.polygons.size(), 1u);
#pragma once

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
        Triangle t{{p0, p1, p2}, {}};
        for (int i = 0; i < 3; ++i)
            t.weights[i] = context.triangleWeights[i];
        triangles.push_back(t);
    }

    std::vector<Polygon> polygons;
    std::vector<Triangle> triangles;
};

} // namespace scenetest
