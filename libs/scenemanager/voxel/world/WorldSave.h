// The save of a whole world that runs beside the frames
// (COstrelController::beginWorldSave): the files as they were taken on the
// main thread, and the thread that packs the edited sub-trees, deflates and
// stages them into a save set of its own. The thread touches nothing but this record; the main thread
// reads its results once `done` is set and the thread is joined.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/RefPtr.h"
#include "io/MemoryStream.h"
#include "io/SaveSet.h"
#include "voxel/CompressedNode.h"

struct COstrelController::SWorldSave {
    struct SFile {
        std::string path; // UTF-8, the full path
        // The bytes: a big segment's stream still to be deflated (segment),
        // else the file's bytes. Owned by this record alone.
        qel_refptr<CMemoryStream> bytes;
        // A big segment's sub-trees whose packing the thread does: their
        // plain bytes and where they go in the stream.
        std::vector<CDeferredPacks::SPiece> pieces;
        bool segment = false;
        // The file was staged before (an unloaded big segment, an earlier
        // try): it is staged again even when the file on disk holds the
        // bytes.
        bool stagedBefore = false;
    };
    std::vector<SFile> files;
    std::unique_ptr<CSaveSet> staged;
    // Filled by the thread: the paths that could not be staged.
    std::vector<std::string> notWritten;
    // The first failure met while the files were taken (a big segment that
    // could not be encoded or is never written), 0 when none.
    int firstFailure = 0;
    // Files the thread has handled so far (any thread reads it).
    std::atomic<int> filesDone{0};
    std::atomic<bool> done{false};
    // An unload's big segment's edit marks when it was taken
    // (COzeBigSegment::m_editMarks).
    uint64_t editMarks = 0;
    // The seconds the thread took for its files, once done.
    double threadSeconds = 0;
    // The seconds the frame took to take them.
    double takeSeconds = 0;
    std::thread thread;

    // The thread's work: every file deflated (big segments) and staged.
    void run();
};
