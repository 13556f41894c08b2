/*
 * Holds what the distant view of one big segment needs: a height grid, a second grid, normals, a
 * map image and a mesh texture, with their files and the jobs that work on them. The arrays rest
 * at 1 x 1 and grow to 256 x 256 when a mesh texture job is made or an info file is read. Map and
 * mesh texture jobs claim m_lock and are refused while the data is busy; a mesh job also needs a
 * mesh texture that is present. Load and save jobs wrap the file methods and keep their result. A
 * separate scanner maintains a pyramid of flags over a field of cells.
 */
#include "voxel/far/FarData.h"

#include "system/ByteTally.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap/QelBitmap.h"
#include "core/Log.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "port/SystemPort.h"
#include "resource/ResourceController.h"
#include "scene/Mesh.h"
#include "text/TextJoin.h"
#include "voxel/far/FarImageJobs.h"
#include "voxel/far/FarMeshJob.h"
#include "voxel/far/Root2DInterface.h"
#include "voxel/storage/RootNode.h"

namespace {

CQelString ascii(const std::string& text)
{
    CQelString s;
    for (char c : text)
        s.append(char16_t(c));
    return s;
}

std::string pairText(const CIVector2& index)
{
    return qel_text::concat("(", std::to_string(index.x), ", ", std::to_string(index.y), ")");
}

CQelString withEnding(const CQelString& base, const char* ending)
{
    CQelString s = base;
    for (const char* c = ending; *c; ++c)
        s.append(char16_t(*c));
    return s;
}

template <class T>
bool readValue(CStream* stream, T& value)
{
    return readExactly(stream, &value, int(sizeof(T)));
}

template <class T>
bool writeValue(CStream* stream, const T& value)
{
    return stream->write(&value, int(sizeof(T))) == int(sizeof(T));
}

// The image file of a far data into the reference, with both wrap modes 3.
qel_refptr<CBitmapReference> loadImage(const CQelString& path)
{
    CQelString key(u"\u00a7");
    key.append(path);
    qel_refptr<CBitmapReference> image(getGLResourceController()->getBitmap(1, key, CQelString(), false));
    if (image && image->getBitmap()) {
        image->getBitmap()->setWrapS(3);
        image->getBitmap()->setWrapT(3);
    }
    return image;
}

} // namespace

// ---------------------------------------------------------------------------
// COzeFarData

COzeFarData::COzeFarData(const CIntBox& box, const CIVector2& index, COzeRootNode* root)
    : m_name(u"\u00a7"), m_box(box), m_index(index), m_root(root), m_heights(1, 1), m_reserved(1, 1)
{
    m_lock.object = this;
    m_lock.lockName = makeLockName(index);
    m_normals.setSize(3);
    std::memset(m_normals.getData(), 0, 3);
    m_heights.get(0, 0) = 0;
    m_reserved.get(0, 0) = 0;
    CQelString path;
    if (root && root->getController())
        path = root->getController()->getWorldPath();
    m_baseName = makeBaseName(path, index);
}

namespace {

CByteTally& farArrayTally()
{
    static CByteTally tally;
    return tally;
}

} // namespace

COzeFarData::~COzeFarData()
{
    farArrayTally().take(m_countedBytes);
    removeMeshInstance();
}

int64_t COzeFarData::liveArrayBytes() { return farArrayTally().bytes(); }

// Must follow every change of array size. At full size this is 65536 samples of 2 + 2 + 3 bytes,
// 458752 in all. The figure counted before goes along, so the shared tally can replace it.
void COzeFarData::countMemory()
{
    const int64_t bytes = int64_t(m_heights.width()) * m_heights.height() * 2 +
                          int64_t(m_reserved.width()) * m_reserved.height() * 2 + m_normals.size();
    farArrayTally().change(m_countedBytes, bytes);
}

