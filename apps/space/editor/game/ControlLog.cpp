// The editor's control log: the desktop rectangles of its forms, menu
// entries, toolbar buttons and of the open entity class's module boxes and
// slot rows, for tests that drive the editor with real input and must find
// what to press without copying layout tables.
#include <cmath>
#include <sstream>

#include "control/Button.h"
#include "control/ListBox.h"
#include "control/ScrollBox.h"
#include "control/TreeView.h"
#include "core/Log.h"
#include "form/Form.h"
#include "form/Menu.h"
#include "game/GameEditor.h"
#include "game/ProjectWindow.h"
#include "graph/EntityClassDataModel.h"
#include "store/Instances.h"
#include "text/TextConvert.h"
#include "view/EntityClassEditor.h"
#include "view/TwoDEditor.h"

namespace QelEditor {

namespace {

std::string rectText(int l, int t, int r, int b)
{
    return std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(r) + "," + std::to_string(b);
}

void addLine(std::ostringstream& out, const std::string& name, int l, int t, int r, int b)
{
    if (r <= l || b <= t)
        return;
    out << "control " << name << " " << rectText(l, t, r, b) << "\n";
}

void addWindow(std::ostringstream& out, const std::string& name, CEBaseWindow* window)
{
    if (!window || !window->isVisible())
        return;
    const CIVector2 origin = window->getParent() ? window->getParent()->getAbsolutePosition() : CIVector2(0, 0);
    const CIntRect r = window->getWindowRect();
    addLine(out, name, origin.x + r.m_min.x, origin.y + r.m_min.y, origin.x + r.m_max.x, origin.y + r.m_max.y);
}

// Every entry below the path.
void addMenu(std::ostringstream& out, const std::string& path, CEMenuItem* item, int depth)
{
    if (!item || depth > 16)
        return;
    for (int i = 0; i < item->getItemCount(); ++i) {
        CEMenuItem* entry = item->getItem(i);
        const std::string name = path + "/" + toUtf8(entry->getCaption());
        // Entries not shown yet are listed with an empty rectangle, so a
        // test learns the path to an entry before it opens its folder.
        const CIntRect r = entry->getRect();
        out << "control " << name << " " << rectText(r.m_min.x, r.m_min.y, r.m_max.x, r.m_max.y) << "\n";
        addMenu(out, name, entry, depth + 1);
    }
}

// The tree's rows in view: "tree/<caption>/<caption>..." for an item's text,
// "treebox/..." for its expand box.
void addTree(std::ostringstream& out, CETreeView* tree)
{
    if (!tree || !tree->isVisible())
        return;
    const CIVector2 origin = tree->toGlobal(CIVector2(0, 0));
    for (const CETreeView::SHitEntry& entry : tree->getHitEntries()) {
        std::string path;
        int depth = 0;
        for (CETreeItem* item = entry.item; item && item != tree->getRoot() && depth < 64;
             item = item->getParent(), ++depth)
            path = "/" + toUtf8(item->getText()) + path;
        if (path.empty())
            continue;
        const CIntRect& r = entry.rect;
        addLine(out, (entry.kind == CETreeView::HitExpandBox ? "treebox" : "tree") + path, origin.x + r.m_min.x,
                origin.y + r.m_min.y, origin.x + r.m_max.x, origin.y + r.m_max.y);
    }
}

// The list's rows in view: "file/<text>".
void addFileRows(std::ostringstream& out, CEListBox* list)
{
    if (!list || !list->isVisible())
        return;
    const CIVector2 origin = list->getAbsolutePosition();
    const CIntRect area = list->getItemArea();
    const int line = list->getLineHeight();
    for (int i = 0; i < list->getItemCount(); ++i) {
        const int top = area.m_min.y + list->getScrollOffset() + i * line;
        if (top < area.m_min.y || top + line > area.m_max.y)
            continue;
        addLine(out, "file/" + toUtf8(list->getItemText(i)), origin.x + area.m_min.x, origin.y + top,
                origin.x + area.m_max.x, origin.y + top + line);
    }
}

} // namespace

std::string CGameEditor::describeControls() const
{
    std::ostringstream out;
    if (m_propertyEditor)
        addWindow(out, "form/Properties", m_propertyEditor->getForm());
    if (m_projectWindow) {
        addWindow(out, "form/Project Window", m_projectWindow->getForm());
        if (CEForm* form = m_projectWindow->getForm(); form && form->isVisible() && form->getMenu())
            addMenu(out, "menu/Project Window", form->getMenu()->getRootItem(), 0);
        addTree(out, m_projectWindow->getTree());
        addFileRows(out, m_projectWindow->getList());
    }
    if (!m_2dEditor)
        return out.str();
    CEForm* form = m_2dEditor->getForm();
    addWindow(out, "form/2D Editor", form);
    if (form && form->isVisible() && form->getMenu())
        addMenu(out, "menu/2D Editor", form->getMenu()->getRootItem(), 0);
    auto* classEditor = dynamic_cast<CEntityClassEditor*>(m_2dEditor->getSubEditor());
    if (!classEditor || !form || !form->isVisible())
        return out.str();
    addWindow(out, "button/Preview", classEditor->getPreviewButton());
    addWindow(out, "button/Destroy Entity", classEditor->getDestroyButton());
    addWindow(out, "button/Delete Moduls", classEditor->getDeleteButton());
    CEScrollBox* box = m_2dEditor->getScrollBox();
    CEntityClassDataModel* model = classEditor->getClassModel();
    if (!box || !model)
        return out.str();
    // A model point (mx, my) lies at ((mx + x) zoom, (my + y) zoom) in the
    // scroll box's view.
    const CIVector2 origin = box->toGlobal(CIVector2(0, 0));
    const SEditorView& view = m_2dEditor->getView();
    const auto place = [&](const std::string& name, const CRect& r) {
        addLine(out, name, origin.x + int(std::lround((r.m_min.x + view.x) * view.zoom)),
                origin.y + int(std::lround((r.m_min.y + view.y) * view.zoom)),
                origin.x + int(std::lround((r.m_max.x + view.x) * view.zoom)),
                origin.y + int(std::lround((r.m_max.y + view.y) * view.zoom)));
    };
    for (int i = 0; i < model->getObjectCount(); ++i) {
        QelGame::EntityModulInstance* modul = model->getFlatModul(i);
        if (!modul)
            continue;
        const std::string name = toUtf8(modul->getModulName());
        if (EntityDescription* description = model->getDescription(modul))
            place("modul/" + name, description->box);
        for (int p = 0; p < modul->getPropertyCount(); ++p) {
            QelGame::EntityModulProperty* property = modul->getProperty(p);
            if (EntityDescriptionSlot* slot = property ? model->findSlot(property) : nullptr)
                place("slot/" + name + "/" + toUtf8(property->getName()), slot->row);
        }
    }
    return out.str();
}

void CGameEditor::logControls()
{
    std::istringstream lines(describeControls());
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.rfind(' ');
        const std::string name = line.substr(0, at), rect = line.substr(at + 1);
        auto [entry, added] = m_loggedControls.try_emplace(name, rect);
        if (!added && entry->second == rect)
            continue;
        entry->second = rect;
        qelLogLine(line);
    }
}

} // namespace QelEditor
