// The collision shape modules: the simple solids an entity class's collision
// shape is made of (boxes, spheres, capsules and cylinders along z, convex
// hulls and triangle meshes named by a file). They are pure description,
// with no think, events or per-entity data; when a model module of the class
// registers, the class collects them, in module order, into one collision
// description (createCollisionDescription) and the net system builds the
// collision system every entity of the model module gets.
#pragma once

#include "description/CollisionDescription.h"
#include "math/Vector.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

// The common placement, mass and surface material. A plain one is of no
// shape kind: its object gets the description's defaults (a unit box).
class BaseCollisionModul : public EntityModulContainer, public ICollisionShapeModule {
public:
    static constexpr int classNumber = 6654563;
    // The global material ids of the surface (GlobalMaterial).
    enum GlobalMaterial : int {
        QEL_MAT_DEFAULT = 0,
        QEL_MAT_STONE,
        QEL_MAT_IRON,
        QEL_MAT_WOOD,
        QEL_MAT_WOODNATURAL,
        QEL_MAT_ICE,
        QEL_MAT_SNOW,
        QEL_MAT_GRASS,
        QEL_MAT_DIRT,
        QEL_MAT_MONSTER,
        QEL_MAT_ELECTRONIC,
        QEL_MAT_GLASS,
        QEL_MAT_SAND,
        QEL_MAT_LAVA,
        QEL_MAT_LEAF,
        QEL_MAT_LEAFFOREST,
        QEL_MAT_FLOWER,
        QEL_MAT_WATERLOWERHALF,
        QEL_MAT_WATERUPPERHALF,
        QEL_MAT_WATERUNDER,
        QEL_MAT_CONCRETE,
        QEL_MAT_AIR,
        globalMaterialCount
    };
    // "QEL_MAT_DEFAULT" .. "QEL_MAT_AIR"; null outside the ids.
    static const char16_t* globalMaterialName(int material);

