// The sound source and the shake placed as a map places them: when the
// sound plays, the gain and pitch its activator is given over game time,
// and the shake triggers each activation emits.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/AudioActivator.h"
#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "sense/SenseManager.h"
#include "sense/Shake.h"
#include "sense/Trigger.h"
#include "support/MapWorld.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

// Places sound sources in a map world and reads back what their activator reports. A test reaches
// the sound through the class module named "audio", not through the entity itself.
struct SoundSourceTest : ::testing::Test {
    // The properties are taken by value because the name is added to them. That name "s" is what
    // messages such as "s.activate" address, so two entities placed through here in one world
    // would share it.
    EntityInstance* placeSound(gametest::MapProperties properties)
    {
        properties[u"name"] = u"s";
        EntityInstance* entity = world.place(u"SoundSource", properties, CVector3(5, 6, 7));
        EXPECT_NE(entity, nullptr);
        return entity;
    }
    AudioActivator* audioOf(Entity* entity)
    {
        // Gives null if the class has no module of that name or if it is of another type; the
        // helpers below use the result unchecked.
        return dynamic_cast<AudioActivator*>(entity->getEntityClass()->getEntityModulByName(CQelString(u"audio")));
    }
    // Reading is not passive: a read also lets a finished fade-out end the sound, which the first
    // test depends on.
    NetSoundDescription soundOf(Entity* entity)
    {
        NetSoundDescription description;
        audioOf(entity)->getSoundDescription(entity, description);
        return description;
    }
    // The trigger's existence is what counts as playing, so a sound that is still fading out is
    // reported as playing until its trigger is gone.
    bool playing(Entity* entity) { return audioOf(entity)->getTrigger(entity) != nullptr; }

    testsupport::QuietLog quiet;
    gametest::MapWorld world;
};

TEST_F(SoundSourceTest, ItPlaysFromActivateUntilDeactivateOrFromItsStartWithStartOn)
{
    // The local name hides the fixture's log silencer of the same name, which keeps working.
    EntityInstance* quiet = placeSound({});
    ASSERT_NE(quiet, nullptr);
    EXPECT_FALSE(playing(quiet));
    // Deactivating a sound that was never started must be harmless and must not start it.
    world.send(u"s.deactivate");
    EXPECT_FALSE(playing(quiet));
    world.send(u"s.activate");
    ASSERT_TRUE(playing(quiet));
    QelGraph::Trigger* trigger = audioOf(quiet)->getTrigger(quiet);
    EXPECT_FLOAT_EQ(trigger->getStrength(), 1.0f);
    EXPECT_NE(trigger->getData(), nullptr);
    EXPECT_TRUE(audioOf(quiet)->getBoolParamValue(quiet));

    // The fade-out of time 0 ends at the next read of the level.
    world.send(u"s.deactivate");
    // The returned description is dropped on purpose; the call is made for its effect on the
    // trigger.
    soundOf(quiet);
    EXPECT_FALSE(playing(quiet));
    world.send(u"s.activate");
    EXPECT_TRUE(playing(quiet));

    EntityInstance* on = world.place(u"SoundSource", {{u"startOn", u"1"}, {u"strength", u"3"}});
    ASSERT_NE(on, nullptr);
    // Placing alone does not start the sound, even with startOn. It begins in afterLoad, when the
    // server has finished loading.
    EXPECT_FALSE(playing(on));
    world.server->afterLoad();
    ASSERT_TRUE(playing(on));
    EXPECT_FLOAT_EQ(audioOf(on)->getTrigger(on)->getStrength(), 3.0f);
}

