/*
 * Keeps the damage records in two indexes: a map by position that holds the references, and a
 * multimap by stamp, a pair of game time and running number, with plain pointers. Looking a record
 * up through getOrCreate or getHealth gives it a new stamp and so moves it to the young end, while
 * find leaves it where it is. expire takes records from the old end until it meets one that is
 * young enough. Both indexes must change together, since a pointer left in the multimap would
 * outlive its record.
 */
#include "voxeltool/VoxelTempMemory.h"

#include <algorithm>

#include "containers/Array3DYContainer.h"
#include "containers/OstrelData.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"

namespace QelGame {

Voxel_TempMemory::~Voxel_TempMemory()
{
    // Others may still hold records, so their back pointers are cleared before the memory goes.
    for (auto& [position, record] : m_byPosition)
        record->m_memory = nullptr;
}

// Without a server the time stands at 0, so no record ever gets old enough to expire.
double Voxel_TempMemory::now() const { return m_server ? m_server->getGameTime() : 0.0; }

void Voxel_TempMemory::stamp(Voxel_BaseTemporary* record)
{
    // The stamp kept in the record is its key in m_byTime. A record already listed there must be
    // taken out first, or its old entry can no longer be found.
    record->m_stampId = m_nextId++;
    record->m_stampTime = now();
    m_byTime.emplace(Stamp(record->m_stampTime, record->m_stampId), record);
}

void Voxel_TempMemory::touch(Voxel_BaseTemporary* record)
{
    if (!record || record->m_memory != this)
        return;
    auto range = m_byTime.equal_range(Stamp(record->m_stampTime, record->m_stampId));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == record) {
            m_byTime.erase(it);
            break;
        }
    stamp(record);
}

Voxel_BaseTemporary* Voxel_TempMemory::find(const CIVector3& voxel) const
{
    auto it = m_byPosition.find(voxel);
    return it == m_byPosition.end() ? nullptr : it->second.get();
}

Voxel_BaseTemporary* Voxel_TempMemory::getOrCreate(const CIVector3& voxel)
{
    if (Voxel_BaseTemporary* record = find(voxel)) {
        touch(record);
        return record;
    }
    qel_refptr<Voxel_BaseTemporary> record(new Voxel_BaseTemporary());
    record->m_memory = this;
    record->m_position = voxel;
    // The multimap takes a plain pointer; the reference stored by the next line keeps the record
    // alive after the local one ends.
    stamp(record.get());
    m_byPosition.emplace(voxel, record);
    return record.get();
}

float Voxel_TempMemory::getHealth(const CIVector3& voxel)
{
    Voxel_BaseTemporary* record = find(voxel);
    if (!record)
        return 1.0f;
    touch(record);
    return record->getHealth();
}

float Voxel_TempMemory::getHealthOfRect(const CIntBox& box, int mode)
{
    const CIVector3 size = box.m_max.sub(box.m_min);
    if (mode < 0 || mode > 2)
        return 0.0f;
    float smallest = 1.0f, largest = 0.0f, sum = 0.0f;
    int counted = 0;
    NetSystem* net = m_server ? m_server->getNetSystem() : nullptr;
    if (net && size.x > 0 && size.y > 0 && size.z > 0) {
        qel_refptr<Array3DYContainer<TOstrelData>> cells(new Array3DYContainer<TOstrelData>());
        cells->m_origin = box.m_min;
        cells->m_array.setSize(size);
        net->getVoxelArray(box, CIVector3(0, 0, 0), *cells);
        for (int z = box.m_min.z; z < box.m_max.z; ++z)
            for (int x = box.m_min.x; x < box.m_max.x; ++x)
                for (int y = box.m_min.y; y < box.m_max.y; ++y) {
                    const CIVector3 p(x, y, z);
                    // Air is left out, as it would otherwise count as health 1. Two solid voxels,
                    // one without a record and one at 0.4, average 0.7 however much air surrounds
                    // them.
                    if (cells->getData(p).getType() == 0)
                        continue;
                    const float value = getHealth(p);
                    smallest = std::min(smallest, value);
                    largest = std::max(largest, value);
                    sum += value;
                    ++counted;
                }
    }
    switch (mode) {
    case 1:
        return smallest;
    case 2:
        return counted ? largest : 0.0f;
    default:
        return counted ? sum / float(counted) : 0.0f;
    }
}

void Voxel_TempMemory::remove(Voxel_BaseTemporary* record)
{
    if (!record || record->m_memory != this)
        return;
    // Erasing the map entry may drop the last other reference, so this one keeps the record valid
    // until the end.
    qel_refptr<Voxel_BaseTemporary> keep(record);
    auto range = m_byTime.equal_range(Stamp(record->m_stampTime, record->m_stampId));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == record) {
            m_byTime.erase(it);
            break;
        }
    record->m_memory = nullptr;
    auto at = m_byPosition.find(record->m_position);
    if (at != m_byPosition.end() && at->second.get() == record)
        m_byPosition.erase(at);
}

void Voxel_TempMemory::expire(double /*timeStep*/)
{
    // The comparison is strict: at time 100 the limit is 40, so a stamp of 39.9 goes and one of
    // exactly 40 stays. Each remove erases the front entry, which moves the loop on.
    const double limit = now() - kLifetime;
    while (!m_byTime.empty() && m_byTime.begin()->first.first < limit)
        remove(m_byTime.begin()->second);
}

} // namespace QelGame
