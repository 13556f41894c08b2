/*
 * Checks the trigger class, which holds the values of a sense and computes from them how far a
 * stimulus reaches and how strong it is at a distance. The first tests cover defaults, the copy of
 * values from a parent, the chain of parents and the type names. The reach test runs a table of
 * ordinary and extreme values through the formula, and the last test checks the falloff in the
 * other direction.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/RefPtr.h"
#include "sense/TriggerClass.h"

using namespace QelGraph;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(TriggerClass, DefaultsParentCopyAndKinds)
{
    qel_refptr<TriggerClass> root = new TriggerClass(nullptr, nullptr);
    EXPECT_FLOAT_EQ(root->getMinimumSense(), 0.1f);
    EXPECT_FLOAT_EQ(root->getDecreasePerUnit(), 0.1f);
    EXPECT_EQ(root->getDecreaseType(), dtLinear);
    EXPECT_EQ(root->getTravelSpeed(), 0.0);
    EXPECT_FALSE(root->getVisibleTest());
    EXPECT_EQ(root->getParent(), nullptr);

    // The values are minimum sense, decrease per unit, decrease type, travel speed and visible
    // test. Each differs from its default, so a child that missed one of them would be noticed.
    root->setValues({0.5f, 2.0f, dtQuadratic, 0.25, true});
    qel_refptr<TriggerClass> child = new TriggerClass(nullptr, root.get());
    EXPECT_FLOAT_EQ(child->getMinimumSense(), 0.5f);
    EXPECT_FLOAT_EQ(child->getDecreasePerUnit(), 2.0f);
    EXPECT_EQ(child->getDecreaseType(), dtQuadratic);
    EXPECT_EQ(child->getTravelSpeed(), 0.25);
    EXPECT_TRUE(child->getVisibleTest());
    // The copy is taken once: later changes of the parent stay there.
    root->setMinimumSense(0.75f);
    EXPECT_FLOAT_EQ(child->getMinimumSense(), 0.5f);

    qel_refptr<TriggerClass> grandChild = new TriggerClass(nullptr, child.get());
    // A second root without any link to the others, to show that being a trigger class is not
    // enough for isKindOf.
    qel_refptr<TriggerClass> other = new TriggerClass(nullptr, nullptr);
    EXPECT_TRUE(grandChild->isKindOf(grandChild.get()));
    EXPECT_TRUE(grandChild->isKindOf(child.get()));
    EXPECT_TRUE(grandChild->isKindOf(root.get()));
    EXPECT_FALSE(root->isKindOf(child.get()));
    EXPECT_FALSE(grandChild->isKindOf(other.get()));
    EXPECT_FALSE(grandChild->isKindOf(nullptr));

    // The parent lives as long as its children.
    TriggerClass* parent = child.get();
    // This gives up the test's own reference; from here on only grandChild keeps its parent alive,
    // and the plain pointer stays valid because of that.
    child = nullptr;
    EXPECT_EQ(grandChild->getParent(), parent);
    EXPECT_EQ(parent->getParent(), root.get());
}

TEST(TriggerClass, DecreaseTypeNames)
{
    EXPECT_EQ(triggerDecreaseTypeName(dtLinear), CQelString(u"dtLinear"));
    EXPECT_EQ(triggerDecreaseTypeName(dtQuadratic), CQelString(u"dtQuadratic"));
    // 2 is the first value past the known types and equals the count, so a loop from 0 up to the
    // count meets only named ones.
    EXPECT_TRUE(triggerDecreaseTypeName(2).isEmpty());
    EXPECT_EQ(triggerDecreaseTypeCount, 2);
}

// The reach is always a number from 0 to the bound, whatever the values.
TEST(TriggerClass, ReachIsFiniteAndBounded)
{
    struct Row {
        float minimum, perUnit;
        int32_t type;
        float strength, reach;
    };
    const float bound = TriggerClass::maxReach;
    // First row: (1.1 - 0.1) / 0.1 = 10. Third row: (3 - 1) / 0.5 = 4, and its square root is 2.
    // With 1e-30 as the falloff the quotient is about 9e29 and is cut to the bound; with an
    // infinite falloff it is 0.
    const Row rows[] = {
        {0.1f, 0.1f, dtLinear, 1.1f, 10.0f},       // (S - min) / perUnit
        {1.0f, 0.5f, dtLinear, 3.0f, 4.0f},
        {1.0f, 0.5f, dtQuadratic, 3.0f, 2.0f},     // square root of it
        {0.0f, 1.0f, dtQuadratic, 9.0f, 3.0f},
        {0.5f, 0.1f, dtLinear, 0.5f, 0.0f},        // strength at the minimum
        {0.5f, 0.1f, dtLinear, 0.2f, 0.0f},        // below the minimum
        {0.5f, 0.1f, dtQuadratic, 0.2f, 0.0f},     // no square root of a negative
        {0.1f, 0.0f, dtLinear, 1.0f, bound},       // no falloff
        {0.1f, -1.0f, dtQuadratic, 1.0f, bound},   // growing strength
        {0.1f, 1e-30f, dtLinear, 1.0f, bound},     // beyond the bound
        {0.1f, 0.1f, dtLinear, inf, bound},
        {0.1f, inf, dtLinear, 1.0f, 0.0f},
        {0.1f, 0.1f, dtLinear, nan, 0.0f},         // values that are no numbers
        {nan, 0.1f, dtLinear, 1.0f, 0.0f},
        {0.1f, nan, dtLinear, 1.0f, 0.0f},
        {0.1f, nan, dtQuadratic, 1.0f, 0.0f},
        {-inf, 0.1f, dtLinear, 1.0f, bound},
        {0.1f, 0.1f, 7, 1.1f, 10.0f},              // unknown types fall linearly
    };
    for (const Row& row : rows) {
        // A new object for each row, so no value is carried over from the row before.
        qel_refptr<TriggerClass> c = new TriggerClass(nullptr, nullptr);
        c->setValues({row.minimum, row.perUnit, row.type, 0.0, false});
        const float reach = c->getReach(row.strength);
        // Checked apart from the value, so a failure shows whether the reach was no finite number
        // or just a wrong one.
        EXPECT_TRUE(std::isfinite(reach));
        EXPECT_NEAR(reach, row.reach, 1e-4f) << row.minimum << " " << row.perUnit << " " << row.type << " "
                                             << row.strength;
    }
}

TEST(TriggerClass, StrengthFallsByDistanceOrItsSquare)
{
    qel_refptr<TriggerClass> c = new TriggerClass(nullptr, nullptr);
    c->setDecreasePerUnit(0.5f);
    // Linear: 3 - 2 * 0.5 = 2. Quadratic, below: 3 - 2 * 2 * 0.5 = 1. This mirrors the reach:
    // strength 3 with minimum 1 and falloff 0.5 reaches 4, and 3 - 4 * 0.5 is that minimum.
    EXPECT_FLOAT_EQ(c->getStrengthAt(3.0f, 2.0f), 2.0f);
    c->setDecreaseType(dtQuadratic);
    EXPECT_FLOAT_EQ(c->getStrengthAt(3.0f, 2.0f), 1.0f);
}

} // namespace
