// The module that makes an entity class an item: the item's record (use
// type, action durations, icons, name and texts, cost and weight, stacking,
// inventory category, push and gravity behaviour, ask flags, priority), the
// per-item permission inputs and the twelve event outputs that fire when an
// action is asked for or when the item's entity state steps. The module is
// shared by every entity of its class; the fire operations take the item
// entity.
#pragma once

#include <cstdint>
#include <vector>

#include "event/EventSource.h"
#include "math/Box.h"
#include "modul/Value.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

namespace QelGame {

// A plain member with its get/set pair.
#define ORB_ITEM_MEMBER(Type, Name, initial)          \
public:                                               \
    const Type& get##Name() const { return m_##Name; } \
    void set##Name(const Type& value) { m_##Name = value; } \
                                                      \
private:                                              \
    Type m_##Name = initial;

// An input: the source pointer (not held), its get/set pair, and the value
// for an entity, or the unset value without a source.
#define ORB_ITEM_INPUT(Type, Name, unset)                                 \
public:                                                                   \
    IValue<Type>* get##Name() const { return m_##Name; }                  \
    void set##Name(IValue<Type>* source) { m_##Name = source; }           \
    Type get##Name##Value(Entity* entity) const { return inputValue(m_##Name, entity, Type(unset)); } \
                                                                          \
private:                                                                  \
    IValue<Type>* m_##Name = nullptr;

class ItemModul : public EntityModulContainer {
public:
    static constexpr int classNumber = 4564643;
    enum UseType { utUse = 0, utEquip = 1, utCommand = 2 };
    enum IconMode { icNormal = 0, icNormal64 = 1, icRecipe = 2, icSeed = 3, icTool = 4 };
    // The voxel block type that stands for no block.
    static constexpr int noBlockType = 37;

    using StateSource = EventSource1P<Entity*>;

