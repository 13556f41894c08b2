// A character movement whose body operations act on the entity's world
// object, as the walking movement's do, without its walking rules: the move
// is the self-move, impulses go to the body, the ground record and the
// rotation are the world object's.
#pragma once

#include "entity/Entity.h"
#include "movement/MovementModul.h"

namespace gametest {

class BoundMovement : public QelGame::MovementModul {
public:
    explicit BoundMovement(QelGame::EntityClass* owner) : MovementModul(owner) {}
    void setPosition(QelGame::EntityInterface* e, const CVector3& p) override
    {
        if (QelGame::NetEntity* net = e->getEntity())
            net->setPosition(p);
    }
    CVector3 getPosition(QelGame::EntityInterface* e) override
    {
        QelGame::NetEntity* net = e->getEntity();
        return net ? net->getPosition() : CVector3(0, 0, 0);
    }
    void applyMove(QelGame::EntityInterface* e, const CVector3& move) override
    {
        selfMove = move;
        if (QelGame::NetEntity* net = e->getEntity())
            net->setSelfMove(move);
    }
    CVector3 getSelfMove(QelGame::EntityInterface*) override { return selfMove; }
    void applyImpulse(QelGame::EntityInterface* e, const CVector3& impulse) override
    {
        if (QelGame::NetEntity* net = e->getEntity())
            net->addLinearImpulse(impulse);
    }
    QelGame::MovementGroundInfo getGroundInfo(QelGame::EntityInterface* e) override
    {
        QelGame::NetEntity* net = e->getEntity();
        return net ? net->getGround() : QelGame::MovementGroundInfo();
    }
    void setRotationInfo(QelGame::EntityInterface* e, const QelGame::NetRotation& r) override
    {
        if (QelGame::NetEntity* net = e->getEntity())
            net->setRotation(r);
        MovementModul::setRotationInfo(e, r);
    }
    QelGame::NetRotation getRotationInfo(QelGame::EntityInterface* e) override
    {
        QelGame::NetEntity* net = e->getEntity();
        return net ? net->getRotation() : QelGame::NetRotation();
    }

    CVector3 selfMove;
};

} // namespace gametest
