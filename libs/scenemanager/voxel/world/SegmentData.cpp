/*
 * Holds the voxel world's column records and converts them to and from the stream. A column owns a
 * fixed stack of height segments and two zlib-packed arrays, the generation grid and the placed
 * objects; a segment owns the entities parked in it. An entity moves from parked record to live
 * object in restoreReady and back in captureLeaving, and meanwhile a segment's m_recreated and the
 * controller's m_recreatedHomes both know it, so the two must be changed together. Reading parses
 * a whole record into locals before any member changes. Active counts and pin counts together
 * decide which segments and columns stand in the controller's idle lists.
 */
#include "voxel/world/SegmentData.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "core/Endian.h"
#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "io/Stream.h"
#include "voxel/generate/population/PlacedObjects.h"
#include "voxel/storage/ColumnCopy.h"
#include "voxel/mesh/OstrelTerrain.h"
#include "voxel/world/EntityControl.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/SavedEntity.h"

namespace {

// The world of a record without a controller: 0.25 m voxels, 1024 voxels
// (256 m) high.
constexpr float kDefaultVoxelSize = 0.25f;
constexpr int kDefaultVoxelHeight = 1024;

float voxelSizeOf(const COstrelController* c) { return c ? c->getVoxelSize() : kDefaultVoxelSize; }
int voxelHeightOf(const COstrelController* c) { return c ? c->getWorldVoxelHeight() : kDefaultVoxelHeight; }

// The packed bytes of a compressed array as the stream stores them: the
// compressed copy while there is one, else the block packed now (the array
// keeps its state).
void packedBytesOf(const ZipArrayStore& store, const void* block, size_t blockBytes, std::vector<uint8_t>& out)
{
    // In both packed states the bytes are copied out as they are, so a column that was read and
    // not opened since is written back without a new zlib pass, byte for byte.
    const int state = store.getState();
    if (state == ZipArrayStore::StateCompressed || state == ZipArrayStore::StateRead) {
        const Array<unsigned char>& c = store.getCompressedBytes();
        out.assign(c.getData(), c.getData() + c.size());
        return;
    }
    // Gives compress a valid source pointer when there is no block; the result is then the short
    // zlib stream of zero bytes of input, not an empty vector.
    static const unsigned char empty = 0;
    const unsigned char* source = block ? static_cast<const unsigned char*>(block) : &empty;
    if (!block)
        blockBytes = 0;
    // compressBound is the worst case for this input size, so the output buffer cannot be too
    // small. compress then lowers produced to the length used, and the second resize cuts the
    // vector to it. On an error the result is an empty vector.
    uLongf produced = compressBound(uLong(blockBytes));
    out.resize(produced);
    if (::compress(out.data(), &produced, source, uLong(blockBytes)) != Z_OK)
        produced = 0;
    out.resize(produced);
}

// Stores a uint32 length and then the bytes; an empty vector is stored as the length 0 alone.
// COstrelSegmentData128::read expects the same order.
void writePacked(CStream* stream, const std::vector<uint8_t>& bytes)
{
    stream->writeUInt(uint32_t(bytes.size()));
    if (!bytes.empty())
        stream->write(bytes.data(), int(bytes.size()));
}

// The zlib form of a zeroed generation grid, made once: every new record
// starts with it.
const std::vector<uint8_t>& zeroGridBytes()
{
    // The lambda runs on the first call, and C++ guards the initialisation of a local static
    // against threads that arrive together. Later calls share the one vector, so callers get a
    // const reference.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> zeros(size_t(COstrelSegmentData128::kGenerationBytes), 0);
        uLongf produced = compressBound(uLong(zeros.size()));
        std::vector<uint8_t> packed(produced);
        ::compress(packed.data(), &produced, zeros.data(), uLong(zeros.size()));
        packed.resize(produced);
        return packed;
    }();
    return bytes;
}

// One height-segment record as read, before it is taken over.
struct SHeightRecord {
    // Bit 1 is generated, bit 2 recalculated, bit 4 prebuilt; write may also set kHoldsEditsFlag.
    // Kept whole, because unknown bits have to survive a later write.
    uint8_t flags = 0;
    uint8_t state = 0;
    std::vector<qel_refptr<COzeSavedEntity>> entities;
};

// Reads a head of 6 bytes (flags, state, little-endian int32 entity count at offset 2) and then
// the entities. The count is checked before the loop, and the first refused entity ends the read
// with its own code. On an error out may be partly filled, so callers must drop it.
int readHeightRecord(CStream* stream, int version, SHeightRecord& out)
{
    uint8_t head[6];
    if (!readExactly(stream, head, 6))
        return kVoxelStreamTruncated;
    const int32_t count = qel_le::get<int32_t>(head + 2);
    if (count < 0 || count > kSegmentEntityCap)
        return kVoxelStreamMalformed;
    out.flags = head[0];
    out.state = head[1];
    out.entities.clear();
    for (int32_t i = 0; i < count; ++i) {
        qel_refptr<COzeSavedEntity> entity(new COzeSavedEntity());
        if (int r = entity->read(stream, 0, version); r != 0)
            return r;
        out.entities.push_back(entity);
    }
    return kVoxelStreamOk;
}

} // namespace

