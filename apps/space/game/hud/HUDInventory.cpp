#include "hud/HUDInventory.h"

#include <algorithm>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityItem.h"
#include "entity/GameEntity.h"
#include "hud/HUDInventoryEvents.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryModul.h"
#include "io/NodeItem.h"
#include "item/ItemDescriptionPage.h"
#include "item/ItemModul.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "useitem/UseItemModul.h"
#include "voxeltool/VoxelBlock.h"

namespace QelGame {

QEL_REGISTER_EVENT(Event_HUDInventory_updateDescription);
QEL_REGISTER_EVENT(Event_HUDInventory_useSelectedItem);
QEL_REGISTER_EVENT(Event_HUDInventory_throwAwaySelectedItem);
QEL_REGISTER_EVENT(Event_HUDInventory_eraseSelectedItem);
QEL_REGISTER_EVENT(Event_HUDInventory_hideCurrentItem);
QEL_REGISTER_EVENT(Event_HUDInventory_resetForeignEntity);
QEL_REGISTER_EVENT(Event_HUDInventory_moveAllToOther);
QEL_REGISTER_EVENT(Event_HUDInventory_moveToOtherString);
QEL_REGISTER_EVENT(Event_HUDInventory_moveSelectedToOther);
QEL_REGISTER_EVENT(Event_HUDInventory_moveIntelligentSelectedToOther);
QEL_REGISTER_EVENT(Event_HUDInventory_craftItem);
QEL_REGISTER_EVENT(Event_HUDInventory_automaticCraftItem);
QEL_REGISTER_EVENT(Event_HUDInventory_setCraftingTool);
QEL_REGISTER_EVENT(Event_HUDInventory_resetCraftingToolType);

namespace {

// The selected amounts the GUI offers: one, ten and everything of a stack;
// an icNormal64 class counts its units in 64ths.
constexpr int unitsPerPiece64 = 64;

// An entity that was destroyed, or taken out of the world without being
// held, is gone for the inventory even while a reference still keeps it.
bool isGoneForInventory(Entity* entity)
{
    return entity->getDeleteMe() || (entity->getEntityState() == esNone && !entity->getInventoryParent());
}

bool isIcon64Stack(const ItemModul* itemModul)
{
    return itemModul && itemModul->getItem_Icon_Mode() == ItemModul::icNormal64;
}

} // namespace

HUDInventory::HUDInventory(EntityClass* owner, BaseHUD* hudParent)
    : BaseHUD(owner, hudParent), m_selectionSource(new SelectionSource(owner, this))
{
    m_blockType.setDefault(-1);
}

HUDInventory::~HUDInventory() = default;

void HUDInventory::doRegister(CNodeDescription* stateDescription)
{
    BaseHUD::doRegister(stateDescription);
    const CQelString name = getName();
    if (m_valueEnabled) {
        m_inventoryValue.setDefault(m_valueDefault);
        m_inventoryValue.addItem(stateDescription, name + u"inventoryValue");
    }
    m_maxCount.addItem(stateDescription, name + u"MaxCount");
    m_blockType.addItem(stateDescription, name + u"BlockType");
    m_result.addItem(stateDescription, name + u"Result");
    m_craftingTool.addItem(stateDescription, name + u"CraftingTool");
    if (!m_foreign && stateDescription)
        m_foreign = static_cast<CEntityItem*>(
            stateDescription->addItem(new CEntityItem(name + u"ForeignInventory", 0, false)));
    m_tradeModus.addItem(stateDescription, name + u"TradeModus");
    m_nameDesc.addItem(stateDescription, name + u"name_desc");
    m_costDesc.addItem(stateDescription, name + u"cost_desc");
    m_weightDesc.addItem(stateDescription, name + u"weight_desc");
    m_statusDesc.addItem(stateDescription, name + u"status_desc");
    m_descDesc.addItem(stateDescription, name + u"desc_desc");
    m_selectionIndex.addItem(stateDescription, name + u"selectionentityindex");
    m_selectionClass.addItem(stateDescription, name + u"selectionentityclass");
    m_selectionEquipped.addItem(stateDescription, name + u"selectionentityequipped");
}

// ---- which inventory, which item

Entity* HUDInventory::getForeignEntity(Entity* entity)
{
    if (!property_detail::holds(entity, m_foreign))
        return nullptr;
    Entity* foreign = m_foreign->getEntity(entity->getNode());
    return foreign && !isGoneForInventory(foreign) ? foreign : nullptr;
}

HUDInventory::InventoryData HUDInventory::getInventoryData(Entity* entity)
{
    if (Entity* foreign = getForeignEntity(entity))
        return {foreign, InventoryModul::inventoryOf(foreign)};
    return {entity, m_inventory};
}

Entity* HUDInventory::getEventItem(Entity* entity)
{
    if (!entity || getValue(entity) == -1 || getSelectionEquipped(entity))
        return nullptr;
    const InventoryData shown = getInventoryData(entity);
    auto* complex = dynamic_cast<ComplexInventoryModul*>(shown.modul);
    return complex ? complex->getItemOfClass(shown.owner, getSelectionClass(entity), getSelectionIndex(entity))
                   : nullptr;
}

bool HUDInventory::selectedItem(Entity* entity, Entity*& item, ItemModul*& itemModul)
{
    item = getEventItem(entity);
    itemModul = item ? itemModulOfClass(item->getEntityClass()) : nullptr;
    return item != nullptr;
}

// ---- selection and description

int HUDInventory::getValue(Entity* entity)
{
    return m_valueEnabled ? m_inventoryValue.readSlot(entity) : -1;
}

void HUDInventory::setInventoryValue(Entity* entity, int value)
{
    if (m_valueEnabled)
        m_inventoryValue.writeSlot(entity, value);
}

void HUDInventory::selectItem(Entity* entity, int index, int flag)
{
    updateDescription(entity);
    sendToClients(entity, this, messageDataChanged, index, nullptr);
    if (auto* target = dynamic_cast<EntityInterface*>(entity))
        m_selectionSource->fire(target, index);
    if (flag != 1)
        return;
    const int craftable = getMaxCount(entity);
    if (craftable <= 0)
        useSelectedItem(entity);
    else
        craftItem(entity, std::min(craftable, 64));
}

void HUDInventory::updateDescription(Entity* entity)
{
    const CQelString empty;
    setNameDesc(entity, empty);
    setCostDesc(entity, empty);
    setWeightDesc(entity, empty);
    setDescDesc(entity, empty);
    setStatusDesc(entity, empty);
    setMaxCount(entity, 0);
    setBlockType(entity, -1);
    Entity* item = getEventItem(entity);
    GameEntity* itemClass = gameClassOf(item);
    if (!itemClass)
        return;
    if (VoxelBlock* block = itemClass->getVoxelBlock())
        setBlockType(entity, block->getBlockType());
    ItemModul* itemModul = itemClass->getItemModul();
    if (!itemModul)
        return;
    // The held stack's cost and weight, the figures the list rows give.
    const InventoryData shown = getInventoryData(entity);
    auto* complex = dynamic_cast<ComplexInventoryModul*>(shown.modul);
    const int count =
        complex ? complex->getCountOfClass(shown.owner, getSelectionClass(entity), getSelectionIndex(entity)) : 1;
    const ItemDescriptionTexts texts = describeItem(*itemModul, std::max(count, 1));
    setNameDesc(entity, texts.name);
    setCostDesc(entity, texts.cost);
    setWeightDesc(entity, texts.weight);
    setDescDesc(entity, texts.description);
    if (itemModul->getRecipe())
        describeRecipe(entity, item, *itemModul);
}

void HUDInventory::followInventoryChange(Entity* entity)
{
    auto texts = [&] {
        return std::vector<CQelString>{getNameDesc(entity), getCostDesc(entity), getWeightDesc(entity),
                                       getDescDesc(entity), getStatusDesc(entity)};
    };
    const std::vector<CQelString> before = texts();
    updateDescription(entity);
    if (texts() == before)
        return;
    if (auto* target = dynamic_cast<EntityInterface*>(entity))
        m_selectionSource->fire(target, getValue(entity));
}

CQelString HUDInventory::getItemHtmlInfo(Entity* entity)
{
    return itemDescriptionPage(getEventItem(entity), {getNameDesc(entity), getCostDesc(entity),
                                                      getWeightDesc(entity), getDescDesc(entity)});
}

// ---- acting on the selected item

void HUDInventory::useSelectedItem(Entity* entity)
{
    Entity* item = getEventItem(entity);
    GameEntity* game = gameClassOf(entity);
    if (UseItemModul* useItem = item && game ? game->getUseItemModul() : nullptr)
        useItem->tryUseItem(entity, item);
}

void HUDInventory::throwAwaySelectedItem(Entity* entity)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    if (!selectedItem(entity, item, itemModul))
        return;
    const InventoryData shown = getInventoryData(entity);
    if (!shown.modul)
        return;
    qel_refptr<Entity> hold(item);
    if (!itemModul || !itemModul->getGroupAble())
        shown.modul->dropItem(shown.owner, item);
    else if (itemModul->getGroupClass())
        shown.modul->dropItemsOfClass(shown.owner, item->getEntityClass(), 10);
}

