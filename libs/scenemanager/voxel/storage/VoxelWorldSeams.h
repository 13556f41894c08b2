// What the voxel storage needs of the world around it: the world controller
// (settings, the column records it makes, the changed-area list), the column
// record of 128 x 128 voxels with its 16 height segments, and the wire
// network with its per-big-segment circuits. The world controller's library
// implements these (voxel/world/SegmentData.h for the column records and
// height segments); VoxelWorldStandIns.h keeps a stand-in controller and
// wire network for the storage's own tests.
#pragma once

#include <cstdint>
#include <memory>

#include "containers/ZipArray.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CFarMaterialCodes;
class CFarMaterialPalette;
class CVoxelBlockTypeTable;
class CStream;
class CVoxelColumnRecord;
class CVoxelGlobalElectronics;
template <class T>
class Array3DYContainer;
struct TClimateValues;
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
    // A big segment outside the storage's grid: nothing is read.
    kVoxelStreamOutsideGrid = -5,
};

// One block of a column: a sixteenth of its height.
class CVoxelHeightSegment : public ReferenceQelOB {
public:
    // The stream forms below take the format version only.
    using ReferenceQelOB::read;
    using ReferenceQelOB::write;
    // Build state: 1 to be generated, 2 to be recalculated, 3 voxels but no
    // mesh, 0 complete, 4 complete and re-meshed after an edit. Only 0 and 4
    // count as idle (isHeightSegmentIdle).
    virtual int getState() const = 0;
    // Meshed and drawn. The triangle query sends block boxes while this is
    // clear; the far mesh leaves the block out while it is set.
    virtual bool isReady() const = 0;
    // Stream form: flags byte, state byte (4 written as 0), int32 count and
    // that many saved entities.
    virtual int write(CStream* stream, int version) const = 0;
    virtual int read(CStream* stream, int version) = 0;

    // A save stores only what changed: a block read from a file keeps the
    // form it was read in (its record's flags and state, its voxels in the
    // big segment's octree as read) but for the cubes of 32 voxels that
    // edits reached, which are stored as they are now (their voxels hold
    // what deriving the stored form gives again, so the record stays). What
    // the session derives from the stored form (generation, recalculation,
    // the far view's refresh) is not an edit: the next load derives it
    // again. The storage marks the blocks and cubes its writes reach
    // (voxel/storage/RootNode.h, COzeRootNode::markEdited); reading the
    // block clears the mark.
    void markEdited() { m_edited = true; }
    bool isEdited() const { return m_edited; }
    // Whether the block has a form read from a file (a block made by a new
    // world's landscape creation has none and is stored as it is).
    virtual bool hasStoredForm() const { return false; }
    // The block is stored as it is now from here on.
    virtual void dropStoredForm() { m_edited = true; }
    // Its stored form holds cubes that edits reached: generating the block
    // writes only the cells that wait for it (type 7) and keeps those.
    virtual bool holdsEdits() const { return false; }
    // Its stored form is "to be generated": the next load generates it and
    // derives its cells' properties again.
    virtual bool storedToBeGenerated() const { return false; }
    // Stored as it was read: a stored form and no edit since.
    bool keepsStoredForm() const { return hasStoredForm() && !m_edited; }

protected:
    bool m_edited = false;
};

// The build states of a height segment in which nothing works on its voxels.
inline bool isHeightSegmentIdle(int state) { return state == 0 || state == 4; }

// The surface record of one voxel column (24 bytes), written by generation
// and the far view:
// - word 0: bits 0-11 the surface height (top solid voxel without the snow
//   cover), 12-17 the soil depth, 18-26 the surface class, bit 30 set once
//   the generator made the column;
// - word 1: bits 0-9 the top voxel's block type (with the cover), 10-19 its
//   far-view material, 20-31 the water surface;
// - word 2: bits 0-11 the climate (x 4095), 12-17 the moisture (x 63), 18-29
//   the top height with the cover (the far view keeps it at the highest
//   solid voxel);
// - word 3: bits 0-19 type and material of the top voxel without the cover,
//   20-31 the highest water;
// - words 4 and 5 and the other bits: 0.
// Heights are in voxels.
struct TGenerationInfo {
    uint32_t word[6] = {};

    uint32_t surfaceHeight() const { return word[0] & 0xFFFu; }
    uint32_t soilDepth() const { return (word[0] >> 12) & 0x3Fu; }
    uint32_t surfaceClass() const { return (word[0] >> 18) & 0x1FFu; }
    bool columnReady() const { return (word[0] >> 30) & 1u; }
    uint32_t topType() const { return word[1] & 0x3FFu; }
    uint32_t farMaterial() const { return (word[1] >> 10) & 0x3FFu; }
    uint32_t waterTop() const { return word[1] >> 20; }
    uint32_t climateBits() const { return word[2] & 0xFFFu; }
    uint32_t moistureBits() const { return (word[2] >> 12) & 0x3Fu; }
    uint32_t topHeight() const { return (word[2] >> 18) & 0xFFFu; }
    uint32_t baseType() const { return word[3] & 0x3FFu; }
    uint32_t baseFarMaterial() const { return (word[3] >> 10) & 0x3FFu; }
    uint32_t waterHeight() const { return word[3] >> 20; }

