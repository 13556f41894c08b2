#include "voxel/storage/VoxelWorldStandIns.h"

#include <algorithm>
#include <cstring>

#include "io/Stream.h"

namespace {

bool readBytes(CStream* stream, void* target, int n)
{
    return n == 0 || stream->read(target, n) == n;
}

bool readI32(CStream* stream, int32_t* value)
{
    uint8_t b[4];
    if (!readBytes(stream, b, 4))
        return false;
    *value = int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
    return true;
}

// n bytes in bounded steps, so a count that lies costs no more memory than
// the bytes that really arrive.
int readBlob(CStream* stream, int32_t n, int32_t cap, std::vector<uint8_t>& out)
{
    if (n < 0 || n > cap)
        return kVoxelStreamMalformed;
    out.clear();
    constexpr int32_t kStep = 65536;
    int32_t done = 0;
    while (done < n) {
        const int32_t part = std::min(kStep, n - done);
        out.resize(size_t(done + part));
        if (!readBytes(stream, out.data() + done, part))
            return kVoxelStreamTruncated;
        done += part;
    }
    return kVoxelStreamOk;
}

} // namespace

int CHeightSegmentStandIn::write(CStream* stream, int) const
{
    stream->writeUChar(m_flags);
    stream->writeUChar(uint8_t(m_state == 4 ? 0 : m_state));
    stream->writeInt(0);
    return 0;
}

int CHeightSegmentStandIn::read(CStream* stream, int)
{
    uint8_t b[2];
    int32_t count = 0;
    if (!readBytes(stream, b, 2) || !readI32(stream, &count))
        return kVoxelStreamTruncated;
    if (count != 0)
        return kVoxelStreamMalformed;
    m_flags = b[0];
    m_state = b[1];
    return kVoxelStreamOk;
}

CColumnRecordStandIn::CColumnRecordStandIn()
{
    for (auto& h : m_heights)
        h = new CHeightSegmentStandIn;
}

void CColumnRecordStandIn::setPlace(const CIVector2& column, const CIVector2& bigSegment)
{
    m_column = column;
    m_bigSegment = bigSegment;
}

CVoxelHeightSegment* CColumnRecordStandIn::getHeightSegment(int by) const
{
    return by >= 0 && by < 16 ? m_heights[by].get() : nullptr;
}

int CColumnRecordStandIn::write(CStream* stream, int version) const
{
    for (const auto& h : m_heights)
        h->write(stream, version);
    for (int32_t w : m_state)
        stream->writeInt(w);
    stream->writeInt(int32_t(m_generation.size()));
    if (!m_generation.empty())
        stream->write(m_generation.data(), int(m_generation.size()));
    stream->writeInt(m_objectWord);
    stream->writeInt(int32_t(m_objects.size()));
    if (!m_objects.empty())
        stream->write(m_objects.data(), int(m_objects.size()));
    return 0;
}

int CColumnRecordStandIn::read(CStream* stream, int version)
{
    // Into a fresh record first: a refused stream changes nothing here.
    qel_refptr<CColumnRecordStandIn> holder(new CColumnRecordStandIn);
    CColumnRecordStandIn& fresh = *holder;
    for (auto& h : fresh.m_heights)
        if (int r = h->read(stream, version); r != 0)
            return r;
    for (int32_t& w : fresh.m_state)
        if (!readI32(stream, &w))
            return kVoxelStreamTruncated;
    int32_t n = 0;
    if (!readI32(stream, &n))
        return kVoxelStreamTruncated;
    if (int r = readBlob(stream, n, kColumnPackedByteCap, fresh.m_generation); r != 0)
        return r;
    int32_t m = 0;
    if (!readI32(stream, &fresh.m_objectWord) || !readI32(stream, &m))
        return kVoxelStreamTruncated;
    if (int r = readBlob(stream, m, kColumnPackedByteCap, fresh.m_objects); r != 0)
        return r;
    for (int i = 0; i < 16; ++i)
        std::swap(m_heights[i], fresh.m_heights[i]);
    std::memcpy(m_state, fresh.m_state, sizeof(m_state));
    m_generation.swap(fresh.m_generation);
    m_objectWord = fresh.m_objectWord;
    m_objects.swap(fresh.m_objects);
    return kVoxelStreamOk;
}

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
    if (int r = readBlob(stream, n * kRecordBytes, kCircuitRecordCap * kRecordBytes, records); r != 0)
        return r;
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
    return qel_refptr<CVoxelColumnRecord>(new CColumnRecordStandIn);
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
