// The hub through which a monster's sensors reach its state machines: a
// numeric AI notification (a notify id) fires the sender's notify output
// with the id as "P1" and then goes to every receiving state machine, in
// the order they were added. RelaySensor is a sender whose stored id an
// event (13000) sends.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class BaseStateMachine;
template <class... Ts>
class EventSourceNP;

class BaseAIEventSender : public EntityModulContainer {
public:
    using NotifySource = EventSourceNP<int>;

    // The notify output is made here, a child of the sender.
    explicit BaseAIEventSender(EntityClass* owner);
    // The receivers' references go first, then the children.
    ~BaseAIEventSender() override;

    CQelString getClassName() override { return CQelString(u"BaseAIEventSender"); }

    // notify with the stored id.
    virtual void triggerNotifyEvent(Entity* entity);
    // Fires the notify output, then tells every receiver; the count is read
    // again after each one, so a receiver added meanwhile is told as well.
    virtual void notify(Entity* entity, int id);

    int getNotifyId() const { return m_notifyId; }
    void setNotifyId(int id) { m_notifyId = id; }

    // Receivers are held with one reference per entry; the same machine may
    // be listed twice and is then told twice. Null is listed as null and
    // told nothing.
    void addReceiver(BaseStateMachine* receiver);
    // An index outside 0..count changes nothing.
    void insertReceiver(int index, BaseStateMachine* receiver);
    // An index outside the list changes nothing.
    void removeReceiverAt(int index);
    // The first entry holding the machine; nothing when it is not listed.
    void removeReceiver(BaseStateMachine* receiver);
    void clearReceivers();
    // Null for an index outside the list.
    BaseStateMachine* getReceiver(int index) const;
    int getReceiverCount() const { return static_cast<int>(m_receivers.size()); }
    // The first index holding the machine, else -1.
    int indexOfReceiver(BaseStateMachine* receiver) const;

    NotifySource* getNotifySource() const { return m_notifySource; }
    // Only replaces the pointer: the made output stays a child.
    void setNotifySource(NotifySource* source) { m_notifySource = source; }

private:
    int m_notifyId = 0;
    std::vector<qel_refptr<EntityModul>> m_receivers;
    NotifySource* m_notifySource; // a child: the container holds it
};

// A sender that events trigger. Nothing builds one but code; it registers
// like its base (its children's items and think lists).
class RelaySensor : public BaseAIEventSender {
public:
    explicit RelaySensor(EntityClass* owner) : BaseAIEventSender(owner) {}
    CQelString getClassName() override { return CQelString(u"RelaySensor"); }
};

} // namespace QelGame
