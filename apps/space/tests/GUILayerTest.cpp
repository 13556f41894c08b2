// The start screen in the started application on the headless platform,
// drawn on a recording canvas: the buttons and the menu bar with and
// without developer mode, the desktop's least size, clicks through the
// platform's queues, the help records, the message box's four lines and
// the menu music on every return to the menus.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GUILayer.h"
#include "GameApplication.h"
#include "GameData.h"
#include "GameLayer.h"
#include "canvas/RecordingCanvas.h"
#include "control/Button.h"
#include "control/Label.h"
#include "desktop/BitmapDesktopPainter.h"
#include "resource/BitmapReference.h"
#include "canvas/Journal.h"
#include "core/MessageBox.h"
#include "desktop/Desktop.h"
#include "font/FixedTestFont.h"
#include "io/FolderMountScope.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "core/LogCapture.h"
#include "menu/OstrelCreate.h"
#include "menu/SmallDialogs.h"
#include "platform/HeadlessPlatform.h"
#include "platform/ScriptedInput.h"
#include "settings/EngineData.h"
#include "sound/RecordingSound.h"
#include "support/GameStartFixture.h"
#include "support/RecordingGameLayer.h"
#include "text/TextConvert.h"

#ifdef ORB_GAME_DIR
namespace {

using testsupport::Record;

// Starts the application on the headless platform for each test, puts a recording canvas under it,
// builds the start screen and hands the application and its GUI layer to the test body. The bodies
// act in two ways: by passing a control or menu item straight to receiveEvent, or by scripted
// input and frames that go through the platform. Results are read back from button positions, the
// canvas journal, the captured log, the message box and the help records. The canvas is replaced
// on each run, so its journal belongs to the latest one, and the application and layer references
// are meant for use inside the body only.
class StartScreen : public spacetest::GameStartFixture {
protected:
    // The application started with the options, the start screen built on
    // a recording canvas of this size, then the test.
    void run(std::vector<std::string> options, int width, int height,
             const std::function<void(CGameApplication&, CGUILayer&)>& test)
    {
        // A fresh canvas for each run, since some tests call run several times with different
        // sizes. The font name is set before the start screen is built, so its text uses the test
        // font from the start.
        canvas = new testsupport::RecordingCanvas(width, height);
        canvas->Font()->setName(testsupport::kFixedTestFontName);
        startAndEnd(std::move(options), [&](CGameApplication& app) {
            // The window and the GUI layer must share this one canvas, and both get it before
            // buildStartScreen, because the desktop takes its size from it.
            CHeadlessComputer::current()->headlessScreen().getWindow()->setCanvas(canvas.get());
            CGUILayer* gui = app.getGUILayer();
            // A failed ASSERT returns from this lambda only: the test body is skipped, while
            // startAndEnd still carries on after the lambda.
            ASSERT_NE(gui, nullptr);
            gui->setCanvas(canvas.get());
            gui->buildStartScreen();
            ASSERT_NE(gui->getDesktop(), nullptr);
            test(app, *gui);
        });
    }
    // Makes one application step the work of a scripted input frame instead of calling step
    // directly, so input given beforehand is met by the step as it would be in the running
    // program.
    void frame(CGameApplication& app, double dt = 0.1)
    {
        input.setFrameHandler([&] { app.step(dt); });
        input.frame();
    }
    // Describes each shown button as caption@left,top widthxheight, for example "Create
    // World@50,300 250x30". The order is that of the caption list, not of the screen. A hidden
    // button and one that was never made are both left out, so a test that must tell them apart
    // asks findButton itself.
    static std::vector<std::string> visibleButtons(CGUILayer& gui)
    {
        std::vector<std::string> out;
        for (const char16_t* caption : {u"Start Game", u"Local Map", u"Load Game", u"Save Game", u"Create World",
                                        u"Load World", u"Resume", u"Close Game", u"Configure", u"Close"})
            if (CEButton* b = gui.findButton(CQelString(caption)); b && b->isVisible())
                out.push_back(toUtf8(CQelString(caption)) + "@" + std::to_string(b->getLeft()) + "," +
                              std::to_string(b->getTop()) + " " + std::to_string(b->width()) + "x" +
                              std::to_string(b->height()));
        return out;
    }

