// The player's use activator: the think request it holds, the status rays
// and the status text (key hints, the name and value lines, the overweight
// line) and its "StatusString" source.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/Entity.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/ComplexInventoryModul.h"
#include "logic/PermanentLineAktivatorModul.h"
#include "modul/Value.h"
#include "rules/FirstPersonGameRules.h"
#include "server/NetInterfaces.h"
#include "support/DescribedMembers.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingModifier.h"
#include "support/RecordingNet.h"
#include "support/VoxelToolRig.h"
#include "text/TextConvert.h"
#include "voxeltool/VoxelModul.h"

using namespace QelGame;
using gametest::RecordingModifier;

namespace {

// A created entity of a new class named and shown as the name, with
// first-person rules (hurtable or not) and a world object the ray query can
// name.
entitytest::TestEntity* hittable(gametest::GameFixture& world, const char16_t* name, bool hurtable)
{
    GameEntity* cls = world.makeGameClass(name);
    cls->setVisibleName(CQelString(name, false));
    auto* rules = new FirstPersonGameRules(cls);
    rules->setHurtAble(hurtable);
    cls->setGameRules(rules);
    cls->compile();
    entitytest::TestEntity* e = world.makePlacedEntity(cls, CVector3(0, 0, 2));
    world.netOf(e)->setUserData(e);
    return e;
}

// Every ray of the net system from now on hits the entity (none: nothing).
void aimRaysAt(gametest::GameFixture& world, entitytest::TestEntity* target)
{
    world.net->hitRay = [&world, target](const CVector3&, const CVector3&, float, NetRayResult& result) {
        if (!target)
            return;
        result.distance = 2;
        result.entity = world.netOf(target);
    };
}

// A player class with the use activator, its six targets (none accepting
// until a test says so) and an inventory; a wolf that can be hurt and a
// crate that cannot, both with world objects the rays may hit.
class StatusLineTest : public ::testing::Test, protected gametest::GameFixture {
protected:
    StatusLineTest()
    {
        GameEntity* cls = makeGameClass(u"Player");
        use = new PermanentLineAktivatorModul(cls);
        use->setName(u"useactivator");
        cls->registerModul(use);
        for (RecordingModifier& t : targets)
            use->addTarget(&t, fromUtf8(t.name));
        inventory = new ComplexInventoryModul(cls);
        cls->setInventory(inventory);
        cls->compile();
        user = createInstance(cls);

        wolf = hittable(*this, u"Wolf", true);
        crate = hittable(*this, u"Crate", false);
    }
    ~StatusLineTest() override { inventory->setMaxWeightSource(nullptr); }

    void aimAt(entitytest::TestEntity* target) { aimRaysAt(*this, target); }
    void accept(std::initializer_list<int> which)
    {
        for (int i : which)
            targets[i].applies = true;
    }
    std::string status()
    {
        use->think(user, 0.1);
        return toUtf8(use->getStatusString(user));
    }

