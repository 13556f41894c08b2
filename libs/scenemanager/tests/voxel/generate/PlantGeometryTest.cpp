// Plant geometry: segment counts and their parameters t, the ring's turns,
// branching by probability, segment index, pairs and sides, branch moves,
// the plant's frame, repeatable draws, children before parents, and the
// bounds of the walk: null definitions and children, huge or broken counts,
// the matrix stack's depth and the work of one generation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "math/Matrix.h"
#include "math/MatrixStack.h"
#include "math/Noise.h"
#include "support/PlantFixtures.h"
#include "voxel/generate/plants/PlantGeometry.h"
#include "voxel/generate/plants/PlantModel.h"

namespace {

using scenetest::constant;
using scenetest::ramp;
using scenetest::RecordingGenerateTarget;
using scenetest::straightExtrusion;

// Each test builds elements, walks them through run, and reads back what target recorded.
// Emissions pile up in target, so a test that walks more than once clears them in between.
class PlantGeometry : public ::testing::Test {
protected:
    // Runs the element from the identity with the parameters.
    void run(const CALElement& element, const TPlantGenerateParams& params = TPlantGenerateParams())
    {
        // A fresh stack starts at depth 0, and the check after the walk proves that each push was
        // matched by a pop, also when the walk was cut short by a bound.
        MatrixStack stack;
        element.generate(random, &stack, target.get(), params);
        EXPECT_EQ(stack.getDepth(), 0);
    }
    // The single element hung on every branching segment.
    CALSingleElement* leafOn(CALElement* parent, int parentPosition = -1)
    {
        // The parent takes the leaf through addItems. The raw pointer handed back holds no
        // reference of its own, so use it only while the parent lives.
        auto* leaf = new CALSingleElement();
        leaf->setShapeName(CQelString(u"Base: Leafs"));
        // The default of -1 puts a leaf on each segment that branches, while a position such as 3
        // restricts it to that one segment.
        leaf->setParentPosition(parentPosition);
        parent->addItems(leaf);
        return leaf;
    }
    // Flattens the recorded leaves into their y positions in emission order. On a straight
    // extrusion with steps of 1, y equals the segment index, so the result reads as a list of the
    // segments that branched.
    std::vector<float> leafHeights() const
    {
        std::vector<float> y;
        for (const auto& e : target->of("Base: Leafs"))
            for (const auto& p : e.pieces)
                y.push_back(p.position().y);
        return y;
    }

    // Pins the noise that the branching draws use, so that noise1D in a test gives the values the
    // walk itself sees.
    testsupport::NoiseSeedScope seed{2024};
    TPlantRandom random;
    qel_refptr<RecordingGenerateTarget> target{new RecordingGenerateTarget()};
};

TEST_F(PlantGeometry, ExtrusionSegmentsRunFromZeroToOne)
{
    qel_refptr<CALExtrusion> e(straightExtrusion(10, u"LSystem: Linked Circle"));
    e->setSize(new CVectorDefinition());
    // With ten pieces t is i / 9, so the first has t = 0, the last t = 1, and size x comes out as
    // the index itself: piece 4 has t = 4/9 and x = 4.
    e->getSize()->setX(ramp(0, 9)); // size x = 9 t
    e->setStdSize(0.5f);
    run(*e);
    ASSERT_EQ(target->emissions.size(), 1u);
    const auto& pieces = target->emissions[0].pieces;
    ASSERT_EQ(pieces.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pieces[i].size.x, i == 0 ? 0.0001f : float(i), 1e-5f); // no flat piece
        EXPECT_NEAR(pieces[i].scaledSize.x, pieces[i].size.x * 0.5f, 1e-5f);
        // No y was set, so this component is zero and gets the same lower limit as x does at t =
        // 0.
        EXPECT_EQ(pieces[i].size.y, 0.0001f);
        const CVector3 at = pieces[i].position();
        EXPECT_NEAR(at.y, float(i), 1e-5f);
        EXPECT_NEAR(at.x, 0, 1e-5f);
    }

