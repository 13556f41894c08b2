// gui_show: a desktop of the standard look on the SDL platform's OpenGL
// canvas, for looking at the GUI and for the end-to-end tests: one form with
// a caption bar, a menu line and some panels, driven by mouse and keyboard.
//
//   gui_show <skin folder> [<game folder>] [--frames N]
//
// The skin folder holds hud/... (the game folder or the tests' flat-colour
// skin); the game folder, when given, provides the bitmap font. The window
// is 960 x 720 with the caption "Orbendal GUI"; Escape ends the program.
//
// After every frame whose layout changed the program writes one line to
// standard output (flushed), the rectangles as left,top,right,bottom in
// window pixels:
//   layout form=... client=... line=... entry=... popup=... open=0|1
// form: the form; client: its client area; line: the menu line; entry: the
// first entry of the menu line; popup: the first row of that entry's popup
// (as last painted); open: whether that entry is open. A menu selection
// writes "selected <identifier>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "application/Application.h"
#include "application/StateApplication.h"
#include "bitmap/BitmapFile.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "core/RefPtr.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "io/FileSystem.h"
#include "painter/Painter.h"
#include "painter/StdPainters.h"
#include "platform/Keys.h"
#include "platform/sdl/SDLPlatform.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {

// A panel filled with one colour, its children on top.
class CFillPainter : public CEPanelPainter {
public:
    explicit CFillPainter(const CVector3& colour) : m_colour(colour) {}

    void paint(CEBaseWindow* window, CQelCanvas* canvas) override
    {
        const CIntRect r = window->getWindowRect();
        canvas->Brush()->setColor(m_colour);
        canvas->Brush()->setAlpha(1.0f);
        canvas->RectangleFill(static_cast<float>(r.m_min.x), static_cast<float>(r.m_min.y),
                              static_cast<float>(r.m_max.x), static_cast<float>(r.m_max.y), di_normal());
        auto* container = dynamic_cast<CEBaseContainer*>(window);
        const CIntRect inner = container ? container->getInnerRect() : r;
        canvas->PushWindow(static_cast<float>(inner.m_min.x), static_cast<float>(inner.m_min.y),
                           static_cast<float>(inner.m_max.x), static_cast<float>(inner.m_max.y));
        window->paintChildren();
        canvas->PopWindow();
    }

private:
    CVector3 m_colour;
};

class CSelectionPrinter : public CQelOB {
public:
    int receiveEvent(CQelOB*, int type, int param, CQelOB*, bool*) override
    {
        if (type == 0) {
            std::printf("selected %d\n", param);
            std::fflush(stdout);
        }
        return 0;
    }
};

std::string rectText(const CIntRect& r)
{
    return std::to_string(r.m_min.x) + "," + std::to_string(r.m_min.y) + "," + std::to_string(r.m_max.x) + "," +
           std::to_string(r.m_max.y);
}

class CShowLayer : public CAppLayer {
public:
    using CAppLayer::CAppLayer;

    void init() override
    {
        CQelCanvas* canvas = getCanvas();
        if (!canvas)
            return;
        m_desktop = new CEDesktop(canvas);
        CEDesktop* desktop = m_desktop.get();
        m_form = new CEForm(desktop, nullptr, new CEStdFormPainter());
        m_form->setCaption(CQelString(u"Forms"));
        m_form->setBounds(200, 150, 480, 360);

        auto* menu = new CEMenu(desktop, m_form);
        CEMenuItem* file = menu->getRootItem()->addItem(CQelString(u"File"));
        file->addItem(CQelString(u"Open"), 1);
        file->addItem(CQelString(u"-"), 0);
        file->addItem(CQelString(u"Checked"), 2)->setChecked(true);
        CEMenuItem* recent = file->addItem(CQelString(u"Recent"), 0);
        recent->addItem(CQelString(u"First"), 3);
        recent->addItem(CQelString(u"Second"), 4);
        CEMenuItem* view = menu->getRootItem()->addItem(CQelString(u"View"));
        view->addItem(CQelString(u"Zoom"), 5);
        menu->eventReceiver = &m_printer;
        m_form->setMenu(menu);

        // A red panel inside the client area, a green one that runs past its
        // right and bottom edges (the form clips it), each with a smaller
        // panel inside.
        auto* red = new CEPanel(desktop, m_form, new CFillPainter(CVector3(1.0f, 0.0f, 0.0f)));
        red->setBounds(10, 10, 140, 100);
        red->setBorder(10);
        auto* inner = new CEPanel(desktop, red, new CFillPainter(CVector3(1.0f, 1.0f, 0.0f)));
        inner->setBounds(0, 0, 40, 40);
        auto* green = new CEPanel(desktop, m_form, new CFillPainter(CVector3(0.0f, 1.0f, 0.0f)));
        green->setBounds(360, 200, 300, 300);
        auto* plain = new CEPanel(desktop, m_form, new CEStdPanelPainter());
        plain->setBounds(180, 10, 100, 100);
        m_form->show(false);
    }

    void onThink(double dt) override
    {
        m_dt = dt;
        CQelComputer* computer = getComputer();
        if (CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr) {
            // Escape ends the program; everything else goes to the desktop.
            if (keyboard->isKeyDown(QelKey::Escape))
                computer->requestQuit();
        }
        if (m_desktop)
            m_desktop->handleInput();
    }

    void paint(CQelCanvas* canvas) override
    {
        if (!canvas || !m_desktop)
            return;
        canvas->setClearColor(CVector4(0.0f, 0.0f, 1.0f, 1.0f));
        canvas->clear();
        canvas->setDrawMode(3);
        m_desktop->paint(m_dt);
        report();
    }

    void exit() override
    {
        m_form = nullptr;
        m_desktop = nullptr;
    }

private:
    void report()
    {
        CEMenu* menu = m_form->getMenu();
        CEMenuItem* entry = menu->getRootItem()->getItem(0);
        const CIntRect form = m_form->getWindowRect();
        const CIntRect client = m_form->getInnerRect();
        const int lineHeight = menu->getStoredLineHeight();
        const CIntRect line(client.m_min.x, client.m_min.y - lineHeight, client.m_max.x, client.m_min.y);
        const std::string text = "layout form=" + rectText(form) + " client=" + rectText(client) +
                                 " line=" + rectText(line) + " entry=" + rectText(entry->getRect()) +
                                 " popup=" + rectText(entry->getItem(0)->getRect()) +
                                 " open=" + (entry->isDown() ? "1" : "0");
        if (text == m_last)
            return;
        m_last = text;
        std::printf("%s\n", text.c_str());
        std::fflush(stdout);
    }

    qel_refptr<CEDesktop> m_desktop;
    CEForm* m_form = nullptr;
    CSelectionPrinter m_printer;
    double m_dt = 0.0;
    std::string m_last;
};

class CShowApplication : public CStateApplication {
public:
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
        addState(new CShowLayer(this));
        m_current = 0;
        CStateApplication::init(argc, argv);
        if (m_renderWindow)
            m_renderWindow->setTitle(CQelString(u"Orbendal GUI"));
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
    int m_frameLimit = 0;
    int m_frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: gui_show <skin folder> [<game folder>] [--frames N]\n");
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
        CShowApplication app;
        result = runApplication(&app, argc, argv);
    }
    shutdownImageLibrary();
    return result;
}
