/*
 * Carries out the root's box operations by building visitors and either running them at once or
 * queueing them for the background walker. Reads and writes first clip the box to the world's
 * height and shift the array offset by the rows cut off. A write is followed by the recalculation,
 * reduce and mark passes its type asks for, made by the job factory and run in that order. In the
 * background a lock visitor goes in before such a group and an unlock visitor with the same key
 * after it. The two meshers are shared by all roots and refuse a new run while one is going.
 */
#include "voxel/storage/VoxelOperations.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "core/QelOB.h"
#include "core/Report.h"
#include "math/Numeric.h"
#include "voxel/storage/OzeVoxelStorage.h"
#include "voxel/storage/SummarisedVoxelBox.h"
#include "voxel/query/VoxelRay.h"
#include "voxel/storage/RootNode.h"

namespace {

// A write over `box` goes down into the children it meets and lets the
// nodes it leaves uniform fold back together.
void selectWrittenChildren(const CIntBox& box, STraverseNodeInfo* info)
{
    info->mask = childMaskOf(box, *info->box);
    info->simplify = true;
}

CIntBox grown(CIntBox box, int n)
{
    box.expandSize(n, n, n);
    return box;
}

// Copies a box of a full leaf's cells (local coordinates, as copyToArray
// takes them) straight from its runs, so that no decoded array is taken from
// the cache and none is made room for: the cells are met in the walk order of
// the runs, in one forward pass through them (a run of length 0 covers one
// cell and cells past the runs read as zero, as in decoding). False when the
// code has a decoded array or no walk order: the caller copies through the
// cache then.
bool copyFromRuns(COzeFullNode* leaf, const CIntBox& box, const CIVector3& dstPos, Array3DY<TOstrelData>& dst)
{
    const CRunLengthCode& code = leaf->m_code;
    // steps[a] is how far the place in the code moves for one cell along axis a; a cell's place is
    // the sum of its coordinates times these steps.
    int steps[3];
    const uint8_t* bytes = code.codedBytes();
    if (code.getElement() || !bytes || !code.placeSteps(steps))
        return false;
    // The box clipped to the leaf, as the leaf's copyToArray clips it.
    const int edge = code.getEdge();
    int lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z};
    int hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    // Cutting cells off the low side moves the destination by the same amount: a low side of -3
    // aimed at cell 5 becomes 0 aimed at cell 8. The sums are in 64 bits so that they cannot wrap.
    int64_t at[3] = {dstPos.x, dstPos.y, dstPos.z};
    for (int a = 0; a < 3; ++a) {
        if (lo[a] < 0) {
            at[a] -= lo[a];
            lo[a] = 0;
        }
        // Nothing left on one axis means there is nothing to copy. That counts as done, so the
        // answer is true and the caller does not try again through the cache.
        hi[a] = std::min(hi[a], edge);
        if (hi[a] <= lo[a])
            return true;
    }
    const int64_t dims[3] = {dst.width(), dst.height(), dst.depth()};
    for (int a = 0; a < 3; ++a)
        if (at[a] < 0 || at[a] + (hi[a] - lo[a]) > dims[a])
            return true; // what copyToArray does with a box that does not fit
    // The axes from the fastest walked to the slowest.
    int axes[3] = {0, 1, 2};
    // With the smallest step innermost, the places met rise steadily, which lets the loop below go
    // through the runs without turning back.
    std::sort(axes, axes + 3, [&](int a, int b) { return steps[a] < steps[b]; });
    // In the destination, neighbours in y lie side by side, neighbours in x a line apart and
    // neighbours in z a slice apart.
    const int64_t outStep[3] = {dst.getLineLength(), 1, dst.getSliceLength()};
    TOstrelData* out = dst.getData() + at[0] * outStep[0] + at[1] + at[2] * outStep[2];
    const int length = code.codedLength();
    const int a0 = axes[0], a1 = axes[1], a2 = axes[2];
    int runAt = 0, covered = 0;
    bool started = false;
    int p[3];
    for (p[a2] = lo[a2]; p[a2] < hi[a2]; ++p[a2])
        for (p[a1] = lo[a1]; p[a1] < hi[a1]; ++p[a1]) {
            p[a0] = lo[a0];
            const int first = p[a0] * steps[a0] + p[a1] * steps[a1] + p[a2] * steps[a2];
            // covered counts the cells before the run at runAt. The cursor is taken only when it
            // lies ahead of where the walk already stands, so it can skip runs between two rows
            // but never leads back.
            const CRunLengthCode::SRunCursor k = code.cursorFor(first);
            if (!started || k.covered > covered) {
                runAt = k.at;
                covered = k.covered;
                started = true;
            }
            // Here p[a0] still equals lo[a0], so that axis adds nothing and row points at the
            // first cell of the line.
            TOstrelData* row = out + (p[0] - lo[0]) * outStep[0] + (p[1] - lo[1]) + (p[2] - lo[2]) * outStep[2];
            for (int place = first; p[a0] < hi[a0]; ++p[a0], place += steps[a0], row += outStep[a0]) {
                int run = 0;
                // Steps over runs that end at or before place: with covered 100 and a run of 20,
                // place 125 moves on to covered 120. The length test comes first, so a run is read
                // only while a whole record is left. A record holds its 16-bit length and then the
                // cell's three 32-bit words at bytes 2, 6 and 10.
                while (runAt + kRunRecordBytes <= length &&
                       place >= covered + (run = std::max<int>(1, qel_le::get<uint16_t>(bytes + runAt)))) {
                    covered += run;
                    runAt += kRunRecordBytes;
                }
                *row = runAt + kRunRecordBytes <= length
                           ? TOstrelData(qel_le::get<uint32_t>(bytes + runAt + 2),
                                         qel_le::get<uint32_t>(bytes + runAt + 6),
                                         qel_le::get<uint32_t>(bytes + runAt + 10))
                           : TOstrelData();
            }
        }
    return true;
}

CIntBox reduceTarget(const CIntBox& box)
{
    CIntBox t = box;
    t.m_min.x -= 32;
    t.m_min.y -= 32;
    t.m_min.z -= 32;
    t.m_max.x += 48;
    t.m_max.y += 48;
    t.m_max.z += 48;
    return t;
}

bool isEmpty(const CIntBox& b)
{
    // One axis without extent is enough, and a minimum above its maximum counts too, so the cut of
    // two boxes that do not meet is empty.
    return b.m_min.x >= b.m_max.x || b.m_min.y >= b.m_max.y || b.m_min.z >= b.m_max.z;
}

// The up to six boxes that cover a minus b (b inside a).
void subtractBox(const CIntBox& a, const CIntBox& b, std::vector<CIntBox>& out)
{
    // rest shrinks as pieces are cut off: first the y slabs in full, then the x slabs within b's
    // height, then the z slabs within b's height and width. The pieces therefore never overlap.
    // For a of edge 10 and b of edge 6 in its middle they hold 2 * 200 + 2 * 120 + 2 * 72 = 784
    // cells, which is 1000 - 216.
    CIntBox rest = a;
    if (b.m_min.y > rest.m_min.y)
        out.push_back(CIntBox(rest.m_min.x, rest.m_min.y, rest.m_min.z, rest.m_max.x, b.m_min.y, rest.m_max.z));
    if (b.m_max.y < rest.m_max.y)
        out.push_back(CIntBox(rest.m_min.x, b.m_max.y, rest.m_min.z, rest.m_max.x, rest.m_max.y, rest.m_max.z));
    rest.m_min.y = std::max(rest.m_min.y, b.m_min.y);
    rest.m_max.y = std::min(rest.m_max.y, b.m_max.y);
    if (b.m_min.x > rest.m_min.x)
        out.push_back(CIntBox(rest.m_min.x, rest.m_min.y, rest.m_min.z, b.m_min.x, rest.m_max.y, rest.m_max.z));
    if (b.m_max.x < rest.m_max.x)
        out.push_back(CIntBox(b.m_max.x, rest.m_min.y, rest.m_min.z, rest.m_max.x, rest.m_max.y, rest.m_max.z));
    rest.m_min.x = std::max(rest.m_min.x, b.m_min.x);
    rest.m_max.x = std::min(rest.m_max.x, b.m_max.x);
    if (b.m_min.z > rest.m_min.z)
        out.push_back(CIntBox(rest.m_min.x, rest.m_min.y, rest.m_min.z, rest.m_max.x, rest.m_max.y, b.m_min.z));
    if (b.m_max.z < rest.m_max.z)
        out.push_back(CIntBox(rest.m_min.x, rest.m_min.y, b.m_max.z, rest.m_max.x, rest.m_max.y, rest.m_max.z));
}