    // The factor multiplies the ten items and the product is rounded to the nearest count. 0.25
    // gives 2.5 and so three pieces at t = 0, 0.5 and 1, with sizes 0.0001, 4.5 and 9. 0.04 gives
    // 0.4 and so none; a negative or NaN factor gives none either.
    struct Case {
        float countFactor;
        std::vector<float> sizes;
    } cases[] = {{0.25f, {0.0001f, 4.5f, 9}}, {0.04f, {}}, {-3.0f, {}},
                 {std::numeric_limits<float>::quiet_NaN(), {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.countFactor);
        target->emissions.clear();
        TPlantGenerateParams params;
        params.countFactor = c.countFactor;
        run(*e, params);
        ASSERT_EQ(target->emissions.size(), 1u); // an empty list is still emitted
        // Must stay an ASSERT: the loop below indexes the pieces by the expected count.
        ASSERT_EQ(target->emissions[0].pieces.size(), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i)
            EXPECT_NEAR(target->emissions[0].pieces[i].size.x, c.sizes[i], 1e-5f);
    }
}

TEST_F(PlantGeometry, RingPiecesLieAQuarterTurnApart)
{
    qel_refptr<CALRingElement> ring(new CALRingElement());
    ring->setItemsCount(4);
    // A full turn over four items puts them 90 degrees apart. The spacing divides by the count and
    // not by the count less one, otherwise the last piece would land on the first.
    ring->setStopAngle(CVector3(0, 360, 0));
    ring->setRadius(constant(CVector3(0, 0, 2)));
    ring->setSize(new CVectorDefinition());
    // Unlike on an extrusion, t never reaches 1 here: the four pieces have t = 0, 0.25, 0.5 and
    // 0.75, so x runs 0, 1, 2, 3 before the lower limit lifts the first.
    ring->getSize()->setX(ramp(0, 4)); // size x = 4 t
    ring->setScale(constant(CVector3(1, 1, 1)));
    run(*ring);
    const auto& pieces = target->emissions.at(0).pieces;
    ASSERT_EQ(pieces.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(pieces[i].size.x, i == 0 ? 0.0001f : float(i), 1e-5f); // t = i / 4
        const CVector3 p = pieces[i].position();
        EXPECT_NEAR(p.length(), 2.0f, 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
        // The index wraps, so the last piece is also compared with the first and the ring is shown
        // to close evenly.
        const CVector3 next = pieces[(i + 1) % 4].position();
        EXPECT_NEAR(p.dotProduct(next), 0.0f, 1e-4f);
        // For two vectors of length 2 at a right angle the cross product has length 2 x 2 x 1 = 4.
        // Length alone leaves the direction of the turn open.
        EXPECT_NEAR(crossProduct(p, next).length(), 4.0f, 1e-4f);
    }
}

TEST_F(PlantGeometry, BranchingFollowsProbabilitySegmentAndSide)
{
    // Each row lists the heights, and so the segments, at which a leaf must appear on ten
    // segments. Note the two rows beyond the end: position 20 falls back to the last segment, 9,
    // while position 10, equal to the count, yields no leaf. With pairs set, one segment carries
    // two leaves at the same height.
    struct Case {
        const char* what;
        float branches;
        int parentPosition;
        int branchStep;
        bool pairs;
        std::vector<float> heights;
    } cases[] = {
        {"always", 1.0f, -1, 1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"above one", 7.0f, -1, 1, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"never", 0.0f, -1, 1, false, {}},
        {"below zero", -1.0f, -1, 1, false, {}},
        {"segment 3", 1.0f, 3, 1, false, {3}},
        {"past the end", 1.0f, 20, 1, false, {9}},
        {"at the count", 1.0f, 10, 1, false, {}},
        {"every third", 1.0f, -1, 3, false, {0, 3, 6, 9}},
        {"pairs", 1.0f, 3, 1, true, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qel_refptr<CALExtrusion> e(straightExtrusion(10, u"LSystem: Linked Circle"));
        e->setBranches(constant(c.branches));
        e->setPairs(c.pairs);
        leafOn(e.get(), c.parentPosition);
        TPlantGenerateParams params;
        // Entry 3 of steps is the stride between branching segments: a stride of 3 over ten
        // segments leaves 0, 3, 6 and 9.
        params.steps[3] = c.branchStep;
        target->emissions.clear();
        run(*e, params);
        const std::vector<float> y = leafHeights();
        ASSERT_EQ(y.size(), c.heights.size());
        for (size_t i = 0; i < y.size(); ++i)
            EXPECT_NEAR(y[i], c.heights[i], 1e-5f);
    }

    // A probability between: the segments whose noise lies below it.
    qel_refptr<CALExtrusion> e(straightExtrusion(10, u"LSystem: Linked Circle"));
    e->setBranches(constant(0.5f));
    leafOn(e.get());
    target->emissions.clear();
    run(*e);
    // The expected list is worked out from the same noise function, with the segment index as its
    // argument, so it holds for whichever seed the fixture sets.
    std::vector<float> expected;
    for (int i = 0; i < 10; ++i)
        if (noise1D(i) < 0.5f)
            expected.push_back(float(i));
    const std::vector<float> y = leafHeights();
    ASSERT_EQ(y.size(), expected.size());
    for (size_t i = 0; i < y.size(); ++i)
        EXPECT_NEAR(y[i], expected[i], 1e-5f);
}

TEST_F(PlantGeometry, ChangeSidesTurnsEveryOtherSegmentAndBranchMoveShifts)
{
    qel_refptr<CALExtrusion> e(straightExtrusion(6, u"LSystem: Linked Circle"));
    e->setChangeSides(true);
    e->setBranchMove(constant(0.5f));
    leafOn(e.get());
    TPlantGenerateParams params;
    params.size = CVector3(1, 2, 1); // BranchMove scales with size y
    run(*e, params);
    const auto leaves = target->of("Base: Leafs");
    ASSERT_EQ(leaves.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const CMatrix& m = leaves[i].pieces.at(0).matrix;
        // A half turn about z flips the x axis, so the first matrix element is cos 180 = -1 on
        // even segments and stays 1 on odd ones.
        EXPECT_NEAR(m.get(0, 0), i % 2 == 0 ? -1.0f : 1.0f, 1e-5f); // turned about z on 0, 2, 4
        EXPECT_NEAR(m.getPosition().y, float(i) + 1.0f, 1e-5f);   // moved by 0.5 x 2
    }
    // The segment pieces move with their branches.
    EXPECT_NEAR(target->of("LSystem: Linked Circle").at(0).pieces.at(2).position().y, 3.0f, 1e-5f);
}

TEST_F(PlantGeometry, ThePlantFrameAndRepeatableDraws)
{
    qel_refptr<CALPlant> plant(new CALPlant());
    plant->generate(random, CVector3(1, 2, 3), CVector3(0, 0, 0), target.get());
    EXPECT_TRUE(target->emissions.empty()); // no element

    CALExtrusion* trunk = straightExtrusion(5, u"LSystem: Linked Circle");
    trunk->setRotation(new CVectorDefinition());
    trunk->getRotation()->setZ(ramp(0, 40, 21)); // a random bend per segment
    // The branching probability is drawn as well, so a different seed can change the number of
    // leaves and not just their place.
    trunk->setBranches(ramp(0, 1, 21));
    leafOn(trunk);
    plant->setElement(trunk);
    plant->setMovement(CVector3(0, 10, 0));
    random.seedX = 11;
    plant->generate(random, CVector3(1, 2, 3), CVector3(0, 90, 0), target.get());
    // A copy, since target is cleared and filled again before the comparison.
    const auto first = target->emissions;
    ASSERT_FALSE(first.empty());
    // The plant's position (1, 2, 3) plus its movement (0, 10, 0) gives (1, 12, 3). The 90 degree
    // turn about y leaves a movement along y as it is.
    const CVector3 base = target->of("LSystem: Linked Circle").at(0).pieces.at(0).position();
    EXPECT_NEAR(base.x, 1, 1e-5f);
    EXPECT_NEAR(base.y, 12, 1e-5f);
    EXPECT_NEAR(base.z, 3, 1e-5f);

    // Compares matrices bit for value without a tolerance: equal seeds must repeat the same
    // arithmetic exactly. Sizes are checked first so that the indexing stays in range.
    auto same = [](const std::vector<RecordingGenerateTarget::Emission>& a,
                   const std::vector<RecordingGenerateTarget::Emission>& b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].pieces.size() != b[i].pieces.size())
                return false;
            for (size_t j = 0; j < a[i].pieces.size(); ++j)
                for (int k = 0; k < 16; ++k)
                    if (a[i].pieces[j].matrix.m[k] != b[i].pieces[j].matrix.m[k])
                        return false;
        }
        return true;
    };
    target->emissions.clear();
    // Draws depend on the counter as well as on the seed, so it goes back to the start before each
    // repeat. Here both match the first run.
    random.counter = 0;
    plant->generate(random, CVector3(1, 2, 3), CVector3(0, 90, 0), target.get());
    EXPECT_TRUE(same(first, target->emissions));
    target->emissions.clear();
    random.counter = 0;
    // The counter is reset again, so the seed is the one input that differs from the first run.
    random.seedX = 12;
    plant->generate(random, CVector3(1, 2, 3), CVector3(0, 90, 0), target.get());
    EXPECT_FALSE(same(first, target->emissions));
}

