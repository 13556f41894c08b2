// The part of stored geometry that groups rely on: C3DPersistent (a child
// whose geometry a group compiles into its builder meshes) with its material
// and the shared vertex list it indexes, and CVertices, the vertex list of a
// group. The geometry kinds (polygons, triangle models, terrain) derive from
// C3DPersistent and emit their geometry in paint.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "scenegraph/Object3D.h"

class CMaterial;

// The positions that a group's stored geometry shares through corner indices.
class CVertices : public ReferenceQelOB {
public:
    std::vector<CVector3> positions;
};

class C3DPersistent : public C3DObject {
public:
    C3DPersistent(CGroup* parent, CWorld* world);
    ~C3DPersistent() override;

    bool isPersistent() override { return true; }

    // The material; when none is held and the stored code is not all zero,
    // looks it up by code in the world's engine, keeps it, and forgets the
    // code when the engine does not know it.
    CMaterial* getMaterial();
    // Holds the material and copies its code; null clears both.
    void setMaterial(CMaterial* material);
    const SCode& getMaterialCode() const { return m_materialCode; }
    void setMaterialCode(const SCode& code) { m_materialCode = code; }

    CVertices* getVertices() const { return m_vertices.get(); }
    void setVertices(CVertices* vertices) { m_vertices = vertices; }
    // Indices into the vertex list of the vertices the geometry uses.
    std::vector<int32_t> corners;

    // The box of the used vertices in the group's space (all zero without).
    virtual CBox computeBoundingBox();

protected:
    qel_refptr<CMaterial> m_material;
    SCode m_materialCode;
    qel_refptr<CVertices> m_vertices;
};
