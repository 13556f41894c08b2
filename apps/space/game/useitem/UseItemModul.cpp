/*
 * Moves items between world, inventory, slots and hand by checking a request first and then either
 * acting at once or queueing timed actions. A queued UseItemAction calls back into the matching
 * do... effect when it starts, and its timer later ends it, so the wait comes after the change and
 * not before it. The effects check the item's state again, because it may have changed since the
 * request was queued. An item taken out of the inventory passes through esUseAble, and refusal
 * paths use that state to tell whether it still has to go back. Slots and hand are read through
 * the entity's node; the kept commands sit in the module, keyed by entity, and are erased on death
 * and destroy.
 */
#include "useitem/UseItemModul.h"

#include <cmath>

#include "action/ActionManager.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryModul.h"
#include "io/NodeItem.h"
#include "item/ItemModul.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "useitem/UseItemAction.h"
#include "useitem/UseItemEvents.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_UseItemModul_command);
QEL_REGISTER_EVENT(Event_UseItemModul_block);
QEL_REGISTER_EVENT(Event_UseItemModul_useByEntityClassString);
QEL_REGISTER_EVENT(Event_UseItemModul_upcommand);

namespace {

// The registration order of the actions.
constexpr int actionOrder[7] = {UseItemAction::atPickUp, UseItemAction::atDrop,  UseItemAction::atEquip,
                                UseItemAction::atUnEquip, UseItemAction::atUse, UseItemAction::atUnUse,
                                UseItemAction::atWait};

int stateOf(Entity* item)
{
    return item->getEntityState();
}

// The item's modules take the entity kind that hands its life cycle on.
EntityInterface* asInterface(Entity* item)
{
    // Gives null for a null item and for an entity that is not an EntityInterface.
    return dynamic_cast<EntityInterface*>(item);
}

} // namespace

// ---------------------------------------------------------------------------
double UseItemAction::usableDelay(double seconds)
{
    // NaN, infinity, zero and negative times all become 0, so a timer is set with a finite delay:
    // -1 gives 0, 1.5 stays 1.5.
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
}

// The reference is written to the instance's node, not to the action, because one action object
// serves all entities of the class and several queued instances at once.
void UseItemAction::setCurrentEntity(ActionInstance* instance, Entity* item)
{
    if (instance && m_currentEntity)
        m_currentEntity->setEntity(instance->getNode(), item);
}

Entity* UseItemAction::getCurrentEntity(ActionInstance* instance)
{
    return instance && m_currentEntity ? m_currentEntity->getEntity(instance->getNode()) : nullptr;
}

void UseItemAction::setWaitTime(ActionInstance* instance, double seconds)
{
    // The node is checked for the item first; a node without it is left as it is, and getWaitTime
    // answers 0 for it.
    if (instance && m_waitTime && nodeHoldsItem(instance->getNode(), m_waitTime))
        m_waitTime->set(instance->getNode(), usableDelay(seconds));
}

double UseItemAction::getWaitTime(ActionInstance* instance)
{
    if (!instance || !m_waitTime || !nodeHoldsItem(instance->getNode(), m_waitTime))
        return 0;
    return m_waitTime->get(instance->getNode());
}

// The wait action registers a time with default 1.0, the other types an entity reference. The test
// on m_currentEntity keeps a repeated call from adding a second reference item.
void UseItemAction::registerInstanceItems(CNodeDescription* description)
{
    if (m_type == atWait)
        property_detail::addDefaultItem(description, m_waitTime, getName() + u"waittime", 1.0);
    else if (!m_currentEntity)
        m_currentEntity =
            static_cast<CEntityItem*>(description->addItem(new CEntityItem(getName() + u"currententity", 0, true)));
}

