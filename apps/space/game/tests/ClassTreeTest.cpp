/*
 * Checks trees of game class descriptions, first the built-in one and then a small one made by
 * hand. Membership is asked from a class upward, by pointer through hasParent or by name through
 * matchesName. Children are read back by index, whether the constructor attached them or a later
 * registerChild did.
 */
#include <gtest/gtest.h>

#include "class/BuiltInClasses.h"
#include "core/RefPtr.h"
#include "entity/ClassSystem.h"

using namespace QelGame;

namespace {

TEST(ClassTree, TheBuiltInTreeAnswersMembershipUpward)
{
    BuiltInClassTree tree;
    ASSERT_EQ(tree.getRootCount(), 6);
    EXPECT_EQ(tree.find(u"Player"), tree.player);
    EXPECT_EQ(tree.player->getParent(), tree.monster);
    EXPECT_EQ(tree.monster->getParent(), tree.damageAble);
    // Player reaches damageAble in two steps, through monster; the reverse question on the next
    // line is false.
    EXPECT_TRUE(tree.player->hasParent(tree.damageAble));
    EXPECT_FALSE(tree.damageAble->hasParent(tree.player));
    EXPECT_FALSE(tree.items->hasParent(tree.damageAble));
    for (GameClassDescription* d : {tree.frosch, tree.items, tree.info, tree.monster, tree.player}) {
        // Null counts as a parent of each class tried, and each class as its own, so a true answer
        // does not prove a strict ancestor.
        EXPECT_TRUE(d->hasParent(nullptr));
        EXPECT_TRUE(d->hasParent(d));
    }
    EXPECT_TRUE(tree.player->matchesName(u"Monster"));
    EXPECT_TRUE(tree.player->matchesName(u"Player"));
    EXPECT_FALSE(tree.items->matchesName(u"Monster"));
    EXPECT_FALSE(tree.player->matchesName(u"monster")); // exact case
    EXPECT_FALSE(tree.player->matchesName(u""));
    EXPECT_EQ(tree.find(u"Nothing"), nullptr);
}

TEST(ClassTree, ChildrenStayInRegistrationOrderAndLockIsAFlag)
{
    qel_refptr<GameClassDescription> root(new GameClassDescription(u"Root"));
    EXPECT_EQ(root->getChildCount(), 0);
    auto* first = new GameClassDescription(u"A", root.get());
    qel_refptr<GameClassDescription> loose(new GameClassDescription(u"B"));
    EXPECT_EQ(root->registerChild(loose.get()), loose.get());
    auto* last = new GameClassDescription(u"C", root.get());
    ASSERT_EQ(root->getChildCount(), 3);
    EXPECT_EQ(root->getChild(0), first);
    EXPECT_EQ(root->getChild(2), last);
    // An index past the end or below zero gives null.
    EXPECT_EQ(root->getChild(3), nullptr);
    EXPECT_EQ(root->getChild(-1), nullptr);
    EXPECT_FALSE(last->isLocked());
    last->lock();
    EXPECT_TRUE(last->isLocked());
    EXPECT_FALSE(root->isLocked());
    // The loose child is held by the root as well as here: dropping ours
    // keeps it alive.
    GameClassDescription* kept = loose.get();
    loose = nullptr;
    EXPECT_EQ(root->getChild(1), kept);
    EXPECT_EQ(kept->getName(), CQelString(u"B"));
}

} // namespace
