/*
 * Holds the modules of one entity class and passes each entity's life-cycle calls on to them in
 * order. Modules are registered first; compile then lets them fill the state description and puts
 * them into the think and event lists, so think and receiveEvent reach nobody before it. The two
 * module vectors hold references, while those lists and the public property map hold plain
 * pointers that must be dropped along with a module. The server is optional throughout, and its
 * name map follows each change of the entity name.
 */
#include "entity/EntityClass.h"

#include <algorithm>

#include "core/Report.h"
#include "entity/Entity.h"
#include "io/NodeItem.h"
#include "modul/EntityModul.h"
#include "server/ServerCore.h"

namespace QelGame {

EntityClass::EntityClass(ServerCore* server, const CQelString& name, GameClassDescription* description)
    : ClassSystem(description), m_description(std::make_unique<CNodeDescription>()), m_server(server)
{
    if (m_server)
        m_server->addEntityClassObject(this);
    setEntityName(name);
}

EntityClass::~EntityClass()
{
    // With an empty name this only takes the old name out of the server's map, which must happen
    // while m_server can still be reached.
    setEntityName(CQelString());
    // Modules someone else still holds must not reach back into this class.
    for (auto& modul : m_allModules)
        modul->ownerGone();
    // The plain pointers go before the references that keep their modules alive.
    m_thinkList.clear();
    m_eventList.clear();
    m_publicProperties.clear();
    m_modules.clear();
    m_allModules.clear();
    if (m_server)
        m_server->removeEntityClassObject(this);
}

NetSystem* EntityClass::getNetSystem()
{
    return m_server ? m_server->getNetSystem() : nullptr;
}

void EntityClass::setEntityName(const CQelString& name)
{
    // An empty name passes this test, but then neither the removal nor the entry below runs unless
    // an old name was set.
    if (!m_entityName.isEmpty() && m_entityName == name)
        return;
    // A class whose name was refused also gets here, so the call passes the class along with the
    // name.
    if (m_server && !m_entityName.isEmpty())
        m_server->removeEntityClassName(m_entityName, this);
    m_entityName = name;
    if (!m_server || m_entityName.isEmpty())
        return;
    if (!m_server->enterEntityClassName(m_entityName, this)) {
        CQelString message(u"There is already an entity with the name '");
        message.append(m_entityName);
        message.append(u"'");
        assertFailedMessage(u"server->m_entityclasstoname.find(m_entityname) == server->m_entityclasstoname.end()",
                            __FILE__, __LINE__, __DATE__, message);
    }
}

// Entity name "door" and module name "sound" give "door_sound". The name is built at the time of
// the call, so a later setEntityName does not change names already handed out.
CQelString EntityClass::makeModulName(const CQelString& modulName)
{
    return m_entityName + u"_" + modulName;
}

int EntityClass::addClassModul(EntityModul* modul)
{
    // Entries stay until the class is destroyed, even after unregisterModul, so a class module
    // index remains valid; the index getModul takes can shift.
    m_allModules.emplace_back(modul);
    return static_cast<int>(m_allModules.size()) - 1;
}

EntityModul* EntityClass::getClassModul(int index)
{
    if (index < 0 || index >= static_cast<int>(m_allModules.size()))
        return nullptr;
    return m_allModules[static_cast<size_t>(index)].get();
}

EntityModul* EntityClass::getModul(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_modules.size()))
        return nullptr;
    return m_modules[static_cast<size_t>(index)].get();
}

EntityModul* EntityClass::getEntityModulByIndex(int index)
{
    return getModul(index);
}

EntityModul* EntityClass::getEntityModulByClassName(const CQelString& className)
{
    if (className.isEmpty())
        return nullptr;
    for (auto& modul : m_modules)
        if (modul->getClassName() == className)
            return modul.get();
    return nullptr;
}

// Unlike the lookup by class name, an empty name is compared too and finds the first module whose
// own name is empty.
EntityModul* EntityClass::getEntityModulByName(const CQelString& name)
{
    for (auto& modul : m_modules)
        if (modul->getName() == name)
            return modul.get();
    return nullptr;
}

void EntityClass::registerModul(EntityModul* modul)
{
    modul->doRegisterModul(this);
    // The index is read after doRegisterModul returns, so modules registered during that call take
    // the lower places.
    modul->setModulIndex(static_cast<int>(m_modules.size()));
    m_modules.emplace_back(modul);
}

