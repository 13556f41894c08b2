/*
 * Checks how emitted triggers reach receivers through a sense manager. A trigger's reach gives a
 * box, an index search with that box finds candidates, accepted ones get a connection, and the
 * strength left at the receiver's distance decides on begin and end calls. RecordingReceiver
 * counts those calls, so the tests compare counters around each step. The tests drive game time
 * themselves, and queued updates and timed removals run when time is advanced past their due time.
 * OwnIndexes exposes the index searches, and FileServer supplies trigger classes by name.
 */
#include <gtest/gtest.h>

#include "core/LogCapture.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "containers/VolumeStructure.h"
#include "core/LogCapture.h"
#include "event/EventDeliver.h"
#include "sense/SenseManager.h"
#include "sense/SenseUpdates.h"
#include "server/ServerCore.h"
#include "support/EntityFixture.h"
#include "support/SenseFixture.h"

using namespace QelGraph;
using namespace sensetest;

namespace {

TEST(SenseServer, BuildsTheManagerAndTheStandardClasses)
{
    SenseServer s;
    ASSERT_NE(s.senses, nullptr);
    EXPECT_EQ(s.senses->getDeliver(), s.server->getSenseDeliver());
    EXPECT_EQ(s.senses->getReindexDistance(), 1.0f);
    EXPECT_EQ(s.senses->getTriggerClassCount(), 2);
    TriggerClass* audio = s.server->getTriggerClassByName(u"AudioEvent");
    TriggerClass* human = s.server->getTriggerClassByName(u"HumanEvent");
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(human, nullptr);
    EXPECT_EQ(audio, s.server->getAudioTriggerClass());
    EXPECT_EQ(human, s.server->getHumanTriggerClass());
    EXPECT_EQ(audio, s.senses->getTriggerClass(0)) << "the audio class is made first";
    // With these values a trigger of strength 1 reaches (1 - 0.1) / 0.1 = 9 units, the figure that
    // the distances in many later tests are built around.
    for (TriggerClass* c : {audio, human}) {
        EXPECT_FLOAT_EQ(c->getMinimumSense(), 0.1f);
        EXPECT_FLOAT_EQ(c->getDecreasePerUnit(), 0.1f);
        EXPECT_EQ(c->getDecreaseType(), dtLinear);
        EXPECT_FALSE(c->getVisibleTest());
        EXPECT_EQ(c->getSenseManager(), s.senses);
    }
    EXPECT_EQ(s.server->getTriggerClassByName(u""), nullptr);
    EXPECT_EQ(s.server->getTriggerClassByName(u"Smell"), nullptr);
    // A refused registration returns false and leaves the table as it was: the lookup below must
    // still give the audio class, not the human one offered for its name.
    EXPECT_FALSE(s.server->registerTriggerClass(u"AudioEvent", human)) << "a taken name keeps its class";
    EXPECT_FALSE(s.server->registerTriggerClass(u"Smell", nullptr));
    EXPECT_EQ(s.server->getTriggerClassByName(u"AudioEvent"), audio);
}

// A strength equal to the minimum is sensed at distance 0 and nowhere
// farther; a receiver in the box but beyond the reach is connected and
// never begins.
TEST(SenseManager, SensedOnlyWithinTheReach)
{
    // The index works with boxes and can let in a receiver that the distance then rules out, so a
    // row may be connected without being sensed, but not the reverse.
    struct Row {
        float minimum, strength;
        CVector3 at;
        float radius;
        bool connected, sensed;
    };
    // Reach is (strength - minimum) / decrease, here with a decrease of 0.1: 1.1 - 0.1 leaves 1.0,
    // which gives 10 units, while 0.5 against 0.5 gives 0. In the last row the receiver's box
    // starts at 10.5 - 0.5 = 10, so boxes that only touch still connect.
    const Row rows[] = {
        {0.5f, 0.5f, CVector3(0, 0, 0), 0.0f, true, true},
        {0.5f, 0.5f, CVector3(0.25f, 0, 0), 0.5f, true, false},   // its box holds the point
        {0.5f, 0.5f, CVector3(0.001f, 0, 0), 0.0f, false, false},
        {0.1f, 1.1f, CVector3(10, 0, 0), 0.0f, true, true},       // reach 10, at the edge
        {0.1f, 1.1f, CVector3(9, 9, 0), 0.0f, true, false},       // in the box corner, 12.7 away
        {0.1f, 1.1f, CVector3(10.5f, 0, 0), 0.0f, false, false},
        {0.1f, 1.1f, CVector3(10.5f, 0, 0), 0.5f, true, false},
    };
    for (const Row& row : rows) {
        // A new server per row keeps one row's receiver out of the box of the next row's trigger.
        SenseServer s;
        TriggerClass* c = s.makeClass(row.minimum, 0.1f);
        RecordingReceiver* r = s.addReceiver(row.at, row.radius);
        qel_refptr<Trigger> t = s.emit(c, row.strength, CVector3());
        EXPECT_EQ(t->getConnectionCount(), row.connected ? 1 : 0) << row.at.x << "," << row.at.y;
        EXPECT_EQ(r->begins, row.sensed ? 1 : 0) << row.at.x << "," << row.at.y;
        // Evaluating again changes nothing.
        s.senses->updateSenseData(r->getSenseData());
        // The receiver's record and the trigger are two ways into the same evaluation. Neither may
        // send a second begin for a connection that is already sensed.
        t->update();
        EXPECT_EQ(r->begins, row.sensed ? 1 : 0);
        EXPECT_EQ(r->ends, 0);
    }
}

TEST(SenseManager, StrengthStepsOfTheConnection)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.5f, 0.25f, dtQuadratic, true);
    RecordingReceiver* r = s.addReceiver(CVector3(2, 0, 0));
    qel_refptr<Trigger> t = s.emit(c, 1.5f, CVector3());
    ASSERT_EQ(t->getConnectionCount(), 1);
    TriggerConnection* connection = t->getConnections()[0];
    EXPECT_FLOAT_EQ(connection->getStrength(), 0.5f) << "1.5 - 0.25 x 2 squared, at the minimum";
    EXPECT_TRUE(connection->isSensed());
    EXPECT_EQ(connection->getSenseData(), r->getSenseData());
    EXPECT_EQ(connection->getReceiverHandle(), 1);
    EXPECT_EQ(r->areaSize, 16);
    EXPECT_EQ(connection->getReceiverArea()[0], 0);
    // The receiver's own change, then the visibility test.
    r->bonus = -0.1f;
    // 0.5 - 0.1 = 0.4 falls below the minimum of 0.5, so the result turns false although the
    // distance is unchanged. The return value is the new sensed state.
    EXPECT_FALSE(connection->updateStrength());
    EXPECT_FLOAT_EQ(connection->getStrength(), 0.4f);
    r->bonus = 0.0f;
    r->visible = false;
    EXPECT_FALSE(connection->updateStrength());
    // The receiver still reports that it is not visible. With the test switched off on the class
    // that answer no longer counts, and the strength is back at 0.5.
    c->setVisibleTest(false);
    EXPECT_TRUE(connection->updateStrength());
    // A strength that is no number is never sensed.
    r->bonus = std::numeric_limits<float>::quiet_NaN();
    // NaN compares false with every number, so a check of the form strength >= minimum refuses it,
    // while one written as strength < minimum would let it pass.
    EXPECT_FALSE(connection->updateStrength());
}

