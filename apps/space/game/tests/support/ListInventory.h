// An inventory storage that keeps each owner's items in a list (the last
// stored is taken first) and those out for use in a second.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "inventory/InventoryModul.h"

namespace gametest {

// Keeps stored and in-use items in memory per owner, so a test can read both lists and the
// counters directly. Storing and taking change only the stored lists, the two use callbacks only
// the in-use ones. An item reported as in use while still stored is therefore counted twice when
// both are counted. Each entry holds a reference to its item until it is erased or cleared.
class ListInventory : public QelGame::InventoryModul {
public:
    explicit ListInventory(QelGame::EntityClass* owner) : InventoryModul(owner) {}

    bool storeItem(QelGame::Entity* owner, QelGame::Entity* item) override
    {
        // A refused store changes neither the list nor the counter.
        if (refuseStore)
            return false;
        stored[owner].emplace_back(item);
        ++stores;
        return true;
    }
    bool unstoreItem(QelGame::Entity* owner, QelGame::Entity* item) override
    {
        auto& list = stored[owner];
        // Compares by identity and drops one entry, so an item stored twice stays stored once.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; });
        if (it == list.end())
            return false;
        list.erase(it);
        return true;
    }
    qel_refptr<QelGame::Entity> takeStoredItemOfClass(QelGame::Entity* owner, QelGame::EntityClass* cls) override
    {
        // The last stored first: taking is then cheap for large lists.
        ++takes;
        auto& list = stored[owner];
        auto it = std::find_if(list.rbegin(), list.rend(), [&](const auto& p) { return p->getEntityClass() == cls; });
        if (it == list.rend())
            return nullptr;
        // Taken before the erase, which drops the list's own reference.
        qel_refptr<QelGame::Entity> item = *it;
        // A reverse iterator's base lies one past its element, hence the step: in [A, B, A] the
        // search for A stops at index 2, and next(it).base() is index 2 as well.
        list.erase(std::next(it).base());
        return item;
    }
    qel_refptr<QelGame::Entity> takeStoredItemOfGroup(QelGame::Entity* owner,
                                                      QelGame::GameClassDescription* group) override
    {
        auto& list = stored[owner];
        // Searches from the front, so the oldest match goes first, unlike the take by class. A
        // null group matches any item; with a group, an item whose class has no description is
        // passed over.
        auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) {
            QelGame::GameClassDescription* d = p->getEntityClass()->getClassDescription();
            return !group || (d && d->hasParent(group));
        });
        if (it == list.end())
            return nullptr;
        qel_refptr<QelGame::Entity> item = *it;
        list.erase(it);
        return item;
    }
    int countStoredItems(QelGame::Entity* owner, QelGame::EntityClass* cls, bool includeInUse) override
    {
        int n = 0;
        for (const auto& p : stored[owner])
            n += p->getEntityClass() == cls;
        if (includeInUse)
            for (const auto& p : inUse[owner])
                n += p->getEntityClass() == cls;
        return n;
    }
    void itemTakenForUse(QelGame::Entity* owner, QelGame::Entity* item) override { inUse[owner].emplace_back(item); }
    void itemReturnedFromUse(QelGame::Entity* owner, QelGame::Entity* item) override
    {
        auto& list = inUse[owner];
        // Drops every entry of the item, or none if it was not in use; it does not go back into
        // the stored list.
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == item; }),
                   list.end());
    }
    int count(QelGame::Entity* owner) { return static_cast<int>(stored[owner].size()); }
    // Lets every item go: a class holds its inventory, so the items would
    // otherwise outlive the fixture's entities and classes.
    void clear()
    {
        stored.clear();
        inUse.clear();
    }

    std::map<QelGame::Entity*, std::vector<qel_refptr<QelGame::Entity>>> stored;
    std::map<QelGame::Entity*, std::vector<qel_refptr<QelGame::Entity>>> inUse;
    bool refuseStore = false;
    int stores = 0;
    // Counts takes by class, also those that find nothing, but not takes by group.
    int takes = 0;
};

} // namespace gametest
