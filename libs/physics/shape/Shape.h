// A body's collision form: a shape holds an ordered list of geometries, each
// a primitive (sphere, box, cylinder, capsule) or a data object (convex point
// set, triangle mesh, heightmap) placed in the shape's frame with a material,
// a density and a mass. Rebuilding a shape derives the water spheres of its
// primitives (spheres with volumes that stand in for the geometry in water)
// and the smallest volume radius of its geometries.
//
// Cylinders and capsules stand along the local z axis; a capsule's height is
// the length of its cylindrical part. The engine's shape overrides the seven
// factories, so every add operation yields the engine's geometry.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "math/Vector.h"
#include "objects/PhysicObject.h"

class CMatrix;
class CQelPHShape;
class CTriCallback;

// A sphere standing in for part of a geometry in water, in the shape's frame.
struct CQelPHWaterSphere {
    CVector3 centre;
    float radius = 0.0f;
    float volume = 0.0f;  // 4/3 π r³
    float area = 0.0f;    // π r²
    float volumeFactor = 0.0f;  // geometry volume per sphere, in sphere volumes

    // Also sets the volume and the cross-section area.
    void setRadius(float r);
};
static_assert(sizeof(CQelPHWaterSphere) == 7 * 4, "a water sphere is seven floats");

constexpr float QELPH_SPHERE_VOLUME = 4.1887903f;  // 4/3 π
constexpr float QELPH_PI = 3.1415927f;

enum : int32_t {
    QELPH_GEOM_SPHERE = 0,
    QELPH_GEOM_BOX = 1,
    QELPH_GEOM_CYLINDER = 2,
    QELPH_GEOM_CAPSULE = 3,
    QELPH_GEOM_CONVEX = 4,
    QELPH_GEOM_TRIMESH = 5,
    QELPH_GEOM_HEIGHTMAP = 6,
};

// Data objects, built by the engine.
class CQelPHConvex : public CQelPHPhysicObject {
public:
    explicit CQelPHConvex(int count);
    int getPointCount() const { return static_cast<int>(m_points.size()); }
    // Indices out of range are refused with a log line (get answers 0).
    void setPoint(int index, const CVector3& point);
    CVector3 getPoint(int index) const;

protected:
    std::vector<CVector3> m_points;
};

class CQelPHTriMesh : public CQelPHPhysicObject {
public:
    // source: the triangle source (null for a mesh made from arrays); value:
    // the parameter given at creation.
    CQelPHTriMesh(CTriCallback* source, float value);
    ~CQelPHTriMesh() override;

    virtual CQelPHMaterial* getTriangleMaterial(int part, int index) = 0;

    CTriCallback* getSource() const { return m_source.get(); }
    float getValue() const { return m_value; }

protected:
    qel_refptr<CTriCallback> m_source;
    float m_value;
};

class CQelPHHeightmap : public CQelPHPhysicObject {
public:
    CQelPHHeightmap(int width, int length) : m_width(width), m_length(length) {}

    // Heights as 16-bit unsigned samples (word / 65536) or as floats, x
    // fastest. The source holds count values; fewer than width × length are
    // refused (false). Nothing here.
    virtual bool setHeightsFromWords(const uint16_t* samples, int count) { return false; }
    virtual bool setHeightsFromFloats(const float* samples, int count) { return false; }

    int getWidth() const { return m_width; }
    void setWidth(int w) { m_width = w; }
    int getLength() const { return m_length; }
    void setLength(int l) { m_length = l; }
    float getScaleX() const { return m_scaleX; }
    void setScaleX(float s) { m_scaleX = s; }
    float getScaleZ() const { return m_scaleZ; }
    void setScaleZ(float s) { m_scaleZ = s; }
    float getBaseValue() const { return m_base; }
    void setBaseValue(float v) { m_base = v; }
    float getHeightScale() const { return m_heightScale; }
    void setHeightScale(float s) { m_heightScale = s; }
    float getLastValue() const { return m_last; }
    void setLastValue(float v) { m_last = v; }

protected:
    int32_t m_width;
    int32_t m_length;
    float m_scaleX = 64.0f;
    float m_scaleZ = 64.0f;
    float m_base = 0.0f;
    float m_heightScale = 8.0f;
    float m_last = 32.0f;
};

