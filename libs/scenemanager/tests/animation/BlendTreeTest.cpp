// Blend trees: the weights of every mode, their cache, the guards against
// divisions by zero, evaluation, curves and duration.
#include <cmath>
#include <numeric>

#include <gtest/gtest.h>

#include "AnimationFixture.h"
#include "math/Delaunay.h"

using namespace animtest;

namespace {

// Builds small blend trees over two clips, then compares the weights, poses, durations and curve
// values they give with hand-computed numbers. makeTree fills the shared members tree, controller
// and instance, and the helpers weights and evaluateHip read them, so makeTree has to run first.
// It also replaces the instance, so variables are set after it. Walk puts the hip at 0 and run at
// 100 at phase 0, so the hip's x shows the share of run directly, and -1 marks the untouched rest
// pose.
struct BlendTreeTest : AnimationFixture {
    // A tree of the mode whose children play walk (x = 0 at phase 0) or run
    // (x = 100), placed at the positions; registered in a controller with
    // one layer, then an instance of it.
    CBlendTree* makeTree(int mode, std::vector<std::pair<float, float>> positions, int maxBlend = 6)
    {
        tree = new CBlendTree();
        tree->setName(u"tree");
        tree->setMode(mode);
        tree->setMaxBlend(maxBlend);
        tree->setVariableX(0);
        tree->setVariableY(1);
        for (size_t i = 0; i < positions.size(); ++i) {
            auto* child = new CBlendTreeChild();
            // Children alternate: even indexes play walk, odd ones run.
            child->setAnimation(global(i % 2 ? run : walk));
            child->setPosition(positions[i].first, positions[i].second);
            // Child i reads variable i, which is what the direct modes take as its weight.
            child->setVariable(static_cast<int>(i));
            tree->addChild(child);
        }
        // At least two variables, because x and y read 0 and 1 even when the tree has fewer
        // children; three children give three variables.
        controller = makeController({0}, {tree.get()}, static_cast<int>(std::max<size_t>(2, positions.size())));
        instance = makeInstance(controller.get());
        return tree.get();
    }

    // child index -> weight of the current local data.
    std::vector<float> weights()
    {
        // The weights are brought up to date for the instance's present variables before the local
        // data is read.
        tree->computeWeights(instance);
        CBlendTree::LocalData* data = tree->getLocalData(instance);
        std::vector<float> out(static_cast<size_t>(tree->getChildCount()), 0.0f);
        if (!data)
            return out;
        // The local data is a sparse list of child index and weight. It is spread into one slot
        // per child, so a child missing from the list shows as 0.
        for (int i = 0; i < data->weightCount; ++i)
            out[static_cast<size_t>(data->weights[static_cast<size_t>(i)].index)] +=
                data->weights[static_cast<size_t>(i)].weight;
        return out;
    }

    float evaluateHip()
    {
        // The trace goes into slot 0 of the root trace, where a test can fetch it again to look at
        // the pose weights.
        auto* trace = new CInstancedBlendTree(instance, nullptr, 0, tree.get());
        instance->getRootTrace()->setChild(0, trace);
        return poseX(instance, trace).x[kHip];
    }

    qel_refptr<CBlendTree> tree;
    qel_refptr<CTraceController> controller;
    CJointInstance* instance = nullptr;
};

void expectWeights(const std::vector<float>& got, const std::vector<float>& want)
{
    // A size mismatch ends this helper before the loop could index past the shorter vector; the
    // calling test itself goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-6) << "child " << i;
}

} // namespace

