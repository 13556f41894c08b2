// The recording creator and the group generator: where rows and groups are
// placed and when, what reaches a placed row (tag, trigger, pending rule),
// which source every member form is wrapped into, the check-box groups of
// enumerations, the views told about a generation, and the groups left open
// when a creator goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "containers/GrowList.h"
#include "core/RefPtr.h"
#include "gui-description/BoolEnumSource.h"
#include "gui-description/CommandClassSource.h"
#include "gui-description/DeleteNotify.h"
#include "gui-description/GUICreator.h"
#include "gui-description/NormalModelSource.h"
#include "gui-description/PointerSource.h"
#include "gui-description/ReferenceValueSource.h"
#include "gui-description/DefaultTreeModel.h"
#include "gui-description/ValueSource.h"
#include "text/TextConvert.h"
#include "undo/UndoControl.h"
#include "tests/support/RecordingBuilder.h"

namespace {

// Passed wherever a test reads or writes a value through a row, as those calls ask for an access
// argument.
constexpr TSourceAccess kAccess{};

// Needed for its identity: the tests compare its address and look up under it how many listeners
// the delete registry holds.
class Owner : public ReferenceQelOB {};

// A rule answering a fixed value.
class FixedRule : public CVisibleDescription {
public:
    explicit FixedRule(bool answer) : m_answer(answer) {}
    // Does not look at the row, so a hidden row can be put down to the rule alone.
    bool isVisible(CBaseDesc* /*description*/) override { return m_answer; }

private:
    bool m_answer;
};

// A generator that logs the names rows are filed under at the root.
class NameLoggingGenerator : public CGroupGUIGenerator {
public:
    using CGroupGUIGenerator::CGroupGUIGenerator;
    // Logs first and then hands on to the base, without which the row would not be placed. The
    // name logged is the one the row is filed under, which can differ from the name the row
    // carries.
    void addToRoot(const CQelString& name, CBaseDesc* description) override
    {
        names.push_back(toUtf8(name));
        CGroupGUIGenerator::addToRoot(name, description);
    }
    std::vector<std::string> names;
};

// Counts the sources destroyed, which shows when the rows holding them went. The test that uses it
// sets it to 0 first.
int g_sourceDeaths = 0;
class DyingBoolSource : public CBoolSource {
public:
    ~DyingBoolSource() override { ++g_sourceDeaths; }
};

// The values 1, 4 and 5 differ from the indices 0, 1 and 2, so code that mixes up value and index
// gives a wrong answer. The result is floating: the addEnum call that receives it takes it over.
CBasicEnumeration* threeItems()
{
    auto* items = new CBasicEnumeration();
    items->addItem(1, u"first");
    items->addItem(4, u"second");
    items->addItem(5, u"third");
    return items;
}

// Answers null when the child is of another type, so callers check the result before using it. The
// pointer holds no reference and lasts as long as the group keeps the child.
template <class D>
D* childAs(CGroupDesc* group, int index)
{
    return dynamic_cast<D*>(group->getChild(index));
}

} // namespace