// Sets the container cells of box (world coordinates; position of box.min in
// the container = at) to value, skipping cells outside the container.
void fillCells(Array3DYContainer<TOstrelData>* k, const CIntBox& box, const CIVector3& at, const TOstrelData& value)
{
    auto& a = k->m_array;
    for (int z = 0; z < box.depth(); ++z)
        for (int x = 0; x < box.width(); ++x)
            for (int y = 0; y < box.height(); ++y) {
                // Each cell is tested on its own, so a box that sticks out on any side still fills
                // the part that lies inside.
                const int ax = at.x + x, ay = at.y + y, az = at.z + z;
                if (ax < 0 || ay < 0 || az < 0 || ax >= a.width() || ay >= a.height() || az >= a.depth())
                    continue;
                a.set(unsigned(ax), unsigned(ay), unsigned(az), value);
            }
}

// Box coordinates beyond this are refused: no world reaches them, and the
// clipping arithmetic stays inside 32 bits.
constexpr int64_t kBoxCoordinateLimit = int64_t(1) << 30;

// The box placed with its minimum at `at` lies inside the container's cells
// (an empty box touches none), and box and position stay within the
// coordinate limit. A null container holds nothing and is never touched.
bool boxFits(const Array3DYContainer<TOstrelData>* k, const CIntBox& box, const CIVector3& at)
{
    const int64_t lo[3] = {box.m_min.x, box.m_min.y, box.m_min.z};
    const int64_t hi[3] = {box.m_max.x, box.m_max.y, box.m_max.z};
    const int64_t pos[3] = {at.x, at.y, at.z};
    bool empty = false;
    for (int a = 0; a < 3; ++a) {
        // The limit is checked before the null and empty cases, so callers may go on to negate and
        // shift the coordinates whatever the container is.
        if (lo[a] < -kBoxCoordinateLimit || lo[a] > kBoxCoordinateLimit || hi[a] < -kBoxCoordinateLimit ||
            hi[a] > kBoxCoordinateLimit || pos[a] < -kBoxCoordinateLimit || pos[a] > kBoxCoordinateLimit)
            return false;
        empty = empty || hi[a] <= lo[a];
    }
    // Operations without a container pass here, and so does an empty box at any position within
    // the limit.
    if (!k || empty)
        return true;
    const int64_t dims[3] = {k->m_array.width(), k->m_array.height(), k->m_array.depth()};
    // The end may equal the array's size: at position 4 in a width of 16, a box 12 wide fits and
    // one of 13 does not.
    for (int a = 0; a < 3; ++a)
        if (pos[a] < 0 || pos[a] + (hi[a] - lo[a]) > dims[a])
            return false;
    return true;
}

void logMisfit(const char* operation, const CIntBox& box, const CIVector3& at,
               const Array3DYContainer<TOstrelData>* k)
{
    const auto text = [](const CIVector3& v) {
        return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
    };
    qelLogLine(std::string("Warning: ") + operation + ": box (" + text(box.m_min) + ") - (" + text(box.m_max) +
               ") at (" + text(at) + ") does not fit its voxel array of " +
               (k ? text(k->m_array.size()) : std::string("0, 0, 0")) + " cells; refused");
}

} // namespace

// ---------------------------------------------------------------------------
// COzeGetVoxelArray

namespace {

constexpr char16_t kGetArrayName[] = u"COzeGetVoxelArray";

} // namespace

COzeGetVoxelArray::COzeGetVoxelArray(Array3DYContainer<TOstrelData>* destination, const CIVector3& destinationOffset,
                                     const CIntBox& box, CVoxelUpdateList* updateList)
    : COzeOctreeTraverse(sharedOperationName<kGetArrayName>()), m_destination(destination),
      m_destinationOffset(destinationOffset), m_box(box), m_updateList(updateList)
{
    m_modifies = false;
}

void COzeGetVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    info->mask = childMaskOf(m_box, *info->box);
}

void COzeGetVoxelArray::copyLeaf(COzeLeafNode* leaf, const CIntBox& leafBox)
{
    if (!m_destination || !m_box.intersect(leafBox))
        return;
    // The box is made local to the leaf but not clipped, because the destination offset belongs to
    // the box's minimum. For a box from 10 to 30 and a leaf from 16 to 24 the local box runs from
    // -6 to 14; the copy cuts off those 6 cells and moves the destination on by 6.
    CIntBox local = m_box;
    local.subto(leaf->origin());
    // copyFromRuns answers false only when it has copied nothing, so falling through to
    // copyToArray does not do half of the work twice.
    if (m_readRuns && leaf->m_kind == COzeOctreeNode::KindFull &&
        copyFromRuns(static_cast<COzeFullNode*>(leaf), local, m_destinationOffset, m_destination->m_array))
        return;
    leaf->copyToArray(local, m_destinationOffset, m_destination->m_array);
}

void COzeGetVoxelArray::visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) { copyLeaf(leaf, *info->box); }

int COzeGetVoxelArray::visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info)
{
    // Only full leaves ask the update list. The cells of a refused leaf are not written, so the
    // destination keeps what it had there, while single leaves are copied in any case.
    if (m_updateList && !m_updateList->wants(*info->box, info->level))
        return 0;
    copyLeaf(leaf, *info->box);
    return 0;
}

// ---------------------------------------------------------------------------
// COzeSetVoxelArray

namespace {

constexpr char16_t kSetArrayName[] = u"COzeSetVoxelArray";

} // namespace

COzeSetVoxelArray::COzeSetVoxelArray(Array3DYContainer<TOstrelData>* source, const CIVector3& sourceOffset,
                                     bool replaceOnlyType7, const CIntBox& box)
    : COzeOctreeTraverse(sharedOperationName<kSetArrayName>()), m_source(source), m_sourceOffset(sourceOffset),
      m_replaceOnlyType7(replaceOnlyType7), m_box(box)
{
    m_modifies = true;
    // Made on the main thread while the source's cells are final (a
    // generation job's once it finished).
    if (const auto* summarised = dynamic_cast<const CSummarisedVoxelBox*>(source))
        m_summary = summarised->summary();
}

void COzeSetVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    selectWrittenChildren(m_box, info);
}

// Answers true only when the leaf's whole cube of edge 8 lies in the written box and the summary
// belongs to the cells as they are placed now. Clipping does not upset the origin test: a box
// whose minimum y goes from -4 to 0 has its source offset raised by 4, and 0 - 4 is the source's
// origin again.
bool COzeSetVoxelArray::uniformSource(const COzeSingleNode* leaf, const CIntBox& cube, TOstrelData* value) const
{
    constexpr int n = CSummarisedVoxelBox::kCubeEdge;
    if (!m_summary || leaf->getEdge() != n || cube.width() != n || cube.height() != n || cube.depth() != n ||
        !(leaf->origin() == cube.m_min) || !m_box.contains(cube))
        return false;
    // The summary is in world voxels: the source must lie where its origin
    // says (the cell of the box minimum at the source offset).
    if (!(m_box.m_min.sub(m_sourceOffset) == m_summary->origin))
        return false;
    return m_summary->uniformCube(cube.m_min, value);
}

void COzeSetVoxelArray::visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info)
{
    if (!m_box.intersect(*info->box))
        return;
    // A single leaf has one value for its whole cube, so one look at the type decides for all its
    // cells.
    if (m_replaceOnlyType7 && leaf->m_value.getType() != 7)
        return;
    // A leaf of edge 8 inside the box whose source cells hold one value (as
    // the source's summary tells) takes that value as it is: made a full
    // leaf, written and made single again (it is uniform then) it would end
    // the same. A source of type 36 (which keeps the old cells where the
    // write takes cells directly) goes the long way.
    TOstrelData value;
    if (uniformSource(leaf, *info->box, &value) && value.getType() != 36) {
        leaf->m_value = value;
        return;
    }
    // The cells cannot be written into a leaf with one value. The request makes it a full leaf,
    // and visitFullLeaf does the writing.
    info->expand = true;
}

