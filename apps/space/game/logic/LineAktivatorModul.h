// The activator that acts along rays. An activation casts RayCount rays
// from the origin source's point along the direction source (or the
// straight-ahead axis spread at random by RayVariance and RayExponent), or
// aims them at the EntityTarget inside the RayAngle cone; each ray result
// goes to the activator's targets and is then reported as a miss
// (onHitWorld) or a hit (onHitEntity). The base fires its hit output on a
// hit; the voxel tools, the lighter and the line sender replace the reports.
//
// Frames: in space mode 1 origin and direction are in the view frame of the
// reference entity's world object (SourceEntity when it yields one, else the
// user; the world object the entity acts through), in mode 2 in its body
// frame, in any other mode (or without a world object) in world coordinates.
#pragma once

#include "event/EventSource.h"
#include "logic/AktuatorModul.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {

class NetEntity;
struct NetRayResult;

// An input with its accessors: the source (not held), the value for an
// entity or the unset value, and the per-entity write into an instance
// property of the matching kind.
#define ORB_LINE_INPUT(Type, Name, unset)                                                    \
public:                                                                                      \
    IValue<Type>* get##Name() const { return m_##Name; }                                     \
    void set##Name(IValue<Type>* source) { m_##Name = source; }                              \
    Type get##Name##Value(Entity* entity) const { return m_##Name ? m_##Name->getValue(entity) : static_cast<Type>(unset); } \
    void set##Name##Value(Entity* entity, Type value);                                       \
                                                                                             \
private:                                                                                     \
    IValue<Type>* m_##Name = nullptr;

class LineAktivatorModul : public AktuatorModul {
public:
    static constexpr int classNumber = 564643;
    // The most rays one activation casts; a larger RayCount is cut (logged).
    static constexpr int maxRayCount = 256;
    static constexpr float defaultRayLength = 3.0f;

    using HitSource = EventSource4P<Entity*, CVector3, CVector3, float>;

    // The hit output ("P1" hit entity, "P2" hit position, "P3" surface
    // normal, "P4" distance) is made for the owner (which may be null) as a
    // child.
    explicit LineAktivatorModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"LineAktivatorModul"); }
    CQelString getCategory() override { return CQelString(u"Math"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    void activateIndex(EntityInterface* user, int index) override;

    // A ray ended without a hit to report; the base does nothing.
    virtual void onHitWorld(EntityInterface* user, const CVector3& origin, const CVector3& direction);
    // A ray hit an entity, a voxel or other geometry (hit null when no
    // entity was hit). result is the ray query's result when its material
    // stands, null when the report has none (no ray cast, or a hit on the
    // target entity's box). The base fires the hit output for the user.
    virtual void onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                             const CVector3& position, const CVector3& normal, const CIVector3& voxel,
                             int voxelOrientation, float distance, const NetRayResult* result);
    // The voxel mode of the ray query; the base casts without it.
    virtual bool wantsAllHits() { return false; }

    ORB_LINE_INPUT(int, RayCount, 1)
    ORB_LINE_INPUT(bool, RayStopOnHit, true)
    ORB_LINE_INPUT(float, RayVariance, 0)
    ORB_LINE_INPUT(float, RayExponent, 1)
    ORB_LINE_INPUT(Entity*, EntityTarget, nullptr)
    // Handed to the cosine as it is, in radians: the default 70 gives a
    // half-angle of about 50.7 degrees.
    ORB_LINE_INPUT(float, RayAngle, 70)
    ORB_LINE_INPUT(Entity*, SourceEntity, nullptr)

public:
    // Not described: the content connects them in code (not held).
    void setRayOriginSource(IValue<CVector3>* source) { m_origin = source; }
    IValue<CVector3>* getRayOriginSource() const { return m_origin; }
    void setRayDirectionSource(IValue<CVector3>* source) { m_direction = source; }
    IValue<CVector3>* getRayDirectionSource() const { return m_direction; }
    void setRayLengthSource(IValue<float>* source) { m_length = source; }
    IValue<float>* getRayLengthSource() const { return m_length; }
    void setRaySpaceMode(int mode) { m_spaceMode = mode; }
    int getRaySpaceMode() const { return m_spaceMode; }
    // Kept and offered; the activation does not read it.
    void setSecondaryMode(int mode) { m_secondaryMode = mode; }
    int getSecondaryMode() const { return m_secondaryMode; }
    // With it a result without an entity counts as a miss.
    void setUseActivatorFlag(bool flag) { m_useActivator = flag; }
    bool getUseActivatorFlag() const { return m_useActivator; }
    HitSource* getHitEventSource() const { return m_hitSource; }

protected:
    // The ray of an activation without spread or entity target: from the
    // origin source's point (through the frame of the space mode) along the
    // direction source, else the straight-ahead axis, with the ray length;
    // `from` is the reference entity's world object, which the query
    // ignores.
    struct StraightRay {
        NetEntity* from;
        CVector3 origin;
        CVector3 direction;
        float length;
    };
    StraightRay straightRay(EntityInterface* user) const;

private:
    struct Frame;
    Frame frameOf(EntityInterface* user) const;
    CVector3 rayDirection(const Frame& frame, const CVector3& proposed) const;
    CVector3 spreadDirection(const Frame& frame, float variance, float exponent) const;
    void reportWithoutRay(EntityInterface* user, const Frame& frame, float variance, float exponent);

    IValue<CVector3>* m_origin = nullptr;
    IValue<CVector3>* m_direction = nullptr;
    IValue<float>* m_length = nullptr;
    int32_t m_spaceMode = 1;
    int32_t m_secondaryMode = 1;
    bool m_useActivator = false;
    HitSource* m_hitSource; // a child: the container holds it
};

#undef ORB_LINE_INPUT

} // namespace QelGame
