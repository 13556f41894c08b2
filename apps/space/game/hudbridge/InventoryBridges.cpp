/*
 * Shows inventories, received items, equipped-item slots and crafting grids as desktop widgets and
 * carries the player's clicks, keys and drops back to the HUD elements. Each bridge builds its
 * widget once in setupWidget; after that its refresh compares the game's state with what it last
 * showed and rebuilds on a difference. Selection runs both ways: the HUD's stored index, the
 * bridge's own copy and the box's selection are brought together in the inventory's refresh.
 * Entries carry the owner token of the bridge that made them, by which a drop on another inventory
 * finds its source. Calls into the HUD may run handlers that remove the widget, so it is looked up
 * or checked again after them.
 */
#include "hudbridge/InventoryBridges.h"

#include <algorithm>
#include <map>

#include "control/CheckBox.h"
#include "desktop/DragAndDrop.h"
#include "entity/Entity.h"
#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "hud/HUDInventoryGrid.h"
#include "hud/HUDSlot.h"
#include "hudbridge/HUDBridgeFactory.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryData.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "inventory/InventoryModul.h"
#include "inventory/InventoryPingInfo.h"
#include "item/ItemModul.h"
#include "item/ItemVisibility.h"
#include "layout/LayerLayout.h"
#include "math/Vector.h"
#include "painter/BlackInventoryGridPainter.h"
#include "painter/BlackPainters.h"
#include "painter/StdPainters.h"
#include "platform/Keys.h"
#include "server/ServerCore.h"
#include "window/Window.h"

