// The sword's swing choice: first and combination swings by the time since
// the last swing ran out, the load back when the swing time runs out, the
// share of top swings, and its three events.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "action/SwordController.h"
#include "core/Random.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "useitem/UseItemModul.h"

using namespace QelGame;
using Names = std::vector<std::string>;

namespace {

// The log outlives the server.
struct SwordLog {
    gametest::FiringLog log;
};

// The order of the bases matters: SwordLog comes first, so it is built before the fixture and
// destroyed after it. The other way round the log would be gone while the watched sources still
// exist.
struct SwordControllerTest : SwordLog, gametest::GameFixture, ::testing::Test {
    SwordControllerTest()
    {
        // A fixed seed makes the random choice of swings the same in each run.
        qelSrand(7);
        swords = makeGameClass(u"Sword");
        sword = new SwordController(swords);
        sword->setName(u"controller");
        swords->registerModul(sword);
        // Each output gets a short name, and the tests compare these names instead of the sources.
        const std::pair<EventSource*, const char*> outputs[] = {
            {sword->getSwingEvent(), "swing"},         {sword->getSwingBackEvent(), "back"},
            {sword->getSwingSideEvent(), "side"},      {sword->getSwingBack2Event(), "back2"},
            {sword->getSwingSide2Event(), "side2"},    {sword->getSwingTopEvent(), "top"},
            {sword->getLoadBackEvent(), "loadback"},   {sword->getLoadEvent(), "load"},
            {sword->getUnloadEvent(), "unload"}};
        for (const auto& [source, name] : outputs)
            log.watch(source, sword, name);
        swords->compile();
        holder = spawnInstance(swords);
    }
    template <class E>
    void send()
    {
        qel_refptr<E> event(new E());
        event->sendToModul(holder, holder, sword);
    }
    void swing() { send<Event_SwordController_swingAnimation>(); }
    // The notification of a think with the elapsed time.
    void pass(double seconds)
    {
        qel_refptr<CThinkInfo> info(new CThinkInfo(seconds));
        holder->notifyAll(3, info.get());
    }
    // Answers with an empty name while nothing has fired, since back() must not be called on an
    // empty vector.
    std::string last() const { return log.firings.empty() ? std::string() : log.firings.back().source; }

