// The ability page: the button mark-up, the value text of each kind with
// the buttons the learning points allow, the group layouts, escaping, the
// learning a click starts, and the page as an independent HTML parser reads
// it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/LogCapture.h"
#include "core/RefPtr.h"
#include "entity/EntityInstance.h"
#include "entity/GameEntity.h"
#include "modul/Value.h"
#include "rules/GameAbilities.h"
#include "support/PlayerAbilities.h"
#include "support/RecordingNet.h"
#include "support/ServerWorld.h"
#include "system/TempFolder.h"
#include "system/TestProcesses.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"

using namespace QelGame;

namespace {

// Holds one player whose class carries the full set of abilities. Indices of abilities in button
// ids are always looked up, since they depend on what else the class holds.
struct AbilityPageTest : ::testing::Test, gametest::ServerWorld {
    AbilityPageTest()
    {
        registerClass(u"Player", u"", nullptr, nullptr, [this](GameEntity* cls) { abilities.emplace(cls); });
        // 8 x 3600 + 30 x 60 = 30600 seconds.
        net->dayTime = 30600; // 08:30
        hero = spawnPlayer(u"Player", netPlayer(), CVector3(0, 0, 0));
    }
    // The button mark-up of the ability for the parameter and caption.
    static std::string button(BaseGameAbility* ability, int parameter, const std::string& caption)
    {
        // Puts the caption in as it is, without escaping, so it fits captions without mark-up
        // characters. The escaping has its own test with the text written out.
        return "<callback id=\"" + std::to_string(ability->getClassModulIndex()) + "X" + std::to_string(parameter) +
               "\" caption=\"" + caption + "\" callbacktype=\"button\" width=\"60px\" height=\"20px\"></callback>";
    }
    // The points are an argument and need not match what the hero owns. The value tests use this
    // to try amounts without calling setPoints.
    std::string value(BaseGameAbility* ability, int points)
    {
        return toUtf8(ability->getAbilityValueAsString(hero, points));
    }
    // Writes through the ability object, while points() below reads the same ability back by its
    // name.
    void setPoints(int points) { abilities->learningPoints->setValue(hero, points); }
    int points() { return hero->getAbilityAsInt(u"gameabilities_learningpoints"); }
    // Sends the event a pressed button causes, with the number behind the X as parameter. The
    // return value is 0 also when nothing is learned, so a refused click shows in the values and
    // the points alone.
    void click(BaseGameAbility* ability, int parameter)
    {
        bool handled = false;
        EXPECT_EQ(ability->receiveEvent(hero, 1000, parameter, nullptr, &handled), 0);
    }