namespace QelGame {

namespace {

// The ping kinds of the crafting notices arrive as the message parameter.
constexpr int messageInventoryPing = 2500;

// Group 1 holds the view modes and group 2 the filters; within each group one tab is meant to be
// checked at a time.
struct InventoryTabInfo {
    const char16_t* caption;
    int group;
};
// A tab's position within its group is the number handed to the box. "List" is view mode 1, and
// "Blocks", third in group 2, is filter 2, so reordering the rows changes what a tab does.
constexpr InventoryTabInfo kInventoryTabs[InventoryHUDBridge::tabCount] = {
    {u"Icons", 1},   {u"List", 1},  {u"All", 2},   {u"Recipes", 2},   {u"Blocks", 2},
    {u"Tools", 2},   {u"Items", 2}, {u"Shapes", 2}, {u"Furniture", 2}, {u"Plants", 2},
};

EntityClass* inventoryClassByName(ServerCore* server, const CQelString& name)
{
    return server && !name.isEmpty() ? server->getEntityClassByName(name) : nullptr;
}

// The tab column sits in the parent widget beside the box; the tabs leave
// it with the bridge.
void dropInventoryTabs(std::vector<qel_refptr<CECheckBox>>& tabs)
{
    for (qel_refptr<CECheckBox>& tab : tabs) {
        // The handler is cleared before the removal, so a tab that something else still holds no
        // longer calls a bridge that is being destroyed. The vector's references keep the tabs
        // alive until the clear at the end.
        tab->keyHandler = nullptr;
        tab->removeFromParent();
    }
    tabs.clear();
}

} // namespace

// Copies what the class itself determines. The quality factor, slot index and use flag belong to a
// single stack and are left to the caller. A null element or a class without an item modul changes
// nothing.
void fillInventoryElement(InventoryHUDBridge* bridge, CEInventoryBoxString* element, EntityClass* itemClass,
                          int count)
{
    if (!element || !itemClass)
        return;
    ItemModul* item = itemModulOfClass(itemClass);
    if (!item)
        return;
    // Stays 0 without a bridge or when its element is no HUDInventory, so plain entries are not
    // dimmed.
    int blocked = 0;
    if (bridge)
        if (auto* hud = dynamic_cast<HUDInventory*>(bridge->getElement()))
            blocked = hud->getRecipeState(bridge->getEntity(), itemClass);
    element->itemName = item->getItemName();
    element->count = count;
    element->cost = item->getCost();
    element->inventoryMode = item->getInventoryMode();
    element->dimmed = blocked;
    // The drop handler reads this token to find the source inventory. Entries made without a
    // bridge have none and therefore name no source.
    element->owner = bridge ? bridge->getOwnerToken() : nullptr;
    element->itemDescription = item->getItemDescription();
    element->weight = item->getWeight();
    element->bitmapRect = item->getBitmapRect();
    element->bitmapFileName = item->getBitmapFileName();
    element->bitmapAlpha = item->getBitmapAlpha();
    element->secondaryRect = item->getBitmapRectSecondary();
    element->secondaryFileName = item->getBitmapFileNameSecondary();
    element->secondaryAlpha = item->getBitmapAlphaSecondary();
    element->iconMode = item->getItem_Icon_Mode();
    // The class name doubles as the entry's identity: rebuildItems matches the old selection by
    // it, selectItem stores it and the crafting grid writes it back as the cell's content.
    element->key = itemClass->getEntityName();
    element->draggable = item->getUseAble();
}

// Null comes back for a null class only. A class without an item modul still yields an entry, with
// its fields as constructed. Callers wrap the result in a reference at once.
CEInventoryBoxString* createInventoryElement(InventoryHUDBridge* bridge, EntityClass* itemClass, int count)
{
    if (!itemClass)
        return nullptr;
    auto* element = new CEInventoryBoxString();
    fillInventoryElement(bridge, element, itemClass, count);
    return element;
}

CEInventoryBoxString* createPlainInventoryElement(EntityClass* itemClass, int count)
{
    return createInventoryElement(nullptr, itemClass, count);
}

// ---------------------------------------------------------------------------
// Inventory

InventoryHUDBridge::InventoryHUDBridge(BaseHUD* element) : BaseHUDBridge(element) {}

InventoryHUDBridge::InventoryHUDBridge(BaseHUDBridge* parent, MainHUDBridge* root, BaseHUD* element)
    : BaseHUDBridge(parent, root, element)
{
}

InventoryHUDBridge::~InventoryHUDBridge()
{
    // Entries in a running drag may still hold the token after the bridge has gone; clearing it
    // keeps them from leading back here. It is null when setupWidget returned early.
    if (m_owner)
        m_owner->clear();
    dropInventoryTabs(m_viewTabs);
    dropInventoryTabs(m_filterTabs);
}

CECheckBox* InventoryHUDBridge::getViewTab(int index) const
{
    return index >= 0 && index < getViewTabCount() ? m_viewTabs[static_cast<size_t>(index)].get() : nullptr;
}

CECheckBox* InventoryHUDBridge::getFilterTab(int index) const
{
    return index >= 0 && index < getFilterTabCount() ? m_filterTabs[static_cast<size_t>(index)].get() : nullptr;
}

// With the bridge as key handler, a click on the tab arrives in receiveEvent as an action whose
// sender is not the box. The caller has to store the returned tab in one of the two vectors.
CECheckBox* InventoryHUDBridge::makeTab(const char16_t* caption, int group)
{
    auto* tab = new CECheckBox(getDesktop(), getParentWidget(),
                               new CEBlackCheckBoxPainter(0, CVector3(1, 1, 1), CQelString(), CQelString()));
    tab->setStyle(3);
    tab->setGroup(group);
    tab->setCaption(CQelString(caption));
    tab->keyHandler = this;
    return tab;
}

void InventoryHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDInventory*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    // Made before rebuildItems runs below, because the entries created there ask the bridge for
    // its token.
    m_owner = new CEInventoryOwner(this);
    auto* box = new CEInventoryBox(desktop, getParentWidget());
    box->setCellSize(48);
    // The box sends clicks, keys and drops to its key handler (drops from
    // elsewhere to the receiver as well, which stays unset).
    box->keyHandler = this;
    setWidget(box);
    setGeometry(box, static_cast<int>(hud->getLeft()), static_cast<int>(hud->getTop()),
                static_cast<int>(hud->getWidth()) - tabWidth, static_cast<int>(hud->getHeight()));
    m_selectedIndex = hud->getValue(getEntity());
    for (const InventoryTabInfo& tab : kInventoryTabs)
        (tab.group == 1 ? m_viewTabs : m_filterTabs).emplace_back(makeTab(tab.caption, tab.group));
    layoutWidgets();
    syncTabs();
    rebuildItems();
    BaseHUDBridge::setupWidget();
}

