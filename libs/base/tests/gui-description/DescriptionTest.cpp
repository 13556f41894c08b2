// The description tree: what each setter announces, the order of a group's
// signals against its children's state, leaving a parent, visibility rules
// and the trigger that re-evaluates siblings, views, and the registration of
// rows under the object they edit (deleting that object while its rows are
// shown: PanelRegistryTest.cpp).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui-description/DeleteNotify.h"
#include "gui-description/DescriptionRows.h"
#include "gui-description/PointerSource.h"
#include "gui-description/ValueSource.h"
#include "tests/support/RecordingBuilder.h"
#include "undo/Watched.h"

namespace {

using basetest::RecordingBuilder;
using Journal = std::vector<std::string>;

// The tests build small trees, change them and watch the signals; expectations inside the handlers
// check the state of the tree at the moment of the announcement, so they test the order of steps
// and not just the result. Counting changed notices is done around a single action and the handler
// is disconnected afterwards, because it refers to a local counter. The helper classes report
// destruction, answer visibility from an outside flag and journal what views are told. Counters
// and flags that rows or rules point to are declared before the tree, so that they outlive it.
int countChanges(CBaseDesc* row, const std::function<void()>& action)
{
    int changes = 0;
    sigc::connection c = row->signalChanged.connect([&changes](CBaseDesc*) { ++changes; });
    action();
    c.disconnect();
    return changes;
}

// A row that counts its destruction.
class MortalRow : public CLabelDesc {
public:
    // Passing a parent only sets the parent pointer; the row becomes a child through appendChild
    // or insertChild.
    MortalRow(CGroupDesc* parent, int* deaths) : CLabelDesc(parent), m_deaths(deaths) {}
    ~MortalRow() override { ++*m_deaths; }

private:
    int* m_deaths;
};

// Shows a row while the flag it reads is set.
class FlagRule : public CVisibleDescription {
public:
    // The rule keeps a pointer, so a test can change the answer without the row hearing of it.
    // That separates asking a rule from refreshing a row.
    explicit FlagRule(const bool* flag) : m_flag(flag) {}
    bool isVisible(CBaseDesc*) override
    {
        ++asked;
        return *m_flag;
    }
    int asked = 0;

private:
    const bool* m_flag;
};

// The registry is shared by the whole program and looked up by address, so the tests compare
// counts for objects that are still alive.
int registered(const void* owner) { return CDeleteNotifySingleton::getInstance()->getListenerCount(owner); }

} // namespace

TEST(DescriptionTree, SettersAnnounceByTheirOwnRules)
{
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    // Named before the table runs, so that the first case really sets an equal name.
    group->setName(u"Name");
    struct Case {
        const char* what;
        std::function<void(CGroupDesc*)> set;
        int changes;
    } cases[] = {
        {"the same name", [](CGroupDesc* g) { g->setName(u"Name"); }, 0},
        {"another name", [](CGroupDesc* g) { g->setName(u"Other"); }, 1},
        {"the same hint", [](CGroupDesc* g) { g->setHint(g->getHint()); }, 1},
        {"visible", [](CGroupDesc* g) { g->setVisible(true); }, 1},
        {"display flag 1", [](CGroupDesc* g) { g->setDisplayFlag1(false); }, 1},
        {"display flag 2", [](CGroupDesc* g) { g->setDisplayFlag2(false); }, 1},
        {"columns", [](CGroupDesc* g) { g->setColumns(3); }, 1},
        {"layout option", [](CGroupDesc* g) { g->setSecondNumber(1); }, 1},
        {"layout kind", [](CGroupDesc* g) { g->setLayoutKind(CGroupDesc::LayoutPage); }, 1},
        {"tag", [](CGroupDesc* g) { g->setTag(7); }, 0},
        {"parent", [](CGroupDesc* g) { g->setParentGroup(nullptr); }, 0},
        {"trigger", [](CGroupDesc* g) { g->setVisibilityTrigger(true); }, 0},
        {"check boxes", [](CGroupDesc* g) { g->setEnumsAsCheckBoxes(true); }, 0},
    };
    // The cases share one group and run in table order, each starting from what the earlier ones
    // left. Only the name setter is shown to compare: setting the same hint again still announces,
    // while tag, parent, trigger and check boxes stay silent.
    for (const Case& c : cases)
        EXPECT_EQ(countChanges(group, [&] { c.set(group); }), c.changes) << c.what;

    // An empty name is set (and announced) even over an empty name.
    qel_refptr<CLabelDesc> unnamed(new CLabelDesc(nullptr));
    EXPECT_EQ(countChanges(unnamed, [&] { unnamed->setName(CQelString()); }), 1);
}