// ---------------------------------------------------------------------------
// Height segments

COstrelHeightSegment::COstrelHeightSegment() = default;

COstrelHeightSegment::~COstrelHeightSegment()
{
    dropRecreated();
    if (COstrelController* controller = getController())
        controller->forgetHeightSegment(this);
    m_savedEntities.clear();
}

COstrelController* COstrelHeightSegment::getController() const
{
    return m_column ? m_column->getController() : nullptr;
}

// The column's second coordinate is the world's z: column (3, -2) with index 5 is block (3, 5,
// -2). A segment without a column counts as column (0, 0).
CIVector3 COstrelHeightSegment::getBlock() const
{
    const CIVector2 c = m_column ? m_column->getColumn() : CIVector2();
    return CIVector3(c.x, m_index, c.y);
}

COzeSavedEntity* COstrelHeightSegment::getSavedEntities(int index) const
{
    return index >= 0 && index < m_savedEntities.getCount() ? m_savedEntities[index] : nullptr;
}

// Writes flags, state, the entity count and the entities. Live entities are stored without being
// taken out of the world, so this can run while the area is in use.
int COstrelHeightSegment::write(CStream* stream, int version) const
{
    // A record that came from a stream goes back with the flags and state bytes it had, even where
    // the current members differ; an edit since then adds its flag.
    if (m_hasStored) {
        stream->writeUChar(uint8_t(m_storedFlags | (m_edited ? kHoldsEditsFlag : 0)));
        stream->writeUChar(m_storedState);
    } else {
        // For example, generated and prebuilt without recalculated gives 1 | 4 = 5. State 4 is
        // stored as 0, and takeHeightRecord turns both into 3 on reading.
        const uint8_t flags = uint8_t((m_generated ? 1 : 0) | (m_recalculated ? 2 : 0) | (m_prebuilt ? 4 : 0));
        stream->writeUChar(flags);
        stream->writeUChar(uint8_t(m_state == 4 ? 0 : m_state));
    }
    // The parked entities, then a snapshot of every live one standing here
    // (or the record it was recreated from, keptRecordOf).
    std::vector<qel_refptr<ReferenceQelOB>> standing;
    CQelEntityControl* control = liveEntities(standing);
    std::vector<qel_refptr<COzeSavedEntity>> live;
    size_t kept = 0;
    for (const qel_refptr<ReferenceQelOB>& entity : standing) {
        // When the entity still matches the record it came from, that record is stored in place of
        // a new snapshot, by its home block alone; this keeps it from being written twice when it
        // has walked into a neighbouring block.
        COstrelHeightSegment* home = nullptr;
        if (COzeSavedEntity* record = keptRecordOf(entity.get(), &home)) {
            if (home == this) {
                live.emplace_back(record);
                ++kept;
            }
            continue; // stored by the block it was recreated from
        }
        qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
        saved->capture(getController(), entity.get(), false);
        live.push_back(saved);
    }
    // Those recreated here that stand elsewhere in the big segment.
    if (control && !m_recreated.empty()) {
        // The block such an entity now stands in skips it in the loop above, so its home has to
        // store it here or it would be in no record. The none_of test leaves out those already
        // handled as standing in this block.
        std::vector<qel_refptr<ReferenceQelOB>> around;
        control->findEntitiesInBox(bigSegmentWorldBox(), around);
        for (const SRecreated& recreated : m_recreated)
            for (const qel_refptr<ReferenceQelOB>& entity : around)
                if (entity.get() == recreated.entity &&
                    std::none_of(standing.begin(), standing.end(),
                                 [&](const qel_refptr<ReferenceQelOB>& e) { return e.get() == entity.get(); }))
                    if (COzeSavedEntity* record = keptHere(entity.get())) {
                        live.emplace_back(record);
                        ++kept;
                    }
    }
    // Nothing but records as read, each once: they go in the order read.
    bool asRead = kept == live.size() && size_t(m_savedEntities.getCount()) + kept == m_readEntities.size();
    for (size_t i = 0; asRead && i < m_readEntities.size(); ++i) {
        COzeSavedEntity* record = m_readEntities[i].get();
        bool found = false;
        for (COzeSavedEntity* parked : m_savedEntities)
            found = found || parked == record;
        for (const qel_refptr<COzeSavedEntity>& standingRecord : live)
            found = found || standingRecord.get() == record;
        asRead = found;
    }
    // Parking an entity again appends it at the end of its list, so m_savedEntities may have
    // another order than the stream had. Writing from m_readEntities restores that order, and an
    // unchanged block keeps its entity order in the file.
    if (asRead) {
        stream->writeInt(int32_t(m_readEntities.size()));
        for (const qel_refptr<COzeSavedEntity>& entity : m_readEntities)
            entity->write(stream, 0, version);
        return 0;
    }
    stream->writeInt(int32_t(m_savedEntities.getCount() + int(live.size())));
    for (COzeSavedEntity* entity : m_savedEntities)
        entity->write(stream, 0, version);
    for (const qel_refptr<COzeSavedEntity>& entity : live)
        entity->write(stream, 0, version);
    return 0;
}

