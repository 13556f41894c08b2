// The game program: the layered application on the SDL platform with a desk
// layer (the place the start screen will take) and the console layer.
//
// Keys: F1 or ` opens the console, F1 or Escape closes it, Escape on the desk
// ends the program; closing the window ends it too.
//
// Options: --frames N ends the program after N frames (tests and scripts);
// --window WxH opens a window of that many pixels (default 960x720);
// --render-check starts the game's 3D view on the window's canvas, writes
// "Render mode: deferred" or "Render mode: multitexture" to the log and
// standard output and ends the program.
// With SDL_VIDEODRIVER=dummy the platform draws with the software canvas.
//
// The game folder is the program's own folder. Before anything else starts
// the program looks there for the data it cannot run without (the bitmap
// font and the console background under hud/); when some is missing it
// names the missing folder or file and ends with exit status 1 before a
// window opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "bitmap/BitmapFile.h"
#include "canvas/Canvas.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/RefPtr.h"
#include "font/BitmapFont.h"
#include "font/QelFont.h"
#include "io/FileSystem.h"
#include "platform/sdl/SDLPlatform.h"
#include "port/GameSceneStart.h"
#include "settings/EngineData.h"
#include "settings/EngineRenderSettings.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"

namespace {

// Exit status of a start that cannot go on.
constexpr int kStartFailed = 1;

// The content names of the files the program cannot start without.
std::vector<CQelString> requiredGameData()
{
    const CQelString fonts[] = {CQelString(kDefaultFontPicture28), CQelString(kDefaultFontPicture48)};
    std::vector<CQelString> names;
    for (const CQelString& picture : fonts) {
        names.push_back(picture);
        names.push_back(picture + u"info");
    }
    names.push_back(CQelString(CConsole::kBackgroundPicture));
    return names;
}

// Empty when every required file is found through the file system;
// otherwise the message that names what is missing: the folder when it does
// not exist in the game folder, else the first missing file.
std::string findMissingGameData(const CQelString& gameFolder)
{
    const std::string folder = toUtf8(gameFolder);
    for (const CQelString& name : requiredGameData()) {
        if (fileExists(name))
            continue;
        const std::string file = toUtf8(name);
        const size_t slash = file.rfind('/');
        const std::string parent = slash == std::string::npos ? std::string() : file.substr(0, slash);
        if (!parent.empty() && !sysFileExists(gameFolder + u"/" + fromUtf8(parent)))
            return "The game data is missing: there is no folder \"" + parent + "\" in the game folder \"" + folder +
                   "\". The game folder is the program's own folder; start the program where the build put it "
                   "(build/<type>/apps/space/space), beside the data the build writes there.";
        return "The game data is incomplete: \"" + file + "\" is not in the game folder \"" + folder +
               "\". Build the program again (target space) to write the game data.";
    }
    return std::string();
}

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
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--render-check") == 0)
                m_renderCheck = true;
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

    // Mounts the game folder and looks for the data the program needs; on
    // a failure the message is in the log and on standard error.
    bool findGameData()
    {
        const CQelString programFolder = sysGetProgramFolder();
        qelLogLine("m_gamepath " + toUtf8(programFolder));
        CFileSystem::getInstance()->addArchive(programFolder, CQelString(u"filesystem"));
        const std::string missing = findMissingGameData(programFolder);
        if (missing.empty())
            return true;
        qelLogLine(missing);
        std::fprintf(stderr, "%s\n", missing.c_str());
        std::fflush(stderr);
        return false;
    }

    void init(int argc, char** argv) override
    {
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
        if (m_renderCheck) {
            checkRenderStart();
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
        }
    }

    // The start of the game's 3D view with the engine's settings: the
    // deferred mode when the canvas can run it, else the multitexture mode.
    void checkRenderStart()
    {
        qel_refptr<CEngineData> data = new CEngineData();
        CEngineRenderSettings settings(data.get());
        scenemanager::CGameSceneStart view;
        CQelCanvas* canvas = m_renderWindow ? m_renderWindow->getCanvas() : nullptr;
        const RenderModeKind kind = view.start(&settings, canvas);
        const std::string line =
            std::string("Render mode: ") + (kind == RenderModeKind::Deferred ? "deferred" : "multitexture");
        view.release();
        qelLogLine(line);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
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
    bool m_renderCheck = false;
};

} // namespace

int main(int argc, char** argv)
{
    initialiseImageLibrary();
    int result = kStartFailed;
    {
        CSpaceApplication app;
        if (app.findGameData())
            result = runApplication(&app, argc, argv);
    }
    shutdownImageLibrary();
    return result;
}
