// The block and terrain textures of the game folder, drawn by
// tools/materialgen from its layout (MaterialLayout.h): the descriptions as
// the document loader, the voxel tables and Python's XML library read them,
// the tiles' seams and borders as ImageMagick and numpy see them, the
// additional images in the tables' atlas, the generator's seeds and its
// debug palette read back from a drawn scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "MaterialLayout.h"
#include "bitmap/PixelFormat.h"
#include "core/LogCapture.h"
#include "engine/LightmapGenerator.h"
#include "io/FolderMountScope.h"
#include "io/XNode.h"
#include "io/XmlDocument.h"
#include "software/BinBitmap.h"
#include "software/BinCanvas.h"
#include "support/OstrelTablesFixture.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace {

using namespace materialgen;
namespace fs = std::filesystem;

const std::string kScript = std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/material_data.py";

std::string gameFile(const std::string& name)
{
    return std::string(ORB_GAME_DIR) + "/" + name;
}

struct Region {
    std::string name;
    float bounds[4];
    float colour[4];
};

// The regions of a description through the document loader.
std::vector<Region> loadRegions(const std::string& path)
{
    std::vector<Region> out;
    qel_refptr<CXMLDocument> document = new CXMLDocument();
    if (document->loadFromFile(fromUtf8(path)) != XDOC_OK)
        return out;
    CXNode* group = document->getRoot()->getNodeByName(u"layer")->getNodeByName(u"group");
    if (!group)
        return out;
    for (int i = 0; i < group->getChildCount(); ++i) {
        CXNode* node = group->getChild(i);
        if (!(node->getName() == CQelString(u"bitmapobject")))
            continue;
        Region r;
        r.name = toUtf8(node->getPropString(u"OstrelMaterial_Material", CQelString()));
        const char16_t* keys[] = {u"bounds_minx", u"bounds_miny", u"bounds_maxx", u"bounds_maxy"};
        for (int k = 0; k < 4; ++k)
            r.bounds[k] = node->getPropFloat(keys[k], -1);
        const CVector4 c = node->getPropVector4(u"basecolor", CVector4(-1, -1, -1, -1));
        r.colour[0] = c.x, r.colour[1] = c.y, r.colour[2] = c.z, r.colour[3] = c.w;
        out.push_back(r);
    }
    return out;
}

// The same through Python's XML library.
std::vector<Region> pythonRegions(const std::string& path)
{
    std::string text;
    std::vector<Region> out;
    if (testsupport::runTool({"/usr/bin/python3", kScript, "describe", path}, &text) != 0)
        return out;
    std::istringstream lines(text);
    Region r;
    while (lines >> r.name >> r.bounds[0] >> r.bounds[1] >> r.bounds[2] >> r.bounds[3] >> r.colour[0] >>
           r.colour[1] >> r.colour[2] >> r.colour[3])
        out.push_back(r);
    return out;
}

// Every file below folder/sub, by its name relative to the folder.
std::map<std::string, std::vector<uint8_t>> filesBelow(const std::string& folder, const std::string& sub = "material")
{
    std::map<std::string, std::vector<uint8_t>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder + "/" + sub))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).string()] = testsupport::readBytes(entry.path().string());
    return files;
}

int runGenerator(const std::vector<std::string>& options, const std::string& folder)
{
    std::vector<std::string> args{ORB_MATERIALGEN};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(folder);
    return testsupport::runTool(args);
}

TEST(MaterialData, EveryLayerNamesEachMaterialOnceWithDefaultAndStaysInTheGameFolder)
{
    std::set<std::string> files;
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.image);
        std::set<std::string> names;
        for (const Material& m : layer.materials)
            EXPECT_TRUE(names.insert(m.name).second) << m.name << " twice";
        EXPECT_TRUE(names.count("Default"));
        EXPECT_LE(imageWidth(layer), kAtlasPageSize);
        EXPECT_LE(imageHeight(layer), kAtlasPageSize);
        files.insert(layer.image);
        files.insert(layer.description);
    }
    // The plant layer holds the 42 plants besides its default.
    EXPECT_EQ(std::size(kPlantMaterials), 43u);
    std::set<std::string> unique;
    for (const AdditionalMaterial& m : kAdditionalMaterials) {
        EXPECT_TRUE(unique.insert(m.uniqueName).second) << m.uniqueName << " twice";
        files.insert(m.file);
    }
    EXPECT_EQ(files.size(), size_t(2 * layerCount() + additionalCount()));
    for (const std::string& file : files) {
        EXPECT_EQ(file.rfind("material/", 0), 0u) << file;
        EXPECT_EQ(file.find(".."), std::string::npos) << file;
        EXPECT_TRUE(fs::is_regular_file(gameFile(file))) << file << " is not in the game folder";
    }
    // The one image name without its number.
    EXPECT_STREQ(kAdditionalMaterials[0].file, "material/office/ground.jpg");
}

