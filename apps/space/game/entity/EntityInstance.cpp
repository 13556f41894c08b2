/*
 * Ties a placed entity to its class and passes most questions on to that class's modules.
 * Construction or xread supplies the class, and the data block, placement, rules and abilities are
 * reached through it, so each accessor has a fallback for an instance without one. Two links need
 * care in their order: the class is held for as long as the data block exists, and a bound player
 * is detached and attached again whenever the world object changes.
 */
#include "entity/EntityInstance.h"
#include "server/EntityPositionIndex.h"

#include <string>

#include "core/Log.h"
#include "entity/EntityClass.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryModul.h"
#include "io/ClassRegistry.h"
#include "io/NodeItem.h"
#include "io/XNode.h"
#include "item/ItemModul.h"
#include "rules/FirstPersonGameRules.h"
#include "rules/GameAbilities.h"
#include "server/ServerCore.h"
#include "text/TextConvert.h"

namespace QelGame {

QEL_REGISTER_CLASS(EntityInstance, SCode(EntityInstance::classNumber));

namespace {

// Classes of old worlds and saves under their current names, tried in this
// order; only the first row whose old name matches counts.
struct Rename {
    const char16_t* oldName;
    const char16_t* newName;
};
const Rename kRenames[] = {
    {u"WORKBENCH", u"CONSTRUCTIONSET"},
    {u"PISTOLE_Recipe", u"Item_Pistole_Recipe"},
    {u"Voxel_Construction_Table_Recipe", u"Voxel_Construction_Set_Recipe"},
    {u"Item_Quarrel_Recipe", u"Item_Bolt_Recipe"},
    {u"WheatSeed", u"BoneCornSeed"},
    {u"Lamp_Recipe", u"Voxel_Lamp_Recipe"},
    {u"Lamp", u"Voxel_Lamp"},
    {u"Pickaxe", u"Item_Universal_Tool"},
    {u"Shovel", u"Item_Earth_Tool"},
    {u"Axe", u"Item_Plant_Tool"},
    {u"Item_Quarrel", u"Item_Bolt"},
    {u"Voxel_LED_Recipe", u"Voxel_Electronic_LED_Recipe"},
    {u"Voxel_Button_Recipe", u"Voxel_Electronic_Button_Recipe"},
    {u"Voxel_Not_Recipe", u"Voxel_Electronic_Not_Recipe"},
    {u"Voxel_And_Recipe", u"Voxel_Electronic_And_Recipe"},
    {u"Voxel_Or_Recipe", u"Voxel_Electronic_Or_Recipe"},
    {u"Voxel_Nand_Recipe", u"Voxel_Electronic_Nand_Recipe"},
};

const CBox kUnitBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f);

} // namespace

EntityInstance::EntityInstance() : EntityInterface(nullptr) {}

EntityInstance::EntityInstance(ServerCore* server, EntityClass* entityClass)
    : EntityInterface(server), m_classHold(entityClass), m_heldGameClass(asGameEntity(entityClass))
{
    // m_classHold is initialised before this runs, so the class is already held when the instance
    // is tied to it.
    setEntityClass(entityClass);
}

EntityInstance::~EntityInstance()
{
    if (m_player)
        m_player->setEntity(nullptr);
    // destroy clears the created flag, so an instance that was destroyed explicitly does not run
    // its modules' destroy again here.
    if (isCreated() && getEntityClass())
        destroy();
    // Uncounted and the data block gone while the class is still held.
    setEntityClass(nullptr);
}

CQelString EntityInstance::renamedClass(const CQelString& storedName)
{
    if (storedName.isEmpty())
        return CQelString();
    // Names are compared whole, so "Lamp" does not match the row of "Lamp_Recipe", and a new name
    // is not looked up in the table again.
    for (const Rename& rename : kRenames)
        if (storedName == rename.oldName)
            return CQelString(rename.newName);
    return CQelString();
}