TEST(DescriptionTree, InsertingShiftsTheChildrenAndAnnouncesTheIndex)
{
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    CBaseDesc* a = group->addString(u"a", nullptr);
    CBaseDesc* b = group->addString(u"b", nullptr);
    std::vector<std::pair<int, CBaseDesc*>> inserted;
    group->signalChildInserted.connect([&](int i, CBaseDesc* child) {
        inserted.emplace_back(i, child);
        EXPECT_EQ(group->getChild(i), child) << "announced after the insertion";
    });
    // The constructor makes the group the row's parent but does not insert it; the next call does.
    qel_refptr<CLabelDesc> first(new CLabelDesc(group));
    group->insertChild(0, first);

    ASSERT_EQ(group->getChildCount(), 3);
    EXPECT_EQ(group->getChild(0), first.get());
    EXPECT_EQ(group->getChild(1), a);
    EXPECT_EQ(group->getChild(2), b);
    // The handler was connected after a and b had been added, so just this insertion is counted.
    ASSERT_EQ(inserted.size(), 1u);
    EXPECT_EQ(inserted[0].first, 0);
    // Besides its one parent pointer a row keeps the set of groups that hold it, and inserting
    // must enter the group there.
    EXPECT_EQ(first->getContainingGroups().count(group.get()), 1u);
    EXPECT_EQ(group->getChild(3), nullptr);
    EXPECT_EQ(group->getChild(-1), nullptr);
}

TEST(DescriptionTree, ARemovedChildIsAnnouncedWhileTheGroupStillHoldsIt)
{
    int deaths = 0;
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    // The group holds the only lasting reference to the row, so taking it out of the list destroys
    // it.
    group->appendChild(new MortalRow(group, &deaths));
    group->appendChild(new MortalRow(group, &deaths));
    CBaseDesc* second = group->getChild(1);
    int announced = -1;
    group->signalChildRemoved.connect([&](int index) {
        announced = index;
        EXPECT_EQ(deaths, 0);
        EXPECT_EQ(group->getChild(index), second);
        // The row's link back to the group is already cut, while the list entry and its reference
        // remain. A handler can therefore still find the row by its index, but must not expect it
        // to know the group.
        EXPECT_EQ(second->getContainingGroups().count(group.get()), 0u);
    });
    group->removeAt(1);
    EXPECT_EQ(announced, 1);
    // The reference is dropped only after the handlers have returned.
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(group->getChildCount(), 1);

    group->removeAt(5); // outside: nothing
    // Its parent pointer names the group although the list does not hold it, so removeChild must
    // go by the list.
    qel_refptr<CLabelDesc> stranger(new CLabelDesc(group));
    group->removeChild(stranger); // not a child: ignored
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(group->getChildCount(), 1);
}

TEST(DescriptionTree, ClearingIsAnnouncedBeforeAnyChildIsDetached)
{
    int deaths = 0;
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    for (int i = 0; i < 3; ++i)
        group->appendChild(new MortalRow(group, &deaths));
    // This extra reference keeps one of the three rows alive, which is why two deaths are expected
    // below.
    qel_refptr<CBaseDesc> kept = group->getChild(0);
    int cleared = 0;
    group->signalCleared.connect([&] {
        ++cleared;
        EXPECT_EQ(group->getChildCount(), 3);
        EXPECT_FALSE(kept->isDetached());
        // Unlike the removal of a single child, clearing announces itself while the links back to
        // the group are still in place.
        EXPECT_EQ(kept->getContainingGroups().size(), 1u);
    });
    group->clear();
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(group->getChildCount(), 0);
    EXPECT_EQ(deaths, 2);
    // A surviving row must lose both its parent and its containing group, or it would go on
    // pointing at a group that no longer holds it.
    EXPECT_TRUE(kept->isDetached());
    EXPECT_TRUE(kept->getContainingGroups().empty());
}

