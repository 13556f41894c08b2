// The effect modules: the effect made once on the client, the attached
// instance switched per entity, one-shot instances by entity state, and what
// particles and decals hand to the client.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/RefPtr.h"
#include "effect/BaseEffect.h"
#include "effect/BaseEffectEvents.h"
#include "effect/EffectModuls.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "io/XmlDocument.h"
#include "math/Vector.h"
#include "modul/Value.h"
#include "server/NetInterfaces.h"
#include "server/ServerCore.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

struct EffectTest : ::testing::Test, gametest::GameFixture {
    // A compiled class with one precached particle effect of the lifetime.
    ParticleEffectModul* makeParticles(double lifetime, const char16_t* className = u"Candle")
    {
        // The name and lifetime are set before precache(), because that call creates the client's
        // effect from them. A negative lifetime gives an effect that runs until it is switched
        // off; 0 or more gives instances that end by themselves. The pointer returned is a plain
        // one: the class keeps the module alive.
        EntityClass* cls = makeClass(className);
        auto* effect = new ParticleEffectModul(cls);
        effect->setName(u"Flame");
        effect->lifetime = lifetime;
        cls->registerModul(effect);
        cls->compile();
        effect->precache();
        return effect;
    }
    entitytest::TestEntity* placed(EntityClass* cls) { return makePlacedEntity(cls, CVector3(1, 2, 3)); }
    std::vector<qel_refptr<entitytest::RecordingNetEffectInstance>>& shown() { return net->instances; }

    // A short name for the recorder in the base class, which is constructed before this reference
    // is bound.
    entitytest::RecordingNetSystem& netSystem = *net;
};

// An event of the creator for the entity, delivered to the effect as an
// event output hands it over.
void deliver(EventCreator& creator, EntityInterface* entity, BaseEffect* effect)
{
    // Deletes the event when the function ends, so whatever the effect is to keep must be taken
    // during directCall().
    std::unique_ptr<Event> event(creator.createEvent(entity));
    // A failed ASSERT leaves this helper but not the calling test, which goes on and then fails at
    // its own checks.
    ASSERT_TRUE(event->isDirectCaller(entity, effect));
    event->directCall(entity, entity, effect);
}

TEST_F(EffectTest, PrecacheMakesTheEffectOnceNamedAndItGoesWithTheModule)
{
    // Takes a reference of its own, so the module survives until the pointer is set to null at the
    // end. makeParticles() has already precached once, which makes the next line the second time.
    qel_refptr<ParticleEffectModul> effect(makeParticles(-1.0));
    effect->precache();
    ASSERT_EQ(netSystem.effects.size(), 1u);
    // The recorder holds the effect too, so `made` can still be read after the module has gone.
    entitytest::RecordingNetEffect* made = netSystem.effects[0].get();
    EXPECT_EQ(effect->getEffect(), made);
    EXPECT_EQ(made->kind, "particle");
    // The client's name for the effect joins the class name and the module name with an
    // underscore.
    EXPECT_EQ(toUtf8(made->name), "Candle_Flame");
    // The material is precached at each precache; the effect only once.
    EXPECT_EQ(netSystem.precached,
              (std::vector<CQelString>{u"material:sprite\\glow.qelmat", u"material:sprite\\glow.qelmat"}));
    EXPECT_EQ(made->destroys, 0);
    // The class releases its modules once neither the fixture nor the
    // server holds it.
    server->untrackEntityClass(effect->getEntityClass());
    classes.clear();
    effect = nullptr;
    EXPECT_EQ(made->destroys, 1);
}