// Applies the effect, then sets the timer for the item's time. Each path has to call callLater,
// since onTimer is what finishes the instance; a path without it would leave the entity busy.
void UseItemAction::onStart(CQelOB* /*context*/, Entity* entity, ActionInstance* instance)
{
    if (m_type == atWait) {
        instance->callLater(0, usableDelay(getWaitTime(instance)));
        return;
    }
    // Holds the item through the effect, which may take it out of the slot, hand or inventory that
    // kept it, and through the time lookup after it.
    qel_refptr<Entity> item(getCurrentEntity(instance));
    // With no item left to act on, the action still ends through a timer of 0 seconds, so the
    // actions queued behind it get their turn.
    if (!item || !m_useItem) {
        instance->callLater(0, 0);
        return;
    }
    // Types 0-5: the effect and the item's time of that kind.
    struct Kind {
        void (UseItemModul::*effect)(Entity*, Entity*);
        const double& (ItemModul::*time)() const;
    };
    // Indexed by the type number, so the rows must stay in the order of the type constants: row 0
    // is equip, row 4 is use. This is not the order of actionOrder.
    static const Kind kinds[6] = {
        {&UseItemModul::doEquip, &ItemModul::getEquipTime}, {&UseItemModul::doUnEquip, &ItemModul::getUnEquipTime},
        {&UseItemModul::doPickUp, &ItemModul::getPickUpTime}, {&UseItemModul::doDrop, &ItemModul::getDropTime},
        {&UseItemModul::doUse, &ItemModul::getUseTime},       {&UseItemModul::doUnUse, &ItemModul::getUnUseTime}};
    // Stays 0 when the item's class has no item module; the action then ends without a wait.
    double delay = 0;
    if (m_type >= atEquip && m_type <= atUnUse) {
        const Kind& kind = kinds[m_type];
        (m_useItem->*kind.effect)(entity, item.get());
        if (ItemModul* itemModul = UseItemModul::getItemModulOf(item.get()))
            delay = (itemModul->*kind.time)();
    }
    instance->callLater(0, usableDelay(delay));
}

void UseItemAction::onTimer(CQelOB* /*context*/, Entity* entity, ActionInstance* instance, int /*code*/)
{
    // A timer that arrives after the instance was ended by other means does nothing.
    if (!instance->isRunning())
        return;
    // The instance must outlive finish(), which may drop the last other reference to it.
    qel_refptr<ActionInstance> keep(instance);
    instance->finish();
    // Asked after finish(), so the answer is about the actions still queued. If more follow, the
    // hand is left to them; otherwise a current item marked for deletion is put back now.
    if (m_type == atWait && m_useItem && !m_useItem->isBusy(entity))
        m_useItem->releaseDeleted(entity);
}

// ---------------------------------------------------------------------------
UseItemModul::UseItemModul(EntityClass* owner) : AktuatorModul(owner)
{
    // The loop registers in actionOrder but stores by type number, so the first pass fills
    // m_actions[atPickUp] and not m_actions[0]. getAction relies on this.
    for (int type : actionOrder) {
        auto* action = new UseItemAction(owner, this, type);
        m_actions[type] = action;
        registerModul(action);
    }
}

UseItemModul::~UseItemModul() = default;

// The index is the list size before the append, so the first slot gets 0. A slot has no reference
// item until doRegister runs; until then it reads as empty and writes to it are ignored.
int UseItemModul::addItemSlot(const CQelString& name)
{
    const int index = static_cast<int>(m_slots.size());
    m_slots.emplace_back(new ItemSlot(name, index));
    return index;
}

ItemSlot* UseItemModul::getItemSlot(int index) const
{
    return index >= 0 && index < getItemSlotCount() ? m_slots[static_cast<size_t>(index)].get() : nullptr;
}

UseItemAction* UseItemModul::getAction(int type) const
{
    return type >= 0 && type < 7 ? m_actions[type] : nullptr;
}

// The module is found through the item's class, so all items of a class share one; values that
// differ per item are asked with the item as argument.
ItemModul* UseItemModul::getItemModulOf(Entity* item)
{
    return item ? itemModulOfClass(item->getEntityClass()) : nullptr;
}

// An inventory set on the module goes first; without one the entity is asked for its own.
InventoryModul* UseItemModul::inventoryFor(Entity* entity)
{
    return m_inventory ? m_inventory : InventoryModul::inventoryOf(entity);
}

// Without an action manager the entity counts as idle, yet queue() then drops its requests: direct
// effects still work, timed ones do not happen.
bool UseItemModul::isIdle(Entity* entity)
{
    return !m_actionManager || m_actionManager->isIdle(entity);
}

bool UseItemModul::isBusy(Entity* entity)
{
    return !isIdle(entity);
}

// A group number is itself the slot index. With two slots, group 1 gives 1, while 2 and -1 both
// give -1.
int UseItemModul::slotOf(int group) const
{
    return group >= 0 && group < getItemSlotCount() ? group : -1;
}

