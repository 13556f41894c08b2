// The terrain texture layers and the additional block materials on a
// server with content over the voxel world's tables: the seven global
// materials with their flags, the 53 built-in materials filed in a new
// world's caches, what the mods add in their hook, and names from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "server/AdditionalVoxelMaterial.h"
#include "server/MaterialIDCache.h"
#include "support/ContentWorld.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

using namespace QelGame;

std::string text(const CQelString& s) { return toUtf8(s); }

// The built-in additional materials, in table order.
struct BuiltIn {
    const char* name;
    const char* file;
    // Picks the cache the material is filed in. Rows of one block type need not stand together in
    // the table.
    int blockType;
    int mapping; // all four components
};
// The order of the rows is part of the test. Row i, counted from 0, gets the material number 1024
// + i, and its slot is its place among the rows of the same block type. base_brick2 is row 19, so
// it has number 1043, but slot 1 of type 17, as only base_wand5 comes before it there. The size is
// written out, so a row too many does not compile, while a missing one would leave an empty row at
// the end.
const BuiltIn kBuiltIn[53] = {
    {"base_ground1", "material/office/ground.jpg", 50, 8},
    {"base_ground2", "material/office/ground2.jpg", 50, 8},
    {"base_ground3", "material/office/ground3.jpg", 50, 8},
    {"base_ground4", "material/office/ground4.jpg", 50, 8},
    {"base_ground5", "material/office/ground5.jpg", 50, 8},
    {"base_wand5", "material/office/wand5.jpg", 17, 8},
    {"base_concrete1", "material/office/concrete1.jpg", 18, 8},
    {"base_concrete2", "material/office/concrete2.jpg", 18, 16},
    {"base_concrete3", "material/office/concrete3.jpg", 18, 16},
    {"base_concrete4", "material/office/concrete4.jpg", 18, 16},
    {"base_concrete5", "material/office/concrete5.jpg", 18, 8},
    {"base_concrete6", "material/office/concrete6.jpg", 18, 16},
    {"base_concrete7", "material/office/concrete7.jpg", 18, 16},
    {"base_concreterough1", "material/office/concreterough1.jpg", 18, 16},
    {"base_ceiling2", "material/office/ceiling2.jpg", 50, 8},
    {"base_metalfloor1", "material/office/metalfloor1.jpg", 49, 8},
    {"base_metalfloor2", "material/office/metalfloor2.jpg", 49, 8},
    {"base_metalfloor3", "material/office/metalfloor3.jpg", 49, 8},
    {"base_brick1", "material/mam/brick/bricktex1.jpg", 48, 8},
    {"base_brick2", "material/mam/brick/bricktex2.jpg", 17, 8},
    {"base_brick3", "material/mam/brick/bricktex3.jpg", 17, 8},
    {"base_brick4", "material/mam/brick/bricktex4.jpg", 48, 8},
    {"base_brick5", "material/mam/brick/bricktex5.jpg", 17, 8},
    {"base_brick6", "material/mam/brick/bricktex6.jpg", 17, 8},
    {"base_brick7", "material/mam/brick/bricktex7.jpg", 17, 8},
    {"base_brick8", "material/mam/brick/bricktex8.jpg", 17, 8},
    {"base_brick9", "material/mam/brick/bricktex9.jpg", 17, 8},
    {"base_brick10", "material/mam/brick/bricktex10.jpg", 17, 8},
    {"base_brick11", "material/mam/brick/bricktex11.jpg", 17, 8},
    {"base_brick12", "material/mam/brick/bricktex12.jpg", 48, 8},
    {"base_brick13", "material/mam/brick/bricktex13.jpg", 47, 8},
    {"base_brick14", "material/mam/brick/bricktex14.jpg", 48, 8},
    {"base_brick15", "material/mam/brick/bricktex15.jpg", 17, 8},
    {"base_brick16", "material/mam/brick/bricktex16.jpg", 47, 8},
    {"base_brick17", "material/mam/brick/bricktex17.jpg", 47, 8},
    {"base_brick18", "material/mam/brick/bricktex18.jpg", 47, 8},
    {"base_brick19", "material/mam/brick/bricktex19.jpg", 47, 8},
    {"base_planksroof1", "material/mam/planks/planksrooftex1.jpg", 46, 8},
    {"base_planks1", "material/mam/planks/plankstex1.jpg", 46, 8},
    {"base_planks2", "material/mam/planks/plankstex2.jpg", 46, 8},
    {"base_planks3", "material/mam/planks/plankstex3.jpg", 46, 16},
    {"base_planks4", "material/mam/planks/plankstex4.jpg", 46, 16},
    {"base_planks5", "material/mam/planks/plankstex5.jpg", 46, 16},
    {"base_planks6", "material/mam/planks/plankstex6.jpg", 46, 8},
    {"base_planks7", "material/mam/planks/plankstex7.jpg", 46, 8},
    {"base_planks8", "material/mam/planks/plankstex8.jpg", 46, 16},
    {"base_planks9", "material/mam/planks/plankstex9.jpg", 46, 16},
    {"base_planks10", "material/mam/planks/plankstex10.jpg", 46, 8},
    {"base_planks11", "material/mam/planks/plankstex11.jpg", 46, 8},
    {"base_planks12", "material/mam/planks/plankstex12.jpg", 46, 8},
    {"base_granite1", "material/mam/granite/granitetex1.jpg", 207, 8},
    {"base_granite2", "material/mam/granite/granitetex2.jpg", 207, 8},
    {"base_granite3", "material/mam/granite/granitetex3.jpg", 207, 8},
};

