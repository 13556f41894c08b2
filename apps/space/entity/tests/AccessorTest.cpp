/*
 * Exercises the accessors that let text and generic calls reach typed members: plain values,
 * inputs, constant sources, reference lists, pointers and methods. A test usually declares a local
 * variable, wraps its address in an accessor, drives the accessor through its base class and then
 * looks at the variable itself. What happens on refusal differs by kind and is the main thing
 * pinned down here: a vector, box or rect keeps its value on unreadable text, an input keeps its
 * source when the type differs, but a pointer becomes null. Reference counts and destructor flags
 * show who keeps an object alive.
 */
#include <gtest/gtest.h>

#include <string>

#include "modul/Value.h"
#include "store/Accessors.h"
#include "support/EntityFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// Only the exact text "1" gives true. Other text, even "true", "01" or nothing, is still accepted
// and stores false, so a true result from fromString does not mean the text was a well-formed
// bool.
TEST(UniversalAccessors, BoolReadsOnlyOneAsTrueAndWritesOneOrZero)
{
    bool member = false;
    qel_refptr<CUniversalVarAccess> access(new CUniversalVarAccessTemplate<bool>(&member));
    struct Row {
        const char16_t* text;
        bool value;
    };
    for (const Row& r : {Row{u"1", true}, Row{u"true", false}, Row{u"0", false}, Row{u"01", false}, Row{u"", false}}) {
        // Starting from the opposite value makes a fromString that leaves the member alone fail
        // the row.
        member = !r.value;
        EXPECT_TRUE(access->fromString(r.text));
        EXPECT_EQ(member, r.value) << toUtf8(CQelString(r.text));
        EXPECT_EQ(toUtf8(access->toString()), r.value ? "1" : "0");
    }
    EXPECT_EQ(access->getValueType(), ptBool);
}

TEST(UniversalAccessors, PlainValuesConvertTextAndKeepTheMemberOnUnreadableText)
{
    int i = 0;
    float f = 0;
    double d = 0;
    CQelString s;
    CVector3 v;
    CBox box;
    CRect rect;
    qel_refptr<CUniversalVarAccess> ai(new CUniversalVarAccessTemplate<int>(&i));
    qel_refptr<CUniversalVarAccess> af(new CUniversalVarAccessTemplate<float>(&f));
    qel_refptr<CUniversalVarAccess> ad(new CUniversalVarAccessTemplate<double>(&d));
    qel_refptr<CUniversalVarAccess> as(new CUniversalVarAccessTemplate<CQelString>(&s));
    qel_refptr<CUniversalVarAccess> av(new CUniversalVarAccessTemplate<CVector3>(&v));
    qel_refptr<CUniversalVarAccess> ab(new CUniversalVarAccessTemplate<CBox>(&box));
    qel_refptr<CUniversalVarAccess> ar(new CUniversalVarAccessTemplate<CRect>(&rect));
    // Leading blanks are skipped and reading stops at the first character that is no digit, so "
    // -12abc" gives -12.
    ai->fromString(u" -12abc");
    af->fromString(u"2.5");
    ad->fromString(u"x");
    as->fromString(u"text");
    EXPECT_EQ(i, -12);
    EXPECT_FLOAT_EQ(f, 2.5f);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(toUtf8(s), "text");
    EXPECT_TRUE(av->fromString(u"(1, 2, 3)"));
    EXPECT_EQ(v, CVector3(1, 2, 3));
    EXPECT_EQ(toUtf8(av->toString()), "(1.000000, 2.000000, 3.000000)");
    EXPECT_TRUE(ab->fromString(u"(1, 2, 3) - (4, 5, 6)"));
    EXPECT_TRUE(ar->fromString(u"(1, 2) - (3, 4)"));
    // Copies of the successfully parsed values, against which the loop of bad texts is compared;
    // without them a partly overwritten box or rect would go unnoticed.
    const CBox keptBox = box;
    const CRect keptRect = rect;
    for (const char16_t* bad : {u"(1, 2", u"", u"nothing"}) {
        EXPECT_FALSE(av->fromString(bad));
        EXPECT_FALSE(ab->fromString(bad));
        EXPECT_FALSE(ar->fromString(bad));
    }
    EXPECT_EQ(v, CVector3(1, 2, 3));
    EXPECT_EQ(box, keptBox);
    EXPECT_EQ(rect, keptRect);
    EXPECT_EQ(ab->getValueType(), ptBox);
    EXPECT_EQ(ar->getValueType(), ptRect);
}

