// Activators that, while switched on for an entity, make the entity emit
// one sense trigger at its position, which follows the entity on each of
// its ticks. An entity is switched on by activate or swap, or on entering
// the world while the switch-on condition holds; it is switched off by
// deactivate or swap, and on leaving the world. Per entity, the trigger is
// held in "<name>_trigger" (never saved, so a loaded entity starts off),
// and an entity that is on holds one think reference.
//
//   TriggerActivator  the base; the trigger carries createUserData's object
//   EnemyActivator    carries nothing (the player's presence)
//   DefaultActivator  configurable by class files; carries a
//                     DefaultUserData with a name and a number per entity
#pragma once

#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "modul/Value.h"
#include "movement/ModulInputs.h"
#include "sense/TriggerClass.h"

template <class T>
class CReferenceItemNull;

namespace QelGraph {
class Trigger;
}

namespace QelGame {

// What a DefaultActivator's trigger tells its receivers.
class DefaultUserData : public ReferenceQelOB {
public:
    DefaultUserData(const CQelString& name, int32_t number) : m_name(name), m_number(number) {}
    CQelString getClassName() override { return CQelString(u"DefaultUserData"); }
    const CQelString& getName() const { return m_name; }
    int32_t getNumber() const { return m_number; }

private:
    CQelString m_name;
    int32_t m_number;
};

class TriggerActivator : public EntityModulContainer {
public:
    static constexpr const char* thinkReason = "TriggerActivator::activate";

    explicit TriggerActivator(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"TriggerActivator"); }

    // The data of a new trigger for the entity; none here.
    virtual qel_refptr<ReferenceQelOB> createUserData(Entity* entity);

    // Emits the entity's trigger unless it has one: the strength input's
    // value (1.0 without), at the entity's position, with no end of life.
    // Nothing for an entity whose block has no room for the trigger or
    // whose server has no sense manager.
    virtual void activate(EntityInterface* entity);
    // Withdraws the entity's trigger, if any, from the sense graph.
    virtual void deactivate(EntityInterface* entity);
    virtual void swap(EntityInterface* entity);
    bool isActive(Entity* entity);
    // The entity's trigger; null while it is off.
    QelGraph::Trigger* getTrigger(Entity* entity);

    // Moves the entity's trigger to the entity; the children are not ticked.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // The children's items, then "<name>_trigger".
    void doRegister(CNodeDescription* stateDescription) override;
    // The children, then switched on when the condition holds.
    void createEntity(EntityInterface* entity) override;
    // Switched off, then the children.
    void destroyEntity(EntityInterface* entity) override;
    // An entity that goes while on is switched off first.
    void destroy(EntityInterface* entity) override;

    // The class of the triggers; held.
    void setTriggerClass(QelGraph::TriggerClass* triggerClass) { m_triggerClass = triggerClass; }
    virtual QelGraph::TriggerClass* getTriggerClass() { return m_triggerClass.get(); }

    ORB_MODUL_INPUT(float, Strength, 1.0f)
    // Without a condition the activator waits for events.
    ORB_MODUL_INPUT(bool, SwitchOnCondition, false)

private:
    qel_refptr<QelGraph::TriggerClass> m_triggerClass;
    CReferenceItemNull<QelGraph::Trigger>* m_triggerItem = nullptr; // owned by the state description
};

class EnemyActivator : public TriggerActivator {
public:
    explicit EnemyActivator(EntityClass* owner) : TriggerActivator(owner) {}
    CQelString getClassName() override { return CQelString(u"EnemyActivator"); }
};

class DefaultActivator : public TriggerActivator {
public:
    static constexpr int classNumber = 53645;

    explicit DefaultActivator(EntityClass* owner) : TriggerActivator(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"DefaultActivator"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    // "TriggerClass", "NameObject", "TagObject" under "TriggerActivator".
    // The described default of "TriggerClass" is the one character 1, which
    // names no class; getTriggerClass looks the name up with
    // ServerCore::getTriggerClassByName.
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // A DefaultUserData with the name and number inputs' values.
    qel_refptr<ReferenceQelOB> createUserData(Entity* entity) override;
    // The server's class of the trigger class name: null for an empty name
    // or a name without a trigger class, whose triggers nobody senses.
    QelGraph::TriggerClass* getTriggerClass() override;

    const CQelString& getTriggerClassName() const { return m_triggerClassName; }
    void setTriggerClassName(const CQelString& name) { m_triggerClassName = name; }

    ORB_MODUL_INPUT(CQelString, NameObject, CQelString())
    ORB_MODUL_INPUT(int, TagObject, 0)

private:
    CQelString m_triggerClassName;
};

} // namespace QelGame
