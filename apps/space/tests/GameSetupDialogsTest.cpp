// The developer-mode game setup forms of the started application: the
// server dialog's map list, previews, readme and Start; the rotation list
// with the map chooser; the teams of the game rules; the join dialog. The
// maps are a mounted folder whose previews ImageMagick makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameLayer.h"
#include "bitmap/QelBitmap.h"
#include "control/Button.h"
#include "control/Edit.h"
#include "control/ListBox.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "io/FolderMountScope.h"
#include "menu/GameSetupDialogs.h"
#include "settings/EngineData.h"
#include "support/MenuDialogFixture.h"
#include "support/RecordingGameLayer.h"
#include "text/TextConvert.h"

namespace fs = std::filesystem;

namespace {

class GameSetupDialogs : public spacetest::MenuDialogFixture {
protected:
    // "maps/" of a mounted folder: "Alpha" with two previews (640 x 480 and
    // 64 x 48) and a readme, "Beta" without either.
    void makeMaps()
    {
        content = (dir / "content").string();
        const std::string folder = content + "/maps";
        fs::create_directories(folder);
        for (const char* map : {"Alpha.qel3dmap", "Beta.qel3dmap"})
            std::ofstream(folder + "/" + map) << "map";
        std::ofstream(folder + "/Gamma.txt") << "no map";
        convert({"-size", "640x480", "gradient:red-blue"}, folder + "/Alpha_1.jpg");
        convert({"-size", "64x48", "xc:#20a040"}, folder + "/Alpha_2.jpg");
        std::ofstream(folder + "/Alpha.txt") << "First line\nSecond line";
        mount = std::make_unique<testsupport::FolderMountScope>(content);
        ASSERT_TRUE(mount->mounted());
    }
    static std::vector<std::string> items(CEListBox* list)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->getItemCount(); ++i)
            texts.push_back(toUtf8(list->getItemText(i)));
        return texts;
    }
    static void click(CQelOB* dialog, CQelOB* control)
    {
        bool handled = false;
        dialog->receiveEvent(control, 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
    }
    // The draws of the preview bitmap when the box paints.
    std::vector<testsupport::Record> paintPreview(CQelOB* dialog, CEPaintBox* box, CQelBitmap* bitmap)
    {
        canvas->clearJournal();
        bool handled = false;
        dialog->receiveEvent(box, 17, 0, canvas.get(), &handled);
        EXPECT_FALSE(handled) << "the paint event stays unhandled";
        return canvas->journal().withBitmap(bitmap);
    }

    std::string content;
    std::unique_ptr<testsupport::FolderMountScope> mount;
};

TEST_F(GameSetupDialogs, WithoutMapsTheListIsEmptyAndStartAsksForAMap)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CServerCreate* server = gui.getServerCreate();
        ASSERT_NE(server, nullptr);
        // All three forms exist hidden after construction.
        for (CMenuDialog* dialog : std::initializer_list<CMenuDialog*>{server, server->getRules(),
                                                                       server->getAdvProperties()}) {
            ASSERT_NE(dialog->getForm(), nullptr);
            EXPECT_FALSE(dialog->isShown());
        }
        server->open();
        EXPECT_TRUE(server->isShown());
        EXPECT_EQ(server->getMapList()->getItemCount(), 0);
        click(server, server->getStartButton());
        EXPECT_EQ(messageLine(gui), "Bitte waehlen sie eine existierende Karte aus!");
        EXPECT_TRUE(server->isShown()) << "the form stays open";
    });
}

