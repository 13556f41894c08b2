// Deferred settings sources and the update control: pending copies, commit
// and revert, presets, the comparison of floats and texts, and the lifetimes
// of control and sources.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/RefPtr.h"
#include "gui-description/DeferredSource.h"

namespace {

// Each test binds deferred sources to local variables, puts a pending copy in with setValue and
// checks what commit, revert or applyPreset does to the copy and to the variable. commit answers
// the level given at construction when it had to write and 0 otherwise; commitAll gathers these
// answers from the sources that registered with the control when they were made. Sources made with
// a null control are driven directly. The sources write through plain pointers, so a bound
// variable must live until the last commit.
constexpr int kRestart = CSettingsUpdateInterface::UpdateRestart;

} // namespace

TEST(DeferredSource, EditsStayPendingUntilCommitAndRevertDropsThem)
{
    qel_refptr<CSettingsUpdateControl> control = new CSettingsUpdateControl();
    int setting = 5;
    qel_refptr<CIntDeferredPointerSource> source = new CIntDeferredPointerSource(control, &setting, kRestart, 0);
    source->setValue({}, 7);
    EXPECT_EQ(setting, 5);
    EXPECT_EQ(source->getValue({}), 7);
    EXPECT_EQ(source->commit(), kRestart);
    EXPECT_EQ(setting, 7);
    EXPECT_EQ(source->commit(), 0) << "nothing left to write";

    source->setValue({}, 9);
    // Revert reloads the copy from the setting: the 9 gives way to the 7 committed above, and
    // commitAll then finds nothing to write.
    source->revert();
    EXPECT_EQ(source->getValue({}), 7);
    EXPECT_EQ(control->commitAll(), 0);
}

TEST(DeferredSource, PresetsWriteCopyAndSettingOnlyForKnownLevels)
{
    int setting = 5;
    qel_refptr<CIntDeferredPointerSource> plain = new CIntDeferredPointerSource(nullptr, &setting, kRestart, 2);
    // The copy is moved to 6 without a commit, so setting 5 and copy 6 differ. A level without
    // effect must leave both as they are, neither committing nor reverting.
    plain->setValue({}, 6);
    for (int level : {3, 5, -1}) {
        plain->applyPreset(level);
        EXPECT_EQ(setting, 5) << level;
        EXPECT_EQ(plain->getValue({}), 6) << level;
    }
    plain->applyPreset(0); // the reset value, with presets disabled too
    EXPECT_EQ(setting, 2);
    EXPECT_EQ(plain->getValue({}), 2);

    int quality = 0;
    qel_refptr<CIntDeferredPointerSource> presets =
        new CIntDeferredPointerSource(nullptr, &quality, kRestart, 2, TSettingsPresets<int32_t>(1, 2, 3, 40));
    // The range bounds preset values before they are stored: High gives 3 as listed, Ultra's 40 is
    // cut to 4, in the setting and the copy alike.
    presets->setPresetRange(0, 4);
    presets->applyPreset(CSettingsUpdateInterface::PresetHigh);
    EXPECT_EQ(quality, 3);
    presets->applyPreset(CSettingsUpdateInterface::PresetUltra);
    EXPECT_EQ(quality, 4) << "kept inside the row's range";
    EXPECT_EQ(presets->getValue({}), 4);
}

