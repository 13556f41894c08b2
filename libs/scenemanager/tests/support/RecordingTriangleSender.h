// A triangle receiver that records what a triangle source sends: corners,
// physics materials, part ids and triangle indices, in order.
//
//   scenetest::RecordingTriangleSender triangles;
//   source.collectTriangles(CBox(0, 0, 0, 1, 1, 1), &triangles);
//   EXPECT_EQ(triangles.corners.size(), 2u);
#pragma once

#include <vector>

#include "math/Vector.h"
#include "shape/TriangleSource.h"

namespace scenetest {

class RecordingTriangleSender : public CTriSender {
public:
    // Lives on the stack: the count keeps a reference from ever freeing it.
    RecordingTriangleSender() { incRef(); }
    void sendTriangle(const CVector3& a, const CVector3& b, const CVector3& c, CQelPHMaterial* material, int part,
                      int index) override
    {
        corners.push_back({a, b, c});
        materials.push_back(material);
        parts.push_back(part);
        indices.push_back(index);
    }
    std::vector<std::vector<CVector3>> corners;
    std::vector<CQelPHMaterial*> materials;
    std::vector<int> parts;
    std::vector<int> indices;
};

} // namespace scenetest