int COzeSetVoxelArray::visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info)
{
    if (!m_source || !m_box.intersect(*info->box))
        return 0;
    CIntBox local = m_box;
    local.subto(leaf->origin());
    // A leaf that lies whole in the second box takes every source cell, whatever type it held. A
    // leaf only partly inside it keeps to the type 7 condition in all its cells.
    const bool direct = m_hasSecondBox && m_secondBox.contains(*info->box);
    // A leaf coded at once by the write before, and written again before
    // anything else changed its runs, is decoded into the cache instead: the
    // writes that follow along it meet its array and it is coded once, when
    // the array leaves the cache (the same bytes either way). Only compared,
    // never followed: the leaf may be gone.
    static const COzeFullNode* lastCodedLeaf = nullptr;
    // Both values are static, so they carry over from one write visitor to the next; that is how a
    // write learns what the one before it coded.
    static uint32_t lastCodedStamp = 0;
    bool codeAtOnce = m_codeAtOnce;
    // Address and stamp must both match, since the address alone could belong to another leaf by
    // now or to runs that were coded again. If the leaf already has a decoded array there is
    // nothing to gain, and the flag stays as it was given.
    if (codeAtOnce && m_decodeRewrittenLeaf && leaf == lastCodedLeaf && leaf->m_code.getCodeStamp() == lastCodedStamp &&
        !leaf->m_code.getElement())
        codeAtOnce = false;
    leaf->writeBox(local, m_sourceOffset, m_source->m_array, m_replaceOnlyType7 && !direct, codeAtOnce);
    // The stamp is read after the write so that it names the code this write left behind. A write
    // that kept the leaf decoded leaves the two values as they are.
    if (codeAtOnce) {
        lastCodedLeaf = leaf;
        lastCodedStamp = leaf->m_code.getCodeStamp();
    }
    info->simplify = true;
    return 0;
}

// ---------------------------------------------------------------------------
// COzeSetSingleVoxelArray

COzeSetSingleVoxelArray::COzeSetSingleVoxelArray(const TOstrelData& value, const CIntBox& box)
    : m_value(value), m_box(box)
{
    m_name = u"COzeSetSingleVoxelArray";
    m_modifies = true;
}

void COzeSetSingleVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    selectWrittenChildren(m_box, info);
}

void COzeSetSingleVoxelArray::visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info)
{
    // A leaf wholly inside the box changes its value in place. One that is only cut has to become
    // a full leaf, unless it holds the value already, when no cell would change.
    if (m_box.contains(*info->box))
        leaf->m_value = m_value;
    else if (m_box.intersect(*info->box) && leaf->m_value != m_value)
        info->expand = true;
}

int COzeSetSingleVoxelArray::visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info)
{
    // A leaf of edge 8 that the box cuts takes the value in the cells
    // inside the box, so no part of the write is lost.
    CIntBox cut = m_box;
    const CIntBox& cube = *info->box;
    cut.m_min = CIVector3(std::max(cut.m_min.x, cube.m_min.x), std::max(cut.m_min.y, cube.m_min.y),
                          std::max(cut.m_min.z, cube.m_min.z));
    cut.m_max = CIVector3(std::min(cut.m_max.x, cube.m_max.x), std::min(cut.m_max.y, cube.m_max.y),
                          std::min(cut.m_max.z, cube.m_max.z));
    // The loops run in world coordinates and each cell is made local just before it is set. A leaf
    // the box does not meet gives an empty cut and is not marked for folding.
    if (!isEmpty(cut)) {
        for (int z = cut.m_min.z; z < cut.m_max.z; ++z)
            for (int y = cut.m_min.y; y < cut.m_max.y; ++y)
                for (int x = cut.m_min.x; x < cut.m_max.x; ++x)
                    leaf->setVoxel(CIVector3(x, y, z).sub(leaf->origin()), m_value);
        info->simplify = true;
    }
    return 128;
}

// ---------------------------------------------------------------------------
// COzeLockUnLockUpdateArray

COzeLockUnLockUpdateArray::COzeLockUnLockUpdateArray(COzeRootNode* root, int32_t key, bool lock, const CIntBox& box)
    : m_root(root), m_key(key), m_lock(lock), m_box(box), m_targetBox(box), m_lockBox(box)
{
    m_name = u"COzeLockUnLockUpdateArray";
    m_modifies = true;
}

// The lock visitor enters its box in the root's map when its own walk starts, not when it is
// queued. The entry stays after that walk, through the passes queued behind it, until the unlock
// visitor with the same key removes it.
void COzeLockUnLockUpdateArray::start()
{
    COzeOctreeTraverse::start();
    if (m_lock && m_root) {
        SLockRecord record;
        record.lockBox = m_lockBox;
        m_root->getLockMap()[m_key] = record;
    }
}

// Only the unlock visitor removes the entry, and only at the end of its walk, after it has cleared
// the flags in the leaves.
void COzeLockUnLockUpdateArray::finish()
{
    if (!m_lock && m_root)
        m_root->getLockMap().erase(m_key);
    COzeOctreeTraverse::finish();
}

void COzeLockUnLockUpdateArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    info->mask = childMaskOf(m_targetBox, *info->box);
}

void COzeLockUnLockUpdateArray::visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info)
{
    // Locking passes the bit to set, 2. Unlocking passes the mask that keeps every other bit,
    // 0xFFFD in 16 bits, and the last argument tells the two cases apart. Leaves of other edges
    // are left alone.
    if (leaf->getEdge() == 8 && m_targetBox.intersect(*info->box))
        leaf->setPropertyFlags(leaf->origin(), 8, m_lock ? uint16_t(2) : uint16_t(~2u), m_lock);
}

int COzeLockUnLockUpdateArray::visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info)
{
    if (leaf->getEdge() == 8 && m_targetBox.intersect(*info->box))
        leaf->setPropertyFlags(leaf->origin(), 8, m_lock ? uint16_t(2) : uint16_t(~2u), m_lock);
    return 0;
}

// ---------------------------------------------------------------------------
// COzeRandomPositionArray

COzeRandomPositionArray::COzeRandomPositionArray(COzeRootNode* root, CVoxelWorldController* controller, int kind,
                                                 SRandomPositionResult* result, int32_t requiredFlags,
                                                 int32_t excludedFlags, const CIntBox& box)
    : m_root(root), m_controller(controller), m_kind(kind), m_result(result), m_requiredFlags(requiredFlags),
      m_excludedFlags(excludedFlags), m_box(box)
{
    m_name = u"COzeRandomPositionArray";
    m_modifies = false;
}

// Kinds 0 and 1 use the same bit, 0x800: the first requires it and the second excludes it. An
// unknown kind gets -1 and 0, the values getRandomPositions starts from.
void COzeRandomPositionArray::masksOfKind(int kind, int32_t* required, int32_t* excluded)
{
    switch (kind) {
    case 0: *required = 0x800; *excluded = 0; break;
    case 1: *required = -1; *excluded = 0x800; break;
    case 2: *required = 0x60; *excluded = 0; break;
    case 3: *required = 0x80; *excluded = 0; break;
    case 4: *required = 0x1000; *excluded = 0; break;
    default: *required = -1; *excluded = 0; break;
    }
}

// Gives a mask with one bit, so the search goes down a single path and never comes back to try a
// sibling; it can end without a position. With children 1, 4 and 6 as candidates a draw of 2 gives
// 1 << 6 = 64. Each candidate child has the same chance, however many fitting voxels lie below it.
// ownFlags chooses between testing the child itself and testing whether something below it may
// fit.
int32_t COzeRandomPositionArray::drawChild(const STraverseNodeInfo* info, bool ownFlags) const
{
    const int32_t meets = childMaskOf(m_box, *info->box);
    int candidates[8];
    int count = 0;
    for (int i = 0; i < 8; ++i)
        if ((meets & (1 << i)) && (ownFlags ? accepts(info->childFlags[i]) : mayHold(info->childFlags[i])))
            candidates[count++] = i;
    return count ? 1 << candidates[randomInt(count)] : 0;
}