    // Members are destroyed in reverse order, so the input and the fixture's hold on the canvas go
    // before the test font is taken away.
    testsupport::FixedTestFontInstall font;
    qel_refptr<testsupport::RecordingCanvas> canvas;
    testsupport::ScriptedInput input;
};

TEST_F(StartScreen, SixButtonsAndNoMenuWithoutDeveloperMode)
{
    run({}, 800, 600, [&](CGameApplication&, CGUILayer& gui) {
        // The gap between 340 and 460 is kept for the hidden game buttons: Resume, for one,
        // appears at 380 once it is shown.
        EXPECT_EQ(visibleButtons(gui), (std::vector<std::string>{
                                           "Create World@50,300 250x30", "Load World@50,340 250x30",
                                           "Configure@50,460 250x30", "Close@50,500 250x30"}));
        ASSERT_NE(gui.findButton(CQelString(u"Resume")), nullptr) << "made, but hidden until a game runs";
        ASSERT_NE(gui.findButton(CQelString(u"Close Game")), nullptr);
        EXPECT_EQ(gui.findButton(CQelString(u"Start Game")), nullptr);
        EXPECT_EQ(gui.getMainForm()->getMenu(), nullptr) << "the menu bar exists but is not shown";
        // findMenuItem searches the menu itself, whether or not the form shows it, so finding an
        // item does not prove that the bar is on the screen.
        EXPECT_NE(gui.findMenuItem(CGUILayer::MenuCreateWorld), nullptr);
        EXPECT_EQ(gui.findMenuItem(CGUILayer::MenuSinglePlayer), nullptr);
        const CIntRect form = gui.getMainForm()->getWindowRect();
        EXPECT_EQ(form.width(), 800);
        EXPECT_EQ(form.height(), 600);
        // The labels of a first start: no stored driver strings.
        EXPECT_EQ(toUtf8(gui.getShaderLabel()->getText()), "No Shader found");
    });
}

TEST_F(StartScreen, DeveloperModeAddsFourButtonsAndTheMenu)
{
    run({"--dev"}, 800, 600, [&](CGameApplication&, CGUILayer& gui) {
        EXPECT_EQ(visibleButtons(gui).size(), 8u) << "ten buttons, two of them hidden";
        EXPECT_NE(gui.findButton(CQelString(u"Save Game")), nullptr);
        // The developer button stands in a second column: the first spans 50 to 300, and this one
        // begins at 350.
        EXPECT_EQ(gui.findButton(CQelString(u"Save Game"))->getLeft(), 350);
        EXPECT_EQ(gui.getMainForm()->getMenu(), gui.getMenu());
        // The ids are written as plain numbers, so renumbering a menu constant fails here even if
        // the menu still works.
        for (int id : {20, 10, 11, 14, 21, 22, 19, 18, 7, 13, 101, 103, 102, 100})
            EXPECT_NE(gui.findMenuItem(id), nullptr) << id;
    });
}

// The tip panel as the start screen paints it: inside the window, below
// the banner and right of every button, at the least window of 800 x 600
// and at larger ones, with and without the developers' buttons. (It once
// stood at fixed offsets from the right edge, over the banner's lower part
// and the right column of buttons.)
TEST_F(StartScreen, TheTipPanelStaysInsideTheWindowClearOfTheBannerAndTheButtons)
{
    struct Case {
        std::vector<std::string> options;
        int width, height;
    };
    // Each case starts and ends an application of its own, so nothing carries over from one window
    // size to the next.
    for (const Case& c : {Case{{}, 800, 600}, Case{{"--dev"}, 800, 600}, Case{{"--dev"}, 1024, 768},
                          Case{{}, 1280, 1024}, Case{{"--dev"}, 1920, 1080}})
        run(c.options, c.width, c.height, [&](CGameApplication& app, CGUILayer& gui) {
            // Names the case in failure messages, for example "800x600 --dev", since all cases
            // share the same checks.
            const std::string at = std::to_string(c.width) + "x" + std::to_string(c.height) +
                                   (c.options.empty() ? "" : " " + c.options[0]);
            auto* painter = dynamic_cast<CEBitmapDesktopPainter*>(gui.getDesktop()->painter.get());
            ASSERT_NE(painter, nullptr);
            ASSERT_NE(painter->getBanner(), nullptr) << "the game folder's banner";
            // Drops what was drawn while the screen was built, so the journal holds the one frame
            // that follows and the panel can be counted exactly.
            canvas->clearJournal();
            frame(app);
            // The panel: the one half-white fill of the frame.
            std::vector<CRect> panels;
            // The panel is known by its brush alone. The exact comparison works because 1 and 0.5
            // have exact float values. A second fill with the same brush would break the count
            // below.
            for (const Record& r : canvas->journal().outer(Record::RectangleFill))
                if (r.brush == CVector4(1, 1, 1, 0.5f))
                    panels.push_back(r.destination);
            ASSERT_EQ(panels.size(), 1u) << at;
            const CRect panel = panels[0];
            EXPECT_GE(panel.m_min.x, 0.0f) << at;
            EXPECT_LE(panel.m_max.x, float(c.width)) << at;
            EXPECT_LE(panel.m_max.y, float(c.height)) << at;
            EXPECT_GT(panel.m_max.x - panel.m_min.x, 100.0f) << at << ": wide enough for a tip";
            // The banner's drawn rectangle ends above the panel.
            const std::vector<Record> banner = canvas->journal().withBitmap(painter->getBanner()->getBitmap());
            ASSERT_FALSE(banner.empty()) << at;
            // Strictly greater, so the panel may not even touch the lower edge of the banner. The
            // first drawing of the bitmap is the one measured.
            EXPECT_GT(panel.m_min.y, banner[0].destination.m_max.y) << at;
            // Captions whose button was not made are skipped by the null check, so one list serves
            // both modes. For Create World the panel must start right of 50 + 250 = 300.
            for (const char16_t* caption : {u"Start Game", u"Local Map", u"Load Game", u"Save Game", u"Create World",
                                            u"Load World", u"Configure", u"Close"})
                if (CEButton* b = gui.findButton(CQelString(caption))) {
                    EXPECT_GT(panel.m_min.x, float(b->getLeft() + b->width()))
                        << at << ": the panel covers \"" << toUtf8(CQelString(caption)) << "\"";
                }
        });
}

TEST_F(StartScreen, ASmallCanvasStillGivesTheLeastDesktop)
{
    run({}, 600, 400, [&](CGameApplication&, CGUILayer& gui) {
        // Both sides of the 600 x 400 canvas are too small, so each is raised on its own: 600 to
        // 640 and 400 to 480. The main form follows the desktop and not the canvas.
        EXPECT_EQ(gui.getDesktop()->getWidth(), 640);
        EXPECT_EQ(gui.getDesktop()->getHeight(), 480);
        EXPECT_EQ(gui.getMainForm()->getWindowRect().width(), 640);
    });
}

// The hidden "--log-controls": each paint logs the start screen's shown
// buttons at their desktop rectangles once, and a dialog's controls, named
// after its form, when it is shown.
TEST_F(StartScreen, TheControlLogGivesTheShownButtonsAndDialogControlsOnceEach)
{
    // Declared outside both runs, so it collects across them. The first run must leave no control
    // line, or the counts of the second would be too high.
    testsupport::LogCapture log;
    run({}, 800, 600, [&](CGameApplication& app, CGUILayer&) {
        frame(app);
        EXPECT_EQ(log.countStartingWith("control "), 0) << "off by default";
    });
    run({"--log-controls"}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        frame(app);
        // The numbers are left, top, right, bottom: a button at 50,300 of size 250x30 is logged as
        // 50,300,300,330.
        for (const char* line : {"control button/Create World 50,300,300,330", "control button/Load World 50,340,300,370",
                                 "control button/Configure 50,460,300,490", "control button/Close 50,500,300,530"})
            EXPECT_EQ(log.countStartingWith(line), 1) << line;
        EXPECT_EQ(log.countStartingWith("control button/Resume "), 0) << "hidden without a game";
        EXPECT_EQ(log.countStartingWith("control form/"), 1) << "the main form alone";
        // The whole log is compared, not just the control lines, so the second frame may not write
        // anything at all.
        const size_t logged = log.lines.size();
        frame(app);
        EXPECT_EQ(log.lines.size(), logged) << "nothing changed";

        // Shows Resume although no game runs. A control that becomes visible later must still be
        // logged at the next paint.
        gui.setGameButtonsVisible(true);
        COstrelCreate* create = gui.getOstrelCreate();
        ASSERT_NE(create, nullptr);
        create->show();
        frame(app);
        EXPECT_EQ(log.countStartingWith("control button/Resume 50,380,300,410"), 1);
        const std::string form = toUtf8(create->getForm()->getCaption());
        const CIntRect r = create->getForm()->getWindowRect();
        EXPECT_EQ(log.countStartingWith("control form/" + form + " " + std::to_string(r.m_min.x) + "," +
                                        std::to_string(r.m_min.y) + "," + std::to_string(r.m_max.x) + "," +
                                        std::to_string(r.m_max.y)),
                  1);
        CEButton* start = create->getStartButton();
        // A control's window rectangle is relative to its parent, while the log uses desktop
        // positions, so the parent's absolute position is added. With a parent at 100,50 a
        // rectangle 10,20,90,45 would be logged as 110,70,190,95. The form's own rectangle above
        // needs no such shift.
        const CIVector2 at = start->getParent()->getAbsolutePosition();
        const CIntRect b = start->getWindowRect();
        EXPECT_EQ(log.countStartingWith("control button/" + form + "/" + toUtf8(start->getCaption()) + " " +
                                        std::to_string(at.x + b.m_min.x) + "," + std::to_string(at.y + b.m_min.y) +
                                        "," + std::to_string(at.x + b.m_max.x) + "," +
                                        std::to_string(at.y + b.m_max.y)),
                  1);
        EXPECT_GE(log.countStartingWith("control edit/" + form + "/"), 2) << "map and player name";
        EXPECT_EQ(log.countStartingWith("control check/" + form + "/"), 1) << "peaceful";
        // describeControls still lists Create World although the log has already had its line: the
        // once-only rule applies to the log, not to this text.
        EXPECT_NE(gui.describeControls().find("control button/Create World 50,300,300,330\n"), std::string::npos);
    });
}

