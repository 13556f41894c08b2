// Stand-ins for the world controller and the wire network, for the storage's
// own tests and tools: the controller makes the world controller's real
// column records (without a controller behind them: no idle lists, no
// entity snapshots); the circuits of a big segment are the block of four
// zero int32 (a stream with circuit records is kept byte for byte only in
// the first list).
#pragma once

#include <vector>

#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/VoxelWorldSeams.h"

// Cap of the stand-in reader (the count comes from files).
constexpr int32_t kCircuitRecordCap = 1 << 20;

class CLocalElectronicsStandIn : public CVoxelLocalElectronics {
public:
    void detach() override { m_detached = true; }
    int write(CStream* stream, int version) const override;
    // The second list's records carry objects of the electronics code; a
    // count other than 0 there is refused.
    int read(CStream* stream, int version) override;

    CIVector2 m_index;
    bool m_detached = false;
    int32_t m_firstCount = 0;
    std::vector<uint8_t> m_firstRecords;
};

class CGlobalElectronicsStandIn : public CVoxelGlobalElectronics {
public:
    void advance(double dt) override
    {
        ++m_advanceCalls;
        m_advanced += dt;
    }
    void tick() override { ++m_ticks; }
    bool isAvailable(const CIntBox& box) override;
    void addWiresFromBox(const CIntBox& box, const CIVector3&, Array3DYContainer<TOstrelData>*, int) override
    {
        m_added.push_back(box);
    }
    void removeWire(const CIntBox& box, int) override { m_removed.push_back(box); }
    qel_refptr<CVoxelLocalElectronics> createLocal(const CIVector2& bigSegment) override;

    int m_ticks = 0;
    int m_advanceCalls = 0;
    double m_advanced = 0.0;
    // Boxes the network reports unavailable when a queried box meets them.
    std::vector<CIntBox> m_unavailable;
    std::vector<CIntBox> m_added;
    std::vector<CIntBox> m_removed;
    std::vector<qel_refptr<CLocalElectronicsStandIn>> m_locals;
};

class CWorldControllerStandIn : public CVoxelWorldController {
public:
    explicit CWorldControllerStandIn(int height = 1024, CQelString worldPath = CQelString())
        : m_height(height), m_worldPath(std::move(worldPath))
    {
    }
    int getWorldVoxelHeight() const override { return m_height; }
    CQelString getWorldPath() const override { return m_worldPath; }
    qel_refptr<CVoxelColumnRecord> createColumnRecord() override;
    qel_refptr<CVoxelGlobalElectronics> createGlobalElectronics() override;
    void recordChangedArea(const CIntBox& voxelBox, bool immediate, bool flag) override;
    const CVoxelBlockTypeTable* getBlockTypeTable() const override { return &m_blockTypes; }

    int m_height;
    // Types 0 and 7 only until a test defines more.
    CVoxelBlockTypeTable m_blockTypes;
    CQelString m_worldPath;
    // The build state the height segments of new records start in (built
    // and meshed: the storage's tests work on finished blocks).
    int m_segmentState = 0;
    std::vector<CIntBox> m_changedAreas;
    // The network made last (not owned).
    CGlobalElectronicsStandIn* m_electronics = nullptr;
};