    explicit BaseCollisionModul(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BaseCollisionModul"); }
    CQelString getCategory() override { return CQelString(u"none"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // ---- what the collision description reads; -1: no shape kind.
    int getShapeKind() const override { return -1; }
    CVector3 getPosition() const override { return m_position; }
    CVector3 getRotation() const override { return m_rotation; }
    float getMass() const override { return m_mass; }
    float getDensity() const override { return m_density; }
    float getStaticFriction() const override { return m_staticFriction; }
    float getDynamicFriction() const override { return m_dynamicFriction; }
    float getRestitution() const override { return m_restitution; }
    float getHardness() const override { return m_hardness; }
    int getMaterialKind() const override { return m_globalMaterial; }

    // ---- plain accessors
    void setPosition(const CVector3& v) { m_position = v; }
    // Euler angles in degrees.
    void setRotation(const CVector3& v) { m_rotation = v; }
    void setMass(float v) { m_mass = v; }
    void setDensity(float v) { m_density = v; }
    // Kept and described only; the collision description does not use it.
    bool getTrigger() const { return m_trigger; }
    void setTrigger(bool v) { m_trigger = v; }
    void setStaticFriction(float v) { m_staticFriction = v; }
    void setDynamicFriction(float v) { m_dynamicFriction = v; }
    void setRestitution(float v) { m_restitution = v; }
    void setHardness(float v) { m_hardness = v; }
    int getGlobalMaterial() const { return m_globalMaterial; }
    void setGlobalMaterial(int v) { m_globalMaterial = v; }

private:
    CVector3 m_position{0.0f, 0.0f, 0.0f};
    CVector3 m_rotation{0.0f, 0.0f, 0.0f};
    float m_mass = 1.0f;
    float m_density = 1.0f;
    bool m_trigger = false;
    float m_staticFriction = 0.5f;
    float m_dynamicFriction = 0.5f;
    float m_restitution = 0.2f;
    float m_hardness = 0.5f;
    int m_globalMaterial = QEL_MAT_DEFAULT;
};

// The shapes: each describes the base's members, then its own.
class BoxCollisionModul : public BaseCollisionModul {
public:
    static constexpr int classNumber = 23862364;
    explicit BoxCollisionModul(EntityClass* owner) : BaseCollisionModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BoxCollisionModul"); }
    CQelString getCategory() override { return CQelString(u"Physic/Collision"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    int getShapeKind() const override { return Box; }
    CVector3 getSize() const override { return m_size; }
    void setSize(const CVector3& v) { m_size = v; }

private:
    CVector3 m_size{1.0f, 1.0f, 1.0f};
};

class SphereCollisionModul : public BaseCollisionModul {
public:
    static constexpr int classNumber = 43565434;
    explicit SphereCollisionModul(EntityClass* owner) : BaseCollisionModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SphereCollisionModul"); }
    CQelString getCategory() override { return CQelString(u"Physic/Collision"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    int getShapeKind() const override { return Sphere; }
    float getRadius() const override { return m_radius; }
    void setRadius(float v) { m_radius = v; }

private:
    float m_radius = 1.0f;
};

// The shapes of a radius and a length (capsules and cylinders, standing
// along local z) and those read from a file (a content name, relative and
// resolved by the file layer's rules; an empty name is passed on as it is)
// are one class each over their identity.
template <class Identity>
class AxialCollisionShape : public BaseCollisionModul {
public:
    static constexpr int classNumber = Identity::classNumber;
    explicit AxialCollisionShape(EntityClass* owner) : BaseCollisionModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(Identity::className); }
    CQelString getCategory() override { return CQelString(u"Physic/Collision"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    int getShapeKind() const override { return Identity::kind; }
    float getRadius() const override { return m_radius; }
    void setRadius(float v) { m_radius = v; }
    float getLength() const override { return m_length; }
    void setLength(float v) { m_length = v; }

private:
    float m_radius = 1.0f;
    float m_length = 1.0f;
};

template <class Identity>
class FileCollisionShape : public BaseCollisionModul {
public:
    static constexpr int classNumber = Identity::classNumber;
    explicit FileCollisionShape(EntityClass* owner) : BaseCollisionModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(Identity::className); }
    CQelString getCategory() override { return CQelString(u"Physic/Collision"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    int getShapeKind() const override { return Identity::kind; }
    CQelString getFileName() const override { return m_fileName; }
    void setFileName(const CQelString& v) { m_fileName = v; }

private:
    CQelString m_fileName;
};

struct CapsuleZCollisionIdentity {
    static constexpr int classNumber = 35867445;
    static constexpr int kind = ICollisionShapeModule::Capsule;
    static constexpr const char16_t* className = u"CapsuleZCollisionModul";
};
struct CylinderZCollisionIdentity {
    static constexpr int classNumber = 855745;
    static constexpr int kind = ICollisionShapeModule::Cylinder;
    static constexpr const char16_t* className = u"CylinderZCollisionModul";
};
struct ConvexCollisionIdentity {
    static constexpr int classNumber = 634755;
    static constexpr int kind = ICollisionShapeModule::ConvexHull;
    static constexpr const char16_t* className = u"ConvexCollisionModul";
};
struct TriMeshCollisionIdentity {
    static constexpr int classNumber = 3563654;
    static constexpr int kind = ICollisionShapeModule::TriangleMesh;
    static constexpr const char16_t* className = u"TriMeshCollisionModul";
};

using CapsuleZCollisionModul = AxialCollisionShape<CapsuleZCollisionIdentity>;
using CylinderZCollisionModul = AxialCollisionShape<CylinderZCollisionIdentity>;
using ConvexCollisionModul = FileCollisionShape<ConvexCollisionIdentity>;
using TriMeshCollisionModul = FileCollisionShape<TriMeshCollisionIdentity>;

extern template class AxialCollisionShape<CapsuleZCollisionIdentity>;
extern template class AxialCollisionShape<CylinderZCollisionIdentity>;
extern template class FileCollisionShape<ConvexCollisionIdentity>;
extern template class FileCollisionShape<TriMeshCollisionIdentity>;

} // namespace QelGame
