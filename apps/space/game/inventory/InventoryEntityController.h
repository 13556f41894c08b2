// Ties an entity to the items of one entity class: items in its own
// inventory (a bag, a clip of ammunition, a monster's loot) or items of that
// class its inventory parent holds (the player carrying a tool and its
// material). It fills the own inventory when the entity is created or when
// it dies, drops a backpack with the inventory at death, moves or deletes
// items between the entity and its parent, and answers counts as value
// sources. The content builds it in code (module name "iec") and sets its
// fields directly; the fillers describe what a fill adds.
#pragma once

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "modul/EntityModulContainer.h"
#include "modul/NestedSource.h"
#include "modul/Value.h"
#include "text/QelString.h"

namespace QelGame {

class InventoryModul;

// What a fill adds to an inventory; the base adds nothing.
class InventoryItemFiller : public ReferenceADR {
public:
    CQelString getClassName() override { return CQelString(u"InventoryItemFiller"); }
    virtual void fill(Entity* /*entity*/, InventoryModul* /*inventory*/) {}
};

// count items of the class of that name, plus up to randomCount more.
class InventorySimpleItemFiller : public InventoryItemFiller {
public:
    CQelString getClassName() override { return CQelString(u"InventorySimpleItemFiller"); }
    // Nothing when the number comes to 0 or less (the class is then not
    // looked up), without inventory, or for a name that names no class of
    // the entity's server (logged).
    void fill(Entity* entity, InventoryModul* inventory) override;

    const CQelString& getItemClassName() const { return m_itemClassName; }
    void setItemClassName(const CQelString& name) { m_itemClassName = name; }
    int getCount() const { return m_count; }
    void setCount(int count) { m_count = count; }
    int getRandomCount() const { return m_randomCount; }
    void setRandomCount(int count) { m_randomCount = count; }

private:
    CQelString m_itemClassName;
    int m_count = 1;
    int m_randomCount = 0;
};

class InventoryEntityController : public EntityModulContainer, public IValue<int> {
public:
    // Fill modes: when the fillers run.
    enum FillMode { fillOnCreate = 0, fillOnDeath = 1 };

    explicit InventoryEntityController(EntityClass* owner);
    // Releases the fillers.
    ~InventoryEntityController() override;
    CQelString getClassName() override { return CQelString(u"InventoryEntityController"); }
    bool needEvents() override { return true; }

    // The container's, then (not for an entity read from a save, whose
    // inventory came with it) the start items and, in fill mode 0, the
    // fillers.
    void aftercreate(EntityInterface* entity) override;
    // The container's; kind 0 (the entity died): in fill mode 1 the
    // fillers, then the backpack when it is asked for.
    void notifyAll(EntityInterface* entity, int kind, CQelOB* argument) override;
    // The own inventory's count of the item class (items in use left out);
    // without an own inventory, the parent's count (ParentCount).
    int getValue(Entity* entity) override;

    bool getDropBackPack() const { return m_dropBackPack; }
    void setDropBackPack(bool drop) { m_dropBackPack = drop; }
    int getFillMode() const { return m_fillMode; }
    void setFillMode(int mode) { m_fillMode = mode; }
    int getStartCount() const { return m_startCount; }
    void setStartCount(int count) { m_startCount = count; }
    int getStartCountRandom() const { return m_startCountRandom; }
    void setStartCountRandom(int count) { m_startCountRandom = count; }

    // The fillers, one reference each. Indices outside the list (0 .. count
    // for insert) throw CQelRangeException.
    void addFiller(InventoryItemFiller* filler) { m_fillers.pushBack(filler); }
    void insertFiller(int index, InventoryItemFiller* filler);
    InventoryItemFiller* getFiller(int index) const;
    int getFillerCount() const { return m_fillers.getCount(); }
    void deleteFiller(int index);
    // A filler not in the list leaves it as it is.
    void removeFiller(InventoryItemFiller* filler) { m_fillers.removeValue(filler); }
    int indexOfFiller(InventoryItemFiller* filler) const { return m_fillers.indexOf(filler); }
    void clearFillers() { m_fillers.clear(); }
    // Every filler on the own inventory, in list order.
    void runFillers(Entity* entity);

    // ---- the triggerable methods. Each needs the item class; the own
    // inventory and the parent's are asked as they are used, and a missing
    // one (or a missing parent) does nothing. The exact flag takes no part.
    void eat(Entity* entity, int count);
    void insert(Entity* entity, int count);
    void copyToParent(Entity* entity, int count, bool exact);
    void copyFromParent(Entity* entity, int count, bool exact);
    // With an item class: as many as the own inventory counts go to the
    // parent; without: every tradeable item goes to the parent's inventory.
    void copyAllToParent(Entity* entity);
    void eatParent(Entity* entity, int count);

    // ---- the holder (the entity's inventory parent) and its inventory;
    // without either: 0, false, none or nothing.
    // Items of the item class the holder carries, those in use included.
    int countInHolder(Entity* entity);
    // Room for one more item of the item class.
    bool holderHasFreePlace(Entity* entity);
    qel_refptr<Entity> takeFromHolder(Entity* entity);
    static void addItemsToHolder(Entity* entity, EntityClass* itemClass, int count, bool announce);
    static bool addEntityToHolder(Entity* entity, Entity* item, bool announce);
    static bool holderHasFreePlaces(Entity* entity, EntityClass* itemClass, int count);
    // The holder's use-item module un-uses, then un-equips the item, which
    // so goes back into the holder's inventory.
    static void returnUsedItem(Entity* entity, Entity* item);

    using ParentCount = NestedSource<InventoryEntityController, int, &InventoryEntityController::countInHolder>;
    using ParentHasFree =
        NestedSource<InventoryEntityController, bool, &InventoryEntityController::holderHasFreePlace>;
    ParentCount* getParentCountSource() { return &m_parentCount; }
    ParentHasFree* getParentHasFreeSource() { return &m_parentHasFree; }

    // Set by the content: the class whose items are counted and moved, and
    // the entity's own inventory (neither held).
    EntityClass* itemClass = nullptr;
    InventoryModul* inventory = nullptr;

private:
    // The parent and its inventory; false when either is missing.
    static bool holderOf(Entity* entity, Entity** holder, InventoryModul** holderInventory);
    void dropBackPack(Entity* entity);

    bool m_dropBackPack = false;
    CReferenceGrowList<InventoryItemFiller> m_fillers;
    int m_fillMode = fillOnCreate;
    int m_startCount = 0;
    int m_startCountRandom = 0;
    ParentCount m_parentCount{this};
    ParentHasFree m_parentHasFree{this};
};

} // namespace QelGame
