// The list controls on a hand-set clock: cross-fading lists, the transition
// queue and the per-key ping list.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "../support/HandTimeSource.h"
#include "core/RefPtr.h"
#include "desktop/GUISound.h"
#include "sound/RecordingSound.h"
#include "time/ListTimeControls.h"

namespace {

using guitest::HandTime;
using IntList = CListTimeControl<int>;

// (key, visibility) of every entry, in order.
std::vector<std::pair<int, float>> shown(const IntList& list)
{
    std::vector<std::pair<int, float>> out;
    for (int i = 0; i < list.getEntryCount(); ++i)
        out.emplace_back(list.getEntry(i)->key, list.getVisibility(list.getEntry(i)));
    return out;
}

// The time at which the levels were read only labels the failure messages. The size check comes
// first and returns on a mismatch, so the loop never indexes past the shorter list. As an ASSERT
// in a helper it leaves only this function, and the calling test runs on.
void expectShown(const IntList& list, const std::vector<std::pair<int, float>>& expected, double at)
{
    auto got = shown(list);
    ASSERT_EQ(got.size(), expected.size()) << "at " << at;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].first, expected[i].first) << "at " << at;
        EXPECT_NEAR(got[i].second, expected[i].second, 1e-5f) << "at " << at;
    }
}

class ListTimeControlTest : public ::testing::Test {
protected:
    // The fixture's members, the click sound included, are built before this runs. Clearing the
    // log here makes each test count only the plays it causes itself.
    void SetUp() override { player.log.clear(); }

    HandTime t;
    // Declared before click, which is built with its address, so it is there first and destroyed
    // last.
    testsupport::RecordingSoundProvider player;
    qel_refptr<CGUISound> click{new CGUISound(CQelString(u"click.wav"), &player)};
};

// With no hold and a ramp of 0.3, both entries move linearly: at 0.15 the old one is at 1 - 0.15 /
// 0.3 = 0.5 and the new one at 0.5. At 0.3 the old one reaches 0 and the update removes it.
TEST_F(ListTimeControlTest, NewValueFadesInWhileTheOldOneFadesOut)
{
    qel_refptr<IntList> list = new IntList(0.0, 0.0, 0.3, t.source());
    list->setChangeSound(click);
    // The starting value has its entry at full visibility from the beginning, without a fade.
    expectShown(*list, {{0, 1.0f}}, 0.0);
    list->setValue(5);
    list->setValue(5); // the same value: no sound, no entry
    expectShown(*list, {{0, 1.0f}, {5, 0.0f}}, 0.0);
    t.clock.set(0.15);
    list->update();
    expectShown(*list, {{0, 0.5f}, {5, 0.5f}}, 0.15);
    EXPECT_NEAR(list->getLevel(5), 0.5f, 1e-5f);
    EXPECT_EQ(list->getLevel(7), 0.0f);
    t.clock.set(0.3);
    list->update();
    expectShown(*list, {{5, 1.0f}}, 0.3);
    EXPECT_EQ(player.log, (std::vector<std::string>{"play click.wav 0"}));
}

// A value that is still fading out keeps its one entry and its place in the order when it becomes
// current again. From 0.1 to 0.15 it climbs from 0.2 / 0.3 to 0.25 / 0.3, while 5 turns back from
// 0.1 / 0.3 to 0.05 / 0.3.
TEST_F(ListTimeControlTest, ValueThatComesBackGrowsFromWhereItWas)
{
    qel_refptr<IntList> list = new IntList(0.0, 0.0, 0.3, t.source());
    list->setChangeSound(click);
    list->setValue(5);
    t.clock.set(0.1);
    // No update comes before this call, so setValue itself must bring the levels up to the clock
    // before it switches direction.
    list->setValue(0);
    expectShown(*list, {{0, 0.2f / 0.3f}, {5, 0.1f / 0.3f}}, 0.1);
    t.clock.set(0.15);
    list->update();
    expectShown(*list, {{0, 0.25f / 0.3f}, {5, 0.05f / 0.3f}}, 0.15);
    EXPECT_EQ(player.log.size(), 2u);
}

