// The wire network of a voxel world (CGlobalVoxelElectronic) and the
// electronics of one big segment (CLocalVoxelElectronic), behind the storage's
// seams CVoxelGlobalElectronics and CVoxelLocalElectronics. Main thread only:
// nothing here takes a lock.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "voxel/electronics/WireNetwork.h"
#include "voxel/storage/VoxelWorldSeams.h"

class CQelEntityControl;
class QelLogic;
template <class Box, class T, class Dim, bool b, int Levels>
class CMultiLevelHashTable;
class IntDimensionalInterface;

// Cap of the record counts a segment stream may announce.
constexpr int32_t kWireRecordCap = 1 << 20;

// The voxel type of wire voxels.
constexpr uint32_t kWireVoxelType = 185;

class CLocalVoxelElectronic : public CVoxelLocalElectronics {
public:
    CLocalVoxelElectronic(CGlobalVoxelElectronic* network, const CIVector2& segment);
    ~CLocalVoxelElectronic() override;

    CQelString getClassName() override;

    // Removes the blocks and nodes from the network and unregisters: the
    // islands they joined are rebuilt without them. Later calls do nothing.
    void detach() override;
    // Two int32 0, the block records, the node records with their elements'
    // records.
    int write(CStream* stream, int version) const override;
    // Refuses counts beyond the cap or the bytes left and records cut short
    // (nothing is filed then); skips, with a log line, blocks that are empty,
    // longer than a big segment, outside the world or not starting in this
    // big segment, blocks over filed ones, and nodes of unknown type, outside
    // the segment or at a taken position. Files the rest and builds the
    // islands (without merging).
    int read(CStream* stream, int version) override;
    // Every block leaves the network.
    void clearBlocks();

    CGlobalVoxelElectronic* getNetwork() const { return m_network; }
    CIVector2 getSegment() const { return m_segment; }
    int getBlockCount() const { return m_blockCount; }
    int getNodeCount() const { return m_nodeCount; }
    CWireBlock* getFirstBlock() const { return m_firstBlock; }
    CWireNode* getFirstNode() const { return m_firstNode; }
    std::vector<CWireBlock*> getBlocks() const;

    // --- list upkeep (the network's)
    void appendBlock(CWireBlock* block);
    void unlinkBlock(CWireBlock* block);
    void appendNode(CWireNode* node);
    void unlinkNode(CWireNode* node);

private:
    friend class CGlobalVoxelElectronic;
    void dropNodes();

    CWireBlock* m_firstBlock = nullptr;
    CWireBlock* m_lastBlock = nullptr;
    int m_blockCount = 0;
    CGlobalVoxelElectronic* m_network;
    CWireNode* m_firstNode = nullptr;
    CWireNode* m_lastNode = nullptr;
    int m_nodeCount = 0;
    CIVector2 m_segment;
};

// Receives the debug drawing of the network: one call per box, with the
// colour of its island (blocks) or of the nodes.
class CWireDebugCanvas {
public:
    virtual ~CWireDebugCanvas() = default;
    virtual void debugBox(const CVector3& colour, const CBox& box) = 0;
};

class CGlobalVoxelElectronic : public CVoxelGlobalElectronics {
public:
    // The entity control hears of the parts' state changes (none: nobody
    // does); the world height bounds the blocks a segment stream may hold.
    explicit CGlobalVoxelElectronic(CQelEntityControl* entityControl = nullptr, int worldHeight = 1024);
    ~CGlobalVoxelElectronic() override;

    CGlobalVoxelElectronic(const CGlobalVoxelElectronic&) = delete;
    CGlobalVoxelElectronic& operator=(const CGlobalVoxelElectronic&) = delete;

    CQelString getClassName() override;

    // --- the storage's seam
    // The circuit's per-frame update: changed parts notify their nodes.
    void advance(double dt) override;
    // One step of the circuit.
    void tick() override;
    // True when every big segment the box meets has its segment electronics.
    bool isAvailable(const CIntBox& box) override;
    // writeWire without remove.
    void addWiresFromBox(const CIntBox& box, const CIVector3& sourceOffset, Array3DYContainer<TOstrelData>* data,
                         int mode) override;
    // removeWire with plain only when mode is not 0.
    void removeWire(const CIntBox& box, int mode) override;
    qel_refptr<CVoxelLocalElectronics> createLocal(const CIVector2& bigSegment) override;

