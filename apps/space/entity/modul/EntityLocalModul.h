// Local module parts: per-entity logic that code outside the module
// descriptions (mods in particular) attaches to an entity class without
// writing a module type. An EntityLocalModulAnchor sits in the class's
// module tree like any container and holds a creator, which makes one
// global part per anchor (shared by every entity of the class) and one
// local module per entity, kept in a per-entity slot of the entity's
// instance data. The anchor passes its life cycle on to the entity's local
// module, so a subclass of EntityLocalModul sees its entity being created,
// loaded, saved, thinking and destroyed.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CReferenceItemNoSave;

namespace QelGame {

class EntityGlobalModul;
class EntityLocalModulAnchor;
class NetEntity;
class NetSystem;
class ServerCore;

// The state and hooks of one entity under one anchor; every hook is empty
// here. Holds no references on its entity, global part or anchor.
class EntityLocalModul : public ReferenceADR {
public:
    EntityLocalModul(EntityLocalModulAnchor* anchor, EntityGlobalModul* global, EntityInterface* entity)
        : m_entity(entity), m_global(global), m_anchor(anchor)
    {
    }
    CQelString getClassName() override { return CQelString(u"EntityLocalModul"); }

    // Not reached through the anchor (whose init goes to its children
    // only); for callers that want an init step of their own.
    virtual void init() {}
    virtual void create() {}
    virtual void aftercreate() {}
    virtual void destroy() {}
    virtual void afterLoad() {}
    virtual void beforeSave() {}
    virtual void createEntity() {}
    virtual void destroyEntity() {}
    virtual void notifyAll(int /*kind*/, CQelOB* /*param*/) {}
    virtual void think(double /*dt*/) {}

    EntityInterface* getEntity() const { return m_entity; }
    EntityLocalModulAnchor* getAnchor() const { return m_anchor; }
    EntityGlobalModul* getGlobalModul() const { return m_global; }
    // The entity's server, its network system and the entity's world
    // object; null where there is none.
    ServerCore* getServer() const;
    NetSystem* getNetSystem() const;
    NetEntity* getNetEntity() const;

private:
    EntityInterface* m_entity;
    EntityGlobalModul* m_global;
    EntityLocalModulAnchor* m_anchor;
};

// The state one anchor shares among all entities of its class.
class EntityGlobalModul : public ReferenceADR {
public:
    explicit EntityGlobalModul(EntityLocalModulAnchor* /*anchor*/) {}
    CQelString getClassName() override { return CQelString(u"EntityGlobalModul"); }
};

// Makes the parts of an anchor; subclasses return their own kinds. The
// plain creator gives parts whose hooks do nothing.
class EntityLocalModul_Creator : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"EntityLocalModul_Creator"); }
    // A new part nobody holds yet (the anchor takes it).
    virtual EntityLocalModul* createLocalModul(EntityLocalModulAnchor* anchor, EntityGlobalModul* global,
                                               EntityInterface* entity);
    virtual EntityGlobalModul* createGlobalModul(EntityLocalModulAnchor* anchor);
};

class EntityLocalModulAnchor : public EntityModulContainer {
public:
    explicit EntityLocalModulAnchor(EntityClass* owner) : EntityModulContainer(owner) {}
    // Releases the global part and the creator, then the container part.
    ~EntityLocalModulAnchor() override;

    CQelString getClassName() override { return CQelString(u"EntityLocalModulAnchor"); }

    // The children as a container does, then the local module (every call
    // to it is skipped while the entity's slot holds none). The local
    // module hears destroyEntity before the children and thinks whatever
    // the entity's state; the children think only in the world.
    void think(EntityInterface* entity, double seconds) override;
    // The container's registration, then the per-entity slot.
    void doRegister(CNodeDescription* stateDescription) override;
    // The children's create, then a new local module from the creator is
    // stored in the entity's slot and created. Without a creator (or a
    // slot) no local module is made.
    void create(EntityInterface* entity) override;
    void aftercreate(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void afterLoad(EntityInterface* entity) override;
    void beforeSave(EntityInterface* entity) override;
    void createEntity(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    // Always in its parent's think list: the local module thinks.
    bool needThink() override { return true; }

    // Keeps the creator (replacing a previous one) and makes the global
    // part with it. Set before the first entity is created.
    virtual void setupCreator(EntityLocalModul_Creator* creator);
    EntityLocalModul_Creator* getCreator() const { return m_creator.get(); }
    EntityGlobalModul* getGlobalModul() const { return m_global.get(); }

    // The entity's local module, null when there is none.
    EntityLocalModul* getInstance(EntityInterface* entity);
    // Stores the module in the entity's slot (counted: the old one is
    // released, the new one referenced; the same one changes nothing).
    // Nothing for an entity whose data has no slot.
    void setInstance(EntityInterface* entity, EntityLocalModul* local);

private:
    // Runs the local module's hook, held for the call.
    template <class F>
    void forward(EntityInterface* entity, F hook);

    // Owned by the class's state description; the entity's node holds the
    // reference and drops it when the node goes.
    CReferenceItemNoSave<EntityLocalModul>* m_localSlot = nullptr;
    qel_refptr<EntityLocalModul_Creator> m_creator;
    qel_refptr<EntityGlobalModul> m_global;
};

} // namespace QelGame
