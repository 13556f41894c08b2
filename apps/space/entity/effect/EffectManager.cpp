/*
 * Routes effect records to the module registered for them. Names become numeric ids, registration
 * stores a handler under the effect's id, and dispatch looks the handler up, checks that its
 * entity still lives and that the module fits it, then casts record and module to the matching
 * kind. A record without a table or handler is ignored silently, while one that does not fit its
 * receiver is dropped with a log line.
 */
#include "effect/EffectManager.h"

#include "core/Log.h"
#include "effect/EffectReceiverModul.h"
#include "entity/Entity.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

namespace {
const CQelString& defaultName()
{
    // Built on first use, so it does not depend on the initialization order of other static
    // objects.
    static const CQelString name(u"DEFAULT");
    return name;
}

const char* recordKindName(const SEffectEvent& record)
{
    if (dynamic_cast<const SOnceRay*>(&record))
        return "ray";
    if (dynamic_cast<const SOncePoint*>(&record))
        return "point";
    return "plain";
}

// Hands the record to the handler's module when both are of the kinds given.
template <class Receiver, class Record>
bool deliver(const EffectHandler& handler, EntityInterface* entity, const SEffectEvent& record)
{
    // Both casts are made before anything is called, so a false result means that the module has
    // not seen the record.
    auto* receiver = dynamic_cast<Receiver*>(handler.modul);
    auto* typed = dynamic_cast<const Record*>(&record);
    if (!receiver || !typed)
        return false;
    receiver->receiveEffect(entity, *typed);
    return true;
}
} // namespace

std::string EffectManager::effectName(int effectId) const
{
    auto it = m_names.find(effectId);
    // Falls back to the digits for an id without a name. Id 0 shows as "0", because getEffectId
    // returns it without recording a name.
    return it == m_names.end() ? std::to_string(effectId) : toUtf8(it->second);
}

void EffectManager::logDropped(const SEffectEvent& record, const char* handlerKind) const
{
    qelLogLine("Effect '" + effectName(record.effectId) + "' dropped: a " + recordKindName(record) + " record for a " +
               handlerKind + " receiver");
}

// ---- EffectHandler

EffectHandler::EffectHandler(int32_t kind, Entity* entity, EntityModul* modul)
    : kind(kind), entity(entity), modul(modul), entityClass(entity ? entity->getEntityClass() : nullptr),
      entityCode(entity ? entity->getEntityCode() : SCode())
{
}

// ---- EventManager

EventManager::EventManager() = default;
EventManager::~EventManager() = default;

// The reference points into this table and holds only while the table is unchanged.
const EffectHandler& EventManager::getHandler(int targetId) const
{
    auto it = m_byTarget.find(targetId);
    return it == m_byTarget.end() ? m_default : it->second;
}

void EventManager::setDefaultHandler(int targetId, const EffectHandler& handler)
{
    if (targetId == 0)
        m_default = handler;
}

// ---- EffectManager

EffectManager::EffectManager(ServerCore* server) : m_server(server) {}

EffectManager::~EffectManager()
{
    clear();
}

bool EffectManager::existsEffect(const CQelString& name) const
{
    // A pure lookup that assigns no id, unlike getEffectId. DEFAULT is never entered by
    // getEffectId, so asking for it does not find an entry from there.
    return m_ids.count(name) != 0;
}

int EffectManager::getEffectId(const CQelString& name)
{
    // DEFAULT is fixed to 0 and uses up no number.
    if (name == defaultName())
        return 0;
    auto it = m_ids.find(name);
    if (it != m_ids.end())
        return it->second;
    // Effect and target names share this numbering, as registerEntry resolves both here. The two
    // maps have to be filled together: one finds ids, the other gives names for the log.
    const int32_t id = m_nextId++;
    m_ids.emplace(name, id);
    m_names.emplace(id, name);
    return id;
}

void EffectManager::registerHandler(const CQelString& effectName, const CQelString& targetName, Entity* entity,
                                    EffectOnceRay* modul)
{
    registerEntry(effectName, targetName, EffectHandler(EffectHandler::khRay, entity, modul));
}

void EffectManager::registerEntry(const CQelString& effectName, const CQelString& targetName,
                                  const EffectHandler& handler)
{
    const int effect = getEffectId(effectName);
    const int target = getEffectId(targetName);
    getHandlerTable(effect)->setDefaultHandler(target, handler);
}

// Creates the table on demand, for registration. The table is held by pointer, so the result stays
// valid when more effects are added, until clear().
EventManager* EffectManager::getHandlerTable(int effectId)
{
    std::unique_ptr<EventManager>& table = m_tables[effectId];
    if (!table)
        table = std::make_unique<EventManager>();
    return table.get();
}

EventManager* EffectManager::findHandlerTable(int effectId) const
{
    auto it = m_tables.find(effectId);
    return it == m_tables.end() ? nullptr : it->second.get();
}

void EffectManager::dispatchEffect(const SEffectEvent& record)
{
    // Uses the lookup that creates nothing, so records with unknown ids do not leave empty tables
    // behind.
    EventManager* table = findHandlerTable(record.effectId);
    if (!table)
        return;
    // A copy: the receiver's reaction may register or clear handlers.
    const EffectHandler handler = table->getHandler(record.targetId);
    // The life check has to come before the cast below, which reads the entity object.
    if (handler.kind == EffectHandler::khNone || !handlerEntityLives(handler))
        return;
    auto* entity = dynamic_cast<EntityInterface*>(handler.entity);
    if (!entity)
        return;
    // The receiver's items lay out the blocks of its own class only.
    if (!handler.modul || !handler.modul->belongsToEntity(entity)) {
        qelLogLine("Effect '" + effectName(record.effectId) + "' dropped: its receiver is no module of the class of "
                   "the entity it acts for");
        return;
    }
    // A successful delivery also makes this condition false; the next one then fails on the kind,
    // so nothing is logged.
    if (handler.kind == EffectHandler::khRay && !deliver<EffectOnceRay, SOnceRay>(handler, entity, record))
        logDropped(record, "ray");
    else if (handler.kind == EffectHandler::khPoint && !deliver<EffectOncePoint, SOncePoint>(handler, entity, record))
        logDropped(record, "point");
}

bool EffectManager::handlerEntityLives(const EffectHandler& handler) const
{
    if (!handler.entity)
        return false;
    // An entity without a code has no server that could have let it go.
    if (handler.entityCode.isNull() || !m_server)
        return true;
    // The code was copied at registration so that the entity pointer is only compared here and
    // never followed; it may refer to an entity already gone. A code that now leads to another
    // entity, or to none, fails the comparison.
    return m_server->getEntityCodeManager()->findEntity(handler.entityCode) == handler.entity;
}

void EffectManager::clear()
{
    // Only handlers go. Ids and names stay, so an id obtained earlier still means the same effect
    // when handlers are registered again.
    m_tables.clear();
}

} // namespace QelGame