// Index (3, -2) gives the world path followed by fardatap3xn2; zero counts as p. No separator is
// added, so the path has to bring its own. Widening to 64 bits before abs covers the lowest int,
// which has no positive counterpart in 32 bits.
CQelString COzeFarData::makeBaseName(const CQelString& worldPath, const CIVector2& index)
{
    std::string tail = "fardata";
    tail += index.x < 0 ? 'n' : 'p';
    tail += std::to_string(std::abs(int64_t(index.x)));
    tail += 'x';
    tail += index.y < 0 ? 'n' : 'p';
    tail += std::to_string(std::abs(int64_t(index.y)));
    CQelString name = worldPath;
    name.append(ascii(tail));
    return name;
}

CQelString COzeFarData::makeLockName(const CIVector2& index)
{
    return ascii("COzeFarData" + pairText(index));
}

CQelString COzeFarData::makeMeshName(const CIVector2& index)
{
    return ascii("farmesh" + pairText(index));
}

void COzeFarData::allocateArrays()
{
    // New blocks in place: assigning a fresh array would copy it cell by cell.
    if (m_heights.width() != kSamples || m_heights.height() != kSamples)
        m_heights.setSize(kSamples, kSamples);
    // Only this grid is zeroed here. Heights and normals are not, so whoever asks for the arrays
    // has to fill them. Arrays already at full size keep their contents.
    if (m_reserved.width() != kSamples || m_reserved.height() != kSamples) {
        m_reserved.setSize(kSamples, kSamples);
        m_reserved.fill(0);
    }
    if (m_normalsWidth != kSamples || m_normalsHeight != kSamples) {
        m_normals.setSize(kSamples * kSamples * 3);
        m_normalsWidth = m_normalsHeight = kSamples;
    }
    countMemory();
}

// Falls back to one zeroed sample per array, 7 bytes in the tally, so that reading (0, 0) still
// finds a value.
void COzeFarData::clearArrays()
{
    m_heights = Array2D<unsigned short>(1, 1);
    m_heights.get(0, 0) = 0;
    m_reserved = Array2D<unsigned short>(1, 1);
    m_reserved.get(0, 0) = 0;
    m_normals.setSize(3);
    std::memset(m_normals.getData(), 0, 3);
    m_normalsWidth = m_normalsHeight = 1;
    countMemory();
}

void COzeFarData::removeMeshInstance()
{
    if (m_meshInstance && m_meshOwner)
        m_meshOwner->removeInstance(m_meshInstance);
    m_meshInstance = nullptr;
    m_meshOwner = nullptr;
}

// Drops arrays, images and meshes and marks the info as not loaded. It does not ask isBusy(), so
// the caller must know that no job is still writing into them.
void COzeFarData::unload()
{
    clearArrays();
    removeMeshInstance();
    m_mapImage = nullptr;
    m_mapPresent = false;
    m_meshTexture = nullptr;
    m_meshTexturePresent = false;
    m_farMesh = nullptr;
    m_farMeshPresent = false;
    m_infoLoaded = false;
}

// --- info file

int COzeFarData::writeInfo(CStream* stream) const
{
    // The layout is magic, version and a one-byte body version, then both grids and the normals,
    // each behind its width and height. With the 4-byte magic and version that readInfo expects,
    // this makes 458785 bytes before packing. Writer and reader must change together.
    bool ok = writeValue(stream, kInfoMagic) && writeValue(stream, kInfoVersion) && writeValue(stream, kBodyVersion);
    const int32_t n = kSamples;
    // Arrays below full size are written as zeros of full size, so the reader finds one fixed
    // layout in either case.
    const bool full = isFullSize() && m_normalsWidth == kSamples && m_normalsHeight == kSamples;
    std::vector<unsigned short> row(kSamples, 0);
    for (const Array2D<unsigned short>* grid : {&m_heights, &m_reserved}) {
        ok = ok && writeValue(stream, n) && writeValue(stream, n);
        const bool gridFull = full && grid->width() == kSamples && grid->height() == kSamples;
        for (int j = 0; ok && j < kSamples; ++j) {
            for (int i = 0; i < kSamples; ++i)
                row[size_t(i)] = gridFull ? grid->get(i, j) : 0;
            ok = stream->write(row.data(), kSamples * 2) == kSamples * 2;
        }
    }
    ok = ok && writeValue(stream, n) && writeValue(stream, n);
    if (ok && full) {
        ok = stream->write(m_normals.getData(), kSamples * kSamples * 3) == kSamples * kSamples * 3;
    } else if (ok) {
        std::vector<unsigned char> zeros(size_t(kSamples) * 3, 0);
        for (int j = 0; ok && j < kSamples; ++j)
            ok = stream->write(zeros.data(), kSamples * 3) == kSamples * 3;
    }
    return ok ? int(kVoxelStreamOk) : int(CMemoryStream::ResultSaveFailed);
}

