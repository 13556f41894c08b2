#include "server/MaterialIDCache.h"

#include <limits>

namespace QelGame {

int32_t CMaterialIDCache::getOrCreateID(const CQelString& uniqueName, const CQelString& fileName, int32_t mappingX,
                                        int32_t mappingY, int32_t mappingZ, int32_t mappingW, int32_t globalRepeat)
{
    const CIVector4 mapping(mappingX, mappingY, mappingZ, mappingW);
    auto found = m_entries.find(uniqueName);
    if (found != m_entries.end()) {
        CMaterialIDCacheEntry& entry = *found->second;
        entry.m_filename = fileName;
        entry.m_mapping = mapping;
        entry.m_globalrepeat = globalRepeat;
        return entry.m_materialid;
    }
    // The used ids are ordered: walk them from the first id on. Every id up
    // to the top of the range taken gives -1.
    int64_t id = m_firstid;
    for (auto it = m_usedids.lower_bound(m_firstid); it != m_usedids.end() && *it == id; ++it)
        ++id;
    if (id > std::numeric_limits<int32_t>::max())
        return -1;
    qel_refptr<CMaterialIDCacheEntry> entry(new CMaterialIDCacheEntry());
    entry->m_materialid = int32_t(id);
    entry->m_uniquename = uniqueName;
    entry->m_filename = fileName;
    entry->m_mapping = mapping;
    entry->m_globalrepeat = globalRepeat;
    m_usedids.insert(int32_t(id));
    m_entries.emplace(uniqueName, entry);
    return int32_t(id);
}

} // namespace QelGame
