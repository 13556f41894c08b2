// Reference rows that expand into the referenced object's own rows, and
// reference-list rows whose element rows follow a watched list through their
// listener: insert, exchange, move, delete and clear, and nothing at all while
// the element rows are not made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "containers/GrowList.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/GUICreator.h"
#include "gui-description/PointerSource.h"
#include "gui-description/ReferenceListListener.h"
#include "gui-description/ReferenceValueSource.h"
#include "tests/support/RecordingBuilder.h"
#include "undo/ReferenceAdapter.h"
#include "undo/UndoControl.h"
#include "undo/Watched.h"

namespace {

constexpr TSourceAccess kAccess{};

// An object named by one character that describes one row of its own.
class Described : public ReferenceQelOB {
public:
    explicit Described(char n) : name(n) {}
    void createGUI(CGUICreator* creator, int, int) override
    {
        // The count is raised on each call, which lets a test tell rows that were built again from
        // rows that were kept.
        ++described;
        creator->addInt(CQelString(char16_t(name)), 0, 100, &value, this);
    }
    char name;
    int value = 0;
    int described = 0;
};

using List = CReferenceList<Described>;

// A null reference reads as '-', so it stays visible in a string of names. The cast is unchecked
// and relies on the tests putting nothing but Described objects behind their references.
char nameOf(ReferenceQelOB* object) { return object ? static_cast<Described*>(object)->name : '-'; }

// The names the element rows read, in row order.
std::string rowNames(CReferenceListDesc* row)
{
    // The names come through each row's own getReference, so the string shows what the rows refer
    // to at this moment. Each child of the group must be a CReferenceDesc for the cast to hold.
    std::string s;
    CGroupDesc* group = row->getSubGroup();
    for (int i = 0; i < group->getChildCount(); ++i)
        s += nameOf(static_cast<CReferenceDesc*>(group->getChild(i))->getReference(kAccess));
    return s;
}

// The same string taken from the list itself; comparing it with rowNames shows whether rows and
// list agree in content and order.
std::string listNames(const List& list)
{
    std::string s;
    for (int i = 0; i < list.getCount(); ++i)
        s += list.get(i)->name;
    return s;
}

// The row reads the list through a CReferenceValueList and the adapter. Changes made through the
// adapter reach the list, and the list's notices reach the row's listener, so a test changes the
// list and looks at the row.
class ReferenceListRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loop variable is an unsigned char because a plain char may be signed and would then
        // be a doubtful array index. The letters x, y and z are made here but not put into the
        // list, so they can serve as new elements.
        for (unsigned char c : std::string("abcdexyz"))
            items[c] = new Described(static_cast<char>(c));
        for (unsigned char c : std::string("abcde"))
            list.pushBack(items[c].get());
        adapter = new CWatchedListReferenceAdapter<Described>(&list);
        row = new CReferenceListDesc(nullptr, {SCode(4), SCode(9)}, new CReferenceValueList(adapter));
    }
    void TearDown() override
    {
        row = nullptr; // leaves the list's listeners before the list goes
    }
    // Records the element group's signals as "+i", "-i" and "clear".
    void listen()
    {
        // Connect after fill() when the signals of the first filling are not wanted: what was
        // emitted before this call is not in heard.
        CGroupDesc* group = row->getSubGroup();
        group->signalChildInserted.connect([this](int i, CBaseDesc*) { heard.push_back("+" + std::to_string(i)); });
        group->signalChildRemoved.connect([this](int i) { heard.push_back("-" + std::to_string(i)); });
        group->signalCleared.connect([this] { heard.push_back("clear"); });
    }

    // The array holds a counted reference to each object, so the raw pointers handed to the list
    // and the adapter stay valid after an element has left the list.
    qel_refptr<Described> items[128];
    List list;
    qel_refptr<CWatchedListReferenceAdapter<Described>> adapter;
    qel_refptr<CReferenceListDesc> row;
    std::vector<std::string> heard;
};

} // namespace

