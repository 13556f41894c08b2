// What every event class Event_<Modul>_<method> has besides its call:
//
//   class Event_Door_open : public ModulEvent<Event_Door_open, 3702, Door> {
//   public:
//       float speed = 1.0f;                       // parameters with defaults
//       static auto params() { return std::make_tuple(eventParam(u"speed", &Event_Door_open::speed)); }
//       void call(Door& door, EntityInterface* entity, Entity* sender) { door.open(entity, speed); }
//   };
//   using Event_Door_openCreator = EventCreatorOf<Event_Door_open>;
//   QEL_REGISTER_EVENT(Event_Door_open);           // in the source file
//
// params() lists the parameters in archive order, each under its key, which
// is also the name its creator reports. From that list come the archive
// (xread/xwrite: the base first, then every parameter under its key; a
// missing key reads the default a new event has) and the creator (count,
// names, value type codes, one value source per parameter). The registrar
// EventRegister<T> and the class creator under the event type code are
// entered by QEL_REGISTER_EVENT (EventRegistration.h).
//
// Parameter member types and their value type codes: int 0, float 1,
// double 2, bool 3, CQelString 4, CVector3 6, an entity (EventEntityParam,
// kept by entity code) 15, a counted reference qel_refptr<T> 0.
#pragma once

#include <cstddef>
#include <tuple>
#include <utility>

#include "core/RefPtr.h"
#include "event/EventEntityParam.h"
#include "event/EventRegistration.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "store/Accessors.h"
#include "store/PropertyTypes.h"

namespace QelGame {

// An entity argument is archived by its entity code, in a sub-node under
// the key shaped as an object reference (xwriteEntityCode). Reading never
// makes an entity: a whole entity stored there gives its code.
void xwriteEntityReference(const EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                           const CQelString& key);
void xreadEntityReference(EventEntityParam& member, CXNode* node, CWriteReadInterface* context,
                          const CQelString& key);

// The value source a creator binds: the one a value-source access holds,
// or a parameter slot or fixed module itself; null when what is given
// offers no value of type T.
template <class T>
IValue<T>* valueSourceOf(CQelOB* access)
{
    if (auto* accessor = dynamic_cast<CUniversalIVarSourceAccessTemplate<T>*>(access))
        return accessor->getSource();
    return dynamic_cast<IValue<T>*>(access);
}

// Member-type helpers: type code, archive and the value a source gives.
template <class T>
struct EventParamType;

template <class T, int Code, auto Write, auto Read>
struct PlainEventParamType {
    static constexpr int typeCode = Code;
    using Value = T;
    static void write(const T& v, CXNode* n, CWriteReadInterface* c, const CQelString& k) { Write(v, n, c, k); }
    static void read(T& m, CXNode* n, CWriteReadInterface* c, const CQelString& k, const T& def)
    {
        Read(m, n, c, k, def);
    }
    static void take(T& m, const T& v) { m = v; }
};

template <>
struct EventParamType<int> : PlainEventParamType<int, ptInt, xwriteInt, xreadInt> {};
template <>
struct EventParamType<float> : PlainEventParamType<float, ptFloat, xwriteFloat, xreadFloat> {};
template <>
struct EventParamType<double> : PlainEventParamType<double, ptDouble, xwriteDouble, xreadDouble> {};
template <>
struct EventParamType<bool> : PlainEventParamType<bool, ptBool, xwriteBool, xreadBool> {};
template <>
struct EventParamType<CQelString> : PlainEventParamType<CQelString, ptString, xwriteString, xreadString> {};
template <>
struct EventParamType<CVector3> : PlainEventParamType<CVector3, ptVector3, xwriteVector3, xreadVector3> {};

template <>
struct EventParamType<EventEntityParam> {
    static constexpr int typeCode = ptEntity;
    using Value = Entity*;
    static void write(const EventEntityParam& v, CXNode* n, CWriteReadInterface* c, const CQelString& k)
    {
        xwriteEntityReference(v, n, c, k);
    }
    static void read(EventEntityParam& m, CXNode* n, CWriteReadInterface* c, const CQelString& k,
                     const EventEntityParam& /*def*/)
    {
        xreadEntityReference(m, n, c, k);
    }
    static void take(EventEntityParam& m, Entity* v) { m.set(v); }
};

// A counted object held by the event, archived in a sub-node under the key
// (its class is checked when it is read); no value type names it.
template <class T>
struct EventParamType<qel_refptr<T>> {
    static constexpr int typeCode = 0;
    using Value = T*;
    static void write(const qel_refptr<T>& v, CXNode* n, CWriteReadInterface* c, const CQelString& k)
    {
        xwriteReferenceAdapter(new CReferenceAdapter<T>(const_cast<qel_refptr<T>*>(&v)), n, c, k);
    }
    static void read(qel_refptr<T>& m, CXNode* n, CWriteReadInterface* c, const CQelString& k,
                     const qel_refptr<T>& /*def*/)
    {
        xreadReferenceAdapter(new CReferenceAdapter<T>(&m), n, c, k);
    }
    static void take(qel_refptr<T>& m, T* v) { m = v; }
};

// One parameter: its key and its member.
template <class E, class T>
struct EventParam {
    using Type = EventParamType<T>;
    const char16_t* key;
    T E::*member;
};

template <class E, class T>
constexpr EventParam<E, T> eventParam(const char16_t* key, T E::*member)
{
    return {key, member};
}

namespace event_detail {
template <class Tuple>
struct Sources;
template <class... P>
struct Sources<std::tuple<P...>> {
    using type = std::tuple<IValue<typename P::Type::Value>*...>;
};

template <class Params, class F, size_t... I>
void forEach(const Params& params, F&& f, std::index_sequence<I...>)
{
    (f(std::get<I>(params), std::integral_constant<size_t, I>()), ...);
}

template <class Params, class F>
void forEach(const Params& params, F&& f)
{
    forEach(params, f, std::make_index_sequence<std::tuple_size_v<Params>>());
}
} // namespace event_detail

// An event class with its id, its type code and its parameter archive.
// Without a module class it is accepted by no module.
template <class Self, int Id>
class EventClass : public EventWithId<Id> {
public:
    static std::tuple<> params() { return {}; }

