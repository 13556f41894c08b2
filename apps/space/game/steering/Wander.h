// Roaming without a goal.
//
//   WanderModul       a point drifts by Jitter per second on a circle of
//                     Radius that lies Distance ahead of the entity (its own
//                     +z); the entity is pulled towards it at Speed. Flat
//                     keeps the point and the direction level; otherwise the
//                     direction's pitch is limited to MaxXAngle degrees, and
//                     a point straight above or below asks for no velocity.
//   WanderWaterModul  swims along straight lines to random targets in water:
//                     a new direction turns the previous heading by random
//                     angles (ChangeXAngle pitch, ChangeYAngle heading, each
//                     widened by AddChange*Angle for every search that found
//                     nothing), keeps WallDistance from walls and keeps the
//                     limits of height above the ground and depth below the
//                     surface (negative: off). Without a target it brakes.
//
// The target cycle (TargetWanderBehaviour, shared with the constrained
// wander): a target is followed until it is closer than ArriveDistance, the
// entity is farther than LineDistance from the line it started on, or the
// time-out (distance / Speed + 1 seconds) runs out; then a new one is
// searched in the same think. An inactive think drops the target.
//
// NewDirSteps (and the constrained wander's TryCount) come from class
// descriptions and every try casts rays: at most maxTries are made, and a
// larger value is logged once per module.
#pragma once

#include "steering/BaseAIMovementModul.h"

namespace QelGame {

class WanderModul : public BaseAIMovementModul {
public:
    static constexpr int classNumber = 9468125;

    explicit WanderModul(EntityClass* owner) : BaseAIMovementModul(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WanderModul"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // After the base's: "Speed", "Radius", "Distance", "Jitter",
    // "MaxXAngle", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The base's items, then "<name>WanderTarget".
    void doRegister(CNodeDescription* stateDescription) override;
    void think(EntityInterface* entity, double seconds) override;

    // The wander point relative to the circle's centre, in the entity's axes.
    CVector3 getWanderTarget(Entity* entity);
    void setWanderTarget(Entity* entity, const CVector3& point);

    float getMaxXAngle() const { return m_maxXAngle; }
    void setMaxXAngle(float degrees) { m_maxXAngle = degrees; }

    ORB_MODUL_INPUT(float, Speed, 4.0f)
    ORB_MODUL_INPUT(float, Radius, 2.0f)
    ORB_MODUL_INPUT(float, Distance, 2.0f)
    ORB_MODUL_INPUT(float, Jitter, 0.5f)
    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)

private:
    float m_maxXAngle = 30.0f;
    CDefaultItem<CVector3>* m_wanderTargetItem = nullptr; // owned by the state description
};

class TargetWanderBehaviour : public BaseAIMovementModul {
public:
    static constexpr int maxTries = 64;

    explicit TargetWanderBehaviour(EntityClass* owner) : BaseAIMovementModul(owner) {}
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // The base's items, then "<name>Source", "Target", "TimeOut",
    // "HasTarget", "SearchTargetIndex".
    void doRegister(CNodeDescription* stateDescription) override;
    void think(EntityInterface* entity, double seconds) override;

    // ---- per entity
    CVector3 getSource(Entity* entity);
    void setSource(Entity* entity, const CVector3& point);
    CVector3 getTarget(Entity* entity);
    void setTarget(Entity* entity, const CVector3& point);
    double getTimeOut(Entity* entity);
    void setTimeOut(Entity* entity, double seconds);
    bool getHasTarget(Entity* entity);
    void setHasTarget(Entity* entity, bool on);
    int getSearchTargetIndex(Entity* entity);
    void setSearchTargetIndex(Entity* entity, int index);

    ORB_MODUL_INPUT(float, Speed, 4.0f)
    ORB_MODUL_INPUT(float, MinTargetDistance, 1.0f)
    ORB_MODUL_INPUT(float, MaxTargetDistance, 4.0f)
    ORB_MODUL_INPUT(float, ArriveDistance, 0.5f)
    ORB_MODUL_INPUT(float, LineDistance, 0.5f)
    ORB_MODUL_INPUT(float, ChangeXAngle, 30.0f)
    ORB_MODUL_INPUT(float, ChangeYAngle, 30.0f)
    ORB_MODUL_INPUT(float, AddChangeXAngle, 0.0f)
    ORB_MODUL_INPUT(float, AddChangeYAngle, 30.0f)
    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)

protected:
    // The heading and the angle widths of one search.
    struct SearchFrame {
        CVector3 heading;
        float xWidth;
        float yWidth;
    };

    // The base's, then "Speed" .. "AddChangeYAngle" under
    // "BaseAIMovementModul".
    void describeTargetWander(CEntityModulDescOperator* op, int flags);
    void describeTimeToTarget(CEntityModulDescOperator* op);
    // Searches from the position; a found target goes through acceptTarget.
    virtual void searchTarget(Entity* entity, CAIControllerClass* access, const CVector3& position) = 0;
    // The acceleration while no target is followed.
    virtual CVector3 brake(Entity* entity, const CVector3& velocity) = 0;
    // The previous heading ((1, 0, 0) before any target) and the angle
    // widths; counts the search.
    SearchFrame beginSearch(Entity* entity);
    // A candidate direction: the heading turned by the random pitch and
    // heading change (two draws).
    static CVector3 candidateDirection(const SearchFrame& frame);
    void acceptTarget(Entity* entity, const CVector3& source, const CVector3& target);
    // The number of tries, at most maxTries; a larger value is logged once.
    int cappedTries(int count, const char* what);

private:
    bool m_loggedCap = false;
    CDefaultItem<CVector3>* m_sourceItem = nullptr;    // owned by the state description
    CDefaultItem<CVector3>* m_targetItem = nullptr;    // owned by the state description
    CDefaultItem<double>* m_timeOutItem = nullptr;     // owned by the state description
    CDefaultItem<bool>* m_hasTargetItem = nullptr;     // owned by the state description
    CDefaultItem<int>* m_searchIndexItem = nullptr;    // owned by the state description
};

class WanderWaterModul : public TargetWanderBehaviour {
public:
    static constexpr int classNumber = 345345654;

    explicit WanderWaterModul(EntityClass* owner) : TargetWanderBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WanderWaterModul"); }
    // After the shared ones: "CheckConstraintsOnTarget", "NewDirSteps",
    // "WallDistance", "MaxGroundDistance", "MinGroundDistance",
    // "MaxWaterPlaneDistance", "MinWaterPlaneDistance", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    bool getCheckConstraintsOnTarget() const { return m_checkConstraintsOnTarget; }
    void setCheckConstraintsOnTarget(bool on) { m_checkConstraintsOnTarget = on; }
    int getNewDirSteps() const { return m_newDirSteps; }
    void setNewDirSteps(int steps) { m_newDirSteps = steps; }

    ORB_MODUL_INPUT(float, WallDistance, 0.5f)
    ORB_MODUL_INPUT(float, MaxGroundDistance, -1.0f)
    ORB_MODUL_INPUT(float, MinGroundDistance, -1.0f)
    ORB_MODUL_INPUT(float, MaxWaterPlaneDistance, -1.0f)
    ORB_MODUL_INPUT(float, MinWaterPlaneDistance, -1.0f)

protected:
    void searchTarget(Entity* entity, CAIControllerClass* access, const CVector3& position) override;
    // -velocity.
    CVector3 brake(Entity* entity, const CVector3& velocity) override;

private:
    bool m_checkConstraintsOnTarget = false;
    int m_newDirSteps = 1;
};

} // namespace QelGame
