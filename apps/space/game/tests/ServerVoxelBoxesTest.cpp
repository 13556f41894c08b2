// The game server's voxel boxes: what voxel code reaches through the
// server, entities that go, and the voxel world's burn listener.
#include <gtest/gtest.h>

#include <vector>

#include "containers/MultiLevelHashTable.h"
#include "containers/OstrelData.h"
#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "server/Server.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "support/VoxelCells.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;

namespace {

struct ServerVoxelBoxesTest : ::testing::Test, gametest::ServerWorld {
    // The base with the server is built before this body runs, so every test finds the Door class
    // registered and can spawn at once.
    ServerVoxelBoxesTest() { registerClass(u"Door"); }
};

TEST_F(ServerVoxelBoxesTest, VoxelCodeReachesTheBoxesThroughTheServerInterfaces)
{
    EntityInstance* door = spawn(u"Door", CVector3(0, 0, 0));
    // The box covers y from 0 up to but not including 8, so below the search finds the door at y =
    // 7 and nothing at y = 8.
    ASSERT_TRUE(server->ostrel_addToVoxelStructure(door, CIntBox(4, 0, 4, 5, 8, 6)));
    ServerCore* core = server.get(); // as the ladder asks
    EXPECT_EQ(core->ostrel_searchInVoxelStructure(CIVector3(4, 7, 5)), door);
    EXPECT_EQ(core->ostrel_searchInVoxelStructure(CIVector3(4, 8, 5)), nullptr);
    // A block entity is filed under a single voxel, apart from the box. Each filing has its own
    // removal, which is why the test takes the two away separately.
    server->setBlockEntity(CIVector3(4, 1, 4), door);
    NetServer* session = server.get();
    EXPECT_EQ(session->getBlockEntity(CIVector3(4, 1, 4)), door);
    server->removeBlockEntities(CIVector3(4, 1, 4), nullptr);
    EXPECT_EQ(session->getBlockEntity(CIVector3(4, 1, 4)), nullptr);
    server->ostrel_removeFromVoxelStructure(door);
    EXPECT_EQ(core->ostrel_searchInVoxelStructure(CIVector3(4, 7, 5)), nullptr);
}

TEST_F(ServerVoxelBoxesTest, AnEntityThatGoesLeavesNoFilingBehind)
{
    EntityInstance* door = spawn(u"Door", CVector3(0, 0, 0));
    ASSERT_TRUE(server->ostrel_addToVoxelStructure(door, CIntBox(0, 0, 0, 1, 2, 1)));
    server->setBlockEntity(CIVector3(0, 0, 0), door);
    // With this the door's place is known in three ways: by its box, by its block entity and by a
    // touched voxel waiting for the tick.
    server->addVoxelTouch(CIVector3(0, 1, 0));
    // The world held the last reference: the entity ends here.
    door->setEntityState(esNone);
    EXPECT_EQ(server->ostrel_searchInVoxelStructure(CIVector3(0, 1, 0)), nullptr);
    EXPECT_EQ(server->getBlockEntity(CIVector3(0, 0, 0)), nullptr);
    EXPECT_EQ(server->getVoxelBoxes().getTable()->getElementCount(), 0);
    // The touch was made while the door stood there, and the burning has to cope with finding no
    // entity for it.
    server->getVoxelBoxes().hurtTouchedEntities(); // nobody there any more
}

TEST_F(ServerVoxelBoxesTest, TheServerListensToTheVoxelWorldsFireWhileItLives)
{
    // The fixture's server goes first, so that the server built below is the only one dealing with
    // the controller.
    server.reset();
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    net->voxels = voxels.get();
    {
        Server game(net.get(), nullptr);
        // The constructor registers the voxel boxes as burn listener, which is why net->voxels is
        // set before.
        ASSERT_EQ(voxels->getBurnListener(), &game.getVoxelBoxes());
        voxels->getBurnListener()->placeholderBurning(CIVector3(1, 2, 3));
        EXPECT_EQ(game.getVoxelBoxes().getTouchedVoxels().count(CIVector3(1, 2, 3)), 1u);

        // The trace reaches the voxels through the controller's voxels of
        // 0.25.
        auto cells = voxeltest::cellsOf(CIntBox(0, 0, 0, 4, 1, 1), [](const CIVector3& p) {
            return p.x == 2 ? TOstrelData(2, 0, 0) : TOstrelData();
        });
        std::vector<CIVector3> hits;
        // With voxels of 0.25 the start at 0.1 lies in voxel 0, and voxel 2 spans 0.5 to 0.75,
        // well within the length of 5.
        game.traceVoxels(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 5.0f, *cells,
                         [&](const CVector3&, const CIVector3& v, float) {
                             hits.push_back(v);
                             return true;
                         });
        EXPECT_EQ(hits, std::vector<CIVector3>{CIVector3(2, 0, 0)});
    }
    EXPECT_EQ(voxels->getBurnListener(), nullptr) << "the controller forgets the server that went";
    net->voxels = nullptr;

    // Without a voxel world nothing is traced.
    Server classic(net.get(), nullptr);
    // The start voxel itself is filled, so even the shortest trace would call back; zero calls
    // show that none was run.
    auto cells = voxeltest::cellsOf(CIntBox(0, 0, 0, 1, 1, 1), [](const CIVector3&) { return TOstrelData(2, 0, 0); });
    testsupport::LogCapture log;
    int calls = 0;
    classic.traceVoxels(CVector3(0.1f, 0.1f, 0.1f), CVector3(1, 0, 0), 1.0f, *cells,
                        [&](const CVector3&, const CIVector3&, float) { return ++calls > 0; });
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains("traceVoxels: the game has no voxel world"));
}

TEST_F(ServerVoxelBoxesTest, TheServerAnalysesAnAreaThroughTheNetSystem)
{
    // The two lowest layers are filled and the four above are empty, which makes y = 2 the first
    // free place on a floor.
    net->voxelWorld = voxeltest::cellsOf(CIntBox(0, 0, 0, 2, 6, 2), [](const CIVector3& p) {
        return p.y < 2 ? TOstrelData(2, 0, 0) : TOstrelData();
    });
    qel_refptr<COstrelAnalyseData> record(new COstrelAnalyseData(server->getNetSystem()->getVoxelController()));
    // The record has to be filled by the analysis before findPlace can answer from it.
    ASSERT_TRUE(server->analyseVoxelArea(CIntBox(0, 0, 0, 2, 6, 2), record.get()));
    CIVector3 at;
    // The search box leaves one column, x = 0 and z = 0, with y from 0 to 2, so (0, 2, 0) is the
    // only place that can match.
    ASSERT_TRUE(record->findPlace(CIntBox(0, 0, 0, 1, 3, 1), COstrelAnalyseData::placeDryFloor, &at, nullptr));
    EXPECT_EQ(at, CIVector3(0, 2, 0));
    net->voxelWorld = nullptr;
}

} // namespace
