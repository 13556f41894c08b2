// The voxel mesher: the passes of the shared mesher COzeCreateVoxelArray
// (voxel/storage/VoxelOperations.h) that turn the cells of a box into the
// painters' triangles. Pass 0 polygonises the smoothed densities of terrain
// voxels with marching cubes (and whole nodes as single cubes for the
// coarser bindings), closing the run box with seam cubes; pass 1 gives the
// visible faces of block cells, merged greedily inside a texture tile, into
// the polygon combiner of each 8-voxel node, with shaped blocks and blocks
// that paint their own geometry; pass 3 does the same faces for the water of
// the cells, straight into the painters.
//
// The level-0 painter records what it paints per octree node (edge 2 in
// pass 0, 8 in pass 1, 4 in pass 3) in the node's CTemporaryMeshData, so a
// later run replaces a node's ranges and the triangle readers find them.
//
// The job factory installs it (CVoxelJobFactory::createMesher); it runs on
// the main thread, one run per object at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "containers/OstrelData.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/PropertyTree.h"
#include "voxel/mesh/PaintPolygon.h"
#include "voxel/mesh/Painter.h"
#include "voxel/storage/VoxelOperations.h"

class CCSGCombiner;
class COstrelController;
class COstrelInfo;
class COstrelMaterialInfo;
class COstrelTables;
class CRunLengthCode;
struct COstrelSideInfo;

// One cached level sample of a run: position, node size, the sample and the
// run stamp it was taken in.
struct SPropertyCacheElement {
    int32_t x = 0, y = 0, z = 0;
    int32_t size = 0;
    float density = kNoDensity;
    uint16_t flags0 = 0;
    uint16_t flags1 = 0;
    uint16_t shapeClass = 0;
    int32_t stamp = 0;
};

// One cell of the face rectangle being merged.
struct SExpandInfo {
    int32_t x = 0, y = 0, z = 0;
    int32_t face = 0;
};

// The quad the block and water faces build (the combiner's and painters'
// polygon record).
using SPainterPolygon = COstrelPaintPolygon;

// The cube being polygonised: its materials in slots (a cube uses at most
// nine), the corner weights of every slot and the polygoniser's state that
// points at them. Material record indices index two tables of 256 entries;
// a class at or above 256 counts as no material.
struct SMeshCube {
    static constexpr int kSlots = 256;

    SMeshCube();
    // Clears the weights of the slots in use, starts a new stamp.
    void begin(int size);
    // The material's slot in this cube (added when new); -1 for a class
    // outside the tables.
    int registerMaterial(int material, COstrelMaterialInfo* info);
    // Points the polygoniser's state at the slots in use.
    void prepareState();

    int32_t materialOfSlot[kSlots] = {};
    COstrelMaterialInfo* infoOfSlot[kSlots] = {};
    int32_t stampOfMaterial[kSlots] = {};
    int32_t slotOfMaterial[kSlots] = {};
    int32_t stamp = 1;
    int32_t materialCount = 0;
    // Corner c = x + 2 y + 4 z.
    float cornerWeights[8][kSlots] = {};
    bool seam = false;
    bool outside = false;
    int32_t size = 1;
    float level = 0.0f;
    TOstrelMesherState state;
};

class COzeMeshVoxelArray : public COzeCreateVoxelArray {
public:
    static constexpr int kSampleCacheSize = 1061;
    static constexpr int kMaxTile = 16;
    // The combiner's dictionary: it holds the vertices of one 8-voxel node.
    static constexpr int kNodeDictionarySize = 16381;
    // Summary bits: smooth cells, block faces, water faces below; solid;
    // needs update.
    static constexpr uint16_t kSmoothBit = 0x20;
    static constexpr uint16_t kFaceBit = 0x40;
    static constexpr uint16_t kWaterBit = 0x80;
    static constexpr uint16_t kSolidBit = 0x0800;
    static constexpr uint16_t kNeedsUpdate = 0x0001;

    COzeMeshVoxelArray();
    ~COzeMeshVoxelArray() override;
    // The face masks, the cell cache and the hider words kept for the next
    // run, and their release (every array empty, every stamp stale).
    int64_t scratchBytes() const override;
    void releaseScratch() override;
    CQelString getClassName() override { return CQelString(u"COzeCreateVoxelArray"); }