TEST(UniversalAccessors, InputsTakeConstantsLinksOfTheirTypeAndNothingElse)
{
    ServerFixture f;
    EntityClass* owner = f.makeClass(u"Owner");
    TestEntity* entity = f.makeEntity(owner);
    // The accessor works on the address of this pointer, so linking or clearing through it shows
    // up directly in the variable.
    IValue<float>* input = nullptr;
    qel_refptr<CUniversalIVarAccess> access(new CUniversalIVarAccessTemplate<float>(&input, owner));
    const int modules = owner->getClassModulCount();
    EXPECT_TRUE(access->setFixedValue(u"1.5"));
    IValue<float>* first = input;
    EXPECT_TRUE(access->setFixedValue(u"2.5"));
    ASSERT_NE(input, nullptr);
    // A second constant is a new module rather than a changed first one. The first still belongs
    // to the class, so the two addresses must differ and the module count grows by two.
    EXPECT_NE(input, first);
    EXPECT_FLOAT_EQ(input->getValue(entity), 2.5f);
    EXPECT_EQ(owner->getClassModulCount(), modules + 2); // both constants stay with the class
    // Naming a source does not touch this input: the constant 2.5 stays in place.
    access->setNamedSource(u"whatever");
    EXPECT_FLOAT_EQ(input->getValue(entity), 2.5f);

    FixedModul<float>* floatSource = new FixedModul<float>(owner);
    floatSource->setValue(7);
    FixedModul<int>* intSource = new FixedModul<int>(owner);
    qel_refptr<CUniversalIVarSourceAccess> floats(
        new CUniversalIVarSourceAccessTemplate<float>(floatSource->getValueInterface()));
    qel_refptr<CUniversalIVarSourceAccess> ints(new CUniversalIVarSourceAccessTemplate<int>(intSource->getValueInterface()));
    // An int source is refused for a float input, with no conversion, and the refusal leaves the
    // earlier constant linked.
    EXPECT_FALSE(access->linkSource(ints.get()));
    EXPECT_FLOAT_EQ(input->getValue(entity), 2.5f);
    EXPECT_TRUE(access->linkSource(floats.get()));
    EXPECT_FLOAT_EQ(input->getValue(entity), 7.0f);
    access->clear();
    EXPECT_EQ(input, nullptr);

    // Without an owner nothing could hold a constant: none is made.
    qel_refptr<CUniversalIVarAccess> ownerless(new CUniversalIVarAccessTemplate<float>(&input, nullptr));
    EXPECT_FALSE(ownerless->setFixedValue(u"1"));
    EXPECT_EQ(input, nullptr);

    IValue<Entity*>* who = nullptr;
    qel_refptr<CUniversalIVarAccess> entityInput(new CUniversalIVarAccessTemplate<Entity*>(&who, owner));
    // An entity input accepts any text as a constant, but the constant yields a null entity. The
    // input itself is then set, so code reading it has to check the value and not just the input.
    EXPECT_TRUE(entityInput->setFixedValue(u"any text"));
    ASSERT_NE(who, nullptr);
    EXPECT_EQ(who->getValue(entity), nullptr);
    EXPECT_EQ(entityInput->getValueType(), ptEntity);
}

TEST(UniversalAccessors, FixedValueSourcesByTypeCode)
{
    ServerFixture f;
    EntityClass* owner = f.makeClass(u"Owner");
    TestEntity* entity = f.makeEntity(owner);
    // Four separate reasons for a null result: a type without a constant form, a type code that is
    // not handled, text that does not parse, and no owning class even though the text itself would
    // do.
    EXPECT_EQ(createFixedValueSource(owner, ptEntity, u"x"), nullptr);
    EXPECT_EQ(createFixedValueSource(owner, 16, u"x"), nullptr);
    EXPECT_EQ(createFixedValueSource(owner, ptVector3, u"(1, 2"), nullptr);
    EXPECT_EQ(createFixedValueSource(nullptr, ptString, u"abc"), nullptr);
    qel_refptr<CUniversalIVarSourceAccess> text(createFixedValueSource(owner, ptString, u"abc"));
    auto* typed = dynamic_cast<CUniversalIVarSourceAccessTemplate<CQelString>*>(text.get());
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(toUtf8(typed->getSource()->getValue(entity)), "abc");
    // A constant does not depend on the entity it is asked for, so null works as well as a real
    // one.
    EXPECT_EQ(toUtf8(typed->getSource()->getValue(nullptr)), "abc");

    qel_refptr<CUniversalIVarSourceAccess> box(createFixedValueSource(owner, ptIntBox, u"(1, 2, 3) - (4, 5, 6)"));
    auto* boxes = dynamic_cast<CUniversalIVarSourceAccessTemplate<CIntBox>*>(box.get());
    ASSERT_NE(boxes, nullptr);
    EXPECT_EQ(boxes->getSource()->getValue(entity), CIntBox(CIVector3(1, 2, 3), CIVector3(4, 5, 6)));
    qel_refptr<CUniversalIVarSourceAccess> flag(createFixedValueSource(owner, ptBool, u"1"));
    EXPECT_TRUE(dynamic_cast<CUniversalIVarSourceAccessTemplate<bool>*>(flag.get())->getSource()->getValue(entity));
}

