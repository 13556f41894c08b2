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

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "event/EventSource.h"
#include "item/ItemVisibility.h"
#include "math/Box.h"
#include "modul/Value.h"
#include "modul/EntityModulContainer.h"
#include "text/QelString.h"

class COstrelRecipe;
template <class T>
class CDefaultItem;

namespace QelGame {

class CBaseEntityDescription;
struct TOstrelItemInfo;

// One command of an item: the number its holder's use-item module sends,
// whether it fires at most once per press (single) or repeats while held,
// the least time between two firings, its "P1" output (a child of the item
// module) and, for a repeating command registered with the module, the
// per-entity held flag.
class ItemCommandModul : public ReferenceADR {
public:
    using Source = EventSource1P<Entity*>;
    ItemCommandModul(int id, bool single, double interval, Source* source)
        : m_id(id), m_single(single), m_interval(interval), m_source(source)
    {
    }
    int getCommandId() const { return m_id; }
    bool isSingle() const { return m_single; }
    double getInterval() const { return m_interval; }
    Source* getSource() const { return m_source; }
    CDefaultItem<bool>* getPressedItem() const { return m_pressed; }
    CDefaultItem<bool>*& pressedItemSlot() { return m_pressed; }

private:
    int m_id;
    bool m_single;
    double m_interval;
    Source* m_source;
    CDefaultItem<bool>* m_pressed = nullptr;
};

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
    // Releases the recipe; the lists release their entries.
    ~ItemModul() override;

    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemModul"); }
    CQelString getCategory() override { return CQelString(u"Game"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The container's, then the item "<name>NextAllowedPress" and one held
    // flag "<name><position>pressedcommand" per repeating command.
    void doRegister(CNodeDescription* stateDescription) override;
    // Each clears the entity's held flags after the container's.
    void afterLoad(EntityInterface* entity) override;
    void destroyEntity(EntityInterface* entity) override;
    // Kind 3 (the holder's per-frame notice): the repeat of held commands;
    // kind 4: the held flags are cleared. Not passed on to the children.
    void notifyAll(EntityInterface* entity, int kind, CQelOB* argument) override;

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

    // The asks before an action: each fires its on-ask source for the item
    // with P1 = the acting entity, then answers the allow input's value for
    // the item (pick-up and drop evaluate it while the acting entity stands
    // in as the item's inventory parent, which is put back afterwards), or
    // its unset value (false for a pick-up, true for the others).
    bool askPickUp(EntityInterface* item, Entity* acting);
    bool askDrop(EntityInterface* item, Entity* acting);
    bool askUse(EntityInterface* item, Entity* acting);
    bool askUnUse(EntityInterface* item, Entity* acting);
    bool askEquip(EntityInterface* item, Entity* acting);
    bool askUnEquip(EntityInterface* item, Entity* acting);

    // The state change of an item: walks from the old state to the new one
    // in single steps and fires each step's source with the item's
    // inventory parent (esNone counts as esWorld at both ends).
    void fireStateChange(EntityInterface* item, int oldState, int newState);

    // The use slots the item occupies in its holder's hands.
    void addSlotGroup(int slot) { m_slotGroups.push_back(slot); }
    int getSlotGroupCount() const { return static_cast<int>(m_slotGroups.size()); }
    // An index outside the list throws CQelRangeException.
    int getSlotGroup(int index) const;

    // The visibility conditions (one reference each). Indices outside the
    // list (0 .. count for insert) throw CQelRangeException.
    void addItemVisibility(ItemVisible* condition) { m_visibility.pushBack(condition); }
    void insertItemVisibility(int index, ItemVisible* condition);
    ItemVisible* getItemVisibility(int index) const;
    int getItemVisibilityCount() const { return m_visibility.getCount(); }
    void deleteItemVisibility(int index);
    // An object not in the list leaves it as it is.
    void removeItemVisibility(ItemVisible* condition) { m_visibility.removeValue(condition); }
    int indexOfItemVisibility(ItemVisible* condition) const { return m_visibility.indexOf(condition); }
    void clearItemVisibility() { m_visibility.clear(); }
    // Every condition agrees (none: visible), asked in list order up to the
    // first refusal.
    bool isItemVisible(Entity* entity, const ItemEnvironment& environment);
    // False when a condition is an ItemNoTrade.
    bool allowTrade() const;

    // ---- icons and texts
    // The icon of that name in the icon atlas of the server of the module's
    // class (the first bitmap, in the order of loading, holding an object of
    // that name): the bitmap's image name and the object's bounds become the
    // primary pair (BitmapFileName, BitmapRect), or with secondary the
    // secondary pair. A name not found is logged ("Icon not found: <name>")
    // unless it is empty; nothing changes then. So is an icon whose bounds
    // are no finite numbers, negative, or inverted (a maximum below its
    // minimum).
    void setIconFromAtlas(const CQelString& name, bool secondary);
    // Without a description: the primary icon of that name, which becomes
    // the primary icon name (a recipe shows it as its result). With one: the
    // description applied, then both of its icons from the atlas.
    void setupIcons(const CQelString& name, CBaseEntityDescription* description);
    // The description's shown texts (translated), icon names, icon mode,
    // cost and weight; nothing without a description.
    void applyDescription(CBaseEntityDescription* description);
    // A mod's item record: texts, icon names and files (an icon file with
    // its layer description is loaded into the atlas first), both icons from
    // the atlas, cost and weight.
    void applyItemInfo(const TOstrelItemInfo& info);
    // The required level of the first abilities condition on
    // "gameabilities_Building_Technology"; 0 without one.
    int getBuildingTechnologyLevel() const;

    // The recipe a recipe item shows; one reference held.
    COstrelRecipe* getRecipe() const { return m_recipe.get(); }
    void setRecipe(COstrelRecipe* recipe);

    // Commands. addCommand makes the command's output (a child) and answers
    // it; commands added after doRegister get no held flag.
    ItemCommandModul::Source* addCommand(int id, bool single, double interval);
    ItemCommandModul* findCommand(int id) const;
    ItemCommandModul::Source* getCommandSource(int id) const;
    int getCommandCount() const { return static_cast<int>(m_commands.size()); }
    // The commands in the order they were added; null outside them.
    ItemCommandModul* getCommand(int index) const
    {
        return index >= 0 && index < getCommandCount() ? m_commands[size_t(index)].get() : nullptr;
    }
    // A command key went down (released false) or up for the item held in
    // the user's main slot, at the server's game time.
    void pressCommand(EntityInterface* item, int id, bool released, Entity* user);
    // Fires every held repeating command once NextAllowedPress has come,
    // with the item's holder as "P1".
    void repeatHeldCommands(EntityInterface* item);
    void setCommandPressed(Entity* entity, ItemCommandModul* command, bool pressed);
    bool isCommandPressed(Entity* entity, ItemCommandModul* command) const;
    double getNextAllowedPress(Entity* entity) const;
    void setNextAllowedPress(Entity* entity, double time);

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
    void clearPressedCommands(Entity* entity);
    bool ask(StateSource* source, IValue<bool>* allow, bool unset, EntityInterface* item, Entity* acting,
             bool asHolder);

    EntityClass* m_groupClass = nullptr;
    qel_refptr<COstrelRecipe> m_recipe;
    CReferenceGrowList<ItemVisible> m_visibility;
    std::vector<qel_refptr<ItemCommandModul>> m_commands;
    CDefaultItem<double>* m_nextAllowedPress = nullptr;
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
