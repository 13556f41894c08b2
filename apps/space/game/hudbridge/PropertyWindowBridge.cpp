/*
 * Builds the panel of property rows and carries values both ways between its controls and the
 * module. A data change event leads to rebuildRows, which replaces the controls and ends in
 * loadValues. A click on one of the two buttons leads to storeValues or loadValues, then to the
 * HUD element's output and the module's close. Slot i of m_controls belongs to property i, so both
 * value walks use one index for module and control. The module is looked up through the HUD
 * element at each use instead of being kept.
 */
#include "hudbridge/PropertyWindowBridge.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/Label.h"
#include "entity/Entity.h"
#include "hud/HUDPropertyWindow.h"
#include "io/ValueText.h"
#include "math/Vector.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdPainters.h"
#include "terminal/PropertyWindowModul.h"
#include "text/NumberFormat.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace QelGame {

namespace {

// Null when the entity is null or does not implement EntityInterface; the callers then write no
// values and fire no output.
EntityInterface* propertyTarget(Entity* entity) { return dynamic_cast<EntityInterface*>(entity); }

// Decimal, without the locale; text that is no number gives 0 and a number
// beyond the int range the nearest end of it.
int parseIntText(const CQelString& text)
{
    int32_t value = 0;
    return qel_text::parseLeadingInt(toUtf8(text), value) ? value : 0;
}

// Without the locale; text that is no finite number gives 0.
float parseFloatText(const CQelString& text)
{
    double value = 0;
    if (!qel_text::parseLeadingDouble(toUtf8(text), value))
        return 0.0f;
    // A value such as 1e39 is finite as a double but too large for a float, so finiteness is
    // tested after the narrowing and an infinite result becomes 0.
    const float f = static_cast<float>(value);
    return std::isfinite(f) ? f : 0.0f;
}

// The bounds take a size, the client rectangle takes corners: x 105, y 35, width 295 and height 25
// give a rectangle from (105, 35) to (400, 60).
void placeRow(CEBaseWindow* w, int x, int y, int width, int height)
{
    w->setBounds(x, y, width, height);
    w->setClientRect(CIntRect(x, y, x + width, y + height));
}

} // namespace

// Null can mean an index outside the rows or a row whose property got no control.
CEBaseWindow* PropertyWindowHUDBridge::getControl(int index) const
{
    return index >= 0 && index < getControlCount() ? m_controls[static_cast<size_t>(index)] : nullptr;
}

PropertyWindowModul* PropertyWindowHUDBridge::modul()
{
    auto* hud = dynamic_cast<HUDPropertyWindow*>(m_element);
    return hud ? hud->getPropertyModul() : nullptr;
}

// Makes the panel alone and leaves the rows to rebuildRows. The base setup runs last, when the
// widget is already set; with another kind of element or no desktop neither a panel nor the base
// setup happens.
void PropertyWindowHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!dynamic_cast<HUDPropertyWindow*>(m_element) || !desktop)
        return;
    auto* panel = new CEPanel(desktop, getParentWidget(), new CEStdPanelPainter());
    panel->keyHandler = this;
    setWidget(panel);
    applyGeometry(panel);
    panel->setCaption(CQelString());
    BaseHUDBridge::setupWidget();
}

void PropertyWindowHUDBridge::rebuildRows()
{
    CEDesktop* desktop = getDesktop();
    CEBaseWindow* panel = m_widget;
    if (!panel || !desktop)
        return;
    // The members are plain pointers to controls that the panel holds, so the handlers are
    // detached before clearChildren, while the pointers are still good. A control that outlives
    // the clearing can then no longer call this bridge.
    for (CEBaseWindow* control : m_controls)
        if (control)
            control->keyHandler = nullptr;
    if (m_okButton)
        m_okButton->keyHandler = nullptr;
    if (m_cancelButton)
        m_cancelButton->keyHandler = nullptr;
    panel->clearChildren();
    m_controls.clear();
    m_okButton = m_cancelButton = nullptr;
    PropertyWindowModul* m = modul();
    Entity* entity = getEntity();
    // Without a module the panel stays empty and both button pointers stay null, so receiveEvent
    // matches no click.
    if (!m)
        return;
    const int width = panel->getWindowRect().width();
    const int n = std::max(0, m->getPropertyCount(entity));
    // After the loop y is the row below the last property: with 3 properties the rows lie at 5, 35
    // and 65 and the buttons at 95.
    int y = rowTop;
    for (int i = 0; i < n; ++i, y += rowStep) {
        CPropertyWindowModul_BaseProperty* property = m->getProperty(entity, i);
        auto* label = new CELabel(desktop, panel, new CEStdLabelPainter());
        placeRow(label, 5, y, captionWidth, rowHeight);
        label->setText(property ? property->getCaption() : CQelString());
        CEBaseWindow* control = nullptr;
        if (dynamic_cast<CPropertyWindowModul_BoolProperty*>(property)) {
            auto* box = new CECheckBox(desktop, panel, new CEStdCheckBoxPainter(0));
            box->setStyle(0);
            control = box;
        } else if (dynamic_cast<CPropertyWindowModul_IntProperty*>(property) ||
                   dynamic_cast<CPropertyWindowModul_FloatProperty*>(property) ||
                   dynamic_cast<CPropertyWindowModul_StringProperty*>(property)) {
            control = new CEEdit(desktop, panel, new CEBlackEditPainter(CVector3(1, 1, 1), CQelString()));
        }
        if (control)
            placeRow(control, 105, y, width - 105, rowHeight);
        // The null of a property without a control is stored too; skipping it would shift the
        // later slots away from their property index.
        m_controls.push_back(control);
    }
    m_okButton = new CEButton(desktop, panel, new CEBlackButtonPainter(CVector3(1, 1, 1), CQelString(), CQelString(), 0));
    m_okButton->setCaption(CQelString(u"OK"));
    placeRow(m_okButton, 5, y, buttonWidth, rowHeight);
    m_okButton->keyHandler = this;
    m_cancelButton =
        new CEButton(desktop, panel, new CEBlackButtonPainter(CVector3(1, 1, 1), CQelString(), CQelString(), 0));
    m_cancelButton->setCaption(CQelString(u"Cancel"));
    placeRow(m_cancelButton, 160, y, buttonWidth, rowHeight);
    m_cancelButton->keyHandler = this;
    loadValues();
}

