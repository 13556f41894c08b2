// The controller's world on disk: terrain segment files, saving the whole
// world, the player file and the far-view managers.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>

#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "io/FileStream.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "port/SystemPort.h"
#include "resource/ResourceManager.h"
#include "system/JobQueue.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "text/TextFile.h"
#include "voxel/far/FarData.h"
#include "voxel/far/FarImageJobs.h"
#include "voxel/far/FarUpdate.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/VoxelStorage.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SegmentData.h"
#include "voxel/world/SegmentListener.h"
#include "voxel/world/WorldInfo.h"
#include "voxel/world/WorldSave.h"

namespace {

std::string indexText(const CIVector2& bigSegment)
{
    std::string text(1, '(');
    text += std::to_string(bigSegment.x);
    text += ',';
    text += std::to_string(bigSegment.y);
    text += ')';
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Terrain segment files

CQelString COstrelController::terrainSegmentName(const CIVector2& bigSegment)
{
    auto part = [](int v) { return std::string(v < 0 ? "n" : "p") + std::to_string(std::abs(int64_t(v))); };
    return fromUtf8("segment" + part(bigSegment.x) + "x" + part(bigSegment.y) + ".ozeterr");
}

CQelString COstrelController::terrainSegmentPath(const CIVector2& bigSegment) const
{
    return m_terrainFolder + terrainSegmentName(bigSegment);
}

void COstrelController::createTerrainSegment(const CIVector2& bigSegment)
{
    if (!m_storage || m_storage->hasBigSegment(bigSegment))
        return;
    m_storage->createBigSegment(bigSegment);
    if (!m_storage->hasBigSegment(bigSegment))
        return; // outside the grid
    ++m_bigSegmentsMade;
    if (m_terrainListener) {
        std::vector<CIVector2> columns;
        m_storage->listColumns(bigSegment, columns);
        for (const CIVector2& c : columns)
            m_terrainListener->columnCreated(c.x, c.y);
    }
    const CQelString path = terrainSegmentPath(bigSegment);
    if (CMemoryStream::existsWithBackup(path) || (m_pendingSave && m_pendingSave->isStaged(path)))
        if (TBigSegmentState* state = m_storage->getBigSegmentData(bigSegment))
            state->pendingLoad = 1;
}

int COstrelController::readTerrainSegment(const CIVector2& bigSegment)
{
    TBigSegmentState* state = m_storage ? m_storage->getBigSegmentData(bigSegment) : nullptr;
    if (!state || !state->pendingLoad)
        return 0;
    state->pendingLoad = 0;
    state->loading = 1;
    const CQelString path = terrainSegmentPath(bigSegment);
    const CQelString readPath = terrainSegmentReadPath(bigSegment);
    int result = m_storage->readSegmentFile(bigSegment, readPath);
    if (result != 0 && readPath != path && CMemoryStream::existsWithBackup(path)) {
        qelLogLine("Big segment " + indexText(bigSegment) + ": its version written since the last save cannot be "
                   "read; the saved one is read");
        result = m_storage->readSegmentFile(bigSegment, path);
    }
    state = m_storage->getBigSegmentData(bigSegment);
    if (!state)
        return result;
    state->loading = 0;
    if (result != 0) {
        state->unreadable = 1;
        m_unreadableNotices.push_back(bigSegment);
        qelLogLine("Big segment " + indexText(bigSegment) + ": no version of '" + toUtf8(path) +
                   "' could be read; it is kept as it is and not saved over");
    }
    return result;
}

std::vector<CIVector2> COstrelController::takeUnreadableNotices()
{
    std::vector<CIVector2> notices;
    notices.swap(m_unreadableNotices);
    return notices;
}

CQelString COstrelController::terrainSegmentReadPath(const CIVector2& bigSegment) const
{
    const CQelString path = terrainSegmentPath(bigSegment);
    return m_pendingSave && m_pendingSave->isStaged(path) ? CSaveSet::stagedPath(path) : path;
}

void COstrelController::beginSaveStep()
{
    // A save beside the frames and an unload end first: the two never
    // stage at once, and an unloaded big segment's file joins this step.
    if (m_saveDepth == 0) {
        finishSegmentUnload(true);
        finishWorldSave(true);
    }
    if (m_saveDepth++ == 0)
        m_saveStageFailed = false;
}

int COstrelController::stageFile(const CQelString& path, const CMemoryStream& bytes)
{
    if (!m_pendingSave)
        m_pendingSave = std::make_unique<CSaveSet>(m_terrainFolder);
    if (m_takingSave) {
        // Taken for the save beside the frames: its thread stages a copy.
        qel_refptr<CMemoryStream> copy(new CMemoryStream(false, bytes.getLength() + 16));
        copy->write(bytes.getData(), bytes.getLength());
        m_takingSave->files.push_back({toUtf8(path), copy, {}, false, m_pendingSave->isStaged(path)});
        return 0;
    }
    // A file that holds these bytes keeps its backups (a second save right
    // after the first would otherwise leave old1 a copy of the file and push
    // the previous version out); one staged before is always staged again.
    if (!m_pendingSave->isStaged(path) && bytes.isContentOf(path))
        return 0;
    const int result = m_pendingSave->stage(path, bytes);
    if (result != 0)
        noteUnsavedFile(path);
    return result;
}

void COstrelController::noteUnsavedFile(const CQelString& path)
{
    m_saveStageFailed = true;
    // A file beside the terrain folder (the world document) goes by its
    // file name.
    CQelString name = path.startsWith(m_terrainFolder) ? CQelString(path, m_terrainFolder.length(), -1) : path;
    if (!path.startsWith(m_terrainFolder)) {
        name.detach();
        extractFileName(name);
    }
    if (std::find(m_unsavedFiles.begin(), m_unsavedFiles.end(), name) == m_unsavedFiles.end())
        m_unsavedFiles.push_back(name);
}

int COstrelController::stageSegmentFile(const CIVector2& bigSegment, const CQelString& path)
{
    if (!m_pendingSave)
        m_pendingSave = std::make_unique<CSaveSet>(m_terrainFolder);
    // The encoding goes straight into the staged file a piece at a time and
    // is compared with the file on disk as it goes: a big segment's file is
    // tens of MiB, and holding it whole (with the heap's pages it leaves
    // behind) was most of a save's climb. A big segment nothing changed
    // keeps its file and its backups; one staged before is always staged
    // again.
    if (m_takingSave) {
        // Taken for the save beside the frames: the stream as it is now,
        // with the sub-trees that would be packed for it copied plainly;
        // its thread packs them, deflates and stages the file.
        qel_refptr<CMemoryStream> stream(new CMemoryStream);
        CDeferredPacks deferred(stream.get());
        const int written = m_storage->writeSegment(bigSegment, stream.get());
        if (written == 0)
            m_takingSave->files.push_back(
                {toUtf8(path), stream, std::move(deferred.pieces), true, m_pendingSave->isStaged(path)});
        return written;
    }
    const CQelString compareWith = m_pendingSave->isStaged(path) ? CQelString() : path;
    bool notWritten = false;
    const int result = m_pendingSave->stageWritten(
        path, [&](CStream& out) { return m_storage->encodeSegmentFile(bigSegment, out); }, compareWith, nullptr,
        &notWritten);
    if (notWritten)
        noteUnsavedFile(path);
    return result;
}

COstrelController::CSaveStep::~CSaveStep()
{
    if (!m_open)
        return;
    m_controller.m_saveStageFailed = true;
    try {
        m_controller.endSaveStep(int(CMemoryStream::ResultSaveFailed));
    } catch (...) {
        // Only the log line can throw here; the step is closed either way.
    }
}

int COstrelController::endSaveStep(int result)
{
    if (--m_saveDepth > 0)
        return result;
    if (m_saveStageFailed) {
        // Nothing is put in place: the previous save stays whole, and what
        // was staged waits for the next try.
        qelLogLine("The save of '" + toUtf8(m_terrainFolder) +
                   "' is not put in place: not every file could be written; the previous save is kept");
        return result != 0 ? result : int(CMemoryStream::ResultSaveFailed);
    }
    m_unsavedFiles.clear();
    const int committed = m_pendingSave ? m_pendingSave->commit() : 0;
    // What was kept in memory for want of room is on disk now.
    if (committed == 0)
        m_keptUnstaged.clear();
    return result != 0 ? result : committed;
}

int COstrelController::stageTerrainSegment(const CIVector2& bigSegment, bool updateFarView)
{
    TBigSegmentState* state = m_storage ? m_storage->getBigSegmentData(bigSegment) : nullptr;
    if (!state || state->pendingLoad || state->loading)
        return 0;
    const CQelString path = terrainSegmentPath(bigSegment);
    if (state->unreadable) {
        // Its files are what is left of it: they are never saved over.
        qelLogLine("Big segment " + indexText(bigSegment) + " is not written: no version of '" + toUtf8(path) +
                   "' could be read when it was loaded, so its files are kept as they are");
        return CMemoryStream::ResultSaveFailed;
    }
    return writeBigSegmentWithFarView(m_storage.get(), m_ozeStorage ? m_ozeStorage->getRoot() : nullptr, bigSegment,
                                      updateFarView, [&] { return stageSegmentFile(bigSegment, path); });
}

int COstrelController::writeTerrainSegment(const CIVector2& bigSegment, bool updateFarView)
{
    CSaveStep step(*this);
    return step.end(stageTerrainSegment(bigSegment, updateFarView));
}

int COstrelController::destroyTerrainSegment(const CIVector2& bigSegment)
{
    finishSegmentUnload(true);
    if (!m_storage || !m_storage->hasBigSegment(bigSegment))
        return 0;
    finishWorldSave(true);
    const TBigSegmentState* state = m_storage->getBigSegmentData(bigSegment);
    const bool neverWritten = state && state->unreadable;
    // Staged for the next save, so that the files on disk stay one whole
    // save; it is read back from there when it is loaded again meanwhile.
    const int result = stageTerrainSegment(bigSegment, true);
    if (result != 0 && !neverWritten) {
        // Its edits are here alone: it stays loaded, and the next save
        // writes it with the rest of the world, or fails as a whole.
        m_keptUnstaged.insert({bigSegment.x, bigSegment.y});
        qelLogLine("Big segment " + indexText(bigSegment) + " stays loaded: its file could not be staged (result " +
                   std::to_string(result) + "); the next save writes it");
        return result;
    }
    removeTerrainSegment(bigSegment);
    return result;
}

void COstrelController::removeTerrainSegment(const CIVector2& bigSegment)
{
    m_keptUnstaged.erase({bigSegment.x, bigSegment.y});
    if (m_terrainListener) {
        std::vector<CIVector2> columns;
        m_storage->listColumns(bigSegment, columns);
        for (const CIVector2& c : columns)
            m_terrainListener->columnRemoved(c.x, c.y);
    }
    m_storage->removeBigSegment(bigSegment);
    if (COzeFarData* far = m_storage->getFarDataEntry(bigSegment))
        far->markOutdated();
}

namespace {

// The count of edit marks of the big segment (0 without the octree
// storage).
uint64_t editMarksOf(COzeVoxelStorage* storage, const CIVector2& bigSegment)
{
    COzeRootNode* root = storage ? storage->getRoot() : nullptr;
    const COzeBigSegment* segment = root ? root->getBigSegment(bigSegment) : nullptr;
    return segment ? segment->m_editMarks : 0;
}

} // namespace

bool COstrelController::beginSegmentUnload(const CIVector2& bigSegment)
{
    if (m_unloadSave || m_worldSave || m_takingSave || !m_storage || !m_storage->hasBigSegment(bigSegment))
        return false;
    const TBigSegmentState* state = m_storage->getBigSegmentData(bigSegment);
    if (m_terrainFolder.isEmpty() || !state || state->pendingLoad || state->loading || state->unreadable) {
        // Nothing to deflate: it goes as it always did.
        destroyTerrainSegment(bigSegment);
        return false;
    }
    if (!m_pendingSave)
        m_pendingSave = std::make_unique<CSaveSet>(m_terrainFolder);
    auto save = std::make_unique<SWorldSave>();
    save->staged = std::make_unique<CSaveSet>(m_terrainFolder);
    const double takeStart = sysGetTime();
    m_takingSave = save.get();
    refreshChangedColumns(m_storage.get(), bigSegment);
    const int taken = stageSegmentFile(bigSegment, terrainSegmentPath(bigSegment));
    m_takingSave = nullptr;
    save->takeSeconds = sysGetTime() - takeStart;
    save->editMarks = editMarksOf(m_ozeStorage, bigSegment);
    if (taken != 0 || save->files.size() != 1) {
        m_keptUnstaged.insert({bigSegment.x, bigSegment.y});
        qelLogLine("Big segment " + indexText(bigSegment) + " stays loaded: its file could not be staged (result " +
                   std::to_string(taken) + "); the next save writes it");
        return false;
    }
    m_unloadSegment = bigSegment;
    SWorldSave* running = save.get();
    m_unloadSave = std::move(save);
    m_unloadSave->thread = std::thread([running] { running->run(); });
    return true;
}

bool COstrelController::finishSegmentUnload(bool wait)
{
    if (!m_unloadSave || (!wait && !m_unloadSave->done.load()))
        return false;
    if (m_unloadSave->thread.joinable())
        m_unloadSave->thread.join();
    const std::unique_ptr<SWorldSave> save = std::move(m_unloadSave);
    const CIVector2 b = m_unloadSegment;
    m_pendingSave->adoptStaged(*save->staged);
    if (!save->notWritten.empty()) {
        // Its edits are here alone: it stays loaded, and the next save
        // writes it with the rest of the world, or fails as a whole.
        for (const std::string& path : save->notWritten)
            noteUnsavedFile(fromUtf8(path));
        m_keptUnstaged.insert({b.x, b.y});
        qelLogLine("Big segment " + indexText(b) + " stays loaded: its file could not be staged (result " +
                   std::to_string(int(CMemoryStream::ResultSaveFailed)) + "); the next save writes it");
        return true;
    }
    if (!m_storage || !m_storage->hasBigSegment(b) || !isBigSegmentIdle(b))
        return true; // used again: its staged file is staged again by the next save
    // Edited since the take: it stays, and the next unload or save stages
    // it as it is then. Its entities are captured into its records when its
    // blocks go inactive, and no block of it or of its rim is active (the
    // check above).
    if (editMarksOf(m_ozeStorage, b) != save->editMarks)
        return true;
    COzeRootNode* root = m_ozeStorage ? m_ozeStorage->getRoot() : nullptr;
    if (root && storedFormChanges(m_storage.get(), b))
        rebuildAndSaveFarData(root, b);
    removeTerrainSegment(b);
    const auto ms = [](double seconds) { return std::to_string(int(seconds * 1000.0 + 0.5)); };
    qelLogLine("Big segment " + indexText(b) + " unloaded: taken in " + ms(save->takeSeconds) +
               " ms in the frame; its file was staged beside the frames in " + ms(save->threadSeconds) + " ms");
    return true;
}

int COstrelController::writeAllSegments(bool saveFarView, bool silent, bool stopWorking)
{
    return writeSegmentsAndFarViews(true, saveFarView, silent, stopWorking);
}

int COstrelController::writeFarViews(bool silent, bool stopWorking)
{
    return writeSegmentsAndFarViews(false, true, silent, stopWorking);
}

int COstrelController::writeSegmentsAndFarViews(bool stageSegments, bool saveFarView, bool silent, bool stopWorking)
{
    const CQelString title(u"Saving the complete world");
    CQelEntityControl* control = m_entityControl.get();
    qelLogLine("writeAllSegments: Save World");
    CSaveStep step(*this);
    if (!silent && control)
        control->showProgress(title, CQelString(u"Waiting for engine to shutdown"), 0.1f, false);
    finishAllWork();
    if (stopWorking)
        m_phase = 3;
    std::vector<CIVector2> bigSegments;
    if (m_storage)
        m_storage->listBigSegments(bigSegments);
    const size_t n = bigSegments.size();

    // Each big segment's file is written in order on this thread, as
    // writeTerrainSegment does; the far view's two images of a written one
    // (its map, then its mesh texture) are made on the far-view queues
    // meanwhile. Each image job copies the segment's cells when it is made
    // here and touches only its own far data and records, so the images are
    // the ones the one-by-one order makes. The far files are saved in order
    // at the end.
    struct SFarWork {
        COzeFarData* far = nullptr;
        qel_refptr<CBaseJob> job;
        bool queued = false;
    };
    std::vector<int> results(n, 0);
    std::vector<SFarWork> farWork(n);
    COzeRootNode* root = m_ozeStorage ? m_ozeStorage->getRoot() : nullptr;
    auto queueJob = [&](size_t i, CBaseJob* job) {
        farWork[i].job = job;
        farWork[i].queued = false;
        if (!job)
            return;
        if (CThreadNormalJobQueue* queue = getFarViewQueue(int(i % kFarViewQueueCount))) {
            queue->addJob(job);
            farWork[i].queued = true;
        } else {
            job->executeJob(0, 0);
        }
    };
    // Waits for the job (running it here when no queue ran it) and hands its
    // results over. The job leaves the list (a counted pointer is copied,
    // not moved), so it goes with this call and with it its lock on the far
    // data: the far data's next job is made right after.
    auto finishJob = [&](size_t i) {
        qel_refptr<CBaseJob> job = farWork[i].job;
        farWork[i].job = nullptr;
        if (!job)
            return;
        if (farWork[i].queued && !job->waitFinished())
            job->executeJob(0, 0); // its queue went away before it ran
        job->finishJob();
    };
    for (size_t i = 0; i < n; ++i) {
        const CIVector2& b = bigSegments[i];
        const float fraction = 0.1f + 0.9f * float(i) / float(n);
        if (!silent && control)
            control->showProgress(title, fromUtf8("Saving big segment " + indexText(b)), fraction, false);
        const TBigSegmentState* state = m_storage->getBigSegmentData(b);
        const bool writable = state && !state->pendingLoad && !state->loading && !state->unreadable;
        results[i] = stageSegments ? stageTerrainSegment(b, false) : 0;
        // A big segment's encoding (its sub-trees packed again for the file)
        // leaves free heap that the next one does not reuse, and no frame
        // hands it back while the save runs: it goes back after each one.
        sysReleaseFreeHeapPages(kSaveHeapKeepTop);
        // The far view of a big segment whose stored form did not change is
        // derived from that form: its files stay as they are.
        if (!writable || results[i] != 0 || !saveFarView || !root || !storedFormChanges(m_storage.get(), b))
            continue;
        COzeFarData* far = root->getFarDataEntry(b);
        if (!far || !far->m_infoLoaded)
            continue;
        farWork[i].far = far;
        queueJob(i, far->createMapJob());
    }
    if (saveFarView) {
        for (size_t i = 0; i < n; ++i)
            if (farWork[i].far) {
                finishJob(i);
                queueJob(i, farWork[i].far->createMeshTextureJob());
            }
        for (size_t i = 0; i < n; ++i)
            if (farWork[i].far) {
                finishJob(i);
                results[i] = farWork[i].far->save();
            }
    }

    int firstFailure = 0;
    for (size_t i = 0; i < n; ++i) {
        const int result = results[i];
        if (result == 0)
            continue;
        const CIVector2& b = bigSegments[i];
        const float fraction = 0.1f + 0.9f * float(i) / float(n);
        qelLogLine("writeAllSegments: big segment " + indexText(b) + " could not be saved (result " +
                   std::to_string(result) + "); its previous file is kept");
        if (!silent && control)
            control->showProgress(title, fromUtf8("Could not save big segment " + indexText(b)), fraction, false);
        if (firstFailure == 0)
            firstFailure = result;
    }
    const int put = step.end(0);
    if (firstFailure == 0)
        firstFailure = put;
    qelLogLine("writeAllSegments finished");
    if (!silent && control)
        control->showProgress(title, CQelString(u"Finishing"), 1.0f, false);
    return firstFailure;
}

int COstrelController::saveWorld(bool saveFarView, bool silent, bool stopWorking)
{
    CSaveStep step(*this);
    const int segments = writeAllSegments(saveFarView, silent, stopWorking);
    const int player = savePlayerFile();
    const int documents = stageWorldDocuments() != 0 ? int(CMemoryStream::ResultSaveFailed) : 0;
    return step.end(segments != 0 ? segments : player != 0 ? player : documents);
}

// ---------------------------------------------------------------------------
// The save beside the frames

namespace {

// A big segment's stream deflated into its file's bytes, as
// CVoxelStorage::encodeSegmentFile deflates it while it is written (the
// deflater's output does not depend on how its input is cut).
// Its sub-trees left to this thread are packed into it on the way.
int deflateSegmentStream(CStream& out, const CMemoryStream& stream,
                         const std::vector<CDeferredPacks::SPiece>& pieces)
{
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(&out));
    const bool written = CDeferredPacks::writePieces(*zip, stream, pieces);
    return zip->endDeflate() && written ? 0 : int(CMemoryStream::ResultSaveFailed);
}

} // namespace

void COstrelController::SWorldSave::run()
{
    const double start = sysGetTime();
    for (SFile& file : files) {
        const CQelString path = fromUtf8(file.path);
        if (file.segment) {
            bool notStaged = false;
            staged->stageWritten(
                path, [&](CStream& out) { return deflateSegmentStream(out, *file.bytes, file.pieces); },
                file.stagedBefore ? CQelString() : path, nullptr, &notStaged);
            if (notStaged)
                notWritten.push_back(file.path);
        } else if ((file.stagedBefore || !file.bytes->isContentOf(path)) && staged->stage(path, *file.bytes) != 0) {
            notWritten.push_back(file.path);
        }
        // Its bytes are on disk now (or could not be): they go at once.
        file.bytes = nullptr;
        file.pieces.clear();
        filesDone.fetch_add(1);
    }
    threadSeconds = sysGetTime() - start;
    done.store(true);
}

bool COstrelController::beginWorldSave()
{
    if (m_worldSave || m_takingSave || m_terrainFolder.isEmpty())
        return false;
    // An unloaded big segment's file joins this save.
    finishSegmentUnload(true);
    qelLogLine("writeAllSegments: Save World (beside the game)");
    const double takeStart = sysGetTime();
    if (!m_pendingSave)
        m_pendingSave = std::make_unique<CSaveSet>(m_terrainFolder);
    auto save = std::make_unique<SWorldSave>();
    save->staged = std::make_unique<CSaveSet>(m_terrainFolder);
    // The steps inside (the player file's) are parts of this one: nothing
    // is put in place before the thread has staged every file.
    ++m_saveDepth;
    m_takingSave = save.get();
    std::vector<CIVector2> bigSegments;
    if (m_storage)
        m_storage->listBigSegments(bigSegments);
    for (const CIVector2& b : bigSegments) {
        const int result = stageTerrainSegment(b, false);
        if (result == 0)
            continue;
        qelLogLine("writeAllSegments: big segment " + indexText(b) + " could not be saved (result " +
                   std::to_string(result) + "); its previous file is kept");
        if (save->firstFailure == 0)
            save->firstFailure = result;
    }
    const int player = savePlayerFile();
    const int documents = stageWorldDocuments() != 0 ? int(CMemoryStream::ResultSaveFailed) : 0;
    if (save->firstFailure == 0)
        save->firstFailure = player != 0 ? player : documents;
    m_takingSave = nullptr;
    --m_saveDepth;
    // The frame's share of the save (the rest runs beside the game).
    qelLogLine("writeAllSegments: the world was taken in " +
               std::to_string(int((sysGetTime() - takeStart) * 1000.0 + 0.5)) + " ms; its files are written beside "
               "the game");
    SWorldSave* running = save.get();
    m_worldSave = std::move(save);
    m_worldSave->thread = std::thread([running] { running->run(); });
    return true;
}

float COstrelController::worldSaveProgress() const
{
    if (!m_worldSave || m_worldSave->files.empty())
        return 1.0f;
    return float(m_worldSave->filesDone.load()) / float(m_worldSave->files.size());
}

bool COstrelController::finishWorldSave(bool wait, int* result)
{
    if (!m_worldSave || (!wait && !m_worldSave->done.load()))
        return false;
    if (m_worldSave->thread.joinable())
        m_worldSave->thread.join();
    const std::unique_ptr<SWorldSave> save = std::move(m_worldSave);
    const double putStart = sysGetTime();
    CSaveStep step(*this);
    m_pendingSave->adoptStaged(*save->staged);
    for (const std::string& path : save->notWritten)
        noteUnsavedFile(fromUtf8(path));
    const int put = step.end(save->firstFailure);
    // The frame's second share: the files put in place (renamed and synced).
    qelLogLine("writeAllSegments finished; put in place in " +
               std::to_string(int((sysGetTime() - putStart) * 1000.0 + 0.5)) + " ms");
    if (result)
        *result = put;
    return true;
}

int COstrelController::stageWorldDocuments()
{
    if (m_worldInfoPath.isEmpty())
        return 0;
    const std::string text = worldInfoDocumentText(m_worldInfoPath, getWorldSettings());
    if (text.empty())
        return kWorldInfoInvalid;
    std::vector<SWorldSaveFile> files{{m_worldInfoPath, text}};
    if (m_entityControl)
        m_entityControl->worldSaveFiles(m_worldInfoPath, files);
    int result = 0;
    for (const SWorldSaveFile& file : files) {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream(false, int(file.bytes.size()) + 16));
        bytes->write(file.bytes.data(), int(file.bytes.size()));
        const int written = stageFile(file.path, *bytes);
        if (result == 0)
            result = written;
    }
    return result;
}

