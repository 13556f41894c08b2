// Placement systems: where a placeable voxel object goes when a building
// tool puts it into the world, in which orientation, and whether the place
// is acceptable. Every voxel mesh module holds one (shared, counted).
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

template <class T>
class Array3DYContainer;

namespace QelGame {

class CPaintBox;
class Entity;
class ServerCore;
class VoxelMeshModul;

// The facing index of a horizontal direction: 0 for a length below 0.0001;
// otherwise, normalised and tested in this order against T = 0.7061068,
// -z gives 3, -x gives 0, +z gives 1, else 2.
int facingIndex(float dx, float dz);

// What the building tool asks for, filled from its ray hit.
struct SPlaceRequest {
    Entity* user = nullptr;
    Entity* hitEntity = nullptr;
    CVector3 rayOrigin{0, 0, 0};
    CVector3 rayDirection{0, 0, 0};
    CVector3 hitPoint{0, 0, 0};
    CVector3 hitNormal{0, 0, 0};
    CIVector3 hitVoxel;
    int32_t voxelOrientation = -1;
    float distance = 0;
    int32_t materialId = 0;
    bool showMessages = false;
    bool hasMesh = false;
    CPaintBox* paintBox = nullptr;
    VoxelMeshModul* meshModul = nullptr;
};

// The answer; the caller presets it (all zero, success true).
struct SPlaceResult {
    CIntBox objectBox{0, 0, 0, 0, 0, 0};
    CIntBox supportBox{0, 0, 0, 0, 0, 0};
    int32_t orientation = 0;
    TOstrelData voxel;
    bool success = true;
    int32_t boxFlags = 0;
};

// Computes nothing: the preset result stands, which reads as acceptance.
class CPlaceSystem : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"CPlaceSystem"); }
    virtual void findPlace(const SPlaceRequest& request, SPlaceResult& result);
};

// Hangs objects on the vertical face the ray hit.
class CPlaceWall : public CPlaceSystem {
public:
    CQelString getClassName() override { return CQelString(u"CPlaceWall"); }
    void findPlace(const SPlaceRequest& request, SPlaceResult& result) override;
    int32_t getAddToOrientation() const { return m_addToOrientation; }
    void setAddToOrientation(const int32_t& v) { m_addToOrientation = v; }

private:
    int32_t m_addToOrientation = 0;
};

// Stands objects on top faces and, when allowed, hangs them from bottom
// faces.
class CPlaceGroundCeil : public CPlaceSystem {
public:
    CPlaceGroundCeil() = default;
    CPlaceGroundCeil(bool ground, bool ceil, int32_t addToOrientation, uint32_t boxFlags = 0)
        : m_ground(ground), m_ceil(ceil), m_boxFlags(boxFlags), m_addToOrientation(addToOrientation)
    {
    }
    CQelString getClassName() override { return CQelString(u"CPlaceGroundCeil"); }
    void findPlace(const SPlaceRequest& request, SPlaceResult& result) override;
    bool getGround() const { return m_ground; }
    void setGround(const bool& v) { m_ground = v; }
    bool getCeil() const { return m_ceil; }
    void setCeil(const bool& v) { m_ceil = v; }
    uint32_t getBoxFlags() const { return m_boxFlags; }
    void setBoxFlags(const uint32_t& v) { m_boxFlags = v; }
    int32_t getAddToOrientation() const { return m_addToOrientation; }
    void setAddToOrientation(const int32_t& v) { m_addToOrientation = v; }
    bool getFlatSurface() const { return m_flatSurface; }
    void setFlatSurface(const bool& v) { m_flatSurface = v; }

    // The four side bits turned with the orientation index (higher bits
    // unchanged).
    static uint32_t turnBoxFlags(uint32_t boxFlags, int index);

private:
    bool m_ground = true;
    bool m_ceil = false;
    uint32_t m_boxFlags = 0;
    int32_t m_addToOrientation = 0;
    bool m_flatSurface = true;
};

// Whether the layer the object rests against carries it: every voxel is a
// block, and voxels of placed objects only through their faces marked solid
// along the normal. An empty layer carries.
bool isFlatSurface(Entity* user, ServerCore* server, const CIntBox& support, const CIVector3& normal,
                   const Array3DYContainer<TOstrelData>& voxels);

} // namespace QelGame
