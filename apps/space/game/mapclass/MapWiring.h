// The small steps every map class builder repeats: named modules registered
// with the class, properties with their public name and default, constant
// inputs, remote events in and out, and connections from an event source to
// a module (at once, or with the delay a value source gives when the source
// fires). Included only by the builders' sources: it brings the event
// creators' templates.
#pragma once

#include <initializer_list>

#include "entity/GameEntity.h"
#include "event/EventCompanions.h"
#include "event/EventSource.h"
#include "modul/Value.h"
#include "property/EntityProperty.h"
#include "property/GameBoolProperty.h"
#include "remote/RemoteEventReceiver.h"
#include "remote/RemoteEventSender.h"

namespace QelGame::mapwiring {

// Names the module and registers it with the class; answers the module.
template <class M>
M* named(EntityClass* cls, M* modul, const CQelString& name)
{
    modul->setName(name);
    cls->registerModul(modul);
    return modul;
}

// A new module of kind M, named and registered.
template <class M>
M* add(EntityClass* cls, const char16_t* name)
{
    return named(cls, new M(cls), CQelString(name, false));
}

// A new property module of kind M with its public name and default.
template <class M, class T>
M* property(EntityClass* cls, const char16_t* name, const char16_t* publicName, const T& value)
{
    M* modul = add<M>(cls, name);
    modul->setPropertyName(CQelString(publicName, false));
    modul->setDefault(value);
    return modul;
}

inline GameBoolProperty* boolProperty(EntityClass* cls, const char16_t* name, const char16_t* publicName,
                                      bool value)
{
    return property<GameBoolProperty>(cls, name, publicName, value);
}

// An enum property with its choices (text, number).
struct EnumChoice {
    const char16_t* text;
    int value;
};
inline EnumProperty* enumProperty(EntityClass* cls, const char16_t* name, const char16_t* publicName, int value,
                                  std::initializer_list<EnumChoice> choices)
{
    auto* modul = property<EnumProperty>(cls, name, publicName, value);
    for (const EnumChoice& choice : choices)
        modul->addEnum(CQelString(choice.text, false), choice.value);
    return modul;
}

template <class T>
GameProperty<T>* valueProperty(EntityClass* cls, const char16_t* name, const char16_t* publicName, const T& value)
{
    return property<GameProperty<T>>(cls, name, publicName, value);
}

// An outgoing remote event: the module name is the event name.
inline RemoteEventSender* sender(EntityClass* cls, const char16_t* name)
{
    return add<RemoteEventSender>(cls, name);
}

// A constant input, owned by the class and not named.
template <class T>
FixedModul<T>* fixed(EntityClass* cls, const T& value)
{
    auto* modul = new FixedModul<T>(cls);
    modul->setValue(value);
    return modul;
}

// The source of a new incoming remote event of the name.
inline EventSource* remoteEvent(RemoteEventReceiver* receiver, const char16_t* name)
{
    return receiver->addRemoteEvent(CQelString(name, false))->getEventSource();
}

// An entry on the source aimed at the module, with a new creator of the
// event E (delay 0, reload 0); answers the creator for parameter binding.
template <class E>
EventCreator* connect(EventSource* source, EntityModul* target)
{
    auto* creator = new EventCreatorOf<E>();
    source->addEventToModul(target, creator, 0, 0);
    return creator;
}

// The same with the delay that the value source gives when the source
// fires (below 0: nothing is sent; 0: at once; above: queued).
template <class E>
EventCreator* connectDelayed(EventSource* source, EntityModul* target, IValue<float>* delay)
{
    auto* creator = new EventCreatorOf<E>();
    source->addEventWithDelaySource(target, creator, delay, 0);
    return creator;
}

// A double value source read as float, for delays kept in doubles (stay
// times, waiting times). Values beyond the float range become infinite,
// which a delay treats like any other large (or negative) number.
class FloatOfDouble : public EntityModul, public IValue<float> {
public:
    FloatOfDouble(EntityClass* owner, IValue<double>* source) : EntityModul(owner), m_source(source) {}
    float getValue(Entity* context) override
    {
        return m_source ? static_cast<float>(m_source->getValue(context)) : 0.0f;
    }

private:
    IValue<double>* m_source; // not held
};

// A float view of the double source, owned by the class.
inline IValue<float>* asFloat(EntityClass* cls, IValue<double>* source)
{
    return new FloatOfDouble(cls, source);
}

} // namespace QelGame::mapwiring
