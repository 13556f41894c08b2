/*
 * Lets AI code read and steer one entity by passing calls on to the part of it that can answer.
 * The modules are looked up once in the constructor, while the world object and the game rules are
 * fetched anew at the call. Movement commands go to the movement module together with the entity,
 * so no motion state is kept here. Where a part is absent, reads give a neutral value and commands
 * do nothing.
 */
#include "ai/AIControllerClass.h"

#include "ai/AIController.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "model/ModelModul.h"
#include "movement/MovementModul.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameRulesModul.h"
#include "server/NetInterfaces.h"

namespace QelGame {

namespace {

const CVector3 kAccessZero(0, 0, 0);

// Goes through the entity's own game entity at the time of the call, not the class the constructor
// used. Rules of another kind fail the cast and count as none, so the health readers must handle
// null.
FirstPersonGameRules* accessRulesOf(Entity* entity)
{
    GameEntity* game = entity ? asGameEntity(entity->getGameEntity()) : nullptr;
    return game ? dynamic_cast<FirstPersonGameRules*>(game->getGameRules()) : nullptr;
}

} // namespace

CAIControllerClass::CAIControllerClass(AIController* controller, EntityInterface* entity)
    : m_movement(nullptr), m_controller(controller), m_entity(entity), m_model(nullptr), m_inventory(nullptr),
      m_itemModul(nullptr), m_useItemModul(nullptr)
{
    EntityClass* cls = controller ? controller->getGameClass() : (entity ? entity->getEntityClass() : nullptr);
    if (GameEntity* game = asGameEntity(cls)) {
        // The cast leaves the pointer null for a movement module of another type; the calls that
        // need it then fall back as if there were none.
        m_movement = dynamic_cast<MovementModul*>(game->getMovement());
        m_model = game->getModel();
        m_inventory = game->getInventory();
        m_itemModul = game->getItemModul();
        m_useItemModul = game->getUseItemModul();
    }
}

// Looked up on demand and not kept, so a world object that appears or goes after construction is
// noticed at the next call.
NetEntity* CAIControllerClass::net() const { return m_entity ? m_entity->getEntity() : nullptr; }

CVector3 CAIControllerClass::getRotation()
{
    NetEntity* n = net();
    return n ? n->getRotation().angles : kAccessZero;
}

CVector3 CAIControllerClass::getPosition()
{
    NetEntity* n = net();
    return n ? n->getPosition() : kAccessZero;
}

CVector3 CAIControllerClass::getVelocity()
{
    NetEntity* n = net();
    return n ? n->getVelocity() : kAccessZero;
}

CVector3 CAIControllerClass::getForwardDirection()
{
    // The fallback is a unit vector along z, not zero, so that it still works as a direction.
    return m_entity ? m_entity->getDirection() : CVector3(0, 0, 1);
}

int CAIControllerClass::getWaterLevel()
{
    NetEntity* n = net();
    return n ? n->getWaterLevel().state : 0;
}

void CAIControllerClass::setMoveVector(const CVector3& move)
{
    if (m_movement && m_entity)
        m_movement->setMove(m_entity, move);
}

CVector3 CAIControllerClass::getSelfMove()
{
    return m_movement && m_entity ? m_movement->getSelfMove(m_entity) : kAccessZero;
}

void CAIControllerClass::setLookSpeed(const CVector3& speed)
{
    if (m_movement && m_entity)
        m_movement->setLookSpeed(m_entity, speed);
}

CVector3 CAIControllerClass::getLookSpeed()
{
    return m_movement && m_entity ? m_movement->getLookSpeed(m_entity) : kAccessZero;
}

bool CAIControllerClass::getGroundFlag()
{
    NetEntity* n = net();
    return n && n->getGround().onGround;
}

void CAIControllerClass::playAnimation(int /*layer*/, const CQelString& animation)
{
    if (m_model && m_entity)
        m_model->playFirstPersonAnimation(m_entity, animation);
}

void CAIControllerClass::playAnimationA(int layer, const CQelString& animation, float /*a*/, float /*b*/,
                                        float /*c*/)
{
    // Calls the virtual playAnimation, so a subclass that overrides it changes this variant and
    // the next one too; the extra numbers are dropped.
    playAnimation(layer, animation);
}

void CAIControllerClass::playAnimationB(int layer, const CQelString& animation, float /*a*/, float /*b*/,
                                        float /*c*/, float /*d*/, float /*e*/)
{
    playAnimation(layer, animation);
}

void CAIControllerClass::jump(float /*a*/, float /*b*/)
{
    if (m_movement && m_entity)
        m_movement->dojump(m_entity, true);
}

CVector3 CAIControllerClass::getEntityPosition(Entity* entity)
{
    return entity ? entity->ei_getPosition() : kAccessZero;
}

CVector3 CAIControllerClass::getEntityRotation(Entity* entity)
{
    return entity ? entity->ei_getRotation().angles : kAccessZero;
}

// Holds the null check for the four frame conversions, which differ in the member function they
// pass. Without a world object (1, 2, 3) comes back as (1, 2, 3), as if both frames were the same.
CVector3 CAIControllerClass::throughNet(CVector3 (NetEntity::*transform)(const CVector3&), const CVector3& v) const
{
    NetEntity* n = net();
    return n ? (n->*transform)(v) : v;
}

CVector3 CAIControllerClass::toWorld(const CVector3& point) { return throughNet(&NetEntity::toWorld, point); }

CVector3 CAIControllerClass::toWorldNormal(const CVector3& vector)
{
    return throughNet(&NetEntity::toWorldNormal, vector);
}

CVector3 CAIControllerClass::toGroup(const CVector3& point) { return throughNet(&NetEntity::toGroup, point); }

CVector3 CAIControllerClass::toGroupNormal(const CVector3& vector)
{
    return throughNet(&NetEntity::toGroupNormal, vector);
}

bool CAIControllerClass::isDead()
{
    GameEntity* game = m_entity ? asGameEntity(m_entity->getGameEntity()) : nullptr;
    // Asks the general rules interface, unlike the health readers. Under rules that are not
    // first-person an entity can be dead while its health reads 0 and its fraction 1.
    GameRulesModul* rules = game ? game->getGameRules() : nullptr;
    return rules && rules->isDead(m_entity);
}

float CAIControllerClass::getHealth()
{
    FirstPersonGameRules* rules = accessRulesOf(m_entity);
    return rules ? rules->getHealth(m_entity) : 0.0f;
}

float CAIControllerClass::getMaxHealth()
{
    FirstPersonGameRules* rules = accessRulesOf(m_entity);
    return rules ? rules->getMaxHealth() : 0.0f;
}

float CAIControllerClass::getHealthFraction()
{
    FirstPersonGameRules* rules = accessRulesOf(m_entity);
    if (!rules)
        return 1.0f;
    const float maximum = rules->getMaxHealth();
    // No maximum to measure against: a share of it means nothing.
    if (!(maximum > 0.0f))
        return 1.0f;
    // Not clamped: health 30 of 120 gives 0.25, and 150 of 120 would give 1.25.
    return rules->getHealth(m_entity) / maximum;
}

} // namespace QelGame
