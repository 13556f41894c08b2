// The small steering behaviours. Seek, flee, arrive and stop ask for a
// desired velocity and answer the acceleration (desired - current) /
// TimeToTarget, with which an entity reaches that velocity in about
// TimeToTarget seconds; the pursuit filter answers a point instead (where a
// pursued entity will be), meant for the Target of a seek or an arrive.
//
//   SeekModul           towards Target at Speed
//   StopModul           to a standstill; rising at 1 unit per second while
//                       WaterPoint (in the entity's own frame) is in water
//                       and GoToWaterSurface is on
//   FleeModul           away from Target at Speed while it is within Distance
//                       (nothing, not even braking, beyond it)
//   ArriveModul         like seek, the speed falling linearly to 0 within
//                       ArriveDistance of the target
//   PursuitFilterModul  EntityPosition ahead along EntityDirection by the
//                       time this entity needs to cover the distance; the
//                       position itself when the two come head-on
//
// With Flat on, seek, flee and arrive leave out the height difference of
// their direction and the pursuit filter works in the horizontal plane.
// A TimeToTarget or ArriveDistance of 0, or a pursuit with no speed on
// either side, gives (0, 0, 0) for that tick (see the base).
#pragma once

#include "steering/BaseAIMovementModul.h"

namespace QelGame {

// Speed and TimeToTarget, shared by the behaviours that ask for a speed.
class SpeedBehaviour : public BaseAIMovementModul {
public:
    static constexpr float defaultSpeed = 4.0f;
    static constexpr float defaultTimeToTarget = 1.0f;

    explicit SpeedBehaviour(EntityClass* owner) : BaseAIMovementModul(owner) {}
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }

    ORB_MODUL_INPUT(CVector3, Target, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(float, Speed, defaultSpeed)
    ORB_MODUL_INPUT(float, TimeToTarget, defaultTimeToTarget)

protected:
    // (desired - velocity) / time.
    static CVector3 towards(const CVector3& desired, const CVector3& velocity, float time);
    // The base's, then "Target" and "Speed" under "BaseAIMovementModul".
    void describeTargetAndSpeed(CEntityModulDescOperator* op, int flags);
    void describeTimeToTarget(CEntityModulDescOperator* op);
};

class SeekModul : public SpeedBehaviour {
public:
    static constexpr int classNumber = 1296471;

    explicit SeekModul(EntityClass* owner) : SpeedBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SeekModul"); }
    // After the base's: "Target", "Speed", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;
};

class StopModul : public BaseAIMovementModul {
public:
    static constexpr int classNumber = 486431;

    explicit StopModul(EntityClass* owner) : BaseAIMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"StopModul"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // After the base's: "TimeToTarget", "GoToWaterSurface", "WaterPoint".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // An entity without world object has no water point and no motion:
    // (0, 0, 0).
    void think(EntityInterface* entity, double seconds) override;

    bool getGoToWaterSurface() const { return m_goToWaterSurface; }
    void setGoToWaterSurface(bool on) { m_goToWaterSurface = on; }
    const CVector3& getWaterPoint() const { return m_waterPoint; }
    void setWaterPoint(const CVector3& point) { m_waterPoint = point; }

    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)

private:
    bool m_goToWaterSurface = true;
    CVector3 m_waterPoint;
};

class FleeModul : public SpeedBehaviour {
public:
    static constexpr int classNumber = 62947523;
    static constexpr float defaultDistance = 32.0f;

    explicit FleeModul(EntityClass* owner) : SpeedBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"FleeModul"); }
    // After the base's: "Target", "Speed", "Distance", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    ORB_MODUL_INPUT(float, Distance, defaultDistance)
};

class ArriveModul : public SpeedBehaviour {
public:
    static constexpr int classNumber = 4293743;

    explicit ArriveModul(EntityClass* owner) : SpeedBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ArriveModul"); }
    // After the base's: "Target", "Speed", "ArriveDistance", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    ORB_MODUL_INPUT(float, ArriveDistance, 1.0f)
};

class PursuitFilterModul : public BaseAIMovementModul {
public:
    static constexpr int classNumber = 2467334;

    explicit PursuitFilterModul(EntityClass* owner) : BaseAIMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"PursuitFilterModul"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // After the base's: "EntityPosition", "EntityDirection", "EntitySpeed".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    ORB_MODUL_INPUT(CVector3, EntityPosition, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(CVector3, EntityDirection, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(float, EntitySpeed, 1.0f)
};

} // namespace QelGame