// Finds the segment that recreated the entity through the controller's map and lets that segment
// judge it. Null means that the entity was not recreated from a record, or has changed since; home
// is set only together with a record.
COzeSavedEntity* COstrelHeightSegment::keptRecordOf(ReferenceQelOB* entity, COstrelHeightSegment** home) const
{
    COstrelController* controller = getController();
    if (!controller)
        return nullptr;
    const auto found = controller->m_recreatedHomes.find(entity);
    if (found == controller->m_recreatedHomes.end())
        return nullptr;
    COzeSavedEntity* record = found->second->keptHere(entity);
    if (record && home)
        *home = found->second;
    return record;
}

// An entity keeps its record if it is still inside the home's big segment and its description,
// made anew here, equals the one taken right after its recreation, apart from what changes by
// living on. The result is a borrowed pointer that m_recreated keeps alive.
COzeSavedEntity* COstrelHeightSegment::keptHere(ReferenceQelOB* entity) const
{
    COstrelController* controller = getController();
    CQelEntityControl* control = controller ? controller->getEntityControl() : nullptr;
    if (!control)
        return nullptr;
    for (const SRecreated& recreated : m_recreated)
        if (recreated.entity == entity) {
            const CVector3 p = control->getEntityPosition(entity);
            const CBox home = bigSegmentWorldBox();
            // The box is half open: the minimum belongs to it and the maximum to the next big
            // segment, so a position on a shared face counts for one of them.
            if (p.x < home.m_min.x || p.x >= home.m_max.x || p.y < home.m_min.y || p.y >= home.m_max.y ||
                p.z < home.m_min.z || p.z >= home.m_max.z)
                return nullptr;
            const qel_refptr<CXQelDocument> now = COzeSavedEntity::describe(controller, entity);
            const auto ownLife = [control](const CQelString& name) { return control->isOwnLife(name); };
            return COzeSavedEntity::sameButForItsOwnLife(recreated.description.get(), now.get(), ownLife)
                       ? recreated.record.get()
                       : nullptr;
        }
    return nullptr;
}

// Forgets the link between live entities and their records, but leaves the entities in the world;
// from then on write and captureLeaving take fresh snapshots of them.
void COstrelHeightSegment::dropRecreated()
{
    if (COstrelController* controller = getController())
        for (const SRecreated& recreated : m_recreated) {
            const auto found = controller->m_recreatedHomes.find(recreated.entity);
            // The map holds one home for an entity pointer. An entry that names another segment by
            // now belongs to that segment and must stay.
            if (found != controller->m_recreatedHomes.end() && found->second == this)
                controller->m_recreatedHomes.erase(found);
        }
    m_recreated.clear();
}

// Spans the big segment's columns in x and z and all 16 blocks in y. With a column edge of 32 m, a
// column box from 8 to 16 gives 256 m to 512 m. Without a storage it falls back to this block's
// own box, which makes keptHere stricter.
CBox COstrelHeightSegment::bigSegmentWorldBox() const
{
    const CBox block = worldBox();
    const COstrelController* controller = getController();
    CVoxelStorage* storage = controller ? controller->getStorage() : nullptr;
    if (!storage || !m_column)
        return block;
    const CIntBox columns = storage->getBigSegmentColumnBox(m_column->getBigSegment());
    const float w = block.m_max.x - block.m_min.x;
    const float h = block.m_max.y - block.m_min.y;
    return CBox(float(columns.m_min.x) * w, 0.0f, float(columns.m_min.z) * w, float(columns.m_max.x) * w, 16.0f * h,
                float(columns.m_max.z) * w);
}

namespace {

} // namespace

// After this, write gives back these two bytes instead of composing them. Clearing m_edited loses
// nothing, as an edit flag in the record read stays in m_storedFlags.
void COstrelHeightSegment::takeRecord(uint8_t flags, uint8_t state)
{
    m_hasStored = true;
    m_storedFlags = flags;
    m_storedState = state;
    m_edited = false;
}

namespace {

void takeHeightRecord(COstrelHeightSegment& segment, SHeightRecord& record)
{
    segment.takeRecord(record.flags, record.state);
    segment.setGenerated((record.flags & 1) != 0);
    segment.setRecalculated((record.flags & 2) != 0);
    segment.setPrebuilt((record.flags & 4) != 0);
    // Meshed (0, 4) or unknown states come back as "voxels, no mesh".
    const int state = record.state;
    // States 1 to 3 are kept; 0, 4 or, say, 9 become 3. The byte as read is still in
    // m_storedState, so this mapping does not reach the file.
    segment.setState(state >= 1 && state <= 3 ? state : 3);
    segment.setWorkStep(0);
    segment.clearSavedEntities();
    for (const qel_refptr<COzeSavedEntity>& entity : record.entities)
        segment.addSavedEntities(entity.get());
    // The parked list and the list of read records must hold the same objects, because write
    // recognises a record as read by its pointer.
    segment.takeReadEntities(record.entities);
}

} // namespace