    // The twelve sources are made for the owner (which may be null) and
    // registered as children.
    explicit ItemModul(EntityClass* owner);

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemModul"); }
    CQelString getCategory() override { return CQelString(u"Game"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;

    StateSource* getOnAskPickUpSource() const { return m_onAskPickUp; }
    StateSource* getOnAskDropSource() const { return m_onAskDrop; }
    StateSource* getOnAskUseSource() const { return m_onAskUse; }
    StateSource* getOnAskUnUseSource() const { return m_onAskUnUse; }
    StateSource* getOnAskEquipSource() const { return m_onAskEquip; }
    StateSource* getOnAskUnEquipSource() const { return m_onAskUnEquip; }
    StateSource* getOnPickUpSource() const { return m_onPickUp; }
    StateSource* getOnDropSource() const { return m_onDrop; }
    StateSource* getOnUseSource() const { return m_onUse; }
    StateSource* getOnUnUseSource() const { return m_onUnUse; }
    StateSource* getOnEquipSource() const { return m_onEquip; }
    StateSource* getOnUnEquipSource() const { return m_onUnEquip; }

    // Each fires its source for the item entity with P1 = the other entity,
    // which is also the events' second target.
    void fireOnPickUp(EntityInterface* item, Entity* other) { fire(m_onPickUp, item, other); }
    void fireOnDrop(EntityInterface* item, Entity* other) { fire(m_onDrop, item, other); }
    void fireOnUse(EntityInterface* item, Entity* other) { fire(m_onUse, item, other); }
    void fireOnUnUse(EntityInterface* item, Entity* other) { fire(m_onUnUse, item, other); }
    void fireOnEquip(EntityInterface* item, Entity* other) { fire(m_onEquip, item, other); }
    void fireOnUnEquip(EntityInterface* item, Entity* other) { fire(m_onUnEquip, item, other); }

    // The state change of an item: walks from the old state to the new one
    // in single steps and fires each step's source with the item's
    // inventory parent (esNone counts as esWorld at both ends).
    void fireStateChange(EntityInterface* item, int oldState, int newState);

    // The use slots the item occupies in its holder's hands.
    void addSlotGroup(int slot) { m_slotGroups.push_back(slot); }
    int getSlotGroupCount() const { return static_cast<int>(m_slotGroups.size()); }
    // An index outside the list throws CQelRangeException.
    int getSlotGroup(int index) const;

    // The group class is an entity class of the content, not held.
    EntityClass* getGroupClass() const { return m_groupClass; }
    void setGroupClass(EntityClass* groupClass) { m_groupClass = groupClass; }

    ORB_ITEM_MEMBER(int, UseType, utUse)
    ORB_ITEM_MEMBER(int, OzeBlockType, noBlockType)
    ORB_ITEM_MEMBER(double, PickUpTime, 0)
    ORB_ITEM_MEMBER(double, DropTime, 0)
    ORB_ITEM_MEMBER(double, EquipTime, 0)
    ORB_ITEM_MEMBER(double, UnEquipTime, 0)
    ORB_ITEM_MEMBER(double, UseTime, 0)
    ORB_ITEM_MEMBER(double, UnUseTime, 0)
    ORB_ITEM_MEMBER(CQelString, BitmapFileName, CQelString())
    ORB_ITEM_MEMBER(CQelString, BitmapFileXML, CQelString())
    ORB_ITEM_MEMBER(CQelString, BitmapAlpha, CQelString())
    ORB_ITEM_MEMBER(CRect, BitmapRect, CRect(0, 0, 1, 1))
    ORB_ITEM_MEMBER(CQelString, BitmapFileNameSecondary, CQelString())
    ORB_ITEM_MEMBER(CQelString, BitmapFileSecondaryXML, CQelString())
    ORB_ITEM_MEMBER(CQelString, BitmapAlphaSecondary, CQelString())
    ORB_ITEM_MEMBER(CRect, BitmapRectSecondary, CRect(0, 0, 1, 1))
    ORB_ITEM_MEMBER(CQelString, Item_Icon_Primary, CQelString())
    ORB_ITEM_MEMBER(CQelString, Item_Icon_Secondary, CQelString())
    ORB_ITEM_MEMBER(int, Item_Icon_Mode, icNormal)
    ORB_ITEM_MEMBER(float, Cost, 0)
    ORB_ITEM_MEMBER(float, Weight, 0)
    ORB_ITEM_MEMBER(bool, GroupAble, false)
    ORB_ITEM_MEMBER(int, ListPosition, 0)
    ORB_ITEM_MEMBER(CQelString, ItemName, CQelString(u"UNKNOWN"))
    ORB_ITEM_MEMBER(CQelString, ItemDescription, CQelString())
    ORB_ITEM_MEMBER(bool, ItemIsBook, false)
    ORB_ITEM_MEMBER(CQelString, ItemBookText, CQelString())
    ORB_ITEM_MEMBER(CQelString, HelpString, CQelString())
    ORB_ITEM_MEMBER(CQelString, InventoryTool, CQelString())
    ORB_ITEM_MEMBER(int, InventoryMode, 0)
    ORB_ITEM_MEMBER(bool, AskPickUp, false)
    ORB_ITEM_MEMBER(bool, AskDrop, false)
    ORB_ITEM_MEMBER(bool, AskEquip, false)
    ORB_ITEM_MEMBER(bool, AskUnEquip, false)
    ORB_ITEM_MEMBER(bool, AskUse, false)
    ORB_ITEM_MEMBER(bool, AskUnUse, false)
    ORB_ITEM_MEMBER(bool, UseAble, false)
    ORB_ITEM_MEMBER(int, Priority, 0)

    ORB_ITEM_INPUT(bool, DestroyAfterUsage, false)
    ORB_ITEM_INPUT(int, GravityModifierLevel, 0)
    ORB_ITEM_INPUT(bool, DoPush, false)
    ORB_ITEM_INPUT(float, PushImpulse, 100)
    ORB_ITEM_INPUT(bool, DestroyAfterPickUp, false)
    // Nothing is picked up without a source that allows it.
    ORB_ITEM_INPUT(bool, AllowPickUp, false)
    ORB_ITEM_INPUT(bool, AllowDrop, true)
    ORB_ITEM_INPUT(bool, AllowEquip, true)
    ORB_ITEM_INPUT(bool, AllowUnEquip, true)
    ORB_ITEM_INPUT(bool, AllowUse, true)
    ORB_ITEM_INPUT(bool, AllowUnUse, true)
    ORB_ITEM_INPUT(float, Quality, 1.0f)

public:
    // Per-entity writes: only an input that is a per-entity instance
    // property of the matching type takes the value; otherwise nothing
    // happens.
    void setDestroyAfterUsageValue(Entity* entity, bool value);
    void setGravityModifierLevelValue(Entity* entity, int value);
    void setDoPushValue(Entity* entity, bool value);
    void setPushImpulseValue(Entity* entity, float value);

private:
    template <class T>
    static T inputValue(IValue<T>* source, Entity* entity, T unset)
    {
        return source ? source->getValue(entity) : unset;
    }
    static void fire(StateSource* source, EntityInterface* item, Entity* other);

    EntityClass* m_groupClass = nullptr;
    std::vector<int32_t> m_slotGroups;
    StateSource* m_onAskPickUp;
    StateSource* m_onAskDrop;
    StateSource* m_onAskUse;
    StateSource* m_onAskUnUse;
    StateSource* m_onAskEquip;
    StateSource* m_onAskUnEquip;
    StateSource* m_onPickUp;
    StateSource* m_onDrop;
    StateSource* m_onUse;
    StateSource* m_onUnUse;
    StateSource* m_onEquip;
    StateSource* m_onUnEquip;
};

#undef ORB_ITEM_MEMBER
#undef ORB_ITEM_INPUT

} // namespace QelGame
