/*
 * Keeps the deferred sources of one settings dialog in registration order and passes commits,
 * reverts and presets on to each of them, merging the commit results into their maximum.
 */
#include "settings/SettingsUpdate.h"

void CSettingsUpdateControl::registerSource(CSettingsUpdateInterface* source)
{
    if (!source)
        return;
    for (const Entry& e : m_sources)
        if (e.source == source)
            return;
    // The interface has no reference count itself, so the cast finds the counted base of the same
    // object.
    m_sources.push_back({source, qel_refptr<ReferenceQelOB>(dynamic_cast<ReferenceQelOB*>(source))});
}

int CSettingsUpdateControl::commitAll()
{
    int result = CSettingsUpdateInterface::UpdateNone;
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
