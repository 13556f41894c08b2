// The per-voxel property tree of an octree leaf: density, flags and material
// per voxel, kept as coarsely as the values allow. A plain property covers its
// whole cube; an inner node splits a cube of edge 4 or more into eight; a
// final node holds the eight voxels of a cube of edge 2. Every node keeps the
// OR of all flags below it. Objects whose count reaches zero go back to one of
// three process-wide pools (unlocked: main thread only).
#pragma once

#include <cstdint>
#include <functional>

#include "containers/Array.h"
#include "containers/PropertyElement.h"
#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "voxel/NodeMemory.h"

class CStream;

// The record of a property node (and of an inner octree node). Field names:
// m_density (255/127, anything above 2.0, means none), m_updateFlags0 the
// flags (own flags OR everything below), m_updateFlags1 the own flags,
// m_shapeClass the material.
using SPropertyRecord = SPropertyElement;

constexpr float kNoDensity = 255.0f / 127.0f;
constexpr int kPropertyPoolSize = 131072;
// Result of the property readers for bytes that break the tree's rules.
constexpr int kPropertyMalformed = -1;
// Write mode of a sub-tree packed to stay in this program's memory. Only this
// mode writes the mesh records of the property heads (the mesher's chains,
// which a sub-tree packed and expanded again needs); they then also keep
// which ranges have no collision: a record with the first index
// kNoCollisionMark stands before each such range. The other modes (files)
// write every head without mesh records: they belong to the meshes of one
// run of the program, readers of files drop them, and a file must not grow
// because a session meshed what it did not change. A reader of this version
// or an older one parses and drops the mesh records of older files.
constexpr int kPropertyWritePacked = 2;
constexpr int32_t kNoCollisionMark = -2;

// One voxel of a final node. density: density x 127 rounded half away from
// zero; 255 means none.
struct SVoxelProperty {
    uint16_t flags = 0;
    uint16_t material = 0;
    uint8_t density = 255;
};

// The density byte of a final node entry for a density.
uint8_t densityToByte(float density);

// What walks keep at a node (the mesher's node meshes, the compressed
// companions); in the node pool beside the nodes.
class CTemporaryData : public ReferenceQelOB {
public:
    ORB_VOXEL_NODE_MEMORY
    int32_t m_kind = 4;
};

// One entry of the mesher's per-cell chain.
class COneMeshData : public ReferenceQelOB {
public:
    ORB_VOXEL_NODE_MEMORY
    COneMeshData() = default;
    // Chains read from streams run to 65535 entries: they are let go one
    // entry at a time instead of one nested destructor per entry.
    ~COneMeshData() override
    {
        qel_refptr<COneMeshData> chain = m_next;
        m_next = nullptr;
        while (chain && chain->getRefCount() == 1) {
            qel_refptr<COneMeshData> next = chain->m_next;
            chain->m_next = nullptr;
            chain = next;
        }
    }
    COneMeshData(const COneMeshData&) = delete;
    COneMeshData& operator=(const COneMeshData&) = delete;

    int32_t m_a = -1;
    int32_t m_b = -1;
    uint8_t m_c = 0;
    // 0: what its producer paints only to be seen (foliage, grass, leaf
    // cards); the collision readers pass over the range. The stored form of
    // the records carries no such byte; a sub-tree packed in memory keeps
    // it as a marker record before the range (see kPropertyWritePacked).
    uint8_t m_collide = 1;
    qel_refptr<COneMeshData> m_next;
};

// Kind 0 for cells of edge 2, 2 for edge 4, 1 for edge 8; 4 while fresh.
class CTemporaryMeshData : public CTemporaryData {
public:
    CTemporaryMeshData() { m_first.incRef(); } // embedded: never disposed
    COneMeshData m_first;
    int count() const;
};

class CSysIProperty;
using PropertySlot = qel_refptr<CSysIProperty>;

class CSysIProperty : public ReferenceQelOB {
public:
    CSysIProperty() = default;
    ~CSysIProperty() override = default;
    ORB_VOXEL_NODE_MEMORY

    // Stream form of the node and everything below it. The cube edge is not
    // stored: readAt checks the shape against the edge the reader carries.
    int read(CStream* stream, int mode, int version) override;
    int write(CStream* stream, int mode, int version) override;
    virtual int readAt(CStream* stream, int mode, int edge);
    void dispose() override;

    virtual uint16_t* getMarkFlags() { return &m_record.m_updateFlags0; }
    virtual void reset();
    virtual CSysIProperty* simplify(PropertySlot* /*slot*/) { return nullptr; }
    virtual CSysIProperty* collapse(PropertySlot* /*slot*/) { return nullptr; }
    virtual bool isSplit() const { return false; }
    virtual CSysIProperty* split(PropertySlot* slot, int edge);
    virtual int getKind() const { return 0; }
    virtual bool recomputeFlags() { return false; }

    SPropertyRecord m_record;
    qel_refptr<CTemporaryData> m_tempData;

protected:
    int readHead(CStream* stream, int mode);
    void writeHead(CStream* stream, int mode = 0) const;
    CSysIProperty* collapseInto(PropertySlot* slot);

public:
    // How many heads this thread has written with mesh records (packing
    // tells with it whether packed bytes carry any).
    static uint64_t meshHeadsWrittenOnThisThread();
};