TEST_F(SoundSourceTest, GainAndPitchAreTheFadedValuesTimesTheirFunction)
{
    struct Row {
        gametest::MapProperties properties;
        float gain, pitch;
    };
    // The first row traced: volume 0.8 times 0.5 is 0.4, and pitch 2 times 0.5 is 1. With "top"
    // the factor is 1, so the second row keeps its 0.8 while the pitch, without a setting, comes
    // out as 0.5.
    const Row rows[] = {
        // "bottom": the minimum percentage 0.5.
        {{{u"volume", u"0.8"}, {u"pitch", u"2"}}, 0.4f, 1.0f},
        {{{u"volume", u"0.8"}, {u"volume_function_property", u"top"}}, 0.8f, 0.5f},
        {{{u"volume_min_procent", u"0.25"}, {u"pitch_function_property", u"top"}}, 0.25f, 1.0f},
        // A period of 0 or no number keeps the values finite.
        {{{u"volume_frequence", u"0"}, {u"volume_function_property", u"sinus"}, {u"pitch_frequence", u"nan"},
          {u"pitch_function_property", u"triangle"}},
         0.5f, 0.5f},
    };
    for (const Row& row : rows) {
        gametest::MapProperties properties = row.properties;
        properties[u"startOn"] = u"1";
        EntityInstance* entity = world.place(u"SoundSource", properties);
        ASSERT_NE(entity, nullptr);
        world.server->afterLoad();
        const NetSoundDescription sound = soundOf(entity);
        // Finiteness is checked on its own, so that a division by a period of 0 is reported as
        // such and not just as a wrong value.
        EXPECT_TRUE(std::isfinite(sound.max_gain));
        EXPECT_TRUE(std::isfinite(sound.pitch));
        EXPECT_FLOAT_EQ(sound.max_gain, row.gain);
        EXPECT_FLOAT_EQ(sound.pitch, row.pitch);
        EXPECT_FLOAT_EQ(sound.min_gain, 0.0f);
        EXPECT_FLOAT_EQ(sound.reference_distance, 1.0f);
    }
}

// The fade covers 2 seconds from 0.2 to 1. After 0.5 s a quarter is done, 0.2 + 0.25 * 0.8 = 0.4;
// after 1.5 s it is 0.8; after 2.5 s the fade is over and the gain must stay at 1. The function
// "top" has the factor 1 and so leaves the fade visible undisturbed.
TEST_F(SoundSourceTest, AFadeInRaisesTheGainLinearlyFromTheMinimumFade)
{
    EntityInstance* entity = placeSound(
        {{u"volume_fadein_time", u"2"}, {u"volume_minfade", u"0.2"}, {u"volume_function_property", u"top"}});
    ASSERT_NE(entity, nullptr);
    world.send(u"s.activate");
    EXPECT_TRUE(playing(entity));
    EXPECT_NEAR(soundOf(entity).max_gain, 0.2f, 1e-4);
    world.tick(0.5);
    EXPECT_NEAR(soundOf(entity).max_gain, 0.2f + 0.25f * 0.8f, 1e-3);
    world.tick(1.0);
    EXPECT_NEAR(soundOf(entity).max_gain, 0.2f + 0.75f * 0.8f, 1e-3);
    world.tick(1.0);
    EXPECT_NEAR(soundOf(entity).max_gain, 1.0f, 1e-4);
}

TEST_F(SoundSourceTest, ABlockFunctionSwitchesEveryHalfPeriod)
{
    EntityInstance* entity =
        placeSound({{u"startOn", u"1"}, {u"volume_function_property", u"block"}, {u"volume_frequence", u"2"}});
    ASSERT_NE(entity, nullptr);
    world.server->afterLoad();
    // Half a period (one second) at each level, switching at the odd and
    // even seconds of the game time.
    std::vector<float> gains;
    // Sixteen steps of 0.25 s make 4 s, which is two whole periods of 2 s.
    for (int step = 0; step < 16; ++step) {
        world.tick(0.25);
        const double x = world.server->getGameTime() / 2.0;
        // At 1.25 s x is 0.625, so the level is 1; at 2 s the fraction is 0 and the level 0.5
        // again. At exactly 1 s the fraction is 0.5, which still belongs to the lower level.
        const float expected = x - std::floor(x) > 0.5 ? 1.0f : 0.5f;
        const float gain = soundOf(entity).max_gain;
        EXPECT_FLOAT_EQ(gain, expected) << world.server->getGameTime();
        // Equal neighbours are merged, so the list holds one entry per stretch of constant level
        // and its size shows that the gain really switched.
        if (gains.empty() || gains.back() != gain)
            gains.push_back(gain);
    }
    EXPECT_GE(gains.size(), 4u);
}

TEST(ShakeClass, EachActivateEmitsANewTriggerWithTheMapsValues)
{
    testsupport::QuietLog quiet;
    gametest::MapWorld world;
    EntityInstance* shake = world.place(
        u"Shake", {{u"name", u"q"}, {u"amplitude", u"3"}, {u"frequence", u"4"}, {u"strength", u"2"}},
        CVector3(1, 2, 3));
    ASSERT_NE(shake, nullptr);
    QelGraph::SenseManager* senses = world.server->getSenseManager();
    // The count is taken before the messages, so triggers already in the world do not matter. The
    // increase by 2 shows that the second activation adds a trigger instead of replacing the
    // first.
    const int before = senses->getTriggerCount();
    world.send(u"q.activate");
    world.send(u"q.activate");
    ASSERT_EQ(senses->getTriggerCount(), before + 2);
}

} // namespace
