// A container that is a named item of its tree's HUD manager: HUD slots
// show such items by module name (a weapon's ammunition display, a
// crosshair). The client makes no widget for the item itself, only for its
// children.
#pragma once

#include "hud/HUDContainer.h"

namespace QelGame {

class HUDItem : public HUDContainer {
public:
    HUDItem(EntityClass* owner, BaseHUD* hudParent) : HUDContainer(owner, hudParent) {}
    // The container's registration, then joins the HUD manager's items.
    void doRegister(CNodeDescription* stateDescription) override;
};

} // namespace QelGame
