#include <gtest/gtest.h>

#include <vector>

#include "server/Server.h"
#include "support/GameFixture.h"

using namespace QelGame;

namespace {

struct ServerSphereSearchTest : gametest::GameFixture, ::testing::Test {
    std::vector<Entity*> near(float radius)
    {
        std::vector<Entity*> found;
        server->appendEntitiesInSphere(nullptr, false, CVector3(0, 0, 0), radius, nullptr, &found);
        return found;
    }
};

// The game's server runs its own tick: a world object that moved without a
// setter (its position changed under the server) is found where it is from
// the next tick on.
TEST_F(ServerSphereSearchTest, ATickOfTheGameServerRefreshesThePositions)
{
    EntityClass* cls = makeClass(u"Crate");
    std::vector<entitytest::TestEntity*> crates;
    for (int i = 0; i < 100; ++i) {
        crates.push_back(makePlacedEntity(cls, CVector3(float(i) * 10, 0, 0)));
        crates.back()->setEntityState(esWorld);
    }
    EXPECT_EQ(near(5.0f), (std::vector<Entity*>{crates[0]}));
    netOf(crates[50])->position = CVector3(1, 1, 0);
    gameServer()->think(0.01);
    EXPECT_EQ(near(5.0f), (std::vector<Entity*>{crates[0], crates[50]}));
}

} // namespace