// Parses into a local record first, so a truncated or malformed stream returns its code with this
// segment unchanged.
int COstrelHeightSegment::read(CStream* stream, int version)
{
    SHeightRecord record;
    if (int r = readHeightRecord(stream, version, record); r != 0)
        return r;
    takeHeightRecord(*this, record);
    return kVoxelStreamOk;
}

void COstrelHeightSegment::setActive(bool active)
{
    // A repeated call must not get past here: it would count the segment twice in its column and
    // link or unlink it a second time.
    if (active == m_active)
        return;
    COstrelController* controller = getController();
    if (m_column)
        m_column->changeActiveCount(active ? 1 : -1);
    // A segment is in the idle list while it is active and has no pins. A pinned one is not listed
    // now; changePinCount links it when the last pin goes.
    if (controller && m_pinCount == 0) {
        if (active)
            controller->linkIdleSegment(this);
        else
            controller->unlinkIdleSegment(this);
    }
    m_active = active;
}

// Tells the terrain listener on every call, even when the value is the same;
// setFullDetailIfChanged is the variant that stays silent then.
void COstrelHeightSegment::setFullDetail(bool fullDetail)
{
    m_fullDetail = fullDetail;
    if (COstrelController* controller = getController())
        if (CSegmentCreatorListener* listener = controller->getTerrainListener())
            listener->setBlockFullDetail(getBlock(), fullDetail);
}

void COstrelHeightSegment::setFullDetailIfChanged(bool fullDetail)
{
    if (fullDetail != m_fullDetail)
        setFullDetail(fullDetail);
}

// Acts on the list only where the count leaves or reaches zero: 0 to 1 unlinks, 1 to 2 does
// nothing, 1 to 0 links. An inactive segment is not listed, so for it just the count changes, and
// setActive looks at that count later.
void COstrelHeightSegment::changePinCount(int delta)
{
    const int before = m_pinCount;
    m_pinCount += delta;
    COstrelController* controller = getController();
    if (!m_active || !controller)
        return;
    if (before == 0 && m_pinCount != 0)
        controller->unlinkIdleSegment(this);
    else if (before != 0 && m_pinCount == 0)
        controller->linkIdleSegment(this);
}

// With the defaults an edge is 128 * 0.25 = 32 m and a height 1024 * 0.25 / 16 = 16 m. Column (2,
// -1) with index 3 then covers x 64 to 96, y 48 to 64 and z -32 to 0.
CBox COstrelHeightSegment::worldBox() const
{
    const COstrelController* controller = getController();
    const float voxel = voxelSizeOf(controller);
    const float edge = 128.0f * voxel;
    const float height = float(voxelHeightOf(controller)) * voxel / 16.0f;
    const CIVector2 c = m_column ? m_column->getColumn() : CIVector2();
    return CBox(float(c.x) * edge, float(m_index) * height, float(c.y) * edge, float(c.x + 1) * edge,
                float(m_index + 1) * height, float(c.y + 1) * edge);
}

// True when the column's lowest height reaches at least the top of this block. With blocks of 64
// voxels, index 2 ends at 192, so a minimum of 192 is enough and 191 is not.
bool COstrelHeightSegment::isBelowSurface() const
{
    if (!m_column)
        return false;
    const int h = voxelHeightOf(getController()) / 16;
    return m_column->m_heightMin >= (m_index + 1) * h;
}

// Returns null when there is no controller or entity control, and then leaves out untouched;
// otherwise the pointer serves the caller for further calls on the entities found.
CQelEntityControl* COstrelHeightSegment::liveEntities(std::vector<qel_refptr<ReferenceQelOB>>& out) const
{
    COstrelController* controller = getController();
    CQelEntityControl* control = controller ? controller->getEntityControl() : nullptr;
    if (control)
        control->findEntitiesInBox(worldBox(), out);
    return control;
}

// Appends a fresh snapshot for each live entity in the block's box and does not look for kept
// records; what the list already held stays.
void COstrelHeightSegment::captureAll(std::vector<qel_refptr<COzeSavedEntity>>& list, bool remove) const
{
    std::vector<qel_refptr<ReferenceQelOB>> entities;
    if (!liveEntities(entities))
        return;
    for (const qel_refptr<ReferenceQelOB>& entity : entities) {
        qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
        saved->capture(getController(), entity.get(), remove);
        list.push_back(saved);
    }
}

