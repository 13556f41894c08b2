// How the AI sees and drives one entity without knowing its modules: the
// state machines, the steering functions and the path code read and steer an
// AI-controlled entity only through these interfaces. EntityAccess is the
// small one (placement and motion of the entity); FullAccess adds walking,
// looking, animation and jumping, the readings of other entities and a few
// reserved slots that answer zero or do nothing. Both have no data; the
// game's one implementation is CAIControllerClass. The order of the
// operations is part of the interface.
#pragma once

#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {
class Entity;
}

namespace QelAI {

class EntityAccess {
public:
    virtual ~EntityAccess() = default;
    // Rotation angles in degrees (x pitch, y yaw, z roll of the world object).
    virtual CVector3 getRotation() = 0;
    virtual CVector3 getPosition() = 0;
    virtual CVector3 getVelocity() = 0;
    // The entity's local +z axis in world space.
    virtual CVector3 getForwardDirection() = 0;
    virtual CVector3 reservedVectorA() = 0;
    // A ray from the origin along the direction: distance in (the length to
    // test) and out (where it hit), the hit normal out; non-zero on a hit.
    virtual int reservedQueryA(const CVector3& origin, const CVector3& direction, float& distance,
                               CVector3& normal) = 0;
    // 0 out of water, 1 wading, 2 swimming, 3 under water.
    virtual int getWaterLevel() = 0;
};

class FullAccess : public EntityAccess {
public:
    // The walk velocity the entity wants (through its movement module).
    virtual void setMoveVector(const CVector3& move) = 0;
    // The velocity the movement module reports the entity walks with.
    virtual CVector3 getSelfMove() = 0;
    // Turning speed in degrees per second (y: yaw).
    virtual void setLookSpeed(const CVector3& speed) = 0;
    virtual CVector3 getLookSpeed() = 0;
    // Whether the entity stands on ground.
    virtual bool getGroundFlag() = 0;
    // The layer is ignored; the animation plays on the entity's figure.
    virtual void playAnimation(int layer, const CQelString& animation) = 0;
    virtual void playAnimationA(int layer, const CQelString& animation, float a, float b, float c) = 0;
    virtual void playAnimationB(int layer, const CQelString& animation, float a, float b, float c, float d,
                                float e) = 0;
    virtual CVector3 reservedVectorB(float a) = 0;
    virtual CVector3 reservedVectorC(float a, float b) = 0;
    virtual void reservedActionA(float a, float b) = 0;
    virtual void reservedActionB(float a, float b) = 0;
    virtual void reservedActionC(float a) = 0;
    // Both values are ignored.
    virtual void jump(float a, float b) = 0;
    virtual int reservedQueryB(int a) = 0;
    virtual int reservedQueryC(int a) = 0;
    virtual int reservedQueryD(int a) = 0;
    virtual float reservedValueA(int a) = 0;
    virtual int reservedQueryE() = 0;
    // Where another entity is and how it is turned, as its movement module
    // reports them; zero for no entity.
    virtual CVector3 getEntityPosition(QelGame::Entity* entity) = 0;
    virtual CVector3 getEntityRotation(QelGame::Entity* entity) = 0;
};

} // namespace QelAI
