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
//   rebuild  the inventory bridge's rebuild of a box of 2,000 stacks (40
//          classes of 50 single items, at 8 list positions) after a change
//          of the inventory, against the same entries made from plain
//          records and put in order with std::stable_sort; the set-up checks
//          that both give the same order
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
#include "hudbridge/InventoryBridges.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "support/HUDInventoryWorld.h"
#include "support/InventoryBridgeWorld.h"

#include <algorithm>
#include "text/TextConvert.h"

namespace {

using namespace QelGame;
using benchpage::plain;

// Even indexes become stacks and odd ones single items. An index divisible by 4 also gets the
// icNormal64 icon mode, so the 48 classes split into 24 stacks, 12 of them icNormal64, and 24
// single items.
constexpr int kClasses = 48;

// What a plain implementation keeps of an inventory entry.
struct PlainEntry {
    benchpage::PlainItem item;
    int count = 0;
    // Decides whether the amount buttons depend on the count, see plainFrame.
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
    // Compares member by member, floats included, with no tolerance. That works because the goods'
    // costs and weights are multiples of 0.5 and 0.125, which floats hold exactly, as they do the
    // small sums made of them. A new member joins the comparison by itself and so has to be filled
    // in both ourFrame and plainFrame.
    bool operator==(const FrameValues&) const = default;
};

// Reads each source once for the entity and copies the texts into std::u16string, so the copying
// counts towards the timed side as well. Nothing here changes the selection or the inventory.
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

// The selected index must lie within entries, as it is not checked. The members not set here
// (status, result and tool) stay empty, so the set-up check also demands that the HUD gives empty
// texts for them.
FrameValues plainFrame(const std::vector<PlainEntry>& entries, int selected, float maxWeight, int maxCount)
{
    FrameValues v;
    // A class weighs its unit weight times its count, so this loop visits all 48 entries on each
    // call.
    for (const PlainEntry& entry : entries)
        v.weight += entry.item.weight * static_cast<float>(entry.count);
    v.maxWeight = maxWeight;
    // A weight equal to the limit still counts as under, so exactly one of the two flags is set.
    v.under = v.weight <= maxWeight;
    v.over = v.weight > maxWeight;
    const PlainEntry& entry = entries[static_cast<size_t>(selected)];
    // The detail gives the held stack's cost and weight.
    auto item = entry.item;
    // Scales the local copy and leaves the entry's unit values alone for the next frame. The
    // selected stack of 30 pieces shows 30 times the unit cost, while a count of 0 would show the
    // values of one piece. This has to come before the texts and the page, which are made from the
    // scaled values.
    item.cost *= static_cast<float>(std::max(entry.count, 1));
    item.weight *= static_cast<float>(std::max(entry.count, 1));
    v.name = item.name;
    benchpage::appendFixed(v.cost, item.cost);
    benchpage::appendFixed(v.weightText, item.weight);
    v.description = item.description;
    v.page = benchpage::plainPage(item);
    v.blockType = -1;
    // The benchmark passes a maxCount of 0, which leaves the four crafting flags false.
    v.craft = v.autoCraft = maxCount > 0;
    // The thresholds are 8 and 64 pieces, whatever the names say: a maxCount of 8 sets craft10,
    // and 64 sets craft100.
    v.craft10 = maxCount > 7;
    v.craft100 = maxCount > 63;
    v.selected = true;
    // A single item passes whatever its count, a stack needs at least one piece. The selected
    // stack passes with 30.
    v.selected8 = v.selected64 = v.selected640 = !entry.groupAble || entry.count > 0;
    // For the selected icNormal64 stack the four labels read 64, 640, (all) and 640; without that
    // icon mode the first two would be 1 and 10.
    v.number1 = entry.icon64 ? u"64" : u"1";
    v.number8 = entry.icon64 ? u"640" : u"10";
    v.number64 = u"(all)";
    v.number640 = u"640";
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
        // Stacks differ in size, from 10 pieces for class 0 to 56 for class 46.
        const int count = groupAble ? 10 + i : 1;
        if (groupAble)
            world.bag->addItems(e, cls, count);
        else
            world.giveItem(e, cls);
        // The plain entry is filled from the item module's getters and not from the loop's
        // numbers, so both sides start from the same names, costs and weights.
        entries.push_back({{plain(modul->getItemName()), plain(modul->getItemDescription()), {}, modul->getCost(),
                            modul->getWeight(), false},
                           count, groupAble, modul->getItem_Icon_Mode() == ItemModul::icNormal64});
    }
    // Index 20 is even and divisible by 4, and its stack holds 10 + 20 = 30 pieces.
    const int selected = 20; // an icNormal64 stack
    world.mine->setInventoryValue(e, selected);
    world.mine->setSelectionIndex(e, 0);
    // The item name serves as the class name here, so the goods must keep the two equal.
    world.mine->setSelectionClass(e, CQelString(entries[selected].item.name.c_str(), false));
    // Runs after the value, index and class of the selection are set. It is not repeated in the
    // timed loop, which therefore measures reads of an unchanged selection.
    world.mine->updateDescription(e);
    const float maxWeight = world.mine->getMaxWeight(e);
    // The icon64 test makes sure that the 64 labels are the ones compared, should the class
    // pattern or the selected index change.
    if (!(ourFrame(world.mine, e) == plainFrame(entries, selected, maxWeight, 0)) || !entries[selected].icon64) {
        state.SkipWithError("the HUD inventory's values differ from the plainly computed ones");
        return;
    }

