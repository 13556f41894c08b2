/*
 * Puts the voxel storage interface in front of one octree root and converts between world
 * positions, voxels, columns, blocks and big segments. The constructor decides whether a root is
 * made at all; operations that need it test m_root and otherwise answer null, false, zero or an
 * empty value. Edits, reads and mesh builds are passed to the root, which hands back a traversal
 * object, and runBackgroundTraversal drives the queued ones in slices. Streams are read into and
 * written from single big segments of the root's grid, and a read that fails takes back the big
 * segment it made.
 */
#include "voxel/storage/OzeVoxelStorage.h"

#include <string>

#include "core/Log.h"
#include "core/Report.h"
#include "voxel/far/FarUpdate.h"
#include "voxel/storage/SegmentStream.h"
#include "voxel/storage/VoxelOperations.h"

COzeVoxelStorage::COzeVoxelStorage(const CIVector3& settings, ReferenceQelOB* sharedObject, float voxelSize,
                                   CVoxelWorldController* controller)
    : CVoxelStorage(settings, sharedObject, voxelSize), m_controller(controller)
{
    QEL_ASSERT(isMainThread(), u"the voxel storage is made outside the main thread");
    // settings.x and settings.z count columns of 128 voxels on each side of zero, settings.y
    // counts voxels: (16, 1024, 16) gives x and z from -2048 to 2048 and y from 0 to 1024. It is
    // set before the early returns, so getLoadedVoxelBox answers even without a root.
    m_loadedBox = CIntBox(-settings.x * 128, 0, -settings.z * 128, settings.x * 128, settings.y, settings.z * 128);
    // For the accepted height this is 1024 / 128 = 8 columns along each edge of a big segment.
    m_columnsPerBigSegment = settings.y / 128;
    if (settings.y != kSupportedHeight) {
        // Several conversions use the fixed width 1024 and would disagree
        // with the segment edge.
        qelLogLine("Error: world height " + std::to_string(settings.y) + " voxels is not supported (only " +
                   std::to_string(kSupportedHeight) + ")");
        return;
    }
    // Tested before the root is made, because the constructor of COzeRootNode asserts that no
    // other root is alive.
    if (COzeRootNodeBase::current()) {
        // One voxel world at a time: leaves clear the lookup cache of the
        // program-wide root.
        qelLogLine("Error: a voxel world exists already; the storage stays empty");
        return;
    }
    // While the root's constructor runs, m_root is still null, so a call back into this storage
    // from there gets the empty answers.
    m_root = new COzeRootNode(m_loadedBox, voxelSize, this, controller);
}

COzeVoxelStorage::~COzeVoxelStorage()
{
    // Released by hand so that the root goes before the shared object. Left to the member
    // destructors it would go after it, since they run when this body has ended.
    m_root = nullptr;
    m_sharedObject = nullptr;
}

TOstrelData COzeVoxelStorage::getData(const CIVector3& voxel)
{
    if (!m_root)
        return TOstrelData();
    return m_root->getVoxel(voxel);
}

bool COzeVoxelStorage::isLocked(const CIntBox& box) { return m_root && m_root->isLocked(box); }

