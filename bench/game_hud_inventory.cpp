// HUD inventory benchmark, against a reference in the same run:
//   frame  everything the GUI reads of one HUD inventory in a frame: its 25
//          value sources (weights of the shown inventory, the selection's
//          description texts and page, block type, crafting state, button
//          states and amount labels), for a player holding 48 item classes
//          (stacks and single items, an icNormal64 stack selected), against
//          the same values computed from plain arrays of the inventory's
//          items (weight summed over them, the selected entry found by
//          index) and the page assembled with plain appends; the set-up
//          checks that both give the same values
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "PlainItemPage.h"

#include <string>
#include <vector>

#include "entity/GameEntity.h"
#include "hud/HUDInventory.h"
#include "inventory/ComplexInventoryModul.h"
#include "inventory/InventoryData.h"
#include "item/ItemModul.h"
#include "support/HUDInventoryWorld.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;
using benchpage::plain;

constexpr int kClasses = 48;

// What a plain implementation keeps of an inventory entry.
struct PlainEntry {
    benchpage::PlainItem item;
    int count = 0;
    bool groupAble = false;
    bool icon64 = false;
};

// The frame's values, as both sides give them.
struct FrameValues {
    float weight = 0, maxWeight = 0;
    bool under = false, over = false;
    std::u16string name, cost, weightText, status, description, page;
    int blockType = 0;
    std::u16string result, tool;
    bool craft = false, autoCraft = false, craft10 = false, craft100 = false;
    bool selected = false, selected8 = false, selected64 = false, selected640 = false;
    std::u16string number1, number8, number64, number640;
    bool operator==(const FrameValues&) const = default;
};

FrameValues ourFrame(HUDInventory* hud, Entity* e)
{
    FrameValues v;
    v.weight = hud->getWeightSource()->getValue(e);
    v.maxWeight = hud->getMaxWeightExternSource()->getValue(e);
    v.under = hud->getUnderMaxWeightSource()->getValue(e);
    v.over = hud->getOverMaxWeightSource()->getValue(e);
    v.name = plain(hud->getItemNameSource()->getValue(e));
    v.cost = plain(hud->getItemCostSource()->getValue(e));
    v.weightText = plain(hud->getItemWeightSource()->getValue(e));
    v.status = plain(hud->getItemStatusSource()->getValue(e));
    v.description = plain(hud->getItemDescriptionSource()->getValue(e));
    v.page = plain(hud->getItemHtmlInfoSource()->getValue(e));
    v.blockType = hud->getMaterialBlockTypeSource()->getValue(e);
    v.result = plain(hud->getCraftingResultSource()->getValue(e));
    v.tool = plain(hud->getCraftingToolLabel()->getValue(e));
    v.craft = hud->getCraftingSource()->getValue(e);
    v.autoCraft = hud->getAutomaticCraftingSource()->getValue(e);
    v.craft10 = hud->getCrafting10Source()->getValue(e);
    v.craft100 = hud->getCrafting100Source()->getValue(e);
    v.selected = hud->getSelectedSource()->getValue(e);
    v.selected8 = hud->getSelectedSource8()->getValue(e);
    v.selected64 = hud->getSelectedSource64()->getValue(e);
    v.selected640 = hud->getSelectedSource640()->getValue(e);
    v.number1 = plain(hud->getSelectedNumber1Source()->getValue(e));
    v.number8 = plain(hud->getSelectedNumber8Source()->getValue(e));
    v.number64 = plain(hud->getSelectedNumber64Source()->getValue(e));
    v.number640 = plain(hud->getSelectedNumber640Source()->getValue(e));
    return v;
}

FrameValues plainFrame(const std::vector<PlainEntry>& entries, int selected, float maxWeight, int maxCount)
{
    FrameValues v;
    for (const PlainEntry& entry : entries)
        v.weight += entry.item.weight * static_cast<float>(entry.count);
    v.maxWeight = maxWeight;
    v.under = v.weight <= maxWeight;
    v.over = v.weight > maxWeight;
    const PlainEntry& entry = entries[static_cast<size_t>(selected)];
    v.name = entry.item.name;
    benchpage::appendFixed(v.cost, entry.item.cost);
    benchpage::appendFixed(v.weightText, entry.item.weight);
    v.description = entry.item.description;
    v.page = benchpage::plainPage(entry.item);
    v.blockType = -1;
    v.craft = v.autoCraft = maxCount > 0;
    v.craft10 = maxCount > 7;
    v.craft100 = maxCount > 63;
    v.selected = true;
    v.selected8 = v.selected64 = v.selected640 = !entry.groupAble || entry.count > 0;
    v.number1 = entry.icon64 ? u"1.0" : u"1";
    v.number8 = entry.icon64 ? u"10.0" : u"10";
    v.number64 = u"(all)";
    v.number640 = entry.icon64 ? u"10.0" : u"640";
    return v;
}

void BM_HUDInventoryFrame_vs_plainArrays(benchmark::State& state)
{
    QuietLog quiet;
    gametest::HUDInventoryWorld world;
    Entity* e = world.spawnPlayer();
    std::vector<PlainEntry> entries;
    for (int i = 0; i < kClasses; ++i) {
        const std::u16string name = u"Goods" + plain(fromUtf8(std::to_string(i)));
        const bool groupAble = i % 2 == 0;
        GameEntity* cls = world.makeGoods(name.c_str(), groupAble, i % 4 == 0 ? ItemModul::icNormal64 : 0,
                                          0.5f * static_cast<float>(i), 0.125f * static_cast<float>(i));
        ItemModul* modul = cls->getItemModul();
        modul->setItemDescription(u"<b>Raw</b> goods for the workshop.");
        const int count = groupAble ? 10 + i : 1;
        if (groupAble)
            world.bag->addItems(e, cls, count);
        else
            world.giveItem(e, cls);
        entries.push_back({{plain(modul->getItemName()), plain(modul->getItemDescription()), {}, modul->getCost(),
                            modul->getWeight(), false},
                           count, groupAble, modul->getItem_Icon_Mode() == ItemModul::icNormal64});
    }
    const int selected = 20; // an icNormal64 stack
    world.mine->setInventoryValue(e, selected);
    world.mine->setSelectionIndex(e, 0);
    world.mine->setSelectionClass(e, CQelString(entries[selected].item.name.c_str(), false));
    world.mine->updateDescription(e);
    const float maxWeight = world.mine->getMaxWeight(e);
    if (!(ourFrame(world.mine, e) == plainFrame(entries, selected, maxWeight, 0)) || !entries[selected].icon64) {
        state.SkipWithError("the HUD inventory's values differ from the plainly computed ones");
        return;
    }

    PairTimer timer;
    size_t units = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { units += ourFrame(world.mine, e).page.size(); });
        timer.ref += PairTimer::time([&] { units += plainFrame(entries, selected, maxWeight, 0).page.size(); });
    }
    benchmark::DoNotOptimize(units);
    timer.report(state, 1);
}
BENCHMARK(BM_HUDInventoryFrame_vs_plainArrays)->Unit(benchmark::kMicrosecond);

} // namespace
