// The stored content of a complex inventory: per entity class one list of
// entries (an item entity with a count; a group-able class keeps one
// representative entity with the stack size), the items out for use, a
// change id and the cached total weight. Archived inside the owner's instance
// data; mods read and edit it through these operations.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "core/QelOB.h"
#include "io/KeptNode.h"
#include "text/QelString.h"

class CXNode;
class CWriteReadInterface;

namespace QelGame {

class Entity;
class EntityClass;
class ItemModul;

// The item module of a game entity class (its item slot); null otherwise.
ItemModul* itemModulOfClass(EntityClass* cls);

class CInventoryDataItem : public ReferenceADR {
public:
    static constexpr int classNumber = 644600;
    // Counts read from an archive are kept within 1..maxCount.
    static constexpr int maxCount = 1000000;

    CInventoryDataItem() = default;
    CInventoryDataItem(Entity* entity, int count);
    ~CInventoryDataItem() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CInventoryDataItem"); }

    Entity* getEntity() const { return m_entity.get(); }
    void setItem(Entity* entity);
    int getCount() const { return m_count; }
    void setCount(int count) { m_count = count; }
    // The item module's weight times the count; 0 without item module or
    // for a weight that is no finite number.
    float getWeight();

    // "entity", "count". The entity read here (always in full) runs its
    // after-create step with its loaded flag set. An entity whose class is
    // not there (a mod of the world that is not installed) makes nothing:
    // the entry is kept aside as it was stored (no entity, its count read)
    // and written back as it was, so it comes back once its class is there.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    bool isKeptAside() const { return m_kept != nullptr; }
    // The stored class name of an entry kept aside (empty otherwise).
    CQelString getKeptClassName() const;

private:
    qel_refptr<Entity> m_entity;
    qel_refptr<CKeptNode> m_kept;
    int m_count = 0;
};

class CInventoryDataItems : public ReferenceADR {
public:
    static constexpr int classNumber = 644500;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CInventoryDataItems"); }

    // No index is checked: callers stay below getItemListCount.
    CInventoryDataItem* getItemList(int index) { return m_items.get(index); }
    int getItemListCount() const { return m_items.getCount(); }
    void addItemList(CInventoryDataItem* item) { m_items.pushBack(item); }
    void insertItemList(int index, CInventoryDataItem* item) { m_items.insertAt(index, item); }
    void deleteItemList(int index) { m_items.removeAt(index); }
    void clearItemList() { m_items.clear(); }
    // The entity of the first entry of that class, or null.
    Entity* getByEntityClass(EntityClass* cls);
    // The index of the first entry holding the entity, or -1.
    int indexOfEntity(Entity* entity);
    // The sum of the entries' counts (64 bits, so stacks never wrap).
    int64_t getItemCount();
    float getWeight();

    // "items": the entries in list order.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

private:
    CReferenceList<CInventoryDataItem> m_items;
};

class CInventoryData : public ReferenceADR {
public:
    static constexpr int classNumber = 644400;

    CInventoryData();
    ~CInventoryData() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"CInventoryData"); }

    CInventoryDataItems* getItemByEntityClass(EntityClass* cls);
    // The class must have no list yet; otherwise reported and refused.
    void addItemByEntityClass(EntityClass* cls, CInventoryDataItems* list);
    // The class must have a list; otherwise reported and nothing happens.
    void deleteItemList(EntityClass* cls);
    void clearItemList() { m_lists.clear(); }
    void getItemList(std::vector<EntityClass*>& classes, std::vector<CInventoryDataItems*>& lists);
    int getListCount() const { return static_cast<int>(m_lists.size()); }
    CInventoryDataItems* getUseItems() { return m_useItems.get(); }

    int getChangeId() const { return m_changeId; }
    void setChangeId(int id);
    // The id wraps from the largest int to its smallest.
    void addChangeId();
    // The cached total; recomputed after a change.
    float getWeight();
    bool isWeightDirty() const { return m_weightDirty != 0; }

    // "items" (one list per class) and "useitems". Reading takes each list's
    // class from its entries: entries without entity are dropped, an entry
    // goes under its own entity's class, a class met again in a later list
    // is dropped, counts are kept within 1..maxCount; each repair is logged.
    // Entries whose class is not there are kept aside, apart from the
    // inventory's lists (nothing counts, weighs or shows them), and written
    // back as they were stored: each stored list's after the lists, the use
    // list's after the use entries.
    void xread(CXNode* node, CWriteReadInterface* info) override;
    void xwrite(CXNode* node, CWriteReadInterface* info) override;

    // The entries kept aside: (stored class name, count), in stored order.
    std::vector<std::pair<CQelString, int>> getKeptAside() const;

private:
    std::map<EntityClass*, qel_refptr<CInventoryDataItems>> m_lists;
    qel_refptr<CInventoryDataItems> m_useItems;
    CReferenceList<CInventoryDataItems> m_readLists; // the stored lists while they are read
    CReferenceList<CInventoryDataItems> m_keptLists; // per stored list, its entries kept aside
    CReferenceList<CInventoryDataItem> m_keptUse;    // use entries kept aside
    int m_changeId = 0;
    unsigned char m_weightDirty = 1;
    float m_weight = 0;
};

} // namespace QelGame
