#include "voxel/storage/SegmentStream.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/MemoryStream.h"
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

// Reads through to another stream and keeps a copy of what it read.
class CCopyingReader : public CStream {
public:
    CCopyingReader(CStream* from, CMemoryStream* copy) : m_from(from), m_copy(copy) {}
    int read(void* buffer, int count) override
    {
        const int n = m_from->read(buffer, count);
        if (n > 0)
            m_copy->write(buffer, n);
        return n;
    }
    bool eof() override { return m_from->eof(); }
    bool hasError() override { return m_from->hasError(); }
    int getSize() override { return m_from->getSize(); }
    int64_t tell() override { return m_from->tell(); }
    int64_t tellRead() override { return m_from->tellRead(); }

private:
    CStream* m_from;
    CMemoryStream* m_copy;
};

// Where a cube of the big segment's octree is written from: the live tree
// where an edit reached it or a block it meets has no stored form
// (CVoxelHeightSegment::hasStoredForm), else the stored section.
COzeOctreeStream::EMerged sourceOfCube(const COzeBigSegment* segment, const CIntBox& cube, int blockHeight)
{
    using EMerged = COzeOctreeStream::EMerged;
    const CIntBox& s = segment->m_box;
    const int columnEdge = std::max(1, (s.m_max.x - s.m_min.x) / std::max(1, segment->getColumnWidth()));
    bool stored = false, live = false;
    for (int cz = (cube.m_min.z - s.m_min.z) / columnEdge; cz <= (cube.m_max.z - 1 - s.m_min.z) / columnEdge; ++cz)
        for (int cx = (cube.m_min.x - s.m_min.x) / columnEdge; cx <= (cube.m_max.x - 1 - s.m_min.x) / columnEdge;
             ++cx) {
            const CVoxelColumnRecord* column = segment->getColumn(cx, cz);
            for (int by = (cube.m_min.y - s.m_min.y) / blockHeight; by <= (cube.m_max.y - 1 - s.m_min.y) / blockHeight;
                 ++by) {
                const CVoxelHeightSegment* block = column ? column->getHeightSegment(by) : nullptr;
                (block && block->hasStoredForm() ? stored : live) = true;
            }
        }
    if (stored && segment->isEditedWithin(cube))
        live = true;
    if (stored && live) {
        // A cube of the edited cubes' size is merged cell by cell
        // (liveCellsOfLeaf); smaller ones are not reached.
        const int edge = cube.m_max.x - cube.m_min.x;
        return edge > COzeBigSegment::kEditedCube ? EMerged::Mixed
               : edge == kCompressedEdge          ? EMerged::Cells
                                                  : EMerged::Live;
    }
    return stored ? EMerged::Stored : EMerged::Live;
}

// The block that holds the leaf of edge 8 at leaf (null outside the columns).
const CVoxelHeightSegment* blockOfLeaf(const COzeBigSegment* segment, const CIVector3& leaf, int blockHeight)
{
    const CIntBox& s = segment->m_box;
    const int columnEdge = std::max(1, (s.m_max.x - s.m_min.x) / std::max(1, segment->getColumnWidth()));
    const CVoxelColumnRecord* column =
        segment->getColumn((leaf.x - s.m_min.x) / columnEdge, (leaf.z - s.m_min.z) / columnEdge);
    return column ? column->getHeightSegment((leaf.y - s.m_min.y) / blockHeight) : nullptr;
}

// The cells of the leaf of edge 8 at leaf written from the live tree: all of
// them in a block without a stored form, else those an edit reached (the
// others keep the stored form: in a block "to be generated" they wait for
// the generation, which writes only waiting cells around stored edits).
COzeOctreeStream::TLeafCells liveCellsOfLeaf(const COzeBigSegment* segment, const CIVector3& leaf, int blockHeight)
{
    COzeOctreeStream::TLeafCells cells;
    const CVoxelHeightSegment* block = blockOfLeaf(segment, leaf, blockHeight);
    if (!block || !block->hasStoredForm())
        return cells.set();
    if (const COzeBigSegment::TLeafCells* edited = segment->editedCellsOf(leaf))
        return *edited;
    return cells;
}

// The octree section: the stored bytes as they were read when every block
// keeps its stored form, the live tree when none does, else the two merged.
bool writeOctreeOfSegment(COzeRootNode* root, COzeBigSegment* segment, CStream* stream)
{
    using EMerged = COzeOctreeStream::EMerged;
    const int blockHeight = std::max(1, root->getSegmentEdgeY() / 16);
    CMemoryStream* stored = segment->m_storedOctree.get();
    const auto source = [&](const CIntBox& cube) { return sourceOfCube(segment, cube, blockHeight); };
    const EMerged whole = stored ? source(segment->m_box) : EMerged::Live;
    if (whole == EMerged::Stored)
        return stream->write(stored->getData(), stored->getLength()) == stored->getLength() && !stream->hasError();
    if (whole == EMerged::Mixed || whole == EMerged::Cells) {
        qel_refptr<CMemoryStream> bytes(new CMemoryStream(stored->getData(), stored->getLength(), false));
        COzeOctreeStream reader;
        reader.setCheckPacked(false); // checked when they were read
        reader.beginRead(bytes.get(), 0, kSegmentStreamVersion, segment->m_box, nullptr);
        while (reader.step()) {
        }
        if (qel_refptr<COzeOctreeNode> storedTop = reader.takeRoot()) {
            COzeOctreeStream writer;
            const auto liveCells = [&](const CIVector3& leaf) { return liveCellsOfLeaf(segment, leaf, blockHeight); };
            const auto derivedAgain = [&](const CIVector3& leaf) {
                const CVoxelHeightSegment* block = blockOfLeaf(segment, leaf, blockHeight);
                return block && block->storedToBeGenerated();
            };
            return writer.writeMerged(stream, segment->m_octree.get(), storedTop.get(), segment->m_box, source,
                                      liveCells, derivedAgain);
        }
        logLine(std::string("keeps a stored octree that does not read (") + reader.failure() +
                "); the live one is written");
    }
    return writeOctreeSection(stream, segment->m_octree.get(), kSegmentStreamVersion);
}

// Every block of the big segment is stored as it is now.
void dropStoredForms(COzeBigSegment* segment)
{
    for (const qel_refptr<CVoxelColumnRecord>& column : segment->m_columns)
        for (int by = 0; column && by < 16; ++by)
            if (CVoxelHeightSegment* block = column->getHeightSegment(by))
                block->dropStoredForm();
}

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
    // A copy of the section's bytes is the stored form of the blocks that
    // no edit reaches (written back as they are; see writeOctreeOfSegment).
    qel_refptr<CMemoryStream> storedOctree(new CMemoryStream());
    CCopyingReader copying(stream, storedOctree.get());
    qel_refptr<COzeOctreeNode> top =
        readOctreeSection(&copying, 0, version, segment->m_box, root->getExpandedSubtrees(), &failure);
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
    segment->clearEditedCubes();
    if (version == kSegmentStreamVersion && !storedOctree->hasError()) {
        storedOctree->shrinkToFit();
        segment->m_storedOctree = storedOctree;
    } else {
        // A section of another version is not copied into this one: the
        // big segment is stored as it is now.
        segment->m_storedOctree = nullptr;
        dropStoredForms(segment);
    }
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
    if (!writeOctreeOfSegment(root, segment, stream) || stream->hasError()) {
        logLine("could not write the octree");
        return kVoxelStreamMalformed;
    }
    return kVoxelStreamOk;
}
