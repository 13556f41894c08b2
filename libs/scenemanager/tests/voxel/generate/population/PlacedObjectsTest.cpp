// Placed objects, rocks, stone rings, trees and the entity post generator:
// what place registers (offsets, modes, rings, spawn records, refused
// variants), what generate draws (plant voxel, fir leaves and their variant,
// stone sizes, small tree box), and the first element of a generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "containers/Array3DYContainer.h"
#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "math/Noise.h"
#include "support/PlantFixtures.h"
#include "support/RecordingCreator.h"
#include "voxel/generate/PostElements.h"
#include "voxel/generate/population/EntityPostGenerator.h"
#include "voxel/generate/population/Rocks.h"
#include "voxel/generate/population/Trees.h"

namespace {

using scenetest::RecordingCreator;
using scenetest::solidCells;
using scenetest::voxelBox;

const SGeneratorWorld kWorld; // 4 voxels per metre

// Bundles a context with the list it fills. The info member points at this object's own elements
// vector, so use a Generated where it was constructed: a copy would still append to the source's
// list.
struct Generated {
    std::vector<qel_refptr<CGeneratePostElement>> elements;
    SObjectGenerateInfo info;

    // Derives the position in metres from the voxel's lower corner at 0.25 m per voxel, so voxel
    // (10, 63, 20) becomes (2.5, 15.75, 5).
    Generated(const CIVector3& voxel, int variant = 0)
    {
        info.voxel = voxel;
        info.position = CVector3(voxel.x * 0.25f, voxel.y * 0.25f, voxel.z * 0.25f);
        info.variant = variant;
        info.elements = &elements;
        info.world = &kWorld;
    }
};

// Two entities are placed at the same points, one without and one with an offset range, so the
// creator's records alternate: even indices belong to plain, odd ones to moved.
TEST(PlacedObjects, BaseOffsetIsOneSidedAndZeroKeepsThePoint)
{
    testsupport::NoiseSeedScope seed(31);
    qel_refptr<COstrelEntity> plain(new COstrelEntity());
    qel_refptr<COstrelEntity> moved(new COstrelEntity());
    moved->setRandomOffset(CVector3(4.0f, 0.0f, 4.0f));
    RecordingCreator creator;
    SPlacementInfo info;
    for (int i = 0; i < 200; ++i) {
        // x grows and z falls, so the offset is tested on both sides of zero. At i = 199 the point
        // is (258.7, 39.9, -139.3).
        const CVector3 p(1.3f * i, 20.0f + 0.1f * i, -0.7f * i);
        plain->place(&p, &info, &creator);
        moved->place(&p, &info, &creator);
        // Asserted, not expected, because the two records are read by index next. It also proves
        // that one place call leaves one record.
        ASSERT_EQ(creator.objects.size(), 2u * (i + 1));
        const auto& a = creator.objects[2 * i];
        const auto& b = creator.objects[2 * i + 1];
        EXPECT_EQ(a.position, p);
        EXPECT_EQ(a.variant, 0);
        // The range reaches from the point towards positive x and z, not around it. A point at x =
        // 13 with range 4 may land in 13 to 17, but not at 12.
        EXPECT_GE(b.position.x - p.x, 0.0f);
        EXPECT_LE(b.position.x - p.x, 4.0f);
        EXPECT_GE(b.position.z - p.z, 0.0f);
        EXPECT_LE(b.position.z - p.z, 4.0f);
        // The y range is 0, so the height has to come through unchanged, to the last bit.
        EXPECT_EQ(b.position.y, p.y);
    }
    EXPECT_EQ(plain->getPlacedCount(), 200);
    EXPECT_EQ(moved->getClassName(), CQelString(u"COstrelEntity"));
}

// A variant has to fit in 12 bits: 4095 is the highest accepted, 4096 = 2^12 the first refused. A
// refusal returns false, records nothing and logs one line.
TEST(PlacedObjects, VariantsOutsideTwelveBitsAreRefused)
{
    RecordingCreator creator;
    qel_refptr<COstrelEntity> e(new COstrelEntity());
    testsupport::LogCapture log;
    EXPECT_TRUE(creator.addObject(e.get(), 4095, CVector3(0, 0, 0)));
    EXPECT_FALSE(creator.addObject(e.get(), 4096, CVector3(0, 0, 0)));
    EXPECT_FALSE(creator.addObject(e.get(), -1, CVector3(0, 0, 0)));
    EXPECT_EQ(creator.objects.size(), 1u);
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(PlacedObjects, SimplePlantSitsOneAboveTheGroundVoxel)
{
    qel_refptr<COstrelSimplePlantEntity> plant(new COstrelSimplePlantEntity());
    EXPECT_EQ(plant->getPlantType(), 42);
    // The type set is 65613, yet the cell is expected to hold 77, the part in the low 16 bits.
    plant->setPlantType(0x10000 + 77);
    Generated g(CIVector3(10, 63, 20));
    plant->generate(&g.info, nullptr);
    ASSERT_EQ(g.elements.size(), 1u);
    // The second vector is a size, not a corner: the box covers y 56 to 71 and z 12 to 27, which
    // leaves room around the expected cell (10, 64, 20).
    auto box = voxelBox(CIVector3(0, 56, 12), CIVector3(16, 16, 16));
    g.elements[0]->apply(box.get(), nullptr);
    // Counting the whole box proves that nothing was drawn beside the one plant cell, the ground
    // voxel at y 63 included.
    EXPECT_EQ(solidCells(*box), 1);
    EXPECT_EQ(box->getData(CIVector3(10, 64, 20)), TOstrelData(77, 0, 0));
}

TEST(PlacedObjects, GameEntitySpawnRecordsAndSpace)
{
    qel_refptr<COstrelGameEntity> game(new COstrelGameEntity());
    game->setEntityClass(u"Wolf");
    game->setRandomRotation(false);
    RecordingCreator creator;
    SPlacementInfo info;
    const CVector3 p(10.0f, 30.0f, -4.0f);
    game->place(&p, &info, &creator);
    ASSERT_EQ(creator.entities.size(), 1u);
    const TCreateGameEntity& r = creator.entities[0];
    EXPECT_EQ(r.entityClass, CQelString(u"Wolf"));
    // The spawn point lies 1.5 m above the placed point, and the box extends 1 m to each side of
    // the raised point: y 31.5 gives 30.5 to 32.5.
    EXPECT_EQ(r.position, CVector3(10.0f, 31.5f, -4.0f));
    // With random rotation off the heading has to be exactly 0, so no tolerance is given.
    EXPECT_EQ(r.rotation[2], 0.0f);
    EXPECT_EQ(r.boxMin, CVector3(9.0f, 30.5f, -5.0f));
    EXPECT_EQ(r.boxMax, CVector3(11.0f, 32.5f, -3.0f));
    EXPECT_EQ(r.entityId, -1);
    EXPECT_TRUE(creator.objects.empty()) << "no space asked, no object record";

    // From here a place call leaves two records, a spawn record and an object record. The object
    // keeps the unraised point p, while the spawn record is again raised.
    game->setGenerateSpace(true);
    game->setRandomRotation(true);
    game->place(&p, &info, &creator);
    ASSERT_EQ(creator.objects.size(), 1u);
    EXPECT_EQ(creator.objects[0].position, p);
    // Index 1 is the second place call, the first one made with random rotation on. The heading is
    // in degrees, with 360 itself excluded.
    const float heading = creator.entities[1].rotation[2];
    EXPECT_GE(heading, 0.0f);
    EXPECT_LT(heading, 360.0f);
    {
        // Sets the seed already in force once more. The heading must depend on seed and place
        // alone, so renewing the seed must not change it.
        testsupport::NoiseSeedScope seed(getNoiseSeed());
        EXPECT_EQ(COstrelGameEntity::headingAt(p), heading) << "the same seed and place, the same heading";
    }
    EXPECT_EQ(game->getPlacedCount(), 2);

    Generated g(CIVector3(4, 8, 12));
    game->generate(&g.info, nullptr);
    ASSERT_EQ(g.elements.size(), 1u);
    // The reserved space starts at the voxel and spans 8 voxels per axis, 2 m at 4 voxels per
    // metre, the same width as the spawn box above.
    const CIntBox b = g.elements[0]->getBox();
    EXPECT_EQ(b.m_min, CIVector3(4, 8, 12));
    EXPECT_EQ(b.m_max, CIVector3(12, 16, 20));
}

TEST(Trees, TrunkHeightsModelIndexAndFir)
{
    testsupport::NoiseSeedScope seed(5);
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    tree->setFir(true);
    struct Case {
        float start, end, lo, hi;
    };
    // The limits are not simply start and end. Start 4 with end 8 must give exactly 8, and an end
    // of 10 below the start of 20 must still give 20 to 30, not less than the start.
    for (const Case& c : {Case{4, 8, 8, 8}, Case{20, 10, 20, 30}}) {
        tree->setStartHeight(c.start);
        tree->setEndHeight(c.end);
        for (int i = 0; i < 100; ++i) {
            const float h = tree->trunkHeightAt(CIVector3(i * 7, 40 + i, -i * 3));
            EXPECT_GE(h, c.lo);
            EXPECT_LE(h, c.hi);
        }
    }
    Generated g(CIVector3(8, 80, 8), 0);
    tree->generate(&g.info, nullptr);
    ASSERT_EQ(g.elements.size(), 1u);
    // The cast is unchecked. It relies on a tree entity appending a CGenerateTreeElement; the
    // assertion before it only guards the index.
    auto* element = static_cast<CGenerateTreeElement*>(g.elements[0].get());
    EXPECT_FALSE(element->getModel()) << "a fir";
    EXPECT_EQ(element->getModelIndex(), 0);
    EXPECT_FALSE(element->getSmall());

    // Variant 1 asks for the small tree, variant 0 above for the full one. A fresh context keeps
    // the new element at index 0.
    Generated small(CIVector3(8, 80, 8), 1);
    tree->generate(&small.info, nullptr);
    auto* s = static_cast<CGenerateTreeElement*>(small.elements[0].get());
    ASSERT_TRUE(s->getSmall());
    const CIntBox b = s->getBox();
    const float h = s->getHeight();
    // The height is in metres and the box in voxels, hence the factor 4 and the rounding: 2.3 m
    // gives 9.2 and so 9 voxels.
    EXPECT_EQ(b.m_max.x - b.m_min.x, static_cast<int>(std::lround(h * 4.0f))) << "as wide as it is high";
}

// A tree element whose columns report one climate.
class ClimateTreeElement : public CGenerateTreeElement {
public:
    using CGenerateTreeElement::CGenerateTreeElement;
    // Starts out cold: 0.1 lies below the limit of 0.25 that the fir climate test uses. Tests may
    // change it between calls.
    float climate = 0.1f;

protected:
    // Ignores the slices and the column, so the tests can pass a null container and still have a
    // climate. Returning true marks the climate as known.
    bool columnClimate(CArraySliceContainer*, int, int, float* c) const override
    {
        *c = climate;
        return true;
    }
};

TEST(Trees, FirLeavesRiseFromTheCrownStartAndColdColumnsGetVariant26)
{
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    tree->setFir(true);
    SObjectGenerateInfo info;
    // 4.125 m is 16.5 voxels, the middle of voxel 16, so the trunk column is x = z = 16. 10 m puts
    // the foot at y = 40.
    info.position = CVector3(4.125f, 10.0f, 4.125f);
    qel_refptr<ClimateTreeElement> fir(new ClimateTreeElement(kWorld, info, 0, tree.get(), 10.0f, 6.0f, false));
    auto box = voxelBox(CIVector3(0, 30, 0), CIVector3(32, 90, 32));
    fir->apply(box.get(), nullptr);
    std::vector<int> leafRows;
    // Walks the trunk column over the full height of the box, y 30 to 119. Leaves sit in the same
    // column as the trunk, so a row from 40 to 78 must hold one or the other, with no gap.
    for (int y = 30; y < 120; ++y) {
        const TOstrelData& cell = box->getData(CIVector3(16, y, 16));
        if (cell.getType() == 43u) {
            leafRows.push_back(y);
            // Only the low five bits hold the variant, so the mask keeps the other bits of the
            // word out of the comparison.
            EXPECT_EQ(cell.getData2() & 0x1Fu, 26u);
        } else if (y >= 40 && y < 79) {
            EXPECT_EQ(cell.getType(), 6u) << "trunk at " << y;
        }
    }
    // Stops here when no leaf was found, since front and back of an empty vector are undefined.
    ASSERT_FALSE(leafRows.empty());
    // With the foot at y 40, 2 m add 8 voxels and 10 m add 40, which gives rows 48 and 80.
    EXPECT_EQ(leafRows.front(), 48) << "y + 2 m";
    EXPECT_EQ(leafRows.back(), 80) << "y + 10 m";

    // Changes the climate of an element that has already drawn. firLeafVariant must ask for it
    // again; a variant kept from apply would still be 26.
    fir->climate = 0.8f;
    const int warm = fir->firLeafVariant(nullptr);
    EXPECT_GE(warm, 16);
    EXPECT_LE(warm, 25);
    // The plain class with null slices finds no climate and falls back to 16. That is also the
    // lowest warm variant, so the value alone does not tell the two cases apart.
    qel_refptr<CGenerateTreeElement> plain(new CGenerateTreeElement(kWorld, info, 0, tree.get(), 10.0f, 6.0f, false));
    EXPECT_EQ(plain->firLeafVariant(nullptr), 16) << "no climate known";
}

// The generation workers draw a tree's models unlocked: freezing the tree
// freezes every part of them, shared ones too, and the tree then takes no
// further model.
TEST(Trees, FreezingATreeFreezesItsModelsDownToEveryKnot)
{
    qel_refptr<CALExtrusion> trunk(scenetest::straightExtrusion(3, u"LSystem: Linked Circle"));
    qel_refptr<CALExtrusion> branch(scenetest::straightExtrusion(2, u"LSystem: Linked Circle"));
    // One ramp serves as the branch move of both extrusions, so the freeze reaches it, and the
    // knot in it, by two routes.
    qel_refptr<CValueDefinition> shared(scenetest::ramp(0.0f, 1.0f, 2));
    qel_refptr<CAnimatedSpline> knot(new CAnimatedSpline());
    shared->addItems(knot.get());
    trunk->setBranchMove(shared.get());
    branch->setBranchMove(shared.get());
    // The ring hangs below the branch and directly below the trunk, so a walk over the model meets
    // it twice and has to cope with a part that is already frozen.
    qel_refptr<CALRingElement> ring(new CALRingElement());
    branch->addItems(ring.get());
    trunk->addItems(branch.get());
    trunk->addItems(ring.get()); // shared below two parents
    qel_refptr<CALPlant> plant(new CALPlant());
    plant->setElement(trunk.get());
    qel_refptr<CALPlant> loose(new CALPlant());
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    tree->addPlantsInstance(plant.get());

    // The model is complete by now. This order matters, because a frozen tree takes no more
    // models, as the end of the test shows.
    tree->freezeAll();
    EXPECT_TRUE(tree->isFrozen() && plant->isFrozen() && trunk->isFrozen() && branch->isFrozen());
    // Checks parts reached through getters, not through the item lists: the ring's radius, then
    // the z part of that radius.
    EXPECT_TRUE(ring->isFrozen() && ring->getRadius()->isFrozen() && ring->getRadius()->getZ()->isFrozen());
    EXPECT_TRUE(shared->isFrozen() && knot->isFrozen());
    EXPECT_TRUE(trunk->getTranslation()->getY()->isFrozen() && trunk->getElementCSubRotation()->isFrozen());
    EXPECT_FALSE(loose->isFrozen()) << "a model the tree does not hold";
    testsupport::LogCapture log;
    // A refused model yields null, leaves the count at 1 and stays unfrozen itself, so its owner
    // can still change it.
    EXPECT_EQ(tree->addPlantsInstance(loose.get()), nullptr);
    EXPECT_EQ(tree->getPlantsInstanceCount(), 1);
    EXPECT_FALSE(loose->isFrozen());
}

// A tree that is neither a fir nor given a model still appends its element. Applying that element
// must be harmless and leave the box empty.
TEST(Trees, ModelTreeWithoutModelsDrawsNothing)
{
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    Generated g(CIVector3(16, 40, 16));
    tree->generate(&g.info, nullptr);
    ASSERT_EQ(g.elements.size(), 1u);
    auto box = voxelBox(CIVector3(0, 30, 0), CIVector3(32, 64, 32));
    g.elements[0]->apply(box.get(), nullptr);
    EXPECT_EQ(solidCells(*box), 0);
}

TEST(Rocks, SingleClusterAndRingRegistrations)
{
    testsupport::NoiseSeedScope seed(901);
    RecordingCreator creator;
    SPlacementInfo info;
    qel_refptr<COstrelRock> rock(new COstrelRock());
    // The offset range is set on purpose: a single rock has to ignore it and be recorded exactly
    // at p.
    rock->setRandomOffset(CVector3(4, 4, 4));
    const CVector3 p(12.0f, 20.0f, 7.0f);
    rock->place(&p, &info, &creator);
    ASSERT_EQ(creator.objects.size(), 1u);
    EXPECT_EQ(creator.objects[0].position, p);

    rock->setRockMode(1);
    bool sawNone = false;
    for (int i = 0; i < 400; ++i) {
        creator.objects.clear();
        const CVector3 q(0.77f * i, 20.0f, 1.31f * i);
        rock->place(&q, &info, &creator);
        const int n = static_cast<int>(creator.objects.size());
        // Repeats a noise draw, taken 39 above the point, to learn which upper bound holds: 19
        // objects from 0.5 on, 24 below that.
        const bool sIsOne = interpolatedNoise3D(CVector3(q.x, q.y + 39, q.z)) >= 0.5f;
        EXPECT_LE(n, sIsOne ? 19 : 24);
        // A second draw, 43 above the point, can cancel the cluster: below 0.04 no object may be
        // recorded.
        if (interpolatedNoise3D(CVector3(q.x, q.y + 43, q.z)) < 0.04f) {
            EXPECT_EQ(n, 0);
            sawNone = true;
        }
        // Cluster stones stand on the ground height reported by the creator, not at the y of the
        // point passed in.
        for (const auto& o : creator.objects)
            EXPECT_EQ(o.position.y, creator.ground);
    }
    (void)sawNone;
    // A mode without a layout must place nothing, instead of falling back to another one.
    rock->setRockMode(7);
    creator.objects.clear();
    rock->place(&p, &info, &creator);
    EXPECT_TRUE(creator.objects.empty());

    qel_refptr<COstrelStoneRing> ring(new COstrelStoneRing());
    creator.objects.clear();
    ring->place(&p, &info, &creator);
    // Noise in 0 to 1, scaled by 4 and raised by 6, is truncated to the number of outer stones:
    // 0.5 gives 8. The centre stone comes on top, so 9 records are then expected.
    const int n = static_cast<int>(interpolatedNoise3D(CVector3(p.x, p.y + 1043, p.z)) * 4 + 6);
    ASSERT_EQ(static_cast<int>(creator.objects.size()), n + 1);
    // The centre stone is registered last and marked by variant 1; the outer ones have variant 0.
    // The first outer stone lies straight along positive x, so its z equals the centre's.
    EXPECT_EQ(creator.objects.back().variant, 1);
    EXPECT_EQ(creator.objects.back().position, p);
    EXPECT_EQ(creator.objects.front().variant, 0);
    EXPECT_GT(creator.objects.front().position.x, p.x);
    EXPECT_EQ(creator.objects.front().position.z, p.z);
}

TEST(Rocks, FieldIsOneSidedItsTriesCappedAndSizesPositive)
{
    testsupport::NoiseSeedScope seed(3);
    RecordingCreator creator;
    SPlacementInfo info;
    qel_refptr<COstrelRock> rock(new COstrelRock());
    rock->setRockMode(2);
    int total = 0;
    for (int i = 0; i < 20; ++i) {
        creator.objects.clear();
        const CVector3 p(40.0f * i, 20.0f, 13.0f * i);
        rock->place(&p, &info, &creator);
        total += static_cast<int>(creator.objects.size());
        for (const auto& o : creator.objects) {
            // The field spreads towards negative x and z only. For p.x = 40 the stones lie between
            // 12.7 and 40.
            EXPECT_LE(o.position.x, p.x);
            EXPECT_LE(o.position.z, p.z);
            EXPECT_GE(o.position.x, p.x - 27.3f);
        }
    }
    // Without at least one stone the checks in the loop above would pass without having compared
    // anything.
    EXPECT_GT(total, 0);

    testsupport::LogCapture log;
    // Each component of a size has to be above zero. One bad component (x = 0 here, y = -1 below)
    // refuses the whole vector with one log line, and the old size (2, 1, 2) stays.
    rock->setMinSize(CVector3(0.0f, 1.0f, 2.0f));
    rock->setMaxSize(CVector3(1.0f, -1.0f, 2.0f));
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(rock->getMinSize(), CVector3(2.0f, 1.0f, 2.0f));
    // Tiny but positive, so it meets the rule for sizes. The work for one field must stay bounded
    // even then, measured here by the height queries.
    rock->setMinSize(CVector3(0.001f, 1.0f, 0.001f));
    creator.objects.clear();
    // The fields placed above have queried heights too, so the count restarts for this one call.
    creator.heightQueries = 0;
    const CVector3 p(5, 20, 5);
    rock->place(&p, &info, &creator);
    EXPECT_LE(creator.heightQueries, COstrelRock::kMaxFieldTries);

    rock->setRockMode(3);
    creator.objects.clear();
    // Restores a normal size, since the tiny one is still set and the spacing checked below
    // depends on it.
    rock->setMinSize(CVector3(2.0f, 1.0f, 2.0f));
    rock->place(&p, &info, &creator);
    ASSERT_GE(creator.objects.size(), 4u);
    ASSERT_LE(creator.objects.size(), 9u);
    // Mode 3 piles the stones up at the point. With a y size of 1 they lie 1, 3, 5 and so on above
    // the ground, in the order in which they are registered.
    for (size_t i = 0; i < creator.objects.size(); ++i)
        EXPECT_EQ(creator.objects[i].position, CVector3(5.0f, creator.ground + (2 * i + 1) * 1.0f, 5.0f));
}

TEST(Rocks, StoneSizesFollowTheVoxel)
{
    qel_refptr<COstrelRock> rock(new COstrelRock());
    // Equal minimum and maximum leave no room for variation, so the rock's box must match that of
    // an element built directly with this size.
    rock->setMinSize(CVector3(3, 2, 3));
    rock->setMaxSize(CVector3(3, 2, 3));
    rock->setBlockType(33);
    const CIVector3 v(40, 80, -12);
    Generated g(v);
    rock->generate(&g.info, nullptr);
    ASSERT_EQ(g.elements.size(), 1u);
    qel_refptr<CGenerateStoneElement> exact(new CGenerateStoneElement(kWorld, v, CVector3(3, 2, 3), 0.0f, 33));
    EXPECT_EQ(g.elements[0]->getBox().m_min, exact->getBox().m_min);
    EXPECT_EQ(g.elements[0]->getBox().m_max, exact->getBox().m_max);

    qel_refptr<COstrelStoneRing> ring(new COstrelStoneRing());
    for (int i = 0; i < 50; ++i) {
        Generated centre(CIVector3(i * 11, 70, -i * 5), 1);
        ring->generate(&centre.info, nullptr);
        ASSERT_EQ(centre.elements.size(), 1u);
        // The smallest stone allowed at the centre, on the same voxel. The real one must enclose
        // it in x and z; the height is not compared.
        qel_refptr<CGenerateStoneElement> least(
            new CGenerateStoneElement(kWorld, centre.info.voxel, CVector3(2, 1, 2), 0.0f, 2));
        const CIntBox b = centre.elements[0]->getBox(), l = least->getBox();
        EXPECT_LE(b.m_min.x, l.m_min.x);
        EXPECT_GE(b.m_max.x, l.m_max.x);
        EXPECT_LE(b.m_min.z, l.m_min.z);
        EXPECT_GE(b.m_max.z, l.m_max.z);
    }
}

// Appends two dots.
class TwoDots : public COstrelEntity {
public:
    // Uses neither the creator nor the entity's settings. The second dot lies one voxel further
    // along x, so the caller can tell by position which one it got.
    void generate(SObjectGenerateInfo* context, COzeCreatorInterface*) override
    {
        for (int i = 0; i < 2; ++i)
            context->elements->push_back(qel_refptr<CGeneratePostElement>(
                new CGenerateSingleDotElement(*context->world, context->voxel + CIVector3(i, 0, 0), TOstrelData(9, 0, 0))));
    }
};

TEST(EntityPostGenerator, FirstElementOrNull)
{
    qel_refptr<COstrelEntity> two(new TwoDots());
    qel_refptr<CEntityPostGenerator> gen(new CEntityPostGenerator(two.get(), 0));
    // createElement hands back only the first element: the dot at (3, 4, 5), not the one at (4, 4,
    // 5).
    qel_refptr<CGeneratePostElement> first = gen->createElement(kWorld, CIVector3(3, 4, 5));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPosition(), CIVector3(3, 4, 5));

    // A plant entity with nothing set yields no element. That case and a missing entity both have
    // to end in null, so callers must check the result.
    qel_refptr<COstrelEntity> plant(new COstrelPlantEntity());
    EXPECT_FALSE(CEntityPostGenerator(plant.get(), 0).createElement(kWorld, CIVector3(0, 0, 0)));
    EXPECT_FALSE(CEntityPostGenerator(nullptr, 0).createElement(kWorld, CIVector3(0, 0, 0)));

    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    tree->setFir(true);
    // The second argument is the variant handed on to generate; 1 has to come out as the small
    // tree.
    qel_refptr<CEntityPostGenerator> grown(new CEntityPostGenerator(tree.get(), 1));
    qel_refptr<CGeneratePostElement> t = grown->createElement(kWorld, CIVector3(8, 40, 8));
    ASSERT_TRUE(t);
    EXPECT_TRUE(static_cast<CGenerateTreeElement*>(t.get())->getSmall());
    EXPECT_EQ(t->getPosition(), CIVector3(8, 40, 8));
}

} // namespace

