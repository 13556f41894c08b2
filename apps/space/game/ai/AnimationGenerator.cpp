/*
 * Each tick turns the body's ground flag, own movement and look speed into one number, and events
 * are produced only when that number changes. think asks classify, which writes no item, and
 * passes any result of 0 or more to setMotionKind, which pairs the leave of the old kind with the
 * enter of the new one. The current kind and the requested action sit in two items of the entity's
 * own data, added by doRegister, so one generator can serve many entities. Death arrives through
 * notifyAll, since classify answers -1 for a dead entity.
 */
#include "ai/AnimationGenerator.h"

#include "ai/AIControllerClass.h"
#include "ai/DefaultAISensor.h"
#include "ai/WalkInfo.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "event/EventSource.h"
#include "modul/NestedSource.h"
#include "rules/GameRulesModul.h"

namespace QelGame {

namespace {

constexpr const char* kThinkTag = "AnimationGenerator::createEntity";
// The AI notifications of the kinds 0 to 11 beginning and ending.
constexpr int kBeginIds[WalkInfo::motionKindCount] = {1027, 1018, 1019, 1020, 1021, 1029,
                                                      1030, 1031, 1022, 1023, 1024, 1025};
// Both tables are indexed by kind, and each end id lies 14 above the begin id at the same index,
// for example 1018 and 1032 for kind 1.
constexpr int kEndIds[WalkInfo::motionKindCount] = {1041, 1032, 1033, 1034, 1035, 1043,
                                                    1044, 1045, 1036, 1037, 1038, 1039};

EntityInterface* generatorTargetOf(Entity* entity) { return interfaceOf(entity); }

GameEntity* generatorGameOf(Entity* entity) { return entity ? asGameEntity(entity->getGameEntity()) : nullptr; }

} // namespace

// The parameter is unsigned, so a negative kind cast to it becomes very large and fails the range
// test instead of indexing before the table.
int AnimationGenerator::beginNotifyId(unsigned kind) { return kind < WalkInfo::motionKindCount ? kBeginIds[kind] : 0; }
int AnimationGenerator::endNotifyId(unsigned kind) { return kind < WalkInfo::motionKindCount ? kEndIds[kind] : 0; }

void AnimationGenerator::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    property_detail::addDefaultItem(stateDescription, m_defaultAnimation, getName() + u"DefaultAnimation", 0);
    property_detail::addDefaultItem(stateDescription, m_animationState, getName() + u"AnimationState", 0);
}

int AnimationGenerator::getDefaultAnimation(Entity* entity) { return readItem(entity, m_defaultAnimation); }
void AnimationGenerator::setDefaultAnimation(Entity* entity, int animation)
{
    writeItem(entity, m_defaultAnimation, animation);
}
int AnimationGenerator::getAnimationState(Entity* entity) { return readItem(entity, m_animationState); }
void AnimationGenerator::setAnimationState(Entity* entity, int kind) { writeItem(entity, m_animationState, kind); }

// Without game rules or a target the answer is false, so such an entity counts as alive.
bool AnimationGenerator::isDeadEntity(Entity* entity)
{
    GameEntity* game = generatorGameOf(entity);
    GameRulesModul* rules = game ? game->getGameRules() : nullptr;
    EntityInterface* target = generatorTargetOf(entity);
    return rules && target && rules->isDead(target);
}

// The tests run by priority and the first match wins: a requested action hides being in the air,
// and being in the air hides any movement or turning.
int AnimationGenerator::classify(Entity* entity)
{
    GameEntity* game = generatorGameOf(entity);
    if (!entity || entity->getEntityState() != esWorld)
        return -1;
    CAIControllerClass* body = aiBodyOf(entity);
    // The chain stops at the first absent part, so one call reports one part. The null test of
    // game has to come first because the later links call through it. An entity outside the world
    // has already returned and reports nothing.
    const char* missing = !game || !game->getAI() ? "AI controller"
                          : !game->getGameRules() ? "game rules"
                          : !game->getDefaultAISensor() ? "default AI sensor"
                          : !m_walkInfo ? "walk info"
                          : !body ? "AI body"
                                  : nullptr;
    if (missing) {
        m_missing.report(this, missing);
        return -1;
    }
    if (isDeadEntity(entity))
        return -1;
    if (getDefaultAnimation(entity) != 0)
        return mkIdle;
    if (!body->getGroundFlag())
        return mkInAir;
    CVector3 v = body->getSelfMove();
    if (v.length() > getMinMoveSpeed(entity)) {
        // The speed must be kept here because v is a unit vector afterwards, which the dot product
        // below needs to be a cosine. With the default inputs a speed of 3 is above 0.1 but not
        // above 100000, so it counts as moving, not running.
        const float speed = v.normalize();
        const bool fast = speed > getRunSpeed(entity);
        CVector3 f = body->getForwardDirection();
        f.normalize();
        // Facing (0, 0, 1) and moving along (0.6, 0, 0.8) gives 0.8, which is forward; moving
        // along (0.8, 0, 0.6) gives 0.6, which goes on to the sideways test.
        const float d = f.dotProduct(v);
        if (d > forwardCosine)
            return fast ? mkRunForward : mkMoveForward;
        if (d < -forwardCosine)
            return fast ? mkRunBackward : mkMoveBackward;
        // Neither forward nor backward matched, so only the sign against a perpendicular of the
        // facing direction matters. Height is dropped from both vectors for this test, and a
        // product of exactly 0 counts as left.
        CVector2 side = rotateVector2(CVector2(f.x, f.z), 90.0f);
        side.normalize();
        CVector2 flat(v.x, v.z);
        flat.normalize();
        if (side.dotProduct(flat) > 0.0f)
            return fast ? mkRunRight : mkMoveRight;
        return fast ? mkRunLeft : mkMoveLeft;
    }
    // Turning is looked at only when the speed is not above the minimum. Both comparisons are
    // strict, so with a limit of 5 a yaw speed of exactly 5 stays idle.
    const float yaw = body->getLookSpeed().y;
    const float turn = getMinTurnSpeed(entity);
    if (yaw < -turn)
        return mkMoveLeft;
    if (yaw > turn)
        return mkMoveRight;
    return mkIdle;
}

