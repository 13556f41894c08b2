// The generate target through which plant models become voxels while world
// generation fills a region: the pieces of wood elements ("LSystem: Linked
// Circle", "LSystem: Linked Circle Closed") become tapered tubes of the wood
// type between consecutive pieces, the pieces of leaf elements ("Base:
// Leafs") single voxels of the leaf type that carry their leaf shape. Any
// other shape paints nothing. The tree post element generates a plant twice
// through one target: the wood pass, then the leaf pass.
#pragma once

#include <cstdint>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "voxel/generate/GeneratorRecords.h"
#include "voxel/generate/plants/PlantGeometry.h"

template <class T>
class Array3DYContainer;

class CVoxelGenerateTarget : public CGenerateTarget {
public:
    // world: the world's scale (voxels per metre, voxel size); container:
    // the voxel box being generated (one reference held).
    CVoxelGenerateTarget(const SGeneratorWorld& world, Array3DYContainer<TOstrelData>* container);
    ~CVoxelGenerateTarget() override;

    void emit(const CReferenceList<CALElementInfo>& pieces, const CVector3& primPosition,
              const CVector3& primRotation, const CVector3& primScal, CBrushInfo* brush,
              const CQelString& material) override;

    // False paints wood, true leaves.
    bool getLeafPass() const { return m_leafPass; }
    void setLeafPass(bool v) { m_leafPass = v; }
    // The leaf variant 0..9 stored in leaf cells.
    int32_t getLeafVariant() const { return m_leafVariant; }
    void setLeafVariant(int32_t v) { m_leafVariant = v; }
    // Whether leaf cells get their shape fields.
    bool getLeafShape() const { return m_leafShape; }
    void setLeafShape(bool v) { m_leafShape = v; }
    // Block types (low 16 bits used).
    int32_t getWoodType() const { return m_woodType; }
    void setWoodType(int32_t v) { m_woodType = v; }
    int32_t getLeafType() const { return m_leafType; }
    void setLeafType(int32_t v) { m_leafType = v; }

    Array3DYContainer<TOstrelData>* getContainer() const { return m_container.get(); }

private:
    SGeneratorWorld m_world;
    qel_refptr<Array3DYContainer<TOstrelData>> m_container;
    bool m_leafPass = false;
    int32_t m_leafVariant = 0;
    bool m_leafShape = true;
    int32_t m_woodType = 6;
    int32_t m_leafType = 43;
};
