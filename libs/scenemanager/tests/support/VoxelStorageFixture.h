// A fixture with a voxel storage of 16 x 16 big segments of edge 1024 over
// the world controller stand-in, with a job factory of the suite's choice
// installed while it lives.
#pragma once

#include <gtest/gtest.h>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/VoxelOperations.h"
#include "voxel/storage/VoxelWorldStandIns.h"

namespace voxeltest {

template <class Factory>
class VoxelStorageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        rememberMainThread();
        COzeRootNode::setJobFactory(&factory);
        storage = new COzeVoxelStorage(CIVector3(16, 1024, 16), nullptr, 0.25f, &controller);
        ASSERT_TRUE(storage->isValid());
    }
    void TearDown() override
    {
        storage = nullptr;
        COzeCreateVoxelArray::releaseShared();
        COzeRootNode::setJobFactory(nullptr);
    }
    COzeRootNode* root() const { return storage->getRoot(); }
    // Runs the background walker until it is idle; the slices it took.
    int drainBackground()
    {
        int slices = 0;
        while (storage->runBackgroundTraversal(100000, 1000.0) && slices < 100000)
            ++slices;
        return slices;
    }

    Factory factory;
    CWorldControllerStandIn controller{1024, CQelString(u"world/")};
    qel_refptr<COzeVoxelStorage> storage;
};

} // namespace voxeltest