void HUDInventory::eraseSelectedItem(Entity* entity)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    if (!selectedItem(entity, item, itemModul))
        return;
    const InventoryData shown = getInventoryData(entity);
    if (!shown.modul || (itemModul && !itemModul->allowTrade()))
        return;
    qel_refptr<Entity> hold(item);
    if (itemModul && itemModul->getGroupAble() && isIcon64Stack(itemModul))
        shown.modul->deleteItems(shown.owner, item->getEntityClass(), unitsPerPiece64);
    else
        shown.modul->removeItem(shown.owner, item);
}

void HUDInventory::hideCurrentItem(Entity* entity)
{
    UseItemModul::putAwayCurrentItemOf(entity);
}

// ---- trade

void HUDInventory::setForeignEntity(Entity* entity, Entity* foreign)
{
    if (!property_detail::holds(entity, m_foreign))
        return;
    if (foreign)
        m_foreign->setEntity(entity->getNode(), foreign);
    else
        m_foreign->destroy(entity->getNode()); // drops the entity and its code
}

void HUDInventory::resetForeignEntity(Entity* entity)
{
    setForeignEntity(entity, nullptr);
}

bool HUDInventory::resolveSides(Entity* entity, InventoryData& from, InventoryData& to)
{
    if (!m_other || !entity)
        return false;
    from = getInventoryData(entity);
    to = m_other->getInventoryData(entity);
    return from.modul && to.modul && from.owner && to.owner && !(from.owner == to.owner && from.modul == to.modul);
}

