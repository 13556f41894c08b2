// What the benchmarks of a running session share: the game folder's mount
// checked, the seed world copied as "Create World" copies it, and the
// graphics' shared state let go once a session has drawn through GL.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "engine/HDRChain.h"
#include "gl/FrameBuffer.h"
#include "io/FolderMountScope.h"
#include "menu/SeedWorlds.h"
#include "shader/deferred/DeferredGlobalData.h"
#include "text/TextConvert.h"
#include "voxel/storage/VoxelOperations.h"

// True when the game folder is mounted; otherwise the benchmark is skipped
// with the reason.
inline bool gameFolderMounted(benchmark::State& state, const testsupport::FolderMountScope& game)
{
    if (game.mounted())
        return true;
    state.SkipWithError("the game folder is not mounted (is it built?)");
    return false;
}

// The game folder's seed world copied to the document (named "Bench");
// empty, or why it could not be.
inline std::string copySeedWorldTo(const std::string& gameFolder, const CQelString& document)
{
    SWorldCopy copy;
    copy.sourceDocument = fromUtf8(gameFolder + "/seeds/start.ozemap");
    copy.targetDocument = document;
    copy.worldName = CQelString(u"Bench");
    const CQelString error = copySeedWorld(copy);
    return error.isEmpty() ? std::string() : "the seed world could not be copied: " + toUtf8(error);
}

// After the session and its window are gone: the voxel jobs' shared
// buffers, the HDR chain's stage renderer, the deferred mode's globals and
// the frame buffers' caches, so the next benchmark starts clean.
inline void releaseSessionGraphics()
{
    COzeCreateVoxelArray::releaseShared();
    installHDRStageRenderer(nullptr);
    CDeferredGlobalData::shutdown();
    CFrameBufferObject::clearCaches();
}
