/*
 * Builds the fixed category tree and looks descriptions up by name, root by root and depth first.
 */
#include "class/BuiltInClasses.h"

namespace QelGame {

namespace {

// Tests the node before its children, so a parent wins over a descendant of the same name.
GameClassDescription* findBelow(GameClassDescription* description, const CQelString& name)
{
    if (description->getName() == name)
        return description;
    for (int i = 0; i < description->getChildCount(); ++i)
        if (GameClassDescription* found = findBelow(description->getChild(i), name))
            return found;
    return nullptr;
}

} // namespace

// Members start in the order the header declares them, so damageAble exists before monster takes
// it as parent, and monster before player.
BuiltInClassTree::BuiltInClassTree()
    : frosch(addRoot(u"Frosch")), items(addRoot(u"Items")), garbage(addRoot(u"Garbage")), info(addRoot(u"Info")),
      solidEntity(addRoot(u"SolidEntity")), damageAble(addRoot(u"DamageAble")),
      monster(new GameClassDescription(CQelString(u"Monster"), damageAble)),
      player(new GameClassDescription(CQelString(u"Player"), monster))
{
}

GameClassDescription* BuiltInClassTree::addRoot(const char16_t* name)
{
    // The list keeps the reference; the returned bare pointer is good while the tree lives.
    m_roots.emplace_back(new GameClassDescription(CQelString(name)));
    return m_roots.back().get();
}

GameClassDescription* BuiltInClassTree::find(const CQelString& name) const
{
    for (const auto& root : m_roots)
        if (GameClassDescription* found = findBelow(root.get(), name))
            return found;
    return nullptr;
}

} // namespace QelGame
