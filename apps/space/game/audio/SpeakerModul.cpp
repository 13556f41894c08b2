/*
 * Keeps the words an entity last spoke in one item of its instance data, and emits a trigger each
 * time new words are stored.
 */
#include "audio/SpeakerModul.h"

#include "audio/SpeakerEvents.h"
#include "io/NodeItem.h"
#include "property/ItemAccess.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_SpeakerModul_doSpeak);

void SpeakerModul::doRegister(CNodeDescription* stateDescription)
{
    AudioEmitter::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_lastOutput, getName() + u"LastOutput", CQelString());
}

void SpeakerModul::doSpeak(Entity* entity, const CQelString& text)
{
    // Stored before the emit, so that a listener asking for the sound text during the trigger gets
    // the new words.
    setLastOutput(entity, text);
    emitTrigger(entity);
}

CQelString SpeakerModul::getLastOutput(Entity* entity)
{
    return property_detail::readItem(entity, m_lastOutput, CQelString());
}

void SpeakerModul::setLastOutput(Entity* entity, const CQelString& text)
{
    property_detail::writeItem(entity, m_lastOutput, text);
}

} // namespace QelGame
