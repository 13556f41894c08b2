/*
 * Keeps one maker function per name: add fills the map, and createCreator looks a name up and
 * calls its maker, so no creator is stored here.
 */
#include "event/EventCreatorCatalogue.h"

namespace QelGame {

EventCreatorCatalogue* EventCreatorCatalogue::getInstance()
{
    static EventCreatorCatalogue* catalogue = new EventCreatorCatalogue();
    return catalogue;
}

void EventCreatorCatalogue::add(const std::string& name, MakeFn make)
{
    // A null maker is ignored, so createCreator can call whatever it finds.
    if (make)
        m_makers.emplace(name, make);
}

EventCreator* EventCreatorCatalogue::createCreator(const std::string& name) const
{
    auto it = m_makers.find(name);
    return it == m_makers.end() ? nullptr : it->second();
}

std::vector<std::string> EventCreatorCatalogue::getNames() const
{
    std::vector<std::string> names;
    names.reserve(m_makers.size());
    for (const auto& [name, make] : m_makers)
        names.push_back(name);
    return names;
}

} // namespace QelGame