// The element's width is shared between the box and a tab column at its right edge. With left 10
// and width 400, the box is 400 - tabWidth wide and the column starts at 410 - tabWidth.
void InventoryHUDBridge::layoutWidgets()
{
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    if (!box || !m_element)
        return;
    setGeometry(box, static_cast<int>(m_element->getLeft()), static_cast<int>(m_element->getTop()),
                static_cast<int>(m_element->getWidth()) - tabWidth, static_cast<int>(m_element->getHeight()));
    const int x = static_cast<int>(m_element->getLeft() + m_element->getWidth() - static_cast<float>(tabWidth));
    int y = static_cast<int>(m_element->getTop() + static_cast<float>(tabTop));
    const float* f = m_element->getMargins();
    // One margin above 0 is enough. Margins of 0, 0, 0.5, 0 make the tabs relative, with 0.5 and 0
    // passed for both corners; otherwise all four values are -1.
    const bool relative = f[0] > 0 || f[1] > 0 || f[2] > 0 || f[3] > 0;
    // y is captured by reference, so the second call continues below the first. After two view
    // tabs the filters start 2 * (tabHeight + tabGap) + groupGap under the first tab.
    auto place = [&](std::vector<qel_refptr<CECheckBox>>& tabs) {
        for (qel_refptr<CECheckBox>& tab : tabs) {
            tab->setBounds(x, y, tabWidth, tabHeight);
            tab->setClientRect(CIntRect(x, y, x + tabWidth, y + tabHeight));
            if (relative)
                tab->setRelativeRect(f[2], f[1], f[2], f[1]);
            else
                tab->setRelativeRect(-1, -1, -1, -1);
            y += tabHeight + tabGap;
        }
    };
    place(m_viewTabs);
    y += groupGap;
    place(m_filterTabs);
}

// Goes from the box to the tabs, the reverse of applyTabs, so that the checked tabs agree with the
// mode and filter the box starts with.
void InventoryHUDBridge::syncTabs()
{
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    if (!box)
        return;
    for (int i = 0; i < getViewTabCount(); ++i)
        m_viewTabs[static_cast<size_t>(i)]->setChecked(i == box->getViewMode());
    for (int i = 0; i < getFilterTabCount(); ++i)
        m_filterTabs[static_cast<size_t>(i)]->setChecked(i == box->getFilter());
}

// Goes from the tabs to the box. A group without a checked tab leaves the box's setting alone, and
// if several were checked the last one would win.
void InventoryHUDBridge::applyTabs()
{
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    if (!box)
        return;
    for (int i = 0; i < getViewTabCount(); ++i)
        if (m_viewTabs[static_cast<size_t>(i)]->isChecked())
            box->setViewMode(i);
    for (int i = 0; i < getFilterTabCount(); ++i)
        if (m_filterTabs[static_cast<size_t>(i)]->isChecked())
            box->setFilter(i);
}

