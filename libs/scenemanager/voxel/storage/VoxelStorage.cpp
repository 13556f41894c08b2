/*
 * Supplies the parts of the storage interface that need no knowledge of the octree: segment files,
 * column lists and a few lookups, all built on the virtual calls an implementation provides.
 * Saving runs writeSegment through a deflate stream into memory and only then touches the disk;
 * loading inflates each candidate file into readSegment. Results are 0 for success and a failure
 * code otherwise.
 */
#include "voxel/storage/VoxelStorage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "io/FileStream.h"
#include "io/FileSystem.h"
#include "io/MemoryStream.h"
#include "io/ZipMemoryStream.h"
#include "voxel/storage/RootNode.h"

CVoxelStorage::CVoxelStorage(const CIVector3& settings, ReferenceQelOB* sharedObject, float voxelSize)
    : m_halfwidth(settings.x), m_height(settings.y), m_halfheight(settings.z), m_voxelSize(voxelSize),
      m_sharedObject(sharedObject)
{
}

CVoxelStorage::~CVoxelStorage() = default;

int CVoxelStorage::readSegmentFile(const CIVector2& bigSegment, const CQelString& path)
{
    // The file, or the newest backup the reader takes; a refused version
    // leaves the big segment as it was, so the next one reads cleanly.
    qel_refptr<CMemoryStream> bytes(new CMemoryStream);
    return bytes->loadFromFileWithBackup(path, [&](CMemoryStream& file) {
        qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createInflateStream(&file));
        const int result = readSegment(bigSegment, zip.get());
        zip->endInflate();
        return result;
    });
}

int CVoxelStorage::encodeSegmentFile(const CIVector2& bigSegment, CStream& bytes)
{
    qel_refptr<CZipMemoryStream> zip(CZipMemoryStream::createDeflateStream(&bytes));
    const int written = writeSegment(bigSegment, zip.get());
    // The deflate stream is ended even after a failed write, and a failure here replaces the code
    // in written.
    if (!zip->endDeflate())
        return CMemoryStream::ResultSaveFailed;
    return written;
}

int CVoxelStorage::writeSegmentFile(const CIVector2& bigSegment, const CQelString& path)
{
    qel_refptr<CMemoryStream> memory(new CMemoryStream);
    const int written = encodeSegmentFile(bigSegment, *memory);
    // Encoding is complete before any file is opened, so a failure up to here leaves the saved
    // file and its backups untouched.
    if (written != 0)
        return written;
    return memory->saveToFileWithBackup(path);
}

void CVoxelStorage::createAllBigSegments()
{
    const SBigSegmentRange range = getBigSegmentRange();
    for (int sz = range.z0; sz < range.z1; ++sz)
        for (int sx = range.x0; sx < range.x1; ++sx) {
            createBigSegment(CIVector2(sx, sz));
            if (COzeFarData* far = getFarDataEntry(CIVector2(sx, sz)))
                far->m_infoLoaded = true;
        }
}

void CVoxelStorage::listColumns(const CIVector2& bigSegment, std::vector<CIVector2>& list)
{
    list.clear();
    // With an edge of 1024, n is 8, and big segment (-1, 2) lists columns x -8 to -1 and z 16 to
    // 23, x running fastest.
    const int n = getWorldVoxelHeight() / 128;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            list.push_back(CIVector2(bigSegment.x * n + j, bigSegment.y * n + i));
}

CVoxelHeightSegment* CVoxelStorage::getHeightSegment(const CIVector3& block)
{
    CVoxelColumnRecord* record = getSegmentData(CIVector2(block.x, block.z));
    return record ? record->getHeightSegment(block.y) : nullptr;
}

bool CVoxelStorage::isNeighbourhoodIdle(const CIVector2& column)
{
    for (int dz = -1; dz <= 1; ++dz)
        for (int dx = -1; dx <= 1; ++dx) {
            const TBigSegmentState* state = getBigSegmentDataAtColumn(CIVector2(column.x + dx, column.y + dz));
            // An unloaded neighbour counts as busy, so a column at the rim of the loaded area
            // gives false. Column (0, 0) with 8 columns per big segment depends on four of them.
            if (!state || !state->isIdle())
                return false;
        }
    return true;
}
