// The controller's records of a column of 128 x 128 voxels over the full
// height (COstrelSegmentData128) and of its 16 height segments
// (COstrelHeightSegment): build states, activity, pins, the controller's
// idle lists, the entities parked in a segment, the height range of the
// surface and the world generation's packed tables, with their stream form
// inside the big-segment stream.
//
// Stream form of a column record (little-endian): 16 height segments, int32
// heightMin, heightMax, heightMin2, heightMax2, uint32 N1 and N1 zlib bytes
// of the 128 x 128 generation records (393,216 bytes inflated), uint32
// objectCount, uint32 N2 and N2 zlib bytes of objectCount 12-byte object
// records. A height segment: flags byte (bit 0 generated, 1 recalculated, 2
// prebuilt), state byte (4 written as 0), int32 entity count and the saved
// entities (its parked ones, then a snapshot of every live entity in its
// box). Reading checks every count against a cap and reads in bounded steps;
// a refused stream leaves the record as it was. A stored state 0 or 4, or
// one outside 0..4, reads as 3 (voxels, no mesh).
//
// Main thread only: workers get copies of what they read.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/GrowList.h"
#include "containers/ZipArray.h"
#include "core/RefPtr.h"
#include "io/BinaryDocument.h"
#include "math/Box.h"
#include "voxel/storage/VoxelWorldSeams.h"
#include "voxel/world/SavedEntity.h"

class COstrelController;
class COstrelPlayer;
class COstrelSegmentInfo;
class CQelEntityControl;
class COstrelSegmentData128;
struct TCreateGameEntity;

// One object the world generation placed in a column.
struct TObjectGenInfo {
    // Bits 0-11 a variant value, bits 16-31 the object type id.
    uint32_t word = 0;
    // x and z from the column's low edge, y absolute, in voxels.
    int16_t x = 0, y = 0, z = 0;
    uint16_t unused = 0;
};
static_assert(sizeof(TObjectGenInfo) == 12, "an object record is 12 bytes");

// Caps of the readers (the counts come from files).
constexpr uint32_t kColumnPackedByteCap = 16u * 1024u * 1024u;
constexpr uint32_t kColumnObjectCap = 1u << 20;
constexpr int32_t kSegmentEntityCap = 1 << 16;

// The records of a stored object list, checked: a packed list must inflate
// to exactly 12 bytes per counted object; false (and no records) when it
// does not.
bool readObjectList(const ZipArray<TObjectGenInfo>& list, std::vector<TObjectGenInfo>& out);
// Appends the records to the list and packs it again. A damaged list counts
// as empty (false; nothing logged); a list that cannot be packed stays
// unpacked. At most kColumnObjectCap records are kept (the readers' cap), the
// rest are dropped with a log line.
bool appendObjectList(ZipArray<TObjectGenInfo>& list, const std::vector<TObjectGenInfo>& added);

class COstrelHeightSegment : public CVoxelHeightSegment {
public:
    COstrelHeightSegment();
    // Leaves the idle-segment list when linked and releases the saved
    // entities.
    ~COstrelHeightSegment() override;
    CQelString getClassName() override { return CQelString(u"COstrelHeightSegment"); }

    // --- the seam
    int getState() const override { return m_state; }
    // Meshed and taking part in the game.
    bool isReady() const override { return m_active; }
    // A block with a stored form is written with the flags and state it was
    // read with: what the session derived (generated, recalculated,
    // meshed) is derived again when it is read next, and the cubes edits
    // reached hold voxels that deriving leaves as they are. Its entities
    // are written as they are now.
    int write(CStream* stream, int version) const override;
    bool hasStoredForm() const override { return m_hasStored; }
    // Flag bit 3 of a stored record: the block holds edited cubes
    // (holdsEdits). Written for a block with a stored form once an edit
    // reached it; a reader that knows only bits 0-2 generates over them.
    static constexpr uint8_t kHoldsEditsFlag = 8;
    bool holdsEdits() const override { return m_hasStored && (m_edited || (m_storedFlags & kHoldsEditsFlag) != 0); }
    bool storedToBeGenerated() const override { return m_hasStored && (m_storedFlags & 1) == 0; }
    void dropStoredForm() override
    {
        m_hasStored = false;
        m_edited = true;
    }
    int read(CStream* stream, int version) override;

    // --- fields
    void setState(int32_t state) { m_state = state; }
    bool isActive() const { return m_active; }
    bool getFullDetail() const { return m_fullDetail; }
    int32_t getIndex() const { return m_index; }
    bool getPrebuilt() const { return m_prebuilt; }
    void setPrebuilt(bool v) { m_prebuilt = v; }
    int32_t getWorkStep() const { return m_workStep; }
    void setWorkStep(int32_t v) { m_workStep = v; }
    bool getGenerated() const { return m_generated; }
    void setGenerated(bool v) { m_generated = v; }
    bool getRecalculated() const { return m_recalculated; }
    void setRecalculated(bool v) { m_recalculated = v; }
    int32_t getPinCount() const { return m_pinCount; }
    bool isLinked() const { return m_linked; }
    COstrelSegmentData128* getColumn() const { return m_column; }
    COstrelHeightSegment* getNewer() const { return m_newer; }
    COstrelHeightSegment* getOlder() const { return m_older; }
    // (column x, index, column z).
    CIVector3 getBlock() const;
    COstrelController* getController() const;

