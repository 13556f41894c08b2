// The mods' access objects of a local session: thin adapters over the
// session. The server access forwards each operation to the session's game
// server (read at the moment of the call) and answers the entity manager and
// the server; the client access answers the session's canvas, the scene
// camera and the client's game time.
//
// The session detaches both when its game ends (and when it goes); from then
// on, and whenever the session has no server or client, every operation
// answers none, zero or false. The index operations check the index, because
// mods are the callers.
#pragma once

#include "Access.h"

namespace QelGame {

class LocalClientServer;

class CLocalServerAccess : public Orbendal::CServerAccess {
public:
    explicit CLocalServerAccess(LocalClientServer* session) : m_session(session) {}
    CQelString getClassName() override { return CQelString(u"CLocalServerAccess"); }

    NetSystem* getNetSystem() override;
    Server* getServer() override;
    EntityInstance* getPlayerByNet(NetPlayer* player) override;
    Entity* getEntityByNet(NetEntity* entity) override;
    Entity* getEntityInSphere(Entity* excluded, const CVector3& position, float radius,
                              GameClassDescription* group) override;
    Entity* getEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group) override;
    // The server's sphere enumeration into a list of its own, then appended.
    void getEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position, float radius,
                             GameClassDescription* group, std::vector<Entity*>* list) override;
    // Every world entity whose box meets the box (faces that touch meet),
    // but the one left out, of the group when one is given, in the server's
    // order.
    void getEntitiesInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                          std::vector<Entity*>* list) override;
    Entity* createEntity(const CQelString& className, const CVector3& position, const NetRotation& rotation,
                         CQelOB* netGroup) override;
    Entity* createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation) override;
    void getEntitiesByName(const CQelString& name, std::vector<Entity*>* list) override;
    // With the fixed values 1.2, 1.2, false, (0, 0, 0), false.
    void findStartPoint(Entity* entity, bool dropToGround) override;
    double getGameTime() override;
    void wakeUpEntities(const CBox& box) override;
    int getEntityCount() override;
    Entity* getEntity(int index) override;
    int getPlayersCount() override;
    EntityInstance* getPlayer(int index) override;
    void ostrel_addEntity(COstrelEntity* object) override;
    int ostrel_getGenerationID() override;
    int ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* info) override;
    int ostrel_createMaterial(const TOstrelMaterialInfo* info) override;
    EntityClass* createInfoEntity(const CQelString& name) override;
    GameEntity* createDefaultMonster(CDefaultMonster* description) override;
    CAdditionalVoxelMaterial* ostrel_addAdditionalVoxelMaterial(CAdditionalVoxelMaterial* material) override;
    float getMinPlayerDistance(const CVector3& position) override;
    // The server's markVoxelUpdates.
    bool updateBlockEntities(const CIntBox& box, const CIVector3& unused, Array3DYContainer<TOstrelData>& edited,
                             const Array3DYContainer<TOstrelData>& previous) override;
    bool isDay() override;
    bool isNight() override;
    double getDayTime() override;
    EntityClass* addUserEntityClasses(EntityClass* entityClass) override;
    void addOnGameStart(EntityClass* entityClass, int count) override;
    CAutomaticMonsterSpawnSystem* ostrel_getAutomaticSpawnSystem() override;
    bool ostrel_addToVoxelStructure(Entity* entity, const CIntBox& box) override;
    void ostrel_removeFromVoxelStructure(Entity* entity, const CIntBox& box) override;
    Entity* ostrel_searchInVoxelStructure(const CIVector3& voxel) override;
    CSmallPlantInfo* ostrel_createSmallPlantInfo() override;
    CLeaf2NodeInfo* ostrel_createLeaf2Info() override;
    GameEntity* createBookItem(const CQelString& name, const CQelString& itemName, const CQelString& itemDescription,
                               const CQelString& icon, int gravityLevel, const CQelString& model, float weight,
                               float cost, const CQelString& bookText, ReferenceADR* ignored) override;
    GameEntity* finishedBookItem(const CQelString& name, const CQelString& itemName,
                                 const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                 const CQelString& model, float weight, float cost, const CQelString& bookText,
                                 ReferenceADR* ignored) override;
    GameEntity* createSimpleInventoryItem(const CQelString& name, const CQelString& itemName,
                                          const CQelString& itemDescription, const CQelString& icon,
                                          int gravityLevel, const CQelString& model, float weight, float cost,
                                          float health, ReferenceADR* ignored) override;
    GameEntity* createSimpleHandTool(const CQelString& name, const CQelString& itemName,
                                     const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                     const CQelString& worldModel, const CQelString& firstPersonModel,
                                     const CVector3& hangInPosition, const CVector3& hangInRotation,
                                     const CVector3& hangInScale, const CQelString& attackAnimation, float weight,
                                     float cost, float baseDamage, int rayCount, float senderRadius,
                                     float rayLength, const CVector3& ignoredVector, int toolType,
                                     ReferenceADR* ignored) override;
    GameEntity* createSimpleBullet(const CQelString& name, const CQelString& itemName,
                                   const CQelString& itemDescription, const CQelString& icon, int gravityLevel,
                                   const CQelString& model, float weight, float cost, float damage, float speed,
                                   int moveMode, int rotateMode, ReferenceADR* ignored) override;
    GameEntity* createInventoryEntity(const CQelString& name, const CQelString& model, const CQelString& itemName,
                                      const CQelString& itemDescription, EntityClass* entityClass, int startCount,
                                      ReferenceADR* ignored) override;
    GameEntity* createVoxelMeshEntity(CVoxelMeshDescription* description) override;

    LocalClientServer* getSession() const { return m_session; }

protected:
    void onDetach() override { m_session = nullptr; }

private:
    // The session's server as the game's server class, or null.
    Server* server() const;

    LocalClientServer* m_session;
};

class CLocalClientAccess : public Orbendal::CClientAccess {
public:
    explicit CLocalClientAccess(LocalClientServer* session) : m_session(session) {}
    CQelString getClassName() override { return CQelString(u"CLocalClientAccess"); }

    CQelCanvas* getCanvas() override;
    // The scene world's camera (zero without one).
    CVector3 getCameraPosition() override;
    CVector3 getCameraRotation() override;
    // The client's game time (0 without a client).
    double getGameTime() override;

    LocalClientServer* getSession() const { return m_session; }

protected:
    void onDetach() override { m_session = nullptr; }

private:
    LocalClientServer* m_session;
};

} // namespace QelGame