// The list is made when the clock already reads 0.1 or 0.5, yet its first step counts from 0.
// After 0.1 the starting entry has lost a third of its ramp. The jumped-to value is at 1 without a
// fade, and a jump plays no sound.
TEST_F(ListTimeControlTest, JumpRightAfterConstructionCountsTheWholeClock)
{
    struct Case {
        double clock;
        std::vector<std::pair<int, float>> shown;
    };
    // Past the total the starting entry goes in the jump's own step.
    for (const Case& k : {Case{0.1, {{0, 0.2f / 0.3f}, {-1, 1.0f}}}, Case{0.5, {{-1, 1.0f}}}}) {
        HandTime time;
        time.clock.set(k.clock);
        qel_refptr<IntList> list = new IntList(0.0, 0.0, 0.3, time.source());
        list->setChangeSound(click);
        list->jumpTo(-1);
        expectShown(*list, k.shown, k.clock);
        EXPECT_EQ(list->getValue(), -1);
    }
    EXPECT_TRUE(player.log.empty());
}

TEST_F(ListTimeControlTest, HoldKeepsAnOldValueBeforeItFades)
{
    // The clouds' timing: hold 1, ramp 4.
    qel_refptr<IntList> list = new IntList(0.0, 1.0, 4.0, t.source());
    list->setValue(2);
    // The hold delays only the fade-out; the new value rises from the moment it is set. At 1.0 the
    // old entry is still full while the new one is at 1 / 4, so the levels can add up to more than
    // 1.
    t.clock.set(1.0);
    list->update();
    expectShown(*list, {{0, 1.0f}, {2, 0.25f}}, 1.0);
    // Two seconds past the hold, the old entry has lost 2 / 4. It goes at 5.0, which is hold plus
    // ramp.
    t.clock.set(3.0);
    list->update();
    expectShown(*list, {{0, 0.5f}, {2, 0.75f}}, 3.0);
    t.clock.set(5.0);
    list->update();
    expectShown(*list, {{2, 1.0f}}, 5.0);
}

TEST_F(ListTimeControlTest, ClockRunningBackNeverDropsTheCurrentEntry)
{
    t.clock.set(1.0);
    qel_refptr<IntList> list = new IntList(0.0, 0.0, 0.3, t.source());
    // Brings the list's own time to 1.0, so that setting the clock to 0 afterwards gives a step of
    // -1.
    list->update();
    list->setValue(4);
    t.clock.set(0.0);
    list->update();
    // The negative step leaves both levels within 0 to 1, and the entry at 0 stays because it is
    // the current value.
    expectShown(*list, {{0, 1.0f}, {4, 0.0f}}, 0.0);
}

TEST_F(ListTimeControlTest, TextsCompareByCharacters)
{
    qel_refptr<CListTimeControl<CQelString>> list = new CListTimeControl<CQelString>(0.0, 0.0, 0.3, t.source());
    list->setChangeSound(click);
    char16_t buffer[] = u"ab";
    list->setValue(CQelString(u"ab"));
    list->setValue(CQelString(buffer)); // another buffer, the same text
    // The two entries are the starting text and "ab"; comparing buffers instead of characters
    // would give a third entry and a second sound.
    EXPECT_EQ(list->getEntryCount(), 2);
    EXPECT_EQ(player.log.size(), 1u);
    EXPECT_NE(list->findEntry(CQelString(buffer)), nullptr);
}

// ---------------------------------------------------------------------------
using Queue = CListQueueTimeControl<int>;

// The front of the queue is the value being left and the next one is the target, so an idle queue
// holds a single value.
std::vector<int> queued(const Queue& q)
{
    std::vector<int> out;
    for (int i = 0; i < q.getQueueCount(); ++i)
        out.push_back(q.getQueued(i));
    return out;
}