TEST(GroupGenerator, AGroupEntersItsParentOnceWhenClosedAfterItsRows)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<Owner> owner(new Owner());
    std::vector<std::pair<int, int>> inserted; // (index, children of the inserted row then)
    // Runs at the moment of insertion, so it records how many rows a group already had when it
    // reached the root. Rows that are not groups are marked with -1.
    root->signalChildInserted.connect([&inserted](int index, CBaseDesc* child) {
        auto* group = dynamic_cast<CGroupDesc*>(child);
        inserted.emplace_back(index, group ? group->getChildCount() : -1);
    });
    int a = 0, b = 0, c = 0;
    {
        // The generator lives in its own block, so the checks after it see what remains once it
        // has gone.
        CGroupGUIGenerator generator(root);
        generator.addInt(u"before", 0, 9, &a, owner);
        CGroupDesc* group = generator.beginGroup(u"Group", 3, 7, 8, owner);
        EXPECT_EQ(generator.getCurrentGroup(), group);
        // The parent is known from the moment the group is opened, although the parent does not
        // list the group as a child until it is closed.
        EXPECT_EQ(group->getParentGroup(), root.get());
        generator.addInt(u"a", 0, 9, &a, owner);
        generator.beginGroup(u"Inner", 1, 0, 0, nullptr);
        generator.addInt(u"b", 0, 9, &b, owner);
        // Closing the inner group places it in the outer one, between the rows a and c, and makes
        // the outer group current again.
        generator.endGroup();
        generator.addInt(u"c", 0, 9, &c, owner);
        // The single entry is the row "before", added while the root was current.
        EXPECT_EQ(inserted.size(), 1u) << "nothing of the group reached the root yet";
        generator.endGroup();
        generator.endGroup(); // nothing open any more: no effect
        EXPECT_EQ(generator.getCurrentGroup(), root.get());
        generator.addInt(u"after", 0, 9, &a, owner);

        EXPECT_EQ(group->getName(), CQelString(u"Group"));
        EXPECT_EQ(group->getColumns(), 3);
        EXPECT_EQ(group->getSecondNumber(), 7);
        EXPECT_EQ(group->getLayoutKind(), 8);
        EXPECT_EQ(group->getOwnerObject(), owner.get());
    }
    // The row "before" comes at index 0. The group follows at 1 with its three children a, Inner
    // and c already in it, then "after" at 2. Had the group been inserted when opened, its entry
    // would read {1, 0}.
    EXPECT_EQ(inserted, (std::vector<std::pair<int, int>>{{0, -1}, {1, 3}, {2, -1}}));
    ASSERT_EQ(root->getChildCount(), 3);
    auto* group = childAs<CGroupDesc>(root, 1);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->getChild(1)->getName(), CQelString(u"Inner"));
    // The inner group kept the row b for itself; it does not count among the three children of the
    // outer one.
    EXPECT_EQ(childAs<CGroupDesc>(group, 1)->getChildCount(), 1);
}

TEST(GroupGenerator, TagTriggerAndPendingRuleReachPlacedRows)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<FixedRule> hidden(new FixedRule(false));
    CGroupGUIGenerator generator(root);
    // Stays in force for the rows and groups placed from here on, unlike the rule below, which is
    // used up by one row.
    generator.setTag(17);

    // Held as pending until something is placed. The label "ruled" takes it and clears it, so
    // "next" gets none.
    generator.setVisibilityRule(hidden);
    CLabelDesc* ruled = generator.addLabel(u"ruled", nullptr);
    CLabelDesc* next = generator.addLabel(u"next", nullptr);
    EXPECT_EQ(ruled->getVisibilityRule(), hidden.get());
    EXPECT_FALSE(ruled->isVisible());
    EXPECT_EQ(next->getVisibilityRule(), nullptr) << "a rule applies to one row";

    // A group is placed at its end, so a rule given before it reaches its
    // first row, and it takes the trigger that is on when it closes.
    generator.setVisibilityRule(hidden);
    CGroupDesc* group = generator.beginGroup(u"g", 1, 0, 0, nullptr);
    CLabelDesc* first = generator.addLabel(u"first", nullptr);
    CLabelDesc* second = generator.addLabel(u"second", nullptr);
    // Switched on in the middle of the group: "first" and "second" are already placed and stay as
    // they are, while "triggered" and, at its end, the group itself are placed with it on.
    generator.setVisibilityTrigger(true);
    CLabelDesc* triggered = generator.addLabel(u"triggered", nullptr);
    generator.endGroup();
    // Switched off after the group has closed. The other way round, the group would be placed
    // without the trigger.
    generator.setVisibilityTrigger(false);
    CLabelDesc* plain = generator.addLabel(u"plain", nullptr);

    // The group was opened right after the rule was set, but "first" was placed before it and used
    // the rule up.
    EXPECT_EQ(group->getVisibilityRule(), nullptr);
    EXPECT_EQ(first->getVisibilityRule(), hidden.get());
    EXPECT_EQ(second->getVisibilityRule(), nullptr);
    EXPECT_EQ(generator.getPendingVisibilityRule(), nullptr);
    EXPECT_FALSE(first->isVisibilityTrigger());
    EXPECT_TRUE(triggered->isVisibilityTrigger());
    EXPECT_TRUE(group->isVisibilityTrigger());
    EXPECT_FALSE(plain->isVisibilityTrigger());
    // The group is in the list as well: it gets the tag on being placed, just like a row.
    for (CBaseDesc* row : std::initializer_list<CBaseDesc*>{ruled, next, group, first, triggered, plain})
        EXPECT_EQ(row->getTag(), 17);
}

