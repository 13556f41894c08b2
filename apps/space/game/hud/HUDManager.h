// The root of an entity's HUD tree: the element the HUD slots, widgets and
// effects of a player hang from. The game entity class files it into its
// HUD manager slot; it answers itself as the HUD manager of the tree.
#pragma once

#include "hud/BaseHUD.h"

namespace QelGame {

class HUDManager : public BaseHUD {
public:
    explicit HUDManager(EntityClass* owner) : BaseHUD(owner, nullptr) {}
    CQelString getClassName() override { return CQelString(u"HUDManager"); }
    BaseHUD* getHUDManager() override { return this; }
};

} // namespace QelGame
