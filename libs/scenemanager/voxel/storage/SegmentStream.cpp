#include "voxel/storage/SegmentStream.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/Stream.h"
#include "voxel/CompressedNode.h"
#include "voxel/OctreeStream.h"
#include "voxel/storage/RootNode.h"

namespace {

void logLine(const std::string& what)
{
    qelLogLine("Error:big segment stream " + what);
}

// The root's manager of compressed sub-trees: the list that the root base
// keeps, behind the interface the root calls.
class CCompressedManagerAdapter : public COzeCompressedManagerBase {
public:
    explicit CCompressedManagerAdapter(COzeRootNode* root) : m_list(root->getExpandedSubtrees()) {}

    void update() override { m_list->update(); }

    COzeOctreeNode* expand(COzeOctreeNode* compressed) override
    {
        if (!compressed || compressed->m_kind != COzeOctreeNode::KindCompressed)
            return compressed;
        return static_cast<COzeOctreeCompressed*>(compressed)->expand();
    }

    bool pin(COzeInnerNode* node) override
    {
        COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(node);
        if (!companion)
            return false;
        companion->pin();
        companion->expand(); // marks it most recently used
        return true;
    }

    void unpin(COzeInnerNode* node) override
    {
        if (COzeOctreeCompressed* companion = COzeOctreeCompressed::companionOf(node))
            companion->unpin();
    }

    void clear() override { m_list->unlinkAll(); }

private:
    CCompressedManager* m_list;
};

} // namespace

std::unique_ptr<COzeCompressedManagerBase> makeCompressedManager(COzeRootNode* root)
{
    return std::make_unique<CCompressedManagerAdapter>(root);
}

int readSegmentStream(COzeRootNode* root, COzeBigSegment* segment, CStream* stream)
{
    if (!root || !segment || !stream)
        return kVoxelStreamMalformed;
    uint8_t head[8];
    if (stream->read(head, 8) != 8) {
        logLine("ends before its version");
        return kVoxelStreamTruncated;
    }
    if (qel_le::get<int32_t>(head) != kSegmentStreamMagic) {
        qelLogLine("Error: Wrong Magic Number");
        return kVoxelStreamWrongMagic;
    }
    const int32_t version = qel_le::get<int32_t>(head + 4);
    if (version > kSegmentStreamVersion) {
        logLine("has version " + std::to_string(version) + ", newer than this program reads");
        return kVoxelStreamVersion;
    }

    // Everything is read into new objects first, so a refused stream leaves
    // the big segment as it was.
    CVoxelWorldController* controller = root->getController();
    const int width = segment->getColumnWidth();
    const int depth = segment->getColumnDepth();
    std::vector<qel_refptr<CVoxelColumnRecord>> columns(size_t(width * depth));
    for (int z = 0; z < depth; ++z)
        for (int x = 0; x < width; ++x) {
            CVoxelColumnRecord* old = segment->getColumn(x, z);
            qel_refptr<CVoxelColumnRecord> fresh = controller ? controller->createColumnRecord() : nullptr;
            if (!old || !fresh) {
                logLine("has no column record to read into");
                return kVoxelStreamMalformed;
            }
            fresh->setPlace(old->getColumn(), old->getBigSegment());
            const int result = fresh->read(stream, version);
            if (result != 0) {
                logLine("has a damaged column record");
                return result < 0 ? result : kVoxelStreamMalformed;
            }
            columns[size_t(z * width + x)] = fresh;
        }

    qel_refptr<CVoxelLocalElectronics> circuits;
    if (version > 20) {
        CVoxelGlobalElectronics* global = root->getElectronics();
        circuits = global ? global->createLocal(segment->m_index) : nullptr;
        if (!circuits) {
            logLine("has wire circuits but no network to read them into");
            return kVoxelStreamMalformed;
        }
        const int result = circuits->read(stream, version);
        if (result != 0) {
            circuits->detach();
            logLine("has damaged wire circuits");
            return result < 0 ? result : kVoxelStreamMalformed;
        }
    }

    const char* failure = "";
    qel_refptr<COzeOctreeNode> top =
        readOctreeSection(stream, 0, version, segment->m_box, root->getExpandedSubtrees(), &failure);
    if (!top) {
        if (circuits)
            circuits->detach();
        logLine(std::string("has a refused octree: ") + failure);
        return kVoxelStreamMalformed;
    }

    // Install: column records, circuits, then the octree in the grid cell.
    // An installed record takes the stored part of its fresh one and stays
    // in place: the viewers' pins and the terrain renderer's record of the
    // column live in it (a block meshed before the read is meshed again).
    for (int z = 0; z < depth; ++z)
        for (int x = 0; x < width; ++x) {
            qel_refptr<CVoxelColumnRecord>& fresh = columns[size_t(z * width + x)];
            CVoxelColumnRecord* old = segment->getColumn(x, z);
            if (old && old->takeStored(*fresh))
                fresh = old;
        }
    segment->m_columns = std::move(columns);
    if (circuits) {
        if (segment->m_electronics)
            segment->m_electronics->detach();
        segment->m_electronics = circuits;
    }
    root->installOctree(segment, top.get());
    return kVoxelStreamOk;
}

int writeSegmentStream(COzeRootNode* root, COzeBigSegment* segment, CStream* stream)
{
    if (!root || !segment || !stream || !segment->m_octree)
        return kVoxelStreamMalformed;
    stream->writeInt(kSegmentStreamMagic);
    stream->writeInt(kSegmentStreamVersion);
    for (int z = 0; z < segment->getColumnDepth(); ++z)
        for (int x = 0; x < segment->getColumnWidth(); ++x) {
            CVoxelColumnRecord* column = segment->getColumn(x, z);
            if (!column || column->write(stream, kSegmentStreamVersion) != 0) {
                logLine("could not write a column record");
                return kVoxelStreamMalformed;
            }
        }
    if (segment->m_electronics) {
        if (segment->m_electronics->write(stream, kSegmentStreamVersion) != 0) {
            logLine("could not write the wire circuits");
            return kVoxelStreamMalformed;
        }
    } else {
        // No circuits: the block of empty lists.
        for (int i = 0; i < 4; ++i)
            stream->writeInt(0);
    }
    if (!writeOctreeSection(stream, segment->m_octree.get(), kSegmentStreamVersion) || stream->hasError()) {
        logLine("could not write the octree");
        return kVoxelStreamMalformed;
    }
    return kVoxelStreamOk;
}