TEST_F(EffectTest, EnableAttachesOneInstanceAndDisableDestroysIt)
{
    ParticleEffectModul* effect = makeParticles(-1.0);
    // The module gets the address of this value and reads it when an instance is made, so it has
    // to outlive the enable() calls.
    FixedValue<CVector3> at(CVector3(0, 0.43f, 0));
    effect->setPositionSource(&at);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    effect->enable(e);
    // The second call finds the instance of the first and makes no other, so enabling may be
    // repeated freely.
    effect->enable(e);
    ASSERT_EQ(shown().size(), 1u);
    entitytest::RecordingNetEffectInstance* instance = shown()[0].get();
    EXPECT_EQ(instance->effect, effect->getEffect());
    // The position is the source's value as it stands, not added to the entity's (1, 2, 3),
    // because the instance hangs on the entity's net entity as its parent.
    EXPECT_EQ(instance->position, CVector3(0, 0.43f, 0));
    EXPECT_EQ(instance->direction, CVector3(1, 0, 0));
    EXPECT_EQ(instance->parents, (std::vector<NetEntity*>{e->getEntity()}));
    EXPECT_EQ(effect->getActiveEffect(e), instance);
    EXPECT_TRUE(effect->isEffectEnabled(e));
    // The base's instance parameters in the client's order.
    EXPECT_EQ(instance->sizeX, -1.0f);
    EXPECT_EQ(instance->sizeY, -1.0f);
    EXPECT_EQ(instance->intValue, 0);
    EXPECT_EQ(instance->floatValue, 0.0f);

    effect->disable(e);
    // The second call finds no active instance, so the destroy count stays at 1.
    effect->disable(e);
    EXPECT_EQ(instance->destroys, 1);
    EXPECT_EQ(effect->getActiveEffect(e), nullptr);
    EXPECT_FALSE(effect->isEffectEnabled(e));
}

TEST_F(EffectTest, AnInstanceThatEndsByItselfIsNeverKept)
{
    // The client frees such an instance when its time is up: the entity's
    // effect stays off, and disabling or leaving the world touches nothing.
    struct Row {
        double lifetime;
        const char16_t* className;
    };
    // Both a lifetime of 0 and one above 0 count as ending by itself. Each row has its own class
    // name because the two classes live in the same server.
    for (const Row& row : {Row{0.0, u"Spark"}, Row{5.0, u"Smoke"}}) {
        SCOPED_TRACE(row.lifetime);
        // Emptied so that index 0 below is the instance of this row.
        netSystem.instances.clear();
        ParticleEffectModul* effect = makeParticles(row.lifetime, row.className);
        entitytest::TestEntity* e = placed(effect->getEntityClass());
        effect->enable(e);
        ASSERT_EQ(shown().size(), 1u);
        // The instance was shown, but the module keeps no pointer to it. Such a pointer would
        // dangle once the client frees the instance.
        EXPECT_EQ(effect->getActiveEffect(e), nullptr);
        EXPECT_FALSE(effect->isEffectEnabled(e));
        effect->disable(e);
        // The module's cleanup for an entity that goes away; with nothing kept, it must not
        // destroy the instance either.
        effect->destroyEntity(e);
        EXPECT_EQ(shown()[0]->destroys, 0);
    }
}

