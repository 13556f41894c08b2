/*
 * Tests value modules: objects that compute a vector or a number from linked inputs each time
 * getValue is called. The table tests pair a label with a function that creates a fresh module,
 * links constants held by an Inputs object, reads once and hands back plain numbers for
 * comparison. Links are raw pointers, so an input has to be alive whenever a module that points to
 * it is read. The later tests link modules by hand to check which inputs are asked, 32-bit
 * wrapping, the bound on nested reads, results per entity and the described member lists. Reads
 * pass nullptr as the asking entity except where results per entity are tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/ValueText.h"
#include "math/Vector.h"
#include "property/EntityInstanceProperty.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "text/TextConvert.h"
#include "value/ScalarValues.h"
#include "value/VectorValues.h"

using namespace QelGame;

namespace {

using gametest::FixedValue;
using gametest::ValueByEntity;

// A module of class M with no owner, held by the test.
template <class M>
qel_refptr<M> make()
{
    // The nullptr fills the place of the owning class, where ResultsFollowTheAskingEntity passes a
    // real one. The returned reference keeps the module alive, so the caller has to hold it for as
    // long as a raw pointer from get() is in use.
    return qel_refptr<M>(new M(nullptr));
}

// Constant inputs that live as long as the case.
struct Inputs {
    template <class T>
    IValue<T>* of(const T& value)
    {
        // The value is copied into a heap object, so a temporary such as v3(1, 2, 3) may be
        // passed. Growth of the vector moves the shared pointers but not the objects, so pointers
        // handed out earlier stay good.
        auto owned = std::make_shared<FixedValue<T>>(value);
        keep.push_back(owned);
        return owned.get();
    }
    // One list can hold values of different types: a shared_ptr<void> made from a
    // shared_ptr<FixedValue<T>> still destroys the object as its real type.
    std::vector<std::shared_ptr<void>> keep;
};

// The three overloads are chosen by what a module's getValue returns, which lets one table hold
// modules of different result types. Components the result lacks become 0, so expected rows need 0
// there too.
CVector4 asVector4(const CVector3& v)
{
    return CVector4(v.x, v.y, v.z, 0.0f);
}
CVector4 asVector4(const CVector4& v)
{
    return v;
}
CVector4 asVector4(float v)
{
    return CVector4(v, 0.0f, 0.0f, 0.0f);
}

// Builds the module, lets the case connect its inputs and reads the result
// as four numbers (a float in x, a 3-vector in x, y, z).
template <class M>
std::function<CVector4(Inputs&)> read(std::function<void(M&, Inputs&)> connect = {})
{
    // The connector is copied into the returned function, so the row can run long after the helper
    // has returned. The module is made inside, which gives every run a module without links from
    // another row.
    return [connect](Inputs& in) {
        qel_refptr<M> modul = make<M>();
        // An empty function stands for a module with nothing connected. Calling it would throw
        // std::bad_function_call, hence the check.
        if (connect)
            connect(*modul, in);
        return asVector4(modul->getValue(nullptr));
    };
}

struct VectorCase {
    const char* name;
    std::function<CVector4(Inputs&)> run;
    // All four components are compared, so a stray value in an unused one fails the row as well.
    CVector4 expected;
};

CVector3 v3(float x, float y, float z)
{
    return CVector3(x, y, z);
}

// With a first source of zero the result is simply value times (10, 20, 30): 0.5 gives (5, 10,
// 15), and 2 or -1 shows that the factor is taken beyond the range 0 to 1.
std::function<void(BlendVector3Modul&, Inputs&)> blendAt(float value)
{
    return [value](BlendVector3Modul& m, Inputs& in) {
        m.setSource1(in.of(v3(0, 0, 0)));
        m.setSource2(in.of(v3(10, 20, 30)));
        m.setValue(in.of(value));
    };
}

// The vectors are taken and captured by value because the connector runs later, after the
// temporaries in the table row are gone.
std::function<void(AngleVector3Modul&, Inputs&)> angleOf(CVector3 a, CVector3 b)
{
    return [a, b](AngleVector3Modul& m, Inputs& in) {
        m.setSource1(in.of(a));
        m.setSource2(in.of(b));
    };
}

// Rows run in order but share nothing, so one can be added or removed alone. An absent vector or
// number counts as zero; the angle is in degrees and is 90 when either vector has no length, which
// is why its empty row differs from the others.
TEST(VectorValues, ResultsForTheirInputs)
{
    const VectorCase cases[] = {
        // nothing connected
        {"add3 empty", read<AddVector3Modul>(), {0, 0, 0, 0}},
        {"add4 empty", read<AddVector4Modul>(), {0, 0, 0, 0}},
        {"blend3 empty", read<BlendVector3Modul>(), {0, 0, 0, 0}},
        {"blend4 empty", read<BlendVector4Modul>(), {0, 0, 0, 0}},
        {"scal3 empty", read<ScalVector3Modul>(), {0, 0, 0, 0}},
        {"scal4 empty", read<ScalVector4Modul>(), {0, 0, 0, 0}},
        {"compose3 empty", read<ComposeVector3Modul>(), {0, 0, 0, 0}},
        {"compose4 empty", read<ComposeVector4Modul>(), {0, 0, 0, 0}},
        {"dot empty", read<DotVector3Modul>(), {0, 0, 0, 0}},
        {"length3 empty", read<LengthVector3Modul>(), {0, 0, 0, 0}},
        {"length4 empty", read<LengthVector4Modul>(), {0, 0, 0, 0}},
        {"normalize empty", read<NormalizeVector3Modul>(), {0, 0, 0, 0}},
        {"angle empty", read<AngleVector3Modul>(), {90, 0, 0, 0}},
        // sums
        {"add3 only second",
         read<AddVector3Modul>([](auto& m, Inputs& in) { m.setSource2(in.of(v3(1, 2, 3))); }),
         {1, 2, 3, 0}},
        {"add3",
         read<AddVector3Modul>([](auto& m, Inputs& in) {
             m.setSource1(in.of(v3(1, 2, 3)));
             m.setSource2(in.of(v3(-1, 0, 5)));
         }),
         {0, 2, 8, 0}},
        {"add4",
         read<AddVector4Modul>([](auto& m, Inputs& in) {
             m.setSource1(in.of(CVector4(1, 2, 3, 4)));
             m.setSource2(in.of(CVector4(1, 1, 1, -4)));
         }),
         {2, 3, 4, 0}},
        // blends, not clamped
        {"blend 0", read<BlendVector3Modul>(blendAt(0)), {0, 0, 0, 0}},
        {"blend 0.5", read<BlendVector3Modul>(blendAt(0.5f)), {5, 10, 15, 0}},
        {"blend 1", read<BlendVector3Modul>(blendAt(1)), {10, 20, 30, 0}},
        {"blend 2", read<BlendVector3Modul>(blendAt(2)), {20, 40, 60, 0}},
        {"blend -1", read<BlendVector3Modul>(blendAt(-1)), {-10, -20, -30, 0}},
        {"blend without value",
         read<BlendVector3Modul>([](auto& m, Inputs& in) {
             // Without a Value the factor counts as 0, so the first source comes back unchanged.
             m.setSource1(in.of(v3(1, 2, 3)));
             m.setSource2(in.of(v3(10, 20, 30)));
         }),
         {1, 2, 3, 0}},
        {"blend4 0.25",
         read<BlendVector4Modul>([](auto& m, Inputs& in) {
             // The sources differ in both directions: x goes from 0 to 4 and gives 1 at a quarter,
             // while w goes from 4 to 0 and gives 4 - 0.25 * 4 = 3.
             m.setSource1(in.of(CVector4(0, 0, 0, 4)));
             m.setSource2(in.of(CVector4(4, 8, 0, 0)));
             m.setValue(in.of(0.25f));
         }),
         {1, 2, 0, 3}},
        // scalings: Scal counts as 0 when absent
        {"scal4 without scal",
         read<ScalVector4Modul>([](auto& m, Inputs& in) { m.setSource(in.of(CVector4(1, 2, 3, 4))); }),
         {0, 0, 0, 0}},
        {"scal4 by 2",
         read<ScalVector4Modul>([](auto& m, Inputs& in) {
             m.setSource(in.of(CVector4(1, 2, 3, 4)));
             m.setScal(in.of(2.0f));
         }),
         {2, 4, 6, 8}},
        {"scal3 by -0.5",
         read<ScalVector3Modul>([](auto& m, Inputs& in) {
             m.setSource(in.of(v3(2, 4, 6)));
             m.setScal(in.of(-0.5f));
         }),
         {-1, -2, -3, 0}},
        // compositions
        {"compose4 x and z",
         read<ComposeVector4Modul>([](auto& m, Inputs& in) {
             // Y and W stay unconnected to show that a gap between connected inputs reads as 0 and
             // doesn't shift the others.
             m.setX(in.of(1.0f));
             m.setZ(in.of(3.0f));
         }),
         {1, 0, 3, 0}},
        {"compose3",
         read<ComposeVector3Modul>([](auto& m, Inputs& in) {
             m.setX(in.of(1.0f));
             m.setY(in.of(2.0f));
             m.setZ(in.of(3.0f));
         }),
         {1, 2, 3, 0}},
        // derived numbers
        {"dot",
         read<DotVector3Modul>([](auto& m, Inputs& in) {
             // 1 * 4 + 2 * 5 + 3 * 6 = 4 + 10 + 18 = 32, returned as a float and so found in x.
             m.setSource1(in.of(v3(1, 2, 3)));
             m.setSource2(in.of(v3(4, 5, 6)));
         }),
         {32, 0, 0, 0}},
        {"length3", read<LengthVector3Modul>([](auto& m, Inputs& in) { m.setSource(in.of(v3(3, 0, 4))); }),
         {5, 0, 0, 0}},
        {"length4 counts w",
         read<LengthVector4Modul>([](auto& m, Inputs& in) { m.setSource(in.of(CVector4(1, 2, 2, 4))); }),
         {5, 0, 0, 0}},
        {"normalize", read<NormalizeVector3Modul>([](auto& m, Inputs& in) { m.setSource(in.of(v3(3, 0, 4))); }),
         {0.6f, 0, 0.8f, 0}},
        {"normalize zero", read<NormalizeVector3Modul>([](auto& m, Inputs& in) { m.setSource(in.of(v3(0, 0, 0))); }),
         {0, 0, 0, 0}},
        {"normalize too short",
         read<NormalizeVector3Modul>([](auto& m, Inputs& in) { m.setSource(in.of(v3(0.000001f, 0, 0))); }),
         {0.000001f, 0, 0, 0}},
        {"angle perpendicular", read<AngleVector3Modul>(angleOf(v3(1, 0, 0), v3(0, 5, 0))), {90, 0, 0, 0}},
        {"angle opposite", read<AngleVector3Modul>(angleOf(v3(1, 0, 0), v3(-2, 0, 0))), {180, 0, 0, 0}},
        {"angle parallel", read<AngleVector3Modul>(angleOf(v3(1, 0, 0), v3(3, 0, 0))), {0, 0, 0, 0}},
        {"angle with zero", read<AngleVector3Modul>(angleOf(v3(0, 0, 0), v3(1, 0, 0))), {90, 0, 0, 0}},
    };
    for (const VectorCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the run, so the constants outlive the module that run creates and
        // releases.
        Inputs in;
        const CVector4 got = c.run(in);
        // The tolerance is absolute and allows for rounding in lengths, normalising and angles. A
        // NaN fails here too, since no comparison with NaN holds.
        EXPECT_NEAR(got.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(got.w, c.expected.w, 1e-5f);
    }
}

// Normalised vectors whose dot product rounds past 1 or -1 still give an
// angle, never NaN.
TEST(VectorValues, AngleOfNearlyParallelVectorsIsANumber)
{
    // The second pair is a vector and the same vector times -2, which aims at 180 degrees; the
    // other two pair a vector with itself and aim at 0.
    const CVector3 pairs[][2] = {{v3(0.1f, 0.2f, 0.3f), v3(0.1f, 0.2f, 0.3f)},
                                 {v3(1e-3f, 7.0f, 3.3f), v3(-2e-3f, -14.0f, -6.6f)},
                                 {v3(0.577f, 0.577f, 0.577f), v3(0.577f, 0.577f, 0.577f)}};
    for (const auto& pair : pairs) {
        Inputs in;
        qel_refptr<AngleVector3Modul> angle = make<AngleVector3Modul>();
        angle->setSource1(in.of(pair[0]));
        angle->setSource2(in.of(pair[1]));
        const float degrees = angle->getValue(nullptr);
        EXPECT_FALSE(std::isnan(degrees));
        // The margin is wide because the arc cosine is steep near 1 and -1: a cosine too small by
        // 6e-8 already gives about 0.02 degrees instead of 0.
        EXPECT_TRUE(degrees < 0.1f || degrees > 179.9f) << degrees;
    }
}

struct ScalarCase {
    const char* name;
    std::function<float(Inputs&)> run;
    float expected;
};

// The counterpart of read for single numbers. The cast lets int and float modules share a table,
// which is exact for the small integers used there; the wrapping test compares ints directly
// because large ones would be rounded.
template <class M>
std::function<float(Inputs&)> number(std::function<void(M&, Inputs&)> connect = {})
{
    return [connect](Inputs& in) {
        qel_refptr<M> modul = make<M>();
        if (connect)
            connect(*modul, in);
        return static_cast<float>(modul->getValue(nullptr));
    };
}

// The result is 2 + (6 - 2) * value, so 0.25 gives 3 and 1.5 gives 8. Without the second source it
// counts as 0, and 0.25 gives 2 + (0 - 2) * 0.25 = 1.5.
std::function<void(BlendFloatModul&, Inputs&)> blendFloatAt(float value, bool withSecond = true)
{
    return [value, withSecond](BlendFloatModul& m, Inputs& in) {
        m.setSource1(in.of(2.0f));
        if (withSecond)
            m.setSource2(in.of(6.0f));
        m.setValue(in.of(value));
    };
}

// An absent input is 0 for products as well as for sums: a sum with one input returns that input,
// while a product with one input is 0 and not the input itself.
TEST(ScalarValues, ResultsForTheirInputs)
{
    const ScalarCase cases[] = {
        {"add float empty", number<AddFloatModul>(), 0},
        {"mul float empty", number<MulFloatModul>(), 0},
        {"blend float empty", number<BlendFloatModul>(), 0},
        {"add int empty", number<AddIntModul>(), 0},
        {"mul int empty", number<MulIntModul>(), 0},
        {"bool to float empty", number<BoolToFloatModul>(), 0},
        {"bool to int empty", number<BoolToIntModul>(), 0},
        {"add float", number<AddFloatModul>([](auto& m, Inputs& in) {
             m.setSource1(in.of(1.5f));
             m.setSource2(in.of(2.25f));
         }),
         3.75f},
        {"add float only first", number<AddFloatModul>([](auto& m, Inputs& in) { m.setSource1(in.of(4.0f)); }), 4},
        {"mul float", number<MulFloatModul>([](auto& m, Inputs& in) {
             m.setSource1(in.of(1.5f));
             m.setSource2(in.of(-4.0f));
         }),
         -6},
        {"mul float only first", number<MulFloatModul>([](auto& m, Inputs& in) { m.setSource1(in.of(4.0f)); }), 0},
        {"mul int only first", number<MulIntModul>([](auto& m, Inputs& in) { m.setSource1(in.of(4)); }), 0},
        {"blend 0", number<BlendFloatModul>(blendFloatAt(0)), 2},
        {"blend 0.25", number<BlendFloatModul>(blendFloatAt(0.25f)), 3},
        {"blend 1", number<BlendFloatModul>(blendFloatAt(1)), 6},
        {"blend 1.5", number<BlendFloatModul>(blendFloatAt(1.5f)), 8},
        {"blend 0.25 without second", number<BlendFloatModul>(blendFloatAt(0.25f, false)), 1.5f},
        {"bool to int, input absent", number<BoolToIntModul>([](auto& m, Inputs& in) {
             // Both answers are connected but the condition is not. It then counts as false, so 7
             // is expected and not 0.
             m.setFalse(in.of(7));
             m.setTrue(in.of(9));
         }),
         7},
        {"bool to int, true", number<BoolToIntModul>([](auto& m, Inputs& in) {
             m.setInput(in.of(true));
             m.setFalse(in.of(7));
             m.setTrue(in.of(9));
         }),
         9},
        {"bool to float, false", number<BoolToFloatModul>([](auto& m, Inputs& in) {
             m.setInput(in.of(false));
             m.setFalse(in.of(-2.5f));
             m.setTrue(in.of(9.0f));
         }),
         -2.5f},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.name);
        Inputs in;
        // Compares within a few units in the last place, relative to the size of the numbers, so
        // an expected 0 has to be met almost exactly.
        EXPECT_FLOAT_EQ(c.run(in), c.expected);
    }
}

// Only the chosen input is read: an unconnected True gives 0 and False is
// not asked.
TEST(ScalarValues, ChoiceReadsOnlyTheChosenInput)
{
    Inputs in;
    // Counts in asks how often it is read, which makes an unwanted read visible even when its
    // value would not show in the result.
    ValueByEntity<int> whenFalse(7);
    qel_refptr<BoolToIntModul> toInt = make<BoolToIntModul>();
    toInt->setInput(in.of(true));
    toInt->setFalse(&whenFalse);
    EXPECT_EQ(toInt->getValue(nullptr), 0);
    // The result of 0 alone would not prove this: the module could have read False and then
    // dropped the 7.
    EXPECT_EQ(whenFalse.asks, 0);

    ValueByEntity<CVector3> whenTrue(v3(1, 2, 3));
    qel_refptr<BoolToVector3Modul> toVector = make<BoolToVector3Modul>();
    // With neither Input nor False connected the module takes the false side and finds nothing
    // there, so it gives zero although True is linked.
    toVector->setTrue(&whenTrue);
    gametest::expectNear(toVector->getValue(nullptr), v3(0, 0, 0));
    EXPECT_EQ(whenTrue.asks, 0);
    // Linking between two reads takes effect at the next one: the same module now gives the vector
    // from True.
    toVector->setInput(in.of(true));
    gametest::expectNear(toVector->getValue(nullptr), v3(1, 2, 3));
}

// Sums and products wrap in 32 bits (the sanitizer build would report an
// overflow of signed arithmetic).
TEST(ScalarValues, IntArithmeticWraps)
{
    struct Case {
        int a, b, sum, product;
    };
    // The smallest int is written as -2147483647 - 1 because 2147483648 doesn't fit an int and the
    // minus is applied afterwards. Results are taken modulo 2^32: 65536 * 65536 is 2^32 and leaves
    // 0, and 2147483647 * 2 = 4294967294 becomes -2.
    const Case cases[] = {{2147483647, 1, -2147483647 - 1, 2147483647},
                          {-2147483647 - 1, -1, 2147483647, -2147483647 - 1},
                          {65536, 65536, 131072, 0},
                          {2147483647, 2, -2147483647, -2}};
    for (const Case& c : cases) {
        Inputs in;
        qel_refptr<AddIntModul> add = make<AddIntModul>();
        add->setSource1(in.of(c.a));
        add->setSource2(in.of(c.b));
        EXPECT_EQ(add->getValue(nullptr), c.sum) << c.a << " + " << c.b;
        qel_refptr<MulIntModul> mul = make<MulIntModul>();
        mul->setSource1(in.of(c.a));
        mul->setSource2(in.of(c.b));
        EXPECT_EQ(mul->getValue(nullptr), c.product) << c.a << " * " << c.b;
    }
}

// Inputs linked in code into a loop: the read ends at the depth bound with
// 0, and the module that meets the bound logs once however often it is read.
TEST(ValueModuls, ALoopOfLinksEndsAtTheDepthBound)
{
    testsupport::LogCapture log;
    qel_refptr<AddVector3Modul> a = make<AddVector3Modul>();
    qel_refptr<NormalizeVector3Modul> b = make<NormalizeVector3Modul>();
    Inputs in;
    // The loop: a adds (1, 0, 0) to what b gives, and b normalises what a gives. Neither has an
    // end of its own, so without the bound the read would recurse until the stack ran out.
    a->setSource1(b.get());
    a->setSource2(in.of(v3(1, 0, 0)));
    b->setSource(a.get());
    // Reading repeatedly shows that the message is not logged again. The exact number would depend
    // on where in the loop the bound falls, so the check is just that it is a number.
    for (int i = 0; i < 3; ++i) {
        const CVector3 got = a->getValue(nullptr);
        EXPECT_FALSE(std::isnan(got.x));
    }
    EXPECT_EQ(log.countContaining("nest deeper than"), 1);

    // A chain as deep as the bound still reads in full.
    std::vector<qel_refptr<AddFloatModul>> chain;
    // Each module adds 1 to the one made after it, and the last has no Source1, which counts as 0.
    // The sum at the front is therefore the number of modules read, and a read cut short would
    // give less.
    for (int i = 0; i < maxValueDepth; ++i) {
        chain.push_back(make<AddFloatModul>());
        chain.back()->setSource2(in.of(1.0f));
        if (i > 0)
            chain[static_cast<size_t>(i) - 1]->setSource1(chain.back().get());
    }
    EXPECT_FLOAT_EQ(chain.front()->getValue(nullptr), static_cast<float>(maxValueDepth));
    // Still the one message from the loop above, so a chain of exactly the bound adds none.
    EXPECT_EQ(log.countContaining("nest deeper than"), 1);
}

// A value that is no value module, between two modules: it passes the read
// on, as an instance property or a case value does.
class Forward : public IValue<float> {
public:
    // Not owned: whoever sets it has to keep the target alive while this value is read. Null reads
    // as 0, like an unconnected input.
    IValue<float>* inner = nullptr;
    float getValue(Entity* context) override { return inner ? inner->getValue(context) : 0.0f; }
};

// Value modules count towards the bound also when the reads between them
// pass through values that are none, and a read that stops at the bound
// leaves the count as it was: the next reads reach as deep again.
TEST(ValueModuls, TheDepthBoundCountsModulesBehindOtherValues)
{
    testsupport::LogCapture log;
    Inputs in;
    // modules[i] adds 1 to modules[i + 1], read through a forwarding value
    // for every other link.
    std::vector<qel_refptr<AddFloatModul>> modules;
    // Held by pointer because modules keep the raw address of a Forward, which must not change
    // when the vector grows.
    std::vector<std::unique_ptr<Forward>> forwards;
    // Can be called again to replace the chain by one of another length. That releases the earlier
    // modules and forwards, so pointers into the old chain must not be read afterwards.
    auto build = [&](int count) {
        // Modules go first, since they point at the forwards.
        modules.clear();
        forwards.clear();
        for (int i = 0; i < count; ++i) {
            modules.push_back(make<AddFloatModul>());
            modules.back()->setSource2(in.of(1.0f));
        }
        // Linking needs a second pass because module i points to module i + 1, which must exist by
        // then. The last one gets no Source1 and so ends the chain.
        for (int i = 0; i + 1 < count; ++i) {
            IValue<float>* next = modules[static_cast<size_t>(i) + 1].get();
            // Even links pass through a Forward: four modules become 0, forward, 1, 2, forward, 3.
            // If the forwards counted as levels, a chain of exactly maxValueDepth modules would
            // already be cut.
            if (i % 2 == 0) {
                forwards.push_back(std::make_unique<Forward>());
                forwards.back()->inner = next;
                next = forwards.back().get();
            }
            modules[static_cast<size_t>(i)]->setSource1(next);
        }
    };
    build(maxValueDepth);
    EXPECT_FLOAT_EQ(modules.front()->getValue(nullptr), static_cast<float>(maxValueDepth));
    // Entered from a forwarding value, the chain starts at the count of the
    // reads around it (none here).
    Forward outside;
    // Good until build runs again and drops this module; outside is not read after that.
    outside.inner = modules.front().get();
    EXPECT_FLOAT_EQ(outside.getValue(nullptr), static_cast<float>(maxValueDepth));
    EXPECT_EQ(log.countContaining("nest deeper than"), 0);

    // One module more: the innermost one answers 0, once in the log.
    build(maxValueDepth + 1);
    // There are maxValueDepth + 1 modules, but the innermost gives 0 instead of 1, so the sum is
    // still maxValueDepth. The second read would come out lower if the first had left the count
    // raised.
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(modules.front()->getValue(nullptr), static_cast<float>(maxValueDepth));
    EXPECT_EQ(log.countContaining("nest deeper than"), 1);
    // A read of the second module is one level less deep and reaches the end.
    EXPECT_FLOAT_EQ(modules[1]->getValue(nullptr), static_cast<float>(maxValueDepth));
    // From modules[1] there are exactly maxValueDepth modules, so the innermost now adds its 1.
    // The sum is the same as from the front, and it is the unchanged message count that tells the
    // two apart.
    EXPECT_EQ(log.countContaining("nest deeper than"), 1);
}

// Two entities of one class whose inputs read per-entity properties get
// their own results from the same module; the input's writer reaches the
// property for one entity only.
TEST(ValueModuls, ResultsFollowTheAskingEntity)
{
    // A real world is needed here because a per-entity property has to be asked for a particular
    // instance.
    gametest::GameFixture world;
    GameEntity* cls = world.makeGameClass(u"Values");
    auto* property = new EntityInstanceVector3Property(cls);
    property->setName(u"offset");
    cls->registerModul(property);
    auto* length = new LengthVector3Modul(cls);
    length->setName(u"length");
    cls->registerModul(length);
    // One link, made on the class before it is compiled and before the instances are spawned,
    // serves both of them.
    length->setSource(property);
    cls->compile();
    EntityInstance* first = world.spawnInstance(cls);
    EntityInstance* second = world.spawnInstance(cls);
    // The lengths are 5 for (3, 0, 4) and 2 for (0, 2, 0), different enough to show a mix-up of
    // the two entities.
    property->setValue(first, v3(3, 0, 4));
    property->setValue(second, v3(0, 2, 0));
    EXPECT_FLOAT_EQ(length->getValue(first), 5.0f);
    EXPECT_FLOAT_EQ(length->getValue(second), 2.0f);

    EXPECT_TRUE(length->writeSource(second, v3(0, 0, 7)));
    EXPECT_FLOAT_EQ(length->getValue(second), 7.0f);
    // The first entity is read again after the write to the second, to show that its own value was
    // left alone.
    EXPECT_FLOAT_EQ(length->getValue(first), 5.0f);
    gametest::expectNear(length->getSourceValue(second), v3(0, 0, 7));

    // Not linked to a per-entity property: nothing is written.
    Inputs in;
    // Relinking replaces the property as source for both entities. A constant has no place for a
    // per-entity value, so writeSource returns false and the length stays that of (1, 0, 0).
    length->setSource(in.of(v3(1, 0, 0)));
    EXPECT_FALSE(length->writeSource(first, v3(0, 9, 0)));
    EXPECT_FLOAT_EQ(length->getValue(first), 1.0f);
}

// What the module store describes: the output, then the inputs in order,
// with their default texts (a scaling's Scal defaults to 0, a time's to 1).
TEST(ValueModuls, DescriptionsListResultAndInputsWithTheirDefaults)
{
    // The expected texts come from the same converters instead of being spelled out, so the test
    // doesn't depend on how numbers are formatted.
    const std::string zero3 = toUtf8(vector3ToString(CVector3()));
    const std::string zero4 = toUtf8(vector4ToString(CVector4()));
    const std::string zero = toUtf8(floatToString(0.0f));
    // The whole key list is compared for a module but the default of just one key, so checking two
    // defaults takes two rows, as for BoolToVector3Modul with its "0" for Input and a zero vector
    // for True.
    struct Case {
        int code;
        std::vector<std::string> keys;
        const char* key;
        std::string defaultText;
    };
    const Case cases[] = {
        {AddVector3Modul::classNumber, {"Result", "Source1", "Source2"}, "Source2", zero3},
        {BlendVector4Modul::classNumber, {"Result", "Source1", "Source2", "Value"}, "Source1", zero4},
        {ScalVector3Modul::classNumber, {"Result", "Source", "Scal"}, "Scal", zero},
        {ComposeVector4Modul::classNumber, {"Result", "X", "Y", "Z", "W"}, "W", zero},
        {AngleVector3Modul::classNumber, {"Result", "Source1", "Source2"}, "Source1", zero3},
        {LengthVector4Modul::classNumber, {"Result", "Source"}, "Source", zero4},
        {BlendFloatModul::classNumber, {"Result", "Source1", "Source2", "Value"}, "Value", zero},
        {MulIntModul::classNumber, {"Result", "Source1", "Source2"}, "Source1", toUtf8(intToString(0))},
        {BoolToVector3Modul::classNumber, {"Result", "Input", "False", "True"}, "Input", "0"},
        {BoolToVector3Modul::classNumber, {"Result", "Input", "False", "True"}, "True", zero3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Comparing the vectors checks order and count as well as names: an input that is added,
        // dropped or moved fails the row.
        EXPECT_EQ(gametest::describedKeys(c.code), c.keys);
        EXPECT_EQ(gametest::describedDefault(c.code, c.key), c.defaultText);
    }
}

} // namespace
