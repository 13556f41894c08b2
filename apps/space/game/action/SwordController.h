// The first-person swing logic of a sword. A swing long after the last one
// is a first swing; one that follows within ComboTime of the last swing's
// end continues the combination: alternating back and side swings, now and
// then a swing from the top. When the swing time runs out the sword loads
// back. Each choice fires one of the nine event sources, which the hand
// tool binds to first-person animations of its model; the three events
// below drive it.
#pragma once

#include "event/EventCompanions.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class EventSource;

class SwordController : public EntityModulContainer {
public:
    explicit SwordController(EntityClass* owner);

    CQelString getClassName() override { return CQelString(u"SwordController"); }
    // The children's items, then "<name>LastAttack" and "<name>LastSideLeft".
    void doRegister(CNodeDescription* stateDescription) override;
    // Kind 3 (a think, with the elapsed time) counts the swing time down;
    // the sword loads back when it runs out. Nothing is passed on.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;

    // Chooses and fires the swing for the entity and restarts the swing time.
    void swingAnimation(Entity* entity);
    void loadAnimation(Entity* entity);
    void unloadAnimation(Entity* entity);

    float getSwingTime() const { return m_swingTime; }
    void setSwingTime(float seconds) { m_swingTime = seconds; }
    float getComboTime() const { return m_comboTime; }
    void setComboTime(float seconds) { m_comboTime = seconds; }

#define ORB_SWORD_EVENT(Name)                                  \
    EventSource* get##Name() const { return m_##Name; }        \
    void set##Name(EventSource* source) { m_##Name = source; }
    ORB_SWORD_EVENT(SwingEvent)
    ORB_SWORD_EVENT(SwingBackEvent)
    ORB_SWORD_EVENT(SwingSideEvent)
    ORB_SWORD_EVENT(SwingBack2Event)
    ORB_SWORD_EVENT(SwingSide2Event)
    ORB_SWORD_EVENT(SwingTopEvent)
    ORB_SWORD_EVENT(LoadBackEvent)
    ORB_SWORD_EVENT(LoadEvent)
    ORB_SWORD_EVENT(UnloadEvent)
#undef ORB_SWORD_EVENT

    // Seconds left of the current swing; negative: seconds since it ran out.
    float getLastAttack(Entity* entity);
    void setLastAttack(Entity* entity, float seconds);
    // Whether the next combination swing is a back swing.
    bool getLastSideLeft(Entity* entity);
    void setLastSideLeft(Entity* entity, bool left);

private:
    void fire(EventSource* source, Entity* entity);

    float m_swingTime = 0.5f;
    float m_comboTime = 0.25f;
    // Children of the controller, which holds them.
    EventSource* m_SwingEvent;
    EventSource* m_SwingBackEvent;
    EventSource* m_SwingSideEvent;
    EventSource* m_SwingBack2Event;
    EventSource* m_SwingSide2Event;
    EventSource* m_SwingTopEvent;
    EventSource* m_LoadBackEvent;
    EventSource* m_LoadEvent;
    EventSource* m_UnloadEvent;
    CDefaultItem<float>* m_lastAttackItem = nullptr;  // owned by the state description
    CDefaultItem<bool>* m_lastSideLeftItem = nullptr; // owned by the state description
};

class Event_SwordController_swingAnimation
    : public ModulEvent<Event_SwordController_swingAnimation, 4685, SwordController> {
public:
    void call(SwordController& sword, EntityInterface* entity, Entity* /*sender*/);
};
using Event_SwordController_swingAnimationCreator = EventCreatorOf<Event_SwordController_swingAnimation>;

class Event_SwordController_loadAnimation
    : public ModulEvent<Event_SwordController_loadAnimation, 4686, SwordController> {
public:
    void call(SwordController& sword, EntityInterface* entity, Entity* /*sender*/);
};
using Event_SwordController_loadAnimationCreator = EventCreatorOf<Event_SwordController_loadAnimation>;

class Event_SwordController_unloadAnimation
    : public ModulEvent<Event_SwordController_unloadAnimation, 4687, SwordController> {
public:
    void call(SwordController& sword, EntityInterface* entity, Entity* /*sender*/);
};
using Event_SwordController_unloadAnimationCreator = EventCreatorOf<Event_SwordController_unloadAnimation>;

} // namespace QelGame
