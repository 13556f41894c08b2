// The built-in tree of entity-class categories that the server makes when it
// starts: the roots "Frosch", "Items", "Garbage", "Info", "SolidEntity" and
// "DamageAble", whose child "Monster" has the child "Player".
#pragma once

#include <vector>

#include "core/RefPtr.h"
#include "entity/ClassSystem.h"
#include "text/QelString.h"

namespace QelGame {

class BuiltInClassTree {
    // First: the roots are made into it while the members below start.
    std::vector<qel_refptr<GameClassDescription>> m_roots;

public:
    BuiltInClassTree();

    // The description of that name anywhere in the tree; null when none.
    GameClassDescription* find(const CQelString& name) const;
    int getRootCount() const { return static_cast<int>(m_roots.size()); }
    GameClassDescription* getRoot(int index) const { return m_roots[static_cast<size_t>(index)].get(); }

    GameClassDescription* frosch;
    GameClassDescription* items;
    GameClassDescription* garbage;
    GameClassDescription* info;
    GameClassDescription* solidEntity;
    GameClassDescription* damageAble;
    GameClassDescription* monster; // held by "DamageAble"
    GameClassDescription* player;  // held by "Monster"

private:
    GameClassDescription* addRoot(const char16_t* name);
};

} // namespace QelGame