    std::optional<gametest::PlayerAbilities> abilities;
    EntityInstance* hero = nullptr;
};

TEST_F(AbilityPageTest, AButtonNamesItsModuleIndexParameterAndCaption)
{
    GameEntity* cls = registerClass(u"Buttons");
    // Fills the class up so that the ability made next gets index 7, which the expected ids are
    // written with.
    while (cls->getClassModulCount() < 7)
        new FixedModul<int>(cls); // the class keeps every module made for it
    qel_refptr<BoolGameAbility> ability(new BoolGameAbility(cls));
    ASSERT_EQ(ability->getClassModulIndex(), 7);
    EXPECT_EQ(toUtf8(ability->createButton(nullptr, 0, u"Learn")),
              "<callback id=\"7X0\" caption=\"Learn\" callbacktype=\"button\" width=\"60px\" "
              "height=\"20px\"></callback>");
    // Quote, angle brackets and ampersand in a caption are escaped, so a caption cannot end its
    // attribute. Width and height replace the default of 60 by 20.
    EXPECT_EQ(toUtf8(ability->createButton(nullptr, 12, u"a\"<b>&", 80, 30)),
              "<callback id=\"7X12\" caption=\"a&quot;&lt;b&gt;&amp;\" callbacktype=\"button\" width=\"80px\" "
              "height=\"30px\"></callback>");
}

TEST_F(AbilityPageTest, EachKindShowsItsValueAndTheButtonsThePointsAllow)
{
    BoolGameAbility* faster = abilities->fasterLearning;
    IntGameAbility* strength = abilities->strength;
    LevelGameAbility* aikido = abilities->aikido;
    // Mode 3 draws the grade as a bar with one place per grade: grade 2 of four gives two X, two
    // underscores and then the number.
    aikido->setViewMode(3);
    aikido->setValue(hero, 2);
    struct Row {
        const char* what;
        BaseGameAbility* ability;
        int points;
        std::string text;
    };
    // The skill costs 10, and a step of strength costs 1 per point gained. The rows stand on both
    // sides of these prices: 9 and 10 for the skill, 4 and 5 for the +5 button.
    const std::string learn = button(faster, 0, "Learn");
    const std::string plusOne = button(strength, 0, "+1 (1) LP");
    const std::string plusFive = button(strength, 1, "+5 (5) LP");
    const Row rows[] = {
        {"bool short of points", faster, 9, "no"},
        {"bool", faster, 10, "no " + learn},
        {"int with 4 points", strength, 4, "10 " + plusOne},
        {"int with 5 points", strength, 5, "10 " + plusOne + " " + plusFive},
        {"int that is not learned", abilities->health, 500, "100"},
        {"grade bar", aikido, 9, "XX__ - 2"},
        {"grade bar with its button", aikido, 10, "XX__ - 2 " + button(aikido, 0, "+1 (10 LP)")},
        {"text", abilities->name, 100, "Tovak"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(value(row.ability, row.points), row.text) << row.what;

    // The grade part by view mode; the last grade offers nothing.
    const std::pair<int, std::string> modes[] = {{0, "2"}, {1, "2 - Orange"}, {2, "Orange"}, {7, "2"}};
    for (const auto& [mode, text] : modes) {
        aikido->setViewMode(mode);
        EXPECT_EQ(value(aikido, 0), text) << mode;
    }
    // Grade 3 is the last. With 100 points to spend, a missing button can only mean that there is
    // no next grade.
    aikido->setViewMode(2);
    aikido->setValue(hero, 3);
    EXPECT_EQ(value(aikido, 100), "Green");
    // A grade beyond the grades (a negative one too) is brought back to
    // the last and stored so.
    aikido->setValue(hero, -4);
    EXPECT_EQ(value(aikido, 100), "Green");
    EXPECT_EQ(aikido->getValue(hero), 3);
    // A free grade has no price in its caption.
    aikido->setValue(hero, 0);
    // The price is kept with the grade that is reached, not with the one that is left. Setting it
    // on grade 1 makes the step from 0 to 1 free, so it is offered even with 0 points.
    aikido->getStateNames(1)->setLearningPoints(0);
    EXPECT_EQ(value(aikido, 0), "White " + button(aikido, 0, "+1 ()"));
    // A learned skill shows no button.
    faster->setValue(hero, true);
    EXPECT_EQ(value(faster, 100), "yes");
    // Without grades nothing is named and nothing offered.
    aikido->clearStateNames();
    EXPECT_EQ(value(aikido, 100), "");
    // With no grades left there is no last one to go back to, and the number read is -1.
    EXPECT_EQ(aikido->getValueAsInt(hero), -1);
}

TEST_F(AbilityPageTest, GroupSectionsFollowTheirViewMode)
{
    GameAbilityGroup* character = abilities->character;
    // Without points no buttons appear in the rows, which keeps the expected text to names and
    // values.
    setPoints(0);
    // The table lists abilities only (no subgroups) and skips the hidden.
    auto* sub = gametest::PlayerAbilities::add<GameAbilityGroup>(character, hero->getEntityClass(), u"sub", u"Sub");
    const std::string head = "<br><font size=\"16\">Character</font><br><font size=\"12\"><br>";
    // The rows follow the order of the group, and the subgroup added above leaves no trace in the
    // table.
    EXPECT_EQ(toUtf8(character->getAbilitiesAsString(hero, 0)),
              head +
                  "<table> <colgroup> <col width=\"150\"> <col width=\"250\"> </colgroup>"
                  "<tr><td>Name</td><td>Tovak</td></tr><tr><td>Health</td><td>100</td></tr>"
                  "<tr><td>Level</td><td>0</td></tr><tr><td>Exp</td><td>0</td></tr>"
                  "<tr><td>Learning Points</td><td>0</td></tr><tr><td>Strength</td><td>10</td></tr>"
                  "</table></font>");

    // Plain lines: groups and visible abilities, each followed by a break.
    character->setViewMode(0);
    // The subgroup has no abilities, so its section is a heading with an empty body. Its font
    // element is closed before the line break that follows it.
    const std::string subSection = "<br><font size=\"16\">Sub</font><br><font size=\"12\"><br></font>";
    const std::string lines = toUtf8(character->getAbilitiesAsString(hero, 0));
    EXPECT_EQ(lines, head +
                         "Name: Tovak<br>Health: 100<br>Level: 0<br>Exp: 0<br>Learning Points: 0<br>"
                         "Strength: 10<br>" +
                         subSection + "<br></font>");
    // An unknown mode shows the heading alone.
    character->setViewMode(5);
    EXPECT_EQ(toUtf8(character->getAbilitiesAsString(hero, 0)), head + "</font>");
    (void)sub;
}

TEST_F(AbilityPageTest, ListsWithoutShowFalseNameLearnedSkillsOnly)
{
    GameAbilityGroup* general = abilities->general;
    const std::string head = "<br><font size=\"16\">General</font><br><font size=\"12\"><br>";
    // With the default settings unlearned skills are listed too, with their value after the name.
    EXPECT_EQ(toUtf8(general->getAbilitiesAsString(hero, 0)),
              head + "<ul><li>Faster Learning: no</li><li>Aikido: White</li></ul></font>");
    general->setShowFalse(false);
    // Mode 2 numbers the list, where the default gave bullets.
    general->setViewMode(2);
    // Both skills are still at no and grade 0, so the list is empty although 100 points would pay
    // for them. Hiding a skill hides its button as well.
    EXPECT_EQ(toUtf8(general->getAbilitiesAsString(hero, 100)), head + "<ol></ol></font>");
    abilities->fasterLearning->setValue(hero, true);
    abilities->aikido->setValue(hero, 1);
    // Learned skills stand here by name alone: neither yes nor the grade follows.
    EXPECT_EQ(toUtf8(general->getAbilitiesAsString(hero, 100)),
              head + "<ol><li>Faster Learning</li><li>Aikido</li></ol></font>");
}

TEST_F(AbilityPageTest, ThePageStartsWithTheTimeAndShowsHiddenAbilitiesOnlyAtTheTop)
{
    GameAbilities* set = abilities->set;
    // The groups shrink to their headings, so the expected page shows the order of its parts and
    // little else.
    abilities->general->setViewMode(5); // heading only
    abilities->character->setViewMode(5);
    auto* top = gametest::PlayerAbilities::add<IntGameAbility>(set, hero->getEntityClass(), u"gameabilities_top",
                                                               u"Top");
    // Hidden in the page, yet the ability is expected below, because it hangs directly on the set
    // and not in a group.
    top->setShowInPage(false);
    top->setLearningPoints(0);
    // The set is itself a text value: asking it for the hero builds the whole page.
    const std::string page = toUtf8(set->getValue(hero));
    EXPECT_EQ(page, "<font size=\"16\">Current time: 08:30</font><br><br>"
                    "<br><font size=\"16\">Character</font><br><font size=\"12\"><br></font>"
                    "<br><font size=\"16\">General</font><br><font size=\"12\"><br></font>"
                    "Top: 0");
}

TEST_F(AbilityPageTest, ClickingLearnsWhileThePointsLastAndSpendsSilently)
{
    // The clicks below use up exactly this amount: 16 - 10 for the skill leaves 6, then 5 and 1
    // for strength leave 0.
    setPoints(16);
    click(abilities->fasterLearning, 0);
    EXPECT_TRUE(abilities->fasterLearning->getValue(hero));
    EXPECT_EQ(points(), 6);
    click(abilities->fasterLearning, 0); // learned already
    EXPECT_EQ(points(), 6);

    click(abilities->strength, 1); // +5 for 5
    click(abilities->strength, 0); // +1 for 1
    click(abilities->strength, 1); // 0 left: nothing
    click(abilities->strength, 2); // no such button
    // Strength started at 10 and gained 5 and 1. The click with nothing left and the one with an
    // unknown parameter changed nothing.
    EXPECT_EQ(hero->getAbilityAsInt(u"gameabilities_strength"), 16);
    EXPECT_EQ(points(), 0);
    click(abilities->health, 0); // not learnable
    EXPECT_EQ(hero->getAbilityAsInt(u"gameabilities_health"), 100);

    // A grade costs the next grade's price; the last grade stops it.
    setPoints(25);
    click(abilities->aikido, 0);
    click(abilities->aikido, 0);
    EXPECT_EQ(abilities->aikido->getValue(hero), 2);
    EXPECT_EQ(points(), 5);
    click(abilities->aikido, 0);
    EXPECT_EQ(abilities->aikido->getValue(hero), 2);
    // A message gives the amount gained and not the new value, hence Strength: 5 and then
    // Strength: 1. Refused clicks send none, and the points spent are not announced either.
    std::vector<std::string> said;
    for (const auto& m : players.back()->messages)
        said.push_back(toUtf8(m.text));
    EXPECT_EQ(said, (std::vector<std::string>{"Faster Learning: 1", "Strength: 5", "Strength: 1", "Aikido: 1",
                                              "Aikido: 1"}));

    // A grade at maxValue is neither offered nor paid for.
    abilities->aikido->setMaxValue(2);
    // The hero stands at grade 2, which is now the maximum. There is a further grade and 50 points
    // would pay for it, so the limit alone holds the button back.
    setPoints(50);
    EXPECT_EQ(value(abilities->aikido, 50), "Orange");
    click(abilities->aikido, 0);
    EXPECT_EQ(points(), 50);
    EXPECT_EQ(abilities->aikido->getValue(hero), 2);

    // An ability no set collected learns nothing.
    qel_refptr<BoolGameAbility> loose(new BoolGameAbility());
    // With a price of 0, missing points cannot be the reason that the click has no effect.
    loose->setLearningPoints(0);
    testsupport::LogCapture lines;
    click(loose.get(), 0);
    EXPECT_FALSE(loose->getValue(hero));
    EXPECT_EQ(lines.countContaining("belongs to no ability set"), 1);
}

// What the page offers, as Python's html.parser reads it: "id|caption|type"
// per callback element, then the texts.
std::vector<std::string> parsedCallbacks(const std::string& page, std::string* texts)
{
    testsupport::TempFolder folder;
    testsupport::writeFile(folder.file("page.html"), page);
    testsupport::RunOptions options;
    options.input = folder.file("page.html");
    // Keeps error output out of the result, where it would be taken for callback lines, and leaves
    // it for the message of the check below.
    options.errors = testsupport::RunOptions::Errors::apart;
    const testsupport::ProgramRun run = testsupport::runProcess(
        {"/usr/bin/python3", std::string(ORB_SOURCE_ROOT) + "/apps/space/game/tests/scripts/page_callbacks.py"},
        options);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.errors;
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < run.output.size()) {
        // A last line without a line break gives npos here. substr then takes the rest of the
        // text, and the break below ends the loop.
        const size_t end = run.output.find('\n', start);
        const std::string line = run.output.substr(start, end - start);
        if (line.rfind("texts:", 0) == 0)
            *texts = line.substr(6);
        else
            lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

TEST_F(AbilityPageTest, AnIndependentParserFindsOneCallbackPerOfferedButtonEvenWithMarkUpInNames)
{
    const std::string strength = std::to_string(abilities->strength->getClassModulIndex());
    const std::string faster = std::to_string(abilities->fasterLearning->getClassModulIndex());
    const std::string aikido = std::to_string(abilities->aikido->getClassModulIndex());
    // Ten points pay for each offered step taken by itself, so all four buttons are there. They
    // come in page order: strength from the character group, then the two skills of the general
    // group.
    setPoints(10);
    std::string texts;
    EXPECT_EQ(parsedCallbacks(toUtf8(abilities->set->getValue(hero)), &texts),
              (std::vector<std::string>{strength + "X0|+1 (1) LP|button", strength + "X1|+5 (5) LP|button",
                                        faster + "X0|Learn|button", aikido + "X0|+1 (10 LP)|button"}));

    // Names that carry mark-up, a working button among it, stay text.
    const char16_t* evil = u"<callback id=\"1X0\" caption=\"Free\" callbacktype=\"button\"></callback>";
    abilities->name->setValue(hero, CQelString(u"Ana") + evil);
    abilities->strength->setPublicName(CQelString(u"Str\"ength") + evil);
    abilities->general->setPublicName(u"<b>General</b> & more");
    abilities->aikido->getStateNames(0)->setPublicName(u"White<br>");
    // With 4 points the +1 for strength is the one real button, since +5 costs 5 and both skills
    // cost 10. Any further entry in the list would have to come from the names.
    setPoints(4);
    const std::vector<std::string> offered = parsedCallbacks(toUtf8(abilities->set->getValue(hero)), &texts);
    EXPECT_EQ(offered, (std::vector<std::string>{strength + "X0|+1 (1) LP|button"}));
    // The parser turns the escaped characters back, so the names show up among the texts with
    // their mark-up readable as plain characters.
    EXPECT_NE(texts.find("Ana<callback id=\"1X0\""), std::string::npos) << texts;
    EXPECT_NE(texts.find("Str\"ength<callback"), std::string::npos) << texts;
    EXPECT_NE(texts.find("<b>General</b> & more"), std::string::npos) << texts;
    EXPECT_NE(texts.find("White<br>"), std::string::npos) << texts;
}

} // namespace
