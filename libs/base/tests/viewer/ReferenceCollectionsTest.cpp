// Reference collection properties: lists and maps of viewers with element
// containers, plain and recorded.
#include <gtest/gtest.h>

#include "core/Log.h"
#include "core/RefPtr.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "viewer/ReferenceCollections.h"
#include "viewer/Viewer.h"
#include "undo/UndoDocumentTest.h"

namespace {

// "Owner" with a list "items" (recorded or plain by the fixture) of viewers
// whose link data has one int "weight"; "weight" feeds "total" of the owner.
ClassDescription* elementClass();

// Built once and reused, because the registry keeps the first class of a name and elementClass()
// looks it up by name. Creation order fixes the indexes the tests use: total is 0 and items is 1
// in the owner, weight is 0 in the element.
ClassDescription* ownerClass()
{
    static ClassDescription* c = nullptr;
    if (c)
        return c;
    c = new ClassDescription(CQelString(u"TestOwner"), nullptr);
    auto* total = new PropertyDescription<int>(c);
    total->m_name = CQelString(u"total");
    c->addProperty(total);
    auto* items = new ReferenceVectorDescription(c);
    items->m_name = CQelString(u"items");
    c->addProperty(items);
    auto* element = new ClassDescription(c, CQelString(u"TestOwnerItem"));
    items->setElementClass(element);
    auto* weight = new PropertyDescription<int>(element);
    weight->m_name = CQelString(u"weight");
    element->addProperty(weight);
    // The two calls make a cycle between total and weight, so marking one changed has to stop by
    // itself instead of going round.
    weight->addDependent(total); // element -> parent
    total->addDependent(weight); // parent -> every element
    return c;
}

ClassDescription* elementClass()
{
    // Makes sure the classes exist; without this call the lookup would find nothing if no owner
    // class had been built yet.
    ownerClass();
    return ClassDescriptionRegistry::getInstance()->findClass(CQelString(u"TestOwnerItem"));
}

class CollectionsTest : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, as it prepares the undo side the recorded collections write
        // to.
        testsupport::UndoDocumentTest::SetUp();
        for (int i = 0; i < 3; ++i)
            viewers.push_back(new BaseViewerChild());
        parent = new DataContainer(ownerClass(), nullptr, nullptr, -1);
    }

    // Holds one reference to each viewer for the whole test; the reference counts checked below
    // include it.
    std::vector<qel_refptr<BaseViewerChild>> viewers;
    qel_refptr<DataContainer> parent;
};

TEST_F(CollectionsTest, PlainListWithAndWithoutElementClass)
{
    // Without an element class the list still holds its viewers, but has no container for any of
    // them.
    ReferenceVectorProperty bare(parent, nullptr, 0);
    for (auto& v : viewers)
        bare.pushBack(v);
    EXPECT_EQ(bare.getCount(), 3);
    EXPECT_EQ(bare.getElementContainer(1), nullptr);

    ReferenceVectorProperty list(parent, elementClass(), 0);
    for (auto& v : viewers)
        list.pushBack(v);
    DataContainer* first = list.getElementContainer(0);
    DataContainer* last = list.getElementContainer(2);
    // An element container hangs under the container that owns the list and has no viewer as
    // owner.
    EXPECT_EQ(first->getParentContainer(), parent.get());
    EXPECT_EQ(first->getOwner(), nullptr);
    // Viewers and element containers must move together. Removing index 1 of three shifts the
    // third viewer and its own container to index 1, and the first pair stays put.
    list.deleteItem(1);
    EXPECT_EQ(list.getItem(1), viewers[2].get());
    EXPECT_EQ(list.getElementContainer(0), first);
    EXPECT_EQ(list.getElementContainer(1), last);

    // The list is now v0, v2, v0. Removing v0 takes index 0 and leaves v2, v0, so the second
    // occurrence ends up at index 1.
    list.pushBack(viewers[0]);
    EXPECT_EQ(list.remove(viewers[0]), 0) << "the first occurrence";
    EXPECT_EQ(list.getItem(1), viewers[0].get());
    EXPECT_EQ(list.remove(viewers[1]), -1);
    list.clear();
    EXPECT_EQ(viewers[0]->getRefCount(), 2) << "ours and the bare list's";
}

