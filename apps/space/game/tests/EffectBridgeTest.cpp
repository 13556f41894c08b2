// The screen effects: one instanced effect per one-effect in overlay order,
// started, restarted and stopped by the overlay's messages, timed by the
// bridge's refresh and drawn in overlay order; the shake, the death camera
// and the reserved sound are undone when an effect stops or its bridge goes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "hud/HUDEffectOverlay.h"
#include "hud/HUDManager.h"
#include "hud/HUDOneEffect.h"
#include "hudbridge/EffectBridges.h"
#include "support/ClientWorld.h"
#include "support/FixedValue.h"
#include "text/TextConvert.h"
#include "window/Window.h"

using namespace QelGame;

namespace {

struct EffectBridgeTest : ::testing::Test, gametest::ClientWorld {
    EffectBridgeTest()
    {
        system.player = &view;
        holder = form(u"screen", false, &formShown);
        holder->setPosition(0, 0, 1024, 768);
        overlay = element<HUDEffectOverlay>(u"effects", holder);
        overlay->setPosition(0, 0, 200, 100);
        overlay->setVisible(&overlayShown);
        HUDEffect* hurt = overlay->createEffect(CQelString(u"HURT"));
        red = colour(hurt, CVector4(1, 0, 0, 0.5f));
        shake = new HUDShakeEffect();
        hurt->addOneEffect(shake.get());
        sound = new HUDSoundEffect();
        sound->setSoundName(CQelString(u"sound/ui/menuopen.wav"));
        hurt->addOneEffect(sound.get());
        blue = colour(overlay->createEffect(CQelString(u"LATE")), CVector4(0, 0, 1, 1));
        die = new HUDDieEffect();
        overlay->createEffect(CQelString(u"DIE"))->addOneEffect(die.get());
    }
    // The client goes before the player view its effects reach.
    ~EffectBridgeTest() override { client.reset(); }
    qel_refptr<HUDColorEffect> colour(HUDEffect* group, const CVector4& c)
    {
        qel_refptr<HUDColorEffect> e(new HUDColorEffect());
        colours.emplace_back(new gametest::FixedValue<CVector4>(c));
        e->setColorSource(colours.back().get());
        group->addOneEffect(e.get());
        return e;
    }
    EffectHUDBridge* effects()
    {
        return bridge(0) ? dynamic_cast<EffectHUDBridge*>(bridge(0)->getChild(0)) : nullptr;
    }
    CInstancedEffect* instance(HUDOneEffect* e) { return effects()->findInstancedEffect(e); }
    // Paints the effect box as the desktop does and answers the fills.
    std::vector<testsupport::Record> paint()
    {
        canvas.clearJournal();
        effects()->getWidget()->paint();
        return canvas.journal().all(testsupport::Record::RectangleFill);
    }
    // Shakes entered and not removed, by key.
    int liveShakes() const
    {
        std::map<const void*, int> live;
        for (const auto& s : view.shakes)
            live[s.key] += s.add ? 1 : -1;
        int n = 0;
        for (const auto& [key, count] : live)
            n += count;
        return n;
    }