TEST(GroupGenerator, EnumerationsInACheckBoxGroupBecomeAStyle12GroupOfItemCheckBoxes)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<Owner> owner(new Owner());
    qel_refptr<FixedRule> shown(new FixedRule(true));
    // The value of the second item, so index 1 is the one selected at the start.
    int value = 4;
    CGroupGUIGenerator generator(root);
    // Added before the switch below, so it stays an ordinary enumeration row. It points at the
    // same variable as the check boxes made later, which lets the test compare both views of one
    // value.
    EXPECT_NE(generator.addEnum(u"Plain", threeItems(), &value, owner), nullptr);

    // The switch belongs to the group that receives the rows, here the root, and not to the
    // generator.
    root->setEnumsAsCheckBoxes(true);
    generator.setTag(3);
    // Tag, trigger and rule are set so that the checks below can tell what reaches the group from
    // what reaches the boxes inside it.
    generator.setVisibilityTrigger(true);
    generator.setVisibilityRule(shown);
    // There is no enumeration row to return, so the answer is null although something was added.
    // Callers must not take null as a failure here, nor use the result unchecked.
    EXPECT_EQ(generator.addEnum(u"Choice", threeItems(), &value, owner), nullptr);

    ASSERT_EQ(root->getChildCount(), 2);
    auto* plain = childAs<CEnumDesc>(root, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getItemCount(), 3);
    EXPECT_EQ(plain->getOwnerObject(), owner.get());
    EXPECT_EQ(plain->getSelectedIndex(kAccess), 1);

    auto* boxes = childAs<CGroupDesc>(root, 1);
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->getLayoutKind(), 12);
    // The name "Choice" is not passed on to the group; the texts shown come from the items.
    EXPECT_TRUE(boxes->getName().isEmpty());
    EXPECT_EQ(boxes->getOwnerObject(), owner.get());
    EXPECT_EQ(boxes->getVisibilityRule(), shown.get()) << "the rule reaches the group";
    EXPECT_TRUE(boxes->isVisibilityTrigger());
    ASSERT_EQ(boxes->getChildCount(), 3);
    const char16_t* names[] = {u"first", u"second", u"third"};
    // The boxes go into their group without the placing step that applies tag, trigger and rule.
    // They keep tag 0 although the generator has 3, and the pending rule is left for the group.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* box = childAs<CBoolDesc>(boxes, i);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getName(), CQelString(names[i]));
        EXPECT_NE(dynamic_cast<CBoolEnumSource*>(box->getSource()), nullptr);
        EXPECT_EQ(box->getOwnerObject(), owner.get());
        EXPECT_FALSE(box->isVisibilityTrigger()) << "the check boxes are not placed";
        EXPECT_EQ(box->getVisibilityRule(), nullptr);
        EXPECT_EQ(box->getTag(), 0);
        // A box reads as set when the variable equals the value of its item: with 4 in the
        // variable that is box 1, the item "second".
        EXPECT_EQ(box->getValue(kAccess), i == 1);
    }
    // Writing true to a box stores the value of its item, 5 for the third. No other box is written
    // to: box 1 turns false because it reads the variable anew, and the plain row moves to index 2
    // for the same reason.
    childAs<CBoolDesc>(boxes, 2)->setValue(kAccess, true); // selects the item
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(childAs<CBoolDesc>(boxes, 1)->getValue(kAccess));
    EXPECT_EQ(plain->getSelectedIndex(kAccess), 2);
}

