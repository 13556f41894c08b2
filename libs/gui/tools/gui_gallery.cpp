// gui_gallery: every control of the toolkit in each of its states, with the
// standard look, on the SDL platform's OpenGL canvas. For looking at the
// controls and for the end-to-end check of gui_tests.
//
//   gui_gallery <skin folder> [<game folder>] [--frames N] [--size WxH]
//
// The skin folder holds hud/... (the game folder or the tests' flat-colour
// skin); the game folder, when given, provides the bitmap font. The window
// is 960 x 720 (or the size given, showing the same canvas scaled) with the
// caption "Orbendal Gallery"; Escape ends the program.
//
// One form with a caption bar fills the window; its controls stand in rows
// (the states a program can set: pressed, disabled, focused, checked,
// hidden, the fill of a bar). Skinned controls are at least 32 high, so the
// 32 x 32 skins are never drawn smaller than they are (no mipmap blends). Hover and a press by the mouse come from the
// pointer. A status bar docks to the bottom of the form.
//
// Output on standard output, flushed per line:
//   control <name> <left>,<top>,<right>,<bottom>   (window pixels)
// for every shown control after every frame whose layout changed (once the
// form is laid out), and for a few parts of controls (the selected rows of
// the list and the tree, the expand box of the tree's first item), then
//   ready
// and, whenever a control sends its action event,
//   action <name> <parameter>
// followed for an edit by " text=<its text> cursor=<caret index>".
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GuiTool.h"
#include "control/Bevel.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/ListBox.h"
#include "control/Notebook.h"
#include "control/ProgressBar.h"
#include "control/ScrollBar.h"
#include "control/ScrollBox.h"
#include "control/StatusBar.h"
#include "control/TreeView.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "layout/BorderLayout.h"
#include "layout/GridLayout.h"
#include "layout/LayerLayout.h"
#include "layout/TextLayout.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdEditPainters.h"
#include "painter/StdListPainters.h"
#include "painter/StdPainters.h"
#include "painter/StdScrollPainters.h"
#include "platform/Keys.h"
#include "text/TextConvert.h"
#include "text/TextJoin.h"
#include "window/Window.h"

namespace {


// Prints the action events of one control.
class CActionPrinter : public CQelOB {
public:
    explicit CActionPrinter(std::string name) : m_name(std::move(name)) {}
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB*, bool*) override
    {
        if (type != GuiEventAction)
            return 0;
        std::string line = "action " + m_name + " " + std::to_string(param);
        if (auto* edit = dynamic_cast<CEEdit*>(sender))
            line += " text=" + toUtf8(edit->getCaption()) + " cursor=" + std::to_string(edit->getSelectionStart());
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    std::string m_name;
};

// Lays the form out again when its client area moved (the caption height is
// measured at the first paint).
class CRelayout : public CQelOB {
public:
    int receiveEvent(CQelOB* sender, int type, int, CQelOB*, bool*) override
    {
        if (type == GuiEventChanged)
            if (auto* form = dynamic_cast<CEForm*>(sender))
                form->requestParentLayout();
        return 0;
    }
};

// A button that always shows pressed (a press needs the mouse otherwise).
class CShownPressedButton : public CEButton {
public:
    using CEButton::CEButton;
    void paint() override
    {
        m_pressed = true;
        CEButton::paint();
    }
};

CQelString text(const std::string& s) { return fromUtf8(s); }

class CGalleryLayer : public guitool::CDesktopLayer {
public:
    using CDesktopLayer::CDesktopLayer;

protected:
    void fill(CEDesktop* desktop) override
    {
        m_form = new CEForm(desktop, nullptr, new CEStdFormPainter());
        m_form->setCaption(CQelString(u"Gallery"));
        m_form->setBounds(0, 0, 960, 720);
        m_form->setMovable(false);
        m_form->setSizeable(false);
        m_form->eventReceiver = &m_relayout;
        addButtons();
        addCheckBoxes();
        addLabelsAndBevels();
        addBars();
        addEdits();
        addLayouts();
        addScrolling();
        addCollections();
        m_form->show(false);
    }

