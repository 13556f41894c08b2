// Callback and multi-object sources: what they answer, what a write reaches,
// what their listeners hear, and that they hold and let go of their children
// and connections cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "gui-description/CallbackSource.h"
#include "gui-description/MultiSource.h"

namespace {

// NaN compares unequal even to itself, so a row or child holding it shows whether values are
// compared and passed on as they are.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const float kNaNf = std::numeric_limits<float>::quiet_NaN();

// A child that stores its value, logs its writes and, when asked, announces
// each write itself.
template <class Base>
class Held : public Base {
public:
    using Value = typename Base::ValueType;
    // With the defaults a child neither logs nor announces. The log is borrowed, so the vector
    // must outlive every write made to the child.
    Held(Value v, std::vector<const void*>* writes = nullptr, bool announce = false)
        : value(v), m_writes(writes), m_announce(announce)
    {
    }
    Value value;
    // Kept for its address alone and compared later with the caller's record. It is never
    // dereferenced, so a temporary record may be passed to a write.
    const TSourceAccess* lastAccess = nullptr;
    Value getValue(const TSourceAccess&) override { return value; }
    void setValue(const TSourceAccess& access, typename Base::ArgType v) override
    {
        value = v;
        lastAccess = &access;
        if (m_writes)
            m_writes->push_back(this);
        // The value is stored before the announcement, so a listener that reads back at once gets
        // the new one. The this-> is needed because the base depends on the template parameter.
        if (m_announce)
            this->notifyChanged();
    }

private:
    std::vector<const void*>* m_writes;
    bool m_announce;
};

// Builds a multi source of the given type with one silent child per listed value, in list order,
// and returns its verdict. An empty list asks the question of a source with no children.
template <class Multi>
bool singleOver(std::initializer_list<typename Multi::Value> values)
{
    // The child type is taken from what getSource returns; inside decltype that call is not
    // executed, so the still empty source is not touched.
    qel_refptr<Multi> multi(new Multi());
    using Base = std::remove_pointer_t<decltype(multi->getSource(0))>;
    for (const auto& v : values)
        multi->addSource(new Held<Base>(v));
    return multi->hasSingleValue();
}

// Tests connect this through a lambda that captures it by reference. Connected directly, the
// signal would store a copy of the functor and the counts would land there instead of in the
// test's object.
struct Emissions {
    int count = 0;
    std::vector<CQelOB*> arguments;
    void operator()(CQelOB* argument)
    {
        ++count;
        arguments.push_back(argument);
    }
};

} // namespace

