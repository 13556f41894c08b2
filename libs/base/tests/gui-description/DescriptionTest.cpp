// Row descriptions and the creator that builds description trees.
#include <gtest/gtest.h>

#include "gui-description/BoolEnumSource.h"
#include "gui-description/GUICreator.h"
#include "gui-description/PointerSource.h"

namespace {

struct Counter {
    int changes = 0;
    void connect(CSource* s)
    {
        s->signalChanged.connect([this](CQelOB*) { ++changes; });
    }
};

} // namespace

TEST(GroupGenerator, NestsGroupsAndKeepsTheRootOpen)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc(nullptr));
    bool flag = false;
    {
        CGroupGUIGenerator generator(root);
        CGroupDesc* outer = generator.beginGroup(u"Outer", 2, 1, 0, nullptr);
        generator.addBool(u"B", new CBoolPointerSource(&flag));
        generator.beginGroup(u"Inner", 1, 1, 0, nullptr);
        generator.addInt(u"I", 0, 3, static_cast<CIntSource*>(nullptr));
        generator.endGroup();
        generator.endGroup();
        generator.endGroup(); // one too many: the root stays
        generator.addBool(u"Top", static_cast<CBoolSource*>(nullptr));
        EXPECT_EQ(generator.getCurrentGroup(), root.get());
        EXPECT_EQ(outer->getColumns(), 2);
    }
    ASSERT_EQ(root->getChildCount(), 2);
    auto* outer = dynamic_cast<CGroupDesc*>(root->getChild(0));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->getChildCount(), 2);
    EXPECT_EQ(outer->getChild(1)->getName(), CQelString(u"Inner"));
    EXPECT_EQ(root->getChild(1)->getName(), CQelString(u"Top"));
}

TEST(GroupGenerator, RowsWithoutAnOpenGroupAreDropped)
{
    CDefaultGUICreator creator;
    EXPECT_EQ(creator.addBool(u"lost", new CBoolPointerSource(nullptr)), nullptr);
    EXPECT_EQ(creator.addEnum(u"lost", new CBasicEnumeration(), static_cast<CIntSource*>(nullptr), nullptr), nullptr);
    creator.endGroup(); // nothing open: no effect
    EXPECT_EQ(creator.getDepth(), 0);
}

TEST(GroupGenerator, EnumerationsInAFlagSetGroupBecomeOneCheckBoxPerItem)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc(nullptr));
    root->setEnumsAsCheckBoxes(true);
    int value = 4;
    auto* items = new CBasicEnumeration();
    items->addItem(1, u"first");
    items->addItem(4, u"third");
    items->addItem(5, u"both bits"); // an equality view: 5 is not 4 | 1
    CGroupGUIGenerator generator(root);
    EXPECT_EQ(generator.addEnum(u"Choice", items, new CIntPointerSource(&value), nullptr), nullptr);

    auto* group = dynamic_cast<CGroupDesc*>(root->getChild(0));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->getChildCount(), 3);
    auto* first = dynamic_cast<CBoolDesc*>(group->getChild(0));
    auto* third = dynamic_cast<CBoolDesc*>(group->getChild(1));
    auto* both = dynamic_cast<CBoolDesc*>(group->getChild(2));
    ASSERT_TRUE(first && third && both);
    EXPECT_NE(dynamic_cast<CBoolEnumSource*>(first->getSource()), nullptr);
    EXPECT_FALSE(first->getValue({}));
    EXPECT_TRUE(third->getValue({}));
    EXPECT_FALSE(both->getValue({}));
    first->setValue({}, true); // selects the item
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(third->getValue({}));
    first->setValue({}, false); // unchecking selects nothing else
    EXPECT_EQ(value, 1);
    both->setValue({}, true);
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(first->getValue({}));
}
