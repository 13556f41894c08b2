/*
 * Gives each unique name to the first module that claims it, and uses the same names to store and
 * resolve module references in archives.
 */
#include "modul/EntityModulManager.h"

#include "io/XNode.h"
#include "modul/EntityModul.h"

namespace QelGame {

bool EntityModulManager::add(const CQelString& name, EntityModul* modul)
{
    // emplace leaves an existing entry untouched, so a second module with the same name gets
    // false.
    return m_table.emplace(name, modul).second;
}

void EntityModulManager::remove(const CQelString& name, EntityModul* modul)
{
    auto it = m_table.find(name);
    // A module whose add was refused still calls remove with that name; the pointer check keeps
    // the holder's entry.
    if (it != m_table.end() && it->second == modul)
        m_table.erase(it);
}

EntityModul* EntityModulManager::find(const CQelString& name) const
{
    auto it = m_table.find(name);
    return it == m_table.end() ? nullptr : it->second;
}

EntityModul* EntityModulManager::readModulReference(CXNode& node, const CQelString& key) const
{
    const CQelString name = node.getPropString(key, CQelString());
    return name.isEmpty() ? nullptr : find(name);
}

void EntityModulManager::writeModulReference(CXNode& node, const CQelString& key, EntityModul* modul)
{
    node.setPropString(key, modul ? modul->getUniqueName() : CQelString());
}

} // namespace QelGame