class CSysINode : public CSysIProperty {
public:
    int readAt(CStream* stream, int mode, int edge) override;
    int write(CStream* stream, int mode, int version) override;
    void dispose() override;
    uint16_t* getMarkFlags() override { return &m_record.m_updateFlags1; }
    void reset() override;
    CSysIProperty* simplify(PropertySlot* slot) override;
    CSysIProperty* collapse(PropertySlot* slot) override { return collapseInto(slot); }
    bool isSplit() const override { return true; }
    CSysIProperty* split(PropertySlot* /*slot*/, int /*edge*/) override { return this; }
    int getKind() const override { return 1; }
    // Reports whether the flags word changed, so a change climbs on.
    bool recomputeFlags() override;

    PropertySlot m_children[8];
};

class CSysIFinalNode : public CSysIProperty {
public:
    int readAt(CStream* stream, int mode, int edge) override;
    int write(CStream* stream, int mode, int version) override;
    void dispose() override;
    uint16_t* getMarkFlags() override { return &m_record.m_updateFlags1; }
    void reset() override;
    CSysIProperty* simplify(PropertySlot* slot) override;
    CSysIProperty* collapse(PropertySlot* slot) override { return collapseInto(slot); }
    bool isSplit() const override { return true; }
    CSysIProperty* split(PropertySlot* /*slot*/, int /*edge*/) override { return this; }
    int getKind() const override { return 2; }
    // Inline: the mesher calls it for every final node it walks.
    bool recomputeFlags() override
    {
        uint16_t flags = m_record.m_updateFlags1;
        for (const SVoxelProperty& v : m_voxels)
            flags |= v.flags;
        const bool changed = flags != m_record.m_updateFlags0;
        m_record.m_updateFlags0 = flags;
        return changed;
    }

    SVoxelProperty m_voxels[8];
};

static_assert(alignof(CSysINode) <= voxelnodes::kAlignment && alignof(CSysIFinalNode) <= voxelnodes::kAlignment,
              "the node pool's blocks are aligned to 16 bytes");

// The three pools of free property objects. An object given back is taken
// again before a new one is made, the most recently given first, except
// after a long run of objects given back without a take (a world going):
// that run is taken in address order, lowest first, so that the next world's
// nodes lie side by side as fresh ones would instead of in the order the
// last world let them go (scattered, they made its walks a third slower).
constexpr int kPropertyOrderedRun = 4096;

class CTraverseHelper : public ReferenceQelOB {
public:
    static CTraverseHelper* instance();

    CSysIProperty* takeProperty();
    CSysINode* takeNode();
    CSysIFinalNode* takeFinalNode();
    // Kind 0, 1 or 2; null for any other kind.
    CSysIProperty* take(int kind);

    // Keeps the object when its pool has room, else deletes it.
    void give(CSysIProperty* object);
    void give(CSysINode* object);
    void give(CSysIFinalNode* object);

    // Deletes every free object of the three pools, so that their blocks go
    // back to the node memory. The voxel root calls it when the last world
    // goes: a world's last objects given back are spread thinly over the
    // node memory's slabs, which the pools would otherwise keep for the
    // program's life, and the next world's nodes taken from them lay far
    // apart (its meshing ran a third slower than in a fresh process).
    void releaseFree();

    int freeProperties() const { return m_propertyCount; }
    int freeNodes() const { return m_nodeCount; }
    int freeFinalNodes() const { return m_finalCount; }

private:
    CTraverseHelper();
    Array<CSysINode*> m_nodes;
    Array<CSysIProperty*> m_properties;
    Array<CSysIFinalNode*> m_finals;
    int m_nodeCount = 0, m_propertyCount = 0, m_finalCount = 0;
    // Where each pool's objects given back since its last take begin.
    int m_nodeRun = 0, m_propertyRun = 0, m_finalRun = 0;
};

// A tree of the given root kind read from the stream for a cube of the given
// edge; null (and *result = kPropertyMalformed) for a bad kind or bad bytes.
qel_refptr<CSysIProperty> createPropertyFromStream(int kind, CStream* stream, int mode, int edge, int* result);

// --- access through a leaf: root is the leaf's property reference, nodeBox
// its cube, size the cell edge (1 for one voxel). When a flag change climbs
// to the root the functions that propagate report it and the leaf updates its
// summary.
void getProperty(const PropertySlot& root, const CIVector3& pos, const CIntBox& nodeBox, int size,
                 SPropertyRecord* out);
void* getPropertyForWrite(PropertySlot* root, const CIVector3& pos, const CIntBox& nodeBox, int size,
                          Array<PropertySlot*>* path, int* pathCount);
// Returns true when the flags changed and the change reached the root.
bool propagatePropertyFlags(Array<PropertySlot*>& path, int pathCount);
// With set false, mask holds the bits kept. Returns true when the root's
// flags changed (the leaf then updates its summary).
bool setPropertyFlags(PropertySlot* root, const CIVector3& pos, const CIntBox& nodeBox, int size, uint16_t mask,
                      bool set);
