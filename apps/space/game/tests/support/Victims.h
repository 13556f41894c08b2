// Targets for attacks and hurting effects: a class gets first-person rules
// that take damage, starting at the health given, and a walking movement,
// so its entities stand where they are put.
#pragma once

#include "entity/GameEntity.h"
#include "movement/WalkMovement.h"
#include "rules/FirstPersonGameRules.h"

namespace gametest {

inline QelGame::FirstPersonGameRules* makeVictimClass(QelGame::GameEntity* cls, float health = 100)
{
    auto* rules = new QelGame::FirstPersonGameRules(cls);
    rules->setHurtAble(true);
    rules->setMaxHealth(health);
    rules->setStartHealth(health);
    cls->setGameRules(rules);
    cls->setMovement(new QelGame::PlayerMovement(cls));
    return rules;
}

} // namespace gametest