TEST_F(StartScreen, CloseClickedThroughThePlatformEndsTheProgram)
{
    run({}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        for (int i = 0; i < 5; ++i)
            frame(app);
        // The platform reports window pixels: the headless window is 960 x
        // 720, over the 800 x 600 canvas.
        const float x = 175 * 1.2f, y = 515 * 1.2f;
        // The factor is 960 / 800 = 720 / 600 = 1.2. The canvas point 175,515 is the middle of
        // Close, which spans 50,500 to 300,530, and it is sent as window pixel 210,618.
        input.moveTo(x, y).frame();
        frame(app);
        input.click(x, y);
        frame(app);
        EXPECT_FALSE(gui.getMainForm()->isVisible()) << "the form is hidden at once";
        EXPECT_FALSE(CHeadlessComputer::current()->processEvents()) << "the platform was asked to end";
    });
}

TEST_F(StartScreen, DisablingTheHelpLeavesTwelveDismissedRecords)
{
    run({}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        // Asking for a record past the end makes the list grow, as getHelpText(12) does further
        // down. The list is therefore longer than twelve before the menu item runs, and the item
        // has to replace it, not just add to it.
        app.m_gamedata->getHelpText(20);
        bool handled = false;
        gui.receiveEvent(gui.findMenuItem(CGUILayer::MenuDisableHelp), 0, 0, nullptr, &handled);
        // Menu commands do their work without marking the event as handled, unlike the buttons in
        // the other tests.
        EXPECT_FALSE(handled);
        ASSERT_EQ(app.m_gamedata->getHelpTextCount(), 12);
        for (int i = 0; i < 12; ++i)
            EXPECT_EQ(app.m_gamedata->getHelpText(i)->getUsage(), 1000) << i;
        // Must come after the count of 12 was checked: this very call adds the thirteenth record,
        // which starts with a usage of 0.
        EXPECT_EQ(app.m_gamedata->getHelpText(12)->getUsage(), 0);
        EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 13);
        // Showing the help again empties the list, so records start over at usage 0 when they are
        // next asked for.
        gui.receiveEvent(gui.findMenuItem(CGUILayer::MenuShowHelp), 5, 0, nullptr, &handled);
        EXPECT_EQ(app.m_gamedata->getHelpTextCount(), 0);
    });
}