// Puts one action behind those already queued for the entity. Without a manager, an entity or a
// valid type nothing happens, and the caller is not told.
void UseItemModul::queue(Entity* entity, int type, Entity* item, double waitTime)
{
    UseItemAction* action = getAction(type);
    if (!m_actionManager || !entity || !action)
        return;
    qel_refptr<ActionInstance> instance = m_actionManager->createInstance(entity, entity, action);
    // The time or the item has to be in the instance before startAction, because onStart reads it
    // from there.
    if (type == UseItemAction::atWait)
        action->setWaitTime(instance.get(), waitTime);
    else
        action->setCurrentEntity(instance.get(), item);
    m_actionManager->startAction(entity, instance.get());
}

// ---- what the entity holds -------------------------------------------------
Entity* UseItemModul::getSlotEntity(Entity* entity, int slot)
{
    ItemSlot* s = getItemSlot(slot);
    if (!entity || !s || !s->getItem())
        return nullptr;
    // The slot's reference item is shared by the class and works as a key; the value comes from
    // this entity's node.
    return s->getItem()->getEntity(entity->getNode());
}

void UseItemModul::setSlotEntity(Entity* entity, int slot, Entity* item)
{
    ItemSlot* s = getItemSlot(slot);
    if (entity && s && s->getItem())
        s->getItem()->setEntity(entity->getNode(), item);
}

Entity* UseItemModul::getCurrentItem(Entity* entity)
{
    return entity && m_current ? m_current->getEntity(entity->getNode()) : nullptr;
}

void UseItemModul::setCurrentItem(Entity* entity, Entity* item)
{
    if (entity && m_current)
        m_current->setEntity(entity->getNode(), item);
}

// ---- effects -----------------------------------------------------------------
void UseItemModul::doEquip(Entity* entity, Entity* item)
{
    // Refuses an item already equipped or in use, so a second equip queued for the same item
    // changes nothing.
    if (!entity || !item || stateOf(item) > esUseAble)
        return;
    qel_refptr<Entity> hold(item);
    if (ItemModul* itemModul = getItemModulOf(item)) {
        // An item can fill several slots: with groups 0 and 1 it is written to both. Earlier
        // occupants are overwritten here, which is why equipItem queues their unequip first.
        for (int i = 0; i < itemModul->getSlotGroupCount(); ++i) {
            const int slot = slotOf(itemModul->getSlotGroup(i));
            if (slot >= 0)
                setSlotEntity(entity, slot, item);
        }
    }
    // The state changes even when no group matched a slot, so an equipped item need not be in one.
    item->setEntityState(esEquiped);
}

void UseItemModul::doUnEquip(Entity* entity, Entity* item)
{
    // Only an item out for use: one in the inventory must not be stored a
    // second time.
    if (!entity || !item || stateOf(item) < esUseAble)
        return;
    // Emptying the slots and the hand may drop the last references before the item is stored.
    qel_refptr<Entity> hold(item);
    // Searches all slots for the item instead of asking its groups, so an item that fills two
    // slots leaves both.
    for (int slot = 0; slot < getItemSlotCount(); ++slot)
        if (getSlotEntity(entity, slot) == item)
            setSlotEntity(entity, slot, nullptr);
    // The hand does not keep an item that went back.
    if (getCurrentItem(entity) == item)
        setCurrentItem(entity, nullptr);
    // The state is lowered before storing, so putBackItem gets the item as esUseAble, as it does
    // from the refusal paths.
    item->setEntityState(esUseAble);
    putBackItem(entity, item);
}

void UseItemModul::doPickUp(Entity* entity, Entity* item)
{
    InventoryModul* inventory = inventoryFor(entity);
    if (entity && item && inventory)
        inventory->addItemFromWorld(entity, item, true);
}

void UseItemModul::doDrop(Entity* entity, Entity* item)
{
    if (!entity || !item)
        return;
    // Leaving the inventory may release the item, which still has to be given its state and place.
    qel_refptr<Entity> hold(item);
    if (InventoryModul* inventory = inventoryFor(entity))
        inventory->removeItem(entity, item);
    item->setEntityState(esWorld);
    if (ServerCore* server = entity->getServer())
        server->findPlaceBesideEntity(entity, entity->ei_getPosition(), item);
}