TEST(ReferenceRows, ExpandBuildsTheReferencedObjectsRowsOnceUntilCollapsed)
{
    qel_refptr<Described> target(new Described('t'));
    qel_refptr<Described> member(target.get());
    qel_refptr<CUndoDocument> document(new CUndoDocument());
    qel_refptr<CReferenceDesc> row(new CReferenceDesc(nullptr));
    // The adapter works on the variable member, not on target. Setting member to null further down
    // therefore changes what the row refers to, while target keeps the object alive.
    row->setSource(new CReferenceValueSource(new CReferenceAdapter<Described>(&member), document));
    EXPECT_EQ(row->getReference(kAccess), target.get());
    CGroupDesc* sub = row->getSubGroup();
    // The builder and the signal handler write into one journal, so the order between them can be
    // checked and not just that both were called.
    std::vector<std::string> journal;
    qel_refptr<basetest::RecordingBuilder> view(new basetest::RecordingBuilder(&journal, "sub"));
    view->setDescription(sub);
    sub->signalChildInserted.connect([&](int, CBaseDesc*) { journal.push_back("row"); });

    row->expand();
    // An expanded row ignores a second expand: described stays at 1 and the journal holds a single
    // begin and end.
    row->expand();
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(target->described, 1);
    // The row is inserted between begin and end, so a view attached to the group sees the whole
    // filling as one bracketed change.
    EXPECT_EQ(journal, (std::vector<std::string>{"sub begin", "row", "sub end"}));
    EXPECT_FALSE(sub->isVisible()) << "showing it is the panel's business";
    ASSERT_EQ(sub->getChildCount(), 1);
    EXPECT_EQ(sub->getChild(0)->getName(), CQelString(u"t"));
    EXPECT_EQ(sub->getChild(0)->getSource()->getUndoDocument(), document.get())
        << "the referenced object's rows edit into the row's undo document";

    row->collapse();
    EXPECT_FALSE(row->isExpanded());
    EXPECT_EQ(sub->getChildCount(), 0);
    row->expand();
    // Collapsing dropped the rows, so expanding has to ask the object for them again.
    EXPECT_EQ(target->described, 2);
    EXPECT_EQ(sub->getChildCount(), 1);

    // Nothing referenced: expanded, with nothing in it.
    member = nullptr;
    // The collapse is needed first. The row is still expanded, and another expand would return
    // early and leave the row of the former object in the group.
    row->collapse();
    row->expand();
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(sub->getChildCount(), 0);

    qel_refptr<CReferenceDesc> unbound(new CReferenceDesc(nullptr));
    // A row without any source behaves like one whose reference is null, and it can still be
    // expanded.
    EXPECT_EQ(unbound->getReference(kAccess), nullptr);
    unbound->expand();
    EXPECT_TRUE(unbound->isExpanded());
}

TEST_F(ReferenceListRows, FillMakesOneElementRowPerElementOnce)
{
    EXPECT_EQ(row->getAllowedClassCount(), 2);
    EXPECT_EQ(row->getAllowedClass(1), SCode(9));
    // Two classes were given, so 2 is the first index outside. It is answered with an exception,
    // not with a neutral value.
    EXPECT_THROW(row->getAllowedClass(2), std::out_of_range);

    row->fill();
    listen();
    row->fill();
    EXPECT_TRUE(row->isFilled());
    EXPECT_EQ(rowNames(row), "abcde");
    // The second fill emitted nothing, so the rows of the first one were kept and not replaced by
    // equal ones.
    EXPECT_TRUE(heard.empty());
    CGroupDesc* group = row->getSubGroup();
    EXPECT_EQ(group->getChild(0)->getParentGroup(), group);

    row->collapse();
    EXPECT_FALSE(row->isFilled());
    // The five rows go with a single clear signal instead of five removals.
    EXPECT_EQ(heard, (std::vector<std::string>{"clear"}));
    row->fill();
    EXPECT_EQ(rowNames(row), "abcde");
}

