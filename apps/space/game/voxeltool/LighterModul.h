// A ray tool that sets the voxel it hits on fire: its rays report voxel
// hits, and a hit voxel that can burn (burnable, no water in the 3 x 3 x 3
// block around it, air or a placeholder beside it) and does not burn yet
// gets fire level 1 and the update mark, and loses its heat mark. The 3 x 3
// x 3 block is written back with the lighter's immediate write (mode 4).
// The line activator's hit output is not fired.
#pragma once

#include "logic/LineAktivatorModul.h"

namespace QelGame {

class LighterModul : public LineAktivatorModul {
public:
    // The immediate write of the lighter.
    static constexpr int voxelWriteMode = 4;

    explicit LighterModul(EntityClass* owner) : LineAktivatorModul(owner) {}

    CQelString getClassName() override { return CQelString(u"LighterModul"); }
    // A hit without a voxel does nothing; a locked voxel tells the user
    // "The engine has locked this area" and changes nothing.
    void onHitEntity(EntityInterface* user, Entity* hit, const CVector3& origin, const CVector3& direction,
                     const CVector3& position, const CVector3& normal, const CIVector3& voxel, int voxelOrientation,
                     float distance, const NetRayResult* result) override;
    bool wantsAllHits() override { return true; }
};

} // namespace QelGame