// ---------------------------------------------------------------------------
// The player file

CQelString COstrelController::playerFilePath() const { return m_terrainFolder + CQelString(u"player.xqel"); }

namespace {

// The newest version of the player file that loads as a document; used
// (optional) names the version taken.
bool loadPlayerDocument(const CQelString& path, CXQelDocument* document, CQelString* used = nullptr)
{
    qel_refptr<CMemoryStream> bytes(new CMemoryStream);
    return bytes->loadFromFileWithBackup(
               path, [&](CMemoryStream& file) { return document->loadFromStream(&file); }, used) == 0;
}

} // namespace

bool COstrelController::hasPlayerFile() const
{
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    return loadPlayerDocument(playerFilePath(), document.get());
}

int COstrelController::loadPlayerFile()
{
    const CQelString path = playerFilePath();
    if (!CMemoryStream::existsWithBackup(path))
        return kPlayerFileMissing;
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    CQelString used;
    if (!loadPlayerDocument(path, document.get(), &used)) {
        qelLogLine("No version of the player file '" + toUtf8(path) +
                   "' could be read; the player starts afresh and the files are kept as they are");
        return kPlayerFileUnreadable;
    }
    if (!m_entityControl)
        return kPlayerFileMissing;
    m_entityControl->loadPlayer(document->getRoot());
    return used == path ? kPlayerFileLoaded : kPlayerFileOlder;
}

