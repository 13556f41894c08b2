// The flocking behaviours. Each names a sense unit of its class; the
// neighbours of an entity are the entries of its record in that unit other
// than the entity itself whose offset (horizontal when Flat) is at most
// MaxDistance long. An entity sensed through two connections counts twice.
//
//   SeperationModul  away from each neighbour, by its direction divided by
//                    its distance, times ForceScal; a neighbour at the
//                    entity's own place has no direction and is left out
//   AlignmentModul   (the neighbours' mean forward direction - the own) /
//                    TimeToTarget
//   CohesionModul    towards the neighbours' centre at Speed, as a seek
//
// ForceScal is described for all three and used by separation only. No
// sense unit, no access object or a TimeToTarget of 0 give (0, 0, 0).
#pragma once

#include "steering/BaseAIMovementModul.h"

namespace QelGame {

class DefaultSenseReceiverUnit;

class FlockingBehaviour : public BaseAIMovementModul {
public:
    explicit FlockingBehaviour(EntityClass* owner) : BaseAIMovementModul(owner) {}
    CQelString getCategory() override { return CQelString(u"AI/Steering/Flocking"); }

    DefaultSenseReceiverUnit* getSenseUnit() const { return m_senseUnit; }
    void setSenseUnit(DefaultSenseReceiverUnit* unit) { m_senseUnit = unit; }

    ORB_MODUL_INPUT(float, MaxDistance, 1.0f)
    ORB_MODUL_INPUT(float, ForceScal, 1.0f)

protected:
    // The base's, then "SenseUnit", "MaxDistance", "ForceScal" under
    // "BaseAIMovementModul".
    void describeFlocking(CEntityModulDescOperator* op, int flags);
    // Calls visit(neighbour, its position, offset, distance) for every
    // neighbour of the entity at the position; nothing without a sense unit.
    template <class Visit>
    void forEachNeighbour(Entity* entity, const CVector3& position, Visit&& visit);

private:
    DefaultSenseReceiverUnit* m_senseUnit = nullptr;
};

class SeperationModul : public FlockingBehaviour {
public:
    static constexpr int classNumber = 2463803;

    explicit SeperationModul(EntityClass* owner) : FlockingBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SeperationModul"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;
};

class AlignmentModul : public FlockingBehaviour {
public:
    static constexpr int classNumber = 38573523;

    explicit AlignmentModul(EntityClass* owner) : FlockingBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"AlignmentModul"); }
    // After the shared ones: "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)
};

class CohesionModul : public FlockingBehaviour {
public:
    static constexpr int classNumber = 4692241;

    explicit CohesionModul(EntityClass* owner) : FlockingBehaviour(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CohesionModul"); }
    // After the shared ones: "Speed", "TimeToTarget".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    ORB_MODUL_INPUT(float, Speed, 1.0f)
    ORB_MODUL_INPUT(float, TimeToTarget, 1.0f)
};

} // namespace QelGame