TEST(DescriptionTree, RemoveFromParentTakesOutOnlyWhatTheParentHolds)
{
    qel_refptr<CGroupDesc> parent(new CGroupDesc(nullptr));
    qel_refptr<CGroupDesc> other(new CGroupDesc(nullptr));
    qel_refptr<CLabelDesc> row(new CLabelDesc(parent));
    // The parent pointer alone makes a row count as attached; no list holds it yet.
    EXPECT_FALSE(row->isDetached());
    EXPECT_TRUE(parent->isDetached()) << "made without a parent";

    other->appendChild(row); // held elsewhere; the parent pointer stays
    EXPECT_EQ(row->getParentGroup(), parent.get());
    int removed = 0;
    other->signalChildRemoved.connect([&](int) { ++removed; });
    parent->signalChildRemoved.connect([&](int) { ++removed; });
    // The call goes by the parent pointer, and that parent does not hold the row, so no list
    // changes and no signal is given. The row ends up detached while the other group still
    // contains it.
    row->removeFromParent();
    EXPECT_TRUE(row->isDetached());
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(other->getChildCount(), 1);

    parent->appendChild(row);
    // Now the parent's list does hold the row, so the same call takes it out and announces it
    // once.
    row->removeFromParent();
    EXPECT_EQ(parent->getChildCount(), 0);
    EXPECT_EQ(removed, 1);
}

TEST(DescriptionTree, ARowThatOutlivesItsGroupNoLongerReachesIt)
{
    qel_refptr<CBaseDesc> row;
    {
        qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
        row = group->addString(u"kept", nullptr);
    }
    // The group was destroyed at the end of the block while this reference kept its child alive.
    // Its destructor has to clear the child's parent pointer and containing groups; otherwise the
    // removal below would work on a freed group.
    EXPECT_TRUE(row->isDetached());
    EXPECT_EQ(row->getParentGroup(), nullptr);
    EXPECT_TRUE(row->getContainingGroups().empty());
    row->removeFromParent(); // clean under the address sanitizer
}

TEST(DescriptionTree, ARuleIsAskedAtEveryCallAndRefreshAnnouncesOnlyChanges)
{
    bool flag = false;
    qel_refptr<CGroupDesc> group(new CGroupDesc(nullptr));
    CBaseDesc* row = group->addString(u"r", nullptr);
    auto* rule = new FlagRule(&flag);
    // Setting a rule gives no changed notice, even though it hides the row from the next call on.
    EXPECT_EQ(countChanges(row, [&] { row->setVisibilityRule(rule); }), 0);
    EXPECT_FALSE(row->isVisible());

    flag = true; // no refresh in between
    EXPECT_TRUE(row->isVisible());
    // Setting the rule and the earlier reads may have asked it as well, so the check is made
    // against the count at this point.
    const int asked = rule->asked;
    row->isVisible();
    EXPECT_EQ(rule->asked, asked + 1);

    // isVisible has already answered true, yet the refresh still finds a change: asking does not
    // update the state that a refresh compares with.
    EXPECT_EQ(countChanges(row, [&] { group->refreshVisibility(); }), 1) << "the group refreshes its children";
    // The refresh through the group has stored true, so this one sees no difference and stays
    // silent.
    EXPECT_EQ(countChanges(row, [&] { row->refreshVisibility(); }), 0);

    // Without a rule the row keeps the true stored by the last refresh; the flag set to false
    // below is no longer read.
    row->setVisibilityRule(nullptr); // the last answer stays
    flag = false;
    EXPECT_TRUE(row->isVisible());
    EXPECT_EQ(row->getVisibilityRule(), nullptr);
}