TEST(DeferredSource, ANaNCopyAlwaysCountsAsChanged)
{
    float setting = 1.0f;
    qel_refptr<CFloatDeferredPointerSource> source = new CFloatDeferredPointerSource(nullptr, &setting, kRestart, 0);
    source->setValue({}, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(source->commit(), kRestart);
    EXPECT_TRUE(std::isnan(setting));
    EXPECT_EQ(source->commit(), kRestart) << "NaN equals nothing, not even itself";

    source->setValue({}, 0.1);
    source->commit();
    // The comparison has to be made in single precision: 0.1 as a double differs from 0.1f, so a
    // comparison in double would find a change at every commit and the next one could not answer
    // 0.
    EXPECT_EQ(setting, 0.1f);
    EXPECT_EQ(source->commit(), 0);
}

TEST(DeferredSource, EmptyAndNonEmptyTextsDiffer)
{
    struct Case {
        CQelString setting;
        CQelString copy;
        int expected;
    };
    const Case cases[] = {
        {u"abc", CQelString(), kRestart}, // clearing
        {u"abc", u"", kRestart},
        {CQelString(), u"abc", kRestart}, // filling
        {CQelString(), u"", 0},           // both empty
        {u"", CQelString(), 0},
        {u"abc", u"abc", 0},
        {u"abc", u"abd", kRestart},
    };
    for (const Case& c : cases) {
        // The table is const and commit writes into the bound text, so each case works on its own
        // copy.
        CQelString setting = c.setting;
        qel_refptr<CStringDeferredPointerSource> source =
            new CStringDeferredPointerSource(nullptr, &setting, kRestart, CQelString());
        source->setValue({}, c.copy);
        EXPECT_EQ(source->commit(), c.expected) << "setting '" << c.setting.length() << "' copy " << c.copy.length();
        // This holds for the cases answering 0 as well, because a default text and u"" compare
        // equal even when nothing was written.
        EXPECT_EQ(setting, c.copy);
    }
}

TEST(DeferredSource, CommitAllAnswersTheLargestLevelInRegistrationOrder)
{
    qel_refptr<CSettingsUpdateControl> control = new CSettingsUpdateControl();
    EXPECT_EQ(control->commitAll(), 0) << "nothing registered";
    int a = 0;
    int shared = 0;
    bool b = false;
    // Two rows on one setting: the later registration is applied last, so it
    // decides, whatever the addresses of the sources.
    auto* first = new CIntDeferredPointerSource(control, &shared, 1, 0);
    auto* second = new CIntDeferredPointerSource(control, &shared, 1, 0);
    auto* restart = new CIntDeferredPointerSource(control, &a, kRestart, 0);
    auto* immediate = new CBoolDeferredPointerSource(control, &b, 1, false);
    control->registerSource(first); // already there: stays once
    EXPECT_EQ(control->getSourceCount(), 4);
    EXPECT_EQ(control->commitAll(), 0) << "nothing changed";

    first->setValue({}, 1);
    second->setValue({}, 2);
    restart->setValue({}, 1);
    immediate->setValue({}, true);
    // The sources answer 1, 1, kRestart and 1; one restart row is enough to ask for a restart.
    EXPECT_EQ(control->commitAll(), kRestart) << "the largest, not the sum";
    EXPECT_EQ(shared, 2);
    EXPECT_TRUE(b);

    restart->setValue({}, 2);
    control->revertAll();
    EXPECT_EQ(restart->getValue({}), 1);
}

TEST(DeferredSource, ControlAndSourcesOutliveEachOtherSafely)
{
    int setting = 1;
    qel_refptr<CIntDeferredPointerSource> kept;
    {
        qel_refptr<CSettingsUpdateControl> control = new CSettingsUpdateControl();
        kept = new CIntDeferredPointerSource(control, &setting, kRestart, 0);
        // A source nobody else holds lives on through its registration.
        auto* floating = new CIntDeferredPointerSource(control, &setting, 1, 0);
        floating->setValue({}, 3);
        // On its turn kept still has copy 1 against setting 1 and answers 0. Only floating writes,
        // so the result is its level 1.
        EXPECT_EQ(control->commitAll(), 1);
        EXPECT_EQ(setting, 3);

        // Unregistered, it is gone and no longer applied.
        control->unregisterSource(floating);
        EXPECT_EQ(control->getSourceCount(), 1);
        // The copy of kept is still 1 from its construction while the setting is now 3; revert
        // brings it to 3. With the setting then changed to 8 from outside, commit compares 3 with
        // 8, sees a difference and writes 3 back.
        kept->revert();
        setting = 8;
        EXPECT_EQ(control->commitAll(), kRestart);
        EXPECT_EQ(setting, 3);
    } // the control goes first
    // A source needs no living control to store and commit; only commitAll and revertAll go
    // through one.
    kept->setValue({}, 4);
    EXPECT_EQ(kept->commit(), kRestart);
    EXPECT_EQ(setting, 4);
}