// Does nothing until the inventory's data object or its change id differs from the last one shown.
// Then it refills the box and tries to put the selection back on the same stack rather than on the
// same position.
void InventoryHUDBridge::rebuildItems()
{
    auto* hud = dynamic_cast<HUDInventory*>(m_element);
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !box || !entity)
        return;
    const HUDInventory::InventoryData shown = hud->getInventoryData(entity);
    auto* complex = dynamic_cast<ComplexInventoryModul*>(shown.modul);
    CInventoryData* data = complex && shown.owner ? complex->getInventoryData(shown.owner) : nullptr;
    if (!data)
        return;
    // Change ids are compared within one data object only. Going from one object at id 7 to
    // another at id 7 still rebuilds.
    const bool fresh = data != m_lastInventoryData.get();
    if (fresh)
        m_lastInventoryData = data;
    if (!fresh && data->getChangeId() == m_lastChangeId)
        return;
    // Recorded before any handler can run, so a rebuild entered again from the selection calls
    // below returns at the check above unless the data has changed once more.
    m_lastChangeId = data->getChangeId();

    int oldIndex = box->getSelected();
    // The reference keeps the old entry readable after clearElements, since its key, use flag and
    // slot index are compared further down.
    qel_refptr<CEInventoryBoxElement> remembered(box->getElement(oldIndex));
    auto* old = dynamic_cast<CEInventoryBoxString*>(remembered.get());
    // Nothing was selected, and -1 carries through the std::min below, so the rebuild does not
    // select an entry by itself.
    if (!remembered)
        oldIndex = -1;
    box->clearElements();
    box->fixedItems.clear();

    ItemEnvironment environment;
    environment.PlayerEntity = entity;
    environment.PlayerGameEntity = gameClassOf(entity);
    // Having a counterpart inventory is what counts as trading when the items decide on their
    // visibility.
    environment.Trade = hud->getOtherHUDInventory() != nullptr;
    environment.HUDInventory = hud;
    environment.InventoryTool = hud->getCraftingTool(entity);
    environment.InventoryMode = hud->getInventoryMode();

    // Ordered by list position; equal positions keep the data's order.
    std::multimap<int, qel_refptr<CEInventoryBoxString>> items;
    std::multimap<int, qel_refptr<CEInventoryBoxString>> useItems;
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    data->getItemList(classes, lists);
    for (size_t c = 0; c < classes.size() && c < lists.size(); ++c) {
        ItemModul* item = itemModulOfClass(classes[c]);
        if (!item || !lists[c] || !item->isItemVisible(nullptr, environment))
            continue;
        // One entry per stack, not per class: three stacks of one class give three entries with
        // slot indexes 0, 1 and 2, all at the same list position.
        for (int j = 0; j < lists[c]->getItemListCount(); ++j) {
            CInventoryDataItem* stack = lists[c]->getItemList(j);
            if (!stack)
                continue;
            qel_refptr<CEInventoryBoxString> e(createInventoryElement(this, classes[c], stack->getCount()));
            // Quality is read from a stack's entity; a stack that is only a count has none and
            // takes the neutral factor 1.
            e->factor = stack->getEntity() ? item->getQualityValue(stack->getEntity()) : 1.0f;
            e->slotIndex = j;
            e->useItem = false;
            items.emplace(item->getListPosition(), e);
        }
    }
    // Items in use are gathered apart and go to the box's fixedItems instead of through
    // addElement. Their class is known only through their entity, so entries without one are
    // skipped.
    if (CInventoryDataItems* used = data->getUseItems()) {
        for (int j = 0; j < used->getItemListCount(); ++j) {
            CInventoryDataItem* entry = used->getItemList(j);
            Entity* usedEntity = entry ? entry->getEntity() : nullptr;
            EntityClass* cls = usedEntity ? usedEntity->getEntityClass() : nullptr;
            ItemModul* item = itemModulOfClass(cls);
            if (!item)
                continue;
            qel_refptr<CEInventoryBoxString> e(createInventoryElement(this, cls, entry->getCount()));
            e->factor = item->getQualityValue(usedEntity);
            e->key = cls->getEntityName();
            e->useItem = true;
            e->slotIndex = j;
            useItems.emplace(item->getListPosition(), e);
        }
    }
    for (auto& [position, e] : useItems)
        box->fixedItems.emplace_back(e.get());

    // Key, use flag and slot index must all agree, because stacks of one class share the key. If
    // the second of two "Stone" stacks was selected at index 1 and a new item sorts in before
    // them, the match is 2.
    int match = -1;
    for (auto& [position, e] : items) {
        box->addElement(e.get());
        if (old && !old->key.isEmpty() && e->key == old->key && e->useItem == old->useItem &&
            e->slotIndex == old->slotIndex)
            match = box->getElementCount() - 1;
    }
    const int count = box->getElementCount();
    const bool matched = match != -1;
    int index = match;
    // The selected stack is gone, so the selection stays at its position or moves back to the last
    // entry: index 4 of 5 entries becomes 3 when 4 are left. An empty box gives -1.
    if (!matched)
        index = count == 0 ? -1 : std::min(count - 1, oldIndex);
    box->setSelectedAndAnchor(index);
    // Another entry is now selected, so the HUD is told as if it had been picked. For -1 nothing
    // is sent here; refresh stores it when it finds the box differing from the HUD's value.
    if (!matched && index != -1 && count > 0) {
        selectItem(index);
        // The box may have died in a handler: the local reference of the
        // data and the widget check keep this safe.
        if (m_widget && m_element)
            hud->selectItem(entity, index, -1);
    } else if (matched) {
        // The selection stays with its entry, but what the inventory holds
        // changed: how often its recipe can be crafted (the craft buttons)
        // follows, and so does the stored index when entries sorted in
        // before it (read back after the form was hidden or shown, the old
        // index would select the entry that took its place), and so does
        // the detail page's cost and weight of the stack.
        if (index != oldIndex)
            hud->setInventoryValue(entity, index);
        hud->followInventoryChange(entity);
    }
}

