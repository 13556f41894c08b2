// Growth of the game's plants with the seeded generator in a suitable
// climate: a seed needs ten successful tries to become its plant, so the
// mean number of growth attempts (passes of its phase) is ten over the
// growth chance, and the mean number of update passes ten times the
// interval over the chance.
#include <gtest/gtest.h>

#include "core/Random.h"
#include "core/RefPtr.h"
#include "plant/PlantCycles.h"
#include "support/UpdateRulesFixture.h"
#include "voxel/types/SmallPlant.h"

namespace {

using namespace QelGame;

class PlantGrowth : public scenetest::UpdateRulesFixture {
protected:
    // Mean attempts and passes from seed to plant over `runs` seeds of the
    // cycle's growth phase.
    void grow(PlantLifeCycle* cycle, int phaseIndex, int runs, double* attempts, double* passes)
    {
        qel_refptr<CSmallPlantInfo> info(cycle->createPlantInfo(controller.get(), cycle->getPhase(phaseIndex)));
        ASSERT_NE(info, nullptr);
        ASSERT_TRUE(info->getGrowing());
        info->setFullGrownMode(0);
        info->setNextType(int32_t(kStone)); // the grown plant, told by its type
        put(below, block(kDirt));
        put(p, TOstrelData());
        put(above, TOstrelData());
        takeSnapshot();
        qelSrand(4711);
        long totalAttempts = 0, totalPasses = 0;
        for (int run = 0; run < runs; ++run) {
            put(p, block(kPlant, ostrelcell::kSlowUpdate));
            for (int pass = 0;; ++pass) {
                ASSERT_LT(pass, 100000);
                TOstrelUpdateContext c = context(p, pass);
                info->updateVoxel(c);
                if (pass % info->getGrowPeriod() == info->getGrowPhase())
                    ++totalAttempts;
                if (at(p).getType() == kStone) {
                    totalPasses += pass + 1;
                    break;
                }
                ASSERT_EQ(at(p).getType(), kPlant) << "the seed died at pass " << pass;
            }
        }
        *attempts = double(totalAttempts) / runs;
        *passes = double(totalPasses) / runs;
    }

    const CIVector3 p{5, 5, 5};
    const CIVector3 below{5, 4, 5};
    const CIVector3 above{5, 6, 5};
};

TEST_F(PlantGrowth, SeedsNeedTenSuccessfulTriesAtTheirChanceAndInterval)
{
    struct Row {
        PlantLifeCycle* cycle;
        int phase;
        double attempts;
        double passes;
    };
    qel_refptr<PlantLifeCycle> fern(new FernLifeCycle());
    qel_refptr<PlantLifeCycle> heal1(new HealPlant1LifeCycle());
    qel_refptr<PlantLifeCycle> heal2(new HealPlant2LifeCycle());
    qel_refptr<PlantLifeCycle> heal3(new HealPlant3LifeCycle());
    qel_refptr<PlantLifeCycle> sapling(new TreeLifeCycle(CQelString(u"T"), 61, nullptr, 128, 1, nullptr));
    for (PlantLifeCycle* c : {fern.get(), heal1.get(), heal2.get(), heal3.get()})
        c->addPlantPhases(67, 68, 2, 4, nullptr, nullptr, true);
    const Row rows[] = {{fern.get(), 1, 10 / 0.85, 10 * 5 / 0.85},
                        {heal1.get(), 1, 10 / 0.85, 10 * 8 / 0.85},
                        {heal2.get(), 1, 10 / 0.85, 10 * 12 / 0.85},
                        {heal3.get(), 1, 10 / 0.85, 10 * 20 / 0.85},
                        {sapling.get(), 0, 10 / 0.2, 10 * 5 / 0.2}};
    for (const Row& row : rows) {
        double attempts = 0, passes = 0;
        grow(row.cycle, row.phase, 1000, &attempts, &passes);
        EXPECT_NEAR(attempts, row.attempts, 0.03 * row.attempts) << row.passes;
        // The first attempt is pass 0 and the last ends the run, so the
        // passes are one interval per attempt less the interval's rest:
        // about ten times the interval over the chance.
        const int interval = int(row.passes / row.attempts + 0.5);
        EXPECT_NEAR(passes, (attempts - 1) * interval + 1, 1e-6);
        EXPECT_NEAR(passes, row.passes, 0.03 * row.passes + interval) << row.passes;
    }
}

} // namespace