    void painted() override { report(); }

private:
    // Registers a control under its name, with an action printer as its key
    // handler.
    template <class T>
    T* show(const std::string& name, T* window)
    {
        m_printers.push_back(std::make_unique<CActionPrinter>(name));
        window->setKeyHandler(m_printers.back().get());
        return watch(name, window);
    }
    // Reports the control's rectangle only (its key handler stays).
    template <class T>
    T* watch(const std::string& name, T* window)
    {
        m_shown.push_back({name, window});
        return window;
    }
    // The same at (x, y) of its parent's client area.
    template <class T>
    T* place(const std::string& name, T* window, int x, int y, int width, int height)
    {
        window->setBounds(x, y, width, height);
        return show(name, window);
    }

    // Row 1: a button of every skin style; row 2: the button states.
    void addButtons()
    {
        CEDesktop* d = m_desktop.get();
        for (int style = 0; style <= 10; ++style) {
            auto* b = place(qel_text::concat("button", std::to_string(style)),
                            new CEButton(d, m_form, new CEStdButtonPainter(style)), 10 + 84 * style, 10, 80, 32);
            b->setCaption(text(qel_text::concat("B", std::to_string(style))));
        }
        place("pressed", new CShownPressedButton(d, m_form, new CEStdButtonPainter(0)), 10, 50, 80, 32)
            ->setCaption(CQelString(u"Pressed"));
        auto* disabled = place("disabled", new CEButton(d, m_form, new CEStdButtonPainter(0)), 94, 50, 80, 32);
        disabled->setCaption(CQelString(u"Off"));
        disabled->setEnabled(false);
        auto* focused = place("focused", new CEButton(d, m_form, new CEStdButtonPainter(0)), 178, 50, 80, 32);
        focused->setCaption(CQelString(u"Focus"));
        m_form->setFocusedControl(focused);
        place("smallfont", new CEButton(d, m_form, new CEStdButtonSmallFontPainter()), 262, 50, 80, 32)
            ->setCaption(CQelString(u"Small"));
        auto* hidden = place("hidden", new CEButton(d, m_form, new CEStdButtonPainter(9)), 346, 50, 80, 32);
        hidden->setVisible(false);
    }

    // Check boxes, radio buttons (group 1), toggle buttons.
    void addCheckBoxes()
    {
        CEDesktop* d = m_desktop.get();
        struct Box {
            const char* name;
            int style, skin;
            bool checked, enabled;
        } boxes[] = {
            {"check", 0, 0, false, true},      {"checked", 0, 0, true, true},   {"radio", 1, 0, false, true},
            {"radiochecked", 1, 0, true, true}, {"toggle", 2, 1, false, true},  {"togglechecked", 2, 1, true, true},
            {"grouped", 3, 5, false, true},    {"checkoff", 0, 0, true, false},
        };
        int x = 10;
        for (const Box& b : boxes) {
            auto* box = place(b.name, new CECheckBox(d, m_form, new CEStdCheckBoxPainter(b.skin)), x, 90, 100, 32);
            box->setStyle(b.style);
            box->setGroup(1);
            box->setChecked(b.checked);
            box->setEnabled(b.enabled);
            box->setCaption(text(b.name));
            x += 110;
        }
    }

    void addLabelsAndBevels()
    {
        CEDesktop* d = m_desktop.get();
        place("labelframed", new CELabel(d, m_form, new CEStdLabelPainter(true)), 10, 130, 100, 32)
            ->setText(CQelString(u"Framed"));
        place("label", new CELabel(d, m_form, new CEStdLabelPainter(false)), 120, 130, 100, 32)
            ->setText(CQelString(u"Label"));
        place("sunken", new CEBevel(d, m_form, new CEStdBevelPainter(false)), 230, 130, 80, 40);
        place("raised", new CEBevel(d, m_form, new CEStdBevelPainter(false)), 320, 130, 80, 40)->setSunken(false);
        place("separator", new CEBevel(d, m_form, new CEStdBevelPainter(true)), 410, 130, 80, 5);
    }