TEST_F(ReferenceListRows, TheListenerKeepsFilledElementRowsInStepWithTheList)
{
    row->fill();
    listen();
    CGroupDesc* group = row->getSubGroup();

    adapter->insert(2, items['x'].get());
    EXPECT_EQ(heard, (std::vector<std::string>{"+2"}));
    EXPECT_EQ(rowNames(row), listNames(list));
    EXPECT_EQ(rowNames(row), "abxcde");

    heard.clear();
    CBaseDesc* at1 = group->getChild(1);
    CBaseDesc* at4 = group->getChild(4);
    // The list goes from abxcde to adxcbe. The rows are taken out from the back, 4 and then 1, so
    // the first removal does not shift the second index. They go back in from the front, 1 and
    // then 4, so each lands at its final place. The pointers compared below show that the two rows
    // were moved, not made anew.
    adapter->swap(4, 1);
    EXPECT_EQ(group->getChild(1), at4);
    EXPECT_EQ(group->getChild(4), at1);
    EXPECT_EQ(rowNames(row), listNames(list));
    EXPECT_EQ(heard, (std::vector<std::string>{"-4", "-1", "+1", "+4"}));

    heard.clear();
    adapter->swap(3, 3);
    // A swap of an index with itself leaves the group untouched, so no view has to remove and
    // insert a row for nothing.
    EXPECT_TRUE(heard.empty());

    adapter->set(0, items['y'].get()); // exchange
    // An exchanged element gets a new row in the same place: the old row leaves index 0 before the
    // new one enters there.
    EXPECT_EQ(heard, (std::vector<std::string>{"-0", "+0"}));
    EXPECT_EQ(rowNames(row), listNames(list));

    heard.clear();
    // The list is ydxcbe at this point, so x goes and ydcbe remains.
    adapter->removeAt(2);
    EXPECT_EQ(heard, (std::vector<std::string>{"-2"}));
    EXPECT_EQ(rowNames(row), listNames(list));

    heard.clear();
    adapter->clear();
    EXPECT_EQ(heard, (std::vector<std::string>{"clear"}));
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_TRUE(row->isFilled()) << "clearing the list keeps the row filled";

    adapter->insert(0, items['z'].get());
    // Because the row still counts as filled, the insertion into the emptied list makes an element
    // row at once.
    EXPECT_EQ(rowNames(row), "z");
}

TEST_F(ReferenceListRows, NoListChangeTouchesARowThatIsNotFilled)
{
    adapter->insert(2, items['x'].get());
    adapter->swap(0, 3);
    adapter->set(1, items['y'].get());
    adapter->removeAt(0);
    adapter->clear();
    // Not even the group has been made. This is asked before the getSubGroup call at the end of
    // the test, which hands out a group in any case.
    EXPECT_FALSE(row->hasSubGroup());
    EXPECT_FALSE(row->isFilled());

    // The listener's own calls, with and without a row, leave it as it is.
    CUndoListIndex index;
    index.first = 1;
    CReferenceListVectorListener orphan(nullptr);
    orphan.incRef(); // on the stack: never disposed
    orphan.inserted(&list, &index, nullptr);
    orphan.cleared(&list, nullptr);
    // The index 1 points at no row here, since the group is empty. The listener must see that the
    // row is not filled before it uses the index.
    row->getListener()->deleted(&list, &index, nullptr);
    EXPECT_EQ(row->getSubGroup()->getChildCount(), 0);
}

TEST_F(ReferenceListRows, ARowThatGoesLeavesTheListsListeners)
{
    row->fill();
    // The row counts as one watcher of the list, however many element rows it has.
    EXPECT_EQ(list.getWatchCount(), 1);
    // This is the last reference to the row, so it is destroyed here, and its listener has to
    // leave the list with it. Otherwise the insert below would call into a row that is gone.
    row = nullptr;
    EXPECT_EQ(list.getWatchCount(), 0);
    adapter->insert(0, items['x'].get()); // nobody listens any more
    adapter->clear();
    EXPECT_EQ(list.getCount(), 0);
}