TEST_F(PlantGeometry, OneModelGeneratesOnSeveralThreadsAtOnce)
{
    // The walk only reads the model: no reference count of it changes.
    qel_refptr<CALPlant> plant(new CALPlant());
    CALExtrusion* trunk = straightExtrusion(20, u"trunk");
    trunk->setRotation(new CVectorDefinition());
    trunk->getRotation()->setX(ramp(-20, 20, 21));
    CALExtrusion* branch = straightExtrusion(6, u"branch");
    leafOn(branch);
    trunk->addItems(branch);
    plant->setElement(trunk);
    // Taken once the tree is complete, because building it changes the counts. They are compared
    // again after the threads have ended.
    const int counts[] = {plant->getRefCount(), trunk->getRefCount(), branch->getRefCount(),
                          trunk->getRotation()->getX()->getRefCount()};
    std::vector<qel_refptr<RecordingGenerateTarget>> targets;
    for (int i = 0; i < 4; ++i)
        targets.emplace_back(new RecordingGenerateTarget());
    std::vector<std::thread> threads;
    // The index is captured by value because the loop goes on changing it. The plant and the
    // targets are captured by reference and outlive the threads, which are joined below.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            // The walk changes its random state and its target, so each thread has its own of both
            // and only the plant is shared. Equal seeds make the four results comparable.
            TPlantRandom own;
            own.seedX = 8;
            plant->generate(own, CVector3(0, 0, 0), CVector3(0, 0, 0), targets[i].get());
        });
    // Joining comes before any read of the targets, and a std::thread destroyed while still
    // joinable would end the process.
    for (std::thread& t : threads)
        t.join();
    for (int i = 1; i < 4; ++i) {
        ASSERT_EQ(targets[i]->emissions.size(), targets[0]->emissions.size());
        for (size_t e = 0; e < targets[0]->emissions.size(); ++e)
            for (size_t p = 0; p < targets[0]->emissions[e].pieces.size(); ++p)
                ASSERT_EQ(targets[i]->emissions[e].pieces[p].position(), targets[0]->emissions[e].pieces[p].position());
    }
    // Each of the 20 trunk segments grows a branch of 6 segments, and each of those one leaf: 120
    // pieces.
    EXPECT_EQ(targets[0]->pieceCount("Base: Leafs"), 20u * 6u);
    EXPECT_EQ(plant->getRefCount(), counts[0]);
    EXPECT_EQ(trunk->getRefCount(), counts[1]);
    EXPECT_EQ(branch->getRefCount(), counts[2]);
    EXPECT_EQ(trunk->getRotation()->getX()->getRefCount(), counts[3]);
}

