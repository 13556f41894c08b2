// The static model's visibility and the teams with their relation tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "event/EventSource.h"
#include "io/XmlDocument.h"
#include "model/ModelEvents.h"
#include "model/StaticModel.h"
#include "modul/Value.h"
#include "server/ServerCore.h"
#include "support/EntityNodes.h"
#include "support/FixedValue.h"
#include "support/GameFixture.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "team/Team.h"
#include "team/TeamModul.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

using Looks = std::vector<std::string>;

// The model is registered but the class is not yet compiled, which leaves a test free to set the
// switches first and then call shown.
struct StaticModelTest : ::testing::Test, gametest::GameFixture {
    StaticModelTest()
    {
        cls = makeClass(u"Door");
        model = new StaticModel(cls);
        model->setName(u"default_model");
        cls->registerModul(model);
    }
    // A new entity set up and in the world, placed from a map group.
    entitytest::TestEntity* shown()
    {
        cls->compile();
        entitytest::TestEntity* e = makePlacedEntity(cls, CVector3(0, 0, 0));
        // The group has to be set before the entity enters the world, because entering is what
        // hands it to the net entity as its static model.
        e->group = &group;
        e->create();
        e->aftercreate();
        // Entering the world is the step that fills the looks log, so it comes after create and
        // aftercreate have set the entity up.
        e->setEntityState(esWorld);
        return e;
    }
    // Returns a reference, so a test can clear the log in place and look only at what follows.
    Looks& looks(entitytest::TestEntity* e) { return netOf(e)->looks; }

    EntityClass* cls;
    StaticModel* model;
    // Has no content that matters here; the tests compare its address.
    CQelOB group;
};

TEST_F(StaticModelTest, EnteringTheWorldShowsTheGroupModelAsTheSwitchesSay)
{
    // The four switches come first, then the messages they must cause and the answer of isVisible.
    struct Row {
        const char* what;
        bool useVisible, inVisible, noMass, defaultVisible;
        Looks looks;
        bool visible;
    };
    // InVisible sends view 1, and NoMass turns collision 1 into collision 0. DefaultVisible counts
    // only with UseVisible: in the row "invisible" it is false and isVisible is still true. In
    // "flag true, invisible" the view 1 of InVisible comes first and the flag then sends view 0.
    // In "flag false" the hidden flag gives collision 0 although NoMass is off.
    const Row rows[] = {
        {"plain", false, false, false, true, {"static", "collision 1"}, true},
        {"no mass", false, false, true, true, {"static", "collision 0"}, true},
        {"invisible", false, true, false, false, {"static", "view 1", "collision 1"}, true},
        {"flag true", true, false, false, true, {"static", "view 0", "collision 1"}, true},
        {"flag true, invisible", true, true, true, true, {"static", "view 1", "view 0", "collision 0"}, true},
        {"flag false", true, true, false, false, {"static", "view 1", "collision 0"}, false},
    };
    // The model is given this object once, and the loop then changes its value. A new entity has
    // to pick up the value current at its setup, so the object must live as long as the rows run.
    FixedValue<bool> defaultVisible(true);
    model->setDefaultVisible(&defaultVisible);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        model->setUseVisible(row.useVisible);
        model->setInVisible(row.inVisible);
        model->setNoMass(row.noMass);
        defaultVisible.value = row.defaultVisible;
        // A new entity for each row, with a log of its own; the switches sit on the shared model
        // and so have to be set before this call.
        entitytest::TestEntity* e = shown();
        EXPECT_EQ(looks(e), row.looks);
        EXPECT_EQ(netOf(e)->staticModel, &group);
        EXPECT_EQ(model->isVisible(e), row.visible);
    }
}

