/*
 * Gives an entity class its behaviour as an inventory item: texts, icons and figures, the
 * questions whether it may be picked up, dropped, used or equipped, the events of those steps,
 * visibility conditions and commands. The descriptive data belongs to the module and is filled
 * through the described properties, applyDescription or applyItemInfo. What differs per entity,
 * the next allowed press time and the pressed flags, lives in the state block that doRegister lays
 * out. pressCommand and repeatHeldCommands share that one time across the module's commands, so
 * firing one command delays the others too.
 */
#include "item/ItemModul.h"

#include <cmath>

#include "class/ModulTable.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/NodeItem.h"
#include "io/ValueText.h"
#include "item/EntityDescription.h"
#include "item/ItemInfo.h"
#include "item/ItemRecipe.h"
#include "property/ItemAccess.h"
#include "server/ServerCore.h"
#include "property/EntityInstanceProperty.h"
#include "resource/XMLBitmap.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"
#include "text/TextConvert.h"
#include "text/Translation.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(ItemModul, SCode(ItemModul::classNumber), rowItemModul);

// Creates the twelve outputs up front; fire uses the source it is given without a null check and
// depends on this.
ItemModul::ItemModul(EntityClass* owner)
    : EntityModulContainer(owner), m_onAskPickUp(new StateSource(owner, this)),
      m_onAskDrop(new StateSource(owner, this)), m_onAskUse(new StateSource(owner, this)),
      m_onAskUnUse(new StateSource(owner, this)), m_onAskEquip(new StateSource(owner, this)),
      m_onAskUnEquip(new StateSource(owner, this)), m_onPickUp(new StateSource(owner, this)),
      m_onDrop(new StateSource(owner, this)), m_onUse(new StateSource(owner, this)),
      m_onUnUse(new StateSource(owner, this)), m_onEquip(new StateSource(owner, this)),
      m_onUnEquip(new StateSource(owner, this))
{
}

// Out of line: the recipe's class is complete only here.
ItemModul::~ItemModul() = default;

void ItemModul::setDestroyAfterUsageValue(Entity* entity, bool value)
{
    writeInstanceValue(m_DestroyAfterUsage, entity, value);
}

void ItemModul::setGravityModifierLevelValue(Entity* entity, int value)
{
    writeInstanceValue(m_GravityModifierLevel, entity, value);
}

void ItemModul::setDoPushValue(Entity* entity, bool value)
{
    writeInstanceValue(m_DoPush, entity, value);
}

void ItemModul::setPushImpulseValue(Entity* entity, float value)
{
    writeInstanceValue(m_PushImpulse, entity, value);
}

int ItemModul::getSlotGroup(int index) const
{
    // Checked before the cast, because a negative index would turn into a huge size_t.
    if (index < 0 || index >= getSlotGroupCount())
        throw CQelRangeException(index, getSlotGroupCount());
    return m_slotGroups[static_cast<size_t>(index)];
}

void ItemModul::fire(StateSource* source, EntityInterface* item, Entity* other)
{
    if (item)
        source->fireFrom(item, other, other);
}

bool ItemModul::ask(StateSource* source, IValue<bool>* allow, bool unset, EntityInterface* item, Entity* acting,
                    bool asHolder)
{
    // The value of unset is the answer when there is no item or no input. Pick-up passes false and
    // the other five questions pass true, so an item without inputs cannot be picked up but may be
    // dropped, used and equipped.
    if (!item)
        return unset;
    // The output fires before the input is read, so its events can still influence the answer; it
    // fires even when no input is connected.
    fire(source, item, acting);
    if (!allow)
        return unset;
    if (!asHolder)
        return allow->getValue(item);
    // The input sees the item as if the acting entity held it already.
    Entity* parent = item->getInventoryParent();
    item->setInventoryParent(acting);
    const bool answer = allow->getValue(item);
    // The real parent is put back as soon as the answer is known, so asking does not move the
    // item: one lying in the world has its null parent again before the caller continues.
    item->setInventoryParent(parent);
    return answer;
}

bool ItemModul::askPickUp(EntityInterface* item, Entity* acting)
{
    return ask(m_onAskPickUp, m_AllowPickUp, false, item, acting, true);
}

