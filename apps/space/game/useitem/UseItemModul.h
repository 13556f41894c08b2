// The module through which an entity holds and uses items: named item slots
// (which item is equipped where), one current use item (the item in the
// hand), and seven timed actions that change them one after another on the
// entity's action manager (equip, unequip, pick up, drop, use, unuse, wait).
// Each action acts when it starts and keeps the manager busy for the item's
// own time of that kind; while it is busy, requests are refused (all but
// useItem, whose actions queue behind the running ones). Commands of keys
// and the per-frame think go to the current item's module. The game entity
// class files the module into its use-item slot; the module is shared by
// every entity of its class, the slot contents and the current item live in
// each entity's instance data.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "logic/AktuatorModul.h"
#include "text/QelString.h"

class CNodeDescription;
template <class T>
class CDefaultItem;

namespace QelGame {

class ActionInstance;
class ActionManager;
class CEntityItem;
class InventoryModul;
class ItemModul;
class UseItemAction;

// One named slot of the module. Its reference item is made by the module's
// doRegister.
class ItemSlot : public CQelOB {
public:
    ItemSlot(const CQelString& name, int index) : m_name(name), m_index(index) {}
    CQelString getName() const { return m_name; }
    int getIndex() const { return m_index; }
    CEntityItem* getItem() const { return m_item; }
    void setItem(CEntityItem* item) { m_item = item; }

private:
    CQelString m_name;
    int m_index;
    CEntityItem* m_item = nullptr; // owned by the class's instance description
};

// What the current use item gets with notice 3 for every think: the time
// step.
class CThinkInfo : public ReferenceQelOB {
public:
    explicit CThinkInfo(double seconds) : m_seconds(seconds) {}
    double getElapsedTime() const { return m_seconds; }

private:
    double m_seconds;
};

class UseItemModul : public AktuatorModul {
public:
    // Makes the seven actions for the owner and registers them in the order
    // pick up, drop, equip, unequip, use, unuse, wait.
    explicit UseItemModul(EntityClass* owner);
    ~UseItemModul() override;

    // ---- set-up, while the class is built (before doRegister)
    // Appends a slot of that name; answers its index.
    int addItemSlot(const CQelString& name);
    int getItemSlotCount() const { return static_cast<int>(m_slots.size()); }
    // Null outside the list.
    ItemSlot* getItemSlot(int index) const;
    virtual void setAutoUseOnPickUp(bool autoUse) { m_autoUseOnPickUp = autoUse; }
    virtual bool getAutoUseOnPickUp() { return m_autoUseOnPickUp; }
    // Neither is held: both are modules of the same class.
    virtual void setInventoryModul(InventoryModul* inventory) { m_inventory = inventory; }
    virtual InventoryModul* getInventoryModul() { return m_inventory; }
    virtual void setActionManager(ActionManager* manager) { m_actionManager = manager; }
    virtual ActionManager* getActionManager() { return m_actionManager; }
    // The action of that type (0-6, see UseItemAction); null otherwise.
    UseItemAction* getAction(int type) const;

    // ---- requests for one entity (the entity whose module this is; item
    // is an item entity). Refusals are silent.
    // Queues unuse of the current item, then equip (when needed) and use of
    // the item, whether or not the entity is idle.
    void useItem(Entity* entity, Entity* item);
    // Idle entity, item module, use-able item not yet equipped: a command
    // item fires its on-use output at once (answer false); the others are
    // asked and go through useItem (answer true).
    bool tryUseItem(Entity* entity, Entity* item);
    // The inventory item at the index is taken out for use, then as
    // tryUseItem.
    void useInventoryItem(Entity* entity, int index);
    // An item of the class from the inventory, unless its slots already
    // hold items of that class.
    void useByEntityClass(Entity* entity, EntityClass* itemClass);
    // The class of that name of the entity's server.
    void useByEntityClassString(Entity* entity, const CQelString& name);
    // Queues unequip of the items in the item's slots, then its equip.
    void equipItem(Entity* entity, Entity* item, bool onlyWhenIdle);
    bool tryEquipItem(Entity* entity, Entity* item);
    void unEquipItem(Entity* entity, Entity* item);
    bool tryUnEquipItem(Entity* entity, Entity* item);
    void unUseItem(Entity* entity, Entity* item);
    bool tryUnUseItem(Entity* entity, Entity* item);
    // A world item into the inventory; with auto-use it may become the
    // current item.
    void pickUpItem(Entity* entity, Entity* item);
    bool tryPickUpItem(Entity* entity, Entity* item);
    // Unequipped when needed, out of the inventory, placed beside the
    // entity.
    void dropItem(Entity* entity, Entity* item);
    bool tryDropItem(Entity* entity, Entity* item);
    // Queues unuse and unequip of the current item.
    void putAwayCurrentItem(Entity* entity);
    // The same through the use-item module of the entity's class.
    static void putAwayCurrentItemOf(Entity* entity);
    // A current item marked deleteme is put back and the hand emptied.
    void releaseDeletedCurrentItem(Entity* entity);
    // Keeps the entity busy for that long (the wait action).
    void block(Entity* entity, double seconds);
    // A command key went down or up: to the current item's module. While
    // the entity is busy (a switch of items still running) the key is kept
    // and handed to the item in hand once the entity is idle again: each
    // command's press (and its release when that came too) once, in order,
    // unless it waited longer than kPendingCommandLife seconds.
    static constexpr double kPendingCommandLife = 2.0;
    void command(Entity* entity, int number);
    void upcommand(Entity* entity, int number);
    void itemCommand(Entity* entity, int number, bool released);