// Stores a selection in the bridge and the HUD but does not move the box's own, which is up to the
// caller.
void InventoryHUDBridge::selectItem(int index)
{
    auto* hud = dynamic_cast<HUDInventory*>(m_element);
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !box || !entity)
        return;
    // The index ends between -1 and the last entry: 9 with four entries becomes 3, and with an
    // empty box anything becomes -1.
    index = std::min(index, box->getElementCount() - 1);
    if (index < -1)
        index = -1;
    // The bridge's copy and the HUD's value are set to the same number, so the next refresh does
    // not take this write for a change from elsewhere.
    m_selectedIndex = index;
    hud->setInventoryValue(entity, index);
    // At -1 the index and description are updated, while the slot, class and equipped state stored
    // earlier stay as they are.
    if (index != -1)
        if (auto* e = dynamic_cast<CEInventoryBoxString*>(box->getElement(index))) {
            hud->setSelectionIndex(entity, e->slotIndex);
            hud->setSelectionClass(entity, e->key);
            hud->setSelectionEquipped(entity, e->useItem);
        }
    hud->updateDescription(entity);
}

// Rebuilds first, so that the selection is compared against the current entries, then settles the
// selection and finally the visibility.
void InventoryHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDInventory*>(m_element);
    if (!hud || !m_widget)
        return;
    rebuildItems();
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    Entity* entity = getEntity();
    if (box && entity) {
        const int a = hud->getValue(entity);
        // The HUD's value was changed by someone else and takes precedence over the box. With four
        // entries and a stored 9, selectItem stores 3, the box is set to 3, and since 3 is not 9
        // the value the box settled on is stored again.
        if (a != m_selectedIndex) {
            m_selectedIndex = a;
            selectItem(a);
            box->setSelected(m_selectedIndex);
            const int b = box->getSelected();
            m_selectedIndex = b;
            if (b != a)
                selectItem(b);
        } else if (box->getSelected() != a) {
            // The HUD's value is as the bridge left it, so the box was changed, by a click for
            // instance, and its selection is passed on.
            selectItem(box->getSelected());
        }
    }
    syncVisibility();
    if (m_widget) {
        // The tabs are not children of the box, so hiding the box does not hide them; they copy
        // its visibility here.
        const bool shown = m_widget->isVisible();
        for (auto* tabs : {&m_viewTabs, &m_filterTabs})
            for (qel_refptr<CECheckBox>& tab : *tabs)
                tab->setVisible(shown);
    }
}

