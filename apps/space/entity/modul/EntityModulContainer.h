// An entity module that owns child modules: it passes the life cycle on to
// every child, and when its tree is compiled keeps the children that want
// the per-frame think and those that want events in two lists, so that this
// traffic reaches only the branches that ask for it.
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "modul/EntityModul.h"

namespace QelGame {

class EntityModulContainer : public EntityModul {
public:
    explicit EntityModulContainer(EntityClass* owner) : EntityModul(owner) {}
    ~EntityModulContainer() override;

    // Only for entities in the world.
    void think(EntityInterface* entity, double seconds) override;
    using EntityModul::receiveEvent;
    void receiveEvent(EntityInterface* target, Entity* sender, Event* event) override;
    void doRegister(CNodeDescription* stateDescription) override;
    void create(EntityInterface* entity) override;
    void init(EntityInterface* entity) override;
    void aftercreate(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;
    void afterLoad(EntityInterface* entity) override;
    void beforeSave(EntityInterface* entity) override;
    void createEntity(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    void precache() override;
    bool needThink() override { return !m_thinkList.empty(); }
    bool needEvents() override { return !m_eventList.empty(); }

    // Takes the child (not null) with a reference; no check for doubles.
    virtual void registerModul(EntityModul* modul);
    virtual int getModulCount() { return static_cast<int>(m_children.size()); }
    // 0 <= index < getModulCount (a limit the caller keeps).
    virtual EntityModul* getModul(int index) { return m_children[static_cast<size_t>(index)].get(); }
    // The first index holding modul, -1 when it is no child.
    virtual int getIndexOfModul(EntityModul* modul);

private:
    template <class F>
    void forEachChild(F f);

    std::vector<EntityModul*> m_thinkList;
    std::vector<EntityModul*> m_eventList;
    std::vector<qel_refptr<EntityModul>> m_children;
    bool m_registered = false;
};

} // namespace QelGame
