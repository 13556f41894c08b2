// The base of every entity module. A module belongs to one entity class (its
// owner) and is shared by all entities of that class: every hook receives
// the entity it acts for, and per-entity values live in the entity's
// instance data, whose items the module adds in doRegister.
#pragma once

#include <cstdint>

#include "modul/BaseEntity.h"
#include "text/QelString.h"

class CNodeDescription;

namespace QelGame {

class EntityClass;
class ServerCore;
class NetSystem;
class BaseDeliverParam;

class EntityModul : public BaseEntity {
public:
    explicit EntityModul(EntityClass* owner);
    ~EntityModul() override;
    EntityModul(const EntityModul&) = delete;
    EntityModul& operator=(const EntityModul&) = delete;

    CQelString getClassName() override;

    using BaseEntity::receiveEvent;
    // Calls the event's method when the event is made for this module.
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;

    virtual bool reservedHookA() { return false; }
    virtual void reservedHookB(EntityClass* /*entityClass*/) {}
    virtual int reservedHookC() { return 0; }
    virtual void reservedHookD(void* /*a*/, void* /*b*/) {}
    virtual CQelString getCategory() { return CQelString(); }
    virtual bool isRegistered() { return m_parent != nullptr; }
    virtual bool belongsToEntity(Entity* entity);
    // Called by the parent's registration, never by users.
    virtual void doRegisterModul(CQelOB* parent) { m_parent = parent; }
    virtual ServerCore* getServer();
    virtual NetSystem* getNetSystem();
    virtual EntityClass* getEntityClass() { return m_owner; }
    virtual EntityClass* getGameClass() { return m_owner; }
    // The module this one is registered under; null under the class itself.
    virtual EntityModul* getEntityParent();
    virtual void setName(const CQelString& name);
    virtual CQelString getName() { return m_name; }
    // Entity class name, "_", module name; empty without owner.
    virtual CQelString getUniqueName();
    virtual void getPublicProperty(EntityInterface* /*entity*/, int /*id*/, BaseDeliverParam* /*out*/) {}
    virtual void doRegister(CNodeDescription* /*stateDescription*/) { m_compiled = true; }
    virtual void create(EntityInterface* /*entity*/) {}
    virtual void init(EntityInterface* /*entity*/) {}
    virtual void aftercreate(EntityInterface* /*entity*/) {}
    virtual void destroy(EntityInterface* /*entity*/) {}
    virtual void afterLoad(EntityInterface* /*entity*/) {}
    virtual void beforeSave(EntityInterface* /*entity*/) {}
    virtual void createEntity(EntityInterface* /*entity*/) {}
    virtual void destroyEntity(EntityInterface* /*entity*/) {}
    virtual void notifyAll(EntityInterface* /*entity*/, int /*code*/, CQelOB* /*argument*/) {}
    // A message of the entity's world object addressed to this class module.
    virtual void receiveEntityMessage(EntityInterface* /*entity*/, Entity* /*sender*/, const CQelString& /*text*/,
                                      int /*value*/)
    {
    }
    virtual void precache() {}
    virtual bool needThink() { return false; }
    virtual bool needEvents() { return false; }
    virtual bool isCompiled() { return m_compiled; }
    virtual void setUserValue(void* value) { m_userValue = value; }
    virtual void* getUserValue() { return m_userValue; }

    void setModulIndex(int index) { m_modulIndex = index; }
    int getModulIndex() const { return m_modulIndex; }
    int getClassModulIndex() const { return m_classModulIndex; }
    CQelOB* getRegisteredParent() const { return m_parent; }

    // The entity class goes: the module leaves the module table and keeps no
    // pointer to it.
    void ownerGone();

private:
    EntityClass* m_owner;
    bool m_compiled = false;
    CQelString m_name;
    CQelString m_uniqueName;
    CQelOB* m_parent = nullptr;
    int32_t m_modulIndex = -1;
    int32_t m_classModulIndex = -1;
    void* m_userValue = nullptr;
};

} // namespace QelGame