int COstrelController::savePlayerFile()
{
    if (!m_entityControl)
        return CMemoryStream::ResultSaveFailed;
    // A control without its game (the session has gone) never replaces the
    // player file that holds the game.
    if (!m_entityControl->hasPlayerData()) {
        qelLogLine("The player file '" + toUtf8(playerFilePath()) + "' is kept: no game writes player data");
        return 0;
    }
    qel_refptr<CXQelDocument> document(new CXQelDocument());
    m_entityControl->savePlayer(document->getRoot());
    qel_refptr<CMemoryStream> bytes(new CMemoryStream(false, 256));
    CSaveStep step(*this);
    const int written = document->saveToStream(bytes.get());
    const int result = step.end(written != 0 ? written : stageFile(playerFilePath(), *bytes));
    if (result != 0)
        qelLogLine("The player file '" + toUtf8(playerFilePath()) + "' could not be saved (result " +
                   std::to_string(result) + "); the previous one is kept");
    return result;
}

// ---------------------------------------------------------------------------
// Far view

void COstrelController::createFarViewManagers()
{
    flushResourceManagers();
    COzeRootNode* root = m_ozeStorage ? m_ozeStorage->getRoot() : nullptr;
    if (!root)
        return;
    static const int kKinds[kFarViewManagerCount] = {COzeRoot2DInterface::KindMap, COzeRoot2DInterface::KindFarMesh,
                                                     COzeRoot2DInterface::KindInfo,
                                                     COzeRoot2DInterface::KindMeshTexture};
    // The far meshes go into the scene the controller's blocks are drawn
    // in; without it they are built and never shown.
    auto* port = dynamic_cast<scenemanager::SystemPort*>(m_sceneManager);
    for (int place = 0; place < kFarViewManagerCount; ++place) {
        const int kind = kKinds[place];
        qel_refptr<COzeRoot2DInterface> area(new COzeRoot2DInterface(kind, root, port));
        qel_refptr<CGeneralResourceManager> manager(new CGeneralResourceManager(area.get()));
        for (auto& queue : m_farViewQueues)
            manager->addQueue(queue.get());
        m_farViewControllers[kind] = new C2DResourceController(manager.get(), area.get());
        m_farViewManagers[place] = manager;
    }
}

CGeneralResourceManager* COstrelController::getFarViewManager(int place) const
{
    return place >= 0 && place < kFarViewManagerCount ? m_farViewManagers[place].get() : nullptr;
}

C2DResourceController* COstrelController::getFarViewController(int kind) const
{
    return kind >= 0 && kind < kFarViewManagerCount ? m_farViewControllers[kind].get() : nullptr;
}

void COstrelController::changeFarInterest(const CIntRect& rectangle, int delta)
{
    if (rectangle.width() <= 0 || rectangle.height() <= 0)
        return;
    // The third, second and fourth managers: information, far mesh, mesh
    // texture.
    for (int kind : {COzeRoot2DInterface::KindInfo, COzeRoot2DInterface::KindFarMesh,
                     COzeRoot2DInterface::KindMeshTexture})
        if (C2DResourceController* controller = m_farViewControllers[kind].get())
            controller->changeInterest(rectangle, delta);
}