bool HUDInventory::moveOneItem(const InventoryData& from, const InventoryData& to, Entity* item)
{
    qel_refptr<Entity> hold(item);
    if (!to.modul->hasFreePlaces(to.owner, item->getEntityClass(), 1) || !from.modul->removeItem(from.owner, item))
        return false;
    if (to.modul->addItem(to.owner, item))
        return true;
    from.modul->addItem(from.owner, item);
    return false;
}

void HUDInventory::moveAllToOther(Entity* entity)
{
    InventoryData from;
    InventoryData to;
    if (!resolveSides(entity, from, to))
        return;
    auto* complex = dynamic_cast<ComplexInventoryModul*>(from.modul);
    CInventoryData* data = complex ? complex->getInventoryData(from.owner) : nullptr;
    if (!data)
        return;
    from.modul->markChanged(from.owner);
    // The lists are copied first: the moves below change the data's map.
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    struct Stack {
        EntityClass* cls;
        int count;
    };
    std::vector<Stack> stacks;
    std::vector<qel_refptr<Entity>> singles;
    for (size_t i = 0; i < classes.size(); ++i) {
        ItemModul* itemModul = itemModulOfClass(classes[i]);
        const bool groupAble = itemModul && itemModul->getGroupAble();
        for (int r = 0; r < lists[i]->getItemListCount(); ++r) {
            CInventoryDataItem* record = lists[i]->getItemList(r);
            Entity* item = record->getEntity();
            ItemModul* recordModul = item ? itemModulOfClass(item->getEntityClass()) : itemModul;
            if (!item || (recordModul && !recordModul->allowTrade()))
                continue;
            if (groupAble)
                stacks.push_back({classes[i], record->getCount()});
            else
                singles.emplace_back(item);
        }
    }
    // A stack moves whole, whatever the room: only what arrived leaves.
    for (const Stack& stack : stacks) {
        const int before = to.modul->getItemCount(to.owner, stack.cls, false);
        to.modul->addItems(to.owner, stack.cls, stack.count, false);
        const int arrived = to.modul->getItemCount(to.owner, stack.cls, false) - before;
        if (arrived > 0)
            from.modul->deleteItems(from.owner, stack.cls, std::min(arrived, stack.count));
    }
    for (const qel_refptr<Entity>& item : singles)
        moveOneItem(from, to, item.get());
    // Entries left without records go as well.
    for (EntityClass* cls : classes) {
        CInventoryDataItems* list = data->getItemByEntityClass(cls);
        if (list && list->getItemListCount() == 0)
            data->deleteItemList(cls);
    }
}

