// The started application with its start screen built on a recording
// canvas (800 x 600 unless set, the fixed test font), for the tests of the menu
// dialogs: run() hands the application and its GUI layer to the test, with
// the user save folder made; messageLine() reads the message box.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "GUILayer.h"
#include "GameApplication.h"
#include "canvas/RecordingCanvas.h"
#include "control/Label.h"
#include "font/FixedTestFont.h"
#include "menu/SmallDialogs.h"
#include "GameStartFixture.h"
#include "system/TestProcesses.h"
#include "text/TextConvert.h"

namespace spacetest {

class MenuDialogFixture : public GameStartFixture {
protected:
    void run(const std::function<void(CGameApplication&, CGUILayer&)>& test)
    {
        canvas = new testsupport::RecordingCanvas(canvasWidth, canvasHeight);
        canvas->Font()->setName(testsupport::kFixedTestFontName);
        startAndEnd({}, [&](CGameApplication& app) {
            if (beforeStartScreen)
                beforeStartScreen(app);
            CGUILayer* gui = app.getGUILayer();
            gui->setCanvas(canvas.get());
            gui->buildStartScreen();
            saves = toUtf8(app.m_usersavepath);
            maps = toUtf8(app.m_usermappath);
            std::filesystem::create_directories(saves);
            std::filesystem::create_directories(maps);
            test(app, *gui);
        });
    }
    // Line n of the message box; empty while it is hidden.
    static std::string messageLine(CGUILayer& gui, int n = 0)
    {
        return gui.getMessageBox()->isShown() ? toUtf8(gui.getMessageBox()->getLabel(n)->getText()) : "";
    }
    // The message box's text, its lines (wrapped at blanks) joined by blanks.
    static std::string messageText(CGUILayer& gui)
    {
        std::string text;
        for (int n = 0; n < CMessageBox::kLines; ++n) {
            const std::string line = messageLine(gui, n);
            if (!line.empty())
                text += (text.empty() ? "" : " ") + line;
        }
        return text;
    }
    // A picture made by ImageMagick: convert <arguments...> <file>.
    static void convert(std::vector<std::string> arguments, const std::string& file)
    {
        arguments.insert(arguments.begin(), "convert");
        arguments.push_back(file);
        const testsupport::ProgramRun made = testsupport::runProcess(arguments);
        ASSERT_TRUE(made.exited && made.exitStatus == 0) << made.output;
    }

    // What runs before the start screen is built; the canvas size.
    std::function<void(CGameApplication&)> beforeStartScreen;
    int canvasWidth = 800, canvasHeight = 600;
    std::string saves, maps;
    testsupport::FixedTestFontInstall font;
    qel_refptr<testsupport::RecordingCanvas> canvas;
};

} // namespace spacetest
