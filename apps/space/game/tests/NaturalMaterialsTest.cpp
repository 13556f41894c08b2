// The natural voxel materials on a server with content over the voxel
// world's tables: every row's material on its layer with its physics
// material, grass with its two textures, the liquids' repeat, the two
// colouring callbacks; the per-material setters the content uses.
#include <gtest/gtest.h>

#include <string>

#include "core/LogCapture.h"
#include "objects/PhysicObject.h"
#include "support/ContentWorld.h"
#include "text/TextConvert.h"
#include "voxel/mesh/ColourCallbacks.h"
#include "voxel/types/MaterialTypes.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"

namespace {

using namespace QelGame;

struct NaturalMaterialsTest : gametest::ContentWorld {
    void SetUp() override
    {
        // The order matters: the base set-up provides the server and its content, then the layers
        // get their materials, and last the natural materials are defined on those layers.
        ContentWorld::SetUp();
        content()->createTerrainMaterials();
        content()->defineNaturalMaterials();
    }
    // The result is dereferenced at once, so the number must be one for which the controller has a
    // record.
    COstrelMaterialInfo& material(int m) { return *controller->getMaterialInfo(m); }
    int physicsID(int m)
    {
        CQelPHMaterial* p = material(m).physicsMaterial.get();
        // A material without a physics material gives -1, so a comparison fails with a readable
        // value instead of crashing.
        return p ? p->getMaterial() : -1;
    }
};

TEST_F(NaturalMaterialsTest, EveryRowDefinesItsMaterialOnItsLayer)
{
    // The count covers the whole table while the rows below are a sample, so adding or removing a
    // row means changing this number.
    EXPECT_EQ(Server::getNaturalMaterialCount(), 54);
    struct Row {
        int material;
        Server::TerrainLayer layer;
        int physics;
    };
    // A row of each layer and physics material of the table.
    for (const Row& r : {Row{1, Server::layerTexture, QEL_MAT_DIRT}, Row{16, Server::layerTexture, QEL_MAT_GRASS},
                         Row{0, Server::layerTexture, QEL_MAT_STONE}, Row{14, Server::layerTexture, QEL_MAT_STONE},
                         Row{69, Server::layerTexture, QEL_MAT_DIRT}, Row{156, Server::layerPlant, QEL_MAT_DIRT},
                         Row{201, Server::layerPlant2, QEL_MAT_GRASS}, Row{202, Server::layerPlant2, QEL_MAT_GRASS},
                         Row{86, Server::layerPlant, QEL_MAT_LEAFFOREST}, Row{116, Server::layerPlant, QEL_MAT_LEAF},
                         Row{118, Server::layerPlant, QEL_MAT_FLOWER}, Row{132, Server::layerPlant, QEL_MAT_LEAF},
                         Row{70, Server::layerLiquid, QEL_MAT_WATERUNDER},
                         Row{71, Server::layerLiquid, QEL_MAT_LAVA}}) {
        SCOPED_TRACE(r.material);
        EXPECT_TRUE(material(r.material).defined);
        EXPECT_EQ(material(r.material).globalMaterial, content()->getTerrainLayerMaterial(r.layer));
        EXPECT_EQ(physicsID(r.material), r.physics);
    }
    EXPECT_FALSE(material(2).defined) << "sand is a block's own material";
}

TEST_F(NaturalMaterialsTest, GrassCarriesTwoTexturesLiquidsRepeatEveryFourStoneColours)
{
    EXPECT_EQ(material(16).priority, 5);
    EXPECT_EQ(material(16).topTexture, 1) << "the second texture on top";
    // Material 1 keeps index 0, so the second texture on top is not simply the default.
    EXPECT_EQ(material(1).topTexture, 0);
    for (int m : {70, 71})
        EXPECT_EQ(material(m).globalRepeat, 4) << m;
    // The contrast to the liquids: this one repeats every 8, so the 4 is not a value that all
    // materials share.
    EXPECT_EQ(material(1).globalRepeat, 8);
    // Materials 0 and 14 have the same layer and physics material in the test above; it takes the
    // type of the callback to tell them apart.
    EXPECT_NE(dynamic_cast<CStoneMaterialCallback*>(material(0).colourCallback.get()), nullptr);
    EXPECT_NE(dynamic_cast<CSandstoneMaterialCallback*>(material(14).colourCallback.get()), nullptr);
    EXPECT_TRUE(material(0).usesVertexColor);
    EXPECT_TRUE(material(14).usesVertexColor);
    // Vertex colour goes together with a callback: it is on for the two materials that have one
    // and off for these five, which have none.
    for (int m : {1, 16, 67, 156, 70}) {
        EXPECT_EQ(material(m).colourCallback, nullptr) << m;
        EXPECT_FALSE(material(m).usesVertexColor) << m;
    }
    // Names shared by several numbers are records of their own.
    EXPECT_NE(&material(156), &material(86));
    EXPECT_TRUE(material(135).defined);
}

TEST_F(NaturalMaterialsTest, TheTableBFlagsAndTheUniformMapping)
{
    COstrelMaterialInfo& railing = material(208);
    // The first argument picks one of three flags and the second switches it on or off. Flag 0 is
    // checked too, to show that its neighbour stays as it was.
    railing.setTableB(1, 1);
    EXPECT_TRUE(railing.layerFlags[1]);
    EXPECT_FALSE(railing.layerFlags[0]);
    railing.setTableB(1, 0);
    EXPECT_FALSE(railing.layerFlags[1]);
    // 3 and -1 are the nearest numbers on either side of the range 0 to 2. All three flags are off
    // by now, so one switched on by mistake would show.
    railing.setTableB(3, 1); // outside the three flags
    railing.setTableB(-1, 1);
    EXPECT_FALSE(railing.layerFlags[0] || railing.layerFlags[1] || railing.layerFlags[2]);
    COstrelMaterialInfo& gate = material(176);
    // One call sets the global repeat and the four layer repeats to the same value, here 1.
    gate.setUniformMapping(1);
    EXPECT_EQ(gate.globalRepeat, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(gate.layerRepeat[i], 1);
}

TEST_F(NaturalMaterialsTest, WithoutAVoxelWorldNothingIsDefined)
{
    // SetUp has already defined the materials once; the voxel world is taken away only for the
    // second call below.
    net->voxels = nullptr;
    // Starts after SetUp, so it catches just the lines of the call below. Comparing the whole list
    // shows that this one message was logged and nothing else.
    testsupport::LogCapture log;
    content()->defineNaturalMaterials();
    EXPECT_EQ(log.lines, std::vector<std::string>{"defineNaturalMaterials: the game has no voxel world; nothing defined"});
}

} // namespace
