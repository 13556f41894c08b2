// Sorts how an AI-driven entity moves into one motion kind per entity every
// tick (0 Idle, 1 MoveForward, 2 MoveBackward, 3 MoveLeft, 4 MoveRight, 5
// TurnLeft, 6 TurnRight, 7 InAir, 8 RunForward, 9 RunBackward, 10 RunLeft,
// 11 RunRight, 12 Die). A change fires the walk info's end output of the
// old kind and its begin output of the new one, and reports both as AI
// notifications (1041 .. 1045 and 1018 .. 1031) through the default AI
// sensor; entering 12 fires only Die, leaving it nothing. The AI states ask
// it for action animations (1 Attack, 2 Hurt, 3 Threaten, 4 Sleep) through
// the per-entity "<name>DefaultAnimation" item; while one is asked for the
// kind is 0. Notification 0 (the entity died) moves the entity to 12. Built
// by code, one per monster class; it holds one think reference per entity
// in the world.
#pragma once

#include "ai/AIBody.h"
#include "ai/AIInputs.h"
#include "modul/EntityModulContainer.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class WalkInfo;

class AnimationGenerator : public EntityModulContainer {
public:
    enum MotionKind : unsigned {
        mkIdle, mkMoveForward, mkMoveBackward, mkMoveLeft, mkMoveRight, mkTurnLeft, mkTurnRight,
        mkInAir, mkRunForward, mkRunBackward, mkRunLeft, mkRunRight, mkDie
    };
    // The cosine of 45 degrees: beyond it a motion is forward or backward.
    static constexpr float forwardCosine = 0.70710677f;

    explicit AnimationGenerator(EntityClass* owner) : EntityModulContainer(owner) {}

    CQelString getClassName() override { return CQelString(u"AnimationGenerator"); }
    // The children, then (in the world, alive) the classification.
    void think(EntityInterface* entity, double seconds) override;
    // The container's registration, then "<name>DefaultAnimation" and
    // "<name>AnimationState" (both 0, saved with the entity).
    void doRegister(CNodeDescription* stateDescription) override;
    // A loaded kind 12 is entered again (Die fires once more); any other
    // loaded kind becomes 0 without events.
    void afterLoad(EntityInterface* entity) override;
    void createEntity(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;
    // Code 0: kind 12. Nothing else, and nothing reaches the children.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    // Its entities are ticked whatever else their class holds.
    bool needThink() override { return true; }

    // Fires the walk info's output of the requested action (1 to 4); nothing
    // for a dead entity or any other request.
    virtual void startActionAnimation(Entity* entity);
    // Kinds above 12 (enter) or 11 (leave) are ignored.
    virtual void enterMotionKind(Entity* entity, unsigned kind);
    virtual void leaveMotionKind(Entity* entity, unsigned kind);
    // Leaves the old kind and enters the new one; nothing when they are the
    // same.
    virtual void setMotionKind(Entity* entity, int kind);
    // The kind the entity's motion gives now (without changing anything);
    // -1 when the entity is not classified (not in the world, dead, or its
    // class lacks a part).
    int classify(Entity* entity);

    WalkInfo* getWalkInfo() const { return m_walkInfo; }
    void setWalkInfo(WalkInfo* walkInfo) { m_walkInfo = walkInfo; }
    int getDefaultAnimation(Entity* entity);
    void setDefaultAnimation(Entity* entity, int animation);
    int getAnimationState(Entity* entity);
    void setAnimationState(Entity* entity, int kind);

    // The AI notification sent when a kind begins or ends; 0 for none.
    static int beginNotifyId(unsigned kind);
    static int endNotifyId(unsigned kind);

    ORB_AI_INPUT(float, MinMoveSpeed, 0.1f)
    ORB_AI_INPUT(float, MinTurnSpeed, 5.0f)
    ORB_AI_INPUT(float, RunSpeed, 100000.0f)

private:
    bool isDeadEntity(Entity* entity);

    WalkInfo* m_walkInfo = nullptr; // not held: a module of the class
    CDefaultItem<int>* m_defaultAnimation = nullptr; // owned by the state description
    CDefaultItem<int>* m_animationState = nullptr;
    MissingPartReport m_missing;
};

} // namespace QelGame
