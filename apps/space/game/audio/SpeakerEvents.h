// The speaker's event: speaks its text (empty by default).
#pragma once

#include "audio/SpeakerModul.h"
#include "entity/Entity.h"
#include "event/EventCompanions.h"

namespace QelGame {

class Event_SpeakerModul_doSpeak : public ModulEvent<Event_SpeakerModul_doSpeak, 64345, SpeakerModul> {
public:
    CQelString text;
    static auto params() { return std::make_tuple(eventParam(u"text", &Event_SpeakerModul_doSpeak::text)); }
    void call(SpeakerModul& speaker, EntityInterface* entity, Entity* /*sender*/) { speaker.doSpeak(entity, text); }
};
using Event_SpeakerModul_doSpeakCreator = EventCreatorOf<Event_SpeakerModul_doSpeak>;

} // namespace QelGame
