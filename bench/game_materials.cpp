// Block texture benchmark, against a reference in the same run:
//   layer_tiles  every tile of the five texture layers drawn by its recipe
//                (tools/materialgen: periodic noise in octaves, grain,
//                patterns, specks and sprites), against a plain noise fill of
//                the same pixels (one number of the project generator per
//                pixel, as grey); the set-up checks that both fill every
//                pixel and that the recipes give the same tile twice
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <cstdint>
#include <vector>

#include "MaterialLayout.h"
#include "MaterialRecipes.h"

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
