// Screen effects of the player's view: the envelope of a one-effect, the
// kinds' members, and the overlay's effects, messages and events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/GameEntity.h"
#include "hud/HUDEffectEvents.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDManager.h"
#include "hud/HUDOneEffect.h"
#include "io/BinaryDocument.h"
#include "modul/Value.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingHUDBridge.h"
#include "support/RegisteredEvent.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;
using gametest::RecordingHUDBridge;

namespace {

// A value that differs from entity to entity.
struct PerEntity : IValue<float> {
    // Asks count first, so looking up an unknown entity adds no entry to the map. Such an entity
    // gets -100, far from the values a test lists, so a read for the wrong entity stands out.
    float getValue(Entity* entity) override { return values.count(entity) ? values[entity] : -100.0f; }
    std::map<Entity*, float> values;
};

TEST(HUDOneEffect, WithoutSourcesTheEnvelopeRisesDecaysSustainsAndReleases)
{
    // No source is set, so the envelope runs on its defaults, and null will do as the entity.
    qel_refptr<HUDOneEffect> effect(new HUDOneEffect());
    struct Row {
        float time;
        float intensity;
        bool running;
    };
    // The rows trace the default curve: up to 1.0 in 0.1 s, down to 0.8 in another 0.1 s, slowly
    // to 0.6 over 1 s, and to 0 in the last 0.3 s. Halfway points pin the straight lines: 0.7 s
    // lies in the middle of the sustain, giving 0.7, and 1.35 s in the middle of the release,
    // giving 0.3. The end at 1.5 s still counts as running, and so does a time before the start.
    const Row rows[] = {
        {0.0f, 0.0f, true},   {0.05f, 0.5f, true},  {0.1f, 1.0f, true},  {0.15f, 0.9f, true},
        {0.2f, 0.8f, true},   {0.7f, 0.7f, true},   {1.2f, 0.6f, true},  {1.35f, 0.3f, true},
        {1.5f, 0.0f, true},   {1.5001f, 0.0f, false}, {3.0f, 0.0f, false}, {-1.0f, 0.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.time);
        EXPECT_NEAR(effect->getIntensity(nullptr, r.time), r.intensity, 1e-5f);
        EXPECT_EQ(effect->isRunning(nullptr, r.time), r.running);
    }
    // The phase edges land exactly on the levels.
    EXPECT_EQ(effect->getIntensity(nullptr, 0.1f), 1.0f);
    EXPECT_EQ(effect->getIntensity(nullptr, 0.2f), 0.8f);
    EXPECT_EQ(effect->getIntensity(nullptr, 1.2f), 0.6f);
    EXPECT_EQ(effect->getClassName(), CQelString(u"HUDOneEffect"));
}

TEST(HUDOneEffect, SourcesAreReadForTheEntityInQuestion)
{
    gametest::GameFixture world;
    EntityClass* player = world.makeClass(u"Player");
    Entity* first = world.makeEntity(player);
    Entity* second = world.makeEntity(player);
    PerEntity delay;
    // Two entities of one class share the effect but not the delay, so the answers differ only if
    // the entity is passed on to the source.
    delay.values = {{first, 0.0f}, {second, 2.0f}};
    FixedValue<float> attackLevel(0.5f);
    qel_refptr<HUDOneEffect> effect(new HUDOneEffect());
    effect->setDelaySource(&delay);
    effect->setAttackLevelSource(&attackLevel);
    EXPECT_EQ(effect->getDelaySource(), &delay);
    // A source that was not set reads back as null, and its default stays in force: the attack
    // still takes 0.1 s below.
    EXPECT_EQ(effect->getAttackTimeSource(), nullptr);
    EXPECT_EQ(effect->getAttackLevel(first), 0.5f);
    // The attack ends at 0.1 s, where the intensity equals the attack level, here 0.5 instead of
    // the default 1.0.
    EXPECT_NEAR(effect->getIntensity(first, 0.1f), 0.5f, 1e-6f);
    EXPECT_EQ(effect->getIntensity(second, 0.1f), 0.0f); // still waiting
    // The delay shifts the whole envelope: 2.1 - 2.0 leaves 0.1 s, the end of the attack. The
    // subtraction rounds, hence the tolerance.
    EXPECT_NEAR(effect->getIntensity(second, 2.1f), 0.5f, 1e-6f);
    // With no delay the envelope is over after 1.5 s. For the second entity, 2.0 s is just its
    // beginning.
    EXPECT_FALSE(effect->isRunning(first, 2.0f));
    EXPECT_TRUE(effect->isRunning(second, 2.0f));
}

TEST(HUDOneEffect, PhasesOfLengthZeroOrLessAreSkipped)
{
    // Stands for a source that delivers no number; the last row expects such an attack to be
    // skipped like one of length 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Row {
        const char* what;
        float attack, decay, sustain, release;
        float time, intensity;
        bool running;
    };
    // The levels keep their defaults and only the lengths change. With the decay skipped, the
    // sustain runs from 0.1 to 1.1 s, so at 0.6 s it is half done: midway between 0.8 and 0.6,
    // which is 0.7. If the -5 were added to the elapsed time, the later phases would start too
    // early. With all lengths 0 the effect still counts as running at time 0 and is over right
    // after.
    const Row rows[] = {
        // No attack: the attack level at once, then the decay.
        {"no attack", 0.0f, 0.1f, 1.0f, 0.3f, 0.0f, 1.0f, true},
        {"no attack, decay", 0.0f, 0.1f, 1.0f, 0.3f, 0.05f, 0.9f, true},
        // A negative decay takes no time (it does not pull the rest back).
        {"negative decay", 0.1f, -5.0f, 1.0f, 0.3f, 0.1f, 0.8f, true},
        {"negative decay, sustain", 0.1f, -5.0f, 1.0f, 0.3f, 0.6f, 0.7f, true},
        {"no sustain", 0.1f, 0.1f, 0.0f, 0.3f, 0.2f, 0.6f, true},
        {"no release", 0.1f, 0.1f, 1.0f, 0.0f, 1.2f, 0.0f, true},
        {"no release, after", 0.1f, 0.1f, 1.0f, 0.0f, 1.21f, 0.0f, false},
        {"nothing at all", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true},
        {"nothing at all, later", 0.0f, -1.0f, 0.0f, -1.0f, 0.01f, 0.0f, false},
        {"attack no number", nan, 0.1f, 1.0f, 0.3f, 0.0f, 1.0f, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Declared before the effect, so they are destroyed after it and the effect's pointers to
        // them stay valid.
        FixedValue<float> attack(r.attack), decay(r.decay), sustain(r.sustain), release(r.release);
        qel_refptr<HUDOneEffect> effect(new HUDOneEffect());
        effect->setAttackTimeSource(&attack);
        effect->setDecayTimeSource(&decay);
        effect->setSustainTimeSource(&sustain);
        effect->setReleaseTimeSource(&release);
        const float intensity = effect->getIntensity(nullptr, r.time);
        // A phase of length 0 must not be divided by, and a missing number must not spread into
        // the result; either could show up here as a value that is not finite.
        ASSERT_TRUE(std::isfinite(intensity));
        EXPECT_NEAR(intensity, r.intensity, 1e-5f);
        EXPECT_EQ(effect->isRunning(nullptr, r.time), r.running);
    }
}

TEST(HUDOneEffect, TheKindsNameThemselvesAndStartWithTheirDefaults)
{
    qel_refptr<HUDColorEffect> color(new HUDColorEffect());
    // Black with full alpha; the strength on screen is left to the envelope.
    EXPECT_EQ(color->getColor(nullptr).w, 1.0f);
    EXPECT_EQ(color->getColor(nullptr).x, 0.0f);

    qel_refptr<HUDTextureEffect> texture(new HUDTextureEffect());
    EXPECT_EQ(texture->getTextureMode(), 0);
    EXPECT_EQ(texture->getBlendMode(), 0);
    EXPECT_EQ(texture->getAlpha(nullptr), 1.0f);
    EXPECT_EQ(texture->getTint(nullptr), CVector3(1, 1, 1));
    EXPECT_TRUE(texture->isWholeTexture());
    texture->setSourceRect(0, 0, 64, 32);
    EXPECT_FALSE(texture->isWholeTexture());
    // The arguments are two corners, not a corner and a size: left and right are both 5, so the
    // rectangle is empty and the whole texture counts as chosen again.
    texture->setSourceRect(5, 0, 5, 32);
    EXPECT_TRUE(texture->isWholeTexture());

    qel_refptr<HUDBlurEffect> blur(new HUDBlurEffect());
    EXPECT_EQ(blur->getBlurStrength(nullptr), 0.5f);
    EXPECT_EQ(blur->getSecondStrength(nullptr), 0.0f);
    EXPECT_EQ(blur->getThirdStrength(nullptr), 0.0f);

    qel_refptr<HUDShakeEffect> shake(new HUDShakeEffect());
    EXPECT_EQ(shake->getAmplitude(nullptr), 0.2f);
    EXPECT_EQ(shake->getFrequency(nullptr), 1.0f);

    qel_refptr<HUDTextEffect> text(new HUDTextEffect());
    EXPECT_TRUE(text->getText(nullptr).isEmpty());
    EXPECT_EQ(text->getColor(nullptr).w, 1.0f);

    qel_refptr<HUDSoundEffect> sound(new HUDSoundEffect());
    EXPECT_EQ(sound->getVolume(nullptr), 1.0f);
    EXPECT_EQ(sound->getPitch(nullptr), 1.0f);
    EXPECT_EQ(sound->getChannel(), 0);
    EXPECT_EQ(sound->getFirstPlaybackFlag(), 0);
    EXPECT_EQ(sound->getSecondPlaybackFlag(), 0);

    qel_refptr<HUDDieEffect> die(new HUDDieEffect());
    // The names are asked through base pointers, so each kind has to override getClassName for its
    // row to match. The reference pointers above keep the effects alive during the loop.
    const std::pair<HUDOneEffect*, const char*> names[] = {
        {color.get(), "HUDColorEffect"}, {texture.get(), "HUDTextureEffect"}, {blur.get(), "HUDBlurEffect"},
        {shake.get(), "HUDShakeEffect"}, {text.get(), "HUDTextEffect"},       {sound.get(), "HUDSoundEffect"},
        {die.get(), "HUDDieEffect"}};
    for (const auto& [effect, name] : names) {
        EXPECT_EQ(toUtf8(effect->getClassName()), name);
        // Every kind keeps the envelope of its base.
        EXPECT_EQ(effect->getIntensity(nullptr, 0.1f), 1.0f) << name;
    }
}

// Builds a player class whose HUD holds one overlay with two effects: one made of a color and a
// shake, the other left empty. The empty one is enough for the tests of names and messages. The
// class is compiled last, when the HUD is complete, and entities are made from it in the tests.
struct HUDEffectOverlayTest : ::testing::Test, gametest::GameFixture {
    HUDEffectOverlayTest()
    {
        auto* hud = new HUDManager(player);
        player->setHUDManager(hud);
        overlay = new HUDEffectOverlay(player, hud);
        overlay->setName(u"effectoverlay");
        hurt = overlay->createEffect(u"HURT_ABOVE_25");
        auto* flash = new HUDColorEffect();
        hurt->addOneEffect(flash);
        hurt->addOneEffect(new HUDShakeEffect());
        die = overlay->createEffect(u"DIE_NORMAL");
        player->compile();
    }
    // Initialised before the constructor body runs, which is why the body can already use it; the
    // base fixture that makes the class is constructed earlier still.
    GameEntity* player = makeGameClass(u"Player");
    HUDEffectOverlay* overlay = nullptr;
    HUDEffect* hurt = nullptr;
    HUDEffect* die = nullptr;
};

TEST_F(HUDEffectOverlayTest, EffectsAreKeptInCreationOrderAndFoundByTheFirstOfAName)
{
    EXPECT_EQ(overlay->getEffectCount(), 2);
    EXPECT_EQ(overlay->getEffect(0), hurt);
    EXPECT_EQ(overlay->getEffect(1), die);
    // An index past the end or below 0 gives null, so callers may probe without checking the count
    // first.
    EXPECT_EQ(overlay->getEffect(2), nullptr);
    EXPECT_EQ(overlay->getEffect(-1), nullptr);
    EXPECT_EQ(hurt->getOverlay(), overlay);
    EXPECT_EQ(toUtf8(hurt->getName()), "HURT_ABOVE_25");
    EXPECT_EQ(hurt->getOneEffectCount(), 2);
    EXPECT_EQ(toUtf8(hurt->getOneEffect(1)->getClassName()), "HUDShakeEffect");
    EXPECT_EQ(hurt->getOneEffect(2), nullptr);
    // Null is ignored and takes no place, so the count stays at 2.
    hurt->addOneEffect(nullptr);
    EXPECT_EQ(hurt->getOneEffectCount(), 2);

    // A name may be used twice: the call makes a second effect at the end of the list, and finding
    // by name goes on returning the older one.
    HUDEffect* again = overlay->createEffect(u"HURT_ABOVE_25");
    EXPECT_NE(again, hurt);
    EXPECT_EQ(overlay->findEffect(u"HURT_ABOVE_25"), hurt);
    EXPECT_EQ(overlay->getEffect(2), again);
    // Names are compared with their case.
    EXPECT_EQ(overlay->findEffect(u"hurt_above_25"), nullptr);
    EXPECT_EQ(toUtf8(hurt->getClassName()), "HUDEffect");
}

TEST_F(HUDEffectOverlayTest, TheBridgesAreToldToStartStopAndClear)
{
    // Attached to the overlay, it records the messages a real bridge would receive.
    RecordingHUDBridge bridge(overlay);
    entitytest::TestEntity* e = makeEntity(player);
    overlay->activateEffect(e, u"HURT_ABOVE_25");
    overlay->activateEffect(e, u"HURT_ABOVE_25"); // running: starts again from 0
    // This effect was not started, yet the stop is passed on: the overlay does not keep track of
    // what runs and leaves that to its bridges.
    overlay->deactivateEffect(e, u"DIE_NORMAL");
    overlay->clearAllEffects(e);
    // Names no effect has: nothing starts or stops.
    overlay->activateEffect(e, u"LEVEL_UP");
    overlay->deactivateEffect(e, u"");

    // Six calls give four messages: 1000 starts an effect, 1002 stops one and 1001 clears all. The
    // two calls with names that match no effect end in the overlay.
    ASSERT_EQ(bridge.types(), (std::vector<int>{1000, 1000, 1002, 1001}));
    EXPECT_EQ(bridge.messages[0].text, u"HURT_ABOVE_25");
    EXPECT_EQ(bridge.messages[1].text, u"HURT_ABOVE_25");
    EXPECT_EQ(bridge.messages[2].text, u"DIE_NORMAL");
    // Clearing concerns no single effect, so its message carries no name object, unlike the
    // others.
    EXPECT_FALSE(bridge.messages[3].hasObject);
    for (const gametest::HUDMessage& m : bridge.messages)
        EXPECT_EQ(m.sender, overlay);
}

TEST_F(HUDEffectOverlayTest, AResurrectedEntityStartsAgainWithoutEffects)
{
    RecordingHUDBridge bridge(overlay);
    entitytest::TestEntity* e = makeEntity(player);
    // Notices with these codes must pass without a message, so that of the notices tried here only
    // the resurrection clears the effects.
    for (int code : {0, 2, 5, 6})
        overlay->notifyAll(e, code, nullptr);
    EXPECT_TRUE(bridge.messages.empty());
    e->resurrect(); // the notice reaches the overlay through the HUD tree
    EXPECT_EQ(bridge.types(), std::vector<int>{HUDEffectOverlay::messageClearAll});
}

TEST_F(HUDEffectOverlayTest, TheEventsReachOnlyAnOverlayWithTheNameOfTheSendingEntity)
{
    gametest::expectRegisteredEvent(5764, "Event_HUDEffectOverlay_activateEffect");
    gametest::expectRegisteredEvent(5765, "Event_HUDEffectOverlay_deactivateEffect");
    gametest::expectRegisteredEvent(5766, "Event_HUDEffectOverlay_clearAllEffects");
    RecordingHUDBridge bridge(overlay);
    entitytest::TestEntity* e = makeEntity(player);

    Event_HUDEffectOverlay_activateEffectCreator activate;
    EXPECT_EQ(activate.getParamCount(), 1);
    EXPECT_EQ(toUtf8(activate.getParamName(0)), "name");
    EXPECT_EQ(activate.getParamType(0), 4);
    // Made before the parameter has a source, so its name stays empty; the event made after
    // setParamSource carries the source's value instead.
    std::unique_ptr<Event> unnamed(activate.createEvent(e));
    EXPECT_TRUE(static_cast<Event_HUDEffectOverlay_activateEffect*>(unnamed.get())->name.isEmpty());
    qel_refptr<FixedModul<CQelString>> name(new FixedModul<CQelString>(player));
    name->setValue(u"DIE_NORMAL");
    activate.setParamSource(0, name.get());
    std::unique_ptr<Event> start(activate.createEvent(e));
    // The HUD manager is not a target of this event. Calling it there all the same must do
    // nothing, which the empty message list confirms.
    EXPECT_FALSE(start->isDirectCaller(e, player->getHUDManager()));
    start->directCall(e, e, player->getHUDManager());
    EXPECT_TRUE(bridge.messages.empty());
    ASSERT_TRUE(start->isDirectCaller(e, overlay));
    start->directCall(e, e, overlay);

    qel_refptr<CXQelDocument> doc(new CXQelDocument());
    start->xwrite(doc->getRoot(), nullptr);
    EXPECT_EQ(toUtf8(doc->getRoot()->getPropString(u"name", CQelString())), "DIE_NORMAL");
    Event_HUDEffectOverlay_deactivateEffect stop;
    // The stop event reads what the start event wrote: both keep the effect under the property
    // "name", so one document serves to check the writing of one and the reading of the other.
    stop.xread(doc->getRoot(), nullptr);
    EXPECT_EQ(toUtf8(stop.name), "DIE_NORMAL");
    stop.directCall(e, e, overlay);
    EXPECT_EQ(Event_HUDEffectOverlay_clearAllEffectsCreator().getParamCount(), 0);
    // The creator is a temporary that is gone after this statement; the event is owned by the
    // pointer and outlives it.
    std::unique_ptr<Event> clear(Event_HUDEffectOverlay_clearAllEffectsCreator().createEvent(e));
    clear->directCall(e, e, overlay);

    // Start, stop and clear appear once each, in the order of the calls on the overlay.
    ASSERT_EQ(bridge.types(), (std::vector<int>{1000, 1002, 1001}));
    EXPECT_EQ(bridge.messages[0].text, u"DIE_NORMAL");
    EXPECT_EQ(bridge.messages[1].text, u"DIE_NORMAL");
}

} // namespace