// Everything is read into local arrays first, so a wrong or short file returns an error with the
// members as they were. Both version values are read to move past them and do not affect the
// result.
int COzeFarData::readInfo(CStream* stream)
{
    int32_t magic = 0, version = 0;
    if (!readValue(stream, magic))
        return kVoxelStreamTruncated;
    if (magic != kInfoMagic)
        return kVoxelStreamWrongMagic;
    if (!readValue(stream, version))
        return kVoxelStreamTruncated;
    uint8_t bodyVersion = 0;
    if (!readValue(stream, bodyVersion))
        return kVoxelStreamTruncated;
    // The stored widths and heights are read and not used: the arrays are
    // always 256 x 256.
    Array2D<unsigned short> heights(kSamples, kSamples), reserved(kSamples, kSamples);
    for (Array2D<unsigned short>* grid : {&heights, &reserved}) {
        int32_t w = 0, h = 0;
        if (!readValue(stream, w) || !readValue(stream, h))
            return kVoxelStreamTruncated;
        std::vector<unsigned short> row(kSamples);
        for (int j = 0; j < kSamples; ++j) {
            if (!readExactly(stream, row.data(), kSamples * 2))
                return kVoxelStreamTruncated;
            for (int i = 0; i < kSamples; ++i)
                grid->get(i, j) = row[size_t(i)];
        }
    }
    int32_t w = 0, h = 0;
    if (!readValue(stream, w) || !readValue(stream, h))
        return kVoxelStreamTruncated;
    std::vector<unsigned char> normals(size_t(kSamples) * kSamples * 3);
    if (!readExactly(stream, normals.data(), kSamples * kSamples * 3))
        return kVoxelStreamTruncated;
    // The arrays have no move: swapping hands the blocks over without a copy.
    m_heights.swap(heights);
    m_reserved.swap(reserved);
    m_normals.setSize(kSamples * kSamples * 3);
    std::memcpy(m_normals.getData(), normals.data(), normals.size());
    m_normalsWidth = m_normalsHeight = kSamples;
    countMemory();
    return kVoxelStreamOk;
}

// Tries each file even after a failure and returns the first error. A missing image is no error,
// and an older file of that name stays on disk.
int COzeFarData::saveFiles(const CQelString& base)
{
    int result = kVoxelStreamOk;
    auto saveImage = [&](const qel_refptr<CBitmapReference>& image, bool present, const char* ending) {
        if (!present || !image || !image->getBitmap())
            return;
        const CQelString path = withEnding(base, ending);
        if (!image->getBitmap()->saveToFileWithBackups(path, CQelBitmap::SaveJPEG)) {
            qelLogLine(CQelString(u"Error: far view image not saved: ") + path);
            if (result == kVoxelStreamOk)
                result = CMemoryStream::ResultSaveFailed;
        }
    };
    saveImage(m_meshTexture, m_meshTexturePresent, "_mesh.jpg");
    saveImage(m_mapImage, m_mapPresent, "_map.jpg");

    const CQelString infoPath = withEnding(base, ".info");
    qel_refptr<CMemoryStream> memory(new CMemoryStream);
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(memory.get()));
    const int written = writeInfo(zip.get());
    // endDeflate has to run before the save, because it completes the packed data. Packing in
    // memory first means that a failure here leaves the info file on disk as it was.
    const bool packed = zip->endDeflate();
    int info = written != kVoxelStreamOk || !packed ? CMemoryStream::ResultSaveFailed
                                                     : memory->saveToFileWithBackup(infoPath);
    if (info != kVoxelStreamOk) {
        qelLogLine(CQelString(u"Error: far view information not saved: ") + infoPath);
        if (result == kVoxelStreamOk)
            result = info;
    }
    return result;
}

