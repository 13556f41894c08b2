// The crosshair picture's two cells as the HUD's source rectangles, read
// from the sprite tool's layout (tools/spritegen/SpriteLayout.h), so the HUD
// tests and the generated "hud/crosshairs1.png" cannot drift apart.
#pragma once

#include "SpriteLayout.h"
#include "itemclass/ItemClassKit.h"
#include "math/Box.h"
#include "text/QelString.h"
#include "text/TextConvert.h"

namespace gametest {

// 0: the cross shown while aiming at something usable, 1: the idle one.
inline constexpr const spritegen::Cell& crosshairCell(int index) { return spritegen::kCrosshairs[index]; }

inline CIntRect crosshairRect(int index)
{
    const spritegen::Cell& c = crosshairCell(index);
    return CIntRect{c.x, c.y, c.x + c.width, c.y + c.height};
}

// A HUD bitmap item on the crosshair picture with both cells, in the
// crosshair drawing mode (4), as the tool builders add it.
inline QelGame::HUDItem* addCrosshairItem(QelGame::BaseHUD* hud, QelGame::EntityClass* owner, const CQelString& name)
{
    const spritegen::Cell& a = crosshairCell(0);
    const spritegen::Cell& b = crosshairCell(1);
    return QelGame::addHUDBitmapItem(hud, owner, name, fromUtf8(spritegen::kCrosshairImage), a.x, a.y, a.width, a.height,
                                     b.x, b.y, b.width, b.height, 4);
}

} // namespace gametest
