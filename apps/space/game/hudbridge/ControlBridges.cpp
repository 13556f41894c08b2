/*
 * Makes the input and display widgets and carries values between them and their elements. Each
 * setupWidget creates the widget and loads what it starts with; the edit, check box, list box and
 * scroll bar also remember that starting value. Their refresh then compares three values: the
 * element's, the remembered one and the widget's. Buttons and progress bars are only written to,
 * while the bitmap waits for paint events. Clicks and confirmed list items arrive through
 * receiveEvent and need an entity that is also an EntityInterface.
 */
#include "hudbridge/ControlBridges.h"

#include <algorithm>
#include <cmath>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "control/Button.h"
#include "control/CheckBox.h"
#include "control/Edit.h"
#include "control/ListBox.h"
#include "control/ProgressBar.h"
#include "control/ScrollBar.h"
#include "entity/Entity.h"
#include "hud/HUDControls.h"
#include "hud/HUDDisplays.h"
#include "hud/HUDEdit.h"
#include "hud/IListBoxDataModel.h"
#include "io/FileSystem.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdButtonPainters.h"
#include "painter/StdScrollPainters.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "window/Window.h"

namespace QelGame {

namespace {

EntityInterface* asInterface(Entity* entity) { return dynamic_cast<EntityInterface*>(entity); }

// NaN counts as different even from itself. A NaN element position therefore takes the
// element-to-widget branch of the scroll bar's refresh every time, and the bar is not read back
// while that lasts.
bool sameFloat(float a, float b) { return a == b && !std::isnan(a) && !std::isnan(b); }

} // namespace

// ---- button

void ButtonHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* button =
        new CEButton(desktop, getParentWidget(), new CEBlackButtonPainter(CVector3(1, 1, 1), CQelString(), CQelString(), 0));
    button->eventReceiver = this;
    // Clicks reach the key handler.
    button->keyHandler = this;
    setWidget(button);
    applyGeometry(button);
    button->setCaption(m_element->getCaption(getEntity()));
    BaseHUDBridge::setupWidget();
}

// The caption is fetched again on every refresh, so a text that depends on the entity stays
// current without any change message.
void ButtonHUDBridge::refresh(double dt)
{
    if (auto* button = dynamic_cast<CEButton*>(m_widget); button && m_element)
        button->setCaption(m_element->getCaption(getEntity()));
    BaseHUDBridge::refresh(dt);
}

int ButtonHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* /*object*/, bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDButton*>(m_element);
    // The sender test keeps out action events raised by other objects, and an entity that is not
    // an EntityInterface cannot press the button.
    if (hud && type == GuiEventAction && sender == m_widget)
        if (EntityInterface* entity = asInterface(getEntity()))
            hud->press(entity);
    return 0;
}

// ---- edit

void EditHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDEdit*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* edit = new CEEdit(desktop, getParentWidget(), new CEBlackEditPainter(CVector3(1, 1, 1), CQelString()));
    edit->eventReceiver = this;
    setWidget(edit);
    applyGeometry(edit);
    // The remembered text and the caption start out equal, so the first refresh does not mistake
    // the initial text for typing.
    m_lastText = hud->getValue(getEntity());
    edit->setCaption(m_lastText);
    BaseHUDBridge::setupWidget();
}

// Suppose element and remembered text are "5" and the user types "7": the second branch stores "7"
// and writes it to the element. If the element still answers "5" next time, the first branch sees
// a difference from "7" and puts "5" back into the box. Without an entity nothing is synchronised,
// visibility included.
void EditHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDEdit*>(m_element);
    auto* edit = dynamic_cast<CEEdit*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !edit || !entity)
        return;
    const CQelString text = hud->getValue(entity);
    if (!(text == m_lastText)) {
        m_lastText = text;
        edit->setCaption(text);
    } else if (!(edit->getCaption() == m_lastText)) {
        // The new text is remembered before it is written and announced, so the next refresh
        // measures the element's answer against what was typed.
        m_lastText = edit->getCaption();
        hud->setValue(entity, m_lastText);
        if (EntityInterface* e = asInterface(entity))
            hud->fireValueChanged(e);
    }
    syncVisibility();
}

// ---- check box

void CheckBoxHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDCheckBox*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* box = new CECheckBox(desktop, getParentWidget(), new CEStdCheckBoxPainter(0));
    box->eventReceiver = this;
    setWidget(box);
    applyGeometry(box);
    m_lastState = hud->getValue(getEntity());
    box->setChecked(m_lastState);
    BaseHUDBridge::setupWidget();
}

