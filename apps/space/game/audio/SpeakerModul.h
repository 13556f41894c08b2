// An audio emitter whose triggers carry words instead of a sound file:
// doSpeak stores the text as the entity's last output ("<name>LastOutput",
// kept in the entity's instance data until the next doSpeak) and emits, so
// that listeners put the text on one of their channels. Built by code only.
#pragma once

#include "audio/AudioEmitter.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class SpeakerModul : public AudioEmitter {
public:
    explicit SpeakerModul(EntityClass* owner) : AudioEmitter(owner) {}
    CQelString getClassName() override { return CQelString(u"SpeakerModul"); }
    // The children's items, then the last output.
    void doRegister(CNodeDescription* stateDescription) override;

    CQelString getSoundFile(Entity* /*entity*/) override { return CQelString(); }
    // The last output.
    CQelString getSoundText(Entity* entity) override { return getLastOutput(entity); }
    virtual void doSpeak(Entity* entity, const CQelString& text);

    // Empty for a block without room for it.
    CQelString getLastOutput(Entity* entity);
    void setLastOutput(Entity* entity, const CQelString& text);

private:
    CDefaultItem<CQelString>* m_lastOutput = nullptr; // owned by the state description
};

} // namespace QelGame