void AnimationGenerator::think(EntityInterface* entity, double seconds)
{
    EntityModulContainer::think(entity, seconds);
    const int kind = classify(entity);
    // A negative result keeps the stored kind and fires nothing, so kind 12 stays in place while
    // the rules report the entity dead.
    if (kind >= 0)
        setMotionKind(entity, kind);
}

void AnimationGenerator::setMotionKind(Entity* entity, int kind)
{
    const int old = getAnimationState(entity);
    if (old == kind)
        return;
    // The item is written between the two calls, so whatever the end events trigger still reads
    // the old kind, and whatever the begin events trigger reads the new one.
    leaveMotionKind(entity, static_cast<unsigned>(old));
    setAnimationState(entity, kind);
    enterMotionKind(entity, static_cast<unsigned>(kind));
}

void AnimationGenerator::enterMotionKind(Entity* entity, unsigned kind)
{
    if (kind > mkDie || !m_walkInfo)
        return;
    // Kind 12 has no entry in the id tables, so it fires its own output and returns before the
    // begin output and the sensor are reached.
    if (kind == mkDie) {
        fireForEntity(m_walkInfo->getDie(), entity);
        return;
    }
    fireForEntity(m_walkInfo->getMotionBegin(kind), entity);
    GameEntity* game = generatorGameOf(entity);
    if (DefaultAISensor* sensor = game ? game->getDefaultAISensor() : nullptr)
        sensor->sendDirectionEvent(entity, beginNotifyId(kind), 1.0f, CVector3(1, 0, 0));
}

void AnimationGenerator::leaveMotionKind(Entity* entity, unsigned kind)
{
    if (kind >= WalkInfo::motionKindCount || !m_walkInfo)
        return;
    fireForEntity(m_walkInfo->getMotionEnd(kind), entity);
    GameEntity* game = generatorGameOf(entity);
    // The walk info's output has already fired, so a class without a sensor loses just the
    // notification.
    if (DefaultAISensor* sensor = game ? game->getDefaultAISensor() : nullptr)
        sensor->sendDirectionEvent(entity, endNotifyId(kind), 1.0f, CVector3(1, 0, 0));
}

void AnimationGenerator::startActionAnimation(Entity* entity)
{
    if (!aiBodyOf(entity) || isDeadEntity(entity) || !m_walkInfo)
        return;
    // The request is read from the item at this moment, so setDefaultAnimation has to be called
    // before this method for a new action to take effect.
    fireForEntity(m_walkInfo->getActionOutput(getDefaultAnimation(entity)), entity);
}

void AnimationGenerator::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    const int kind = getAnimationState(entity);
    if (kind == mkDie)
        enterMotionKind(entity, mkDie);
    else if (kind != mkIdle)
        setAnimationState(entity, mkIdle);
}

void AnimationGenerator::createEntity(EntityInterface* entity)
{
    EntityModulContainer::createEntity(entity);
    if (entity)
        entity->addThink(kThinkTag);
}

void AnimationGenerator::destroyEntity(EntityInterface* entity)
{
    // This gives back the reference taken in createEntity, under the same tag. Each create needs
    // its destroy, or the entity's think count no longer balances.
    if (entity)
        entity->decThink(kThinkTag);
    EntityModulContainer::destroyEntity(entity);
}

void AnimationGenerator::notifyAll(EntityInterface* entity, int code, CQelOB* /*argument*/)
{
    // Going through setMotionKind ends the running kind before Die fires, and a second code 0
    // finds 12 already stored and fires nothing.
    if (code == 0)
        setMotionKind(entity, mkDie);
}

} // namespace QelGame
