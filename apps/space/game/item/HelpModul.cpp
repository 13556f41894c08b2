/*
 * Reads its optional sources anew on each show and sends up to two messages through the entity,
 * help text first; a missing or -1 help number drops the first message but not the second.
 */
#include "item/HelpModul.h"

#include "entity/Entity.h"
#include "item/HelpEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HelpModul_show);

void HelpModul::show(EntityInterface* entity)
{
    if (m_helpNumber) {
        const int number = m_helpNumber->getValue(entity);
        if (number != noHelp)
            entity->sendMessageString(number, kindHelpText, m_text ? m_text->getValue(entity) : CQelString());
    }
    int value = -1;
    if (m_secondValue) {
        value = m_secondValue->getValue(entity);
        if (value == 0)
            return;
    }
    entity->sendMessageString(value, kindAfterHelp, CQelString());
}

} // namespace QelGame
