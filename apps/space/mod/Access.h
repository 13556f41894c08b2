// The access objects a mod's parts receive from the game in place of
// globals. The game implements the server and client kinds; the GUI and
// engine kinds have no operations.
//
// The game's implementations point into a running game. When the game ends
// it calls detach(): from then on every getter answers none or zero, so a mod
// that kept the object past the game reads nothing stale.
#pragma once

#include <vector>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CLeaf2NodeInfo;
class CQelCanvas;
class COstrelEntity;
class CSmallPlantInfo;
struct TOstrelGlobalMaterialInfo;

namespace QelGame {
class CAdditionalVoxelMaterial;
class CAutomaticMonsterSpawnSystem;
class CDefaultMonster;
class CVoxelMeshDescription;
class Entity;
class EntityClass;
class EntityInstance;
class GameClassDescription;
class GameEntity;
class NetEntity;
class NetPlayer;
class NetSystem;
class Server;
struct NetRotation;
struct TOstrelMaterialInfo;
} // namespace QelGame

namespace Orbendal {

using QelGame::NetSystem;
using QelGame::Server;

class CBaseAccess : public ReferenceADR {
public:
    // Takes a reference to the owner when one is given.
    explicit CBaseAccess(ReferenceADR* owner = nullptr) : m_owner(owner) {}
    ~CBaseAccess() override = default;
    CBaseAccess(const CBaseAccess&) = delete;
    CBaseAccess& operator=(const CBaseAccess&) = delete;

    ReferenceADR* getOwner() const { return m_owner.get(); }
    // Releases the owner and lets the implementation drop its pointers into
    // the game. Calling it again does nothing.
    void detach();
    bool isDetached() const { return m_detached; }

protected:
    // Implementations forget the game here.
    virtual void onDetach() {}

private:
    qel_refptr<ReferenceADR> m_owner;
    bool m_detached = false;
};

// The server's operations a mod's server part may call. Each forwards to
// the server of the same name; the defaults here (and a detached access)
// answer none, zero or false and change nothing.
class CServerAccess : public CBaseAccess {
public:
    using Entity = QelGame::Entity;
    using EntityClass = QelGame::EntityClass;
    using EntityInstance = QelGame::EntityInstance;
    using GameClassDescription = QelGame::GameClassDescription;