TEST_F(BlendTreeTest, OneAxisWeights)
{
    makeTree(btr1D, {{0, 0}, {1, 0}});
    struct Case {
        float e;
        std::vector<float> weights;
    } cases[] = {
        {0.25f, {0.75f, 0.25f}}, {-3.0f, {1, 0}}, {7.0f, {0, 1}}, {1.0f, {0, 1}}, {0.5f, {0.5f, 0.5f}},
    };
    // Between the keys 0 and 1 the weight is linear: 0.25 gives 1 - 0.25 = 0.75 and 0.25. Values
    // outside, such as -3 and 7, clamp to the nearest end child.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        instance->setVariable(0, c.e);
        expectWeights(weights(), c.weights);
    }
    // The loop left the variable at 0.5, so it is set back. The hip then blends to 0.75 * 0 + 0.25
    // * 100 = 25, and the pose weight stays 1 because the shares add up to 1.
    instance->setVariable(0, 0.25f);
    EXPECT_FLOAT_EQ(evaluateHip(), 0.25f * 100.0f);
    EXPECT_FLOAT_EQ(poseX(instance, instance->getRootTrace()->getChild(0)).weight[kHip], 1.0f);
    // Durations 2 (walk) and 4 (run) weighted.
    EXPECT_DOUBLE_EQ(tree->getDuration(instance), 0.75 * 2.0 + 0.25 * 4.0);
}

TEST_F(BlendTreeTest, KeysAreSortedAtRegistration)
{
    // Sorted by x the keys are -1, 0.5 and 2, which are children 1, 2 and 0. The sorted list is
    // separate from the child list, whose order stays as added.
    makeTree(btr1D, {{2, 0}, {-1, 0}, {0.5f, 0}});
    EXPECT_EQ(tree->getSortedKey(0), -1.0f);
    EXPECT_EQ(tree->getSortedChild(0), tree->getChild(1));
    EXPECT_EQ(tree->getSortedKey(2), 2.0f);
    // A sorted index past the end gives null.
    EXPECT_EQ(tree->getSortedChild(9), nullptr);
    // 1.25 lies halfway between the keys 0.5 and 2, since 0.75 / 1.5 = 0.5. Those keys belong to
    // children 2 and 0, and the weights come back in child order.
    instance->setVariable(0, 1.25f);
    expectWeights(weights(), {0.5f, 0.0f, 0.5f});
}

TEST_F(BlendTreeTest, WithoutChildrenTheRestPose)
{
    // An empty tree must fall back to the rest pose, duration 0 and curve weight 0 instead of
    // dividing by a weight sum of 0.
    makeTree(btr1D, {});
    EXPECT_EQ(evaluateHip(), -1.0f);
    EXPECT_EQ(tree->getDuration(instance), 0.0);
    EXPECT_EQ(tree->getCurveValue(instance, u"c", 0.0).weight, 0.0f);
}

TEST_F(BlendTreeTest, PlaneWeights)
{
    // Squared distances from (0, 0): 1, 1 and 18; the farther, the heavier.
    makeTree(btr2DThreshold, {{1, 0}, {0, 1}, {3, 3}});
    // The shares are 1/20, 1/20 and 18/20. Once the two small ones are dropped, the remaining 0.9
    // is scaled up to 1.
    expectWeights(weights(), {0, 0, 1}); // 0.05 and 0.05 fall under the threshold 0.1
    tree->setThreshold(0.01f);
    // Weights are cached against the variable change counter. Moving x away and back forces a new
    // computation at the same point, so the threshold is the one difference.
    instance->setVariable(0, 0.5f); // move the counter
    instance->setVariable(0, 0.0f);
    expectWeights(weights(), {0.05f, 0.05f, 0.9f});

    makeTree(btr2DnthBest, {{1, 0}, {0, 2}, {3, 0}, {0, 4}});
    // The squared distances 1, 4, 9 and 16 all fit in the maximum of 6 children, so none is cut
    // and each share is above 0.
    const std::vector<float> four = weights();
    EXPECT_NEAR(std::accumulate(four.begin(), four.end(), 0.0f), 1.0f, 1e-6);
    for (float w : four)
        EXPECT_GT(w, 0.0f);
    makeTree(btr2DnthBest, {{1, 0}, {0, 2}, {3, 0}, {0, 4}}, 2);
    // With room for two, the children with the largest squared distances, 9 and 16, stay and are
    // divided by their own sum of 25.
    expectWeights(weights(), {0, 0, 9.0f / 25.0f, 16.0f / 25.0f});
}