    void addBars()
    {
        CEDesktop* d = m_desktop.get();
        struct Bar {
            const char* name;
            float minimum, maximum, position;
            bool frame, sunken, horizontal;
            int x, y, width, height;
        } bars[] = {
            {"progress0", 0, 100, 0, true, true, true, 10, 180, 160, 32},
            {"progress50", 0, 100, 50, true, true, true, 180, 180, 160, 32},
            {"progress100", 0, 100, 100, true, true, true, 350, 180, 160, 32},
            {"progressraised", 0, 100, 50, true, false, true, 520, 180, 160, 32},
            {"progressplain", 0, 100, 50, false, true, true, 690, 180, 160, 32},
            {"progressvertical", 0, 100, 50, true, true, false, 870, 130, 40, 120},
            {"progressempty", 5, 5, 7, true, true, true, 10, 220, 160, 32},
        };
        for (const Bar& b : bars) {
            auto* bar = place(b.name, new CEProgressBar(d, m_form, new CEStdProgressBarPainter()), b.x, b.y, b.width,
                              b.height);
            bar->setMinimum(b.minimum);
            bar->setMaximum(b.maximum);
            bar->setPosition(b.position);
            bar->setFrame(b.frame);
            bar->setSunkenFrame(b.sunken);
            bar->setHorizontal(b.horizontal);
        }
        auto* status = place("status", new CEStatusBar(d, m_form, new CEStdStatusBarPainter()), 0, 0, 10, 44);
        status->setPanelText(0, CQelString(u"Ready"));
        status->setPanelWidth(0, 200);
        status->setPanelText(1, CQelString(u"gone"));
        status->setPanelText(2, CQelString(u"Panel"));
        status->setPanelWidth(2, 150);
    }

    // An empty edit to type into, one with text, hot-key fields with and
    // without a key.
    void addEdits()
    {
        CEDesktop* d = m_desktop.get();
        place("edit", new CEEdit(d, m_form, new CEStdEditPainter()), 10, 270, 200, 32)->setCaption(CQelString());
        place("editfilled", new CEEdit(d, m_form, new CEStdEditPainter()), 220, 270, 200, 32)
            ->setCaption(CQelString(u"Some text"));
        place("hotkey", new CEHotKey(d, m_form, new CEStdHotKeyPainter()), 430, 270, 120, 32)
            ->setKeyCode(QelKey::F1 + 4);
        place("hotkeyempty", new CEHotKey(d, m_form, new CEStdHotKeyPainter()), 560, 270, 120, 32);
    }

    // A panel for each layout, its children placed by it.
    void addLayouts()
    {
        CEDesktop* d = m_desktop.get();
        // Grid: three columns, five raised bevels 20 high.
        auto* grid = place("grid", new CEPanel(d, m_form, new CEStdPanelPainter()), 10, 320, 300, 100);
        grid->setLayout(new CEGridLayout(3, 4, 4));
        for (int i = 0; i < 5; ++i) {
            auto* bevel = show("grid" + std::to_string(i), new CEBevel(d, grid, new CEStdBevelPainter(false)));
            bevel->setSunken(false);
            bevel->setHeight(20);
        }
        // Text: framed labels flowing into rows.
        auto* flow = place("text", new CEPanel(d, m_form, new CEStdPanelPainter()), 320, 320, 300, 100);
        flow->setLayout(new CETextLayout(5, 3));
        for (int i = 0; i < 4; ++i) {
            auto* label = show("text" + std::to_string(i), new CELabel(d, flow, new CEStdLabelPainter(true)));
            label->setBounds(0, 0, 90 + 10 * i, 32);
            label->setText(text("Word " + std::to_string(i)));
        }
        // Layer: one sunken bevel 10 inside the panel.
        auto* layer = place("layer", new CEPanel(d, m_form, new CEStdPanelPainter()), 630, 320, 150, 100);
        layer->setLayout(new CELayerLayout());
        show("layer0", new CEBevel(d, layer, new CEStdBevelPainter(false)))->setLayoutInfo(new CELayerLayoutInfo(10));
        // Border: strips on all four sides, a middle and a centred button.
        auto* border = place("border", new CEPanel(d, m_form, new CEStdPanelPainter()), 10, 430, 240, 180);
        border->setLayout(new CEBorderLayout(4, 4, 4, 4));
        const struct {
            const char* name;
            int position;
            int width, height;
        } parts[] = {{"top", BorderTop, 10, 20},   {"bottom", BorderBottom, 10, 20}, {"left", BorderLeft, 40, 10},
                     {"right", BorderRight, 40, 10}, {"middle", BorderMiddle, 10, 10}};
        for (const auto& part : parts) {
            auto* bevel = show(std::string("border") + part.name, new CEBevel(d, border, new CEStdBevelPainter(false)));
            bevel->setSunken(part.position == BorderMiddle);
            bevel->setBounds(0, 0, part.width, part.height);
            bevel->setLayoutInfo(new CEBorderLayoutInfo(part.position, CVector2(0, 0), CVector2(0, 0)));
        }
        auto* centre = show("bordercentre", new CEButton(d, border, new CEStdButtonPainter(9)));
        centre->setCaption(CQelString(u"Centre"));
        centre->setLayoutInfo(new CEBorderLayoutInfo(BorderCenter, CVector2(0, 0), CVector2(80, 32)));
    }