TEST_F(StartScreen, ResumeWithoutAGameOnlyMarksTheClick)
{
    run({}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Resume")), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        // A change of layer shows only after a step, so the current state is checked after a
        // frame. Without it the check would pass even if a change were pending.
        frame(app);
        EXPECT_EQ(app.getCurrentState(), &gui);
        // A press of another kind is no click.
        handled = false;
        // The second argument is the kind of event: 0 is the click, and 11 must leave both the
        // flag and the form untouched.
        gui.receiveEvent(gui.findButton(CQelString(u"Close")), 11, 0, nullptr, &handled);
        EXPECT_FALSE(handled);
        EXPECT_TRUE(gui.getMainForm()->isVisible());
    });
}

TEST_F(StartScreen, AGameThatDoesNotStartKeepsTheMenusAndSaysSo)
{
    run({"--dev"}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        bool handled = false;
        // Neither the map nor a test game layer is set up here, so the start fails and the menus
        // have to stay current.
        gui.receiveEvent(gui.findButton(CQelString(u"Start Game")), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        frame(app);
        EXPECT_EQ(app.getCurrentState(), &gui);
        ASSERT_TRUE(gui.getMessageBox()->isShown());
        EXPECT_EQ(toUtf8(gui.getMessageBox()->getLabel(0)->getText()), "The game could not be started.");
        EXPECT_FALSE(gui.findButton(CQelString(u"Resume"))->isVisible());
    });
}