    entitytest::RecordingNetPlayer view;
    gametest::FixedValue<bool> formShown{true};
    gametest::FixedValue<bool> overlayShown{true};
    std::vector<std::unique_ptr<gametest::FixedValue<CVector4>>> colours;
    HUDForm* holder = nullptr;
    HUDEffectOverlay* overlay = nullptr;
    qel_refptr<HUDColorEffect> red, blue;
    qel_refptr<HUDShakeEffect> shake;
    qel_refptr<HUDSoundEffect> sound;
    qel_refptr<HUDDieEffect> die;
};

TEST_F(EffectBridgeTest, OneInstancedEffectPerOneEffectInOverlayOrder)
{
    bind();
    ASSERT_NE(effects(), nullptr);
    std::vector<std::string> kinds;
    for (int i = 0; i < effects()->getEffectCount(); ++i)
        kinds.push_back(typeid(*effects()->getInstancedEffect(i)).name());
    const std::vector<std::string> expected{
        typeid(CColorInstancedEffect).name(), typeid(CShakeInstancedEffect).name(),
        typeid(CSoundInstancedEffect).name(), typeid(CColorInstancedEffect).name(),
        typeid(CDieInstancedEffect).name()};
    EXPECT_EQ(kinds, expected);
    for (int i = 0; i < effects()->getEffectCount(); ++i)
        EXPECT_FALSE(effects()->getInstancedEffect(i)->isActive());
}

TEST_F(EffectBridgeTest, AGroupStartedTwiceRestartsAndKeepsOneShake)
{
    bind();
    overlay->activateEffect(player, CQelString(u"HURT"));
    client->think(0.05);
    EXPECT_NEAR(instance(red)->getTime(), 0.05, 1e-9);
    paint();
    paint();
    EXPECT_EQ(liveShakes(), 1);
    ASSERT_FALSE(view.shakes.empty());
    EXPECT_NEAR(view.shakes.back().strength, 0.2f * 0.5f, 1e-5f); // amount x intensity
    overlay->activateEffect(player, CQelString(u"HURT"));
    EXPECT_EQ(instance(red)->getTime(), 0.0);
    EXPECT_TRUE(instance(red)->isActive());
    // At time 0 the envelope is 0: the shake goes until it rises again.
    paint();
    EXPECT_EQ(liveShakes(), 0);
    client->think(0.05);
    paint();
    EXPECT_EQ(liveShakes(), 1);
    // A name no group has starts nothing.
    overlay->activateEffect(player, CQelString(u"NONE"));
    EXPECT_FALSE(instance(blue)->isActive());
    // The envelope ends: the effect stops and its shake goes.
    client->think(2.0);
    EXPECT_FALSE(instance(shake)->isActive());
    EXPECT_EQ(liveShakes(), 0);
}

TEST_F(EffectBridgeTest, ClearingResetsTheViewAndReleasesTheSound)
{
    bind();
    overlay->activateEffect(player, CQelString(u"HURT"));
    overlay->activateEffect(player, CQelString(u"DIE"));
    // At 0.025 s the attack has reached a quarter: 0.375 down, no roll.
    client->think(0.025);
    paint();
    EXPECT_NEAR(view.viewPosition.y, -0.375f, 1e-5f);
    EXPECT_EQ(view.viewAngles.z, 0.0f);
    ASSERT_EQ(net->reservedSounds.size(), 1u);
    EXPECT_EQ(toUtf8(net->reservedSounds[0]->files.at(0)), "sound/ui/menuopen.wav");
    client->think(0.075);
    paint();
    EXPECT_NEAR(view.viewPosition.y, -0.75f, 1e-5f);
    EXPECT_NEAR(view.viewAngles.z, 80.0f, 1e-3f);
    // Started and updated in its first frame, updated in the second.
    EXPECT_EQ(net->reservedSounds[0]->volumes.size(), 3u);
    EXPECT_NEAR(net->reservedSounds[0]->volumes.back(), 1.0f, 1e-5f);

    overlay->clearAllEffects(player);
    EXPECT_EQ(view.viewPosition, CVector3(0, 0, 0));
    EXPECT_EQ(view.viewAngles, CVector3(0, 0, 0));
    EXPECT_EQ(net->liveReservedSounds(), 0);
    EXPECT_EQ(liveShakes(), 0);
    for (int i = 0; i < effects()->getEffectCount(); ++i)
        EXPECT_FALSE(effects()->getInstancedEffect(i)->isActive());
    EXPECT_TRUE(paint().empty());
}

TEST_F(EffectBridgeTest, AHiddenOverlayStillEndsOnTimeWhileAHiddenFormFreezesTheTime)
{
    bind();
    overlay->activateEffect(player, CQelString(u"LATE"));
    overlayShown.value = false;
    client->think(0.5);
    EXPECT_FALSE(effects()->getWidget()->isVisible());
    EXPECT_NEAR(instance(blue)->getTime(), 0.5, 1e-9);
    client->think(1.1);
    EXPECT_FALSE(instance(blue)->isActive());

    overlayShown.value = true;
    overlay->activateEffect(player, CQelString(u"LATE"));
    client->think(0.5);
    formShown.value = false;
    client->think(5.0);
    EXPECT_TRUE(instance(blue)->isActive());
    EXPECT_NEAR(instance(blue)->getTime(), 0.5, 1e-9);
}

TEST_F(EffectBridgeTest, TheLaterColourIsDrawnOnTopWithItsAlphaScaledByTheEnvelope)
{
    bind();
    overlay->activateEffect(player, CQelString(u"LATE"));
    overlay->activateEffect(player, CQelString(u"HURT"));
    client->think(0.05); // half the attack: intensity 0.5
    const std::vector<testsupport::Record> fills = paint();
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_EQ(fills[0].brush, CVector4(1, 0, 0, 0.25f));
    EXPECT_EQ(fills[1].brush, CVector4(0, 0, 1, 0.5f));
    EXPECT_EQ(fills[1].destination, CRect(0, 0, 200, 100));
}

TEST_F(EffectBridgeTest, ABridgeThatGoesWhileItsEffectsRunUndoesThem)
{
    bind();
    overlay->activateEffect(player, CQelString(u"HURT"));
    overlay->activateEffect(player, CQelString(u"DIE"));
    client->think(0.05);
    paint();
    ASSERT_EQ(liveShakes(), 1);
    ASSERT_EQ(net->liveReservedSounds(), 1);
    qel_refptr<CInstancedEffect> kept(instance(shake));
    // The tree is rebuilt for another HUD manager.
    GameEntity* otherClass = makeGameClass(u"Other");
    root()->bindHUDManager(player, new HUDManager(otherClass));
    EXPECT_EQ(liveShakes(), 0);
    EXPECT_EQ(net->liveReservedSounds(), 0);
    EXPECT_EQ(view.viewPosition, CVector3(0, 0, 0));
    // An effect kept past its bridge no longer reaches it.
    EXPECT_EQ(kept->getEntity(), nullptr);
    EXPECT_FALSE(kept->isActive());
}

} // namespace