class CQelPHGeom : public CQelPHPhysicObject {
public:
    // Takes the current engine's default material (none without an engine).
    explicit CQelPHGeom(CQelPHShape* shape);

    virtual int getGeomType() = 0;
    // The geometry's material; a triangle mesh answers per triangle.
    virtual CQelPHMaterial* getMaterial(int part, int index) { return m_material.get(); }
    // Counting pass (fill false): adds the number of spheres to the counter.
    // Fill pass: writes them at the counter and advances it.
    virtual void buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill) {}
    virtual float getVolumeRadius() { return 1.0f; }
    virtual void setCollisionFilter(int group, int mask) {}

    void setDensity(float density) { m_density = density; }
    float getDensity() const { return m_density; }
    // Used instead of density × volume with flag 0x10.
    void setMass(float mass) { m_mass = mass; }
    float getMass() const { return m_mass; }
    void setPosition(const CVector3& position) { m_position = position; }
    CVector3 getPosition() const { return m_position; }
    void setRotation(const CVector4& quaternion) { m_rotation = quaternion; }
    CVector4 getRotation() const { return m_rotation; }
    void setMaterial(CQelPHMaterial* material) { m_material = material; }
    CQelPHMaterial* getMaterial() const { return m_material.get(); }
    CQelPHShape* getShape() const { return m_shape; }
    // Identity, translated by the position, rotated by the rotation.
    void getTransform(CMatrix* out) const;
    // Position and rotation both within 0.1 of the identity.
    bool hasIdentityTransform() const;

protected:
    // Begins lines in the painter's colour inside the geometry's frame, draws
    // the figure, ends the lines.
    template <class Draw>
    void paintFigure(CPaintPhysic* painter, Draw draw);
    // The local point carried into the shape's frame.
    CVector3 toShape(const CVector3& local) const;

    float m_density = 1.0f;
    float m_mass = 1.0f;
    CVector4 m_rotation{0.0f, 0.0f, 0.0f, 1.0f};
    CVector3 m_position;
    CQelPHShape* m_shape;
    qel_refptr<CQelPHMaterial> m_material;
};

class CQelPHGeomSphere : public CQelPHGeom {
public:
    using CQelPHGeom::CQelPHGeom;
    int getGeomType() override { return QELPH_GEOM_SPHERE; }
    void buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill) override;
    float getVolumeRadius() override { return m_radius; }
    void paint(CPaintPhysic* painter) override;
    void setRadius(float r) { m_radius = r; }
    float getRadius() const { return m_radius; }

protected:
    float m_radius = 1.0f;
};

class CQelPHGeomBox : public CQelPHGeom {
public:
    using CQelPHGeom::CQelPHGeom;
    int getGeomType() override { return QELPH_GEOM_BOX; }
    void buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill) override;
    float getVolumeRadius() override;
    void paint(CPaintPhysic* painter) override;
    // Full edge lengths.
    void setSize(const CVector3& size) { m_size = size; }
    CVector3 getSize() const { return m_size; }

protected:
    CVector3 m_size{1.0f, 1.0f, 1.0f};
};

class CQelPHBaseCylinder : public CQelPHGeom {
public:
    using CQelPHGeom::CQelPHGeom;
    void setSize(float radius, float height)
    {
        m_radius = radius;
        m_height = height;
    }
    float getRadius() const { return m_radius; }
    float getHeight() const { return m_height; }

protected:
    float m_radius = 1.0f;
    float m_height = 1.0f;
};

class CQelPHGeomCylinder : public CQelPHBaseCylinder {
public:
    using CQelPHBaseCylinder::CQelPHBaseCylinder;
    int getGeomType() override { return QELPH_GEOM_CYLINDER; }
    void buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill) override;
    float getVolumeRadius() override;
    void paint(CPaintPhysic* painter) override;
};

