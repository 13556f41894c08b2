#include "GuiTool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "application/Application.h"
#include "bitmap/BitmapFile.h"
#include "canvas/Canvas.h"
#include "io/FileSystem.h"
#include "platform/Keys.h"
#include "platform/sdl/SDLPlatform.h"
#include "text/TextConvert.h"

namespace guitool {

void CDesktopLayer::init()
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    m_desktop = new CEDesktop(canvas);
    fill(m_desktop.get());
}

void CDesktopLayer::onThink(double dt)
{
    m_dt = dt;
    CQelComputer* computer = getComputer();
    if (CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr) {
        if (keyboard->isKeyDown(QelKey::Escape))
            computer->requestQuit();
    }
    if (m_desktop)
        m_desktop->handleInput();
}

void CDesktopLayer::paint(CQelCanvas* canvas)
{
    if (!canvas || !m_desktop)
        return;
    canvas->setClearColor(CVector4(0.0f, 0.0f, 1.0f, 1.0f));
    canvas->clear();
    canvas->setDrawMode(3);
    m_desktop->paint(m_dt);
    painted();
}

void CDesktopLayer::exit()
{
    m_form = nullptr;
    m_desktop = nullptr;
}

std::string rectText(const CIntRect& r)
{
    return std::to_string(r.m_min.x) + "," + std::to_string(r.m_min.y) + "," + std::to_string(r.m_max.x) + "," +
           std::to_string(r.m_max.y);
}

namespace {

class CToolApplication : public CStateApplication {
public:
    CToolApplication(const CQelString& title, const std::function<CAppLayer*(CStateApplication*)>& makeLayer)
        : m_title(title), m_makeLayer(makeLayer)
    {
    }

    void parseArguments(int argc, char** argv) override
    {
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--frames") == 0)
                m_frameLimit = std::atoi(argv[++i]);
    }

    void init(int argc, char** argv) override
    {
        linkSDLPlatform();
        if (!createComputer(CQelString(sdlPlatformName)))
            return;
        addState(m_makeLayer(this));
        m_current = 0;
        CStateApplication::init(argc, argv);
        if (m_renderWindow)
            m_renderWindow->setTitle(m_title);
    }

    TScreenMode getScreenMode() override { return TScreenMode(960, 720, 24); }

    bool step(double dt) override
    {
        if (m_frameLimit > 0 && ++m_frames >= m_frameLimit)
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
        return CStateApplication::step(dt);
    }

private:
    CQelString m_title;
    std::function<CAppLayer*(CStateApplication*)> m_makeLayer;
    int m_frameLimit = 0;
    int m_frames = 0;
};

} // namespace

int run(int argc, char** argv, const char* name, const CQelString& title,
        const std::function<CAppLayer*(CStateApplication*)>& makeLayer)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <skin folder> [<game folder>] [--frames N]\n", name);
        return 2;
    }
    initialiseImageLibrary();
    // The file system takes whole paths.
    const auto mount = [](const char* folder) {
        const std::string path = std::filesystem::absolute(folder).lexically_normal().string();
        CFileSystem::getInstance()->addArchive(fromUtf8(path), CQelString(u"filesystem"));
    };
    mount(argv[1]);
    if (argc > 2 && argv[2][0] != '-')
        mount(argv[2]);
    int result = 0;
    {
        CToolApplication app(title, makeLayer);
        result = runApplication(&app, argc, argv);
    }
    shutdownImageLibrary();
    return result;
}

} // namespace guitool