// With the map there and a session that runs, "Start Game" starts the
// developer's classic map and the game layer becomes current.
TEST_F(StartScreen, StartGameLaunchesTheDevelopersMap)
{
    // The file only has to exist, its content is never a real map: the test layer stands in for
    // the game and keeps the launch arguments. The folder is mounted before run and stays mounted
    // until after the application has ended.
    std::filesystem::create_directories(dir / "content" / "maps");
    std::ofstream(dir / "content" / "maps" / "Testgebiet1.qel3dmap") << "x";
    testsupport::FolderMountScope content((dir / "content").string());
    ASSERT_TRUE(content.mounted());
    run({"--dev"}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        // Must be in place before the click, because the button launches the game at once.
        auto* game = spacetest::TestGameLayer::install(app);
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Start Game")), 0, 0, nullptr, &handled);
        // Checked before the frame on purpose: the launch happens within the click, while the game
        // layer becomes current only with the next step.
        EXPECT_EQ(spacetest::launchArguments(*game), "maps/Testgebiet1.qel3dmap true false localhost map none");
        frame(app);
        EXPECT_EQ(app.getCurrentState(), game);
        EXPECT_FALSE(gui.getMessageBox()->isShown());
        game->endGame();
    });
}

// A mod folder the start-up could not use is told on the start screen.
TEST_F(StartScreen, AModFolderThatCannotBeUsedIsShown)
{
    // The folder is left empty, so it lacks its modinfo.xml. It has to be mounted before run,
    // since the mods are looked at during start-up, and the message is there without a click or a
    // frame.
    std::filesystem::create_directories(dir / "content" / "mods" / "broken");
    testsupport::FolderMountScope content((dir / "content").string());
    ASSERT_TRUE(content.mounted());
    run({}, 800, 600, [&](CGameApplication&, CGUILayer& gui) {
        ASSERT_TRUE(gui.getMessageBox()->isShown());
        EXPECT_EQ(toUtf8(gui.getMessageBox()->getLabel(0)->getText()),
                  "The mod folder 'mods/broken' has no modinfo.xml; it is not loaded.");
    });
}