// Puts the bridge's copy out of step on purpose. If both were 4, the copy becomes 3, and the next
// refresh sees the HUD's 4 as new and applies it to the box again.
void InventoryHUDBridge::updateSelf() { m_selectedIndex -= 1; }

int InventoryHUDBridge::receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDInventory*>(m_element);
    auto* box = dynamic_cast<CEInventoryBox*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !box || !sender)
        return 0;
    // Actions from other senders are settled here, ahead of the sender check below that lets only
    // the box through. A tab has already changed its checked state, so applyTabs just reads it.
    if (type == GuiEventAction && sender != box) {
        for (auto* tabs : {&m_viewTabs, &m_filterTabs})
            for (qel_refptr<CECheckBox>& tab : *tabs)
                if (tab.get() == sender) {
                    applyTabs();
                    return 0;
                }
        return 0;
    }
    if (type == messageInventoryPing) {
        auto* name = dynamic_cast<CQelString*>(object);
        // Notices reach the box only from the entity whose inventory is shown; the object carries
        // the item's class name and the parameter becomes the ping's value.
        if (entity && sender == entity && name) {
            SInventoryPingInfo info;
            info.value = parameter;
            box->ping(*name, info);
        }
        return 0;
    }
    if (sender != box || !entity)
        return 0;
    HUDInventory* other = hud->getOtherHUDInventory();
    switch (type) {
    case GuiEventAction:
        // The click has already moved the box's selection. The refresh stores it in the HUD first,
        // so selectItem works on the entry that was clicked.
        refresh(0);
        // Handlers run by the refresh may have replaced the widget or the element, and then the
        // local pointers no longer count.
        if (m_widget == box && m_element == hud)
            hud->selectItem(entity, box->getAnchor(), parameter);
        break;
    case GuiEventKeyDown:
        if (parameter == QelKey::Enter && other)
            hud->moveIntelligentSelectedToOther(entity, 0);
        break;
    case GuiEventDrop: {
        auto* drag = dynamic_cast<CEInventoryDragDrop*>(object);
        auto* entry = drag ? dynamic_cast<CEInventoryBoxBase*>(drag->entry.get()) : nullptr;
        // A token its bridge cleared (trade closed, HUD rebuilt) names
        // nobody, and the drop is ignored.
        CQelOB* owner = entry && entry->owner ? entry->owner->get() : nullptr;
        auto* source = dynamic_cast<InventoryHUDBridge*>(owner);
        // Only a drop from the inventory linked as the counterpart is taken. Entries of this box
        // are turned away here; drops on its own rows have an event of their own.
        if (!other || !source || source == this || source->getElement() != other)
            break;
        // The source's HUD makes the move with its own entity, and what moves is its current
        // selection. The dragged entry serves only to find the source.
        if (Entity* sourceEntity = source->getEntity())
            other->moveIntelligentSelectedToOther(sourceEntity, 2);
        break;
    }
    case GuiEventDropOwnRows:
        if (dynamic_cast<CEInventoryDragDrop*>(object))
            hud->selectItem(entity, box->getAnchor(), 1);
        break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Received items

void InventoryListHUDBridge::ClientData_class::addLine(const CQelString& className, int count)
{
    // Null once the bridge has detached, so lines reported after that are dropped.
    if (m_bridge)
        m_bridge->addItemByName(className, count);
}

InventoryListHUDBridge::~InventoryListHUDBridge()
{
    if (!m_clientData)
        return;
    // Detached first, so that a line arriving while the data is still registered finds no bridge.
    // The entity remembered at registration is used, as the bridge's current one may be another.
    m_clientData->detach();
    if (m_element)
        m_element->clearClientData(m_clientEntity, m_clientData.get());
}

void InventoryListHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!dynamic_cast<HUDInventoryList*>(m_element) || !desktop)
        return;
    auto* list = new CEInventoryList(desktop, getParentWidget());
    list->setEntrySize(48);
    list->keyHandler = this;
    setWidget(list);
    applyGeometry(list);
    // A second setup replaces the list widget but keeps the registration, which reaches the new
    // list through m_widget.
    if (!m_clientData) {
        m_clientData = new ClientData_class(this);
        m_clientEntity = getEntity();
        m_element->setClientData(m_clientEntity, m_clientData.get());
    }
    BaseHUDBridge::setupWidget();
}

