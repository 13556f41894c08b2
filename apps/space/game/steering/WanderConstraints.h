// Wandering from target to target with the judgement of each candidate left
// to the behaviour's child constraints.
//
// A search asks every constraint child (in child order) which probes it
// needs (prepareInfo), then makes TryCount tries (at most maxTries): a
// random direction around the previous heading and a random length; the
// constraints may turn it up or down (adjustTarget), the world ray is cast
// when one asked for it, they may shorten or refuse the path (adjustPath),
// and then they judge the candidate at its length and at half of it
// (checkTarget: refuse it or add a cost). The cheapest candidate is taken
// when its cost is below CostTolerance; one costing at most 0.01 ends the
// search at once. A path refused by adjustPath stays refused.
//
// The ground distances of a line are measured: below the entity once per
// search, below the candidate before each judgement, each over the longest
// ground probe a constraint asked for plus 0.5.
//
//   Wander_WorldCollisionConstraint  keeps Distance from the first hit of
//                                    the ray; refuses a path shorter than
//                                    0.01 then
//   Wander_StayInWater               refuses a target out of water
//   Wander_NoWater                   refuses a target in water, unless the
//                                    entity is in water already
//   Wander_DistanceConstraint        heights against the ground and the
//                                    water (Type, Distance); see the kinds
#pragma once

#include "steering/Wander.h"

namespace QelGame {

// The probes a search makes for its constraints.
class WanderConstraintInfo : public CQelOB {
public:
    bool needsRay = false;
    bool needsGroundProbe = false;
    float groundProbeDistance = -1.0f;
    float rayExtraDistance = -1.0f;
};

// One candidate: the target is origin + direction * length.
class WanderLine : public CQelOB {
public:
    CVector3 target() const { return origin + direction * length; }

    bool groundMeasured = false;
    bool rayDone = false;
    float freeDistance = 1.0f;
    float cost = 0.0f;
    float startGroundDistance = 0.0f;
    float targetGroundDistance = 0.0f;
    CVector3 origin = CVector3(0, 0, 0);
    CVector3 direction = CVector3(0, 0, 1);
    float length = 1.0f;
    bool rejected = false;
    CAIControllerClass* entityAccess = nullptr; // the entity's, kept in its instance data
};

class WanderConstraint : public EntityModulContainer {
public:
    static constexpr int classNumber = 7543634;

    explicit WanderConstraint(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WanderConstraint"); }
    CQelString getCategory() override { return CQelString(u"child"); }
    // Parent "EntityModulContainer": "Active".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    virtual void prepareInfo(Entity* entity, WanderConstraintInfo& info);
    // True when the direction was changed.
    virtual bool adjustTarget(Entity* entity, WanderLine& line);
    // True when the line was changed.
    virtual bool adjustPath(Entity* entity, WanderLine& line);
    virtual void checkTarget(Entity* entity, WanderLine& line);

    // Described and stored; the constrained wander asks every constraint.
    ORB_MODUL_INPUT(bool, Active, true)

protected:
    // The base's, then parent "WanderConstraint".
    void describeConstraint(CEntityModulDescOperator* op, int flags);
};

class Wander_WorldCollisionConstraint : public WanderConstraint {
public:
    static constexpr int classNumber = 3455634;

    explicit Wander_WorldCollisionConstraint(EntityClass* owner) : WanderConstraint(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"Wander_WorldCollisionConstraint"); }
    // After "Active": "Distance".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // Asks for the ray, with Distance beyond the candidate.
    void prepareInfo(Entity* entity, WanderConstraintInfo& info) override;
    bool adjustPath(Entity* entity, WanderLine& line) override;

    ORB_MODUL_INPUT(float, Distance, 0.5f)
};

class Wander_StayInWater : public WanderConstraint {
public:
    static constexpr int classNumber = 9545385;

    explicit Wander_StayInWater(EntityClass* owner) : WanderConstraint(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"Wander_StayInWater"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void checkTarget(Entity* entity, WanderLine& line) override;
};

class Wander_NoWater : public WanderConstraint {
public:
    static constexpr int classNumber = 8456032;

    explicit Wander_NoWater(EntityClass* owner) : WanderConstraint(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"Wander_NoWater"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void checkTarget(Entity* entity, WanderLine& line) override;
};

// D = Distance, s and u the ground distances below the entity and below
// the target (1 while not measured), w the world's water height, pos the
// entity, t the target. adjustTarget reverses the direction's height when
// it heads the wrong way; checkTarget adds a cost:
//   0 min ground           D > s, heading down    D - u when D > u
//   1 max ground           s > D, heading up      u - D when u > D
//   2 min under water      dry at pos + D, up     dry at t + D: 0.75 when
//                                                 also dry at t + D - 0.5
//                                                 (D > 0.5), else 0.25
//   3 max under water      wet at pos + D, down   wet at t + D: 0.75 when
//                                                 also wet at t + D + 0.5,
//                                                 else 0.25
//   4 min ground and water D > max(s, w), down    D - max(u, w) when larger
//   5 max ground and water max(s, w) > D, up      max(u, w) - D when larger
// Types 0, 1, 4 and 5 ask for the ground probe over Distance. AllowFail is
// described and stored only. Without a voxel world, w leaves max(s, w) to s.
class Wander_DistanceConstraint : public WanderConstraint {
public:
    static constexpr int classNumber = 8247429;
    enum Type : int {
        wdcMinGroundDistance = 0,
        wdcMaxGroundDistance = 1,
        wdcMinSubWaterDistance = 2,
        wdcMaxSubWaterDistance = 3,
        wdcMinGroundAndWaterDistance = 4,
        wdcMaxGroundAndWaterDistance = 5
    };

    explicit Wander_DistanceConstraint(EntityClass* owner) : WanderConstraint(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"Wander_DistanceConstraint"); }
    // After "Active": "Type", "Distance", "AllowFail".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void prepareInfo(Entity* entity, WanderConstraintInfo& info) override;
    bool adjustTarget(Entity* entity, WanderLine& line) override;
    void checkTarget(Entity* entity, WanderLine& line) override;

    int getType() const { return m_type; }
    void setType(int type) { m_type = type; }
    bool getAllowFail() const { return m_allowFail; }
    void setAllowFail(bool on) { m_allowFail = on; }

    ORB_MODUL_INPUT(float, Distance, 0.5f)

private:
    int m_type = wdcMinGroundDistance;
    bool m_allowFail = false;
};

class WanderWithContraints : public TargetWanderBehaviour {
public:
    static constexpr int classNumber = 45236432;

    explicit WanderWithContraints(EntityClass* owner) : TargetWanderBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"WanderWithContraints"); }
    // After the shared ones: "CostTolerance", "TryCount", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    float getCostTolerance() const { return m_costTolerance; }
    void setCostTolerance(float tolerance) { m_costTolerance = tolerance; }
    int getTryCount() const { return m_tryCount; }
    void setTryCount(int count) { m_tryCount = count; }

protected:
    void searchTarget(Entity* entity, CAIControllerClass* access, const CVector3& position) override;
    // -velocity / TimeToTarget.
    CVector3 brake(Entity* entity, const CVector3& velocity) override;

private:
    float m_costTolerance = 0.2f;
    int m_tryCount = 1;
};

} // namespace QelGame
