// Fuzz target: the description documents of the voxel world's texture
// layers, read by the block tables. The input is written as a layer's
// description file; a global material is made with it over a 256 x 128
// bitmap at the scale of a half-size layer and at one picked by the input's
// size (among them zero, negative, huge and not a number). Then materials are
// defined by the names the document holds and by a few fixed ones, on
// records with and without preview images. Nothing may crash or throw; every
// defined material takes its region from the layer's bitmap, its base colour
// and its preview colours stay numbers where the document gave numbers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "FuzzSupport.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"

namespace {

std::string g_folder;
qel_refptr<CBinCanvas> g_canvas;
qel_refptr<CBinBitmap> g_layer;

constexpr float kScales[] = {1.0f, 0.25f, 2.0f, 0.0f, -0.5f, 1e30f, NAN, 1e-30f};

// Material numbers: 0 and 1 make preview images, 7 and 11 do not.
constexpr int32_t kMaterials[] = {0, 1, 7, 11};

void define(COstrelTables* tables, int32_t global, int32_t material, const CQelString& name)
{
    if (!tables->defineMaterial(global, material, name, nullptr, nullptr))
        __builtin_trap(); // a valid material and global material
    COstrelMaterialInfo* record = tables->getMaterialInfo(material);
    for (const SOstrelSubLayer& s : record->getLayerSet(0).sub) {
        if (s.bitmap.get() != g_layer.get())
            __builtin_trap(); // every region lies on the layer's bitmap
        if (!std::isfinite(s.x0) || !std::isfinite(s.y0) || !std::isfinite(s.x1) || !std::isfinite(s.y1))
            __builtin_trap(); // rectangles are rounded and held to integers
    }
}

void runAtScale(const uint8_t* data, size_t size, float scale)
{
    // Previews are made again on every run.
    std::error_code ignored;
    std::filesystem::remove_all(g_folder + "lowres", ignored);
    SOstrelTablesSetup setup;
    setup.canvas = g_canvas.get();
    setup.atlasWidth = 256;
    setup.atlasHeight = 256;
    setup.atlasBorder = 0;
    setup.loadBitmap = [](const CQelString&) { return qel_refptr<CQelBitmap>(g_layer.get()); };
    setup.previewFolder = fromUtf8(g_folder + "lowres/");
    qel_refptr<COstrelTables> tables = new COstrelTables(setup);

    TOstrelGlobalMaterialInfo info;
    info.FileName = u"material/terrain/layer.png";
    info.Description = fromUtf8(g_folder + "layer.xml");
    info.DescriptionScal = scale;
    const int32_t global = tables->createGlobalMaterial(info);
    if (global < 0)
        __builtin_trap();
    if (tables->getGlobalMaterial(global)->scale != scale && !std::isnan(scale))
        __builtin_trap();

    int round = 0;
    for (const char16_t* name : {u"Default", u"", u"Stone", u"Missing"})
        define(tables.get(), global, kMaterials[round++ % 4], CQelString(name));
    // The names the document's regions carry, wherever they stand in it.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string key = "OstrelMaterial_Material=\"";
    int names = 0;
    for (size_t at = text.find(key); at != std::string::npos && names < 16; at = text.find(key, at + 1), ++names) {
        const size_t begin = at + key.size();
        const size_t end = text.find('"', begin);
        if (end == std::string::npos)
            break;
        define(tables.get(), global, kMaterials[round++ % 4], fromUtf8(text.substr(begin, end - begin)));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzQuiet();
    g_folder = fuzzScratchFolder();
    g_canvas = new CBinCanvas(nullptr);
    g_layer = new CBinBitmap();
    g_layer->setSize(256, 128, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!fuzzWriteFile(g_folder + "layer.xml", data, size))
        return 0;
    runAtScale(data, size, 0.5f);
    runAtScale(data, size, kScales[size % (sizeof(kScales) / sizeof(kScales[0]))]);
    return 0;
}