    // Scroll bars at the start, the middle and a quarter, and a scroll box
    // whose content is scrolled down by 37.6.
    void addScrolling()
    {
        CEDesktop* d = m_desktop.get();
        const struct {
            const char* name;
            bool horizontal;
            float position;
            int x, y, width, height;
        } bars[] = {{"hscroll", true, 0.5f, 410, 440, 160, 16},
                    {"hscrollstart", true, 0.0f, 410, 466, 160, 16},
                    {"vscroll", false, 0.25f, 580, 440, 16, 150}};
        for (const auto& b : bars) {
            auto* bar = place(b.name, new CEScrollBar(d, m_form, new CEStdScrollBarPainter()), b.x, b.y, b.width,
                              b.height);
            bar->setOrientation(b.horizontal);
            bar->setPosition(b.position);
        }
        auto* box = place("scrollbox", new CEScrollBox(d, m_form, true, true, new CEStdPanelPainter()), 606, 440, 170,
                          150);
        box->setContentSize(400, 300);
        // The range the first paint gives: content 300 in a view of 150 - 16.
        box->getVerticalBar()->setMax(166.0f);
        box->getVerticalBar()->setPosition(37.6f);
        watch("scrollboxh", box->getHorizontalBar());
        watch("scrollboxv", box->getVerticalBar());
        auto* inside = show("scrolled", new CEBevel(d, box, new CEStdBevelPainter(false)));
        inside->setBounds(20, 60, 120, 40);
        inside->setSunken(false);
        show("scrolledbutton", new CEButton(d, box, new CEStdButtonPainter(1)))->setBounds(20, 110, 100, 32);
    }

