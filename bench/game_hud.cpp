// HUD benchmarks, each against a reference in the same run:
//   lookups  one frame of a HUD with 100 slots and a tool HUD with 100 items:
//            every slot and every item found by its name through the HUD
//            managers, against the same 200 lookups in two
//            std::unordered_map of the names (checked in the set-up to find
//            the same elements)
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "entity/GameEntity.h"
#include "hud/HUDItem.h"
#include "hud/HUDManager.h"
#include "hud/HUDSlot.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

constexpr int kNames = 100;

// Names as the game's HUDs use them: upper-case item names, lower-case slot
// names, with the number not at the front.
std::u16string nameOf(const char* stem, int i)
{
    const CQelString name = fromUtf8(std::string(stem) + std::to_string(i * 7919 % 1000) + "SLOT");
    return std::u16string(name.c_str(), static_cast<size_t>(name.length()));
}

void BM_HUDLookups_vs_unordered_map(benchmark::State& state)
{
    QuietLog quiet;
    entitytest::ServerFixture world;
    auto* player = new GameEntity(world.server.get(), CQelString(u"Player"));
    world.classes.emplace_back(player);
    auto* hud = new HUDManager(player);
    player->setHUDManager(hud);
    auto* tool = new GameEntity(world.server.get(), CQelString(u"Tool"));
    world.classes.emplace_back(tool);
    auto* toolHUD = new HUDManager(tool);
    tool->setHUDManager(toolHUD);

    std::vector<CQelString> slotNames, itemNames;
    std::vector<std::u16string> slotKeys, itemKeys;
    std::unordered_map<std::u16string, HUDSlot*> slotMap;
    std::unordered_map<std::u16string, BaseHUD*> itemMap;
    for (int i = 0; i < kNames; ++i) {
        slotKeys.push_back(nameOf("weapon", i));
        itemKeys.push_back(nameOf("AMMO", i));
        slotNames.emplace_back(slotKeys.back().c_str(), false);
        itemNames.emplace_back(itemKeys.back().c_str(), false);
        auto* slot = new HUDSlot(player, hud);
        slot->setName(slotNames.back());
        slotMap.emplace(slotKeys.back(), slot);
        auto* item = new HUDItem(tool, toolHUD);
        item->setName(itemNames.back());
        itemMap.emplace(itemKeys.back(), item);
    }
    player->compile();
    tool->compile();
    for (int i = 0; i < kNames; ++i) {
        if (hud->getSlot(slotNames[static_cast<size_t>(i)]) != slotMap[slotKeys[static_cast<size_t>(i)]] ||
            toolHUD->getItem(itemNames[static_cast<size_t>(i)]) != itemMap[itemKeys[static_cast<size_t>(i)]]) {
            state.SkipWithError("the HUD managers find other elements than the maps");
            return;
        }
    }

    PairTimer timer;
    size_t found = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                found += hud->getSlot(slotNames[static_cast<size_t>(i)]) != nullptr;
                found += toolHUD->getItem(itemNames[static_cast<size_t>(i)]) != nullptr;
            }
        });
        timer.ref += PairTimer::time([&] {
            for (int i = 0; i < kNames; ++i) {
                found += slotMap.find(slotKeys[static_cast<size_t>(i)])->second != nullptr;
                found += itemMap.find(itemKeys[static_cast<size_t>(i)])->second != nullptr;
            }
        });
    }
    benchmark::DoNotOptimize(found);
    timer.report(state, 2 * kNames);
}
BENCHMARK(BM_HUDLookups_vs_unordered_map)->Unit(benchmark::kMicrosecond);

} // namespace