// Each member form wraps the member into its source with the creator's undo
// document and the owner, and the row follows the owner in the registry.
TEST(GroupGenerator, MemberFormsWrapTheMatchingSourceWithDocumentAndOwner)
{
    // The sources made below point at these variables or refer to them. They are declared before
    // the root, so they are destroyed after it and the rows it holds.
    int i = 0;
    float f = 0;
    bool b = false;
    CQelString s;
    CVector2 v2;
    CVector3 v3;
    CVector4 v4;
    THotKey key;
    CWatchedValue<int, true> wi;
    CWatchedValue<double, true> wd;
    CWatchedValue<float, true> wf;
    CWatchedValue<bool, true> wb;
    CWatchedValue<CQelString, true> ws;
    CWatchedValue<CVector2, true> wv2;
    CWatchedValue<CVector3, true> wv3;
    CWatchedValue<CVector4, true> wv4;
    const CVector4 lo(-1, -1, -1, -1), hi(1, 1, 1, 1);

    struct Case {
        const char* form;
        std::function<CBaseDesc*(CGUICreator&, CQelOB*)> add;
        // A reference is enough, as the objects typeid yields last until the program ends.
        const std::type_info& source;
        int dimension; // vector rows only
    };
    // A watched double is wrapped into CFloatValueSource, a watched float into
    // CRealFloatValueSource. Enumeration rows use the same integer sources as integer rows, and
    // the flagged and kind forms the same string sources as plain strings.
    const std::vector<Case> cases = {
        {"int watched", [&](CGUICreator& c, CQelOB* o) { return c.addInt(u"n", 0, 1, wi, o); },
         typeid(CIntValueSource), 0},
        {"int pointer", [&](CGUICreator& c, CQelOB* o) { return c.addInt(u"n", 0, 1, &i, o); },
         typeid(CIntPointerSource), 0},
        {"float pointer", [&](CGUICreator& c, CQelOB* o) { return c.addFloat(u"n", 0, 1, &f, o); },
         typeid(CFloatPointerSource), 0},
        {"double watched", [&](CGUICreator& c, CQelOB* o) { return c.addFloat(u"n", 0, 1, wd, o); },
         typeid(CFloatValueSource), 0},
        {"float watched", [&](CGUICreator& c, CQelOB* o) { return c.addFloat(u"n", 0, 1, wf, o); },
         typeid(CRealFloatValueSource), 0},
        {"enum watched",
         [&](CGUICreator& c, CQelOB* o) { return c.addEnum(u"n", new CBasicEnumeration(), wi, o); },
         typeid(CIntValueSource), 0},
        {"enum pointer",
         [&](CGUICreator& c, CQelOB* o) { return c.addEnum(u"n", new CBasicEnumeration(), &i, o); },
         typeid(CIntPointerSource), 0},
        {"vector4 pointer", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, &v4, o); },
         typeid(CVector4PointerSource), 4},
        {"vector3 pointer", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, &v3, o); },
         typeid(CVector3PointerSource), 3},
        {"vector2 pointer", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, &v2, o); },
         typeid(CVector2PointerSource), 2},
        {"vector4 watched", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, wv4, o); },
         typeid(CVector4ValueSource), 4},
        {"vector3 watched", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, wv3, o); },
         typeid(CVector3ValueSource), 3},
        {"vector2 watched", [&](CGUICreator& c, CQelOB* o) { return c.addVector(u"n", 4, lo, hi, wv2, o); },
         typeid(CVector2ValueSource), 2},
        {"bool pointer", [&](CGUICreator& c, CQelOB* o) { return c.addBool(u"n", &b, o); },
         typeid(CBoolPointerSource), 0},
        {"bool watched", [&](CGUICreator& c, CQelOB* o) { return c.addBool(u"n", wb, o); },
         typeid(CBoolValueSource), 0},
        {"string watched", [&](CGUICreator& c, CQelOB* o) { return c.addString(u"n", ws, o); },
         typeid(CStringValueSource<true>), 0},
        {"string pointer", [&](CGUICreator& c, CQelOB* o) { return c.addString(u"n", &s, o); },
         typeid(CStringPointerSource), 0},
        {"flagged watched", [&](CGUICreator& c, CQelOB* o) { return c.addStringFlagged(u"n", ws, o); },
         typeid(CStringValueSource<true>), 0},
        {"flagged watched 2", [&](CGUICreator& c, CQelOB* o) { return c.addStringFlaggedWatched(u"n", ws, o); },
         typeid(CStringValueSource<true>), 0},
        {"kind 1 watched", [&](CGUICreator& c, CQelOB* o) { return c.addStringKind1(u"n", u"p", ws, o); },
         typeid(CStringValueSource<true>), 0},
        {"kind 1 pointer", [&](CGUICreator& c, CQelOB* o) { return c.addStringKind1(u"n", u"p", &s, o); },
         typeid(CStringPointerSource), 0},
        {"kind 2 watched", [&](CGUICreator& c, CQelOB* o) { return c.addStringKind2(u"n", u"p", ws, o); },
         typeid(CStringValueSource<true>), 0},
        {"hot key pointer", [&](CGUICreator& c, CQelOB* o) { return c.addHotKey(u"n", &key, o); },
         typeid(CGeneralPointerSource<THotKey>), 0},
        {"tree view", [&](CGUICreator& c, CQelOB* o) { return c.addTreeView(u"n", nullptr, nullptr, o); },
         typeid(CNormalModelSource), 0},
        {"reference",
         [&](CGUICreator& c, CQelOB* o) {
             // A new adapter that refers to nothing is enough: the row is made all the same, with
             // a CReferenceValueSource as its source.
             return c.addReference(u"n", new CReferenceAdapter<ReferenceQelOB>(nullptr), o);
         },
         typeid(CReferenceValueSource), 0},
    };

    // Handed to the generator once; each source made below must carry it without its being named
    // in the call.
    qel_refptr<CUndoDocument> document(new CUndoDocument());
    qel_refptr<Owner> owner(new Owner());
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    CGroupGUIGenerator generator(root, document);
    EXPECT_EQ(generator.getUndoDocument(), document.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Each form is given the same owner, so the number of its listeners can be compared with
        // the number of cases after the loop.
        CBaseDesc* row = c.add(generator, owner);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(root->getChild(root->getChildCount() - 1), row);
        CSource* source = row->getSource();
        ASSERT_NE(source, nullptr);
        // Compares the exact type. A dynamic_cast would also accept a class derived from the
        // expected one and so miss a wrong choice between related sources.
        EXPECT_EQ(typeid(*source), c.source);
        EXPECT_EQ(source->getUndoDocument(), document.get());
        EXPECT_EQ(source->getOwner(), owner.get());
        EXPECT_EQ(row->getOwnerObject(), owner.get());
        if (auto* vector = dynamic_cast<CVectorDesc*>(row)) {
            // The dimension follows from the type of the member, 2, 3 or 4, and is not an argument
            // of the member forms. The 4 passed in the calls is the kind, which is the same for
            // all vector rows.
            EXPECT_EQ(vector->getDimension(), c.dimension);
            EXPECT_EQ(vector->getKind(), 4);
        }
    }
    // One listener for each row: a row that registered twice, or not at all, would make the
    // numbers differ.
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(owner.get()),
              static_cast<int>(cases.size()));

    // A later document reaches the sources made from then on.
    generator.setUndoDocument(nullptr);
    // This row registers with the owner too, so there is now one listener more than there are
    // cases.
    EXPECT_EQ(generator.addInt(u"n", 0, 1, &i, owner)->getSource()->getUndoDocument(), nullptr);
    // Dropping the rows must take their listeners out of the registry. The owner is still alive
    // here, so the 0 below is the work of the rows.
    root->clear();
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(owner.get()), 0);
}

