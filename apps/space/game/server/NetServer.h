// The game server as the session sees it: every operation the session, the
// engine side and the mods call on a running game, in this order (the order
// is part of the interface). The session never names the game's classes; it
// gets a NetServer from the game factory (NetGame) and talks to it alone.
//
// NetServer is a plain interface: the object protocol (class name, type
// code, archive operations) comes with the server core the game's server
// derives from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "math/Box.h"
#include "math/Vector.h"
#include "server/NetInterfaces.h"
#include "text/QelString.h"

class CXNode;
struct TOstrelEnvironmentBlock;

namespace Orbendal {
class CModServer;
}

namespace QelGame {

class Entity;

class EnvironmentDescription;
// The session's server side (server/NetClient.h); the server keeps it and
// makes no call on it.
class NetServerSystem;

class NetServer {
public:
    virtual ~NetServer() = default;

    virtual void loadVoxelContent() = 0;
    virtual void loadMaterialIDs(const CQelString& worldName) = 0;
    virtual void saveMaterialIDs(const CQelString& worldName) = 0;
    // The material ids' file of the world at worldName as a world save
    // writes it: its path and text; false when none is written.
    virtual bool materialIDFile(const CQelString& worldName, CQelString& path, std::string& text)
    {
        (void)worldName;
        (void)path;
        (void)text;
        return false;
    }
    virtual void think(double seconds) = 0;
    virtual void saveEntities(CXNode& node) = 0;
    virtual void loadEntities(CXNode& node) = 0;
    virtual void placePlayerAtStart() = 0;
    virtual void printClassesAndAbilities() = 0;
    virtual void afterLoad() = 0;
    virtual void wakeUpEntities(const CBox& box) = 0;
    // The entity of a map group whose class is registered.
    virtual Entity* createEntityFromNetGroup(CQelOB* netGroup) = 0;
    virtual bool isServerRunning(int unused) = 0;
    virtual void insertPlayer(NetPlayer* player, bool dropToGround) = 0;
    virtual void setPlayerNameAndMode(NetPlayer* player, const CQelString& name, bool creative) = 0;
    virtual void disconnectPlayer(NetPlayer* player) = 0;
    virtual bool hasEntityClass(const CQelString& className) = 0;
    virtual void setPlayerBool(NetPlayer* player, int id, bool value) = 0;
    virtual bool getPlayerBool(NetPlayer* player, int id) = 0;
    virtual void setPlayerInt(NetPlayer* player, int id, int value) = 0;
    virtual int getPlayerInt(NetPlayer* player, int id) = 0;
    virtual void setPlayerString(NetPlayer* player, int id, const CQelString& value) = 0;
    virtual CQelString getPlayerString(NetPlayer* player, int id) = 0;
    virtual void setPlayerFloat(NetPlayer* player, int id, float value) = 0;
    virtual float getPlayerFloat(NetPlayer* player, int id) = 0;
    virtual void setPlayerVector(NetPlayer* player, int id, const CVector3& value) = 0;
    virtual CVector3 getPlayerVector(NetPlayer* player, int id) = 0;
    virtual void executePlayerCommand(NetPlayer* player, int command, const CQelString& text,
                                      const CVector3& vector, int value) = 0;
    virtual void setPlayerValueBool(NetPlayer* player, int id, bool value) = 0;
    virtual bool getPlayerValueBool(NetPlayer* player, int id) = 0;
    virtual void setPlayerValueInt(NetPlayer* player, int id, int value) = 0;
    virtual int getPlayerValueInt(NetPlayer* player, int id) = 0;
    virtual void setPlayerValueString(NetPlayer* player, int id, const CQelString& value) = 0;
    virtual CQelString getPlayerValueString(NetPlayer* player, int id) = 0;
    virtual void setPlayerValueFloat(NetPlayer* player, int id, float value) = 0;
    virtual float getPlayerValueFloat(NetPlayer* player, int id) = 0;
    virtual void setPlayerValueVector(NetPlayer* player, int id, const CVector3& value) = 0;
    virtual CVector3 getPlayerValueVector(NetPlayer* player, int id) = 0;
    // Its meaning is not settled; it does nothing.
    virtual void reservedOperation(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) = 0;
    virtual void sendPlayerKeys(NetPlayer* player, uint64_t keys) = 0;
    // Gives a scene material the physics material of its name (the wrapper
    // is valid only during the call).
    virtual void assignPhysicsMaterial(NetMaterial* material) = 0;
    // The look and sound of environment class 0 .. 16.
    virtual void createEnvironmentEffects(int environment, EnvironmentDescription* description) = 0;
    // The class weights (17) of a terrain sample near the player (may be
    // null).
    virtual void classifyEnvironment(NetPlayer* player, const TOstrelEnvironmentBlock& sample,
                                     std::vector<float>& weights) = 0;
    // By editor class name, placed from the map group (may be null).
    virtual Entity* createEntity(const CQelString& className, const CVector3& position,
                                 const NetRotation& rotation, CQelOB* netGroup) = 0;
    // By entity class name.
    virtual Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation) = 0;
    virtual void savePlayer(CXNode& node) = 0;
    virtual void loadPlayer(CXNode& node) = 0;
    virtual void findEntitiesTouchingBox(const CBox& box, std::vector<Entity*>& out) = 0;
    virtual void saveEntity(Entity* entity, CXNode& node) = 0;
    virtual Entity* loadEntity(CXNode& node) = 0;
    // Takes the entity out of the world (its state becomes esNone).
    virtual void removeEntityFromWorld(Entity* entity) = 0;
    virtual CBox getEntityBox(Entity* entity) = 0;
    virtual CVector3 getEntityPosition(Entity* entity) = 0;
    virtual void findEntitiesInBox(const CBox& box, std::vector<Entity*>& out) = 0;
    virtual void addModServer(Orbendal::CModServer* modServer) = 0;
    virtual Entity* getBlockEntity(const CIVector3& voxel) = 0;
};

} // namespace QelGame