    // --- saved entities
    COzeSavedEntity* getSavedEntities(int index) const;
    int getSavedEntitiesCount() const { return m_savedEntities.getCount(); }
    void addSavedEntities(COzeSavedEntity* entity) { m_savedEntities.pushBack(entity); }
    void clearSavedEntities() { m_savedEntities.clear(); }

    // --- activity and pins
    // The column's active count and the idle-segment list follow.
    void setActive(bool active);
    // Tells the terrain listener even when the value is unchanged.
    void setFullDetail(bool fullDetail);
    void setFullDetailIfChanged(bool fullDetail);
    void pin() { changePinCount(1); }
    void unpin() { changePinCount(-1); }
    void changePinCount(int delta);

    // --- entities
    // The segment's box in world units.
    CBox worldBox() const;
    // Wholly below the lowest surface of its column.
    bool isBelowSurface() const;
    // Appends a snapshot of every entity in the box (removing them when
    // remove is set).
    void captureAll(std::vector<qel_refptr<COzeSavedEntity>>& list, bool remove) const;
    // Parks every entity in the box whose own box is not over active
    // segments.
    void captureLeaving();
    // captureLeaving / restoreReady over the 3 x 3 x 3 neighbourhood (x
    // outermost, then y, then z; missing segments skipped).
    void captureAround();
    void restoreAround();
    // Restores the parked entities whose boxes are over active segments. An
    // entity the game cannot recreate stays parked (with a log line) and is
    // tried again later.
    void restoreReady();
    void addPlacement(const SPlacementRecord& placement);
    // The record's flags and state bytes as read: the block's stored form,
    // and no edit since.
    void takeRecord(uint8_t flags, uint8_t state);
    // The entity records as read (after addSavedEntities of each).
    void takeReadEntities(const std::vector<qel_refptr<COzeSavedEntity>>& read)
    {
        m_readEntities = read;
        dropRecreated();
    }

private:
    friend class COstrelSegmentData128;
    friend class COstrelController;
    template <class Visit>
    void forNeighbourhood(Visit visit) const;
    // The stored fields of a segment that read() filled (build flags, state,
    // the parked entities); pins and links stay (takeStored then drops an active block's mesh).
    void takeStoredFrom(const COstrelHeightSegment& read);
    // The live entities in the segment's box, and the controller's entity
    // control (null without one: then none).
    CQelEntityControl* liveEntities(std::vector<qel_refptr<ReferenceQelOB>>& out) const;

    bool m_active = false;
    int32_t m_state = 1;
    bool m_fullDetail = false;
    int32_t m_index = 0;
    bool m_prebuilt = false;
    int32_t m_workStep = 0;
    bool m_generated = false;
    bool m_recalculated = false;
    int32_t m_pinCount = 0;
    CReferenceList<COzeSavedEntity> m_savedEntities;
    COstrelSegmentData128* m_column = nullptr;
    COstrelHeightSegment* m_newer = nullptr;
    COstrelHeightSegment* m_older = nullptr;
    bool m_linked = false;
    // The entity records as read, in their order, and the entities recreated
    // here from them with the description each had when recreated: while
    // such an entity stands in this block's big segment and has changed only
    // by living on its own (COzeSavedEntity::sameButForItsOwnLife) it is
    // stored here as its record (and nowhere else), and a block whose
    // records are all parked still or so kept writes them as they were read.
    struct SRecreated {
        // Only compared with the live entities found here (not held: the
        // game ends its entities).
        const ReferenceQelOB* entity = nullptr;
        qel_refptr<COzeSavedEntity> record;
        qel_refptr<CXQelDocument> description;
    };
    std::vector<qel_refptr<COzeSavedEntity>> m_readEntities;
    std::vector<SRecreated> m_recreated;
    // The record a live entity (one the entity control found) is stored as,
    // and the block that stores it (home); null: its snapshot, where it
    // stands.
    COzeSavedEntity* keptRecordOf(ReferenceQelOB* entity, COstrelHeightSegment** home) const;
    // The same for an entity recreated here.
    COzeSavedEntity* keptHere(ReferenceQelOB* entity) const;
    // Forgets the entities recreated here.
    void dropRecreated();
    // The world box of the block's big segment (the block's own without a
    // storage).
    CBox bigSegmentWorldBox() const;
    // The flags and state bytes as read (m_hasStored: the block was read).
    bool m_hasStored = false;
    uint8_t m_storedFlags = 0;
    uint8_t m_storedState = 1;
};

class COstrelSegmentData128 : public CVoxelColumnRecord {
public:
    static constexpr int kSegmentCount = 16;
    static constexpr int kGenerationBytes = kCellEdge * kCellEdge * int(sizeof(TGenerationInfo));

