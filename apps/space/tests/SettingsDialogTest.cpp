// The settings dialog as the start screen hosts it: the restart message and
// the screen mode on OK, Cancel's revert, the form over the whole desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "control/Button.h"
#include "control/HotKey.h"
#include "control/ScrollBar.h"
#include "control/Label.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineGUIRows.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "form/Form.h"
#include "gui-description/Description.h"
#include "gui-description/SettingsUpdate.h"
#include "io/ObjectFile.h"
#include "settings/EngineData.h"
#include "support/MenuDialogFixture.h"
#include "window/Window.h"

namespace {

class SettingsDialog : public spacetest::MenuDialogFixture {
protected:
    static CEngineGUIElement* row(CEngineSettingsDialog& dialog, const char* pageName, const char* name)
    {
        CEngineGUIElement* book = dialog.getBuilder()->getRootElement();
        for (int i = 0; i < book->getChildCount(); ++i) {
            CEngineGUIElement* page = book->getChild(i);
            if (toUtf8(page->getDescription()->getName()) != pageName)
                continue;
            for (int j = 0; j < page->getChildCount(); ++j)
                if (toUtf8(page->getChild(j)->getDescription()->getName()) == name)
                    return page->getChild(j);
        }
        return nullptr;
    }
    static void chooseMode(CEngineSettingsDialog& dialog, int index)
    {
        CEngineGUIElement* resolution = row(dialog, "Game", "Video Resolution");
        ASSERT_NE(resolution, nullptr);
        auto* bar = static_cast<CEScrollBar*>(resolution->getControl());
        bar->setPosition(static_cast<float>(index));
        resolution->receiveEvent(bar, GuiEventScrollChanged, 0, nullptr, nullptr);
    }
};

TEST_F(SettingsDialog, OkTellsOfARestartAndWritesTheScreenModeCancelReverts)
{
    canvasWidth = 1280;
    canvasHeight = 720;
    run([&](CGameApplication& app, CGUILayer& gui) {
        CEngineSettingsDialog* dialog = gui.getSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Configure")), 0, 0, nullptr, &handled);
        CEForm* form = dialog->getForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isVisible());
        EXPECT_EQ(form->getWindowRect(), CIntRect(0, 0, 1280, 720));
        const int h = form->getInnerRect().height();
        EXPECT_EQ(dialog->getOKButton()->getWindowRect().m_min.y, h - 30);
        EXPECT_EQ(dialog->getCancelButton()->getWindowRect().m_min.y, h - 30);

        // Nothing changed: no message.
        dialog->ok();
        EXPECT_FALSE(gui.getMessageBox()->isShown());

        // The headless screen's fourth mode is 1024 x 768 x 24.
        dialog->open();
        chooseMode(*dialog, 3);
        dialog->ok();
        EXPECT_EQ(messageLine(gui),
                  "You change some settings which will only take effect after you restarted the game!");
        EXPECT_EQ(app.m_displaymode, 3);
        EXPECT_EQ(app.m_enginedata->getScreenWidth(), 1024);
        EXPECT_EQ(app.m_enginedata->getScreenHeight(), 768);
        EXPECT_EQ(app.m_enginedata->getColorDepth(), 24);
        gui.getMessageBox()->hide();

        // Cancel keeps the mode as it was.
        dialog->open();
        chooseMode(*dialog, 4);
        dialog->cancel();
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(app.m_displaymode, 3);
        EXPECT_EQ(app.m_enginedata->getScreenWidth(), 1024);
        EXPECT_FALSE(gui.getMessageBox()->isShown());
    });
}

// OK writes "config.cfg" at once: a program killed afterwards never saves at
// its end, and still starts with the changed key. A new configuration's
// dialog shows the weapon keys beside the wheel; a file that cannot be
// written is told on screen.
TEST_F(SettingsDialog, OkWritesTheConfigurationAtOnceAndShowsTheNewDefaults)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        CEngineSettingsDialog* dialog = gui.getSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Configure")), 0, 0, nullptr, &handled);
        CEngineGUIElement* next = row(*dialog, "Action Keys", "Next Weapon");
        ASSERT_NE(next, nullptr);
        auto* key = static_cast<CEHotKey*>(next->getControl());
        EXPECT_EQ(key->getKeyCode(), QelKey::PageUp);
        EXPECT_EQ(static_cast<CEHotKey*>(next->getSecondControl())->getKeyCode(), QelKey::MouseWheelUp);

        const std::string file = toUtf8(app.m_configpath) + "config.cfg";
        std::filesystem::remove(file);
        key->onKeyDown(QelKey::letter('N'), 0);
        dialog->receiveEvent(dialog->getOKButton(), GuiEventAction, 0, nullptr, &handled);
        EXPECT_FALSE(dialog->getForm()->isVisible());
        CQelOB* loaded = nullptr;
        ASSERT_EQ(loadObjectFromBinaryFile(fromUtf8(file), nullptr, &loaded), 0) << "OK wrote no " << file;
        qel_refptr<CEngineData> stored(dynamic_cast<CEngineData*>(loaded));
        ASSERT_NE(stored.get(), nullptr);
        EXPECT_EQ(stored->getKeyNextWeapon(), THotKey(QelKey::letter('N'), QelKey::MouseWheelUp));
        EXPECT_FALSE(gui.getMessageBox()->isShown());

        // The file's place is taken by a folder: OK says the settings hold
        // until the end, and the folder is left alone.
        std::filesystem::remove(file);
        std::filesystem::create_directories(file + "/taken");
        dialog->open();
        key->onKeyDown(QelKey::letter('M'), 0);
        dialog->ok();
        EXPECT_EQ(messageText(gui), toUtf8(CQelString(CGUILayer::kSettingsNotSaved)));
        EXPECT_EQ(app.m_enginedata->getKeyNextWeapon().key, QelKey::letter('M'));
        EXPECT_TRUE(std::filesystem::is_directory(file + "/taken"));
        std::filesystem::remove_all(file);
    });
}

