// A countdown per entity that fires its output when it runs out (the
// detonator's "Detonate in 5 s"). The entity's remaining time lives in the
// item "<name>TriggerTime" (saved with the entity, -1 while stopped); the
// timer runs while it is above 0, and while it runs the entity holds one
// think request of the timer. Each think counts the tick's seconds down; the
// tick in which the time reaches 0 or less drops the think request and then
// fires the output for the entity.
//
// A timer started with no time left fires at once, except while another
// timer's output is being fired: then it fires in the next tick, so that a
// chain of detonators that set each other off within their own blasts ends
// with a bounded stack.
#pragma once

#include "modul/EntityModulContainer.h"
#include "voxeltool/ToolSources.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class TimerModul : public EntityModulContainer {
public:
    // The output (no parameters) is made for the owner as a child.
    explicit TimerModul(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"TimerModul"); }
    // The children's think, then the countdown of a running timer.
    void think(EntityInterface* entity, double seconds) override;
    // The children's items, then "<name>TriggerTime" (-1).
    void doRegister(CNodeDescription* stateDescription) override;
    // A loaded timer that still runs takes its think request again.
    void afterLoad(EntityInterface* entity) override;
    // Entering the world stops the timer (without think bookkeeping); an
    // entity being loaded keeps its saved time.
    void createEntity(EntityInterface* entity) override;
    // Leaving the world stops a running timer without firing it.
    void destroyEntity(EntityInterface* entity) override;
    // The death (kind 0) of an entity whose start-on-death value is true
    // starts its timer with a delay between 0 and 0.1 seconds.
    void notifyAll(EntityInterface* entity, int kind, CQelOB* argument) override;
    bool needThink() override { return true; }

    // Fires the output for the entity (the entity is the other one, too).
    virtual void fire(EntityInterface* entity);
    // Starts or restarts the timer; a time of 0 or less (or no number)
    // stops it and fires at once (in the next tick inside a firing).
    virtual void triggerIn(EntityInterface* entity, double seconds);
    // The remaining time is above 0.
    virtual bool isRunning(Entity* entity);
    // Sets the remaining time and takes or drops the think request as the
    // timer starts or stops running.
    virtual void setTime(Entity* entity, double seconds);

    // The remaining time (-1 for an entity without the item).
    double getTriggerTime(Entity* entity);
    // Writes the remaining time directly, without think bookkeeping.
    void setTriggerTimeValue(Entity* entity, double seconds);

    EventSource* getEventSource() const { return m_eventSource; }
    // Not held: the module fires the given output from now on.
    void setEventSource(EventSource* source) { m_eventSource = source; }

    ORB_TOOL_SOURCE(bool, StartOnDeath, false)

public:
    // How many timer outputs are being fired now (on the main thread).
    static int firingDepth() { return s_firingDepth; }

private:
    CDefaultItem<double>* m_triggerTime = nullptr; // owned by the state description
    EventSource* m_eventSource;                    // a child: the container holds it
    static int s_firingDepth;
};

} // namespace QelGame