TEST(MaterialData, DescriptionsGiveEveryNameItsTileBeforeScalingAsTheLoaderAndPythonReadThem)
{
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.description);
        const std::vector<Region> regions = loadRegions(gameFile(layer.description));
        const std::vector<Region> python = pythonRegions(gameFile(layer.description));
        ASSERT_EQ(regions.size(), layer.materials.size());
        ASSERT_EQ(python.size(), regions.size());
        for (size_t i = 0; i < regions.size(); ++i) {
            const Region& r = regions[i];
            SCOPED_TRACE(r.name);
            EXPECT_EQ(r.name, layer.materials[i].name);
            EXPECT_EQ(python[i].name, r.name);
            const Rect pixels = tileRect(layer, int(i));
            const float expected[4] = {float(pixels.minX), float(pixels.minY), float(pixels.maxX), float(pixels.maxY)};
            for (int k = 0; k < 4; ++k) {
                // Written before scaling: scaled, the tile's pixels.
                EXPECT_EQ(r.bounds[k] * layer.scale, expected[k]) << "bound " << k;
                EXPECT_EQ(python[i].bounds[k], r.bounds[k]) << "bound " << k;
                EXPECT_NEAR(python[i].colour[k], r.colour[k], 1e-6) << "colour " << k;
                EXPECT_GE(r.colour[k], 0.0f);
                EXPECT_LE(r.colour[k], 1.0f);
            }
        }
    }
}

// The tables of the voxel world read the layers the way the server makes
// them, and every name of a layer finds its tile inside the layer's image.
struct MaterialTables : testsupport::OstrelTablesFixture {
    // Tables whose bitmaps are loaded from the mounted folders by the canvas
    // (as the controller's are), on an atlas of the controller's size.
    qel_refptr<COstrelTables> contentTables()
    {
        SOstrelTablesSetup setup = tablesSetup(path("lowres/"));
        setup.loadBitmap = nullptr;
        setup.atlasWidth = kAtlasPageSize;
        setup.atlasHeight = kAtlasPageSize;
        setup.atlasBorder = kAtlasBorder;
        setup.cellWidth = kAtlasCell;
        setup.cellHeight = kAtlasCell;
        return new COstrelTables(setup);
    }

    // The layer's global material: image and description by their content
    // names, as the server asks for them.
    static int32_t createLayer(COstrelTables* t, const Layer& layer)
    {
        TOstrelGlobalMaterialInfo info;
        info.FileName = fromUtf8(layer.image);
        info.Description = fromUtf8(layer.description);
        info.DescriptionScal = layer.scale;
        return t->createGlobalMaterial(info);
    }
};

TEST_F(MaterialTables, EveryNameOfALayerTakesItsTileInsideTheLayersImage)
{
    // The game folder mounted, as the program mounts it, and the process in
    // another folder: images and descriptions come through the mount.
    testsupport::FolderMountScope game(ORB_GAME_DIR);
    ASSERT_TRUE(game.mounted());
    struct InFolder {
        fs::path before = fs::current_path();
        explicit InFolder(const fs::path& to) { fs::current_path(to); }
        ~InFolder() { fs::current_path(before); }
    } elsewhere(dir);
    qel_refptr<COstrelTables> t = contentTables();
    testsupport::LogCapture log;
    int32_t material = 1;
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.image);
        const int32_t global = createLayer(t.get(), layer);
        ASSERT_GE(global, 0);
        SGlobalMaterial* g = t->getGlobalMaterial(global);
        ASSERT_TRUE(g->bitmap);
        ASSERT_TRUE(g->description);
        EXPECT_TRUE(g->bitmap->isSceneTexture()) << "the layer follows the player's texture size setting";
        EXPECT_EQ(g->scale, layer.scale);
        ASSERT_EQ(g->bitmap->getWidth(), imageWidth(layer));
        ASSERT_EQ(g->bitmap->getHeight(), imageHeight(layer));
        for (int i = 0; i < int(layer.materials.size()); ++i, ++material) {
            SCOPED_TRACE(layer.materials[size_t(i)].name);
            ASSERT_TRUE(t->defineMaterial(global, material, fromUtf8(layer.materials[size_t(i)].name), nullptr,
                                          nullptr));
            const SOstrelSubLayer& s = t->getMaterialInfo(material)->getLayerSet(0).sub[0];
            const Rect r = tileRect(layer, i);
            EXPECT_EQ(s.bitmap.get(), g->bitmap.get());
            EXPECT_EQ(s.x0, float(r.minX));
            EXPECT_EQ(s.y0, float(r.minY));
            EXPECT_EQ(s.x1, float(r.maxX));
            EXPECT_EQ(s.y1, float(r.maxY));
            EXPECT_GE(s.x0, kBorder);
            EXPECT_GE(s.y0, kBorder);
            EXPECT_LE(s.x1 + kBorder, float(g->bitmap->getWidth()));
            EXPECT_LE(s.y1 + kBorder, float(g->bitmap->getHeight()));
        }
    }
    EXPECT_FALSE(log.contains("Material not found")) << "a name of the layout is missing from its description";
    EXPECT_FALSE(log.contains("could not be read"));
}