TEST_F(EffectTest, OneShotInstancesShowOnlyForEntitiesInUse)
{
    ParticleEffectModul* effect = makeParticles(2.0);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    struct Row {
        TEntityState state;
        bool shows;
    };
    // World, equipped and used entities show the effect; those without a state, in an inventory or
    // merely usable don't.
    const Row rows[] = {{esNone, false}, {esWorld, true},    {esInventory, false},
                        {esUseAble, false}, {esEquiped, true}, {esUsed, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        // The list grows over the rows, so each row is measured against the size it started with.
        const size_t before = shown().size();
        e->setEntityState(row.state);
        effect->activateDirection(e, CVector3(5, 6, 7), CVector3(0, 1, 0));
        ASSERT_EQ(shown().size(), before + (row.shows ? 1 : 0));
        if (row.shows) {
            // A one-shot takes its place and direction from the call and has no parent, so it
            // doesn't follow the entity that triggered it.
            EXPECT_EQ(shown().back()->position, CVector3(5, 6, 7));
            EXPECT_EQ(shown().back()->direction, CVector3(0, 1, 0));
            EXPECT_TRUE(shown().back()->parents.empty());
        }
    }
    e->setEntityState(esWorld);
    effect->activate(e, CVector3(1, 1, 1));
    // Without a direction in the call, (0, 0, 1) is used. An instance attached by enable() gets
    // (1, 0, 0) instead.
    EXPECT_EQ(shown().back()->direction, CVector3(0, 0, 1));
    EXPECT_FALSE(effect->isEffectEnabled(e));
}

TEST_F(EffectTest, StartEnabledEffectsFollowTheEntityIntoAndOutOfTheWorld)
{
    ParticleEffectModul* effect = makeParticles(-1.0);
    // Set before the entity is created, so the entity meets the setting on its first state change.
    effect->setStartEnabled(true);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    // No enable() is called: the change of state alone attaches the instance, and the change to
    // the inventory below destroys it.
    e->setEntityState(esWorld);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_TRUE(effect->isEffectEnabled(e));
    e->setEntityState(esInventory);
    EXPECT_EQ(shown()[0]->destroys, 1);
    EXPECT_FALSE(effect->isEffectEnabled(e));
}

TEST_F(EffectTest, AnEntitySavedWithItsEffectOnGetsAFreshInstanceWhenLoaded)
{
    GameEntity* cls = makeGameClass(u"Torch");
    auto* effect = new ParticleEffectModul(cls);
    effect->setName(u"Flame");
    effect->lifetime = -1.0;
    cls->addModul(effect);
    cls->compile();
    effect->precache();

    // The document owns the nodes that `on` and `off` point to, so it has to live until both
    // entities are loaded.
    CXMLDocument doc;
    CXNode* on = nullptr;
    CXNode* off = nullptr;
    // Saves one entity with the effect on and one with it off, so that the loading part can tell a
    // restored state from a default one.
    for (bool enabled : {true, false}) {
        EntityInstance* original = makeInstance(cls);
        original->create();
        if (enabled)
            effect->enable(original);
        (enabled ? on : off) = entitytest::saveEntityNode(original, doc);
    }
    ASSERT_EQ(shown().size(), 1u);
    // The originals are dropped from the fixture before loading, so the loaded entities stand on
    // their own.
    spawned.clear();

    for (CXNode* node : {on, off}) {
        // Created without a class; the class has to come from the saved node.
        EntityInstance* back = makeInstance(nullptr);
        entitytest::loadEntityNode(back, node);
        ASSERT_EQ(back->getEntityClass(), cls); // reading ends with afterLoad
        const bool wasOn = node == on;
        EXPECT_EQ(effect->isEffectEnabled(back), wasOn);
        // The node saved with the effect on is loaded first, so the newest instance is the one
        // made for it. The other entity must have none.
        EXPECT_EQ(effect->getActiveEffect(back), wasOn ? shown().back().get() : nullptr);
    }
    // One instance from before the save and one from loading. The entity saved with the effect off
    // adds nothing.
    EXPECT_EQ(shown().size(), 2u);
    EXPECT_EQ(shown()[0]->destroys, 0); // the instance of before the save is not touched
}

TEST_F(EffectTest, ParticlesHandTheirMaterialRectangleLifetimeAndDataToTheClient)
{
    EntityClass* cls = makeClass(u"Candle");
    auto* effect = new ParticleEffectModul(cls);
    cls->registerModul(effect);
    // The candle's flame.
    effect->description.spriteBitmap = u"material/sprites/feuerbald.jpg";
    effect->description.spriteBitmap2 = u"material/sprites/feuerballbalpha.jpg";
    effect->description.spriteBitmapMode = 2;
    effect->description.spriteBlend = true;
    effect->description.spriteValueA = 4;
    effect->description.spriteAlpha = 0.25f;
    effect->description.spriteBrightness = 2.0f;
    effect->description.spriteValueB = 1;
    effect->lifetime = 0.5;
    effect->textureRect = CVector4(0, 0.5f, 0.5f, 1);
    // getEffectData() hands out a copy, so changes to `data` reach the module through
    // setEffectData() and in no other way.
    NetParticleEffectData data = effect->getEffectData();
    EXPECT_EQ(data.ParticleCount[1], NetParticleEffectData().ParticleCount[1]);
    data.ParticleCount[0] = 3;
    data.Collision = true;
    effect->setEffectData(data);
    data.ParticleCount[0] = 99; // the module keeps its own copy
    cls->compile();
    // The settings are read here, when the effect is created, which is why they could be filled in
    // after registerModul().
    effect->precache();

    ASSERT_EQ(netSystem.effects.size(), 1u);
    const entitytest::RecordingNetEffect& made = *netSystem.effects[0];
    EXPECT_EQ(made.kind, "particle");
    // No material was set, so this is the module's default.
    EXPECT_EQ(toUtf8(made.material.material), "sprite\\glow.qelmat");
    EXPECT_EQ(toUtf8(made.material.textureFile), "material/sprites/feuerbald.jpg");
    EXPECT_EQ(toUtf8(made.material.alphaFile), "material/sprites/feuerballbalpha.jpg");
    EXPECT_EQ(made.material.bitmapType, 2);
    EXPECT_TRUE(made.material.lighting);
    EXPECT_EQ(made.material.alphaTest, 4);
    EXPECT_EQ(made.material.alphaValue, 0.25f);
    EXPECT_EQ(made.material.blendingMode, 1);
    EXPECT_EQ(made.material.brightness, 2.0f);
    EXPECT_EQ(made.textureRect, CVector4(0, 0.5f, 0.5f, 1));
    EXPECT_EQ(made.time, 0.5f);
    EXPECT_EQ(made.data.ParticleCount[0], 3.0f);
    EXPECT_TRUE(made.data.Collision);
    EXPECT_EQ(toUtf8(effect->getClassName()), "BaseEffect");
}

TEST_F(EffectTest, DecalsGiveEveryInstanceTheirSizeAndImage)
{
    EntityClass* cls = makeClass(u"Wall");
    auto* decal = new DecalEffectModul(cls);
    decal->setName(u"Hole");
    decal->gridColumns = 4;
    decal->gridRows = 2;
    cls->registerModul(decal);
    cls->compile();
    decal->precache();
    // Decals follow the rule of the particles: precaching again doesn't create a second effect.
    decal->precache();
    ASSERT_EQ(netSystem.effects.size(), 1u);
    const entitytest::RecordingNetEffect& made = *netSystem.effects[0];
    EXPECT_EQ(made.kind, "decal");
    // Size, time, flags and texture rectangle are the module's defaults; the test sets nothing but
    // the grid of 4 by 2.
    EXPECT_EQ(made.sizeX, 0.125f);
    EXPECT_EQ(made.sizeY, 0.125f);
    EXPECT_EQ(made.columns, 4);
    EXPECT_EQ(made.rows, 2);
    EXPECT_EQ(made.time, 5.0f);
    EXPECT_EQ(made.flags, 0);
    EXPECT_EQ(made.textureRect, CVector4(0, 0, 1, 1));

    entitytest::TestEntity* e = placed(cls);
    e->setEntityState(esWorld);
    decal->activate(e, CVector3(0, 0, 0));
    // The index is a source read at each activation, not a fixed setting: the first decal is made
    // without one and gets image 0, the second gets 5, which lies within the 4 * 2 = 8 images of
    // the grid.
    FixedValue<int> image(5);
    decal->setImageIndexSource(&image);
    decal->activate(e, CVector3(0, 0, 0));
    ASSERT_EQ(shown().size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // A decal passes its own size to the instance, where the particles of the enable test pass
        // -1 for both sides.
        EXPECT_EQ(shown()[i]->sizeX, 0.125f);
        EXPECT_EQ(shown()[i]->sizeY, 0.125f);
        EXPECT_EQ(shown()[i]->floatValue, 0.0f);
    }
    EXPECT_EQ(shown()[0]->intValue, 0);
    EXPECT_EQ(shown()[1]->intValue, 5);
}

TEST_F(EffectTest, WithoutANetSystemNothingIsMadeOrShown)
{
    // Must come before makeParticles(), because the precaching in there would otherwise create the
    // effect.
    server->setNetSystem(nullptr);
    ParticleEffectModul* effect = makeParticles(-1.0);
    EXPECT_EQ(effect->getEffect(), nullptr);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    // The world state would allow an instance, so the missing net system is what keeps the list
    // empty.
    e->setEntityState(esWorld);
    effect->enable(e);
    effect->activate(e, CVector3(0, 0, 0));
    EXPECT_FALSE(effect->isEffectEnabled(e));
    EXPECT_TRUE(shown().empty());
}

TEST_F(EffectTest, TheEnableAndDisableEventsSwitchOneAttachedInstance)
{
    ParticleEffectModul* effect = makeParticles(-1.0);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    Event_BaseEffect_enableCreator enable;
    Event_BaseEffect_disableCreator disable;
    // The same rules as for direct calls, here reached through events: switching off what is off
    // and switching on what is on change nothing.
    deliver(disable, e, effect); // off already: nothing
    deliver(enable, e, effect);
    deliver(enable, e, effect);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0]->parents, (std::vector<NetEntity*>{e->getEntity()}));
    EXPECT_TRUE(effect->isEffectEnabled(e));
    deliver(disable, e, effect);
    deliver(disable, e, effect);
    EXPECT_EQ(shown()[0]->destroys, 1);
    EXPECT_FALSE(effect->isEffectEnabled(e));
}

