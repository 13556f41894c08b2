// Caches that give material names stable numbers. A cache hands each id
// out once: a name asked for the first time gets the smallest id at or
// above the cache's first id that is not used yet, and keeps it.
#pragma once

#include <cstdint>
#include <map>
#include <set>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Vector.h"
#include "text/QelString.h"

namespace QelGame {

class CMaterialIDCacheEntry : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CMaterialIDCacheEntry"); }
    int32_t m_materialid = 0;
    CQelString m_uniquename;
    CQelString m_filename;
    CIVector4 m_mapping{8, 8, 8, 8};
    int32_t m_globalrepeat = 8;
};

class CMaterialIDCache : public ReferenceQelOB {
public:
    explicit CMaterialIDCache(int32_t firstID) : m_firstid(firstID) {}
    CQelString getClassName() override { return CQelString(u"CMaterialIDCache"); }

    // The id of the name; a name without one gets the next free id. The
    // entry takes the file name, mapping and repeat either way.
    int32_t getOrCreateID(const CQelString& uniqueName, const CQelString& fileName, int32_t mappingX,
                          int32_t mappingY, int32_t mappingZ, int32_t mappingW, int32_t globalRepeat);

    int32_t getFirstID() const { return m_firstid; }
    int32_t getType() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    // The entries by unique name, in name order.
    const std::map<CQelString, qel_refptr<CMaterialIDCacheEntry>>& getEntries() const { return m_entries; }
    const std::set<int32_t>& getUsedIDs() const { return m_usedids; }

private:
    int32_t m_firstid;
    int32_t m_type = 0;
    std::set<int32_t> m_usedids;
    std::map<CQelString, qel_refptr<CMaterialIDCacheEntry>> m_entries;
};

} // namespace QelGame
