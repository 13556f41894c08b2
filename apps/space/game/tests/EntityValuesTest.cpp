/*
 * Checks modules that hand out values about an entity: its place, motion and rotation, an entity
 * stored with it, or its parent. Most tests build a small class with one module, put entities of
 * it on recording world objects with known numbers and ask the module's sources. The answer
 * depends on the entity that asks, since one module serves all entities of its class. The last
 * group uses the real server to check a module that creates a child entity, attaches it to its
 * parent and removes it again, also across saving and loading.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/XmlDocument.h"
#include "math/Matrix.h"
#include "movement/NoneMovementModul.h"
#include "server/EntityFactory.h"
#include "server/Server.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"
#include "value/EntityValues.h"

using namespace QelGame;

namespace {

using gametest::expectNear;

CVector3 v3(float x, float y, float z)
{
    return CVector3(x, y, z);
}

// A class "Things" with the module, and entities of it on recording world
// objects: at (1, 2, 3), turned a quarter round about y (local z points
// along world x), moving with (0, 0, 2).
template <class M>
struct ModulWorld : gametest::GameFixture {
    // The module is named and registered before the class is compiled, and entities are made after
    // that. Modules that keep an item per entity depend on this, because the item becomes part of
    // the class's state description.
    ModulWorld()
    {
        cls = makeGameClass(u"Things");
        modul = new M(cls);
        modul->setName(u"m");
        cls->registerModul(modul);
        cls->compile();
    }
    entitytest::TestEntity* placed(const CVector3& position = CVector3(1, 2, 3))
    {
        entitytest::TestEntity* entity = makePlacedEntity(cls, position);
        entitytest::RecordingNetEntity* net = netOf(entity);
        // Maps (x, y, z) to (z, y, -x), so local forward (0, 0, 1) becomes (1, 0, 0). The velocity
        // set next is already a world value and is not turned by it.
        net->turn = [](const CVector3& v) { return CVector3(v.z, v.y, -v.x); };
        net->velocity = CVector3(0, 0, 2);
        return entity;
    }
    GameEntity* cls = nullptr;
    M* modul = nullptr;
};

TEST(EntityDataVector3Modul, ReadsTheAskingEntitysWorldObjectByType)
{
    ModulWorld<EntityDataVector3Modul> world;
    entitytest::TestEntity* entity = world.placed();
    entitytest::RecordingNetEntity* net = world.netOf(entity);
    net->eyeHeight = 1.5f;
    // Answers with ten times the local x, so the result shows which point was asked for: the
    // vector (1, 0, 0) gives (10, 0, 2), distinct from the plain velocity (0, 0, 2).
    net->pointVelocity = [](const CVector3& local) { return CVector3(local.x * 10, 0, 2); };
    net->setSelfMove(v3(0, 0, 5));
    gametest::ValueByEntity<CVector3> vector(v3(1, 0, 0));
    world.modul->setVector(&vector);
    struct Case {
        int type;
        CVector3 expected;
    };
    // The position is the origin plus Vector without turning it: (1, 2, 3) + (1, 0, 0) = (2, 2,
    // 3). The direction type adds the eye height of 1.5 to that, giving y = 3.5. The heading (1,
    // 0, 0) is what the turn makes of (0, 0, 1). Numbers outside the known types give zero.
    const Case cases[] = {
        {EntityDataVector3Modul::edPosition, v3(2, 2, 3)},  {EntityDataVector3Modul::edDirection, v3(2, 3.5f, 3)},
        {EntityDataVector3Modul::edVelocity, v3(10, 0, 2)}, {EntityDataVector3Modul::edHeading, v3(1, 0, 0)},
        {EntityDataVector3Modul::edSelfMove, v3(0, 0, 5)},  {7, v3(0, 0, 0)},
        {-1, v3(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        world.modul->setType(c.type);
        // Vector is read exactly once per call, whatever the type, so a source with side effects
        // is asked equally often for types that ignore its value.
        const int asks = vector.asks;
        expectNear(world.modul->getValue(entity), c.expected);
        EXPECT_EQ(vector.asks, asks + 1) << "Vector is read for every type";
    }
    // Of all the rows, one asked the world object for a point velocity, and it passed Vector on in
    // local coordinates, unturned.
    ASSERT_EQ(net->pointVelocityAsks.size(), 1u);
    expectNear(net->pointVelocityAsks[0], v3(1, 0, 0));

    // Without Vector the position is the entity's origin.
    world.modul->setVector(nullptr);
    // Set again because the loop above ended on a type that gives zero.
    world.modul->setType(EntityDataVector3Modul::edPosition);
    expectNear(world.modul->getValue(entity), v3(1, 2, 3));
}

// An entity without a world object is asked nothing world-side.
TEST(EntityDataVector3Modul, AnEntityWithoutWorldObjectGivesZero)
{
    ModulWorld<EntityDataVector3Modul> world;
    entitytest::TestEntity* bare = world.makeEntity(world.cls);
    gametest::ValueByEntity<CVector3> vector(v3(1, 1, 1));
    world.modul->setVector(&vector);
    for (int type = 0; type <= 4; ++type) {
        world.modul->setType(type);
        expectNear(world.modul->getValue(bare), v3(0, 0, 0));
    }
    // Five types, five reads: Vector is asked even when there is no world object to apply it to.
    EXPECT_EQ(vector.asks, 5);
}

TEST(EntityYRotationModul, GivesTheSecondRotationValue)
{
    ModulWorld<EntityYRotationModul> world;
    entitytest::TestEntity* entity = world.placed();
    // A NetRotation holds either angles in degrees or, with the flag set, a quaternion whose x, y
    // and z lie in angles and whose w lies in number. The module returns the second value of
    // angles in both cases without converting, so 90 here and 0.5 for the quaternion.
    NetRotation euler;
    euler.angles = v3(10, 90, 30);
    world.netOf(entity)->setRotation(euler);
    EXPECT_FLOAT_EQ(world.modul->getValue(entity), 90.0f);
    NetRotation quaternion;
    quaternion.flag = true;
    quaternion.angles = v3(0, 0.5f, 0);
    quaternion.number = 0.866f;
    world.netOf(entity)->setRotation(quaternion);
    EXPECT_FLOAT_EQ(world.modul->getValue(entity), 0.5f);
}

TEST(EntityStoreModul, OffersTheStoredEntitysValues)
{
    ModulWorld<EntityStoreModul> world;
    EntityStoreModul* store = world.modul;
    entitytest::TestEntity* entity = world.placed();

    // Nothing stored.
    expectNear(store->getPositionSource()->getValue(entity), v3(0, 0, 0));
    // With nothing stored, the rotation is the identity quaternion, and velocity and heading are
    // both (0, 0, 1). Only the position falls back to zero, so a caller that must tell the cases
    // apart has to ask getHasEntitySource.
    const CVector4 none = store->getRotationQuaternionSource()->getValue(entity);
    EXPECT_EQ(none, CVector4(0, 0, 0, 1));
    expectNear(store->getVelocitySource()->getValue(entity), v3(0, 0, 1));
    expectNear(store->getHeadingSource()->getValue(entity), v3(0, 0, 1));
    EXPECT_FALSE(store->getHasEntitySource()->getValue(entity));

    entitytest::TestEntity* other = world.placed(v3(7, 8, 9));
    store->setStoredEntity(entity, other);
    EXPECT_EQ(store->getStoredEntity(entity), other);
    // The stored entity belongs to the one that stores it. The other entity has the same module
    // but nothing stored of its own.
    EXPECT_EQ(store->getStoredEntity(other), nullptr);
    expectNear(store->getPositionSource()->getValue(entity), v3(7, 8, 9));
    const CVector4 identity = store->getRotationQuaternionSource()->getValue(entity);
    EXPECT_NEAR(identity.x, 0, 1e-6f);
    EXPECT_NEAR(identity.y, 0, 1e-6f);
    EXPECT_NEAR(identity.z, 0, 1e-6f);
    EXPECT_NEAR(identity.w, 1, 1e-6f);
    NetRotation turned;
    turned.angles = v3(0, 90, 0);
    world.netOf(other)->setRotation(turned);
    const CVector4 q = store->getRotationQuaternionSource()->getValue(entity);
    const CVector4 expected = NetRotationInfo::toQuaternion(v3(0, 90, 0));
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
    // The expected quaternion above comes from the conversion the code itself offers, so this line
    // adds a number known independently: 90 degrees about y gives sin(45 degrees) = 0.7071. The
    // sign is left open.
    EXPECT_NEAR(std::abs(q.y), 0.7071f, 1e-3f);
    expectNear(store->getVelocitySource()->getValue(entity), v3(0, 0, 2));
    expectNear(store->getHeadingSource()->getValue(entity), v3(1, 0, 0));
    EXPECT_TRUE(store->getHasEntitySource()->getValue(entity));

    // A stored entity without a world object moves with nothing.
    entitytest::TestEntity* bare = world.makeEntity(world.cls);
    // The result differs from the empty case: an entity that is stored but has no world object
    // gives velocity zero, not (0, 0, 1).
    store->setStoredEntity(entity, bare);
    expectNear(store->getVelocitySource()->getValue(entity), v3(0, 0, 0));
}

// Two store modules of one class keep an item each, named after the module.
TEST(EntityStoreModul, TwoModulesKeepSeparateItems)
{
    gametest::GameFixture world;
    GameEntity* cls = world.makeGameClass(u"Pairs");
    auto* a = new EntityStoreModul(cls);
    a->setName(u"target");
    cls->registerModul(a);
    auto* b = new EntityStoreModul(cls);
    b->setName(u"home");
    cls->registerModul(b);
    // Compiled once both modules are registered, so that the state description contains the items
    // of both.
    cls->compile();
    entitytest::TestEntity* entity = world.makeEntity(cls);
    entitytest::TestEntity* other = world.makeEntity(cls);
    a->setStoredEntity(entity, other);
    EXPECT_EQ(a->getStoredEntity(entity), other);
    EXPECT_EQ(b->getStoredEntity(entity), nullptr);

    std::vector<std::string> names;
    CNodeDescription* description = cls->getStateDescription();
    ASSERT_NE(description, nullptr);
    for (int i = 0; i < description->getItemCount(); ++i)
        names.push_back(toUtf8(description->getItem(i)->getName()));
    // The item's name is the module's name followed by "Entity". Renaming a module therefore
    // renames the item in the state description as well.
    EXPECT_NE(std::find(names.begin(), names.end(), "targetEntity"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "homeEntity"), names.end());
}

TEST(PlaceInSubModul, OffersTheParentAndThePlaceNumber)
{
    ModulWorld<PlaceInSubModul> world;
    entitytest::TestEntity* child = world.makeEntity(world.cls);
    EXPECT_EQ(world.modul->getParentSource()->getValue(child), nullptr);
    EXPECT_EQ(world.modul->getIdSource()->getValue(child), 0);
    {
        // The block holds the one reference the test has to the parent. When it ends the parent
        // goes, and the child must then report null instead of a stale pointer.
        qel_refptr<entitytest::TestEntity> parent(new entitytest::TestEntity(world.server.get()));
        child->setSubParent(parent.get());
        child->setSubId(3);
        EXPECT_EQ(world.modul->getParentSource()->getValue(child), parent.get());
        EXPECT_EQ(world.modul->getIdSource()->getValue(child), 3);
    }
    // The parent is gone: no pointer to it is left.
    EXPECT_EQ(world.modul->getParentSource()->getValue(child), nullptr);
}

// The real server with a class "Lamp" and a class "Post" whose entities
// carry a lamp at (0, 2, 0): both have world objects from the recording net
// system.
struct PlaceWorld : gametest::ServerWorld {
    PlaceWorld()
    {
        lamps = registerWithWorldObject(u"Lamp", [](GameEntity*) {});
        // The lambda keeps the module in the fixture, so tests can change its settings after the
        // class is compiled but before a post is spawned. The child is found by the name under
        // which the lamp class is registered with the factory.
        posts = registerWithWorldObject(u"Post", [this](GameEntity* cls) {
            place = new PlaceInParentModul(cls);
            place->setName(u"lamp");
            place->setChildElement(u"Lamp");
            place->setSubPosition(v3(0, 2, 0));
            place->setSubRotation(v3(0, 45, 0));
            place->setApplyRotation(false);
            cls->registerModul(place);
        });
    }
    // Module setup runs before compile, and the class reaches the factory after that under its own
    // name, so spawning by name yields a finished class.
    template <class F>
    GameEntity* registerWithWorldObject(const char16_t* name, F setUp)
    {
        auto* cls = new GameEntity(server.get(), CQelString(name, false));
        cls->setMovement(new NoneMovementModul(cls));
        setUp(cls);
        cls->compile();
        server->getEntityFactory()->addEntityClass(CQelString(name, false), CQelString(), cls);
        return cls;
    }
    entitytest::RecordingNetEntity* netOf(Entity* entity)
    {
        return static_cast<entitytest::RecordingNetEntity*>(entity->getEntity());
    }
    // Compares class pointers while walking the server's world list. The returned pointers hold no
    // reference and go stale once those entities are removed.
    std::vector<Entity*> inWorld(GameEntity* cls) const
    {
        std::vector<Entity*> found;
        for (int i = 0; i < server->getWorldCount(); ++i)
            if (server->getWorldEntity(i)->getEntityClass() == cls)
                found.push_back(server->getWorldEntity(i));
        return found;
    }
    GameEntity* lamps = nullptr;
    GameEntity* posts = nullptr;
    PlaceInParentModul* place = nullptr;
};

TEST(PlaceInParentModul, AttachesAChildAndTakesItOutWithTheParent)
{
    PlaceWorld world;
    EntityInstance* post = world.spawn(u"Post", v3(5, 0, 5));
    ASSERT_NE(post, nullptr);
    Entity* lamp = world.place->getChild(post);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(lamp->getEntityClass(), world.lamps);
    EXPECT_EQ(lamp->getEntityState(), esWorld);
    entitytest::RecordingNetEntity* postNet = world.netOf(post);
    ASSERT_EQ(postNet->children.size(), 1u);
    // The module's settings are handed to the net object as they are. The rotation (0, 45, 0) is
    // passed on although applying it is switched off, and it goes as angles, not as a quaternion.
    const NetChildType& type = postNet->children[0].type;
    EXPECT_EQ(postNet->children[0].net, lamp->getEntity());
    EXPECT_TRUE(type.applyPosition);
    EXPECT_FALSE(type.applyRotation);
    EXPECT_EQ(type.subPosition, v3(0, 2, 0));
    EXPECT_FALSE(type.subRotation.flag);
    EXPECT_EQ(type.subRotation.angles, v3(0, 45, 0));
    EXPECT_EQ(type.subRotation.number, 0.0f);

    // Keeps the lamp alive past its removal from the world, because its state is read afterwards.
    // Its net object is noted beforehand for the comparison with the detached children.
    qel_refptr<Entity> holdLamp(lamp);
    NetEntity* lampNet = lamp->getEntity();
    post->setEntityState(esNone);
    EXPECT_EQ(postNet->removedChildren, std::vector<NetEntity*>{lampNet});
    EXPECT_EQ(lamp->getEntityState(), esNone);
    EXPECT_TRUE(world.inWorld(world.lamps).empty());
}

// No child class or an unknown one: nothing is stored, attached or later
// detached.
TEST(PlaceInParentModul, WithoutAChildNothingIsAttachedOrDetached)
{
    for (const char16_t* name : {u"", u"NoSuchClass"}) {
        // Each name gets a fresh world, and the child class is replaced before the post is
        // spawned, since the child is made along with the parent.
        PlaceWorld world;
        world.place->setChildElement(CQelString(name, false));
        testsupport::LogCapture log;
        EntityInstance* post = world.spawn(u"Post", v3(0, 0, 0));
        ASSERT_NE(post, nullptr);
        EXPECT_EQ(world.place->getChild(post), nullptr);
        entitytest::RecordingNetEntity* postNet = world.netOf(post);
        EXPECT_EQ(postNet->addChildCalls, 0);
        post->setEntityState(esNone);
        EXPECT_TRUE(postNet->removedChildren.empty());
    }
}

// Saved and loaded again, the parent keeps the child stored with it: no
// second child appears, however often this is done.
TEST(PlaceInParentModul, SaveAndLoadKeepExactlyOneChild)
{
    PlaceWorld world;
    world.spawn(u"Post", v3(5, 0, 5));
    // The second round saves a state that was itself loaded. If each load added a child beside the
    // stored one, the counts below would exceed one.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        qel_refptr<CXMLDocument> document(new CXMLDocument());
        world.server->saveEntities(*document->getRoot());
        world.server->loadEntities(*document->getRoot());
        // Looked up again after every load; pointers to entities from before the load must not be
        // used any more. A count of one also shows that loading replaces the posts already there.
        const std::vector<Entity*> posts = world.inWorld(world.posts);
        const std::vector<Entity*> lamps = world.inWorld(world.lamps);
        ASSERT_EQ(posts.size(), 1u);
        ASSERT_EQ(lamps.size(), 1u);
        EXPECT_EQ(world.place->getChild(posts[0]), lamps[0]);
        entitytest::RecordingNetEntity* postNet = world.netOf(posts[0]);
        ASSERT_EQ(postNet->children.size(), 1u);
        EXPECT_EQ(postNet->children[0].net, lamps[0]->getEntity());
    }
}

} // namespace
