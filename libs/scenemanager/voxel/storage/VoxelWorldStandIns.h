// Stand-ins for the world controller, the column record with its height
// segments and the wire network, until the world controller's library brings
// the real ones. They hold no content of their own but write and read the
// same stream forms: a column record keeps its packed generation and object
// bytes as they came, a height segment holds no saved entities, and the
// circuits of a big segment are the block of four zero int32 (a stream with
// circuit records is kept byte for byte only in the first list).
#pragma once

#include <vector>

#include "voxel/query/BlockTypeTable.h"
#include "voxel/storage/VoxelWorldSeams.h"

// Caps of the stand-in readers (the counts come from files).
constexpr int32_t kColumnPackedByteCap = 16 * 1024 * 1024;
constexpr int32_t kCircuitRecordCap = 1 << 20;

class CHeightSegmentStandIn : public CVoxelHeightSegment {
public:
    int getState() const override { return m_state; }
    bool isReady() const override { return m_ready; }
    int write(CStream* stream, int version) const override;
    // A count of saved entities other than 0 is refused: their form belongs
    // to the entity code.
    int read(CStream* stream, int version) override;

    uint8_t m_flags = 0;
    int m_state = 0;
    bool m_ready = false;
};

class CColumnRecordStandIn : public CVoxelColumnRecord {
public:
    CColumnRecordStandIn();
    void setPlace(const CIVector2& column, const CIVector2& bigSegment) override;
    CIVector2 getColumn() const override { return m_column; }
    CIVector2 getBigSegment() const override { return m_bigSegment; }
    CVoxelHeightSegment* getHeightSegment(int by) const override;
    int32_t getStateWord(int i) const override { return i >= 0 && i < 4 ? m_state[i] : 0; }
    bool isBusy() const override { return m_busy; }
    bool isChanged() const override { return m_changed; }
    void clearChanged() override { m_changed = false; }
    int write(CStream* stream, int version) const override;
    int read(CStream* stream, int version) override;

    CIVector2 m_column;
    CIVector2 m_bigSegment;
    qel_refptr<CHeightSegmentStandIn> m_heights[16];
    // The stream's four state words; the place is set separately.
    int32_t m_state[4] = {};
    std::vector<uint8_t> m_generation;
    int32_t m_objectWord = 0;
    std::vector<uint8_t> m_objects;
    bool m_busy = false;
    bool m_changed = false;
};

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
    std::vector<CIntBox> m_changedAreas;
    // The network made last (not owned).
    CGlobalElectronicsStandIn* m_electronics = nullptr;
};
