// An entity class: the module graph shared by all its entities. It keeps
// every module made for it (its class modules, addressed by index from the
// engine side), the top-level modules registered with it, the state
// description its modules fill when the class is compiled, the think and
// event lists, the public properties, and fans the life cycle of each entity
// out to its modules in registration order. Its entity name is the key of
// the server's class name map; the first class to take a name keeps it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "text/QelString.h"

class CNodeDescription;

namespace QelGame {

class EntityModul;
class ServerCore;
class NetSystem;
class BaseDeliverParam;
class GameEntityEditor;
class GameEntity;

class EntityClass : public ClassSystem {
public:
    EntityClass(ServerCore* server, const CQelString& name, GameClassDescription* description = nullptr);
    ~EntityClass() override;
    EntityClass(const EntityClass&) = delete;
    EntityClass& operator=(const EntityClass&) = delete;

    CQelString getClassName() override { return CQelString(u"EntityClass"); }

    // ---- virtual operations
    void think(EntityInterface* entity, double seconds) override;
    using ClassSystem::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;
    // Appends the module to the class modules; returns its index.
    virtual int addClassModul(EntityModul* modul);
    // Null for an index outside the class modules.
    virtual EntityModul* getClassModul(int index);
    // A name another class holds is reported and not entered; this class
    // keeps it as its name all the same.
    virtual void setEntityName(const CQelString& name);
    virtual CQelString getEntityName() { return m_entityName; }
    // Entity name, "_", module name.
    virtual CQelString makeModulName(const CQelString& modulName);
    virtual void setVisibleName(const CQelString& name) { m_visibleName = name; }
    virtual CQelString getVisibleName() { return m_visibleName; }
    virtual CQelString getCalcedVisibleName() { return m_visibleName; }
    virtual void incInstanceCount() { ++m_instanceCount; }
    virtual void decInstanceCount() { --m_instanceCount; }
    virtual int getInstancedEntityCount() { return m_instanceCount; }
    virtual bool isPrecached() { return m_precached; }
    virtual bool isCompiled() { return m_compiled; }
    virtual bool getSerialize() { return m_serialize; }
    virtual void setSerialize(bool serialize) { m_serialize = serialize; }
    virtual ServerCore* getServer() { return m_server; }
    virtual NetSystem* getNetSystem();
    virtual int getEntityModulCount() { return static_cast<int>(m_modules.size()); }
    // The first module (registration order) of the class name; null when
    // none or for the empty text.
    virtual EntityModul* getEntityModulByClassName(const CQelString& className);
    // Null for an index outside the modules.
    virtual EntityModul* getEntityModulByIndex(int index);
    // The first module of the name; null when none.
    virtual EntityModul* getEntityModulByName(const CQelString& name);
    // Once: the modules register their instance items, then enter the think
    // and event lists. A second call changes nothing.
    virtual void compile();
    // The first module registered for an id keeps it.
    virtual void registerPublicProperty(EntityModul* modul, int id);
    // Asks the module registered for the id; without one the carrier keeps
    // its value.
    virtual void getPublicProperty(EntityInterface* entity, int id, BaseDeliverParam* carrier);
    virtual void addModul(EntityModul* modul) { registerModul(modul); }
    virtual void registerModul(EntityModul* modul);
    // The modules behind it move down one place and get their new index.
    virtual void unregisterModul(EntityModul* modul);
    virtual void doRegisterModules(CNodeDescription* description);
    virtual CNodeDescription* getDescription() { return m_description.get(); }
    virtual void afterLoad(EntityInterface* entity);
    virtual void beforeSave(EntityInterface* entity);
    virtual void init(EntityInterface* entity);
    virtual void create(EntityInterface* entity);
    virtual void aftercreate(EntityInterface* entity);
    virtual void destroy(EntityInterface* entity);
    // notifyAll 6, createEntity, notifyAll 8.
    virtual void createEntity(EntityInterface* entity);
    // notifyAll 9, destroyEntity, notifyAll 7.
    virtual void destroyEntity(EntityInterface* entity);
    virtual void notifyAll(EntityInterface* entity, int code, CQelOB* argument);
    // Crossing esWorld: leaving destroys the modules' world objects,
    // entering creates them.
    virtual void entityStateChanged(EntityInterface* entity, int oldState, int newState);
    virtual void precache();
    virtual bool needThink() { return !m_thinkList.empty(); }

    // The game entity class this is (the game library's class answers
    // itself), null for any other: a virtual call where the hot paths asked
    // dynamic_cast at every position read.
    virtual GameEntity* asGameEntityClass() { return nullptr; }
    // Game entity classes answer true and give their standard module slots
    // by event target kind (2 model .. 12 hudmanager). The answer is the
    // cast's; a double of this library, which has no game entity class,
    // answers true for its slots.
    virtual bool isGameEntity() { return asGameEntityClass() != nullptr; }
    virtual EntityModul* getStandardModul(int /*kind*/) { return nullptr; }
    // The editor declaration collector of a game entity class; null for
    // other classes and while no editor is attached.
    virtual GameEntityEditor* getEditor() { return nullptr; }

    // ---- plain operations
    const CQelString& getName() const { return m_entityName; }
    int getClassModulCount() const { return static_cast<int>(m_allModules.size()); }
    int getModulCount() const { return static_cast<int>(m_modules.size()); }
    EntityModul* getModul(int index) const;
    CNodeDescription* getStateDescription() const { return m_description.get(); }
    bool isCompiling() const { return m_compiling; }
    // The server goes first: the class no longer reaches it.
    void serverGone() { m_server = nullptr; }

private:
    template <class F>
    void forEachModul(F f);
    template <class F>
    void forEachIn(const std::vector<EntityModul*>& list, F f);

    std::unique_ptr<CNodeDescription> m_description;
    bool m_compiled = false;
    bool m_compiling = false;
    bool m_precached = false;
    bool m_serialize = true;
    int32_t m_instanceCount = 0;
    CQelString m_entityName;
    CQelString m_visibleName;
    std::map<int, EntityModul*> m_publicProperties;
    ServerCore* m_server;
    std::vector<qel_refptr<EntityModul>> m_modules;
    std::vector<qel_refptr<EntityModul>> m_allModules;
    std::vector<EntityModul*> m_thinkList;
    std::vector<EntityModul*> m_eventList;
};

} // namespace QelGame
