/*
 * Checks the modules that hand typed values to each other: constants, bool and comparison
 * operators, a selector, parameter slots and values parsed from text. Stub IValue sources feed in
 * fixed values and record their reads, so the tests can check which inputs were read, and in what
 * order, as well as the result. The operators and the selector are built with a null class and
 * read with a null context, while the two tests of constants use a ServerFixture because they need
 * a class and an entity.
 */
#include <gtest/gtest.h>

#include "core/Exception.h"
#include "io/ValueText.h"
#include "modul/Value.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;
using namespace entitytest;

namespace {

// A bool source that counts its reads.
struct CountingBool : IValue<bool> {
    explicit CountingBool(bool v) : value(v) {}
    bool getValue(Entity*) override
    {
        ++reads;
        order.push_back(this);
        return value;
    }
    bool value;
    int reads = 0;
    static inline std::vector<void*> order;
};

// Sources that share one log leave their tags in it in the order they are read. The log is only
// pointed at, so it has to outlive them.
template <class T>
struct CountingValue : IValue<T> {
    explicit CountingValue(T v, std::vector<int>* log, int tag) : value(v), log(log), tag(tag) {}
    T getValue(Entity*) override
    {
        log->push_back(tag);
        return value;
    }
    T value;
    std::vector<int>* log;
    int tag;
};

TEST(FixedModul, HoldsZeroUntilSetForEveryContext)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    TestEntity* e = f.makeEntity(c);
    auto* text = new FixedModul<CQelString>(c);
    auto* vec = new FixedModul<CVector3>(c);
    auto* ent = new FixedModul<Entity*>(c);
    auto* num = new FixedModul<int>(c);
    EXPECT_TRUE(text->getValue(nullptr).isEmpty());
    const CVector3 v = vec->getValueInterface()->getValue(e);
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(ent->getValue(nullptr), nullptr);
    num->setValue(3);
    EXPECT_EQ(num->getValue(e), 3);
    num->setValues(4);
    EXPECT_EQ(num->getValueInterface()->getValue(nullptr), 4);
    // Three modules, text, vec and ent, were made on this class before num, which gives it index 3
    // when counting from zero.
    EXPECT_EQ(num->getClassModulIndex(), 3);
}

TEST(FixedModulVector3ToWorld, UsesTheWorldObjectWhenThereIsOne)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    TestEntity* e = f.makeEntity(c);
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3(10, 0, 0)));
    auto* m = new FixedModulVector3ToWorld(c, CVector3(1, 2, 3));
    EXPECT_EQ(m->getValue(nullptr).x, 1.0f); // no context
    EXPECT_EQ(m->getValue(e).x, 1.0f);       // no world object
    e->net = net.get();
    // The net entity stands at x = 10 and the constant has x = 1, so the world position is 11. The
    // call count of 1 shows that one read converts once.
    EXPECT_EQ(m->getValue(e).x, 11.0f);
    EXPECT_EQ(net->toWorldCalls, 1);
}

TEST(BoolModules, ShortCircuitAndResults)
{
    struct Row {
        int kind; // 0 BoolModul, 1 BoolAnd, 2 BoolOr
        bool a, b, result;
        int bReads;
    };
    // bReads is 0 where a alone settles the result: false for BoolModul and BoolAnd, true for
    // BoolOr. In {2, true, false, true, 0} the or is true after a, so b is not read.
    const Row rows[] = {
        {0, false, true, false, 0}, {0, true, false, false, 1}, {0, true, true, true, 1},
        {1, false, true, false, 0}, {1, true, true, true, 1},   {2, true, false, true, 0},
        {2, false, true, true, 1},  {2, false, false, false, 1},
    };
    for (const Row& r : rows) {
        // The branches of the conditional need one common pointer type, hence the casts to the
        // base.
        qel_refptr<BoolModul> m(r.kind == 0   ? new BoolModul(nullptr)
                                : r.kind == 1 ? static_cast<BoolModul*>(new BoolAnd(nullptr))
                                              : static_cast<BoolModul*>(new BoolOr(nullptr)));
        CountingBool a(r.a), b(r.b);
        m->setInputs(&a, &b);
        EXPECT_EQ(m->getValue(nullptr), r.result) << r.kind << r.a << r.b;
        EXPECT_EQ(b.reads, r.bReads) << r.kind << r.a << r.b;
        EXPECT_EQ(a.reads, 1);
    }
    qel_refptr<BoolOr> open(new BoolOr(nullptr));
    EXPECT_FALSE(open->getValue(nullptr)); // unconnected reads false
}

