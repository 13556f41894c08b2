#include "entity/ClassSystem.h"

namespace QelGame {

GameClassDescription::GameClassDescription(const CQelString& name, GameClassDescription* parent)
    : m_name(name), m_parent(parent)
{
    if (m_parent) {
        incRef();
        m_parent->m_children.push_back(this);
    }
}

GameClassDescription::~GameClassDescription()
{
    for (GameClassDescription* child : m_children) {
        child->m_parent = nullptr;
        child->decRef();
    }
}

bool GameClassDescription::hasParent(GameClassDescription* candidate) const
{
    if (!candidate)
        return true;
    for (const GameClassDescription* p = m_parent; p; p = p->m_parent)
        if (p == candidate)
            return true;
    return false;
}

bool ClassSystem::isOfClass(GameClassDescription* description)
{
    if (!m_description)
        return false;
    return description == m_description || m_description->hasParent(description);
}

} // namespace QelGame