// The element is compared first, so its change is shown even if the user toggled the box since the
// last refresh.
void CheckBoxHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDCheckBox*>(m_element);
    auto* box = dynamic_cast<CECheckBox*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !box || !entity)
        return;
    const bool value = hud->getValue(entity);
    if (value != m_lastState) {
        m_lastState = value;
        box->setChecked(value);
    } else if (box->isChecked() != value) {
        m_lastState = box->isChecked();
        // Both the write and the announcement need the interface. Without it the element keeps its
        // old value, and the next refresh sets the box back to that value.
        if (EntityInterface* e = asInterface(entity)) {
            hud->setValue(e, m_lastState);
            hud->fireChanged(e);
        }
    }
    syncVisibility();
}

// ---- list box

void ListBoxHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDListBox*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* list = new CEListBox(desktop, getParentWidget(), new CEBlackListBoxPainter(CVector3(1, 1, 1), CQelString()));
    list->eventReceiver = this;
    list->keyHandler = this;
    setWidget(list);
    applyGeometry(list);
    m_lastSelection = hud->getValue(getEntity());
    if (list->getItemCount() > 0)
        list->setSelectedIndex(m_lastSelection);
    BaseHUDBridge::setupWidget();
}

void ListBoxHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDListBox*>(m_element);
    auto* list = dynamic_cast<CEListBox*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !list || !entity)
        return;
    // The selection is settled against the rows left by the previous refresh; the rows are brought
    // up to date only afterwards.
    const int selection = hud->getValue(entity);
    if (selection != m_lastSelection) {
        m_lastSelection = selection;
        if (list->getItemCount() > 0)
            list->setSelectedIndex(selection);
    } else if (selection != list->getSelectedIndex()) {
        // When the flag is set and the list has no selection, neither side is written. With
        // element and remembered value at 2 and the list at -1, all three stay as they are and are
        // compared again next time.
        if (!(hud->getKeepSelection() && list->getSelectedIndex() == -1)) {
            m_lastSelection = list->getSelectedIndex();
            if (EntityInterface* e = asInterface(entity))
                hud->setValue(e, m_lastSelection);
        }
    }
    // The row count is matched first and the texts second. With 3 rows and a model count of 5,
    // items 3 and 4 are appended; with a count of 2, the last row is removed. A negative count is
    // treated as 0 and empties the list. Without a model the rows are left alone.
    if (IListBoxDataModel* model = hud->getDataModel()) {
        const int count = std::max(0, model->getItemCount(entity));
        // The current row count doubles as the index of the next model item. The loop ends only
        // because addItem raises that count.
        while (list->getItemCount() < count)
            list->addItem(model->getItemText(entity, list->getItemCount()));
        while (list->getItemCount() > count)
            list->removeItem(list->getItemCount() - 1);
        for (int i = 0; i < count; ++i) {
            const CQelString text = model->getItemText(entity, i);
            // Only rows whose text differs are written, so an unchanged list causes no text
            // updates.
            if (!(text == list->getItemText(i)))
                list->setItemText(i, text);
        }
    }
    syncVisibility();
}

int ListBoxHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* /*object*/, bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDListBox*>(m_element);
    auto* list = dynamic_cast<CEListBox*>(m_widget);
    // An index of -1 means no selection and is stopped here, so activate receives only a selected
    // row.
    if (hud && list && sender == m_widget && type == GuiEventAction && list->getSelectedIndex() != -1)
        if (EntityInterface* entity = asInterface(getEntity()))
            hud->activate(entity, list->getSelectedIndex());
    return 0;
}

// ---- scroll bar

void ScrollBarHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDScrollBar*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* bar = new CEScrollBar(desktop, getParentWidget(), new CEStdScrollBarPainter());
    bar->eventReceiver = this;
    setWidget(bar);
    applyGeometry(bar);
    m_lastPosition = hud->getValue(getEntity());
    bar->setPosition(m_lastPosition);
    BaseHUDBridge::setupWidget();
}

void ScrollBarHUDBridge::refresh(double /*dt*/)
{
    auto* hud = dynamic_cast<HUDScrollBar*>(m_element);
    auto* bar = dynamic_cast<CEScrollBar*>(m_widget);
    Entity* entity = getEntity();
    if (!hud || !bar || !entity)
        return;
    // The limits go to the bar first, so the position is set and read back under the limits of
    // this refresh. A missing source leaves its limit as it was.
    if (IValue<float>* minimum = hud->getMinimumSource())
        bar->setMin(minimum->getValue(entity));
    if (IValue<float>* maximum = hud->getMaximumSource())
        bar->setMax(maximum->getValue(entity));
    const float position = hud->getValue(entity);
    if (!sameFloat(position, m_lastPosition)) {
        m_lastPosition = position;
        bar->setPosition(position);
    } else if (!sameFloat(m_lastPosition, bar->getPosition())) {
        m_lastPosition = bar->getPosition();
        if (EntityInterface* e = asInterface(entity)) {
            hud->setValue(e, m_lastPosition);
            hud->fireChanged(e);
        }
    }
    syncVisibility();
}

// ---- progress bar

void ProgressBarHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* bar = new CEProgressBar(desktop, getParentWidget(), new CEStdProgressBarPainter());
    bar->eventReceiver = this;
    setWidget(bar);
    applyGeometry(bar);
    BaseHUDBridge::setupWidget();
    // The base refresh interval has not come round yet at this point; this call gives the bar its
    // limits and value as part of the setup.
    refresh(0);
}

// Values travel only from element to bar, limits before position. The base refresh runs even when
// the element, widget or entity is missing.
void ProgressBarHUDBridge::refresh(double dt)
{
    auto* hud = dynamic_cast<HUDProgressBar*>(m_element);
    auto* bar = dynamic_cast<CEProgressBar*>(m_widget);
    Entity* entity = getEntity();
    if (hud && bar && entity) {
        bar->setMinimum(hud->getMinimum(entity));
        bar->setMaximum(hud->getMaximum(entity));
        bar->setPosition(hud->getValue(entity));
    }
    BaseHUDBridge::refresh(dt);
}

// ---- bitmap

BitmapHUDBridge::~BitmapHUDBridge() = default;

void BitmapHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDBitmap*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* box = new CEPaintBox(desktop, getParentWidget());
    box->eventReceiver = this;
    box->keyHandler = this;
    setWidget(box);
    applyGeometry(box);
    // A missing file is not loaded at all: the caches would show their
    // checker picture in its place.
    CResourceController* resources = getGLResourceController();
    if (resources && CFileSystem::getInstance()->fileExists(hud->getImageName())) {
        // The element's kind and the first argument of getBitmap are numbered differently: kind 2
        // asks for 3, kind 3 asks for 2 and is the only one to pass the second name, kind 4 asks
        // for 4, and any other asks for 1.
        switch (hud->getKind()) {
        case 2: m_bitmap = resources->getBitmap(3, hud->getImageName(), CQelString(), true); break;
        case 4: m_bitmap = resources->getBitmap(4, hud->getImageName(), CQelString(), true); break;
        case 3: m_bitmap = resources->getBitmap(2, hud->getImageName(), hud->getSecondImageName(), true); break;
        default: m_bitmap = resources->getBitmap(1, hud->getImageName(), CQelString(), true); break;
        }
    }
    BaseHUDBridge::setupWidget();
}

int BitmapHUDBridge::receiveEvent(CQelOB* sender, int type, int /*parameter*/, CQelOB* object, bool* /*handled*/)
{
    auto* hud = dynamic_cast<HUDBitmap*>(m_element);
    auto* canvas = dynamic_cast<CQelCanvas*>(object);
    // The object of a paint event is the canvas; a null or different object fails the cast and
    // ends here. A missing file leaves m_bitmap empty, which ends here too.
    if (type != GuiEventPaint || !hud || !canvas || !m_widget || sender != m_widget || !m_bitmap)
        return 0;
    CQelBitmap* bitmap = m_bitmap->getBitmap();
    if (!bitmap)
        return 0;
    Entity* entity = getEntity();
    const CIntRect frame = hud->getSourceRect(entity);
    DrawInfo info = di_normal();
    info.alpha = hud->getOpacity(entity);
    // The draw modes choose the canvas's blending: 1 additive-style mode 3,
    // 2 the alpha mode, and 0 with a special cache plain alpha blending.
    switch (hud->getDrawMode()) {
    case 1: info.blendingmode = 3; break;
    case 2: info.alphamode = 1; break;
    case 0:
        if (hud->getKind() != 0)
            info.blendingmode = 1;
        break;
    default: break;
    }
    const float ax = hud->getHorizontalAlign(entity);
    const float ay = hud->getVerticalAlign(entity);
    // The frame is cut to the picture before its size is taken. On a picture 256 wide, a frame
    // from -10 to 300 becomes 0 to 256, and the alignment works with 256 rather than 310.
    const int x2 = std::min(frame.m_max.x, m_bitmap->getWidth());
    const int y2 = std::min(frame.m_max.y, m_bitmap->getHeight());
    const int x1 = std::max(frame.m_min.x, 0);
    const int y1 = std::max(frame.m_min.y, 0);
    // An empty or inverted frame draws nothing.
    if (x2 <= x1 || y2 <= y1)
        return 0;
    const float sw = static_cast<float>(x2 - x1);
    const float sh = static_cast<float>(y2 - y1);
    // The alignment is the share of the free space put before the picture. In a box 200 wide, a
    // frame of 50 with 0.5 starts at 75 and with 1 at 150. A frame larger than the box gives a
    // negative start: 200 in a box of 100 with 0.5 starts at -50 and overhangs both sides equally.
    const float left = (static_cast<float>(m_widget->width()) - sw) * ax;
    const float top = (static_cast<float>(m_widget->height()) - sh) * ay;
    canvas->DrawStretch(CRect(left, top, left + sw, top + sh),
                        CRect(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                              static_cast<float>(y2)),
                        bitmap, info);
    return 0;
}

} // namespace QelGame
