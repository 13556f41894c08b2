#include "inventory/InventoryData.h"

#include <cmath>
#include <set>
#include <string>

#include "core/Log.h"
#include "core/Report.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "entity/EntityPointerArchive.h"
#include "event/EventSource.h"
#include "io/ClassRegistry.h"
#include "io/KeptNode.h"
#include "io/ObjectArchive.h"
#include "io/TypedArchive.h"
#include "item/ItemModul.h"
#include "text/TextConvert.h"
#include "undo/ReferenceAdapter.h"

namespace QelGame {

namespace {

void logRepair(const std::string& what) { qelLogLine("CInventoryData: " + what); }

std::string classText(EntityClass* cls) { return toUtf8(cls->getEntityName()); }

// An entity this read made and dropped: the read no longer finds it by its
// code, so no pointer resolved after the read (an item's inventory parent)
// is left to it once it is freed.
void forgetDropped(CWriteReadInterface* info, Entity* entity)
{
    if (auto* read = dynamic_cast<CReadInfo*>(info); read && entity)
        read->forgetObject(entity);
}

// The same for every entity of a stored list that goes.
void forgetDropped(CWriteReadInterface* info, CInventoryDataItems* items)
{
    for (int i = 0; items && i < items->getItemListCount(); ++i)
        if (CInventoryDataItem* item = items->getItemList(i))
            forgetDropped(info, item->getEntity());
}

} // namespace

ItemModul* itemModulOfClass(EntityClass* cls)
{
    if (!cls || !cls->isGameEntity())
        return nullptr;
    return dynamic_cast<ItemModul*>(cls->getStandardModul(EventSource::tkItemModul));
}

// ---- CInventoryDataItem

CInventoryDataItem::CInventoryDataItem(Entity* entity, int count) : m_entity(entity), m_count(count) {}

CInventoryDataItem::~CInventoryDataItem() = default;

void CInventoryDataItem::setItem(Entity* entity) { m_entity = entity; }

float CInventoryDataItem::getWeight()
{
    ItemModul* item = m_entity ? itemModulOfClass(m_entity->getEntityClass()) : nullptr;
    if (!item)
        return 0;
    const float weight = item->getWeight() * static_cast<float>(m_count);
    return std::isfinite(weight) ? weight : 0.0f;
}

void CInventoryDataItem::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    m_entity = nullptr;
    // The inventory is the one holder of its items, so an entry holds its
    // entity in full. A reference to an entity stored elsewhere (the owner
    // itself, or an entity that holds it) would make the owner hold itself.
    bool isReference = false;
    storedObjectCode(node->getNodeByName(u"entity"), &isReference);
    if (isReference) {
        qelLogLine("CInventoryData: an entry that refers to an entity stored elsewhere was dropped");
    } else {
        qel_refptr<CReferenceAdapter<Entity>> adapter(new CReferenceAdapter<Entity>(&m_entity));
        xreadReferenceAdapter(adapter.get(), node, info, CQelString(u"entity"));
    }
    m_kept = nullptr;
    if (m_entity && !m_entity->getEntityClass()) {
        // A stored entity of a class that is not there (a mod of the world
        // that is not installed, or an unknown class name): no entity
        // without a class outlives the read, and the entry is kept aside as
        // it was stored, to come back when its class is there again.
        forgetDropped(info, m_entity.get());
        m_entity = nullptr;
        xreadInt(m_count, node, info, CQelString(u"count"), 0);
        m_kept = CKeptNode::keep(*node);
        qelLogLine("CInventoryData: an entry of class \"" + toUtf8(getKeptClassName()) +
                   "\", which is not there, is kept aside as it was stored");
        return;
    }
    if (m_entity) {
        // The entity was made by this read (reading creates it, as a loaded
        // entity); its after-create step follows, so that modules see an
        // entity restored from an archive.
        const bool wasLoaded = m_entity->isLoaded();
        m_entity->setLoaded(true);
        m_entity->aftercreate();
        m_entity->setLoaded(wasLoaded);
    }
    xreadInt(m_count, node, info, CQelString(u"count"), 0);
}