bool ItemModul::askDrop(EntityInterface* item, Entity* acting)
{
    return ask(m_onAskDrop, m_AllowDrop, true, item, acting, true);
}

bool ItemModul::askUse(EntityInterface* item, Entity* acting)
{
    // The false at the end, here and in the three methods below, makes the input read the item
    // with its current inventory parent, unlike pick-up and drop.
    return ask(m_onAskUse, m_AllowUse, true, item, acting, false);
}

bool ItemModul::askUnUse(EntityInterface* item, Entity* acting)
{
    return ask(m_onAskUnUse, m_AllowUnUse, true, item, acting, false);
}

bool ItemModul::askEquip(EntityInterface* item, Entity* acting)
{
    return ask(m_onAskEquip, m_AllowEquip, true, item, acting, false);
}

bool ItemModul::askUnEquip(EntityInterface* item, Entity* acting)
{
    return ask(m_onAskUnEquip, m_AllowUnEquip, true, item, acting, false);
}

// Walks from the old to the new state one step at a time and fires the event of each step on the
// way, so a jump gives the same events as single changes. From esUsed to esUseAble it fires
// un-use, then un-equip. This relies on the numeric order of the states: the pairs tested in the
// loop have to be neighbours. Steps without a branch, such as those between esInventory and
// esUseAble, fire nothing.
void ItemModul::fireStateChange(EntityInterface* item, int oldState, int newState)
{
    // esNone stands for esWorld at both ends of the walk.
    int state = oldState == esNone ? esWorld : oldState;
    const int target = newState == esNone ? esWorld : newState;
    // A state outside the range fires nothing at all, not even for the part of the way that lies
    // inside it.
    if (state < esWorld || state > esUsed || target < esWorld || target > esUsed)
        return;
    while (state != target) {
        const int next = state < target ? state + 1 : state - 1;
        // Read anew at each step, since the events of the step before may have changed it. A drop
        // therefore names the holder only while the parent is still set, so the parent has to be
        // cleared after this call, not before.
        Entity* holder = item ? item->getInventoryParent() : nullptr;
        if (state == esWorld && next == esInventory)
            fireOnPickUp(item, holder);
        else if (state == esUseAble && next == esEquiped)
            fireOnEquip(item, holder);
        else if (state == esEquiped && next == esUsed)
            fireOnUse(item, holder);
        else if (state == esUsed && next == esEquiped)
            fireOnUnUse(item, holder);
        else if (state == esEquiped && next == esUseAble)
            fireOnUnEquip(item, holder);
        else if (state == esInventory && next == esWorld)
            fireOnDrop(item, holder);
        state = next;
    }
}