void InventoryListHUDBridge::addItemByName(const CQelString& name, int count)
{
    auto* list = dynamic_cast<CEInventoryList*>(m_widget);
    if (!list || !m_element)
        return;
    EntityClass* cls = inventoryClassByName(m_element->getServer(), name);
    // A name the server does not know adds no line, nor does an empty one.
    if (!cls)
        return;
    qel_refptr<CEInventoryBoxString> e(createPlainInventoryElement(cls, count));
    e->factor = 1.0f;
    e->slotIndex = 0;
    e->useItem = false;
    list->addEntry(e.get());
}

void InventoryListHUDBridge::refresh(double dt)
{
    auto* list = dynamic_cast<CEInventoryList*>(m_widget);
    if (!list)
        return;
    m_dropTimer -= dt;
    // One timer serves the whole list, not one per entry. From 3.0 with steps of 1.0 it passes 2,
    // 1 and 0 and removes an entry at -1; a single long step still removes just one.
    if (m_dropTimer < 0) {
        m_dropTimer = 3.0;
        list->removeLast();
    }
    syncVisibility();
}

// ---------------------------------------------------------------------------
// Slot

void SlotHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!dynamic_cast<HUDSlot*>(m_element) || !desktop)
        return;
    auto* panel = new CEPanel(desktop, getParentWidget(), new CEStdPanelPainter());
    panel->keyHandler = this;
    setWidget(panel);
    applyGeometry(panel);
    panel->setCaption(CQelString());
    panel->setLayout(new CELayerLayout());
    BaseHUDBridge::setupWidget();
}

void SlotHUDBridge::syncSlot()
{
    auto* hud = dynamic_cast<HUDSlot*>(m_element);
    // The slot is looked up on the parent's entity, the one that carries the item, and the entity
    // found in the slot is kept in m_slotEntity.
    Entity* owner = m_parent ? m_parent->getEntity() : nullptr;
    if (!hud || !owner)
        return;
    Entity* e = hud->getSlotEntity(owner);
    const CQelString n = hud->getSlotName(owner);
    // While nothing is loaded, each refresh looks again and returns until an entity appears in the
    // slot.
    if (!m_loaded) {
        if (!e)
            return;
        m_slotEntity = e;
        m_slotItem = hud->getSlotItem(owner);
        m_slotName = n;
        buildChildren();
        return;
    }
    if (!e) {
        clearChildren();
        m_loaded = false;
        m_slotEntity = nullptr;
        return;
    }
    // A new entity always rebuilds, a new name only when both names are filled. Going from "Hand"
    // to an empty name keeps the children, and the stored name stays "Hand".
    if (e != m_slotEntity.get() || (!m_slotName.isEmpty() && !n.isEmpty() && m_slotName != n)) {
        // The old children go before m_slotItem is replaced, as their elements are moduls of the
        // old item.
        clearChildren();
        m_loaded = false;
        m_slotEntity = e;
        m_slotName = n;
        m_slotItem = hud->getSlotItem(owner);
        buildChildren();
    }
}

void SlotHUDBridge::buildChildren()
{
    // Set even when there is no item or factory to build from, so that syncSlot does not try again
    // each frame but waits for another entity or name.
    m_loaded = true;
    HUDBridgeFactory* factory = m_root ? m_root->getFactory() : nullptr;
    if (!m_slotItem || !factory)
        return;
    const int count = m_slotItem->getModulCount();
    for (int i = 0; i < count; ++i) {
        // An item's moduls are of many kinds; those that are HUD elements become children, and the
        // factory may still answer null for one of them.
        auto* child = dynamic_cast<BaseHUD*>(m_slotItem->getModul(i));
        if (!child)
            continue;
        if (BaseHUDBridge* bridge = factory->createBridge(this, m_root, child)) {
            addChild(bridge);
            bridge->setupWidget();
        }
    }
}