void COstrelHeightSegment::captureLeaving()
{
    std::vector<qel_refptr<ReferenceQelOB>> entities;
    CQelEntityControl* control = liveEntities(entities);
    COstrelController* controller = getController();
    for (const qel_refptr<ReferenceQelOB>& entity : entities) {
        // The controller may be used unchecked here, since liveEntities finds nothing without one.
        // An entity whose box still counts as active stays in the world, even if its block is
        // being left.
        if (controller->isBoxActive(control->getEntityBox(entity.get())))
            continue;
        // One recreated in this big segment that only lived on its own parks
        // as its record, in its block; any other is told apart from it.
        COstrelHeightSegment* home = nullptr;
        COzeSavedEntity* record = keptRecordOf(entity.get(), &home);
        // Erasing the entry from m_recreated below gives up the reference that keeps the record
        // alive, so one is held here until the record is parked again.
        qel_refptr<COzeSavedEntity> hold(record);
        const auto found = controller->m_recreatedHomes.find(entity.get());
        if (found != controller->m_recreatedHomes.end()) {
            // The entry goes whether or not the record is still valid: the entity leaves the world
            // in both cases, and a later entity at the same address would otherwise be taken for
            // it.
            std::erase_if(found->second->m_recreated,
                          [&](const SRecreated& r) { return r.entity == entity.get(); });
            controller->m_recreatedHomes.erase(found);
        }
        if (record) {
            control->removeEntity(entity.get());
            // An unchanged entity returns to the block that recreated it, which may not be this
            // one; a changed one is captured below and parked in the block where it stands now.
            home->m_savedEntities.pushBack(record);
            continue;
        }
        qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity());
        saved->capture(controller, entity.get(), true);
        m_savedEntities.pushBack(saved.get());
    }
}

// Visits the block and its neighbours, up to 3 * 3 * 3 = 27. In y the range is cut to 0 to 15, so
// at the bottom or top layer at most 18 are left; blocks the controller does not have are skipped.
template <class Visit>
void COstrelHeightSegment::forNeighbourhood(Visit visit) const
{
    COstrelController* controller = getController();
    if (!controller)
        return;
    const CIVector3 b = getBlock();
    for (int x = b.x - 1; x <= b.x + 1; ++x)
        for (int y = std::max(b.y - 1, 0); y <= std::min(b.y + 1, 15); ++y)
            for (int z = b.z - 1; z <= b.z + 1; ++z)
                if (COstrelHeightSegment* segment = controller->getHeightSegment(CIVector3(x, y, z)))
                    visit(segment);
}

void COstrelHeightSegment::captureAround()
{
    forNeighbourhood([](COstrelHeightSegment* s) { s->captureLeaving(); });
}

void COstrelHeightSegment::restoreAround()
{
    forNeighbourhood([](COstrelHeightSegment* s) { s->restoreReady(); });
}

void COstrelHeightSegment::restoreReady()
{
    COstrelController* controller = getController();
    if (!controller)
        return;
    // Keeps this segment alive to the end of the loop, even if a call into the controller or the
    // game gives up the last other reference to it.
    qel_refptr<COstrelHeightSegment> hold(this);
    int i = 0;
    // The index advances only past records that stay parked. With A, B, C where B is refused: A is
    // removed at 0, B moves to 0 and is passed, then C is handled at 1.
    while (i < m_savedEntities.getCount()) {
        COzeSavedEntity* saved = m_savedEntities[i];
        if (!controller->isBoxActive(saved->getBox())) {
            ++i;
            continue;
        }
        qel_refptr<ReferenceQelOB> entity = saved->restore(controller);
        if (!entity) {
            // Kept, and tried again when the area is restored next time;
            // told once (the seed world's fish are tried at every restore
            // of the blocks around the player).
            if (!saved->refusalTold()) {
                const CIVector3 b = getBlock();
                qelLogLine("A parked entity of block (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " +
                           std::to_string(b.z) + ") could not be recreated; it stays parked");
                saved->markRefusalTold();
            }
            ++i;
            continue;
        }
        // This must come before removeAt, which drops the parked list's reference to the record.
        // The description is taken at once, before the entity has lived on, because keptHere
        // compares later states with it.
        m_recreated.push_back(
            {entity.get(), qel_refptr<COzeSavedEntity>(saved), COzeSavedEntity::describe(controller, entity.get())});
        controller->m_recreatedHomes[entity.get()] = this;
        m_savedEntities.removeAt(i);
    }
}

// A placement is parked like a captured entity, so restoreReady makes it when its box becomes
// active.
void COstrelHeightSegment::addPlacement(const SPlacementRecord& placement)
{
    qel_refptr<COzeSavedEntity> saved(new COzeSavedEntity(placement));
    m_savedEntities.pushBack(saved.get());
}

// ---------------------------------------------------------------------------
// Column records

