// What the voxel storage needs of the world around it: the world controller
// (settings, the column records it makes, the changed-area list), the column
// record of 128 x 128 voxels with its 16 height segments, and the wire
// network with its per-big-segment circuits. The world controller's library
// implements these; until it does, VoxelWorldStandIns.h gives stand-ins that
// write and read the same stream forms with empty content.
#pragma once

#include <cstdint>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CStream;
class CVoxelColumnRecord;
class CVoxelGlobalElectronics;
template <class T>
class Array3DYContainer;
struct TOstrelData;

// Results of the stored-form readers of this area.
enum : int {
    kVoxelStreamOk = 0,
    // Bytes that break the record rules (counts beyond the bytes left or a
    // cap, unknown codes); the reader's target keeps what it had where it
    // can.
    kVoxelStreamMalformed = -1,
    // The stream ended inside a record.
    kVoxelStreamTruncated = -2,
    // A big-segment stream with another magic number.
    kVoxelStreamWrongMagic = -3,
    // A format version newer than this program writes.
    kVoxelStreamVersion = -4,
};

// One block of a column: a sixteenth of its height.
class CVoxelHeightSegment : public ReferenceQelOB {
public:
    // The stream forms below take the format version only.
    using ReferenceQelOB::read;
    using ReferenceQelOB::write;
    // 0, 1 and 10 count as idle for the far-data refresh.
    virtual int getState() const = 0;
    // The triangle query sends block boxes while this is clear.
    virtual bool isReady() const = 0;
    // Stream form: flags byte, state byte (4 written as 0), int32 count and
    // that many saved entities.
    virtual int write(CStream* stream, int version) const = 0;
    virtual int read(CStream* stream, int version) = 0;
};

// One column of 128 x 128 voxels over the full height.
class CVoxelColumnRecord : public ReferenceQelOB {
public:
    // The stream forms below take the format version only.
    using ReferenceQelOB::read;
    using ReferenceQelOB::write;
    // Global column x and z, and the big segment that holds it.
    virtual void setPlace(const CIVector2& column, const CIVector2& bigSegment) = 0;
    virtual CIVector2 getColumn() const = 0;
    virtual CIVector2 getBigSegment() const = 0;
    // by in 0 .. 15; null outside.
    virtual CVoxelHeightSegment* getHeightSegment(int by) const = 0;
    // Four state words; the first is negative while the column is not
    // generated.
    virtual int32_t getStateWord(int i) const = 0;
    virtual bool isBusy() const = 0;
    virtual bool isChanged() const = 0;
    // The column record's stream form inside a big-segment stream: 16 height
    // segments, 4 state words, int32 n and n packed generation bytes, an
    // object word, int32 m and m packed object bytes. read checks every count
    // against the bytes left (when the stream knows them) and a cap before
    // allocating; a failed read leaves the record as it was.
    virtual int write(CStream* stream, int version) const = 0;
    virtual int read(CStream* stream, int version) = 0;
};

// The wire circuits of one big segment.
class CVoxelLocalElectronics : public ReferenceQelOB {
public:
    // The stream forms below take the format version only.
    using ReferenceQelOB::read;
    using ReferenceQelOB::write;
    // Takes the circuits out of the world-wide network.
    virtual void detach() = 0;
    // Block form: int32 0, int32 0, int32 n and n records of the first list,
    // int32 m and m records of the second list.
    virtual int write(CStream* stream, int version) const = 0;
    virtual int read(CStream* stream, int version) = 0;
};

// The world-wide wire network.
class CVoxelGlobalElectronics : public ReferenceQelOB {
public:
    // The continuous part, once per frame.
    virtual void advance(double dt) = 0;
    // One fixed step of 0.01 s.
    virtual void tick() = 0;
    // True when every big segment the network reaches inside the box is
    // loaded and has its circuits.
    virtual bool isAvailable(const CIntBox& box) = 0;
    virtual void addWiresFromBox(const CIntBox& box, const CIVector3& sourceOffset,
                                 Array3DYContainer<TOstrelData>* container, int mode) = 0;
    virtual void removeWire(const CIntBox& box, int mode) = 0;
    // The circuits of a new big segment.
    virtual qel_refptr<CVoxelLocalElectronics> createLocal(const CIVector2& bigSegment) = 0;
};

// The world controller as the storage sees it.
class CVoxelWorldController {
public:
    virtual ~CVoxelWorldController() = default;
    // Height of the world in voxels (1024 by default).
    virtual int getWorldVoxelHeight() const = 0;
    // The folder path that begins the far-data file names.
    virtual CQelString getWorldPath() const = 0;
    virtual qel_refptr<CVoxelColumnRecord> createColumnRecord() = 0;
    virtual qel_refptr<CVoxelGlobalElectronics> createGlobalElectronics() = 0;
    // Immediate writes of update type 5 record their grown box here (the
    // world box of the voxel box).
    virtual void recordChangedArea(const CIntBox& voxelBox, bool immediate, bool flag) = 0;
};
