// The entries of the sense queue: a queued re-evaluation of a receiver
// record or of a trigger, and the timed removal of a trigger. They keep the
// class name and type code of DeliverElement and are never saved.
#pragma once

#include "core/RefPtr.h"
#include "event/EventDeliver.h"
#include "sense/Trigger.h"

namespace QelGraph {

// Holds its record by plain pointer; the record detaches it when it goes.
class SenseUpdate : public QelGame::DeliverElement {
public:
    explicit SenseUpdate(SenseData* record) : m_record(record) {}
    void deliver() override;
    void discard() override;
    SenseData* getSenseData() const { return m_record; }
    void detach() { m_record = nullptr; }

private:
    void finish();
    SenseData* m_record;
};

class TriggerUpdate : public QelGame::DeliverElement {
public:
    explicit TriggerUpdate(Trigger* trigger) : m_trigger(trigger) {}
    // Clears the trigger's pending update.
    ~TriggerUpdate() override;
    void deliver() override;
    void discard() override;
    Trigger* getTrigger() const { return m_trigger.get(); }

private:
    void finish();
    qel_refptr<Trigger> m_trigger;
};

class TriggerDeleter : public QelGame::DeliverElement {
public:
    explicit TriggerDeleter(Trigger* trigger) : m_trigger(trigger) {}
    void deliver() override;
    void discard() override { m_trigger = nullptr; }
    Trigger* getTrigger() const { return m_trigger.get(); }

private:
    qel_refptr<Trigger> m_trigger;
};

} // namespace QelGraph
