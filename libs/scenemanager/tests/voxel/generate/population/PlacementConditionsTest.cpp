// Placement conditions and distribution types: the trapezoid with its
// draws only inside a margin, the sharp water limits, probabilities, the
// placement draw's sampling, the frozen population, condition lists, group
// sizes, the share of group offsets outside the disc over 10^5 draws, and
// the same candidates and first objects whatever the job interleaving.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

#include "core/LogCapture.h"
#include "core/NoiseSeedScope.h"
#include "math/Noise.h"
#include "system/JobQueue.h"
#include "voxel/generate/population/Distribution.h"
#include "voxel/generate/population/PlacedObjects.h"

namespace {

// Height and y are set to the same value: conditions may read the height, while random draws
// sample the position. The remaining fields keep their defaults, and tests set the ones they need.
SPlacementInfo pointAt(float x, float y, float z)
{
    SPlacementInfo info;
    info.position = CVector3(x, y, z);
    info.height = y;
    return info;
}

// A condition accepts from startFull to endFull, both included, and refuses at or beyond start and
// end unless these coincide with the full range. Only strictly between the two limits does it
// draw. With 0, 1, 3, 4 the values 1 and 3 pass, 0 and 4 fail, and 0.5 is drawn.
TEST(PlacementConditions, RangeDecidesInAndOutsideTheFullRangeWithoutADraw)
{
    testsupport::NoiseSeedScope seed(1234);
    struct Case {
        float start, startFull, endFull, end, value;
        bool accepted, drawn;
    };
    const Case cases[] = {
        {0, 1, 3, 4, 1, true, false},         // startFull
        {0, 1, 3, 4, 3, true, false},         // endFull
        {0, 1, 3, 4, 0, false, false},        // start below startFull
        {0, 1, 3, 4, 4, false, false},        // end
        {0, 0, 45, 60, 0, true, false},       // start = startFull = value
        {0, 0, 0.8f, 0.85f, 0, true, false},  // the content's vegetation range
        {0, 0, 4096, 4096, 0, true, false},   // initial bounds
        {0, 0, 4096, 4096, 4096, true, false},
        {0, 0, 4096, 4096, -0.5f, false, false},
        {0, 0, 4096, 4096, 4096.5f, false, false},
        {0, 0.005f, 10, 20, 0.002f, false, true}, // a margin of 0.01 or less refuses after its draw
        {0, 1, 3, 4, 0.5f, false, true},          // inside a margin: drawn (answer checked below)
    };
    for (const Case& c : cases) {
        qel_refptr<COzeHeightCondition> range(new COzeHeightCondition());
        range->setData(c.start, c.startFull, c.endFull, c.end);
        EXPECT_EQ(range->getStart(), c.start);
        EXPECT_EQ(range->getStartFull(), c.startFull);
        EXPECT_EQ(range->getEndFull(), c.endFull);
        EXPECT_EQ(range->getEnd(), c.end);
        SPlacementInfo info = pointAt(3.0f, c.value, 5.0f);
        // The counter rises by one with each draw, so it shows whether the condition used noise at
        // all. It matters beyond this check, because the counter also selects the sample of the
        // next draw.
        int counter = 0;
        const bool answer = range->check(&info, &counter);
        EXPECT_EQ(counter, c.drawn ? 1 : 0) << c.value;
        // At 0.5 the answer depends on the noise, so only the number of draws is compared for that
        // case.
        if (c.value != 0.5f) {
            EXPECT_EQ(answer, c.accepted) << c.value;
        }
    }
}

TEST(PlacementConditions, MarginsAcceptWithTheLinearShareOfDraws)
{
    testsupport::NoiseSeedScope seed(99);
    qel_refptr<COzeAngleCondition> angle(new COzeAngleCondition());
    // The share falls linearly across a margin: 2.5 of the 10 degrees from 0 gives 0.25, and (40 -
    // 35) / (40 - 20) gives 0.25 on the upper side.
    angle->setData(0.0f, 10.0f, 20.0f, 40.0f);
    // At 2.5 in the lower margin a quarter, at 35 in the upper one a quarter.
    // On whole metres the draws are lattice values, spread evenly over
    // [0, 1); between lattice points they gather about 0.5.
    for (float value : {2.5f, 35.0f}) {
        int accepted = 0;
        const int n = 4000;
        for (int i = 0; i < n; ++i) {
            // Lays the 4000 samples out as distinct points on a grid 64 wide, so no draw is simply
            // a repeat of the same position.
            SPlacementInfo info = pointAt(static_cast<float>(i % 64), 10.0f, static_cast<float>(i / 64));
            info.slopeAngle = value;
            int counter = 0;
            accepted += angle->check(&info, &counter) ? 1 : 0;
        }
        // The spread of such a share over 4000 independent draws is about 0.007, so 0.04 leaves
        // ample room while still noticing a wrong slope.
        EXPECT_NEAR(accepted / double(n), 0.25, 0.04) << value;
    }
}

TEST(PlacementConditions, PlainClassesSharpLimitsAndProbabilities)
{
    testsupport::NoiseSeedScope seed(7);
    SPlacementInfo info = pointAt(1.0f, 2.0f, 3.0f);
    int counter = 0;
    // The plain range class refuses and the plain base class accepts, both without a draw. A
    // subclass that forgets its own check inherits one of these answers.
    EXPECT_FALSE(COzeRangeCondition().check(&info, &counter));
    EXPECT_TRUE(COzeBaseCondition().check(&info, &counter));
    EXPECT_FALSE(COzeNeverCondition().check(&info, &counter));
    EXPECT_EQ(counter, 0);

    struct Depth {
        float depth;
        bool low, water, none;
    };
    // The depths probe the edges: 0.25 counts as low water but 0.1 does not, 2.25 as water but 2.0
    // does not, and only 0 as no water. Depths such as 0.1, 1.5 and 2.0 match none of the three.
    for (const Depth& d : {Depth{1.5f, false, false, false}, Depth{0.25f, true, false, false},
                           Depth{2.0f, false, false, false}, Depth{2.25f, false, true, false},
                           Depth{0.0f, false, false, true}, Depth{0.1f, false, false, false}}) {
        info.waterDepth = d.depth;
        EXPECT_EQ(COzeLowWaterCondition().check(&info, &counter), d.low) << d.depth;
        EXPECT_EQ(COzeWaterCondition().check(&info, &counter), d.water) << d.depth;
        EXPECT_EQ(COzeNoWaterCondition().check(&info, &counter), d.none) << d.depth;
    }
    // Ground 1 is green, 5 and 206 are sand, and 2 is neither.
    for (int ground : {1, 5, 206, 2}) {
        info.groundType = ground;
        EXPECT_EQ(COzeGreenCondition().check(&info, &counter), ground == 1);
        EXPECT_EQ(COzeSandCondition().check(&info, &counter), ground == 5 || ground == 206);
    }
    EXPECT_EQ(counter, 0);

    qel_refptr<COzeProbabilityCondition> p(new COzeProbabilityCondition());
    EXPECT_EQ(p->getProbability(), 1.0f);
    qel_refptr<COzeProbabilityCondition> never(new COzeProbabilityCondition());
    never->setProbability(0.0f);
    for (int i = 0; i < 500; ++i) {
        SPlacementInfo at = pointAt(0.13f * i, 5.0f * i, -0.29f * i);
        int c = 0;
        // Even the certain answers, probability 1 and 0, take their draw, so the counter reaches
        // 2. Skipping it would shift the samples of the conditions that follow.
        EXPECT_TRUE(p->check(&at, &c));
        EXPECT_FALSE(never->check(&at, &c));
        EXPECT_EQ(c, 2);
    }
    // Vegetation probability: scal * level + add.
    qel_refptr<COzeVegetationLevelPropability> veg(new COzeVegetationLevelPropability());
    // A factor of 0 removes the vegetation level from the sum, so the probability is just the
    // added term: first 1, then 0.
    veg->setScal(0.0f);
    veg->setAdd(1.0f);
    int c = 0;
    EXPECT_TRUE(veg->check(&info, &c));
    veg->setAdd(0.0f);
    EXPECT_FALSE(veg->check(&info, &c));

    // The reported names must keep this exact spelling; tidying them up would fail here.
    EXPECT_EQ(COzeTemperaturCondition().getClassName(), CQelString(u"COzeTemperaturCondition"));
    EXPECT_EQ(COzeVegetationLevelPropability().getClassName(), CQelString(u"COzeVegetationLevelPropability"));
    EXPECT_EQ(COzeNoWaterCondition().getClassName(), CQelString(u"COzeNoWaterCondition"));
}

TEST(PlacementConditions, SuccessiveDrawsSampleFourUnitsApartAlongY)
{
    testsupport::NoiseSeedScope seed(4242);
    const SPlacementInfo info = pointAt(1.5f, 10.25f, -3.5f);
    int counter = 0;
    const float first = info.random(&counter);
    const float second = info.random(&counter);
    EXPECT_EQ(counter, 2);
    // The counter is raised before sampling, so the first draw uses y + 1 and the second y + 2: 4
    // * 11.25 = 45, then 4 * 12.25 = 49. x and z are only scaled, to 10.5 and -17.5.
    EXPECT_EQ(first, interpolatedNoise3D(CVector3(7.0f * 1.5f, 4.0f * 11.25f, 5.0f * -3.5f)));
    EXPECT_EQ(second, interpolatedNoise3D(CVector3(7.0f * 1.5f, 4.0f * 12.25f, 5.0f * -3.5f)));
    EXPECT_NE(first, second);
    // The info is const and the counter holds the only state, so a counter starting at 0 again
    // repeats the first draw.
    int again = 0;
    EXPECT_EQ(info.random(&again), first);
}

TEST(PlacementConditions, FrozenObjectsRefuseEverySetterWithOneLogLine)
{
    qel_refptr<COzeRangeCondition> range(new COzeSunPositionCondition());
    qel_refptr<CPoisonDiskDistribution> dist(new CPoisonDiskDistribution());
    qel_refptr<COstrelEntity> entity(new COstrelEntity());
    dist->addConditions(range.get());
    entity->setDistributionType(dist.get());
    // Freezing the entity passes down to its distribution and from there to the conditions, so the
    // links have to be in place beforehand.
    entity->freezeAll();
    EXPECT_TRUE(range->isFrozen());
    EXPECT_TRUE(dist->isFrozen());

    testsupport::LogCapture log;
    // Four values in one call count as one refusal and log one line. The three refused calls below
    // bring the total to 4.
    range->setData(1, 2, 3, 4);
    EXPECT_EQ(log.lines.size(), 1u);
    dist->setGridSize(CVector2(8, 8));
    entity->setLevel(5);
    EXPECT_EQ(dist->addConditions(range.get()), nullptr);
    EXPECT_EQ(log.lines.size(), 4u);
    // The refused calls must leave the old values in place: start 0, grid 32, one condition, level
    // 1.
    EXPECT_EQ(range->getStart(), 0.0f);
    EXPECT_EQ(dist->getGridSize().x, 32.0f);
    EXPECT_EQ(dist->getConditionsCount(), 1);
    EXPECT_EQ(entity->getLevel(), 1);
    // The statistics still count.
    entity->setPlacedCount(3);
    EXPECT_EQ(entity->getPlacedCount(), 3);
}

TEST(Distributions, ConditionListsStopAtTheFirstNo)
{
    qel_refptr<CDistributionType> type(new CDistributionType());
    SPlacementInfo info = pointAt(1, 2, 3);
    int counter = 0;
    // An empty list accepts: with no condition there is nobody to say no.
    EXPECT_TRUE(type->checkConditions(&info, &counter));

    qel_refptr<COzeBaseCondition> never(new COzeNeverCondition()), maybe(new COzeProbabilityCondition()),
        absent(new COzeBaseCondition());
    type->addConditions(never.get());
    // An index equal to the count is valid and appends.
    EXPECT_TRUE(type->insertConditions(type->getConditionsCount(), maybe.get()));
    EXPECT_EQ(type->getConditions(1), maybe.get());
    EXPECT_EQ(type->indexOfConditions(absent.get()), -1);
    EXPECT_EQ(type->addConditions(nullptr), nullptr);
    EXPECT_FALSE(type->checkConditions(&info, &counter));
    EXPECT_EQ(counter, 0) << "the probability after the first no is not asked";
    type->removeConditions(never.get());
    // With the refusing condition gone, the probability is reached. Its default of 1 accepts, and
    // its draw moves the counter to 1.
    EXPECT_TRUE(type->checkConditions(&info, &counter));
    EXPECT_EQ(counter, 1);

    qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
    EXPECT_EQ(disk->getClassName(), CQelString(u"CPoisonDiskDistribution"));
    EXPECT_EQ(disk->getGridSize().x, 32.0f);
    EXPECT_EQ(disk->getRandomness().y, 32.0f);
    EXPECT_TRUE(disk->getSinglePlacement());
    EXPECT_EQ(disk->getMinGroupSize(), 1);
    EXPECT_EQ(disk->getMaxGroupSize(), 5);
    EXPECT_EQ(disk->getGroupRadius(), 10.0f);
}

TEST(Distributions, GroupSizesInterpolateAndAreHeldToZeroToHundred)
{
    testsupport::NoiseSeedScope seed(55);
    struct Case {
        int min, max;
    };
    // The cases cover a minimum above the maximum, a range wholly below 0, one wholly above 100
    // and a normal one.
    for (const Case& c : {Case{8, 2}, Case{-50, -10}, Case{150, 400}, Case{1, 5}}) {
        qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
        disk->setMinGroupSize(c.min);
        disk->setMaxGroupSize(c.max);
        for (int i = 0; i < 50; ++i) {
            const SPlacementInfo info = pointAt(3.1f * i, 7.0f, 1.7f * i);
            // A counter of its own, started at the same value, lets the test see the very draw
            // that groupSize is about to use.
            int probe = 100;
            const float r = info.random(&probe);
            int counter = 100;
            const int n = disk->groupSize(info, &counter);
            EXPECT_EQ(counter, 101);
            // Interpolates, cuts off the fraction and only then clamps. For 8 to 2 a draw of 0.5
            // gives 5; for 1 to 5 a draw of 0.9 gives 4.6 and so 4; 150 to 400 ends at 100.
            const int expected = std::clamp(static_cast<int>(std::trunc(c.min + r * (c.max - c.min))), 0, 100);
            EXPECT_EQ(n, expected);
        }
    }
}

TEST(Distributions, AboutAFifthOfTheGroupOffsetsFallOutsideTheDisc)
{
    testsupport::NoiseSeedScope seed(20261219);
    qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
    int outside = 0;
    const int points = 20000, members = 5;
    for (int i = 0; i < points; ++i) {
        // Whole metres: the draws are lattice values, evenly spread.
        const SPlacementInfo info = pointAt(static_cast<float>(i % 200), 40.0f, static_cast<float>(i / 200));
        // Starts where the group size draw of the previous test leaves the counter, 101.
        int counter = 101;
        for (int m = 0; m < members; ++m) {
            CVector2 offset;
            // Returns false for an offset outside the disc but still has to write it, since the
            // bounds below are checked for refused offsets as well.
            if (!disk->groupOffset(info, &counter, &offset))
                ++outside;
            EXPECT_LE(std::fabs(offset.x), 10.0f);
            EXPECT_LE(std::fabs(offset.y), 10.0f);
        }
    }
    // The offsets fill a square of side 20 around a disc of radius 10, so the share outside is 1 -
    // pi / 4, about 0.2146.
    EXPECT_NEAR(outside / double(points * members), 0.215, 0.01);
}

// One placing pass over a row of cells: the candidate, the distribution's
// conditions, then the objects from the first offered one.
class CandidateJob : public CBaseJob {
public:
    using Result = std::tuple<float, float, int, int>; // x, z, first offered, placed (-1 none)

