/*
 * Checks ancestry between class descriptions and how an entity class answers when asked whether it
 * is of a given description.
 */
#include <gtest/gtest.h>

#include "entity/ClassSystem.h"
#include "support/EntityFixture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(ClassSystem, IsOfItsOwnClassAndItsAncestors)
{
    qel_refptr<GameClassDescription> root(new GameClassDescription(u"Entity"));
    auto* monster = new GameClassDescription(u"Monster", root.get());
    auto* player = new GameClassDescription(u"Player", monster);
    // Only direct children count: player hangs below monster, so root still has one.
    EXPECT_EQ(root->getChildCount(), 1);
    EXPECT_EQ(monster->getChild(0), player);
    EXPECT_TRUE(player->hasParent(root.get()));
    EXPECT_TRUE(player->hasParent(player));
    EXPECT_FALSE(monster->hasParent(player));

    ServerFixture f;
    qel_refptr<EntityClass> cls(new EntityClass(f.server.get(), u"M", monster));
    struct Row {
        GameClassDescription* asked;
        bool expected;
    };
    // Asking for null matches while the class has a description; once that is removed, even null
    // is refused.
    const Row rows[] = {{nullptr, true}, {monster, true}, {root.get(), true}, {player, false}};
    for (const Row& r : rows)
        EXPECT_EQ(cls->isOfClass(r.asked), r.expected);
    cls->setClassDescription(nullptr);
    EXPECT_FALSE(cls->isOfClass(nullptr));
}

} // namespace