// Null means that no traversal was made and that the destination was not touched, so a caller must
// not take it as filled.
qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::getVoxelArray(const CIntBox& box, const CIVector3& destinationOffset,
                                                               Array3DYContainer<TOstrelData>* destination,
                                                               bool immediate, CVoxelUpdateList* updateList)
{
    return m_root ? m_root->getVoxelArray(box, destinationOffset, destination, immediate, updateList) : nullptr;
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::setData(const CIVector3& voxel, const TOstrelData& value,
                                                         bool replaceOnlyType7, bool immediate)
{
    // Heights are tested before the written flag is raised: with an edge of 1024, y = 1023 passes
    // and y = 1024 does not. The x and z are left to the root.
    if (!m_root || voxel.y < 0 || voxel.y >= m_root->getSegmentEdgeY())
        return nullptr;
    // Raised before the root runs the edit, and it stays raised whatever comes of that edit.
    m_voxelsWritten = 1;
    return m_root->setData(voxel, value, replaceOnlyType7, immediate);
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::setVoxelArray(const CIntBox& box, const CIVector3& sourceOffset,
                                                               Array3DYContainer<TOstrelData>* source,
                                                               bool replaceOnlyType7, bool markForDeletion,
                                                               bool immediate, const CIntBox& secondBox, int type,
                                                               bool updateElectronics, CVoxelRecalcEngine* engine)
{
    if (!m_root)
        return nullptr;
    // Of the types 0 to 5 only 1, 3, 4 and 5 count as writing voxels. The types 0 and 2, and
    // values outside that range, go through without raising the flag.
    if (type != 0 && type != 2 && type >= 0 && type <= 5)
        m_voxelsWritten = 1;
    return m_root->setVoxelArray(box, sourceOffset, source, replaceOnlyType7, markForDeletion, immediate, secondBox,
                                 type, updateElectronics, engine);
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::recalcBox(const CIntBox& box, bool immediate, bool markForDeletion,
                                                           CVoxelUpdateList* updateList)
{
    return m_root ? m_root->recalcBox(box, immediate, markForDeletion, updateList) : nullptr;
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::eraseUpdateArray(const CIntBox& box, bool immediate)
{
    return m_root ? m_root->eraseUpdateArray(box, immediate) : nullptr;
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::getRandomPositions(const CIntBox& box, int kind,
                                                                    SRandomPositionResult* result, bool immediate)
{
    return m_root ? m_root->getRandomPositions(box, kind, result, immediate) : nullptr;
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::collectNodes(const CIntBox& box, CVoxelUpdateList* list, int value,
                                                              bool immediate)
{
    return m_root ? m_root->collectNodes(box, list, value, immediate) : nullptr;
}

void COzeVoxelStorage::setSingleData(const CIntBox& box, const TOstrelData& value)
{
    if (m_root)
        m_root->setSingleData(box, value);
}

CVoxelColumnRecord* COzeVoxelStorage::getSegmentData(const CIVector2& column)
{
    if (!m_root)
        return nullptr;
    const int c = m_columnsPerBigSegment;
    // The big segment comes from floor division and the place in it from the matching non-negative
    // remainder. With 8 columns, column (-1, 9) is place (7, 1) in big segment (-1, 1).
    COzeBigSegment* segment = m_root->getBigSegment(columnToBigSegment(column));
    return segment ? segment->getColumn(posMod(column.x, c), posMod(column.y, c)) : nullptr;
}

// Zero without a root, so code that divides by it, such as voxelToBlock, has to put 1 in its place
// first.
int COzeVoxelStorage::getWorldVoxelHeight() { return m_root ? m_root->getSegmentEdgeY() : 0; }

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::eraseTempData(const CIntBox& box, bool immediate)
{
    return m_root ? m_root->eraseTempData(box, immediate) : nullptr;
}

COzeFarData* COzeVoxelStorage::getFarDataEntry(const CIVector2& bigSegment)
{
    return m_root ? m_root->getFarDataEntry(bigSegment) : nullptr;
}

// Makes the big segment when the grid has none, then lets the stream reader fill it. One that was
// there before stays in the grid after a failed read, in the state the reader left it.
int COzeVoxelStorage::readSegment(const CIVector2& bigSegment, CStream* stream)
{
    if (!m_root || !stream)
        return kVoxelStreamMalformed;
    // Has to come before createBigSegmentAt, which uses the index on the grid without a range
    // test.
    if (!m_root->isInGrid(bigSegment)) {
        qelLogLine("Error: big segment (" + std::to_string(bigSegment.x) + ", " + std::to_string(bigSegment.y) +
                   ") lies outside the voxel world; its stream is not read");
        return kVoxelStreamOutsideGrid;
    }
    // Noted before the creation, since afterwards the lookup finds a big segment in both cases.
    const bool created = !m_root->getBigSegment(bigSegment);
    if (created)
        m_root->createBigSegmentAt(bigSegment);
    const int result = readSegmentStream(m_root.get(), m_root->getBigSegment(bigSegment), stream);
    // Only a big segment made by this call is taken out again, so after a failure the grid has the
    // same cells filled as before.
    if (result != kVoxelStreamOk && created)
        m_root->removeBigSegmentAt(bigSegment);
    return result;
}

int COzeVoxelStorage::writeSegment(const CIVector2& bigSegment, CStream* stream)
{
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(bigSegment) : nullptr;
    // A missing root, big segment or stream gives the same result code, and nothing is written.
    if (!segment || !stream)
        return kVoxelStreamMalformed;
    return writeSegmentStream(m_root.get(), segment, stream);
}

void COzeVoxelStorage::createBigSegment(const CIVector2& bigSegment)
{
    // createBigSegmentAt replaces the occupant of a cell. Without the last test a second call
    // would throw away a loaded big segment with its voxels.
    if (!m_root || !m_root->isInGrid(bigSegment) || m_root->getBigSegment(bigSegment))
        return;
    m_root->createBigSegmentAt(bigSegment);
}

void COzeVoxelStorage::removeBigSegment(const CIVector2& bigSegment)
{
    if (m_root)
        m_root->removeBigSegmentAt(bigSegment);
}

bool COzeVoxelStorage::hasBigSegment(const CIVector2& bigSegment)
{
    return m_root && m_root->getBigSegment(bigSegment) != nullptr;
}

SBigSegmentRange COzeVoxelStorage::getBigSegmentRange()
{
    if (!m_root)
        return SBigSegmentRange();
    const CIVector2 o = m_root->getGridOrigin();
    // The upper ends are exclusive: origin (-2, -2) and width 5 give x from -2 up to, but not
    // including, 3.
    return SBigSegmentRange{o.x, o.y, o.x + m_root->getGridWidth(), o.y + m_root->getGridDepth()};
}

CIntBox COzeVoxelStorage::getWorldColumnBox()
{
    // Counted in columns and taken from fields that this class does not declare, so the answer
    // does not depend on the root.
    return CIntBox(-m_halfwidth, 0, -m_halfheight, m_halfwidth, m_height, m_halfheight);
}

CIntBox COzeVoxelStorage::getBigSegmentColumnBox(const CIVector2& s)
{
    const int c = m_columnsPerBigSegment;
    // In columns for x and z: with 8 per big segment, index (-1, 2) gives x -8 to 0 and z 16 to
    // 24. The 16 in y is the number of steps that getBlockBox cuts the world height into.
    return CIntBox(s.x * c, 0, s.y * c, (s.x + 1) * c, 16, (s.y + 1) * c);
}

void COzeVoxelStorage::debugPaint(const CBox& worldBox, CVoxelDebugTarget* target,
                                  Array3DYContainer<TOstrelData>* container, int value)
{
    if (m_root)
        m_root->debugPaint(worldBox, target, container, value);
}

TBigSegmentState* COzeVoxelStorage::getBigSegmentData(const CIVector2& bigSegment)
{
    COzeBigSegment* segment = m_root ? m_root->getBigSegment(bigSegment) : nullptr;
    // The pointer leads into the big segment itself, so it must not be kept past the removal of
    // that big segment.
    return segment ? &segment->m_state : nullptr;
}

TBigSegmentState* COzeVoxelStorage::getBigSegmentDataAtColumn(const CIVector2& column)
{
    return getBigSegmentData(columnToBigSegment(column));
}

CIVector2 COzeVoxelStorage::columnToBigSegment(const CIVector2& column)
{
    // A refused world height below 128 leaves the column count at 0; dividing by 1 instead keeps
    // the conversion from failing.
    const int c = m_columnsPerBigSegment > 0 ? m_columnsPerBigSegment : 1;
    return CIVector2(floorDiv(column.x, c), floorDiv(column.y, c));
}

void COzeVoxelStorage::listBigSegments(std::vector<CIVector2>& list)
{
    // Emptied first, so that without a root the caller gets no entries rather than its old ones.
    // The entries are copies: big segments may be made or removed while going through the list.
    list.clear();
    if (m_root)
        for (const auto& [x, z] : m_root->getSegmentIndexSet())
            list.push_back(CIVector2(x, z));
}

void COzeVoxelStorage::createUpdateList(CVoxelCellSet* cells, const CIntBox& box, int value, int mode)
{
    if (m_root)
        m_root->createUpdateList(cells, box, value, mode);
}

qel_refptr<COzeOctreeTraverse> COzeVoxelStorage::createMesh(const CIntBox& box,
                                                            const std::vector<SOzeCreateInfo>& bindings,
                                                            const SOzeCreateInfo& water, bool useFlags,
                                                            bool waterOnly, bool immediate)
{
    return m_root ? m_root->createMesh(box, bindings, water, useFlags, waterOnly, immediate) : nullptr;
}

bool COzeVoxelStorage::runBackgroundTraversal(int32_t steps, double seconds)
{
    CTraverseOctree* walker = m_root ? m_root->getBackgroundWalker() : nullptr;
    // An idle walker answers false without being started. While it is busy, true from walk means
    // that there is more to do and another call is wanted.
    if (!walker || !walker->isBusy())
        return false;
    return walker->walk(steps, seconds);
}

bool COzeVoxelStorage::isBackgroundTraversalBusy()
{
    CTraverseOctree* walker = m_root ? m_root->getBackgroundWalker() : nullptr;
    return walker && walker->isBusy();
}

bool COzeVoxelStorage::isMesherIdle()
{
    // Referenced only by its global holder.
    return COzeCreateVoxelArray::shared(false)->getRefCount() == 1;
}

void COzeVoxelStorage::update(double dt)
{
    if (m_root)
        m_root->update(dt);
}

int64_t COzeVoxelStorage::getBackgroundStepCount()
{
    return m_root ? m_root->getBackgroundWalker()->getTotalSteps() : 0;
}

CIntBox COzeVoxelStorage::getBlockBox(const CIVector3& b)
{
    // For height 1024 a block is 64 voxels high: block (1, 2, -1) covers x 128 to 256, y 128 to
    // 192 and z -128 to 0. Without a root h is 0 and the box is flat.
    const int h = getWorldVoxelHeight() / 16;
    return CIntBox(b.x * 128, b.y * h, b.z * 128, (b.x + 1) * 128, (b.y + 1) * h, (b.z + 1) * 128);
}

CIntBox COzeVoxelStorage::getBigSegmentRangeBox(const SBigSegmentRange& r)
{
    // A big segment is a cube, so the world height serves as its edge in x and z too. The range x
    // 0 to 2, z -1 to 1 becomes x 0 to 2048, z -1024 to 1024.
    const int e = getWorldVoxelHeight();
    const int y0 = m_root ? m_root->getRootBox().m_min.y : 0;
    return CIntBox(r.x0 * e, y0, r.z0 * e, r.x1 * e, y0 + e, r.z1 * e);
}

SBigSegmentRange COzeVoxelStorage::boxToBigSegmentRange(const CIntBox& box)
{
    // The lower ends round down and the exclusive upper ends round up, so big segments met in part
    // are included: x 1000 to 1025 gives 0 to 2, while x 1000 to 1024 gives 0 to 1.
    return SBigSegmentRange{floorDiv(box.m_min.x, kFixedWidth), floorDiv(box.m_min.z, kFixedWidth),
                            ceilDiv(box.m_max.x, kFixedWidth), ceilDiv(box.m_max.z, kFixedWidth)};
}

CIVector2 COzeVoxelStorage::positionToBigSegment(const CVector3& position)
{
    return voxelToBigSegment(positionToVoxel(position));
}

CIVector2 COzeVoxelStorage::positionToSegmentIndex(const CVector3& position)
{
    const CIVector3 v = positionToVoxel(position);
    // The edge comes from the root here, not from the fixed width as in positionToBigSegment.
    // Without a root the divisor is 1 and the answer is the voxel's own x and z.
    const int e = getWorldVoxelHeight() > 0 ? getWorldVoxelHeight() : 1;
    return CIVector2(floorDiv(v.x, e), floorDiv(v.z, e));
}

CIVector2 COzeVoxelStorage::voxelToBigSegment(const CIVector3& v)
{
    return CIVector2(floorDiv(v.x, kFixedWidth), floorDiv(v.z, kFixedWidth));
}

CIVector3 COzeVoxelStorage::voxelToBlock(const CIVector3& v)
{
    // Floor division keeps negative voxels in the right block: with h = 64, voxel (-1, 130, 200)
    // lies in block (-1, 2, 1).
    const int h = getWorldVoxelHeight() / 16 > 0 ? getWorldVoxelHeight() / 16 : 1;
    return CIVector3(floorDiv(v.x, 128), floorDiv(v.y, h), floorDiv(v.z, 128));
}

CIntBox COzeVoxelStorage::getBigSegmentBox(const CIVector2& s)
{
    return m_root ? m_root->getBigSegmentBox(s) : CIntBox();
}

CBox COzeVoxelStorage::getBigSegmentWorldBox(const CIVector2& s)
{
    const CIntBox b = getBigSegmentBox(s);
    // The root box ends at the same height as each big segment's box, one segment edge above the
    // common bottom.
    const float top = m_root ? float(m_root->getRootBox().m_max.y) : float(b.m_max.y);
    return CBox(b.m_min.x * m_voxelSize, b.m_min.y * m_voxelSize, b.m_min.z * m_voxelSize, b.m_max.x * m_voxelSize,
                top * m_voxelSize, b.m_max.z * m_voxelSize);
}

CIVector3 COzeVoxelStorage::positionToVoxel(const CVector3& p)
{
    // Rounded down, not toward zero: with a voxel size of 0.25, a coordinate of -0.1 lies in voxel
    // -1 and not in voxel 0.
    return CIVector3(floorToInt(p.x / m_voxelSize), floorToInt(p.y / m_voxelSize), floorToInt(p.z / m_voxelSize));
}

CVector3 COzeVoxelStorage::voxelToPosition(const CIVector3& v)
{
    return CVector3(float(v.x) * m_voxelSize, float(v.y) * m_voxelSize, float(v.z) * m_voxelSize);
}

CBox COzeVoxelStorage::voxelToWorldBox(const CIVector3& v)
{
    return CBox(voxelToPosition(v), voxelToPosition(v.add(CIVector3(1, 1, 1))));
}

CBox COzeVoxelStorage::voxelBoxToWorldBox(const CIntBox& box)
{
    // The upper corner of a voxel box is exclusive, so its position is already the outer face and
    // nothing is added, unlike in voxelToWorldBox.
    return CBox(voxelToPosition(box.m_min), voxelToPosition(box.m_max));
}

CIntBox COzeVoxelStorage::getLoadedVoxelBox() { return m_loadedBox; }

void COzeVoxelStorage::spreadFire(const CIntBox& box, std::vector<CVector4>* output, int capacity)
{
    if (m_root)
        m_root->spreadFire(box, output, capacity);
}

// ---------------------------------------------------------------------------
// Far view

void COzeVoxelStorage::updateFarData(const CIVector2& column)
{
    ::updateFarData(m_root.get(), column);
}