TEST(SenseManager, ReachGivesTheBox)
{
    SenseServer s;
    struct Row {
        int32_t type;
        float minimum, perUnit, strength, reach;
    };
    // A quadratic class solves strength - decrease x d squared = minimum for d, so 1.0 / 0.1 = 10
    // gives sqrt(10). A strength under the minimum gives 0 and not a negative reach, a decrease of
    // zero is capped at maxReach, and a NaN in either class value gives 0.
    const Row rows[] = {
        {dtLinear, 0.1f, 0.1f, 1.1f, 10.0f},
        {dtQuadratic, 0.1f, 0.1f, 1.1f, std::sqrt(10.0f)},
        {dtLinear, 0.5f, 0.1f, 0.2f, 0.0f},
        {dtLinear, 0.1f, 0.0f, 1.0f, TriggerClass::maxReach},
        {dtQuadratic, 0.1f, std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f},
        {dtLinear, std::numeric_limits<float>::quiet_NaN(), 0.1f, 1.0f, 0.0f},
    };
    for (const Row& row : rows) {
        TriggerClass* c = s.makeClass(row.minimum, row.perUnit, row.type);
        qel_refptr<Trigger> t = s.emit(c, row.strength, CVector3(1, 2, 3));
        EXPECT_FLOAT_EQ(t->getRadius(), row.reach);
        const CBox box = t->getBox();
        // The trigger stands at (1, 2, 3), so its position is taken off before the edges are
        // compared with the reach. The z edges must at least be finite, because comparisons with a
        // NaN edge would fail for every box.
        EXPECT_FLOAT_EQ(box.m_max.x - 1.0f, row.reach);
        EXPECT_FLOAT_EQ(2.0f - box.m_min.y, row.reach);
        EXPECT_TRUE(std::isfinite(box.m_min.z) && std::isfinite(box.m_max.z));
        s.senses->removeTrigger(t.get());
    }
}

// A box of zero size still connects a receiver at the same point when there is a class, as the
// first row of SensedOnlyWithinTheReach shows. The refusal here therefore comes from the missing
// class and not from the distance.
TEST(SenseManager, NullClassReachesNobody)
{
    SenseServer s;
    RecordingReceiver* r = s.addReceiver(CVector3());
    qel_refptr<Trigger> t = s.emit(nullptr, 5.0f, CVector3());
    EXPECT_EQ(t->getRadius(), 0.0f);
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_EQ(r->created, 0);
    EXPECT_EQ(t->getTravelDelay(CVector3(3, 0, 0)), 0.0);
    // A receiver added later does not connect to it either.
    RecordingReceiver* late = s.addReceiver(CVector3());
    EXPECT_EQ(late->created, 0);
    t->setPosition(CVector3(5, 0, 0));
    EXPECT_EQ(t->getConnectionCount(), 0);
}

TEST(SenseManager, ClassesAreFilteredByKind)
{
    SenseServer s;
    TriggerClass* sound = s.makeClass(0.1f, 0.1f);
    // shout has sound as its parent, so it passes a receiver that accepts sound. light has the
    // same numbers but no such parent, which shows that the class decides and not the strength.
    TriggerClass* shout = s.senses->createTriggerClass(sound);
    TriggerClass* light = s.makeClass(0.1f, 0.1f);
    RecordingReceiver* ear = s.addReceiver(CVector3());
    ear->accepts = sound;
    qel_refptr<Trigger> a = s.emit(shout, 1.0f, CVector3());
    qel_refptr<Trigger> b = s.emit(light, 1.0f, CVector3());
    EXPECT_EQ(a->getConnectionCount(), 1);
    EXPECT_EQ(b->getConnectionCount(), 0);
    // A false answer has two causes in this test, the class of b and the standing connection of a,
    // so it cannot be read as a refusal of the class alone.
    EXPECT_TRUE(ear->getSenseData()->wantsTrigger(b.get()) == false);
    EXPECT_FALSE(ear->getSenseData()->wantsTrigger(a.get())) << "connected already";
}

TEST(SenseManager, TravelDelayAndArrival)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    c->setTravelSpeed(0.5);
    s.server->setGameTime(10.0);
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    EXPECT_EQ(t->getTime(), 10.0);
    // The travel speed multiplies the distance, 4 units x 0.5 = 2.0, so a larger value means a
    // longer delay.
    EXPECT_DOUBLE_EQ(t->getTravelDelay(CVector3(0, 4, 0)), 2.0);
    EXPECT_DOUBLE_EQ(t->getArrivalTime(CVector3(0, 4, 0)), 8.0);
}

