#include "server/MaterialIDCache.h"

#include <algorithm>
#include <limits>
#include <string>

#include "core/Log.h"
#include "core/Report.h"
#include "io/ValueText.h"
#include "io/XNode.h"
#include "text/TextConvert.h"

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
    // Every id from the first one up to the cursor is taken, and ids are
    // never given back: the smallest free id is at or above the cursor.
    // Every id up to the top of the range taken gives -1.
    int64_t id = std::max<int64_t>(m_firstid, m_freeCursor);
    for (auto it = m_usedids.lower_bound(int32_t(id)); it != m_usedids.end() && *it == id; ++it)
        ++id;
    m_freeCursor = id;
    if (id > std::numeric_limits<int32_t>::max())
        return -1;
    if (m_createLimit > 0 && id >= m_createLimit) {
        qelLogLine("No free id below " + std::to_string(m_createLimit) + " for " + toUtf8(uniqueName) +
                   "; it gets none");
        return -1;
    }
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

namespace {

// The attribute as a whole int32, or def when it is absent. A value that is
// not such a number is logged and read as absent: the file comes from
// outside, so nothing may throw out of its reading.
int32_t readInt(CXNode* node, const char16_t* name, int32_t def)
{
    if (!node->propExists(name))
        return def;
    const std::string text = toUtf8(node->getPropString(name, CQelString()));
    int32_t value = 0;
    if (qel_text::parseWholeInt(text, value))
        return value;
    qelLogLine("Material file: the value '" + text + "' of '" + toUtf8(CQelString(name)) +
               "' is not a number; the attribute is read as absent");
    return def;
}

} // namespace

void CMaterialIDCacheEntry::loadFromNode(CXNode* node)
{
    m_materialid = readInt(node, u"materialid", -1);
    m_uniquename = node->getPropString(u"uniquename", CQelString());
    m_filename = node->getPropString(u"filename", CQelString());
    m_mapping.x = readInt(node, u"m_mapping_x", 8);
    m_mapping.y = readInt(node, u"m_mapping_y", 8);
    m_mapping.z = readInt(node, u"m_mapping_z", 8);
    m_mapping.w = readInt(node, u"m_mapping_w", 8);
    m_globalrepeat = readInt(node, u"globalrepeat", 8);
}

void CMaterialIDCacheEntry::saveToNode(CXNode* node) const
{
    node->setPropInt(u"materialid", m_materialid);
    node->setPropString(u"uniquename", m_uniquename);
    node->setPropString(u"filename", m_filename);
    node->setPropInt(u"m_mapping_x", m_mapping.x);
    node->setPropInt(u"m_mapping_y", m_mapping.y);
    node->setPropInt(u"m_mapping_z", m_mapping.z);
    node->setPropInt(u"m_mapping_w", m_mapping.w);
    node->setPropInt(u"globalrepeat", m_globalrepeat);
}

int CMaterialIDCache::loadFromNode(CXNode* node, const ReadLimits& limits)
{
    if (!node)
        return 0;
    m_type = readInt(node, u"BlockType", -1);
    if (m_type == -1)
        qelLogLine("Material file: a cache names no block type; it is not filed");
    else if (m_type < 0 || m_type >= limits.maxType) {
        qelLogLine("Material file: the block type " + std::to_string(m_type) + " lies outside 0 .. " +
                   std::to_string(limits.maxType - 1) + "; the cache is not filed");
        m_type = -1;
    }
    // A damaged file comes from outside: its refused entries are counted and
    // told in one line at the end, never asserted.
    int refused = 0, withoutID = 0, outside = 0, twice = 0;
    const int count = node->getChildCount();
    for (int i = 0; i < count; ++i) {
        CXNode* child = node->getChild(i);
        if (!child || child->getName() != CQelString(u"submaterial"))
            continue;
        qel_refptr<CMaterialIDCacheEntry> mat(new CMaterialIDCacheEntry());
        mat->loadFromNode(child);
        if (mat->m_materialid == -1) {
            ++withoutID;
            continue;
        }
        if (mat->m_materialid < limits.minID || mat->m_materialid >= limits.maxID) {
            ++outside;
            continue;
        }
        if (m_usedids.count(mat->m_materialid)) {
            ++twice;
            continue;
        }
        m_usedids.insert(mat->m_materialid);
        // A name read twice keeps its first entry; the second id stays taken.
        m_entries.emplace(mat->m_uniquename, mat);
    }
    refused = withoutID + outside + twice;
    if (refused > 0)
        qelLogLine("Material file: " + std::to_string(refused) + (refused == 1 ? " entry is" : " entries are") +
                   " dropped (" +
                   std::to_string(withoutID) + " without an id, " + std::to_string(outside) + " with an id outside " +
                   std::to_string(limits.minID) + " .. " + std::to_string(limits.maxID - 1) + ", " +
                   std::to_string(twice) + " with an id taken before)");
    return refused;
}

void CMaterialIDCache::saveToNode(CXNode* node) const
{
    node->setPropInt(u"BlockType", m_type);
    for (const auto& [name, entry] : m_entries)
        entry->saveToNode(node->addNode(u"submaterial"));
}

} // namespace QelGame
