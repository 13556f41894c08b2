// A HUD element whose children the client arranges by the container's
// layout (null: the children keep their own rectangles). The base of panels,
// forms and HUD items.
#pragma once

#include "core/RefPtr.h"
#include "hud/BaseHUD.h"
#include "hud/HUDLayout.h"

namespace QelGame {

class HUDContainer : public BaseHUD {
public:
    HUDContainer(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}

    // Holds one reference of the layout; the same layout again changes
    // nothing.
    void setLayout(HUDLayout* layout) { m_layout = layout; }
    HUDLayout* getLayout() const { return m_layout.get(); }

private:
    qel_refptr<HUDLayout> m_layout;
};

} // namespace QelGame