    // ---- what the entity holds
    // The entity in the slot; null for an empty slot or an index outside
    // the list.
    Entity* getSlotEntity(Entity* entity, int slot);
    // Nothing for an index outside the list.
    void setSlotEntity(Entity* entity, int slot, Entity* item);
    Entity* getCurrentItem(Entity* entity);
    void setCurrentItem(Entity* entity, Entity* item);

    // ---- the effects of the actions, performed at once
    void doEquip(Entity* entity, Entity* item);
    void doUnEquip(Entity* entity, Entity* item);
    void doPickUp(Entity* entity, Entity* item);
    void doDrop(Entity* entity, Entity* item);
    void doUse(Entity* entity, Entity* item);
    void doUnUse(Entity* entity, Entity* item);
    // The item back from use into the entity's inventory; its answer.
    bool putBackItem(Entity* entity, Entity* item);
    // An action is queued or running for the entity.
    bool isBusy(Entity* entity);
    // The item module of the item's class; null when it has none.
    static ItemModul* getItemModulOf(Entity* item);

    // ---- module hooks
    // The current item thinks and gets notice 3 with the time step.
    void think(EntityInterface* entity, double seconds) override;
    bool needThink() override { return true; }
    // Notice 0 (the entity died): every slotted item back into the
    // inventory, every action dropped, the hand emptied.
    void notifyAll(EntityInterface* entity, int code, CQelOB* argument) override;
    // The actions' items, then "<name>useitem" and one item per slot:
    // "<name>itemslot" for "PRIMARYSLOT", else "<name>_<slot name>itemslot".
    void doRegister(CNodeDescription* stateDescription) override;
    void create(EntityInterface* entity) override;
    void destroy(EntityInterface* entity) override;

    // ---- older entry points, kept for their callers
    // The pick-up module's found entity: tryPickUpItem.
    virtual bool pickUpEntity(EntityInterface* entity, Entity* found);
    // useByEntityClass; true when an item of the class was taken out.
    virtual bool equipItemOfClass(Entity* entity, EntityClass* itemClass);
    // Un-use an item in the hand (esUsed): doUnUse.
    virtual void takeFromHand(Entity* holder, Entity* item);
    // Un-equip an item out for use: doUnEquip (an item in the inventory is
    // left alone).
    virtual void returnToInventory(Entity* holder, Entity* item);

private:
    InventoryModul* inventoryFor(Entity* entity);
    bool isIdle(Entity* entity);
    // A new action of the type for the item (or, for the wait action, the
    // time) handed to the action manager.
    void queue(Entity* entity, int type, Entity* item, double waitTime = 0);
    // Steps 2 and 3 of tryUseItem, for an item already checked.
    bool useChecked(Entity* entity, Entity* item, ItemModul* itemModul);
    // tryUseItem on an item taken out for use; refused, it goes back.
    bool useTaken(Entity* entity, Entity* item);
    bool useClass(Entity* entity, EntityClass* itemClass);
    // The end of a wait, and releaseDeletedCurrentItem: a deleteme current
    // item leaves the hand and goes back.
    void releaseDeleted(Entity* entity);
    // The slot index of a slot group of the item; -1 outside the list.
    int slotOf(int group) const;
    // To the current item's module at once.
    void deliverCommand(Entity* entity, int number, bool released);
    // A key of a busy entity kept for later; the kept keys of an idle one
    // handed on.
    void keepCommand(Entity* entity, int number, bool released);
    void deliverKeptCommands(Entity* entity);
    friend class UseItemAction;

    // The command keys of busy entities, by entity (compared, never used
    // as a pointer), in the order they came; only for the time an entity
    // is busy, so nothing of it is stored with the entity.
    struct SKeptCommand {
        int number;
        bool pressed;  // a press came
        bool released; // and its release after it
        double at;     // game time of the press
    };
    std::unordered_map<const Entity*, std::vector<SKeptCommand>> m_kept;

    std::vector<std::unique_ptr<ItemSlot>> m_slots;
    bool m_autoUseOnPickUp = false;
    InventoryModul* m_inventory = nullptr;
    ActionManager* m_actionManager = nullptr;
    CEntityItem* m_current = nullptr; // owned by the instance description
    UseItemAction* m_actions[7] = {};  // children: the container holds them
};

} // namespace QelGame
