// A plain big-segment stream until the full reader and writer (with packed
// sub-trees and the implied-box checks) replace this file: magic, version,
// the 64 column records, the circuits and the breadth-first octree of leaves
// and inner nodes.
#include <deque>
#include <vector>

#include "core/Log.h"
#include "io/Stream.h"
#include "voxel/storage/RootNode.h"
#include "voxel/storage/SegmentStream.h"

namespace {

// Puts the value together from the lowest byte up, so the result does not depend on the byte order
// of the machine. On a short read *value keeps what it had and the caller must stop.
bool readI32(CStream* stream, int32_t* value)
{
    uint8_t b[4];
    if (stream->read(b, 4) != 4)
        return false;
    *value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

void writeOne(CStream* stream, COzeOctreeNode* node, SOctreeStreamContext& context)
{
    // The code is 0 for a full leaf, 1 for a single one and 2 for anything else; only the two leaf
    // kinds are followed by their edge.
    const int code = node->m_kind == COzeOctreeNode::KindFull ? 0 : node->m_kind == COzeOctreeNode::KindSingle ? 1 : 2;
    stream->writeUChar(uint8_t(code));
    if (code != 2)
        stream->writeUShort(uint16_t(static_cast<COzeLeafNode*>(node)->getEdge()));
    // The inner nodes that writeSegmentStream later takes from context.queue can only have been
    // put there by this call.
    node->writeNode(context);
}

} // namespace

int readSegmentStream(COzeRootNode* root, COzeBigSegment* segment, CStream* stream)
{
    int32_t magic = 0, version = 0;
    if (!readI32(stream, &magic))
        return kVoxelStreamTruncated;
    if (magic != kSegmentStreamMagic) {
        qelLogLine("Error: Wrong Magic Number");
        return kVoxelStreamWrongMagic;
    }
    if (!readI32(stream, &version))
        return kVoxelStreamTruncated;
    // Older versions pass; the number goes on to each record's read.
    if (version > kSegmentStreamVersion)
        return kVoxelStreamVersion;
    // The records are held here until the whole octree has been read, so an early return leaves
    // the segment's own columns alone.
    std::vector<qel_refptr<CVoxelColumnRecord>> columns;
    for (int i = 0; i < 64; ++i) {
        qel_refptr<CVoxelColumnRecord> record = root->getController()->createColumnRecord();
        if (int r = record->read(stream, version); r != 0)
            return r;
        columns.push_back(record);
    }
    qel_refptr<CVoxelLocalElectronics> electronics;
    // For version 20 and below electronics stays null, and the segment then keeps what it has.
    if (version > 20) {
        electronics = root->getElectronics()->createLocal(segment->m_index);
        if (int r = electronics->read(stream, version); r != 0)
            return r;
    }
    SOctreeStreamContext context;
    context.stream = stream;
    context.version = version;
    int result = 0;
    qel_refptr<COzeOctreeNode> top = COzeOctreeNode::createFromStream(context, &result);
    if (!top)
        return kVoxelStreamMalformed;
    // First in, first out matters: the eight children of the front node come next in the stream.
    // Any other order would hang them under the wrong parent. The queue holds plain pointers, so
    // top must stay held throughout.
    while (!context.queue.empty()) {
        COzeInnerNode* inner = context.queue.front();
        context.queue.pop_front();
        for (int i = 0; i < 8; ++i) {
            qel_refptr<COzeOctreeNode> child = COzeOctreeNode::createFromStream(context, &result);
            if (!child)
                return kVoxelStreamMalformed;
            inner->setChild(i, child.get());
        }
    }
    for (int z = 0; z < 8 && z < segment->getColumnDepth(); ++z)
        for (int x = 0; x < 8 && x < segment->getColumnWidth(); ++x) {
            COzeBigSegment* s = segment;
            CVoxelColumnRecord* old = s->getColumn(x, z);
            // The stream counts 8 records to a row, the segment its own width: x 3, z 2 is record
            // 19, but slot 11 at width 4. The place is taken from the old record before its slot
            // is overwritten.
            columns[size_t(z * 8 + x)]->setPlace(old ? old->getColumn() : CIVector2(), s->m_index);
            s->m_columns[size_t(z * s->getColumnWidth() + x)] = columns[size_t(z * 8 + x)];
        }
    if (electronics) {
        if (segment->m_electronics)
            segment->m_electronics->detach();
        segment->m_electronics = electronics;
    }
    root->installOctree(segment, top.get());
    return kVoxelStreamOk;
}

int writeSegmentStream(COzeRootNode* /*root*/, COzeBigSegment* segment, CStream* stream)
{
    stream->writeInt(kSegmentStreamMagic);
    stream->writeInt(kSegmentStreamVersion);
    for (int z = 0; z < 8; ++z)
        for (int x = 0; x < 8; ++x)
            segment->getColumn(x, z)->write(stream, kSegmentStreamVersion);
    // A reader of version 21 expects this block without a condition, so a segment without
    // electronics still writes four zeros; otherwise the octree would be read from the wrong
    // place.
    if (segment->m_electronics)
        segment->m_electronics->write(stream, kSegmentStreamVersion);
    else
        for (int i = 0; i < 4; ++i)
            stream->writeInt(0);
    SOctreeStreamContext context;
    context.stream = stream;
    writeOne(stream, segment->m_octree.get(), context);
    while (!context.queue.empty()) {
        COzeInnerNode* inner = context.queue.front();
        context.queue.pop_front();
        for (auto& child : inner->m_children)
            writeOne(stream, child.get(), context);
    }
    return kVoxelStreamOk;
}
