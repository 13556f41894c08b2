// Two automated tests that run until the game ends. The random walk holds
// the forward key (alone or with duck) or turns the view up or down, each
// for a random time, so the player wanders through the world; its turning
// kind also turns the view left or right, as a player's mouse does, once the
// player has stood while it walks, so a trunk or a slope does not hold it
// for good. The random teleport moves the first player to a random place of
// the world now and then, leaving the player's own keys alone.
#pragma once

#include "key/AutomatedTestInterface.h"
#include "math/Vector.h"

namespace QelGame {

// Tells a walker when the player has stood: fed the player's place every
// frame the walker holds a forward key, it answers true once the place has
// stayed within kStandMetres on the ground plane for kStandSeconds, and
// then watches again from there. A frame that is not fed (reset) starts the
// watch again.
class StandWatch {
public:
    static constexpr double kStandMetres = 1.0;
    static constexpr double kStandSeconds = 3.0;

    bool stood(const CVector3& at, double seconds);
    void reset() { m_watching = false; }
    // Seconds the place has stayed within reach of where the watch began.
    double getStoodSeconds() const { return m_watching ? m_stood : 0.0; }

private:
    CVector3 m_from;
    double m_stood = 0;
    bool m_watching = false;
};

class RandomWalkTest : public BaseAutomatedTest {
public:
    // A walk that turns (turnWhenStanding) begins in a forward mode and,
    // when the player has stood in a forward mode, turns the view's yaw by
    // 90 to 270 degrees to either side at kTurnDegreesPerSecond through the
    // mouse motion, logging "RandomWalkTest: turn <n> of <d> degrees after
    // <s> s at (x, y, z)". The other walk is the plain one.
    explicit RandomWalkTest(bool turnWhenStanding = false) : m_turnWhenStanding(turnWhenStanding) {}
    static constexpr double kTurnDegreesPerSecond = 180.0;

    // 0 idle, 1 forward, 2 forward and duck, 3 and 4 the view turned on the
    // second axis, up or down.
    enum Mode { IDLE = 0, FORWARD = 1, FORWARD_DUCK = 2, LOOK_UP = 3, LOOK_DOWN = 4 };

    // The player's input goes to the interface.
    void start() override;
    // The current mode's input for this frame; when its time is over a new
    // mode is drawn (30 to 60 s walking or idle, 5 to 10 s turning). Every
    // 2 s of game time the player's place and the view's yaw go to the log
    // ("RandomWalkTest: at (x, y, z) yaw <degrees>").
    void think(double seconds) override;

    bool getTurnWhenStanding() const { return m_turnWhenStanding; }
    // Turns begun so far, and the degrees of the current one still to go.
    int getTurns() const { return m_turns; }
    double getTurnLeft() const { return m_turnLeft; }

    int getMode() const { return m_mode; }
    double getModeTime() const { return m_modeTime; }
    void setMode(int mode, double seconds)
    {
        m_mode = mode;
        m_modeTime = seconds;
    }

private:
    void logMode();
    // The turning walk's part of the frame: the turn under way, and a new
    // one when the player has stood.
    void turnWhenStanding(double seconds);

    double m_modeTime = 0;
    double m_reportTime = 0;
    int m_mode = IDLE;
    bool m_turnWhenStanding;
    StandWatch m_watch;
    double m_turnLeft = 0;
    int m_turns = 0;
};

class RandomTeleportTest : public BaseAutomatedTest {
public:
    RandomTeleportTest(bool editVoxels, bool placeObjects, bool removeObjects)
        : m_editVoxels(editVoxels), m_placeObjects(placeObjects), m_removeObjects(removeObjects)
    {
    }
    // Counts the time down; once it has run out the first player is moved
    // to a random place 64 units inside the world's sides at height 260 and
    // set down safely from there, and the next teleport comes 60 to 90 s
    // later. In the other frames the voxels around the player are edited,
    // an object placed and one removed, each when it is switched on.
    void think(double seconds) override;

    // Voxel objects the removal leaves in the world, unless set otherwise.
    static constexpr int kKeptObjects = 20;
    int getKeptObjects() const { return m_keptObjects; }
    void setKeptObjects(int objects) { m_keptObjects = objects; }

    double getTeleportTime() const { return m_teleportTime; }
    void setTeleportTime(double seconds) { m_teleportTime = seconds; }
    // Where the last teleport aimed, before the player was set down.
    const CVector3& getLastTarget() const { return m_lastTarget; }
    bool getEditVoxels() const { return m_editVoxels; }
    bool getPlaceObjects() const { return m_placeObjects; }
    bool getRemoveObjects() const { return m_removeObjects; }

private:
    void teleport();
    // Up to ten attempts to dig (air) or place a block type in a random box
    // of up to 8 x 8 x 8 voxels near the player; the box is cut to the
    // world, a place with physics objects in it or a locked one is skipped,
    // and an undefined or excluded block type ends the frame's attempts.
    void editVoxels();
    // Up to ten draws of an entity class for one with a voxel object
    // module; an object of it goes to a random place near the player (in
    // one of four orientations) when it fits there and inside the world.
    void placeObject();
    // With more than the kept number of voxel objects in the world, a
    // random one has its voxels cleared and leaves the world.
    void removeObject();

    double m_teleportTime = 60.0;
    int m_keptObjects = kKeptObjects;
    CVector3 m_lastTarget;
    bool m_editVoxels;
    bool m_placeObjects;
    bool m_removeObjects;
};

} // namespace QelGame
