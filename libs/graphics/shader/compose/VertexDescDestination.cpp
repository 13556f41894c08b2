/*
 * Keeps the one table from level to vertex layout, growing it on demand and answering lookups for
 * levels it may not hold.
 */
#include "shader/compose/VertexDescDestination.h"

#include <algorithm>

#include "core/Report.h"

CVertexDescDestinationManager* CVertexDescDestinationManager::getInstance()
{
#ifndef NDEBUG
    QEL_ASSERT(isMainThread(), u"the vertex layout table is used on the GL thread only");
#endif
    static CVertexDescDestinationManager instance;
    return &instance;
}

void CVertexDescDestinationManager::setEntry(int32_t level, CVertexDescInfo* info)
{
    // Held first, so an entry nobody else holds is freed when it is refused.
    qel_refptr<CVertexDescInfo> held = info;
    if (level < 0)
        return;
    // The table only grows here: setting level 6 in an empty table makes seven entries, and 0 to 5
    // stay null until they are set.
    if (static_cast<size_t>(level) >= m_entries.size())
        m_entries.resize(static_cast<size_t>(level) + 1);
    m_entries[static_cast<size_t>(level)] = held;
}

CVertexDescInfo* CVertexDescDestinationManager::getEntry(int32_t level) const
{
    if (level < 0 || static_cast<size_t>(level) >= m_entries.size())
        return nullptr;
    return m_entries[static_cast<size_t>(level)].get();
}

int32_t CVertexDescDestinationManager::getClampedLevel(int32_t level) const
{
    // An empty table must leave here, because std::clamp is undefined when the upper bound (-1) is
    // below the lower one (0).
    if (m_entries.empty())
        return 0;
    return std::clamp(level, 0, getCount() - 1);
}

int32_t CVertexDescDestinationManager::getTexCoordCount(int32_t level) const
{
    CVertexDescInfo* info = getEntry(level);
    return info ? info->texCoordCount : 0;
}
