// The game server's part of save games: the player node with the world
// clock, the entities node, entity records and the placed-entity records of
// the generated world. Save files and world segments come from outside:
// a record is refused (and logged) rather than trusted.
#include <cmath>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "ModHooks.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "io/NodeItem.h"
#include "io/ObjectArchive.h"
#include "io/XNode.h"
#include "math/Matrix.h"
#include "rules/FirstPersonGameRules.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "voxel/world/OstrelController.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {

const char16_t* const kWorldData = u"Qel_World_Data";
// The time of day of a world saved without one, in seconds.
constexpr double kNoonSeconds = 12.0 * 3600.0;
const char16_t* const kNetGroupKey = u"__netgroup__";
const char16_t* const kClassKey = u"entityclass";
const char16_t* const kPlacedKey = u"__special_createentity";
const char16_t* const kObjectCodeKey = u"qelreserved_objectcode";

// The rotation record as the two stored vectors (the number in x and the
// flag in y of the second).
void splitRotation(const NetRotation& rotation, CVector3& first, CVector3& second)
{
    NetRotationInfo info;
    info.values[0] = rotation.angles.x;
    info.values[1] = rotation.angles.y;
    info.values[2] = rotation.angles.z;
    info.values[3] = rotation.number;
    info.rotationType = rotation.flag ? 1 : 0;
    splitFlaggedVector(info, first, second);
}

NetRotation joinRotation(const CVector3& first, const CVector3& second)
{
    const NetRotationInfo info = joinFlaggedVector(first, second);
    NetRotation rotation;
    rotation.angles = CVector3(info.values[0], info.values[1], info.values[2]);
    rotation.number = info.values[3];
    rotation.flag = info.rotationType == 1;
    return rotation;
}

std::string nameText(const CQelString& name)
{
    return toUtf8(name);
}

// A class without game rules, or whose rules allow it, may come back near
// the player start.
bool allowedInSafeZone(EntityClass* cls)
{
    GameEntity* game = asGameEntity(cls);
    GameRulesModul* rules = game ? game->getGameRules() : nullptr;
    if (!rules)
        return true;
    auto* firstPerson = dynamic_cast<FirstPersonGameRules*>(rules);
    return !firstPerson || firstPerson->getAllowInSafeZone();
}

} // namespace