TEST_F(StaticModelTest, SetVisibleSendsOnlyChanges)
{
    model->setUseVisible(true);
    entitytest::TestEntity* e = shown();
    // Drops the messages of entering the world, which would hide whether setVisible sent
    // something.
    looks(e).clear();
    // The flag is already true from the default, so setting it again must send nothing.
    model->setVisible(e, true);
    EXPECT_TRUE(looks(e).empty());
    model->swapVisible(e);
    // Hiding sends view 1 and then collision 0; showing sends the opposite pair. The log is not
    // cleared between the swaps, so the next check expects all four messages.
    EXPECT_EQ(looks(e), (Looks{"view 1", "collision 0"}));
    model->swapVisible(e);
    EXPECT_EQ(looks(e), (Looks{"view 1", "collision 0", "view 0", "collision 1"}));
    EXPECT_TRUE(model->isVisible(e));

    // Without UseVisible the flag is kept, and the view follows InVisible.
    model->setUseVisible(false);
    looks(e).clear();
    // The flag becomes false but isVisible stays true, because the flag does not count while
    // UseVisible is off. Neither InVisible nor NoMass is set, so no view message is sent and
    // collision stays 1.
    model->setVisible(e, false);
    EXPECT_FALSE(model->getVisibleFlag(e));
    EXPECT_TRUE(model->isVisible(e));
    EXPECT_EQ(looks(e), (Looks{"collision 1"}));
}

TEST_F(StaticModelTest, TheEventsSwitchTheFlag)
{
    gametest::expectRegisteredEvent(2022, "Event_StaticModel_swapVisible");
    gametest::expectRegisteredEvent(2023, "Event_StaticModel_setVisible");
    model->setUseVisible(true);
    entitytest::TestEntity* e = shown();
    qel_refptr<Event_StaticModel_setVisibleCreator> creator(new Event_StaticModel_setVisibleCreator());
    ASSERT_EQ(creator->getParamCount(), 1);
    EXPECT_EQ(toUtf8(creator->getParamName(0)), "vis");
    EXPECT_EQ(creator->getParamType(0), 3);
    // No value is set on this source. The test relies on a new FixedModul<bool> giving false,
    // since the event has to hide the model.
    qel_refptr<FixedModul<bool>> hide(new FixedModul<bool>(nullptr));
    creator->setParamSource(0, hide.get());
    qel_refptr<Event> hiding(creator->createEvent(e));
    hiding->directCall(e, e, model);
    EXPECT_FALSE(model->isVisible(e));
    // The model is hidden at this point, so the swap has to bring it back.
    qel_refptr<Event> swap(new Event_StaticModel_swapVisible());
    swap->directCall(e, e, model);
    EXPECT_TRUE(model->isVisible(e));
    // Without a source the parameter is true.
    qel_refptr<Event_StaticModel_setVisibleCreator> unbound(new Event_StaticModel_setVisibleCreator());
    qel_refptr<Event> showing(unbound->createEvent(e));
    // The field is read directly, without running the event. The cast holds because this creator
    // makes events of exactly that class.
    EXPECT_TRUE(static_cast<Event_StaticModel_setVisible*>(showing.get())->vis);
}

TEST(StaticModelSave, ARestoredHiddenEntityStaysHidden)
{
    // The fixture is used through a local type because this is a plain TEST, which has no fixture
    // class of its own.
    struct World : gametest::GameFixture {
    } world;
    GameEntity* cls = world.makeGameClass(u"Chest");
    auto* model = new StaticModel(cls);
    model->setUseVisible(true);
    cls->setModel(model);
    cls->compile();
    EntityInstance* original = world.makeInstance(cls);
    original->create();
    original->aftercreate();
    model->setVisible(original, false);
    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(original, doc);
    // The fallback is true, so a missing key fails the check as well; only a stored false passes.
    // The key is the name default_model with visible appended.
    EXPECT_FALSE(node->getNodeByName(u"propertynode")->getPropBool(u"default_modelvisible", true));
    // The original is not used past this point. What gets restored comes from node, which doc
    // keeps alive.
    world.spawned.clear();

    EntityInstance* back = world.makeInstance(nullptr);
    entitytest::loadEntityNode(back, node);
    back->setLoaded(true); // as the server sets a restored entity up
    back->aftercreate();
    back->setLoaded(false);
    // Checked before a net entity exists: the flag belongs to the entity's own data and has to
    // survive aftercreate, which would be the place for a default to replace it.
    EXPECT_FALSE(model->getVisibleFlag(back));
    // The net entity has to exist before the state changes, because it records the looks that
    // entering the world sends.
    back->createNetEntity();
    back->setEntityState(esWorld);
    auto* net = static_cast<entitytest::RecordingNetEntity*>(back->getEntity());
    // InVisible and NoMass are both off here, so view 1 and collision 0 can only come from the
    // restored flag.
    EXPECT_EQ(net->looks, (Looks{"static", "view 1", "collision 0"}));
}

