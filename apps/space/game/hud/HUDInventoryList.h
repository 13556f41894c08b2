// The HUD element that lists an entity's inventory. Inventories report
// additions to it so that the HUD can announce them.
#pragma once

#include "hud/BaseHUD.h"

namespace QelGame {

class HUDInventoryList : public BaseHUD {
public:
    HUDInventoryList(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    // Count items of the class (by its entity name) came into the owner's
    // inventory.
    virtual void addItem(Entity* /*owner*/, const CQelString& /*className*/, int /*count*/) {}
};

} // namespace QelGame