TEST_F(MaterialTables, TheAdditionalImagesLoadAndFitOneAtlasPageWithItsBorder)
{
    testsupport::FolderMountScope game(ORB_GAME_DIR);
    ASSERT_TRUE(game.mounted());
    qel_refptr<COstrelTables> t = contentTables();
    for (const AdditionalMaterial& m : kAdditionalMaterials) {
        SCOPED_TRACE(m.file);
        qel_refptr<CQelBitmap> bitmap = t->loadBitmap(fromUtf8(m.file));
        ASSERT_TRUE(bitmap);
        EXPECT_LE(bitmap->getWidth(), kAtlasCell);
        EXPECT_LE(bitmap->getHeight(), kAtlasCell);
        EXPECT_TRUE(t->registerTerrainBitmap(fromUtf8(m.uniqueName), fromUtf8(m.file)));
    }
    t->finishTerrainBitmaps();
    CLightmapGenerator* atlas = t->getAtlas();
    EXPECT_EQ(atlas->getPageCount(), 1);
    for (const AdditionalMaterial& m : kAdditionalMaterials) {
        SCOPED_TRACE(m.uniqueName);
        const SLightmapPlacement p = atlas->getPlacement(fromUtf8(m.uniqueName));
        EXPECT_TRUE(p.bitmap);
        EXPECT_EQ(p.right - p.left, kAdditionalSize);
        EXPECT_EQ(p.bottom - p.top, kAdditionalSize);
        EXPECT_GE(p.left, kAtlasBorder);
        EXPECT_LE(p.bottom + kAtlasBorder, kAtlasPageSize);
    }
    // The generator's own check of the same: the 53 fit, a larger image or
    // a smaller page does not.
    EXPECT_TRUE(fitsOnePage(additionalCount(), kAdditionalSize));
    EXPECT_FALSE(fitsOnePage(additionalCount(), kAtlasCell + 1));
    EXPECT_FALSE(fitsOnePage(additionalCount(), kAdditionalSize, 1024));
}

// Hue in degrees of an RGB colour (0..1 channels).
double hueOf(const CVector4& c)
{
    const double mx = std::max({c.x, c.y, c.z}), mn = std::min({c.x, c.y, c.z});
    if (mx - mn < 1e-6)
        return -1;
    double h = 0;
    if (mx == c.x)
        h = std::fmod((c.y - c.z) / (mx - mn), 6.0);
    else if (mx == c.y)
        h = (c.z - c.x) / (mx - mn) + 2;
    else
        h = (c.x - c.y) / (mx - mn) + 4;
    h *= 60;
    return h < 0 ? h + 360 : h;
}

