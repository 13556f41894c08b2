// The developers' panel of the player's 2D paint: with the engine setting
// "DebugMode" on, the view's environment weights at (0, 400), every audio
// channel in use at (0, 600) and the player entity's state at (canvas width
// - 200, 200).
#pragma once

#include "text/QelString.h"

class CQelCanvas;

namespace QelGame {

class LocalPlayer;

// The three texts, each on its own (empty when there is nothing to show;
// the entity block also when the player has no entity).
CQelString environmentWeightsText(const LocalPlayer& player);
CQelString audioChannelsText(const LocalPlayer& player);
CQelString playerEntityText(const LocalPlayer& player);
// Paints the three blocks when the setting is on.
void drawPlayerDebugPanel(const LocalPlayer& player, CQelCanvas* canvas);

} // namespace QelGame