// Puts the item in the hand without looking at what was there; useItem queues the unuse of the
// earlier item ahead of this.
void UseItemModul::doUse(Entity* entity, Entity* item)
{
    if (!entity || !item || stateOf(item) == esUsed)
        return;
    qel_refptr<Entity> hold(item);
    // Notice 2 goes out while the item still has its earlier state. doUnUse sends the same notice
    // after the state has changed, so a receiver can tell the two apart by the state.
    item->notifyAll(2, nullptr);
    setCurrentItem(entity, item);
    item->setEntityState(esUsed);
}

void UseItemModul::doUnUse(Entity* entity, Entity* item)
{
    // Only the item in the hand: another one keeps its state.
    if (!entity || !item || stateOf(item) != esUsed)
        return;
    qel_refptr<Entity> hold(item);
    // Back to equipped, not to the inventory: the slots are kept, and unequip is a separate step.
    item->setEntityState(esEquiped);
    if (Entity* current = getCurrentItem(entity)) {
        // An item marked used that is not in this entity's hand only gets its state changed; the
        // hand and its item are left alone.
        if (current == item) {
            current->notifyAll(2, nullptr);
            setCurrentItem(entity, nullptr);
        }
    }
}

// False when the entity, the item or an inventory is missing, or when the inventory does not take
// the item.
bool UseItemModul::putBackItem(Entity* entity, Entity* item)
{
    InventoryModul* inventory = inventoryFor(entity);
    return entity && item && inventory && inventory->addItemFromUse(entity, item);
}

void UseItemModul::releaseDeleted(Entity* entity)
{
    qel_refptr<Entity> item(getCurrentItem(entity));
    if (!item || !item->getDeleteMe())
        return;
    // Set first, whatever the state was, because doUnEquip below turns away items under esUseAble.
    // The steps of unuse and unequip run here at once, without queued actions or their times.
    item->setEntityState(esEquiped);
    item->notifyAll(2, nullptr);
    setCurrentItem(entity, nullptr);
    doUnEquip(entity, item.get());
}

// ---- requests ------------------------------------------------------------------
void UseItemModul::equipItem(Entity* entity, Entity* item, bool onlyWhenIdle)
{
    ItemModul* itemModul = getItemModulOf(item);
    // useItem passes onlyWhenIdle as false, because the unuse it has just queued may already have
    // made the entity busy.
    if (!entity || !itemModul || (onlyWhenIdle && !isIdle(entity)) || stateOf(item) > esUseAble)
        return;
    qel_refptr<Entity> hold(item);
    // Occupants are read now, at the request, not when the actions start. Groups outside the slot
    // list are skipped.
    for (int i = 0; i < itemModul->getSlotGroupCount(); ++i) {
        const int slot = slotOf(itemModul->getSlotGroup(i));
        if (Entity* occupant = slot >= 0 ? getSlotEntity(entity, slot) : nullptr)
            queue(entity, UseItemAction::atUnEquip, occupant);
    }
    // Comes after the unequips, so the slots are free by the time doEquip writes to them.
    queue(entity, UseItemAction::atEquip, item);
}

void UseItemModul::useItem(Entity* entity, Entity* item)
{
    if (!entity || !item)
        return;
    // A busy entity does not queue an item marked for deletion, which might be gone before its
    // turn.
    if (!isIdle(entity) && item->getDeleteMe())
        return;
    if (stateOf(item) == esUsed)
        return;
    ItemModul* itemModul = getItemModulOf(item);
    if (!itemModul)
        return;
    qel_refptr<Entity> hold(item);
    const int useType = itemModul->getUseType();
    // With A in hand and in slot 0, using B for slot 0 queues unuse A, unequip A, equip B, use B.
    // A B of type utEquip queues no unuse and no use, just unequip A and equip B.
    if (Entity* current = getCurrentItem(entity))
        if (useType != ItemModul::utEquip)
            queue(entity, UseItemAction::atUnUse, current);
    // An item already equipped skips this step and goes straight to use.
    if (stateOf(item) != esEquiped)
        equipItem(entity, item, false);
    if (useType != ItemModul::utEquip)
        queue(entity, UseItemAction::atUse, item);
}

// Answers true when the request went on to useItem. False covers refusals, but also a command item
// that has already fired.
bool UseItemModul::tryUseItem(Entity* entity, Entity* item)
{
    if (!entity || !item || !isIdle(entity))
        return false;
    ItemModul* itemModul = getItemModulOf(item);
    if (!itemModul || stateOf(item) >= esEquiped || !itemModul->getUseAble())
        return false;
    return useChecked(entity, item, itemModul);
}