CQelString CInventoryDataItem::getKeptClassName() const
{
    CXNode* kept = m_kept ? m_kept->getNode() : nullptr;
    CXNode* entity = kept ? kept->getNodeByName(u"entity") : nullptr;
    return entity ? entity->getPropString(u"entityclass", CQelString()) : CQelString();
}

void CInventoryDataItem::xwrite(CXNode* node, CWriteReadInterface* info)
{
    if (m_kept) {
        m_kept->writeInto(*node, info);
        return;
    }
    ReferenceADR::xwrite(node, info);
    qel_refptr<CReferenceAdapter<Entity>> adapter(new CReferenceAdapter<Entity>(&m_entity));
    xwriteReferenceAdapter(adapter.get(), node, info, CQelString(u"entity"));
    xwriteInt(m_count, node, info, CQelString(u"count"));
}

// ---- CInventoryDataItems

Entity* CInventoryDataItems::getByEntityClass(EntityClass* cls)
{
    for (int i = 0; i < m_items.getCount(); ++i) {
        CInventoryDataItem* item = m_items.get(i);
        if (item && item->getEntity() && item->getEntity()->getEntityClass() == cls)
            return item->getEntity();
    }
    return nullptr;
}

int CInventoryDataItems::indexOfEntity(Entity* entity)
{
    for (int i = 0; i < m_items.getCount(); ++i)
        if (m_items.get(i) && m_items.get(i)->getEntity() == entity)
            return i;
    return -1;
}

int64_t CInventoryDataItems::getItemCount()
{
    int64_t sum = 0;
    for (int i = 0; i < m_items.getCount(); ++i)
        if (m_items.get(i))
            sum += m_items.get(i)->getCount();
    return sum;
}

float CInventoryDataItems::getWeight()
{
    float sum = 0;
    for (int i = 0; i < m_items.getCount(); ++i)
        if (m_items.get(i))
            sum += m_items.get(i)->getWeight();
    return std::isfinite(sum) ? sum : 0.0f;
}

void CInventoryDataItems::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    m_items.clear();
    qel_refptr<CListReferenceAdapter<CInventoryDataItem>> adapter(
        new CListReferenceAdapter<CInventoryDataItem>(&m_items));
    xreadReferenceList(adapter.get(), node, info, CQelString(u"items"));
}

void CInventoryDataItems::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xwrite(node, info);
    qel_refptr<CListReferenceAdapter<CInventoryDataItem>> adapter(
        new CListReferenceAdapter<CInventoryDataItem>(&m_items));
    xwriteReferenceList(adapter.get(), node, info, CQelString(u"items"));
}

// ---- CInventoryData

CInventoryData::CInventoryData() : m_useItems(new CInventoryDataItems()) {}

CInventoryData::~CInventoryData() = default;

CInventoryDataItems* CInventoryData::getItemByEntityClass(EntityClass* cls)
{
    auto it = m_lists.find(cls);
    return it == m_lists.end() ? nullptr : it->second.get();
}

// The reports keep the condition texts mods and their authors know.
// clang-format off
void CInventoryData::addItemByEntityClass(EntityClass* cl, CInventoryDataItems* list)
{
    if (!QEL_ASSERT(getItemByEntityClass(cl)== NULL, u"You cannot insert an item which already exists"))
        return;
    m_lists[cl] = list;
}
// clang-format on

void CInventoryData::deleteItemList(EntityClass* cls)
{
    auto it = m_lists.find(cls);
    if (it == m_lists.end()) {
        QEL_ASSERT(false, u"Cannot find item");
        return;
    }
    m_lists.erase(it);
}

void CInventoryData::getItemList(std::vector<EntityClass*>& classes, std::vector<CInventoryDataItems*>& lists)
{
    for (auto& [cls, list] : m_lists) {
        classes.push_back(cls);
        lists.push_back(list.get());
    }
}