void SlotHUDBridge::refresh(double /*dt*/)
{
    // Runs before syncSlot, so a slot filled in this refresh has its visibility synchronised from
    // the next one on.
    if (m_loaded)
        syncVisibility();
    syncSlot();
}

// ---------------------------------------------------------------------------
// Quick slots and crafting grid

void InventoryGridHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDInventoryGrid*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* grid = new CEInventoryGrid(desktop, getParentWidget(), hud->getWidth(), hud->getHeight(),
                                     new CEBlackInventoryGridPainter(0.8f));
    grid->setCaption(hud->getCaption(getEntity()));
    grid->setResultCell(hud->isCountsEnabled());
    grid->setShowCounts(hud->getGuiOption() != 0);
    grid->keyHandler = this;
    setWidget(grid);
    applyGeometry(grid);
    rebuildCells();
    BaseHUDBridge::setupWidget();
}

void InventoryGridHUDBridge::rebuildCells()
{
    auto* hud = dynamic_cast<HUDInventoryGrid*>(m_element);
    auto* grid = dynamic_cast<CEInventoryGrid*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !grid || !entity)
        return;
    InventoryModul* inventory = hud->getInventoryModul();
    const int g = hud->getWorkingId(entity);
    // Without an inventory modul the counter is a constant -1, and only the grid's own working id
    // can trigger a rebuild. m_built forces the first pass whatever the counters start with.
    const int i = inventory ? inventory->getChangeCounter(entity) : -1;
    if (m_built && g == m_lastGridChange && i == m_lastInventoryChange)
        return;
    m_built = true;
    m_lastGridChange = g;
    m_lastInventoryChange = i;
    ServerCore* server = entity->getServer();
    for (int c = 0; c < grid->getColumns(); ++c)
        for (int r = 0; r < grid->getRows(); ++r) {
            EntityClass* cls = inventoryClassByName(server, hud->getElement(entity, c, r));
            int n = 0;
            bool inUse = false;
            if (cls && inventory) {
                n = inventory->getItemCount(entity, cls, true);
                // The two counts differ when the flag matters for this item: 5 against 3
                // highlights the cell, 5 against 5 does not. The number shown is the first count.
                inUse = n != inventory->getItemCount(entity, cls, false);
            }
            // The call names no cell, so it is made before each setCell, with false as well;
            // otherwise the value of the previous cell would carry over.
            grid->setHighlight(inUse);
            // An empty or unknown name gives a null class and so a null entry, which is still
            // passed on so that the cell does not keep its old content.
            qel_refptr<CEInventoryBoxString> e(createPlainInventoryElement(cls, n));
            grid->setCell(c, r, e.get());
        }
    EntityClass* result = inventoryClassByName(server, hud->getResult(entity));
    qel_refptr<CEInventoryBoxString> e(createPlainInventoryElement(result, 1));
    grid->setResultEntry(e.get());
}

void InventoryGridHUDBridge::refresh(double /*dt*/)
{
    rebuildCells();
    syncVisibility();
}

int InventoryGridHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* /*object*/,
                                         bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDInventoryGrid*>(m_element);
    auto* grid = dynamic_cast<CEInventoryGrid*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !grid || !entity || sender != grid || type != GuiEventScrollChanged)
        return 0;
    // The event does not say which cell changed, so the whole grid is written back, with an empty
    // name for each empty cell.
    for (int c = 0; c < grid->getColumns(); ++c)
        for (int r = 0; r < grid->getRows(); ++r) {
            auto* cell = dynamic_cast<CEInventoryBoxBase*>(grid->getCell(c, r));
            hud->setElement(entity, c, r, cell ? cell->key : CQelString());
        }
    // Called once after the loops, so the result is worked out from the complete pattern and not
    // from a half-written one. The result cell follows when rebuildCells sees the working id
    // change.
    hud->recalculate(entity);
    return 0;
}

} // namespace QelGame