    // --- wires and parts
    // Cuts the filed blocks out of the box, adds the box as one block and
    // rebuilds the islands (with merging). Refused, with a log line, where a
    // big segment of the box has no segment electronics.
    void addWire(const CIntBox& box, const CIVector3& nodePosition, int slot, int kind, bool flag = true);
    bool hasWire(const CIVector3& voxel, bool plainOnly) const;
    // Cuts the blocks (plain only: the plain wires) out of the box; the
    // islands are rebuilt at once, so a cut wire stops conducting.
    void removeWire(const CIntBox& box, bool plainOnly);
    void removeWireWithCheck(const CIntBox& box);
    // The part of the type at the position; null where its big segment has
    // no segment electronics, the type is unknown or the position holds a
    // part already.
    CWireNode* addNode(const CIVector3& position, int type);
    void removeNode(const CIVector3& position);
    CWireNode* getNode(const CIVector3& position) const;
    // Finds the runs of wire voxels of the box (data cell of voxel p at
    // p - box.min + sourceOffset) and adds them as wires, or (remove) cuts the
    // plain wires out of them.
    void writeWire(const CIntBox& box, const CIVector3& sourceOffset, Array3DYContainer<TOstrelData>* data,
                   bool remove);
    // The parts of a box per big segment (z outer, x inner), with their grid
    // positions when asked.
    static void splitBySegments(const CIntBox& box, std::vector<CIntBox>& boxes, std::vector<CIVector2>* positions);
    void drawDebug(CWireDebugCanvas* canvas) const;

    // --- filing (the segment electronics' and the tests')
    // Files the block into the segment electronics of its lower corner's big
    // segment, or into the given one; false (nothing filed) without one.
    bool addBlock(CWireBlock* block, CLocalVoxelElectronic* into = nullptr);
    void removeBlock(CWireBlock* block);
    void queueBlock(CWireBlock* block);
    void updateNetwork(bool merge);
    // The connector at the position, or a new one.
    CGlobalNodeConnector* getConnector(const CIVector3& position);
    CGlobalNodeConnector* findConnector(const CIVector3& position) const;
    // The filed blocks whose boxes overlap the box.
    void collectBlocks(const CIntBox& box, std::vector<CWireBlock*>& out) const;
    // The segment electronics registered last for a big segment, or null.
    CLocalVoxelElectronic* findLocal(const CIVector2& segment) const;

    QelLogic* getCircuit() const { return m_circuit.get(); }
    int getQueueCount() const { return m_queueCount; }
    int getBlockCount() const;
    int getConnectorCount() const { return int(m_connectors.size()); }
    const std::vector<CLocalVoxelElectronic*>& getLocals() const { return m_locals; }
    int getWorldHeight() const { return m_worldHeight; }
    // A part changed state.
    void notifyChanged(const CIVector3& position);

private:
    friend class CGlobalNodeConnector;
    friend class CLocalVoxelElectronic;
    using BoxHash = CMultiLevelHashTable<CIntBox, CWireBlock*, IntDimensionalInterface, true, 6>;

    void registerLocal(CLocalVoxelElectronic* local);
    void unregisterLocal(CLocalVoxelElectronic* local);
    void unqueue(CWireBlock* block);
    // Unfiles the blocks and queues their neighbours that stay, so that the
    // next update splits what they held together.
    void removeBlocksAndQueueNeighbours(const std::vector<CWireBlock*>& blocks);
    // Unfiles the overlapping blocks (plain only: the plain ones) and files
    // their pieces outside the box.
    void cutOut(const CIntBox& box, bool plainOnly);
    bool canFile(const CIntBox& box) const;

    CWireBlock* m_queueHead = nullptr;
    CWireBlock* m_queueTail = nullptr;
    int m_queueCount = 0;
    qel_refptr<CQelEntityControl> m_entityControl;
    qel_refptr<BoxHash> m_boxHash;
    std::vector<CLocalVoxelElectronic*> m_locals;
    qel_refptr<QelLogic> m_circuit;
    std::map<CIVector3, CGlobalNodeConnector*, WirePositionLess> m_connectors;
    int m_worldHeight;
};