TEST_F(BlendTreeTest, DirectWeights)
{
    makeTree(btrDirect, {{0, 0}, {0, 0}, {0, 0}});
    instance->setVariable(0, 0.5f);
    instance->setVariable(2, 2.0f);
    // The variables are taken as they are: the sum here is 2.5 and nothing scales it back to 1.
    expectWeights(weights(), {0.5f, 0.0f, 2.0f});
    // The new instance starts with its variables at 0, so variable 1 needs no reset. The sum is 1
    // + 3 = 4, giving 1/4 and 3/4.
    makeTree(btrDirectNormalize, {{0, 0}, {0, 0}, {0, 0}});
    instance->setVariable(0, 1.0f);
    instance->setVariable(2, 3.0f);
    expectWeights(weights(), {0.25f, 0.0f, 0.75f});
    // A child variable beyond the variable count reads 0.
    tree->getChild(2)->setVariable(99);
    // This write also moves the change counter, so the weights are computed again with the new
    // child variable: 1, 0.5 and 0 over a sum of 1.5.
    instance->setVariable(1, 0.5f);
    expectWeights(weights(), {2.0f / 3.0f, 1.0f / 3.0f, 0.0f});
}

TEST_F(BlendTreeTest, ZeroSumsAndEqualKeysStayFinite)
{
    // Every row makes a divisor 0: the sum of the variables, the sum of the squared distances, or
    // the gap between two keys. Where a sum is 0, the children share equally, 1/n each.
    struct Case {
        int mode;
        std::vector<std::pair<float, float>> positions;
        std::vector<float> weights;
    } cases[] = {
        {btrDirectNormalize, {{0, 0}, {0, 0}}, {0.5f, 0.5f}}, // all variables 0
        {btr2DThreshold, {{0, 0}, {0, 0}, {0, 0}}, {1.0f / 3, 1.0f / 3, 1.0f / 3}}, // all on (x, y)
        {btr2DnthBest, {{0, 0}, {0, 0}}, {0.5f, 0.5f}},
        {btr1D, {{0, 0}, {0, 0}}, {1, 0}}, // equal keys: the first alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        makeTree(c.mode, c.positions);
        const std::vector<float> w = weights();
        for (float x : w)
            EXPECT_TRUE(std::isfinite(x));
        // For one axis the sum is compared, not which child holds it, so either of the equal keys
        // may carry the full weight.
        if (c.mode == btr1D)
            EXPECT_NEAR(w[0] + w[1], 1.0f, 1e-6); // one of the two equal keys alone
        else
            expectWeights(w, c.weights);
        EXPECT_TRUE(std::isfinite(evaluateHip()));
    }
}

TEST_F(BlendTreeTest, ChildOfSpeedZeroCountsNoDuration)
{
    makeTree(btr1D, {{0, 0}, {1, 0}});
    instance->setVariable(0, 0.5f);
    // At speed 0 the run child would have an infinite duration. It adds 0 instead, which leaves
    // walk's half share of 2 seconds, 1 in total.
    tree->getChild(1)->setSpeed(0.0f);
    EXPECT_DOUBLE_EQ(tree->getDuration(instance), 0.5 * 2.0);
    tree->getChild(0)->setSpeed(0.0f);
    EXPECT_EQ(tree->getDuration(instance), 0.0);
    // The playing tree then stands still.
    qel_refptr<CInstancedBlendTree> trace = new CInstancedBlendTree(instance, nullptr, 0, tree.get());
    // A step of 1 second over a duration of 0 must not turn the phase into infinity or NaN.
    trace->advance(1.0);
    EXPECT_EQ(trace->getPhase(), 0.0);
}