COstrelSegmentData128::COstrelSegmentData128(COstrelController* controller) : m_controller(controller)
{
    // The back pointer to the column is a plain pointer; the destructor has to clear it, since a
    // segment may be held by others for longer.
    for (int i = 0; i < kSegmentCount; ++i) {
        m_heightSegments[i] = new COstrelHeightSegment();
        m_heightSegments[i]->m_index = i;
        m_heightSegments[i]->m_column = this;
    }
    // Both arrays start in packed form, so a column that is never opened does not need memory for
    // a full grid.
    const std::vector<uint8_t>& zero = zeroGridBytes();
    m_cells.takeCompressed(kCellEdge, kCellEdge, zero.data(), zero.size());
    m_objectInfo.clear();
    m_objectInfo.compress();
}

void COstrelSegmentData128::setSegmentInfo(COstrelSegmentInfo* info) { m_segmentInfo = info; }

COstrelSegmentData128::~COstrelSegmentData128()
{
    if (m_linked && m_controller)
        m_controller->unlinkIdleColumn(this);
    for (auto& segment : m_heightSegments) {
        if (m_controller)
            m_controller->forgetHeightSegment(segment.get());
        // For a segment that outlives the column, getController gives null from here on and
        // getBlock and worldBox fall back to column (0, 0).
        segment->m_column = nullptr;
        segment = nullptr;
    }
}

void COstrelSegmentData128::setPlace(const CIVector2& column, const CIVector2& bigSegment)
{
    m_columnX = column.x;
    m_columnZ = column.y;
    m_bigSegmentX = bigSegment.x;
    m_bigSegmentZ = bigSegment.y;
}

CVoxelHeightSegment* COstrelSegmentData128::getHeightSegment(int by) const { return getSegment(by); }

COstrelHeightSegment* COstrelSegmentData128::getSegment(int by) const
{
    return by >= 0 && by < kSegmentCount ? m_heightSegments[by].get() : nullptr;
}

// Order in the stream: the height segments from the bottom up, four int32 heights, the packed grid
// with its length, the object count, the packed objects with their length. read depends on exactly
// this order.
int COstrelSegmentData128::write(CStream* stream, int version) const
{
    for (const auto& segment : m_heightSegments)
        segment->write(stream, version);
    // A column read from a file keeps the heights it was read with (the far
    // view's refresh, which alone changes them, leaves such a column alone).
    const bool stored = m_hasStoredHeights;
    stream->writeInt(stored ? m_storedHeights[0] : m_heightMin);
    stream->writeInt(stored ? m_storedHeights[1] : m_heightMax);
    stream->writeInt(stored ? m_storedHeights[2] : m_heightMin2);
    stream->writeInt(stored ? m_storedHeights[3] : m_heightMax2);
    std::vector<uint8_t> bytes;
    packedBytesOf(m_cells, m_cells.getData(), size_t(m_cells.width()) * size_t(m_cells.height()) * sizeof(TGenerationInfo),
                  bytes);
    writePacked(stream, bytes);
    // The number of objects is stored beside the packed bytes, because takeCompressed needs it
    // before anything is inflated.
    stream->writeUInt(uint32_t(m_objectInfo.getCount()));
    packedBytesOf(m_objectInfo, m_objectInfo.getData(), size_t(m_objectInfo.getCount()) * sizeof(TObjectGenInfo),
                  bytes);
    writePacked(stream, bytes);
    return 0;
}

int COstrelSegmentData128::read(CStream* stream, int version)
{
    // Everything into locals first: a refused stream changes nothing.
    SHeightRecord segments[kSegmentCount];
    for (SHeightRecord& record : segments)
        if (int r = readHeightRecord(stream, version, record); r != 0)
            return r;
    // Four int32 heights at offsets 0, 4, 8 and 12 and the grid's packed length at 16. The length
    // is compared with the cap before any of those bytes are read.
    uint8_t words[20];
    if (!readExactly(stream, words, 20))
        return kVoxelStreamTruncated;
    const uint32_t generationBytes = qel_le::get<uint32_t>(words + 16);
    if (generationBytes > kColumnPackedByteCap)
        return kVoxelStreamMalformed;
    std::vector<uint8_t> generation;
    if (!readBounded(stream, generationBytes, generation))
        return kVoxelStreamTruncated;
    uint8_t objectWords[8];
    if (!readExactly(stream, objectWords, 8))
        return kVoxelStreamTruncated;
    const uint32_t objectCount = qel_le::get<uint32_t>(objectWords);
    const uint32_t objectBytes = qel_le::get<uint32_t>(objectWords + 4);
    if (objectCount > kColumnObjectCap || objectBytes > kColumnPackedByteCap)
        return kVoxelStreamMalformed;
    std::vector<uint8_t> objects;
    if (!readBounded(stream, objectBytes, objects))
        return kVoxelStreamTruncated;

    // The whole record has been read and its limits checked, so none of the steps from here on
    // returns an error and the column cannot end up half replaced.
    for (int i = 0; i < kSegmentCount; ++i)
        takeHeightRecord(*m_heightSegments[i], segments[i]);
    m_heightMin = qel_le::get<int32_t>(words);
    m_heightMax = qel_le::get<int32_t>(words + 4);
    m_heightMin2 = qel_le::get<int32_t>(words + 8);
    m_heightMax2 = qel_le::get<int32_t>(words + 12);
    m_hasStoredHeights = true;
    m_storedHeights[0] = m_heightMin;
    m_storedHeights[1] = m_heightMax;
    m_storedHeights[2] = m_heightMin2;
    m_storedHeights[3] = m_heightMax2;
    // Taken over packed; a block that does not inflate to the grid's size
    // becomes a zeroed grid (with a log line) when it is first opened.
    m_cells.takeCompressed(kCellEdge, kCellEdge, generation.data(), generation.size());
    m_objectInfo.takeCompressed(int(objectCount), objects.data(), objects.size());
    return kVoxelStreamOk;
}

