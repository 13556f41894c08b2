/*
 * Answers class questions by walking parent links upwards from a description. Parents own
 * references to their children while the links up are bare pointers, so whoever removes a child
 * must also cut its link. ClassSystem only points at its description and leaves the walk to
 * hasParent.
 */
#include "entity/ClassSystem.h"

#include <algorithm>

namespace QelGame {

GameClassDescription::GameClassDescription(const CQelString& name, GameClassDescription* parent)
    : m_name(name), m_parent(parent)
{
    if (m_parent)
        m_parent->registerChild(this);
}

GameClassDescription* GameClassDescription::registerChild(GameClassDescription* child)
{
    child->incRef();
    m_children.push_back(child);
    return child;
}

bool GameClassDescription::unregisterChild(GameClassDescription* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return false;
    m_children.erase(it);
    // A child registered twice has two entries, and each call takes out one. The link up is cut
    // when the last entry goes: after the first of two calls the parent still stands, after the
    // second it is null. The reference is given back last because that may delete the child.
    if (child->m_parent == this && std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        child->m_parent = nullptr;
    child->decRef();
    return true;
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
    for (const GameClassDescription* p = this; p; p = p->m_parent)
        if (p == candidate)
            return true;
    return false;
}

bool GameClassDescription::matchesName(const CQelString& name) const
{
    if (name.isEmpty())
        return false;
    for (const GameClassDescription* p = this; p; p = p->m_parent)
        if (!p->m_name.isEmpty() && p->m_name == name)
            return true;
    return false;
}

bool ClassSystem::isOfClass(GameClassDescription* description)
{
    // Without a description the answer is false even for null, which hasParent would otherwise
    // accept.
    if (!m_description)
        return false;
    return description == m_description || m_description->hasParent(description);
}

} // namespace QelGame
