// The control of an entity that takes a user over and moves it (a ladder, a
// boat): the game entity class keeps it in its special movement slot. The
// user's movement module stores the entity it is in and consults the control
// at every tick, walking input, jump, stance change and footstep; the user's
// key module lets it filter the user's keys and mouse motion. Every per-user
// operation takes the vehicle first and the user second; the base allows
// everything and does nothing.
#pragma once

#include <cstdint>

#include "math/Vector.h"
#include "modul/EntityModulContainer.h"

namespace QelGame {

class MovementModul;

class SpecialMovementControl : public EntityModulContainer {
public:
    static constexpr int classNumber = 846754;

    explicit SpecialMovementControl(EntityClass* owner) : EntityModulContainer(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"SpecialMovementControl"); }
    CQelString getCategory() override { return CQelString(u"Physics/Movement/Control"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    // The user's one value for this control, kept by the movement module of
    // the user's class; without one nothing is kept and null read.
    virtual void setUserData(Entity* vehicle, Entity* user, void* value);
    virtual void* getUserData(Entity* vehicle, Entity* user);
    // Through the user's movement module; nothing without one.
    virtual void enterUser(Entity* vehicle, Entity* user);
    virtual void leaveUser(Entity* vehicle, Entity* user);
    virtual bool allowsOwnMovement(Entity* /*vehicle*/) { return true; }
    virtual bool allowsJump(Entity* /*vehicle*/) { return true; }
    virtual bool spareQueryA(Entity* /*vehicle*/) { return true; }
    virtual bool allowsCrouch(Entity* /*vehicle*/) { return true; }
    virtual bool spareQueryB(Entity* /*vehicle*/) { return true; }
    // False suppresses the user's footsteps; true puts them at the user.
    virtual bool providesGround(Entity* /*vehicle*/) { return true; }
    virtual bool spareQueryC(Entity* /*vehicle*/) { return true; }
    virtual void userEntered(Entity* /*vehicle*/, Entity* /*user*/, int /*flag*/) {}
    virtual void userLeft(Entity* /*vehicle*/, Entity* /*user*/, int /*flag*/) {}
    virtual void thinkUser(Entity* /*vehicle*/, Entity* /*user*/, double /*seconds*/, int /*flag*/) {}
    virtual void moveUser(Entity* /*vehicle*/, Entity* /*user*/, const CVector3& /*move*/,
                          const CVector3& /*localMovement*/, int /*flag*/)
    {
    }
    // The point lies one unit ahead of the user's view.
    virtual void jumpUser(Entity* /*vehicle*/, Entity* /*user*/, const CVector3& /*point*/, int /*flag*/) {}
    virtual void filterUserKeys(Entity* /*vehicle*/, Entity* /*user*/, uint64_t& /*keys*/) {}
    virtual void filterUserMouse(Entity* /*vehicle*/, Entity* /*user*/, float& /*dx*/, float& /*dy*/) {}
    // The ground code of a footstep on the vehicle.
    virtual int getGroundState(Entity* /*vehicle*/, Entity* /*user*/) { return 0; }
    // How far away a user may be to enter.
    virtual double getUseDistance() { return 2.0; }

private:
    static MovementModul* movementOf(Entity* user);
};

} // namespace QelGame
