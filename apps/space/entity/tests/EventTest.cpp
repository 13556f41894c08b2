#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "event/EventDeliver.h"
#include "io/ClassRegistry.h"
#include "support/EntityFixture.h"
#include "core/LogCapture.h"

using namespace QelGame;
using namespace entitytest;

namespace {

struct EventA : Event {
    int getEventID() override { return 1; }
};
struct EventB : Event {
    int getEventID() override { return 2; }
};

TEST(EventRegistry, FirstRegistrationWinsPerKey)
{
    static EventRegister<EventA> regA;
    static EventRegister<EventB> regB;
    EventRegistry* r = EventRegistry::getInstance();
    r->registerEvent(&regA, "TestEvent_A", 900001);
    r->registerEvent(&regB, "TestEvent_B", 900001);
    qel_refptr<Event> byId(r->createEventById(900001));
    qel_refptr<Event> byName(r->createEventByName("TestEvent_B"));
    ASSERT_TRUE(byId && byName);
    EXPECT_EQ(byId->getEventID(), 1);
    EXPECT_EQ(byName->getEventID(), 2);
    EXPECT_EQ(r->createEventById(900002), nullptr);
    EXPECT_EQ(r->createEventByName("NoSuchEvent"), nullptr);
}

TEST(DeliverElements, RegisteredUnderTheirCodesAndNames)
{
    struct Row {
        int code;
        const char16_t* name;
    };
    const Row rows[] = {{4543, u"DeliverElement"}, {4535, u"EventDeliverElement"}, {12564, u"ActionDeliverElement"}};
    CRTTIManager* reg = CRTTIManager::getInstance();
    for (const Row& row : rows) {
        CClassRTTI* creator = reg->findCreator(SCode(row.code));
        ASSERT_NE(creator, nullptr) << row.code;
        EXPECT_TRUE(creator->getClassName() == CQelString(row.name, false));
        CQelOB* made = creator->createInstance(nullptr);
        EXPECT_TRUE(made->GetTypeCode() == SCode(row.code));
        EXPECT_TRUE(made->getClassName() == CQelString(row.name, false));
        delete made;
    }
}

TEST(Event, ImmediateSendsReachModules)
{
    ServerFixture f;
    auto [c, m] = f.makeCountingClass(u"C");
    TestEntity* target = f.makeEntity(c);
    TestEntity* sender = f.makeEntity(c);
    qel_refptr<HitEvent> ev(new HitEvent());
    ev->sendToEntity(sender, target);
    EXPECT_EQ(ev->calls, 1);
    EXPECT_EQ(ev->lastSender, sender);
    EXPECT_EQ(ev->lastEntity, target);
    ev->sendToModul(sender, target, m);
    EXPECT_EQ(ev->calls, 2);
    // A class without listening modules: nothing happens.
    TestEntity* bare = f.makeEntity(f.makeClass(u"Bare"));
    ev->sendToEntity(sender, bare);
    EXPECT_EQ(ev->calls, 2);
}

TEST(Event, SelfSendingLoopStopsAtTheDepthBound)
{
    ServerFixture f;
    auto [c, m] = f.makeCountingClass(u"C");
    TestEntity* e = f.makeEntity(c);
    qel_refptr<HitEvent> ev(new HitEvent());
    ev->onCall = [&](EntityInterface* entity, Entity*, EntityModul*) { ev->sendToEntity(entity, entity); };
    testsupport::LogCapture log;
    ev->sendToEntity(e, e);
    EXPECT_EQ(ev->calls, Event::maxDepth);
    EXPECT_EQ(log.countContaining("Event nesting too deep, not delivered: HitEvent"), 1);

    // A finite chain below the bound runs to its end.
    int left = 10;
    ev->calls = 0;
    ev->onCall = [&](EntityInterface* entity, Entity*, EntityModul* modul) {
        if (--left > 0)
            ev->callDirect(entity, entity, modul);
    };
    ev->callDirect(e, e, m);
    EXPECT_EQ(ev->calls, 10);
}

} // namespace

namespace {

// Events of several sizes, each holding a pattern over its whole size.
template <size_t N>
struct SizedEvent : Event {
    SizedEvent(unsigned char fill) { std::fill(std::begin(bytes), std::end(bytes), fill); }
    bool intact(unsigned char fill) const
    {
        return std::all_of(std::begin(bytes), std::end(bytes), [&](unsigned char b) { return b == fill; });
    }
    unsigned char bytes[N];
};

// Made and dropped at every firing, events reuse the blocks of dropped ones
// of the same size class; a block never serves a larger event, events made
// together never share one, and events dropped on another thread are fine.
TEST(Event, BlocksOfDroppedEventsServeTheNextOfTheirSize)
{
    std::vector<qel_refptr<Event>> live;
    for (int round = 0; round < 3; ++round) {
        std::vector<SizedEvent<8>*> small;
        std::vector<SizedEvent<200>*> large;
        std::vector<SizedEvent<600>*> huge; // beyond the kept sizes
        for (int i = 0; i < 300; ++i) {
            small.push_back(new SizedEvent<8>(static_cast<unsigned char>(i)));
            large.push_back(new SizedEvent<200>(static_cast<unsigned char>(i + 1)));
            huge.push_back(new SizedEvent<600>(static_cast<unsigned char>(i + 2)));
            live.emplace_back(small.back());
            live.emplace_back(large.back());
            live.emplace_back(huge.back());
        }
        std::set<const void*> blocks;
        for (int i = 0; i < 300; ++i) {
            EXPECT_TRUE(small[size_t(i)]->intact(static_cast<unsigned char>(i)));
            EXPECT_TRUE(large[size_t(i)]->intact(static_cast<unsigned char>(i + 1)));
            EXPECT_TRUE(huge[size_t(i)]->intact(static_cast<unsigned char>(i + 2)));
            blocks.insert(small[size_t(i)]);
            blocks.insert(large[size_t(i)]);
            blocks.insert(huge[size_t(i)]);
        }
        EXPECT_EQ(blocks.size(), 900u);
        if (round == 1) {
            // Dropped on another thread: its blocks stay there.
            std::thread([&] { live.clear(); }).join();
        } else {
            live.clear();
        }
    }
    // The next event of a size class gets a block a dropped one of its class
    // left (not in the sanitizer builds, which keep none).
    auto* first = new SizedEvent<24>(1);
    [[maybe_unused]] const void* block = first;
    delete first;
    auto* second = new SizedEvent<24>(2);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(static_cast<const void*>(second), block);
#endif
    EXPECT_TRUE(second->intact(2));
    delete second;
}

} // namespace