void CInventoryData::setChangeId(int id)
{
    m_changeId = id;
    m_weightDirty = 1;
}

void CInventoryData::addChangeId()
{
    m_changeId = static_cast<int>(static_cast<unsigned>(m_changeId) + 1u);
    m_weightDirty = 1;
}

float CInventoryData::getWeight()
{
    if (!m_weightDirty)
        return m_weight;
    m_weight = 0;
    for (auto& entry : m_lists)
        m_weight += entry.second->getWeight();
    m_weight += m_useItems->getWeight();
    if (!std::isfinite(m_weight))
        m_weight = 0;
    m_weightDirty = 0;
    return m_weight;
}

void CInventoryData::xread(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xread(node, info);
    // A member, not a local: a link that the read context resolves later
    // reaches a list that is still there (empty after the read, so the link
    // finds no slot).
    CReferenceList<CInventoryDataItems>& read = m_readLists;
    read.clear();
    try {
        qel_refptr<CListReferenceAdapter<CInventoryDataItems>> adapter(
            new CListReferenceAdapter<CInventoryDataItems>(&read));
        xreadReferenceList(adapter.get(), node, info, CQelString(u"items"));
    } catch (...) {
        // A damaged list: what it read so far goes (its entities with it),
        // the inventory keeps what it held.
        for (int i = 0; i < read.getCount(); ++i)
            forgetDropped(info, read.get(i));
        read.clear();
        throw;
    }
    m_lists.clear();
    m_keptLists.clear();
    for (int i = 0; i < read.getCount(); ++i) {
        CInventoryDataItems* stored = read.get(i);
        if (!stored || stored->getItemListCount() == 0) {
            logRepair("a stored list without entries was dropped");
            continue;
        }
        // The classes this stored list brought; a class an earlier list
        // brought is dropped here.
        std::set<EntityClass*> mine;
        qel_refptr<CInventoryDataItems> aside;
        for (int j = 0; j < stored->getItemListCount(); ++j) {
            qel_refptr<CInventoryDataItem> item(stored->getItemList(j));
            if (item && item->isKeptAside()) {
                if (!aside) {
                    aside = new CInventoryDataItems();
                    m_keptLists.pushBack(aside.get());
                }
                aside->addItemList(item.get());
                continue;
            }
            EntityClass* cls = item && item->getEntity() ? item->getEntity()->getEntityClass() : nullptr;
            if (!cls) {
                logRepair("an entry without entity or class was dropped");
                continue;
            }
            if (!mine.count(cls) && m_lists.count(cls)) {
                logRepair("a second list of class " + classText(cls) + " was dropped");
                forgetDropped(info, item->getEntity());
                continue;
            }
            if (item->getCount() < 1 || item->getCount() > CInventoryDataItem::maxCount) {
                logRepair("the count " + std::to_string(item->getCount()) + " of class " + classText(cls) +
                          " was kept within 1.." + std::to_string(CInventoryDataItem::maxCount));
                item->setCount(item->getCount() < 1 ? 1 : CInventoryDataItem::maxCount);
            }
            qel_refptr<CInventoryDataItems>& list = m_lists[cls];
            if (!list) {
                list = new CInventoryDataItems();
                mine.insert(cls);
            }
            list->addItemList(item.get());
        }
    }
    // The stored lists are read: what was dropped from them goes now (an
    // entry's entity with it), not with the next read. A link that the read
    // context resolves later finds no slot and changes nothing.
    read.clear();
    m_useItems = nullptr;
    m_keptUse.clear();
    try {
        // The use list is always stored whole. As a reference it would be
        // filled (or emptied) by the link pass after this read, sharing
        // another list or none: it goes.
        CXNode* use = node->getNodeByName(u"useitems");
        if (use && use->getPropBool(u"qelreserved_isreference", false)) {
            logRepair("a use list stored as a reference was dropped");
        } else {
            qel_refptr<CReferenceAdapter<CInventoryDataItems>> adapter(
                new CReferenceAdapter<CInventoryDataItems>(&m_useItems));
            xreadReferenceAdapter(adapter.get(), node, info, CQelString(u"useitems"));
        }
    } catch (...) {
        // A damaged use list goes with what it read so far; an empty one
        // takes its place.
        forgetDropped(info, m_useItems.get());
        m_useItems = new CInventoryDataItems();
        m_weightDirty = 1;
        throw;
    }
    if (!m_useItems)
        m_useItems = new CInventoryDataItems();
    // Use items are single items of any class: entries without entity go,
    // those whose class is not there are kept aside.
    for (int j = m_useItems->getItemListCount() - 1; j >= 0; --j) {
        CInventoryDataItem* item = m_useItems->getItemList(j);
        if (item && item->isKeptAside()) {
            m_keptUse.insertAt(0, item);
            m_useItems->deleteItemList(j);
        } else if (!item || !item->getEntity() || !item->getEntity()->getEntityClass()) {
            logRepair("a use entry without entity or class was dropped");
            if (item)
                forgetDropped(info, item->getEntity());
            m_useItems->deleteItemList(j);
        } else if (item->getCount() < 1 || item->getCount() > CInventoryDataItem::maxCount) {
            logRepair("the count of a use entry was kept within 1.." + std::to_string(CInventoryDataItem::maxCount));
            item->setCount(item->getCount() < 1 ? 1 : CInventoryDataItem::maxCount);
        }
    }
    m_weightDirty = 1;
    getWeight();
}

