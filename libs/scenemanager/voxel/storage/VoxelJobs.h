// The seam through which the root's box operations make the visitors that
// belong to the voxel jobs (recalculation, reduce, marks, meshing, water,
// fire, triangles, debug drawing). The root builds the read, write, single
// write and lock visitors itself (VoxelOperations.h); for every other pass it
// asks the installed factory, and a pass the factory does not make (null) is
// left out. The voxel-job library installs its factory with
// COzeRootNode::setJobFactory.
#pragma once

#include <cstdint>
#include <set>
#include <tuple>
#include <vector>

#include "containers/OstrelData.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "shape/TriangleSource.h"

class COzeCreateVoxelArray;
class COstrelPainter;
class COzeOctreeTraverse;
class COzeRootNode;
class CVoxelWorldController;
template <class T>
class Array3DYContainer;

// The counted update list that box operations hand to their visitors.
class CVoxelUpdateList : public ReferenceQelOB {
public:
    // Merges the pending cell entries into the per-level bit sets.
    virtual void flushPending() = 0;
    // Whether anything of the node (its box, at level log2 of its edge) is
    // marked; visitors skip the nodes it refuses.
    virtual bool wants(const CIntBox& /*node*/, int /*level*/) const { return true; }
};

// The caller's cell set of createUpdateList: keys (x, y, z) in order.
class CVoxelCellSet : public ReferenceQelOB {
public:
    using Key = std::tuple<int32_t, int32_t, int32_t>;
    static Key keyOf(const CIVector3& v) { return Key(v.x, v.y, v.z); }
    bool contains(const CIVector3& v) const { return m_keys.count(keyOf(v)) != 0; }

    std::set<Key> m_keys;
};

// The recalculation engine of the fast path; the operations only read its
// level count.
class CVoxelRecalcEngine : public ReferenceQelOB {
public:
    virtual int getLevelCount() const = 0;
    virtual CIntBox getBox() const = 0;
};

// Where getRandomPositions writes its answer.
struct SRandomPositionResult {
    CIVector3 position;
    bool found = false;
};

// The water query's answer (the record of the physics water interface).
struct SVoxelWaterInfo {
    float depth = 0.0f;
    float drag = 0.0f;
    float value = 0.0f;
    float extra1 = 0.0f;
    float extra2 = 0.0f;
    CVector3 flow;
};

// Drawing target of debugPaint.
class CVoxelDebugTarget {
public:
    virtual ~CVoxelDebugTarget() = default;
    virtual void setColour(float r, float g, float b) = 0;
    virtual void drawBox(const CBox& box) = 0;
    virtual void drawLine(const CVector3& from, const CVector3& to) = 0;
    virtual void endBatch() = 0;
};

// One painter binding of the mesher: the painter (not owned; a binding
// without one paints nothing) and its level, log2 of the node edge it
// meshes as single cubes (0: one voxel).
struct SOzeCreateInfo {
    COstrelPainter* painter = nullptr;
    int32_t level = 0;
};

enum class EVoxelJob : int {
    Recalc,           // COzeRecalcVoxelArray
    FastRecalc,       // COzeFastRecalcVoxelArray
    SuperSpeedRecalc, // COzeSuperSpeedRecalc_Write
    Reduce,           // COzeReduceVoxelArray
    MarkForDeletion,  // COzeMarkForDeletionVoxelArray
    EraseUpdate,      // COzeEraseUpdateArray
    EraseTempData,    // COzeEraseTempDataVoxelArray
    CollectNodes,     // COzeCollectNodesUpdateArray
    CreateUpdateList, // COzeCreateUpdateList
    Fire,             // COzeFireVoxelArray
    Water,            // COzeWaterVoxelArray
    Triangles,        // COzeTriangleVoxelArray<false>
    TrianglesFull,    // COzeTriangleVoxelArray<true>
    DebugPaint,       // COzeDebugPaintVoxelArray
};

// Everything an operation gives one of the visitors above; each kind reads
// the fields its class takes.
struct SVoxelJobRequest {
    EVoxelJob kind = EVoxelJob::Recalc;
    COzeRootNode* root = nullptr;
    CVoxelWorldController* controller = nullptr;
    CIntBox box;
    // Reduce: box with minima - 32 and maxima + 48. Recalc: the write box.
    CIntBox targetBox;
    int level = 0;
    int limit = 1000;
    bool markForDeletion = true;
    // Recalc: the pass runs to its end at once (no cell changes meanwhile).
    bool immediate = false;
    // FastRecalc: its flag byte.
    uint8_t flagByte = 0;
    qel_refptr<CVoxelUpdateList> updateList;
    qel_refptr<Array3DYContainer<TOstrelData>> container;
    qel_refptr<CVoxelRecalcEngine> engine;
    // CollectNodes, CreateUpdateList: the value; DebugPaint: the value.
    int value = 0;
    // CreateUpdateList: mode and cell edge.
    int mode = 0;
    int cellEdge = 8;
    qel_refptr<CVoxelCellSet> cellSet;
    // Fire: (centre x, y, z, edge) per burning voxel, appended while the
    // list holds fewer than fireCapacity entries.
    std::vector<CVector4>* fireOutput = nullptr;
    int fireCapacity = 0;
    // Water.
    CBox worldBox;
    CVector3 point;
    SVoxelWaterInfo* water = nullptr;
    // Triangles: the physics layer's sender and the callback that asked.
    CTriSender* receiver = nullptr;
    CTriCallback* callback = nullptr;
    // DebugPaint (with worldBox, and value the water body, -1 for all).
    CVoxelDebugTarget* target = nullptr;
};

// The mesher's arguments (createMesh): the bindings of the smooth and block
// passes, the one water binding; useFlags: only node meshes whose summary
// needs an update are rebuilt; waterOnly: the water pass alone.
struct SMeshRequest {
    COzeRootNode* root = nullptr;
    CVoxelWorldController* controller = nullptr;
    CIntBox box;
    std::vector<SOzeCreateInfo> bindings;
    SOzeCreateInfo water;
    bool useFlags = false;
    bool waterOnly = false;
};

class COzeVoxelJobFactory {
public:
    virtual ~COzeVoxelJobFactory() = default;
    // The visitor for the request, or null when this pass does not exist.
    virtual qel_refptr<COzeOctreeTraverse> create(const SVoxelJobRequest& request) = 0;
    // A shared mesher (immediate or background) with the meshing passes; made
    // once per holder. Null: the plain mesher.
    virtual qel_refptr<COzeCreateVoxelArray> createMesher(bool immediate);
};