// Records the boxes the sense manager asks an index for.
class RecordingIndex : public DefaultVolumeStructure {
public:
    // The search is passed on unchanged, so the manager finds the same receivers as with a plain
    // index.
    void queryBox(const CBox& box, CVolumeVisitor* visitor) override
    {
        queries.push_back(box);
        DefaultVolumeStructure::queryBox(box, visitor);
    }
    // Boxes add up from construction on; a test that wants the searches of one step clears the
    // list first.
    std::vector<CBox> queries;
};

// Runs a manager over indexes the test can inspect. Members are initialised in declaration order
// and senses is built from server, receivers and triggers, so those three must stay declared above
// it.
struct OwnIndexes {
    OwnIndexes()
        : receivers(new RecordingIndex()), triggers(new RecordingIndex()),
          senses(std::make_unique<SenseManager>(server.get(), server->getSenseDeliver(), receivers.get(),
                                                triggers.get()))
    {
    }
    ~OwnIndexes()
    {
        // The receivers go first, while the manager they were added to and the log they point to
        // still exist. The manager goes next, before the server and the indexes it was built on.
        list.clear();
        senses.reset();
    }
    RecordingReceiver* add(const CVector3& at)
    {
        // The receiver's number is its place in the list. The manager is given a bare pointer, and
        // holding each receiver by unique_ptr keeps that pointer valid when the vector grows.
        list.push_back(std::make_unique<RecordingReceiver>(static_cast<int>(list.size()), at, &log));
        senses->addSenseReceiver(list.back().get());
        return list.back().get();
    }
    std::unique_ptr<QelGame::ServerCore> server = std::make_unique<QelGame::ServerCore>();
    qel_refptr<RecordingIndex> receivers, triggers;
    std::unique_ptr<SenseManager> senses;
    std::vector<std::unique_ptr<RecordingReceiver>> list;
    std::vector<SenseCall> log;
};

TEST(SenseManager, MovesUpToTheReindexDistanceKeepTheBox)
{
    OwnIndexes f;
    TriggerClass* c = f.senses->createTriggerClass(nullptr); // reach 9 at strength 1
    RecordingReceiver* near = f.add(CVector3(5, 0, 0));
    RecordingReceiver* far = f.add(CVector3(11, 0, 0));
    qel_refptr<Trigger> t = f.senses->emitTrigger(c, nullptr, nullptr, 1.0f, CVector3(), -1);
    const CBox first = t->getBox();
    EXPECT_EQ(t->getConnectionCount(), 1);
    f.receivers->queries.clear();
    // The distance is measured from the indexed position 0, not from the last position: the step
    // from 1.0 to -1.0 is 2 units long but ends 1 unit from 0, and exactly 1.0 is not yet over the
    // limit. Many small moves therefore cannot drift away from the box unnoticed.
    for (float x : {0.5f, 1.0f, -1.0f, 0.3f}) {
        f.server->think(1.0); // past the throttle
        t->setPosition(CVector3(x, 0, 0));
        EXPECT_EQ(t->getBox(), first) << x;
        EXPECT_EQ(t->getIndexedPosition().x, 0.0f);
        EXPECT_EQ(t->getPosition().x, x);
    }
    EXPECT_TRUE(f.receivers->queries.empty());
    // 3 units along x: re-indexed, and only the new slab is searched.
    f.server->think(1.0);
    t->setPosition(CVector3(3, 0, 0));
    EXPECT_EQ(t->getIndexedPosition().x, 3.0f);
    EXPECT_FLOAT_EQ(t->getBox().m_min.x, -6.0f);
    ASSERT_EQ(f.receivers->queries.size(), 1u);
    // The old box spans -9 to 9 on x and the new one -6 to 12, so only 9 to 12 was not covered
    // before. The receiver at 11 is found there. The one at 5 lies outside the slab and keeps its
    // connection without a second begin.
    EXPECT_EQ(f.receivers->queries[0], CBox(9, -9, -9, 12, 9, 9));
    EXPECT_EQ(t->getConnectionCount(), 2);
    EXPECT_EQ(far->begins, 1) << "8 units from the new place";
    EXPECT_EQ(near->begins, 1);
}

// Connections that are not sensed go when a move parts the two boxes, and
// come again when they meet.
TEST(SenseManager, MovesDropStrayConnections)
{
    OwnIndexes f;
    TriggerClass* c = f.senses->createTriggerClass(nullptr); // reach 9 at strength 1
    RecordingReceiver* r = f.add(CVector3(-8, 0, 0));
    qel_refptr<Trigger> t = f.senses->emitTrigger(c, nullptr, nullptr, 1.0f, CVector3(), -1);
    EXPECT_EQ(r->begins, 1);
    f.server->think(1.0);
    // At 20 the box spans 11 to 29 and leaves out the receiver at -8. End and release are counted
    // apart because a connection can stop being sensed and still stand while the boxes meet.
    t->setPosition(CVector3(20, 0, 0));
    EXPECT_EQ(r->ends, 1);
    EXPECT_EQ(r->released, 1) << "no longer sensed and out of the box";
    EXPECT_EQ(r->getSenseData()->getConnectionCount(), 0);
    EXPECT_EQ(t->getConnectionCount(), 0);
    f.server->think(1.0);
    // The box now spans -16 to 2 and holds -8 again. A new connection is made instead of the old
    // one being revived, so created rises to 2.
    t->setPosition(CVector3(-7, 0, 0));
    EXPECT_EQ(r->begins, 2);
    EXPECT_EQ(r->created, 2);

    // The same from the receiver's side.
    r->position = CVector3(-30, 0, 0);
    f.server->think(1.0);
    f.senses->requestSenseUpdate(r);
    EXPECT_EQ(r->ends, 2);
    EXPECT_EQ(t->getConnectionCount(), 0);
    r->position = CVector3(-8, 0, 0);
    f.server->think(1.0);
    f.senses->requestSenseUpdate(r);
    EXPECT_EQ(r->begins, 3);
    // One connection stands here, so creates lead releases by exactly one. A larger gap would mean
    // a connection dropped without its release.
    EXPECT_EQ(r->created, r->released + 1);
}