// A counted element that says when it goes.
class Tracked : public ReferenceQelOB {
public:
    // The flag must outlive the object, because the destructor writes through the pointer.
    explicit Tracked(bool* gone) : m_gone(gone) {}
    ~Tracked() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST(UniversalAccessors, ListsHoldTheirElementsAndIgnoreIndexesOutside)
{
    CReferenceGrowList<Tracked> list;
    qel_refptr<CUniversalListAccess> access(new CUniversalListReferenceAccess<Tracked>(&list));
    bool goneA = false, goneB = false;
    auto* a = new Tracked(&goneA);
    auto* b = new Tracked(&goneB);
    EXPECT_TRUE(access->add(a));
    EXPECT_TRUE(access->add(b));
    // A count of 1 means the list holds the sole reference, so taking the element out of the list
    // destroys it. The goneA and goneB checks below rely on this.
    EXPECT_EQ(a->getRefCount(), 1);
    // The accessor passes itself merely as a handy object that is not a Tracked; the count stays
    // at 2.
    EXPECT_FALSE(access->add(access.get())); // another class
    EXPECT_EQ(access->getCount(), 2);

    access->swap(0, 0);
    EXPECT_EQ(access->get(0), a);
    access->swap(0, 1);
    EXPECT_EQ(access->get(0), b);
    // With two elements, 2 is the first index past the end. Reading gives null, while removing or
    // swapping changes nothing.
    for (int bad : {-1, 2, 100}) {
        EXPECT_EQ(access->get(bad), nullptr);
        access->remove(bad);
        access->swap(0, bad);
    }
    EXPECT_EQ(access->getCount(), 2);
    EXPECT_EQ(access->get(1), a);

    // After the swap a sits at index 1, so this releases a and leaves b.
    access->remove(1);
    EXPECT_TRUE(goneA);
    EXPECT_EQ(access->getCount(), 1);
    access->clear();
    EXPECT_TRUE(goneB);
    EXPECT_EQ(list.getCount(), 0);
    // Clearing gives up the storage as well as the elements, and clearing an already empty list is
    // allowed.
    EXPECT_EQ(list.getCapacity(), 0);
    access->clear();
    EXPECT_EQ(list.getCapacity(), 0);
}

TEST(UniversalAccessors, PointersTakeOnlyObjectsOfTheirClass)
{
    ServerFixture f;
    EntityClass* owner = f.makeClass(u"Owner");
    EntityModulContainer* container = nullptr;
    qel_refptr<CUniversalPointerSourceAccess> access(
        new CUniversalPointerSourceAccessTemplate<EntityModulContainer>(&container));
    auto* right = new EntityModulContainer(owner);
    auto* wrong = new CountingModul(owner);
    access->setPointer(right);
    EXPECT_EQ(container, right);
    EXPECT_EQ(access->getPointer(), right);
    // Unlike a refused link on an input, an object of the wrong class does not leave the old
    // target in place: the pointer becomes null.
    access->setPointer(wrong);
    EXPECT_EQ(container, nullptr);
}

TEST(UniversalAccessors, MethodsForwardToTheirCreator)
{
    HitCreator* creator = new HitCreator();
    // This reference keeps the creator alive after the method accessor releases its own, so the
    // count can still be read: 2 inside the block, 1 after it.
    qel_refptr<EventCreator> hold(creator);
    {
        qel_refptr<CUniversalMethodAccess> method(new CUniversalMethodAccess(creator, nullptr));
        EXPECT_EQ(creator->getRefCount(), 2);
        EXPECT_EQ(method->getParameterCount(), 1);
        EXPECT_EQ(toUtf8(method->getParameterName(0)), "value");
        EXPECT_EQ(method->getParameterType(0), 0);
        EXPECT_EQ(method->getEventCreator(), creator);
    }
    EXPECT_EQ(creator->getRefCount(), 1);
}

} // namespace