int COzeFarData::loadFiles(const CQelString& base)
{
    CFileSystem* files = CFileSystem::getInstance();
    const CQelString infoPath = withEnding(base, ".info");
    // Without an info file the images are not looked for either. The load job counts LoadNoInfo as
    // loaded, unlike a damaged file.
    if (!files->diskFileExists(infoPath))
        return LoadNoInfo;
    qel_refptr<CStream> file(files->openDiskFile(infoPath, 0));
    if (!file)
        return LoadNoInfo;
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(file.get()));
    const int result = readInfo(zip.get());
    zip->endInflate();
    if (result != kVoxelStreamOk) {
        qelLogLine(CQelString(u"Error: far view information not loaded (") +
                   ascii(result == kVoxelStreamWrongMagic ? "wrong magic number" : "file ends early") +
                   CQelString(u"): ") + infoPath);
        return result;
    }
    auto loadInto = [&](qel_refptr<CBitmapReference>& image, bool& present, const char* ending) {
        const CQelString path = withEnding(base, ending);
        if (files->diskFileExists(path)) {
            image = loadImage(path);
            present = image != nullptr;
        } else {
            image = nullptr;
            present = false;
        }
    };
    loadInto(m_meshTexture, m_meshTexturePresent, "_mesh.jpg");
    loadInto(m_mapImage, m_mapPresent, "_map.jpg");
    return kVoxelStreamOk;
}

// --- jobs

namespace {

qel_refptr<CBitmapReference> newImage()
{
    qel_refptr<CBitmapReference> image(
        getGLResourceController()->getContainer(1)->createBitmap(COzeFarData::kSamples, COzeFarData::kSamples, 1, 1,
                                                                 false));
    if (image && image->getBitmap()) {
        image->getBitmap()->setWrapS(3);
        image->getBitmap()->setWrapT(3);
    }
    return image;
}

} // namespace

// The image comes first because the job is built around it, and the lock is claimed before the job
// is handed out. Null means busy; otherwise the caller gets a new object to hold in a reference,
// as runMapJob does.
COzeCreateMapJob* COzeFarData::createMapJob()
{
    if (isBusy())
        return nullptr;
    m_mapImage = newImage();
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(m_index) : nullptr;
    auto* job = new COzeCreateMapJob(segment, this, m_root ? m_root->getController() : nullptr, m_mapImage.get());
    m_lock.owner = job;
    m_lock.ownerName = CQelString(u"COzeCreateMapJob");
    m_jobState = JobMap;
    return job;
}

COzeCreateMeshTextureJob* COzeFarData::createMeshTextureJob()
{
    if (isBusy())
        return nullptr;
    m_meshTexture = newImage();
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(m_index) : nullptr;
    auto* job =
        new COzeCreateMeshTextureJob(segment, this, m_root ? m_root->getController() : nullptr, m_meshTexture.get());
    m_lock.owner = job;
    m_lock.ownerName = CQelString(u"COzeCreateMeshTextureJob");
    m_jobState = JobMeshTexture;
    // The arrays reach full size after the job object is built but before it can run, so its
    // constructor must not keep their addresses.
    allocateArrays();
    return job;
}

// Runs the whole job on the calling thread. The local reference keeps it alive through finishJob
// and drops it on return.
bool COzeFarData::runMapJob()
{
    qel_refptr<COzeCreateMapJob> job(createMapJob());
    if (!job)
        return false;
    job->executeJob(0, 0);
    job->finishJob();
    return true;
}

bool COzeFarData::runMeshTextureJob()
{
    qel_refptr<COzeCreateMeshTextureJob> job(createMeshTextureJob());
    if (!job)
        return false;
    job->executeJob(0, 0);
    job->finishJob();
    return true;
}

