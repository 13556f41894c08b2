/*
 * Follows a property description through createProperty: which property type comes out, which
 * value it starts with, and whether that start lands in the undo history. The fixture prepares an
 * open snapshot and an owner class, so the tests can judge a created property by its value and by
 * newestCount(). A second path clones a description for another owner and then reads a property
 * from a document without its key.
 */
#include <gtest/gtest.h>

#include <limits>

#include "core/Log.h"
#include "io/BinaryDocument.h"
#include "undo/UndoControl.h"
#include "viewer/ClassDescription.h"
#include "viewer/DataContainer.h"
#include "undo/UndoDocumentTest.h"

namespace {

void noteChange(BaseViewer*, DataContainer*, int) {}

class PropDesc : public testsupport::UndoDocumentTest {
protected:
    void SetUp() override
    {
        testsupport::UndoDocumentTest::SetUp();
        // Taken before a property exists, so a step recorded inside createProperty falls into this
        // snapshot.
        control->snapshot();
        owner = new ClassDescription(CQelString(u"PropDescOwner"), nullptr);
    }

    qel_refptr<ClassDescription> owner;
};

} // namespace

TEST_F(PropDesc, UndoPropertyWithADefaultRecordsTheStepFromZero)
{
    PropertyDescription<float> zero(owner.get());
    zero.m_recordsUndo = true;
    std::unique_ptr<BaseProperty> quiet(zero.createProperty(nullptr));
    auto* q = dynamic_cast<OrdinaryPropertyUndo<float>*>(quiet.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->getValue(), 0.0f);
    // The default equals the zero a value starts from, so there is no change to record; the 2.5
    // below gives one step.
    EXPECT_EQ(newestCount(), 0u);

    PropertyDescription<float> described(owner.get());
    described.m_recordsUndo = true;
    described.m_default = 2.5f;
    std::unique_ptr<BaseProperty> made(described.createProperty(nullptr));
    auto* p = dynamic_cast<OrdinaryPropertyUndo<float>*>(made.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getValue(), 2.5f);
    ASSERT_EQ(newestCount(), 1u);
    EXPECT_TRUE(document->getNewestSnapshot()->containsAddress(p->valueAddress()));
    // The step finds the value by its address, so the property must still be alive here.
    document->getNewestSnapshot()->undo();
    EXPECT_EQ(p->getValue(), 0.0f); // the recorded old value
}

TEST_F(PropDesc, PlainPropertyStartsAtTheDefaultAndCloneCopiesTheDescription)
{
    PropertyDescription<CVector4> d(owner.get());
    d.m_name = CQelString(u"Tint");
    d.m_default = CVector4(0.5f, 0.25f, 0, 1);
    d.m_archived = false;
    d.setChangeCallback(&noteChange);
    std::unique_ptr<BaseProperty> made(d.createProperty(nullptr));
    auto* p = dynamic_cast<OrdinaryProperty<CVector4>*>(made.get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getValue(), CVector4(0.5f, 0.25f, 0, 1));
    // Undo recording was not switched on for d, so even a nonzero default leaves the snapshot
    // empty.
    EXPECT_EQ(newestCount(), 0u);

    qel_refptr<ClassDescription> other(new ClassDescription(CQelString(u"PropDescOther"), nullptr));
    std::unique_ptr<BasePropertyDescription> copy(d.clone(other.get()));
    auto* typed = dynamic_cast<PropertyDescription<CVector4>*>(copy.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_TRUE(typed->m_name == CQelString(u"Tint"));
    EXPECT_EQ(typed->m_default, CVector4(0.5f, 0.25f, 0, 1));
    EXPECT_FALSE(typed->m_archived);
    EXPECT_EQ(typed->getChangeCallback(), &noteChange);
    // The owner is the one thing not taken from d: it is the argument of clone.
    EXPECT_EQ(typed->getOwnerClass(), other.get());

    // A zero default gives the all-zero vector; a document without the key
    // reads (0, 0, 0, 1).
    PropertyDescription<CVector4> zero(owner.get());
    std::unique_ptr<BaseProperty> fresh(zero.createProperty(nullptr));
    EXPECT_EQ(static_cast<OrdinaryProperty<CVector4>*>(fresh.get())->getValue(), CVector4(0, 0, 0, 0));
    auto* c = new ClassDescription(CQelString(u"PropDescRead"), nullptr);
    auto* tint = new PropertyDescription<CVector4>(c);
    tint->m_name = CQelString(u"Tint");
    c->addProperty(tint);
    CXQelDocument empty;
    // The description of Tint in c still has a zero default, so the final 1 comes from read itself
    // and not from m_default.
    static_cast<OrdinaryProperty<CVector4>*>(fresh.get())->read(empty.getRoot(), nullptr, c, nullptr, nullptr, 0);
    EXPECT_EQ(static_cast<OrdinaryProperty<CVector4>*>(fresh.get())->getValue(), CVector4(0, 0, 0, 1));
}
