/*
 * Blends several steering inputs into one acceleration per entity. think hands the entity to
 * combine, which walks the list in order and spends a length budget on the weighted forces, so
 * list order is priority; the sum goes out through setAcceleration.
 */
#include "steering/CombineMovementModul.h"

#include "ai/AIControllerClass.h"
#include "entity/Entity.h"
#include "io/ValueText.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

void InputCombineMovement::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ReferenceADR::describeProperties(op, flags);
    op->setParent(u"ReferenceADR");
    describeInput(op, u"InputForce", &m_InputForce, vector3ToString(CVector3(0, 0, 0)));
    describeInput(op, u"On", &m_On, boolToString(true));
    op->addProperty(u"Weight", new CUniversalVarAccessTemplate<float>(&m_weight), floatToString(1.0f));
}

CombineMovementModul::~CombineMovementModul()
{
    m_inputs.clear();
}

void CombineMovementModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    BaseAIMovementModul::describeProperties(op, flags);
    op->setParent(u"BaseAIMovementModul");
    op->addListProperty(u"Input", new CUniversalListReferenceAccess<InputCombineMovement>(&m_inputs),
                        SCode(InputCombineMovement::classNumber), {}, op->getEntity());
    describeInput(op, u"MaxSteeringForce", &m_MaxSteeringForce, floatToString(defaultMaxSteeringForce));
}

CVector3 CombineMovementModul::combine(Entity* entity)
{
    const float budget = getMaxSteeringForceValue(entity);
    CVector3 sum(0, 0, 0);
    for (InputCombineMovement* input : m_inputs) {
        if (!input)
            continue;
        // The force is asked for before the switch is looked at, so a switched-off input is still
        // evaluated.
        const CVector3 force = input->getInputForceValue(entity);
        if (input->getOn() && !input->getOnValue(entity))
            continue;
        const CVector3 weighted = force * input->getWeight();
        // Measured on the sum, not on the lengths added: with budget 128 and sum (100, 0, 0), a
        // weighted (0, 0, 60) is cut to (0, 0, 28), the sum is then about 103.8 long and 24.2
        // remain.
        const float left = budget - sum.length();
        if (left < 0)
            break;
        const float length = weighted.length();
        // The epsilon branch keeps a near-zero length out of the division below.
        if (left > length)
            sum += weighted;
        else if (length < QEL_NORMALIZE_EPSILON)
            sum += weighted * left;
        else
            sum += weighted * left / length;
    }
    return sum;
}

void CombineMovementModul::think(EntityInterface* entity, double /*seconds*/)
{
    if (!beginThink(entity))
        return;
    setAcceleration(entity, combine(entity));
}

} // namespace QelGame