TEST_F(PlantGeometry, ChildrenReachTheTargetBeforeTheirParent)
{
    qel_refptr<CALExtrusion> trunk(straightExtrusion(3, u"trunk"));
    CALExtrusion* branch = straightExtrusion(2, u"branch");
    trunk->addItems(branch);
    auto* leaf = leafOn(branch);
    leaf->setShapeName(CQelString(u"leaf"));
    auto* ring = new CALRingElement();
    ring->setShapeName(CQelString(u"ring"));
    // A ring without items still emits its empty list, so it shows up in the order below.
    ring->setItemsCount(0);
    trunk->addItems(ring);
    run(*trunk);
    std::string order;
    for (const auto& e : target->emissions)
        order += e.shape + " ";
    // For each of the three trunk segments the branch grows its two leaves, then emits itself,
    // then the ring follows. The trunk's own list comes last, after the children of its last
    // segment.
    EXPECT_EQ(order, "leaf leaf branch ring leaf leaf branch ring leaf leaf branch ring trunk ");
}

TEST_F(PlantGeometry, NullDefinitionsCountAsZeroAndNullChildrenAreSkipped)
{
    // As a file leaves them: every reference null.
    qel_refptr<CALExtrusion> e(new CALExtrusion());
    using Setter = void (CALExtrusion::*)(CVectorDefinition*);
    // One member pointer type serves the whole list, also for setters that a base class declares.
    for (Setter set : {Setter(&CALExtrusion::setTranslation), Setter(&CALExtrusion::setRotation),
                       Setter(&CALExtrusion::setSubRotation), Setter(&CALExtrusion::setCSubRotation),
                       Setter(&CALExtrusion::setSize), Setter(&CALExtrusion::setScale)})
        (e.get()->*set)(nullptr);
    e->setBranches(constant(1.0f)); // children grow in the frame a null Scale flattens
    e->setBranchMove(nullptr);
    // A null count does not mean no segments: the lists checked below still hold ten pieces each.
    e->setElementCount(nullptr);
    e->setElementSize(nullptr);
    leafOn(e.get());
    qel_refptr<CALRingElement> ring(new CALRingElement());
    ring->setRadius(nullptr);
    ring->setScale(nullptr);
    ring->setSize(nullptr);
    ring->setElementCount(constant(1.0f));
    ring->setElementBranches(constant(1.0f));
    // The null child comes before the real one, so the walk has to pass over it and carry on, not
    // stop there.
    ring->addItems(nullptr);
    ring->addItems(e.get());
    run(*ring);
    // Ten ring pieces, each growing the ten segments of the extrusion, each
    // of those a leaf.
    const auto plain = target->of("");
    // Ten lists from the extrusion, one for each ring piece, plus the ring's own.
    ASSERT_EQ(plain.size(), 11u);
    for (const auto& emission : plain)
        EXPECT_EQ(emission.pieces.size(), 10u);
    EXPECT_EQ(target->pieceCount("Base: Leafs"), 100u);
    // The ring is the root, and a parent emits after its children, so its list is the last one.
    const auto& ringPieces = target->emissions.back().pieces;
    EXPECT_EQ(ringPieces.at(0).size.x, 0.0001f);
    EXPECT_EQ(target->of("").at(0).pieces.at(3).position().y, 0.0f); // no step
}