GameEntity* EntityInstance::getGameEntityClass() const
{
    // The held class is alive while held, so the same address is the same
    // class: its game class was taken when it was first held.
    EntityClass* cls = getEntityClass();
    // The cached pointer counts only while the current class is the held one; for a different
    // class asGameEntity is asked anew.
    return cls && cls == m_classHold.get() ? m_heldGameClass : asGameEntity(cls);
}

GameClassDescription* EntityInstance::getClassDescription() const
{
    EntityClass* cls = getEntityClass();
    return cls ? cls->getClassDescription() : nullptr;
}

// ---------------------------------------------------------------- archive

void EntityInstance::xread(CXNode* node, CWriteReadInterface* info)
{
    // An instance that already has a class keeps it, and the stored name is not looked at.
    if (!getEntityClass()) {
        const CQelString stored = node->getPropString(u"entityclass", CQelString());
        ServerCore* server = getServer();
        // The stored name is tried as it stands before any rename. "Lamp" becomes "Voxel_Lamp"
        // only when the server has no class called "Lamp".
        EntityClass* found = server ? server->getEntityClassByName(stored) : nullptr;
        if (!found) {
            const CQelString renamed = renamedClass(stored);
            if (!renamed.isEmpty() && server)
                found = server->getEntityClassByName(renamed);
        }
        if (!found) {
            // Neither modules nor the entity's own keys are read: the
            // instance has no class, and the caller drops it.
            qelLogLine("Missing Entityclass: " + toUtf8(stored));
            m_readFailed = true;
            return;
        }
        // The class must be held and set before getNode is asked below, since the class lays out
        // the data block that the stored values are read into.
        m_classHold = found;
        m_heldGameClass = asGameEntity(found);
        setEntityClass(found);
    }
    // Clears the mark of an earlier failed read, so hasReadFailed speaks of the latest one.
    m_readFailed = false;
    // Without a data block or a "propertynode" in the archive this step is skipped, and the
    // entity's own keys are still read.
    if (CNode* data = getNode())
        if (CXNode* values = node->getNodeByName(u"propertynode"))
            data->xread(values, info);
    Entity::xread(node, info);
}

void EntityInstance::xwrite(CXNode* node, CWriteReadInterface* info)
{
    EntityClass* cls = getEntityClass();
    if (cls) {
        // Has to come before the data block is written, so that what the class changes in it here
        // is part of this save.
        beforeSave();
        if (CNode* data = getNode())
            data->xwrite(node->addNode(u"propertynode"), info);
        // The name comes from the class, not from the archive read earlier: an entity loaded as
        // "Lamp" through the rename is saved as "Voxel_Lamp" and needs no rename next time.
        node->setPropString(u"entityclass", cls->getEntityName());
    }
    Entity::xwrite(node, info);
}

// ------------------------------------------------------- entity interface

bool EntityInstance::queryGameEntity(Entity** entity, EntityClass** gameClass)
{
    if (entity)
        *entity = this;
    GameEntity* game = getGameEntityClass();
    // Both outputs are filled even when the answer is false; the game class is then null. Either
    // pointer may be null when the caller does not want it.
    if (gameClass)
        *gameClass = game;
    return game != nullptr;
}

bool EntityInstance::queryInventory(Entity** entity, EntityModul** inventory)
{
    if (entity)
        *entity = this;
    GameEntity* game = getGameEntityClass();
    // Here the inventory output stays untouched, unlike the case of a game class without an
    // inventory, where it is set to null. Callers should go by the return value.
    if (!game)
        return false;
    InventoryModul* own = game->getInventory();
    if (inventory)
        *inventory = own;
    return own != nullptr;
}

bool EntityInstance::isDead()
{
    GameEntity* game = getGameEntityClass();
    GameRulesModul* rules = game ? game->getGameRules() : nullptr;
    return rules ? rules->isDead(this) : false;
}

