// gui_settings: the engine settings dialog with the black look on the SDL
// platform's OpenGL canvas, for looking at it and for the end-to-end checks
// of its pages. It opens on the page named by --page, by default "Movement".
//
//   gui_settings <skin folder> [<game folder>] [--frames N] [--size WxH]
//                [--page <title>]
//
// The window is 960 x 720 (or the size given, showing the same canvas
// scaled) with the caption "Orbendal Settings"; Escape ends the program.
// Once the dialog is laid out, and again whenever what it reports changes
// (each report once two frames in a row have shown it), the program writes
// (flushed), rectangles in window pixels
// left,top,right,bottom and widths in window pixels:
//   field <rectangle of the first key field of the "Jump" row>  (Movement)
//   tab <index> <rectangle> <title>               (every tab of the notebook)
//   panel <rectangle of the open page>
//   scrollbar <rectangle> | scrollbar none        (the page's scroll bar)
//   row <index> shown|hidden <caption rectangle> <caption text width>
//       <value label rectangle or -> <value text width> <caption>
//   ready
// once the "Jump" field has the keyboard focus:
//   focus
// and after every frame in which the pending binding of that row changed:
//   binding <key code> <alternate key code> <name shown by the first field>
// Text widths are measured at the labels' font size 12.
#include <algorithm>
#include <cstdio>
#include <string>

#include "GuiTool.h"
#include "canvas/Canvas.h"
#include "control/HotKey.h"
#include "control/Label.h"
#include "control/Notebook.h"
#include "control/ScrollBar.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineGUIRows.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "font/QelFont.h"
#include "gui-description/DeferredSource.h"
#include "gui-description/Description.h"
#include "painter/StdListPainters.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

class CSettingsLayer : public guitool::CDesktopLayer {
public:
    CSettingsLayer(CStateApplication* application, std::string page)
        : CDesktopLayer(application), m_pageName(std::move(page))
    {
    }

protected:
    void fill(CEDesktop* desktop) override
    {
        m_settings = new CEngineData();
        m_dialog = new CEngineSettingsDialog(desktop, m_settings.get(), {TScreenMode(800, 600, 24)}, &m_mode);
        m_dialog->open();
        m_form = m_dialog->getForm();
        CEngineGUIElement* book = m_dialog->getBuilder()->getRootElement();
        m_book = static_cast<CENotebook*>(book->getControl());
        for (int i = 0; i < book->getChildCount(); ++i) {
            CEngineGUIElement* page = book->getChild(i);
            if (toUtf8(page->getDescription()->getName()) != m_pageName)
                continue;
            m_book->setActivePage(i);
            m_page = page;
            for (int j = 0; j < page->getChildCount(); ++j)
                if (toUtf8(page->getChild(j)->getDescription()->getName()) == "Jump")
                    m_row = page->getChild(j);
        }
        if (m_row)
            m_source = dynamic_cast<CGeneralDeferredPointerSource<THotKey>*>(m_row->getDescription()->getSource());
    }

    void painted() override
    {
        if (!m_form || m_form->isLayoutPending())
            return;
        // A report is written once two frames in a row gave it, so the
        // frame before the form's caption is measured is never reported.
        const std::string lines = report();
        if (lines == m_candidate && lines != m_lastReport) {
            m_lastReport = lines;
            std::printf("%sready\n", lines.c_str());
            std::fflush(stdout);
        }
        m_candidate = lines;
        if (!m_row || !m_source)
            return;
        auto* field = static_cast<CEHotKey*>(m_row->getControl());
        if (!m_seenBinding) {
            m_seenBinding = true;
            m_last = m_source->getPending();
        }
        if (field->hasFocus() && !m_focusReported) {
            std::printf("focus\n");
            std::fflush(stdout);
            m_focusReported = true;
        }
        const THotKey pending = m_source->getPending();
        if (pending == m_last)
            return;
        m_last = pending;
        std::printf("binding %d %d %s\n", pending.key, pending.alternateKey, toUtf8(field->getKeyName()).c_str());
        std::fflush(stdout);
    }

