// The HUD inventories of HUDInventoryWorld with the abilities of the player
// and a recipe list of its own (the content registers none): stackable
// goods, recipes laid out cell by cell, and recipe items that carry them.
#pragma once

#include <initializer_list>
#include <utility>

#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "item/ItemsController.h"
#include "support/HUDInventoryWorld.h"
#include "support/PlayerAbilities.h"

namespace gametest {

struct CraftingWorld : HUDInventoryWorld {
    using Cell = std::pair<const char16_t*, int>;

    CraftingWorld() : abilities(player), controller(new COstrelItemsController()) {}

    // A width x height recipe, the cells given row after row (an empty name
    // or null is an empty cell), with its result.
    static qel_refptr<COstrelRecipe> recipe(int width, int height, std::initializer_list<Cell> cells,
                                            const char16_t* result, int resultCount = 1)
    {
        qel_refptr<COstrelRecipe> r(new COstrelRecipe(width, height));
        int index = 0;
        for (const Cell& cell : cells)
            r->setData(index++, TOstrelOneElement(CQelString(cell.first ? cell.first : u""), cell.second));
        r->setResult(TOstrelOneElement(CQelString(result), resultCount));
        return r;
    }
    // A compiled recipe item class that carries the recipe.
    QelGame::GameEntity* makeRecipeItem(const char16_t* name, COstrelRecipe* r)
    {
        QelGame::GameEntity* cls = makeGoods(name, false);
        cls->getItemModul()->setRecipe(r);
        return cls;
    }
    // count stackable items of the class put into the holder's bag.
    void stock(QelGame::Entity* holder, QelGame::EntityClass* cls, int count) { bag->addItems(holder, cls, count); }

    PlayerAbilities abilities;
    qel_refptr<COstrelItemsController> controller;
};

} // namespace gametest
