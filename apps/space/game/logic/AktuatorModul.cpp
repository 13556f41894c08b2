/*
 * Runs the registered modifiers on one entity that a subclass has found. addTarget fills the list
 * in order, and activateTargets walks it, asking modify either to test or to act.
 */
#include "logic/AktuatorModul.h"

#include "logic/IModifier.h"
#include "logic/LogicEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_AktuatorModul_activate);
QEL_REGISTER_EVENT(Event_AktuatorModul_activateIndex);

AktuatorModul::AktuatorModul(EntityClass* owner)
    : EntityModulContainer(owner), m_activation(new EventSource1P<Entity*>(owner, this))
{
}

void AktuatorModul::addTarget(IModifier* target, const CQelString& label)
{
    // The two lists grow together, so one index fits a modifier and its label.
    m_targets.push_back(target);
    m_labels.push_back(label);
}

void AktuatorModul::activateTargets(EntityInterface* entity, Entity* target, NetRayResult* hit, int skip)
{
    // By position: a modifier may add targets while it runs.
    for (size_t i = 0; i < m_targets.size(); ++i) {
        IModifier* modifier = m_targets[i];
        if (!m_stopAtFirst) {
            modifier->modify(entity, target, false, hit);
        } else if (skip > 0) {
            // With skip 1 and targets A (refuses), B and C (both apply), A leaves skip at 1, B is
            // only tested and brings it to 0, and C is applied and ends the walk.
            if (modifier->modify(entity, target, true, hit))
                --skip;
        } else if (modifier->modify(entity, target, false, hit)) {
            return;
        }
    }
}

} // namespace QelGame
