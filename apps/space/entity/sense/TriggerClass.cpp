/*
 * Keeps the values of a trigger class and turns a strength into a distance. A child copies its
 * parent's values once, when it is made, while the parent link stays for isKindOf. getReach
 * inverts the falloff that getStrengthAt applies.
 */
#include "sense/TriggerClass.h"

#include <cmath>

namespace QelGraph {

CQelString triggerDecreaseTypeName(int type)
{
    switch (type) {
    case dtLinear:
        return CQelString(u"dtLinear");
    case dtQuadratic:
        return CQelString(u"dtQuadratic");
    default:
        return CQelString();
    }
}

TriggerClass::TriggerClass(SenseManager* manager, TriggerClass* parent) : m_parent(parent), m_manager(manager)
{
    // Later changes to the parent's values do not reach the child.
    if (parent)
        m_values = parent->m_values;
}

void TriggerClass::setValues(const TriggerClassValues& values)
{
    setMinimumSense(values.minimumSense);
    setDecreasePerUnit(values.decreasePerUnit);
    setDecreaseType(values.decreaseType);
    setTravelSpeed(values.travelSpeed);
    setVisibleTest(values.visibleTest);
}

bool TriggerClass::isKindOf(const TriggerClass* other) const
{
    if (!other)
        return false;
    // The chain cannot loop: a parent is fixed when its child is made.
    for (const TriggerClass* c = this; c; c = c->m_parent.get())
        if (c == other)
            return true;
    return false;
}

float TriggerClass::getReach(float strength) const
{
    // Written so that every comparison with a value that is no number
    // fails towards reach 0.
    const float above = strength - m_values.minimumSense;
    if (!(above > 0.0f))
        return 0.0f;
    const float perUnit = m_values.decreasePerUnit;
    if (std::isnan(perUnit))
        return 0.0f;
    if (!(perUnit > 0.0f))
        return maxReach;
    // With minimum 0.1 and 0.1 per unit, strength 1.0 leaves 0.9 above the minimum: reach 9 when
    // linear, 3 when quadratic. Infinity divided by infinity is no number and ends at 0 below.
    float reach = above / perUnit;
    if (m_values.decreaseType == dtQuadratic)
        reach = std::sqrt(reach);
    if (!(reach >= 0.0f))
        return 0.0f;
    return reach < maxReach ? reach : maxReach;
}

} // namespace QelGraph
