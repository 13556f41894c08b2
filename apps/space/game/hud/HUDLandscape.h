// The world map of the player's HUD. Per entity it keeps the goal the player
// chose on the map (a position, and whether there is a goal), which it
// offers as two value sources; the player's goal marker reads its position
// and its active input from them, so setting or clearing the goal moves or
// withdraws that marker.
#pragma once

#include "core/QelOB.h"
#include "hud/BaseHUD.h"
#include "math/Vector.h"
#include "modul/NestedSource.h"

template <class T>
class CDefaultItem;

namespace QelGame {

class LandscapeMarker;

class HUDLandscape : public BaseHUD {
public:
    HUDLandscape(EntityClass* owner, BaseHUD* hudParent) : BaseHUD(owner, hudParent) {}
    CQelString getClassName() override { return CQelString(u"HUDLandscape"); }

    // The container's items, then "<name>MarkerPosition" ((0, 0, 0)) and
    // "<name>MarkerActive" (false).
    void doRegister(CNodeDescription* stateDescription) override;

    // The goal at the position, taking the position of the marker of the
    // source code while that one exists (zero: none): the goal marker is
    // withdrawn and announced there. Nothing without a goal marker.
    virtual void setTargetMarker(Entity* entity, const CVector3& position, const SCode& sourceCode);
    // No goal: the goal marker is withdrawn and stays so. Nothing without a
    // goal marker.
    virtual void clearTargetMarker(Entity* entity);

    // The goal marker of the player's class; not held.
    void setMarker(LandscapeMarker* marker) { m_marker = marker; }
    LandscapeMarker* getMarker() const { return m_marker; }

    CVector3 getMarkerPosition(Entity* entity);
    void setMarkerPosition(Entity* entity, const CVector3& position);
    bool getMarkerActive(Entity* entity);
    void setMarkerActive(Entity* entity, const bool& active);

    using MarkerPositionSource = NestedSource<HUDLandscape, CVector3, &HUDLandscape::getMarkerPosition>;
    using MarkerActiveSource = NestedSource<HUDLandscape, bool, &HUDLandscape::getMarkerActive>;
    MarkerPositionSource markerPositionSource{this};
    MarkerActiveSource markerActiveSource{this};

private:
    LandscapeMarker* m_marker = nullptr;
    CDefaultItem<CVector3>* m_markerPosition = nullptr; // owned by the state description
    CDefaultItem<bool>* m_markerActive = nullptr;
};

// The name, and the marker class name, of the player's goal marker.
inline constexpr const char16_t* playerGoalMarkerName = u"playertargetmarker";

// Gives the player's class its goal marker, a world marker that follows the
// map element's goal, and hands it to the map element. Returns the marker,
// which the class holds.
LandscapeMarker* addPlayerGoalMarker(EntityClass* playerClass, HUDLandscape* map);

// The player's current goal: true, with the position, when the player's
// class has a goal marker that is active for the player.
bool getPlayerGoal(Entity* player, CVector3& goal);

} // namespace QelGame
