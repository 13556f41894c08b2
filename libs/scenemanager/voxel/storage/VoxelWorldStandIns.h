// A stand-in for the world controller, for the storage's own tests and
// tools: it makes the world controller's real column records (without a
// controller behind them: no idle lists, no entity snapshots) and the real
// wire network (without an entity control: nobody hears of the parts).
#pragma once

#include <vector>

#include "voxel/electronics/VoxelElectronics.h"
#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/VoxelWorldSeams.h"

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
    double getClock() const override { return m_clock; }

    int m_height;
    // Types 0 and 7 only until a test defines more.
    CVoxelBlockTypeTable m_blockTypes;
    CQelString m_worldPath;
    // The build state the height segments of new records start in (built
    // and meshed: the storage's tests work on finished blocks).
    int m_segmentState = 0;
    double m_clock = 0.0;
    std::vector<CIntBox> m_changedAreas;
    // The network made last (not owned).
    CGlobalVoxelElectronic* m_electronics = nullptr;
};