struct TerrainMaterialsTest : gametest::ContentWorld {
    // The index of the name in its block type's cache; -1 for none.
    int slotOf(int blockType, const char16_t* name)
    {
        // A block type may have no cache at all. That and an unknown name both give -1, which no
        // expected slot equals, since slots count from 0.
        CMaterialIDCache* cache = content()->getAdditionalMaterialIDs(blockType);
        if (!cache)
            return -1;
        const auto it = cache->getEntries().find(CQelString(name));
        return it == cache->getEntries().end() ? -1 : it->second->m_materialid;
    }
    bool logged(const testsupport::LogCapture& log, const std::string& part)
    {
        // Looks for a part of a line in all captured lines, so the tests do not depend on the full
        // wording or on other messages around it.
        return std::any_of(log.lines.begin(), log.lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
};

TEST_F(TerrainMaterialsTest, TheSevenLayersAreGlobalMaterialsWithTheirFlags)
{
    {
        // Asking too early gives -1 and a log line. The inner block ends this capture before the
        // materials are made.
        testsupport::LogCapture log;
        EXPECT_EQ(content()->getTextureLayerMaterial(), -1);
        EXPECT_TRUE(logged(log, "read before the terrain materials were made"));
    }
    // Five images serve seven layers, since the two texture layers share one and the two plant
    // layers another. They are added before the materials are made, because each material is
    // expected to hold its bitmap.
    for (const char* image : {"material/terrain/texturelayer1half.jpg", "material/terrain/plantlayer1half.png",
                              "material/terrain/liquidlayer1.png", "material/terrain/alphatestlayer1half.png",
                              "material/terrain/transparentlayer1half.png"})
        addBitmap(image, 64, 64);
    content()->createTerrainMaterials();
    struct Row {
        Server::TerrainLayer layer;
        int collide;
        bool allPasses, smooth, twoSided;
        int shader;
        float scale;
    };
    // Rows stand in the order in which the materials are made. The flat texture differs from the
    // first in smoothing and shader, the second plant from the first only in allPasses, so a
    // mixed-up pair would show in these columns.
    const Row rows[] = {
        {Server::layerTexture, 1, true, true, false, 0, 0.5f},
        {Server::layerTextureFlat, 1, true, false, false, 1, 0.5f},
        {Server::layerPlant, 0, true, true, true, 2, 0.5f},
        {Server::layerPlant2, 0, false, true, true, 2, 0.5f},
        {Server::layerLiquid, 0, true, false, false, 3, 1.0f},
        {Server::layerAlphaTest, 1, true, false, false, 4, 0.5f},
        {Server::layerTransparent, 1, true, false, false, 5, 0.5f},
    };
    std::set<int> indices;
    // Starting at -1 makes the first comparison fail as well if a layer still gives the answer for
    // "not made". After that the numbers have to rise from row to row.
    int previous = -1;
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.layer));
        const int index = content()->getTerrainLayerMaterial(r.layer);
        EXPECT_GT(index, previous) << "made in table order";
        previous = index;
        indices.insert(index);
        const SGlobalMaterial* g = controller->getTables()->getGlobalMaterial(index);
        EXPECT_EQ(g->collide, r.collide);
        EXPECT_EQ(g->materialFlag, r.allPasses);
        EXPECT_EQ(g->smoothNormal, r.smooth);
        EXPECT_EQ(g->twoSided, r.twoSided);
        EXPECT_EQ(g->shader, r.shader);
        // An exact comparison works here because 0.5 and 1.0 have exact float values. Another
        // scale such as 0.7 would need the same float constant on both sides.
        EXPECT_EQ(g->scale, r.scale);
        EXPECT_NE(g->bitmap, nullptr);
        EXPECT_NE(g->description, nullptr) << "the layer description of the game folder";
    }
    EXPECT_EQ(indices.size(), 7u) << "rows 1 and 2, 3 and 4 are separate materials of one image";
    // The getter for the flat texture is a second way to the same number, so the two must agree.
    EXPECT_EQ(content()->getTextureLayerFlatMaterial(), content()->getTerrainLayerMaterial(Server::layerTextureFlat));
}

