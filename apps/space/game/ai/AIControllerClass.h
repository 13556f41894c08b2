// The AI's body of one entity: the access object the entity's AIController
// hands to the state machines and the steering. It reads the entity through
// its world object and drives it through the modules of the controller's
// game class (movement, model), which it looks up once when it is made. One
// per entity, owned by the controller's per-entity item; not counted.
//
// An entity without world object reads as standing at the origin, unturned
// and at rest; a class without movement module ignores walking, turning and
// jumps (and reports no self-move and no look speed); one without model
// module plays no animation; one without game rules is alive with the
// health fraction 1.
#pragma once

#include "ai/AIAccess.h"

namespace QelGame {

class AIController;
class EntityInterface;
class InventoryModul;
class ItemModul;
class ModelModul;
class MovementModul;
class NetEntity;
class UseItemModul;

class CAIControllerClass : public QelAI::FullAccess {
public:
    // The modules come from the controller's game class (the entity's class
    // without controller).
    CAIControllerClass(AIController* controller, EntityInterface* entity);

    // ---- the access operations, in the interface's order
    CVector3 getRotation() override;
    CVector3 getPosition() override;
    CVector3 getVelocity() override;
    CVector3 getForwardDirection() override;
    CVector3 reservedVectorA() override { return CVector3(0, 0, 0); }
    int reservedQueryA(const CVector3& /*origin*/, const CVector3& /*direction*/, float& /*distance*/,
                       CVector3& /*normal*/) override
    {
        return 0;
    }
    int getWaterLevel() override;
    void setMoveVector(const CVector3& move) override;
    CVector3 getSelfMove() override;
    void setLookSpeed(const CVector3& speed) override;
    CVector3 getLookSpeed() override;
    bool getGroundFlag() override;
    void playAnimation(int layer, const CQelString& animation) override;
    void playAnimationA(int layer, const CQelString& animation, float a, float b, float c) override;
    void playAnimationB(int layer, const CQelString& animation, float a, float b, float c, float d,
                        float e) override;
    CVector3 reservedVectorB(float /*a*/) override { return CVector3(0, 0, 0); }
    CVector3 reservedVectorC(float /*a*/, float /*b*/) override { return CVector3(0, 0, 0); }
    void reservedActionA(float /*a*/, float /*b*/) override {}
    void reservedActionB(float /*a*/, float /*b*/) override {}
    void reservedActionC(float /*a*/) override {}
    void jump(float a, float b) override;
    int reservedQueryB(int /*a*/) override { return 0; }
    int reservedQueryC(int /*a*/) override { return 0; }
    int reservedQueryD(int /*a*/) override { return 0; }
    float reservedValueA(int /*a*/) override { return 0; }
    int reservedQueryE() override { return 0; }
    CVector3 getEntityPosition(Entity* entity) override;
    CVector3 getEntityRotation(Entity* entity) override;

    // ---- the world object's frames (without one: unchanged)
    virtual CVector3 toWorld(const CVector3& point);
    virtual CVector3 toWorldNormal(const CVector3& vector);
    virtual CVector3 toGroup(const CVector3& point);
    virtual CVector3 toGroupNormal(const CVector3& vector);

    // ---- health through the entity's game rules
    // False without game rules.
    bool isDead();
    // The first-person rules' health and maximum health; 0 without them.
    float getHealth();
    float getMaxHealth();
    // Health / maximum; 1 without first-person rules or a maximum above 0.
    float getHealthFraction();

    AIController* getController() const { return m_controller; }
    EntityInterface* getEntity() const { return m_entity; }
    MovementModul* getMovement() const { return m_movement; }
    ModelModul* getModel() const { return m_model; }
    InventoryModul* getInventory() const { return m_inventory; }
    ItemModul* getItemModul() const { return m_itemModul; }
    UseItemModul* getUseItemModul() const { return m_useItemModul; }

private:
    NetEntity* net() const;
    // The world object's transform of the value; the value without one.
    CVector3 throughNet(CVector3 (NetEntity::*transform)(const CVector3&), const CVector3& v) const;

    MovementModul* m_movement;
    AIController* m_controller;
    EntityInterface* m_entity;
    ModelModul* m_model;
    InventoryModul* m_inventory;
    ItemModul* m_itemModul;
    UseItemModul* m_useItemModul;
};

} // namespace QelGame
