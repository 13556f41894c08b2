// A HUD element that groups its children in one panel widget, arranged by
// the container's layout. Built by code; reports the module base's class
// name.
#pragma once

#include "hud/HUDContainer.h"

namespace QelGame {

class HUDPanel : public HUDContainer {
public:
    HUDPanel(EntityClass* owner, BaseHUD* hudParent) : HUDContainer(owner, hudParent) {}
};

} // namespace QelGame
