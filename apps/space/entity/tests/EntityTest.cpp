/*
 * Drives entities through a server and checks both sides of each change: the entity's own state
 * and the server's code map, world object map, world, player and think lists and event queue.
 * Recording versions of the net system, world objects and players note what reaches them. Entities
 * made by the fixture live in its entities list, so clearing that list destroys them and leaves
 * plain pointers to them unusable. Some tests go without the fixture to cover an entity that has
 * no server, or one that outlives it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "core/LogCapture.h"
#include "core/MessageBoxCapture.h"
#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "event/EventDeliver.h"
#include "support/EntityFixture.h"
#include "support/RecordingNet.h"
#include "voxel/world/OstrelController.h"

using namespace QelGame;
using namespace entitytest;

namespace {

TEST(Entity, DefaultsAndCode)
{
    ServerFixture f;
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    EXPECT_FALSE(e->isCreated());
    EXPECT_FALSE(e->isInitialised());
    EXPECT_FALSE(e->isLoaded());
    EXPECT_FALSE(e->isDestroyed());
    EXPECT_FALSE(e->isThinkEnabled());
    EXPECT_FALSE(e->getDeleteMe());
    EXPECT_FALSE(e->isQueryExcluded());
    EXPECT_EQ(e->getModifyFlags(), 0);
    EXPECT_EQ(e->getEntityState(), esNone);
    // An index of -1 means that the entity is not in that list.
    EXPECT_EQ(e->getWorldIndex(), -1);
    EXPECT_EQ(e->getPlayerIndex(), -1);
    EXPECT_EQ(e->getThinkIndex(), -1);
    EXPECT_EQ(e->getEntityBase(), e);
    EXPECT_FALSE(e->getEntityCode().isNull());
    // The code is created and entered in the map during construction, with no further call.
    EXPECT_EQ(f.server->getEntityCodeManager()->findEntity(e->getEntityCode()), e);
    EXPECT_EQ(e->getEntityClass()->getInstancedEntityCount(), 1);
}

TEST(Entity, CodeMapKeepsTheFirstHolderOfACode)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    TestEntity* a = f.makeEntity(c);
    TestEntity* b = f.makeEntity(c);
    EntityCodeManager* codes = f.server->getEntityCodeManager();
    // Copied out, because the codes change below while the map is still asked for the old ones.
    const SCode shared = a->getEntityCode();
    const SCode bOwn = b->getEntityCode();

    testsupport::LogCapture log;
    // The map holds one entity per code. The newcomer keeps the code for itself but gets no entry,
    // and its old entry is gone, so b cannot be found under either code.
    b->setEntityCode(shared);
    EXPECT_EQ(log.countContaining("is held by another entity already"), 1);
    EXPECT_EQ(codes->findEntity(shared), a);
    EXPECT_EQ(codes->findEntity(bOwn), nullptr);
    // The second holder changing its code leaves the first's entry.
    b->setEntityCode(bOwn);
    EXPECT_EQ(codes->findEntity(shared), a);
    EXPECT_EQ(codes->findEntity(bOwn), b);
    // ... and so does its destruction.
    b->setEntityCode(shared);
    // Destroys b, the entity made last. Its destructor may remove only an entry that points to
    // itself, otherwise a could no longer be found.
    f.entities.pop_back();
    EXPECT_EQ(codes->findEntity(shared), a);
    // The same code again changes nothing; the zero code leaves the map.
    a->setEntityCode(shared);
    EXPECT_EQ(codes->findEntity(shared), a);
    // A null code stands for no code and is never entered, so the lookup of the former one finds
    // nothing.
    a->setEntityCode(SCode());
    EXPECT_TRUE(a->getEntityCode().isNull());
    EXPECT_EQ(codes->findEntity(shared), nullptr);
}

TEST(Entity, WithoutAnyServerNoCodeMapIsEntered)
{
    // An entity built without a server takes the process-wide one, so a server left over here
    // would defeat the test.
    ASSERT_EQ(ServerCore::getInstance(), nullptr);
    qel_refptr<TestEntity> e(new TestEntity(nullptr));
    EXPECT_EQ(e->getServer(), nullptr);
    EXPECT_FALSE(e->getEntityCode().isNull());
    // These calls would change the server's lists and map. Without a server they have to return
    // quietly.
    e->addThink();
    e->enableThink();
    e->setEntityState(esWorld);
    e->setEntityCode(createCode());
    EXPECT_EQ(e->getPosition(), CVector3(0, 0, 0));
    EXPECT_EQ(e->getVoxelPosition(), CIVector3(0, 0, 0));
    // The length is not zero, so the false comes from having no net system to ask.
    EXPECT_FALSE(e->rayTest(CVector3(0, 0, 0), CVector3(0, 10, 0), 0, nullptr, nullptr, nullptr));
}

TEST(Entity, TheProcessWideServerIsTakenWhenNoneIsGiven)
{
    ServerFixture f;
    // Declared after the fixture and therefore destroyed before it, while the server still stands.
    qel_refptr<TestEntity> e(new TestEntity(nullptr));
    EXPECT_EQ(e->getServer(), f.server.get());
    EXPECT_EQ(f.server->getEntityCodeManager()->findEntity(e->getEntityCode()), e.get());
}

TEST(Entity, GeometryWithAndWithoutWorldObject)
{
    ServerFixture f;
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    EXPECT_EQ(e->getPosition(), CVector3(0, 0, 0));
    // Without a world object the box is a cube of 16 to each side of the origin, and the radius of
    // 16 matches it.
    const CBox none = e->getBoundingBox();
    EXPECT_EQ(none.m_min, CVector3(-16, -16, -16));
    EXPECT_EQ(none.m_max, CVector3(16, 16, 16));
    EXPECT_EQ(e->getEntityRadius(), 16.0f);

    struct Row {
        CBox box;
        float radius;
    };
    // The radius is the largest distance from 0 among the x and z limits; height does not count.
    // In the first row x reaches 3, z reaches -2 and y reaches 100, which gives 3. The last row is
    // flat in x and z and gives 0 in spite of its height.
    const Row rows[] = {
        {CBox(-1, -100, -2, 3, 100, 1), 3.0f},
        {CBox(-5, 0, 0, 1, 1, 1), 5.0f},
        {CBox(0, 0, -7, 1, 50, 2), 7.0f},
        {CBox(0, -9, 0, 0, 9, 0), 0.0f},
    };
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3(10, 20, 30)));
    e->setEntity(net.get());
    for (const Row& r : rows) {
        // The box changes behind the entity's back, so the radius must be worked out on each call
        // and not kept from setEntity.
        net->box = r.box;
        EXPECT_EQ(e->getEntityRadius(), r.radius);
    }
    net->box = CBox(-1, -2, -3, 1, 2, 3);
    // Moves the box by the position: -1 + 10 is 9, -2 + 20 is 18 and -3 + 30 is 27.
    const CBox placed = e->getPositionBoundingBox();
    EXPECT_EQ(placed.m_min, CVector3(9, 18, 27));
    EXPECT_EQ(placed.m_max, CVector3(11, 22, 33));
    EXPECT_EQ(e->getPosition(), CVector3(10, 20, 30));
    // The entity keeps no position of its own; the new one goes to the world object.
    e->ei_setPosition(CVector3(1, 2, 3));
    EXPECT_EQ(net->position, CVector3(1, 2, 3));
}

TEST(Entity, WorldObjectMapAndDestruction)
{
    ServerFixture f;
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    qel_refptr<RecordingNetEntity> first(new RecordingNetEntity(CVector3()));
    qel_refptr<RecordingNetEntity> second(new RecordingNetEntity(CVector3()));
    // The link runs three ways: the entity holds the object, the object gets the entity as user
    // data with a message callback, and the server maps it back. All three have to change
    // together.
    e->setEntity(first.get());
    EXPECT_EQ(first->getUserData(), e);
    EXPECT_NE(first->getMessageCallback(), nullptr);
    EXPECT_EQ(f.server->getEntityByNet(first.get()), e);
    // Replaced: the old one is released, not destroyed.
    e->setEntity(second.get());
    EXPECT_EQ(first->getUserData(), nullptr);
    EXPECT_EQ(first->getMessageCallback(), nullptr);
    EXPECT_EQ(first->destroys, 0);
    EXPECT_EQ(f.server->getEntityByNet(first.get()), nullptr);
    EXPECT_EQ(f.server->getEntityByNet(second.get()), e);
    // The entity goes: its world object is destroyed and unmapped.
    f.entities.clear();
    // The test's own reference keeps the object readable after the entity has destroyed it in the
    // world.
    EXPECT_EQ(second->destroys, 1);
    EXPECT_EQ(second->getUserData(), nullptr);
    EXPECT_EQ(f.server->getEntityByNet(second.get()), nullptr);
}

TEST(Entity, CreateNetEntityAsksTheNetSystem)
{
    // Declared before the fixture, so it outlives the server that holds a plain pointer to it.
    RecordingNetSystem net;
    ServerFixture f;
    f.server->setNetSystem(&net);
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    NetEntity* made = e->createNetEntity();
    ASSERT_EQ(net.made.size(), 1u);
    // The new object is also attached to the entity; the caller need not pass it to setEntity.
    EXPECT_EQ(made, net.made[0].get());
    EXPECT_EQ(e->getEntity(), made);
    f.entities.clear();
}

TEST(Entity, RaysAndDistances)
{
    RecordingNetSystem net;
    ServerFixture f;
    f.server->setNetSystem(&net);
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    TestEntity* other = f.makeEntity(f.makeClass(u"D"));
    qel_refptr<RecordingNetEntity> otherNet(new RecordingNetEntity(CVector3()));
    other->setEntity(otherNet.get());

    // A missed ray.
    float distance = 0;
    // Filled with values a miss must overwrite. Afterwards the distance is 1e10, the point zero
    // and the entity null, so callers never see old results.
    CVector3 point(5, 5, 5);
    Entity* hit = e;
    EXPECT_FALSE(e->traceToEntity(CVector3(0, 0, 0), CVector3(1, 0, 0), 50, 0, &distance, &point, &hit));
    EXPECT_EQ(distance, 1e10f);
    EXPECT_EQ(point, CVector3(0, 0, 0));
    EXPECT_EQ(hit, nullptr);
    // With no flags set the mask is -1, which lets all objects through.
    EXPECT_EQ(net.rays.back().control.objectMask, -1);
    EXPECT_FALSE(net.rays.back().control.voxelMode);
    // Flag bits: 1 voxel mode, 2 no objects.
    e->traceToEntity(CVector3(), CVector3(1, 0, 0), 5, 3, nullptr, nullptr, nullptr);
    // Flags 3 sets both bits. The three null results show that a caller may leave out what it does
    // not need.
    EXPECT_TRUE(net.rays.back().control.voxelMode);
    EXPECT_EQ(net.rays.back().control.objectMask, 0);
    // A zero-length ray is false.
    EXPECT_FALSE(e->rayTest(CVector3(1, 2, 3), CVector3(1, 2, 3), 0, &distance, nullptr, nullptr));
    // The ray was still sent, with length 0; no direction has to be worked out from two equal
    // points.
    EXPECT_EQ(net.rays.back().length, 0.0f);
    // Over empty space the maximum comes back.
    EXPECT_EQ(e->distanceTo(CVector3(0, 10, 0), 25.0f), 25.0f);
    // distanceTo looks straight down, and its limit is the length of the ray.
    EXPECT_EQ(net.rays.back().direction, CVector3(0, -1, 0));
    EXPECT_TRUE(net.rays.back().control.voxelMode);

    // A hit 4 along the ray, on the other entity's world object.
    net.hitRay = [&](const CVector3& o, const CVector3& d, float, NetRayResult& r) {
        // From here each ray hits 4 units from its start, whatever its length. The entity is the
        // bare world object, so the server's map is needed to get back to other.
        r.distance = 4;
        r.entity = otherNet.get();
        r.position = o + d * 4.0f;
    };
    EXPECT_TRUE(e->rayTest(CVector3(0, 0, 0), CVector3(0, 0, 10), 0, &distance, &point, &hit));
    // rayTest takes two points where traceToEntity takes a direction and a length. From (0, 0, 0)
    // to (0, 0, 10) it makes the unit vector (0, 0, 1) and the length 10.
    EXPECT_EQ(net.rays.back().direction, CVector3(0, 0, 1));
    EXPECT_EQ(net.rays.back().length, 10.0f);
    EXPECT_EQ(distance, 4.0f);
    EXPECT_EQ(point, CVector3(0, 0, 4));
    EXPECT_EQ(hit, other);
    EXPECT_EQ(e->distanceTo(CVector3(0, 10, 0), 25.0f), 4.0f);
    // A hit just short of the end does not count.
    EXPECT_FALSE(e->rayTest(CVector3(0, 0, 0), CVector3(0, 0, 4.05f), 0, nullptr, nullptr, nullptr));
    f.entities.clear();
}

// An entity whose think calls are counted.
struct ThinkModel {
    bool enabled = false;
    int count = 0;
    // Both are needed: an enabled entity with no requests stays out of the list, and so does a
    // disabled one that has requests.
    bool inList() const { return enabled && count > 0; }
};

TEST(Entity, ThinkListFollowsEnableAndCountInRandomSequences)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    std::vector<TestEntity*> entities;
    for (int i = 0; i < 4; ++i)
        entities.push_back(f.makeEntity(c));
    std::vector<ThinkModel> model(entities.size());
    // The fixed seed repeats the same sequence, so a step number in a failure leads to the same
    // state again.
    std::mt19937 random(77);
    // Takes in the log lines of the unmatched decThink calls that the random steps produce.
    testsupport::LogCapture quiet;
    for (int step = 0; step < 4000; ++step) {
        const size_t which = random() % entities.size();
        TestEntity* e = entities[which];
        ThinkModel& m = model[which];
        switch (random() % 4) {
        case 0:
            e->enableThink();
            m.enabled = true;
            break;
        case 1:
            e->disableThink();
            m.enabled = false;
            break;
        case 2:
            e->addThink("test");
            ++m.count;
            break;
        default:
            // Called even when the count is 0. The model does not go below zero, and the entity
            // must not either, or a later addThink would be swallowed.
            e->decThink("test");
            if (m.count > 0)
                --m.count;
            break;
        }
        int expected = 0;
        // All entities are checked after each step and not just the changed one, because removing
        // an entry may move another to a new index.
        for (size_t i = 0; i < entities.size(); ++i) {
            ASSERT_EQ(entities[i]->getThinkCount(), model[i].count) << step;
            const int index = entities[i]->getThinkIndex();
            ASSERT_EQ(index >= 0, model[i].inList()) << step;
            if (index >= 0) {
                // The index kept in the entity and the entry in the server's list have to point at
                // each other.
                ASSERT_EQ(f.server->getThinkEntity(index), entities[i]) << step;
                ++expected;
            }
        }
        // Together with the matches above, an equal count rules out stale or doubled entries.
        ASSERT_EQ(f.server->getThinkCount(), expected) << step;
    }
}

TEST(Entity, OnlyEntitiesOfTheThinkListThink)
{
    ServerFixture f;
    auto [c, m] = f.makeCountingClass(u"C");
    TestEntity* e = f.makeEntity(c);
    e->setEntityState(esWorld);
    // Being in the world is not enough; the entity is not in the think list yet.
    f.server->think(0.1);
    EXPECT_EQ(m->thinks, 0);
    // Create enables thinking because the class needs it, but the list also asks for a count above
    // 0, which addThink supplies.
    e->create();
    EXPECT_TRUE(e->isThinkEnabled()); // the class needs think
    e->addThink();
    f.server->think(0.1);
    EXPECT_EQ(m->thinks, 1);
    testsupport::LogCapture log;
    e->decThink();
    // The second call has no partner. It is logged, and the count stays at 0 instead of going to
    // -1.
    e->decThink();
    EXPECT_EQ(log.countContaining("decThink without a matching addThink"), 1);
    EXPECT_EQ(e->getThinkCount(), 0);
    f.server->think(0.1);
    EXPECT_EQ(m->thinks, 1);
}

TEST(Entity, WorldListAndStateNotifications)
{
    ServerFixture f;
    auto [c, m] = f.makeCountingClass(u"C");
    TestEntity* e = f.makeEntity(c);
    RecordingNetPlayer player;
    e->player = &player;

    e->setEntityState(esWorld);
    // Setting the same state again must do nothing, or the entity would be listed twice and its
    // modules told twice.
    e->setEntityState(esWorld);
    EXPECT_EQ(f.server->getWorldCount(), 1);
    EXPECT_EQ(f.server->getPlayerCount(), 1);
    EXPECT_EQ(m->createEntities, 1);
    // Entering the world sends 6 and then 8. Leaving it sends 9 and then 7, as checked below.
    EXPECT_EQ(m->notified, (std::vector<int>{6, 8}));

    e->setEntityState(esInventory);
    EXPECT_EQ(f.server->getWorldCount(), 0);
    // An entity with a player is in the player list only while it is in the world.
    EXPECT_EQ(f.server->getPlayerCount(), 0);
    EXPECT_EQ(m->destroyEntities, 1);
    // Neither inventory nor this state is in the world, so the change sends no notification and
    // ends nothing a second time.
    e->setEntityState(esUseAble);
    EXPECT_EQ(e->getEntityState(), esUseAble);
    EXPECT_EQ(m->notified, (std::vector<int>{6, 8, 9, 7}));
    EXPECT_EQ(m->destroyEntities, 1);

    // Starts afresh to show that a second stay sends the same four codes and that esNone counts as
    // leaving too.
    m->notified.clear();
    e->setEntityState(esWorld);
    e->setEntityState(esNone);
    EXPECT_EQ(m->notified, (std::vector<int>{6, 8, 9, 7}));
    EXPECT_EQ(m->destroyEntities, 2);
    EXPECT_EQ(f.server->getWorldCount(), 0);
}

TEST(Entity, MessagesGoUpTheHoldersToAPlayer)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    TestEntity* player = f.makeEntity(c);
    TestEntity* bag = f.makeEntity(c);
    TestEntity* item = f.makeEntity(c);
    RecordingNetPlayer screen;
    player->player = &screen;
    // The item lies in the bag and the bag with the player. Only the last of the three has a
    // screen, so the message has to climb two steps.
    bag->setInventoryParent(player);
    item->setInventoryParent(bag);
    item->sendMessageString(3, 1, u"hello");
    ASSERT_EQ(screen.messages.size(), 1u);
    EXPECT_EQ(screen.messages[0].value, 3);
    EXPECT_EQ(screen.messages[0].kind, 1);
    EXPECT_TRUE(screen.messages[0].text == CQelString(u"hello"));
    EXPECT_EQ(item->getTopHolder(), player);

    // The error box, then the text to the player.
    testsupport::MessageBoxCapture boxes;
    // One call does both: it opens the box, which is captured here, and sends the text up the
    // holders as kind 1.
    item->entityError(0, u"broken");
    EXPECT_TRUE(boxes.contains("broken"));
    ASSERT_EQ(screen.messages.size(), 2u);
    EXPECT_EQ(screen.messages[1].kind, 1);

    // A cycle of holders without a player ends the walk.
    player->player = nullptr;
    // Closes the ring item, bag, player, item. With no screen in it the walk never meets an end,
    // so it has to stop by itself; the message is dropped.
    player->setInventoryParent(item);
    item->sendMessageString(0, 0, u"lost");
    EXPECT_EQ(screen.messages.size(), 2u);
    // The search for the top holder has to end in a ring as well, and it still names some entity.
    EXPECT_NE(item->getTopHolder(), nullptr);
    player->setInventoryParent(nullptr);

    // A chain deeper than the limit is not followed to its end.
    std::vector<TestEntity*> chain{item};
    // Item gets a new holder here, so the bag is no longer on its way. The screen sits on the last
    // entity, five steps beyond the limit, and gets nothing.
    for (int i = 0; i < Entity::maxHolderDepth + 5; ++i) {
        TestEntity* next = f.makeEntity(c);
        chain.back()->setInventoryParent(next);
        chain.push_back(next);
    }
    chain.back()->player = &screen;
    item->sendMessageString(0, 0, u"far");
    EXPECT_EQ(screen.messages.size(), 2u);
    for (TestEntity* e : chain)
        e->setInventoryParent(nullptr);
}

TEST(Entity, DestructionDropsQueuedEventsAndRunsDestroy)
{
    ServerFixture f;
    auto [c, m] = f.makeCountingClass(u"C");
    TestEntity* e = f.makeEntity(c);
    e->create();
    qel_refptr<HitEvent> ev(new HitEvent());
    // The delay of 5 keeps the event waiting, and no think call runs the queue. The entity is
    // named twice in it, so it must not stay behind when the entity goes.
    f.server->getEventDeliver()->addEventIn(ev.get(), e, e, nullptr, 5);
    EXPECT_EQ(f.server->getEventDeliver()->getCount(), 1);
    f.entities.clear();
    EXPECT_EQ(f.server->getEventDeliver()->getCount(), 0);
    // The test's own reference keeps the event alive, so its counter can still be read after the
    // queue has dropped it.
    EXPECT_EQ(ev->destroys, 0);
    EXPECT_EQ(c->getInstancedEntityCount(), 0);
}

TEST(Entity, EntitiesOutlivingTheServerDoNotReachIt)
{
    // Held by pointer, so the server can be ended while the class and the entity live on.
    std::unique_ptr<ServerCore> server(new ServerCore());
    qel_refptr<EntityClass> c(new EntityClass(server.get(), u"C"));
    qel_refptr<TestEntity> e(new TestEntity(server.get()));
    e->setEntity(c.get());
    e->enableThink();
    e->addThink();
    e->setEntityState(esWorld);
    // At this point the entity is in both the world list and the think list. The server has to
    // clear the pointer to itself in all that is left, as the next two checks show.
    server.reset();
    EXPECT_EQ(e->getServer(), nullptr);
    EXPECT_EQ(c->getServer(), nullptr);
    // Leaving the world and lowering the count would both take the entity out of server lists that
    // no longer exist.
    e->setEntityState(esNone);
    e->decThink();
    e = nullptr;
    c = nullptr;
}

} // namespace

namespace {

// Records what entities hand to the sound system.
class SoundServer : public ServerCore {
public:
    void playEntitySound(Entity* entity, int a, int b, int c, float value) override
    {
        sounds.push_back({entity, a, b, c, value});
    }
    void playEntitySoundSimple(Entity* entity, int a, int b, float value) override
    {
        // The simple call has no third number; -1 marks its entries.
        sounds.push_back({entity, a, b, -1, value});
    }
    struct Sound {
        Entity* entity;
        int a, b, c;
        float value;
    };
    std::vector<Sound> sounds;
};

// Keeps the messages of the world object that reach it.
class MessageModul : public EntityModul {
public:
    explicit MessageModul(EntityClass* owner) : EntityModul(owner) {}
    void receiveEntityMessage(EntityInterface* entity, Entity* sender, const CQelString& text, int value) override
    {
        // The text is copied, but the entities are plain pointers and hold only while the test
        // keeps them.
        got.push_back({entity, sender, text, value});
    }
    struct Message {
        EntityInterface* entity;
        Entity* sender;
        CQelString text;
        int value;
    };
    std::vector<Message> got;
};

TEST(Entity, SoundsGoUnchangedToTheServer)
{
    // This server is made directly and not by the fixture, because its two sound methods are
    // replaced.
    SoundServer server;
    qel_refptr<TestEntity> e(new TestEntity(&server));
    e->playSound(1, 2, 3, 0.5f);
    e->playSoundSimple(4, 5, 0.25f);
    ASSERT_EQ(server.sounds.size(), 2u);
    EXPECT_EQ(server.sounds[0].entity, e.get());
    EXPECT_EQ(server.sounds[0].c, 3);
    EXPECT_EQ(server.sounds[0].value, 0.5f);
    EXPECT_EQ(server.sounds[1].a, 4);
    EXPECT_EQ(server.sounds[1].value, 0.25f);
    // Released before the server, which is a local of this test.
    e = nullptr;
}

TEST(Entity, WorldObjectMessagesReachTheClassModulOfTheirIndex)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    // Comes first so that the listener is not the only module of the class. The constructor enters
    // a module in its class; no register call is made.
    new CountingModul(c);
    auto* listener = new MessageModul(c);
    TestEntity* e = f.makeEntity(c);
    TestEntity* sender = f.makeEntity(c);
    qel_refptr<RecordingNetEntity> net(new RecordingNetEntity(CVector3()));
    e->setEntity(net.get());
    NetEntityCallback* callback = net->getMessageCallback();
    ASSERT_NE(callback, nullptr);
    // The index picks the receiving module of the entity's class; sender, text and value are
    // passed on unchanged.
    callback->receiveMessage(sender, u"open", listener->getClassModulIndex(), 7);
    // Indexes from the engine side are checked.
    callback->receiveMessage(sender, u"lost", 99, 0);
    callback->receiveMessage(sender, u"lost", -1, 0);
    // Neither 99 nor -1 names a module, so both messages are dropped and one remains.
    ASSERT_EQ(listener->got.size(), 1u);
    EXPECT_EQ(listener->got[0].entity, e);
    EXPECT_EQ(listener->got[0].sender, sender);
    EXPECT_TRUE(listener->got[0].text == CQelString(u"open"));
    EXPECT_EQ(listener->got[0].value, 7);
    f.entities.clear();
}

TEST(Entity, ListGeneratorCollectsWhatIsFound)
{
    ServerFixture f;
    EntityClass* c = f.makeClass(u"C");
    std::vector<Entity*> found;
    // Writes into the caller's vector, which therefore has to outlive the generator. Entities are
    // added in the order they are reported.
    EntityListGenerator generator(&found);
    TestEntity* a = f.makeEntity(c);
    TestEntity* b = f.makeEntity(c);
    EXPECT_TRUE(generator.onEntity(a));
    EXPECT_TRUE(generator.onEntity(b));
    EXPECT_EQ(found, (std::vector<Entity*>{a, b}));
}

} // namespace

namespace {

TEST(Entity, VoxelPositionThroughTheVoxelController)
{
    const int32_t cell[2] = {128, 128};
    qel_refptr<COstrelController> voxels(new COstrelController(nullptr, nullptr, nullptr, cell));
    voxels->setVoxelSize(0.25f);
    RecordingNetSystem net;
    net.voxels = voxels.get();
    ServerFixture f;
    f.server->setNetSystem(&net);
    TestEntity* e = f.makeEntity(f.makeClass(u"C"));
    // Without a world object the position is zero, which lies in voxel 0 on each axis.
    EXPECT_EQ(e->getVoxelPosition(), CIVector3(0, 0, 0));
    qel_refptr<RecordingNetEntity> world(new RecordingNetEntity(CVector3(1.1f, -0.1f, -95.0f)));
    e->setEntity(world.get());
    // Each coordinate is divided by the voxel size and rounded down: 1.1 / 0.25 is 4.4 and gives
    // 4, and -95 / 0.25 is exactly -380. Rounding toward zero would turn -0.1 / 0.25 = -0.4 into 0
    // instead of -1 and put it in the wrong voxel.
    EXPECT_EQ(e->getVoxelPosition(), CIVector3(4, -1, -380));
    f.entities.clear();
}

} // namespace
