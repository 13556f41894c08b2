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

class CXNode;

namespace QelGame {

class CMaterialIDCacheEntry : public ReferenceQelOB {
public:
    CQelString getClassName() override { return CQelString(u"CMaterialIDCacheEntry"); }
    int32_t m_materialid = 0;
    CQelString m_uniquename;
    CQelString m_filename;
    CIVector4 m_mapping{8, 8, 8, 8};
    int32_t m_globalrepeat = 8;

    // One "submaterial" element. Reading takes the defaults of a new entry
    // for absent attributes (the id -1, a damaged element); a value that is
    // not a whole int32 is logged and read as absent.
    void loadFromNode(CXNode* node);
    void saveToNode(CXNode* node) const;
};

class CMaterialIDCache : public ReferenceQelOB {
public:
    explicit CMaterialIDCache(int32_t firstID) : m_firstid(firstID) {}
    CQelString getClassName() override { return CQelString(u"CMaterialIDCache"); }

    // The id of the name; a name without one gets the smallest free id at or
    // above the first id. Ids are never given back: new ones come from a
    // cursor below which every id is taken, so filing n names costs n log n.
    // The entry takes the file name, mapping and repeat either way.
    int32_t getOrCreateID(const CQelString& uniqueName, const CQelString& fileName, int32_t mappingX,
                          int32_t mappingY, int32_t mappingZ, int32_t mappingW, int32_t globalRepeat);

    // What a cache read from a file may hold: ids in minID .. maxID - 1 and
    // a "BlockType" in 0 .. maxType - 1 (the tables the numbers index).
    struct ReadLimits {
        int32_t maxID = 0x7fffffff;
        int32_t maxType = 0x7fffffff;
        int32_t minID = 0;
    };
    // Fills the cache from a cache element. A damaged element is told in
    // one log line (the count of dropped entries and why; never an
    // assertion: the file comes from outside) and read on without what is
    // damaged: no entry with id -1 or an id outside the
    // limits, no second entry with an id already taken. A missing or
    // unusable "BlockType" leaves the type -1, which the caller must not
    // file. Answers the number of entries refused.
    int loadFromNode(CXNode* node, const ReadLimits& limits);
    int loadFromNode(CXNode* node) { return loadFromNode(node, ReadLimits{}); }
    // Writes "BlockType" and one "submaterial" per entry, in name order.
    void saveToNode(CXNode* node) const;

    // Ids handed out by getOrCreateID stay below the limit: a new name that
    // would need one at or above it gets -1 and nothing is filed (0: no
    // limit).
    void setCreateLimit(int32_t limit) { m_createLimit = limit; }

    int32_t getFirstID() const { return m_firstid; }
    int32_t getType() const { return m_type; }
    void setType(int32_t type) { m_type = type; }
    // The entries by unique name, in name order.
    const std::map<CQelString, qel_refptr<CMaterialIDCacheEntry>>& getEntries() const { return m_entries; }
    const std::set<int32_t>& getUsedIDs() const { return m_usedids; }

private:
    int32_t m_firstid;
    int32_t m_type = 0;
    int32_t m_createLimit = 0;
    int64_t m_freeCursor = 0; // ids from m_firstid below it are all taken
    std::set<int32_t> m_usedids;
    std::map<CQelString, qel_refptr<CMaterialIDCacheEntry>> m_entries;
};

} // namespace QelGame