void ItemModul::describeProperties(CEntityModulDescOperator* op, int flags)
{
    EntityModulContainer::describeProperties(op, flags);
    op->setParent(u"EntityModulContainer");
    EntityClass* owner = op->getEntity();
    const CQelString unitRect = rectToString(CRect(0, 0, 1, 1));
    // The accessors hold the address of the member, so access through a property goes straight to
    // this module's field. T is deduced from that pointer and follows the field if its type
    // changes.
    auto prop = [&]<class T>(const char16_t* key, T* member, const CQelString& text) {
        op->addProperty(key, new CUniversalVarAccessTemplate<T>(member), text);
    };
    // For inputs the accessor gets the address of the source pointer, not of a value, because what
    // is exchanged is the source that delivers the value; it also needs the owner class.
    auto input = [&]<class T>(const char16_t* key, IValue<T>** member, const CQelString& text) {
        op->addInput(key, new CUniversalIVarAccessTemplate<T>(member, owner), text);
    };
    const CQelString zero(u"0");
    const CQelString zeroFloat = floatToString(0);
    const CQelString empty;

    op->addEnumProperty(u"UseType", new CUniversalVarAccessTemplate<int>(&m_UseType), zero,
                        {new EntityModulEnumValueDesc(utUse, u"utUse"), new EntityModulEnumValueDesc(utEquip, u"utEquip"),
                         new EntityModulEnumValueDesc(utCommand, u"utCommand")});
    op->addPointerProperty(u"GroupClass", new CUniversalPointerSourceAccessTemplate<EntityClass>(&m_groupClass),
                           u"EntityClass");
    input(u"DestroyAfterUsage", &m_DestroyAfterUsage, zero);
    prop(u"PickUpTime", &m_PickUpTime, zeroFloat);
    prop(u"DropTime", &m_DropTime, zeroFloat);
    prop(u"EquipTime", &m_EquipTime, zeroFloat);
    prop(u"UnEquipTime", &m_UnEquipTime, zeroFloat);
    prop(u"UseTime", &m_UseTime, zeroFloat);
    prop(u"UnUseTime", &m_UnUseTime, zeroFloat);
    prop(u"BitmapFileName", &m_BitmapFileName, empty);
    prop(u"BitmapFileXML", &m_BitmapFileXML, empty);
    prop(u"BitmapAlpha", &m_BitmapAlpha, empty);
    prop(u"BitmapRect", &m_BitmapRect, unitRect);
    prop(u"BitmapFileNameSecondary", &m_BitmapFileNameSecondary, empty);
    prop(u"BitmapFileSecondaryXML", &m_BitmapFileSecondaryXML, empty);
    prop(u"BitmapAlphaSecondary", &m_BitmapAlphaSecondary, empty);
    prop(u"BitmapRectSecondary", &m_BitmapRectSecondary, unitRect);
    prop(u"Item_Icon_Primary", &m_Item_Icon_Primary, empty);
    prop(u"Item_Icon_Secondary", &m_Item_Icon_Secondary, empty);
    op->addEnumProperty(u"Item_Icon_Mode", new CUniversalVarAccessTemplate<int>(&m_Item_Icon_Mode), zero,
                        {new EntityModulEnumValueDesc(icNormal, u"icNormal"),
                         new EntityModulEnumValueDesc(icNormal64, u"icNormal64"),
                         new EntityModulEnumValueDesc(icRecipe, u"icRecipe"),
                         new EntityModulEnumValueDesc(icSeed, u"icSeed"), new EntityModulEnumValueDesc(icTool, u"icTool")});
    prop(u"Cost", &m_Cost, zeroFloat);
    prop(u"Weight", &m_Weight, zeroFloat);
    prop(u"GroupAble", &m_GroupAble, zero);
    prop(u"ListPosition", &m_ListPosition, zero);
    prop(u"ItemName", &m_ItemName, empty);
    prop(u"ItemDescription", &m_ItemDescription, empty);
    prop(u"ItemIsBook", &m_ItemIsBook, zero);
    prop(u"ItemBookText", &m_ItemBookText, empty);
    prop(u"HelpString", &m_HelpString, empty);
    input(u"GravityModifierLevel", &m_GravityModifierLevel, zero);
    input(u"DoPush", &m_DoPush, zero);
    input(u"PushImpulse", &m_PushImpulse, floatToString(100));
    prop(u"InventoryTool", &m_InventoryTool, empty);
    prop(u"InventoryMode", &m_InventoryMode, zero);
    // The braces list the condition classes this property is described with, the base ItemVisible
    // included; a further kind needs its class number added here to be part of the description.
    op->addListProperty(u"ItemVisibility", new CUniversalListReferenceAccess<ItemVisible>(&m_visibility),
                        SCode(ItemVisible::classNumber),
                        {SCode(ItemVisible::classNumber), SCode(ItemCheckInventoryTool::classNumber),
                         SCode(ItemCheckInventoryMode::classNumber), SCode(ItemNoTrade::classNumber),
                         SCode(ItemAbilitiesCheck::classNumber)},
                        owner);
    prop(u"AskPickUp", &m_AskPickUp, zero);
    prop(u"AskDrop", &m_AskDrop, zero);
    prop(u"AskEquip", &m_AskEquip, zero);
    prop(u"AskUnEquip", &m_AskUnEquip, zero);
    prop(u"AskUse", &m_AskUse, zero);
    prop(u"AskUnUse", &m_AskUnUse, zero);
    prop(u"UseAble", &m_UseAble, zero);
    prop(u"Priority", &m_Priority, zero);
}

// ---- visibility conditions

void ItemModul::insertItemVisibility(int index, ItemVisible* condition)
{
    // The count itself is a valid index here and appends: with two conditions 0 to 2 are accepted,
    // while reading and deleting accept 0 and 1.
    if (index < 0 || index > getItemVisibilityCount())
        throw CQelRangeException(index, getItemVisibilityCount());
    m_visibility.insertAt(index, condition);
}

