// C3DPersistent: the base of every stored geometry object of a world
// (polygons, triangle models, terrain). It holds its corners as indices into
// the vertex list of its group with one texture coordinate each, the face
// plane, the material by code and by reference, and an optional square
// lightmap that the world later packs into a shared atlas. Binary and
// document forms, the bounding box, corner queries, exportCorners and
// extrudeQuads live here too.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Plane.h"
#include "scenegraph/Object3D.h"
#include "scenegraph/Vertices.h"

class CMaterial;

class C3DPersistent : public C3DObject {
public:
    // Object flags: a legacy material list follows the material code (files
    // up to version 15), a lightmap block follows.
    static constexpr uint32_t kFlagMaterialList = 0x1;
    static constexpr uint32_t kFlagLightmap = 0x100;
    // Lightmap sides that a stream may carry.
    static constexpr int kMaxLightmapSide = 255;

    // Four corners on vertex 0; the vertex list is the one given (held).
    C3DPersistent(CGroup* parent, CWorld* world, CVertices* vertices = nullptr);
    ~C3DPersistent() override;

    // Binary form. read answers kSceneReadOk, kSceneReadShort or
    // kSceneReadBadValue (an index outside the vertex list, a count the bytes
    // left cannot hold, a lightmap that is not square with a side of
    // 1..255); it logs the reason. write never stores the lightmap or the
    // legacy list and clears their flags in what it writes.
    int read(CStream* stream, int flags, int version) override;
    int write(CStream* stream, int flags, int version) override;
    // Document form: "index", "uv[i]", "Material.count", "Material",
    // "Lightmap.Width/Height/Flags/Data".
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    bool isPersistent() override { return true; }
    void handleAnimationMessage(SAnimationMessage&) override {}
    CBox getBoundingBox() override { return computeBoundingBox(); }

    // The box of the corners' vertices; without corners the inverted box
    // (1e10 .. -1e10). Corners outside the vertex list are skipped.
    virtual CBox computeBoundingBox();
    virtual void recomputeNormals() {}
    virtual void attachToWorld() {}
    virtual void afterRead() {}

    // --- material
    // The material; when none is held and the stored code is not all zero,
    // looks it up by code in the world's engine, keeps it, and forgets the
    // code when the engine does not know it.
    CMaterial* getMaterial();
    // Holds the material and copies its code; null clears both.
    void setMaterial(CMaterial* material);
    const SCode& getMaterialCode() const { return m_materialCode; }
    // Looks the code up in the world's engine (null when unknown) and keeps it.
    void setMaterialCode(const SCode& code);
    // Stores the code and keeps the material held (a code renamed in place).
    void replaceMaterialCode(const SCode& code) { m_materialCode = code; }
    // {8BEF00B1-836E-4B89-B2D9-882FE4E910E1}: what an all-zero stored code reads as.
    static SCode defaultMaterialCode();

    // --- vertex list and corners
    CVertices* getVertices() const { return m_vertices.get(); }
    void setVertices(CVertices* vertices) { m_vertices = vertices; }
    int getCornerCount() const { return m_cornerCount; }
    // Resizes the index and texture-coordinate arrays keeping the common
    // prefix; new corners are on vertex 0 with a zero texture coordinate.
    // Negative counts become 0.
    void setCornerCount(int n);
    void setQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void setTriangle(uint32_t a, uint32_t b, uint32_t c);
    // Sets the corner count and the indices in order.
    void setCorners(std::initializer_list<uint32_t> indices);
    uint32_t getCornerIndex(int i) const { return m_cornerIndices[static_cast<size_t>(i)]; }
    void setCornerIndex(int i, uint32_t v) { m_cornerIndices[static_cast<size_t>(i)] = v; }
    const std::vector<uint32_t>& getCornerIndices() const { return m_cornerIndices; }
    CVector3& cornerUV(int i) { return m_cornerUVs[static_cast<size_t>(i)]; }
    const CVector3& cornerUV(int i) const { return m_cornerUVs[static_cast<size_t>(i)]; }
    // True when corner i exists and its index lies inside the vertex list.
    bool hasCornerVertex(int i) const;
    // How the next writes number the corners: from base in a written list of
    // total vertices (the group writes its own list followed by the lists of
    // children that keep their corners apart). A total below 0 writes the
    // indices as they are, against the object's own list.
    void setWritePlacement(uint32_t base, int total)
    {
        m_writeBase = base;
        m_writeTotal = total;
    }

    // Corner queries: V is the vertex of corner i, which must exist
    // (hasCornerVertex).
    CVector3 getCornerPosition(int i) const { return cornerVertex(i).position; }
    const CVector3* getCornerPositionPointer(int i) const { return &cornerVertex(i).position; }
    // V's normal when V has its own normal (flag 0x4), else the face normal.
    CVector3 getCornerNormal(int i) const { return *getCornerNormalPointer(i); }
    const CVector3* getCornerNormalPointer(int i) const;
    CVector3* getCornerVertexNormalPointer(int i) { return &cornerVertex(i).normal; }
    uint32_t getCornerFlags(int i) const { return cornerVertex(i).flags; }
    float getCornerValue(int i) const { return cornerVertex(i).value; }
    void setCornerValue(int i, float f) { cornerVertex(i).value = f; }
    void setCornerNormal(int i, float x, float y, float z) { cornerVertex(i).normal = CVector3(x, y, z); }
    // Pair k of V; 0 when the list keeps no pairs or k is not below the
    // pairs per vertex.
    float getCornerPairWeight(int i, int k) const;
    int32_t getCornerPairIndex(int i, int k) const;

