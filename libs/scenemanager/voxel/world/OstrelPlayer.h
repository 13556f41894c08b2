// COstrelPlayer: the controller's record of one viewer of the voxel world:
// where it stands and looks, the block it is registered at (its columns
// know it, the nearest are pinned) and the far-view rectangle whose interest
// it holds. The controller lists its players in creation order. Main thread
// only.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class COstrelController;

class COstrelPlayer : public ReferenceQelOB {
public:
    // Made by COstrelController::createPlayer.
    explicit COstrelPlayer(COstrelController* controller);
    // Unregisters, gives up its far-view interest and leaves the list.
    ~COstrelPlayer() override;
    CQelString getClassName() override { return CQelString(u"COstrelPlayer"); }

    // Takes the eye position (metres) and view direction; a move of 0.1 or
    // more re-registers the player when its block or the area of interest
    // changed (the new area first, then the old one goes), then the far-view
    // rectangle follows.
    void setPosition(const CVector3& position, const CVector3& viewDirection);
    void unregister();

    const CVector3& getPosition() const { return m_position; }
    const CVector3& getViewDirection() const { return m_viewDirection; }
    // World units per second, given by the session (the working set asks
    // first for the blocks the player runs at).
    const CVector3& getVelocity() const { return m_velocity; }
    void setVelocity(const CVector3& velocity) { m_velocity = velocity; }
    // (x, z) of the view direction normalised; (1, 0) for a view straight
    // up or down.
    CVector2 getHorizontalDirection() const;
    const CIVector3& getBlock() const { return m_block; }
    const CIVector3& getVoxel() const { return m_voxel; }
    CIntBox getNearbyVoxelBox() const;
    // The big-segment rectangle (x0, z0, x1, z1; maxima exclusive) around the
    // position: view range d (clamped to 1..6) + 1 towards minus, d - 1
    // towards plus, clipped to the loaded range.
    CIntRect computeFarRect() const;
    bool isRegistered() const { return m_registered; }
    int32_t getRegisteredRange() const { return m_registeredRange; }
    bool getTracksFarView() const { return m_tracksFarView; }
    void setTracksFarView(bool v) { m_tracksFarView = v; }
    const CIntRect& getFarRect() const { return m_farRect; }
    COstrelPlayer* getNext() const { return m_next; }
    COstrelPlayer* getPrevious() const { return m_previous; }

private:
    friend class COstrelController;
    void updateFarView();

    COstrelController* m_controller;
    CVector3 m_position;
    CVector3 m_viewDirection;
    CVector3 m_velocity;
    CIVector3 m_block;
    CIVector3 m_voxel;
    bool m_registered = false;
    bool m_tracksFarView = true;
    int32_t m_registeredRange = 4;
    CIntRect m_farRect;
    COstrelPlayer* m_next = nullptr;
    COstrelPlayer* m_previous = nullptr;
    bool m_inList = true;
};