TEST(ListQueueTimeControl, PlaysQueuedChangesOneStepEach)
{
    HandTime t;
    qel_refptr<Queue> q = new Queue(1.0, t.source());
    q->setValue(0); // no change
    EXPECT_TRUE(q->isIdle());
    q->setValue(2);
    EXPECT_EQ(queued(*q), (std::vector<int>{0, 2}));
    t.clock.set(0.5);
    // A change during a running transition waits behind it: the way from 0 to 2 goes on at its
    // half, and neither its ends nor its progress change.
    q->setValue(3);
    EXPECT_EQ(queued(*q), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(q->getFrom(), 0);
    EXPECT_EQ(q->getTo(), 2);
    EXPECT_FLOAT_EQ(q->getProgress(), 0.5f);
    t.clock.set(1.0);
    q->update();
    EXPECT_EQ(queued(*q), (std::vector<int>{2, 3}));
    EXPECT_EQ(q->getPhase(), 0.0);
    t.clock.set(2.0);
    q->update();
    EXPECT_TRUE(q->isIdle());
    EXPECT_EQ(q->getValue(), 3);
    EXPECT_EQ(q->getFrom(), 3);
    EXPECT_EQ(q->getTo(), 3);
    EXPECT_EQ(q->getPhase(), 0.0);
}

// At 2.5 both transitions would have had their time, but one update removes only one value from
// the front. The time left over counts for the way from 2 to 3, whose progress reads 1 at most,
// and the next update ends it.
TEST(ListQueueTimeControl, LongFrameEndsOneTransitionOnly)
{
    HandTime t;
    qel_refptr<Queue> q = new Queue(1.0, t.source());
    q->setValue(2);
    q->setValue(3);
    t.clock.set(2.5);
    q->update();
    EXPECT_EQ(queued(*q), (std::vector<int>{2, 3}));
    EXPECT_FLOAT_EQ(q->getProgress(), 1.0f);
    t.clock.set(2.6);
    q->update();
    EXPECT_TRUE(q->isIdle());
}

// Without a step time every transition ends at the next step, and a reader
// between the steps sees a finished transition, not 0 / 0.
TEST(ListQueueTimeControl, StepTimeOfZeroOrLessEndsTransitionsAtOnce)
{
    for (double step : {0.0, -1.0}) {
        HandTime t;
        qel_refptr<Queue> q = new Queue(step, t.source());
        q->setValue(2);
        q->setValue(3); // its step ends the transition to 2
        EXPECT_EQ(queued(*q), (std::vector<int>{2, 3})) << step;
        EXPECT_EQ(q->getPhase(), 0.0) << step;
        float progress = q->getProgress();
        EXPECT_FALSE(std::isnan(progress)) << step;
        EXPECT_EQ(progress, 1.0f) << step;
        t.clock.set(0.1);
        q->update();
        EXPECT_TRUE(q->isIdle()) << step;
        EXPECT_EQ(q->getValue(), 3) << step;
    }
}

// ---------------------------------------------------------------------------
using PingList = CListPingControl<CQelString, SInventoryPingInfo>;

// The pulse rises for 0.25 and lasts 0.5 in all. A second ping during it neither restarts it nor
// replaces its info: at 0.1 the value is 0.1 / 0.25 = 0.4, where a restart would give 0.
TEST(ListPingControl, OnePulsePerKeyWithTheInfoOfItsFirstPing)
{
    HandTime t;
    qel_refptr<PingList> list = new PingList(0.25, 0.5, t.source());
    list->ping(CQelString(u"sword"), SInventoryPingInfo{1});
    t.clock.set(0.1);
    list->ping(CQelString(u"sword"), SInventoryPingInfo{2});
    ASSERT_EQ(list->getEntryCount(), 1);
    // This points into the list's own entry, so it is read only before the next ping or update can
    // change the list.
    PingList::Entry* sword = list->findEntry(CQelString(u"sword"));
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->info.value, 1);
    EXPECT_NEAR(sword->pulse->getValue(), 0.4f, 1e-5f); // still rising
    t.clock.set(0.2);
    list->ping(CQelString(u"shield"), SInventoryPingInfo{2});
    EXPECT_EQ(list->getEntryCount(), 2);

    t.clock.set(0.5);
    list->update();
    EXPECT_EQ(list->getEntryCount(), 2); // the sword's pulse has run exactly 0.5 s
    // An entry goes only once its pulse has run longer than 0.5. The shield, pinged at 0.2, has
    // run 0.31 here and goes at 0.71, after 0.51.
    t.clock.set(0.51);
    list->update();
    ASSERT_EQ(list->getEntryCount(), 1);
    EXPECT_EQ(list->getEntry(0)->key, CQelString(u"shield"));
    EXPECT_EQ(list->findEntry(CQelString(u"sword")), nullptr);
    t.clock.set(0.71);
    list->update();
    EXPECT_EQ(list->getEntryCount(), 0);

    // A key pinged again after its entry went starts afresh with the new info.
    list->ping(CQelString(u"sword"), SInventoryPingInfo{0});
    ASSERT_EQ(list->getEntryCount(), 1);
    EXPECT_EQ(list->getEntry(0)->info.value, 0);
    EXPECT_TRUE(list->getEntry(0)->pulse->running());
}

} // namespace
