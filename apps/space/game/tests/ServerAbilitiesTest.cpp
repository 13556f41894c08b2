// The server's ability hooks: the console listing of the player class's
// abilities after the class list, and the player's name kept in its name
// ability.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "rules/GameAbilities.h"
#include "support/PlayerAbilities.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// The line that frames the listing, printed under the heading and again at the end. The tests
// compare it exactly, so its length matters.
const std::string kDashes = "---------------------------------";

struct ServerAbilitiesTest : ::testing::Test, gametest::ServerWorld {
    // The capture lives only for this one call, so messages from setting up classes do not get
    // into the result.
    std::vector<std::string> listing()
    {
        testsupport::LogCapture lines;
        server->printAbilities();
        return lines.lines;
    }
};

TEST_F(ServerAbilitiesTest, TheListingNamesEachAbilityWithItsKindPriceAndGrades)
{
    registerClass(u"Player", u"", nullptr, nullptr, [](GameEntity* cls) {
        GameAbilities* set = gametest::PlayerAbilities::emptySet(cls);
        // The group holds two of the abilities. The listing prints its members but no entry for
        // the group itself.
        auto* group = gametest::PlayerAbilities::add<GameAbilityGroup>(set, cls, u"g", u"Group");
        gametest::PlayerAbilities::add<StringGameAbility>(group, cls, u"gameabilities_name", u"Name");
        gametest::PlayerAbilities::add<IntGameAbility>(group, cls, u"gameabilities_strength", u"Strength");
        gametest::PlayerAbilities::add<BoolGameAbility>(set, cls, u"gameabilities_FasterLearning",
                                                        u"Faster Learning");
        // Both grades start at 10 points. States count from zero, so getStateNames(1) is Yellow,
        // which alone is raised to 12.
        gametest::PlayerAbilities::graded(set, cls, u"gameabilities_Aikido", u"Aikido", {u"White", u"Yellow"}, 10)
            ->getStateNames(1)
            ->setLearningPoints(12);
    });
    // Entries come in alphabetical order, whatever the order or group they were added in: Name and
    // Strength sit in the group added first, yet follow Aikido. The text ability shows neither
    // kind nor price.
    EXPECT_EQ(listing(), (std::vector<std::string>{"Abilities:", kDashes,
                                                   "Aikido:", "gameabilities_Aikido(level, 2 Levels: (White: 10 LP)(Yellow: 12 LP)",
                                                   "Faster Learning:", "gameabilities_FasterLearning(bool, 10 LP)",
                                                   "Name:", "gameabilities_name",
                                                   "Strength:", "gameabilities_strength(int, 1 LP)",
                                                   "", kDashes}));

    // The session's call lists the classes first.
    testsupport::LogCapture lines;
    server->printClassesAndAbilities();
    const std::vector<std::string> all = lines.lines;
    // front() and back() below need at least one line.
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.front(), "EntityClasses:");
    EXPECT_EQ(std::count(all.begin(), all.end(), "Abilities:"), 1);
    EXPECT_EQ(all.back(), kDashes);
}

TEST_F(ServerAbilitiesTest, AnEmptySetOrNoSetGivesTheFrameAlone)
{
    // No class is registered yet, so the reason stands between the dashes. With an empty set the
    // same frame appears without a message.
    EXPECT_EQ(listing(), (std::vector<std::string>{"Abilities:", kDashes,
                                                   "printAbilities: no player class with first-person rules and abilities",
                                                   "", kDashes}));
    registerClass(u"Player", u"", nullptr, nullptr, [](GameEntity* cls) { gametest::PlayerAbilities::emptySet(cls); });
    EXPECT_EQ(listing(), (std::vector<std::string>{"Abilities:", kDashes, "", kDashes}));
}

TEST_F(ServerAbilitiesTest, ThePlayersNameGoesIntoItsNameAbility)
{
    // Optional because the abilities need the class, which exists only once the callback runs.
    // Declared outside so that they outlast the registration.
    std::optional<gametest::PlayerAbilities> abilities;
    registerClass(u"Player", u"", nullptr, nullptr, [&](GameEntity* cls) { abilities.emplace(cls); });
    entitytest::RecordingNetPlayer* net = netPlayer();
    server->insertPlayer(net, false);
    EntityInstance* p = server->getPlayerByNet(net);
    ASSERT_NE(p, nullptr);
    testsupport::LogCapture lines;
    // The last argument asks for god mode, which shows up as a modify flag on the player's entity.
    server->setPlayerNameAndMode(net, u"Ana", true);
    EXPECT_EQ(toUtf8(p->getAbilityAsString(u"gameabilities_name")), "Ana");
    // Would catch a log line saying that the name could not be stored.
    EXPECT_EQ(lines.countContaining("not kept"), 0);
    EXPECT_EQ(p->getModifyFlags() & QEL_MODIFYFLAGS_GOD_MODE, QEL_MODIFYFLAGS_GOD_MODE);
}

} // namespace
