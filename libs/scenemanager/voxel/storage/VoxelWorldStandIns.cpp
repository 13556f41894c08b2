#include "voxel/storage/VoxelWorldStandIns.h"

#include <algorithm>
#include <cstring>

#include "io/Stream.h"
#include "voxel/world/SegmentData.h"

namespace {

bool readI32(CStream* stream, int32_t* value)
{
    uint8_t b[4];
    if (!readExactly(stream, b, 4))
        return false;
    *value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

} // namespace

int CLocalElectronicsStandIn::write(CStream* stream, int) const
{
    stream->writeInt(0);
    stream->writeInt(0);
    stream->writeInt(m_firstCount);
    if (!m_firstRecords.empty())
        stream->write(m_firstRecords.data(), int(m_firstRecords.size()));
    stream->writeInt(0);
    return 0;
}

int CLocalElectronicsStandIn::read(CStream* stream, int)
{
    // A first-list record: a box (six int32), int32, uint16, int32, uint16,
    // uint16.
    constexpr int32_t kRecordBytes = 24 + 4 + 2 + 4 + 2 + 2;
    int32_t a = 0, b = 0, n = 0, m = 0;
    if (!readI32(stream, &a) || !readI32(stream, &b) || !readI32(stream, &n))
        return kVoxelStreamTruncated;
    if (n < 0 || n > kCircuitRecordCap)
        return kVoxelStreamMalformed;
    std::vector<uint8_t> records;
    if (!readBounded(stream, uint32_t(n) * kRecordBytes, records))
        return kVoxelStreamTruncated;
    if (!readI32(stream, &m))
        return kVoxelStreamTruncated;
    if (m != 0)
        return kVoxelStreamMalformed;
    m_firstCount = n;
    m_firstRecords.swap(records);
    return kVoxelStreamOk;
}

bool CGlobalElectronicsStandIn::isAvailable(const CIntBox& box)
{
    return std::none_of(m_unavailable.begin(), m_unavailable.end(),
                        [&](const CIntBox& b) { return b.intersect(box); });
}

qel_refptr<CVoxelLocalElectronics> CGlobalElectronicsStandIn::createLocal(const CIVector2& bigSegment)
{
    qel_refptr<CLocalElectronicsStandIn> local(new CLocalElectronicsStandIn);
    local->m_index = bigSegment;
    m_locals.push_back(local);
    return qel_refptr<CVoxelLocalElectronics>(local.get());
}

qel_refptr<CVoxelColumnRecord> CWorldControllerStandIn::createColumnRecord()
{
    qel_refptr<COstrelSegmentData128> record(new COstrelSegmentData128(nullptr));
    for (int i = 0; i < COstrelSegmentData128::kSegmentCount; ++i)
        record->getSegment(i)->setState(m_segmentState);
    return qel_refptr<CVoxelColumnRecord>(record.get());
}

qel_refptr<CVoxelGlobalElectronics> CWorldControllerStandIn::createGlobalElectronics()
{
    auto* e = new CGlobalElectronicsStandIn;
    m_electronics = e;
    return qel_refptr<CVoxelGlobalElectronics>(e);
}

void CWorldControllerStandIn::recordChangedArea(const CIntBox& voxelBox, bool immediate, bool flag)
{
    if (immediate && flag)
        m_changedAreas.push_back(voxelBox);
}
