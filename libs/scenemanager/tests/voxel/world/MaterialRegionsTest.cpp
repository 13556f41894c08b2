// Material regions from a description document that Python's XML library
// wrote, the "Default" fallback, layer records, and the cached preview
// colours (which materials get them, the "_3_" name, clamped sampling, the
// cache folder, sanitised names and failed saves).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/LogCapture.h"
#include "io/FolderMountScope.h"
#include "support/OstrelTablesFixture.h"
#include "system/SystemServices.h"
#include "system/TestProcesses.h"

namespace {

using testsupport::LogCapture;

class MaterialRegions : public testsupport::OstrelTablesFixture {
protected:
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        addBitmap("stone.png", 64, 48);
        // The description lies in a content folder, as the game folder holds
        // the terrain layers' descriptions.
        std::filesystem::create_directories(dir / "content" / kTerrainFolder);
        ASSERT_EQ(testsupport::runTool({"/usr/bin/python3",
                                        std::string(ORB_SCENEMANAGER_SCRIPTS) + "/material_description.py",
                                        (dir / "content" / kTerrainFolder / "stone.xml").string()}),
                  0);
        content = std::make_unique<testsupport::FolderMountScope>((dir / "content").string());
        ASSERT_TRUE(content->mounted());
        global = makeGlobal(*tables);
    }

    static int makeGlobal(COstrelTables& t, const CQelString& description = fromUtf8(kTerrainFolder) + u"stone.xml")
    {
        TOstrelGlobalMaterialInfo info;
        info.FileName = u"stone.png";
        info.Description = description;
        info.DescriptionScal = 2.5f;
        return t.createGlobalMaterial(info);
    }

    static constexpr const char* kTerrainFolder = "ombry/material/terrain/";
    std::unique_ptr<testsupport::FolderMountScope> content;

    static void expectRegion(const SOstrelSubLayer& s, int x0, int y0, int x1, int y1, const char* what)
    {
        EXPECT_EQ(s.x0, float(x0)) << what;
        EXPECT_EQ(s.y0, float(y0)) << what;
        EXPECT_EQ(s.x1, float(x1)) << what;
        EXPECT_EQ(s.y1, float(y1)) << what;
    }

    std::string folder() const { return toUtf8(path("lowres")) + "/"; }

    int global = -1;
};

