// The item description: the texts kept for the selected item and the page
// built from them, in the ordinary and the book form, read back by an HTML
// parser nobody here wrote.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "inventory/InventoryData.h"
#include "item/ItemDescriptionPage.h"
#include "item/ItemModul.h"
#include "support/HtmlReading.h"
#include "support/InventoryWorld.h"
#include "system/DecimalCommaLocale.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

struct ItemDescriptionPageTest : ::testing::Test, gametest::InventoryWorld {
    // An item of a new class with the name, cost, weight and description.
    EntityInstance* item(const char16_t* name, float cost, float weight, const char16_t* description)
    {
        GameEntity* cls = makeItemClass(name, weight);
        ItemModul* modul = cls->getItemModul();
        modul->setItemName(CQelString(name, false));
        modul->setCost(cost);
        modul->setItemDescription(CQelString(description, false));
        return spawn(cls, esInventory);
    }
    EntityInstance* book(const char16_t* name, float cost, const char16_t* text)
    {
        EntityInstance* e = item(name, cost, 0.25f, u"not shown");
        ItemModul* modul = itemModulOfClass(e->getEntityClass());
        modul->setItemIsBook(true);
        modul->setItemBookText(CQelString(text, false));
        return e;
    }
    // The page as the inventory builds it after updating the texts.
    static std::string page(Entity* selected) { return toUtf8(itemDescriptionPage(selected, describeItem(selected))); }

    static std::string parsed(const std::string& html) { return gametest::readHtml(html); }
};

TEST_F(ItemDescriptionPageTest, AnOrdinaryItemGivesNameTableAndDescriptionCharacterForCharacter)
{
    EXPECT_EQ(page(item(u"Torch", 2, 0.5f, u"Light")),
              "Torch<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup>   <tr> <td>Cost</td> "
              "<td>2</td></tr><tr> <td>Weight</td> <td>0.5</td></tr></table> <br><font "
              "size=\"12\">Light</font>");
}

TEST_F(ItemDescriptionPageTest, ABookGivesNameAndCostInOneRowThenItsBookText)
{
    EXPECT_EQ(page(book(u"Almanac", 7, u"<p>Day one</p>")),
              "<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup> <tr> <td>Almanac</td> <td>Cost: "
              "7</td></tr> </table> <br> <br><font size=\"12\"><p>Day one</p></font>");
}

TEST_F(ItemDescriptionPageTest, NothingSelectedAndAClassWithoutItemModul)
{
    EXPECT_EQ(page(nullptr), "Nothing selected.");
    // The texts are what the inventory kept: empty for such a class.
    GameEntity* stone = makeGameClass(u"Stone");
    stone->compile();
    EntityInstance* plain = spawn(stone, esInventory);
    const ItemDescriptionTexts texts = describeItem(plain);
    EXPECT_TRUE(texts.name.isEmpty() && texts.cost.isEmpty() && texts.weight.isEmpty() &&
                texts.description.isEmpty());
    EXPECT_EQ(page(plain), "<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup>   <tr> "
                           "<td>Cost</td> <td></td></tr><tr> <td>Weight</td> <td></td></tr></table> <br><font "
                           "size=\"12\"></font>");
}

// The page shows the kept texts; only the book switch is asked anew.
TEST_F(ItemDescriptionPageTest, ThePageShowsTheKeptTextsNotTheItemsCurrentOnes)
{
    EntityInstance* torch = item(u"Torch", 2, 0.5f, u"Light");
    const ItemDescriptionTexts kept = describeItem(torch);
    ItemModul* modul = itemModulOfClass(torch->getEntityClass());
    modul->setItemName(u"Lamp");
    modul->setCost(9);
    EXPECT_EQ(toUtf8(itemDescriptionPage(torch, kept)).substr(0, 5), "Torch");
    modul->setItemIsBook(true);
    modul->setItemBookText(u"Pages");
    EXPECT_EQ(toUtf8(itemDescriptionPage(torch, kept)),
              "<table> <colgroup> <col width=\"100\"> <col width=\"150\"> </colgroup> <tr> <td>Torch</td> <td>Cost: "
              "2</td></tr> </table> <br> <br><font size=\"12\">Pages</font>");
}

// Cost and weight are written with six decimals and a point, also while the
// thread's locale writes a decimal comma.
TEST_F(ItemDescriptionPageTest, CostAndWeightTextsIgnoreTheLocale)
{
    EntityInstance* coin = item(u"Coin", 5, 0.5f, u"");
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "decimal-comma locale" : "C locale");
        std::optional<testsupport::DecimalCommaScope> scope;
        if (comma) {
            scope.emplace();
            ASSERT_TRUE(scope->active()) << testsupport::decimalCommaMissing;
        }
        const ItemDescriptionTexts texts = describeItem(coin);
        EXPECT_EQ(toUtf8(texts.cost), "5");
        EXPECT_EQ(toUtf8(texts.weight), "0.5");
        EXPECT_NE(page(coin).find("<td>5</td></tr><tr> <td>Weight</td> <td>0.5</td>"), std::string::npos);
    }
}

// The name is plain text: mark-up in it shows as characters and opens no
// element; descriptions and book texts are authored HTML and stay so.
TEST_F(ItemDescriptionPageTest, TheNameIsEscapedAndTheAuthoredTextsAreNot)
{
    const std::string ordinary = page(item(u"<b>Salt & Pepper</b>", 1, 1, u"Use <i>sparingly</i>"));
    EXPECT_EQ(ordinary.substr(0, ordinary.find("<table>")), "&lt;b&gt;Salt &amp; Pepper&lt;/b&gt;");
    EXPECT_NE(ordinary.find("<font size=\"12\">Use <i>sparingly</i></font>"), std::string::npos);
    const std::string bound = page(book(u"A<table>", 1, u"<b>bold</b>"));
    EXPECT_NE(bound.find("<td>A&lt;table&gt;</td>"), std::string::npos);
    EXPECT_NE(bound.find("<font size=\"12\"><b>bold</b></font>"), std::string::npos);
}

TEST_F(ItemDescriptionPageTest, AnIndependentParserReadsOneTableInBothForms)
{
    EXPECT_EQ(parsed(page(item(u"Torch", 2, 0.5f, u"Light"))),
              "tables 1\ntext Torch\nrow Cost|2\nrow Weight|0.5\nfont 12 Light\n");
    EXPECT_EQ(parsed(page(book(u"Almanac", 7, u"Day one"))), "tables 1\nrow Almanac|Cost: 7\nfont 12 Day one\n");
    // A name that looks like mark-up stays text of the page.
    EXPECT_EQ(parsed(page(item(u"</table><table>", 1, 2, u"x"))),
              "tables 1\ntext </table><table>\nrow Cost|1\nrow Weight|2\nfont 12 x\n");
}

} // namespace
