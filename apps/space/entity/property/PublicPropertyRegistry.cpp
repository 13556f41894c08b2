/*
 * Keeps registrations in a list that owns them, with an index by id pointing into it.
 */
#include "property/PublicPropertyRegistry.h"

namespace QelGame {

PublicPropertyRegistry::PublicPropertyRegistry() = default;
PublicPropertyRegistry::~PublicPropertyRegistry() = default;

void PublicPropertyRegistry::registerPublicProperty(int id, const CQelString& name)
{
    m_properties.push_back(std::make_unique<PublicProperty>(name, id));
    // emplace leaves an existing id alone: registering 5 as "a" and then as "b" gives a count of
    // 2, while looking up 5 still finds "a". Growth of the list moves only the owning pointers, so
    // indexed addresses stay valid.
    m_index.emplace(id, m_properties.back().get());
}

PublicProperty* PublicPropertyRegistry::findPublicProperty(int id) const
{
    auto it = m_index.find(id);
    return it == m_index.end() ? nullptr : it->second;
}

CQelString PublicPropertyRegistry::getPublicPropertyName(int id) const
{
    PublicProperty* property = findPublicProperty(id);
    return property ? property->getName() : CQelString();
}

PublicProperty* PublicPropertyRegistry::getProperty(int index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_properties[static_cast<size_t>(index)].get();
}

} // namespace QelGame