    RecordingModifier targets[6] = {{"PickUp", false}, {"Drag", false}, {"Push", false},
                                    {"Use", false},    {"Open", false}, {"Edit", false}};
    PermanentLineAktivatorModul* use = nullptr;
    ComplexInventoryModul* inventory = nullptr;
    EntityInstance* user = nullptr;
    entitytest::TestEntity* wolf = nullptr;
    entitytest::TestEntity* crate = nullptr;
};

TEST_F(StatusLineTest, TheEntityThinksFromCreationToDestruction)
{
    EntityInstance* other = makeInstance(user->getEntityClass());
    const int before = other->getThinkCount();
    other->create();
    EXPECT_EQ(other->getThinkCount(), before + 1);
    other->destroy();
    EXPECT_EQ(other->getThinkCount(), before);
}

TEST_F(StatusLineTest, AcceptingTargetsGetTheKeysEFAndGInTheirOrder)
{
    aimAt(crate);
    struct Case {
        std::initializer_list<int> accepting;
        const char* text;
        size_t askedOfLast; // test asks of the sixth target
    } cases[] = {
        {{0, 1}, "(E) PickUp (F) Drag ", 1},
        {{1, 3}, "(E) Drag (F) Use ", 1},
        {{1, 2, 3, 4, 5}, "(E) Drag (F) Push (G) Use ", 0},
    };
    // The ray's record lives while the targets are asked.
    std::vector<float> distances;
    for (RecordingModifier& t : targets)
        t.onModify = [&t, &distances] { distances.push_back(t.calls.back().hit ? t.calls.back().hit->distance : -1); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        for (RecordingModifier& t : targets) {
            t.applies = false;
            t.calls.clear();
        }
        distances.clear();
        accept(c.accepting);
        EXPECT_EQ(status(), c.text);
        EXPECT_EQ(targets[5].calls.size(), c.askedOfLast) << "the walk stops at the fourth acceptance";
        for (RecordingModifier& t : targets) {
            EXPECT_EQ(t.applied(), 0) << t.name << " is only asked";
            for (const auto& call : t.calls)
                EXPECT_EQ(call.target, crate);
        }
        for (float d : distances)
            EXPECT_FLOAT_EQ(d, 2.0f);
    }
    for (RecordingModifier& t : targets)
        t.onModify = nullptr;
}

TEST_F(StatusLineTest, WithoutHintsTheNameAndTheHealthOfAHurtableEntityShow)
{
    auto* rules = static_cast<FirstPersonGameRules*>(static_cast<GameEntity*>(wolf->getEntityClass())->getGameRules());
    rules->setHealth(wolf, 45.7f);
    aimAt(wolf);
    EXPECT_EQ(status(), "Wolf\n$%45");
    rules->setHealth(wolf, -3.9f);
    EXPECT_EQ(status(), "Wolf\n$%-3") << "truncated toward zero";
    // A hint takes the place of the name and the health.
    accept({2});
    EXPECT_EQ(status(), "(E) Push ");

    targets[2].applies = false;
    aimAt(crate);
    EXPECT_EQ(status(), "Crate") << "not hurtable and no tool: no value";
    aimAt(nullptr);
    EXPECT_EQ(status(), "") << "nothing on any line";
}

// A text longer than is built in place keeps every line in its order.
TEST_F(StatusLineTest, ALongNameKeepsTheLinesAfterIt)
{
    auto* cls = static_cast<GameEntity*>(wolf->getEntityClass());
    const std::u16string longName(300, u'w');
    cls->setVisibleName(CQelString(longName.c_str(), false));
    static_cast<FirstPersonGameRules*>(cls->getGameRules())->setHealth(wolf, 45.7f);
    aimAt(wolf);
    EXPECT_EQ(status(), std::string(300, 'w') + "\n$%45");
    gametest::FixedValue<float> tooLittle(-1.0f);
    inventory->setMaxWeightSource(&tooLittle);
    EXPECT_EQ(status(), std::string(300, 'w') + "\n$%45\nOverweight: You can't move because you carry to much.");
}

TEST_F(StatusLineTest, TheOverweightLineShowsOutsideBuildModeOnly)
{
    gametest::FixedValue<float> tooLittle(-1.0f);
    inventory->setMaxWeightSource(&tooLittle);
    aimAt(crate);
    accept({0});
    EXPECT_EQ(status(), "(E) PickUp \nOverweight: You can't move because you carry to much.");
    user->setModifyFlags(QEL_MODIFYFLAGS_BUILD_MODE);
    EXPECT_EQ(status(), "(E) PickUp ");
}

TEST_F(StatusLineTest, RaysFollowRayCountAndTheLastOneWins)
{
    gametest::FixedValue<int> none(0), three(3);
    use->setStatusString(user, u"old");
    use->setRayCount(&none);
    EXPECT_EQ(status(), "old");
    EXPECT_TRUE(net->rays.empty());

    int cast = 0;
    net->hitRay = [&](const CVector3&, const CVector3&, float, NetRayResult& result) {
        result.distance = 2;
        result.entity = ++cast == 3 ? netOf(crate) : netOf(wolf);
    };
    use->setRayCount(&three);
    EXPECT_EQ(status(), "Crate");
    ASSERT_EQ(net->rays.size(), 3u);
    // Straight ahead from the user's place, 3 long, with the query's own
    // defaults.
    for (const auto& ray : net->rays) {
        EXPECT_EQ(ray.direction, CVector3(0, 0, 1));
        EXPECT_FLOAT_EQ(ray.length, 3.0f);
        EXPECT_EQ(ray.control.objectMask, -1);
        EXPECT_FALSE(ray.control.voxelMode);
    }
    use->setRayCount(nullptr);
}

TEST_F(StatusLineTest, TheTextIsOfferedAsTheStatusStringSource)
{
    aimAt(crate);
    status();
    IValue<CQelString>* source = use->getStatusStringSource();
    EXPECT_EQ(toUtf8(source->getValue(user)), "Crate");
    EXPECT_EQ(toUtf8(source->getValue(nullptr)), "");

    EXPECT_EQ(toUtf8(gametest::describedClass(PermanentLineAktivatorModul::classNumber)->getParent()),
              "AktuatorModul");
    const std::vector<std::string> keys = gametest::describedKeys(PermanentLineAktivatorModul::classNumber);
    EXPECT_NE(std::find(keys.begin(), keys.end(), "StatusString"), keys.end());
    EXPECT_EQ(std::find(keys.begin(), keys.end(), "RayCount"), keys.end()) << "the ray inputs are not described";
}

// The value line from the voxel tool in the holder's hand: its found
// health in percent, when it found one.
class StatusWithToolTest : public ::testing::Test, protected gametest::GameFixture, protected gametest::VoxelToolRig {
protected:
    StatusWithToolTest()
    {
        setUpTool(*this, player.get());
        use = new PermanentLineAktivatorModul(holderClass);
        holderClass->registerModul(use);
        use->addTarget(&pickUp, u"PickUp");
        crate = hittable(*this, u"Crate", false);
        wolf = hittable(*this, u"Wolf", true);
    }
    std::string status()
    {
        use->think(holder(), 0.1);
        return toUtf8(use->getStatusString(holder()));
    }

