/*
 * Builds and searches a table of game events indexed by type. createGameEvent files an event under
 * its type and gives it an output; fireGameEvent goes through findGameEvent and getManager to the
 * type's manager, whose select picks at most one event, and that event's output sends the value.
 * Events are added but not removed here, so a pointer handed out stays good while the module
 * lives.
 */
#include "rules/GameRulesModul.h"

#include <string>

#include "class/ModulTable.h"
#include "core/Log.h"
#include "store/DescOperator.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(GameRulesModul, SCode(GameRulesModul::classNumber), rowGameRulesModul);

GameRulesEvent* GameRulesEventManager::select(int32_t subType, float value) const
{
    // Walks from the newest event back, so a later event overrides an earlier one: with two events
    // of subtype 2 starting at 0 and then at 10, value 15 picks the second and value 5 the first.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if ((*it)->getSubType() == subType && (*it)->admits(value))
            return it->get();
    // Reached when no event of the subtype admits the value; a default event's own subtype is not
    // looked at.
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it)
        if ((*it)->getDefault() && (*it)->admits(value))
            return it->get();
    return nullptr;
}

void GameRulesModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
}

GameRulesEventManager* GameRulesModul::getManager(int32_t type) const
{
    if (type < 0 || type >= static_cast<int32_t>(m_managers.size()))
        return nullptr;
    return m_managers[static_cast<size_t>(type)].get();
}

GameRulesEvent* GameRulesModul::createGameEvent(int32_t type, int32_t subType, float intervalStart,
                                                float intervalEnd, bool isDefault)
{
    if (type < 0 || type > maxEventType) {
        qelLogLine("GameRulesModul: game event type " + std::to_string(type) + " refused (types run from 0 to " +
                   std::to_string(maxEventType) + ")");
        return nullptr;
    }
    // Fills the gap with empty managers so that the index stays the type: a first event of type 3
    // makes managers 0 to 3. The range check above bounds this growth.
    while (static_cast<int32_t>(m_managers.size()) <= type)
        m_managers.emplace_back(new GameRulesEventManager());
    qel_refptr<GameRulesEvent> event(new GameRulesEvent());
    event->setInterval_Start(intervalStart);
    event->setInterval_End(intervalEnd);
    event->setType(type);
    event->setSubType(subType);
    event->setDefault(isDefault);
    event->setSource(new EventSource1P<float>(getEntityClass(), this));
    m_managers[static_cast<size_t>(type)]->addEvent(event.get());
    // The manager holds its own reference by now, so the event outlives the local pointer.
    return event.get();
}

GameRulesEvent* GameRulesModul::findGameEvent(int32_t type, int32_t subType, float value)
{
    GameRulesEventManager* manager = getManager(type);
    return manager ? manager->select(subType, value) : nullptr;
}

void GameRulesModul::fireGameEvent(EntityInterface* entity, int32_t type, int32_t subType, float value)
{
    if (GameRulesEvent* event = findGameEvent(type, subType, value))
        if (EventSource1P<float>* source = event->getSource())
            source->fire(entity, value);
}

} // namespace QelGame