void HUDInventory::moveClassToOther(Entity* entity, EntityClass* itemClass, int count)
{
    InventoryData from;
    InventoryData to;
    if (!itemClass || count <= 0 || !resolveSides(entity, from, to))
        return;
    const int n = std::min({count, from.modul->getItemCount(from.owner, itemClass, false),
                            to.modul->getFreePlaces(to.owner, itemClass)});
    if (n <= 0)
        return;
    ItemModul* itemModul = itemModulOfClass(itemClass);
    if (itemModul && itemModul->getGroupAble()) {
        const int before = to.modul->getItemCount(to.owner, itemClass, false);
        to.modul->addItems(to.owner, itemClass, n, false);
        const int arrived = to.modul->getItemCount(to.owner, itemClass, false) - before;
        if (arrived > 0)
            from.modul->deleteItems(from.owner, itemClass, std::min(arrived, n));
        return;
    }
    for (int i = 0; i < n; ++i) {
        qel_refptr<Entity> item = from.modul->takeItemOfClass(from.owner, itemClass);
        if (!item)
            return;
        if (!to.modul->addItem(to.owner, item.get())) {
            from.modul->addItem(from.owner, item.get());
            return;
        }
    }
}

void HUDInventory::moveToOtherString(Entity* entity, const CQelString& name, int amount)
{
    if (!entity || name.isEmpty() || !entity->getServer())
        return;
    if (EntityClass* itemClass = entity->getServer()->getEntityClassByName(name))
        moveClassToOther(entity, itemClass, amount);
}

void HUDInventory::moveSelectedToOther(Entity* entity, int count)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    if (!selectedItem(entity, item, itemModul))
        return;
    if (itemModul && itemModul->getGroupAble()) {
        moveClassToOther(entity, item->getEntityClass(), count);
        return;
    }
    InventoryData from;
    InventoryData to;
    if (resolveSides(entity, from, to))
        moveOneItem(from, to, item);
}

void HUDInventory::moveIntelligentSelectedToOther(Entity* entity, int type)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    if (!selectedItem(entity, item, itemModul))
        return;
    int amount = 1;
    if (itemModul && itemModul->getGroupAble()) {
        const InventoryData shown = getInventoryData(entity);
        const int held = shown.modul ? shown.modul->getItemCount(shown.owner, item->getEntityClass(), false) : 0;
        const int unit = isIcon64Stack(itemModul) ? unitsPerPiece64 : 1;
        switch (type) {
        case 0:
            amount = std::min(held, unit);
            break;
        case 1:
            amount = std::min(held, 10 * unit);
            break;
        case 3:
            amount = held / 2;
            break;
        default:
            amount = held;
            break;
        }
    }
    moveSelectedToOther(entity, amount);
}

