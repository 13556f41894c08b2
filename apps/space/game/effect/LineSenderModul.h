// A line activator that sends an effect for the outcome of each ray it
// casts, through the effect sender it points to: a miss along the whole ray,
// a hit at the hit point with the surface normal and the material hit.
#pragma once

#include "logic/LineAktivatorModul.h"
#include "modul/Value.h"

namespace QelGame {

class EffectSenderModul;
struct SOnceRay;

class LineSenderModul : public LineAktivatorModul {
public:
    static constexpr int classNumber = 67433;
    static constexpr float defaultRadius = 0.25f;

    explicit LineSenderModul(EntityClass* owner) : LineAktivatorModul(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"LineSenderModul"); }
    CQelString getCategory() override { return CQelString(u"Effects"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // Start, weapon origin and target at the ray origin, every vector along
    // the ray, the miss distance, no target entity, QEL_MAT_AIR.
    void onHitWorld(EntityInterface* user, const CVector3& origin, const CVector3& direction) override;
    // Target at the hit point, target vector the surface normal, the hit
    // distance and entity; the material of the ray result when there is
    // one, else QEL_MAT_AIR.
    void onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                     const CVector3& position, const CVector3& normal, const CIVector3& voxel, int voxelOrientation,
                     float distance, const NetRayResult* result) override;

    void setRadius(IValue<float>* input) { m_radius = input; }
    IValue<float>* getRadius() const { return m_radius; }
    // 0.25 without an input.
    float getRadiusValue(Entity* entity) const { return m_radius ? m_radius->getValue(entity) : defaultRadius; }
    // Into the entity's instance data when the input is a per-entity float
    // variable; any other input is left alone.
    void setRadiusValue(Entity* entity, float value);
    // Not held; without one nothing is sent.
    void setSenderModul(EffectSenderModul* sender) { m_sender = sender; }
    EffectSenderModul* getSenderModul() const { return m_sender; }

private:
    void send(EntityInterface* user, SOnceRay& record);

    IValue<float>* m_radius = nullptr;
    EffectSenderModul* m_sender = nullptr;
};

} // namespace QelGame