float Server::distanceToPlayerStart(const CVector3& position, const CVector3& start)
{
    // The stored start lies near the top of the world above the start
    // column, and the player falls from there to the ground: the distance
    // is measured to that column below the start, so that the ground where
    // the player lands is inside the safe zone and not 140 units away.
    const float dx = position.x - start.x, dz = position.z - start.z;
    const float dy = position.y > start.y ? position.y - start.y : 0.0f;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void Server::writePlacedEntity(CXNode& node, const CQelString& name, const CVector3& position,
                               const NetRotation& rotation, const CIVector3& voxel, int direction, int placeMode)
{
    CVector3 first, second;
    splitRotation(rotation, first, second);
    node.setPropString(kClassKey, name);
    node.setPropBool(kPlacedKey, true);
    node.setPropVector(u"entityposition", position);
    node.setPropVector(u"entityrotation", first);
    node.setPropVector(u"entityrotation2", second);
    node.setPropInt(u"entityvoxelpos.x", voxel.x);
    node.setPropInt(u"entityvoxelpos.y", voxel.y);
    node.setPropInt(u"entityvoxelpos.z", voxel.z);
    node.setPropInt(u"entityvoxeldirection", direction);
    node.setPropInt(u"placemode", placeMode);
}

void Server::writeEntity(CXNode& node, Entity* entity)
{
    if (!entity) {
        qelLogLine("writeEntity: no entity");
        return;
    }
    CQelOB* group = entity->getNetGroup();
    NetSystem* system = getNetSystem();
    if (group && system)
        node.setPropCode(kNetGroupKey, system->getNetGroupCode(group));
    EntityClass* cls = entity->getEntityClass();
    node.setPropString(kClassKey, cls ? cls->getEntityName() : CQelString());
    qel_refptr<CWriteInfo> context(new CWriteInfo());
    context->registerObject(entity, entity->getObjectCode());
    xwriteObject(&node, context.get(), entity);
}

EntityInstance* Server::readEntity(CXNode& node, EntityInstance* entity)
{
    // A value of the record that does not convert throws out of the node
    // (the XML nodes throw a new exception object): the record is refused
    // and the exception freed.
    const auto refused = [&](const std::string& why) -> EntityInstance* {
        qelLogLine("readEntity: a damaged record was skipped (" + why + ")");
        clearMovementRestores();
        return nullptr;
    };
    try {
        return readEntityRecord(node, entity);
    } catch (CQelException* e) {
        const std::string why = toUtf8(e->getMessage());
        delete e;
        return refused(why);
    } catch (const CQelException& e) {
        return refused(toUtf8(e.getMessage()));
    } catch (const std::exception& e) {
        return refused(e.what());
    }
}

EntityInstance* Server::readEntityRecord(CXNode& node, EntityInstance* entity)
{
    const CQelString name = node.getPropString(kClassKey, CQelString());
    // Only a class the factory made known by that name; a class that is
    // merely named somewhere is not enough.
    EntityClass* cls = getEntityClassByName(name) ? getEntityFactory()->findEntityClass(name) : nullptr;
    if (!cls) {
        if (m_unknownClassesTold.insert(name).second)
            qelLogLine("readEntity: no entity class registered as \"" + nameText(name) +
                       "\" (its further records are skipped without a line)");
        return nullptr;
    }

    if (node.getPropBool(kPlacedKey, false)) {
        const CVector3 position = node.getPropVector(u"entityposition", CVector3(0, 0, 0));
        const NetRotation rotation = joinRotation(node.getPropVector(u"entityrotation", CVector3(0, 0, 0)),
                                                  node.getPropVector(u"entityrotation2", CVector3(0, 0, 0)));
        CIVector3 voxel;
        voxel.z = node.getPropInt(u"entityvoxelpos.z", 0);
        voxel.y = node.getPropInt(u"entityvoxelpos.y", 0);
        voxel.x = node.getPropInt(u"entityvoxelpos.x", 0);
        NetSystem* system = getNetSystem();
        if (COstrelController* voxels = system ? system->getVoxelController() : nullptr)
            if (distanceToPlayerStart(position, voxels->getPlayerStart()) < kSafeZoneRadius &&
                !allowedInSafeZone(cls))
                return nullptr;
        const int direction = node.getPropInt(u"entityvoxeldirection", -1);
        const int placeMode = node.getPropInt(u"placemode", 0);
        auto* made = static_cast<EntityInstance*>(getEntityFactory()->createEntity(name, position, rotation));
        if (!made)
            return nullptr;
        if (direction != -1) {
            // Voxel-mesh objects are placed by their voxel-mesh module at the
            // voxel in the orientation the record names.
            GameEntity* game = gameClassOf(made);
            VoxelMeshModul* mesh = game ? game->getVoxelMeshModul() : nullptr;
            if (mesh && mesh->getOrientation(direction))
                mesh->placeEntity(made, voxel, direction);
            else
                qelLogLine("readEntity: " + nameText(name) + " keeps its position; it has no voxel placement " +
                           std::to_string(direction));
        } else if (placeMode == 0) {
            // Dropped onto the ground under the saved position, searched
            // with the entity's footprint and a quarter unit to spare.
            const CBox box = made->ei_getBox();
            findStartPoint(made, true, box.m_max.x - box.m_min.x + 0.25f, box.m_max.z - box.m_min.z + 0.25f, true,
                           position, false);
        }
        return made;
    }

    const SCode code = node.getPropCode(u"code", SCode());
    if (code.isNull()) {
        qelLogLine("NullCode!---------");
        return nullptr;
    }
    // Player 0 read again into itself keeps its own code.
    Entity* holder = getEntityCodeManager()->findEntity(code);
    if (holder && holder != entity) {
        qelLogLine("Double Entity!----------");
        return nullptr;
    }
    CQelOB* group = nullptr;
    if (node.propExists(kNetGroupKey)) {
        const SCode groupCode = node.getPropCode(kNetGroupKey, SCode());
        NetSystem* system = getNetSystem();
        group = groupCode.isNull() || !system ? nullptr : system->getNetGroupByCode(groupCode);
        if (!group)
            return nullptr;
    }

    const bool fresh = entity == nullptr;
    qel_refptr<EntityInstance> target(fresh ? new EntityInstance(this, cls) : entity);
    if (group)
        target->setNetGroup(group);
    {
        qel_refptr<CInstantReadInfo> context(new CInstantReadInfo());
        context->registerObject(target.get(), node.getPropCode(kObjectCodeKey, SCode()));
        try {
            target->xread(&node, context.get());
        } catch (...) {
            // Out of the world before the exception goes on to be freed.
            qelLogLine("readEntity: the record of " + nameText(name) + " is damaged");
            target->setEntityState(esNone);
            throw;
        }
    }
    target->setLoaded(true);
    target->init();
    target->setLoaded(false);
    clearMovementRestores();
    // A new entity that its record left outside the world is held by
    // nothing: it goes here instead of being handed back.
    if (fresh && target->getRefCount() <= 1) {
        qelLogLine("readEntity: the record of " + nameText(name) + " leaves no entity");
        target->setEntityState(esNone);
        return nullptr;
    }
    return target.get();
}

void Server::readPlayerRecord(CXNode& node, EntityInstance& player, const char* caller)
{
    player.setEntityState(esNone);
    readEntity(node, &player);
    // The player stays in play whatever its record said: out of the world,
    // or held as an item (a state no player has), it would be gone from
    // the game.
    if (player.getEntityState() != esWorld) {
        qelLogLine(std::string(caller) + ": the player's record left it out of the world; it stays in it");
        player.setEntityState(esWorld);
    }
}

void Server::saveEntity(Entity* entity, CXNode& node)
{
    writeEntity(node, entity);
}

Entity* Server::loadEntity(CXNode& node)
{
    return readEntity(node, nullptr);
}

void Server::savePlayer(CXNode& node)
{
    EntityInstance* player = getPlayer(0);
    if (!player) {
        qelLogLine("savePlayer: there is no player 0");
        return;
    }
    CXNode* world = node.addNode(kWorldData);
    NetSystem* system = getNetSystem();
    world->setPropFloat(u"DayTime", static_cast<float>(system ? system->getDayTime() : kNoonSeconds));
    world->setPropInt(u"CurrentDay", system ? system->getCurrentDay() : 0);
    world->setPropInt(u"GameType", getGameType());
    writeEntity(node, player);
    for (int i = 0; i < getModServerCount(); ++i)
        getModServer(i)->savePlayer(player, &node, nullptr);
}

void Server::loadPlayer(CXNode& node)
{
    qel_refptr<EntityInstance> player(getPlayer(0));
    if (!player) {
        qelLogLine("loadPlayer: there is no player 0");
        return;
    }
    if (CXNode* world = node.getNodeByName(kWorldData)) {
        // The day time counts seconds: a world saved without one starts at
        // noon (12 hours), not 12 seconds after midnight.
        const float dayTime = world->getPropFloat(u"DayTime", float(kNoonSeconds));
        const int day = world->getPropInt(u"CurrentDay", 0);
        const int type = world->getPropInt(u"GameType", 0);
        if (NetSystem* system = getNetSystem()) {
            system->setCurrentDay(day);
            system->setDayTime(dayTime);
        }
        setGameType(type);
    }
    readPlayerRecord(node, *player, "loadPlayer");
    if (NetPlayer* net = player->ei_getPlayer())
        net->updatePlayerPosition();
    giveStartItems(player.get());
    for (int i = 0; i < getModServerCount(); ++i)
        getModServer(i)->loadPlayer(player.get(), &node, nullptr);
}

std::vector<std::pair<CQelString, int>> Server::playerKeptAside() const
{
    EntityInstance* player = getPlayer(0);
    EntityModul* inventory = nullptr;
    if (!player || !player->queryInventory(nullptr, &inventory))
        return {};
    auto* complex = dynamic_cast<ComplexInventoryModul*>(inventory);
    CInventoryData* data = complex ? complex->getInventoryData(player) : nullptr;
    return data ? data->getKeptAside() : std::vector<std::pair<CQelString, int>>();
}

void Server::saveEntities(CXNode& node)
{
    if (EntityInstance* player = getPlayer(0))
        writeEntity(*node.addNode(u"Player"), player);
    else
        qelLogLine("saveEntities: there is no player 0");
    CXNode* list = node.addNode(u"Entities");
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        EntityClass* cls = entity->getEntityClass();
        if (entity->getPlayerIndex() != -1 || !cls || !cls->getSerialize())
            continue;
        writeEntity(*list->addNode(u"Entity"), entity);
    }
}

void Server::loadEntities(CXNode& node)
{
    if (CXNode* playerNode = node.getNodeByName(u"Player")) {
        qel_refptr<EntityInstance> player(getPlayer(0));
        if (player) {
            readPlayerRecord(*playerNode, *player, "loadEntities");
        } else {
            qelLogLine("loadEntities: there is no player 0");
        }
    }
    CXNode* list = node.getNodeByName(u"Entities");
    if (!list)
        return;
    std::vector<qel_refptr<Entity>> leaving;
    for (int i = 0; i < getWorldCount(); ++i) {
        Entity* entity = getWorldEntity(i);
        EntityClass* cls = entity->getEntityClass();
        if (entity->getPlayerIndex() == -1 && cls && cls->getSerialize())
            leaving.emplace_back(entity);
    }
    for (const auto& entity : leaving)
        entity->setEntityState(esNone);
    leaving.clear();
    for (int i = 0; i < list->getChildCount(); ++i)
        if (CXNode* child = list->getChild(i))
            readEntity(*child, nullptr);
}

} // namespace QelGame
