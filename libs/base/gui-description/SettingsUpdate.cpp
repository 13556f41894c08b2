/*
 * Keeps the sources of a settings dialog in registration order and passes commit, revert and
 * preset calls to each in turn.
 */
#include "gui-description/SettingsUpdate.h"

#include <algorithm>

void CSettingsUpdateControl::registerSource(CSettingsUpdateInterface* source)
{
    if (!source)
        return;
    for (const Entry& e : m_sources)
        if (e.source == source)
            return;
    // The interface carries no reference count, so the cast finds the counted object behind it.
    m_sources.push_back({source, qel_refptr<ReferenceQelOB>(dynamic_cast<ReferenceQelOB*>(source))});
}

void CSettingsUpdateControl::unregisterSource(CSettingsUpdateInterface* source)
{
    std::erase_if(m_sources, [source](const Entry& e) { return e.source == source; });
}

int CSettingsUpdateControl::commitAll()
{
    int result = CSettingsUpdateInterface::UpdateNone;
    // Every source commits, whatever the earlier ones returned: results 1, 3 and 0 give 3.
    for (const Entry& e : m_sources)
        result = std::max(result, e.source->commit());
    return result;
}

void CSettingsUpdateControl::revertAll()
{
    for (const Entry& e : m_sources)
        e.source->revert();
}

void CSettingsUpdateControl::applyPresetAll(int level)
{
    for (const Entry& e : m_sources)
        e.source->applyPreset(level);
}