TEST(SenseManager, TriggerMovesAreThrottled)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f); // reach 9 at strength 1
    RecordingReceiver* r = s.addReceiver(CVector3(5, 0, 0));
    s.server->setGameTime(5.0);
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    EXPECT_EQ(r->begins, 1);
    QelGame::EventDeliver* queue = s.server->getSenseDeliver();

    // The first move is evaluated at once.
    t->setPosition(CVector3(-3, 0, 0)); // 8 away: still sensed
    EXPECT_EQ(t->getIndexedPosition().x, -3.0f);
    t->setPosition(CVector3(-6, 0, 0)); // 11 away, but queued
    // The receiver is 11 units away, past the reach of 9, so the missing end call shows that the
    // evaluation was put off, not that it found nothing to change.
    EXPECT_EQ(r->ends, 0);
    // The interval is only known to lie between 0.2 and 0.3 s, so the actual time is read back and
    // the later steps are set relative to it.
    const double next = t->getNextUpdateTime();
    EXPECT_GE(next, 5.2);
    EXPECT_LE(next, 5.3);
    EXPECT_TRUE(t->hasPendingUpdate());
    EXPECT_EQ(queue->getCount(), 1);
    // Further moves only change the position.
    s.advance(0.05);
    t->setPosition(CVector3(-7, 0, 0));
    EXPECT_EQ(queue->getCount(), 1);
    EXPECT_EQ(t->getPosition().x, -7.0f);
    EXPECT_EQ(t->getIndexedPosition().x, -3.0f);
    EXPECT_EQ(r->ends, 0);
    // The queued update comes due at the next update time.
    s.server->setGameTime(next - 1e-6);
    // Advancing by 0 runs the queue at the time just set. One microsecond early, the update must
    // still wait.
    s.advance(0.0);
    EXPECT_EQ(r->ends, 0);
    s.server->setGameTime(next);
    s.advance(0.0);
    EXPECT_EQ(r->ends, 1);
    EXPECT_FALSE(t->hasPendingUpdate());
    EXPECT_EQ(queue->getCount(), 0);
    EXPECT_EQ(t->getNextUpdateTime(), next) << "the queued update does not advance it";

    // A move up to 0.02 s before the next update time is served at once.
    t->setPosition(CVector3(0, 0, 0));
    const double after = t->getNextUpdateTime();
    EXPECT_EQ(r->begins, 2);
    // 0.0199 and 0.0201 lie on either side of the 0.02 s tolerance. The time is read again before
    // the second move because the first one, being served, has set a new one.
    s.server->setGameTime(after - 0.0199);
    t->setPosition(CVector3(-6, 0, 0));
    EXPECT_EQ(r->ends, 2);
    EXPECT_FALSE(t->hasPendingUpdate());
    s.server->setGameTime(t->getNextUpdateTime() - 0.0201);
    t->setPosition(CVector3(0, 0, 0));
    EXPECT_TRUE(t->hasPendingUpdate());
}

TEST(SenseManager, ReceiverUpdatesAreThrottledAndReindexed)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    RecordingReceiver* r = s.addReceiver(CVector3(20, 0, 0));
    SenseData* record = r->getSenseData();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getConnectionCount(), 0);
    EXPECT_EQ(s.senses->getSenseDataCount(), 1);

    // Changing the field tells the manager nothing; the request makes it read the position. The
    // first request is served at once, and at 5 the receiver is within the reach of 9.
    r->position = CVector3(5, 0, 0);
    s.senses->requestSenseUpdate(r);
    EXPECT_EQ(record->getIndexedPosition().x, 5.0f);
    EXPECT_EQ(r->begins, 1);
    // Within the throttle: one queued update.
    r->position = CVector3(12, 0, 0);
    s.senses->requestSenseUpdate(r);
    s.senses->requestSenseUpdate(r);
    EXPECT_TRUE(record->hasPendingUpdate());
    EXPECT_EQ(s.server->getSenseDeliver()->getCount(), 1);
    EXPECT_EQ(r->ends, 0);
    // By now the queued update is due. It finds the receiver 12 units from the trigger, beyond the
    // reach of 9, and the connection ends.
    s.advance(0.3);
    EXPECT_EQ(r->ends, 1);
    EXPECT_FALSE(record->hasPendingUpdate());
    // A move of 1.0 or less keeps the indexed position.
    s.advance(1.0);
    r->position = CVector3(11, 0, 0);
    s.senses->requestSenseUpdate(r);
    EXPECT_EQ(record->getIndexedPosition().x, 12.0f);
    EXPECT_EQ(r->ends, 1);
}

TEST(SenseManager, LifetimeRemovesWithSenseEndFirst)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    RecordingReceiver* sensed = s.addReceiver(CVector3(1, 0, 0));
    // This receiver is sqrt(162) = 12.7 units away but inside the box corner, so it is connected
    // and not sensed. The removal has to release it without an end call.
    RecordingReceiver* unsensed = s.addReceiver(CVector3(9, 9, 0));
    s.server->setGameTime(1.0);
    Trigger* raw = nullptr;
    bool removedInEnd = false;
    // No count can be -1, so the check below also fails if the end handler never runs.
    int connectionsInEnd = -1;
    sensed->onEnd = [&](TriggerConnection* connection) {
        removedInEnd = connection->getTrigger()->isRemoved();
        connectionsInEnd = connection->getTrigger()->getConnectionCount();
    };
    {
        // The lifetime of 2.0 counts from the emission at 1.0, which makes the removal due at 3.0.
        // The test's own reference ends with this block, and the trigger must stay in the graph
        // without it.
        qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3(), 2.0);
        raw = t.get();
        EXPECT_EQ(t->getConnectionCount(), 2);
    }
    s.server->setGameTime(2.999);
    s.advance(0.0);
    EXPECT_EQ(sensed->ends, 0);
    EXPECT_EQ(s.senses->getTriggerCount(), 1);
    s.server->setGameTime(3.0);
    s.advance(0.0);
    EXPECT_EQ(sensed->ends, 1);
    EXPECT_EQ(unsensed->ends, 0);
    EXPECT_EQ(sensed->released, 1);
    EXPECT_EQ(unsensed->released, 1);
    // At the end call the trigger is already marked as removed while its connections are still
    // listed, so a handler can tell a removal from a move out of reach.
    EXPECT_TRUE(removedInEnd);
    EXPECT_EQ(connectionsInEnd, 2) << "the sensed connection ends before any is taken out";
    EXPECT_EQ(s.senses->getTriggerCount(), 0) << "the deleter held the last reference";
    (void)raw;
}

