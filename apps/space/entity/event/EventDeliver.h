// The timed queue on the game clock: delivery elements come due by time and,
// at equal times, by their insertion index.
#pragma once

#include <cstdint>
#include <vector>

#include "core/RefPtr.h"
#include "event/ActionInstance.h"
#include "event/Event.h"

namespace QelGame {

class ServerCore;

class DeliverElement : public ReferenceQelOB {
public:
    ~DeliverElement() override = default;
    SCode GetTypeCode() override { return SCode(4543); }
    CQelString getClassName() override { return CQelString(u"DeliverElement"); }
    // Dropped without being delivered.
    virtual void discard() {}
    virtual void deliver() {}
    virtual bool refersTo(Entity* /*entity*/) { return false; }
    // Why an element read from a save cannot be queued (a time that is no
    // finite number); null when it can.
    virtual const char* checkLoaded();
    // "DeliverTime", "Index".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    double time = 0;
    int32_t index = 0;
};

class EventDeliverElement : public DeliverElement {
public:
    SCode GetTypeCode() override { return SCode(4535); }
    CQelString getClassName() override { return CQelString(u"EventDeliverElement"); }
    // The event's Destroy.
    void discard() override;
    // The sender is looked up by its code (null when it is gone).
    void deliver() override;
    bool refersTo(Entity* entity) override { return entity && entity == destination; }
    // An event and a destination entity are needed, and a destination
    // module must belong to its class.
    const char* checkLoaded() override;
    // "destinationmodul" (the module's unique name), the base keys, "Source",
    // "Destination" (by entity code), "Event".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    SCode source;
    Entity* destination = nullptr;
    qel_refptr<Event> event;
    EntityModul* destinationModul = nullptr;
};

class ActionDeliverElement : public DeliverElement {
public:
    SCode GetTypeCode() override { return SCode(12564); }
    CQelString getClassName() override { return CQelString(u"ActionDeliverElement"); }
    void deliver() override;
    bool refersTo(Entity* entity) override;
    // The base keys, "ID", "Action".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    int32_t id = 0;
    qel_refptr<ActionInstance> action;
};

class EventDeliver : public CQelOB {
public:
    explicit EventDeliver(ServerCore* server) : m_server(server) {}
    // Every pending element is discarded, none delivered.
    ~EventDeliver() override;
    EventDeliver(const EventDeliver&) = delete;
    EventDeliver& operator=(const EventDeliver&) = delete;

    // Time and index must be set; an element whose time is not a number is
    // discarded instead.
    void add(DeliverElement* element);
    void addElementIn(DeliverElement* element, double delay);
    void addEvent(double time, int index, Entity* sender, Entity* destination, EntityModul* module,
                  Event* event);
    void addEventIn(Event* event, Entity* sender, Entity* destination, EntityModul* module, double delay);
    void addActionAt(double time, int index, ActionInstance* action, int id);
    void addActionIn(ActionInstance* action, double delay, int id);

    // The front element's time, game time + 1000 when empty.
    double getNextDueTime() const;
    void popTop();
    // Delivers the due elements in order, including those queued while it
    // runs; one pass delivers at most the elements queued at its start plus
    // maxExtraPerPass, the rest waits for the next pass.
    void deliverDue();
    // Delivers every element regardless of time, with the same bound.
    void flush();
    // Discards every element without delivering it.
    void clear();
    // Drops (without discard) every element that refers to the entity.
    void removeForEntity(Entity* entity);
    void collectForEntity(Entity* entity, std::vector<qel_refptr<DeliverElement>>& out) const;
    // Re-queues loaded elements shifted in time; the next index moves past
    // theirs. Elements that fail their check are dropped with a log line.
    void loadElements(const std::vector<qel_refptr<DeliverElement>>& elements, double shift);

    int getCount() const { return static_cast<int>(m_heap.size()); }
    int getNextIndex() const { return m_nextIndex; }
    void setNextIndex(int index) { m_nextIndex = index; }

    static constexpr int maxExtraPerPass = 65536;

private:
    double gameTime() const;
    int takeIndex();
    void deliverWhile(bool all);

    int32_t m_nextIndex = 0;
    ServerCore* m_server;
    std::vector<qel_refptr<DeliverElement>> m_heap;
};

} // namespace QelGame
