// Item description benchmark, against a reference in the same run:
//   page   the description page a HUD inventory's viewer reads each frame,
//          for each of the 48 items of a complex inventory in turn (a third
//          of them books): built from the texts the inventory keeps for the
//          selection (name, cost and weight as a player reads them, description;
//          made once, as a selection change makes them) and the book switch
//          asked of the item's class, against the same values read from
//          plain arrays of the items and the page assembled with plain
//          appends into a std::u16string (numbers by std::to_chars each
//          time); the set-up checks that both give the same pages
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "PlainItemPage.h"

#include <string>
#include <vector>

#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "item/ItemDescriptionPage.h"
#include "item/ItemModul.h"
#include "support/InventoryWorld.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;
using benchpage::plain;
using benchpage::PlainItem;
using benchpage::plainPage;

constexpr int kItems = 48;

void BM_ItemDescriptionPage_vs_plainAppends(benchmark::State& state)
{
    QuietLog quiet;
    gametest::InventoryWorld world;
    ComplexInventoryModul* inventory = nullptr;
    GameEntity* chest = world.makeCarrierClass(u"Chest", [&](GameEntity* cls) {
        inventory = new ComplexInventoryModul(cls);
        return inventory;
    });
    Entity* owner = world.spawn(chest);
    for (int i = 0; i < kItems; ++i) {
        const std::string n = std::to_string(i);
        const std::u16string className = u"Item" + plain(fromUtf8(n));
        GameEntity* cls = world.makeItemClass(className.c_str(), 0.25f * static_cast<float>(i));
        ItemModul* modul = cls->getItemModul();
        modul->setItemName(CQelString(u"Iron & Coal ") + CQelString(fromUtf8(n)));
        modul->setCost(1.5f * static_cast<float>(i));
        modul->setItemDescription(u"<b>Smelted</b> in a furnace; used for tools, rails and machines.");
        modul->setItemIsBook(i % 3 == 0);
        modul->setItemBookText(u"<p>Chapter one</p><p>The mine lies north of the river.</p>");
        inventory->addItem(owner, world.spawn(cls, esInventory));
    }
    // The inventory's items, as the selection finds them.
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    inventory->getInventoryData(owner)->getItemList(classes, lists);
    std::vector<Entity*> items;
    std::vector<ItemDescriptionTexts> kept;
    std::vector<PlainItem> plainItems;
    for (CInventoryDataItems* list : lists) {
        Entity* item = list->getItemList(0)->getEntity();
        const ItemModul* modul = itemModulOfClass(item->getEntityClass());
        items.push_back(item);
        kept.push_back(describeItem(item));
        plainItems.push_back({plain(modul->getItemName()), plain(modul->getItemDescription()),
                              plain(modul->getItemBookText()), modul->getCost(), modul->getWeight(),
                              modul->getItemIsBook()});
    }
    if (static_cast<int>(items.size()) != kItems) {
        state.SkipWithError("the inventory does not hold one entry per item class");
        return;
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (plain(itemDescriptionPage(items[i], kept[i])) != plainPage(plainItems[i])) {
            state.SkipWithError("the page differs from the plainly assembled one");
            return;
        }
    }

    PairTimer timer;
    size_t units = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (size_t i = 0; i < items.size(); ++i)
                units += static_cast<size_t>(itemDescriptionPage(items[i], kept[i]).length());
        });
        timer.ref += PairTimer::time([&] {
            for (const PlainItem& item : plainItems)
                units += plainPage(item).size();
        });
    }
    benchmark::DoNotOptimize(units);
    timer.report(state, kItems);
}
BENCHMARK(BM_ItemDescriptionPage_vs_plainAppends)->Unit(benchmark::kMicrosecond);

} // namespace