TEST(SenseManager, RemovingATriggerTwiceTakesItApartOnce)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    RecordingReceiver* r = s.addReceiver(CVector3());
    // The lifetime adds a timed removal that comes due after the two made by hand, so three
    // attempts must give one end and one release.
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3(), 2.0);
    s.senses->removeTrigger(t.get());
    EXPECT_TRUE(t->isRemoved());
    EXPECT_FALSE(t->isIndexed());
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_EQ(r->getSenseData()->getConnectionCount(), 0);
    s.senses->removeTrigger(t.get());
    s.advance(3.0); // the deleter
    EXPECT_EQ(r->ends, 1);
    EXPECT_EQ(r->released, 1);
    // A removed trigger is never connected or evaluated again.
    t->setPosition(CVector3(0.5f, 0, 0));
    // This receiver is 0.5 units from the trigger's new position, where a live trigger would
    // connect, so the count of 0 comes from the removed state.
    s.addReceiver(CVector3());
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_FALSE(t->hasPendingUpdate());
}

TEST(SenseManager, RemovedReceiverMakesItsQueuedUpdateDoNothing)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    RecordingReceiver* r = s.addReceiver(CVector3(1, 0, 0));
    // The first request is served at once and the second falls within the throttle, which leaves
    // exactly one event to outlive the receiver's record.
    s.senses->requestSenseUpdate(r);
    s.senses->requestSenseUpdate(r);
    ASSERT_EQ(s.server->getSenseDeliver()->getCount(), 1);
    s.senses->removeSenseReceiver(r);
    EXPECT_EQ(r->getSenseData(), nullptr);
    EXPECT_EQ(r->ends, 1);
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_EQ(s.senses->getSenseDataCount(), 0);
    // The number of position reads is the evidence: an event that still reached the receiver would
    // ask for its position.
    const int asked = r->positionAsked;
    s.advance(1.0);
    EXPECT_EQ(r->positionAsked, asked);
    EXPECT_EQ(s.server->getSenseDeliver()->getCount(), 0);
    // Removed twice, or requested after removal: nothing.
    s.senses->removeSenseReceiver(r);
    s.senses->requestSenseUpdate(r);
    EXPECT_EQ(s.server->getSenseDeliver()->getCount(), 0);
    // Added again: a new record that connects.
    s.senses->addSenseReceiver(r);
    EXPECT_EQ(r->begins, 2);
    s.senses->addSenseReceiver(r);
    EXPECT_EQ(s.senses->getSenseDataCount(), 1) << "added twice keeps the record";
}

// A receiver destroyed while it is still added leaves the graph without
// being called, also with an update queued.
TEST(SenseManager, ReceiverDestroyedWhileAdded)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    auto r = std::make_unique<RecordingReceiver>(1, CVector3(1, 0, 0));
    s.senses->addSenseReceiver(r.get());
    s.senses->requestSenseUpdate(r.get());
    s.senses->requestSenseUpdate(r.get());
    EXPECT_EQ(t->getConnectionCount(), 1);
    r.reset();
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_EQ(s.senses->getSenseDataCount(), 0);
    // The queued event and then the trigger's evaluation both run after the receiver's memory is
    // gone. A record or connection left behind would make them follow a dangling pointer.
    s.advance(1.0);
    t->update();
    s.addReceiver(CVector3());
    EXPECT_EQ(t->getConnectionCount(), 1);
}

TEST(BoxDifference, Cases)
{
    const CBox a(0, 0, 0, 4, 4, 4);
    // boxDifference(a, b) gives the parts of a outside b: nothing when b covers a, and a itself
    // when the two do not overlap.
    EXPECT_TRUE(boxDifference(a, a).empty());
    EXPECT_EQ(boxDifference(a, CBox(10, 10, 10, 12, 12, 12)), std::vector<CBox>{a});
    EXPECT_EQ(boxDifference(a, CBox(4, 0, 0, 8, 4, 4)), std::vector<CBox>{a}) << "touching is no overlap";
    EXPECT_EQ(boxDifference(a, CBox(-1, 0, 0, 3, 4, 4)), std::vector<CBox>{CBox(3, 0, 0, 4, 4, 4)});
    EXPECT_EQ(boxDifference(a, CBox(1, 0, 0, 5, 4, 4)), std::vector<CBox>{CBox(0, 0, 0, 1, 4, 4)});
    EXPECT_TRUE(boxDifference(a, CBox(-1, -1, -1, 5, 5, 5)).empty());
    // Grown on every side: six disjoint parts that fill A minus B.
    const CBox b(1, 1, 1, 3, 3, 3);
    const std::vector<CBox> parts = boxDifference(a, b);
    // The order is checked too: slabs on x with full height and depth, then y within b's x range,
    // then z within b's x and y ranges. Narrowing axis by axis keeps corners from being counted
    // twice, and the volumes are 16 + 16 + 8 + 8 + 4 + 4 = 56.
    const std::vector<CBox> expected = {
        CBox(0, 0, 0, 1, 4, 4), CBox(3, 0, 0, 4, 4, 4), CBox(1, 0, 0, 3, 1, 4),
        CBox(1, 3, 0, 3, 4, 4), CBox(1, 1, 0, 3, 3, 1), CBox(1, 1, 3, 3, 3, 4),
    };
    EXPECT_EQ(parts, expected);
    float volume = 0;
    for (const CBox& p : parts)
        volume += p.getWidth() * p.getHeight() * p.getDepth();
    EXPECT_FLOAT_EQ(volume, 64.0f - 8.0f);
}

