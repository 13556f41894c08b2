// The big-segment stream: magic 0x02312000, version 21, the 64 column records
// (local z outer, x inner), the wire block (read only above version 20) and
// the breadth-first octree section. Readers check every record against the
// bytes left and the box its position implies; a refused stream leaves the
// big segment as it was and answers a kVoxelStream... result (never ends the
// process).
#pragma once

#include <cstdint>
#include <memory>

class CStream;
class COzeBigSegment;
class COzeCompressedManagerBase;
class COzeRootNode;

constexpr int32_t kSegmentStreamMagic = 0x02312000;
constexpr int32_t kSegmentStreamVersion = 21;

// Reads the stream into the big segment (column records, circuits, octree).
int readSegmentStream(COzeRootNode* root, COzeBigSegment* segment, CStream* stream);
// Writes the big segment's stream.
int writeSegmentStream(COzeRootNode* root, COzeBigSegment* segment, CStream* stream);
// The manager of compressed sub-trees the root takes when no other factory is
// installed: the root base's list of expanded sub-trees behind the root's
// interface.
std::unique_ptr<COzeCompressedManagerBase> makeCompressedManager(COzeRootNode* root);