void PropertyWindowHUDBridge::loadValues()
{
    PropertyWindowModul* m = modul();
    Entity* entity = getEntity();
    if (!m)
        return;
    // The module may list more or fewer properties than when the rows were
    // made: only the rows that exist are filled.
    const int n = std::min(m->getPropertyCount(entity), getControlCount());
    for (int i = 0; i < n; ++i) {
        CPropertyWindowModul_BaseProperty* property = m->getProperty(entity, i);
        CEBaseWindow* control = m_controls[static_cast<size_t>(i)];
        if (!property || !control)
            continue;
        auto* box = dynamic_cast<CECheckBox*>(control);
        auto* edit = dynamic_cast<CEEdit*>(control);
        if (dynamic_cast<CPropertyWindowModul_BoolProperty*>(property)) {
            if (box)
                box->setChecked(m->getBoolValue(entity, i));
        } else if (!edit) {
            continue;
        } else if (dynamic_cast<CPropertyWindowModul_IntProperty*>(property)) {
            CQelString text;
            appendInt(text, m->getIntValue(entity, i));
            edit->setCaption(text);
        } else if (dynamic_cast<CPropertyWindowModul_FloatProperty*>(property)) {
            CQelString text;
            appendFloat(text, m->getFloatValue(entity, i));
            edit->setCaption(text);
        } else if (dynamic_cast<CPropertyWindowModul_StringProperty*>(property)) {
            edit->setCaption(m->getStringValue(entity, i));
        }
    }
}

void PropertyWindowHUDBridge::storeValues()
{
    PropertyWindowModul* m = modul();
    Entity* entity = getEntity();
    // The values are read with the entity itself but written through its EntityInterface; without
    // that interface nothing is stored.
    EntityInterface* target = propertyTarget(entity);
    if (!m || !target)
        return;
    const int n = std::min(m->getPropertyCount(entity), getControlCount());
    for (int i = 0; i < n; ++i) {
        CPropertyWindowModul_BaseProperty* property = m->getProperty(entity, i);
        CEBaseWindow* control = m_controls[static_cast<size_t>(i)];
        if (!property || !control)
            continue;
        auto* box = dynamic_cast<CECheckBox*>(control);
        auto* edit = dynamic_cast<CEEdit*>(control);
        if (dynamic_cast<CPropertyWindowModul_BoolProperty*>(property)) {
            if (box)
                m->setBoolValue(target, i, box->isChecked());
        } else if (!edit) {
            continue;
        } else if (dynamic_cast<CPropertyWindowModul_IntProperty*>(property)) {
            // Text without a number is stored as 0, so clearing the field does not keep the old
            // value.
            m->setIntValue(target, i, parseIntText(edit->getCaption()));
        } else if (dynamic_cast<CPropertyWindowModul_FloatProperty*>(property)) {
            m->setFloatValue(target, i, parseFloatText(edit->getCaption()));
        } else if (dynamic_cast<CPropertyWindowModul_StringProperty*>(property)) {
            m->setStringValue(target, i, edit->getCaption());
        }
    }
}

int PropertyWindowHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* /*object*/,
                                          bool* handled)
{
    auto* hud = dynamic_cast<HUDPropertyWindow*>(m_element);
    if (!sender || !hud)
        return 0;
    if (type == BaseHUD::messageDataChanged) {
        rebuildRows();
        return 0;
    }
    if (type != GuiEventAction || (sender != m_okButton && sender != m_cancelButton) || !m_okButton)
        return 0;
    // Decided once, up front: after a rebuild m_okButton points to another button and the
    // comparison with the sender would no longer tell which one was clicked.
    const bool ok = sender == m_okButton;
    EntityInterface* entity = propertyTarget(getEntity());
    // Set before the entity is tested, so the click counts as consumed even when there is no
    // target to act on.
    if (handled)
        *handled = true;
    if (!entity)
        return 0;
    if (ok)
        storeValues();
    else
        loadValues();
    // The outputs may rebuild the rows or the whole tree: the module is
    // asked before they run.
    PropertyWindowModul* m = modul();
    // The edited values are already in the module at this point, so whatever the output starts can
    // read them there.
    if (ok)
        hud->accept(entity);
    else
        hud->cancel(entity);
    if (m)
        m->close(entity, ok);
    return 0;
}

} // namespace QelGame