void EntityInstance::ei_setPosition(const CVector3& position)
{
    // Called for every request to set a position, even when no game class is there to carry it
    // out.
    notePositionsMoved();
    if (GameEntity* game = getGameEntityClass())
        game->setEntityPosition(this, position);
}

void EntityInstance::ei_setRotation(const NetRotation& rotation)
{
    if (GameEntity* game = getGameEntityClass())
        game->setEntityRotation(this, rotation);
}

CVector3 EntityInstance::ei_getPosition()
{
    GameEntity* game = getGameEntityClass();
    return game ? game->getEntityPosition(this) : CVector3(0, 0, 0);
}

NetRotation EntityInstance::ei_getRotation()
{
    GameEntity* game = getGameEntityClass();
    return game ? game->getEntityRotation(this) : NetRotation();
}

CBox EntityInstance::ei_getBox()
{
    GameEntity* game = getGameEntityClass();
    return game ? game->getEntityBoundingBox(this) : kUnitBox;
}

CBox EntityInstance::ei_getTransformedBox()
{
    const CBox box = ei_getBox();
    const CVector3 at = ei_getPosition();
    // Only the position is added; the rotation plays no part. The unit box at (10, 0, 2) gives
    // (9.5, -0.5, 1.5) to (10.5, 0.5, 2.5).
    return CBox(box.m_min + at, box.m_max + at);
}

GameAbilities* EntityInstance::abilities() const
{
    return abilitySetOfClass(getEntityClass());
}

int EntityInstance::getAbilityAsInt(const CQelString& ability)
{
    GameAbilities* set = abilities();
    // The missing set is reported and 0 returned, so the number alone does not tell a missing set
    // from an ability that is 0.
    if (!set)
        reportNoAbilitySet(this, ability);
    return set ? set->getAbilityAsInt(this, ability) : 0;
}

CQelString EntityInstance::getAbilityAsString(const CQelString& ability)
{
    GameAbilities* set = abilities();
    if (!set)
        reportNoAbilitySet(this, ability);
    return set ? set->getAbilityAsString(this, ability) : CQelString();
}

void EntityInstance::addIntToAbility(const CQelString& ability, int value)
{
    if (GameAbilities* set = abilities())
        set->addIntToAbility(this, ability, value);
    else
        reportNoAbilitySet(this, ability);
}

bool EntityInstance::isGroupAble()
{
    GameEntity* game = getGameEntityClass();
    ItemModul* item = game ? game->getItemModul() : nullptr;
    return item ? item->getGroupAble() : false;
}

void EntityInstance::setEntity(NetEntity* net)
{
    // Setting the same object again ends here, which spares a bound player the detaching and
    // attaching.
    if (net == Entity::getEntity())
        return;
    // The player lets go before the base swaps the object, so it does not refer to the old one
    // during the change.
    if (m_player)
        m_player->setEntity(nullptr);
    Entity::setEntity(net);
    if (m_player)
        m_player->setEntity(ei_getEntity());
}

void EntityInstance::setPlayer(NetPlayer* player)
{
    // Null only unbinds the previous player. Passing the player already bound releases it and
    // binds it afresh.
    if (m_player) {
        m_player->setPlayerObject(nullptr);
        m_player->setEntity(nullptr);
    }
    m_player = player;
    if (m_player) {
        m_player->setEntity(ei_getEntity());
        m_player->setPlayerObject(this);
    }
}

void EntityInstance::destroy()
{
    // Set before the class runs, so the modules' destroy code already finds the entity marked as
    // destroyed.
    setDestroyed();
    EntityClass* cls = getEntityClass();
    if (cls)
        cls->destroy(this);
    // Thinking is switched off only after the modules are done, and only for a class that asked
    // for it.
    if (cls && cls->needThink())
        disableThink();
    setCreated(false);
    setInitialised(false);
}

void EntityInstance::beforeSave()
{
    if (EntityClass* cls = getEntityClass())
        cls->beforeSave(this);
}

} // namespace QelGame