TEST_F(GameSetupDialogs, TheServerDialogPagesThroughTheMapsPreviewsAndShowsTheReadme)
{
    makeMaps();
    run([&](CGameApplication& app, CGUILayer& gui) {
        CServerCreate* server = gui.getServerCreate();
        server->open();
        CEListBox* maps = server->getMapList();
        EXPECT_EQ(items(maps), (std::vector<std::string>{"Alpha", "Beta"}));
        // Nothing selected: nothing happens.
        click(server, maps);
        EXPECT_EQ(server->preview().getBitmap(), nullptr);

        maps->setSelectedIndex(0);
        click(server, maps);
        CQelBitmap* bitmap = server->preview().getBitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->getWidth(), 640);
        // Stretched into the 320 x 240 box from the whole picture.
        std::vector<testsupport::Record> draws = paintPreview(server, server->getPreviewBox(), bitmap);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, testsupport::Record::Stretch);
        EXPECT_EQ(draws[0].destination, CRect(0, 0, 320, 240));
        EXPECT_EQ(draws[0].source, CRect(0, 0, 640, 480));

        // Next and Prev stop at the ends.
        click(server, server->getNextButton());
        EXPECT_EQ(server->preview().getImageIndex(), 1);
        EXPECT_EQ(bitmap->getWidth(), 64);
        click(server, server->getNextButton());
        EXPECT_EQ(server->preview().getImageIndex(), 1);
        click(server, server->getPrevButton());
        EXPECT_EQ(server->preview().getImageIndex(), 0);
        EXPECT_EQ(bitmap->getWidth(), 640);
        click(server, server->getPrevButton());
        EXPECT_EQ(server->preview().getImageIndex(), 0);

        // The readme's lines in the readme view.
        click(server, server->getReadmeButton());
        CReadmeView* readme = server->preview().getReadmeView();
        EXPECT_TRUE(readme->isShown());
        EXPECT_EQ(items(readme->getList()), (std::vector<std::string>{"First line", "Second line"}));

        // A map without pictures keeps the old one; without a readme the
        // view stays as it is.
        readme->hide();
        maps->setSelectedIndex(1);
        click(server, maps);
        EXPECT_EQ(toUtf8(server->preview().getName()), "Beta");
        EXPECT_EQ(server->preview().getBitmap(), bitmap);
        click(server, server->getReadmeButton());
        EXPECT_FALSE(readme->isShown());

        // Reopening drops the preview but keeps the map: Start goes at once.
        // No window here, so the game does not start: the message says so
        // and the form comes back.
        server->hide();
        server->open();
        EXPECT_EQ(server->preview().getBitmap(), nullptr);
        EXPECT_EQ(toUtf8(server->preview().getName()), "Beta");
        EXPECT_FALSE(server->startGame());
        EXPECT_EQ(messageLine(gui), "The game could not be started.");
        EXPECT_TRUE(server->isShown());
        EXPECT_EQ(spacetest::launchArguments(*app.getGameLayer()), "maps/Beta.qel3dmap true false localhost map none")
                << "the layer's server dialog mode, multiplayer until an entry sets it";

        // The rules button always selects "Classic Fight".
        CGameRulesForm* rules = server->getRules();
        rules->getGameTypeList()->setSelectedIndex(2);
        click(server, server->getRulesButton());
        EXPECT_TRUE(rules->isShown());
        EXPECT_EQ(rules->getGameTypeList()->getSelectedIndex(), 6);
        EXPECT_EQ(toUtf8(rules->getGameTypeList()->getItemText(6)), "Classic Fight");
        click(server, server->getAdvancedButton());
        EXPECT_TRUE(server->getAdvProperties()->isShown());
        click(server, server->getCancelButton());
        EXPECT_FALSE(server->isShown());
    });
}

TEST_F(GameSetupDialogs, TheStartScreenEntriesSetTheServerMode)
{
    beforeStartScreen = [](CGameApplication& app) { app.m_enginedata->setDeveloperMode(true); };
    run([&](CGameApplication& app, CGUILayer& gui) {
        CGameLayer* game = app.getGameLayer();
        struct {
            int id;
            bool mode;
        } const entries[] = {{CGUILayer::MenuMultiplayer, true}, {CGUILayer::MenuLocal, false}};
        for (const auto& entry : entries) {
            game->setServerDialogMode(!entry.mode);
            gui.receiveEvent(gui.findMenuItem(entry.id), 0, 0, nullptr, nullptr);
            EXPECT_EQ(game->getServerDialogMode(), entry.mode) << entry.id;
            EXPECT_TRUE(gui.getServerCreate()->isShown());
            gui.getServerCreate()->hide();
        }
        gui.receiveEvent(gui.findMenuItem(CGUILayer::MenuJoin), 0, 0, nullptr, nullptr);
        EXPECT_TRUE(gui.getJoinGame()->isShown());
    });
}