void COzeRandomPositionArray::found(const CIVector3& position)
{
    if (!m_result)
        return;
    m_result->position = position;
    m_result->found = true;
}

void COzeRandomPositionArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    // Once a position is found the mask is 0, so the rest of the walk goes no deeper.
    info->mask = (m_result && m_result->found) ? 0 : drawChild(info, false);
}

void COzeRandomPositionArray::visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info)
{
    // The leaf is entered only while a position is still wanted and its summary does not rule out
    // a match. Without a summary there is nothing to judge by, and it is passed over.
    info->descend = m_result && !m_result->found && info->summary && mayHold(info->summary->m_updateFlags0);
}

int COzeRandomPositionArray::visitFullLeaf(COzeFullNode*, STraverseNodeInfo* info)
{
    info->descend = m_result && !m_result->found && info->summary && mayHold(info->summary->m_updateFlags0);
    return 0;
}

void COzeRandomPositionArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    // The mask is cleared first, so each return below ends the path here unless a child has been
    // drawn.
    info->mask = 0;
    if (!m_result || m_result->found)
        return;
    // A split node's own flags hold for its whole cube, like the flags of a
    // node without children.
    const int32_t cubeFlags = node->isSplit() ? node->m_record.m_updateFlags1 : node->m_record.m_updateFlags0;
    // A cube that does not fit as a whole may still have parts that do, so a split node passes the
    // search on to one child. Without children the path ends.
    if (!accepts(cubeFlags)) {
        // Children of a final node are voxels: their flags are their own.
        if (node->isSplit())
            info->mask = drawChild(info, node->getKind() == 2);
        return;
    }
    // The whole cube fits, so any voxel it shares with the box will do and one is drawn directly.
    // A cube from 8 to 16 and a box from 10 to 12 give 10 or 11 on that axis. The test for an
    // empty overlap must come before the draw, which needs a positive range.
    const CIntBox& cube = *info->box;
    const CIVector3 lo(std::max(cube.m_min.x, m_box.m_min.x), std::max(cube.m_min.y, m_box.m_min.y),
                       std::max(cube.m_min.z, m_box.m_min.z));
    const CIVector3 hi(std::min(cube.m_max.x, m_box.m_max.x), std::min(cube.m_max.y, m_box.m_max.y),
                       std::min(cube.m_max.z, m_box.m_max.z));
    if (lo.x >= hi.x || lo.y >= hi.y || lo.z >= hi.z)
        return;
    found(CIVector3(lo.x + randomInt(hi.x - lo.x), lo.y + randomInt(hi.y - lo.y), lo.z + randomInt(hi.z - lo.z)));
}

int COzeRandomPositionArray::processVoxel(SVoxelProperty*, const CIVector3& position, const TOstrelData*,
                                          STraverseLeafInfo*)
{
    // The flags are not tested again: drawChild picked this voxel by its own flags. Only the box
    // is still open, because a drawn child need not lie wholly in it.
    if (m_result && !m_result->found && m_box.contains(position))
        found(position);
    return 1;
}

// ---------------------------------------------------------------------------
// COzeCreateVoxelArray

COzeCreateVoxelArray::COzeCreateVoxelArray()
{
    m_name = u"COzeCreateVoxelArray";
}

namespace {
// Slot 0 holds the immediate mesher and slot 1 the background one, so a long background run does
// not block an immediate mesh.
qel_refptr<COzeCreateVoxelArray> s_meshers[2];
}

// The default answer of a factory that has no mesher of its own; shared then makes the plain one.
qel_refptr<COzeCreateVoxelArray> COzeVoxelJobFactory::createMesher(bool)
{
    return nullptr;
}

// Makes the mesher on the first request and keeps it. A factory installed later therefore has no
// effect on a slot already filled until releaseShared has emptied it.
qel_refptr<COzeCreateVoxelArray>& COzeCreateVoxelArray::shared(bool immediate)
{
    qel_refptr<COzeCreateVoxelArray>& holder = s_meshers[immediate ? 0 : 1];
    if (!holder) {
        if (COzeVoxelJobFactory* factory = COzeRootNode::getJobFactory())
            holder = factory->createMesher(immediate);
        if (!holder)
            holder = qel_refptr<COzeCreateVoxelArray>(new COzeCreateVoxelArray);
    }
    return holder;
}

// The meshers outlive the roots they work for, so the pointers to a root that goes away have to be
// cleared. Resetting m_running matters as well: an abandoned run would never end, and reset would
// refuse every later one.
void COzeCreateVoxelArray::forgetRoot(const COzeRootNode* root)
{
    for (qel_refptr<COzeCreateVoxelArray>& mesher : s_meshers)
        if (mesher && mesher->m_root == root) {
            mesher->m_running = false;
            mesher->m_root = nullptr;
            mesher->m_controller = nullptr;
        }
}

int64_t COzeCreateVoxelArray::sharedScratchBytes()
{
    int64_t bytes = 0;
    for (const qel_refptr<COzeCreateVoxelArray>& mesher : s_meshers)
        if (mesher)
            bytes += mesher->scratchBytes();
    return bytes;
}

int64_t COzeCreateVoxelArray::releaseIdleSharedScratch()
{
    if (!QEL_ASSERT(isMainThread(), u"the voxel meshers' arrays are released on the main thread only"))
        return 0;
    int64_t freed = 0;
    for (qel_refptr<COzeCreateVoxelArray>& mesher : s_meshers) {
        if (!mesher)
            continue;
        // Frees the arrays only after a whole interval between two calls without a run. If five
        // runs took place since the last call, this one only notes the count; the next call frees,
        // provided the count is still the same.
        if (!mesher->m_running && mesher->m_runCount == mesher->m_runCountAtRelease) {
            const int64_t before = mesher->scratchBytes();
            mesher->releaseScratch();
            // Counts the difference, so anything releaseScratch keeps is not reported as freed.
            freed += before - mesher->scratchBytes();
        }
        mesher->m_runCountAtRelease = mesher->m_runCount;
    }
    return freed;
}

void COzeCreateVoxelArray::releaseShared()
{
    s_meshers[0] = nullptr;
    s_meshers[1] = nullptr;
}

bool COzeCreateVoxelArray::reset(COzeRootNode* root, CVoxelWorldController* controller, const SMeshRequest& request)
{
    if (!QEL_ASSERT(isMainThread(), u"the voxel mesher runs on the main thread only"))
        return false;
    // Both refusals come before any member is changed, so a run in progress goes on undisturbed
    // when another one is asked for.
    if (!QEL_ASSERT(!m_running, u"a voxel mesher is prepared while its run is still going"))
        return false;
    // With false as its argument this starts no further pass; it only takes back the finished
    // state of the run before.
    setFinished(nullptr, false);
    m_running = true;
    ++m_runCount;
    m_root = root;
    m_controller = controller;
    m_useFlags = request.useFlags;
    m_waterOnly = request.waterOnly;
    // m_bindings is replaced when the water pass begins, while m_runBindings keeps the bindings
    // the run was asked for.
    m_runBindings = request.bindings;
    m_bindings = request.bindings;
    m_box = request.box;
    // The hash restarts its generation at 1 after 65000 and trims its store.
    m_faceFlags.clear();
    ++m_runStamp;
    if (m_runStamp <= 0)
        m_runStamp = 1;
    m_pass = kPassSmooth;
    m_waterBindings.clear();
    // Without a painter the water list stays empty, and setFinished then ends the run after the
    // block pass.
    if (request.water.painter)
        m_waterBindings.push_back(request.water);
    // The mask blocks are kept from run to run. Only blocks that were used are cleared, and
    // setting m_flagBlock to 0 makes getFaceFlags fill them again from the first.
    for (qel_refptr<CFlagCreateInfos>& block : m_flagPool)
        if (block->m_used > 0) {
            block->clearMasks();
            block->m_used = 0;
        }
    m_flagBlock = 0;
    // Starting in the water pass is enough to run it alone, because setFinished has no pass that
    // follows it.
    if (m_waterOnly) {
        m_bindings = m_waterBindings;
        m_pass = kPassWater;
    }
    rebuildLevelTable();
    return true;
}