TEST(MultiSource, HasSingleValueComparesEachValueTypeAsItsRowDoes)
{
    struct Case {
        const char* what;
        bool expected;
        bool actual;
    };
    const CVector4 v(1, 2, 3, 4);
    // Each verdict is computed while the array is being initialised; the loop below merely
    // compares. The telling rows are 3 3 4, where the difference sits past the first pair, NaN
    // NaN, which is false because NaN is unequal to itself, and 0 -0, which is true because the
    // two compare equal despite their different sign bits.
    const Case cases[] = {
        {"int 3 3", true, singleOver<CMultiIntSource>({3, 3})},
        {"int 3 4", false, singleOver<CMultiIntSource>({3, 4})},
        {"int 3 3 4", false, singleOver<CMultiIntSource>({3, 3, 4})},
        {"int one child", true, singleOver<CMultiIntSource>({3})},
        {"int no child", true, singleOver<CMultiIntSource>({})},
        {"float 1.5 1.5", true, singleOver<CMultiFloatSource>({1.5, 1.5})},
        {"float 1.5 NaN", false, singleOver<CMultiFloatSource>({1.5, kNaN})},
        {"float NaN NaN", false, singleOver<CMultiFloatSource>({kNaN, kNaN})},
        {"float 0 -0", true, singleOver<CMultiFloatSource>({0.0, -0.0})},
        {"bool true true", true, singleOver<CMultiBoolSource>({true, true})},
        {"bool true false", false, singleOver<CMultiBoolSource>({true, false})},
        {"text empty abc", false, singleOver<CMultiStringSource>({CQelString(), CQelString(u"abc")})},
        {"text abc empty", false, singleOver<CMultiStringSource>({CQelString(u"abc"), CQelString()})},
        {"text empty empty", true, singleOver<CMultiStringSource>({CQelString(), CQelString(u"")})},
        {"text abc abc", true, singleOver<CMultiStringSource>({CQelString(u"abc"), CQelString(u"abc")})},
        {"text abc abd", false, singleOver<CMultiStringSource>({CQelString(u"abc"), CQelString(u"abd")})},
        {"vector equal", true, singleOver<CMultiVectorSource>({v, v})},
        {"vector w differs", false, singleOver<CMultiVectorSource>({v, CVector4(1, 2, 3, 5)})},
        {"vector NaN", false, singleOver<CMultiVectorSource>({CVector4(kNaNf, 0, 0, 0), CVector4(kNaNf, 0, 0, 0)})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(MultiSource, ReadsTheFirstChildUnchanged)
{
    qel_refptr<CMultiFloatSource> multi(new CMultiFloatSource());
    multi->addSource(new Held<CFloatSource>(1.5));
    // The second child is NaN so that any mixing of the children, such as a sum or an average,
    // would turn the result into NaN. Getting 1.5 back shows that the first child alone is read.
    multi->addSource(new Held<CFloatSource>(kNaN));
    EXPECT_EQ(multi->getValue(TSourceAccess{}), 1.5);

    qel_refptr<CMultiVectorSource> vectors(new CMultiVectorSource());
    vectors->addSource(new Held<CVectorSource>(CVector4(1, 2, 3, 4)));
    EXPECT_EQ(vectors->getValue(TSourceAccess{}), CVector4(1, 2, 3, 4));
}

TEST(MultiSource, WithoutChildrenAnswersTheNeutralValue)
{
    const TSourceAccess access{};
    // Each temporary pointer lives to the end of its full expression, so the source still exists
    // while its answer is compared.
    EXPECT_EQ(qel_refptr<CMultiIntSource>(new CMultiIntSource())->getValue(access), 0);
    EXPECT_EQ(qel_refptr<CMultiFloatSource>(new CMultiFloatSource())->getValue(access), 0.0);
    EXPECT_FALSE(qel_refptr<CMultiBoolSource>(new CMultiBoolSource())->getValue(access));
    EXPECT_TRUE(qel_refptr<CMultiStringSource>(new CMultiStringSource())->getValue(access).isEmpty());
    EXPECT_EQ(qel_refptr<CMultiVectorSource>(new CMultiVectorSource())->getValue(access), CVector4(0, 0, 0, 0));
    // a write without children still tells the row once
    qel_refptr<CMultiIntSource> empty(new CMultiIntSource());
    Emissions heard;
    empty->signalChanged.connect([&heard](CQelOB* a) { heard(a); });
    empty->setValue(access, 5);
    EXPECT_EQ(heard.count, 1);
}

TEST(MultiSource, AWriteReachesEveryChildInOrderAndEmitsOnce)
{
    std::vector<const void*> writes;
    qel_refptr<CMultiIntSource> multi(new CMultiIntSource());
    std::vector<Held<CIntSource>*> children;
    for (int i = 0; i < 3; ++i) {
        // The children start as 0, 1 and 2, so they differ before the write, and each announces
        // its own write. The raw pointers stay usable because the multi source holds the children
        // for the whole test.
        children.push_back(new Held<CIntSource>(i, &writes, /*announce*/ true));
        multi->addSource(children.back());
    }
    Emissions heard;
    multi->signalChanged.connect([&heard](CQelOB* a) { heard(a); });

    const TSourceAccess access{};
    multi->setValue(access, 9);
    // This must stop the test on failure, since the loop below indexes the log by child.
    ASSERT_EQ(writes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(writes[i], children[i]);
        EXPECT_EQ(children[i]->value, 9);
        EXPECT_EQ(children[i]->lastAccess, &access); // the same record, passed on
    }
    // Three children announced during the write, yet one emission is heard: their relays are held
    // back and the multi source speaks once, with a null argument. The next check shows that
    // relaying is on again afterwards.
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(heard.arguments[0], nullptr);
    EXPECT_TRUE(multi->isRelaying());
    EXPECT_TRUE(multi->hasSingleValue());
}

TEST(MultiSource, AChildsOwnChangeIsRelayedOnceWithItsArgument)
{
    qel_refptr<CMultiStringSource> multi(new CMultiStringSource());
    auto* first = new Held<CStringSource>(CQelString(u"a"));
    auto* second = new Held<CStringSource>(CQelString(u"b"));
    multi->addSource(first);
    multi->addSource(second);
    Emissions heard;
    multi->signalChanged.connect([&heard](CQelOB* a) { heard(a); });

    // Assigning the field bypasses setValue, so nothing is emitted until the explicit
    // notifyChanged.
    second->value = u"a";
    second->notifyChanged();
    ASSERT_EQ(heard.count, 1);
    EXPECT_EQ(heard.arguments[0], nullptr);
    qel_refptr<ReferenceQelOB> marker(new ReferenceQelOB());
    // Emitting on the child's signal directly supplies an argument other than null, which shows
    // that the relay forwards what it receives instead of a fixed null.
    second->signalChanged.emit(marker.get());
    ASSERT_EQ(heard.count, 2);
    EXPECT_EQ(heard.arguments[1], marker.get());
    EXPECT_TRUE(multi->hasSingleValue());
}

TEST(MultiSource, HoldsItsChildrenAndCutsItsRelaysWhenItGoes)
{
    qel_refptr<Held<CIntSource>> kept(new Held<CIntSource>(1));
    Emissions heard;
    {
        qel_refptr<CMultiIntSource> multi(new CMultiIntSource());
        multi->addSource(kept);
        multi->addSource(new Held<CIntSource>(2)); // floating: goes with the multi source
        // One reference is the test's own pointer and the other belongs to the multi source; after
        // the scope closes the count is back to one.
        EXPECT_EQ(kept->getRefCount(), 2);
        multi->signalChanged.connect([&heard](CQelOB* a) { heard(a); });
        kept->notifyChanged();
        EXPECT_EQ(heard.count, 1);
    }
    EXPECT_EQ(kept->getRefCount(), 1);
    kept->notifyChanged(); // the relay ended with the multi source
    EXPECT_EQ(heard.count, 1);
}

TEST(MultiSource, RefusesChildrenThatWouldCloseACycle)
{
    qel_refptr<CMultiIntSource> outer(new CMultiIntSource());
    qel_refptr<CMultiIntSource> inner(new CMultiIntSource());
    inner->addSource(new Held<CIntSource>(4));
    outer->addSource(inner);
    outer->addSource(outer);  // itself
    inner->addSource(outer);  // outer already holds inner
    // A null child is ignored, so inner still counts just the child it was given first.
    inner->addSource(nullptr);
    EXPECT_EQ(outer->getSourceCount(), 1);
    EXPECT_EQ(inner->getSourceCount(), 1);
    // Index 1 is one past the last child and -1 lies before the first; both give null rather than
    // an invalid access.
    EXPECT_EQ(outer->getSource(1), nullptr);
    EXPECT_EQ(outer->getSource(-1), nullptr);

    // The write passes through two levels, from outer to inner to the held child, whose 4 becomes
    // 6. The read then comes back along the same path.
    outer->setValue(TSourceAccess{}, 6);
    EXPECT_EQ(outer->getValue(TSourceAccess{}), 6);
    EXPECT_TRUE(outer->hasSingleValue());

    // a refused floating source is disposed, not leaked
    qel_refptr<CMultiIntSource> third(new CMultiIntSource());
    // Being held by another source does not stop outer from taking children. Only a child that
    // already contains outer would close a cycle, so the plain child on the next line is accepted.
    third->addSource(outer);
    outer->addSource(new Held<CIntSource>(6));
    auto* floating = new CMultiIntSource();
    floating->addSource(outer); // floating holds outer now
    outer->addSource(floating); // refused: floating contains outer
    // The two are inner and the plain child holding 6. The pointer to the refused source must not
    // be used from here on.
    EXPECT_EQ(outer->getSourceCount(), 2);
}

TEST(MultiSource, AWriteThatComesBackWhileWritingIsDropped)
{
    qel_refptr<CMultiIntSource> multi(new CMultiIntSource());
    auto* echo = new CCallbackIntSource();
    int seen = 0;
    // Writing 3 calls this handler, which writes 4 to the multi source in the middle of its own
    // write. Were that accepted, the handler would be called again with 4, then 5, without end.
    // Because it is dropped, seen stays 3 and one emission is heard. Capturing by reference also
    // keeps the handler from holding the multi source.
    echo->signalSet.connect([&](const int& v) {
        seen = v;
        multi->setValue(TSourceAccess{}, v + 1); // comes back into the multi source
    });
    multi->addSource(echo);
    Emissions heard;
    multi->signalChanged.connect([&heard](CQelOB* a) { heard(a); });
    multi->setValue(TSourceAccess{}, 3);
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(heard.count, 1);
}

TEST(MultiSource, AChildThatReleasesTheMultiSourceWhileWrittenIsSafe)
{
    qel_refptr<CMultiIntSource> multi(new CMultiIntSource());
    auto* releasing = new CCallbackIntSource();
    releasing->signalSet.connect([&](const int&) { multi.release(); });
    multi->addSource(releasing);
    // This child comes after the releasing one, so the write still has work to do once the last
    // outside reference is gone.
    multi->addSource(new Held<CIntSource>(0));
    // Taken beforehand because the handler empties multi during the call.
    CMultiIntSource* raw = multi.get();
    raw->setValue(TSourceAccess{}, 1); // the multi source lives until the write is over
    EXPECT_EQ(multi.get(), nullptr);
}

TEST(CallbackSource, TheLastCallableGetterAnswers)
{
    qel_refptr<CCallbackIntSource> source(new CCallbackIntSource());
    source->signalGet.connect([] { return 5; });
    sigc::connection seven = source->signalGet.connect([] { return 7; });
    EXPECT_EQ(source->getValue(TSourceAccess{}), 7);
    // Blocking leaves the getter connected but not callable, so the answer falls back to the one
    // connected before it, 5.
    seven.block();
    EXPECT_EQ(source->getValue(TSourceAccess{}), 5);

    std::vector<int> written;
    source->signalSet.connect([&](const int& v) { written.push_back(v); });
    source->setValue(TSourceAccess{}, 11);
    source->setValue(TSourceAccess{5, 6}, 12); // the record is not passed on
    EXPECT_EQ(written, (std::vector<int>{11, 12}));
}

TEST(CallbackSource, WithoutACallableGetterAnswersTheNeutralValue)
{
    const TSourceAccess access{};
    qel_refptr<CCallbackVectorSource> vector(new CCallbackVectorSource());
    EXPECT_EQ(vector->getValue(access), CVector4(0, 0, 0, 0));
    // A lone blocked getter counts as no getter: the zero vector comes back, not 1, 2, 3, 4.
    sigc::connection blocked = vector->signalGet.connect([] { return CVector4(1, 2, 3, 4); });
    blocked.block();
    EXPECT_EQ(vector->getValue(access), CVector4(0, 0, 0, 0));
    vector->setValue(access, CVector4(1, 1, 1, 1)); // no setter: ignored

    EXPECT_EQ(qel_refptr<CCallbackIntSource>(new CCallbackIntSource())->getValue(access), 0);
    EXPECT_EQ(qel_refptr<CCallbackFloatSource>(new CCallbackFloatSource())->getValue(access), 0.0);
    EXPECT_FALSE(qel_refptr<CCallbackBoolSource>(new CCallbackBoolSource())->getValue(access));
    EXPECT_TRUE(qel_refptr<CCallbackStringSource>(new CCallbackStringSource())->getValue(access).isEmpty());
}

TEST(CallbackSource, TextsAndVectorsPassThroughWhole)
{
    qel_refptr<CCallbackStringSource> text(new CCallbackStringSource());
    CQelString stored;
    // Setter and getter share the stored text, so the value read back has travelled through both
    // signals.
    text->signalSet.connect([&](const CQelString& v) { stored = v; });
    text->signalGet.connect([&] { return stored; });
    text->setValue(TSourceAccess{}, u"abc");
    EXPECT_EQ(text->getValue(TSourceAccess{}), CQelString(u"abc"));

    qel_refptr<CCallbackVectorSource> vector(new CCallbackVectorSource());
    CVector4 v;
    vector->signalSet.connect([&](const CVector4& value) { v = value; });
    // No getter is connected here, so the write is checked by itself. Four different components
    // would reveal a swapped or lost one.
    vector->setValue(TSourceAccess{}, CVector4(1, 2, 3, 4));
    EXPECT_EQ(v, CVector4(1, 2, 3, 4));
}

TEST(CallbackSource, DestroyingTheSourceEndsBothSignalsConnections)
{
    auto* source = new CCallbackFloatSource();
    // The reference is counted by hand so that the test picks the moment of destruction: the
    // decRef below drops the last one. After it only the connection handles may be used, as they
    // remain valid when their signal is gone.
    source->incRef();
    sigc::connection getter = source->signalGet.connect([] { return 2.5; });
    sigc::connection setter = source->signalSet.connect([](const double&) {});
    EXPECT_DOUBLE_EQ(source->getValue(TSourceAccess{}), 2.5);
    source->decRef();
    EXPECT_FALSE(getter.connected());
    EXPECT_FALSE(setter.connected());
}

TEST(MultiSource, AListenerMayReleaseTheMultiSourceWhileARelayIsHeard)
{
    qel_refptr<Held<CIntSource>> child(new Held<CIntSource>(1));
    qel_refptr<CMultiIntSource> multi(new CMultiIntSource());
    multi->addSource(child);
    int heard = 0;
    multi->signalChanged.connect([&](CQelOB*) {
        ++heard;
        // Drops the last outside reference in the middle of the emission that the child's change
        // started.
        multi.release();
    });
    // Connected second, so it runs after the release. The count of 2 shows that the emission still
    // reached it, which needs the multi source and its signal to survive until the relay is
    // finished.
    multi->signalChanged.connect([&](CQelOB*) { ++heard; });
    child->notifyChanged();
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(multi.get(), nullptr);
    // The multi source has given up its reference to the child, and its relay with it, so the next
    // announcement leaves the count at 2.
    EXPECT_EQ(child->getRefCount(), 1);
    child->notifyChanged();
    EXPECT_EQ(heard, 2);
}