TEST_F(GameSetupDialogs, TheRotationListIsEditedWithTheMapChooser)
{
    makeMaps();
    run([&](CGameApplication&, CGUILayer& gui) {
        CAdvProperties* advanced = gui.getServerCreate()->getAdvProperties();
        CSelectMap* chooser = advanced->getMapChooser();
        CEListBox* rotation = advanced->getRotationList();
        advanced->show();
        // The captions in the English of the shipped table.
        EXPECT_EQ(toUtf8(advanced->getAddButton()->getCaption()), "Add");
        EXPECT_EQ(toUtf8(advanced->getDeleteButton()->getCaption()), "Delete");
        EXPECT_EQ(toUtf8(advanced->getDeleteAllButton()->getCaption()), "Delete all");

        // Add, then Cancel: as before.
        click(advanced, advanced->getAddButton());
        EXPECT_TRUE(chooser->isShown());
        EXPECT_TRUE(chooser->getForm()->isModal());
        EXPECT_EQ(items(rotation), (std::vector<std::string>{"-"}));
        EXPECT_EQ(items(chooser->getMapList()), (std::vector<std::string>{"Alpha", "Beta"}));
        click(chooser, chooser->getCancelButton());
        EXPECT_FALSE(chooser->isShown());
        EXPECT_TRUE(items(rotation).empty());

        // Add, pick, OK: the new last entry holds the picked name.
        for (int pick : {1, 0, 1}) {
            click(advanced, advanced->getAddButton());
            chooser->getMapList()->setSelectedIndex(pick);
            click(chooser, chooser->getMapList());
            click(chooser, chooser->getOkButton());
        }
        EXPECT_EQ(items(rotation), (std::vector<std::string>{"Beta", "Alpha", "Beta"}));
        // The chooser draws its preview unscaled from the box's corner.
        std::vector<testsupport::Record> draws =
            paintPreview(chooser, chooser->getPreviewBox(), chooser->preview().getBitmap());
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(draws[0].kind, testsupport::Record::Draw);
        EXPECT_EQ(draws[0].destination, CRect(0, 0, 640, 480));

        // Up on the second of three: at the top, still selected.
        rotation->setSelectedIndex(1);
        click(advanced, advanced->getUpButton());
        EXPECT_EQ(items(rotation), (std::vector<std::string>{"Alpha", "Beta", "Beta"}));
        EXPECT_EQ(rotation->getSelectedIndex(), 0);
        EXPECT_EQ(advanced->moveMapUp(), 0) << "the first stays";
        EXPECT_EQ(rotation->getSelectedIndex(), 0);
        rotation->setSelectedIndex(2);
        advanced->moveMapDown();
        EXPECT_EQ(rotation->getSelectedIndex(), 2) << "the last stays";
        rotation->setSelectedIndex(0);
        click(advanced, advanced->getDownButton());
        EXPECT_EQ(items(rotation), (std::vector<std::string>{"Beta", "Alpha", "Beta"}));
        EXPECT_EQ(rotation->getSelectedIndex(), 1);

        // Edit selects the entry's map in the chooser; a name that is no map
        // stays in the edit with nothing selected, and OK keeps it.
        click(advanced, advanced->getEditButton());
        EXPECT_EQ(chooser->getMapList()->getSelectedIndex(), 0);
        EXPECT_EQ(toUtf8(chooser->preview().getName()), "Alpha");
        click(chooser, chooser->getCancelButton());
        EXPECT_EQ(items(rotation).size(), 3u) << "Cancel of an edit removes nothing";
        rotation->setItemText(1, CQelString(u"Gone"));
        click(advanced, advanced->getEditButton());
        EXPECT_EQ(chooser->getMapList()->getSelectedIndex(), -1);
        EXPECT_EQ(toUtf8(chooser->getNameEdit()->getCaption()), "Gone");
        click(chooser, chooser->getOkButton());
        EXPECT_EQ(toUtf8(rotation->getItemText(1)), "Gone");

        // Delete without and with a selection, then Delete all, twice.
        rotation->setSelectedIndex(-1);
        EXPECT_EQ(advanced->removeSelectedMap(), -1);
        EXPECT_EQ(advanced->moveMapUp(), -1);
        rotation->setSelectedIndex(1);
        click(advanced, advanced->getDeleteButton());
        EXPECT_EQ(items(rotation), (std::vector<std::string>{"Beta", "Beta"}));
        click(advanced, advanced->getDeleteAllButton());
        click(advanced, advanced->getDeleteAllButton());
        EXPECT_TRUE(items(rotation).empty());
        click(advanced, advanced->getOkButton());
        EXPECT_FALSE(advanced->isShown());
    });
}