    void setSurfaceHeight(uint32_t h) { setBits(0, 0, 12, h); }
    void setSoilDepth(uint32_t d) { setBits(0, 12, 6, d); }
    void setSurfaceClass(uint32_t c) { setBits(0, 18, 9, c); }
    void setColumnReady(bool ready) { setBits(0, 30, 1, ready ? 1u : 0u); }
    void setSurface(uint32_t type, uint32_t material)
    {
        word[1] = (word[1] & ~0xFFFFFu) | (type & 0x3FFu) | ((material & 0x3FFu) << 10);
    }
    void setWaterTop(uint32_t h) { setBits(1, 20, 12, h); }
    void setClimateBits(uint32_t c) { setBits(2, 0, 12, c); }
    void setMoistureBits(uint32_t m) { setBits(2, 12, 6, m); }
    void setTopHeight(uint32_t h) { setBits(2, 18, 12, h); }
    void setBaseSurface(uint32_t type, uint32_t material)
    {
        word[3] = (word[3] & ~0xFFFFFu) | (type & 0x3FFu) | ((material & 0x3FFu) << 10);
    }
    void setWaterHeight(uint32_t h) { setBits(3, 20, 12, h); }

    // The surface classification of the column by its top voxel (defined
    // with the surface rule, voxel/generate/SurfaceRule.cpp): with soil the
    // surface class (5 under snow, else the surface rule's class for the
    // surface height and the climate, under water below the water surface),
    // then the top type (the type the rule left) and its far-view material
    // (codes: the block types' far-view codes). Without soil the surface
    // class is left as it is and the top voxel's own type is kept.
    void setSurfaceInfo(const CFarMaterialCodes& codes, const TOstrelData& top, bool hasSoil,
                        const TClimateValues& climate);

private:
    void setBits(int w, int shift, int count, uint32_t v)
    {
        const uint32_t mask = (count == 32 ? ~0u : ((1u << count) - 1u)) << shift;
        word[w] = (word[w] & ~mask) | ((v << shift) & mask);
    }
};
static_assert(sizeof(TGenerationInfo) == 24, "the surface record is six words");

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
    // The four heights in stream order (heightMin, heightMax, heightMin2,
    // heightMax2); the first is negative while the column is not generated.
    int32_t getStateWord(int i) const
    {
        switch (i) {
        case 0: return m_heightMin;
        case 1: return m_heightMax;
        case 2: return m_heightMin2;
        case 3: return m_heightMax2;
        default: return 0;
        }
    }
    virtual bool isBusy() const = 0;
    virtual bool isChanged() const = 0;
    // The column record's stream form inside a big-segment stream: 16 height
    // segments, the 4 heights in stream order, int32 n and n packed
    // generation bytes, the object count, int32 m and m packed object bytes. read checks every count
    // against the bytes left (when the stream knows them) and a cap before
    // allocating; a failed read leaves the record as it was.
    virtual int write(CStream* stream, int version) const = 0;
    virtual int read(CStream* stream, int version) = 0;
    // Takes over what read() put into a fresh record of the same column (the
    // stored part) and keeps this record's part in the running world
    // (viewers, pins, the idle lists, the renderer's record of the column; a
    // block meshed before the read is meshed again). The reader checks a stream into fresh
    // records, then hands them to the installed ones with this, so that
    // nothing that points at an installed record loses it. false: this
    // record cannot take it, and the fresh record replaces it.
    virtual bool takeStored(CVoxelColumnRecord& /*read*/) { return false; }

    // --- far view
    virtual void clearChanged() = 0;
    static constexpr int kCellEdge = 128;
    // The surface records of the 128 x 128 voxel columns, get(x, z) for the
    // local column (x, z); zlib-packed (state 3) while nobody reads them,
    // state 0 before the first refresh (all zero then). Main thread only.
    ZipArray2D<TGenerationInfo> m_cells;
    // Highest and lowest terrain surface in voxels, and their second copies
    // (the far view's mesh texture rewrites the copies); -1 until the column
    // is generated or refreshed.
    int32_t m_heightMax = -1;
    int32_t m_heightMin = -1;
    int32_t m_heightMin2 = -1;
    int32_t m_heightMax2 = -1;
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
    // The block types and material priorities the recalculation visitors
    // read; null: no type is known (everything counts as open).
    virtual const CVoxelBlockTypeTable* getBlockTypeTable() const { return nullptr; }
    // A clock in seconds (the debug view's blinking).
    virtual double getClock() const { return 0.0; }

    // --- far view (defaults: the settings of a new world)
    // Voxels per metre.
    virtual int getMeter() const { return 4; }
    // The sea level in world units (metres).
    virtual float getSeaLevel() const { return 96.0f; }
    // Far-mesh detail; the mesh job clamps it to 1..5.
    virtual int getFarMeshDetail() const { return 1; }
    // The far-view material table: count and the colour of material m at
    // pixel (x, z) of a far image (grey 0.66 until the material's images are
    // loaded), repeating every 32 pixels. Main thread only: the table may
    // change at any time.
    virtual int getFarMaterialCount() const { return 1; }
    virtual CVector4 getFarMaterialColour(int material, int x, int z) const
    {
        return CVector4(0.66f, 0.66f, 0.66f, 1.0f);
    }
    // An unchanging copy of that table (FarMaterialPalette.h), taken on the
    // main thread by every far image job when it is made; the job's worker
    // reads only the copy. The default samples the two operations above.
    virtual std::shared_ptr<const CFarMaterialPalette> getFarMaterialPalette() const;
    // The far-view material of a column's top voxel (the column scan).
    virtual uint32_t getFarMaterialOf(const TOstrelData& cell) const { return 0; }
    // The water material of the far mesh (counted by the caller); none here.
    virtual ReferenceQelOB* getFarWaterMaterial() const { return nullptr; }
};
