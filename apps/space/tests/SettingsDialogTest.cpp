// The settings dialog as the start screen hosts it: the restart message and
// the screen mode on OK, Cancel's revert, the form over the whole desktop.
#include <gtest/gtest.h>

#include <string>

#include "control/Button.h"
#include "control/ScrollBar.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "form/Form.h"
#include "gui-description/Description.h"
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

} // namespace