TEST_F(EffectTest, TheActivateEventsShowOneShotsByItemStateWithTheirBoundValues)
{
    ParticleEffectModul* effect = makeParticles(2.0);
    entitytest::TestEntity* e = placed(effect->getEntityClass());
    qel_refptr<FixedModul<CVector3>> at(new FixedModul<CVector3>(nullptr));
    at->setValue(CVector3(5, 6, 7));
    Event_BaseEffect_activateCreator activate;
    // Slot 0 is the position and slot 1 the direction. The creator reads the source when it makes
    // an event, so one creator can serve all the deliveries below.
    activate.setParamSource(0, at.get());
    struct Row {
        TEntityState state;
        bool shows;
    };
    // The equipped row comes last on purpose: the entity keeps that state, and the deliveries
    // after the loop need it to show anything.
    for (const Row& row : {Row{esInventory, false}, Row{esUseAble, false}, Row{esEquiped, true}}) {
        SCOPED_TRACE(row.state);
        const size_t before = shown().size();
        e->setEntityState(row.state);
        deliver(activate, e, effect);
        ASSERT_EQ(shown().size(), before + (row.shows ? 1 : 0));
    }
    EXPECT_EQ(shown().back()->position, CVector3(5, 6, 7));
    EXPECT_EQ(shown().back()->direction, CVector3(0, 0, 1));
    EXPECT_TRUE(shown().back()->parents.empty());

    // Binding the direction leaves the position at its default, and the
    // other way round.
    qel_refptr<FixedModul<CVector3>> towards(new FixedModul<CVector3>(nullptr));
    towards->setValue(CVector3(0, 0, -1));
    Event_BaseEffect_activateDirectionCreator aimed;
    aimed.setParamSource(1, towards.get());
    deliver(aimed, e, effect);
    // The default is the origin, not the place of the entity, which stands at (1, 2, 3).
    EXPECT_EQ(shown().back()->position, CVector3(0, 0, 0));
    EXPECT_EQ(shown().back()->direction, CVector3(0, 0, -1));
    aimed.setParamSource(0, at.get());
    deliver(aimed, e, effect);
    EXPECT_EQ(shown().back()->position, CVector3(5, 6, 7));
    EXPECT_EQ(shown().back()->direction, CVector3(0, 0, -1));

    // Read from a node without a direction, it points up.
    CXMLDocument doc;
    CXNode* node = doc.getRoot()->addNode(u"Event");
    node->setPropVector(u"position", CVector3(1, 2, 3));
    // Built directly rather than by a creator, so its values come from the node. The default for a
    // missing direction is (0, 1, 0) here, unlike the (0, 0, 1) of an activation without a
    // direction.
    Event_BaseEffect_activateDirection read;
    read.xread(node, nullptr);
    read.directCall(e, e, effect);
    EXPECT_EQ(shown().back()->position, CVector3(1, 2, 3));
    EXPECT_EQ(shown().back()->direction, CVector3(0, 1, 0));
    EXPECT_FALSE(effect->isEffectEnabled(e));
}

} // namespace