    PairTimer timer;
    size_t units = 0;
    for (auto _ : state) {
        // Adding up the page lengths gives the computed frames a use, so that the work is not
        // optimised away.
        timer.ours += PairTimer::time([&] { units += ourFrame(world.mine, e).page.size(); });
        timer.ref += PairTimer::time([&] { units += plainFrame(entries, selected, maxWeight, 0).page.size(); });
    }
    benchmark::DoNotOptimize(units);
    timer.report(state, 1);
}
BENCHMARK(BM_HUDInventoryFrame_vs_plainArrays)->Unit(benchmark::kMicrosecond);

// ---- the inventory bridge's rebuild

struct PlainStack {
    // The sort key; several classes share a position.
    int position = 0;
    CQelString name, key, description, bitmap;
    float cost = 0, weight = 0;
    int slot = 0;
};

void BM_InventoryRebuild_vs_stableSort(benchmark::State& state)
{
    QuietLog quiet;
    gametest::InventoryBridgeWorld world;
    world.inventoryElement(u"mine");
    std::vector<PlainStack> plainStacks;
    for (int c = 0; c < 40; ++c) {
        const std::u16string name = u"Goods" + plain(fromUtf8(std::to_string(c)));
        // Multiplying by 7 modulo 8 gives the positions 0, 7, 6, 5 and so on, so the classes are
        // not created in sorted order. Five classes share each position, for instance 0, 8, 16, 24
        // and 32 at position 0, which puts the order of ties to the test.
        GameEntity* cls = world.goods(name.c_str(), (c * 7) % 8);
        // Set before the items are given, so that 50 gifts make 50 entries and not one stack.
        cls->getItemModul()->setGroupAble(false);
        cls->getItemModul()->setItemDescription(CQelString(u"Raw goods."));
        for (int j = 0; j < 50; ++j)
            world.give(cls);
    }
    world.client->think(0.1);
    auto* bridge = dynamic_cast<InventoryHUDBridge*>(world.bridge(0)->getChild(0));
    // If either cast fails, box is null, same becomes false below, and the benchmark ends before
    // the timed loop uses bridge or box.
    auto* box = bridge ? dynamic_cast<CEInventoryBox*>(bridge->getWidget()) : nullptr;
    CInventoryData* data = world.bag->getInventoryData(world.player);
    std::vector<EntityClass*> classes;
    std::vector<CInventoryDataItems*> lists;
    // Fills two parallel vectors: lists[c] holds the items of classes[c].
    data->getItemList(classes, lists);
    for (size_t c = 0; c < classes.size(); ++c) {
        ItemModul* item = itemModulOfClass(classes[c]);
        for (int j = 0; j < lists[c]->getItemListCount(); ++j)
            plainStacks.push_back({item->getListPosition(), item->getItemName(), classes[c]->getEntityName(),
                                   item->getItemDescription(), item->getBitmapFileName(), item->getCost(),
                                   item->getWeight(), j});
    }
    auto plainRebuild = [&](std::vector<qel_refptr<CEInventoryBoxString>>& out) {
        // Drops the previous round's references first, so releasing the old elements is part of
        // the reference's time. The vector keeps its capacity for the next round.
        out.clear();
        std::vector<std::pair<int, qel_refptr<CEInventoryBoxString>>> made;
        made.reserve(plainStacks.size());
        for (const PlainStack& p : plainStacks) {
            qel_refptr<CEInventoryBoxString> e(new CEInventoryBoxString());
            e->itemName = p.name;
            e->key = p.key;
            e->itemDescription = p.description;
            e->bitmapFileName = p.bitmap;
            e->cost = p.cost;
            e->weight = p.weight;
            e->slotIndex = p.slot;
            made.emplace_back(p.position, e);
        }
        // Stability matters, as only the position is compared: entries of equal position keep the
        // order of getItemList, and within a class the order of their slots.
        std::stable_sort(made.begin(), made.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& m : made)
            out.push_back(m.second);
    };
    std::vector<qel_refptr<CEInventoryBoxString>> reference;
    plainRebuild(reference);
    // Both sizes are checked before the loop, which then indexes up to 1999 on both sides and
    // stops at the first mismatch.
    bool same = box && box->getElementCount() == 2000 && reference.size() == 2000;
    for (int i = 0; same && i < 2000; ++i) {
        auto* e = dynamic_cast<CEInventoryBoxString*>(box->getElement(i));
        // Class key and slot together identify an entry, so matching both at each index proves the
        // same order; texts, cost and weight are not compared.
        same = e && e->key == reference[static_cast<size_t>(i)]->key &&
               e->slotIndex == reference[static_cast<size_t>(i)]->slotIndex;
    }
    if (!same) {
        state.SkipWithError("the bridge's order differs from the stable sort's");
        return;
    }
    PairTimer timer;
    size_t units = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            // Stands for the inventory change that precedes a rebuild. The items themselves stay
            // the same, so each round has the same 2,000 entries to make.
            data->addChangeId();
            bridge->rebuildItems();
            units += static_cast<size_t>(box->getElementCount());
        });
        timer.ref += PairTimer::time([&] {
            plainRebuild(reference);
            units += reference.size();
        });
    }
    benchmark::DoNotOptimize(units);
    // The times are reported for 2,000 units, one per entry, where the frame benchmark counts a
    // whole frame as one.
    timer.report(state, 2000);
}
BENCHMARK(BM_InventoryRebuild_vs_stableSort)->Unit(benchmark::kMillisecond);

} // namespace