TEST(CompareModul, ReadsBBeforeAAndCompares)
{
    std::vector<int> log;
    CountingValue<int> a(5, &log, 1), b(5, &log, 2);
    qel_refptr<CompareModul<std::not_equal_to<int>, int>> ne(new CompareModul<std::not_equal_to<int>, int>(nullptr));
    ne->setInputs(&a, &b);
    EXPECT_FALSE(ne->getValue(nullptr));
    // Tag 2 comes first, so b was read before a although setInputs takes a first. This has to be
    // checked before the float sources below add to the same log.
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
    CountingValue<float> fa(2.5f, &log, 3), fb(2.5f, &log, 4);
    using Ge = CompareModul<std::greater_equal<float>, float>;
    qel_refptr<Ge> ge(new Ge(nullptr));
    ge->setInputs(&fa, &fb);
    EXPECT_TRUE(ge->getValue(nullptr));
    qel_refptr<Ge> open(new Ge(nullptr));
    EXPECT_TRUE(open->getValue(nullptr)); // 0 >= 0
}

TEST(CaseValue, SelectsWithCaseZeroForSelectorsOutsideTheCases)
{
    std::vector<int> log;
    CountingValue<float> c0(1.5f, &log, 0), c1(2.5f, &log, 1);
    CountingValue<int> selector(1, &log, 9);
    qel_refptr<CaseValue<float>> m(new CaseValue<float>(nullptr));
    m->addCase(&c0);
    // Only one case exists here, so the 1.5 can come from nowhere else.
    EXPECT_EQ(m->getValue(nullptr), 1.5f); // no selector: case 0
    m->addCase(&c1);
    m->addCase(nullptr);
    m->setSelector(&selector);
    EXPECT_EQ(m->getValue(nullptr), 2.5f);
    selector.value = 2; // a case without a value
    EXPECT_EQ(m->getValue(nullptr), 0.0f);
    // With three cases the valid selectors are 0 to 2: 3 is the first one past the end, -1 lies
    // below, and 1 << 30 is far outside. They give case 0, unlike the valid selector 2 above,
    // whose null case gives 0.
    for (int outside : {3, -1, 1 << 30}) {
        selector.value = outside;
        EXPECT_EQ(m->getValue(nullptr), 1.5f) << outside;
    }
    qel_refptr<CaseValue<float>> empty(new CaseValue<float>(nullptr));
    empty->setSelector(&selector);
    // The selector still holds 1 << 30, and there is no case 0 to fall back on, so the result is
    // zero.
    EXPECT_EQ(empty->getValue(nullptr), 0.0f);
}

TEST(ReceiverParam, LoadsItsOwnTypeOnly)
{
    ReceiverParam<int> slot(u"P1", 0);
    qel_refptr<DeliverParam<int>> seven(new DeliverParam<int>(7));
    qel_refptr<DeliverParam<bool>> wrong(new DeliverParam<bool>(true));
    slot.loadParam(seven.get());
    EXPECT_EQ(slot.getValue(nullptr), 7);
    slot.loadParam(wrong.get());
    // A parameter of another type resets the slot: the 7 is not kept, and true is not converted to
    // 1.
    EXPECT_EQ(slot.getValue(nullptr), 0);
    // A value other than zero is set first, so that the 0 below shows that loading null clears it.
    slot.setCurrent(3);
    slot.loadParam(nullptr);
    EXPECT_EQ(slot.getValue(nullptr), 0);
}

TEST(ValueFromText, EmptyGivesDefaultBadTextThrows)
{
    const CVector3 def(1, 2, 3);
    EXPECT_EQ(valueFromText<CVector3>(CQelString(), def).y, 2.0f);
    EXPECT_EQ(valueFromText<CVector3>(u"(4, 5, 6)", def).z, 6.0f);
    EXPECT_EQ(valueFromText<CIntBox>(u"(1, 2, 3, 4, 5, 6)", CIntBox()).m_max.z, 6);
    bool thrown = false;
    try {
        valueFromText<CVector3>(u"nonsense", def);
    } catch (CQelException* e) {
        thrown = true;
        delete e;
    }
    EXPECT_TRUE(thrown);
    // Starting from 7 shows that a failed parse leaves the output untouched.
    CVector3 out(7, 7, 7);
    EXPECT_FALSE(tryStringToVector3(u"nonsense", out));
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_TRUE(tryStringToVector3(u"(1,2,3)", out));
    EXPECT_EQ(out.x, 1.0f);
}

} // namespace
