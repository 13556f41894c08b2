// Targets for attacks and hurting effects: a class gets first-person rules
// that take damage, starting at the health given, and a walking movement,
// so its entities stand where they are put.
#pragma once

#include "effect/EffectRecords.h"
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

// An effect ray of the source at the target point (facing up) on the
// material, with the first parameter, the target entity (may be null) and
// the ray starting at start, pointing along z.
inline QelGame::SOnceRay attackRay(int effectId, int material, float param1, QelGame::Entity* source,
                                   const CVector3& at, QelGame::Entity* target, const CVector3& start)
{
    QelGame::SOnceRay record;
    record.effectId = effectId;
    record.materialId = material;
    record.param1 = param1;
    record.sourceEntity = source;
    record.target = at;
    record.targetVector = CVector3(0, 1, 0);
    record.targetEntity = target;
    record.start = start;
    record.startVector = CVector3(0, 0, 1);
    return record;
}

} // namespace gametest
