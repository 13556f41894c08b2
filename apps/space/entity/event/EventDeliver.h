// The timed queue on the game clock: delivery elements come due by time and,
// at equal times, by their insertion index.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/RefPtr.h"
#include "event/ActionStep.h"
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
    // Whether the element belongs to the entity: by default, the entity it
    // names with getReferredEntity.
    virtual bool refersTo(Entity* entity) { return entity && entity == getReferredEntity(); }
    // The entity the element belongs to, null for none. The queue files the
    // element under it when it is queued, so that an entity's elements are
    // found without walking the queue.
    virtual Entity* getReferredEntity() { return nullptr; }
    // Why an element read from a save cannot be queued (a time that is no
    // finite number); null when it can.
    virtual const char* checkLoaded();
    // "DeliverTime", "Index".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    double time = 0;
    int32_t index = 0;

private:
    friend class EventDeliver;
    int32_t m_heapPosition = -1;
    int32_t m_filedPosition = -1;
    Entity* m_filedUnder = nullptr;
};

class EventDeliverElement : public DeliverElement {
public:
    SCode GetTypeCode() override { return SCode(4535); }
    CQelString getClassName() override { return CQelString(u"EventDeliverElement"); }
    // The event's Destroy.
    void discard() override;
    // The sender is looked up by its code (null when it is gone).
    void deliver() override;
    Entity* getReferredEntity() override { return destination; }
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
    Entity* getReferredEntity() override;
    // The base keys, "ID", "Action".
    void xwrite(CXNode* node, CWriteReadInterface* info) override;
    void xread(CXNode* node, CWriteReadInterface* info) override;

    int32_t id = 0;
    qel_refptr<ActionStep> action;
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
    void addActionAt(double time, int index, ActionStep* action, int id);
    void addActionIn(ActionStep* action, double delay, int id);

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
    // Appends the elements that refer to the entity, in delivery order.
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
    // The binary heap, each element knowing its position in it.
    bool before(size_t a, size_t b) const;
    void swapAt(size_t a, size_t b);
    void siftUp(size_t at);
    void siftDown(size_t at);
    qel_refptr<DeliverElement> removeAt(size_t at);
    // Takes the element out of the entity files (or the unfiled count).
    void unfile(DeliverElement* element);
    void gather(Entity* entity, std::vector<DeliverElement*>& out) const;

    int32_t m_nextIndex = 0;
    ServerCore* m_server;
    // Each element held by one reference of the queue (taken on add,
    // handed on by removeAt); plain pointers, so the heap moves no counts.
    std::vector<DeliverElement*> m_heap;
    // The queued elements of each referred entity; the others are counted.
    std::unordered_map<Entity*, std::vector<DeliverElement*>> m_filed;
    int m_unfiled = 0;
};

} // namespace QelGame
