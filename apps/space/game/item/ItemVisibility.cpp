/*
 * Decides whether an item is shown in a given environment, one small condition per class.
 * ItemModul asks its conditions in turn and stops at the first refusal, so a condition that does
 * not apply to an item has to answer true. The answers here come from the item module and the
 * environment; the entity argument is not used.
 */
#include "item/ItemVisibility.h"

#include "entity/Entity.h"
#include "io/ClassRegistry.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "store/Accessors.h"
#include "store/DescOperator.h"

namespace QelGame {

QEL_REGISTER_CLASS(ItemVisible, SCode(ItemVisible::classNumber));
QEL_REGISTER_CLASS(ItemCheckInventoryTool, SCode(ItemCheckInventoryTool::classNumber));
QEL_REGISTER_CLASS(ItemCheckInventoryMode, SCode(ItemCheckInventoryMode::classNumber));
QEL_REGISTER_CLASS(ItemNoTrade, SCode(ItemNoTrade::classNumber));
QEL_REGISTER_CLASS(ItemAbilitiesCheck, SCode(ItemAbilitiesCheck::classNumber));

void ItemVisible::describeProperties(CEntityModulDescOperator* op, int /*flags*/)
{
    op->setParent(u"ReferenceADR");
}

// The base condition refuses, so a plain ItemVisible in an item's list hides that item.
bool ItemVisible::isVisible(Entity* /*entity*/, ItemModul* /*item*/, const ItemEnvironment& /*environment*/)
{
    return false;
}

void ItemCheckInventoryTool::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ItemVisible::describeProperties(op, flags);
    op->setParent(u"ItemVisible");
}

bool ItemCheckInventoryTool::isVisible(Entity* /*entity*/, ItemModul* item, const ItemEnvironment& environment)
{
    // Without an item or a recipe there is no tool to require, and the condition agrees.
    COstrelRecipe* recipe = item ? item->getRecipe() : nullptr;
    if (!recipe)
        return true;
    const CQelString& tool = recipe->getTool();
    if (!tool.isEmpty() && !environment.InventoryTool.isEmpty() && tool == environment.InventoryTool)
        return true;
    // Reached when the tools differ or one is empty: a recipe needing no tool shows everywhere,
    // one needing a tool stays hidden where the environment names none.
    return tool.isEmpty();
}

void ItemCheckInventoryMode::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ItemVisible::describeProperties(op, flags);
    op->setParent(u"ItemVisible");
}

bool ItemCheckInventoryMode::isVisible(Entity* /*entity*/, ItemModul* item, const ItemEnvironment& environment)
{
    // Mode 0 on either side fits everything: item mode 2 shows in environment mode 2 or 0 but not
    // in 3. A null item counts as mode 0.
    const int mode = item ? item->getInventoryMode() : 0;
    return mode == environment.InventoryMode || mode == 0 || environment.InventoryMode == 0;
}

void ItemNoTrade::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ItemVisible::describeProperties(op, flags);
    op->setParent(u"ItemVisible");
}

bool ItemNoTrade::isVisible(Entity* /*entity*/, ItemModul* /*item*/, const ItemEnvironment& environment)
{
    return !environment.Trade;
}

void ItemAbilitiesCheck::describeProperties(CEntityModulDescOperator* op, int flags)
{
    ItemVisible::describeProperties(op, flags);
    op->setParent(u"ItemVisible");
    op->addProperty(u"AbilityName", new CUniversalVarAccessTemplate<CQelString>(&m_abilityName), CQelString());
    op->addProperty(u"MinValue", new CUniversalVarAccessTemplate<int>(&m_minValue), CQelString(u"0"));
}

bool ItemAbilitiesCheck::isVisible(Entity* /*entity*/, ItemModul* /*item*/, const ItemEnvironment& environment)
{
    // The ability is tested on the environment's player, not on the entity passed in.
    return isReachedBy(environment.PlayerEntity);
}

} // namespace QelGame