// Replaces this segment's stored state with that of the freshly read one. Both then refer to the
// same entity records, and m_readEntities comes along so that write can still recognise them.
void COstrelHeightSegment::takeStoredFrom(const COstrelHeightSegment& read)
{
    m_generated = read.m_generated;
    m_recalculated = read.m_recalculated;
    m_prebuilt = read.m_prebuilt;
    m_state = read.m_state;
    m_hasStored = read.m_hasStored;
    m_storedFlags = read.m_storedFlags;
    m_storedState = read.m_storedState;
    m_edited = read.m_edited;
    m_workStep = 0;
    m_savedEntities.clear();
    for (int i = 0; i < read.getSavedEntitiesCount(); ++i)
        m_savedEntities.pushBack(read.getSavedEntities(i));
    m_readEntities = read.m_readEntities;
    // The links belonged to the records just replaced; left in place, write could store one of
    // those old records for a live entity.
    dropRecreated();
}

bool COstrelSegmentData128::takeStored(CVoxelColumnRecord& read)
{
    auto* from = dynamic_cast<COstrelSegmentData128*>(&read);
    // Refuses a record of another type, the column itself and a record of another column, before
    // anything has changed.
    if (!from || from == this || from->getColumn() != getColumn())
        return false;
    for (int i = 0; i < kSegmentCount; ++i) {
        m_heightSegments[i]->takeStoredFrom(*from->m_heightSegments[i]);
        // A block meshed before the read draws voxels the file replaces.
        if (m_controller)
            m_controller->dropMeshForStoredPart(m_heightSegments[i].get());
    }
    m_heightMin = from->m_heightMin;
    m_heightMax = from->m_heightMax;
    m_heightMin2 = from->m_heightMin2;
    m_heightMax2 = from->m_heightMax2;
    m_hasStoredHeights = from->m_hasStoredHeights;
    for (int i = 0; i < 4; ++i)
        m_storedHeights[i] = from->m_storedHeights[i];
    m_cells.copyFrom(from->m_cells);
    m_objectInfo.copyFrom(from->m_objectInfo);
    return true;
}

void COstrelSegmentData128::linkIdle()
{
    if (m_inIdleList)
        return;
    if (m_controller)
        m_controller->linkIdleColumn(this);
    m_inIdleList = true;
}

// The controller is called only while m_linked says that the column is in its list; the column's
// own flag is cleared in either case.
void COstrelSegmentData128::unlinkIdle()
{
    if (m_controller && m_linked)
        m_controller->unlinkIdleColumn(this);
    m_inIdleList = false;
}

// A column belongs in the idle list while it is unpinned and has an active segment, so only steps
// from or to zero matter. While it is pinned just the count changes, and setUnpinned catches up
// from that count.
void COstrelSegmentData128::changeActiveCount(int delta)
{
    const int before = m_activeSegmentCount;
    m_activeSegmentCount += delta;
    if (!m_unpinned)
        return;
    if (before == 0 && m_activeSegmentCount != 0)
        linkIdle();
    else if (before != 0 && m_activeSegmentCount == 0)
        unlinkIdle();
}

void COstrelSegmentData128::setUnpinned(bool unpinned)
{
    if (unpinned == m_unpinned)
        return;
    m_unpinned = unpinned;
    if (m_activeSegmentCount <= 0)
        return;
    if (unpinned)
        linkIdle();
    else if (m_inIdleList)
        unlinkIdle();
}

void COstrelSegmentData128::addViewer(COstrelPlayer* viewer, int32_t id)
{
    if (viewer)
        m_viewers.push_back(viewer);
    else
        m_viewerIds.push_back(id);
    ++m_viewerCount;
}

// Must be paired with an addViewer of the same viewer, or of the same id when the viewer is null:
// the count goes down even if no entry is found. One matching entry is removed per call.
void COstrelSegmentData128::removeViewer(COstrelPlayer* viewer, int32_t id)
{
    if (viewer) {
        const auto it = std::find(m_viewers.begin(), m_viewers.end(), viewer);
        if (it != m_viewers.end())
            m_viewers.erase(it);
    } else {
        const auto it = std::find(m_viewerIds.begin(), m_viewerIds.end(), id);
        if (it != m_viewerIds.end())
            m_viewerIds.erase(it);
    }
    --m_viewerCount;
}

