// The wiki export benchmark, against a reference in the same run:
//   export  the server's whole export of 48 item classes (atlas icons,
//           twelve of them 2 x 2 recipes) into a folder: the pages, the
//           tables, an icon per item and a picture per recipe, against
//           FreeImage encoding each unique icon (the same pixels) once into
//           memory as PNG, the least an export with pictures must do. It
//           also reports the PNG encodes per unique icon (1: a recipe
//           picture showing an icon does not encode it again).
// ratio = ref / ours (above 1: ours is faster).
#include <benchmark/benchmark.h>

#include "BenchSupport.h"

#include <FreeImage.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ItemAtlasLayout.h"
#include "bitmap/PixelFormat.h"
#include "entity/GameEntity.h"
#include "io/FolderMountScope.h"
#include "item/ItemModul.h"
#include "item/ItemRecipe.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "server/ServerWiki.h"
#include "software/BinBitmap.h"
#include "support/ServerWorld.h"
#include "system/TempFolder.h"
#include "text/TextConvert.h"

namespace {

using namespace QelGame;

constexpr int kItems = 48;
constexpr int kRecipes = 12;

// One icon's pixels as FreeImage takes them (bottom-up BGRA rows).
FIBITMAP* toFreeImage(CBinBitmap* bitmap)
{
    FIBITMAP* image = FreeImage_Allocate(bitmap->getWidth(), bitmap->getHeight(), 32);
    CBitmapLock lock;
    bitmap->lock(lock);
    for (int y = 0; y < lock.height; ++y) {
        BYTE* row = FreeImage_GetScanLine(image, lock.height - 1 - y);
        const uint8_t* src = lock.data + size_t(y) * size_t(lock.rowSize);
        for (int x = 0; x < lock.width; ++x) {
            row[x * 4 + FI_RGBA_RED] = src[x * 4 + 0];
            row[x * 4 + FI_RGBA_GREEN] = src[x * 4 + 1];
            row[x * 4 + FI_RGBA_BLUE] = src[x * 4 + 2];
            row[x * 4 + FI_RGBA_ALPHA] = src[x * 4 + 3];
        }
    }
    bitmap->unlock(lock);
    return image;
}

void BM_WikiExport_vs_EncodingTheIconsOnce(benchmark::State& state)
{
    QuietLog quiet;
    testsupport::FolderMountScope game(benchGameFolder());
    gametest::ServerWorld world;
    Server* server = world.server.get();
    std::vector<GameEntity*> items;
    for (int i = 0; i < kItems; ++i) {
        const CQelString name = fromUtf8("Item" + std::to_string(i));
        const CQelString icon = fromUtf8(itematlas::kIcons[i % itematlas::iconCount()].name);
        GameEntity* cls =
            server->createSimpleInventoryItem(name, name, name + u" text", icon, 0, CQelString(), 1, 1, 0, nullptr);
        cls->compile();
        server->getEntityFactory()->addEntityClass(name, cls);
        items.push_back(cls);
    }
    for (int r = 0; r < kRecipes; ++r) {
        auto* recipe = new COstrelRecipe(2, 2);
        for (int c = 0; c < 4; ++c)
            recipe->setCell(c / 2, c % 2, TOstrelOneElement(items[size_t((r * 4 + c) % kItems)]->getEntityName(), 1));
        recipe->setResult(TOstrelOneElement(items[size_t(r)]->getEntityName(), 1));
        items[size_t(kItems - 1 - r)]->getItemModul()->setRecipe(recipe);
    }
    // The reference's input: each unique icon's pixels.
    std::vector<FIBITMAP*> icons;
    for (GameEntity* cls : items)
        if (qel_refptr<CBinBitmap> bitmap = server->renderItemIcon(cls, CQelString()))
            icons.push_back(toFreeImage(bitmap.get()));

    testsupport::TempFolder folder;
    const CQelString target = fromUtf8(folder.file("wiki"));
    PairTimer timer;
    bool ok = true;
    size_t encodedBytes = 0;
    for (auto _ : state) {
        timer.ours += PairTimer::time([&] { ok = server->exportWiki(target) && ok; });
        timer.ref += PairTimer::time([&] {
            for (FIBITMAP* icon : icons) {
                FIMEMORY* memory = FreeImage_OpenMemory();
                FreeImage_SaveToMemory(FIF_PNG, icon, memory, PNG_DEFAULT);
                encodedBytes += FreeImage_TellMemory(memory);
                FreeImage_CloseMemory(memory);
            }
        });
    }
    benchmark::DoNotOptimize(encodedBytes);
    timer.report(state, double(icons.size()));
    int iconFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.file("wiki")))
        iconFiles += entry.path().filename().string().rfind("icon_", 0) == 0;
    state.counters["icon_files_per_item"] = icons.empty() ? 0 : double(iconFiles) / double(icons.size());
    for (FIBITMAP* icon : icons)
        FreeImage_Unload(icon);
    if (!ok)
        state.SkipWithError("the export failed");
    else if (iconFiles != int(icons.size()))
        state.SkipWithError("the export did not write one icon per item");
}
BENCHMARK(BM_WikiExport_vs_EncodingTheIconsOnce)->Unit(benchmark::kMillisecond);

} // namespace
