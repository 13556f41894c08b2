// The player's debug panel: the three developer blocks and their formats,
// shown only with the setting on.
#include <gtest/gtest.h>

#include <string>

#include "canvas/RecordingCanvas.h"
#include "debug/PlayerDebugPanel.h"
#include "font/FixedTestFont.h"
#include "player/LocalPlayer.h"
#include "settings/EngineData.h"
#include "support/ManagerFixture.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Paints with a fixed test font on a canvas of 800 by 600, so the texts and their places do not
// depend on the fonts of the machine.
struct DebugPanel : ::testing::Test, sessiontest::ManagerFixture {
    // The world is given a plain pointer to the settings, which belong to this fixture.
    DebugPanel()
    {
        player = new LocalPlayer(&scene.world, scene.main, manager.get());
        scene.world.setEngineSettings(settings.get());
        canvas.Font()->setName(CQelString(testsupport::kFixedTestFontName));
    }
    // The player goes first, while the manager and the settings are still there. The world's
    // pointer is then cleared, because the settings object is released with the members after this
    // body.
    ~DebugPanel() override
    {
        player = nullptr;
        scene.world.setEngineSettings(nullptr);
    }
    // The texts painted, with their places.
    std::vector<std::pair<std::string, CVector2>> painted()
    {
        std::vector<std::pair<std::string, CVector2>> out;
        // A text recorded without a point gets -1 for both coordinates, a value no expected place
        // matches.
        for (const testsupport::Record& r : canvas.journal().all(testsupport::Record::Text))
            out.push_back({r.text, CVector2(r.points.empty() ? -1 : r.points[0].x, r.points.empty() ? -1 : r.points[0].y)});
        return out;
    }

    testsupport::FixedTestFontInstall font;
    testsupport::RecordingCanvas canvas{800, 600};
    qel_refptr<CEngineData> settings{new CEngineData()};
    qel_refptr<LocalPlayer> player;
};

TEST_F(DebugPanel, TheWeightsPrintFourDecimalsInFourRows)
{
    // There are 17 weights, one for each name. Setting the first and the last to different values
    // shows that the order holds from GRASSLAND to FIRE.
    std::vector<float> weights(17, 0.0f);
    weights[0] = 0.25f;
    weights[16] = 1.0f;
    player->setEnvironmentWeights(weights);
    const std::string text = toUtf8(environmentWeightsText(*player));
    // The rows hold 4, 4, 4 and 5 entries. Each entry ends with a comma and a space, also the last
    // one, which has no line break after it.
    EXPECT_EQ(text,
              "GRASSLAND: 0.2500, BUNKER: 0.0000, DUNGEON: 0.0000, MOUNTAIN: 0.0000, \n"
              "FOREST: 0.0000, DESERT: 0.0000, DUNGEON_ICE: 0.0000, TUNDRA: 0.0000, \n"
              "SWAPLAND: 0.0000, RAIN: 0.0000, STORM: 0.0000, THUNDERSTORM: 0.0000, \n"
              "SANDSTORM: 0.0000, SNOWFALL: 0.0000, UNDERWATER: 0.0000, BEACH: 0.0000, FIRE: 1.0000, ");
}

TEST_F(DebugPanel, WithoutChannelsInUseTheAudioBlockIsEmpty)
{
    // No channel is playing, and the block then has no heading or empty rows either.
    EXPECT_TRUE(audioChannelsText(*player).isEmpty());
}

TEST_F(DebugPanel, TheEntityBlockShowsTheViewGroundWaterAndEar)
{
    // Without an entity there is nothing to describe, so the text is empty.
    EXPECT_TRUE(playerEntityText(*player).isEmpty());
    player->setEntity(entity(CVector3(1, 2, 3)));
    player->setViewPosition(CVector3(1.5f, 2.25f, -3));
    // The entity stands at (1, 2, 3) and the view is elsewhere, which shows that the Pos row
    // prints the view position and not the entity's.
    EXPECT_EQ(toUtf8(playerEntityText(*player)), "Pos: (1.50, 2.25, -3.00)\n"
                                                 "OnGround: 0\n"
                                                 "Ground Smooth: (0.000000, 1.000000, 0.000000)\n"
                                                 "OnSmoothGround: 0\n"
                                                 "WaterLevel: 0\n"
                                                 "EarPosition: (0.00, 0.00, 0.00)\n"
                                                 "EarVelocity: (0.00, 0.00, 0.00)\n");
}

TEST_F(DebugPanel, TheBlocksAppearOnlyInDebugMode)
{
    player->setEntity(entity(CVector3(0, 0, 0)));
    player->draw(&canvas);
    // The player already has an entity, so only the setting keeps the panel away.
    EXPECT_TRUE(painted().empty());
    player->setViewMode(LocalPlayer::kThirdPerson);
    settings->setDebugMode(true);
    canvas.journal().clear();
    player->draw(&canvas);
    const auto texts = painted();
    // The three expected texts are the third person notice, the weights and the entity block. The
    // audio block has no text, as nothing plays.
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].first, "The third person model is a placeholder!");
    EXPECT_EQ(texts[0].second.y, 100.0f);
    bool weights = false, entityBlock = false;
    for (const auto& [text, at] : texts) {
        // The blocks are found by their first words, not by their place in the list. The left edge
        // must match exactly, 0 for the weights and 600 for the entity block, while the height may
        // lie anywhere in a band of 30.
        weights |= text.rfind("GRASSLAND: ", 0) == 0 && at.x == 0.0f && at.y >= 400.0f && at.y < 430.0f;
        entityBlock |= text.rfind("Pos: ", 0) == 0 && at.x == 600.0f && at.y >= 200.0f && at.y < 230.0f;
    }
    EXPECT_TRUE(weights);
    EXPECT_TRUE(entityBlock);
}

} // namespace
