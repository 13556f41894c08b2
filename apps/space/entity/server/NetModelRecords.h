// What the world interface hands out of model files: the groups and
// animations of a file (NetModelGroupInfo, loadModelGroup) and a model's
// polygons as plain corner lists (NetMesh of NetPolygon, createMeshFromFile).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Plane.h"
#include "text/QelString.h"

namespace QelGame {

struct NetModelGroupInfo {
    // 0 a group without sub-groups, 1 a group of sub-groups, 2 a skeleton
    // with a child group holding skin data, 3 a skeleton without one, 4 no
    // name given.
    enum Kind : int32_t { kPlain = 0, kGroups = 1, kSkinnedSkeleton = 2, kSkeleton = 3, kNoName = 4 };
    struct Entry {
        CQelString name;
        double length = 0;
        bool loop = false;
    };
    int32_t kind = kPlain;
    // Seconds the file took to read.
    double loadTime = 0;
    // The animations of a skeleton, or the leaf sub-groups of a group of
    // groups, in file order.
    std::vector<Entry> entries;
};

// One polygon of a mesh: its corners (position, normal, texture coordinates;
// word 0 and value 1).
class NetPolygon : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"NetPolygon"); }
    std::vector<S3DPoint> m_p;
};

class NetMesh : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"NetMesh"); }
    int getPolygonCount() const { return static_cast<int>(m_polygons.size()); }
    // Null outside 0 .. count - 1.
    NetPolygon* getPolygon(int index) const
    {
        return index >= 0 && index < getPolygonCount() ? m_polygons[static_cast<size_t>(index)].get() : nullptr;
    }
    void addPolygon(NetPolygon* polygon) { m_polygons.emplace_back(polygon); }

private:
    std::vector<qel_refptr<NetPolygon>> m_polygons;
};

} // namespace QelGame