ItemVisible* ItemModul::getItemVisibility(int index) const
{
    if (index < 0 || index >= getItemVisibilityCount())
        throw CQelRangeException(index, getItemVisibilityCount());
    return m_visibility.get(index);
}

void ItemModul::deleteItemVisibility(int index)
{
    if (index < 0 || index >= getItemVisibilityCount())
        throw CQelRangeException(index, getItemVisibilityCount());
    m_visibility.removeAt(index);
}

// The conditions are joined by "and": the first one that refuses ends the search and later ones
// are not asked. Null entries are skipped, and an empty list leaves the item visible.
bool ItemModul::isItemVisible(Entity* entity, const ItemEnvironment& environment)
{
    for (int i = 0; i < m_visibility.getCount(); ++i) {
        ItemVisible* condition = m_visibility.get(i);
        if (condition && !condition->isVisible(entity, this, environment))
            return false;
    }
    return true;
}

bool ItemModul::allowTrade() const
{
    // The presence of an ItemNoTrade condition is enough; its isVisible is not asked. A null entry
    // passes, since dynamic_cast of null gives null.
    for (ItemVisible* condition : m_visibility)
        if (dynamic_cast<ItemNoTrade*>(condition))
            return false;
    return true;
}

// ---- icons and texts

void ItemModul::setIconFromAtlas(const CQelString& name, bool secondary)
{
    EntityClass* owner = getEntityClass();
    ServerCore* server = owner ? owner->getServer() : nullptr;
    CXMLBitmapController* atlas = server ? server->getIconAtlas() : nullptr;
    const CXMLBitmapObjectInfo icon(atlas, name);
    // Refuses NaN, infinite, negative and reversed bounds: 0.25 to 0.5 passes, 0.5 to 0.25 does
    // not. Equal bounds pass.
    const auto usable = [](float low, float high) {
        return std::isfinite(low) && std::isfinite(high) && low >= 0 && high >= low;
    };
    // An icon that is not found or has unusable bounds leaves the file name and rectangle as they
    // were, so values set earlier survive. An empty name is not logged, as it means that no icon
    // was asked for.
    if (!icon.found() || !usable(icon.minX, icon.maxX) || !usable(icon.minY, icon.maxY)) {
        if (!name.isEmpty())
            qelLogLine("Icon not found: " + toUtf8(name));
        return;
    }
    const CRect bounds(icon.minX, icon.minY, icon.maxX, icon.maxY);
    if (secondary) {
        m_BitmapFileNameSecondary = icon.bitmap->getName();
        m_BitmapRectSecondary = bounds;
    } else {
        m_BitmapFileName = icon.bitmap->getName();
        m_BitmapRect = bounds;
    }
}

void ItemModul::setupIcons(const CQelString& name, CBaseEntityDescription* description)
{
    // Without a description the name is taken as the primary icon and the secondary one stays
    // untouched. With a description the name is ignored and both icons come from the record.
    if (!description) {
        m_Item_Icon_Primary = name;
        setIconFromAtlas(name, false);
        return;
    }
    // Has to come before the two lookups, which read the icon names it stores.
    applyDescription(description);
    setIconFromAtlas(m_Item_Icon_Primary, false);
    setIconFromAtlas(m_Item_Icon_Secondary, true);
}

void ItemModul::applyDescription(CBaseEntityDescription* description)
{
    if (!description)
        return;
    // Name, description and help string are translated at this moment and stored as results, so a
    // later change of language does not reach them. Only the icon names are copied; finding their
    // bitmap and rectangle is left to setupIcons. List position, grouping, usability and the book
    // fields of the record are not taken over here.
    CLanguageSystem* language = CLanguageSystem::getInstance();
    m_ItemName = language->translate(description->getItemName());
    m_Item_Icon_Primary = description->getPrimaryIcon();
    m_Item_Icon_Secondary = description->getSecondaryIcon();
    m_ItemDescription = language->translate(description->getItemDescription());
    m_HelpString = language->translate(description->getHelpString());
    m_Item_Icon_Mode = description->getIconMode();
    m_Cost = description->getCost();
    m_Weight = description->getWeight();
}