    GameEntity* swords = nullptr;
    SwordController* sword = nullptr;
    EntityInstance* holder = nullptr;
};

TEST_F(SwordControllerTest, ASwingSoonAfterTheLastOneRanOutContinuesTheCombination)
{
    const struct {
        double gap;
        bool combination;
    } cases[] = {{0.6, true}, {0.8, false}, {0.2, true}, {0.75, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap);
        // Pushes the value far below the limit, so the next swing is a first one whatever the case
        // before left behind.
        pass(10); // long at rest
        swing();
        EXPECT_EQ(last(), "swing");
        EXPECT_FLOAT_EQ(sword->getLastAttack(holder), 0.5f);
        pass(c.gap);
        swing();
        // Side swings are not in the list: after a first swing the combination is expected to go
        // on with a back or a top swing. A load back fired during the gap does not disturb this,
        // as last() is read after the swing.
        const bool combined = last() == "back" || last() == "back2" || last() == "top";
        EXPECT_EQ(combined, c.combination) << last();
        EXPECT_FLOAT_EQ(sword->getLastAttack(holder), 0.5f); // the swing time starts again
    }
}

TEST_F(SwordControllerTest, TheSwordLoadsBackOncePerSwingWhenItsTimeRunsOut)
{
    // A new instance starts as if its last swing had run out long ago, so its first swing cannot
    // continue anything.
    EXPECT_EQ(sword->getLastAttack(holder), -10.0f);
    EXPECT_TRUE(sword->getLastSideLeft(holder));
    swing();
    pass(0.3);
    // The first swing has 0.2 left here, and this one sets it back to 0.5. Without that, the load
    // back would already come within the next 0.4 seconds.
    swing(); // postpones the load back
    pass(0.4);
    pass(0.09);
    EXPECT_EQ(log.firings.size(), 2u) << "two swings, no load back yet";
    log.firings.clear();
    // 0.5 - 0.4 - 0.09 leaves 0.01, so this step crosses zero. The event belongs to the crossing,
    // and the later steps, all below zero, add none.
    pass(0.02);
    EXPECT_EQ(log.names(), Names({"loadback"}));
    pass(0.5);
    pass(3);
    EXPECT_EQ(log.names(), Names({"loadback"}));
    EXPECT_FLOAT_EQ(sword->getLastAttack(holder), 0.5f - 0.4f - 0.11f - 3.5f);

    // Other kinds, and a think without its time, change nothing.
    qel_refptr<CThinkInfo> info(new CThinkInfo(1));
    // The three calls have a wrong kind, no info, and an object of another type in place of the
    // info. Had one been taken for a think of one second, the value would drop from -3.51 to
    // -4.51.
    holder->notifyAll(4, info.get());
    holder->notifyAll(3, nullptr);
    holder->notifyAll(3, holder);
    EXPECT_FLOAT_EQ(sword->getLastAttack(holder), 0.5f - 0.4f - 0.11f - 3.5f);
}

TEST_F(SwordControllerTest, CombinationSwingsAlternateBackAndSideWithATopSwingInTen)
{
    swing();
    int tops = 0, backs = 0, sides = 0;
    constexpr int count = 10000;
    for (int i = 0; i < count; ++i) {
        // Read before the swing, because the swing itself changes it.
        const bool expectBack = sword->getLastSideLeft(holder);
        swing();
        const std::string chosen = last();
        // A top swing may replace either kind, so expectBack is not checked for it.
        if (chosen == "top") {
            ++tops;
            EXPECT_FALSE(sword->getLastSideLeft(holder)); // a side swing follows
        } else if (chosen == "back" || chosen == "back2") {
            ++backs;
            EXPECT_TRUE(expectBack) << i;
        } else {
            ++sides;
            EXPECT_FALSE(expectBack) << i << " " << chosen;
        }
        // Leaves 0.2 of the swing time, so the loop stays in one long combination and no first
        // swing comes between.
        pass(0.3); // still within the swing
    }
    // With independent draws about 1000 tops are expected, give or take 30. The tolerance of 0.01
    // allows 100, more than three times that spread.
    EXPECT_NEAR(tops / static_cast<double>(count), 0.10, 0.01);
    EXPECT_GT(backs, 0);
    EXPECT_GT(sides, 0);
    const Names both = log.names();
    EXPECT_NE(std::find(both.begin(), both.end(), "back2"), both.end());
    EXPECT_NE(std::find(both.begin(), both.end(), "side2"), both.end());
}

TEST_F(SwordControllerTest, TheLoadEventsFireTheirOutputsAndReachOnlyASword)
{
    send<Event_SwordController_loadAnimation>();
    send<Event_SwordController_unloadAnimation>();
    EXPECT_EQ(log.names(), Names({"load", "unload"}));

    // A plain source of the same class, which shows that being in the sword's class is not enough
    // to be accepted as a caller.
    qel_refptr<EventSource> other(new EventSource(swords, nullptr));
    qel_refptr<Event> events[] = {new Event_SwordController_swingAnimation(),
                                  new Event_SwordController_loadAnimation(),
                                  new Event_SwordController_unloadAnimation()};
    const int ids[] = {4685, 4686, 4687};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i]->getEventID(), ids[i]);
        EXPECT_TRUE(events[i]->isDirectCaller(holder, sword));
        EXPECT_FALSE(events[i]->isDirectCaller(holder, other.get()));
    }
    qel_refptr<EventCreator> creator(new Event_SwordController_swingAnimationCreator());
    // With no parameters index 0 is already out of range, and it is answered with an empty name
    // and type 0.
    EXPECT_EQ(creator->getParamCount(), 0);
    EXPECT_EQ(creator->getParamName(0), CQelString());
    EXPECT_EQ(creator->getParamType(0), 0);
}

} // namespace