void EntityClass::unregisterModul(EntityModul* modul)
{
    modul->setModulIndex(-1);
    auto it = std::find_if(m_modules.begin(), m_modules.end(),
                           [&](const qel_refptr<EntityModul>& m) { return m.get() == modul; });
    if (it == m_modules.end())
        return;
    // Keeps the module alive through the erase and the final doRegisterModul(nullptr), even if
    // m_modules held the last reference.
    qel_refptr<EntityModul> held = *it;
    m_modules.erase(it);
    // With modules at 0, 1 and 2, removing the one at 1 moves the last to 1, and its stored index
    // must follow.
    for (size_t i = 0; i < m_modules.size(); ++i)
        m_modules[i]->setModulIndex(static_cast<int>(i));
    m_thinkList.erase(std::remove(m_thinkList.begin(), m_thinkList.end(), modul), m_thinkList.end());
    m_eventList.erase(std::remove(m_eventList.begin(), m_eventList.end(), modul), m_eventList.end());
    // Dropping the entries frees their ids, so another module can register them afterwards.
    for (auto p = m_publicProperties.begin(); p != m_publicProperties.end();)
        p = p->second == modul ? m_publicProperties.erase(p) : std::next(p);
    modul->doRegisterModul(nullptr);
}

template <class F>
void EntityClass::forEachModul(F f)
{
    // A module that a hook unregisters stays alive until its call returns.
    for (size_t i = 0; i < m_modules.size(); ++i) {
        qel_refptr<EntityModul> modul = m_modules[i];
        f(modul.get());
    }
}

template <class F>
void EntityClass::forEachIn(const std::vector<EntityModul*>& list, F f)
{
    for (size_t i = 0; i < list.size(); ++i) {
        qel_refptr<EntityModul> modul(list[i]);
        f(modul.get());
    }
}

void EntityClass::compile()
{
    if (m_compiled)
        return;
    // Set before the modules register, so a compile call made from one of them returns at once.
    m_compiled = true;
    m_compiling = true;
    doRegisterModules(m_description.get());
    m_compiling = false;
}

void EntityClass::doRegisterModules(CNodeDescription* description)
{
    forEachModul([&](EntityModul* m) {
        m->doRegister(description);
        m_thinkList.push_back(m);
        m_eventList.push_back(m);
    });
}

void EntityClass::registerPublicProperty(EntityModul* modul, int id)
{
    m_publicProperties.emplace(id, modul);
}

void EntityClass::getPublicProperty(EntityInterface* entity, int id, BaseDeliverParam* carrier)
{
    auto it = m_publicProperties.find(id);
    if (it != m_publicProperties.end())
        it->second->getPublicProperty(entity, id, carrier);
}

void EntityClass::precache()
{
    // Set before the hooks run, so they already see isPrecached as true; a repeated call runs them
    // again.
    m_precached = true;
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
    // Each step finishes for all modules before the next begins: with modules A and B the order is
    // A 6, B 6, A create, B create, A 8, B 8.
    notifyAll(entity, 6, nullptr);
    forEachModul([&](EntityModul* m) { m->createEntity(entity); });
    notifyAll(entity, 8, nullptr);
}
void EntityClass::destroyEntity(EntityInterface* entity)
{
    notifyAll(entity, 9, nullptr);
    // Modules are taken down in registration order as well, not in reverse.
    forEachModul([&](EntityModul* m) { m->destroyEntity(entity); });
    notifyAll(entity, 7, nullptr);
}
void EntityClass::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    forEachModul([&](EntityModul* m) { m->notifyAll(entity, code, argument); });
}
void EntityClass::entityStateChanged(EntityInterface* entity, int oldState, int newState)
{
    // Only crossing esWorld counts: 2 to 1 creates, 1 to 4 destroys, while 2 to 4 or 1 to 1 does
    // nothing.
    if (oldState == esWorld && newState != esWorld)
        destroyEntity(entity);
    else if (newState == esWorld && oldState != esWorld)
        createEntity(entity);
}
void EntityClass::think(EntityInterface* entity, double seconds)
{
    forEachIn(m_thinkList, [&](EntityModul* m) { m->think(entity, seconds); });
}
void EntityClass::receiveEvent(EntityInterface* target, Entity* sender, Event* event)
{
    forEachIn(m_eventList, [&](EntityModul* m) { m->receiveEvent(target, sender, event); });
}

} // namespace QelGame
