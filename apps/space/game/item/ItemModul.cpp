#include "item/ItemModul.h"

#include "class/ModulTable.h"
#include "core/Exception.h"
#include "entity/Entity.h"
#include "entity/EntityClass.h"
#include "io/ValueText.h"
#include "property/EntityInstanceProperty.h"
#include "store/DescOperator.h"
#include "store/Descriptions.h"
#include "store/GeneralStore.h"

namespace QelGame {

QEL_REGISTER_MODUL_CLASS(ItemModul, SCode(ItemModul::classNumber), rowItemModul);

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

namespace {
template <class Property, class T>
void writeInstanceValue(IValue<T>* input, Entity* entity, const T& value)
{
    if (auto* property = dynamic_cast<Property*>(input))
        property->setValue(entity, value);
}
} // namespace

void ItemModul::setDestroyAfterUsageValue(Entity* entity, bool value)
{
    writeInstanceValue<EntityInstanceBoolProperty>(m_DestroyAfterUsage, entity, value);
}

void ItemModul::setGravityModifierLevelValue(Entity* entity, int value)
{
    writeInstanceValue<EntityInstanceIntProperty>(m_GravityModifierLevel, entity, value);
}

void ItemModul::setDoPushValue(Entity* entity, bool value)
{
    writeInstanceValue<EntityInstanceBoolProperty>(m_DoPush, entity, value);
}

void ItemModul::setPushImpulseValue(Entity* entity, float value)
{
    writeInstanceValue<EntityInstanceFloatProperty>(m_PushImpulse, entity, value);
}

int ItemModul::getSlotGroup(int index) const
{
    if (index < 0 || index >= getSlotGroupCount())
        throw CQelRangeException(index, getSlotGroupCount());
    return m_slotGroups[static_cast<size_t>(index)];
}

void ItemModul::fire(StateSource* source, EntityInterface* item, Entity* other)
{
    if (item)
        source->fireFrom(item, other, other);
}

void ItemModul::fireStateChange(EntityInterface* item, int oldState, int newState)
{
    // esNone stands for esWorld at both ends of the walk.
    int state = oldState == esNone ? esWorld : oldState;
    const int target = newState == esNone ? esWorld : newState;
    if (state < esWorld || state > esUsed || target < esWorld || target > esUsed)
        return;
    while (state != target) {
        const int next = state < target ? state + 1 : state - 1;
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
    auto prop = [&]<class T>(const char16_t* key, T* member, const CQelString& text) {
        op->addProperty(key, new CUniversalVarAccessTemplate<T>(member), text);
    };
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
    prop(u"AskPickUp", &m_AskPickUp, zero);
    prop(u"AskDrop", &m_AskDrop, zero);
    prop(u"AskEquip", &m_AskEquip, zero);
    prop(u"AskUnEquip", &m_AskUnEquip, zero);
    prop(u"AskUse", &m_AskUse, zero);
    prop(u"AskUnUse", &m_AskUnUse, zero);
    prop(u"UseAble", &m_UseAble, zero);
    prop(u"Priority", &m_Priority, zero);
}

} // namespace QelGame
