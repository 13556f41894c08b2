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
#include <string>

#include "GuiTool.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "painter/Painter.h"
#include "painter/StdPainters.h"
#include "window/Window.h"

namespace {

using guitool::rectText;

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

class CShowLayer : public guitool::CDesktopLayer {
public:
    using CDesktopLayer::CDesktopLayer;

protected:
    void fill(CEDesktop* desktop) override
    {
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

    // The layout line, when it changed.
    void painted() override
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

private:
    CSelectionPrinter m_printer;
    std::string m_last;
};

} // namespace

int main(int argc, char** argv)
{
    return guitool::run(argc, argv, "gui_show", CQelString(u"Orbendal GUI"),
                        [](CStateApplication* app) { return new CShowLayer(app); });
}