TEST_F(MaterialRegions, RectanglesOfTheDescriptionAreScaledAndRounded)
{
    LogCapture log;
    ASSERT_TRUE(tables->defineMaterial(global, 50, u"Stone", nullptr, nullptr));
    ASSERT_TRUE(tables->defineGrassMaterial(global, 52, u"Stone", u"Sand", nullptr, nullptr));
    EXPECT_TRUE(log.lines.empty());

    const COstrelMaterialInfo* stone = tables->getMaterialInfo(50);
    // 5, 3.5, 40.125, 20.25 times 2.5, halves away from zero; the ellipse
    // before it names the material too but is no region.
    for (int s = 0; s < 4; ++s) {
        expectRegion(stone->layers[0].sub[s], 13, 9, 100, 51, "Stone");
        EXPECT_EQ(stone->layers[0].sub[s].bitmap.get(), bitmaps["stone.png"].get());
    }
    EXPECT_FLOAT_EQ(stone->layers[0].sub[0].corner0.x, 13.0f / 64.0f);
    EXPECT_FLOAT_EQ(stone->layers[0].sub[0].corner0.y, 1.0f - 51.0f / 48.0f);
    EXPECT_FLOAT_EQ(stone->layers[0].sub[0].corner1.x, 100.0f / 64.0f);
    EXPECT_FLOAT_EQ(stone->layers[0].sub[0].corner1.y, 1.0f - 9.0f / 48.0f);
    EXPECT_EQ(stone->baseColor, CVector4(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(stone->globalMaterial, global);

    // Grass: the top sub-layer takes "Sand", whose maxima default to the
    // bitmap's size (before scaling).
    const COstrelMaterialInfo* grass = tables->getMaterialInfo(52);
    expectRegion(grass->layers[0].sub[0], 13, 9, 100, 51, "grass sides");
    expectRegion(grass->layers[0].sub[3], 26, 0, 160, 120, "grass top");
    EXPECT_EQ(grass->name, CQelString(u"Stone"));
}

TEST_F(MaterialRegions, AnUnknownNameLogsOneLineAndTakesDefault)
{
    LogCapture log;
    ASSERT_TRUE(tables->defineMaterial(global, 51, u"Marble", nullptr, nullptr));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "Material not found: 'Marble'");
    const COstrelMaterialInfo* marble = tables->getMaterialInfo(51);
    expectRegion(marble->layers[0].sub[2], 3, 5, 8, 10, "Default node");
    EXPECT_EQ(marble->name, CQelString(u"Marble"));

    // Without any description "Default" is the whole bitmap, silently.
    TOstrelGlobalMaterialInfo plain;
    plain.FileName = u"stone.png";
    const int bare = tables->createGlobalMaterial(plain);
    log.clear();
    ASSERT_TRUE(tables->defineMaterial(bare, 53, u"Default", nullptr, nullptr));
    EXPECT_TRUE(log.lines.empty());
    expectRegion(tables->getMaterialInfo(53)->layers[0].sub[1], 0, 0, 64, 48, "whole bitmap");
}

TEST_F(MaterialRegions, DescriptionsAreContentNamesOfTheMountedFolders)
{
    // Started from another folder, the content name still finds the
    // description through the mounted folder, in any case and with "\\".
    std::filesystem::create_directories(dir / "elsewhere");
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(dir / "elsewhere");
    const int found = makeGlobal(*tables, u"Ombry\\Material\\terrain\\STONE.xml");
    std::filesystem::current_path(started);
    ASSERT_TRUE(tables->getGlobalMaterial(found)->description);
    ASSERT_TRUE(tables->defineMaterial(found, 50, u"Stone", nullptr, nullptr));
    expectRegion(tables->getMaterialInfo(50)->layers[0].sub[0], 13, 9, 100, 51, "Stone");

    // Names that are absolute or leave the mounted folder never reach the
    // disk, though each names a readable description there.
    std::filesystem::copy_file(dir / "content" / kTerrainFolder / "stone.xml", dir / "outside.xml");
    std::filesystem::create_symlink(dir / "outside.xml", dir / "content" / kTerrainFolder / "link.xml");
    const std::string outside = (dir / "outside.xml").string();
    struct Case {
        CQelString name;
        const char* logged;
    };
    const Case cases[] = {
        {u"../outside.xml", "is refused"},
        {u"ombry/../../outside.xml", "is refused"},
        {fromUtf8(outside), "is refused"},
        {CQelString(u"\u00A7") + fromUtf8(outside), "is refused"},
        {u"/etc/passwd", "is refused"},
        {fromUtf8(kTerrainFolder) + u"link.xml", "could not be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.name));
        LogCapture log;
        const int g = makeGlobal(*tables, c.name);
        ASSERT_GE(g, 0);
        EXPECT_FALSE(tables->getGlobalMaterial(g)->description);
        EXPECT_TRUE(log.contains(c.logged));
    }
    // So are the names of the images.
    TOstrelGlobalMaterialInfo image;
    image.FileName = u"../stone.png";
    LogCapture log;
    EXPECT_FALSE(tables->getGlobalMaterial(tables->createGlobalMaterial(image))->bitmap);
    EXPECT_TRUE(log.contains("The image '../stone.png' is refused"));
}

TEST_F(MaterialRegions, LayerRecordsGrowOnDemand)
{
    COstrelMaterialInfo* m = tables->getMaterialInfo(60);
    ASSERT_EQ(m->layers.size(), 1u);
    SOstrelLayerSet& third = m->getLayerSet(2);
    EXPECT_EQ(m->layers.size(), 3u);
    EXPECT_EQ(&third, &m->layers[2]);
    EXPECT_EQ(m->layers[1].sub[3].corner1, CVector3(1, 1, 1));
    EXPECT_EQ(m->layers[1].sub[3].bitmap.get(), nullptr);
    m->swapLayerCorners(2, 1);
    EXPECT_EQ(m->layers[2].sub[1].corner0, CVector3(1, 1, 1));
    // Out of range: record 0, nothing grows.
    EXPECT_EQ(&m->getLayerSet(-1), &m->layers[0]);
    EXPECT_EQ(&m->getLayerSet(1 << 20), &m->layers[0]);
    EXPECT_EQ(m->layers.size(), 3u);
}

TEST_F(MaterialRegions, WhichMaterialsGetPreviews)
{
    LogCapture log;
    for (int material : {7, 11})
        ASSERT_TRUE(tables->defineMaterial(global, material, u"Stone", nullptr, nullptr));
    EXPECT_EQ(log.countStartingWith("Regenerate Image: "), 0);
    EXPECT_FALSE(std::filesystem::exists(folder() + "Stone.jpg"));
    EXPECT_EQ(tables->getMaterialInfo(7)->layers[0].sub[0].x0, 13.0f);
    EXPECT_FALSE(tables->getMaterialInfo(7)->hasPreviewGrid());

    ASSERT_TRUE(tables->defineMaterial(global, 203, u"Stone", nullptr, nullptr));
    // Sub-layers 0 and 3 share the picture: one made, the second read back.
    EXPECT_EQ(log.countStartingWith("Regenerate Image: "), 1);
    EXPECT_TRUE(log.contains("Regenerate Image: " + folder() + "Stone.jpg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() + "Stone.jpg"));
    EXPECT_TRUE(tables->getMaterialInfo(203)->hasPreviewGrid());

    // "_3_" only for a top that differs from the sides.
    ASSERT_TRUE(tables->defineGrassMaterial(global, 1, u"Stone", u"Stone", nullptr, nullptr));
    EXPECT_EQ(tables->getMaterialInfo(1)->previewFileName(0, 3), CQelString(u"Stone.jpg"));
    ASSERT_TRUE(tables->defineGrassMaterial(global, 2, u"Stone", u"Sand", nullptr, nullptr));
    EXPECT_EQ(tables->getMaterialInfo(2)->previewFileName(0, 3), CQelString(u"Stone_3_.jpg"));
    EXPECT_EQ(tables->getMaterialInfo(2)->previewFileName(0, 0), CQelString(u"Stone.jpg"));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() + "Stone_3_.jpg"));
}

TEST_F(MaterialRegions, PreviewCellsAverageSixteenClampedSamples)
{
    CQelBitmap* gradient = addBitmap("gradient.png", 64, 64);
    COstrelMaterialInfo* m = tables->getMaterialInfo(0);
    m->name = u"Gradient";
    m->setLayerRegion(gradient, 0, 0, 64, 64, 1.0f, 0, 0, 64, 64, 0.0f);
    const Array2D<CVector4>& grid = m->getPreview();
    ASSERT_EQ(grid.width(), 32);
    // Cell j samples x = 2j, 2j, 2j + 1, 2j + 1.
    EXPECT_NEAR(grid.get(3, 5).x, 6.5f / 255.0f, 1e-5f);
    EXPECT_NEAR(grid.get(3, 5).y, 10.5f / 255.0f, 1e-5f);
    EXPECT_NEAR(grid.get(3, 5).w, 1.0f, 1e-5f);

    // A region twice the bitmap's size: the far cells read the edge pixels.
    COstrelMaterialInfo* far = tables->getMaterialInfo(3);
    far->name = u"Far";
    far->setLayerRegion(gradient, 0, 0, 64, 64, 1.0f, 0, 0, 128, 128, 0.0f);
    EXPECT_NEAR(far->getPreview().get(31, 31).x, 63.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(far->getPreview().get(31, 31).y, 63.0f / 255.0f, 1e-5f);
    EXPECT_NEAR(far->getPreview().get(0, 0).x, 1.5f / 255.0f, 1e-5f);

    // A second start reads the cached image instead of sampling again.
    qel_refptr<COstrelTables> again = makeTables(folder());
    LogCapture log;
    COstrelMaterialInfo* cached = again->getMaterialInfo(0);
    cached->name = u"Gradient";
    cached->setLayerRegion(gradient, 0, 0, 64, 64, 1.0f, 0, 0, 64, 64, 0.0f);
    EXPECT_EQ(log.countStartingWith("Regenerate Image: "), 0);
    EXPECT_NEAR(cached->getPreview().get(20, 10).x, grid.get(20, 10).x, 0.03f);
    EXPECT_NEAR(cached->getPreview().get(20, 10).y, grid.get(20, 10).y, 0.03f);
}

// Cached images that ImageMagick made: one of the grid's size is read as it
// is; one of another size is made again from the bitmap.
TEST_F(MaterialRegions, CachedPreviewsMadeByAnotherTool)
{
    std::filesystem::create_directories(folder());
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "32x32", "xc:#FF0000", folder() + "Stone.jpg"}), 0);
    ASSERT_EQ(testsupport::runTool({"convert", "-size", "16x16", "xc:#0000FF", folder() + "Sand.jpg"}), 0);
    LogCapture log;
    ASSERT_TRUE(tables->defineMaterial(global, 203, u"Stone", nullptr, nullptr));
    ASSERT_TRUE(tables->defineMaterial(global, 0, u"Sand", nullptr, nullptr));
    EXPECT_EQ(log.countStartingWith("Regenerate Image: "), 1);
    EXPECT_TRUE(log.contains("Regenerate Image: " + folder() + "Sand.jpg"));
    const CVector4 red = tables->getMaterialInfo(203)->getPreview().get(7, 9);
    EXPECT_NEAR(red.x, 1.0f, 0.02f);
    EXPECT_NEAR(red.y, 0.0f, 0.02f);
    EXPECT_NEAR(red.z, 0.0f, 0.02f);
    // Sand: the gradient's blue is 0; sampled, not the blue image.
    EXPECT_NEAR(tables->getMaterialInfo(0)->getPreview().get(7, 9).z, 0.0f, 1e-5f);
}

