// The output port of a module: a child module holding connections, each
// naming where an event goes (a fixed module, the other entity of the
// firing, or a standard module of that entity), its creator, its delay
// (fixed or from a value source) and its reload time per entity.
#pragma once

#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "core/RefPtr.h"
#include "modul/Value.h"
#include "store/Accessors.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventCreator;

class EventSource : public EntityModul {
public:
    // Target kinds: the fixed module, the other entity, then the standard
    // module slots of a game entity class.
    enum TargetKind {
        tkModul = 0,
        tkEntity = 1,
        tkModel = 2,
        tkTeam = 3,
        tkInventory = 4,
        tkGameRules = 5,
        tkAI = 6,
        tkKeyModul = 7,
        tkMovement = 8,
        tkItemModul = 9,
        tkUseItemModul = 10,
        tkRemoteReceiver = 11,
        tkHUDManager = 12
    };

    struct OneEvent {
        int kind = tkModul;
        double delay = 0;
        IValue<float>* delaySource = nullptr;
        double reloadTime = 0;
        EntityModul* targetModul = nullptr;
        qel_refptr<EventCreator> creator;
        CDefaultItem<double>* reloadSlot = nullptr;
    };

    // Registers itself with the container when one is given.
    EventSource(EntityClass* owner, EntityModulContainer* container);
    ~EventSource() override;

    // Adds one reload deadline item per entry with a reload time.
    void doRegister(CNodeDescription* stateDescription) override;
    // Moves the deadlines by the entity's load time shift.
    void afterLoad(EntityInterface* entity) override;

    void addEventToModul(EntityModul* modul, EventCreator* creator, double delay, double reloadTime);
    void addEventWithDelaySource(EntityModul* modul, EventCreator* creator, IValue<float>* delaySource,
                                 double reloadTime);
    void addEventToTarget(int kind, EventCreator* creator, double delay, double reloadTime);
    int getEventCount() const { return static_cast<int>(m_events.size()); }
    const OneEvent& getEvent(int index) const { return m_events[static_cast<size_t>(index)]; }

    // The other entity is the inventory holder when there is one. Not
    // virtual: every source sends alike, once per connection and firing.
    void sendEvents(EntityInterface* entity)
    {
        // A hit or a step fires many sources nobody connected: those cost
        // no call.
        if (!m_events.empty())
            sendEventsToHolderOf(entity);
    }
    void sendEventsTo(EntityInterface* entity, Entity* other);
    virtual int getParamCount() { return 0; }
    // The parameter slot (its IValue side is what creators bind); null out
    // of range.
    virtual BaseParam* getParamSource(int /*index*/) { return nullptr; }
    // A new value-source accessor that reads the parameter through the IValue
    // side of its slot, as the linker binds a connected creator's parameter;
    // null out of range.
    virtual qel_refptr<CUniversalIVarSourceAccess> getParamSourceAccess(int /*index*/) { return nullptr; }

private:
    // False when the entry waits for its reload time; an entry without one
    // passes without a call.
    bool passReload(OneEvent& entry, EntityInterface* entity)
    {
        return !(entry.reloadTime > 0) || passReloadSlot(entry, entity);
    }
    bool passReloadSlot(OneEvent& entry, EntityInterface* entity);
    void sendEventsToHolderOf(EntityInterface* entity);
    // In one block with each other rather than each on its own: a firing
    // reads them all, and a source made long after its connections (or a
    // heap a long session left) would otherwise put every one on a page of
    // its own.
    std::vector<OneEvent> m_events;
};

// A source with parameter slots "P1" .. "Pn" set by fire.
template <class... Ts>
class EventSourceNP : public EventSource {
public:
    EventSourceNP(EntityClass* owner, EntityModulContainer* container)
        : EventSource(owner, container), m_params(makeParams(std::index_sequence_for<Ts...>()))
    {
    }
    int getParamCount() override { return static_cast<int>(sizeof...(Ts)); }
    BaseParam* getParamSource(int index) override
    {
        BaseParam* found = nullptr;
        int i = 0;
        std::apply([&](auto&... p) { ((found = (i++ == index ? static_cast<BaseParam*>(p.get()) : found)), ...); },
                   m_params);
        return found;
    }
    qel_refptr<CUniversalIVarSourceAccess> getParamSourceAccess(int index) override
    {
        qel_refptr<CUniversalIVarSourceAccess> found;
        int i = 0;
        std::apply([&](auto&... p) { (accessIf(i++ == index, p, found), ...); }, m_params);
        return found;
    }
    virtual void fire(EntityInterface* entity, Ts... values)
    {
        store(values...);
        sendEvents(entity);
    }
    virtual void fireFrom(EntityInterface* entity, Entity* other, Ts... values)
    {
        store(values...);
        sendEventsTo(entity, other);
    }

private:
    template <size_t... I>
    static std::tuple<std::unique_ptr<ReceiverParam<Ts>>...> makeParams(std::index_sequence<I...>)
    {
        static const char16_t* const names[] = {u"P1", u"P2", u"P3", u"P4", u"P5", u"P6"};
        return {std::make_unique<ReceiverParam<Ts>>(CQelString(names[I], false), Ts{})...};
    }
    template <class T>
    static void accessIf(bool take, const std::unique_ptr<ReceiverParam<T>>& param,
                         qel_refptr<CUniversalIVarSourceAccess>& out)
    {
        if (take)
            out = new CUniversalIVarSourceAccessTemplate<T>(param.get());
    }
    void store(Ts... values)
    {
        std::apply([&](auto&... p) { (p->setCurrent(values), ...); }, m_params);
    }
    std::tuple<std::unique_ptr<ReceiverParam<Ts>>...> m_params;
};

template <class T>
using EventSource1P = EventSourceNP<T>;
template <class T, class U>
using EventSource2P = EventSourceNP<T, U>;
template <class T, class U, class V>
using EventSource3P = EventSourceNP<T, U, V>;
template <class T, class U, class V, class W>
using EventSource4P = EventSourceNP<T, U, V, W>;

} // namespace QelGame