void ItemModul::applyItemInfo(const TOstrelItemInfo& info)
{
    // The texts are stored as they come, without the translation that applyDescription does.
    m_ItemName = info.PublicName;
    m_Item_Icon_Primary = info.Icon1XMLName;
    m_Item_Icon_Secondary = info.Icon2XMLName;
    m_ItemDescription = info.Description;
    m_HelpString = info.Help;
    m_Item_Icon_Mode = info.IconMode;
    m_BitmapFileName = info.Icon1File;
    m_BitmapFileNameSecondary = info.Icon2File;
    EntityClass* owner = getEntityClass();
    ServerCore* server = owner ? owner->getServer() : nullptr;
    if (CXMLBitmapController* atlas = server ? server->getIconAtlas() : nullptr) {
        // The atlas is given the layer descriptions before the icons are looked up by name below,
        // so that icons described there can be found. A bitmap needs both its file name and its
        // description; with one of them missing the atlas is not called for it.
        if (!m_BitmapFileName.isEmpty() && !info.Icon1FileXML.isEmpty())
            atlas->getBitmap(m_BitmapFileName, info.Icon1FileXML);
        if (!m_BitmapFileNameSecondary.isEmpty() && !info.Icon2FileXML.isEmpty())
            atlas->getBitmap(m_BitmapFileNameSecondary, info.Icon2FileXML);
    }
    // An icon that is found replaces the file name stored above with its bitmap's name and sets
    // the rectangle; otherwise the file name from the record stays.
    setIconFromAtlas(m_Item_Icon_Primary, false);
    setIconFromAtlas(m_Item_Icon_Secondary, true);
    m_Cost = info.Cost;
    m_Weight = info.Weight;
}

int ItemModul::getBuildingTechnologyLevel() const
{
    // The first matching check decides, not the highest: conditions with minimum values 3 and 5,
    // in that order, give 3. Without such a check the level is 0.
    for (ItemVisible* condition : m_visibility) {
        auto* check = dynamic_cast<ItemAbilitiesCheck*>(condition);
        if (check && check->getAbilityName() == CQelString(u"gameabilities_Building_Technology"))
            return check->getMinValue();
    }
    return 0;
}

void ItemModul::setRecipe(COstrelRecipe* recipe)
{
    m_recipe = recipe;
}

// ---- commands

ItemCommandModul::Source* ItemModul::addCommand(int id, bool single, double interval)
{
    // The id is not checked for duplicates, and findCommand answers the first match, so a second
    // command with the same id is out of reach for pressCommand. A repeating command has to be
    // added before doRegister, which creates its pressed flag; without the flag it fires on a
    // press but does not repeat.
    auto* source = new ItemCommandModul::Source(getEntityClass(), this);
    m_commands.emplace_back(new ItemCommandModul(id, single, interval, source));
    return source;
}

ItemCommandModul* ItemModul::findCommand(int id) const
{
    for (const qel_refptr<ItemCommandModul>& command : m_commands)
        if (command->getCommandId() == id)
            return command.get();
    return nullptr;
}

ItemCommandModul::Source* ItemModul::getCommandSource(int id) const
{
    ItemCommandModul* command = findCommand(id);
    return command ? command->getSource() : nullptr;
}

void ItemModul::doRegister(CNodeDescription* stateDescription)
{
    EntityModulContainer::doRegister(stateDescription);
    // One time per entity for all commands together. It starts at 0, so the first press at a game
    // time above 0 fires at once.
    property_detail::addDefaultItem(stateDescription, m_nextAllowedPress, getName() + u"NextAllowedPress", 0.0);
    for (size_t i = 0; i < m_commands.size(); ++i) {
        ItemCommandModul* command = m_commands[i].get();
        // A single command never repeats and so gets no flag. The position in the name keeps the
        // flags apart: if command 0 is single and command 1 repeats, the one flag is named with 1.
        // Changing the order of the addCommand calls changes these names.
        if (!command->isSingle())
            property_detail::addDefaultItem(stateDescription, command->pressedItemSlot(),
                                            getName() + intToString(static_cast<int>(i)) + u"pressedcommand",
                                            false);
    }
}

