#include "entity/EntityClass.h"

#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "modul/EntityModul.h"
#include "server/ServerCore.h"

namespace QelGame {

EntityClass::EntityClass(ServerCore* server, const CQelString& name, GameClassDescription* description)
    : ClassSystem(description), m_server(server), m_name(name), m_stateDescription(std::make_unique<CNodeDescription>())
{
}

EntityClass::~EntityClass()
{
    // Modules someone else still holds must not reach back into this class.
    for (auto& modul : m_allModules)
        modul->ownerGone();
    m_modules.clear();
    m_allModules.clear();
}

NetSystem* EntityClass::getNetSystem() const
{
    return m_server ? m_server->getNetSystem() : nullptr;
}

CQelString EntityClass::makeModulName(const CQelString& modulName) const
{
    return m_name + u"_" + modulName;
}

int EntityClass::addClassModul(EntityModul* modul)
{
    m_allModules.emplace_back(modul);
    return static_cast<int>(m_allModules.size()) - 1;
}

void EntityClass::registerModul(EntityModul* modul)
{
    modul->doRegisterModul(this);
    modul->setModulIndex(static_cast<int>(m_modules.size()));
    m_modules.emplace_back(modul);
}

void EntityClass::unregisterModul(EntityModul* modul)
{
    for (size_t i = 0; i < m_modules.size(); ++i) {
        if (m_modules[i].get() != modul)
            continue;
        modul->setModulIndex(-1);
        modul->doRegisterModul(nullptr);
        m_modules.erase(m_modules.begin() + static_cast<long>(i));
        return;
    }
}

template <class F>
void EntityClass::forEachModul(F f)
{
    for (size_t i = 0; i < m_modules.size(); ++i) {
        qel_refptr<EntityModul> modul = m_modules[i];
        f(modul.get());
    }
}

void EntityClass::compile()
{
    if (m_compiled)
        return;
    m_compiled = true;
    forEachModul([&](EntityModul* m) { m->doRegister(m_stateDescription.get()); });
}

void EntityClass::precache()
{
    forEachModul([&](EntityModul* m) { m->precache(); });
}

void EntityClass::create(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->create(entity); });
}
void EntityClass::init(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->init(entity); });
}
void EntityClass::aftercreate(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->aftercreate(entity); });
}
void EntityClass::destroy(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->destroy(entity); });
}
void EntityClass::afterLoad(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->afterLoad(entity); });
}
void EntityClass::beforeSave(EntityInterface* entity)
{
    forEachModul([&](EntityModul* m) { m->beforeSave(entity); });
}
void EntityClass::createEntity(EntityInterface* entity)
{
    notifyAll(entity, 6, nullptr);
    forEachModul([&](EntityModul* m) { m->createEntity(entity); });
    notifyAll(entity, 8, nullptr);
}
void EntityClass::destroyEntity(EntityInterface* entity)
{
    notifyAll(entity, 9, nullptr);
    forEachModul([&](EntityModul* m) { m->destroyEntity(entity); });
    notifyAll(entity, 7, nullptr);
}
void EntityClass::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    forEachModul([&](EntityModul* m) { m->notifyAll(entity, code, argument); });
}
void EntityClass::think(EntityInterface* entity, double seconds)
{
    forEachModul([&](EntityModul* m) { m->think(entity, seconds); });
}
void EntityClass::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    forEachModul([&](EntityModul* m) { m->receiveEvent(target, sender, event); });
}

} // namespace QelGame