class CQelPHGeomCapsule : public CQelPHBaseCylinder {
public:
    using CQelPHBaseCylinder::CQelPHBaseCylinder;
    int getGeomType() override { return QELPH_GEOM_CAPSULE; }
    void buildWaterSpheres(std::vector<CQelPHWaterSphere>& spheres, int& counter, bool fill) override;
    float getVolumeRadius() override { return m_radius; }
    void paint(CPaintPhysic* painter) override;
};

class CQelPHGeomConvex : public CQelPHGeom {
public:
    CQelPHGeomConvex(CQelPHShape* shape, CQelPHConvex* data) : CQelPHGeom(shape), m_data(data) {}
    int getGeomType() override { return QELPH_GEOM_CONVEX; }
    void paint(CPaintPhysic* painter) override;
    CQelPHConvex* getData() const { return m_data.get(); }

protected:
    qel_refptr<CQelPHConvex> m_data;
};

class CQelPHGeomTriMesh : public CQelPHGeom {
public:
    CQelPHGeomTriMesh(CQelPHShape* shape, CQelPHTriMesh* data) : CQelPHGeom(shape), m_data(data) {}
    int getGeomType() override { return QELPH_GEOM_TRIMESH; }
    // The mesh's material of the triangle when part is 0 or more.
    CQelPHMaterial* getMaterial(int part, int index) override;
    using CQelPHGeom::getMaterial;
    CQelPHTriMesh* getData() const { return m_data.get(); }

protected:
    qel_refptr<CQelPHTriMesh> m_data;
};

class CQelPHGeomHeightmap : public CQelPHGeom {
public:
    CQelPHGeomHeightmap(CQelPHShape* shape, CQelPHHeightmap* data) : CQelPHGeom(shape), m_data(data) {}
    int getGeomType() override { return QELPH_GEOM_HEIGHTMAP; }
    CQelPHHeightmap* getData() const { return m_data.get(); }

protected:
    qel_refptr<CQelPHHeightmap> m_data;
};

class CQelPHShape : public CQelPHPhysicObject {
public:
    CQelPHShape() = default;
    ~CQelPHShape() override;

    // Water spheres and the smallest volume radius, then every geometry's
    // forceRebuild.
    void rebuild() override;
    // The geometries, then the water spheres, as the painter asks.
    void paint(CPaintPhysic* painter) override;

    // Factories: a new geometry of this shape, not yet added.
    virtual CQelPHGeomBox* createBox();
    virtual CQelPHGeomSphere* createSphere();
    virtual CQelPHGeomCylinder* createCylinder();
    virtual CQelPHGeomCapsule* createCapsule();
    virtual CQelPHGeomConvex* createConvex(CQelPHConvex* data);
    virtual CQelPHGeomTriMesh* createTriMesh(CQelPHTriMesh* data);
    virtual CQelPHGeomHeightmap* createHeightmap(CQelPHHeightmap* data);
    // 100 until the first build.
    virtual float getMinGeomRadius() { return m_minVolumeRadius; }
    virtual int getGeomCount() { return static_cast<int>(m_geoms.size()); }
    // Null for an index out of range.
    virtual CQelPHGeom* getGeom(int index);
    virtual CQelPHGeom* getGeom2(int index) { return getGeom(index); }
    // Each: the factory of that kind, appended, returned (null when the
    // factory makes none).
    virtual CQelPHGeomBox* addBox();
    virtual CQelPHGeomSphere* addSphere();
    virtual CQelPHGeomCylinder* addCylinder();
    virtual CQelPHGeomCapsule* addCapsule();
    virtual CQelPHGeomConvex* addConvex(CQelPHConvex* data);
    virtual CQelPHGeomTriMesh* addTriMesh(CQelPHTriMesh* data);
    virtual CQelPHGeomHeightmap* addHeightmap(CQelPHHeightmap* data);
    virtual void setCollisionFilter(int group, int mask);

    const std::vector<CQelPHWaterSphere>& getWaterSpheres() const { return m_waterSpheres; }

protected:
    template <class G>
    G* append(G* geometry);

    std::vector<qel_refptr<CQelPHGeom>> m_geoms;
    std::vector<CQelPHWaterSphere> m_waterSpheres;
    float m_minVolumeRadius = 100.0f;
};