    // Walker protocol.
    void start() override;
    void selectChildren(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void visitSingleLeaf(COzeSingleNode* leaf, STraverseNodeInfo* info) override;
    int visitFullLeaf(COzeFullNode* leaf, STraverseNodeInfo* info) override;
    void processNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    int processVoxel(SVoxelProperty* entry, const CIVector3& position, const TOstrelData* cell,
                     STraverseLeafInfo* leafInfo) override;
    void endPropertyNode(CSysIProperty* node, STraverseNodeInfo* info) override;
    void endNode(COzeInnerNode* node, STraverseNodeInfo* info) override;
    void suspend() override;

    // The node mesh edge of the current pass (2, 8, 4).
    int nodeMeshEdge() const;
    // The box's children of the node that may hold work for this pass.
    int32_t filterChildrenForPass(STraverseNodeInfo* info, int edge);
    // The level sample of (x, y, z, size) through the run's cache; outside
    // the world (below 0, at or above the octree cubes' top) no data.
    void sampleLevel(SPropertyCacheElement& sample);

    // Smooth cells (pass 0).
    void polygoniseCell(const SOzeCreateInfo& binding, const SPropertyCacheElement* known, const CIVector3& p, int a,
                        const TOstrelData& cell);
    // axis 0 x, 1 y, 2 z; high: the face at the box maximum.
    void meshBoundaryFace(const SOzeCreateInfo& binding, const CIVector3& p, int a, int axis, bool high);
    void meshOutsideCell(const SOzeCreateInfo& binding, const CIVector3& p, int a);

    // Block and water faces (passes 1 and 3).
    void meshBlockCell(const TOstrelData& cell, const CIVector3& p, STraverseLeafInfo* leafInfo);
    // Steps the walker charges for a cell of the block pass.
    static constexpr int kBlockCellSteps = 5;
    // What every cell of the block pass does first: its block is set on the
    // painters and counted. While the block pass walks the cells below a
    // node mesh itself and every painter keeps the painters' own setBlock,
    // the cell is only noted: nothing reads a painter there until a cell
    // paints itself or the walk ends, where the painters are placed at the
    // last cell noted (the state the calls for each cell leave).
    void beginBlockCell(const CIVector3& p)
    {
        if (m_placesLater) {
            m_placeAt = p;
            m_placePending = true;
        } else {
            placePainters(p);
        }
        ++m_statistics[1];
    }
    // Places every binding's painter at the cell p.
    void placePainters(const CIVector3& p)
    {
        for (const SOzeCreateInfo& b : m_bindings)
            if (b.painter)
                b.painter->placeAtBlock(p, m_voxelSize);
    }
    // The painters at the cell noted last, if one is.
    void placePending()
    {
        if (m_placePending) {
            m_placePending = false;
            placePainters(m_placeAt);
        }
    }
    // True when every binding's painter keeps the painters' own setBlock.
    bool paintersPlacePlainly() const;
    bool m_placesLater = false;
    bool m_placePending = false;
    CIVector3 m_placeAt{0, 0, 0};
    void meshWaterCell(const TOstrelData& cell, const CIVector3& p, STraverseLeafInfo* leafInfo);
    // The cell at p: through the run's cell cache (the leaves around the run
    // box, decoded once per run), else the leaf being walked, else the
    // storage.
    TOstrelData readCell(const CIVector3& p) const
    {
        const uint32_t sx = uint32_t((p.x >> 3) - m_slotMin.x), sy = uint32_t((p.y >> 3) - m_slotMin.y),
                       sz = uint32_t((p.z >> 3) - m_slotMin.z);
        if (sx < uint32_t(m_slotDim.x) && sy < uint32_t(m_slotDim.y) && sz < uint32_t(m_slotDim.z)) {
            SCellSlot& slot = m_cellSlots[sx + sy * size_t(m_slotDim.x) + sz * size_t(m_slotDim.x) * m_slotDim.y];
            if (slot.stamp != m_cellStamp)
                fillCellSlot(slot, p);
            if (slot.kind == SCellSlot::kSingle)
                return slot.value;
            if (slot.kind == SCellSlot::kFull)
                return m_cellPool[size_t(slot.offset) + size_t(p.y & 7) + size_t(p.x & 7) * 8 +
                                  size_t(p.z & 7) * 64];
        }
        return readStoredCell(p);
    }
    // The same without the cache.
    TOstrelData readStoredCell(const CIVector3& p) const;
    // The material record index of a cell of type record T.
    int32_t voxelClass(const COstrelInfo* T, const TOstrelData& cell) const;
    // The tile size of a class: its material's repeat, within 1..16 (kept
    // with the class's quad look for a class of the tables).
    int32_t tileSize(int32_t cls);

    // The block pass walks the cells below each node mesh itself (off: the
    // walker does, as in the other passes; the same calls, cells and steps).
    bool m_walksNodeMeshes = true;
    // The face tests of the block pass read the run's words (off: they read
    // the cells every time; the same answers).
    bool m_usesRunWords = true;
    // Smooth cells meshed; block and water cells meshed; cubes with
    // triangles; sample-cache misses. Never reset.
    int64_t m_statistics[4] = {};
    // Level samples asked for (beside the misses above).
    int64_t m_sampleRequests = 0;
    qel_refptr<CCSGCombiner> m_combiner;
    std::vector<SPropertyCacheElement> m_sampleCache;
    SMeshCube m_cube;
    float m_densities[8] = {};
    SExpandInfo m_expand[kMaxTile][kMaxTile];
    // The quad template: texture corners (0,0) (1,0) (1,1) (0,1).
    SPainterPolygon m_quad;

    // Corner density of a sample (no data: false for size-1 cubes when
    // skipWithoutData, else 1.5 when solid, 0).
    bool cornerDensity(const SPropertyCacheElement& s, int a, bool skipWithoutData, float* density) const;
    // The material of a corner at p (sample s): -1 for none.
    int cornerMaterial(const SPropertyCacheElement& s, const CIVector3& p, int a);

private:
    struct SFaceRule;
    void registerCorner(int material, int corner);
    bool polygonise(COstrelPainter* painter, int a);
    void seams(const SOzeCreateInfo& binding, const CIVector3& p, int a);

    // What enterNode began at a node: a node mesh (the combiner is painted
    // at its end in the block pass) and the level-0 painter recording into
    // the node's temporary mesh.
    static constexpr int kMeshNode = 1;
    static constexpr int kRecording = 2;
    int enterNode(const CIntBox& box, STraverseNodeInfo* info, qel_refptr<CTemporaryData>* temp,
                  CSysIProperty* uniform);
    void leaveNode(qel_refptr<CTemporaryData>& temp, int state);
    // The block pass walks the property nodes below a node mesh itself, as
    // the walker would (the same calls in the same order, the same flags
    // recomputed), without the walker's stack: the children of p (edge of
    // box) selected by mask. Returns the steps the walker would have taken.
    int32_t meshPropertyChildren(CSysIProperty* p, const CIntBox& box, int32_t mask, STraverseLeafInfo* leafInfo);
    // A cell of a full leaf as its code's readCell answers (from the runs
    // when its decoded array did not change), the search in the
    // runs going on from the run found last (the walk below a node reads its
    // cells mostly forward). The reader starts afresh for another code and
    // whenever any code changed.
    TOstrelData readLeafCell(const CRunLengthCode& code, const CIVector3& local);
    struct SRunReader {
        const CRunLengthCode* code = nullptr;
        uint32_t changes = 0;
        bool valid = false;
        int steps[3] = {};
        // The run at byte at covers the cells from covered on.
        int at = -1;
        int covered = 0;
    };
    SRunReader m_runReader;
    int meshVoxel(uint16_t flags, uint8_t densityByte, uint16_t material, const CIVector3& p,
                  const TOstrelData& cell, STraverseLeafInfo* leafInfo);
    void meshUniformNode(const CIntBox& box, const SPropertyRecord& record, STraverseLeafInfo* leafInfo);

    const COstrelInfo* blockInfo(uint32_t type) const;
    // What the face checks need of a block type, read once per run (and
    // again after a suspended walk): its record, first face number, group,
    // the sides it has (bit s) and whether it is drawn and a plain cube.
    struct STypeFaces {
        const COstrelInfo* info = nullptr;
        int32_t firstSide = 0;
        int32_t group = 0;
        uint8_t sides = 0;
        bool drawn = false;
        bool cube = false;
    };
    void prepareTypeFaces();
    // What a block quad of a class takes from its material for a face axis,
    // read once per run (again after a suspended walk and after anything
    // painted its own geometry): the texture corners of layer record 0's
    // sub-layer of the axis, the layer, whether the axis has one texture
    // point (its layer flag) and the repeats along the quad's u and v axes;
    // with the class's tile size. Classes outside the tables are not kept
    // (their look-ups report themselves every time).
    struct SQuadLook {
        uint32_t stamp = 0;
        bool flat = false;
        int32_t layer = 0;
        int32_t tile = 1;
        float u0 = 0.0f, v0 = 0.0f, du = 0.0f, dv = 0.0f;
        float repeatU = 1.0f, repeatV = 1.0f;
    };
    // Null for a class outside the tables.
    const SQuadLook* quadLook(int32_t cls, int axis);
    // The class's look of this run when it has been read, else null.
    const SQuadLook* readLook(int32_t cls, int axis) const;
    // quadLook for a look not read in this run yet.
    const SQuadLook* newQuadLook(int32_t cls, int axis);
    static void readQuadLook(SQuadLook& look, COstrelMaterialInfo& info, int axis);
    // The tile size read from the class's material (1 without tables).
    int32_t storedTileSize(int32_t cls) const;
    // Three looks a class, sized for every class when the face tables are
    // prepared.
    std::vector<SQuadLook> m_quadLooks;
    // The normals of the quads the merge inside the visible sides makes:
    // their corners relative to the start are those of side s's record
    // moved by P - 1 and N - 1 cells along its two directions, so the
    // normal is one per side and rectangle size, kept as the first quad of
    // that side and size got it (under the quad looks' stamp), with the
    // normal as the combiner's keys hold it and whether the four corners lie
    // apart.
    struct SQuadNormal {
        uint32_t stamp = 0;
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        float keyX = 0.0f, keyY = 0.0f, keyZ = 0.0f;
        bool apart = false;
    };
    SQuadNormal m_quadNormals[6][kMaxTile][kMaxTile];
    // Four lanes of a quad's vertices.
    typedef int32_t SIntLanes __attribute__((vector_size(16)));
    typedef float SFloatLanes __attribute__((vector_size(16)));
    // What a merge inside the visible sides takes from side s's record,
    // worked out once when the visible sides are made: whether both
    // directions keep the side (else the merge goes through the cell
    // tests), the two directions as steps and as word offsets, their axes
    // when they are unit steps along one axis (else -1), and the quad: per
    // axis the record's position of each of its four vertices at the
    // rectangle corner the vertex sits at, which of them are moved by the
    // rectangle's extent along the first and the second direction (all bits
    // set), its texture axes and the vertex taken at the first cell.
    struct SDenseSide {
        bool merges = false;
        bool second = false;
        CIVector3 d1{0, 0, 0}, d2{0, 0, 0};
        ptrdiff_t o1 = 0, o2 = 0;
        int32_t unit1 = -1, unit2 = -1;
        SIntLanes offset[3] = {};
        SIntLanes alongFirst = {}, alongSecond = {};
        int32_t axis = 0, uAxis = 0, vAxis = 0, first = 0;
    };
    SDenseSide m_denseSides[6];
    void prepareDenseSides();
    // mergeAndEmit inside the visible sides, for a side that merges there.
    void mergeDense(const SFaceRule& rule, const CIVector3& start, int s, const SDenseSide& d);
    // The texture coordinates of a quad's four vertices whose positions
    // along the texture axes are lu and lv (1/1024 voxel, relative to the
    // start cell, whose own are startU and startV; first: the vertex taken
    // at the first cell), for voxels of size vs.
    static void quadTexture(const SQuadLook& look, float vs, int32_t startU, int32_t startV, int first,
                            SIntLanes lu, SIntLanes lv, SFloatLanes& u, SFloatLanes& v);
    uint32_t m_quadLookStamp = 1;
    void forgetQuadLooks()
    {
        if (++m_quadLookStamp == 0) {
            for (SQuadLook& q : m_quadLooks)
                q.stamp = 0;
            for (auto& side : m_quadNormals)
                for (auto& row : side)
                    for (SQuadNormal& n : row)
                        n.stamp = 0;
            m_quadLookStamp = 1;
        }
    }
    const STypeFaces& typeFaces(uint32_t type) const
    {
        return type < m_typeFaces.size() ? m_typeFaces[type] : m_noTypeFaces;
    }
    bool showsFace(const STypeFaces& t, const TOstrelData& cell, int32_t faceNumber) const
    {
        const long long s = static_cast<long long>(faceNumber) - t.firstSide;
        if (s < 0 || s >= 6 || !((t.sides >> s) & 1))
            return false;
        const uint32_t mode = cell.getShapeMode();
        return mode == 0 || !t.cube || !m_world || shapeCovers(cell, int(s));
    }
    // Whether the cell's shape covers side s completely.
    bool shapeCovers(const TOstrelData& cell, int s) const;
    std::vector<STypeFaces> m_typeFaces;
    STypeFaces m_noTypeFaces;
    bool m_typeFacesStale = true;
    const COstrelSideInfo* side(int s) const;
    // Whether a cell of type T shows its face number f (covered by its
    // shape, for shaped cubes).
    bool hasFace(const COstrelInfo* T, const TOstrelData& cell, int32_t faceNumber) const;
    bool isHidden(const SFaceRule& rule, const CIVector3& p, int s) const;
    bool candidate(const SFaceRule& rule, const CIVector3& k, int s, SExpandInfo* out);
    void mergeAndEmit(const SFaceRule& rule, const CIVector3& start, int s);
    // The visible faces of a cell (its water form in the water pass), each
    // merged and emitted with the cell's rule level.
    void meshFaces(const COstrelInfo* T, const TOstrelData& cell, const CIVector3& p, bool water, float level);
    // The rule of a face merge from p for a block type T of class cls.
    SFaceRule faceRule(const COstrelInfo* T, int32_t cls, const CIVector3& p, bool water, float level);
    // The sides left to merge of the cell at p (word index at, inside the
    // run box, dense visible sides), each merged in order. faces and cell
    // given: a side is merged when the cell shows it; null: every side left
    // is (a plain cube shows each of its visible sides).
    void mergeVisibleSides(const SFaceRule& rule, const CIVector3& p, size_t at, const STypeFaces* faces,
                           const TOstrelData* cell);
    void paintOwnGeometry(const COstrelInfo* T, const TOstrelData& cell, const CIVector3& p);

    // The run's face masks over the run box, one word per voxel, when the
    // box holds at most kDenseMaskVoxels (else the base's hashed masks);
    // the words set in a run are listed and cleared when the next begins.
    static constexpr int64_t kDenseMaskVoxels = int64_t(1) << 21;
    void prepareFaceMasks();
    uint32_t faceMaskOf(const CIVector3& p)
    {
        if (m_maskStamp != m_runStamp)
            prepareFaceMasks();
        if (!m_visibleTouched.empty() && m_box.contains(p))
            flushVisibleSides();
        return m_denseMasks && m_maskBox.contains(p) ? m_masks[maskIndex(p)] : hashedFaceMask(p);
    }
    void setFaceBit(const CIVector3& p, int32_t face)
    {
        if (m_denseVisible && m_box.contains(p)) {
            setFaceBitInside(p, wordIndex(p), face);
            return;
        }
        if (m_maskStamp != m_runStamp)
            prepareFaceMasks();
        setMaskBit(p, face);
    }
    // setFaceBit for a cell p inside the run box (word index at) while the
    // visible sides are dense.
    void setFaceBitInside(const CIVector3& p, size_t at, int32_t face)
    {
        if (m_maskStamp != m_runStamp)
            prepareFaceMasks();
        if (!clearVisibleSide(at, face))
            setMaskBit(p, face);
    }
    // Whether the cell at word index at (inside the run box, dense visible
    // sides) still shows side s, not hidden, with the given group word (the
    // group plus 1) and class.
    bool showsDenseSide(size_t at, int s, uint32_t groupWord, int32_t cls) const
    {
        const uint32_t w = m_sideWords[at];
        const SHiderWord& e = m_wordTable[w & 0xFFu];
        return ((w >> (8 + s)) & 1u) && uint32_t(e.code >> 6) == groupWord && e.cls == cls;
    }
    void setMaskBit(const CIVector3& p, int32_t face)
    {
        if (!m_denseMasks || !m_maskBox.contains(p))
            return hashedFaceBit(p, face);
        uint32_t& word = m_masks[maskIndex(p)];
        if (word == 0)
            m_maskTouched.push_back(uint32_t(&word - m_masks.data()));
        word |= 1u << face;
    }
    size_t maskIndex(const CIVector3& p) const
    {
        return size_t(p.x - m_maskBox.m_min.x) + size_t(p.y - m_maskBox.m_min.y) * size_t(m_maskStrideY) +
               size_t(p.z - m_maskBox.m_min.z) * size_t(m_maskStrideZ);
    }
    uint32_t hashedFaceMask(const CIVector3& p);
    void hashedFaceBit(const CIVector3& p, int32_t face);
    std::vector<uint32_t> m_masks;
    std::vector<uint32_t> m_maskTouched;
    CIntBox m_maskBox;
    int32_t m_maskStamp = -1;
    bool m_denseMasks = false;
    int32_t m_maskStrideY = 0;
    int32_t m_maskStrideZ = 0;

    // The run's cell cache: one slot per 8-voxel leaf cube around the run
    // box (the box and one voxel beyond), filled on the first read of the
    // cube from the storage's leaf (its value, or its 512 cells decoded into
    // the pool). Slots of another stamp are empty; a new run, a new pass and
    // a suspended walk (the world may change before it goes on) take a new
    // stamp. Cubes outside the world's rows, under a leaf of another edge or
    // beyond the pool's room are read from the storage every time.
    struct SCellSlot {
        static constexpr int32_t kSingle = 1, kFull = 2, kStored = 3;
        uint32_t stamp = 0;
        int32_t kind = 0;
        int32_t offset = 0;
        TOstrelData value;
    };
    static constexpr int64_t kMaxCellSlots = int64_t(1) << 16;
    static constexpr size_t kMaxPoolLeaves = 4096;
    void prepareCellCache();
    void fillCellSlot(SCellSlot& slot, const CIVector3& p) const;
    // The cube holding p as the storage's leaf holds it: kSingle (its value
    // in *value), kFull (its 512 cells decoded into cells, if given) or
    // kStored (to be read from the storage).
    int32_t decodeCube(const CIVector3& p, TOstrelData* cells, TOstrelData* value) const;
    mutable std::vector<SCellSlot> m_cellSlots;
    mutable std::vector<TOstrelData> m_cellPool;
    mutable size_t m_cellPoolUsed = 0;
    CIVector3 m_slotMin{0, 0, 0};
    CIVector3 m_slotDim{0, 0, 0};
    uint32_t m_cellStamp = 1;

    // The run's hider words, for the block faces' occluder tests: per voxel
    // of the run box and one voxel beyond, the face numbers its cell shows
    // (bit f as showsFace answers for face f) with its type's group + 1 in
    // the top byte (0: no type record), and its material record index
    // (voxelClass), kept as a byte index into the run's table of the
    // distinct pairs (the low byte of the voxel's side word). Filled once per run, cube by cube from the cell cache,
    // when the box holds at most kDenseMaskVoxels, every block type's faces
    // lie below bit 24 and the run has at most 256 distinct pairs;
    // otherwise the tests read the cells. Stale with the cell cache.
    // plain: a drawn plain cube without a shape, whose block pass is its
    // faces alone (so a cell without visible sides left does nothing more).
    // The fire value of the pair's cells and mixed when cells of more than
    // one block type or fire value share the pair (its cells are then read
    // to mesh them); the type is kept beside the table (m_wordTypes).
    struct SHiderWord {
        uint32_t word = 0;
        int32_t cls = 0;
        bool plain = false;
        // faceCodeOf the word, set when the pair enters the table.
        uint8_t code = 0;
        bool mixed = false;
        uint8_t fire = 0;
    };
    // The block type of the cells of each pair of the table (the first
    // cell's, when mixed).
    uint16_t m_wordTypes[256] = {};
    // What meshBlockCell does for a cell of a plain pair that is not mixed
    // (word index at inside the run box, dense visible sides), from the
    // pair alone: its block noted or set on the painters, its sides left
    // merged.
    void meshPlainCell(int pair, const CIVector3& p, size_t at);
    void prepareHiderWords();
    SHiderWord hiderWordOf(const TOstrelData& cell) const;
    // The table index of a pair (added when new); -1 when the table is full.
    int hiderIndexOf(const SHiderWord& word, uint16_t type);
    // The table index of a cell's pair, through a small memo of the cells
    // numbered in this filling (the table starts afresh with each).
    int numberOf(const TOstrelData& cell);
    struct SNumberMemo {
        TOstrelData cell;
        int32_t index = 0;
        uint32_t stamp = 0;
    };
    static constexpr int kNumberMemoBits = 6;
    SNumberMemo m_numberMemo[1 << kNumberMemoBits];
    uint32_t m_numberStamp = 0;
    // The pair at p, or null outside the words' box or without words.
    const SHiderWord* hiderWordAt(const CIVector3& p) const
    {
        const uint32_t x = uint32_t(p.x - m_wordMin.x), y = uint32_t(p.y - m_wordMin.y),
                       z = uint32_t(p.z - m_wordMin.z);
        if (!m_denseWords || x >= uint32_t(m_wordDim.x) || y >= uint32_t(m_wordDim.y) ||
            z >= uint32_t(m_wordDim.z))
            return nullptr;
        return &m_wordTable[m_sideWords[y + (size_t(x) + size_t(z) * size_t(m_wordDim.x)) * size_t(m_wordDim.y)] &
                            0xFFu];
    }
    // Per voxel of the words' box: the table index of its pair in the low
    // byte and, inside the run box, its visible sides (below) in the high
    // byte, so that the face and merge tests find both in one load.
    std::vector<uint16_t> m_sideWords;
    // The run's visible sides: with the hider words, when every block type
    // numbers its faces from 0, 6 or 12 and the side records are the plain
    // cube's (one hider each, the neighbour across), a face code per voxel
    // of the words' box (bit s: the cell shows side s; the group + 1 in the
    // top two bits; 0 without a type record) and, for the voxels of the run
    // box, the sides shown and not hidden by the neighbour across (bit s as
    // showsFace for the type's first face + s and not isHidden), computed
    // a row of cells at a time from the codes.
    // The visible sides also leave out the faces already merged in this run
    // (the face masks' bits of the cell's own group): while they are in use,
    // setFaceBit clears a merged face there (bit 7 marks a cell so changed,
    // listed once) in place of its mask bit; the listed cells' merged faces
    // go into the face masks before the masks are read inside the run box,
    // and when the walk is suspended or the next pass begins.
    static uint8_t faceCodeOf(const SHiderWord& word);
    void prepareVisibleSides();
    // The sides of the voxel at index at shown and not hidden.
    uint8_t visibleSidesOf(size_t at) const;
    bool clearVisibleSide(size_t at, int32_t face)
    {
        uint16_t& w = m_sideWords[at];
        const uint32_t group = uint32_t(m_wordTable[w & 0xFFu].code >> 6);
        const uint32_t s = uint32_t(face) - (group - 1) * 6;
        if (group == 0 || s >= 6)
            return false;
        if (!(w & 0x8000u)) {
            w = uint16_t(w | 0x8000u);
            m_visibleTouched.push_back(uint32_t(at));
        }
        w = uint16_t(w & ~(0x100u << s));
        return true;
    }
    void flushVisibleSides();
    std::vector<uint32_t> m_visibleTouched;
    size_t wordIndex(const CIVector3& p) const
    {
        return size_t(p.y - m_wordMin.y) +
               (size_t(p.x - m_wordMin.x) + size_t(p.z - m_wordMin.z) * size_t(m_wordDim.x)) * size_t(m_wordDim.y);
    }
    std::vector<uint8_t> m_faceCodes;
    // The visible sides of the voxel at index at (inside the run box).
    uint32_t visibleSidesAt(size_t at) const { return uint32_t(m_sideWords[at] >> 8); }
    bool m_denseVisible = false;
    bool m_codesFit = false;
    TOstrelData m_cubeScratch[512];
    // A cube's cells numbered from its runs, and the runs' numbers.
    uint16_t m_cubeNumbers[512] = {};
    uint16_t m_runNumbers[512] = {};
    SHiderWord m_wordTable[256] = {};
    int m_wordCount = 0;
    CIVector3 m_wordMin{0, 0, 0};
    CIVector3 m_wordDim{0, 0, 0};
    bool m_wordsStale = true;
    bool m_denseWords = false;
    bool m_typeFacesFit = false;

    COstrelController* m_world = nullptr;
    COstrelTables* m_tables = nullptr;
    float m_voxelSize = 0.25f;
    int32_t m_worldTop = 1024;
    STraverseLeafInfo* m_leaf = nullptr;
    std::vector<int> m_nodeStates;
    // A node mesh let go empty (the painter recorded nothing into it),
    // fresh again for the next node that needs one.
    qel_refptr<CTemporaryMeshData> m_spareMesh;
    bool m_reportedClass = false;
    bool m_reportedShape = false;
};