TEST(GroupGenerator, SourceFormsStoreTheirParameters)
{
    CReferenceList<ReferenceQelOB> elements; // outlives the rows
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<Owner> owner(new Owner());
    int value = 3;
    NameLoggingGenerator generator(root);

    // The bounds are stored as given, even with the minimum above the maximum. The value 3 is
    // below the minimum 5 and also above the maximum 1; the reading is 1, so the upper bound has
    // the last word.
    CIntDesc* upsideDown = generator.addInt(u"i", 5, 1, new CIntPointerSource(&value));
    EXPECT_EQ(upsideDown->getMin(), 5);
    EXPECT_EQ(upsideDown->getMax(), 1);
    EXPECT_EQ(upsideDown->getValue(kAccess), 1);

    // The cast picks the overload that takes a source. A null source is accepted, and the row is
    // still made and stores its bounds.
    CFloatDesc* real = generator.addFloat(u"f", -0.1f, 2.5f, static_cast<CFloatSource*>(nullptr));
    // The float -0.1f widened to double is not the same number as the double -0.1, so the expected
    // value has to be converted in the same way.
    EXPECT_EQ(real->getMin(), static_cast<double>(-0.1f)) << "the single-precision bound, widened";
    EXPECT_EQ(real->getMax(), 2.5);

    CVectorDesc* vector =
        generator.addVector(u"v", 3, 4, CVector4(-1, -2, -3, -4), CVector4(1, 2, 3, 4), new CVectorSource());
    EXPECT_EQ(vector->getDimension(), 3);
    EXPECT_EQ(vector->getKind(), 4);
    EXPECT_EQ(vector->getMin().y, -2.0f);
    EXPECT_EQ(vector->getMax().w, 4.0f);
    CIVectorDesc* ivector =
        generator.addIVector(u"iv", 2, 0, CIVector4(-5, -6, 0, 0), CIVector4(5, 6, 0, 0), new CIVectorSource());
    EXPECT_EQ(ivector->getDimension(), 2);
    EXPECT_EQ(ivector->getMax().y, 6);

    CStringDesc* flagged = generator.addStringFlagged(u"s1", new CStringSource());
    CStringDesc* kind1 = generator.addStringKind1(u"s2", u"*.xml", new CStringSource());
    CStringDesc* kind2 = generator.addStringKind2(u"s3", u"param", new CStringSource());
    // The flag and the kind are set apart from each other: the flagged form has kind 0, and the
    // kind 1 form leaves the flag off.
    EXPECT_TRUE(flagged->getFlag());
    EXPECT_EQ(flagged->getKind(), 0);
    EXPECT_EQ(kind1->getKind(), 1);
    EXPECT_EQ(kind1->getParameter(), CQelString(u"*.xml"));
    EXPECT_FALSE(kind1->getFlag());
    EXPECT_EQ(kind2->getKind(), 2);
    EXPECT_EQ(kind2->getParameter(), CQelString(u"param"));

    CNullDesc* object = generator.addNull(u"bitmap", u"CBitmapReference", new CSource());
    EXPECT_EQ(object->getObjectClassName(), CQelString(u"CBitmapReference"));

    // The unnamed separator is filed under the name of old, while the row
    // itself keeps an empty name.
    CSeparatorDesc* separator = generator.addSeparator(owner);
    EXPECT_TRUE(separator->getName().isEmpty());
    EXPECT_EQ(separator->getOwnerObject(), owner.get());
    EXPECT_EQ(generator.addSeparator(u"line", nullptr)->getName(), CQelString(u"line"));
    EXPECT_EQ(generator.addLabel(u"label", owner)->getOwnerObject(), owner.get());

    // The model and the detail group are held by the test, so the addresses compared below stay
    // valid.
    qel_refptr<CGroupDesc> detail(new CGroupDesc());
    qel_refptr<CTreeModel> model(new CDefaultTreeModel());
    CTreeViewDesc* tree = generator.addTreeView(u"tree", model, detail, owner);
    EXPECT_EQ(tree->getDetailGroup(), detail.get());
    // The cast is unchecked and relies on a tree view row having a model source, also when it was
    // built from a model and an owner.
    EXPECT_EQ(static_cast<CTreeModelSource*>(tree->getSource())->getModel(), model.get());

    const std::vector<SCode> classes = {SCode(7), SCode(9)};
    CReferenceListDesc* list =
        generator.addReferenceList(u"list", new CListReferenceAdapter<ReferenceQelOB>(&elements), classes, owner);
    EXPECT_EQ(list->getAllowedClasses(), classes);
    // The adapter is not used as the source itself: the row gets a CReferenceValueList made for
    // it.
    EXPECT_NE(dynamic_cast<CReferenceValueList*>(list->getSource()), nullptr);
    EXPECT_EQ(list->getOwnerObject(), owner.get());

    qel_refptr<CBaseDesc> own(new CLabelDesc());
    // A finished row is filed under the given name without being renamed, so its own name stays
    // empty.
    generator.addDescription(u"filed", own);
    EXPECT_EQ(root->getChild(root->getChildCount() - 1), own.get());
    EXPECT_TRUE(own->getName().isEmpty());

    // One entry per call, in the order of the calls. "seperator" is the key the unnamed separator
    // is filed under and has to be matched letter by letter.
    EXPECT_EQ(generator.names, (std::vector<std::string>{"i", "f", "v", "iv", "s1", "s2", "s3", "bitmap",
                                                         "seperator", "line", "label", "tree", "list", "filed"}));
}