TEST_F(MaterialTables, WithTheDebugPaletteADrawnSceneTellsTheGroundMaterialsApartByHue)
{
    testsupport::TempFolder palette;
    ASSERT_EQ(runGenerator({"--debug-palette"}, palette.path()), 0);
    testsupport::FolderMountScope mounted(palette.path());
    ASSERT_TRUE(mounted.mounted());
    qel_refptr<COstrelTables> t = contentTables();
    const Layer& solid = kLayers[0];
    const int32_t global = createLayer(t.get(), solid);
    ASSERT_GE(global, 0);
    const char* names[] = {"Dirt", "Grass", "Stone", "Sand", "Snow"};
    constexpr int kSquare = 24;
    // The scene: one square of each material, drawn from its region of the
    // layer onto a software canvas, the way a face of its voxels shows it.
    const int width = kSquare * int(std::size(names));
    std::vector<CVector4> pixels(size_t(width) * kSquare, CVector4(-1, -1, -1, -1));
    qel_refptr<CBinCanvas> target = new CBinCanvas(nullptr);
    target->setSurface(pixels.data(), width, kSquare, width * 16, 128, 12);
    DrawInfo nearest;
    nearest.filter = false;
    for (int i = 0; i < int(std::size(names)); ++i) {
        ASSERT_TRUE(t->defineMaterial(global, 10 + i, fromUtf8(names[i]), nullptr, nullptr));
        const SOstrelSubLayer& s = t->getMaterialInfo(10 + i)->getLayerSet(0).sub[0];
        ASSERT_TRUE(s.bitmap);
        target->DrawStretch(CRect(float(i * kSquare), 0, float((i + 1) * kSquare), float(kSquare)),
                            CRect(s.x0, s.y0, s.x1, s.y1), s.bitmap.get(), nearest);
    }
    std::vector<double> hues;
    for (int i = 0; i < int(std::size(names)); ++i) {
        SCOPED_TRACE(names[i]);
        const CVector4 c = pixels[size_t(kSquare / 2) * size_t(width) + size_t(i * kSquare + kSquare / 2)];
        ASSERT_GE(c.w, 0.0f) << "nothing drawn";
        const double hue = hueOf(c);
        ASSERT_GE(hue, 0.0) << "a grey";
        // The square is flat: its corners show the same colour.
        const CVector4 corner = pixels[size_t(1) * size_t(width) + size_t(i * kSquare + 1)];
        EXPECT_NEAR(hueOf(corner), hue, 2.0);
        // And it is the colour the palette gives the name.
        int index = 0;
        while (std::string(solid.materials[size_t(index)].name) != names[i])
            ++index;
        const Rgb expected = debugColour(debugNumber(0, index));
        EXPECT_NEAR(hue, hueOf(CVector4(expected.r / 255.0f, expected.g / 255.0f, expected.b / 255.0f, 1)), 3.0);
        hues.push_back(hue);
    }
    for (size_t a = 0; a < hues.size(); ++a)
        for (size_t b = a + 1; b < hues.size(); ++b) {
            const double d = std::abs(hues[a] - hues[b]);
            EXPECT_GT(std::min(d, 360 - d), 10.0) << names[a] << " and " << names[b] << " look alike";
        }
}

TEST(MaterialData, TilesRepeatWithoutSeamsAndTheirBordersRepeatTheOppositeEdge)
{
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.image);
        const int seam = layer.type == ImageType::jpeg ? kNoiseStep + kJpegError : kNoiseStep;
        std::string out;
        // The border blocks of a JPEG layer are coded as copies: exact too.
        EXPECT_EQ(testsupport::runTool({"/usr/bin/python3", kScript, "layer", gameFile(layer.image),
                                        gameFile(layer.description), std::to_string(layer.scale),
                                        std::to_string(kBorder), std::to_string(seam), "0"},
                                       &out),
                  0)
            << out;
    }
    std::vector<std::string> tiles{"/usr/bin/python3", kScript, "tile", std::to_string(kNoiseStep + kJpegError)};
    for (const AdditionalMaterial& m : kAdditionalMaterials)
        tiles.push_back(gameFile(m.file));
    std::string out;
    EXPECT_EQ(testsupport::runTool(tiles, &out), 0) << out;
}

TEST(MaterialData, TheSameSeedGivesTheSameBytesAndAnotherSeedOtherPixelsUnderTheSameNames)
{
    testsupport::TempFolder first, second, other;
    ASSERT_EQ(runGenerator({}, first.path()), 0);
    ASSERT_EQ(runGenerator({"--seed=" + std::to_string(kDefaultSeed)}, second.path()), 0);
    ASSERT_EQ(runGenerator({"--seed=99"}, other.path()), 0);
    const auto a = filesBelow(first.path()), b = filesBelow(second.path()), c = filesBelow(other.path());
    ASSERT_EQ(a.size(), size_t(2 * layerCount() + additionalCount()));
    EXPECT_TRUE(a == b) << "two runs with one seed differ";
    // The build drew the game folder with the same seed (other generators
    // write below "material/" too: the sprites, the sky's cloud model).
    const auto game = filesBelow(ORB_GAME_DIR);
    for (const auto& [name, bytes] : a)
        EXPECT_TRUE(game.count(name) && game.at(name) == bytes) << name << ": the game folder holds another texture";
    ASSERT_EQ(c.size(), a.size());
    for (const Layer& layer : kLayers) {
        SCOPED_TRACE(layer.image);
        EXPECT_NE(a.at(layer.image), c.at(layer.image));
        const auto ours = loadRegions(first.file(layer.description));
        const auto theirs = loadRegions(other.file(layer.description));
        ASSERT_EQ(ours.size(), theirs.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].name, theirs[i].name);
            EXPECT_TRUE(std::equal(std::begin(ours[i].bounds), std::end(ours[i].bounds), std::begin(theirs[i].bounds)));
        }
    }
    for (const AdditionalMaterial& m : kAdditionalMaterials)
        EXPECT_NE(a.at(m.file), c.at(m.file)) << m.file;
}

} // namespace