// The render mode a first start chose for a renderer that draws on the
// processor is what the dialog shows, and OK keeps it.
TEST_F(SettingsDialog, ShowsTheRenderModeAFirstStartChose)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        ASSERT_FALSE(app.hadStoredEngineSettings());
        ASSERT_TRUE(app.fitFirstStartToRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Configure")), 0, 0, nullptr, &handled);
        CEngineSettingsDialog* dialog = gui.getSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        auto* mode = dynamic_cast<CEngineGUILabel*>(row(*dialog, "Game", "RenderMode"));
        ASSERT_NE(mode, nullptr);
        ASSERT_NE(mode->getValueLabel(), nullptr);
        EXPECT_EQ(toUtf8(mode->getValueLabel()->getText()), "RM_NOSHADER");
        dialog->ok();
        EXPECT_EQ(app.m_enginedata->getRenderMode(), 1);
    });
}

// A preset stores its values in the settings as it is pressed, so the
// commit finds nothing pending; OK still writes them to "config.cfg" and
// tells the player that they take effect after a restart.
TEST_F(SettingsDialog, OkAfterAPresetWritesItsValuesAndTellsOfTheRestart)
{
    run([&](CGameApplication& app, CGUILayer& gui) {
        CEngineSettingsDialog* dialog = gui.getSettingsDialog();
        ASSERT_NE(dialog, nullptr);
        bool handled = false;
        gui.receiveEvent(gui.findButton(CQelString(u"Configure")), 0, 0, nullptr, &handled);
        CEngineGUIElement* book = dialog->getBuilder()->getRootElement();
        CEngineGUIPanel* graphic = nullptr;
        for (int i = 0; i < book->getChildCount() && !graphic; ++i)
            if (toUtf8(book->getChild(i)->getDescription()->getName()) == "Graphic")
                graphic = dynamic_cast<CEngineGUIPanel*>(book->getChild(i));
        ASSERT_NE(graphic, nullptr);
        CEButton* low = graphic->getPresetButton(CSettingsUpdateInterface::PresetLow);
        ASSERT_NE(low, nullptr);
        ASSERT_NE(app.m_enginedata->getLODAreaOfInterest(), 2) << "a fresh configuration is not Low already";

        const std::string file = toUtf8(app.m_configpath) + "config.cfg";
        std::filesystem::remove(file);
        graphic->receiveEvent(low, GuiEventAction, 0, nullptr, &handled);
        dialog->receiveEvent(dialog->getOKButton(), GuiEventAction, 0, nullptr, &handled);
        CQelOB* loaded = nullptr;
        ASSERT_EQ(loadObjectFromBinaryFile(fromUtf8(file), nullptr, &loaded), 0) << "OK wrote no " << file;
        qel_refptr<CEngineData> stored(dynamic_cast<CEngineData*>(loaded));
        ASSERT_NE(stored.get(), nullptr);
        EXPECT_EQ(stored->getLODAreaOfInterest(), 2);
        EXPECT_EQ(stored->getLODMaxFarTerrain(), 1);
        EXPECT_EQ(messageLine(gui),
                  "You change some settings which will only take effect after you restarted the game!");
        gui.getMessageBox()->hide();

        // Low again changes nothing: no notice.
        gui.receiveEvent(gui.findButton(CQelString(u"Configure")), 0, 0, nullptr, &handled);
        graphic->receiveEvent(low, GuiEventAction, 0, nullptr, &handled);
        dialog->receiveEvent(dialog->getOKButton(), GuiEventAction, 0, nullptr, &handled);
        EXPECT_FALSE(gui.getMessageBox()->isShown());
    });
}

} // namespace