// A team that logs its name hooks.
class WatchedTeam : public Team {
public:
    // Logs the name as getName gives it at the time of the call, so the log shows on which side of
    // the assignment the hook runs: the old name here, the new one in nameChanged.
    void nameChanging() override { calls.push_back("changing " + toUtf8(getName())); }
    void nameChanged() override { calls.push_back("changed " + toUtf8(getName())); }
    std::vector<std::string> calls;
};

TEST(Teams, NamesParentsAndSets)
{
    qel_refptr<WatchedTeam> team(new WatchedTeam());
    EXPECT_EQ(toUtf8(team->getName()), "unnamed");
    EXPECT_EQ(toUtf8(team->getSecondName()), "Nix");
    team->setName(u"Wolves");
    // One setName calls both hooks, once each: the first still sees unnamed, the second already
    // sees Wolves.
    EXPECT_EQ(team->calls, (std::vector<std::string>{"changing unnamed", "changed Wolves"}));
    qel_refptr<Team> child(new Team(team.get()));
    EXPECT_EQ(child->getParent(), team.get());
    // A team made under a parent starts with an empty name, unlike one made without a parent,
    // which starts as unnamed.
    EXPECT_TRUE(child->getName().isEmpty());

    qel_refptr<Team> other(new Team());
    // The same team twice and then null: the set keeps one entry for a duplicate and ignores null,
    // so the count is 1.
    child->addToFirstSet(other.get());
    child->addToFirstSet(other.get());
    child->addToFirstSet(nullptr);
    EXPECT_EQ(child->getFirstSetCount(), 1);
    child->removeFromFirstSet(other.get());
    EXPECT_FALSE(child->firstSetHolds(other.get()));

    // A parent that closes a loop is refused.
    EXPECT_FALSE(team->setParent(child.get()));
    // A team as its own parent is the shortest loop. After both refusals the old parent, here
    // none, is still in place.
    EXPECT_FALSE(team->setParent(team.get()));
    EXPECT_EQ(team->getParent(), nullptr);
    // other has no parent, so no loop can arise through it, although child once held it in a set.
    EXPECT_TRUE(team->setParent(other.get()));
}

struct TeamTest : ::testing::Test, gametest::GameFixture {
    // The class of the other entity, its team slot holding the team.
    EntityClass* classOf(Team* team)
    {
        // The counter picks the names in turn and starts over after eight. The relation test makes
        // six classes and so uses Other0 to Other5.
        static const char16_t* const names[] = {u"Other0", u"Other1", u"Other2", u"Other3",
                                                u"Other4", u"Other5", u"Other6", u"Other7"};
        entitytest::SlotClass* cls = makeSlotClass(names[made++ % 8]);
        // A null team does not mean a class without a module: it gets a dynamic module for which
        // no team has been set.
        auto* modul = team ? static_cast<TeamModul*>(new StaticTeamModul(cls, team))
                           : static_cast<TeamModul*>(new DynamicTeamModul(cls, 2));
        cls->registerModul(modul);
        // The slot is where the relation tests look for the other side's team; registering the
        // module alone does not fill it.
        cls->slots[EventSource::tkTeam] = modul;
        return cls;
    }
    int made = 0;
};

