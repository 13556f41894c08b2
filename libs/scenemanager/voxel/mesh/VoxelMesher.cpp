#include "voxel/mesh/VoxelMesher.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>

#include "core/Endian.h"
#include "core/Log.h"
#include "math/Numeric.h"
#include "voxel/OctreeNode.h"
#include "voxel/RunLengthCode.h"
#include "voxel/mesh/CSGCombiner.h"
#include "voxel/mesh/MarchingCubes.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/RootNode.h"
#include "voxel/types/NodeContexts.h"
#include "voxel/types/NodeInfo.h"
#include "voxel/world/BlockQueries.h"
#include "voxel/world/BlockTables.h"
#include "voxel/world/OstrelController.h"
#include "voxel/world/ShapeGenerators.h"

namespace {

constexpr uint16_t kNoMaterial = 255;
constexpr uint32_t kWaterType = 38;

int log2Of(int n)
{
    return n > 0 ? __builtin_ctz(unsigned(n)) : 0;
}

int axisOf(const CIVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

CIVector3 withAxis(CIVector3 v, int axis, int value)
{
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
    return v;
}

CIVector3 moved(const CIVector3& v, int axis, int by)
{
    return withAxis(v, axis, axisOf(v, axis) + by);
}

// The normal of a quad in a plane of constant x, y or z, as the combiner
// keeps it (snapped to 1/1024): +1 or -1 on the axis, +0 on the others, the
// sign that of the edges' cross product (v1 - v0) x (v2 - v0). False, with
// nothing changed, for any other quad.
bool setAxisNormal(COstrelPaintPolygon& q)
{
    const COstrelPaintVertex* v = q.vertex;
    const int64_t a[3] = {int64_t(v[1].x) - v[0].x, int64_t(v[1].y) - v[0].y, int64_t(v[1].z) - v[0].z};
    const int64_t b[3] = {int64_t(v[2].x) - v[0].x, int64_t(v[2].y) - v[0].y, int64_t(v[2].z) - v[0].z};
    // Whole voxels, at most 4096 along an edge: the float arithmetic of
    // calcPolygonNormal is then exact up to the normalising, whose error
    // the snap takes away.
    for (int k = 0; k < 3; ++k)
        if (a[k] % 1024 != 0 || b[k] % 1024 != 0 || a[k] > 4096 * 1024 || a[k] < -4096 * 1024 ||
            b[k] > 4096 * 1024 || b[k] < -4096 * 1024)
            return false;
    const int64_t n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    if ((n[0] != 0) + (n[1] != 0) + (n[2] != 0) != 1)
        return false;
    const float nx = n[0] > 0 ? 1.0f : n[0] < 0 ? -1.0f : 0.0f, ny = n[1] > 0 ? 1.0f : n[1] < 0 ? -1.0f : 0.0f,
                nz = n[2] > 0 ? 1.0f : n[2] < 0 ? -1.0f : 0.0f;
    for (int i = 0; i < q.count && i < 4; ++i) {
        q.vertex[i].nx = nx;
        q.vertex[i].ny = ny;
        q.vertex[i].nz = nz;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// SMeshCube

SMeshCube::SMeshCube()
{
    state.blockMaterials.assign(kSlots, 0);
    state.setMaterialCount(0);
}

void SMeshCube::begin(int a)
{
    for (auto& corner : cornerWeights)
        std::fill(corner, corner + materialCount, 0.0f);
    if (++stamp <= 0) {
        // A wrapped stamp: no material may look registered.
        std::fill(stampOfMaterial, stampOfMaterial + kSlots, 0);
        stamp = 1;
    }
    materialCount = 0;
    size = a;
    seam = false;
    outside = false;
}

int SMeshCube::registerMaterial(int material, COstrelMaterialInfo* info)
{
    if (material < 0 || material >= kSlots)
        return -1;
    if (stampOfMaterial[material] == stamp)
        return slotOfMaterial[material];
    stampOfMaterial[material] = stamp;
    const int slot = materialCount++;
    slotOfMaterial[material] = slot;
    materialOfSlot[slot] = material;
    infoOfSlot[slot] = info;
    return slot;
}

void SMeshCube::prepareState()
{
    if (state.materialCount != materialCount)
        state.setMaterialCount(materialCount);
    for (int s = 0; s < materialCount; ++s)
        state.blockMaterials[size_t(s)] = materialOfSlot[s];
    // The cube just outside the box is the neighbouring block's to paint:
    // its triangles only bend the normals of the border vertices, so that
    // the light runs on across the border. Painted, they lay a strip of
    // material 0 over the neighbour's ground along every block border. A
    // box-face seam cube closes the gap to a neighbour of another level of
    // detail: it is textured as the ground's top, with vertices of its own
    // (the ground's border normals are not bent down the wall) and no
    // ground cover.
    state.normalsOnly = outside;
    state.forceTop = seam;
    state.cornerWeights = &cornerWeights[0][0];
    state.weightStride[0] = kSlots;
    state.weightStride[1] = 2 * kSlots;
    state.weightStride[2] = 4 * kSlots;
}

// ---------------------------------------------------------------------------
// COzeMeshVoxelArray

// The rule set of one face merge: the start cell's type, face numbering,
// class, tile and whether water faces are merged.
struct COzeMeshVoxelArray::SFaceRule {
    const COstrelInfo* type = nullptr;
    int32_t firstFace = 0;
    int32_t group = 0;
    int32_t cls = 0;
    int32_t tile = 1;
    float level = 0.0f;
    bool water = false;
    // The run box and the start's tile in one: the cells a merge may take.
    CIVector3 lo, hi;
};

COzeMeshVoxelArray::COzeMeshVoxelArray()
    : m_combiner(new CCSGCombiner(0.25f, kNodeDictionarySize)), m_sampleCache(kSampleCacheSize)
{
    m_name = u"COzeCreateVoxelArray";
    m_modifies = false;
    m_readsCellsFromRuns = true;
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    m_quad.count = 4;
    for (int i = 0; i < 4; ++i) {
        m_quad.vertex[i].u = uv[i][0];
        m_quad.vertex[i].v = uv[i][1];
    }
}

COzeMeshVoxelArray::~COzeMeshVoxelArray() = default;

int64_t COzeMeshVoxelArray::scratchBytes() const
{
    return int64_t(m_masks.capacity() * sizeof(uint32_t) + m_maskTouched.capacity() * sizeof(uint32_t) +
                   m_cellSlots.capacity() * sizeof(SCellSlot) + m_cellPool.capacity() * sizeof(TOstrelData) +
                   m_sideWords.capacity() * sizeof(uint16_t) + m_faceCodes.capacity() * sizeof(uint8_t));
}

void COzeMeshVoxelArray::releaseScratch()
{
    if (isRunning())
        return;
    // A freed array is made again zeroed at the next run's preparation; the
    // stale stamps and flags make that run prepare every one of them.
    std::vector<uint32_t>().swap(m_masks);
    std::vector<uint32_t>().swap(m_maskTouched);
    m_maskStamp = -1;
    m_denseMasks = false;
    std::vector<SCellSlot>().swap(m_cellSlots);
    std::vector<TOstrelData>().swap(m_cellPool);
    m_cellPoolUsed = 0;
    m_slotDim = CIVector3(0, 0, 0);
    std::vector<uint16_t>().swap(m_sideWords);
    std::vector<uint8_t>().swap(m_faceCodes);
    m_wordDim = CIVector3(0, 0, 0);
    m_wordsStale = true;
    m_denseWords = false;
    m_denseVisible = false;
    m_visibleTouched.clear();
}

void COzeMeshVoxelArray::start()
{
    COzeCreateVoxelArray::start();
    m_world = dynamic_cast<COstrelController*>(m_controller);
    m_tables = m_world ? m_world->getTables() : nullptr;
    m_voxelSize = m_world ? m_world->getVoxelSize() : 0.25f;
    m_worldTop = m_root ? m_root->getSegmentEdge().y : 1024;
    m_combiner->clear();
    m_combiner->setVoxelSize(m_voxelSize);
    m_leaf = nullptr;
    m_nodeStates.clear();
    // The merged faces of the pass before (same run) go into the masks; a
    // new run's masks start empty.
    if (m_maskStamp == m_runStamp)
        flushVisibleSides();
    prepareFaceMasks();
    prepareCellCache();
    m_typeFacesStale = true;
}

void COzeMeshVoxelArray::suspend()
{
    COzeCreateVoxelArray::suspend();
    flushVisibleSides();
    prepareCellCache();
    m_typeFacesStale = true;
}

void COzeMeshVoxelArray::prepareCellCache()
{
    if (++m_cellStamp == 0) {
        for (SCellSlot& slot : m_cellSlots)
            slot.stamp = 0;
        m_cellStamp = 1;
    }
    m_cellPoolUsed = 0;
    m_slotDim = CIVector3(0, 0, 0);
    m_wordsStale = true;
    m_denseWords = false;
    m_denseVisible = false;
    m_visibleTouched.clear();
    if (!m_root || m_box.m_max.x <= m_box.m_min.x || m_box.m_max.y <= m_box.m_min.y ||
        m_box.m_max.z <= m_box.m_min.z)
        return;
    // Cubes from the one holding min - 1 to the one holding max (one voxel
    // beyond the box on every side).
    const CIVector3 lo((m_box.m_min.x - 1) >> 3, (m_box.m_min.y - 1) >> 3, (m_box.m_min.z - 1) >> 3);
    const CIVector3 hi(m_box.m_max.x >> 3, m_box.m_max.y >> 3, m_box.m_max.z >> 3);
    const int64_t dx = int64_t(hi.x) - lo.x + 1, dy = int64_t(hi.y) - lo.y + 1, dz = int64_t(hi.z) - lo.z + 1;
    if (dx * dy * dz > kMaxCellSlots)
        return;
    m_slotMin = lo;
    m_slotDim = CIVector3(int32_t(dx), int32_t(dy), int32_t(dz));
    if (m_cellSlots.size() < size_t(dx * dy * dz))
        m_cellSlots.resize(size_t(dx * dy * dz));
}

void COzeMeshVoxelArray::fillCellSlot(SCellSlot& slot, const CIVector3& p) const
{
    slot.stamp = m_cellStamp;
    TOstrelData* cells = nullptr;
    if (m_cellPoolUsed < kMaxPoolLeaves) {
        if (m_cellPool.size() < (m_cellPoolUsed + 1) * 512)
            m_cellPool.resize((m_cellPoolUsed + 1) * 512);
        cells = m_cellPool.data() + m_cellPoolUsed * 512;
    }
    slot.kind = decodeCube(p, cells, &slot.value);
    if (slot.kind == SCellSlot::kFull) {
        slot.offset = int32_t(m_cellPoolUsed * 512);
        ++m_cellPoolUsed;
    }
}

int32_t COzeMeshVoxelArray::decodeCube(const CIVector3& p, TOstrelData* cells, TOstrelData* value) const
{
    const CIVector3 corner(p.x & ~7, p.y & ~7, p.z & ~7);
    if (!m_root || corner.y < 0 || corner.y + 8 > m_worldTop)
        return SCellSlot::kStored;
    const TOstrelData stored = m_root->getVoxelNear(p);
    COzeLeafNode* leaf = m_root->getCachedLeaf();
    if (!leaf)
        return SCellSlot::kStored;
    const CIntBox cube = leaf->cube();
    if (!cube.contains(CIntBox(corner, corner.add(CIVector3(8, 8, 8)))))
        return SCellSlot::kStored;
    if (leaf->m_kind == COzeOctreeNode::KindSingle) {
        *value = static_cast<COzeSingleNode*>(leaf)->m_value;
        return *value == stored ? SCellSlot::kSingle : SCellSlot::kStored;
    }
    if (leaf->m_kind != COzeOctreeNode::KindFull || cube.width() != 8 || !cells)
        return SCellSlot::kStored;
    const CRunLengthCode& code = static_cast<COzeFullNode*>(leaf)->m_code;
    if (code.getEdge() != 8)
        return SCellSlot::kStored;
    if (const CCacheElement* element = code.getElement())
        std::copy(element->m_array.getData(), element->m_array.getData() + 512, cells);
    else
        code.decodeInto(cells);
    // The cache answers what the storage answers.
    if (!(cells[(p.y & 7) + (p.x & 7) * 8 + (p.z & 7) * 64] == stored))
        return SCellSlot::kStored;
    return SCellSlot::kFull;
}

COzeMeshVoxelArray::SHiderWord COzeMeshVoxelArray::hiderWordOf(const TOstrelData& cell) const
{
    const STypeFaces& t = typeFaces(cell.getType());
    SHiderWord w;
    w.cls = voxelClass(t.info, cell);
    if (!t.info)
        return w;
    w.plain = t.drawn && t.cube && !t.info->nodePainted && (cell.getShapeMode() == 0 || !m_world);
    w.fire = uint8_t(cell.getFireValue());
    w.word = uint32_t(t.group + 1) << 24;
    for (int s = 0; s < 6; ++s)
        if (showsFace(t, cell, t.firstSide + s))
            w.word |= 1u << (t.firstSide + s);
    return w;
}

int COzeMeshVoxelArray::hiderIndexOf(const SHiderWord& word, uint16_t type)
{
    for (int i = 0; i < m_wordCount; ++i)
        if (m_wordTable[i].word == word.word && m_wordTable[i].cls == word.cls && m_wordTable[i].plain == word.plain) {
            SHiderWord& e = m_wordTable[i];
            if (m_wordTypes[i] != type || e.fire != word.fire)
                e.mixed = true;
            return i;
        }
    if (m_wordCount == 256)
        return -1;
    m_wordTypes[m_wordCount] = type;
    m_wordTable[m_wordCount] = word;
    m_wordTable[m_wordCount].code = faceCodeOf(word);
    return m_wordCount++;
}

uint8_t COzeMeshVoxelArray::faceCodeOf(const SHiderWord& word)
{
    const uint32_t group = word.word >> 24;
    if (group == 0 || group > 3)
        return 0;
    return uint8_t(((word.word >> ((group - 1) * 6)) & 63u) | (group << 6));
}

int COzeMeshVoxelArray::numberOf(const TOstrelData& cell)
{
    const uint32_t h = (cell.m_data[0] * 0x9E3779B1u ^ cell.m_data[1] * 0x85EBCA77u ^ cell.m_data[2] * 0xC2B2AE3Du) >>
                       (32 - kNumberMemoBits);
    SNumberMemo& m = m_numberMemo[h];
    if (m.stamp == m_numberStamp && m.cell == cell)
        return m.index;
    const int index = hiderIndexOf(hiderWordOf(cell), uint16_t(cell.getType()));
    if (index >= 0) {
        m.stamp = m_numberStamp;
        m.cell = cell;
        m.index = index;
    }
    return index;
}

namespace {

// A row of eight cell numbers of a cube, and eight bytes of the run's words.
typedef uint16_t NumberRow __attribute__((vector_size(16)));
typedef uint8_t ByteRow __attribute__((vector_size(8)));

// The first n (1 .. 8) lanes of a row of one value stored at out.
template <typename Lane, typename Row>
inline void storeLanes(Lane* out, const Row& row, int32_t n)
{
    if (n >= 8) {
        __builtin_memcpy(out, &row, sizeof row);
        return;
    }
    const Lane v = row[0];
    const Lane four[4] = {v, v, v, v};
    int32_t i = 0;
    if (n & 4) {
        __builtin_memcpy(out, four, 4 * sizeof(Lane));
        i = 4;
    }
    if (n & 2) {
        __builtin_memcpy(out + i, four, 2 * sizeof(Lane));
        i += 2;
    }
    if (n & 1)
        out[i] = v;
}

} // namespace

void COzeMeshVoxelArray::prepareHiderWords()
{
    // Nothing merged may be lost with the old visible sides.
    if (m_denseVisible)
        flushVisibleSides();
    m_wordsStale = false;
    m_denseWords = false;
    m_denseVisible = false;
    m_wordCount = 0;
    if (++m_numberStamp == 0) {
        for (SNumberMemo& m : m_numberMemo)
            m.stamp = 0;
        m_numberStamp = 1;
    }
    if (!m_usesRunWords || !m_typeFacesFit || m_slotDim.x == 0)
        return;
    const CIVector3 lo(m_box.m_min.x - 1, m_box.m_min.y - 1, m_box.m_min.z - 1);
    const int64_t dx = int64_t(m_box.m_max.x) - m_box.m_min.x + 2, dy = int64_t(m_box.m_max.y) - m_box.m_min.y + 2,
                  dz = int64_t(m_box.m_max.z) - m_box.m_min.z + 2;
    if (dx * dy * dz > kDenseMaskVoxels)
        return;
    m_wordMin = lo;
    m_wordDim = CIVector3(int32_t(dx), int32_t(dy), int32_t(dz));
    if (m_sideWords.size() < size_t(dx * dy * dz))
        m_sideWords.resize(size_t(dx * dy * dz));
    const bool codes = m_codesFit;
    if (codes && m_faceCodes.size() < size_t(dx * dy * dz))
        m_faceCodes.resize(size_t(dx * dy * dz));
    const CIVector3 hi(m_box.m_max.x + 1, m_box.m_max.y + 1, m_box.m_max.z + 1);
    const size_t strideX = size_t(dy), strideZ = size_t(dx * dy);
    TOstrelData last;
    int lastIndex = numberOf(last);
    uint8_t lastCode = lastIndex >= 0 ? m_wordTable[lastIndex].code : 0;
    const int zeroIndex = lastIndex;
    const uint8_t zeroCode = lastCode;
    // The cell numbered before the last one in the runs (the empty cell at
    // first; numberRuns runs only with its index >= 0).
    TOstrelData previous;
    int previousIndex = zeroIndex;
    // The cell's index and code become the last ones (looked up only when
    // the cell is another than the last; lastIndex < 0: the table is full).
    const auto take = [&](const TOstrelData& cell) {
        if (cell == last)
            return;
        last = cell;
        lastIndex = numberOf(cell);
        if (lastIndex >= 0)
            lastCode = m_wordTable[lastIndex].code;
    };
    // A full leaf cube of edge 8 whose runs hold its cells is numbered run by
    // run (index | code << 8 per cell into m_cubeNumbers): 1, or 0 when the
    // cube is another kind of leaf (or its decoded array changed), 2 for a
    // single-value leaf that holds the cube (its value in *single), -1 when
    // the table is full.
    const auto numberRuns = [&](const CIVector3& p, TOstrelData* single) -> int {
        const CIVector3 corner(p.x & ~7, p.y & ~7, p.z & ~7);
        if (!m_root || corner.y < 0 || corner.y + 8 > m_worldTop || zeroIndex < 0)
            return 0;
        // The leaf as the storage's reads find it; its cells are what they
        // answer (a decoded array that changed is left to them).
        COzeLeafNode* leaf = m_root->leafNear(p);
        if (!leaf)
            return 0;
        const CIntBox cube = leaf->cube();
        if (!cube.contains(CIntBox(corner, corner.add(CIVector3(8, 8, 8)))))
            return 0;
        if (leaf->m_kind == COzeOctreeNode::KindSingle) {
            *single = static_cast<COzeSingleNode*>(leaf)->m_value;
            return 2;
        }
        if (leaf->m_kind != COzeOctreeNode::KindFull || cube.width() != 8)
            return 0;
        const CRunLengthCode& code = static_cast<COzeFullNode*>(leaf)->m_code;
        // A decoded array that changed holds cells the runs do not.
        const CCacheElement* element = code.getElement();
        if (code.getEdge() != 8 || (element && element->m_changed))
            return 0;
        const uint8_t* bytes = code.codedBytes();
        const int runs = std::min(code.getRunCount(), 512);
        // The last cell and the one numbered before it (runs often take
        // turns between two values), as words and numbers in registers.
        const auto low = [](const TOstrelData& c) { return uint64_t(c.m_data[0]) | uint64_t(c.m_data[1]) << 32; };
        uint64_t lastLow = low(last), beforeLow = low(previous);
        uint32_t lastHigh = last.m_data[2], beforeHigh = previous.m_data[2];
        uint16_t number = uint16_t(lastIndex | lastCode << 8);
        uint16_t beforeNumber = uint16_t(previousIndex | m_wordTable[previousIndex].code << 8);
        for (int r = 0; r < runs; ++r) {
            const uint8_t* at = bytes + size_t(r) * kRunRecordBytes;
            const uint64_t valueLow = qel_le::get<uint64_t>(at + 2);
            const uint32_t valueHigh = qel_le::get<uint32_t>(at + 10);
            if (valueLow != lastLow || valueHigh != lastHigh) {
                uint16_t valueNumber = beforeNumber;
                if (valueLow != beforeLow || valueHigh != beforeHigh) {
                    const int index = numberOf(TOstrelData(uint32_t(valueLow), uint32_t(valueLow >> 32), valueHigh));
                    if (index < 0)
                        return -1;
                    valueNumber = uint16_t(index | m_wordTable[index].code << 8);
                }
                beforeLow = lastLow;
                beforeHigh = lastHigh;
                beforeNumber = number;
                lastLow = valueLow;
                lastHigh = valueHigh;
                number = valueNumber;
            }
            m_runNumbers[r] = number;
        }
        last = TOstrelData(uint32_t(lastLow), uint32_t(lastLow >> 32), lastHigh);
        lastIndex = number & 0xFF;
        lastCode = uint8_t(number >> 8);
        previous = TOstrelData(uint32_t(beforeLow), uint32_t(beforeLow >> 32), beforeHigh);
        previousIndex = beforeNumber & 0xFF;
        return code.decodeRunNumbers(m_runNumbers, uint16_t(zeroIndex | zeroCode << 8), m_cubeNumbers) ? 1 : 0;
    };
    uint16_t* const words = m_sideWords.data();
    uint8_t* const faceCodes = codes ? m_faceCodes.data() : nullptr;
    // The word index of the cell (x, y, z).
    const auto rowAt = [&](int32_t x, int32_t y, int32_t z) {
        return size_t(x - lo.x) * strideX + size_t(z - lo.z) * strideZ + size_t(y - lo.y);
    };
    // Cube by cube over the cell cache's slots (they cover the same cells).
    for (int32_t cz = lo.z >> 3; cz <= (hi.z - 1) >> 3; ++cz)
        for (int32_t cx = lo.x >> 3; cx <= (hi.x - 1) >> 3; ++cx)
            for (int32_t cy = lo.y >> 3; cy <= (hi.y - 1) >> 3; ++cy) {
                const CIVector3 a(std::max(cx * 8, lo.x), std::max(cy * 8, lo.y), std::max(cz * 8, lo.z));
                const CIVector3 b(std::min(cx * 8 + 8, hi.x), std::min(cy * 8 + 8, hi.y),
                                  std::min(cz * 8 + 8, hi.z));
                SCellSlot& slot =
                    m_cellSlots[size_t(cx - m_slotMin.x) + size_t(cy - m_slotMin.y) * size_t(m_slotDim.x) +
                                size_t(cz - m_slotMin.z) * size_t(m_slotDim.x) * size_t(m_slotDim.y)];
                // A cube not read yet is decoded into the scratch cells, so
                // the pool holds only what the face tests go on to read.
                int32_t kind = slot.kind;
                TOstrelData value = slot.value;
                const TOstrelData* cells = m_cellPool.data() + size_t(slot.offset);
                if (slot.stamp != m_cellStamp) {
                    const int numbered = numberRuns(a, &value);
                    if (numbered < 0)
                        return;
                    if (numbered == 1) {
                        const int32_t rows = b.y - a.y;
                        const uint16_t* n0 = m_cubeNumbers + size_t(a.x & 7) * 8 + size_t(a.z & 7) * 64 +
                                             size_t(a.y & 7);
                        if (rows == 8) {
                            // Whole rows: the low bytes are the indices, the high ones the codes.
                            for (int32_t z = a.z; z < b.z; ++z, n0 += 64) {
                                size_t at = rowAt(a.x, a.y, z);
                                const uint16_t* n = n0;
                                for (int32_t x = a.x; x < b.x; ++x, at += strideX, n += 8) {
                                    NumberRow row;
                                    __builtin_memcpy(&row, n, sizeof row);
                                    const NumberRow index = row & 0xFF;
                                    __builtin_memcpy(words + at, &index, sizeof index);
                                    if (faceCodes) {
                                        const ByteRow code = __builtin_convertvector(row >> 8, ByteRow);
                                        __builtin_memcpy(faceCodes + at, &code, sizeof code);
                                    }
                                }
                            }
                            continue;
                        }
                        for (int32_t z = a.z; z < b.z; ++z, n0 += 64) {
                            size_t at = rowAt(a.x, a.y, z);
                            const uint16_t* n = n0;
                            for (int32_t x = a.x; x < b.x; ++x, at += strideX, n += 8) {
                                for (int32_t i = 0; i < rows; ++i)
                                    words[at + size_t(i)] = uint16_t(n[i] & 0xFFu);
                                if (faceCodes)
                                    for (int32_t i = 0; i < rows; ++i)
                                        faceCodes[at + size_t(i)] = uint8_t(n[i] >> 8);
                            }
                        }
                        continue;
                    }
                    kind = numbered == 2 ? SCellSlot::kSingle : decodeCube(a, m_cubeScratch, &value);
                    cells = m_cubeScratch;
                }
                if (kind == SCellSlot::kSingle) {
                    // Rows of one value.
                    take(value);
                    if (lastIndex < 0)
                        return;
                    const int32_t rows = b.y - a.y;
                    const NumberRow index = NumberRow{} + uint16_t(lastIndex);
                    const ByteRow code = ByteRow{} + lastCode;
                    for (int32_t z = a.z; z < b.z; ++z) {
                        size_t at = rowAt(a.x, a.y, z);
                        for (int32_t x = a.x; x < b.x; ++x, at += strideX) {
                            storeLanes(words + at, index, rows);
                            if (faceCodes)
                                storeLanes(faceCodes + at, code, rows);
                        }
                    }
                    continue;
                }
                for (int32_t z = a.z; z < b.z; ++z)
                    for (int32_t x = a.x; x < b.x; ++x) {
                        const size_t at = rowAt(x, a.y, z);
                        uint16_t* out = words + at;
                        uint8_t* code = faceCodes ? faceCodes + at : nullptr;
                        const TOstrelData* row =
                            kind == SCellSlot::kFull ? cells + size_t(x & 7) * 8 + size_t(z & 7) * 64 : nullptr;
                        for (int32_t y = a.y; y < b.y; ++y, ++out) {
                            take(row ? row[y & 7] : readStoredCell(CIVector3(x, y, z)));
                            if (lastIndex < 0)
                                return;
                            *out = uint16_t(lastIndex);
                            if (code)
                                code[y - a.y] = lastCode;
                        }
                    }
            }
    m_denseWords = true;
    if (codes)
        prepareVisibleSides();
}

namespace {

// Sixteen face codes as two 64-bit lanes: the byte-wise arithmetic of the
// visible sides, eight cells to a lane (no shift below carries a bit into
// the bit of another byte that is kept).
typedef uint64_t CodeLanes __attribute__((vector_size(16)));
// The same sixteen bytes one by one, and as sixteen side words.
typedef uint8_t SideBytes __attribute__((vector_size(16)));
typedef uint16_t SideWords __attribute__((vector_size(32)));

inline CodeLanes loadLanes(const uint8_t* p)
{
    CodeLanes v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// Bit s of each byte of the result: the neighbour n hides the own side s
// (its group, the top two bits, is ownGroup, and it shows the side back,
// s ^ 1, which the shift by one moves onto bit s).
inline CodeLanes hiddenLanes(CodeLanes ownGroup, CodeLanes n, int s)
{
    const uint64_t bit = 0x0101010101010101ull << s;
    const CodeLanes groups = n & 0xC0C0C0C0C0C0C0C0ull;
    SideBytes a, b;
    __builtin_memcpy(&a, &groups, sizeof a);
    __builtin_memcpy(&b, &ownGroup, sizeof b);
    const SideBytes sameBytes = SideBytes(a == b);
    CodeLanes same;
    __builtin_memcpy(&same, &sameBytes, sizeof same);
    return ((s & 1) ? n << 1 : n >> 1) & bit & same;
}

} // namespace

uint8_t COzeMeshVoxelArray::visibleSidesOf(size_t at) const
{
    const size_t strideX = size_t(m_wordDim.y), strideZ = size_t(m_wordDim.x) * size_t(m_wordDim.y);
    const uint8_t* c = m_faceCodes.data() + at;
    const uint8_t own = *c;
    auto hides = [own](uint8_t n, int back) {
        return uint8_t(((n >> back) & 1u) & uint8_t(((n ^ own) & 0xC0u) == 0));
    };
    const uint8_t hidden = uint8_t(hides(c[-ptrdiff_t(strideX)], 1) | hides(c[strideX], 0) << 1 | hides(c[-1], 3) << 2 |
                                   hides(c[1], 2) << 3 | hides(c[-ptrdiff_t(strideZ)], 5) << 4 |
                                   hides(c[strideZ], 4) << 5);
    return uint8_t(own & 63u & ~hidden);
}

void COzeMeshVoxelArray::flushVisibleSides()
{
    for (uint32_t at : m_visibleTouched) {
        uint16_t& w = m_sideWords[at];
        w = uint16_t(w & 0x7FFFu);
        const uint32_t v = uint32_t(w >> 8);
        const uint32_t group = m_faceCodes[at] >> 6;
        const size_t dy = size_t(m_wordDim.y), dx = size_t(m_wordDim.x);
        const CIVector3 p(m_wordMin.x + int32_t(at / dy % dx), m_wordMin.y + int32_t(at % dy),
                          m_wordMin.z + int32_t(at / dy / dx));
        for (uint32_t merged = visibleSidesOf(at) & ~v & 63u; merged != 0; merged &= merged - 1)
            setMaskBit(p, int32_t((group - 1) * 6 + uint32_t(__builtin_ctz(merged))));
    }
    m_visibleTouched.clear();
}

void COzeMeshVoxelArray::prepareVisibleSides()
{
    // Called on words just filled (no visible sides in their high bytes).
    // Every voxel of the run box has its six neighbours inside the words'
    // box. Side s is hidden when the neighbour across it has the same group
    // and shows the side facing back (s ^ 1). The faces merged before (a
    // walk that was suspended goes on) are left out after.
    const size_t strideX = size_t(m_wordDim.y), strideZ = size_t(m_wordDim.x) * size_t(m_wordDim.y);
    const int32_t rows = m_box.m_max.y - m_box.m_min.y;
    // When every code that shows a side has one group, a neighbour that
    // shows the side back has the own group whenever the own cell shows a
    // side (a code without sides leaves nothing to hide): the groups need
    // no comparing.
    int32_t sideGroup = -1;
    bool oneGroup = true;
    for (int i = 0; i < m_wordCount; ++i) {
        const uint8_t code = m_wordTable[i].code;
        if ((code & 63u) == 0)
            continue;
        if (sideGroup >= 0 && sideGroup != code >> 6)
            oneGroup = false;
        sideGroup = code >> 6;
    }
    const auto fill = [&]<bool kOneGroup>() {
    for (int32_t z = m_box.m_min.z; z < m_box.m_max.z; ++z)
        for (int32_t x = m_box.m_min.x; x < m_box.m_max.x; ++x) {
            const size_t at = wordIndex(CIVector3(x, m_box.m_min.y, z));
            const uint8_t* c = m_faceCodes.data() + at;
            const uint8_t* nx = c - strideX;
            const uint8_t* px = c + strideX;
            const uint8_t* nz = c - strideZ;
            const uint8_t* pz = c + strideZ;
            uint16_t* out = m_sideWords.data() + at;
            int32_t j = 0;
            for (; j + 16 <= rows; j += 16) {
                const CodeLanes own = loadLanes(c + j);
                // Sixteen cells without sides (air) show none: their words,
                // filled just before, hold no visible sides already (nor do
                // those of cells whose sides are all hidden, below).
                if (((own[0] | own[1]) & 0x3F3F3F3F3F3F3F3Full) == 0)
                    continue;
                CodeLanes hidden;
                if constexpr (kOneGroup) {
                    hidden = (loadLanes(nx + j) >> 1 & 0x0101010101010101ull) |
                             (loadLanes(px + j) << 1 & 0x0202020202020202ull) |
                             (loadLanes(c + j - 1) >> 1 & 0x0404040404040404ull) |
                             (loadLanes(c + j + 1) << 1 & 0x0808080808080808ull) |
                             (loadLanes(nz + j) >> 1 & 0x1010101010101010ull) |
                             (loadLanes(pz + j) << 1 & 0x2020202020202020ull);
                } else {
                    const CodeLanes group = own & 0xC0C0C0C0C0C0C0C0ull;
                    hidden = hiddenLanes(group, loadLanes(nx + j), 0) | hiddenLanes(group, loadLanes(px + j), 1) |
                             hiddenLanes(group, loadLanes(c + j - 1), 2) |
                             hiddenLanes(group, loadLanes(c + j + 1), 3) |
                             hiddenLanes(group, loadLanes(nz + j), 4) | hiddenLanes(group, loadLanes(pz + j), 5);
                }
                const CodeLanes visible = own & 0x3F3F3F3F3F3F3F3Full & ~hidden;
                if ((visible[0] | visible[1]) == 0)
                    continue;
                // Into the high bytes of the cells' side words.
                SideBytes bytes;
                __builtin_memcpy(&bytes, &visible, sizeof bytes);
                SideWords words;
                __builtin_memcpy(&words, out + j, sizeof words);
                words = (words & 0xFF) | (__builtin_convertvector(bytes, SideWords) << 8);
                __builtin_memcpy(out + j, &words, sizeof words);
            }
            for (; j < rows; ++j)
                out[j] = uint16_t((out[j] & 0xFFu) | uint32_t(visibleSidesOf(at + size_t(j))) << 8);
        }
    };
    if (oneGroup)
        fill.template operator()<true>();
    else
        fill.template operator()<false>();
    m_denseVisible = true;
    prepareDenseSides();
    if (m_maskStamp != m_runStamp || !m_denseMasks)
        return;
    const size_t sx = size_t(m_maskStrideY), sxy = size_t(m_maskStrideZ);
    for (uint32_t i : m_maskTouched) {
        const CIVector3 p(m_maskBox.m_min.x + int32_t(i % sx), m_maskBox.m_min.y + int32_t(i % sxy / sx),
                          m_maskBox.m_min.z + int32_t(i / sxy));
        if (!m_box.contains(p))
            continue;
        // The masks hold these already: the cell is not listed.
        const size_t at = wordIndex(p);
        const uint32_t group = m_faceCodes[at] >> 6;
        for (uint32_t bits = m_masks[i]; bits != 0 && group != 0; bits &= bits - 1) {
            const uint32_t side = uint32_t(__builtin_ctz(bits)) - (group - 1) * 6;
            if (side < 6)
                m_sideWords[at] = uint16_t(m_sideWords[at] & ~(0x100u << side));
        }
    }
}

void COzeMeshVoxelArray::hashedFaceBit(const CIVector3& p, int32_t face)
{
    getFaceFlags(p)->m_faceMask |= 1u << face;
}

uint32_t COzeMeshVoxelArray::hashedFaceMask(const CIVector3& p)
{
    SFlagVoxelInfo** mask = m_faceFlags.find(p);
    return mask ? (*mask)->m_faceMask : 0;
}

void COzeMeshVoxelArray::prepareFaceMasks()
{
    if (m_maskStamp == m_runStamp)
        return;
    for (uint32_t i : m_maskTouched)
        m_masks[i] = 0;
    m_maskTouched.clear();
    m_maskStamp = m_runStamp;
    m_maskBox = m_box;
    const int64_t sx = m_box.m_max.x - m_box.m_min.x, sy = m_box.m_max.y - m_box.m_min.y,
                  sz = m_box.m_max.z - m_box.m_min.z;
    m_denseMasks = sx > 0 && sy > 0 && sz > 0 && sx * sy * sz <= kDenseMaskVoxels;
    if (!m_denseMasks)
        return;
    m_maskStrideY = int32_t(sx);
    m_maskStrideZ = int32_t(sx * sy);
    if (m_masks.size() < size_t(sx * sy * sz))
        m_masks.resize(size_t(sx * sy * sz), 0);
}



int COzeMeshVoxelArray::nodeMeshEdge() const
{
    return m_pass == kPassSmooth ? 2 : m_pass == kPassBlocks ? 8 : 4;
}

int32_t COzeMeshVoxelArray::filterChildrenForPass(STraverseNodeInfo* info, int edge)
{
    const uint16_t passBit = m_pass == kPassSmooth ? kSmoothBit : m_pass == kPassBlocks ? kFaceBit : kWaterBit;
    const int32_t required = m_useFlags && edge > nodeMeshEdge() ? kNeedsUpdate : passBit;
    return filterChildMask(m_box, info, required);
}

void COzeMeshVoxelArray::sampleLevel(SPropertyCacheElement& s)
{
    ++m_sampleRequests;
    // Unsigned arithmetic: the positions may be negative.
    const uint32_t h = (uint32_t(s.x) + 23u * uint32_t(s.y) + 7u * uint32_t(s.z) + 1993u * uint32_t(s.size)) &
                       0x0FFFFFFFu;
    SPropertyCacheElement& e = m_sampleCache[h % uint32_t(kSampleCacheSize)];
    if (e.stamp == m_runStamp && e.x == s.x && e.y == s.y && e.z == s.z && e.size == s.size) {
        s.density = e.density;
        s.flags0 = e.flags0;
        s.flags1 = e.flags1;
        s.shapeClass = e.shapeClass;
        return;
    }
    ++m_statistics[3];
    if (s.y < 0 || s.y >= m_worldTop || !m_root) {
        s.density = kNoDensity;
        s.flags0 = s.flags1 = 0;
        s.shapeClass = 0;
    } else {
        SPropertyRecord record;
        m_root->lookupVoxel(CIVector3(s.x, s.y, s.z), nullptr, &record, s.size);
        s.density = record.m_density;
        s.flags0 = record.m_updateFlags0;
        s.flags1 = record.m_updateFlags1;
        s.shapeClass = record.m_shapeClass;
    }
    s.stamp = m_runStamp;
    e = s;
}

// ---------------------------------------------------------------------------
// The walk

int COzeMeshVoxelArray::enterNode(const CIntBox& box, STraverseNodeInfo* info, qel_refptr<CTemporaryData>* temp,
                                  CSysIProperty* uniform)
{
    info->mask = 0;
    const int n = box.width();
    const int L = log2Of(n);
    if (m_pass == kPassSmooth)
        if (SOzeCreateInfo* b = bindingOfLevel(L))
            polygoniseCell(*b, nullptr, box.m_min, n, TOstrelData());
    if (m_minLevel >= L)
        return 0;
    SOzeCreateInfo* b0 = bindingOfLevel(0);
    const int edge = nodeMeshEdge();
    const int kind = m_pass == kPassSmooth ? 0 : m_pass == kPassBlocks ? 1 : 2;
    int state = 0;
    if (b0 && temp && n >= edge) {
        auto* mesh = dynamic_cast<CTemporaryMeshData*>(temp->get());
        // A uniform node larger than the mesh edge keeps the mesh of all its
        // voxels itself: it has no nodes below to keep it. A node that was
        // such a node and has split since lets its old ranges go.
        if (n == edge || (uniform && n > edge)) {
            state = kMeshNode;
            if (!mesh) {
                mesh = m_spareMesh ? m_spareMesh.get() : new CTemporaryMeshData();
                mesh->m_kind = kind;
                *temp = mesh;
                m_spareMesh = nullptr;
            }
            if (mesh->m_kind == kind || mesh->m_kind == 4) {
                mesh->m_kind = kind;
                if (b0->painter)
                    b0->painter->setOneMeshData(&mesh->m_first);
                state |= kRecording;
            }
            if (m_pass == kPassBlocks)
                m_combiner->setOrigin(box.m_min);
        } else if (mesh && n > edge && mesh->m_kind == kind) {
            if (b0->painter) {
                b0->painter->setOneMeshData(&mesh->m_first);
                b0->painter->setOneMeshData(nullptr);
            }
            *temp = nullptr;
        }
    }
    if (uniform) {
        if (b0 || m_pass == kPassWater)
            meshUniformNode(box, uniform->m_record, info->leafInfo);
        return state;
    }
    filterChildrenForPass(info, n);
    return state;
}

void COzeMeshVoxelArray::leaveNode(qel_refptr<CTemporaryData>& temp, int state)
{
    SOzeCreateInfo* b0 = bindingOfLevel(0);
    if (!b0)
        return;
    if ((state & kMeshNode) && m_pass == kPassBlocks) {
        for (const SOzeCreateInfo& b : m_bindings)
            if (b.painter)
                m_combiner->output(*b.painter);
        m_combiner->clear();
    }
    if (state & kRecording) {
        if (b0->painter)
            b0->painter->setOneMeshData(nullptr);
        auto* mesh = dynamic_cast<CTemporaryMeshData*>(temp.get());
        if (mesh && mesh->m_first.m_a == -1 && !mesh->m_first.m_next) {
            // Held by the node alone and as made: kept for the next node.
            if (!m_spareMesh && mesh->getRefCount() == 1 && mesh->m_first.getRefCount() == 1 &&
                mesh->m_first.m_b == -1 && mesh->m_first.m_c == 0)
                m_spareMesh = mesh;
            temp = nullptr;
        }
    }
}

void COzeMeshVoxelArray::selectChildren(COzeInnerNode*, STraverseNodeInfo* info)
{
    // Inner nodes are 16 wide or more: they never carry a node mesh.
    enterNode(*info->box, info, nullptr, nullptr);
}

void COzeMeshVoxelArray::endNode(COzeInnerNode*, STraverseNodeInfo*) {}

void COzeMeshVoxelArray::visitSingleLeaf(COzeSingleNode*, STraverseNodeInfo* info)
{
    info->descend = true;
}

int COzeMeshVoxelArray::visitFullLeaf(COzeFullNode*, STraverseNodeInfo* info)
{
    info->descend = true;
    return 0;
}

void COzeMeshVoxelArray::processNode(CSysIProperty* node, STraverseNodeInfo* info)
{
    m_leaf = info->leafInfo;
    m_nodeStates.push_back(enterNode(*info->box, info, &node->m_tempData, node->isSplit() ? nullptr : node));
    // A node mesh of the block pass: its cells are walked here, in the
    // walker's order, and the walker goes on to the node's end.
    STraverseLeafInfo* leaf = info->leafInfo;
    if (!m_walksNodeMeshes || m_pass != kPassBlocks || info->box->width() != nodeMeshEdge() || (info->mask & ~kTraverseSplitRequest) == 0 ||
        (info->mask & kTraverseSplitRequest) || node->getKind() != 1 || !leaf || !leaf->leaf ||
        (!leaf->isSingle && leaf->leaf->m_kind != COzeOctreeNode::KindFull))
        return;
    m_runReader.code = nullptr;
    // The painters are placed only where they are read (beginBlockCell),
    // and at the last cell once the walk ends, also when it throws.
    struct SPlacing {
        COzeMeshVoxelArray& m;
        ~SPlacing()
        {
            m.placePending();
            m.m_placesLater = false;
        }
    } placing{*this};
    m_placesLater = paintersPlacePlainly();
    m_stepsInPlace += meshPropertyChildren(node, *info->box, info->mask, leaf);
    info->mask = 0;
}

bool COzeMeshVoxelArray::paintersPlacePlainly() const
{
    for (const SOzeCreateInfo& b : m_bindings)
        if (b.painter && !b.painter->keepsOwnSetBlock())
            return false;
    return true;
}

// Inline: the block pass reads every cell with faces through it.
inline TOstrelData COzeMeshVoxelArray::readLeafCell(const CRunLengthCode& code, const CIVector3& c)
{
    // A decoded array holds what the runs hold unless it changed; the runs
    // are the smaller bytes to read (the filling of the words read them).
    const int n = code.getEdge();
    if (const CCacheElement* element = code.getElement())
        if (element->m_changed)
            return element->m_array.getData()[c.y + c.x * n + c.z * n * n];
    SRunReader& r = m_runReader;
    if (r.code != &code || r.changes != CRunLengthCode::changeCount()) {
        r.code = &code;
        r.changes = CRunLengthCode::changeCount();
        r.valid = code.placeSteps(r.steps) && code.codedBytes();
        r.at = -1;
    }
    if (!r.valid)
        return code.readCell(c.x, c.y, c.z);
    // As the code's readCell, from the run found last when the cell lies
    // at or after its start, else from the run its eighth starts in.
    const int place = c.x * r.steps[0] + c.y * r.steps[1] + c.z * r.steps[2];
    CRunLengthCode::SRunCursor cursor{r.at, r.covered};
    if (r.at < 0 || place < r.covered)
        cursor = code.cursorFor(place);
    const TOstrelData cell = code.readCellFrom(place, cursor);
    r.at = cursor.at;
    r.covered = cursor.covered;
    return cell;
}

namespace {

// The cells of a final node whose flags have the bit, as a mask (bit i for
// entry i), written out so that no loop is left to the optimiser.
inline uint32_t cellsWithFlag(const SVoxelProperty (&v)[8], uint16_t bit)
{
    const auto has = [bit](const SVoxelProperty& e, uint32_t mask) { return (e.flags & bit) ? mask : 0u; };
    return has(v[0], 1u) | has(v[1], 2u) | has(v[2], 4u) | has(v[3], 8u) | has(v[4], 16u) | has(v[5], 32u) |
           has(v[6], 64u) | has(v[7], 128u);
}

} // namespace

int32_t COzeMeshVoxelArray::meshPropertyChildren(CSysIProperty* p, const CIntBox& box, int32_t mask,
                                                 STraverseLeafInfo* leafInfo)
{
    int32_t steps = 0;
    const int edge = box.width();
    auto* full = leafInfo->isSingle ? nullptr : static_cast<COzeFullNode*>(leafInfo->leaf);
    const int n = full ? full->getEdge() : 0;
    // The run's words and visible sides describe the cells as they are.
    const auto wordsValid = [&] { return bindingOfLevel(0) && !m_typeFacesStale && !m_wordsStale && m_denseVisible; };
    // A node inside the leaf's cells and the run box (as nodes mostly are)
    // needs neither test per cell, and its cells' words lie at fixed steps
    // from its first.
    const CIVector3 lo = box.m_min.sub(leafInfo->leafBox.m_min), hi = box.m_max.sub(leafInfo->leafBox.m_min);
    const bool inLeaf = lo.x >= 0 && lo.y >= 0 && lo.z >= 0 && hi.x <= n && hi.y <= n && hi.z <= n;
    const bool inRun = wordsValid() && m_box.contains(box);
    const size_t stepX = size_t(m_wordDim.y), stepZ = size_t(m_wordDim.x) * size_t(m_wordDim.y);
    // The words of a final node's eight cells from its first.
    const size_t offsets[8] = {0, stepX, 1, stepX + 1, stepZ, stepZ + stepX, stepZ + 1, stepZ + stepX + 1};
    // The cells of a final node (box b, first word at0) inside the leaf and
    // the run box selected by cells: the side word first, the position and
    // the cell only where they are needed.
    const auto meshCellsInPlace = [&](CSysIFinalNode* f, const CIntBox& b, uint32_t cells, size_t at0) {
        int32_t taken = 0;
        // The plain cubes in a row are counted here and only the last one is
        // noted for the painters, where beginBlockCell notes them later
        // (otherwise each is placed as it comes).
        const bool later = m_placesLater;
        const bool blocks = m_pass == kPassBlocks;
        int64_t counted = 0;
        int last = -1;
        const auto note = [&] {
            if (last >= 0) {
                m_placeAt = CIVector3(b.m_min.x + (last & 1), b.m_min.y + ((last >> 1) & 1),
                                      b.m_min.z + ((last >> 2) & 1));
                m_placePending = true;
                last = -1;
            }
            m_statistics[1] += counted;
            counted = 0;
        };
        for (; cells != 0; cells &= cells - 1) {
            const int i = __builtin_ctz(cells);
            const SVoxelProperty& entry = f->m_voxels[i];
            const CIVector3 pos(b.m_min.x + (i & 1), b.m_min.y + ((i >> 1) & 1), b.m_min.z + ((i >> 2) & 1));
            if (entry.flags & kFaceBit) {
                // A plain cube whose faces are all merged or hidden: what
                // meshBlockCell would do for it, without reading the cell.
                const size_t at = at0 + offsets[i];
                const uint32_t w = m_sideWords[at];
                const SHiderWord& pair = m_wordTable[w & 0xFFu];
                if ((w & 0x3F00u) == 0 && pair.plain) {
                    if (later) {
                        last = i;
                        ++counted;
                    } else {
                        beginBlockCell(pos);
                    }
                    taken += kBlockCellSteps;
                    continue;
                }
                // One with faces left, of a pair that tells its type: the
                // same from the pair.
                if (pair.plain && !pair.mixed && blocks && !m_typeFacesStale && !m_wordsStale && m_denseVisible) {
                    note();
                    m_leaf = leafInfo;
                    meshPlainCell(int(w & 0xFFu), pos, at);
                    taken += kBlockCellSteps;
                    continue;
                }
            }
            note();
            const TOstrelData cell = readLeafCell(full->m_code, pos.sub(leafInfo->leafBox.m_min));
            m_leaf = leafInfo;
            taken += meshVoxel(entry.flags, entry.density, entry.material, pos, cell, leafInfo);
        }
        note();
        m_leaf = leafInfo;
        return taken;
    };
    if (edge > 2) {
        // Children of edge 4 (each a visit and an end for the walker), then
        // of edge 2 (a visit each, their end inline).
        auto* node = static_cast<CSysINode*>(p);
        const int half = edge / 2;
        const int childKind = half > 2 ? 1 : 2;
        // The children lie below the node mesh edge (this node is a node
        // mesh or below one), where no mesh is kept: a uniform child is
        // meshed as a whole, a split one gets its children of the pass.
        const bool childLevel = m_minLevel < log2Of(half);
        // Final children inside the leaf and the run box: their cells of the
        // pass are those with the face bit (the run box selects them all),
        // walked in place.
        const bool finalInPlace = half == 2 && childLevel && full && inLeaf && inRun;
        const size_t at0 = finalInPlace ? wordIndex(box.m_min) : 0;
        for (int i = 0; i < 8; ++i) {
            CSysIProperty* c = node->m_children[i].get();
            if (!(mask & (1 << i)) || !c)
                continue;
            const int32_t x = box.m_min.x + ((i & 1) ? half : 0), y = box.m_min.y + ((i & 2) ? half : 0),
                          z = box.m_min.z + ((i & 4) ? half : 0);
            CIntBox childBox(x, y, z, x + half, y + half, z + half);
            if (finalInPlace && c->getKind() == 2) {
                // A final node is always split: its cells with the face bit
                // are the pass's.
                auto* f = static_cast<CSysIFinalNode*>(c);
                m_leaf = leafInfo;
                const uint32_t cells = cellsWithFlag(f->m_voxels, kFaceBit);
                ++steps;
                if (cells != 0) {
                    // As a call for the child: its words may have gone stale.
                    if (wordsValid())
                        steps += meshCellsInPlace(f, childBox, cells,
                                                  at0 + size_t(i & 1) * 2 * stepX + size_t((i >> 1) & 1) * 2 +
                                                      size_t((i >> 2) & 1) * 2 * stepZ);
                    else
                        steps += meshPropertyChildren(c, childBox, int32_t(cells), leafInfo);
                }
                f->CSysIFinalNode::recomputeFlags();
                continue;
            }
            STraverseNodeInfo info;
            info.leafInfo = leafInfo;
            info.box = &childBox;
            fillPropertyChildFlags(c, &info);
            m_leaf = leafInfo;
            const bool split = c->isSplit();
            info.mask = 0;
            if (childLevel && !split) {
                if (bindingOfLevel(0))
                    meshUniformNode(childBox, c->m_record, leafInfo);
            } else if (childLevel) {
                filterChildMask(m_box, &info, kFaceBit);
            }
            ++steps;
            if ((info.mask & ~kTraverseSplitRequest) != 0 && split && c->getKind() == childKind)
                steps += meshPropertyChildren(c, childBox, info.mask, leafInfo);
            c->recomputeFlags();
            if (half > 2)
                ++steps;
        }
        return steps;
    }
    auto* f = static_cast<CSysIFinalNode*>(p);
    if (full && inLeaf && inRun)
        return meshCellsInPlace(f, box, uint32_t(mask) & 0xFFu, wordIndex(box.m_min));
    const bool words = wordsValid();
    for (int i = 0; i < 8; ++i) {
        if (!(mask & (1 << i)))
            continue;
        const CIVector3 pos(box.m_min.x + (i & 1), box.m_min.y + ((i >> 1) & 1), box.m_min.z + ((i >> 2) & 1));
        TOstrelData cell = leafInfo->value;
        if (full) {
            const CIVector3 local = pos.sub(leafInfo->leafBox.m_min);
            if (!inLeaf &&
                (local.x < 0 || local.y < 0 || local.z < 0 || local.x >= n || local.y >= n || local.z >= n))
                continue;
            // As in place, with the tests per cell.
            const SVoxelProperty& entry = f->m_voxels[i];
            if ((entry.flags & kFaceBit) && words && m_box.contains(pos)) {
                const uint32_t w = m_sideWords[wordIndex(pos)];
                if ((w & 0x3F00u) == 0 && m_wordTable[w & 0xFFu].plain) {
                    beginBlockCell(pos);
                    m_leaf = leafInfo;
                    steps += kBlockCellSteps;
                    continue;
                }
            }
            cell = readLeafCell(full->m_code, local);
        }
        m_leaf = leafInfo;
        const SVoxelProperty& entry = f->m_voxels[i];
        steps += meshVoxel(entry.flags, entry.density, entry.material, pos, cell, leafInfo);
    }
    return steps;
}

void COzeMeshVoxelArray::endPropertyNode(CSysIProperty* node, STraverseNodeInfo*)
{
    // Property nodes end in the order they began (innermost first).
    if (m_nodeStates.empty())
        return;
    const int state = m_nodeStates.back();
    m_nodeStates.pop_back();
    leaveNode(node->m_tempData, state);
}

int COzeMeshVoxelArray::processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                                     STraverseLeafInfo* leafInfo)
{
    m_leaf = leafInfo;
    return meshVoxel(entry->flags, entry->density, entry->material, position, *cell, leafInfo);
}

inline int COzeMeshVoxelArray::meshVoxel(uint16_t flags, uint8_t densityByte, uint16_t material, const CIVector3& p,
                                  const TOstrelData& cell, STraverseLeafInfo* leafInfo)
{
    SOzeCreateInfo* b0 = bindingOfLevel(0);
    if (m_pass == kPassSmooth && b0) {
        SPropertyCacheElement s;
        s.x = p.x;
        s.y = p.y;
        s.z = p.z;
        s.size = 1;
        s.density = float(densityByte) / 127.0f;
        s.flags0 = s.flags1 = flags;
        s.shapeClass = material;
        polygoniseCell(*b0, &s, p, 1, cell);
        return 2;
    }
    if (m_pass == kPassBlocks && b0)
        return (flags & kFaceBit) ? (meshBlockCell(cell, p, leafInfo), kBlockCellSteps) : 1;
    if (m_pass == kPassWater)
        return (flags & kWaterBit) ? (meshWaterCell(cell, p, leafInfo), 2) : 1;
    return 1;
}

void COzeMeshVoxelArray::meshUniformNode(const CIntBox& box, const SPropertyRecord& record,
                                         STraverseLeafInfo* leafInfo)
{
    const uint16_t passBit = m_pass == kPassSmooth ? kSmoothBit : m_pass == kPassBlocks ? kFaceBit : kWaterBit;
    if (!(record.m_updateFlags0 & passBit))
        return;
    const uint8_t density = densityToByte(record.m_density);
    const CIntBox b(std::max(box.m_min.x, m_box.m_min.x), std::max(box.m_min.y, m_box.m_min.y),
                    std::max(box.m_min.z, m_box.m_min.z), std::min(box.m_max.x, m_box.m_max.x),
                    std::min(box.m_max.y, m_box.m_max.y), std::min(box.m_max.z, m_box.m_max.z));
    for (int z = b.m_min.z; z < b.m_max.z; ++z)
        for (int x = b.m_min.x; x < b.m_max.x; ++x)
            for (int y = b.m_min.y; y < b.m_max.y; ++y) {
                const CIVector3 p(x, y, z);
                meshVoxel(record.m_updateFlags0, density, record.m_shapeClass, p, readCell(p), leafInfo);
            }
}

TOstrelData COzeMeshVoxelArray::readStoredCell(const CIVector3& p) const
{
    if (m_leaf && m_leaf->leaf && m_leaf->leafBox.contains(p)) {
        if (m_leaf->isSingle)
            return m_leaf->value;
        if (const TOstrelData* c = m_leaf->leaf->getVoxelPtr(p.sub(m_leaf->leafBox.m_min)))
            return *c;
    }
    return m_root ? m_root->getVoxel(p) : TOstrelData();
}

// ---------------------------------------------------------------------------
// Smooth cells

bool COzeMeshVoxelArray::cornerDensity(const SPropertyCacheElement& s, int a, bool skipWithoutData,
                                       float* density) const
{
    if (s.density <= 2.0f) {
        *density = s.density;
        return true;
    }
    if (skipWithoutData && a == 1)
        return false;
    *density = (s.flags0 & kSolidBit) ? 1.5f : 0.0f;
    return true;
}

int COzeMeshVoxelArray::cornerMaterial(const SPropertyCacheElement& s, const CIVector3& p, int a)
{
    auto valid = [this](uint16_t cls) {
        if (cls == kNoMaterial)
            return false;
        if (cls >= SMeshCube::kSlots) {
            if (!m_reportedClass) {
                m_reportedClass = true;
                qelLogLine("COzeCreateVoxelArray: class " + std::to_string(cls) +
                           " is beyond the mesher's 256 material slots; meshed without material");
            }
            return false;
        }
        return true;
    };
    if (!valid(s.shapeClass))
        return -1;
    SPropertyCacheElement u;
    u.x = p.x;
    u.y = p.y + a;
    u.z = p.z;
    u.size = a;
    sampleLevel(u);
    if (valid(u.shapeClass) && m_tables &&
        m_tables->getMaterialInfo(u.shapeClass)->priority > m_tables->getMaterialInfo(s.shapeClass)->priority)
        return u.shapeClass;
    return s.shapeClass;
}

void COzeMeshVoxelArray::registerCorner(int material, int corner)
{
    if (material < 0)
        return;
    COstrelMaterialInfo* info = m_tables ? m_tables->getMaterialInfo(material) : nullptr;
    const int slot = m_cube.registerMaterial(material, info);
    if (slot >= 0)
        m_cube.cornerWeights[corner][slot] = 1.0f;
}

bool COzeMeshVoxelArray::polygonise(COstrelPainter* painter, int a)
{
    if (m_cube.materialCount == 0)
        m_cube.registerMaterial(0, m_tables ? m_tables->getMaterialInfo(0) : nullptr);
    m_cube.prepareState();
    SDensityCube values;
    values.base = m_densities;
    values.stride[0] = 1;
    values.stride[1] = 2;
    values.stride[2] = 4;
    const float fa = float(a);
    return polygoniseCube(*painter, values, m_cube.state, CVector3(0.5f, 0.5f, 0.5f), CVector3(fa, fa, fa));
}

void COzeMeshVoxelArray::polygoniseCell(const SOzeCreateInfo& binding, const SPropertyCacheElement* known,
                                        const CIVector3& p, int a, const TOstrelData& cell)
{
    COstrelPainter* painter = binding.painter;
    m_cube.begin(a);
    m_cube.level = float(cell.getFireValue()) / 15.0f;
    ++m_statistics[0];
    if (!painter)
        return;
    painter->setBlock(p, m_voxelSize);
    SPropertyCacheElement own;
    if (known) {
        own = *known;
        own.stamp = m_runStamp;
        const uint32_t h = (uint32_t(p.x) + 23u * uint32_t(p.y) + 7u * uint32_t(p.z) + 1993u * uint32_t(a)) &
                           0x0FFFFFFFu;
        m_sampleCache[h % uint32_t(kSampleCacheSize)] = own;
    } else {
        own.x = p.x;
        own.y = p.y;
        own.z = p.z;
        own.size = a;
        sampleLevel(own);
        if (a != 1 && !(own.flags0 & kSmoothBit))
            return;
    }
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const int corner = x + 2 * y + 4 * z;
                const CIVector3 q(p.x + x * a, p.y + y * a, p.z + z * a);
                SPropertyCacheElement s = own;
                if (corner != 0) {
                    s.x = q.x;
                    s.y = q.y;
                    s.z = q.z;
                    s.size = a;
                    sampleLevel(s);
                }
                if (!cornerDensity(s, a, true, &m_densities[corner]))
                    return;
                registerCorner(cornerMaterial(s, q, a), corner);
            }
    if (polygonise(painter, a))
        ++m_statistics[2];
    seams(binding, p, a);
}

void COzeMeshVoxelArray::seams(const SOzeCreateInfo& binding, const CIVector3& p, int a)
{
    const CIVector3 lo = m_box.m_min, hi = m_box.m_max;
    // Per axis (z, y, x as the faces are tested): the in-plane axes whose
    // range the cell must lie in, and the axis along which the seam row of
    // three runs.
    struct Face {
        int axis, inA, inB, along;
    };
    static const Face kFaces[3] = {{2, 0, 1, 1}, {1, 0, 2, 0}, {0, 1, 2, 1}};
    for (const Face& f : kFaces) {
        const bool inside = axisOf(p, f.inA) >= axisOf(lo, f.inA) && axisOf(p, f.inA) < axisOf(hi, f.inA) &&
                            axisOf(p, f.inB) >= axisOf(lo, f.inB) && axisOf(p, f.inB) < axisOf(hi, f.inB);
        if (!inside)
            continue;
        for (int high = 0; high < 2; ++high) {
            const int plane = high ? axisOf(hi, f.axis) - a : axisOf(lo, f.axis);
            if (axisOf(p, f.axis) != plane)
                continue;
            meshBoundaryFace(binding, p, a, f.axis, high != 0);
            meshBoundaryFace(binding, moved(p, f.along, a), a, f.axis, high != 0);
            meshBoundaryFace(binding, moved(p, f.along, -a), a, f.axis, high != 0);
            meshOutsideCell(binding, moved(p, f.axis, high ? a : -a), a);
        }
    }
}

void COzeMeshVoxelArray::meshBoundaryFace(const SOzeCreateInfo& binding, const CIVector3& p, int a, int axis,
                                          bool high)
{
    COstrelPainter* painter = binding.painter;
    if (!painter)
        return;
    m_cube.begin(a);
    m_cube.level = 0.0f;
    const int inA = axis == 0 ? 1 : 0;
    const int inB = axis == 2 ? 1 : 2;
    const int plane = axisOf(p, axis) + (high ? a : 0);
    const int insideSide = high ? 0 : 1;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            CIVector3 q = withAxis(p, axis, plane);
            q = moved(moved(q, inA, i * a), inB, j * a);
            SPropertyCacheElement s;
            s.x = q.x;
            s.y = q.y;
            s.z = q.z;
            s.size = a;
            sampleLevel(s);
            int c[3] = {0, 0, 0};
            c[inA] = i;
            c[inB] = j;
            c[axis] = insideSide;
            const int in = c[0] + 2 * c[1] + 4 * c[2];
            c[axis] = 1 - insideSide;
            const int out = c[0] + 2 * c[1] + 4 * c[2];
            cornerDensity(s, a, false, &m_densities[in]);
            m_densities[out] = -10000.0f;
            const int material = cornerMaterial(s, q, a);
            registerCorner(material, in);
            registerCorner(material, out);
        }
    m_cube.seam = true;
    CIVector3 origin;
    float scale = 0.0f;
    painter->getBlock(origin, scale);
    painter->setBlock(moved(p, axis, high ? a : -a), scale);
    polygonise(painter, a);
    painter->setBlock(origin, scale);
    m_cube.seam = false;
}

void COzeMeshVoxelArray::meshOutsideCell(const SOzeCreateInfo& binding, const CIVector3& p, int a)
{
    COstrelPainter* painter = binding.painter;
    if (!painter)
        return;
    m_cube.begin(a);
    m_cube.level = 0.0f;
    for (int z = 0; z < 2; ++z)
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                SPropertyCacheElement s;
                s.x = p.x + x * a;
                s.y = p.y + y * a;
                s.z = p.z + z * a;
                s.size = a;
                sampleLevel(s);
                cornerDensity(s, a, false, &m_densities[x + 2 * y + 4 * z]);
            }
    m_cube.registerMaterial(0, m_tables ? m_tables->getMaterialInfo(0) : nullptr);
    m_cube.outside = true;
    CIVector3 origin;
    float scale = 0.0f;
    painter->getBlock(origin, scale);
    painter->setBlock(p, scale);
    polygonise(painter, a);
    painter->setBlock(origin, scale);
    m_cube.outside = false;
}

// ---------------------------------------------------------------------------
// Block and water faces

const COstrelInfo* COzeMeshVoxelArray::blockInfo(uint32_t type) const
{
    return m_tables && type < uint32_t(COstrelTables::kBlockTypeCount) ? m_tables->blockInfoOf(int32_t(type))
                                                                       : nullptr;
}

const COstrelSideInfo* COzeMeshVoxelArray::side(int s) const
{
    const std::vector<COstrelSideInfo>& sides = m_tables->getSideInfos();
    return s >= 0 && size_t(s) < sides.size() ? &sides[size_t(s)] : nullptr;
}

int32_t COzeMeshVoxelArray::voxelClass(const COstrelInfo* T, const TOstrelData& cell) const
{
    if (!T)
        return 0;
    const uint32_t m = cell.getMaterial();
    if (m == 0)
        return T->material;
    return m - 1 < T->additionalMaterials.size() ? T->additionalMaterials[m - 1] : 0;
}

inline const COzeMeshVoxelArray::SQuadLook* COzeMeshVoxelArray::readLook(int32_t cls, int axis) const
{
    const size_t at = size_t(cls) * 3 + size_t(axis);
    return m_tables && cls >= 0 && cls < COstrelTables::kMaterialCount && axis >= 0 && axis <= 2 &&
                   at < m_quadLooks.size() && m_quadLooks[at].stamp == m_quadLookStamp
               ? &m_quadLooks[at]
               : nullptr;
}

inline const COzeMeshVoxelArray::SQuadLook* COzeMeshVoxelArray::quadLook(int32_t cls, int axis)
{
    const SQuadLook* q = readLook(cls, axis);
    return q ? q : newQuadLook(cls, axis);
}

const COzeMeshVoxelArray::SQuadLook* COzeMeshVoxelArray::newQuadLook(int32_t cls, int A)
{
    const size_t at = size_t(cls) * 3 + size_t(A);
    if (!m_tables || cls < 0 || cls >= COstrelTables::kMaterialCount || A < 0 || A > 2 || at >= m_quadLooks.size())
        return nullptr;
    SQuadLook* q = &m_quadLooks[at];
    readQuadLook(*q, *m_tables->getMaterialInfo(cls), A);
    q->stamp = m_quadLookStamp;
    return q;
}

void COzeMeshVoxelArray::readQuadLook(SQuadLook& q, COstrelMaterialInfo& info, int A)
{
    const SOstrelSubLayer& rect = info.getLayerSet(0).sub[A];
    const int uAxis = A == 0 ? 2 : 0;
    const int vAxis = A == 1 ? 2 : 1;
    q.flat = info.layerFlags[A];
    q.layer = int32_t(rect.corner0.z);
    q.tile = std::clamp(info.globalRepeat, 1, kMaxTile);
    q.u0 = rect.corner0.x;
    q.v0 = rect.corner0.y;
    q.du = rect.corner1.x - rect.corner0.x;
    q.dv = rect.corner1.y - rect.corner0.y;
    q.repeatU = float(std::max(info.layerRepeat[uAxis], 1));
    q.repeatV = float(std::max(info.layerRepeat[vAxis], 1));
}

inline int32_t COzeMeshVoxelArray::tileSize(int32_t cls)
{
    // From a class's look of this run when there is one; not by reading a
    // look, which gives a material without layers its first layer set.
    const SQuadLook* look = readLook(cls, 0);
    return look ? look->tile : storedTileSize(cls);
}

int32_t COzeMeshVoxelArray::storedTileSize(int32_t cls) const
{
    const COstrelMaterialInfo* info = m_tables ? m_tables->getMaterialInfo(cls) : nullptr;
    return std::clamp(info ? info->globalRepeat : 1, 1, kMaxTile);
}

bool COzeMeshVoxelArray::hasFace(const COstrelInfo* T, const TOstrelData& cell, int32_t faceNumber) const
{
    if (!T)
        return false;
    const int s = blockSideOfFace(faceNumber, T->firstSide);
    if (s < 0 || size_t(s) >= T->sides.size() || !T->sides[size_t(s)])
        return false;
    const uint32_t mode = cell.getShapeMode();
    if (mode == 0 || T->blockKind != 0 || !m_world)
        return true;
    return shapeCovers(cell, s);
}

bool COzeMeshVoxelArray::shapeCovers(const TOstrelData& cell, int s) const
{
    // A shaped cube shows only the faces its shape covers completely.
    const uint32_t mode = cell.getShapeMode();
    if (int32_t(mode) >= m_world->getGeneratorCount())
        return true;
    CBaseOstrelGenerator* g = m_world->getGenerator(int32_t(mode));
    return g && (g->getCoveredFaces(cell.getShapeType()) & (1 << s)) != 0;
}

void COzeMeshVoxelArray::prepareTypeFaces()
{
    m_typeFacesStale = false;
    forgetQuadLooks();
    if (m_quadLooks.size() < size_t(COstrelTables::kMaterialCount) * 3)
        m_quadLooks.resize(size_t(COstrelTables::kMaterialCount) * 3);
    m_typeFaces.assign(m_tables ? size_t(COstrelTables::kBlockTypeCount) : 0, STypeFaces());
    for (size_t type = 0; type < m_typeFaces.size(); ++type) {
        const COstrelInfo* T = m_tables->blockInfoOf(int32_t(type));
        if (!T)
            continue;
        STypeFaces& t = m_typeFaces[type];
        t.info = T;
        t.firstSide = T->firstSide;
        t.group = T->firstSide / 6;
        for (size_t s = 0; s < 6 && s < T->sides.size(); ++s)
            if (T->sides[s])
                t.sides = uint8_t(t.sides | (1u << s));
        t.drawn = T->isDrawn;
        t.cube = T->blockKind == 0;
    }
    // The hider words hold face numbers below 24 and groups below 4.
    m_typeFacesFit = !m_typeFaces.empty();
    m_codesFit = m_typeFacesFit;
    for (const STypeFaces& t : m_typeFaces) {
        if (t.info && (t.firstSide < 0 || t.firstSide > 18))
            m_typeFacesFit = false;
        if (t.info && t.firstSide != 0 && t.firstSide != 6 && t.firstSide != 12)
            m_codesFit = false;
    }
    // The visible sides assume the plain cube's side records: one hider,
    // the neighbour across, showing the side facing back.
    static const int across[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const std::vector<COstrelSideInfo>* sides = m_tables ? &m_tables->getSideInfos() : nullptr;
    if (!sides || sides->size() < 6)
        m_codesFit = false;
    for (size_t s = 0; s < 6 && m_codesFit; ++s) {
        const SOstrelSideList& h = (*sides)[s].hiders;
        if (h.count != 1 || h.entries[0].side != int32_t(s ^ 1) || h.entries[0].dx != across[s][0] ||
            h.entries[0].dy != across[s][1] || h.entries[0].dz != across[s][2])
            m_codesFit = false;
    }
}

bool COzeMeshVoxelArray::isHidden(const SFaceRule& rule, const CIVector3& p, int s) const
{
    const COstrelSideInfo* info = side(s);
    if (!info)
        return true;
    const bool words = m_denseWords && !rule.water && rule.firstFace >= 0 && rule.firstFace <= 18;
    for (int i = 0; i < info->hiders.count && i < 4; ++i) {
        const SOstrelSideNeighbour& h = info->hiders.entries[i];
        if (words) {
            if (const SHiderWord* e = hiderWordAt(CIVector3(p.x + h.dx, p.y + h.dy, p.z + h.dz))) {
                const uint32_t w = e->word;
                const uint32_t f = uint32_t(rule.firstFace + h.side);
                if ((w >> 24) == uint32_t(rule.group + 1) && f < 24 && ((w >> f) & 1u))
                    return true;
                continue;
            }
        }
        const TOstrelData n = readCell(CIVector3(p.x + h.dx, p.y + h.dy, p.z + h.dz));
        const STypeFaces& Tn = typeFaces(n.getType());
        if (rule.water) {
            if (n.getWaterAmount() != 0 || Tn.drawn || showsFace(Tn, n, rule.firstFace + h.side))
                return true;
        } else if (Tn.info && Tn.group == rule.group && showsFace(Tn, n, rule.firstFace + h.side)) {
            return true;
        }
    }
    return false;
}

bool COzeMeshVoxelArray::candidate(const SFaceRule& rule, const CIVector3& k, int s, SExpandInfo* out)
{
    // The run box and the tile first: they need no cell (every check here is
    // free of effects, so their order does not change the answer).
    if (k.x < rule.lo.x || k.x >= rule.hi.x || k.y < rule.lo.y || k.y >= rule.hi.y || k.z < rule.lo.z ||
        k.z >= rule.hi.z)
        return false;
    const int32_t f = rule.firstFace + s;
    if (!rule.water && m_denseVisible) {
        // Inside the run box: shown and not hidden from the visible sides,
        // of the rule's group, and the class from the run's words.
        if (!showsDenseSide(wordIndex(k), s, uint32_t(rule.group + 1), rule.cls))
            return false;
        *out = SExpandInfo{k.x, k.y, k.z, f};
        return true;
    }
    if (faceMaskOf(k) & (1u << f))
        return false;
    if (!rule.water)
        if (const SHiderWord* e = hiderWordAt(k)) {
            // The cell's shown faces and class from the run's words.
            if (uint32_t(f) >= 24 || !((e->word >> f) & 1u) || e->cls != rule.cls || isHidden(rule, k, s))
                return false;
            *out = SExpandInfo{k.x, k.y, k.z, f};
            return true;
        }
    TOstrelData cell = readCell(k);
    if (rule.water) {
        if (cell.getWaterAmount() == 0)
            return false;
        cell = waterSubstitute(cell);
    }
    const STypeFaces& Tk = typeFaces(cell.getType());
    if (!showsFace(Tk, cell, f) || voxelClass(Tk.info, cell) != rule.cls || isHidden(rule, k, s))
        return false;
    *out = SExpandInfo{k.x, k.y, k.z, f};
    return true;
}

namespace {

// How many steps e from p in a row stay inside [lo, hi) (a step that leaves
// it ends the row; p itself need not be inside), at most limit.
int stepsInside(const CIVector3& p, const CIVector3& e, const CIVector3& lo, const CIVector3& hi, int limit)
{
    const auto along = [&limit](int64_t at, int64_t d, int64_t l, int64_t h) {
        if (d == 0) {
            if (at < l || at >= h)
                limit = 0;
        } else if (d > 0) {
            limit = at + d < l ? 0 : int(std::clamp<int64_t>((h - 1 - at) / d, 0, limit));
        } else {
            limit = at + d >= h ? 0 : int(std::clamp<int64_t>((at - l) / -d, 0, limit));
        }
    };
    along(p.x, e.x, lo.x, hi.x);
    along(p.y, e.y, lo.y, hi.y);
    along(p.z, e.z, lo.z, hi.z);
    return limit;
}

// The axis of a unit step along one axis (the cube's side records), else -1.
int unitAxis(const CIVector3& e)
{
    if (std::abs(e.x) + std::abs(e.y) + std::abs(e.z) != 1)
        return -1;
    return e.x != 0 ? 0 : e.y != 0 ? 1 : 2;
}

// stepsInside for a unit step e along axis k from p inside [lo, hi): the
// distance to the box's side, at most limit.
inline int unitStepsInside(const CIVector3& p, const CIVector3& e, int k, const CIVector3& lo, const CIVector3& hi,
                           int limit)
{
    return std::min(axisOf(e, k) > 0 ? axisOf(hi, k) - 1 - axisOf(p, k) : axisOf(p, k) - axisOf(lo, k), limit);
}

// std::floor of x, bit for bit (every float was compared), in a few
// instructions where the processor has no rounding instruction: below 2^23
// the truncation, one less when it lies above x, with the sign of x (floor
// keeps a zero's sign and gives -1 between -1 and 0).
inline float floorOf(float x)
{
    if (!(std::fabs(x) < 8388608.0f))
        return std::floor(x);
    const float t = float(int32_t(x));
    return std::copysign(t > x ? t - 1.0f : t, x);
}

// The quad's vertex slot of rectangle corner i (0 .. 3 as mergeAndEmit
// numbers them): an outward record swaps corners 0 and 2.
constexpr int kCornerSlot[2][4] = {{0, 1, 2, 3}, {2, 1, 0, 3}};
// The record's corner index (a + 2 b) of rectangle corner i.
constexpr int kCornerIndex[4] = {0, 1, 3, 2};

// A combiner key's words as mergeDense stores them: x, y, z, u, then v,
// layer, nx, ny, then nz and the colour.
static_assert(offsetof(CCSGVertexKey, u) == 12 && offsetof(CCSGVertexKey, v) == 16 &&
              offsetof(CCSGVertexKey, ny) == 28 && offsetof(CCSGVertexKey, nz) == 32);

} // namespace

void COzeMeshVoxelArray::prepareDenseSides()
{
    const ptrdiff_t wy = m_wordDim.y, wxy = ptrdiff_t(m_wordDim.x) * m_wordDim.y;
    const auto offsetOf = [&](const CIVector3& e) { return e.y + e.x * wy + e.z * wxy; };
    for (int s = 0; s < 6; ++s) {
        SDenseSide& d = m_denseSides[s];
        d = SDenseSide();
        const COstrelSideInfo* t0 = side(s);
        d.merges = t0 && t0->alongFirst.count > 0 && t0->alongFirst.entries[0].side == s &&
                   (t0->alongSecond.count <= 0 || t0->alongSecond.entries[0].side == s);
        if (!d.merges)
            continue;
        const SOstrelSideNeighbour& e1 = t0->alongFirst.entries[0];
        d.d1 = CIVector3(e1.dx, e1.dy, e1.dz);
        d.second = t0->alongSecond.count > 0;
        if (d.second) {
            const SOstrelSideNeighbour& e2 = t0->alongSecond.entries[0];
            d.d2 = CIVector3(e2.dx, e2.dy, e2.dz);
        }
        d.o1 = offsetOf(d.d1);
        d.o2 = d.second ? offsetOf(d.d2) : 0;
        d.unit1 = unitAxis(d.d1);
        d.unit2 = d.second ? unitAxis(d.d2) : -1;
        for (int i = 0; i < 4; ++i) {
            const int slot = kCornerSlot[t0->outward ? 1 : 0][i];
            const CIVector3& r = t0->quad.positions[t0->cornerVertex[kCornerIndex[i]] & 3];
            d.offset[0][slot] = r.x;
            d.offset[1][slot] = r.y;
            d.offset[2][slot] = r.z;
            // Corners 1 and 2 lie P - 1 cells along the first direction, 2
            // and 3 N - 1 cells along the second.
            d.alongFirst[slot] = i == 1 || i == 2 ? -1 : 0;
            d.alongSecond[slot] = i == 2 || i == 3 ? -1 : 0;
        }
        d.axis = std::clamp(t0->axis, 0, 2);
        d.uAxis = d.axis == 0 ? 2 : 0;
        d.vAxis = d.axis == 1 ? 2 : 1;
        d.first = t0->outward ? 2 : 0;
    }
}

// Inline: a merge's vertices stay in registers.
[[gnu::always_inline]] inline void COzeMeshVoxelArray::quadTexture(const SQuadLook& look, float vs, int32_t startU,
                                                                   int32_t startV, int first, SIntLanes lu,
                                                                   SIntLanes lv, SFloatLanes& u, SFloatLanes& v)
{
    if (look.flat) {
        u = SFloatLanes{} + look.u0;
        v = SFloatLanes{} + look.v0;
        return;
    }
    // Each lane as the quotient of its own corner (the corners share their
    // coordinates in pairs: equal lanes are the same operations on the same
    // values).
    const float su = vs * float(startU), sv = vs * float(startV);
    const float tu = vs * look.repeatU, tv = vs * look.repeatV;
    const SFloatLanes qu = (su + vs * __builtin_convertvector(lu, SFloatLanes) / 1024.0f) / tu;
    const SFloatLanes qv = (sv + vs * __builtin_convertvector(lv, SFloatLanes) / 1024.0f) / tv;
    // The corner taken at the first cell (corner 2 after a flip).
    // (0 or 2: lanes of constant index stay in registers.)
    const auto lane = [first](const SFloatLanes& q) { return first == 0 ? q[0] : first == 2 ? q[2] : q[first]; };
    const float bu = floorOf(lane(qu)), bv = floorOf(lane(qv));
    u = look.u0 + look.du * (qu - bu);
    v = look.v0 + look.dv * (qv - bv);
}

void COzeMeshVoxelArray::mergeDense(const SFaceRule& rule, const CIVector3& start, int s, const SDenseSide& d)
{
    // The same candidates and face bits as the cell tests, stepped through
    // the visible sides by a fixed index offset; the run box and the tile
    // give how far a row may reach, so only the side words are read per
    // cell.
    if (m_maskStamp != m_runStamp)
        prepareFaceMasks();
    const int32_t f = rule.firstFace + s;
    const uint32_t group = uint32_t(rule.group + 1);
    const int32_t cls = rule.cls;
    const CIVector3 d1 = d.d1, d2 = d.d2;
    // Taking a cell clears its side where setFaceBitInside would (the side
    // of the cell's own group, which the test just matched).
    const uint32_t cleared = uint32_t(f) - (group - 1) * 6;
    const bool clears = group != 0 && cleared < 6;
    const uint16_t keep = uint16_t(~(0x100u << (clears ? cleared : 0)));
    // The cell c along the first direction, n along the second.
    const auto take = [&](size_t at, int c, int n) {
        if (!clears)
            return setFaceBitInside(CIVector3(start.x + c * d1.x + n * d2.x, start.y + c * d1.y + n * d2.y,
                                              start.z + c * d1.z + n * d2.z),
                                    at, f);
        uint16_t& w = m_sideWords[at];
        if (!(w & 0x8000u)) {
            w = uint16_t(w | 0x8000u);
            m_visibleTouched.push_back(uint32_t(at));
        }
        w = uint16_t(w & keep);
    };
    const size_t startAt = wordIndex(start);
    // A cell of the start's own pair has its group and class when the
    // start's pair does (as it does for a start that is meshed from its
    // own cell): only another pair is looked up in the table.
    const uint32_t startPair = m_sideWords[startAt] & 0xFFu;
    const SHiderWord& own = m_wordTable[startPair];
    const uint32_t samePair = uint32_t(own.code >> 6) == group && own.cls == cls ? startPair : 0x100u;
    const auto shows = [&](size_t at) {
        const uint32_t w = m_sideWords[at];
        if (!((w >> (8 + s)) & 1u))
            return false;
        if ((w & 0xFFu) == samePair)
            return true;
        const SHiderWord& e = m_wordTable[w & 0xFFu];
        return uint32_t(e.code >> 6) == group && e.cls == cls;
    };
    // From a start inside the rule's box, unit steps along one axis reach as
    // far as the box's side.
    const bool inside = start.x >= rule.lo.x && start.x < rule.hi.x && start.y >= rule.lo.y &&
                        start.y < rule.hi.y && start.z >= rule.lo.z && start.z < rule.hi.z;
    const int k1 = inside ? d.unit1 : -1;
    const int reach1 = 1 + (k1 >= 0 ? unitStepsInside(start, d1, k1, rule.lo, rule.hi, kMaxTile - 1)
                                    : stepsInside(start, d1, rule.lo, rule.hi, kMaxTile - 1));
    int P = 1, N = 1;
    size_t rowAt[kMaxTile];
    rowAt[0] = startAt;
    for (size_t at = startAt; P < reach1; ++P) {
        const size_t next = at + size_t(d.o1);
        if (!shows(next))
            break;
        at = next;
        rowAt[P] = at;
        take(at, P, 0);
    }
    // The rectangle's extent along the first direction (its last cell less
    // the start).
    const CIVector3 extent1((P - 1) * d1.x, (P - 1) * d1.y, (P - 1) * d1.z);
    if (d.second) {
        // A row lies inside when both its ends do; along another axis than
        // the first direction both ends have as far to go.
        const int k2 = k1 >= 0 ? d.unit2 : -1;
        const int reach2 = 1 + (k2 >= 0 && k2 != k1 ? unitStepsInside(start, d2, k2, rule.lo, rule.hi, kMaxTile - 1)
                                                    : std::min(stepsInside(start, d2, rule.lo, rule.hi, kMaxTile - 1),
                                                               stepsInside(start.add(extent1), d2, rule.lo, rule.hi,
                                                                           kMaxTile - 1)));
        const size_t o2 = size_t(d.o2);
        for (; N < reach2; ++N) {
            bool ok = true;
            for (int c = 0; c < P && ok; ++c)
                ok = shows(rowAt[c] + o2);
            if (!ok)
                break;
            for (int c = 0; c < P; ++c) {
                rowAt[c] += o2;
                take(rowAt[c], c, N);
            }
        }
    }
    // The rectangle's corner cells relative to the start: (0, 0), (P - 1, 0),
    // (P - 1, N - 1), (0, N - 1) in its two directions; each quad vertex is
    // the record's position at its corner moved by its corner cell.
    // Per axis in registers, not through an array the optimiser may keep in
    // memory.
    const SIntLanes px = d.offset[0] + (d.alongFirst & (extent1.x * 1024)) + (d.alongSecond & ((N - 1) * d2.x * 1024));
    const SIntLanes py = d.offset[1] + (d.alongFirst & (extent1.y * 1024)) + (d.alongSecond & ((N - 1) * d2.y * 1024));
    const SIntLanes pz = d.offset[2] + (d.alongFirst & (extent1.z * 1024)) + (d.alongSecond & ((N - 1) * d2.z * 1024));
    const auto along = [&](int k) { return k == 0 ? px : k == 1 ? py : pz; };
    SQuadLook outside;
    const SQuadLook* look = quadLook(cls, d.axis);
    if (!look) {
        // A class outside the tables: its material's look-up answers (and
        // reports) for every quad.
        readQuadLook(outside, *m_tables->getMaterialInfo(cls), d.axis);
        look = &outside;
    }
    const int32_t layer = look->layer;
    SFloatLanes u, v;
    quadTexture(*look, m_voxelSize, axisOf(start, d.uAxis), axisOf(start, d.vAxis), d.first, along(d.uAxis),
                along(d.vAxis), u, v);
    // The quad as a record, for what goes another way than straight into
    // the combiner's keys.
    const auto makeQuad = [&] {
        SPainterPolygon quad = m_quad;
        quad.material = cls;
        quad.heat = rule.level;
        for (int j = 0; j < 4; ++j) {
            quad.vertex[j].x = px[j];
            quad.vertex[j].y = py[j];
            quad.vertex[j].z = pz[j];
            quad.vertex[j].u = u[j];
            quad.vertex[j].v = v[j];
            quad.vertex[j].layer = layer;
        }
        return quad;
    };
    SQuadNormal& n = m_quadNormals[s][P - 1][N - 1];
    if (n.stamp != m_quadLookStamp) {
        SPainterPolygon probe = makeQuad();
        n.apart = CCSGCombiner::cornersApart(probe.vertex);
        if (!setAxisNormal(probe))
            probe.calcPolygonNormal();
        n.nx = probe.vertex[0].nx;
        n.ny = probe.vertex[0].ny;
        n.nz = probe.vertex[0].nz;
        n.keyX = CCSGCombiner::snappedNormal(n.nx);
        n.keyY = CCSGCombiner::snappedNormal(n.ny);
        n.keyZ = CCSGCombiner::snappedNormal(n.nz);
        n.stamp = m_quadLookStamp;
    }
    // Four corners apart with one normal: its keys written straight into
    // the combiner, as addQuad would keep it, without its tests.
    CIVector3 shift;
    if (n.apart)
        if (CCSGVertexKey* keys = m_combiner->addApartQuadKeys(start, cls, rule.level, shift)) {
            // Each key's words x, y, z, u and v, layer, nx, ny in two stores
            // (the lanes of the vertices turned into the words of a key),
            // then nz and the colour.
            const SIntLanes kx = px + shift.x, ky = py + shift.y, kz = pz + shift.z;
            const SIntLanes ku = SIntLanes(u), kv = SIntLanes(v);
            const SIntLanes same = {layer, std::bit_cast<int32_t>(n.keyX), std::bit_cast<int32_t>(n.keyY), 0};
            const SIntLanes xy01 = __builtin_shufflevector(kx, ky, 0, 4, 1, 5);
            const SIntLanes xy23 = __builtin_shufflevector(kx, ky, 2, 6, 3, 7);
            const SIntLanes zu01 = __builtin_shufflevector(kz, ku, 0, 4, 1, 5);
            const SIntLanes zu23 = __builtin_shufflevector(kz, ku, 2, 6, 3, 7);
            const SIntLanes xyzu[4] = {__builtin_shufflevector(xy01, zu01, 0, 1, 4, 5),
                                       __builtin_shufflevector(xy01, zu01, 2, 3, 6, 7),
                                       __builtin_shufflevector(xy23, zu23, 0, 1, 4, 5),
                                       __builtin_shufflevector(xy23, zu23, 2, 3, 6, 7)};
            const SIntLanes vln[4] = {
                __builtin_shufflevector(kv, same, 0, 4, 5, 6), __builtin_shufflevector(kv, same, 1, 4, 5, 6),
                __builtin_shufflevector(kv, same, 2, 4, 5, 6), __builtin_shufflevector(kv, same, 3, 4, 5, 6)};
            for (int j = 0; j < 4; ++j) {
                CCSGVertexKey& k = keys[j];
                __builtin_memcpy(&k.x, &xyzu[j], sizeof xyzu[j]);
                __builtin_memcpy(&k.v, &vln[j], sizeof vln[j]);
                k.nz = n.keyZ;
                k.colour = m_quad.vertex[j].colour;
            }
            return;
        }
    SPainterPolygon quad = makeQuad();
    for (int j = 0; j < 4; ++j) {
        quad.vertex[j].nx = n.nx;
        quad.vertex[j].ny = n.ny;
        quad.vertex[j].nz = n.nz;
    }
    m_combiner->addQuad(start, quad);
}

void COzeMeshVoxelArray::mergeAndEmit(const SFaceRule& rule, const CIVector3& start, int s)
{
    if (!rule.water && m_denseVisible && s >= 0 && s < 6 && m_denseSides[s].merges)
        return mergeDense(rule, start, s, m_denseSides[s]);
    const int F = rule.firstFace;
    m_expand[0][0] = SExpandInfo{start.x, start.y, start.z, F + s};
    const COstrelSideInfo* t0 = side(s);
    int P = 1;
    int N = 1;
    // First direction.
    while (P < kMaxTile) {
        const SExpandInfo& cur = m_expand[0][P - 1];
        const COstrelSideInfo* t = side(cur.face - F);
        if (!t || t->alongFirst.count <= 0)
            break;
        const SOstrelSideNeighbour& e = t->alongFirst.entries[0];
        SExpandInfo next;
        if (!candidate(rule, CIVector3(cur.x + e.dx, cur.y + e.dy, cur.z + e.dz), e.side, &next))
            break;
        setFaceBit(CIVector3(next.x, next.y, next.z), next.face);
        m_expand[0][P++] = next;
    }
    // Second direction, whole rows only.
    if (t0 && t0->alongSecond.count > 0) {
        while (N < kMaxTile) {
            bool ok = true;
            for (int c = 0; c < P && ok; ++c) {
                const SExpandInfo& prev = m_expand[N - 1][c];
                const COstrelSideInfo* t = side(prev.face - F);
                if (!t || t->alongSecond.count <= 0) {
                    ok = false;
                    break;
                }
                const SOstrelSideNeighbour& e = t->alongSecond.entries[0];
                ok = candidate(rule, CIVector3(prev.x + e.dx, prev.y + e.dy, prev.z + e.dz), e.side,
                               &m_expand[N][c]);
            }
            if (!ok)
                break;
            for (int c = 0; c < P; ++c) {
                const SExpandInfo& cell = m_expand[N][c];
                setFaceBit(CIVector3(cell.x, cell.y, cell.z), cell.face);
            }
            ++N;
        }
    }
    // The rectangle's corner cells relative to the start: (0, 0), (P - 1, 0),
    // (P - 1, N - 1), (0, N - 1) in its two directions.
    const SExpandInfo* cornerCell[4] = {&m_expand[0][0], &m_expand[0][P - 1], &m_expand[N - 1][P - 1],
                                        &m_expand[N - 1][0]};
    CIVector3 corner[4];
    for (int i = 0; i < 4; ++i)
        corner[i] = CIVector3(cornerCell[i]->x - start.x, cornerCell[i]->y - start.y, cornerCell[i]->z - start.z);

    // The quad: corners from the start face's records at the rectangle's
    // corner cells.
    const COstrelSideInfo& tmpl = *t0;
    SPainterPolygon quad = m_quad;
    quad.material = rule.cls;
    quad.heat = rule.level;
    SIntLanes pos[3];
    for (int i = 0; i < 4; ++i) {
        const CIVector3& r = tmpl.quad.positions[tmpl.cornerVertex[kCornerIndex[i]] & 3];
        const int j = kCornerSlot[tmpl.outward ? 1 : 0][i];
        quad.vertex[j].x = pos[0][j] = corner[i].x * 1024 + r.x;
        quad.vertex[j].y = pos[1][j] = corner[i].y * 1024 + r.y;
        quad.vertex[j].z = pos[2][j] = corner[i].z * 1024 + r.z;
    }

    // Texture coordinates.
    const int A = std::clamp(tmpl.axis, 0, 2);
    SQuadLook outside;
    const SQuadLook* look = quadLook(rule.cls, A);
    if (!look) {
        // A class outside the tables: its material's look-up answers (and
        // reports) for every quad.
        readQuadLook(outside, *m_tables->getMaterialInfo(rule.cls), A);
        look = &outside;
    }
    const int uAxis = A == 0 ? 2 : 0, vAxis = A == 1 ? 2 : 1;
    SFloatLanes u, v;
    quadTexture(*look, m_voxelSize, axisOf(start, uAxis), axisOf(start, vAxis), tmpl.outward ? 2 : 0, pos[uAxis],
                pos[vAxis], u, v);
    for (int i = 0; i < 4; ++i) {
        quad.vertex[i].u = u[i];
        quad.vertex[i].v = v[i];
        quad.vertex[i].layer = look->layer;
    }
    if (rule.water || !setAxisNormal(quad))
        quad.calcPolygonNormal();
    if (rule.water) {
        for (const SOzeCreateInfo& b : m_bindings)
            if (b.painter)
                b.painter->paintPolygon(quad);
    } else {
        m_combiner->addQuad(start, quad);
    }
}

void COzeMeshVoxelArray::paintOwnGeometry(const COstrelInfo* T, const TOstrelData& cell, const CIVector3& p)
{
    if (!T->nodeInfo)
        return;
    placePending();
    TOstrelPaintContext context;
    context.position = &p;
    context.cell = &cell;
    context.blockInfo = const_cast<COstrelInfo*>(T);
    context.controller = m_world;
    for (size_t i = 0; i < m_bindings.size(); ++i) {
        if (!m_bindings[i].painter)
            continue;
        context.painter = m_bindings[i].painter;
        context.lod = int(i);
        T->nodeInfo->paint(context);
    }
    // What painted itself may have changed the materials.
    forgetQuadLooks();
}

void COzeMeshVoxelArray::meshBlockCell(const TOstrelData& cell, const CIVector3& p, STraverseLeafInfo*)
{
    beginBlockCell(p);
    const COstrelInfo* T = blockInfo(cell.getType());
    if (!T || !T->isDrawn)
        return;
    if (T->blockKind == 3 || T->nodePainted) {
        paintOwnGeometry(T, cell, p);
        return;
    }
    if (T->blockKind != 0)
        return;
    const uint32_t mode = cell.getShapeMode();
    if (mode != 0 && m_world) {
        if (int32_t(mode) < m_world->getGeneratorCount()) {
            if (CBaseOstrelGenerator* g = m_world->getGenerator(int32_t(mode))) {
                m_combiner->setOptimize(m_combiner->getOptimizeEnabled());
                TOstrelShapePaintContext context;
                context.controller = m_world;
                context.cell = &cell;
                context.shapeWord = cell.getShapeType();
                context.material = voxelClass(blockInfo(waterSubstitute(cell).getType()), waterSubstitute(cell));
                context.position = p;
                g->paintShape(context, *m_combiner);
                forgetQuadLooks();
            }
        } else if (!m_reportedShape) {
            m_reportedShape = true;
            qelLogLine("COzeCreateVoxelArray: shape mode " + std::to_string(mode) + " has no shape object");
        }
    }
    meshFaces(T, cell, p, false, float(cell.getFireValue()) / 15.0f);
}

void COzeMeshVoxelArray::meshWaterCell(const TOstrelData& cell, const CIVector3& p, STraverseLeafInfo*)
{
    placePainters(p);
    ++m_statistics[1];
    if (cell.getWaterAmount() == 0)
        return;
    const TOstrelData W = waterSubstitute(cell);
    const COstrelInfo* T = blockInfo(kWaterType);
    if (!T || !T->isDrawn || T->blockKind != 0)
        return;
    meshFaces(T, W, p, true, float(cell.getFireValue()) / 15.0f);
}

[[gnu::always_inline]] inline COzeMeshVoxelArray::SFaceRule COzeMeshVoxelArray::faceRule(const COstrelInfo* T, int32_t cls, const CIVector3& p,
                                                            bool water, float level)
{
    SFaceRule rule;
    rule.type = T;
    rule.firstFace = T->firstSide;
    rule.group = T->firstSide / 6;
    rule.cls = cls;
    rule.tile = tileSize(rule.cls);
    rule.level = level;
    rule.water = water;
    // The cells inside the run box whose tile is the start's.
    const auto bounds = [&](int32_t start, int32_t boxMin, int32_t boxMax, int32_t* lo, int32_t* hi) {
        const int64_t tileLo = (rule.tile & (rule.tile - 1)) == 0 ? int64_t(start) & ~int64_t(rule.tile - 1)
                                                                   : int64_t(floorDiv(start, rule.tile)) * rule.tile;
        *lo = int32_t(std::max<int64_t>(boxMin, tileLo));
        *hi = int32_t(std::max<int64_t>(*lo, std::min<int64_t>(boxMax, tileLo + rule.tile)));
    };
    bounds(p.x, m_box.m_min.x, m_box.m_max.x, &rule.lo.x, &rule.hi.x);
    bounds(p.y, m_box.m_min.y, m_box.m_max.y, &rule.lo.y, &rule.hi.y);
    bounds(p.z, m_box.m_min.z, m_box.m_max.z, &rule.lo.z, &rule.hi.z);
    return rule;
}

[[gnu::always_inline]] inline void COzeMeshVoxelArray::mergeVisibleSides(const SFaceRule& rule, const CIVector3& p, size_t at,
                                           const STypeFaces* faces, const TOstrelData* cell)
{
    // The sides left, in order: each merge clears the sides it takes, so the
    // next side is the lowest one above the last still shown (sides are only
    // ever cleared).
    for (uint32_t left = visibleSidesAt(at) & 63u; left != 0;) {
        const int s = __builtin_ctz(left);
        const int32_t f = rule.firstFace + s;
        if (!faces || showsFace(*faces, *cell, f)) {
            setFaceBitInside(p, at, f);
            if (m_denseSides[s].merges)
                mergeDense(rule, p, s, m_denseSides[s]);
            else
                mergeAndEmit(rule, p, s);
        }
        left = visibleSidesAt(at) & 63u & ~((2u << s) - 1u);
    }
}

inline void COzeMeshVoxelArray::meshPlainCell(int pair, const CIVector3& p, size_t at)
{
    // A plain pair's type is drawn, a cube that paints nothing of its own
    // and has no shape to paint: its block pass is its faces.
    beginBlockCell(p);
    if ((visibleSidesAt(at) & 63u) == 0)
        return;
    const SHiderWord& e = m_wordTable[pair];
    const COstrelInfo* T = typeFaces(m_wordTypes[pair]).info;
    mergeVisibleSides(faceRule(T, e.cls, p, false, float(e.fire) / 15.0f), p, at, nullptr, nullptr);
}

void COzeMeshVoxelArray::meshFaces(const COstrelInfo* T, const TOstrelData& cell, const CIVector3& p, bool water,
                                   float level)
{
    if (m_typeFacesStale)
        prepareTypeFaces();
    if (!water && m_wordsStale)
        prepareHiderWords();
    const STypeFaces& faces = typeFaces(cell.getType());
    const bool known = faces.info == T;
    const bool dense = !water && known && m_denseVisible && m_box.contains(p);
    // No side left to merge: the rule is not needed.
    if (dense && (visibleSidesAt(wordIndex(p)) & 63u) == 0)
        return;
    const SFaceRule rule = faceRule(T, voxelClass(T, cell), p, water, level);
    if (dense) {
        mergeVisibleSides(rule, p, wordIndex(p), &faces, &cell);
        return;
    }
    for (int s = 0; s < 6; ++s) {
        const int32_t f = rule.firstFace + s;
        if (!(known ? showsFace(faces, cell, f) : hasFace(T, cell, f)) || (faceMaskOf(p) & (1u << f)) || isHidden(rule, p, s))
            continue;
        setFaceBit(p, f);
        mergeAndEmit(rule, p, s);
    }
}