TEST(DescriptionTree, TheTriggerReevaluatesTheSiblingsAndTellsEveryEnclosingView)
{
    CWatchedValue<bool, true> unlocked(false);
    qel_refptr<CGroupDesc> root(new CGroupDesc(nullptr));
    qel_refptr<CGroupDesc> page(new CGroupDesc(root));
    root->appendChild(page);
    // The source watches the value, so assigning to it reaches the row without a call to the row's
    // own setValue.
    CBoolDesc* control = page->addBool(u"Unlock", new CBoolValueSource(&unlocked));
    control->setVisibilityTrigger(true);
    bool shown = false;
    CBaseDesc* dependent = page->addString(u"Option", nullptr);
    dependent->setVisibilityRule(new FlagRule(&shown));
    // The nested group is a sibling of the trigger row, and its child hangs one level deeper,
    // which tests that the refresh goes down into groups.
    qel_refptr<CGroupDesc> nested(new CGroupDesc(page));
    page->appendChild(nested);
    CBaseDesc* inner = nested->addString(u"Inner", nullptr);
    inner->setVisibilityRule(new FlagRule(&shown));

    Journal journal;
    qel_refptr<RecordingBuilder> views[] = {new RecordingBuilder(&journal, "row"),
                                            new RecordingBuilder(&journal, "page"),
                                            new RecordingBuilder(&journal, "root")};
    // One view stands on each level: the trigger row, its page and the root around it.
    views[0]->setDescription(control);
    views[1]->setDescription(page);
    views[2]->setDescription(root);

    int dependentChanges = 0;
    dependent->signalChanged.connect([&](CBaseDesc*) { ++dependentChanges; });
    int innerChanges = 0;
    inner->signalChanged.connect([&](CBaseDesc*) { ++innerChanges; });
    // The rules would answer differently from here on, but nobody is told until the trigger fires.
    shown = true;
    unlocked = true; // as undo or another panel would change it
    EXPECT_EQ(dependentChanges, 1);
    EXPECT_TRUE(dependent->isVisible());
    // The views are told from the inside out, first those of the row and then those of each
    // enclosing group, and each once.
    EXPECT_EQ(journal, (Journal{"row changed", "page changed", "root changed"}));
    EXPECT_EQ(innerChanges, 1) << "a sibling group refreshes its own rows";

    // Off: the value changes, nobody is told.
    journal.clear();
    // With the trigger off the assignment below still changes the value, but the row no longer
    // passes it on to siblings or views.
    control->setVisibilityTrigger(false);
    unlocked = false;
    EXPECT_TRUE(journal.empty());

    // A row without a parent has no siblings to refresh.
    journal.clear();
    qel_refptr<CBoolDesc> alone(new CBoolDesc(nullptr));
    alone->setSource(new CBoolValueSource(&unlocked));
    alone->setVisibilityTrigger(true);
    // Even the view on the row itself hears nothing, since the trigger acts only for a row that
    // has a parent.
    views[0]->setDescription(alone);
    // The value was left at false, so this is a real change. The first control is bound to it too,
    // but its trigger is off and it adds nothing to the journal.
    unlocked = true;
    EXPECT_TRUE(journal.empty());
}

TEST(DescriptionTree, ViewsJoinAndLeaveTheirDescription)
{
    Journal journal;
    qel_refptr<CGroupDesc> a(new CGroupDesc(nullptr));
    qel_refptr<CGroupDesc> b(new CGroupDesc(nullptr));
    {
        qel_refptr<RecordingBuilder> view(new RecordingBuilder(&journal, "v"));
        view->setDescription(a);
        view->setDescription(a); // again: still once
        EXPECT_EQ(a->getBuilders().size(), 1u);
        view->setDescription(b);
        EXPECT_TRUE(a->getBuilders().empty());
        // A view has one description at a time: joining b took it out of a's list.
        EXPECT_EQ(view->getDescription(), b.get());
        b->beginBuildersUpdate();
        b->endBuildersUpdate();
        // Nobody views a any more, so this call must leave no entry; the journal below holds only
        // the pair sent through b.
        a->beginBuildersUpdate();
    }
    EXPECT_TRUE(b->getBuilders().empty()) << "a view that goes leaves its description";
    EXPECT_EQ(journal, (Journal{"v begin", "v end"}));
}