bool UseItemModul::useChecked(Entity* entity, Entity* item, ItemModul* itemModul)
{
    qel_refptr<Entity> hold(item);
    if (itemModul->getUseType() == ItemModul::utCommand) {
        // Stored before the output fires, so the item is in the inventory while receivers act and
        // when it is removed below.
        if (stateOf(item) == esUseAble)
            putBackItem(entity, item);
        itemModul->fireOnUse(asInterface(item), entity);
        if (itemModul->getDestroyAfterUsageValue(item))
            if (InventoryModul* inventory = InventoryModul::inventoryOf(entity))
                inventory->removeItem(entity, item);
        // False tells the callers that the item is not going into the hand. Their check for
        // esUseAble then keeps them from storing it a second time.
        return false;
    }
    // The question is put only to items that want to be asked; the others count as agreeing.
    if (!itemModul->getAskUse() || itemModul->askUse(asInterface(item), entity)) {
        // An item still in the inventory is taken out only after it agreed. From here on the
        // entity returned by the inventory is used, not the one passed in.
        if (stateOf(item) == esInventory)
            if (InventoryModul* inventory = inventoryFor(entity))
                item = inventory->extractItemForUse(entity, item);
        useItem(entity, item);
        // Means the actions were requested, not that the item is in the hand yet.
        return true;
    }
    if (stateOf(item) == esUseAble)
        putBackItem(entity, item);
    return false;
}

bool UseItemModul::useTaken(Entity* entity, Entity* item)
{
    // The state is read again after tryUseItem, which may have moved the item, so it is held until
    // then.
    qel_refptr<Entity> hold(item);
    const bool used = tryUseItem(entity, item);
    // Refused while taken out: back where it came from, not left between.
    if (!used && stateOf(item) == esUseAble)
        putBackItem(entity, item);
    return used;
}

void UseItemModul::useInventoryItem(Entity* entity, int index)
{
    InventoryModul* inventory = inventoryFor(entity);
    if (!entity || !inventory)
        return;
    // The item leaves the inventory before the checks below, so each refusal has to put it back.
    qel_refptr<Entity> item = inventory->extractItemAtForUse(entity, index);
    if (!item)
        return;
    ItemModul* itemModul = getItemModulOf(item.get());
    if (isIdle(entity) && itemModul && stateOf(item.get()) <= esUseAble && itemModul->getUseAble()) {
        // useChecked may already have stored the item itself; the state tells whether it is still
        // out.
        if (!useChecked(entity, item.get(), itemModul) && stateOf(item.get()) == esUseAble)
            putBackItem(entity, item.get());
    } else if (stateOf(item.get()) == esUseAble) {
        putBackItem(entity, item.get());
    }
}

bool UseItemModul::useClass(Entity* entity, EntityClass* itemClass)
{
    ItemModul* itemModul = itemModulOfClass(itemClass);
    InventoryModul* inventory = inventoryFor(entity);
    if (!entity || !itemModul || !inventory)
        return false;
    // Stays true only while each valid slot of the class holds an item of that class. With groups
    // 0 and 1 and a match in slot 0 alone it turns false, and an item is fetched. A class without
    // a valid slot keeps it true, so nothing is taken out.
    bool held = true;
    for (int i = 0; i < itemModul->getSlotGroupCount() && held; ++i) {
        const int slot = slotOf(itemModul->getSlotGroup(i));
        if (slot < 0)
            continue;
        Entity* occupant = getSlotEntity(entity, slot);
        held = occupant && occupant->getEntityClass() == itemClass;
    }
    if (held)
        return false;
    qel_refptr<Entity> item = inventory->extractItemOfClassForUse(entity, itemClass);
    if (!item)
        return false;
    // The result is dropped on purpose of the answer below: true means an item was taken out, even
    // if its use was refused and it went back.
    useTaken(entity, item.get());
    return true;
}

void UseItemModul::useByEntityClass(Entity* entity, EntityClass* itemClass)
{
    useClass(entity, itemClass);
}

void UseItemModul::useByEntityClassString(Entity* entity, const CQelString& name)
{
    if (!entity || name.isEmpty() || !isIdle(entity))
        return;
    ServerCore* server = entity->getServer();
    if (EntityClass* itemClass = server ? server->getEntityClassByName(name) : nullptr)
        useByEntityClass(entity, itemClass);
}