// Null means not now: this data or an accepted neighbour is busy, or the mesh texture is not
// present. Without an area the job gets no neighbours at all. Unlike the other two create methods,
// this one sets neither m_lock nor m_jobState itself.
COzeCreateMeshJob* COzeFarData::createMeshJob(COzeRoot2DInterface* area)
{
    if (isBusy() || !m_meshTexturePresent || !m_meshTexture)
        return nullptr;
    COzeFarData* neighbours[3] = {};
    // For index (2, 5) these are (3, 5), (2, 6) and (3, 6), and the job takes them in this order.
    // One that is not ready or not accepted stays null.
    const CIVector2 offsets[3] = {CIVector2(1, 0), CIVector2(0, 1), CIVector2(1, 1)};
    for (int i = 0; i < 3; ++i) {
        COzeFarData* n = m_root ? m_root->getReadyFarData(m_index.add(offsets[i])) : nullptr;
        if (n && area && area->acceptsNeighbour(n))
            neighbours[i] = n;
    }
    for (COzeFarData* n : neighbours)
        if (n && n->isBusy())
            return nullptr;
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(m_index) : nullptr;
    CVoxelWorldController* controller = m_root ? m_root->getController() : nullptr;
    return new COzeCreateMeshJob(this, neighbours[0], neighbours[1], neighbours[2], segment, controller,
                                 area ? area->getPort() : nullptr);
}

// ---------------------------------------------------------------------------
// COzeFarDataScanner

COzeFarDataScanner::COzeFarDataScanner(const CIVector2& origin, const CIVector2& size) : m_origin(origin), m_size(size)
{
    // Levels are counted from x alone: 8 gives widths 8, 4 and 2, while 1 or less gives no level,
    // which mark answers with 0. The height is held at 1 when it runs out first: 8 x 2, then 4 x 1
    // and 2 x 1.
    int levels = 0;
    for (int w = size.x | 1; w > 1; w >>= 1)
        ++levels;
    for (int k = 0; k < levels; ++k) {
        Array2D<unsigned char> grid(std::max(1, size.x >> k), std::max(1, size.y >> k));
        for (int z = 0; z < grid.height(); ++z)
            for (int x = 0; x < grid.width(); ++x)
                grid.get(x, z) = 0;
        m_levels.push_back(std::move(grid));
    }
}

// A parent cell is the AND of its 2 x 2 children, so a bit reaches it once all four have it. On a
// fresh 4 x 4 field, marking three cells of a block with 1 returns 0 each time; the fourth sets
// the parent to 1 and returns 1. The result is the value at the last level looked at.
uint8_t COzeFarDataScanner::mark(int x, int z, uint8_t flags)
{
    if (m_levels.empty() || x < 0 || z < 0 || x >= m_levels[0].width() || z >= m_levels[0].height())
        return 0;
    m_levels[0].get(x, z) = flags;
    uint8_t value = flags;
    for (size_t k = 1; k < m_levels.size(); ++k) {
        x >>= 1;
        z >>= 1;
        Array2D<unsigned char>& below = m_levels[k - 1];
        const int x0 = x * 2, z0 = z * 2;
        auto at = [&](int a, int b) -> uint8_t {
            // A child beyond the edge counts as having all bits, so it does not hold its parent
            // back.
            return a < below.width() && b < below.height() ? below.get(a, b) : uint8_t(0xFF);
        };
        value = uint8_t(at(x0, z0) & at(x0 + 1, z0) & at(x0, z0 + 1) & at(x0 + 1, z0 + 1));
        if (x >= m_levels[k].width() || z >= m_levels[k].height())
            break;
        // Levels above see this branch only through this cell, so an unchanged value means they
        // are up to date already.
        if (m_levels[k].get(x, z) == value)
            break;
        m_levels[k].get(x, z) = value;
    }
    return value;
}

// ---------------------------------------------------------------------------
// Load and save jobs

COzeLoadFarDataJob::~COzeLoadFarDataJob()
{
    // A missing file leaves an empty far data that counts as loaded; a
    // damaged one does not.
    if (m_far && (m_result == kVoxelStreamOk || m_result == COzeFarData::LoadNoInfo))
        m_far->m_infoLoaded = true;
}

void COzeLoadFarDataJob::executeJob(int, int)
{
    // The result is only stored here; the job's destructor turns it into m_infoLoaded, so the flag
    // follows when the job is released.
    m_result = m_far ? m_far->load() : COzeFarData::LoadNoInfo;
}

void COzeSaveFarDataJob::executeJob(int, int)
{
    m_result = m_far ? m_far->save() : CMemoryStream::ResultSaveFailed;
}