TEST_F(MaterialRegions, PreviewFilesStayInTheCacheFolder)
{
    CQelBitmap* gradient = addBitmap("gradient.png", 16, 16);
    COstrelMaterialInfo* m = tables->getMaterialInfo(203);
    m->name = u"../evil/na:me";
    EXPECT_EQ(m->previewFileName(0, 0), CQelString(u"___evil_na_me.jpg"));
    m->setLayerRegion(gradient, 0, 0, 16, 16, 1.0f, 0, 0, 16, 16, 0.0f);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder() + "___evil_na_me.jpg"));
    EXPECT_FALSE(std::filesystem::exists(dir / "evil"));

    // A cache folder that cannot be made: the colours stay, the failure is
    // logged.
    putFile("blocked", "a file, not a folder");
    qel_refptr<COstrelTables> blocked = makeTables(toUtf8(path("blocked")) + "/lowres/");
    LogCapture log;
    COstrelMaterialInfo* b = blocked->getMaterialInfo(203);
    b->name = u"Stone";
    b->setLayerRegion(gradient, 0, 0, 16, 16, 1.0f, 0, 0, 16, 16, 0.0f);
    EXPECT_EQ(log.countContaining("could not be saved"), 1);
    EXPECT_NEAR(b->getPreview().get(31, 0).x, 15.0f / 255.0f, 1e-5f);
}

TEST_F(MaterialRegions, TheCacheLiesInTheUsersDataFolder)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", toUtf8(path("data")).c_str(), 1);
    qel_refptr<COstrelTables> t = makeTables("");
    EXPECT_EQ(t->getPreviewFolder(), sysGetGameFolders().data + u"/material/lowres/");
    EXPECT_EQ(toUtf8(t->getPreviewFolder()), toUtf8(path("data")) + "/orbendal/material/lowres/");
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
