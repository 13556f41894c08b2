// A world controller over a world opened in a temporary folder (the
// default settings: 8 x 8 columns per big segment, 1024 voxels high, 0.25 m
// voxels), with the recording entity control and terrain renderer.
//
//   class Worlds : public scenetest::VoxelWorldFixture {};
//   TEST_F(Worlds, Something) { controller->createTerrainSegment({0, 0}); }
#pragma once

#include <chrono>
#include <thread>

#include "support/OstrelTablesFixture.h"
#include "support/RecordingEntityControl.h"
#include "support/RecordingSegmentListener.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"

namespace scenetest {

// A controller whose storage reports the blocks the test lists as flagged.
class FlaggedBlocksController : public COstrelController {
public:
    using COstrelController::COstrelController;
    std::vector<CIVector3> flagged;
    // Ask the storage, as the real controller does, instead of the list above.
    bool askStorage = false;

protected:
    void listFlaggedBlocks(const CIntBox& box, int mask, std::vector<CIVector3>& out) override
    {
        if (askStorage) {
            COstrelController::listFlaggedBlocks(box, mask, out);
            return;
        }
        for (const CIVector3& b : flagged)
            if (b.x * 128 >= box.m_min.x && b.x * 128 < box.m_max.x && b.z * 128 >= box.m_min.z &&
                b.z * 128 < box.m_max.z)
                out.push_back(b);
    }
};

class VoxelWorldFixture : public testsupport::OstrelTablesFixture {
protected:
    void SetUp() override
    {
        OstrelTablesFixture::SetUp();
        rememberMainThread();
        entities = new RecordingEntityControl();
        listener = new RecordingSegmentListener();
        openNewWorld("maps/W.ozemap");
    }
    // Replaces the controller by one over a new world at the map path (in
    // the temporary folder).
    void openNewWorld(const char* map) { ASSERT_EQ(openWorldAt(path(map)), 1); } // a new world
    // Replaces the controller by one over the world document at the full
    // path; loadWorld's result.
    int openWorldAt(const CQelString& map)
    {
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
        static const int32_t cell[2] = {128, 128};
        controller = new FlaggedBlocksController(nullptr, entities.get(), nullptr, cell,
                                                 tablesSetup(path("lowres") + CQelString(u"/")));
        const int result = controller->loadWorld(map);
        controller->setTerrainListener(listener.get());
        return result;
    }
    void TearDown() override
    {
        controller = nullptr;
        COzeCreateVoxelArray::releaseShared();
    }

    CVoxelStorage* storage() const { return controller->getStorage(); }
    COstrelSegmentData128* column(int x, int z) const { return controller->getColumnRecord(CIVector2(x, z)); }
    COstrelHeightSegment* segment(int x, int y, int z) const
    {
        return controller->getHeightSegment(CIVector3(x, y, z));
    }
    // Every segment of the big segment built and active (the working set's
    // end state).
    void activateBigSegment(const CIVector2& bigSegment)
    {
        controller->createTerrainSegment(bigSegment);
        std::vector<CIVector2> columns;
        storage()->listColumns(bigSegment, columns);
        for (const CIVector2& c : columns)
            for (int y = 0; y < 16; ++y) {
                COstrelHeightSegment* s = segment(c.x, y, c.y);
                s->setState(0);
                s->setActive(true);
            }
    }

    // The frames' unloading of idle big segments (unloadIdleBigSegments,
    // whose files the save's thread stages) until done holds, at most ten
    // seconds; whether it held.
    template <class Done>
    bool unloadFramesUntil(Done done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            controller->unloadIdleBigSegments();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    bool unloadedByTheFrames(const CIVector2& bigSegment)
    {
        return unloadFramesUntil([&] { return !storage()->hasBigSegment(bigSegment); });
    }

    qel_refptr<RecordingEntityControl> entities;
    qel_refptr<RecordingSegmentListener> listener;
    qel_refptr<FlaggedBlocksController> controller;
};

} // namespace scenetest