bool UseItemModul::tryEquipItem(Entity* entity, Entity* item)
{
    ItemModul* itemModul = getItemModulOf(item);
    if (!entity || !itemModul ||
        (itemModul->getAskEquip() && !itemModul->askEquip(asInterface(item), entity)))
        return false;
    // True means the item had no objection; equipItem can still do nothing, for example while the
    // entity is busy.
    equipItem(entity, item, true);
    return true;
}

void UseItemModul::unEquipItem(Entity* entity, Entity* item)
{
    if (entity && item && isIdle(entity) && stateOf(item) > esUseAble)
        queue(entity, UseItemAction::atUnEquip, item);
}

bool UseItemModul::tryUnEquipItem(Entity* entity, Entity* item)
{
    ItemModul* itemModul = getItemModulOf(item);
    if (!entity || !itemModul ||
        (itemModul->getAskUnEquip() && !itemModul->askUnEquip(asInterface(item), entity)))
        return false;
    // As in tryEquipItem, the answer is the item's consent: a busy entity or an item not equipped
    // still queues nothing.
    unEquipItem(entity, item);
    return true;
}

void UseItemModul::unUseItem(Entity* entity, Entity* item)
{
    if (entity && item && isIdle(entity) && stateOf(item) == esUsed)
        queue(entity, UseItemAction::atUnUse, item);
}

bool UseItemModul::tryUnUseItem(Entity* entity, Entity* item)
{
    ItemModul* itemModul = getItemModulOf(item);
    // Idleness is tested before the question, so the item is not asked while the entity is busy.
    if (!entity || !isIdle(entity) || !itemModul ||
        (itemModul->getAskUnUse() && !itemModul->askUnUse(asInterface(item), entity)))
        return false;
    unUseItem(entity, item);
    return true;
}

void UseItemModul::pickUpItem(Entity* entity, Entity* item)
{
    InventoryModul* inventory = inventoryFor(entity);
    if (!entity || !item || !inventory || !isIdle(entity))
        return;
    // The item is still used after it has been handed to the inventory and perhaps removed from it
    // again.
    qel_refptr<Entity> hold(item);
    // The pick-up happens here at once, not as a queued action, so the entity is not made busy by
    // it and the auto-use below can go ahead.
    inventory->addItemFromWorld(entity, item, true);
    ItemModul* itemModul = getItemModulOf(item);
    const bool destroyAfter = itemModul && itemModul->getDestroyAfterPickUp();
    if (m_autoUseOnPickUp && itemModul && !destroyAfter) {
        Entity* current = getCurrentItem(entity);
        ItemModul* currentModul = getItemModulOf(current);
        const int currentPriority = currentModul ? currentModul->getPriority() : 0;
        // The new item must beat the current one: 3 replaces 2, but 3 does not replace 3. An empty
        // hand takes an item of any priority, and a current item without a module counts as 0.
        if ((!current || currentPriority < itemModul->getPriority()) && itemModul->getUseAble()) {
            // useTaken expects an item already out of the inventory, and stores it again if the
            // use is refused.
            inventory->extractItemForUse(entity, item);
            useTaken(entity, item);
        }
    }
    if (!destroyAfter)
        return;
    // What could not be handed over stays in the item, which then lies in
    // the world again; an emptied one leaves the game. Neither is left
    // without a parent or a place.
    InventoryModul* own = InventoryModul::inventoryOf(item);
    // Looks at the inventory of the item itself, for an item that carries others.
    if (own && own->holdsItems(item)) {
        inventory->dropItem(entity, item);
        return;
    }
    // The state is cleared only if the inventory really gave the item up.
    if (inventory->removeItem(entity, item))
        item->setEntityState(esNone);
}

bool UseItemModul::tryPickUpItem(Entity* entity, Entity* item)
{
    ItemModul* itemModul = getItemModulOf(item);
    if (!entity || !isIdle(entity) || !itemModul || !itemModul->getAllowPickUp())
        return false;
    if (!itemModul->getAllowPickUpValue(item))
        return false;
    // Asked last, so the item hears the question only when the checks before it have passed.
    if (itemModul->getAskPickUp() && !itemModul->askPickUp(asInterface(item), entity))
        return false;
    pickUpItem(entity, item);
    return true;
}

