// The special movement controls: the none control freezes its user (no own
// walking, jumping, stance changes, looking or footsteps; of the keys only
// the use key reaches the user's own key events).
#pragma once

#include "movement/SpecialMovementControl.h"

namespace QelGame {

class NoneMovementControl : public SpecialMovementControl {
public:
    static constexpr int classNumber = 6346865;
    // The one key that passes.
    static constexpr uint64_t passedKeys = 0x400000;

    explicit NoneMovementControl(EntityClass* owner) : SpecialMovementControl(owner) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"NoneMovementControl"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    bool allowsOwnMovement(Entity* /*vehicle*/) override { return false; }
    bool allowsJump(Entity* /*vehicle*/) override { return false; }
    bool spareQueryA(Entity* /*vehicle*/) override { return false; }
    bool allowsCrouch(Entity* /*vehicle*/) override { return false; }
    bool spareQueryB(Entity* /*vehicle*/) override { return false; }
    bool providesGround(Entity* /*vehicle*/) override { return false; }
    void filterUserKeys(Entity* /*vehicle*/, Entity* /*user*/, uint64_t& keys) override { keys &= passedKeys; }
    void filterUserMouse(Entity* /*vehicle*/, Entity* /*user*/, float& dx, float& dy) override { dx = dy = 0; }
};

} // namespace QelGame
