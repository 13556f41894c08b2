// The control of a door: a per-entity door state (0 closed, 1 opening, 2 open,
// 3 closing) and the door commands, turned into moves of the solid movement
// it is linked with; the movement reports the arrivals back.
#pragma once

#include "modul/NestedSource.h"
#include "movement/SolidMovementModul.h"

namespace QelGame {

class DoorControl : public MovementControl {
public:
    enum DoorState { closed = 0, opening = 1, open = 2, closing = 3 };

    explicit DoorControl(EntityClass* owner) : MovementControl(owner) {}
    CQelString getClassName() override { return CQelString(u"DoorControl"); }

    void setMovement(SolidMovementModul* movement) { m_movement = movement; }
    SolidMovementModul* getMovement() const { return m_movement; }

    // The state is written before the movement is called, so that an
    // arrival the movement reports at once (it already rests at that end)
    // is the state that stays. Without a linked movement, or in a state
    // outside 0..3, the commands do nothing.
    // Closed or closing: opens; opening or open: closes.
    void activate(EntityInterface* entity);
    void openDoor(EntityInterface* entity);
    void closeDoor(EntityInterface* entity);
    int getState(Entity* entity);
    void setState(Entity* entity, int state);

    void onArriveDest(EntityInterface* entity) override { setState(entity, open); }
    void onArriveSource(EntityInterface* entity) override { setState(entity, closed); }
    void onMoveThink(EntityInterface* /*entity*/, double /*seconds*/) override {}
    // Every state the control writes.
    virtual bool isMoveAble(Entity* entity);
    using IsMoveAbleSource = NestedSource<DoorControl, bool, &DoorControl::isMoveAble>;
    IsMoveAbleSource* getIsMoveAbleSource() { return &m_isMoveAbleSource; }

    // The container's items, then "<name>State" (0).
    void doRegister(CNodeDescription* stateDescription) override;

private:
    void moveTo(EntityInterface* entity, bool dest);
    SolidMovementModul* m_movement = nullptr; // not owned
    CDefaultItem<int>* m_state = nullptr;     // owned by the state description
    IsMoveAbleSource m_isMoveAbleSource{this};
};

} // namespace QelGame
