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
    // Calls visit(other, its position, offset, inside) for every entity the
    // sense unit senses for the entity at the position (the entity itself
    // left out), in the unit's order, with inside telling whether it is a
    // neighbour: its offset (horizontal when Flat) at most MaxDistance long.
    // Nothing without a sense unit. The test compares the squared length
    // (offset.dotProduct(offset)) with the largest square whose root is
    // within MaxDistance, which answers as comparing the root would; a visit
    // that needs the distance takes the root of the same sum.
    template <class Visit>
    void forEachSensed(Entity* entity, const CVector3& position, Visit&& visit);

private:
    DefaultSenseReceiverUnit* m_senseUnit = nullptr;
};

// The largest float s with sqrt(s) <= limit, so that for every float x
// (sqrt(x) <= limit) == (x <= s); -1 when no x passes (a limit below 0 or
// not a number).
float squaredLimit(float limit);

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
