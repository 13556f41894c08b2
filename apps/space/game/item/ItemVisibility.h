// Conditions under which an item shows in an inventory view, and the record
// of the situation the view asks in. An item is visible when every one of
// its conditions agrees; ItemNoTrade also keeps it out of every trade.
#pragma once

#include "core/QelOB.h"
#include "rules/AbilityMinimum.h"
#include "text/QelString.h"

namespace QelGame {

class Entity;
class GameEntity;
class HUDInventory;
class ItemModul;

// What the inventory view shows: whose inventory, whether a trade goes on,
// the crafting tool in use (empty: none) and the category (0: all).
struct ItemEnvironment {
    Entity* PlayerEntity = nullptr;
    GameEntity* PlayerGameEntity = nullptr;
    bool Trade = false;
    QelGame::HUDInventory* HUDInventory = nullptr;
    CQelString InventoryTool;
    int InventoryMode = 0;

    Entity* getPlayerEntity() const { return PlayerEntity; }
    GameEntity* getPlayerGameEntity() const { return PlayerGameEntity; }
    bool getTrade() const { return Trade; }
    QelGame::HUDInventory* getHUDInventory() const { return HUDInventory; }
    const CQelString& getInventoryTool() const { return InventoryTool; }
};

// The base answers never; shared by reference.
class ItemVisible : public ReferenceADR {
public:
    static constexpr int classNumber = 4693785;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemVisible"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    // The entity is not read by the conditions here (the view passes none).
    virtual bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment);
};

// Visible when the item's recipe needs no tool or the view's tool is it.
class ItemCheckInventoryTool : public ItemVisible {
public:
    static constexpr int classNumber = 5463536;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemCheckInventoryTool"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment) override;
};

// Visible when the item's InventoryMode is the view's, or either is 0.
class ItemCheckInventoryMode : public ItemVisible {
public:
    static constexpr int classNumber = 45346455;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemCheckInventoryMode"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment) override;
};

// Visible outside trades; an item carrying it is never traded.
class ItemNoTrade : public ItemVisible {
public:
    static constexpr int classNumber = 6453435;
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemNoTrade"); }
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment) override;
};

// Visible when the player's value of the named ability reaches the
// minimum (a view without player counts as value 0).
class ItemAbilitiesCheck : public ItemVisible, public AbilityMinimum {
public:
    static constexpr int classNumber = 8466456;
    ItemAbilitiesCheck() = default;
    ItemAbilitiesCheck(const CQelString& abilityName, int minValue) : AbilityMinimum(abilityName, minValue) {}
    SCode GetTypeCode() override { return SCode(classNumber); }
    CQelString getClassName() override { return CQelString(u"ItemAbilitiesCheck"); }
    // "AbilityName" and "MinValue" after the parent "ItemVisible".
    void describeProperties(CEntityModulDescOperator* op, int flags) override;
    bool isVisible(Entity* entity, ItemModul* item, const ItemEnvironment& environment) override;
};

} // namespace QelGame
