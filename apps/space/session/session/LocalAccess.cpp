/*
 * Passes the calls of game code on to the server or the client of the local session, and answers
 * with a neutral value when that side does not exist. The server is looked up through the session
 * in each call that needs it, and no method keeps the pointer for later. Without a server, actions
 * do nothing, pointers come back null, counts are 0 and flags are false. The box list search is
 * worked out here by a walk over the server's entities, while the other searches are left to the
 * server. The client part at the end reads the canvas, the camera and the time from the session
 * and does not need a server.
 */
#include "session/LocalAccess.h"

#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "manager/LocalEntityManager.h"
#include "scenegraph/Camera.h"
#include "scenegraph/World.h"
#include "server/NetClient.h"
#include "server/Server.h"
#include "session/LocalClientServer.h"

namespace QelGame {

namespace {

// Boxes that touch meet.
bool boxesMeet(const CBox& a, const CBox& b)
{
    // Two boxes meet only if their ranges overlap on all three axes. The comparisons include
    // equality, so x ranges 0 to 1 and 1 to 2 meet at 1.
    return a.m_min.x <= b.m_max.x && b.m_min.x <= a.m_max.x && a.m_min.y <= b.m_max.y && b.m_min.y <= a.m_max.y &&
           a.m_min.z <= b.m_max.z && b.m_min.z <= a.m_max.z;
}

// Of the group (or of any class without one).
bool ofGroup(Entity* entity, GameClassDescription* group)
{
    // A null group accepts the entity before its class is looked at, so entities without a class
    // pass too.
    if (!group)
        return true;
    // With a group given, an entity that is no EntityInterface, has no class or has a class
    // without description does not belong to it. Each step passes null on to the next.
    auto* instance = dynamic_cast<EntityInterface*>(entity);
    EntityClass* cls = instance ? instance->getEntityClass() : nullptr;
    GameClassDescription* description = cls ? cls->getClassDescription() : nullptr;
    return description && description->hasParent(group);
}

} // namespace

// The result is null without a session, without a server in it, or when that server is not a
// Server. Callers therefore have to test it before use. Looking it up each time means that a
// server created or removed later is noticed.
Server* CLocalServerAccess::server() const
{
    return m_session ? dynamic_cast<Server*>(m_session->getServer()) : nullptr;
}

// Comes directly from the session, so it can be available even when server() gives null.
NetSystem* CLocalServerAccess::getNetSystem() { return m_session ? m_session->getEntityManager() : nullptr; }

Server* CLocalServerAccess::getServer() { return server(); }

EntityInstance* CLocalServerAccess::getPlayerByNet(NetPlayer* player)
{
    Server* s = server();
    // The caller gets null without a server as well as when the server itself returns null, and
    // cannot tell the two apart.
    return s ? s->getPlayerByNet(player) : nullptr;
}

Entity* CLocalServerAccess::getEntityByNet(NetEntity* entity)
{
    Server* s = server();
    return s ? s->getEntityByNet(entity) : nullptr;
}

// Returns a single entity at most; getEntitiesInSphere is the variant that collects a list.
Entity* CLocalServerAccess::getEntityInSphere(Entity* excluded, const CVector3& position, float radius,
                                              GameClassDescription* group)
{
    Server* s = server();
    return s ? s->getEntityInSphere(excluded, position, radius, group) : nullptr;
}

Entity* CLocalServerAccess::getEntityInBox(Entity* excluded, const CBox& box, GameClassDescription* group)
{
    Server* s = server();
    return s ? s->getEntityInBox(excluded, box, group) : nullptr;
}

void CLocalServerAccess::getEntitiesInSphere(Entity* excluded, bool visibleOnly, const CVector3& position,
                                             float radius, GameClassDescription* group, std::vector<Entity*>* list)
{
    Server* s = server();
    // Without a list the search is not run at all. Without a server the list stays as it was and
    // is not cleared.
    if (!s || !list)
        return;
    // The server fills a list of its own and the result is appended afterwards, so entries the
    // caller already had are kept whatever the search does with its list.
    std::vector<Entity*> found;
    s->appendEntitiesInSphere(excluded, visibleOnly, position, radius, group, &found);
    list->insert(list->end(), found.begin(), found.end());
}

// Tests the entities one by one, so the cost grows with the number of entities on the server and
// not with the size of the box. Matches are appended in index order behind what the list already
// holds.
void CLocalServerAccess::getEntitiesInBox(Entity* excluded, const CBox& box, GameClassDescription* group,
                                          std::vector<Entity*>* list)
{
    Server* s = server();
    if (!s || !list)
        return;
    for (int i = 0; i < s->getEntityCount(); ++i) {
        Entity* entity = s->getEntity(i);
        // The null test has to come first, as the box is read from the entity. The group test with
        // its dynamic_cast comes last and runs only for entities that meet the box. A null
        // excluded pointer leaves nobody out.
        if (entity && entity != excluded && boxesMeet(entity->getPositionBoundingBox(), box) && ofGroup(entity, group))
            list->push_back(entity);
    }
}

// This overload hands a net group on to the server; the one below leaves it out and uses the
// server's own overload without it.
Entity* CLocalServerAccess::createEntity(const CQelString& className, const CVector3& position,
                                         const NetRotation& rotation, CQelOB* netGroup)
{
    Server* s = server();
    return s ? s->createEntity(className, position, rotation, netGroup) : nullptr;
}

Entity* CLocalServerAccess::createEntity(const CQelString& name, const CVector3& position, const NetRotation& rotation)
{
    Server* s = server();
    return s ? s->createEntity(name, position, rotation) : nullptr;
}

void CLocalServerAccess::getEntitiesByName(const CQelString& name, std::vector<Entity*>* list)
{
    // Without a server the list is left untouched, so a caller that reuses a list has to clear it
    // first.
    if (Server* s = server())
        s->getEntitiesByName(name, list);
}

void CLocalServerAccess::findStartPoint(Entity* entity, bool dropToGround)
{
    // Only the entity and the drop flag are the caller's choice; the remaining arguments are the
    // same for each call made through this access.
    if (Server* s = server())
        s->findStartPoint(entity, dropToGround, 1.2f, 1.2f, false, CVector3(0, 0, 0), false);
}

double CLocalServerAccess::getGameTime()
{
    Server* s = server();
    // A result of 0 can also mean that there is no server, so it is no proof that the game has
    // just begun.
    return s ? s->getGameTime() : 0.0;
}

void CLocalServerAccess::wakeUpEntities(const CBox& box)
{
    if (Server* s = server())
        s->wakeUpEntities(box);
}

int CLocalServerAccess::getEntityCount()
{
    Server* s = server();
    // With 0 as the answer, a loop over the indices simply does not run when there is no server.
    return s ? s->getEntityCount() : 0;
}

Entity* CLocalServerAccess::getEntity(int index)
{
    Server* s = server();
    // The whole && chain is the condition of the ?: operator. The server is asked only for indices
    // from 0 to count - 1: with three entities, -1 and 3 both give null.
    return s && index >= 0 && index < s->getEntityCount() ? s->getEntity(index) : nullptr;
}

int CLocalServerAccess::getPlayersCount()
{
    Server* s = server();
    return s ? s->getPlayersCount() : 0;
}

EntityInstance* CLocalServerAccess::getPlayer(int index)
{
    Server* s = server();
    // Follows the same index rule as getEntity, but with the player count. Player and entity
    // indices are separate numberings and must not be mixed.
    return s && index >= 0 && index < s->getPlayersCount() ? s->getPlayer(index) : nullptr;
}

void CLocalServerAccess::ostrel_addEntity(COstrelEntity* object)
{
    if (Server* s = server())
        s->ostrel_addEntity(object);
}

int CLocalServerAccess::ostrel_getGenerationID()
{
    Server* s = server();
    return s ? s->ostrel_getGenerationID() : 0;
}

int CLocalServerAccess::ostrel_createGlobalMaterial(const TOstrelGlobalMaterialInfo* info)
{
    Server* s = server();
    // Failure is -1 here and not 0 as with the counts, so callers should test for a negative
    // number before they use the result.
    return s ? s->ostrel_createGlobalMaterial(info) : -1;
}

int CLocalServerAccess::ostrel_createMaterial(const TOstrelMaterialInfo* info)
{
    Server* s = server();
    return s ? s->ostrel_createMaterial(info) : -1;
}

EntityClass* CLocalServerAccess::createInfoEntity(const CQelString& name)
{
    Server* s = server();
    return s ? s->createInfoEntity(name) : nullptr;
}

GameEntity* CLocalServerAccess::createDefaultMonster(CDefaultMonster* description)
{
    Server* s = server();
    return s ? s->createDefaultMonster(description) : nullptr;
}

CAdditionalVoxelMaterial* CLocalServerAccess::ostrel_addAdditionalVoxelMaterial(CAdditionalVoxelMaterial* material)
{
    Server* s = server();
    return s ? s->ostrel_addAdditionalVoxelMaterial(material) : nullptr;
}

float CLocalServerAccess::getMinPlayerDistance(const CVector3& position)
{
    Server* s = server();
    // The large fallback makes a test such as "is a player nearer than 50" come out false when
    // there is no server.
    return s ? s->getMinPlayerDistance(position) : 1e10f;
}

// Hands the change to the server's markVoxelUpdates under another name. The edited array is passed
// as a modifiable reference, so the caller should expect that its content may differ afterwards,
// while the previous one is read only.
bool CLocalServerAccess::updateBlockEntities(const CIntBox& box, const CIVector3& unused,
                                             Array3DYContainer<TOstrelData>& edited,
                                             const Array3DYContainer<TOstrelData>& previous)
{
    Server* s = server();
    return s ? s->markVoxelUpdates(box, unused, edited, previous) : false;
}

bool CLocalServerAccess::isDay()
{
    Server* s = server();
    // Without a server this and isNight are both false, so neither may be taken as the negation of
    // the other.
    return s ? s->isDay() : false;
}

bool CLocalServerAccess::isNight()
{
    Server* s = server();
    return s ? s->isNight() : false;
}

double CLocalServerAccess::getDayTime()
{
    Server* s = server();
    return s ? s->getDayTime() : 0.0;
}

EntityClass* CLocalServerAccess::addUserEntityClasses(EntityClass* entityClass)
{
    Server* s = server();
    return s ? s->addUserEntityClasses(entityClass) : nullptr;
}

void CLocalServerAccess::addOnGameStart(EntityClass* entityClass, int count)
{
    if (Server* s = server())
        s->addOnGameStart(entityClass, count);
}

CAutomaticMonsterSpawnSystem* CLocalServerAccess::ostrel_getAutomaticSpawnSystem()
{
    Server* s = server();
    return s ? s->ostrel_getAutomaticSpawnSystem() : nullptr;
}

bool CLocalServerAccess::ostrel_addToVoxelStructure(Entity* entity, const CIntBox& box)
{
    Server* s = server();
    // False also covers the case without a server, in which nothing was added.
    return s ? s->ostrel_addToVoxelStructure(entity, box) : false;
}

// The box is part of the signature only; the server removes by the entity alone, so a different
// box than the one used for adding makes no difference.
void CLocalServerAccess::ostrel_removeFromVoxelStructure(Entity* entity, const CIntBox& /*box*/)
{
    if (Server* s = server())
        s->ostrel_removeFromVoxelStructure(entity);
}

Entity* CLocalServerAccess::ostrel_searchInVoxelStructure(const CIVector3& voxel)
{
    Server* s = server();
    return s ? s->ostrel_searchInVoxelStructure(voxel) : nullptr;
}

CSmallPlantInfo* CLocalServerAccess::ostrel_createSmallPlantInfo()
{
    Server* s = server();
    return s ? s->ostrel_createSmallPlantInfo() : nullptr;
}

CLeaf2NodeInfo* CLocalServerAccess::ostrel_createLeaf2Info()
{
    Server* s = server();
    return s ? s->ostrel_createLeaf2Info() : nullptr;
}

// The arguments go on in unchanged order. Name, item name, description and icon share one type, so
// the compiler does not notice when two of them are swapped.
GameEntity* CLocalServerAccess::createBookItem(const CQelString& name, const CQelString& itemName,
                                               const CQelString& itemDescription, const CQelString& icon,
                                               int gravityLevel, const CQelString& model, float weight, float cost,
                                               const CQelString& bookText, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->createBookItem(name, itemName, itemDescription, icon, gravityLevel, model, weight, cost, bookText,
                                 ignored)
             : nullptr;
}

// Has the same parameters as createBookItem but calls a different server method, so the two are
// easily confused when one is edited.
GameEntity* CLocalServerAccess::finishedBookItem(const CQelString& name, const CQelString& itemName,
                                                 const CQelString& itemDescription, const CQelString& icon,
                                                 int gravityLevel, const CQelString& model, float weight, float cost,
                                                 const CQelString& bookText, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->finishedBookItem(name, itemName, itemDescription, icon, gravityLevel, model, weight, cost,
                                   bookText, ignored)
             : nullptr;
}

// Ends in a float for health where the book variants take the text. Weight, cost and health are
// three floats in a row, and only their order tells them apart.
GameEntity* CLocalServerAccess::createSimpleInventoryItem(const CQelString& name, const CQelString& itemName,
                                                          const CQelString& itemDescription, const CQelString& icon,
                                                          int gravityLevel, const CQelString& model, float weight,
                                                          float cost, float health, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->createSimpleInventoryItem(name, itemName, itemDescription, icon, gravityLevel, model, weight, cost,
                                            health, ignored)
             : nullptr;
}

// The world model comes before the first person model, and the three hang-in vectors follow as
// position, rotation and scale. Neighbours of the same type can be swapped without a compile
// error, so the order must match the server's method exactly.
GameEntity* CLocalServerAccess::createSimpleHandTool(
    const CQelString& name, const CQelString& itemName, const CQelString& itemDescription, const CQelString& icon,
    int gravityLevel, const CQelString& worldModel, const CQelString& firstPersonModel,
    const CVector3& hangInPosition, const CVector3& hangInRotation, const CVector3& hangInScale,
    const CQelString& attackAnimation, float weight, float cost, float baseDamage, int rayCount, float senderRadius,
    float rayLength, const CVector3& ignoredVector, int toolType, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->createSimpleHandTool(name, itemName, itemDescription, icon, gravityLevel, worldModel,
                                       firstPersonModel, hangInPosition, hangInRotation, hangInScale,
                                       attackAnimation, weight, cost, baseDamage, rayCount, senderRadius, rayLength,
                                       ignoredVector, toolType, ignored)
             : nullptr;
}

// The four floats run weight, cost, damage, speed, and the two modes are plain ints with the move
// mode first.
GameEntity* CLocalServerAccess::createSimpleBullet(const CQelString& name, const CQelString& itemName,
                                                   const CQelString& itemDescription, const CQelString& icon,
                                                   int gravityLevel, const CQelString& model, float weight,
                                                   float cost, float damage, float speed, int moveMode,
                                                   int rotateMode, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->createSimpleBullet(name, itemName, itemDescription, icon, gravityLevel, model, weight, cost,
                                     damage, speed, moveMode, rotateMode, ignored)
             : nullptr;
}

// Here the model follows directly after the name, whereas the item methods above put it behind the
// gravity level. A call copied from one of those would still pass strings, but in the wrong
// places.
GameEntity* CLocalServerAccess::createInventoryEntity(const CQelString& name, const CQelString& model,
                                                      const CQelString& itemName,
                                                      const CQelString& itemDescription, EntityClass* entityClass,
                                                      int startCount, ReferenceADR* ignored)
{
    Server* s = server();
    return s ? s->createInventoryEntity(name, model, itemName, itemDescription, entityClass, startCount, ignored)
             : nullptr;
}

// The server's method carries the ostrel_ prefix that this one lacks, which matters when searching
// for callers.
GameEntity* CLocalServerAccess::createVoxelMeshEntity(CVoxelMeshDescription* description)
{
    Server* s = server();
    return s ? s->ostrel_createVoxelMeshEntity(description) : nullptr;
}

// ---------------------------------------------------------------------------
CQelCanvas* CLocalClientAccess::getCanvas() { return m_session ? m_session->getCanvas() : nullptr; }

// Goes from session to world to camera and stops at the first null. The fallback is the origin,
// which a real camera can also occupy, so it does not show that the camera is missing.
CVector3 CLocalClientAccess::getCameraPosition()
{
    CWorld* world = m_session ? m_session->getWorld() : nullptr;
    CCamera* camera = world ? world->getCamera() : nullptr;
    return camera ? camera->getPosition() : CVector3(0, 0, 0);
}

// A zero rotation likewise stands both for a missing camera and for one that is not turned.
CVector3 CLocalClientAccess::getCameraRotation()
{
    CWorld* world = m_session ? m_session->getWorld() : nullptr;
    CCamera* camera = world ? world->getCamera() : nullptr;
    return camera ? camera->getRotation() : CVector3(0, 0, 0);
}

// Reads the client's time, whereas the server access of the same name asks the Server. The two
// need not agree at a given moment, so times from both should not be compared directly.
double CLocalClientAccess::getGameTime()
{
    NetClient* client = m_session ? m_session->getClient() : nullptr;
    return client ? client->getGameTime() : 0.0;
}

} // namespace QelGame
