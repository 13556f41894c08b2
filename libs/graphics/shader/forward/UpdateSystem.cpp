#include "shader/forward/UpdateSystem.h"

#include <algorithm>

CUpdateSystem::CUpdateSystem(int capacity)
    : m_list(static_cast<size_t>(capacity > 0 ? capacity : 0), 0),
      m_stamps(static_cast<size_t>(capacity > 0 ? capacity : 0), 0)
{
}

int CUpdateSystem::push(int index)
{
    if (index < 0 || index >= getCapacity())
        return index;
    uint32_t& stamp = m_stamps[static_cast<size_t>(index)];
    if (stamp == m_cycle)
        return index;
    stamp = m_cycle;
    m_list[static_cast<size_t>(m_count++)] = index;
    return index;
}

int CUpdateSystem::getCount() const { return m_markAll ? 1 : m_count; }

int CUpdateSystem::get(int i) const
{
    if (m_markAll || i < 0 || i >= m_count)
        return -1;
    return m_list[static_cast<size_t>(i)];
}

void CUpdateSystem::update()
{
    m_markAll = false;
    m_count = 0;
    // The stamps stay; a new cycle number makes every index pushable again.
    // After the counter wraps, old stamps could equal it: clear them then.
    if (++m_cycle == 0) {
        std::fill(m_stamps.begin(), m_stamps.end(), 0u);
        m_cycle = 1;
    }
}