TEST_F(CollectionsTest, RecordedListEditsUndoTogether)
{
    ReferenceVectorPropertyUndo list(parent, elementClass(), 0);
    control->snapshot();
    list.pushBack(viewers[0]);
    EXPECT_EQ(newestCount(), 2u) << "the viewer list and the container list";
    // Falls into the same step as the first push, so one undo later takes back both.
    list.pushBack(viewers[1]);
    control->snapshot();
    list.deleteItem(0);
    EXPECT_EQ(viewers[0]->getRefCount(), 3) << "ours, the push record's and the delete record's";
    // Viewer and container lists have separate records, yet one undo must restore both, or the
    // indexes of the two lists would no longer match.
    control->undo();
    EXPECT_EQ(list.getItem(0), viewers[0].get());
    EXPECT_EQ(list.getCount(), 2);
    control->undo();
    EXPECT_EQ(list.getCount(), 0);
    control->redo();
    EXPECT_EQ(list.getCount(), 2);
    EXPECT_NE(list.getElementContainer(1), nullptr);

    // Destroying the property adds nothing to the history.
    const unsigned before = newestCount();
    {
        // The push makes two records, one for each list. Destruction at the end of the block
        // empties the property but must not be recorded as an edit, so the count grows by exactly
        // 2.
        ReferenceVectorPropertyUndo temporary(parent, elementClass(), 0);
        temporary.pushBack(viewers[2]);
    }
    EXPECT_EQ(newestCount(), before + 2);
}

TEST_F(CollectionsTest, ElementDependentsReachEveryElementAndBack)
{
    auto* items = static_cast<ReferenceVectorProperty*>(parent->getProperty(1));
    items->pushBack(viewers[0]);
    items->pushBack(viewers[1]);
    // Cleared first, so that a changed flag seen later can only come from the markChanged call
    // under test.
    for (int i = 0; i < 2; ++i)
        items->getElementContainer(i)->getProperty(0)->clearChanged();
    parent->getProperty(0)->clearChanged();
    parent->markChanged(0);
    EXPECT_TRUE(items->getElementContainer(0)->isChanged(0));
    EXPECT_TRUE(items->getElementContainer(1)->isChanged(0));

    parent->getProperty(0)->clearChanged();
    items->getElementContainer(0)->getProperty(0)->clearChanged();
    items->getElementContainer(1)->getProperty(0)->clearChanged();
    // Marks a single element, and not the first, to show that the way up does not depend on the
    // element's position.
    items->getElementContainer(1)->markChanged(0);
    EXPECT_TRUE(parent->isChanged(0)) << "the parent's dependent";
}

TEST_F(CollectionsTest, MapsPlainAndRecorded)
{
    ReferenceMapProperty plain(parent, elementClass(), 0);
    plain.insert(viewers[0]);
    // The element container is kept by address; getting the same address after the second insert
    // shows the entry was not rebuilt.
    DataContainer* element = plain.find(viewers[0]);
    plain.insert(viewers[0]);
    EXPECT_EQ(plain.getCount(), 1);
    EXPECT_EQ(plain.find(viewers[0]), element) << "a second insert makes no container";
    EXPECT_EQ(plain.find(viewers[1]), nullptr);
    EXPECT_TRUE(plain.contains(viewers[0]));

    ReferenceMapPropertyUndo map(parent, elementClass(), 0);
    control->snapshot();
    map.insert(viewers[1]);
    control->snapshot();
    // A raw pointer that is compared after the undo. The entry must return with its original
    // container, since a new one would have lost the element's values.
    DataContainer* kept = map.find(viewers[1]);
    map.erase(viewers[1]);
    control->undo();
    EXPECT_EQ(map.find(viewers[1]), kept) << "the erased entry comes back whole";
    control->snapshot();
    map.clear();
    EXPECT_EQ(map.getCount(), 0);
    control->undo();
    EXPECT_EQ(map.find(viewers[1]), kept);
    // Both later edits are already taken back, so this undo reaches the first step and the map is
    // empty again.
    control->undo(); // the insert
    EXPECT_EQ(map.getCount(), 0);
}

} // namespace
