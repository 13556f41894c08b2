// The value controls on a hand-set clock: boolean fades with their sounds,
// ping pulses, ping-on-change and the follow control; the desktop source.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/HandTimeSource.h"
#include "canvas/RecordingCanvas.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "desktop/GUISound.h"
#include "sound/RecordingSound.h"
#include "time/TimeDataSource.h"
#include "time/ValueTimeControls.h"

namespace {

using guitest::HandTime;

// One reading of a control: the clock is set, the level read (the time
// since the last reading ran with the previous target), the target given.
struct BoolStep {
    double time;
    float level;
    bool target;
};

TEST(BooleanTimeControl, DelayRampAndHoldOnAndOff)
{
    HandTime t;
    qel_refptr<CBooleanTimeControl> c = new CBooleanTimeControl(0.2, 0.5, 0.3, t.source());
    // On for 0.1 s: still in the delay; 0.35 s: half-way up the ramp; on for
    // 2 s and off for 0.4 s: the hold runs back (position 0.6 > 0.5); off
    // 0.25 s more: half-way down the ramp; long off: through the delay to 0.
    const std::vector<BoolStep> steps = {
        {0.0, 0.0f, true},   {0.1, 0.0f, true},   {0.35, 0.5f, true}, {2.0, 1.0f, false},
        {2.4, 1.0f, false},  {2.65, 0.5f, false}, {5.0, 0.0f, false},
    };
    for (const BoolStep& s : steps) {
        t.clock.set(s.time);
        EXPECT_NEAR(c->getValue(), s.level, 1e-5f) << "at " << s.time;
        c->setTarget(s.target);
    }
    EXPECT_DOUBLE_EQ(c->getPosition(), 0.0);
}

TEST(BooleanTimeControl, FirstReadingCountsTheClockSinceItStarted)
{
    HandTime t;
    t.clock.set(0.31);
    qel_refptr<CBooleanTimeControl> c = new CBooleanTimeControl(0.0, 0.0, 0.3, t.source());
    c->setTarget(true);
    EXPECT_FLOAT_EQ(c->getValue(), 1.0f);
    // A clock that runs back counts as no time.
    t.clock.set(0.1);
    c->setTarget(false);
    EXPECT_FLOAT_EQ(c->getValue(), 1.0f);
}

TEST(BooleanTimeControl, SoundsOnlyOnSwitches)
{
    HandTime t;
    testsupport::RecordingSoundProvider player;
    qel_refptr<CGUISound> rise = new CGUISound(CQelString(u"rise.wav"), &player);
    qel_refptr<CGUISound> fall = new CGUISound(CQelString(u"fall.wav"), &player);
    player.log.clear();
    qel_refptr<CBooleanTimeControl> c = new CBooleanTimeControl(0.0, 0.0, 0.3, t.source());
    c->setRiseSound(rise);
    c->setFallSound(fall);

    c->setTarget(false); // off already
    c->setTarget(true);
    c->setTarget(true);
    c->jumpTo(false);
    c->jumpTo(true);
    EXPECT_EQ(c->getPosition(), 0.3);
    c->setTarget(false);
    c->jumpToWithSound(true);
    EXPECT_EQ(c->getPosition(), 0.3);
    c->jumpToWithSound(true);
    EXPECT_EQ(player.log, (std::vector<std::string>{"play rise.wav 0", "play fall.wav 0", "play rise.wav 0"}));
    EXPECT_EQ(c->getFallSound(), fall.get());
}

// ---------------------------------------------------------------------------
TEST(PingTimeControl, TrianglePulse)
{
    HandTime t;
    qel_refptr<CPingTimeControl> p = new CPingTimeControl(0.5, 0.25, t.source());
    EXPECT_FLOAT_EQ(p->getValue(), 0.0f); // stopped
    p->ping();
    const std::vector<std::pair<double, float>> levels = {{0.1, 0.4f}, {0.25, 1.0f}, {0.35, 0.6f}, {0.5, 0.0f}};
    for (auto [time, level] : levels) {
        t.clock.set(time);
        EXPECT_NEAR(p->getValue(), level, 1e-5f) << "at " << time;
    }
    EXPECT_TRUE(p->running());
    t.clock.set(0.51);
    EXPECT_FLOAT_EQ(p->getValue(), 0.0f);
    EXPECT_FALSE(p->isRunning());
}

TEST(PingTimeControl, RepingRules)
{
    HandTime t;
    qel_refptr<CPingTimeControl> p = new CPingTimeControl(0.5, 0.25, t.source());
    p->ping();
    // Rising: a ping changes nothing.
    t.clock.set(0.1);
    p->ping();
    EXPECT_NEAR(p->getPosition(), 0.1, 1e-9);
    EXPECT_NEAR(p->getValue(), 0.4f, 1e-5f);
    // Falling at 0.6: the pulse rises again from that height.
    t.clock.set(0.35);
    EXPECT_NEAR(p->getValue(), 0.6f, 1e-5f);
    p->ping();
    EXPECT_NEAR(p->getPosition(), 0.15, 1e-6);
    EXPECT_NEAR(p->getValue(), 0.6f, 1e-5f);
    t.clock.set(0.45);
    EXPECT_NEAR(p->getValue(), 1.0f, 1e-5f);
    // A ping after the end starts from 0.
    t.clock.set(2.0);
    EXPECT_FALSE(p->isRunning());
    p->ping();
    EXPECT_TRUE(p->running());
    EXPECT_EQ(p->getPosition(), 0.0);
}

// A pulse without a falling part reads 0 once its rise is over, never NaN
// (painters truncate the level to whole pixels).
TEST(PingTimeControl, NoFallingPartGivesZeroNotNaN)
{
    struct Case {
        double duration, rise, readAt;
    };
    for (const Case& k : {Case{0.0, 0.0, 0.0}, Case{0.25, 0.25, 0.25}}) {
        HandTime t;
        qel_refptr<CPingTimeControl> p = new CPingTimeControl(k.duration, k.rise, t.source());
        p->ping();
        t.clock.set(k.readAt);
        float v = p->getValue();
        EXPECT_FALSE(std::isnan(v)) << k.duration << "/" << k.rise;
        EXPECT_EQ(v, 0.0f) << k.duration << "/" << k.rise;
        // A ping at that point leaves a valid position.
        p->ping();
        EXPECT_FALSE(std::isnan(p->getPosition()));
    }
}

TEST(PingOnChange, PingsOnlyOnChangedValues)
{
    HandTime t;
    CPingTimeControl* pulse = new CPingTimeControl(0.5, 0.25, t.source());
    qel_refptr<CPingOnChange<int>> zero = new CPingOnChange<int>(pulse);
    zero->setValue(0);
    EXPECT_FALSE(pulse->isRunning());

    qel_refptr<CPingOnChange<int>> c = new CPingOnChange<int>(new CPingTimeControl(0.5, 0.25, t.source()));
    c->setValue(3);
    EXPECT_TRUE(c->getPulse()->running());
    // Fed 3 again while falling: a second ping would turn the fall into a rise.
    t.clock.set(0.35);
    c->setValue(3);
    t.clock.set(0.45);
    c->setValue(3);
    EXPECT_NEAR(c->getPulse()->getValue(), 0.2f, 1e-5f);

    qel_refptr<CPingOnChange<CQelString>> text =
        new CPingOnChange<CQelString>(new CPingTimeControl(0.5, 0.25, t.source()));
    text->setValue(CQelString());
    EXPECT_FALSE(text->getPulse()->running());
    text->setValue(CQelString(u"ammo"));
    EXPECT_TRUE(text->getPulse()->running());
}

// ---------------------------------------------------------------------------
TEST(DelayValueTimeControl, FollowsAtItsSpeedWithQuarterSecondSteps)
{
    HandTime t;
    qel_refptr<CDelayValueTimeControl> c = new CDelayValueTimeControl(2.0, t.source());
    c->setTarget(1.0f);
    for (int frame = 1; frame <= 9; ++frame) {
        t.clock.set(frame * 0.05);
        c->update();
    }
    EXPECT_NEAR(c->getValue(), 0.9f, 1e-5f);
    t.clock.set(0.5);
    EXPECT_FLOAT_EQ(c->getValue(), 1.0f);
    t.clock.set(0.6);
    EXPECT_FLOAT_EQ(c->getValue(), 1.0f); // not beyond the target

    c->setValue(0.0f);
    c->setTarget(1.0f);
    t.clock.set(1.6); // one frame of 1 s counts a quarter second
    EXPECT_FLOAT_EQ(c->getValue(), 0.5f);
    c->setTarget(-1.0f);
    t.clock.set(1.0); // back in time: no move
    EXPECT_FLOAT_EQ(c->getValue(), 0.5f);
    t.clock.set(1.1);
    EXPECT_NEAR(c->getValue(), 0.3f, 1e-5f);
}

// After a day of play the clock's float copy steps by 0.0078 s, more than a
// frame at 200 frames a second.
TEST(DelayValueTimeControl, LongRunningClockKeepsFrameSteps)
{
    HandTime t;
    t.clock.set(100000.004);
    qel_refptr<CDelayValueTimeControl> c = new CDelayValueTimeControl(1.0, t.source());
    c->update();
    c->setTarget(1.0f);
    t.clock.advance(0.003);
    EXPECT_NEAR(c->getValue(), 0.003f, 1e-6f);
    t.clock.advance(0.005);
    EXPECT_NEAR(c->getValue(), 0.008f, 1e-6f);
}

// ---------------------------------------------------------------------------
TEST(DesktopTimeDataSource, ReadsTheDesktopClockAndOutlivesIt)
{
    testsupport::RecordingCanvas canvas(320, 240);
    qel_refptr<CEDesktop> desktop = new CEDesktop(&canvas);
    qel_refptr<CDesktopTimeDataSource> source = new CDesktopTimeDataSource(desktop);
    qel_refptr<CBooleanTimeControl> c = new CBooleanTimeControl(0.0, 0.0, 0.3, source);
    c->setTarget(true);
    desktop->paint(0.15);
    EXPECT_EQ(source->getTime(), 0.15);
    EXPECT_NEAR(c->getValue(), 0.5f, 1e-5f);
    desktop->paint(0.1);
    EXPECT_NEAR(c->getValue(), 0.25f / 0.3f, 1e-5f);
    // Without its desktop the source stands at the last time it read.
    desktop = nullptr;
    EXPECT_EQ(source->getDesktop(), nullptr);
    EXPECT_NEAR(source->getTime(), 0.25, 1e-12);
    EXPECT_NEAR(c->getValue(), 0.25f / 0.3f, 1e-5f);
}

} // namespace