// Handlers that remove the trigger, remove their receiver or emit triggers
// while the manager walks its connections.
TEST(SenseManager, HandlersMayChangeTheGraph)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    std::vector<qel_refptr<Trigger>> emitted;
    RecordingReceiver* first = s.addReceiver(CVector3(1, 0, 0));
    RecordingReceiver* selfRemover = s.addReceiver(CVector3(2, 0, 0));
    RecordingReceiver* emitter = s.addReceiver(CVector3(3, 0, 0));
    RecordingReceiver* last = s.addReceiver(CVector3(4, 0, 0));
    selfRemover->onBegin = [&](TriggerConnection*) { s.senses->removeSenseReceiver(selfRemover); };
    int toEmit = 3;
    emitter->onBegin = [&](TriggerConnection* connection) {
        // The emitter senses the triggers it emits, so this handler is entered again through emit.
        // The counter drops before the nested call: four begins see 3, 2, 1 and 0, which gives
        // three triggers and ends the recursion.
        if (toEmit-- > 0)
            emitted.push_back(s.emit(c, 1.0f, connection->getTrigger()->getPosition()));
    };
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    // A removal inside begin is still paired with an end, and the walk goes on to the receivers
    // after the removed one, which leaves t with 4 - 1 = 3 connections.
    EXPECT_EQ(selfRemover->getSenseData(), nullptr);
    EXPECT_EQ(selfRemover->ends, 1);
    EXPECT_EQ(first->begins, 1 + static_cast<int>(emitted.size()));
    EXPECT_EQ(last->begins, 1 + static_cast<int>(emitted.size()));
    EXPECT_EQ(t->getConnectionCount(), 3);

    // A begin handler that removes the trigger it senses, during a move.
    s.advance(1.0);
    // 12 is outside the box around the origin but only 7 units from the trigger once it stands at
    // 5, so the removal happens in the middle of the move.
    RecordingReceiver* remover = s.addReceiver(CVector3(12, 0, 0));
    remover->onBegin = [&](TriggerConnection* connection) { s.senses->removeTrigger(connection->getTrigger()); };
    t->setPosition(CVector3(5, 0, 0));
    EXPECT_TRUE(t->isRemoved());
    EXPECT_EQ(t->getConnectionCount(), 0);
    EXPECT_EQ(remover->begins, 1);
    EXPECT_EQ(remover->ends, 1);
    EXPECT_EQ(first->ends, 1);

    // An end handler that removes its own receiver and another one.
    s.advance(1.0);
    qel_refptr<Trigger> u = s.emit(c, 1.0f, CVector3());
    // first is also connected to the three emitted triggers, so removing it ends those connections
    // and enters this handler again. Removing a receiver a second time does nothing, which stops
    // the nesting.
    first->onEnd = [&](TriggerConnection*) {
        s.senses->removeSenseReceiver(first);
        s.senses->removeSenseReceiver(last);
    };
    s.senses->removeTrigger(u.get());
    EXPECT_EQ(first->getSenseData(), nullptr);
    EXPECT_EQ(last->getSenseData(), nullptr);
    EXPECT_EQ(u->getConnectionCount(), 0);
    for (auto& e : emitted)
        EXPECT_EQ(e->getConnectionCount(), 1) << "only the emitting receiver is left";
    // The five are t, the three emitted triggers and u.
    EXPECT_EQ(first->created, 5);
    EXPECT_EQ(first->released, 5) << "every connection released once";
    EXPECT_EQ(first->ends, first->begins);
    EXPECT_EQ(last->created, last->released);
}

// An end handler that takes its own connection apart again, and a begin
// handler that removes its receiver while the record is being filled.
TEST(SenseManager, ReentrantTakingApart)
{
    SenseServer s;
    TriggerClass* c = s.makeClass(0.1f, 0.1f);
    RecordingReceiver* r = s.addReceiver(CVector3());
    // The end call comes while the connection is being taken apart, so disconnect enters that path
    // a second time. End and release must still be counted once.
    r->onEnd = [&](TriggerConnection* connection) { connection->disconnect(); };
    qel_refptr<Trigger> t = s.emit(c, 1.0f, CVector3());
    s.senses->removeSenseReceiver(r);
    EXPECT_EQ(r->ends, 1);
    EXPECT_EQ(r->released, 1);

    RecordingReceiver* q = s.addReceiver(CVector3(20, 0, 0));
    q->onBegin = [&](TriggerConnection*) { s.senses->removeSenseReceiver(q); };
    qel_refptr<Trigger> a = s.emit(c, 1.0f, CVector3(20, 0, 0));
    qel_refptr<Trigger> b = s.emit(c, 1.0f, CVector3(20, 0, 0));
    // q removed itself when a was emitted, so this call changes nothing. Both triggers are then in
    // reach when q is added again, and filling the new record must stop once that record is gone.
    s.senses->removeSenseReceiver(q);
    s.senses->addSenseReceiver(q); // begins with a, removes itself, never reaches b
    EXPECT_EQ(q->getSenseData(), nullptr);
    EXPECT_EQ(b->getConnectionCount(), 0);
    EXPECT_EQ(q->created, q->released);
    EXPECT_EQ(s.senses->getSenseDataCount(), 0);

    // A receiver that takes the trigger or itself out while its connection
    // is made: the connection is not made.
    RecordingReceiver* w = s.addReceiver(CVector3(40, 0, 0));
    // onCreate runs before the connection stands, so the manager must check afterwards that both
    // the trigger and the receiver are still in the graph.
    w->onCreate = [&](Trigger* trigger) { s.senses->removeTrigger(trigger); };
    qel_refptr<Trigger> gone = s.emit(c, 1.0f, CVector3(40, 0, 0));
    EXPECT_TRUE(gone->isRemoved());
    EXPECT_EQ(gone->getConnectionCount(), 0);
    EXPECT_EQ(w->getSenseData()->getConnectionCount(), 0);
    EXPECT_EQ(w->begins, 0);
    w->onCreate = [&](Trigger*) { s.senses->removeSenseReceiver(w); };
    qel_refptr<Trigger> kept = s.emit(c, 1.0f, CVector3(40, 0, 0));
    EXPECT_EQ(kept->getConnectionCount(), 0);
    EXPECT_EQ(w->begins, 0);
    // The totals cover both cases: a create whose connection is then given up is still answered by
    // a release, so a receiver can undo there what it set up on create.
    EXPECT_EQ(w->created, w->released);
}