void UseItemModul::dropItem(Entity* entity, Entity* item)
{
    if (!entity || !getItemModulOf(item) || !isIdle(entity))
        return;
    qel_refptr<Entity> hold(item);
    // The idle check above means no earlier action stands before this unequip. doDrop follows
    // immediately and does not wait for the unequip time to run out.
    if (stateOf(item) > esUseAble)
        queue(entity, UseItemAction::atUnEquip, item);
    doDrop(entity, item);
}

bool UseItemModul::tryDropItem(Entity* entity, Entity* item)
{
    ItemModul* itemModul = getItemModulOf(item);
    if (!entity || !isIdle(entity) || !itemModul ||
        (itemModul->getAskDrop() && !itemModul->askDrop(asInterface(item), entity)))
        return false;
    dropItem(entity, item);
    return true;
}

void UseItemModul::putAwayCurrentItem(Entity* entity)
{
    if (!entity || !isIdle(entity))
        return;
    qel_refptr<Entity> current(getCurrentItem(entity));
    if (!current)
        return;
    // Unuse must come first: doUnUse sends the item notice 2, while doUnEquip would empty the hand
    // without it.
    queue(entity, UseItemAction::atUnUse, current.get());
    queue(entity, UseItemAction::atUnEquip, current.get());
}

void UseItemModul::putAwayCurrentItemOf(Entity* entity)
{
    GameEntity* game = gameClassOf(entity);
    if (UseItemModul* useItem = game ? game->getUseItemModul() : nullptr)
        useItem->putAwayCurrentItem(entity);
}

void UseItemModul::releaseDeletedCurrentItem(Entity* entity)
{
    // While actions are queued the hand is left to them; the end of a wait does the same release.
    if (entity && isIdle(entity))
        releaseDeleted(entity);
}

void UseItemModul::block(Entity* entity, double seconds)
{
    // A block does not extend a running one: after block 2, a block 5 one second later is ignored
    // and the entity is free after the first 2 seconds. A negative time gives a wait of 0.
    if (entity && isIdle(entity))
        queue(entity, UseItemAction::atWait, nullptr, UseItemAction::usableDelay(seconds));
}

void UseItemModul::command(Entity* entity, int number)
{
    itemCommand(entity, number, false);
}

void UseItemModul::upcommand(Entity* entity, int number)
{
    itemCommand(entity, number, true);
}

void UseItemModul::itemCommand(Entity* entity, int number, bool released)
{
    if (!entity)
        return;
    if (!isIdle(entity)) {
        keepCommand(entity, number, released);
        return;
    }
    // Kept commands go out before the new one, so the item gets them in the order they came.
    deliverKeptCommands(entity);
    deliverCommand(entity, number, released);
}

void UseItemModul::keepCommand(Entity* entity, int number, bool released)
{
    ServerCore* server = entity->getServer();
    const double now = server ? server->getGameTime() : 0.0;
    std::vector<SKeptCommand>& kept = m_kept[entity];
    // Each command number has one entry, which keeps its place in the list from its first arrival.
    // Press, release, press of command 3 leaves one open press with the time of the second.
    for (SKeptCommand& k : kept) {
        if (k.number != number)
            continue;
        // One press and its release per command: a second press while
        // still busy is the same wish; a press after a lone release is held.
        if (released) {
            // The time stays that of the press, so a release does not make an old press last
            // longer.
            k.released = true;
        } else if (!k.pressed || k.released) {
            k.pressed = true;
            k.released = false;
            k.at = now;
        }
        return;
    }
    // A release whose press reached the item before the entity got busy
    // goes on too, so that a held command does not stay held.
    kept.push_back({number, !released, released, now});
}

void UseItemModul::deliverKeptCommands(Entity* entity)
{
    auto found = m_kept.find(entity);
    if (found == m_kept.end())
        return;
    // The list is moved out and its entry erased before delivery, because a delivered command may
    // lead to new kept commands and change the map during the loop.
    const std::vector<SKeptCommand> kept = std::move(found->second);
    m_kept.erase(found);
    ServerCore* server = entity->getServer();
    const double now = server ? server->getGameTime() : 0.0;
    for (const SKeptCommand& k : kept) {
        // A press at 10.0 is still delivered at 11.5 but dropped at 12.5. Its release has no such
        // limit, so a command the item took as held gets its end.
        if (k.pressed && now - k.at <= kPendingCommandLife)
            deliverCommand(entity, k.number, false);
        if (k.released)
            deliverCommand(entity, k.number, true);
    }
}

