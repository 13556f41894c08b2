// The game program: the layered application on the SDL platform with a desk
// layer (the place the start screen will take) and the console layer.
//
// Keys: F1 or ` opens the console, F1 or Escape closes it, Escape on the desk
// ends the program; closing the window ends it too.
//
// Options: --frames N ends the program after N frames (tests and scripts);
// --window WxH opens a window of that many pixels (default 960x720).
// With SDL_VIDEODRIVER=dummy the platform draws with the software canvas.
#include <cstdlib>
#include <cstring>
#include <string>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "bitmap/BitmapFile.h"
#include "canvas/Canvas.h"
#include "console/Console.h"
#include "core/Log.h"
#include "font/QelFont.h"
#include "io/FileSystem.h"
#include "platform/sdl/SDLPlatform.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

bool opensConsole(const TKeyEvent& e) { return e.key == QelKey::F1 || e.character == u'`'; }

class CDeskLayer : public CAppLayer {
public:
    explicit CDeskLayer(CStateApplication* app) : CAppLayer(app) {}

    void setConsole(CAppLayer* console) { m_console = console; }

    void onThink(double) override
    {
        CQelComputer* computer = getComputer();
        CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
        if (!keyboard)
            return;
        while (keyboard->hasEvents()) {
            const TKeyEvent e = keyboard->popEvent();
            if (!e.isPressed())
                continue;
            if (opensConsole(e) && m_console)
                m_application->switchState(m_console);
            else if (e.key == QelKey::Escape)
                computer->requestQuit();
        }
        // Mouse events nobody uses would fill the queue.
        if (CQelMouse* mouse = computer->getMouse(0))
            while (mouse->hasEvents())
                mouse->popEvent();
    }
    void paint(CQelCanvas* canvas) override { draw(canvas); }
    void paintBackground(CQelCanvas* canvas) override { draw(canvas); }

private:
    void draw(CQelCanvas* canvas)
    {
        if (!canvas)
            return;
        canvas->setClearColor(CVector4(0.05f, 0.07f, 0.12f, 1.0f));
        canvas->clear();
        canvas->setDrawMode(3);
        CQelFont* font = canvas->Font();
        font->setSize(28.0f);
        font->setColor(CVector3(0.9f, 0.85f, 0.6f));
        canvas->TextOutXY(40.0f, 40.0f, CQelString(u"Orbendal"));
        font->setSize(14.0f);
        font->setColor(CVector3(0.8f, 0.8f, 0.8f));
        canvas->TextOutXY(40.0f, 90.0f, CQelString(u"F1: console    Escape: quit"));
        font->setSize(8.0f);
        canvas->setDrawMode(0);
    }

    CAppLayer* m_console = nullptr;
};

class CSpaceConsole : public CConsole {
public:
    CSpaceConsole(CStateApplication* app, CAppLayer* desk) : CConsole(app, nullptr), m_desk(desk) {}

    bool handleKey(const TKeyEvent& e) override
    {
        if (e.key == QelKey::F1 || e.key == QelKey::Escape) {
            m_application->switchState(m_desk);
            return true;
        }
        return CConsole::handleKey(e);
    }

private:
    CAppLayer* m_desk;
};

class CSpaceApplication : public CStateApplication {
public:
    void parseArguments(int argc, char** argv) override
    {
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "--frames") == 0)
                m_frameLimit = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--window") == 0) {
                int w = 0, h = 0;
                if (std::sscanf(argv[++i], "%dx%d", &w, &h) == 2 && w >= 64 && h >= 64 && w <= 8192 && h <= 8192)
                    m_mode = TScreenMode(w, h, 24);
            }
        }
    }

    void init(int argc, char** argv) override
    {
        const CQelString programFolder = sysGetProgramFolder();
        qelLogLine("m_gamepath " + toUtf8(programFolder));
        CFileSystem::getInstance()->addArchive(programFolder, CQelString(u"filesystem"));

        linkSDLPlatform();
        if (!createComputer(CQelString(sdlPlatformName)))
            return;
        auto* desk = new CDeskLayer(this);
        auto* console = new CSpaceConsole(this, desk);
        desk->setConsole(console);
        addState(desk);
        addState(console);
        m_current = 0;
        CStateApplication::init(argc, argv);
        if (m_renderWindow)
            m_renderWindow->setTitle(CQelString(kSDLWindowCaption));
        console->getStream()->writeString(CQelString(u"Console ready. Press F1 or Escape to close it.\n"));
    }

    TScreenMode getScreenMode() override { return m_mode; }

    // The icon must be set before the window exists.
    void createRenderWindow() override
    {
        if (m_screen)
            m_screen->setIcon(sysGetProgramFolder() + CQelString(u"/icon.bmp"));
        CStateApplication::createRenderWindow();
    }

    bool step(double dt) override
    {
        if (m_frameLimit > 0 && ++m_frames >= m_frameLimit)
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
        return CStateApplication::step(dt);
    }

private:
    TScreenMode m_mode{960, 720, 24};
    int m_frameLimit = 0;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    initialiseImageLibrary();
    int result;
    {
        CSpaceApplication app;
        result = runApplication(&app, argc, argv);
    }
    shutdownImageLibrary();
    return result;
}