// The table points into m_bindings itself, so every change of that vector has to be followed by
// this call or the entries would dangle. Bindings with a level outside the table are skipped, and
// of two with the same level the later one wins. m_minLevel stays at kNoLevel when none is usable.
void COzeCreateVoxelArray::rebuildLevelTable()
{
    for (SOzeCreateInfo*& entry : m_levelTable)
        entry = nullptr;
    m_minLevel = kNoLevel;
    for (SOzeCreateInfo& b : m_bindings) {
        if (b.level < 0 || b.level >= kLevelCount)
            continue;
        m_levelTable[b.level] = &b;
        m_minLevel = std::min(m_minLevel, b.level);
    }
}

// Gives the mask of a position, the same one on each call during a run, and a new empty one the
// first time.
SFlagVoxelInfo* COzeCreateVoxelArray::getFaceFlags(const CIVector3& position)
{
    if (SFlagVoxelInfo** found = m_faceFlags.find(position))
        return *found;
    // Moves past full blocks and adds one when all are full. Each block is an object of its own,
    // so masks handed out earlier stay where they are when the pool grows. They hold until reset
    // clears the map and uses the blocks again.
    while (m_flagBlock < m_flagPool.size() && m_flagPool[m_flagBlock]->m_used >= CFlagCreateInfos::kMaskCount)
        ++m_flagBlock;
    if (m_flagBlock == m_flagPool.size())
        m_flagPool.emplace_back(new CFlagCreateInfos());
    CFlagCreateInfos& block = *m_flagPool[m_flagBlock];
    SFlagVoxelInfo* mask = &block.m_masks[block.m_used++];
    mask->m_faceMask = 0;
    m_faceFlags.add(position, mask);
    return mask;
}

// Chains the passes of one run: when the walker reports the end of the smooth pass the block pass
// begins, and after that the water pass if it has a binding.
void COzeCreateVoxelArray::setFinished(CTraverseOctree* walker, bool finished)
{
    if (finished && walker && m_running) {
        if (m_pass == kPassSmooth) {
            m_pass = kPassBlocks;
            // The same walker starts again with this visitor, and the return skips the base class,
            // so nobody sees the visitor as finished between two passes.
            walker->begin(this);
            return;
        }
        // The water pass works with its own binding, so the list is exchanged and the level table
        // rebuilt before the walk begins again.
        if (m_pass == kPassBlocks && !m_waterBindings.empty()) {
            m_bindings = m_waterBindings;
            rebuildLevelTable();
            m_pass = kPassWater;
            walker->begin(this);
            return;
        }
    }
    // Reached only after the last pass, or when no run was going. From here on reset accepts a new
    // request.
    if (finished)
        m_running = false;
    COzeOctreeTraverse::setFinished(walker, finished);
}

// ---------------------------------------------------------------------------
// CQelOzeTriCallback

CQelOzeTriCallback* COzeRootNode::getTriCallback()
{
    // Made on first use and held by the root, so the plain pointer returned is good only as long
    // as the root keeps it.
    if (!m_triCallback)
        m_triCallback = qel_refptr<CQelOzeTriCallback>(new CQelOzeTriCallback(this));
    return m_triCallback.get();
}

void CQelOzeTriCallback::collectTriangles(const CBox& box, CTriSender* sender)
{
    QEL_ASSERT(isMainThread(), u"voxel triangles are asked for outside the main thread");
    // The callback's origin goes along because the box arrives in world coordinates;
    // queryTriangles takes the origin off before it looks for voxels.
    if (m_root)
        m_root->queryTriangles(box, CVector3(float(m_origin[0]), float(m_origin[1]), float(m_origin[2])),
                               m_full != 0, sender, this);
}

// ---------------------------------------------------------------------------
// The root's box operations

qel_refptr<COzeOctreeTraverse> COzeRootNode::makeJob(SVoxelJobRequest request)
{
    // Without a factory no pass exists. Callers take a null job as a pass to leave out, not as an
    // error.
    COzeVoxelJobFactory* factory = getJobFactory();
    if (!factory)
        return nullptr;
    // The request is a copy, so the caller's own stays as it was and can serve as the pattern for
    // the next pass.
    request.root = this;
    request.controller = m_controller;
    return factory->create(request);
}