    qel_refptr<entitytest::RecordingNetPlayer> player{new entitytest::RecordingNetPlayer()};
    PermanentLineAktivatorModul* use = nullptr;
    RecordingModifier pickUp{"PickUp", false};
    entitytest::TestEntity* crate = nullptr;
    entitytest::TestEntity* wolf = nullptr;
};

TEST_F(StatusWithToolTest, TheToolsFoundHealthIsTheValueUnlessAHurtableEntityIsHit)
{
    aimRaysAt(*this, nullptr);
    EXPECT_EQ(status(), "") << "no tool in the hand";
    EntityInstance* held = heldTool();
    tool->setFoundHealth(held, 0.376f);
    EXPECT_EQ(status(), "$%37");
    tool->setFoundHealth(held, -1.0f);
    EXPECT_EQ(status(), "") << "nothing found";
    tool->setFoundHealth(held, 0.0f);
    EXPECT_EQ(status(), "$%0");

    tool->setFoundHealth(held, 0.5f);
    aimRaysAt(*this, crate);
    EXPECT_EQ(status(), "Crate\n$%50");
    pickUp.applies = true;
    EXPECT_EQ(status(), "(E) PickUp \n$%50") << "with hints the tool's value stays";
    pickUp.applies = false;
    aimRaysAt(*this, wolf);
    EXPECT_EQ(status(), "Wolf\n$%100") << "a hurtable entity shows its own health";

    // A tool module under another name is no tool.
    aimRaysAt(*this, nullptr);
    tool->setName(u"othermodul");
    EXPECT_EQ(status(), "");
}

} // namespace

TEST_F(StatusLineTest, ALineReadAsBeforeStaysAndAChangedOneReplacesIt)
{
    aimAt(crate);
    accept({0});
    EXPECT_EQ(status(), "(E) PickUp ");
    EXPECT_EQ(status(), "(E) PickUp ");
    targets[0].applies = false;
    EXPECT_EQ(status(), "Crate");
    EXPECT_EQ(status(), "Crate");
    accept({0});
    EXPECT_EQ(status(), "(E) PickUp ");
    // A text set from outside, one unit longer, is replaced by the think's.
    use->setStatusString(user, u"(E) PickUp  ");
    EXPECT_EQ(status(), "(E) PickUp ");
}
