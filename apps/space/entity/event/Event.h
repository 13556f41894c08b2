// Events reify one call of one module method with its arguments. They are
// delivered at once to an entity or one of its modules, or queued on the
// game clock. Creators make events for event sources; the registry knows
// every event class by name and numeric id.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/QelOB.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class EntityInterface;
class EntityModul;

class Event : public ReferenceADR {
public:
    ~Event() override = default;

    // Sources make an event per connection at every firing and drop it after
    // the call: the blocks of dropped events (up to 256 bytes) are kept per
    // thread for the next events of the same size class.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    virtual int getEventID() { return -1; }
    virtual bool isRecursive() { return false; }
    virtual bool isDirectCaller(EntityInterface* /*entity*/, EntityModul* /*module*/) { return false; }
    virtual void directCall(EntityInterface* /*entity*/, Entity* /*sender*/, EntityModul* /*module*/) {}
    virtual void receive(Entity* /*a*/, Entity* /*b*/) {}
    // Delivers now to the target's modules.
    virtual void sendToEntity(Entity* sender, Entity* target);
    virtual void sendToEntityDelayed(Entity* sender, Entity* target, double delay);
    // Delivers now to one module of the target.
    virtual void sendToModul(Entity* sender, Entity* target, EntityModul* module);
    virtual void sendToModulDelayed(Entity* sender, Entity* target, EntityModul* module, double delay);
    // The event is dropped from a queue without being delivered.
    virtual void Destroy() {}

    // Immediate deliveries nested deeper than this are refused (a loop of
    // events would otherwise overflow the stack).
    static constexpr int maxDepth = 64;
    // Calls the event's method on the module through the depth guard; the
    // event sources use it for zero-delay connections to fixed modules, once
    // per connection and firing, so it is written into their loops.
    void callDirect(EntityInterface* entity, Entity* sender, EntityModul* module)
    {
        if (s_nestingDepth >= maxDepth) {
            refuseDirectCall();
            return;
        }
        ++s_nestingDepth;
        directCall(entity, sender, module);
        --s_nestingDepth;
    }
    // The immediate deliveries and guarded steps under way (main thread);
    // changed only by the guards of this class and of EventNesting.
    static inline int s_nestingDepth = 0;

private:
    // The log line of a direct call refused for its nesting.
    void refuseDirectCall();
};

// One step of a synchronous dispatch chain that is no event delivery (a
// notification a module passes on to another, a state change), counted in
// the same nesting guard as immediate deliveries: a chain that loops through
// notifications and events together stops at Event::maxDepth. When the
// nesting is too deep the step is refused (entered() false) with a log
// line naming what was dropped.
class EventNesting {
public:
    explicit EventNesting(const char* what);
    // The same, with the text made only when the event is refused (the log
    // line), so a delivery costs no text.
    template <class MakeText, class = std::enable_if_t<std::is_invocable_r_v<std::string, MakeText&>>>
    explicit EventNesting(MakeText&& makeText) : m_entered(tryEnter())
    {
        if (!m_entered)
            refused(makeText().c_str());
    }
    ~EventNesting();
    EventNesting(const EventNesting&) = delete;
    EventNesting& operator=(const EventNesting&) = delete;
    bool entered() const { return m_entered; }

private:
    static bool tryEnter();
    static void refused(const char* what);
    bool m_entered;
};

// The entity an event creator's value sources read from: the target
// itself (an entity interface is an entity; this spares the headers that
// make events the entity's declaration).
Entity* eventSourceContext(EntityInterface* entity);

class EventCreator : public ReferenceADR {
public:
    ~EventCreator() override = default;
    virtual Event* createEvent(EntityInterface* entity) = 0;
    virtual int getParamCount() = 0;
    // Empty for an index out of range.
    virtual CQelString getParamName(int index) = 0;
    // 0 for an index out of range.
    virtual int getParamType(int index) = 0;
    // Binds the parameter to a value source; an index out of range or a
    // source of another value type leaves it unbound.
    virtual void setParamSource(int index, CQelOB* access) = 0;
};

// The registration record of one event class. Records are static objects
// that live as long as the process; the registry only points at them, and
// nothing deletes one through this base (the protected destructor makes that
// a compile error).
class EventRegItem {
public:
    EventRegItem(const EventRegItem&) = delete;
    EventRegItem& operator=(const EventRegItem&) = delete;
    // A new event with every parameter at its default, reference count 0.
    virtual Event* createEvent() = 0;

protected:
    EventRegItem() = default;
    ~EventRegItem() = default;
};

template <class T>
class EventRegister : public EventRegItem {
public:
    EventRegister() = default;
    Event* createEvent() override { return new T(); }
};

class EventRegistry {
public:
    // A registry of its own (the program uses getInstance; tests may make
    // private ones). It does not own its registrars.
    EventRegistry() = default;
    // The one registry of the process, made on first use, never destroyed.
    static EventRegistry* getInstance();
    // The first registration of an id, and of a name, keeps it; a taken id
    // or name is reported (reportsDuplicateRegistrations).
    void registerEvent(EventRegItem* item, const std::string& name, int id);
    // Null when nothing is registered under the key.
    Event* createEventById(int id) const;
    Event* createEventByName(const std::string& name) const;
    int getCount() const { return static_cast<int>(m_byId.size()); }
    int getNameCount() const { return static_cast<int>(m_byName.size()); }
    // Every registration handed, duplicates included.
    int getRegistrationCount() const { return m_registrations; }
    // The registered names, in byte order.
    std::vector<std::string> getNames() const;

private:
    struct Entry {
        EventRegItem* item;
        std::string name;
    };
    std::map<std::string, std::pair<EventRegItem*, int>> m_byName;
    std::map<int, Entry> m_byId;
    int m_registrations = 0;
};

} // namespace QelGame