void UseItemModul::deliverCommand(Entity* entity, int number, bool released)
{
    // The item is looked up at delivery, so a command kept during a switch reaches the new item.
    // With an empty hand or a deleted item it is lost, not kept again. The reference holds the
    // item while its module reacts.
    qel_refptr<Entity> current(getCurrentItem(entity));
    if (!current || current->getDeleteMe())
        return;
    if (ItemModul* itemModul = getItemModulOf(current.get()))
        itemModul->pressCommand(asInterface(current.get()), number, released, entity);
}

// ---- module hooks --------------------------------------------------------------
void UseItemModul::think(EntityInterface* entity, double seconds)
{
    AktuatorModul::think(entity, seconds);
    // While busy, the current item does not think and kept commands stay where they are.
    if (!entity || !isIdle(entity))
        return;
    // Before the current item is read, since a command may change what is in the hand.
    deliverKeptCommands(entity);
    qel_refptr<Entity> current(getCurrentItem(entity));
    if (!current || current->getDeleteMe())
        return;
    current->think(seconds);
    qel_refptr<CThinkInfo> info(new CThinkInfo(seconds));
    current->notifyAll(3, info.get());
}

void UseItemModul::notifyAll(EntityInterface* entity, int code, CQelOB* argument)
{
    AktuatorModul::notifyAll(entity, code, argument);
    if (code != 0 || !entity)
        return;
    // Acts at once instead of queueing. doUnEquip clears all slots of an item, so one in slots 0
    // and 1 is stored at slot 0 and the loop finds slot 1 empty.
    for (int slot = 0; slot < getItemSlotCount(); ++slot)
        if (qel_refptr<Entity> item = getSlotEntity(entity, slot))
            doUnEquip(entity, item.get());
    // An item in the hand that sits in no slot goes back too.
    if (qel_refptr<Entity> current = getCurrentItem(entity))
        doUnEquip(entity, current.get());
    // Without this, an equip or use queued before the death could still start and take an item out
    // of its place again.
    if (m_actionManager)
        m_actionManager->clearActions(entity);
    // Needed besides the loop, because doUnEquip leaves the hand alone for an item whose state is
    // below esUseAble.
    setCurrentItem(entity, nullptr);
    m_kept.erase(entity);
}

void UseItemModul::doRegister(CNodeDescription* stateDescription)
{
    AktuatorModul::doRegister(stateDescription);
    // m_current doubles as the mark that registration is done, so a second call adds no items.
    // Slots have to be added before the first.
    if (m_current || !stateDescription)
        return;
    m_current = static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(getName() + u"useitem", 0, true)));
    for (const std::unique_ptr<ItemSlot>& slot : m_slots) {
        // For a module named "m", PRIMARYSLOT gives "mitemslot" and a slot "LEFT" gives
        // "m_LEFTitemslot". Renaming a slot therefore changes its key.
        const CQelString key = slot->getName() == CQelString(u"PRIMARYSLOT")
                                   ? getName() + u"itemslot"
                                   : getName() + u"_" + slot->getName() + u"itemslot";
        slot->setItem(static_cast<CEntityItem*>(stateDescription->addItem(new CEntityItem(key, 0, true))));
    }
}

void UseItemModul::create(EntityInterface* entity)
{
    AktuatorModul::create(entity);
}

void UseItemModul::destroy(EntityInterface* entity)
{
    // Erased by address: a later entity created at the same address would otherwise inherit these
    // commands.
    m_kept.erase(static_cast<Entity*>(entity));
    AktuatorModul::destroy(entity);
}

// ---- older entry points ----------------------------------------------------------
bool UseItemModul::pickUpEntity(EntityInterface* entity, Entity* found)
{
    return tryPickUpItem(entity, found);
}

bool UseItemModul::equipItemOfClass(Entity* entity, EntityClass* itemClass)
{
    return useClass(entity, itemClass);
}

void UseItemModul::takeFromHand(Entity* holder, Entity* item)
{
    // Runs the effect directly, with no idle check, so it also works while the entity is busy and
    // takes no time.
    doUnUse(holder, item);
}

void UseItemModul::returnToInventory(Entity* holder, Entity* item)
{
    doUnEquip(holder, item);
}

} // namespace QelGame