namespace {

TEST(Trees, BranchesEndInLeavesPointingToTheirTips)
{
    qel_refptr<COstrelTreeEntity> tree(new COstrelTreeEntity());
    SObjectGenerateInfo info;
    info.position = CVector3(8.0f, 8.0f, 8.0f);
    qel_refptr<CGenerateTreeElement> element(new CGenerateTreeElement(kWorld, info, 0, tree.get(), 8.0f, 4.0f, false));
    auto box = voxelBox(CIVector3(0, 0, 0), CIVector3(64, 64, 64));
    CMatrix frame;
    frame.LoadIdentity();
    // Voxel (32, 16, 32) in a box of 64 voxels per side, so the 3 m trunk and its branches have
    // room on each side.
    frame.setPosition(CVector3(8.0f, 4.0f, 8.0f));
    // Called directly, without apply, so the box holds nothing but the branches drawn from this
    // frame.
    element->drawBranches(box.get(), frame, 3.0f, 0.125f, 0);
    int leaves = 0, wood = 0;
    for (int z = 0; z < 64; ++z)
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const TOstrelData& c = box->getData(CIVector3(x, y, z));
                if (c.getType() == 35u) {
                    ++leaves;
                    EXPECT_GT(c.getTargetPosition().y, 0) << "tips lie above the branch starts";
                } else if (c.getType() == 6u) {
                    ++wood;
                }
            }
    // Three leaves, near the shared fork; a later branch's tube may cover
    // an earlier leaf.
    EXPECT_GE(leaves, 1);
    EXPECT_LE(leaves, 3);
    // A trunk of 3 m in a single column takes about 3 * 4 = 12 voxels, so more than 12 shows that
    // wood was drawn beyond that.
    EXPECT_GT(wood, 12) << "the trunk (3 m) and three branches";
    // The trunk runs up from the origin.
    EXPECT_EQ(box->getData(CIVector3(32, 20, 32)).getType(), 6u);
}

} // namespace