TEST_F(TerrainMaterialsTest, ANewWorldNumbersTheFiftyThreeBuiltInMaterials)
{
    // The one image of the built-in table that exists in this world. It must raise no message,
    // while the next row, whose image is missing, must raise one and still be counted below.
    addBitmap("material/office/ground.jpg", 64, 64);
    testsupport::LogCapture log;
    content()->createTerrainMaterials();
    EXPECT_FALSE(logged(log, "'material/office/ground.jpg'")) << "its image is in the atlas";
    EXPECT_TRUE(logged(log, "no bitmap for 'material/office/ground2.jpg'")) << "a missing one is only logged";
    // Stops the test if the count is wrong, because the loop below reads 53 entries by index.
    ASSERT_EQ(content()->getAdditionalVoxelMaterialCount(), 53);
    for (int i = 0; i < 53; ++i) {
        const BuiltIn& r = kBuiltIn[i];
        SCOPED_TRACE(r.name);
        CAdditionalVoxelMaterial* m = content()->getAdditionalVoxelMaterial(i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(text(m->getUniqueName()), r.name);
        EXPECT_EQ(text(m->getFileName()), r.file);
        EXPECT_EQ(m->getBlockType(), r.blockType);
        // The table keeps one number per row, spread here over the four components.
        EXPECT_EQ(m->getBlockMapping(), CIVector4(r.mapping, r.mapping, r.mapping, r.mapping));
        EXPECT_EQ(m->getGlobalRepeat(), 8);
        // These numbers run through the whole table without regard to the block type: base_wand5
        // at i = 5 gets 1029, although it is the first of its type.
        EXPECT_EQ(content()->getMaterialID(m->getUniqueName()), 1024 + i) << "row n gets 1023 + n";
    }
    EXPECT_EQ(content()->getMaterialID(u"base_ground1"), 1024);
    EXPECT_EQ(content()->getMaterialID(u"base_granite3"), 1076);
    EXPECT_EQ(content()->getMaterialID(u"base_granite3"), 1076) << "asked twice";
    // Each block type numbers its own materials in table order.
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(slotOf(50, fromUtf8("base_ground" + std::to_string(i)).c_str()), i - 1);
    // Row 14 of the table, but the sixth of type 50 after the five grounds, hence slot 5.
    EXPECT_EQ(slotOf(50, u"base_ceiling2"), 5);
    EXPECT_EQ(slotOf(17, u"base_wand5"), 0);
    EXPECT_EQ(slotOf(17, u"base_brick2"), 1);
    EXPECT_EQ(slotOf(17, u"base_brick3"), 2);
    // base_brick4 has another block type and takes no slot here, so brick 5 follows brick 3
    // directly with slot 3, which is i - 2. Bricks 12 to 14 are of other types too, so brick 15
    // follows brick 11 in slot 9 with slot 10.
    for (int i = 5; i <= 11; ++i)
        EXPECT_EQ(slotOf(17, fromUtf8("base_brick" + std::to_string(i)).c_str()), i - 2);
    EXPECT_EQ(slotOf(17, u"base_brick15"), 10);
    EXPECT_EQ(slotOf(46, u"base_planksroof1"), 0);
    // base_planksroof1 holds slot 0 of this type, which moves the planks up by one and makes slot
    // and number equal.
    for (int i = 1; i <= 12; ++i)
        EXPECT_EQ(slotOf(46, fromUtf8("base_planks" + std::to_string(i)).c_str()), i);
}

TEST_F(TerrainMaterialsTest, ModsAddTheirMaterialsInTheirHookBehindTheBuiltInOnes)
{
    qel_refptr<gametest::RecordingModServer> mod(new gametest::RecordingModServer());
    // Runs inside the calls that reach the hooks, not here. It is called for other hooks too, so
    // the name has to be checked before a material is added.
    mod->onHook = [&](const std::string& hook) {
        if (hook == "loadGlobalMaterials") {
            // This reference ends with the hook. The material is still found by index afterwards,
            // so the content has to hold its own.
            qel_refptr<CAdditionalVoxelMaterial> m(
                new CAdditionalVoxelMaterial(u"mod_marble", u"material/office/ground2.jpg", 50));
            content()->ostrel_addAdditionalVoxelMaterial(m.get());
        }
    };
    // The mod must be known before createTerrainMaterials, which is the call that gives it this
    // hook.
    content()->addModServer(mod.get());
    testsupport::LogCapture log;
    // Nothing is filed for null and no number is used up: the count below is 53 built-in materials
    // and one from the mod.
    EXPECT_EQ(content()->ostrel_addAdditionalVoxelMaterial(nullptr), nullptr);
    EXPECT_FALSE(log.lines.empty()) << "null is refused with a log line";
    content()->createTerrainMaterials();
    EXPECT_EQ(mod->count("loadGlobalMaterials"), 1);
    ASSERT_EQ(content()->getAdditionalVoxelMaterialCount(), 54);
    // Index 53 is the first one behind the built-in rows, so the hook runs after the table has
    // been filed.
    EXPECT_EQ(text(content()->getAdditionalVoxelMaterial(53)->getUniqueName()), "mod_marble");
    // 1024 + 53. In its block type the material comes after five grounds and one ceiling, which
    // gives slot 6.
    EXPECT_EQ(content()->getMaterialID(u"mod_marble"), 1077);
    EXPECT_EQ(slotOf(50, u"mod_marble"), 6);
    // The content's later hooks do not give it the hook a second time.
    content()->loadVoxelContent();
    EXPECT_EQ(mod->count("loadGlobalMaterials"), 1);
    // Shows that the later call did reach the mod with its own hook, so the unchanged count above
    // is not due to a mod that was never asked.
    EXPECT_EQ(mod->count("loadOzeEntities"), 1);
}

TEST_F(TerrainMaterialsTest, ImageNamesThatLeaveTheGameFolderAreNotLoaded)
{
    // Registering only notes the name. The images are looked up when the materials are made, which
    // is why the capture below can start after these three calls and still see their messages. The
    // first name climbs out with dots, the second is absolute, and the third is well formed but
    // has no image.
    content()->registerMaterial(50, u"stolen", u"../../etc/passwd", CIVector4(8, 8, 8, 8), 8);
    content()->registerMaterial(50, u"absolute", u"/etc/passwd", CIVector4(8, 8, 8, 8), 8);
    content()->registerMaterial(50, u"missing", u"material/office/nothing.jpg", CIVector4(8, 8, 8, 8), 8);
    testsupport::LogCapture log;
    content()->createTerrainMaterials();
    // The first two are turned down for their form, and the message gives both the file and the
    // material it belongs to. The third passes that check and fails at the lookup.
    EXPECT_TRUE(logged(log, "'../../etc/passwd' of stolen is no content name"));
    EXPECT_TRUE(logged(log, "'/etc/passwd' of absolute is no content name"));
    EXPECT_TRUE(logged(log, "material/office/nothing.jpg")) << "a missing image is the tables' log line";
    // Registered materials are not counted with the additional ones, so the table's 53 stay as
    // they are.
    EXPECT_EQ(content()->getAdditionalVoxelMaterialCount(), 53);
}

} // namespace
