// What the default-monster and attack-effect builders share: content names
// checked on their way into modules, sound texts turned into emitter file
// lists, sound emitters with constant parameters, and event parameters
// bound to value sources. Included only by the builders' sources.
#pragma once

#include "event/EventSource.h"
#include "modul/Value.h"
#include "store/Accessors.h"
#include "text/QelString.h"

namespace QelGame {

class AudioStaticEmitter;
class EffectOnceRay;
class EntityClass;
class EventCaseModul;
class EventCreator;

namespace monsterwiring {

// A content name as the file layer resolves it: "\" becomes "/", and a name
// that would leave the game folder (absolute, "..", a drive) is refused with
// one log line naming what it was for; the empty name stays empty.
CQelString contentName(const CQelString& name, const char* what);

// Every non-empty line of the text (lines end at a line feed, a carriage
// return before it is dropped) is added to the emitter's files, each of its
// ";"-separated names checked as a content name; a refused name is left out.
void addSoundLines(AudioStaticEmitter* emitter, const CQelString& text);

// The constant parameters of a sound emitter: pitch 1, the rolloff, the
// position mode, the trigger's lifetime and strength, the loop flag off.
struct EmitterSettings {
    float rolloff = 0.1f;
    int positionMode = 2;
    float lifetime = 1.0f;
    float strength = 10.0f;
};
void setEmitterParameters(EntityClass* cls, AudioStaticEmitter* emitter, const EmitterSettings& settings);

// A switch of the effect's receiver by the hit material, named and
// registered: selected by the receiver's material id (a material without a
// case of its own counts as 0) and activated at every receive.
EventCaseModul* materialSwitch(EntityClass* cls, EffectOnceRay* receiver, const CQelString& name);

// Binds the creator's parameter to the value source.
template <class T>
void bindParam(EventCreator* creator, int index, IValue<T>* source)
{
    qel_refptr<CUniversalIVarSourceAccessTemplate<T>> access(new CUniversalIVarSourceAccessTemplate<T>(source));
    creator->setParamSource(index, access.get());
}

} // namespace monsterwiring
} // namespace QelGame