    // Appends a vertex (flags 0) to the list and puts corner i on it; answers
    // the new index.
    int setCornerVertex(int i, const CVector3& position);
    int setCornerVertex(int i, const CVector3& position, const CVector3& normal);
    // Puts corner i on a copy of vertex v (flags 0, same position, v's own
    // normal or the face normal); answers the copy's index.
    int splitCorner(int i, uint32_t v);

    // For every corner 11 floats: position, normal, texture coordinate, 0, 1.
    // Positions of vertices with flag 0x1 are brought from the grandparent
    // group's space into the parent's first.
    void exportCorners(std::vector<float>& out);

    // --- face plane (n . p = d)
    const CVector4& getPlane() const { return m_plane; }
    CVector3 getFaceNormal() const { return CVector3(m_plane.x, m_plane.y, m_plane.z); }
    void setPlane(const CVector4& plane) { m_plane = plane; }

    // --- lightmap
    int getLightmapSide() const { return m_lightmapSide; }
    void setLightmapSide(int side) { m_lightmapSide = side; }
    uint16_t getLightmapFlags() const { return m_lightmapFlags; }
    // side x side texels of R, G, B, A; empty when there is none.
    std::vector<uint8_t>& colourLightmap() { return m_colourBlock; }
    std::vector<uint8_t>& secondLightmap() { return m_secondBlock; }
    void freeLightmapBlocks();
    CMaterial* getLightmapMaterial() const { return m_lightmap.get(); }
    int32_t getLightmapTile() const { return m_lightmapTile; }
    // Set by the atlas packer: the atlas material and tile index x 256 + 2.
    void setLightmapPlacement(CMaterial* atlas, int32_t tileNumber);
    // Frees the blocks when the world keeps no lightmaps, else packs the
    // colour block into the world's atlas of its side.
    void updateLightmap();
    // Atlas coordinates of corners 0..3 (0 for others or without a lightmap).
    float getLightmapU(int corner) const;
    float getLightmapV(int corner) const;
    // The point at (s, t) of a four-corner face; a three-corner face gives
    // P0 + s (P1 - P0) + t (P2 - P0).
    CVector3 pointOnFace(float s, float t) const;

protected:
    CVertex& cornerVertex(int i) const { return m_vertices->vertex(m_cornerIndices[static_cast<size_t>(i)]); }
    bool worldKeepsLightmaps() const;
    bool worldWantsRawLightmaps() const;
    // The lightmap block of the binary form (after the three int32 values).
    int readLightmap(CStream* stream, int version);
    // The corner indices of versions 7 and on, each checked against the
    // vertex list.
    int readCompactIndices(CStream* stream, int version, int count, std::vector<uint32_t>& out);

    int m_cornerCount = 4;
    CVector4 m_plane;
    std::vector<uint32_t> m_cornerIndices;
    std::vector<CVector3> m_cornerUVs;
    qel_refptr<CVertices> m_vertices;
    SCode m_materialCode;
    qel_refptr<CMaterial> m_material;
    qel_refptr<CMaterial> m_lightmap;
    int32_t m_lightmapTile = 0;
    int m_lightmapSide = 16;
    uint16_t m_lightmapFlags = 0;
    std::vector<uint8_t> m_colourBlock;
    std::vector<uint8_t> m_secondBlock;
    int32_t m_lastWord = 0;
    uint32_t m_writeBase = 0;
    int32_t m_writeTotal = -1;
};

// Widens the box (min x, y, z, max x, y, z) to hold every point.
void expandBoxByPoints(const CVector3* points, int count, CBox& box);

// Five output quads of four 44-byte corner records per input quad: the cap
// moved by offset (or by -offset when the quad faces away from it) and the
// four side walls. count becomes 5 x count (a negative count 0).
void extrudeQuads(const S3DPoint* quads, S3DPoint* out, int& count, const CVector3& offset);

// Compact numbers of the binary forms: in version 8 a number whose bound is
// below 256 takes one byte and one with a bound up to 65535 two (unsigned,
// little-endian); otherwise four. compactNumberWidth answers the width.
int compactNumberWidth(int version, int64_t bound);
// Reads count numbers, each checked to lie below bound. Answers
// kSceneReadOk, kSceneReadShort or kSceneReadBadValue (a negative count, more
// numbers than the bytes left hold, a number not below the bound; logged
// with what, e.g. "corner number").
int readCompactNumbers(CStream* stream, int version, int count, int64_t bound, const char* what,
                       std::vector<uint32_t>& out);
// The legacy material list that follows a material code under object flag
// 0x1 (files up to version 15): read and dropped; code (when given) becomes
// the replacement code it names first.
int readLegacyMaterialList(CStream* stream, int version, SCode* code);
// The lightmap block of object flag 0x100 (three int32, then one block of
// side x side x 4 bytes before version 8, two of side x side x 3 from it),
// consumed and not kept. The lightmap must be square with a side of 1..255.
int skipLightmapBlock(CStream* stream, int version);