TEST(GroupGenerator, ACommandObjectGivesItsSourceWhichTheRowRuns)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<CUndoDocument> document(new CUndoDocument());
    qel_refptr<Owner> owner(new Owner());
    // Held by the test, so its address can still be compared after the command has run.
    qel_refptr<ReferenceQelOB> command(new ReferenceQelOB());
    CGroupGUIGenerator generator(root, document);

    // Returns the source and not the row, so that the caller can connect to its signal. The row
    // has to be fetched from the root.
    CCommandClassSource* source = generator.addCommand(u"Run", command, owner);
    ASSERT_NE(source, nullptr);
    auto* row = childAs<CCommandDesc>(root, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->getSource(), source);
    EXPECT_EQ(row->getName(), CQelString(u"Run"));
    EXPECT_EQ(source->getUndoDocument(), document.get());
    EXPECT_EQ(row->getOwnerObject(), owner.get());
    ReferenceQelOB* ran = nullptr;
    source->signalCommand.connect([&ran](ReferenceQelOB* object) { ran = object; });
    // The row runs its source, which raises the signal with the object given to addCommand. If
    // nothing arrived, ran would still be null.
    row->execute();
    EXPECT_EQ(ran, command.get());
}

TEST(GroupGenerator, ViewsOfTheTargetAndItsAncestorsHearOneUpdate)
{
    std::vector<std::string> log;
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    // The parent given to the constructor does not make the new group a child of it; that takes
    // the appendChild call, after which the parent holds the group.
    auto* page = new CGroupDesc(root);
    root->appendChild(page);
    auto* nested = new CGroupDesc(page);
    page->appendChild(nested);
    qel_refptr<basetest::RecordingBuilder> rootView(new basetest::RecordingBuilder(&log, "root"));
    qel_refptr<basetest::RecordingBuilder> nestedView(new basetest::RecordingBuilder(&log, "nested"));
    qel_refptr<basetest::RecordingBuilder> sideView(new basetest::RecordingBuilder(&log, "side"));
    rootView->setDescription(root);
    nestedView->setDescription(nested);
    auto* side = new CGroupDesc(root); // a sibling branch: not told
    root->appendChild(side);
    sideView->setDescription(side);
    // The view is now attached to the root and to the page, both of which are ancestors of the
    // target, so it is met twice on the way up.
    page->addBuilder(rootView); // a second attachment: told once more
    {
        // The views are collected and told in the constructor, from the target upwards: the nested
        // group's view first, then the root view at the page, then the same view at the root. That
        // makes three entries for two different views.
        CGroupGUIGenerator generator(nested);
        EXPECT_EQ(generator.getViewCount(), 3);
        EXPECT_EQ(log, (std::vector<std::string>{"nested begin", "root begin", "root begin"}));
        generator.addLabel(u"new row", nullptr);
        // Adding a row sends the views no further begin or end; these belong to the generation as
        // a whole.
        EXPECT_EQ(log.size(), 3u);
    }
    // The end comes from the destructor of the generator, in the same order as the begin and once
    // for each entry, so the calls balance for the view that was told twice.
    EXPECT_EQ(log, (std::vector<std::string>{"nested begin", "root begin", "root begin", "nested end", "root end",
                                             "root end"}));
    // Takes back the second attachment, which was made by hand above.
    page->removeBuilder(rootView);
    EXPECT_EQ(nested->getChildCount(), 1);
    // The one reference left is the test's own.
    EXPECT_EQ(nestedView->getRefCount(), 1) << "the generator let go of the views";
}