    // A list box with a selection, a check list, a tree view with an expanded
    // branch and a selected leaf, and a notebook showing its second page.
    // The selected rows are reported as "listselected" and "treeselected",
    // the expand box of the tree's first item "A" as "treebox".
    void addCollections()
    {
        CEDesktop* d = m_desktop.get();
        auto* list = place("list", new CEListBox(d, m_form, new CEStdListBoxPainter()), 790, 270, 150, 70);
        for (const char16_t* item : {u"First", u"Second", u"Third", u"Fourth", u"Fifth", u"Sixth", u"Seventh"})
            list->addItem(CQelString(item));
        list->setSelectedIndex(1);
        list->setAnchorIndex(1);
        watch("listbar", list->getScrollBar());
        m_extra.push_back({"listselected", [list] {
                               const CIntRect area = dynamic_cast<CEListBoxPainter*>(list->getPainter())->getItemArea(list);
                               const CIVector2 origin = list->getParent()->getAbsolutePosition();
                               const int h = list->getLineHeight();
                               const int top = origin.y + list->getTop() + area.m_min.y + h;
                               return CIntRect(origin.x + list->getLeft() + area.m_min.x, top,
                                               origin.x + list->getLeft() + area.m_max.x, top + h);
                           }});
        auto* checks = place("checklist", new CEListBox(d, m_form, new CEStdListBoxPainter()), 790, 350, 150, 70);
        checks->setCheckList(true);
        for (const char16_t* item : {u"Checked", u"Open", u"Also"})
            checks->addItem(CQelString(item));
        checks->setItemChecked(0, true);
        checks->setItemChecked(2, true);

        auto* tree = place("tree", new CETreeView(d, m_form, new CEStdPanelPainter()), 260, 430, 140, 180);
        CETreeItem* a = tree->addItem(nullptr, CQelString(u"A"), nullptr);
        tree->addItem(a, CQelString(u"A1"), nullptr);
        tree->addItem(a, CQelString(u"A2"), nullptr);
        // Spaces after the text widen its selected row beyond the letters.
        CETreeItem* b = tree->addItem(nullptr, CQelString(u"B          "), nullptr);
        tree->expand(a);
        tree->setSelected(b);
        m_extra.push_back({"treeselected", [tree, b] {
                               const CIntRect r = b->getBounds();
                               const CIVector2 origin = tree->getParent()->getAbsolutePosition();
                               const int h = static_cast<int>(tree->getLineHeight());
                               const int x = origin.x + tree->getLeft(), y = origin.y + tree->getTop();
                               // The text row right of the expand-box column.
                               return CIntRect(x + r.m_min.x + h, y + r.m_min.y, x + r.m_max.x, y + r.m_max.y);
                           }});
        m_extra.push_back({"treebox", [tree, a] {
                               const CIntRect r = a->getBounds();
                               const CIVector2 origin = tree->getParent()->getAbsolutePosition();
                               const int h = static_cast<int>(tree->getLineHeight());
                               const int x = origin.x + tree->getLeft(), y = origin.y + tree->getTop();
                               // The expand box left of the first item's text.
                               return CIntRect(x + r.m_min.x, y + r.m_min.y, x + r.m_min.x + h, y + r.m_min.y + h);
                           }});

        auto* notebook = place("notebook", new CENotebook(d, m_form, new CEStdNotebookPainter(d)), 786, 440, 160, 170);
        for (const char16_t* title : {u"One", u"Two"})
            notebook->addPage(CQelString(title));
        auto* first = watch("page0", new CEPanel(d, notebook, new CEStdPanelPainter()));
        show("page0bevel", new CEBevel(d, first, new CEStdBevelPainter(false)))->setBounds(10, 10, 60, 40);
        auto* second = watch("page1", new CEPanel(d, notebook, new CEStdPanelPainter()));
        show("page1button", new CEButton(d, second, new CEStdButtonPainter(9)))->setBounds(10, 60, 100, 32);
        notebook->setActivePage(1);
    }

    // The rectangles of the shown controls in window pixels, when they changed
    // and the form's layout is complete.
    void report()
    {
        if (m_form->isLayoutPending())
            return;
        std::string lines;
        for (const SShown& s : m_shown) {
            CEBaseWindow* parent = s.window->getParent();
            const CIVector2 origin = parent ? parent->getAbsolutePosition() : CIVector2(0, 0);
            CIntRect r = s.window->getWindowRect();
            r = CIntRect(r.m_min.x + origin.x, r.m_min.y + origin.y, r.m_max.x + origin.x, r.m_max.y + origin.y);
            lines += "control " + s.name + " " + windowRect(r) + "\n";
        }
        for (const SExtra& e : m_extra)
            lines += "control " + e.name + " " + windowRect(e.rect()) + "\n";
        if (lines == m_last)
            return;
        m_last = lines;
        std::printf("%sready\n", lines.c_str());
        std::fflush(stdout);
    }

    struct SShown {
        std::string name;
        CEBaseWindow* window;
    };
    // A rectangle of a control's inside, in window pixels.
    struct SExtra {
        std::string name;
        std::function<CIntRect()> rect;
    };

    CRelayout m_relayout;
    std::vector<SShown> m_shown;
    std::vector<SExtra> m_extra;
    std::vector<std::unique_ptr<CActionPrinter>> m_printers;
    std::string m_last;
};

} // namespace

int main(int argc, char** argv)
{
    return guitool::run(argc, argv, "gui_gallery", CQelString(u"Orbendal Gallery"),
                        [](CStateApplication* app) { return new CGalleryLayer(app); });
}