void CInventoryData::xwrite(CXNode* node, CWriteReadInterface* info)
{
    ReferenceADR::xwrite(node, info);
    CReferenceList<CInventoryDataItems> lists;
    for (auto& entry : m_lists)
        lists.pushBack(entry.second.get());
    for (int i = 0; i < m_keptLists.getCount(); ++i)
        lists.pushBack(m_keptLists.get(i));
    {
        qel_refptr<CListReferenceAdapter<CInventoryDataItems>> adapter(
            new CListReferenceAdapter<CInventoryDataItems>(&lists));
        xwriteReferenceList(adapter.get(), node, info, CQelString(u"items"));
    }
    // The use entries kept aside go back into the stored use list.
    qel_refptr<CInventoryDataItems> use = m_useItems;
    if (m_keptUse.getCount() > 0) {
        use = new CInventoryDataItems();
        for (int i = 0; m_useItems && i < m_useItems->getItemListCount(); ++i)
            use->addItemList(m_useItems->getItemList(i));
        for (int i = 0; i < m_keptUse.getCount(); ++i)
            use->addItemList(m_keptUse.get(i));
    }
    qel_refptr<CReferenceAdapter<CInventoryDataItems>> adapter(new CReferenceAdapter<CInventoryDataItems>(&use));
    xwriteReferenceAdapter(adapter.get(), node, info, CQelString(u"useitems"));
}

std::vector<std::pair<CQelString, int>> CInventoryData::getKeptAside() const
{
    std::vector<std::pair<CQelString, int>> out;
    const auto add = [&](CInventoryDataItem* item) {
        if (item)
            out.emplace_back(item->getKeptClassName(), item->getCount());
    };
    for (int i = 0; i < m_keptLists.getCount(); ++i)
        for (int j = 0; m_keptLists.get(i) && j < m_keptLists.get(i)->getItemListCount(); ++j)
            add(m_keptLists.get(i)->getItemList(j));
    for (int i = 0; i < m_keptUse.getCount(); ++i)
        add(m_keptUse.get(i));
    return out;
}

QEL_REGISTER_CLASS(CInventoryData, plainClassCode(CInventoryData::classNumber));
QEL_REGISTER_CLASS(CInventoryDataItems, plainClassCode(CInventoryDataItems::classNumber));
QEL_REGISTER_CLASS(CInventoryDataItem, plainClassCode(CInventoryDataItem::classNumber));

} // namespace QelGame