void ItemModul::setCommandPressed(Entity* entity, ItemCommandModul* command, bool pressed)
{
    // Commands without a flag are passed over, which lets clearPressedCommands run through the
    // whole list without telling the kinds apart.
    if (command && command->getPressedItem())
        property_detail::writeItem(entity, command->getPressedItem(), pressed);
}

bool ItemModul::isCommandPressed(Entity* entity, ItemCommandModul* command) const
{
    return command && command->getPressedItem() && property_detail::readItem(entity, command->getPressedItem(), false);
}

double ItemModul::getNextAllowedPress(Entity* entity) const
{
    return property_detail::readItem(entity, m_nextAllowedPress, 0.0);
}

void ItemModul::setNextAllowedPress(Entity* entity, double time)
{
    property_detail::writeItem(entity, m_nextAllowedPress, time);
}

void ItemModul::clearPressedCommands(Entity* entity)
{
    for (const qel_refptr<ItemCommandModul>& command : m_commands)
        setCommandPressed(entity, command.get(), false);
}

void ItemModul::afterLoad(EntityInterface* entity)
{
    EntityModulContainer::afterLoad(entity);
    // A flag that came in with the loaded state would keep the command repeating, although the
    // release belonging to it may never arrive.
    clearPressedCommands(entity);
}

void ItemModul::destroyEntity(EntityInterface* entity)
{
    EntityModulContainer::destroyEntity(entity);
    clearPressedCommands(entity);
}

void ItemModul::notifyAll(EntityInterface* entity, int kind, CQelOB* /*argument*/)
{
    // Kind 3 drives the repeats: without these calls a held command fires on its press and then no
    // more. Kind 4 lets go of all held commands, and other kinds are ignored.
    if (kind == 3)
        repeatHeldCommands(entity);
    else if (kind == 4)
        clearPressedCommands(entity);
}

void ItemModul::pressCommand(EntityInterface* item, int id, bool released, Entity* user)
{
    ServerCore* server = item ? item->getServer() : nullptr;
    ItemCommandModul* command = findCommand(id);
    if (!server || !command)
        return;
    const double now = server->getGameTime();
    // A release ends the repeating but leaves the waiting time alone, so quick pressing and
    // releasing cannot beat the interval.
    if (released) {
        if (!command->isSingle())
            setCommandPressed(item, command, false);
        return;
    }
    double next = getNextAllowedPress(item);
    // A time far ahead, left from an earlier game time, is pulled back.
    if (next > now + command->getInterval() + 1) {
        next = now + command->getInterval();
        setNextAllowedPress(item, next);
    }
    // Strictly later than the stored time: after firing at 10 with an interval of 0.5, a press at
    // 10.5 exactly does not fire here. The new wait counts from now, so missed time is not made up
    // for by extra firings.
    if (now > next) {
        command->getSource()->fireFrom(item, user, user);
        setNextAllowedPress(item, now + command->getInterval());
    }
    // Set even when the press came too early to fire; repeatHeldCommands then fires the command
    // once the wait is over, if it is still held. A single command pressed too early is simply
    // lost.
    if (!command->isSingle())
        setCommandPressed(item, command, true);
}

void ItemModul::repeatHeldCommands(EntityInterface* item)
{
    ServerCore* server = item ? item->getServer() : nullptr;
    if (!server)
        return;
    const double now = server->getGameTime();
    // Checked once, before the loop, so all held commands fire in the same round although each of
    // them moves the time. The last one fired decides the next wait: with intervals 0.2 and 1 held
    // at time 10, both fire and the next round is due at 11.
    if (getNextAllowedPress(item) > now)
        return;
    // No pressing entity is known here, so the current holder takes the place of the user that
    // pressCommand passes on.
    Entity* holder = item->getInventoryParent();
    // By position: an output's events may add commands.
    for (size_t i = 0; i < m_commands.size(); ++i) {
        // The counted copy keeps the command alive and valid while its events run; a reference
        // into m_commands would dangle if they added a command and the vector moved its elements.
        qel_refptr<ItemCommandModul> command = m_commands[i];
        if (command->isSingle() || !isCommandPressed(item, command.get()))
            continue;
        command->getSource()->fireFrom(item, holder, holder);
        setNextAllowedPress(item, now + command->getInterval());
    }
}

} // namespace QelGame
