// An attack effect built as the server builds its effects: an effect entity
// class with the modules of one description, its entity in the world and
// registered as the handler of the effect's name.
//
//   GameEntity* fx = nullptr;
//   EffectOnceRay* receiver = gametest::buildAttackEffect(*this, effect.get(), fx);
#pragma once

#include "effect/EffectManager.h"
#include "effect/EffectReceiverModul.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "monster/AttackEffect.h"
#include "support/GameFixture.h"

namespace gametest {

// The effect class goes to fx (held by the fixture); the ray receiver the
// builder made is returned.
inline QelGame::EffectOnceRay* buildAttackEffect(GameFixture& fixture, QelGame::CAttackEffect* effect,
                                                  QelGame::GameEntity*& fx)
{
    fx = static_cast<QelGame::GameEntity*>(fixture.gameServer()->createInfoEntity(u"EffectEntity"));
    fixture.classes.emplace_back(fx);
    QelGame::EffectOnceRay* receiver = fixture.gameServer()->createAttackEffectModules(fx, effect);
    fx->compile();
    fx->precache();
    QelGame::EntityInstance* entity = fixture.spawnInstance(fx);
    fixture.server->getEffectManager()->registerHandler(effect->getName(), u"DEFAULT", entity, receiver);
    return receiver;
}

} // namespace gametest
