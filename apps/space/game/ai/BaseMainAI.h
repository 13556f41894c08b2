// A state whose behaviour is written in code: for every entity it keeps one
// behaviour object (a BaseMainAIInstance or a class derived from it) in the
// entity's instance data ("<name>AIInstance", saved with the entity by its
// type code) and hands it the life cycle, enter, exit, think and notify.
// The base behaviour does nothing; a derived one installs its own object
// with setInstance.
#pragma once

#include "ai/StateMachine.h"
#include "io/ReferenceItem.h"

namespace QelGame {

class BaseMainAI;

class BaseMainAIInstance : public ReferenceADR {
public:
    static constexpr int classNumber = 53590;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"BaseMainAIInstance"); }

    // Keeps the module, the entity and the module's root state machine.
    virtual void init(BaseMainAI* modul, Entity* entity);
    virtual void onEnter() {}
    virtual void onExit() {}
    // Only for an entity in the world.
    virtual void onThink(double seconds);
    virtual void onNotify(int /*id*/) {}
    virtual void onNotifyParam(int /*value*/) {}
    virtual void onAfterLoad() {}
    virtual void onBeforeSave() {}
    virtual void onCreate() {}
    virtual void onAfterCreate() {}
    virtual void onDestroy() {}

    BaseMainAI* getModul() const { return m_modul; }
    // Not held: the object lives in the entity's own data. Null until init
    // (an object read from a save has none).
    Entity* getEntity() const { return m_entity; }
    BaseStateMachine* getRootStateMachine() const { return m_root; }

private:
    BaseMainAI* m_modul = nullptr;
    Entity* m_entity = nullptr;
    BaseStateMachine* m_root = nullptr;
};

// The instance item: null when the entity's data is made, saved as an
// object of its own, and read back only as a BaseMainAIInstance or a class
// derived from it (anything else is dropped and logged; the item stays as
// it was).
class BaseMainAIInstanceItem : public CReferenceItemSubSystem<BaseMainAIInstance> {
public:
    using CReferenceItemSubSystem::CReferenceItemSubSystem;
    void create(CNode* node) override { store(node, nullptr); }
};

class BaseMainAI : public BaseStateMachine {
public:
    explicit BaseMainAI(EntityClass* owner) : BaseStateMachine(owner) {}

    // The type code and category are the base's.
    CQelString getClassName() override { return CQelString(u"BaseMainAI"); }
    // The container's registration, then the instance item (once).
    void doRegister(CNodeDescription* stateDescription) override;
    void create(EntityInterface* entity) override;
    void aftercreate(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void afterLoad(EntityInterface* entity) override;
    void beforeSave(EntityInterface* entity) override;
    // The change-action pass, then (in the world) onThink.
    void think(EntityInterface* entity, double seconds) override;
    void sendEnterEvent(Entity* entity) override;
    void sendExitEvent(Entity* entity) override;
    // handleNotify, then onNotify; children get nothing.
    void notify(Entity* entity, int id) override;

    // The entity's instance, made when it has none; null only for an entity
    // whose data has no room for the item.
    BaseMainAIInstance* getInstance(Entity* entity);
    // Replaces the entity's instance (the same one changes nothing).
    void setInstance(Entity* entity, BaseMainAIInstance* instance);

private:
    BaseMainAIInstanceItem* m_item = nullptr; // owned by the state description
};

} // namespace QelGame
