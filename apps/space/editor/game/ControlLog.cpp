// The editor's control log: the desktop rectangles of its forms, menu
// entries, toolbar buttons and of the open entity class's module boxes and
// slot rows, for tests that drive the editor with real input and must find
// what to press without copying layout tables.
#include <cmath>

#include "control/Button.h"
#include "control/ListBox.h"
#include "control/ScrollBox.h"
#include "control/TreeView.h"
#include "desktop/ControlLog.h"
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

using ControlLog::addFileRows;
using ControlLog::addLine;
using ControlLog::addMenu;
using ControlLog::addTree;
using ControlLog::addWindow;

// Writes the editor's windows out as text in a fixed order, property form first, then the project
// window and the 2D editor, and stops early where the next part is absent. Module boxes and slot
// rows come last because they need an open entity class with a scroll box and a model to place
// them. It changes no state and tests each window pointer, so it also works before build has made
// the windows. logControls hands the whole text to m_loggedControls.
std::string CGameEditor::describeControls() const
{
    std::ostringstream out;
    if (m_propertyEditor)
        addWindow(out, "form/Properties", m_propertyEditor->getForm());
    if (m_projectWindow) {
        addWindow(out, "form/Project Window", m_projectWindow->getForm());
        // Menu entries are logged only while their form is shown, since nobody can press them
        // otherwise.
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
    // The cast gives null when the 2D editor has another kind of sub editor or none; the text then
    // ends after the forms and menus.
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
    // With origin.x 100, view.x 10 and zoom 2, a model x of 5 gives 100 + lround((5 + 10) * 2) =
    // 130. Each edge is rounded by itself, so two boxes that share a model edge also share the
    // pixel edge.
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
        // A module without a description gets no box line, but its properties are still looked up
        // below.
        if (EntityDescription* description = model->getDescription(modul))
            place("modul/" + name, description->box);
        for (int p = 0; p < modul->getPropertyCount(); ++p) {
            QelGame::EntityModulProperty* property = modul->getProperty(p);
            // Only properties that have a slot in the graph are logged; property Speed of module
            // Door becomes "slot/Door/Speed".
            if (EntityDescriptionSlot* slot = property ? model->findSlot(property) : nullptr)
                place("slot/" + name + "/" + toUtf8(property->getName()), slot->row);
        }
    }
    return out.str();
}

void CGameEditor::logControls() { m_loggedControls.logChanged(describeControls()); }

} // namespace QelEditor