    void exit() override
    {
        m_row = nullptr;
        m_page = nullptr;
        m_book = nullptr;
        m_source = nullptr;
        m_dialog = nullptr;
        CDesktopLayer::exit();
    }

private:
    // A window's rectangle on the canvas.
    static CIntRect onCanvas(CEBaseWindow* window)
    {
        CEBaseWindow* parent = window->getParent();
        const CIVector2 o = parent ? parent->getAbsolutePosition() : CIVector2(0, 0);
        const CIntRect r = window->getWindowRect();
        return CIntRect(r.m_min.x + o.x, r.m_min.y + o.y, r.m_max.x + o.x, r.m_max.y + o.y);
    }
    // A text's width in window pixels at the labels' font size.
    int textWidth(const CQelString& text)
    {
        CQelCanvas* canvas = getCanvas();
        CQelFont* font = canvas ? canvas->Font() : nullptr;
        if (!font)
            return 0;
        const float previous = font->getSize();
        font->setSize(12.0f);
        const int width = static_cast<int>(canvas->TextWidth(text) + 0.5f);
        font->setSize(previous);
        return toWindow(CIntRect(0, 0, width, 0)).m_max.x;
    }

    std::string report()
    {
        std::string lines;
        if (m_row)
            lines += "field " + windowRect(onCanvas(m_row->getControl())) + "\n";
        if (auto* painter = dynamic_cast<CEStdNotebookPainter*>(m_book ? m_book->getPainter() : nullptr)) {
            const CIntRect book = onCanvas(m_book);
            CQelFont* font = getCanvas() ? getCanvas()->Font() : nullptr;
            const float previous = font ? font->getSize() : 0.0f;
            if (font)
                font->setSize(12.0f);
            for (int i = 0; i < m_book->getPageCount(); ++i) {
                const CIntRect t = painter->getTabRect(m_book, i);
                const CIntRect r(book.m_min.x + t.m_min.x, book.m_min.y + t.m_min.y, book.m_min.x + t.m_max.x,
                                 book.m_min.y + t.m_max.y);
                lines += "tab " + std::to_string(i) + " " + windowRect(r) + " " + toUtf8(m_book->getPageTitle(i)) +
                         "\n";
            }
            if (font)
                font->setSize(previous);
        }
        if (!m_page)
            return lines;
        lines += "panel " + windowRect(onCanvas(m_page->getControl())) + "\n";
        auto* panel = dynamic_cast<CEngineGUIPanel*>(m_page);
        CEScrollBar* bar = panel ? panel->getScrollBar() : nullptr;
        lines += "scrollbar " + (bar && bar->isVisible() ? windowRect(onCanvas(bar)) : std::string("none")) + "\n";
        for (int i = 0; i < m_page->getChildCount(); ++i) {
            auto* row = dynamic_cast<CEngineGUILabel*>(m_page->getChild(i));
            if (!row)
                continue;
            CELabel* caption = row->getCaptionLabel();
            CELabel* value = row->getValueLabel();
            lines += "row " + std::to_string(i) + (caption->isVisible() ? " shown " : " hidden ") +
                     windowRect(onCanvas(caption)) + " " + std::to_string(textWidth(caption->getText())) + " " +
                     (value ? windowRect(onCanvas(value)) : std::string("-")) + " " +
                     std::to_string(value ? textWidth(value->getText()) : 0) + " " + toUtf8(caption->getText()) + "\n";
        }
        return lines;
    }

    std::string m_pageName;
    qel_refptr<CEngineData> m_settings;
    qel_refptr<CEngineSettingsDialog> m_dialog;
    int32_t m_mode = 0;
    CENotebook* m_book = nullptr;
    CEngineGUIElement* m_page = nullptr;
    CEngineGUIElement* m_row = nullptr;
    CGeneralDeferredPointerSource<THotKey>* m_source = nullptr;
    std::string m_candidate;
    std::string m_lastReport;
    bool m_seenBinding = false;
    bool m_focusReported = false;
    THotKey m_last;
};

} // namespace

int main(int argc, char** argv)
{
    const char* page = guitool::optionValue(argc, argv, "--page");
    const std::string pageName = page ? page : "Movement";
    return guitool::run(argc, argv, "gui_settings", CQelString(u"Orbendal Settings"),
                        [pageName](CStateApplication* app) { return new CSettingsLayer(app, pageName); });
}
