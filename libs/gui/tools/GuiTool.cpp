/*
 * Runs a GUI tool from its command line to its exit code. After checking the arguments, run mounts
 * the folders and starts an application whose init creates the computer and adds the tool's single
 * layer. That layer creates the desktop, feeds it input in onThink and paints it with the time
 * step kept from there. The image library is started before the application exists and shut down
 * after it is destroyed.
 */
#include "GuiTool.h"

#include <cmath>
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

namespace {

// The tools' desktop: a press of Escape ends the program instead of reaching
// a window.
class CToolDesktop : public CEDesktop {
public:
    using CEDesktop::CEDesktop;

    void keyEvent(const TKeyEvent& event) override
    {
        // Only the press is taken; the release of Escape still goes on to the base desktop.
        if (event.key == QelKey::Escape && (event.flags & TKeyEvent::FlagPressed)) {
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
            return;
        }
        CEDesktop::keyEvent(event);
    }
};

} // namespace

void CDesktopLayer::init()
{
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    m_desktop = new CToolDesktop(canvas);
    fill(m_desktop.get());
}

void CDesktopLayer::onThink(double dt)
{
    // Kept for paint, which is given no time step of its own.
    m_dt = dt;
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
    // A plain pointer to a form on the desktop, so it is cleared before the desktop is released.
    m_form = nullptr;
    m_desktop = nullptr;
}

std::string rectText(const CIntRect& r)
{
    return std::to_string(r.m_min.x) + "," + std::to_string(r.m_min.y) + "," + std::to_string(r.m_max.x) + "," +
           std::to_string(r.m_max.y);
}

CIntRect CDesktopLayer::toWindow(const CIntRect& r)
{
    CQelCanvas* canvas = getCanvas();
    const int width = canvas ? canvas->getWidth() : 0, height = canvas ? canvas->getHeight() : 0;
    const int pixelsWide = canvas ? canvas->getPixelWidth() : 0, pixelsHigh = canvas ? canvas->getPixelHeight() : 0;
    // Without a usable canvas size the rectangle comes back unscaled, which also keeps the
    // divisions below from dividing by 0.
    if (width <= 0 || height <= 0 || pixelsWide <= 0 || pixelsHigh <= 0)
        return r;
    // Edges are scaled one by one, so rectangles that share an edge still share it after rounding.
    // From 960 to 800 pixels wide, 101 becomes 84.17 and rounds to 84.
    const auto x = [&](int v) { return static_cast<int>(std::lround(double(v) * pixelsWide / width)); };
    const auto y = [&](int v) { return static_cast<int>(std::lround(double(v) * pixelsHigh / height)); };
    return CIntRect(x(r.m_min.x), y(r.m_min.y), x(r.m_max.x), y(r.m_max.y));
}

namespace {

class CToolApplication : public CStateApplication {
public:
    CToolApplication(const CQelString& title, const TScreenMode& size,
                     const std::function<CAppLayer*(CStateApplication*)>& makeLayer)
        : m_title(title), m_size(size), m_makeLayer(makeLayer)
    {
    }

    void parseArguments(int argc, char** argv) override
    {
        // Text that is not a number gives 0, which means no limit.
        if (const char* frames = optionValue(argc, argv, "--frames"))
            m_frameLimit = std::atoi(frames);
    }

    void init(int argc, char** argv) override
    {
        linkSDLPlatform();
        // On failure no layer is added and the base init does not run.
        if (!createComputer(CQelString(sdlPlatformName)))
            return;
        addState(m_makeLayer(this));
        m_current = 0;
        CStateApplication::init(argc, argv);
        if (m_renderWindow)
            m_renderWindow->setTitle(m_title);
    }

    TScreenMode getScreenMode() override { return m_size; }

    bool step(double dt) override
    {
        // With a limit of 3, the third step requests the quit and still runs the base step below.
        if (m_frameLimit > 0 && ++m_frames >= m_frameLimit)
            if (CQelComputer* computer = getComputer())
                computer->requestQuit();
        return CStateApplication::step(dt);
    }

private:
    CQelString m_title;
    TScreenMode m_size;
    std::function<CAppLayer*(CStateApplication*)> m_makeLayer;
    int m_frameLimit = 0;
    int m_frames = 0;
};

// "WxH" with both between 64 and 8192.
bool parseSize(const char* text, TScreenMode& size)
{
    int width = 0, height = 0;
    char end = 0;
    // The trailing %c catches leftovers: "800x600" fills two fields and passes, "800x600a" fills
    // three and is refused.
    if (std::sscanf(text, "%dx%d%c", &width, &height, &end) != 2)
        return false;
    if (width < 64 || height < 64 || width > 8192 || height > 8192)
        return false;
    size = TScreenMode(width, height, 24);
    return true;
}

} // namespace

const char* optionValue(int argc, char** argv, const char* option)
{
    // Stops before the last argument, because an option there has no value after it. The first
    // match wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    return nullptr;
}

int run(int argc, char** argv, const char* name, const CQelString& title,
        const std::function<CAppLayer*(CStateApplication*)>& makeLayer)
{
    TScreenMode size(960, 720, 24);
    const char* sizeText = optionValue(argc, argv, "--size");
    // The count is tested first, so argv[1] is read only when given. Options must follow the skin
    // folder, and a bad size is refused before anything is started.
    if (argc < 2 || argv[1][0] == '-' || (sizeText && !parseSize(sizeText, size))) {
        std::fprintf(stderr, "usage: %s <skin folder> [<game folder>] [--frames N] [--size WxH]\n", name);
        return 2;
    }
    initialiseImageLibrary();
    // The file system takes whole paths.
    const auto mount = [](const char* folder) {
        // Relative folders are resolved against the current directory.
        const std::string path = std::filesystem::absolute(folder).lexically_normal().string();
        CFileSystem::getInstance()->addArchive(fromUtf8(path), CQelString(u"filesystem"));
    };
    mount(argv[1]);
    // A second argument that starts with a dash is an option, not the game folder.
    if (argc > 2 && argv[2][0] != '-')
        mount(argv[2]);
    int result = 0;
    {
        // The inner block destroys the application before the image library shuts down.
        CToolApplication app(title, size, makeLayer);
        result = runApplication(&app, argc, argv);
    }
    shutdownImageLibrary();
    return result;
}

} // namespace guitool
