/*
 * Drives the property windows of game classes through value calls by entity and index, and
 * compares the stored values, the log lines and the order in which outputs fire. A
 * SimplePropertyWindowModul holds the properties of its own class, while a
 * ForeignPropertyWindowModul passes the same calls on to the window of whichever entity it was
 * last given. The fixture builds both classes, compiles them and creates one instance of each, so
 * a test starts from default values and an empty form on the player. Outputs from both windows
 * land in one shared log, which tests clear before a step whose firings they compare exactly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "io/XmlDocument.h"
#include "property/BoolInstanceProperty.h"
#include "support/EntityNodes.h"
#include "support/FiringLog.h"
#include "support/GameFixture.h"
#include "terminal/PropertyWindowModul.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// A class "Sign" whose window has a bool "Lit" (true), an int "Count" (7 in
// 0..10) and a string "Caption" ("Click me!"), its outputs and the bool's
// true and false outputs watched; and a class "Player" with a foreign
// window whose outputs are watched too.
struct PropertyWindowTest : ::testing::Test, gametest::GameFixture {
    // The order matters: properties are added and outputs watched before compile(), and instances
    // are created after it. The order of the add calls also fixes the indices used throughout: 0
    // is Lit, 1 is Count, 2 is Caption.
    PropertyWindowTest()
    {
        signClass = makeGameClass(u"Sign");
        window = new SimplePropertyWindowModul(signClass);
        signClass->setPropertyWindowModul(window);
        window->addBoolProperty(u"Lit", u"Lit", true);
        window->addIntProperty(u"Count", u"How many", 7, 0, 10);
        window->addStringProperty(u"Caption", u"Caption", u"Click me!");
        log.watch(window->getOKSource(), window, "sign ok");
        log.watch(window->getCancelSource(), window, "sign cancel");
        // No instance exists yet, so the property is asked for with a null entity, and its target
        // is reached at class level. The cast holds because index 0 was added by addBoolProperty;
        // putting another kind first would make it invalid.
        auto* lit = static_cast<BoolInstanceProperty*>(window->getProperty(nullptr, 0)->getTarget());
        log.watch(lit->getTrueSource(), window, "lit true");
        log.watch(lit->getFalseSource(), window, "lit false");
        signClass->compile();
        sign = createInstance(signClass);

        playerClass = makeGameClass(u"Player");
        foreign = new ForeignPropertyWindowModul(playerClass);
        foreign->setName(u"foreignproperty");
        // Registered as an ordinary module and not filed as the class's own property window. The
        // test with two players changes exactly this to build a loop.
        playerClass->registerModul(foreign);
        log.watch(foreign->getOKSource(), foreign, "player ok");
        log.watch(foreign->getCancelSource(), foreign, "player cancel");
        playerClass->compile();
        player = createInstance(playerClass);
    }

    GameEntity* signClass = nullptr;
    GameEntity* playerClass = nullptr;
    SimplePropertyWindowModul* window = nullptr;
    ForeignPropertyWindowModul* foreign = nullptr;
    EntityInstance* sign = nullptr;
    EntityInstance* player = nullptr;
    gametest::FiringLog log;
};

TEST_F(PropertyWindowTest, EntitiesStartAtTheAddedValuesAndKeepTheirOwn)
{
    // An assertion that stops the test, because the loop below dereferences the property at
    // indices 0 to 2.
    ASSERT_EQ(window->getPropertyCount(sign), 3);
    const char* const kinds[] = {"CPropertyWindowModul_BoolProperty", "CPropertyWindowModul_IntProperty",
                                 "CPropertyWindowModul_StringProperty"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(toUtf8(window->getProperty(sign, i)->getClassName()), kinds[i]);
    auto* count = static_cast<CPropertyWindowModul_IntProperty*>(window->getProperty(sign, 1));
    EXPECT_EQ(toUtf8(count->getName()), "Count");
    EXPECT_EQ(toUtf8(count->getCaption()), "How many");
    EXPECT_EQ(count->getMin(), 0);
    EXPECT_EQ(count->getMax(), 10);

    // A second instance of the same class, never written to. Its values at the end show that the
    // writes to the first sign reached neither the class defaults nor another entity.
    EntityInstance* other = createInstance(signClass);
    EXPECT_TRUE(window->getBoolValue(sign, 0));
    EXPECT_EQ(window->getIntValue(sign, 1), 7);
    EXPECT_EQ(toUtf8(window->getStringValue(sign, 2)), "Click me!");
    window->setBoolValue(sign, 0, false);
    window->setIntValue(sign, 1, 4);
    window->setStringValue(sign, 2, u"Keep out");
    EXPECT_FALSE(window->getBoolValue(sign, 0));
    EXPECT_EQ(window->getIntValue(sign, 1), 4);
    EXPECT_EQ(toUtf8(window->getStringValue(sign, 2)), "Keep out");
    EXPECT_TRUE(window->getBoolValue(other, 0));
    EXPECT_EQ(window->getIntValue(other, 1), 7);
    EXPECT_EQ(toUtf8(window->getStringValue(other, 2)), "Click me!");
}

TEST_F(PropertyWindowTest, TheBoolTargetFiresOnlyOnAChange)
{
    // The steps build on one another from the stored default true. Writing true first is no change
    // and fires nothing, false fires once, a repeated false is silent, and true fires the other
    // output. Reordering the rows changes the expected firings.
    const std::vector<std::pair<bool, std::vector<std::string>>> steps = {
        {true, {}}, {false, {"lit false"}}, {false, {}}, {true, {"lit true"}}};
    for (const auto& [value, fired] : steps) {
        log.firings.clear();
        window->setBoolValue(sign, 0, value);
        EXPECT_EQ(log.names(), fired) << value;
    }
}

TEST_F(PropertyWindowTest, CallsOfAnotherKindOrOutsideTheListChangeNothing)
{
    struct Case {
        const char* what;
        void (*call)(PropertyWindowModul*, EntityInterface*);
    };
    // The values differ from what is stored, so a call that converted its argument would be
    // noticed: int 0 would turn Lit off, and text "3" would replace the 7. Index 3 is the first
    // one past three entries, and -1 lies just before the list.
    const Case cases[] = {
        {"int into the bool", [](PropertyWindowModul* w, EntityInterface* e) { w->setIntValue(e, 0, 0); }},
        {"bool into the int", [](PropertyWindowModul* w, EntityInterface* e) { w->setBoolValue(e, 1, false); }},
        {"text into the int", [](PropertyWindowModul* w, EntityInterface* e) { w->setStringValue(e, 1, u"3"); }},
        {"float into the text", [](PropertyWindowModul* w, EntityInterface* e) { w->setFloatValue(e, 2, 1); }},
        {"bool past the end", [](PropertyWindowModul* w, EntityInterface* e) { w->setBoolValue(e, 3, false); }},
        {"int before the start", [](PropertyWindowModul* w, EntityInterface* e) { w->setIntValue(e, -1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for every case, so the count of one means that this rejected call logged
        // exactly one line.
        testsupport::LogCapture lines;
        c.call(window, sign);
        EXPECT_EQ(lines.lines.size(), 1u);
        EXPECT_TRUE(window->getBoolValue(sign, 0));
        EXPECT_EQ(window->getIntValue(sign, 1), 7);
        EXPECT_EQ(toUtf8(window->getStringValue(sign, 2)), "Click me!");
        EXPECT_TRUE(log.firings.empty());
    }
    // Reads that fail return the empty value of their type and log as well. The first four ask an
    // existing index for the wrong kind; the last two, getProperty and getIntValue, use index 3.
    // That gives the counts 4 and 2 below.
    testsupport::LogCapture lines;
    EXPECT_FALSE(window->getBoolValue(sign, 1));
    EXPECT_EQ(window->getIntValue(sign, 2), 0);
    EXPECT_EQ(window->getFloatValue(sign, 1), 0.0f);
    EXPECT_EQ(window->getStringValue(sign, 0), CQelString());
    EXPECT_EQ(window->getProperty(sign, 3), nullptr);
    EXPECT_EQ(window->getIntValue(sign, 3), 0);
    EXPECT_EQ(lines.countContaining("of another kind"), 4);
    EXPECT_EQ(lines.countContaining("index 3 outside the 3 entries"), 2);
}

TEST_F(PropertyWindowTest, ClosingFiresTheOutputOfTheButtonOnly)
{
    window->close(sign, false);
    EXPECT_EQ(log.names(), std::vector<std::string>{"sign cancel"});
    log.firings.clear();
    window->close(sign, true);
    EXPECT_EQ(log.names(), std::vector<std::string>{"sign ok"});
    // The firing carries the entity that was passed to close(), not just the window it belongs to.
    EXPECT_EQ(log.firings[0].entity, sign);
}

TEST_F(PropertyWindowTest, TheForeignWindowEditsTheUsedEntityUntilItCloses)
{
    EXPECT_EQ(foreign->getPropertyCount(player), 0);
    // The second round shows that the form can be attached again after a close, and that
    // cancelling keeps what was written: Count ends at 9 after the first round and at 2 after the
    // second.
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        foreign->setForeignEntity(player, sign);
        ASSERT_EQ(foreign->getPropertyCount(player), 3);
        // The very same property object comes back, so the foreign window hands out the sign's
        // properties and keeps no copies of its own.
        EXPECT_EQ(foreign->getProperty(player, 2), window->getProperty(sign, 2));
        foreign->setIntValue(player, 1, ok ? 9 : 2);
        foreign->setStringValue(player, 2, u"Shop");
        EXPECT_EQ(window->getIntValue(sign, 1), ok ? 9 : 2);
        EXPECT_EQ(foreign->getIntValue(player, 1), ok ? 9 : 2);
        EXPECT_EQ(toUtf8(foreign->getStringValue(player, 2)), "Shop");
        // Lit goes from true to false in the first round and back to true in the second, so both
        // writes are changes and fire an output of the sign.
        foreign->setBoolValue(player, 0, !ok);
        EXPECT_EQ(foreign->getBoolValue(player, 0), !ok);

        // Drops the firing caused by the bool write above; left in, it would come first in the
        // names compared below.
        log.firings.clear();
        foreign->close(player, ok);
        using Names = std::vector<std::string>;
        // The shown entity's window closes first and the player's own output follows. The two
        // entity checks below rely on this order.
        const Names expected = ok ? Names{"sign ok", "player ok"} : Names{"sign cancel", "player cancel"};
        ASSERT_EQ(log.names(), expected);
        EXPECT_EQ(log.firings[0].entity, sign);
        EXPECT_EQ(log.firings[1].entity, player);
        EXPECT_EQ(foreign->getPropertyCount(player), 0);
        EXPECT_EQ(foreign->getForeignEntity(player), nullptr);
    }
    // With no entity attached, the write, the read and the property lookup log one line each,
    // hence 3. The sign still holds the 2 from the second round, so the stray 5 went nowhere.
    testsupport::LogCapture lines;
    foreign->setIntValue(player, 1, 5);
    EXPECT_EQ(foreign->getIntValue(player, 1), 0);
    EXPECT_EQ(foreign->getProperty(player, 1), nullptr);
    EXPECT_EQ(window->getIntValue(sign, 1), 2);
    EXPECT_EQ(lines.countContaining("ForeignPropertyWindowModul"), 3);
}

// The player class may file its foreign window into its own window slot:
// players who use each other end the loop with an empty form, and closing
// ends too, firing only their own outputs.
TEST_F(PropertyWindowTest, PlayersShowingEachOtherEndTheLoop)
{
    // From here the window found for a player is the foreign one itself, so a player showing
    // another player leads back into the same module.
    playerClass->setPropertyWindowModul(foreign);
    EntityInstance* other = createInstance(playerClass);
    // The two calls close the circle: player shows other, and other shows player. Following it
    // without a limit would never end.
    foreign->setForeignEntity(player, other);
    foreign->setForeignEntity(other, player);
    testsupport::QuietLog quiet;
    EXPECT_EQ(foreign->getPropertyCount(player), 0);
    EXPECT_EQ(foreign->getIntValue(player, 0), 0);
    foreign->close(player, true);
    ASSERT_FALSE(log.firings.empty());
    // An upper bound and not an exact number: the test requires that closing fires at least once
    // and stops, and leaves the depth at which it stops open.
    EXPECT_LE(log.firings.size(), 16u);
    for (const gametest::Firing& f : log.firings)
        EXPECT_EQ(f.source, "player ok");
    EXPECT_EQ(foreign->getForeignEntity(player), nullptr);
    EXPECT_EQ(foreign->getForeignEntity(other), nullptr);
}

TEST(PropertyWindowProperty, OnItsOwnItHoldsTheEmptyDefaults)
{
    // These are built without a window or an entity, so there is no target to ask and the getters
    // answer from the property alone. The number ranges start out as 0 to 100.
    qel_refptr<CPropertyWindowModul_IntProperty> i(new CPropertyWindowModul_IntProperty());
    qel_refptr<CPropertyWindowModul_FloatProperty> f(new CPropertyWindowModul_FloatProperty());
    qel_refptr<CPropertyWindowModul_BoolProperty> b(new CPropertyWindowModul_BoolProperty());
    qel_refptr<CPropertyWindowModul_StringProperty> s(new CPropertyWindowModul_StringProperty());
    EXPECT_EQ(i->getValue(), 0);
    EXPECT_EQ(i->getMin(), 0);
    EXPECT_EQ(i->getMax(), 100);
    EXPECT_EQ(f->getValue(), 0.0f);
    EXPECT_EQ(f->getMin(), 0.0f);
    EXPECT_EQ(f->getMax(), 100.0f);
    EXPECT_FALSE(b->getValue());
    EXPECT_EQ(s->getValue(), CQelString());
    for (CPropertyWindowModul_BaseProperty* p : {static_cast<CPropertyWindowModul_BaseProperty*>(i.get()),
                                                 static_cast<CPropertyWindowModul_BaseProperty*>(s.get())}) {
        EXPECT_EQ(p->getTarget(), nullptr);
        EXPECT_EQ(p->getName(), CQelString());
        EXPECT_EQ(p->getCaption(), CQelString());
    }
}

// Two properties of one kind keep their own values through a saved game:
// each target's item has a name of its own.
TEST_F(PropertyWindowTest, ASavedEntityKeepsEveryPropertysValue)
{
    GameEntity* gauges = makeGameClass(u"Gauge");
    auto* form = new SimplePropertyWindowModul(gauges);
    gauges->setPropertyWindowModul(form);
    // Two ints side by side are the point here. They are saved as 10 and 90, so if their items
    // shared a name, both would load the same number and one check would fail.
    form->addIntProperty(u"Low", u"Low", 1, 0, 100);
    form->addIntProperty(u"High", u"High", 2, 0, 100);
    form->addFloatProperty(u"Level", u"Level", 0.5f, 0, 1);
    gauges->compile();
    EntityInstance* gauge = createInstance(gauges);
    EXPECT_EQ(form->getFloatValue(gauge, 2), 0.5f);
    form->setIntValue(gauge, 0, 10);
    form->setIntValue(gauge, 1, 90);
    // 0.5 and 0.25 are exact in binary, which allows comparing them with plain equality after the
    // round trip.
    form->setFloatValue(gauge, 2, 0.25f);

    CXMLDocument doc;
    CXNode* node = entitytest::saveEntityNode(gauge, doc);
    // pop_back() removes the last entry, which has to be the gauge, so no other instance may be
    // created in between. The pointer gauge must not be used after this line.
    spawned.pop_back(); // the gauge goes, as when a game is saved and left
    EntityInstance* loaded = createInstance(gauges);
    entitytest::loadEntityNode(loaded, node);
    EXPECT_EQ(form->getIntValue(loaded, 0), 10);
    EXPECT_EQ(form->getIntValue(loaded, 1), 90);
    EXPECT_EQ(form->getFloatValue(loaded, 2), 0.25f);
}

} // namespace