    using CBaseAccess::CBaseAccess;
    virtual NetSystem* getNetSystem() = 0;
    virtual Server* getServer() = 0;
    virtual EntityInstance* getPlayerByNet(QelGame::NetPlayer* /*player*/) { return nullptr; }
    virtual Entity* getEntityByNet(QelGame::NetEntity* /*entity*/) { return nullptr; }
    virtual Entity* getEntityInSphere(Entity* /*excluded*/, const CVector3& /*position*/, float /*radius*/,
                                      GameClassDescription* /*group*/)
    {
        return nullptr;
    }
    virtual Entity* getEntityInBox(Entity* /*excluded*/, const CBox& /*box*/, GameClassDescription* /*group*/)
    {
        return nullptr;
    }
    // Append to the caller's list, whose entries stay first.
    virtual void getEntitiesInSphere(Entity* /*excluded*/, bool /*visibleOnly*/, const CVector3& /*position*/,
                                     float /*radius*/, GameClassDescription* /*group*/, std::vector<Entity*>* /*list*/)
    {
    }
    virtual void getEntitiesInBox(Entity* /*excluded*/, const CBox& /*box*/, GameClassDescription* /*group*/,
                                  std::vector<Entity*>* /*list*/)
    {
    }
    virtual Entity* createEntity(const CQelString& /*className*/, const CVector3& /*position*/,
                                 const QelGame::NetRotation& /*rotation*/, CQelOB* /*netGroup*/)
    {
        return nullptr;
    }
    virtual Entity* createEntity(const CQelString& /*name*/, const CVector3& /*position*/,
                                 const QelGame::NetRotation& /*rotation*/)
    {
        return nullptr;
    }
    virtual void getEntitiesByName(const CQelString& /*name*/, std::vector<Entity*>* /*list*/) {}
    virtual void findStartPoint(Entity* /*entity*/, bool /*dropToGround*/) {}
    virtual double getGameTime() { return 0.0; }
    virtual void wakeUpEntities(const CBox& /*box*/) {}
    virtual int getEntityCount() { return 0; }
    // Null outside 0 .. count - 1.
    virtual Entity* getEntity(int /*index*/) { return nullptr; }
    virtual int getPlayersCount() { return 0; }
    // Null outside 0 .. count - 1.
    virtual EntityInstance* getPlayer(int /*index*/) { return nullptr; }
    virtual void ostrel_addEntity(COstrelEntity* /*object*/) {}
    virtual int ostrel_getGenerationID() { return 0; }
    virtual int ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* /*info*/) { return -1; }
    virtual int ostrel_createMaterial(const QelGame::TOstrelMaterialInfo* /*info*/) { return -1; }
    virtual EntityClass* createInfoEntity(const CQelString& /*name*/) { return nullptr; }
    virtual QelGame::GameEntity* createDefaultMonster(QelGame::CDefaultMonster* /*description*/) { return nullptr; }
    virtual QelGame::CAdditionalVoxelMaterial* ostrel_addAdditionalVoxelMaterial(
        QelGame::CAdditionalVoxelMaterial* /*material*/)
    {
        return nullptr;
    }
    // 1e10: no player anywhere.
    virtual float getMinPlayerDistance(const CVector3& /*position*/) { return 1e10f; }
    virtual bool updateBlockEntities(const CIntBox& /*box*/, const CIVector3& /*unused*/,
                                     Array3DYContainer<TOstrelData>& /*edited*/,
                                     const Array3DYContainer<TOstrelData>& /*previous*/)
    {
        return false;
    }
    virtual bool isDay() { return false; }
    virtual bool isNight() { return false; }
    virtual double getDayTime() { return 0.0; }
    virtual EntityClass* addUserEntityClasses(EntityClass* /*entityClass*/) { return nullptr; }
    virtual void addOnGameStart(EntityClass* /*entityClass*/, int /*count*/) {}
    virtual QelGame::CAutomaticMonsterSpawnSystem* ostrel_getAutomaticSpawnSystem() { return nullptr; }
    virtual bool ostrel_addToVoxelStructure(Entity* /*entity*/, const CIntBox& /*box*/) { return false; }
    // The server forgets every box of the entity; the box is not needed.
    virtual void ostrel_removeFromVoxelStructure(Entity* /*entity*/, const CIntBox& /*box*/) {}
    virtual Entity* ostrel_searchInVoxelStructure(const CIVector3& /*voxel*/) { return nullptr; }
    // Plant and leaf node types bound to the loaded voxel world (the
    // caller owns them); null without one.
    virtual CSmallPlantInfo* ostrel_createSmallPlantInfo() { return nullptr; }
    virtual CLeaf2NodeInfo* ostrel_createLeaf2Info() { return nullptr; }
    // Item classes. Each answers the new class, or null for a refused call
    // (a name empty or taken, a number that is no finite number). The last
    // argument is not read.
    virtual QelGame::GameEntity* createBookItem(const CQelString& /*name*/, const CQelString& /*itemName*/,
                                                const CQelString& /*itemDescription*/, const CQelString& /*icon*/,
                                                int /*gravityLevel*/, const CQelString& /*model*/, float /*weight*/,
                                                float /*cost*/, const CQelString& /*bookText*/,
                                                ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    // createBookItem, then compiled and precached.
    virtual QelGame::GameEntity* finishedBookItem(const CQelString& /*name*/, const CQelString& /*itemName*/,
                                                  const CQelString& /*itemDescription*/, const CQelString& /*icon*/,
                                                  int /*gravityLevel*/, const CQelString& /*model*/,
                                                  float /*weight*/, float /*cost*/, const CQelString& /*bookText*/,
                                                  ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    virtual QelGame::GameEntity* createSimpleInventoryItem(const CQelString& /*name*/, const CQelString& /*itemName*/,
                                                           const CQelString& /*itemDescription*/,
                                                           const CQelString& /*icon*/, int /*gravityLevel*/,
                                                           const CQelString& /*model*/, float /*weight*/,
                                                           float /*cost*/, float /*health*/, ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    virtual QelGame::GameEntity* createSimpleHandTool(
        const CQelString& /*name*/, const CQelString& /*itemName*/, const CQelString& /*itemDescription*/,
        const CQelString& /*icon*/, int /*gravityLevel*/, const CQelString& /*worldModel*/,
        const CQelString& /*firstPersonModel*/, const CVector3& /*hangInPosition*/, const CVector3& /*hangInRotation*/,
        const CVector3& /*hangInScale*/, const CQelString& /*attackAnimation*/, float /*weight*/, float /*cost*/,
        float /*baseDamage*/, int /*rayCount*/, float /*senderRadius*/, float /*rayLength*/,
        const CVector3& /*ignoredVector*/, int /*toolType*/, ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    virtual QelGame::GameEntity* createSimpleBullet(const CQelString& /*name*/, const CQelString& /*itemName*/,
                                                    const CQelString& /*itemDescription*/, const CQelString& /*icon*/,
                                                    int /*gravityLevel*/, const CQelString& /*model*/,
                                                    float /*weight*/, float /*cost*/, float /*damage*/,
                                                    float /*speed*/, int /*moveMode*/, int /*rotateMode*/,
                                                    ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    virtual QelGame::GameEntity* createInventoryEntity(const CQelString& /*name*/, const CQelString& /*model*/,
                                                       const CQelString& /*itemName*/,
                                                       const CQelString& /*itemDescription*/,
                                                       EntityClass* /*entityClass*/, int /*startCount*/,
                                                       ReferenceADR* /*ignored*/)
    {
        return nullptr;
    }
    virtual QelGame::GameEntity* createVoxelMeshEntity(QelGame::CVoxelMeshDescription* /*description*/)
    {
        return nullptr;
    }
    CQelString getClassName() override;
};

class CClientAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    virtual CQelCanvas* getCanvas() { return nullptr; }
    virtual CVector3 getCameraPosition() { return CVector3(0, 0, 0); }
    virtual CVector3 getCameraRotation() { return CVector3(0, 0, 0); }
    virtual double getGameTime() { return 0.0; }
    CQelString getClassName() override;
};

class CGUIAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    CQelString getClassName() override;
};

class CEngineAccess : public CBaseAccess {
public:
    using CBaseAccess::CBaseAccess;
    CQelString getClassName() override;
};

} // namespace Orbendal