// ---- crafting tool and crafting

void HUDInventory::applyCraftingTool(Entity* entity, const CQelString& tool)
{
    setCraftingTool(entity, tool);
    const InventoryData shown = getInventoryData(entity);
    if (shown.modul)
        shown.modul->markChanged(shown.owner);
}

void HUDInventory::resetCraftingToolType(Entity* entity)
{
    applyCraftingTool(entity, CQelString());
}

void HUDInventory::automaticCraftItem(Entity* entity, int count)
{
    craftItem(entity, std::min(count, getMaxCount(entity)));
}

// ---- weights

namespace {

// The shown inventory's answer; the fallback without an inventory.
template <class R, class F>
R askShown(const HUDInventory::InventoryData& shown, R fallback, F ask)
{
    return shown.modul ? ask(*shown.modul, shown.owner) : fallback;
}

} // namespace

float HUDInventory::getWeight(Entity* entity)
{
    return askShown(getInventoryData(entity), 0.0f, [](InventoryModul& m, Entity* o) { return m.getCarriedWeight(o); });
}

float HUDInventory::getMaxWeight(Entity* entity)
{
    return askShown(getInventoryData(entity), 0.0f, [](InventoryModul& m, Entity* o) { return m.getMaxWeight(o); });
}

bool HUDInventory::isUnderMaxWeight(Entity* entity)
{
    return askShown(getInventoryData(entity), true, [](InventoryModul& m, Entity* o) { return m.isUnderMaxWeight(o); });
}

bool HUDInventory::isOverMaxWeight(Entity* entity)
{
    return askShown(getInventoryData(entity), false, [](InventoryModul& m, Entity* o) { return m.isOverweight(o); });
}

bool HUDInventory::isOtherOverMaxWeight(Entity* entity)
{
    return m_other ? m_other->isOverMaxWeight(entity) : false;
}

// ---- the selection's value sources

bool HUDInventory::isSelected(Entity* entity)
{
    return getEventItem(entity) && !isOtherOverMaxWeight(entity);
}

bool HUDInventory::isSelectedAvailable(Entity* entity)
{
    Entity* item = nullptr;
    ItemModul* itemModul = nullptr;
    if (!selectedItem(entity, item, itemModul))
        return false;
    if (itemModul && itemModul->getGroupAble()) {
        const InventoryData shown = getInventoryData(entity);
        if (!shown.modul || shown.modul->getItemCount(shown.owner, item->getEntityClass(), false) <= 0)
            return false;
    }
    return !isOtherOverMaxWeight(entity);
}

namespace {

// Empty without a selection; the icNormal64 text or the ordinary one.
CQelString selectedNumberText(Entity* item, const char16_t* icon64, const char16_t* ordinary)
{
    if (!item)
        return CQelString();
    return CQelString(isIcon64Stack(itemModulOfClass(item->getEntityClass())) ? icon64 : ordinary, true);
}

} // namespace

CQelString HUDInventory::getSelectedNumber1(Entity* entity)
{
    return selectedNumberText(getEventItem(entity), u"64", u"1");
}

CQelString HUDInventory::getSelectedNumber8(Entity* entity)
{
    return selectedNumberText(getEventItem(entity), u"640", u"10");
}

CQelString HUDInventory::getSelectedNumber64(Entity* entity)
{
    return selectedNumberText(getEventItem(entity), u"(all)", u"(all)");
}

CQelString HUDInventory::getSelectedNumber640(Entity* entity)
{
    return selectedNumberText(getEventItem(entity), u"640", u"640");
}

} // namespace QelGame
