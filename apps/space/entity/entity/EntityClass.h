// An entity class: the module graph shared by all its entities. It keeps
// every module made for it (with a reference), the top-level modules
// registered with it, the state description its modules fill when the class
// is compiled, and fans the life cycle of each entity out to its modules.
#pragma once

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

class EntityClass : public ClassSystem {
public:
    EntityClass(ServerCore* server, const CQelString& name, GameClassDescription* description = nullptr);
    ~EntityClass() override;
    EntityClass(const EntityClass&) = delete;
    EntityClass& operator=(const EntityClass&) = delete;

    ServerCore* getServer() const { return m_server; }
    NetSystem* getNetSystem() const;
    CQelString getName() const { return m_name; }
    // Entity class name, "_", module name.
    CQelString makeModulName(const CQelString& modulName) const;

    // Appends the module to the list of all modules; returns its position.
    int addClassModul(EntityModul* modul);
    int getClassModulCount() const { return static_cast<int>(m_allModules.size()); }
    void registerModul(EntityModul* modul);
    void unregisterModul(EntityModul* modul);
    int getModulCount() const { return static_cast<int>(m_modules.size()); }
    EntityModul* getModul(int index) const { return m_modules[static_cast<size_t>(index)].get(); }

    // Game entity classes (in the game library) answer true and give their
    // standard module slots by event target kind (2 model .. 12 hudmanager).
    virtual bool isGameEntity() { return false; }
    virtual EntityModul* getStandardModul(int /*kind*/) { return nullptr; }

    // doRegister on every registered module, once.
    void compile();
    bool isCompiled() const { return m_compiled; }
    CNodeDescription* getStateDescription() const { return m_stateDescription.get(); }
    void precache();

    void create(EntityInterface* entity);
    void init(EntityInterface* entity);
    void aftercreate(EntityInterface* entity);
    void destroy(EntityInterface* entity);
    void afterLoad(EntityInterface* entity);
    void beforeSave(EntityInterface* entity);
    // notifyAll 6, createEntity, notifyAll 8.
    void createEntity(EntityInterface* entity);
    // notifyAll 9, destroyEntity, notifyAll 7.
    void destroyEntity(EntityInterface* entity);
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument);
    void think(EntityInterface* entity, double seconds) override;
    using ClassSystem::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;

private:
    template <class F>
    void forEachModul(F f);

    ServerCore* m_server;
    CQelString m_name;
    std::vector<qel_refptr<EntityModul>> m_allModules;
    std::vector<qel_refptr<EntityModul>> m_modules;
    std::unique_ptr<CNodeDescription> m_stateDescription;
    bool m_compiled = false;
};

} // namespace QelGame