    // Keeps plain pointers to the distribution and the object list, so both must outlive the job.
    // Jobs share them and only read; each writes to its own results.
    CandidateJob(const CPoisonDiskDistribution* disk, const std::vector<qel_refptr<COstrelEntity>>* objects, int row)
        : m_disk(disk), m_objects(objects), m_row(row)
    {
    }
    void executeJob(int, int) override
    {
        const int count = static_cast<int>(m_objects->size());
        for (int l = -8; l < 8; ++l) {
            int first = 0;
            const CVector2 c = m_disk->candidate(l, m_row, 2, 1, &first, count);
            SPlacementInfo info = pointAt(c.x, 64.0f + 0.1f * c.x, c.y);
            // A wave over x between 0 and 1, so one row meets levels the distribution refuses,
            // levels in its margin and levels it fully accepts.
            info.vegetationLevel = 0.5f + 0.5f * std::sin(c.x * 0.05f);
            // One counter runs through the distribution's conditions and then the objects', so the
            // order of the checks is part of the result: an extra draw early on changes the later
            // answers.
            int counter = 0;
            int placed = -1;
            if (m_disk->checkConditions(&info, &counter))
                for (int k = 0; k < count; ++k) {
                    // Starts at the offered object and wraps around: with 3 objects and first = 2
                    // the order is 2, 0, 1. The first one whose conditions accept wins.
                    const int o = (first + k) % count;
                    if ((*m_objects)[o]->checkConditions(&info, &counter)) {
                        placed = o;
                        break;
                    }
                }
            results.emplace_back(c.x, c.y, first, placed);
        }
        // Has to come after the last result is stored, because the waiting thread reads the
        // results once the job reports it is finished.
        setFinished();
    }
    std::vector<Result> results;

private:
    const CPoisonDiskDistribution* m_disk;
    const std::vector<qel_refptr<COstrelEntity>>* m_objects;
    int m_row;
};

TEST(Distributions, CandidatesAndFirstObjectsDoNotDependOnTheJobInterleaving)
{
    testsupport::NoiseSeedScope seed(777);
    qel_refptr<CPoisonDiskDistribution> disk(new CPoisonDiskDistribution());
    disk->setRandomness(CVector2(48.0f, 20.0f));
    qel_refptr<COzeVegetationLevelCondition> moist(new COzeVegetationLevelCondition());
    moist->setData(0.2f, 0.5f, 1.0f, 1.0f);
    // Added before the loop, because the first freezeAll in there freezes the shared distribution,
    // which then takes no more conditions.
    disk->addConditions(moist.get());
    std::vector<qel_refptr<COstrelEntity>> objects;
    for (int i = 0; i < 3; ++i) {
        qel_refptr<COstrelEntity> e(new COstrelEntity());
        qel_refptr<COzeProbabilityCondition> p(new COzeProbabilityCondition());
        // Probabilities of 0.3, 0.5 and 0.7, so the offered object is often refused and the search
        // moves on to the next.
        p->setProbability(0.3f + 0.2f * i);
        e->addConditions(p.get());
        e->setDistributionType(disk.get());
        e->freezeAll();
        objects.push_back(e);
    }

    auto run = [&](int workers, bool reversed) {
        CThreadNormalJobQueue queue(workers);
        std::vector<qel_refptr<CandidateJob>> jobs;
        for (int row = -6; row < 6; ++row)
            jobs.emplace_back(new CandidateJob(disk.get(), &objects, row));
        // Only the order of submission is reversed. The jobs list keeps the rows in order, so the
        // results are joined the same way in each run and can be compared directly.
        std::vector<qel_refptr<CandidateJob>> order = jobs;
        if (reversed)
            std::reverse(order.begin(), order.end());
        for (auto& j : order)
            queue.addJob(j.get());
        std::vector<CandidateJob::Result> all;
        for (auto& j : jobs) {
            // Waits for each job before touching its results, whichever worker ran it and whenever
            // it ended.
            EXPECT_TRUE(j->waitFinished());
            all.insert(all.end(), j->results.begin(), j->results.end());
        }
        return all;
    };
    const auto a = run(1, false);
    // Four workers fed in reverse against one fed in order, so a result that depended on timing or
    // on shared changing state could show up as a difference.
    const auto b = run(4, true);
    ASSERT_EQ(a.size(), 12u * 16u);
    EXPECT_EQ(a, b);
    // Both outcomes have to occur; if no cell or each cell got an object, equal runs would say
    // little about the draws.
    int placed = 0, refused = 0;
    for (const auto& r : a)
        (std::get<3>(r) >= 0 ? placed : refused)++;
    EXPECT_GT(placed, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