TEST_F(BlendTreeTest, DelaunayModeGivesRestPoseAndHandlesSharedPositions)
{
    // Children 0 and 1 share (1, 1), which enters the triangulation as a single point.
    makeTree(btr2DDelaunayTriangulation, {{1, 1}, {1, 1}, {-4, 2}, {30, 0}});
    ASSERT_NE(tree->getTriangulation(), nullptr);
    // The four corners of the area and the three distinct positions.
    EXPECT_EQ(tree->getTriangulation()->getPointCount(), 7);
    EXPECT_TRUE(tree->getTriangulation()->check());
    // The area reaches beyond the positions on the sides checked: 32 past the largest x of 30, and
    // -12 below the smallest y of 0.
    EXPECT_EQ(tree->getTriangulation()->getArea().m_max.x, 32.0f);
    EXPECT_EQ(tree->getTriangulation()->getArea().m_min.y, -12.0f);
    // The triangulation is built, yet this mode yields no weights, so the result equals that of an
    // empty tree.
    EXPECT_EQ(evaluateHip(), -1.0f);
    EXPECT_EQ(tree->getDuration(instance), 0.0);
}

TEST_F(BlendTreeTest, SmallVariableChangesKeepTheCachedWeights)
{
    makeTree(btr1D, {{0, 0}, {1, 0}});
    instance->setVariable(0, 0.25f);
    expectWeights(weights(), {0.75f, 0.25f});
    const int counter = instance->getVariableChangeCounter();
    // A step of 0.0005 is dropped altogether: the stored value stays 0.25 and the counter does not
    // move, so the cached weights remain current.
    instance->setVariable(0, 0.2505f);
    EXPECT_EQ(instance->getVariableChangeCounter(), counter);
    EXPECT_EQ(instance->getVariable(0), 0.25f);
    EXPECT_TRUE(tree->isLocalDataCurrent(instance));
    expectWeights(weights(), {0.75f, 0.25f});
    instance->setVariable(0, 0.5f);
    // The larger step makes the cache stale at once, but the new weights appear when they are next
    // computed, in the call below.
    EXPECT_FALSE(tree->isLocalDataCurrent(instance));
    expectWeights(weights(), {0.5f, 0.5f});
    // Variables outside the list read 0 and are not stored.
    instance->setVariable(-1, 3.0f);
    instance->setVariable(7, 3.0f);
    EXPECT_EQ(instance->getVariable(7), 0.0f);
    // One step is counted, the one to 0.5; the writes to -1 and 7 left the counter alone.
    EXPECT_EQ(instance->getVariableChangeCounter(), counter + 1);
}

TEST_F(BlendTreeTest, TreeWithoutLocalDataSlotIsSafe)
{
    // Never registered: no instance-data index on this instance.
    qel_refptr<CBlendTree> loose = new CBlendTree();
    // The tree gets a playable child, so the rest pose below comes from the lack of local data and
    // not from an empty child list.
    auto* child = new CBlendTreeChild();
    child->setAnimation(global(run));
    loose->addChild(child);
    CJointInstance* plain = makeInstance(nullptr);
    EXPECT_EQ(loose->getLocalData(plain), nullptr);
    qel_refptr<CInstancedBlendTree> trace = new CInstancedBlendTree(plain, nullptr, 0, loose.get());
    EXPECT_EQ(poseX(plain, trace.get()).x[kHip], -1.0f);
    EXPECT_EQ(loose->getDuration(plain), 0.0);
}

TEST_F(BlendTreeTest, CurveValuesAreWeightedByChildWeights)
{
    makeTree(btr1D, {{0, 0}, {1, 0}});
    auto* curve = new CAnimationCurve();
    curve->setName(u"c");
    // A flat curve reads 8 at any time within it, so the result depends on the child weight alone.
    curve->setPoints({{0.0, 8.0f}, {4.0, 8.0f}});
    auto* g = static_cast<CGlobalAnimation*>(tree->getChild(1)->getAnimation());
    g->addCurve(curve);
    // makeTree registered everything before this curve was added, so the animation is registered
    // again to take the curve in.
    g->registerIn(controller.get());
    instance->setVariable(0, 0.25f);
    // Walk has no such curve and adds neither value nor weight: 0.25 * 8 = 2 with weight 0.25.
    const SCurveValue v = tree->getCurveValue(instance, u"c", 0.0);
    EXPECT_FLOAT_EQ(v.value, 0.25f * 8.0f);
    EXPECT_FLOAT_EQ(v.weight, 0.25f);
}
