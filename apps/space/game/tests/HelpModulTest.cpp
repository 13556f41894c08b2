// The help module: the two messages of show as the player's client gets
// them, and an item's help travelling up to the player who holds it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "event/Event.h"
#include "inventory/ComplexInventoryModul.h"
#include "item/HelpEvents.h"
#include "item/HelpModul.h"
#include "item/ItemModul.h"
#include "support/FixedValue.h"
#include "support/RecordingNet.h"
#include "support/RegisteredEvent.h"
#include "support/ServerWorld.h"
#include "text/TextConvert.h"

using namespace QelGame;
using gametest::FixedValue;

namespace {

// The constructor fills the pointers in a fixed order: first the class with its modules, then the
// player, then the hero, whose spawning needs both the class name and the player.
struct HelpModulTest : ::testing::Test, gametest::ServerWorld {
    HelpModulTest()
    {
        registerClass(u"Hero", u"", nullptr, nullptr, [&](GameEntity* cls) {
            inventory = new ComplexInventoryModul(cls);
            cls->setInventory(inventory);
            help = addHelp(cls, u"helpinventoryopen");
        });
        player = netPlayer();
        hero = spawnPlayer(u"Hero", player, CVector3(0, 0, 0));
    }
    static HelpModul* addHelp(GameEntity* cls, const char16_t* name)
    {
        auto* modul = new HelpModul(cls);
        modul->setName(CQelString(name, false));
        cls->registerModul(modul);
        return modul;
    }
    // The messages the player's client got, as "value kind text".
    std::vector<std::string> received() const
    {
        std::vector<std::string> lines;
        // One message becomes one line, so value 9, kind 2 and the text Place it read "9 2 Place
        // it". An empty text leaves the blank after the kind, as in "-1 3 ".
        for (const auto& m : player->messages)
            lines.push_back(std::to_string(m.value) + " " + std::to_string(m.kind) + " " + toUtf8(m.text));
        return lines;
    }

    ComplexInventoryModul* inventory = nullptr;
    HelpModul* help = nullptr;
    entitytest::RecordingNetPlayer* player = nullptr;
    EntityInstance* hero = nullptr;
};

TEST_F(HelpModulTest, ShowSendsTheHelpTextThenTheClosingMessage)
{
    struct Case {
        const char* name;
        const int* number; // null: no source
        const char16_t* text;
        // Null means that no source is set, which differs from a source answering 0: without one
        // the closing message carries -1, with 0 it is not sent.
        const int* second;
        std::vector<std::string> expected;
    };
    const int nine = 9, none = -1, zero = 0, five = 5;
    // The number and the second value act independently. Number 9 sends a kind 2 message with the
    // text, -1 or no source sends none, and the closing kind 3 message follows unless the second
    // value is 0. So 9 with 5 gives two messages, and -1 with 0 gives none.
    const Case cases[] = {
        {"no source", nullptr, nullptr, nullptr, {"-1 3 "}},
        {"number 9 with a text", &nine, u"Place it", nullptr, {"9 2 Place it", "-1 3 "}},
        {"number 9 without a text source", &nine, nullptr, nullptr, {"9 2 ", "-1 3 "}},
        {"number -1", &none, u"never sent", nullptr, {"-1 3 "}},
        {"second value 0", &nine, u"Place it", &zero, {"9 2 Place it"}},
        {"second value 5", &nine, u"Place it", &five, {"9 2 Place it", "5 3 "}},
        {"number -1 and second value 0", &none, u"x", &zero, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FixedValue<int> number(c.number ? *c.number : 0);
        FixedValue<CQelString> text(c.text ? CQelString(c.text, false) : CQelString());
        FixedValue<int> second(c.second ? *c.second : 0);
        // The sources live for one pass of the loop, so each pass sets all three again, null
        // included; a pointer kept from the row before would dangle.
        help->setHelpNumberSource(c.number ? &number : nullptr);
        help->setTextSource(c.text ? &text : nullptr);
        help->setSecondValueSource(c.second ? &second : nullptr);
        // Messages pile up in the player, so those of the row before must go first.
        player->messages.clear();
        help->show(hero);
        EXPECT_EQ(received(), c.expected);
    }
    // The last row's sources are gone by now, while help lives on in the fixture.
    help->setHelpNumberSource(nullptr);
    help->setTextSource(nullptr);
    help->setSecondValueSource(nullptr);
}

TEST_F(HelpModulTest, TheEventShowsTheHelpOfTheModulItIsMadeFor)
{
    gametest::expectRegisteredEvent(22019, "Event_HelpModul_show");
    qel_refptr<Event_HelpModul_showCreator> creator(new Event_HelpModul_showCreator());
    EXPECT_EQ(creator->getParamCount(), 0);
    std::unique_ptr<Event> show(creator->createEvent(hero));
    EXPECT_TRUE(show->isDirectCaller(hero, help));
    EXPECT_FALSE(show->isDirectCaller(hero, inventory));
    FixedValue<int> number(1);
    help->setHelpNumberSource(&number);
    show->directCall(hero, hero, help);
    // The call with inventory must add nothing: the list below holds the two messages of a single
    // show. No text source is set, so the text after kind 2 is empty.
    show->directCall(hero, hero, inventory);
    EXPECT_EQ(received(), (std::vector<std::string>{"1 2 ", "-1 3 "}));
    help->setHelpNumberSource(nullptr);
}

// A block item's "helpplaceobject" shows when the item is taken into use;
// the item has no player, the one who carries it gets the help.
TEST_F(HelpModulTest, AnItemsHelpReachesThePlayerWhoHoldsIt)
{
    FixedValue<int> number(9);
    FixedValue<CQelString> text(CQelString(u"Right click places the block"));
    ItemModul* item = nullptr;
    registerClass(u"Block", u"", nullptr, nullptr, [&](GameEntity* cls) {
        item = new ItemModul(cls);
        cls->setItemModul(item);
        HelpModul* placing = addHelp(cls, u"helpplaceobject");
        placing->setHelpNumberSource(&number);
        placing->setTextSource(&text);
        // Ties the use of the item to the help: fireOnUse below runs show on placing, and the
        // message has to find its way from the block to the hero.
        item->getOnUseSource()->addEventToModul(placing, new Event_HelpModul_showCreator(), 0, 0);
    });
    EntityInstance* block = spawn(u"Block", CVector3(1, 0, 1));
    ASSERT_TRUE(inventory->addItemFromWorld(hero, block));
    item->fireOnUse(block, hero);
    EXPECT_EQ(received(), (std::vector<std::string>{"9 2 Right click places the block", "-1 3 "}));

    // Out of every inventory it reaches nobody.
    qel_refptr<Entity> hold(block);
    // hold keeps the block alive once the inventory lets go of it, since fireOnUse still needs it.
    ASSERT_TRUE(inventory->removeItem(hero, block));
    player->messages.clear();
    item->fireOnUse(block, hero);
    // The event and both sources are still in place and the hero is still passed as the user, so
    // only being carried decides who gets the help.
    EXPECT_TRUE(player->messages.empty());
}

} // namespace