TEST_F(GameSetupDialogs, TeamsAreAddedAndEditedAsNameAtColour)
{
    run([&](CGameApplication&, CGUILayer& gui) {
        CGameRulesForm* rules = gui.getServerCreate()->getRules();
        rules->show();
        CEListBox* teams = rules->getTeamList();
        CTeamEdit* editor = rules->getTeamEdit();
        const std::vector<std::string> initial{"The Blues@blue", "The Reds@red"};
        EXPECT_EQ(items(teams), initial);

        click(rules, rules->getAddButton());
        EXPECT_TRUE(editor->getForm()->isModal());
        EXPECT_EQ(toUtf8(editor->getText()), "Team@blue");
        EXPECT_EQ(toUtf8(editor->getColourEdit()->getCaption()), "blue");
        click(editor, editor->getCancelButton());
        EXPECT_EQ(items(teams), initial);

        click(rules, rules->getAddButton());
        editor->getNameEdit()->setCaption(CQelString(u"Green"));
        editor->getColourEdit()->setCaption(CQelString(u"green"));
        click(editor, editor->getOkButton());
        EXPECT_EQ(toUtf8(teams->getItemText(2)), "Green@green");

        // Edit splits at the first "@"; Cancel changes nothing.
        teams->setSelectedIndex(1);
        click(rules, rules->getEditButton());
        EXPECT_EQ(toUtf8(editor->getNameEdit()->getCaption()), "The Reds");
        EXPECT_EQ(toUtf8(editor->getColourEdit()->getCaption()), "red");
        click(editor, editor->getCancelButton());
        EXPECT_EQ(toUtf8(teams->getItemText(1)), "The Reds@red");
        EXPECT_EQ(teams->getItemCount(), 3);
        click(rules, rules->getEditButton());
        editor->getNameEdit()->setCaption(CQelString(u"Reds"));
        click(editor, editor->getOkButton());
        EXPECT_EQ(toUtf8(teams->getItemText(1)), "Reds@red");

        // A colour over 200 characters is cut; a text without "@" is all
        // colour.
        teams->setItemText(0, u"Long@" + CQelString(std::u16string(300, u'c').c_str()));
        teams->setSelectedIndex(0);
        click(rules, rules->getEditButton());
        EXPECT_EQ(editor->getColourEdit()->getCaption().length(), 200);
        click(editor, editor->getCancelButton());
        teams->setItemText(0, CQelString(u"plain"));
        click(rules, rules->getEditButton());
        EXPECT_EQ(toUtf8(editor->getNameEdit()->getCaption()), "");
        EXPECT_EQ(toUtf8(editor->getColourEdit()->getCaption()), "plain");
        click(editor, editor->getCancelButton());

        // Delete without a selection does nothing; with one it removes.
        teams->setSelectedIndex(-1);
        EXPECT_EQ(rules->deleteTeam(), -1);
        click(rules, rules->getEditButton());
        EXPECT_FALSE(editor->isShown());
        teams->setSelectedIndex(0);
        click(rules, rules->getDeleteButton());
        EXPECT_EQ(items(teams), (std::vector<std::string>{"Reds@red", "Green@green"}));

        // A switch's check mark stays after OK and reopening.
        CEListBox* switches = rules->getSwitchList();
        EXPECT_EQ(toUtf8(switches->getItemText(3)), "Bots");
        switches->setItemChecked(3, true);
        click(rules, rules->getOkButton());
        EXPECT_FALSE(rules->isShown());
        gui.getServerCreate()->openRules();
        EXPECT_TRUE(rules->getSwitchList()->isItemChecked(3));
    });
}

TEST_F(GameSetupDialogs, JoinKeepsTheHostAndStaysOpenWhenNoGameStarts)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        CJoinGame* join = gui.getJoinGame();
        ASSERT_NE(join, nullptr);
        EXPECT_EQ(join->getForm(), nullptr) << "built at the first opening";
        join->show();
        ASSERT_TRUE(join->isShown());
        EXPECT_EQ(toUtf8(join->getHostEdit()->getCaption()), "localhost");
        join->getHostEdit()->setCaption(CQelString(u"example.org"));
        click(join, join->getCancelButton());
        EXPECT_FALSE(join->isShown());
        join->show();
        EXPECT_EQ(toUtf8(join->getHostEdit()->getCaption()), "example.org");

        click(join, join->getRefreshButton());
        EXPECT_EQ(join->getServerList()->getItemCount(), 0);
        // A join has no map to start from: no empty game, the message, and
        // the form stays open.
        click(join, join->getJoinButton());
        EXPECT_EQ(messageLine(gui), "The game could not be started.");
        EXPECT_TRUE(join->isShown());
        EXPECT_EQ(app.getGameLayer()->getSession(), nullptr);
    });
}

} // namespace