TEST(SenseManager, EntityOfATriggerIsNullOnceGone)
{
    entitytest::ServerFixture f;
    qelSrand(1);
    QelGame::EntityClass* cls = f.makeClass(u"Shouter");
    cls->compile();
    SenseManager* senses = f.server->getSenseManager();
    TriggerClass* c = senses->createTriggerClass(nullptr);
    RecordingReceiver r(0, CVector3());
    // A non-null marker that is never dereferenced. Finding nullptr later proves that the end
    // handler ran and overwrote it.
    QelGame::Entity* seenAtEnd = reinterpret_cast<QelGame::Entity*>(1);
    r.onEnd = [&](TriggerConnection* connection) { seenAtEnd = connection->getTrigger()->getEntity(); };
    senses->addSenseReceiver(&r);
    entitytest::TestEntity* e = f.makeEntity(cls);
    qel_refptr<Trigger> lasting = senses->emitTrigger(c, e, nullptr, 1.0f, CVector3(), -1);
    qel_refptr<Trigger> timed = senses->emitTrigger(c, e, nullptr, 1.0f, CVector3(), 1.0);
    qel_refptr<Trigger> other = senses->emitTrigger(c, nullptr, nullptr, 1.0f, CVector3(), -1);
    EXPECT_EQ(lasting->getEntity(), e);
    f.entities.clear(); // the entity goes
    EXPECT_EQ(lasting->getEntity(), nullptr);
    EXPECT_EQ(timed->getEntity(), nullptr);
    timed = nullptr;
    f.server->think(2.0);
    EXPECT_EQ(r.ends, 1);
    EXPECT_EQ(seenAtEnd, nullptr);
    // This sends end calls for the two triggers still connected, and the handler writes to
    // seenAtEnd, so it has to happen while that local is in scope.
    senses->removeSenseReceiver(&r);
}

// The same scenario gives the same begin and end calls in the same order,
// whatever the addresses and whichever index is used.
std::vector<std::tuple<bool, int, int>> runScenario(bool gridIndexes, int padding)
{
    // These blocks stay allocated for the whole run and shift where later allocations land, so an
    // order that followed pointer values would change with the padding.
    std::vector<std::unique_ptr<char[]>> pad;
    for (int i = 0; i < padding; ++i)
        pad.emplace_back(new char[static_cast<size_t>(16 + 48 * (i % 7))]);
    // This seed and the fixed one for rng below make the draws repeat, so that runs differ only in
    // addresses and index type.
    qelSrand(42);
    auto server = std::make_unique<QelGame::ServerCore>();
    qel_refptr<VolumeStructure> receiverIndex, triggerIndex;
    if (gridIndexes) {
        receiverIndex = new UniformGridVolumeStructure(3.0f);
        triggerIndex = new UniformGridVolumeStructure(3.0f);
    } else {
        receiverIndex = new DefaultVolumeStructure();
        triggerIndex = new DefaultVolumeStructure();
    }
    std::vector<SenseCall> log;
    std::vector<std::unique_ptr<RecordingReceiver>> receivers;
    {
        SenseManager senses(server.get(), server->getSenseDeliver(), receiverIndex.get(), triggerIndex.get());
        TriggerClass* c = senses.createTriggerClass(nullptr);
        // Strength 2.0 now reaches (2.0 - 0.1) / 0.25 = 7.6 units on a field about 20 units wide,
        // so random moves keep crossing the edge of the reach.
        c->setDecreasePerUnit(0.25f);
        CQelRandom rng(9);
        const auto coord = [&] { return static_cast<float>(rng.next() % 200) / 10.0f - 10.0f; };
        for (int i = 0; i < 40; ++i) {
            receivers.push_back(std::make_unique<RecordingReceiver>(i, CVector3(coord(), coord(), 0), &log, 0.5f));
            if (i % 5 == 0)
                pad.emplace_back(new char[static_cast<size_t>(24 * (padding + 1))]);
            senses.addSenseReceiver(receivers.back().get());
        }
        std::vector<qel_refptr<Trigger>> triggers;
        // Sixty steps of 0.1 s emit ten triggers, one every sixth step. The five from steps
        // divisible by 12 expire after 1.5 s, which mixes timed removals with the moves.
        for (int step = 0; step < 60; ++step) {
            if (step % 6 == 0)
                triggers.push_back(senses.emitTrigger(c, nullptr, nullptr, 2.0f, CVector3(coord(), coord(), 0),
                                                      step % 12 == 0 ? 1.5 : -1));
            for (auto& t : triggers)
                t->setPosition(CVector3(coord(), coord(), 0));
            for (auto& r : receivers) {
                if (rng.next() % 4 == 0)
                    r->position = CVector3(coord(), coord(), 0);
                senses.requestSenseUpdate(r.get());
            }
            server->think(0.1);
        }
        // Addresses differ between runs, so each trigger is numbered by its first appearance in
        // the log; emplace leaves an existing entry alone. The triggers list still holds its
        // references, so no address can pass to a second trigger.
        std::map<Trigger*, int> number;
        for (const SenseCall& call : log)
            number.emplace(call.trigger, static_cast<int>(number.size()));
        std::vector<std::tuple<bool, int, int>> out;
        for (const SenseCall& call : log)
            out.emplace_back(call.begin, call.receiver, number[call.trigger]);
        // The result is complete before this clean-up, so calls made during it stay out. The queue
        // and the receivers are declared outside this block and would outlive the manager, so both
        // are emptied while it still stands.
        server->getSenseDeliver()->clear();
        receivers.clear();
        return out;
    }
}

TEST(SenseManager, SameScenarioSameOrder)
{
    const auto first = runScenario(true, 0);
    // Empty logs would compare equal in every run, so the scenario must first prove that it
    // produces calls.
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(runScenario(true, 37), first);
    EXPECT_EQ(runScenario(false, 11), first) << "the scanning index visits by address; the calls stay in order";
}

