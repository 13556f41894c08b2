// gui_settings: the engine settings dialog with the black look on the SDL
// platform's OpenGL canvas, for looking at it and for the end-to-end check of
// the key rows. It opens on the "Movement" page.
//
//   gui_settings <skin folder> [<game folder>] [--frames N]
//
// The window is 960 x 720 with the caption "Orbendal Settings"; Escape ends
// the program. Once the dialog is laid out the program writes (flushed), in
// window pixels left,top,right,bottom:
//   field <rectangle of the first key field of the "Jump" row>
//   ready
// once that field has the keyboard focus:
//   focus
// and after every frame in which the pending binding of that row changed:
//   binding <key code> <alternate key code> <name shown by the first field>
#include <cstdio>
#include <string>

#include "GuiTool.h"
#include "control/HotKey.h"
#include "control/Notebook.h"
#include "engine-gui/EngineGUI.h"
#include "engine-gui/EngineSettingsDialog.h"
#include "gui-description/DeferredSource.h"
#include "gui-description/Description.h"
#include "settings/EngineData.h"
#include "text/TextConvert.h"

namespace {

class CSettingsLayer : public guitool::CDesktopLayer {
public:
    using CDesktopLayer::CDesktopLayer;

protected:
    void fill(CEDesktop* desktop) override
    {
        m_settings = new CEngineData();
        m_dialog = new CEngineSettingsDialog(desktop, m_settings.get(), {TScreenMode(800, 600, 24)}, &m_mode);
        m_dialog->open();
        m_form = m_dialog->getForm();
        CEngineGUIElement* book = m_dialog->getBuilder()->getRootElement();
        for (int i = 0; i < book->getChildCount(); ++i) {
            CEngineGUIElement* page = book->getChild(i);
            if (toUtf8(page->getDescription()->getName()) != "Movement")
                continue;
            static_cast<CENotebook*>(book->getControl())->setActivePage(i);
            for (int j = 0; j < page->getChildCount(); ++j)
                if (toUtf8(page->getChild(j)->getDescription()->getName()) == "Jump")
                    m_row = page->getChild(j);
        }
        if (m_row)
            m_source = dynamic_cast<CGeneralDeferredPointerSource<THotKey>*>(m_row->getDescription()->getSource());
    }

    void painted() override
    {
        if (!m_row || !m_source || !m_form || m_form->isLayoutPending())
            return;
        auto* field = static_cast<CEHotKey*>(m_row->getControl());
        if (!m_reported) {
            CEBaseWindow* parent = field->getParent();
            const CIVector2 o = parent ? parent->getAbsolutePosition() : CIVector2(0, 0);
            const CIntRect r = field->getWindowRect();
            std::printf("field %s\nready\n",
                        guitool::rectText(CIntRect(r.m_min.x + o.x, r.m_min.y + o.y, r.m_max.x + o.x,
                                                   r.m_max.y + o.y))
                            .c_str());
            std::fflush(stdout);
            m_reported = true;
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
        m_source = nullptr;
        m_dialog = nullptr;
        CDesktopLayer::exit();
    }

private:
    qel_refptr<CEngineData> m_settings;
    qel_refptr<CEngineSettingsDialog> m_dialog;
    int32_t m_mode = 0;
    CEngineGUIElement* m_row = nullptr;
    CGeneralDeferredPointerSource<THotKey>* m_source = nullptr;
    bool m_reported = false;
    bool m_focusReported = false;
    THotKey m_last;
};

} // namespace

int main(int argc, char** argv)
{
    return guitool::run(argc, argv, "gui_settings", CQelString(u"Orbendal Settings"),
                        [](CStateApplication* app) { return new CSettingsLayer(app); });
}
