// The unit of a monster's sense receiver module that picks its enemy. Per
// entity it keeps the current enemy (the first sensed entity that may be
// targeted; it stays until it is no longer sensed), the enemy lost last and
// where that one was, moved and looked when it was lost. It reports a new
// and a lost enemy as 1004 and 1005 through the entity's default AI sensor
// and offers the enemy and its position, heading, velocity and radius as
// value sources, which fall back to the lost enemy's last values.
#pragma once

#include <vector>

#include "math/Vector.h"
#include "modul/NestedSource.h"
#include "sense/SenseReceiverModul.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class CEntityItem;
class DefaultAISensor;

class EnemyReceiver : public SenseReceiverUnit {
public:
    static constexpr int classNumber = 5757443;
    // The modify flag of entities the AI must not pick.
    static constexpr int noTargetFlag = 4;

    explicit EnemyReceiver(EntityClass* owner) : SenseReceiverUnit(owner) {}

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"EnemyReceiver"); }
    CQelString getCategory() override { return CQelString(u"AI"); }
    bool needThink() override { return true; }
    // The container's registration, then "<name>CurrentEntity",
    // "<name>LostEntity", "<name>LastPosition", "<name>LastHeading" and
    // "<name>LastVelocity", once.
    void doRegister(CNodeDescription* stateDescription) override;

    // Takes the emitter of the connection as enemy unless there is one
    // already or it is marked not to be targeted; then 1004.
    void senseBegin(Entity* entity, QelGraph::TriggerConnection* connection) override;
    // When the emitter is the current enemy: no enemy, the lost one and its
    // last values kept (left as they were when it has no world object any
    // more), then 1005.
    void senseEnd(Entity* entity, QelGraph::TriggerConnection* connection) override;

    virtual Entity* getEnemy(Entity* entity);
    // The enemy's, else the last ones of the enemy lost last.
    virtual CVector3 getEnemyPosition(Entity* entity);
    virtual CVector3 getEnemyVelocity(Entity* entity);
    virtual CVector3 getEnemyHeading(Entity* entity);
    // The enemy's, else 0.
    virtual float getEnemyRadius(Entity* entity);
    // Makes a sensed candidate that may be targeted the enemy (replacing
    // the current one) without notifying; false otherwise.
    virtual bool selectEnemy(Entity* entity, Entity* candidate);
    virtual bool hasEnemy(Entity* entity);

    Entity* getLostEntity(Entity* entity);

    // ---- the value sources
    using EnemyPositionSource = NestedSource<EnemyReceiver, CVector3, &EnemyReceiver::getEnemyPosition>;
    using EnemyHeadingSource = NestedSource<EnemyReceiver, CVector3, &EnemyReceiver::getEnemyHeading>;
    using EnemyVelocitySource = NestedSource<EnemyReceiver, CVector3, &EnemyReceiver::getEnemyVelocity>;
    using EnemyRadiusSource = NestedSource<EnemyReceiver, float, &EnemyReceiver::getEnemyRadius>;
    using EnemySource = NestedSource<EnemyReceiver, Entity*, &EnemyReceiver::getEnemy>;

    IValue<CVector3>* getEnemyPositionSource() { return &m_positionSource; }
    IValue<CVector3>* getEnemyHeadingSource() { return &m_headingSource; }
    IValue<CVector3>* getEnemyVelocitySource() { return &m_velocitySource; }
    IValue<float>* getEnemyRadiusSource() { return &m_radiusSource; }
    IValue<Entity*>* getEnemySource() { return &m_enemySource; }

private:
    // The entity's game entity's sensor; null (logged) without one.
    DefaultAISensor* sensorOf(Entity* entity);
    void setEnemy(Entity* entity, Entity* enemy);
    static bool mayTarget(Entity* candidate);

    CEntityItem* m_current = nullptr; // owned by the state description
    CEntityItem* m_lost = nullptr;
    CDefaultItem<CVector3>* m_lastPosition = nullptr;
    CDefaultItem<CVector3>* m_lastHeading = nullptr;
    CDefaultItem<CVector3>* m_lastVelocity = nullptr;
    EnemyPositionSource m_positionSource{this};
    EnemyHeadingSource m_headingSource{this};
    EnemyVelocitySource m_velocitySource{this};
    EnemyRadiusSource m_radiusSource{this};
    EnemySource m_enemySource{this};
};

} // namespace QelGame