TEST_F(TeamTest, RelationsAreInheritedFromEveryTeamAbove)
{
    // The chain is own under middle under top. friends is in top's first set and rivals in
    // middle's second set, so own can know them only through its parents. both is in own's first
    // set and in top's second set, two levels apart.
    qel_refptr<Team> friends(new Team()), rivals(new Team()), both(new Team()), stranger(new Team());
    qel_refptr<Team> top(new Team());
    qel_refptr<Team> middle(new Team(top.get()));
    qel_refptr<Team> own(new Team(middle.get()));
    top->addToFirstSet(friends.get());
    middle->addToSecondSet(rivals.get());
    own->addToFirstSet(both.get());
    top->addToSecondSet(both.get());

    EntityClass* ownClass = makeClass(u"Own");
    // The module is asked directly and is not registered with ownClass, so the pointer here keeps
    // it alive.
    qel_refptr<StaticTeamModul> modul(new StaticTeamModul(ownClass, own.get()));
    entitytest::TestEntity* e = makeEntity(ownClass);
    struct Row {
        const char* what;
        Team* other; // null: the other class has a team module without team
        // notInBoth is false only when first and second are both true. friends is in one set and
        // stranger in neither, and both rows expect true.
        bool first, second, notInBoth;
    };
    const Row rows[] = {
        {"friends", friends.get(), true, false, true},   {"rivals", rivals.get(), false, true, true},
        {"both", both.get(), true, true, false},         {"stranger", stranger.get(), false, false, true},
        {"no team", nullptr, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EntityClass* other = classOf(row.other);
        EXPECT_EQ(modul->isInFirstSet(other, e), row.first);
        EXPECT_EQ(modul->isInSecondSet(other, e), row.second);
        EXPECT_EQ(modul->isNotInBothSets(other, e), row.notInBoth);
    }
    // No team of its own, or no team slot on the other side.
    EntityClass* bothClass = classOf(both.get());
    // Without a team of its own nothing can be inherited, so even the team that own has in both
    // sets gives false, false and true.
    qel_refptr<DynamicTeamModul> none(new DynamicTeamModul(ownClass, 1));
    EXPECT_FALSE(none->isInFirstSet(bothClass, e));
    EXPECT_FALSE(none->isInSecondSet(bothClass, e));
    EXPECT_TRUE(none->isNotInBothSets(bothClass, e));
    // A class without the team slot and a null class are treated like a team that is in neither
    // set.
    EXPECT_FALSE(modul->isInFirstSet(makeClass(u"Slotless"), e));
    EXPECT_TRUE(modul->isNotInBothSets(nullptr, e));
    EXPECT_EQ(toUtf8(none->getClassName()), "EntityModul");
    EXPECT_EQ(toUtf8(none->getTeamName()), "team");
    EXPECT_EQ(none->getTeamNumber(), 1);
}

TEST_F(TeamTest, TheWalkUpTheParentsIsBounded)
{
    qel_refptr<Team> far(new Team());
    std::vector<qel_refptr<Team>> chain{qel_refptr<Team>(new Team())};
    chain[0]->addToFirstSet(far.get());
    // The chain ends with maxParentDepth + 11 teams, and the team at index k is k steps below the
    // one that holds far. The constructor accepts a parent at such a depth; setParent, tried
    // below, does not.
    for (int i = 0; i < Team::maxParentDepth + 10; ++i)
        chain.emplace_back(new Team(chain.back().get()));
    // Exactly maxParentDepth steps still reach the first team. The last team is ten steps further
    // down, so its walk stops early and answers false instead of going on.
    EXPECT_TRUE(chain[Team::maxParentDepth]->inheritsFirst(far.get()));
    EXPECT_FALSE(chain.back()->inheritsFirst(far.get()));
    // Hanging a team under a chain deeper than the bound is refused.
    qel_refptr<Team> late(new Team());
    EXPECT_FALSE(late->setParent(chain.back().get()));
}

} // namespace