TEST(DescriptionTree, TheSubGroupIsMadeHiddenAndDetached)
{
    qel_refptr<CGroupDesc> parent(new CGroupDesc(nullptr));
    CBaseDesc* row = parent->addString(u"r", nullptr);
    EXPECT_FALSE(row->hasSubGroup());
    // The group is made at the first request, as hasSubGroup answered false before, and later
    // requests return the same one.
    CGroupDesc* sub = row->getSubGroup();
    EXPECT_EQ(row->getSubGroup(), sub);
    EXPECT_FALSE(sub->isVisible());
    EXPECT_TRUE(sub->isDetached());
    EXPECT_EQ(sub->getParentGroup(), nullptr);
    EXPECT_EQ(sub->getLayoutKind(), CGroupDesc::LayoutPlain);

    qel_refptr<CGroupDesc> given(new CGroupDesc(parent));
    row->setSubGroup(given);
    // The group was made with a parent, and becoming a sub-group detaches it from there.
    EXPECT_TRUE(given->isDetached());
    // Null drops the sub-group without making a new one; only getSubGroup does that.
    row->setSubGroup(nullptr);
    EXPECT_FALSE(row->hasSubGroup());
}

TEST(DescriptionTree, OwnedAndAttachedObjectsLiveAsLongAsTheRow)
{
    int deaths = 0;
    ReferenceQelOB* announced = nullptr;
    {
        qel_refptr<CLabelDesc> row(new CLabelDesc(nullptr));
        auto* owned = new MortalRow(nullptr, &deaths);
        // The object is returned as passed in, so it can be created and used in one expression.
        EXPECT_EQ(row->addOwnedObject(owned), owned);
        EXPECT_EQ(row->getOwnedObjectCount(), 1);
        EXPECT_EQ(row->getOwnedObject(0), owned);
        EXPECT_EQ(row->getOwnedObject(1), nullptr);
        auto* attached = new MortalRow(nullptr, &deaths);
        row->setAttachedObject(attached);
        row->signalObject.connect([&](CBaseDesc*, ReferenceQelOB* o) { announced = o; });
        // The handler was connected after the object had been attached, so the pointer it records
        // can only come from this call.
        row->notifyAttachedObject();
        EXPECT_EQ(announced, attached);
        EXPECT_EQ(deaths, 0);
    }
    // The row held the last references to both the owned and the attached object, so both go with
    // it.
    EXPECT_EQ(deaths, 2);
}

TEST(DescriptionTree, RowsRegisterUnderTheObjectTheyEditWhileTheyEditIt)
{
    qel_refptr<ReferenceQelOB> first(new ReferenceQelOB());
    qel_refptr<ReferenceQelOB> second(new ReferenceQelOB());
    int value = 0;
    {
        qel_refptr<CIntDesc> row(new CIntDesc(nullptr));
        // The third argument is the object being edited. Binding the source makes it the row's
        // owner and registers the row under it.
        row->setSource(new CIntPointerSource(&value, nullptr, first));
        EXPECT_EQ(row->getOwnerObject(), first.get());
        EXPECT_EQ(registered(first), 1);

        // Registering again without a check would raise the count to 2, and one entry would be
        // left behind when the row goes.
        row->setOwnerObject(first); // unchanged: still once
        EXPECT_EQ(registered(first), 1);

        // The row must leave the registry under its old owner before it forgets it; otherwise
        // deleting the first object would still remove a row that now edits the second.
        row->setSource(new CIntPointerSource(&value, nullptr, second));
        EXPECT_EQ(registered(first), 0);
        EXPECT_EQ(registered(second), 1);

        // Taking the source away also takes away the owner that came with it.
        row->setSource(nullptr);
        EXPECT_EQ(row->getOwnerObject(), nullptr);
        EXPECT_EQ(registered(second), 0);

        row->setOwnerObject(second); // a row without a source may have an owner too
        EXPECT_EQ(registered(second), 1);
    }
    // The second object is still alive here, so the 0 shows that the row itself unregistered and
    // not that its owner went.
    EXPECT_EQ(registered(second), 0) << "a row that goes unregisters";
}