TEST_F(StartScreen, TheMessageBoxShowsFourLinesAPage)
{
    run({}, 800, 600, [&](CGameApplication&, CGUILayer& gui) {
        // Reads all four labels, the empty ones too, so each comparison also shows that no text of
        // an earlier page or message was left behind.
        auto lines = [&] {
            std::vector<std::string> out;
            for (int i = 0; i < 4; ++i)
                out.push_back(toUtf8(gui.getMessageBox()->getLabel(i)->getText()));
            return out;
        };
        // Six lines at four a page make two pages: one to four, then five and six with two empty
        // labels.
        gui.showMessage(CQelString(u"one\ntwo\nthree\nfour\nfive\nsix"));
        EXPECT_EQ(lines(), (std::vector<std::string>{"one", "two", "three", "four"}));
        // The lines after the fourth are the next page: OK shows them, and
        // OK on the last page closes the box.
        bool paged = false;
        gui.getMessageBox()->receiveEvent(gui.getMessageBox()->getOkButton(), 0, 0, nullptr, &paged);
        EXPECT_TRUE(paged);
        EXPECT_TRUE(gui.getMessageBox()->isShown());
        EXPECT_EQ(lines(), (std::vector<std::string>{"five", "six", "", ""}));
        gui.showMessage(CQelString(u"one\ntwo\nthree\nfour\nfive\nsix"));
        // A new message replaces the one on show together with its unread pages. That "five" and
        // "six" are gone is proved at the end, where a single OK closes the box.
        gui.showMessage(CQelString(u"alone"));
        EXPECT_EQ(lines(), (std::vector<std::string>{"alone", "", "", ""}));
        const CIntRect box = gui.getMessageBox()->getForm()->getWindowRect();
        EXPECT_EQ(box.width(), 640);
        EXPECT_EQ(box.height(), 153);
        // Any library's message box shows here while the start screen lives.
        showMessageBox(CQelString(u"from below"), CQelString(u"Title"));
        // The text goes into the first line; the title does not take up a label.
        EXPECT_EQ(lines()[0], "from below");
        bool handled = false;
        gui.getMessageBox()->receiveEvent(gui.getMessageBox()->getOkButton(), 0, 0, nullptr, &handled);
        EXPECT_TRUE(handled);
        EXPECT_FALSE(gui.getMessageBox()->isShown());
    });
}

// A layer that exits after the start screen (the game layer hides the game
// buttons when it ends) finds no buttons left, not freed ones.
TEST_F(StartScreen, AfterTheExitNoButtonIsLeft)
{
    run({}, 800, 600, [&](CGameApplication&, CGUILayer& gui) {
        ASSERT_NE(gui.findButton(CQelString(u"Resume")), nullptr);
        gui.exit();
        EXPECT_EQ(gui.findButton(CQelString(u"Resume")), nullptr);
        // There is nothing to expect here: the call must simply find no buttons and return, where
        // a kept pointer would reach freed ones.
        gui.setGameButtonsVisible(true);
    });
}

TEST_F(StartScreen, TheMenuMusicPlaysOnEveryReturn)
{
    run({}, 800, 600, [&](CGameApplication& app, CGUILayer& gui) {
        // Lives only in this lambda and is handed over as a plain pointer, so the layer has to let
        // go of it before the end of the body.
        testsupport::RecordingSoundEngine sound;
        gui.setSoundEngine(&sound);
        // The setting is read when the layer is activated, so it is switched before the call, here
        // and again below.
        app.m_enginedata->setMusic(true);
        gui.activate();
        const int first = gui.getMusicChannel();
        EXPECT_NE(first, -1);
        // Leaving the menus gives the channel back, and -1 stands for none. The next activate
        // therefore has to start the music anew.
        gui.deactivate();
        EXPECT_EQ(gui.getMusicChannel(), -1);
        gui.activate();
        EXPECT_NE(gui.getMusicChannel(), -1);
        const std::string file = toUtf8(CGUILayer::menuMusicFile());
        // Two entries for two activations with music on. The count compares whole log lines, so a
        // play call with another file or ending would not be counted.
        EXPECT_EQ(std::count(sound.player().log.begin(), sound.player().log.end(), "play " + file + " 1"), 2);
        gui.deactivate();
        app.m_enginedata->setMusic(false);
        gui.activate();
        EXPECT_EQ(gui.getMusicChannel(), -1) << "no music with the setting off";
        // Takes the local sound engine away from the layer, which outlives it.
        gui.setSoundEngine(nullptr);
    });
}

} // namespace
#endif
