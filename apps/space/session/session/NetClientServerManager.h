// The session as the game layer, the voxel world controller's entity
// control and the mods see it: starting, driving, feeding input to, saving
// and ending one game. LocalClientServer is its one implementation. The
// operations are in this order (it is part of the interface).
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "server/NetClient.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

// The world creation settings the menus choose (none when an existing world
// is opened).
class CMapInfo;
class CXNode;

namespace QelGame {

class Entity;
class NetGame;

class NetClientServerManager : public ReferenceQelOB {
public:
    // A different game shuts the running session down first.
    virtual void setGame(NetGame* game) = 0;
    virtual void startMapSession(const CQelString& mapFile, bool createEntities) = 0;
    virtual void startVoxelSession(const CQelString& worldName, CMapInfo* settings) = 0;
    virtual double getTime() = 0;
    virtual void shutdown() = 0;
    virtual bool isRunning() = 0;
    // Does nothing.
    virtual void reservedOperation(int32_t unused) = 0;
    // Input for the client (nothing without one).
    virtual void mousePosition(const NetMouseEvent& event) = 0;
    virtual void mouseWheel(const NetMouseEvent& event) = 0;
    virtual void mouseDown(const NetMouseEvent& event) = 0;
    virtual void mouseUp(const NetMouseEvent& event) = 0;
    virtual void keyDown(int32_t key, int32_t modifiers) = 0;
    virtual void keyUp(int32_t key, int32_t modifiers) = 0;
    // Only the low 16 bits of the character reach the client.
    virtual void keyPress(int32_t character, int32_t modifiers) = 0;
    // False for a voxel session, else whether the session runs.
    virtual bool canSaveMap() = 0;
    virtual void saveMap(const CQelString& file) = 0;
    virtual void loadMap(const CQelString& file) = 0;
    virtual void saveGame(CXNode& node) = 0;
    virtual void loadGame(CXNode& node) = 0;
    // The voxel world controller's entity control reaches it; it does
    // nothing.
    virtual void entityControlReserved() = 0;
    // The entity operations of the voxel world controller, forwarded to the
    // server; without one they give no entity, a zero box or vector, and do
    // nothing.
    virtual Entity* createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation,
                                 CQelOB* netGroup) = 0;
    virtual Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation) = 0;
    virtual void saveEntity(Entity* entity, CXNode& node) = 0;
    virtual Entity* loadEntity(CXNode& node) = 0;
    virtual void removeEntity(Entity* entity) = 0;
    virtual CBox getEntityBox(Entity* entity) = 0;
    virtual CVector3 getEntityPosition(Entity* entity) = 0;
    virtual Entity* getBlockEntity(const CIVector3& voxel) = 0;
    virtual void findEntitiesInBox(const CBox& box, std::vector<Entity*>& out) = 0;
    // One progress frame at once; the game behind only while the session
    // runs.
    virtual void showLoadingScreen(const CQelString& title, const CQelString& text, float fraction,
                                   bool paintGame) = 0;
    // The key mask as its low and high halves, for the client.
    virtual void sendKeys(uint32_t low, uint32_t high) = 0;
    virtual void think(double dt) = 0;
    virtual void updateView(double dt) = 0;
    virtual void wakeUpEntities(const CBox& box) = 0;
    virtual void draw() = 0;
    virtual void draw3D() = 0;
};

} // namespace QelGame
