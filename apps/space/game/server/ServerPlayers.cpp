// The game server's players: inserting and placing them, their flags and
// values, keys, start items and blocks, and the voxel box between the two
// building markers.
#include <algorithm>
#include <cstdio>
#include <string>

#include "ModHooks.h"
#include "core/Log.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "item/ItemModul.h"
#include "key/KeyToEventModul.h"
#include "property/BoolInstanceProperty.h"
#include "rules/GameAbilities.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "text/TextConvert.h"
#include "text/Translation.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelMeshModul.h"

namespace QelGame {

namespace {
// The bit of the modify flags a player-bool id stands for; 0 for none.
int flagOfPlayerBool(int id)
{
    // Callers treat 0 as "this id has no flag", so an id added here works in setPlayerBool and
    // getPlayerBool alike.
    switch (id) {
    case 1:
        return QEL_MODIFYFLAGS_GOD_MODE;
    case 2:
        return QEL_MODIFYFLAGS_NOTARGET;
    case 6:
        return QEL_MODIFYFLAGS_FLY;
    case 20:
        return QEL_MODIFYFLAGS_BUILD_MODE;
    default:
        return 0;
    }
}

void setFlag(Entity* entity, int flag, bool on)
{
    // Reads the flags and writes them back with one bit changed, so the other modes stay as they
    // were.
    const int flags = entity->getModifyFlags();
    entity->setModifyFlags(on ? flags | flag : flags & ~flag);
}

// These two are ids passed in by callers, not values: 13 selects the gravity, it is not its
// strength.
constexpr int kThirdPersonView = 5001;
constexpr int kGravity = 13;
} // namespace

EntityClass* Server::builtInClass(const char16_t* name) const
{
    return m_entityFactory->findEntityClass(CQelString(name, false));
}

// Finds the entity of a network player and logs the operation's name if there is none. Callers
// then need just a null test.
EntityInstance* Server::playerEntityFor(NetPlayer* player, const char* operation) const
{
    EntityInstance* entity = getPlayerByNet(player);
    if (!entity)
        qelLogLine(std::string(operation) + ": the network player has no entity; nothing done");
    return entity;
}

EntityInstance* Server::firstPlayer(const char* operation) const
{
    EntityInstance* entity = getPlayer(0);
    if (!entity)
        qelLogLine(std::string(operation) + ": there is no player 0; nothing done");
    return entity;
}

CVector3 Server::getPlayerVector(NetPlayer* player, int id)
{
    constexpr int kCurrentPosition = 22;
    // An id other than the current position gives the zero vector, the same result as a player
    // without an entity.
    if (id != kCurrentPosition)
        return CVector3(0, 0, 0);
    // The entity inserted for the network player, else the one of the
    // player list bound to it.
    EntityInstance* entity = player ? getPlayerByNet(player) : getPlayer(0);
    // The loop condition tests entity, so the search ends at the first match and does not run when
    // the map already had one. A null player means player 0 and skips the search.
    for (int i = 0; !entity && player && i < getPlayerCount(); ++i)
        if (EntityInstance* listed = getPlayer(i); listed && listed->getPlayer() == player)
            entity = listed;
    return entity ? entity->ei_getPosition() : CVector3(0, 0, 0);
}

// Creates the player's entity, brings it into the world, places it, equips it and tells the client
// and the mods. The order matters: equipping needs a created entity with its inventory filled.
void Server::insertPlayer(NetPlayer* player, bool dropToGround)
{
    EntityClass* playerClass = builtInClass(u"Player");
    if (!playerClass) {
        qelLogLine("insertPlayer: no player class is registered; no player inserted");
        return;
    }
    // The world holds the entity from its first state on.
    qel_refptr<EntityInstance> entity(new EntityInstance(this, playerClass));
    entity->setPlayer(player);
    // Entered before create, so that getPlayerByNet can find the entity while it is being set up.
    if (player)
        m_playerMap[player] = entity.get();
    entity->create();
    entity->setEntityState(esWorld);
    entity->aftercreate();
    findStartPoint(entity.get(), dropToGround);

    GameEntity* game = gameClassOf(entity.get());
    InventoryModul* inventory = game ? game->getInventory() : nullptr;
    UseItemModul* useItem = game ? game->getUseItemModul() : nullptr;
    EntityClass* pistol = getPistolClass();
    NetSystem* system = getNetSystem();
    if (system && system->getVoxelController()) {
        giveStartItems(entity.get());
    } else {
        // A classic map: a pistol with its ammunition.
        EntityClass* ammo = getAmmoClass();
        if (inventory && pistol)
            inventory->addItems(entity.get(), pistol, 1, false);
        if (inventory && ammo)
            inventory->addItems(entity.get(), ammo, 100, false);
        if (useItem && pistol)
            useItem->equipItemOfClass(entity.get(), pistol);
    }
    // With a voxel world this finds a pistol only when the start items hold
    // one.
    if (useItem && pistol)
        useItem->equipItemOfClass(entity.get(), pistol);
    // Sent after placing, so the client receives the start position and not the one from creation.
    if (NetPlayer* bound = entity->getPlayer()) {
        bound->updatePlayerPosition();
        // The start page's text as help number 0, which the client shows at
        // once (the page name alone would be shown as the text).
        bound->sendMessageString(0, 2, getHelpText(helpStartGame));
    }
    // The mods come last and so see a player that is placed and equipped.
    for (size_t i = 0; i < m_modServers.size(); ++i)
        m_modServers[i]->insertPlayer(player, entity.get(), nullptr);
}

void Server::placePlayerAtStart()
{
    if (EntityInstance* player = firstPlayer("placePlayerAtStart"))
        findStartPoint(player, true);
}

// Places an entity at the given position or at the IPSTART object, and can lower it to the ground.
// Without a start object it is put at (3, 2, 0), and area loading, dropping and rotation are
// skipped.
void Server::findStartPoint(Entity* entity, bool dropToGround, float width, float depth, bool usePosition,
                            const CVector3& position, bool loadArea)
{
    if (!entity)
        return;
    CVector3 at = position;
    NetRotation rotation;
    if (!usePosition) {
        EntityClass* startClass = builtInClass(u"IPSTART");
        EntityInstance* start = startClass ? findEntityOfClass(startClass) : nullptr;
        if (!start) {
            entity->ei_setPosition(CVector3(3, 2, 0));
            return;
        }
        at = start->ei_getPosition();
        rotation = start->ei_getRotation();
    }
    NetSystem* system = getNetSystem();
    if (loadArea) {
        // The entity is moved and the voxels around the point are requested before the free-box
        // tests below, which depend on what stands there.
        entity->ei_setPosition(at);
        if (system)
            system->loadVoxelArea(CBox(at.x - 1, at.y - 1.5f, at.z - 1, at.x + 1, at.y + 1.5f, at.z + 1), 1);
    }
    if (!dropToGround) {
        entity->ei_setPosition(at);
    } else {
        // The height of the entity's origin above the ground: 1.5 for a player, otherwise the
        // distance down to the lower edge of its box plus 0.01. A box starting at -0.5 gives 0.51.
        const float foot = entity->ei_getPlayer() ? 1.5f : 0.01f - entity->ei_getBox().m_min.y;
        float low = 0;
        float high = at.y + foot - 0.1f;
        // A box of the entity's width and depth over the height range.
        auto isFree = [&](float bottom, float top) {
            const CBox box(at.x - width / 2, bottom, at.z - depth / 2, at.x + width / 2, top, at.z + depth / 2);
            return !system || system->isFreeBox(box, NetRotation(), kStartPointMask);
        };
        // Halves the height range until it is at most 0.25, looking for the highest ground below
        // the start. For a player at y = 10 with ground at 5, the range 0 to 11.4 shrinks to about
        // 4.99 to 5.17, which puts the origin at about 6.67.
        while (high - low > 0.25f) {
            const float half = low + (high - low) / 2;
            const bool lowerFree = isFree(low, half);
            const bool upperFree = isFree(half, high);
            // The upper half is tested first, so that with obstacles in both halves the higher one
            // counts as ground.
            if (!upperFree)
                low = half; // the ground lies in the upper half
            else if (!lowerFree)
                high = half;
            else
                high = low;
        }
        entity->ei_setPosition(CVector3(at.x, high + foot, at.z));
    }
    // A given position comes without a rotation, so the entity keeps its own in that case.
    if (!usePosition)
        entity->ei_setRotation(rotation);
}

void Server::sendToFirstPlayer(const char16_t* text)
{
    if (EntityInstance* player = firstPlayer("getVoxelOriginTargetBox"))
        player->sendMessageString(0, 0, CLanguageSystem::getInstance()->translate(CQelString(text, false)));
}

// Succeeds when exactly one object of the class exists and writes voxel only then. An unregistered
// class counts as no marker, so the player gets the "none" message.
bool Server::findSingleMarker(const char16_t* className, const char16_t* none, const char16_t* several,
                              CIVector3& voxel)
{
    std::vector<Entity*> markers;
    if (EntityClass* cls = builtInClass(className))
        getEntitiesOfClass(cls, &markers);
    if (markers.size() != 1) {
        sendToFirstPlayer(markers.empty() ? none : several);
        return false;
    }
    GameEntity* game = gameClassOf(markers[0]);
    VoxelMeshModul* mesh = game ? game->getVoxelMeshModul() : nullptr;
    // A marker with a voxel mesh is located by the lower corner of its voxel box, any other by its
    // own voxel position.
    voxel = mesh ? mesh->getVoxelBox(markers[0]).m_min : markers[0]->getVoxelPosition();
    return true;
}

bool Server::getVoxelOriginTargetBox(CIntBox& box)
{
    CIVector3 origin;
    CIVector3 target;
    // The || stops after a failed origin, so the player gets one message at a time and box stays
    // unchanged.
    if (!findSingleMarker(u"Voxel_Origin", u"No origin found. Place a Voxel_Origin object.",
                          u"More than one origin found. ", origin) ||
        !findSingleMarker(u"Voxel_Target", u"No target found. Place a Voxel_Target object.",
                          u"More than one target found. ", target))
        return false;
    // The lower corner moves in by one on x and z but not on y. An origin at (2, 5, 2) and a
    // target at (10, 8, 12) give (3, 5, 3) to (10, 8, 12), and swapping the markers gives the same
    // box.
    box.m_min = CIVector3(std::min(origin.x, target.x) + 1, std::min(origin.y, target.y),
                          std::min(origin.z, target.z) + 1);
    box.m_max = CIVector3(std::max(origin.x, target.x), std::max(origin.y, target.y), std::max(origin.z, target.z));
    return true;
}

void Server::sendPlayerKeys(NetPlayer* player, uint64_t keys)
{
    if (m_keyLog) {
        // Large enough for the 12 characters of text, 16 hexadecimal digits of a 64-bit value and
        // the closing zero, 29 in total.
        char text[32];
        std::snprintf(text, sizeof text, "player keys %llx", static_cast<unsigned long long>(keys));
        qelLogLine(text);
    }
    EntityInstance* entity = playerEntityFor(player, "sendPlayerKeys");
    if (!entity)
        return;
    if (KeyToEventModul* keyModul = KeyToEventModul::keyModulOf(entity))
        keyModul->setKeys(entity, keys);
    else
        qelLogLine("sendPlayerKeys: the player's class has no key module; keys dropped");
}

void Server::setPlayerBool(NetPlayer* player, int id, bool value)
{
    EntityInstance* entity = playerEntityFor(player, "setPlayerBool");
    if (!entity)
        return;
    // Ids with a flag end here, the rest go on to the view test. Switching build mode on also
    // hands out the blocks; switching it off takes nothing back.
    if (const int flag = flagOfPlayerBool(id)) {
        setFlag(entity, flag, value);
        if (flag == QEL_MODIFYFLAGS_BUILD_MODE && value)
            giveAllBlocks(entity);
        return;
    }
    if (id == kThirdPersonView) {
        EntityClass* cls = entity->getEntityClass();
        auto* view = cls ? dynamic_cast<BoolInstanceProperty*>(cls->getEntityModulByName(u"firstpersonviewmode"))
                         : nullptr;
        // The id asks for the third-person view while the property stores first person, hence the
        // negation. A class without that property is left unchanged.
        if (view)
            view->setValue(entity, !value);
    }
}

bool Server::getPlayerBool(NetPlayer* player, int id)
{
    EntityInstance* entity = playerEntityFor(player, "getPlayerBool");
    const int flag = flagOfPlayerBool(id);
    // An id without a flag reads as false, and that includes the third-person view, which is a
    // property and not a flag.
    return entity && flag && (entity->getModifyFlags() & flag) != 0;
}

void Server::setPlayerFloat(NetPlayer*, int id, float value)
{
    NetSystem* system = getNetSystem();
    // Gravity belongs to the net system, so a change affects the whole world and not just the
    // calling player. The value counts downwards: 9.81 becomes (0, -9.81, 0), and getPlayerFloat
    // turns the sign back.
    if (id == kGravity && system)
        system->setGravity(CVector3(0, -value, 0));
}

float Server::getPlayerFloat(NetPlayer*, int id)
{
    NetSystem* system = getNetSystem();
    return id == kGravity && system ? -system->getGravity().y : 0.0f;
}

void Server::setPlayerNameAndMode(NetPlayer* player, const CQelString& name, bool creative)
{
    EntityInstance* entity = playerEntityFor(player, "setPlayerNameAndMode");
    if (!entity)
        return;
    // The name is the player's text ability "gameabilities_name".
    GameAbilities* set = abilitySetOfClass(entity->getEntityClass());
    auto* text = set ? dynamic_cast<StringGameAbility*>(set->getAbilityByName(AbilityNames::name)) : nullptr;
    if (text)
        text->setValue(entity, name);
    else
        qelLogLine("setPlayerNameAndMode: no name ability; the name " + toUtf8(name) + " is not kept");
    // Creative switches these three flags on and its absence switches them off; the fly flag is
    // not touched. The flags are set directly, so unlike setPlayerBool this hands out no blocks.
    for (int flag : {QEL_MODIFYFLAGS_GOD_MODE, QEL_MODIFYFLAGS_BUILD_MODE, QEL_MODIFYFLAGS_NOTARGET})
        setFlag(entity, flag, creative);
}

void Server::setPlayerValueBool(NetPlayer* player, int, bool)
{
    playerEntityFor(player, "setPlayerValueBool");
}

// Reads a flag of player 0, which the mode getters below share. Without that player the answer is
// false and the operation's name is logged.
bool Server::playerFlag(const char* operation, int flag) const
{
    EntityInstance* player = firstPlayer(operation);
    return player && (player->getModifyFlags() & flag) != 0;
}

void Server::setPlayerFlag(const char* operation, int flag, bool on)
{
    if (EntityInstance* player = firstPlayer(operation))
        setFlag(player, flag, on);
}

bool Server::getGodMode()
{
    return playerFlag("getGodMode", QEL_MODIFYFLAGS_GOD_MODE);
}
void Server::setGodMode(bool on)
{
    setPlayerFlag("setGodMode", QEL_MODIFYFLAGS_GOD_MODE, on);
}
bool Server::getFlyMode()
{
    return playerFlag("getFlyMode", QEL_MODIFYFLAGS_FLY);
}
void Server::setFlyMode(bool on)
{
    setPlayerFlag("setFlyMode", QEL_MODIFYFLAGS_FLY, on);
}
bool Server::getNoTarget()
{
    return playerFlag("getNoTarget", QEL_MODIFYFLAGS_NOTARGET);
}
void Server::setNoTarget(bool on)
{
    setPlayerFlag("setNoTarget", QEL_MODIFYFLAGS_NOTARGET, on);
}

void Server::giveStartItems(EntityInstance* player)
{
    GameEntity* game = gameClassOf(player);
    InventoryModul* inventory = game ? game->getInventory() : nullptr;
    if (!inventory)
        return;
    for (const auto& [cls, count] : m_startItems) {
        // A name without a class (a mod's entry, say) stays on the list.
        if (!cls) {
            qelLogLine("giveStartItems: a start item without class is left out");
            continue;
        }
        // Tops up to the listed count instead of adding it: with 10 listed and 4 carried, 6 are
        // added, and with 12 carried none.
        const int carried = inventory->getItemCount(player, cls, true);
        if (count - carried > 0)
            inventory->addItems(player, cls, count - carried, false);
    }
}

// Tops up the inventory from the list that addUserEntityClasses fills. Classes that are no items
// are passed over.
void Server::giveAllBlocks(EntityInstance* player)
{
    GameEntity* game = gameClassOf(player);
    InventoryModul* inventory = game ? game->getInventory() : nullptr;
    if (!inventory)
        return;
    for (size_t i = 0; i < m_userEntityClasses.size(); ++i) {
        EntityClass* cls = m_userEntityClasses[i].get();
        if (!cls) {
            qelLogLine("giveAllBlocks: an entry of the user class list without class is left out");
            continue;
        }
        GameEntity* itemClass = asGameEntity(cls);
        ItemModul* item = itemClass ? itemClass->getItemModul() : nullptr;
        if (!item)
            continue;
        const int carried = inventory->getItemCount(player, cls, false);
        // Items that can be grouped are filled up to 128, so 50 carried means 78 more. Others are
        // added once, and only when none is carried, so repeated calls do not pile them up.
        if (item->getGroupAble()) {
            if (carried < 128)
                inventory->addItems(player, cls, 128 - carried, false);
        } else if (carried == 0) {
            inventory->addItems(player, cls, 1, false);
        }
    }
}

// Hands the class back unchanged so that the call can be used inside an expression. Null is
// returned but not stored.
EntityClass* Server::addUserEntityClasses(EntityClass* entityClass)
{
    if (entityClass)
        m_userEntityClasses.emplace_back(entityClass);
    return entityClass;
}

} // namespace QelGame
