// Material benchmark, against a reference in the same run:
//   layer_tiles  every tile of the five texture layers drawn by its recipe
//                (tools/materialgen: periodic noise in octaves, grain,
//                patterns, specks and sprites), against a plain noise fill of
//                the same pixels (one number of the project generator per
//                pixel, as grey); the set-up checks that both fill every
//                pixel and that the recipes give the same tile twice
//   material_ids  a world's material-id cache handing out ids for 10,000
//                 new names (then asked once more for each), against a
//                 std::map of the names with a std::set of the used ids and a
//                 next-free cursor; the set-up checks that both give the same
//                 ids
//   block_lookup  the server's block-type table asked for the item class of
//                 every block type (1024, all filed), against a plain array
//                 index
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MaterialLayout.h"
#include "MaterialRecipes.h"
#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "server/MaterialIDCache.h"
#include "server/Server.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"

namespace {

using namespace materialgen;

// What the reference makes: a tile of grey noise.
Tile noiseTile(uint32_t seed, int size)
{
    Tile tile;
    tile.size = size;
    tile.rgba.resize(size_t(size) * size_t(size) * 4);
    Random random(seed);
    for (size_t i = 0; i < tile.rgba.size(); i += 4) {
        const uint8_t v = uint8_t(random.next() >> 7);
        tile.rgba[i] = tile.rgba[i + 1] = tile.rgba[i + 2] = v;
        tile.rgba[i + 3] = 255;
    }
    return tile;
}

void BM_LayerTiles_vs_noiseFill(benchmark::State& state)
{
    int tiles = 0;
    for (const Layer& layer : kLayers)
        tiles += int(layer.materials.size());
    auto ours = [] {
        size_t bytes = 0;
        for (int l = 0; l < layerCount(); ++l)
            for (int i = 0; i < int(kLayers[l].materials.size()); ++i) {
                const Material& m = kLayers[l].materials[size_t(i)];
                bytes += drawTile(m.name, m.recipe, m.base, m.accent, m.variant, kTile, kDefaultSeed, false,
                                  debugNumber(l, i))
                             .rgba.size();
            }
        return bytes;
    };
    auto ref = [tiles] {
        size_t bytes = 0;
        for (int i = 0; i < tiles; ++i)
            bytes += noiseTile(kDefaultSeed + uint32_t(i), kTile).rgba.size();
        return bytes;
    };
    const Material& first = kSolidMaterials[1];
    const Tile a = drawTile(first.name, first.recipe, first.base, first.accent, first.variant, kTile, 1, false, 0);
    const Tile b = drawTile(first.name, first.recipe, first.base, first.accent, first.variant, kTile, 1, false, 0);
    if (ours() != ref() || a.rgba != b.rgba) {
        state.SkipWithError("the recipes and the reference fill different pixels");
        return;
    }
    PairTimer timer;
    size_t bytes = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { bytes += ours(); });
        timer.ref += PairTimer::time([&] { bytes += ref(); });
    }
    benchmark::DoNotOptimize(bytes);
    timer.report(state, double(tiles) * kTile * kTile);
}
BENCHMARK(BM_LayerTiles_vs_noiseFill)->Unit(benchmark::kMillisecond);

} // namespace

namespace {


using namespace QelGame;

constexpr int kNames = 10000;

std::vector<int32_t> plainIDs(const std::vector<CQelString>& names)
{
    std::map<CQelString, int32_t> byName;
    std::set<int32_t> used;
    int32_t cursor = 1024;
    std::vector<int32_t> out;
    out.reserve(names.size() * 2);
    for (int round = 0; round < 2; ++round)
        for (const CQelString& name : names) {
            auto it = byName.find(name);
            if (it != byName.end()) {
                out.push_back(it->second);
                continue;
            }
            while (used.count(cursor))
                ++cursor;
            used.insert(cursor);
            byName.emplace(name, cursor);
            out.push_back(cursor);
        }
    return out;
}

std::vector<int32_t> cacheIDs(const std::vector<CQelString>& names)
{
    qel_refptr<CMaterialIDCache> cache(new CMaterialIDCache(1024));
    std::vector<int32_t> out;
    out.reserve(names.size() * 2);
    for (int round = 0; round < 2; ++round)
        for (const CQelString& name : names)
            out.push_back(cache->getOrCreateID(name, CQelString(), 0, 0, 0, 0, 0));
    return out;
}

void BM_MaterialIDs_vs_setWithCursor(benchmark::State& state)
{
    std::vector<CQelString> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back(fromUtf8("base_material" + std::to_string((i * 7919) % kNames)));
    if (cacheIDs(names) != plainIDs(names)) {
        state.SkipWithError("the cache and the reference give other ids");
        return;
    }
    PairTimer timer;
    size_t sum = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { sum += cacheIDs(names).size(); });
        timer.ref += PairTimer::time([&] { sum += plainIDs(names).size(); });
    }
    benchmark::DoNotOptimize(sum);
    timer.report(state, 2.0 * kNames);
}
BENCHMARK(BM_MaterialIDs_vs_setWithCursor)->Unit(benchmark::kMillisecond);

void BM_BlockTypeLookup_vs_arrayIndex(benchmark::State& state)
{
    QuietLog quiet;
    gametest::NetHolder holder;
    Server server(holder.net.get(), nullptr);
    qel_refptr<GameEntity> cls(new GameEntity(&server, u"Block"));
    EntityClass* plain[Server::kBlockTypeCount];
    for (int type = 0; type < Server::kBlockTypeCount; ++type) {
        server.setBlockEntityClass(type, cls.get());
        plain[type] = cls.get();
    }
    benchmark::DoNotOptimize(plain);
    PairTimer timer;
    size_t found = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] {
            for (int type = 0; type < Server::kBlockTypeCount; ++type)
                found += server.getBlockEntityClass(type) != nullptr;
        });
        timer.ref += PairTimer::time([&] {
            for (int type = 0; type < Server::kBlockTypeCount; ++type)
                found += plain[type] != nullptr;
        });
    }
    benchmark::DoNotOptimize(found);
    if (found != 2 * static_cast<size_t>(Server::kBlockTypeCount) * state.iterations())
        state.SkipWithError("a block type was not found");
    timer.report(state, Server::kBlockTypeCount);
}
BENCHMARK(BM_BlockTypeLookup_vs_arrayIndex)->Unit(benchmark::kMicrosecond);

} // namespace