TEST(SenseServer, DestructionDropsQueuedSenseWork)
{
    auto s = std::make_unique<SenseServer>();
    TriggerClass* c = s->makeClass(0.1f, 0.1f);
    RecordingReceiver r(7, CVector3());
    s->senses->addSenseReceiver(&r);
    qel_refptr<Trigger> kept = s->emit(c, 1.0f, CVector3());
    qel_refptr<Trigger> moving = s->emit(c, 1.0f, CVector3());
    s->emit(c, 1.0f, CVector3(), 5.0);
    s->senses->requestSenseUpdate(&r);
    s->senses->requestSenseUpdate(&r);
    moving->setPosition(CVector3(0.5f, 0, 0));
    moving->setPosition(CVector3(0.6f, 0, 0));
    // The three events are the timed removal, one receiver update and one trigger move. In each
    // pair of calls above, the first is served at once and the second is queued.
    EXPECT_EQ(s->server->getSenseDeliver()->getCount(), 3);
    const int asked = r.positionAsked;
    s.reset();
    EXPECT_EQ(r.positionAsked, asked) << "no queued update was delivered";
    EXPECT_EQ(r.ends, 3) << "the connections still standing end once";
    // r outlives the manager, so it must not keep a pointer to a record that went with it.
    EXPECT_EQ(r.getSenseData(), nullptr);
    // What outlives the server stays usable and no longer reaches it.
    EXPECT_EQ(kept->getSenseManager(), nullptr);
    EXPECT_TRUE(kept->isRemoved());
    kept->setPosition(CVector3(4, 0, 0));
    kept->update();
    EXPECT_EQ(kept->getConnectionCount(), 0);
}

} // namespace

namespace {

// A server whose game has a few trigger class files.
struct FileServer : QelGame::ServerCore {
    struct File {
        const char16_t* parent;
        float minimum;
    };
    std::map<CQelString, File> files;
    int asked = 0;
    // The minimum is the only value that varies, so it shows which entry a class came from. On
    // false, parent and values are left untouched.
    bool findTriggerClassFile(const CQelString& name, CQelString* parent, TriggerClassValues* values) override
    {
        ++asked;
        auto it = files.find(name);
        if (it == files.end())
            return false;
        *parent = CQelString(it->second.parent, false);
        *values = TriggerClassValues{it->second.minimum, 0.5f, dtQuadratic, 2.0, true};
        return true;
    }
};

TEST(SenseServer, TriggerClassesFromFilesOnFirstUse)
{
    FileServer server;
    // The entries cover a plain chain (Shout to Sound), a class naming itself (Echo), two naming
    // each other (Ping and Pong), a loop entered from outside (A to B to C to B) and a parent
    // without an entry (Orphan).
    server.files = {
        {u"Sound", {u"", 0.2f}},      {u"Shout", {u"Sound", 0.3f}}, {u"Echo", {u"Echo", 0.4f}},
        {u"Ping", {u"Pong", 0.5f}},   {u"Pong", {u"Ping", 0.6f}},   {u"A", {u"B", 0.7f}},
        {u"B", {u"C", 0.8f}},         {u"C", {u"B", 0.9f}},         {u"Orphan", {u"Missing", 1.0f}},
    };
    TriggerClass* shout = server.getTriggerClassByName(u"Shout");
    ASSERT_NE(shout, nullptr);
    TriggerClass* sound = shout->getParent();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(server.getTriggerClassByName(u"Sound"), sound) << "the parent is filed too";
    EXPECT_FLOAT_EQ(shout->getMinimumSense(), 0.3f);
    EXPECT_FLOAT_EQ(sound->getMinimumSense(), 0.2f);
    EXPECT_FLOAT_EQ(shout->getDecreasePerUnit(), 0.5f);
    EXPECT_EQ(shout->getDecreaseType(), dtQuadratic);
    EXPECT_EQ(shout->getTravelSpeed(), 2.0);
    EXPECT_TRUE(shout->getVisibleTest());
    EXPECT_TRUE(shout->isKindOf(sound));
    const int asked = server.asked;
    EXPECT_EQ(server.getTriggerClassByName(u"Shout"), shout);
    EXPECT_EQ(server.asked, asked) << "filed classes are not looked up again";
    EXPECT_EQ(server.getTriggerClassByName(u"AudioEvent"), server.getAudioTriggerClass());

    EXPECT_EQ(server.getTriggerClassByName(u""), nullptr);
    EXPECT_EQ(server.getTriggerClassByName(u"Nothing"), nullptr);
    // A parent that names the class first asked for is none.
    TriggerClass* echo = server.getTriggerClassByName(u"Echo");
    ASSERT_NE(echo, nullptr);
    EXPECT_EQ(echo->getParent(), nullptr);
    // Pong is made as Ping's parent, and its own parent name leads back to Ping, so the chain is
    // cut there: Ping, Pong, none.
    TriggerClass* ping = server.getTriggerClassByName(u"Ping");
    ASSERT_NE(ping, nullptr);
    ASSERT_NE(ping->getParent(), nullptr);
    EXPECT_EQ(ping->getParent()->getParent(), nullptr);
    // A loop that does not pass the first class ends too, with a line.
    testsupport::LogCapture log;
    // The class first asked for is A, but the name that repeats is B. C is therefore left without
    // a parent and the chain ends after three classes.
    TriggerClass* a = server.getTriggerClassByName(u"A");
    EXPECT_EQ(log.countContaining("Trigger class B is its own ancestor"), 1);
    ASSERT_NE(a, nullptr);
    TriggerClass* b = a->getParent();
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->getParent(), nullptr);
    EXPECT_EQ(b->getParent()->getParent(), nullptr) << "C's parent B was being made";
    // Missing has no entry, yet Orphan itself is still made, only without a parent.
    EXPECT_EQ(server.getTriggerClassByName(u"Orphan")->getParent(), nullptr);
}

} // namespace
