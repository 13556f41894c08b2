/*
 * Carries out the two event actions: a sleep that restores the sleeper and moves the world's
 * clock, and an entity's exit from the world.
 */
#include "rules/SleepDestroyModuls.h"

#include <cmath>

#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "rules/FirstPersonGameRules.h"
#include "server/Server.h"

namespace QelGame {

void SleepModul::sleepTillTime(EntityInterface* entity, Entity* sleeper, double time)
{
    if (!std::isfinite(time)) {
        qelLogLine("SleepModul: the time to sleep till is no number; nobody sleeps");
        return;
    }
    // The rules come from the sleeper's class, while entity supplies just the server whose clock
    // moves.
    GameEntity* sleeperClass = gameClassOf(sleeper);
    GameRulesModul* rules = sleeperClass ? sleeperClass->getGameRules() : nullptr;
    if (!rules)
        return;
    // Rules of another kind know no calculated health: the sleeper only
    // passes the time.
    auto* firstPerson = dynamic_cast<FirstPersonGameRules*>(rules);
    auto* body = dynamic_cast<EntityInterface*>(sleeper);
    // A sleeper that is no EntityInterface skips the healing, but the clock still moves.
    if (firstPerson && body && !firstPerson->isDead(body))
        firstPerson->setHealth(body, firstPerson->getCalcedMaxHealth(body));
    // Without an entity a null server is passed on; health set above stays set.
    advanceDayTimeTo(entity ? entity->getServer() : nullptr, time);
}

void DestroyModul::selfDestroy(EntityInterface* entity)
{
    Server::setEntityStateNone(entity);
}

} // namespace QelGame
