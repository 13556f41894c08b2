// The combiner of steering behaviours: walks its ordered list of weighted
// inputs and adds each weighted acceleration to a running sum, never more
// of it than the budget left (MaxSteeringForce minus the length of the sum
// so far); a longer contribution is cut to that length, and a budget below
// zero ends the walk. Earlier inputs win when the budget is short. The sum
// is the combiner's own "Result", so an applier or another combiner reads
// it like any behaviour's.
#pragma once

#include "containers/GrowList.h"
#include "core/QelOB.h"
#include "steering/BaseAIMovementModul.h"

namespace QelGame {

// One entry of a combiner's list: the input, its weight and its switch.
// The class creator makes it with Weight 0 (so an entry read without its
// stored values adds nothing); the described default is 1.
class InputCombineMovement : public ReferenceADR {
public:
    static constexpr int classNumber = 57356334;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"InputCombineMovement"); }
    // Parent "ReferenceADR": "InputForce", "On", "Weight".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    float getWeight() const { return m_weight; }
    void setWeight(float weight) { m_weight = weight; }

    ORB_MODUL_INPUT(CVector3, InputForce, CVector3(0, 0, 0))
    ORB_MODUL_INPUT(bool, On, true)

private:
    float m_weight = 0;
};

class CombineMovementModul : public BaseAIMovementModul {
public:
    static constexpr int classNumber = 3579012;
    static constexpr float defaultMaxSteeringForce = 128.0f;
    using InputList = CReferenceGrowList<InputCombineMovement>;

    explicit CombineMovementModul(EntityClass* owner) : BaseAIMovementModul(owner) {}
    ~CombineMovementModul() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CombineMovementModul"); }
    CQelString getCategory() override { return CQelString(u"AI/Steering"); }
    // After the base's: "Input" (a list of InputCombineMovement),
    // "MaxSteeringForce".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    void think(EntityInterface* entity, double seconds) override;

    // The budget walk over the list for the entity.
    CVector3 combine(Entity* entity);

    // ---- the list (indexes in range; insert takes 0 up to the count)
    InputList& getInputs() { return m_inputs; }
    int getInputCount() const { return m_inputs.getCount(); }
    InputCombineMovement* getInput(int index) const { return m_inputs.get(index); }
    void addInput(InputCombineMovement* input) { m_inputs.pushBack(input); }

    ORB_MODUL_INPUT(float, MaxSteeringForce, defaultMaxSteeringForce)

private:
    InputList m_inputs;
};

} // namespace QelGame
