// Enumerations: item signals, lookup by value and the range check.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/Enumeration.h"

TEST(Enumeration, AddingAnnouncesEachItemWithItsIndex)
{
    // The listeners are connected before the first addItem, since the vectors can record just what
    // is announced after that.
    qel_refptr<CBasicEnumeration> items = new CBasicEnumeration();
    struct Added {
        int index;
        int value;
        CQelString name;
    };
    std::vector<Added> added;
    std::vector<int> removed;
    items->signalItemAdded.connect(
        [&](int index, CNewEnumItem* item) { added.push_back({index, item->getValue(), item->getName()}); });
    items->signalItemRemoved.connect([&](int index) { removed.push_back(index); });

    items->addItem(10, u"ten");
    // The second item lands at index 1 and takes value 1, the count before it, not 11 as a step on
    // from the 10 given above.
    items->addItem(u"by index"); // value = items before it
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].index, 0);
    EXPECT_EQ(added[0].value, 10);
    EXPECT_EQ(added[0].name, CQelString(u"ten"));
    EXPECT_EQ(added[1].index, 1);
    EXPECT_EQ(added[1].value, 1);
    EXPECT_EQ(items->getItemName(1), CQelString(u"by index"));
    // Called directly, so this checks that the index reaches the listeners, not that an item
    // leaves the enumeration.
    items->notifyItemRemoved(1);
    EXPECT_EQ(removed, std::vector<int>{1});
}

TEST(Enumeration, IndexOfValueFindsTheFirstAndTheRangeIsChecked)
{
    qel_refptr<CBasicEnumeration> items = new CBasicEnumeration();
    items->addItem(4, u"a");
    items->addItem(7, u"b");
    // Two items share the value 7, at indices 1 and 2; the lookup must answer the lower one.
    items->addItem(7, u"c");
    EXPECT_EQ(items->indexOfValue(7), 1);
    EXPECT_EQ(items->indexOfValue(5), -1);
    EXPECT_EQ(items->getItemCount(), 3);
    // With three items the valid indices are 0 to 2, so these are the nearest bad ones on either
    // side.
    for (int index : {-1, 3}) {
        EXPECT_THROW(items->getItemName(index), std::out_of_range) << index;
        EXPECT_THROW(items->getItemValue(index), std::out_of_range) << index;
    }
}

namespace {

// An enumeration that grows while it is scanned: indexOfValue has to ask for
// the count at every step.
class GrowingEnumeration : public CEnumeration {
public:
    int getItemCount() override { return m_count; }
    int getItemValue(int index) override
    {
        // The scan itself triggers the growth: one item more per value read, until there are five.
        if (m_count < 5)
            ++m_count;
        return index * 10;
    }
    CQelString getItemName(int /*index*/) override { return CQelString(); }

private:
    int m_count = 1;
};

} // namespace

TEST(Enumeration, IndexOfValueReadsTheCountAgainAtEveryStep)
{
    qel_refptr<GrowingEnumeration> items = new GrowingEnumeration();
    // Reading index 0 raises the count to 2, index 1 to 3, and so on until index 4 exists and
    // yields 40. A count taken once at the start would be 1, and the scan would end with -1.
    EXPECT_EQ(items->indexOfValue(40), 4);
}