TEST_F(PlantGeometry, CountsAndDepthAreBounded)
{
    testsupport::LogCapture log;
    qel_refptr<CALExtrusion> e(straightExtrusion(INT32_MAX, u"LSystem: Linked Circle"));
    TPlantGenerateParams params;
    run(*e);
    EXPECT_EQ(target->emissions.at(0).pieces.size(), size_t(kMaxPlantPieces));
    // An infinite factor is capped at the largest count, in contrast to NaN, which yields no
    // pieces.
    params.countFactor = std::numeric_limits<float>::infinity();
    target->emissions.clear();
    e->setItemsCount(3);
    run(*e, params);
    EXPECT_EQ(target->emissions.at(0).pieces.size(), size_t(kMaxPlantPieces));

    // Twenty extrusions nested: each holds its frame and a segment's while
    // its child grows, so fifteen fit on the 32 entries.
    qel_refptr<CALExtrusion> top(straightExtrusion(1, u"level"));
    CALExtrusion* at = top.get();
    for (int i = 1; i < 20; ++i)
        at = static_cast<CALExtrusion*>(at->addItems(straightExtrusion(1, u"level")));
    log.clear();
    target->emissions.clear();
    // A fresh random keeps the work spent by the two capped walks above out of this one, so that
    // the depth of the stack is what stops it.
    TPlantRandom fresh;
    MatrixStack stack;
    top->generate(fresh, &stack, target.get(), TPlantGenerateParams());
    EXPECT_EQ(target->emissions.size(), 15u);
    // Each level has a single segment, so the level that does not fit is reached once and logged
    // once.
    EXPECT_EQ(log.countContaining("matrix stack"), 1);
    EXPECT_EQ(stack.getDepth(), 0);
}

TEST_F(PlantGeometry, OneGenerationDoesBoundedWork)
{
    // 400 segments, each growing a child of 400 segments: 160,000 pieces,
    // more than one generation may do.
    qel_refptr<CALExtrusion> trunk(straightExtrusion(400, u"trunk"));
    trunk->addItems(straightExtrusion(400, u"twig"));
    qel_refptr<CALPlant> plant(new CALPlant());
    plant->setElement(trunk.get());
    testsupport::LogCapture log;
    // Adds up list sizes and stores no pieces, which keeps a walk of this size cheap to check.
    struct Counter : CGenerateTarget {
        size_t pieces = 0;
        void emit(const CReferenceList<CALElementInfo>& list, const CVector3&, const CVector3&, const CVector3&,
                  CBrushInfo*, const CQelString&) override
        {
            pieces += list.getCount();
        }
    };
    qel_refptr<Counter> counter(new Counter());
    // A leftover of 5 would end the walk almost at once if it were still in force, and the lower
    // bound below would fail.
    random.workLeft = 5; // generate resets it
    plant->generate(random, CVector3(0, 0, 0), CVector3(0, 0, 0), counter.get());
    // The two bounds together show that the walk uses a good part of its budget before it stops
    // and never emits more than the budget allows.
    EXPECT_GT(counter->pieces, size_t(kPlantWorkBudget) / 2);
    EXPECT_LE(counter->pieces, size_t(kPlantWorkBudget));
    // Many trunk segments are still to come when the budget runs out, yet the message appears once
    // for the whole generation.
    EXPECT_EQ(log.countContaining("more work"), 1);
}

} // namespace