    // controller may be null (the storage's own tests): the idle lists and
    // the entity snapshots are then left out.
    explicit COstrelSegmentData128(COstrelController* controller);
    // Leaves the idle-column list when linked.
    ~COstrelSegmentData128() override;
    CQelString getClassName() override { return CQelString(u"COstrelSegmentData128"); }

    // --- the seam
    void setPlace(const CIVector2& column, const CIVector2& bigSegment) override;
    CIVector2 getColumn() const override { return CIVector2(m_columnX, m_columnZ); }
    CIVector2 getBigSegment() const override { return CIVector2(m_bigSegmentX, m_bigSegmentZ); }
    CVoxelHeightSegment* getHeightSegment(int by) const override;
    bool isBusy() const override { return m_generating; }
    bool isChanged() const override { return m_farViewOutdated; }
    void clearChanged() override { m_farViewOutdated = false; }
    int write(CStream* stream, int version) const override;
    int read(CStream* stream, int version) override;
    bool takeStored(CVoxelColumnRecord& read) override;
    int writeToStream(CStream* stream, int version) const { return write(stream, version); }
    int readFromStream(CStream* stream, int version) { return read(stream, version); }

    // --- fields
    COstrelHeightSegment* getSegment(int by) const;
    COstrelController* getController() const { return m_controller; }
    bool getUnpinned() const { return m_unpinned; }
    bool getInIdleList() const { return m_inIdleList; }
    int32_t getActiveSegmentCount() const { return m_activeSegmentCount; }
    int32_t getViewerCount() const { return m_viewerCount; }
    int32_t getPinCount() const { return m_pinCount; }
    bool getGenerating() const { return m_generating; }
    void setGenerating(bool v) { m_generating = v; }
    bool getFarViewOutdated() const { return m_farViewOutdated; }
    void setFarViewOutdated(bool v) { m_farViewOutdated = v; }
    ZipArray2D<TGenerationInfo>& generationInfo() { return m_cells; }
    ZipArray<TObjectGenInfo>& objectInfo() { return m_objectInfo; }
    const ZipArray<TObjectGenInfo>& objectInfo() const { return m_objectInfo; }
    int32_t getObjectCount() const { return m_objectInfo.getCount(); }
    CIVector3 columnOrigin() const { return CIVector3(128 * m_columnX, 0, 128 * m_columnZ); }
    // The terrain renderer's record of the column (held); setting one
    // releases the previous one.
    COstrelSegmentInfo* getSegmentInfo() const { return m_segmentInfo.get(); }
    void setSegmentInfo(COstrelSegmentInfo* info);
    COstrelSegmentData128* getNext() const { return m_next; }
    COstrelSegmentData128* getPrev() const { return m_prev; }
    bool isLinked() const { return m_linked; }
    // The viewers registered here (duplicates allowed) and the ids.
    const std::vector<COstrelPlayer*>& getViewers() const { return m_viewers; }
    const std::vector<int32_t>& getViewerIds() const { return m_viewerIds; }

    // --- bookkeeping of the idle-column list
    void changeActiveCount(int delta);
    void setUnpinned(bool unpinned);

    // --- viewers (the controller's registration): a viewer or id in the
    // outer square is listed; in the inner square every segment is pinned,
    // and the last unpin makes the column unpinned again.
    void addViewer(COstrelPlayer* viewer, int32_t id);
    // Removes the first occurrence (of the viewer, or of the id without one).
    void removeViewer(COstrelPlayer* viewer, int32_t id);
    void pinByViewer();
    void unpinByViewer();

    // --- placements of the world generation: into the height segment of the
    // position's block; dropped outside 0..15.
    void addPlacement(const SPlacementRecord& placement);
    void addPlacements(const std::vector<SPlacementRecord>& placements);
    // The placing jobs' results: the objects are appended to the stored list
    // (appendObjectList; a damaged list is dropped with one log line naming
    // the column, false); each spawn record becomes a placement of its entity
    // class (the five rotation words are flag, vector, number).
    bool appendObjects(const std::vector<TObjectGenInfo>& objects);
    void appendEntities(const std::vector<TCreateGameEntity>& spawns);

private:
    friend class COstrelController;
    void linkIdle();
    void unlinkIdle();

    bool m_unpinned = true;
    bool m_inIdleList = false;
    int32_t m_activeSegmentCount = 0;
    int32_t m_viewerCount = 0;
    int32_t m_pinCount = 0;
    bool m_generating = false;
    qel_refptr<COstrelHeightSegment> m_heightSegments[kSegmentCount];
    bool m_farViewOutdated = false;
    int32_t m_columnX = 0, m_columnZ = 0;
    int32_t m_bigSegmentX = 0, m_bigSegmentZ = 0;
    std::vector<COstrelPlayer*> m_viewers;
    std::vector<int32_t> m_viewerIds;
    COstrelController* m_controller;
    ZipArray<TObjectGenInfo> m_objectInfo;
    qel_refptr<COstrelSegmentInfo> m_segmentInfo;
    COstrelSegmentData128* m_next = nullptr;
    COstrelSegmentData128* m_prev = nullptr;
    bool m_linked = false;
    // The four heights as read, in stream order.
    bool m_hasStoredHeights = false;
    int32_t m_storedHeights[4] = {};
};
