/*
 * Passes life-cycle calls on to the child modules in the order they were registered, while think
 * and recursive events go only to children kept in two lists. registerModul fills m_children;
 * doRegister then walks the tree once and sorts the children into the lists. The lists hold plain
 * pointers and rely on the references in m_children. A child must be registered before that walk
 * ends to enter them.
 */
#include "modul/EntityModulContainer.h"

#include "entity/Entity.h"
#include "event/Event.h"

namespace QelGame {

EntityModulContainer::~EntityModulContainer()
{
    m_thinkList.clear();
    m_eventList.clear();
    for (auto& child : m_children)
        child.release();
}

template <class F>
void EntityModulContainer::forEachChild(F f)
{
    // The count is read anew at every step: a hook may register children.
    for (size_t i = 0; i < m_children.size(); ++i) {
        // The local reference does not depend on the vector's storage, which may move when the
        // hook registers another child.
        qel_refptr<EntityModul> child = m_children[i];
        f(child.get());
    }
}

void EntityModulContainer::think(EntityInterface* entity, double seconds)
{
    if (!entity || entity->getEntityState() != esWorld)
        return;
    for (size_t i = 0; i < m_thinkList.size(); ++i)
        m_thinkList[i]->think(entity, seconds);
}

void EntityModulContainer::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    // The module itself is served first, for every event; one that is not recursive stops here and
    // reaches no child.
    EntityModul::receiveEvent(target, sender, event);
    if (!event || !event->isRecursive())
        return;
    for (size_t i = 0; i < m_eventList.size(); ++i)
        m_eventList[i]->receiveEvent(target, sender, event);
}

void EntityModulContainer::doRegister(CNodeDescription* stateDescription)
{
    EntityModul::doRegister(stateDescription);
    // The tree is sorted once; a second compilation leaves the lists alone.
    if (m_registered)
        return;
    // Set before the walk, so that a nested call during it cannot enter the children twice.
    m_registered = true;
    forEachChild([&](EntityModul* child) {
        // The child compiles first because a nested container answers needThink and needEvents
        // from its own lists, which this call fills. Asked earlier, it would answer false and its
        // whole branch would be left out.
        child->doRegister(stateDescription);
        if (child->needThink())
            m_thinkList.push_back(child);
        if (child->needEvents())
            m_eventList.push_back(child);
    });
}

void EntityModulContainer::create(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->create(entity); });
}
void EntityModulContainer::init(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->init(entity); });
}
void EntityModulContainer::aftercreate(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->aftercreate(entity); });
}
void EntityModulContainer::destroy(EntityInterface* entity)
{
    // Children are destroyed in the same order as they are created, not in reverse.
    forEachChild([&](EntityModul* c) { c->destroy(entity); });
}
void EntityModulContainer::afterLoad(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->afterLoad(entity); });
}
void EntityModulContainer::beforeSave(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->beforeSave(entity); });
}
void EntityModulContainer::createEntity(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->createEntity(entity); });
}
void EntityModulContainer::destroyEntity(EntityInterface* entity)
{
    forEachChild([&](EntityModul* c) { c->destroyEntity(entity); });
}
void EntityModulContainer::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    forEachChild([&](EntityModul* c) { c->notifyAll(entity, code, argument); });
}
void EntityModulContainer::precache()
{
    EntityModul::precache();
    forEachChild([&](EntityModul* c) { c->precache(); });
}

void EntityModulContainer::registerModul(EntityModul* modul)
{
    modul->doRegisterModul(this);
    // A module registered twice takes two places and gets each passed-on call twice;
    // getIndexOfModul gives the first place.
    m_children.emplace_back(modul);
}

int EntityModulContainer::getIndexOfModul(EntityModul* modul)
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == modul)
            return static_cast<int>(i);
    return -1;
}

} // namespace QelGame