    void xread(CXNode* node, CWriteReadInterface* info) override
    {
        Event::xread(node, info);
        const Self& defaults = defaultEvent();
        event_detail::forEach(Self::params(), [&](const auto& p, auto) {
            using Type = typename std::decay_t<decltype(p)>::Type;
            Type::read(self()->*p.member, node, info, CQelString(p.key, true), defaults.*p.member);
        });
    }
    void xwrite(CXNode* node, CWriteReadInterface* info) override
    {
        Event::xwrite(node, info);
        event_detail::forEach(Self::params(), [&](const auto& p, auto) {
            using Type = typename std::decay_t<decltype(p)>::Type;
            Type::write(self()->*p.member, node, info, CQelString(p.key, true));
        });
    }

    // A new event's parameters: the defaults of reading.
    static const Self& defaultEvent()
    {
        static const Self instance;
        return instance;
    }

private:
    Self* self() { return static_cast<Self*>(this); }
};

// An event class calling Self::call(Modul&, EntityInterface* target, Entity*
// sender) on a module of class Modul (or one derived from it).
template <class Self, int Id, class Modul>
class ModulEvent : public EventClass<Self, Id> {
public:
    bool isDirectCaller(EntityInterface* /*entity*/, EntityModul* module) override
    {
        return dynamic_cast<Modul*>(module) != nullptr;
    }
    // Checks the module itself: connections to fixed modules call it
    // without asking isDirectCaller first.
    void directCall(EntityInterface* entity, Entity* sender, EntityModul* module) override
    {
        if (auto* target = dynamic_cast<Modul*>(module))
            static_cast<Self*>(this)->call(*target, entity, sender);
    }
};

// The creator of an event class: its parameters with their value sources.
template <class E>
class EventCreatorOf : public EventCreator {
    using Params = decltype(E::params());

public:
    static constexpr int paramCount = static_cast<int>(std::tuple_size_v<Params>);

    // Unbound parameters keep their defaults.
    Event* createEvent(EntityInterface* entity) override
    {
        E* event = new E();
        event_detail::forEach(E::params(), [&](const auto& p, auto index) {
            using Type = typename std::decay_t<decltype(p)>::Type;
            if (auto* source = std::get<decltype(index)::value>(m_sources))
                Type::take(event->*p.member, source->getValue(eventSourceContext(entity)));
        });
        return event;
    }
    int getParamCount() override { return paramCount; }
    CQelString getParamName(int index) override
    {
        CQelString name;
        event_detail::forEach(E::params(), [&](const auto& p, auto i) {
            if (static_cast<int>(decltype(i)::value) == index)
                name = CQelString(p.key, true);
        });
        return name;
    }
    int getParamType(int index) override
    {
        int type = 0;
        event_detail::forEach(E::params(), [&](const auto& p, auto i) {
            if (static_cast<int>(decltype(i)::value) == index)
                type = std::decay_t<decltype(p)>::Type::typeCode;
        });
        return type;
    }
    // A source of another value type unbinds the parameter.
    void setParamSource(int index, CQelOB* access) override
    {
        event_detail::forEach(E::params(), [&](const auto& p, auto i) {
            using Type = typename std::decay_t<decltype(p)>::Type;
            if (static_cast<int>(decltype(i)::value) == index)
                std::get<decltype(i)::value>(m_sources) = valueSourceOf<typename Type::Value>(access);
        });
    }

private:
    typename event_detail::Sources<Params>::type m_sources{};
};

} // namespace QelGame
