// gui_inventory: inventory controls in a black form on the SDL platform's
// OpenGL canvas: two inventory boxes ("source" with a few entries, "target"
// empty) and a crafting grid with a result cell. For looking at the
// inventory controls and for their end-to-end drag check in gui_tests.
//
//   gui_inventory <skin folder> [<game folder>] [--frames N] [--size WxH]
//
// The window is 960 x 720 (or the size given, showing the same canvas
// scaled) with the caption "Orbendal Inventory"; Escape ends the program.
// The form fills the canvas without a caption bar. The entries have no
// icons, so they show their names; one grid cell and the result cell hold
// an entry from the start.
//
// Output on standard output, flushed per line:
//   control <name> <left>,<top>,<right>,<bottom>   (window pixels)
// for every control once the form has painted, then
//   ready
// and for every drop event a control sends to its listener
//   drop <control> <event> <item name> x<count>
// (event 28 from another window, 29 onto a box's own fixed rows, 2 into a
// grid cell).
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "GuiTool.h"
#include "desktop/Desktop.h"
#include "form/Form.h"
#include "inventory/InventoryBox.h"
#include "inventory/InventoryElement.h"
#include "inventory/InventoryGrid.h"
#include "painter/BlackInventoryGridPainter.h"
#include "painter/BlackPainters.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace {


class CDropPrinter : public CQelOB {
public:
    explicit CDropPrinter(std::string name) : m_name(std::move(name)) {}
    int receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool*) override
    {
        std::string what;
        if (type == GuiEventDrop || type == GuiEventDropOwnRows) {
            auto* payload = dynamic_cast<CEInventoryDragDrop*>(object);
            CEInventoryBoxElement* e = payload ? payload->entry.get() : nullptr;
            what = e ? toUtf8(e->getItemName()) + " x" + std::to_string(e->getCount()) : std::string("none");
        } else if (type == GuiEventScrollChanged) {
            auto* grid = dynamic_cast<CEInventoryGrid*>(sender);
            CEInventoryBoxElement* e = grid ? grid->getCell(0, 0) : nullptr;
            what = e ? toUtf8(e->getItemName()) + " x" + std::to_string(e->getCount()) : std::string("none");
        } else {
            return 0;
        }
        std::printf("drop %s %d %s\n", m_name.c_str(), type, what.c_str());
        std::fflush(stdout);
        return 0;
    }

private:
    std::string m_name;
};

CEInventoryBoxString* item(const char16_t* name, int count, int mode)
{
    auto* e = new CEInventoryBoxString();
    e->itemName = CQelString(name);
    e->key = CQelString(name);
    e->count = count;
    e->inventoryMode = mode;
    return e;
}

class CInventoryLayer : public guitool::CDesktopLayer {
public:
    using CDesktopLayer::CDesktopLayer;

protected:
    void fill(CEDesktop* desktop) override
    {
        m_form = new CEForm(desktop, nullptr, new CEBlackFormPainter(2, 0.5, 1.0f, CQelString(), CQelString()));
        m_form->setCaptionBar(false);
        m_form->setMovable(false);
        m_form->setSizeable(false);
        m_form->setBounds(0, 0, 960, 720);

        auto* source = show("source", new CEInventoryBox(desktop, m_form));
        source->setFixedRows(0);
        source->setCellSize(48);
        source->setBounds(40, 40, 300, 300);
        source->addElement(item(u"Stone", 12, 1));
        source->addElement(item(u"Wood", 3, 1));
        source->addElement(item(u"Torch", 1, 2));

        auto* target = show("target", new CEInventoryBox(desktop, m_form));
        target->setCellSize(48);
        target->setBounds(400, 40, 300, 300);

        auto* grid = show("grid", new CEInventoryGrid(desktop, m_form, 3, 3, new CEBlackInventoryGridPainter(0.8f)));
        grid->setResultCell(true);
        grid->setShowCounts(true);
        grid->setBounds(40, 400, 400, 240);
        grid->setCell(2, 2, item(u"Coal", 5, 1));
        grid->setResultEntry(item(u"Lamp", 2, 2));
        m_form->show(false);
    }

    void painted() override
    {
        if (m_reported)
            return;
        m_reported = true;
        std::string lines;
        for (const auto& s : m_shown) {
            CEBaseWindow* parent = s.second->getParent();
            const CIVector2 origin = parent ? parent->getAbsolutePosition() : CIVector2(0, 0);
            CIntRect r = s.second->getWindowRect();
            r = CIntRect(r.m_min.x + origin.x, r.m_min.y + origin.y, r.m_max.x + origin.x, r.m_max.y + origin.y);
            lines += "control " + s.first + " " + windowRect(r) + "\n";
        }
        std::printf("%sready\n", lines.c_str());
        std::fflush(stdout);
    }

private:
    template <class T>
    T* show(const std::string& name, T* window)
    {
        m_printers.push_back(std::make_unique<CDropPrinter>(name));
        window->setKeyHandler(m_printers.back().get());
        m_shown.emplace_back(name, window);
        return window;
    }

    std::vector<std::pair<std::string, CEBaseWindow*>> m_shown;
    std::vector<std::unique_ptr<CDropPrinter>> m_printers;
    bool m_reported = false;
};

} // namespace

int main(int argc, char** argv)
{
    return guitool::run(argc, argv, "gui_inventory", CQelString(u"Orbendal Inventory"),
                        [](CStateApplication* app) { return new CInventoryLayer(app); });
}
