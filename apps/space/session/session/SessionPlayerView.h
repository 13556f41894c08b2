// What the session drives of its client player besides the world object
// interface: the player's 2D and 3D overlays (the 3D one draws the entity
// manager's debug figures) and the view update after the physics step. The
// client player implements it beside NetPlayer.
#pragma once

class CQelCanvas;

namespace QelGame {

class CSessionPlayerView {
public:
    virtual ~CSessionPlayerView() = default;
    virtual void draw(CQelCanvas* canvas) = 0;
    virtual void draw3D(CQelCanvas* canvas) = 0;
    virtual void updateView(double dt) = 0;
};

} // namespace QelGame