void COstrelSegmentData128::pinByViewer()
{
    for (auto& segment : m_heightSegments)
        segment->pin();
    setUnpinned(false);
    ++m_pinCount;
}

// With two viewers the first call takes the pin count from 2 to 1 and the column stays out of the
// idle list; the second reaches 0 and releases it. The segments keep their own counts.
void COstrelSegmentData128::unpinByViewer()
{
    for (auto& segment : m_heightSegments)
        segment->unpin();
    if (--m_pinCount == 0)
        setUnpinned(true);
}

// Finds the block by height: y = 40.3 m at 0.25 m is voxel 161, and 161 / 64 gives block 2.
// Flooring matters below zero: -0.1 m gives voxel -1 and block -1, which is dropped, where
// truncation would put it into block 0.
void COstrelSegmentData128::addPlacement(const SPlacementRecord& placement)
{
    const float voxel = voxelSizeOf(m_controller);
    const int y = floorToInt(placement.position.y / voxel);
    const int by = floorDiv(y, voxelHeightOf(m_controller) / 16);
    if (by < 0 || by >= kSegmentCount)
        return;
    m_heightSegments[by]->addPlacement(placement);
}

void COstrelSegmentData128::addPlacements(const std::vector<SPlacementRecord>& placements)
{
    for (const SPlacementRecord& placement : placements)
        addPlacement(placement);
}

// False says that the list held before could not be read; the new objects have been stored all the
// same.
bool COstrelSegmentData128::appendObjects(const std::vector<TObjectGenInfo>& objects)
{
    if (objects.empty())
        return true;
    if (appendObjectList(m_objectInfo, objects))
        return true;
    qelLogLine("The placed objects of column (" + std::to_string(m_columnX) + ", " + std::to_string(m_columnZ) +
               ") were damaged and are dropped");
    return false;
}

void COstrelSegmentData128::appendEntities(const std::vector<TCreateGameEntity>& spawns)
{
    for (const TCreateGameEntity& spawn : spawns) {
        SPlacementRecord placement;
        placement.className = spawn.entityClass;
        placement.position = spawn.position;
        // The five rotation values are split as the placement wants them: the first is the flag,
        // the next three the vector and the last the number.
        placement.rotationFlag = int32_t(spawn.rotation[0]);
        placement.rotation = CVector3(spawn.rotation[1], spawn.rotation[2], spawn.rotation[3]);
        placement.rotationNumber = spawn.rotation[4];
        placement.boxMin = spawn.boxMin;
        placement.boxMax = spawn.boxMax;
        // The record's last five words: a creature has no voxel placement
        // (-1), so the game drops it onto the ground where it is recreated.
        placement.voxelDirection = spawn.entityId;
        placement.voxelPosition[0] = spawn.reserved[0];
        placement.voxelPosition[1] = spawn.reserved[1];
        placement.voxelPosition[2] = spawn.reserved[2];
        placement.placeMode = spawn.reserved[3];
        addPlacement(placement);
    }
}

// ---------------------------------------------------------------------------
// Object lists

bool readObjectList(const ZipArray<TObjectGenInfo>& list, std::vector<TObjectGenInfo>& out)
{
    // Leaves the list itself as it is. False means a count above the cap or records that do not
    // unpack; an empty list is a success with nothing in out.
    out.clear();
    if (list.getCount() <= 0)
        return true;
    if (uint32_t(list.getCount()) > kColumnObjectCap)
        return false;
    // Through a copy: the array's own expansion would give zeroed records.
    SFarColumnCopy copy;
    copy.copyObjects(list);
    return copy.unpackObjects(out);
}

bool appendObjectList(ZipArray<TObjectGenInfo>& list, const std::vector<TObjectGenInfo>& added)
{
    std::vector<TObjectGenInfo> all;
    const bool intact = readObjectList(list, all);
    // The min keeps the unsigned subtraction from wrapping. If the cap were 100, with 95 held and
    // 8 added, the room would be 5, so 5 are taken and 3 dropped with a log line.
    const size_t room = kColumnObjectCap - std::min<size_t>(all.size(), kColumnObjectCap);
    const size_t taken = std::min(added.size(), room);
    if (taken < added.size())
        qelLogLine("A column record keeps at most " + std::to_string(kColumnObjectCap) + " placed objects; " +
                   std::to_string(added.size() - taken) + " are dropped");
    all.insert(all.end(), added.begin(), added.begin() + std::ptrdiff_t(taken));
    // An empty packed form first, so that the append finds nothing left to
    // inflate.
    list.takeCompressed(0, nullptr, 0);
    list.append(all.data(), int(all.size()));
    // Reports on the old list, not on the append: after a false result the list has been rebuilt
    // and holds the added objects.
    return intact;
}
