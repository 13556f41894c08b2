// C3DEngine: the abstract 3D engine object. It owns the registry of engine
// materials (list, id multimap, name multimap), declares the matrix-stack and
// transform interface that a back end fills in, and carries the tile and quad
// texture-coordinate tables. Also here: the sixteen standard colours and the
// material lookups by id and name.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_set>
#include <vector>

#include "core/QelOB.h"
#include "io/ClassRegistry.h"
#include "math/Matrix.h"
#include "math/Plane.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CMaterial;
class CQelCanvas;
class CEngineWorld;

// One atlas cell: four (u, v) corners, counter-clockwise from the lower left.
struct STileCoordinates {
    float u[4] = {0, 0, 0, 0};
    float v[4] = {0, 0, 0, 0};
};

class C3DEngine : public ReferenceQelOB {
public:
    static constexpr int kTileCount = 1024;
    static constexpr int kTilesPerRow = 32;

    explicit C3DEngine(CQelCanvas* canvas);
    // Releases the engine's reference on every listed material; materials
    // that still live afterwards (held elsewhere) are detached and no longer
    // reach this engine.
    ~C3DEngine() override;
    C3DEngine(const C3DEngine&) = delete;
    C3DEngine& operator=(const C3DEngine&) = delete;

    virtual void reservedHookA() {}
    virtual void reservedHookB() {}
    virtual void reservedHookC(int32_t) {}
    // The material at the index of the list; null outside 0..count-1.
    virtual CMaterial* getMaterial(int index);

    // Matrix stack and transforms; the base does nothing. pushMatrix is false
    // when nothing was saved.
    virtual bool pushMatrix() { return false; }
    virtual void popMatrix() {}
    virtual void translate(float x, float y, float z) {}
    virtual void rotate(float x, float y, float z) {}
    virtual void rotateBy(const NetRotationInfo& rotation) {}
    virtual void rotateInverse(float x, float y, float z) {}
    virtual void scale(float x, float y, float z) {}
    virtual void setMatrixMode(int mode) {}
    virtual void multMatrix(const CMatrix* matrix) {}
    virtual void loadIdentity() {}
    virtual void getInverseMatrix(CMatrix* out) {}
    virtual void getMatrix(CMatrix* out) {}
    // Defaults over getInverseMatrix / getMatrix: points with translation,
    // directions and normals by the upper 3 x 3 part.
    virtual void transformPoint(CVector3& point);
    virtual void transformPointInverse(CVector3& point);
    virtual void transformVector(CVector3& direction);
    virtual void transformVectorInverse(CVector3& direction);
    virtual void transformNormalInverse(S3DPoint* vertex);
    virtual void transformNormal(S3DPoint* vertex);
    virtual void transformVertex(S3DPoint* vertex);
    virtual void transformVertexInverse(S3DPoint* vertex);

    // A new material with a fresh id, referenced by the engine, listed and in
    // the id map.
    virtual CMaterial* createMaterial();
    // A new material with a fresh id, in no list or map, unreferenced.
    virtual CMaterial* createUnregisteredMaterial();
    virtual void removeMaterialAt(int index) {}
    virtual void removeMaterial(CMaterial* material) {}
    virtual void clearMaterials() {}
    // The first entry of the id map with that id, or null.
    virtual CMaterial* findMaterialById(const SCode& id);

    void setTileTextureMetrics(float cellsPerRow, float atlasSize);
    void resetQuadTextureCoordinates();
    const STileCoordinates& getTile(int index) const;
    const STileCoordinates& getQuadCoordinates() const { return m_quad; }

    CQelCanvas* getCanvas() const { return m_canvas; }
    CEngineWorld* getWorld() const { return m_world; }
    // Set by the world that adopts the engine (not owned).
    void setWorld(CEngineWorld* world) { m_world = world; }

    int getMaterialCount() const { return static_cast<int>(m_materials.size()); }

    // --- registry access for materials and back ends
    using IdMap = std::multimap<SCode, CMaterial*, CRTTIManager::CodeLess>;
    using NameMap = std::multimap<CQelString, CMaterial*>;
    IdMap& idMap() { return m_idMap; }
    NameMap& nameMap() { return m_nameMap; }
    const std::vector<CMaterial*>& materials() const { return m_materials; }
    // Every material constructed for this engine registers here and leaves
    // in its destructor; the engine detaches the survivors when it dies.
    void attachMaterial(CMaterial* material) { m_attached.insert(material); }
    void detachMaterial(CMaterial* material) { m_attached.erase(material); }
    int getAttachedCount() const { return static_cast<int>(m_attached.size()); }

protected:
    // Constructs a material of the back end's class for this engine.
    virtual CMaterial* newMaterial();
    // Takes a reference, lists it and enters it into the id map.
    void registerMaterial(CMaterial* material);
    std::vector<CMaterial*>& materialList() { return m_materials; }

private:
    void fillTiles(float inset, float extent);

    CEngineWorld* m_world = nullptr;
    STileCoordinates m_tiles[kTileCount];
    int32_t m_reserved = 0;
    STileCoordinates m_quad;
    CQelCanvas* m_canvas = nullptr;
    std::vector<CMaterial*> m_materials;
    IdMap m_idMap;
    NameMap m_nameMap;
    std::unordered_set<CMaterial*> m_attached;
};

CMaterial* findMaterialByIdLinear(const SCode& id, C3DEngine* engine);
CMaterial* findMaterialByNameLinear(const CQelString& name, C3DEngine* engine);
// The earliest registered material of that name, or null.
CMaterial* findMaterialByName(const CQelString& name, C3DEngine* engine);
// The id of findMaterialByName's material, or the all-zero id.
SCode materialIdForName(const CQelString& name, C3DEngine* engine);
CMaterial* findMaterialByIdVirtual(const SCode& id, C3DEngine* engine);

// The sixteen standard colours; indices 15 and above (and below 0) are "Yellow".
CQelString standardColorName(int index);
CVector3 standardColorValue(int index);