void COzeRootNode::runVisitorChecked(const qel_refptr<COzeOctreeTraverse>& visitor, bool immediate)
{
    if (visitor)
        runVisitor(visitor.get(), immediate);
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::lockBox(const CIntBox& box, bool lock, int32_t* key)
{
    // Locking draws a new key and hands it back through key; unlocking reads it from there. Both
    // visitors go to the background walker, so the caller must pass the same variable to both
    // calls.
    if (lock)
        *key = m_nextLockKey++;
    qel_refptr<COzeOctreeTraverse> visitor(new COzeLockUnLockUpdateArray(this, *key, lock, box));
    m_backgroundWalker->add(visitor.get());
    return visitor;
}

namespace {

// Immediate: runs the job and returns it. Background: lock, job, unlock;
// returns the unlock visitor.
qel_refptr<COzeOctreeTraverse> bracket(COzeRootNode* root, const CIntBox& box, bool immediate,
                                       const qel_refptr<COzeOctreeTraverse>& job)
{
    if (immediate) {
        if (job)
            root->runVisitor(job.get(), true);
        return job;
    }
    // The queue order makes the bracket: lock, job, unlock. Without a job the pair is queued all
    // the same, so the caller still gets a visitor to wait for, whereas the immediate branch
    // returns null.
    int32_t key = 0;
    root->lockBox(box, true, &key);
    if (job)
        root->runVisitor(job.get(), false);
    return root->lockBox(box, false, &key);
}

} // namespace

qel_refptr<COzeOctreeTraverse> COzeRootNode::getVoxelArray(const CIntBox& box, const CIVector3& destinationOffset,
                                                           Array3DYContainer<TOstrelData>* destination,
                                                           bool immediate, CVoxelUpdateList* updateList,
                                                           bool fromRuns)
{
    // This has to come first: the limits it checks are what lets the code below negate and add
    // coordinates in 32 bits.
    if (!boxFits(destination, box, destinationOffset)) {
        logMisfit("getVoxelArray", box, destinationOffset, destination);
        return nullptr;
    }
    const int hs = m_segmentEdge.y;
    CIntBox b = box;
    CIVector3 offset = destinationOffset;
    // Rows below the world read as cells of type 7. For a box from y -4 to 12 at offset 0 the rows
    // 0 to 3 are filled here. This must happen before the offset moves, since below still starts
    // at the box's old minimum.
    if (destination && b.m_min.y < 0) {
        CIntBox below = b;
        below.m_max.y = std::min(0, b.m_max.y);
        fillCells(destination, below, offset, TOstrelData(7, 0, 0));
    }
    // In the same example the offset becomes 4 and the box starts at 0, so world row 0 lands in
    // array row 4.
    if (b.m_min.y < 0) {
        offset.y += -b.m_min.y;
        b.m_min.y = 0;
    }
    // Null does not have to mean failure here: for a box wholly below the world the cells have
    // just been filled, and no leaf is left to visit.
    if (b.m_min.y >= b.m_max.y)
        return nullptr;
    if (b.m_max.y >= hs) {
        if (hs < b.m_min.y)
            return nullptr;
        // Rows from the top of the world upward get default cells. With a height of 256, a box
        // from y 250 to 260 and offset 4, they start at array row 4 + 6 = 10.
        if (destination) {
            CIntBox above = b;
            above.m_min.y = std::max(hs, b.m_min.y);
            fillCells(destination, above, CIVector3(offset.x, offset.y + (above.m_min.y - b.m_min.y), offset.z),
                      TOstrelData());
        }
        b.m_max.y = hs;
        if (b.m_min.y >= hs)
            return nullptr;
    }
    qel_refptr<COzeGetVoxelArray> visitor(new COzeGetVoxelArray(destination, offset, b, updateList));
    // Reading straight from the runs is granted to immediate reads only; a queued read goes
    // through copyToArray.
    visitor->m_readRuns = fromRuns && immediate;
    if (immediate)
        walkReadBox(visitor.get());
    else
        m_backgroundWalker->add(visitor.get());
    return qel_refptr<COzeOctreeTraverse>(visitor.get());
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::setVoxelArray(const CIntBox& box, const CIVector3& sourceOffset,
                                                           Array3DYContainer<TOstrelData>* source,
                                                           bool replaceOnlyType7, bool markForDeletion,
                                                           bool immediate, const CIntBox& secondBox, int type,
                                                           bool updateElectronics, CVoxelRecalcEngine* engine)
{
    // A type without meaning is refused before anything is queued: in
    // background mode its lock would never be released.
    if (type < 0 || type > 5) {
        qelLogLine("Warning: voxel update type " + std::to_string(type) + " refused");
        return nullptr;
    }
    if (!boxFits(source, box, sourceOffset)) {
        logMisfit("setVoxelArray", box, sourceOffset, source);
        return nullptr;
    }
    const int hs = m_segmentEdge.y;
    CIntBox b = box;
    CIVector3 offset = sourceOffset;
    // The source rows below the world are skipped by moving the offset up by as many rows as the
    // box loses. Rows above the top need no shift, as they lie at the far end.
    if (b.m_min.y < 0) {
        offset.y += -b.m_min.y;
        b.m_min.y = 0;
    }
    if (b.m_min.y >= b.m_max.y)
        return nullptr;
    if (b.m_max.y >= hs) {
        b.m_max.y = hs;
        if (b.m_min.y >= hs)
            return nullptr;
    }
    // Comes after every early return, so a write that is refused or lies outside the world marks
    // nothing as edited.
    markEdited(b);
    // The wires in the box are removed before those of the source are added. Both calls get the
    // box and offset as the caller gave them, not the clipped ones.
    if (updateElectronics && m_electronics) {
        m_electronics->removeWire(box, 1);
        m_electronics->addWiresFromBox(box, sourceOffset, source, 0);
    }
    // g, the box with one voxel around it, is what gets locked and what the recalculation and mark
    // passes of types 3 to 5 cover.
    CIntBox g = grown(box, 1);
    clampToRootBox(g);

    qel_refptr<COzeSetVoxelArray> write(new COzeSetVoxelArray(source, offset, replaceOnlyType7, b));
    // A second box whose x sides are equal counts as not given. Without replaceOnlyType7 it would
    // change nothing, as the write then takes every cell anyway.
    if (replaceOnlyType7 && secondBox.m_min.x != secondBox.m_max.x)
        write->setSecondBox(secondBox);
    // The full recalculation below decodes the written leaves at once.
    write->m_codeAtOnce = immediate && (type == 2 || type == 4 || type == 5);
    write->m_decodeRewrittenLeaf = m_smallWritesReadRuns;

    // The lock is queued before the write and the unlock after the last pass, with this one key
    // for both.
    int32_t key = 0;
    if (!immediate)
        lockBox(g, true, &key);
    runVisitor(write.get(), immediate);
    qel_refptr<COzeOctreeTraverse> result(write.get());

    // Passes the factory does not make are skipped, and result stays at the last visitor that ran.
    // If there is no such pass at all, the immediate caller gets the write itself.
    auto run = [&](const qel_refptr<COzeOctreeTraverse>& v) {
        if (v) {
            runVisitor(v.get(), immediate);
            result = v;
        }
    };
    auto markPass = [&](const CIntBox& over, CVoxelUpdateList* list) {
        SVoxelJobRequest r;
        r.kind = EVoxelJob::MarkForDeletion;
        r.box = over;
        r.updateList = list;
        run(makeJob(r));
    };

    // Type 2 goes on as type 5. Type 0 has no pass after the write, type 1 only the mark pass,
    // type 3 the fast recalculation, and types 4 and 5 the full one with reduce.
    if (type == 2) {
        qelLogLine("Warning: Change Waterupdate To Full");
        type = 5;
    }
    if (type == 1 && markForDeletion) {
        markPass(grown(box, 1), nullptr);
    } else if (type == 3) {
        // The class-only pass of the fast recalculation runs here.
        SVoxelJobRequest r;
        r.kind = EVoxelJob::FastRecalc;
        r.box = g;
        r.flagByte = markForDeletion ? 1 : 0;
        run(makeJob(r));
        if (markForDeletion)
            markPass(g, nullptr);
    } else if (type == 4 || type == 5) {
        // When the source has room around the box, the ring of two voxels is filled from the
        // storage, since the source is handed to the recalculation as its container. subtractBox
        // leaves the box itself out, so the cells just written are not read over. Each piece is
        // placed by its distance from the source's origin: with origin 14, a piece that starts at
        // 14 goes to cell 0.
        if (source && source->getBox().contains(box, 2, 2)) {
            std::vector<CIntBox> margins;
            subtractBox(grown(box, 2), box, margins);
            for (const CIntBox& m : margins)
                // An immediate write reads its margin at once.
                getVoxelArray(m, m.m_min.sub(source->m_origin), source, immediate, nullptr);
        }
        SVoxelJobRequest recalc;
        recalc.kind = EVoxelJob::Recalc;
        recalc.box = g;
        recalc.container = source;
        recalc.targetBox = box;
        recalc.markForDeletion = markForDeletion;
        recalc.immediate = immediate;
        // The one place where types 4 and 5 differ: an immediate write of type 5 also reports the
        // changed area to the controller.
        if (type == 5 && immediate && m_controller)
            m_controller->recordChangedArea(g, true, true);
        // The boxes widen from pass to pass. Where the root box does not cut them, a write of x 16
        // to 17 gives g 15 to 18, reduceBox 14 to 19, the wider reduce box 10 to 23 and its target
        // -22 to 71.
        CIntBox reduceBox = grown(g, 1);
        clampToRootBox(reduceBox);
        // With an engine its own box is written first, then the recalculation runs knowing the
        // engine, and a single reduce starts at the engine's level count.
        if (engine) {
            SVoxelJobRequest fast;
            fast.kind = EVoxelJob::SuperSpeedRecalc;
            fast.engine = engine;
            fast.level = engine->getLevelCount();
            fast.box = engine->getBox();
            run(makeJob(fast));
            // The recalculation leaves what the record wrote alone.
            recalc.engine = engine;
            recalc.level = engine->getLevelCount();
            run(makeJob(recalc));
            SVoxelJobRequest reduce;
            reduce.kind = EVoxelJob::Reduce;
            reduce.level = engine->getLevelCount();
            reduce.limit = 1000;
            reduce.engine = engine;
            reduce.markForDeletion = markForDeletion;
            reduce.box = grown(reduceBox, 4);
            reduce.targetBox = reduceTarget(reduce.box);
            run(makeJob(reduce));
        } else {
            // Without an engine the reduce comes in two requests: level 0 with limit 1 on
            // reduceBox, then level 1 with limit 1000 on that box grown by four more voxels. The
            // second is a copy of the first, so it carries the same deletion flag.
            run(makeJob(recalc));
            SVoxelJobRequest a;
            a.kind = EVoxelJob::Reduce;
            a.level = 0;
            a.limit = 1;
            a.markForDeletion = markForDeletion;
            a.box = reduceBox;
            a.targetBox = reduceTarget(a.box);
            run(makeJob(a));
            SVoxelJobRequest bPass = a;
            bPass.level = 1;
            bPass.limit = 1000;
            bPass.box = grown(reduceBox, 4);
            bPass.targetBox = reduceTarget(bPass.box);
            run(makeJob(bPass));
        }
        // The marks come last, after the recalculation and reduce passes have been run or queued
        // over the same area.
        if (markForDeletion)
            markPass(g, nullptr);
    }
    // In the background the caller gets the unlock visitor. It is the last one queued, so once it
    // is finished the write and its passes are through.
    if (!immediate)
        return lockBox(g, false, &key);
    return result;
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::setData(const CIVector3& position, const TOstrelData& value,
                                                     bool replaceOnlyType7, bool immediate)
{
    // A height outside the world is refused before a container is made.
    if (position.y >= m_segmentEdge.y || position.y < 0)
        return nullptr;
    qel_refptr<Array3DYContainer<TOstrelData>> k(new Array3DYContainer<TOstrelData>);
    // The container's origin is the voxel itself and the offset is 0, so its only cell is the one
    // written. The write then goes through setVoxelArray as type 5, with deletion marks and wires.
    k->m_origin = position;
    k->m_array.setSize(1, 1, 1);
    k->m_array.set(0u, 0u, 0u, value);
    return setVoxelArray(CIntBox(position, position.add(CIVector3(1, 1, 1))), CIVector3(0, 0, 0), k.get(),
                         replaceOnlyType7, true, immediate, CIntBox(), 5, true, nullptr);
}

void COzeRootNode::setSingleData(const CIntBox& box, const TOstrelData& value)
{
    // Only the cells are written here, at once: no lock, recalculation, reduce or mark pass
    // follows. A caller that needs those has to ask for them, for instance through recalcBox.
    markEdited(box);
    qel_refptr<COzeOctreeTraverse> visitor(new COzeSetSingleVoxelArray(value, box));
    runVisitor(visitor.get(), true);
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::recalcBox(const CIntBox& box, bool immediate, bool markForDeletion,
                                                       CVoxelUpdateList* updateList)
{
    int32_t key = 0;
    if (!immediate)
        lockBox(box, true, &key);
    CIntBox g = grown(box, 1);
    clampToRootBox(g);
    // Stays null when the factory makes none of the passes, and an immediate call then returns
    // null.
    qel_refptr<COzeOctreeTraverse> result;
    auto run = [&](const qel_refptr<COzeOctreeTraverse>& v) {
        if (v) {
            runVisitor(v.get(), immediate);
            result = v;
        }
    };
    SVoxelJobRequest recalc;
    recalc.kind = EVoxelJob::Recalc;
    recalc.box = g;
    recalc.updateList = updateList;
    recalc.markForDeletion = markForDeletion;
    // Entries still waiting in the list are merged into its level sets before a pass starts, as
    // the visitors ask it node by node what is marked.
    if (updateList)
        updateList->flushPending();
    CIntBox reduceBox = grown(g, 1);
    clampToRootBox(reduceBox);
    SVoxelJobRequest a;
    a.kind = EVoxelJob::Reduce;
    a.level = 0;
    a.limit = 1;
    a.box = reduceBox;
    a.targetBox = reduceTarget(a.box);
    a.markForDeletion = markForDeletion;
    a.updateList = updateList;
    if (updateList)
        updateList->flushPending();
    // The same order as after a write: the recalculation, then the two reduce steps, then the
    // marks. Each pass gets the update list, so nodes the list refuses can be skipped.
    run(makeJob(recalc));
    run(makeJob(a));
    SVoxelJobRequest b = a;
    b.level = 1;
    b.limit = 1000;
    b.box = grown(reduceBox, 4);
    b.targetBox = reduceTarget(b.box);
    run(makeJob(b));
    if (markForDeletion) {
        SVoxelJobRequest m;
        m.kind = EVoxelJob::MarkForDeletion;
        m.box = g;
        m.updateList = updateList;
        run(makeJob(m));
    }
    if (!immediate)
        return lockBox(box, false, &key);
    return result;
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::eraseUpdateArray(const CIntBox& box, bool immediate)
{
    SVoxelJobRequest r;
    r.kind = EVoxelJob::EraseUpdate;
    r.box = box;
    return bracket(this, box, immediate, makeJob(r));
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::getRandomPositions(const CIntBox& box, int kind,
                                                                SRandomPositionResult* result, bool immediate)
{
    // A record used a second time still says found, and the visitor would then stop at the first
    // node. The visitor writes into the caller's record, so in the background it has to live until
    // the walk is over.
    if (result)
        result->found = false;
    int32_t required = -1, excluded = 0;
    COzeRandomPositionArray::masksOfKind(kind, &required, &excluded);
    qel_refptr<COzeOctreeTraverse> visitor(
        new COzeRandomPositionArray(this, m_controller, kind, result, required, excluded, box));
    return bracket(this, box, immediate, visitor);
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::collectNodes(const CIntBox& box, CVoxelUpdateList* list, int value,
                                                          bool immediate)
{
    SVoxelJobRequest r;
    r.kind = EVoxelJob::CollectNodes;
    r.box = box;
    r.updateList = list;
    r.value = value;
    return bracket(this, box, immediate, makeJob(r));
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::eraseTempData(const CIntBox& box, bool immediate)
{
    SVoxelJobRequest r;
    r.kind = EVoxelJob::EraseTempData;
    r.box = box;
    return bracket(this, box, immediate, makeJob(r));
}

void COzeRootNode::createUpdateList(CVoxelCellSet* cells, const CIntBox& box, int value, int mode)
{
    SVoxelJobRequest r;
    r.kind = EVoxelJob::CreateUpdateList;
    r.box = box;
    r.cellSet = cells;
    r.value = value;
    r.mode = mode;
    // Mode 1 takes cells of edge 8, any other mode a sixteenth of the root's height: 16 for a
    // height of 256.
    r.cellEdge = mode == 1 ? 8 : m_rootBox.height() / 16;
    runVisitorChecked(makeJob(r), true);
}

qel_refptr<COzeOctreeTraverse> COzeRootNode::createMesh(const CIntBox& box,
                                                        const std::vector<SOzeCreateInfo>& bindings,
                                                        const SOzeCreateInfo& water, bool useFlags, bool waterOnly,
                                                        bool immediate)
{
    int32_t key = 0;
    // The lock is queued before it is known whether the mesher is free, so the branch for a busy
    // mesher has to queue the unlock too.
    if (!immediate)
        lockBox(box, true, &key);
    SMeshRequest m;
    m.root = this;
    m.controller = m_controller;
    m.box = box;
    m.bindings = bindings;
    m.water = water;
    m.useFlags = useFlags;
    m.waterOnly = waterOnly;
    qel_refptr<COzeCreateVoxelArray> mesher = COzeCreateVoxelArray::shared(immediate);
    if (!mesher->reset(this, m_controller, m)) {
        // The mesher is busy: nothing is meshed and the update marks stay.
        if (!immediate)
            return lockBox(box, false, &key);
        return nullptr;
    }
    // Meshing runs before the update marks are erased. With useFlags only the nodes that need an
    // update are rebuilt, so erasing first would leave the mesher nothing to do.
    runVisitor(mesher.get(), immediate);
    SVoxelJobRequest r;
    r.kind = EVoxelJob::EraseUpdate;
    r.box = box;
    qel_refptr<COzeOctreeTraverse> erase = makeJob(r);
    runVisitorChecked(erase, immediate);
    if (!immediate)
        return lockBox(box, false, &key);
    // The immediate call returns the erase visitor, so null only says that the factory made none;
    // the meshing has run either way.
    return erase;
}

void COzeRootNode::spreadFire(const CIntBox& box, std::vector<CVector4>* output, int capacity)
{
    CIntBox b = box;
    b.m_min.y = std::max(b.m_min.y, 0);
    b.m_max.y = std::min(b.m_max.y, m_segmentEdge.y);
    // A box without height (below the world, or above it) is not walked: the
    // child masks would still lead to its side of every centre.
    if (b.m_min.y >= b.m_max.y)
        return;
    SVoxelJobRequest r;
    r.kind = EVoxelJob::Fire;
    r.box = b;
    r.fireOutput = output;
    r.fireCapacity = capacity;
    // Walked at once and without a lock, so the output is complete when the call returns. Without
    // a factory it stays as it was.
    if (qel_refptr<COzeOctreeTraverse> v = makeJob(r))
        walkBox(v.get());
}

void COzeRootNode::debugPaint(const CBox& worldBox, CVoxelDebugTarget* target,
                              Array3DYContainer<TOstrelData>* container, int value)
{
    const int hs = m_segmentEdge.y;
    // The voxel holding the box's maximum has to be included, and the upper side of a voxel box is
    // exclusive, hence the added 1.
    CIntBox b(positionToVoxel(worldBox.m_min), positionToVoxel(worldBox.m_max).add(CIVector3(1, 1, 1)));
    b.m_min.y = std::max(b.m_min.y, 0);
    if (b.m_min.y >= hs)
        return;
    b.m_max.y = std::min(b.m_max.y, hs);
    if (container) {
        // The box comes from the caller: its cells are counted in 64 bits.
        const int64_t w = int64_t(b.m_max.x) - b.m_min.x, h = int64_t(b.m_max.y) - b.m_min.y,
                      d = int64_t(b.m_max.z) - b.m_min.z;
        constexpr int64_t cap = Array3DY<TOstrelData>::kMaxCheckedCells;
        // Each edge within the cap keeps the casts exact; the cell count is
        // the checked setter's.
        const bool sized = w <= cap && h <= cap && d <= cap &&
                           container->m_array.setSizeChecked(int(w), int(h), int(d));
        if (sized) {
            container->m_origin = b.m_min;
            // The container is filled at once, before the job that gets it is made.
            getVoxelArray(b, CIVector3(0, 0, 0), container, true, nullptr);
        } else {
            qelLogLine("Warning: debugPaint: a voxel array of " + std::to_string(w) + " x " + std::to_string(h) +
                       " x " + std::to_string(d) + " cells refused");
            // Only the container is given up: the job and the lock boxes are still drawn.
            container = nullptr;
        }
    }
    if (target)
        target->setColour(1.0f, 0.0f, 0.0f);
    SVoxelJobRequest r;
    r.kind = EVoxelJob::DebugPaint;
    r.box = b;
    r.worldBox = worldBox;
    r.target = target;
    r.container = container;
    r.value = value;
    if (qel_refptr<COzeOctreeTraverse> v = makeJob(r))
        walkBox(v.get());
    if (!target)
        return;
    // The red batch of the job is closed before the colour changes to yellow for the locked boxes,
    // which are kept in voxels and scaled to world size here.
    target->endBatch();
    target->setColour(1.0f, 1.0f, 0.0f);
    for (const auto& [key, record] : m_lockMap) {
        const CIntBox& l = record.lockBox;
        target->drawBox(CBox(l.m_min.x * m_voxelSize, l.m_min.y * m_voxelSize, l.m_min.z * m_voxelSize,
                             l.m_max.x * m_voxelSize, l.m_max.y * m_voxelSize, l.m_max.z * m_voxelSize));
    }
    target->endBatch();
}

bool COzeRootNode::queryWater(const CBox& worldBox, const CVector3& point, SVoxelWaterInfo* info, int* outCount)
{
    const int hs = m_segmentEdge.y;
    // Rounds both ends down and adds 1 to the upper one, which is exclusive. With voxels of 0.5, a
    // side from 1.2 to 2.0 becomes 2 to 5, that is voxels 2, 3 and 4.
    CIntBox b(floorToInt(worldBox.m_min.x / m_voxelSize), floorToInt(worldBox.m_min.y / m_voxelSize),
              floorToInt(worldBox.m_min.z / m_voxelSize), floorToInt(worldBox.m_max.x / m_voxelSize) + 1,
              floorToInt(worldBox.m_max.y / m_voxelSize) + 1, floorToInt(worldBox.m_max.z / m_voxelSize) + 1);
    b.m_min.y = std::max(b.m_min.y, 0);
    b.m_max.y = std::min(b.m_max.y, hs);
    // Below or above the world: nothing is asked and the result stays.
    if (b.m_min.y >= b.m_max.y)
        return false;
    SVoxelWaterInfo local;
    // The job starts from these values, and they are also what the caller sees when no job exists
    // or it changes nothing. True therefore means that the box met the world's height, not that
    // water was found.
    local.depth = 65536.0f;
    local.drag = 1.0f;
    SVoxelJobRequest r;
    r.kind = EVoxelJob::Water;
    r.box = b;
    r.worldBox = worldBox;
    r.point = point;
    r.water = &local;
    if (qel_refptr<COzeOctreeTraverse> v = makeJob(r))
        walkBox(v.get());
    if (info) {
        *info = local;
        // The flow is handed out with length 1: (3, 0, 4) becomes (0.6, 0, 0.8). A flow shorter
        // than 0.00001 stays as it is, which avoids dividing by a length near zero.
        const float length = std::sqrt(local.flow.x * local.flow.x + local.flow.y * local.flow.y +
                                       local.flow.z * local.flow.z);
        if (length >= 0.00001f)
            info->flow = CVector3(local.flow.x / length, local.flow.y / length, local.flow.z / length);
    }
    if (outCount)
        *outCount = 0;
    return true;
}

void COzeRootNode::queryTriangles(const CBox& worldBox, const CVector3& origin, bool full, CTriSender* receiver,
                                  CTriCallback* callback)
{
    const int hs = m_segmentEdge.y;
    // The voxel box is taken relative to origin, whereas the corners sent below are moved back by
    // it.
    const CIVector3 lo = positionToVoxel(worldBox.m_min - origin);
    const CIVector3 hi = positionToVoxel(worldBox.m_max - origin);
    // One voxel of margin on each side: 1 is taken off the minimum, and the maximum gets 2, one
    // for the exclusive end and one for the margin. A highest voxel of 9 gives 11, so voxel 10 is
    // still covered. Only the height is clipped.
    const CIntBox b(lo.x - 1, std::max(lo.y - 1, 0), lo.z - 1, hi.x + 2, std::min(hi.y + 2, hs), hi.z + 2);
    if (b.m_min.y >= hs)
        return;
    // Blocks whose segment is missing or not ready are sent as closed boxes of twelve triangles. A
    // block is 128 voxels wide and a sixteenth of the world high. The full query sends no such
    // boxes.
    if (!full && receiver) {
        const int h = hs / 16;
        const float blockWidth = 128 * m_voxelSize;
        const float blockHeight = float(h) * m_voxelSize;
        // Dividing downwards puts voxel -1 into block -1 and not into block 0. The upper ends are
        // included, so a box ending exactly at 128 also meets block 1. At the world's top the row
        // would come out as 16, which the limit of 15 cuts off.
        for (int bx = floorDiv(b.m_min.x, 128); bx <= floorDiv(b.m_max.x, 128); ++bx)
            for (int bz = floorDiv(b.m_min.z, 128); bz <= floorDiv(b.m_max.z, 128); ++bz)
                for (int row = floorDiv(b.m_min.y, h); row <= floorDiv(b.m_max.y, h) && row <= 15; ++row) {
                    if (!isTriangleBlock(bx, bz))
                        continue;
                    CVoxelHeightSegment* segment =
                        m_storage ? m_storage->getHeightSegment(CIVector3(bx, row, bz)) : nullptr;
                    // A ready segment gets no box; its area is left to the triangle job below.
                    if (segment && segment->isReady())
                        continue;
                    const float x0 = origin.x + blockWidth * float(bx), x1 = x0 + blockWidth;
                    const float y0 = origin.y + blockHeight * float(row), y1 = y0 + blockHeight;
                    const float z0 = origin.z + blockWidth * float(bz), z1 = z0 + blockWidth;
                    const CVector3 c[8] = {{x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, {x1, y1, z0},
                                           {x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, {x1, y1, z1}};
                    // Corner index: bit 0 x1, bit 1 y1, bit 2 z1.
                    static const int tri[12][3] = {{0, 1, 3}, {3, 2, 0}, {4, 5, 7}, {7, 6, 4}, {0, 1, 5}, {5, 4, 0},
                                                   {2, 3, 7}, {7, 6, 2}, {0, 2, 6}, {6, 4, 0}, {1, 3, 7}, {7, 5, 1}};
                    // The twelve triangles of a block share this number and are told apart by
                    // 0x100000 to 0x10000B.
                    const int partId = renderBlockCode(CIVector3(bx, row, bz));
                    for (int k = 0; k < 12; ++k)
                        receiver->sendTriangle(c[tri[k][0]], c[tri[k][1]], c[tri[k][2]], nullptr, partId,
                                               0x100000 + k);
                }
    }
    // The job runs over the whole box, blocks sent as boxes included. It gets the voxel box
    // relative to origin but worldBox unchanged, and origin goes along in point so that the two
    // can be brought together.
    SVoxelJobRequest r;
    r.kind = full ? EVoxelJob::TrianglesFull : EVoxelJob::Triangles;
    r.box = b;
    r.worldBox = worldBox;
    r.point = origin;
    r.receiver = receiver;
    r.callback = callback;
    if (qel_refptr<COzeOctreeTraverse> v = makeJob(r))
        walkBox(v.get());
}
