// The player's entity class, built in code: the figure, the movement with
// its ability readers, the key bindings, the use activator with its
// modifiers, the inventory and use-item module, the abilities, the rules,
// the body lights, the menu control, the HUD with its screen effects, the
// menu forms and the status bar with the quick slots.
#pragma once

#include <functional>

namespace QelGame {

class GameEntity;
class Server;

// The figure files the model module names. The files are not in the game
// folder yet: no generator writes the player's figure.
inline constexpr const char16_t* playerSkeletFile = u"models/personen/NewFigure2Skelet.qel3d";
inline constexpr const char16_t* playerSkinFile = u"models/personen/BodySkelet4SkinLow3.qel3d";

// Told the number of each build step (1 .. 19) before the step runs; what
// it throws leaves the build.
using PlayerBuildStepHook = std::function<void(int step)>;

// Builds the class named "Player" of the server's "Player" group, neither
// compiled nor registered. Every module belongs to the class from its
// making, so a build that throws releases all of them; the server's item
// slot indices and its block-type pen values are written only once the
// build has finished.
GameEntity* buildPlayerClass(Server* server, const PlayerBuildStepHook& hook = {});

} // namespace QelGame