// Groups opened and never closed were never placed; a creator that goes
// disposes them, and with them their rows, which leave the registry.
TEST(GroupGenerator, GroupsLeftOpenGoWithTheCreator)
{
    qel_refptr<CGroupDesc> root(new CGroupDesc());
    qel_refptr<Owner> owner(new Owner());
    bool flag = false;
    // Declared outside the block, so this reference outlasts the generator.
    qel_refptr<CGroupDesc> kept;
    g_sourceDeaths = 0;
    {
        CGroupGUIGenerator generator(root);
        generator.beginGroup(u"outer", 1, 0, 0, owner);
        // Without an owner, so this row shows up in the count of dead sources and not in the
        // registry. The row b below is the reverse case.
        generator.addBool(u"a", new DyingBoolSource());
        generator.addBool(u"b", &flag, owner);
        // The reference taken here is what keeps this group alive when the generator disposes its
        // open groups.
        kept = generator.beginGroup(u"held by the caller", 1, 0, 0, owner);
        generator.addBool(u"c", new DyingBoolSource());
        generator.beginGroup(u"innermost", 1, 0, 0, owner);
        generator.addBool(u"d", new DyingBoolSource());
    }
    EXPECT_EQ(root->getChildCount(), 0);
    // These are the sources of a, in the outer group, and of d, in the innermost one. The source
    // of c lives on in the group that is still held.
    EXPECT_EQ(g_sourceDeaths, 2) << "the rows of the dropped groups went with them";
    // The child is the row c. The innermost group was not closed, so it did not become a child
    // here and went with the generator.
    ASSERT_EQ(kept->getChildCount(), 1);
    // The listener left is that of the held group. The outer and innermost groups and the row b
    // had the same owner and have signed off.
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(owner.get()), 1);
    // The last reference goes, and with it the group, its row c and that row's source, which
    // brings the deaths to 3.
    kept = nullptr;
    EXPECT_EQ(g_sourceDeaths, 3);
    EXPECT_EQ(CDeleteNotifySingleton::getInstance()->getListenerCount(owner.get()), 0);

    // A generator without a target keeps nothing either.
    CGroupGUIGenerator nowhere(nullptr);
    // With no group to place a row in, the answer is null and the source passed in is still
    // disposed, which makes the fourth death.
    EXPECT_EQ(nowhere.addBool(u"lost", new DyingBoolSource()), nullptr);
    // The command form answers null as well, so a caller has to check the source before connecting
    // to its signal.
    EXPECT_EQ(nowhere.addCommand(u"lost", new ReferenceQelOB(), nullptr), nullptr);
    EXPECT_EQ(g_sourceDeaths, 4);
}
