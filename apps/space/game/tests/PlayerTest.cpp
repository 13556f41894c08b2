#include <gtest/gtest.h>

#include <vector>

#include "core/RefPtr.h"
#include "entity/Player.h"
#include "key/KeyToEventModul.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"

using namespace QelGame;

namespace {

struct PlayerTest : ::testing::Test, gametest::GameFixture {
    PlayerTest()
    {
        player = new Player(server.get(), &view);
        player->create();
        net = netSystem.made.at(0).get();
    }
    ~PlayerTest() override { player = nullptr; }

    // Qualified because this struct's own net member hides the inherited one.
    entitytest::RecordingNetSystem& netSystem = *NetHolder::net;
    entitytest::RecordingNetPlayer view;
    qel_refptr<Player> player;
    entitytest::RecordingNetEntity* net = nullptr;
};

TEST_F(PlayerTest, CreationSetsUpTheFigureForTheView)
{
    EXPECT_EQ(view.boundNet(), net);
    EXPECT_EQ(netSystem.precached, (std::vector<CQelString>{u"skelet:models/personen/NewFigure2Skelet.qel3d",
                                                            u"model:models/personen/BodySkelet4SkinLow3.qel3d"}));
    ASSERT_EQ(net->models.size(), 1u);
    EXPECT_EQ(net->models[0].index, 0);
    EXPECT_EQ(net->box, CBox(-0.5f, -1, -0.5f, 0.5f, 1, 0.5f));
    ASSERT_EQ(net->moveTypes.size(), 1u);
    EXPECT_EQ(net->moveTypes[0].type, 2);
    EXPECT_EQ(net->position, CVector3(192, 128, 0));
}

TEST_F(PlayerTest, KeysWalkTurnAndJumpEveryTick)
{
    net->turn = [](const CVector3& v) { return CVector3(v.z, v.y, -v.x); };
    // Opposite keys differ: forward with backward still walks, at -4 on local z, which the quarter
    // turn above puts on x. Two ticks of 0.5 turn 45 degrees each, giving 90.
    player->setKeys(NetKey::FORWARD | NetKey::BACKWARD | NetKey::JUMP | NetKey::STRAFERIGHT);
    player->think(0.5);
    player->think(0.5);
    ASSERT_EQ(net->selfMoves.size(), 2u);
    EXPECT_EQ(net->selfMoves[0], CVector3(-4, 0, 0));
    EXPECT_EQ(net->impulses, (std::vector<CVector3>{CVector3(0, 512, 0), CVector3(0, 512, 0)}));
    EXPECT_FLOAT_EQ(net->rotation.angles.y, 90.0f);

    // Both strafe keys together leave the angle at 90.
    player->setKeys(NetKey::STRAFELEFT | NetKey::STRAFERIGHT);
    player->think(1.0);
    EXPECT_FLOAT_EQ(net->rotation.angles.y, 90.0f);
    EXPECT_EQ(net->selfMoves.back(), CVector3(0, 0, 0));
    EXPECT_EQ(net->impulses.size(), 2u);
}

TEST_F(PlayerTest, TheViewLetsGoWhenThePlayerGoes)
{
    player = nullptr;
    EXPECT_EQ(view.boundNet(), nullptr);
}

} // namespace
