/*
 * Builds the window for elements that hold other elements or show a page, and ties it to its
 * element. Each setupWidget returns early, without a window and without the base setup, when the
 * desktop or a fitting element is missing; otherwise it makes the window, hands it to setWidget,
 * fills it and ends with the base setup. The HTML kind also has a way back: the view calls the
 * link handler, the handler calls onLink, and the element's answer is followed by setting the page
 * again. That handler is counted by reference and can outlive its bridge, so the bridge must cut
 * itself off first.
 */
#include "hudbridge/ContainerBridges.h"

#include "control/Notebook.h"
#include "desktop/Desktop.h"
#include "entity/Entity.h"
#include "form/Form.h"
#include "hud/HUDForm.h"
#include "hud/HUDViewers.h"
#include "math/Vector.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdPainters.h"
#include "window/Window.h"

namespace QelGame {

// The look is decided before the form exists, because the painter is a constructor argument.
// Caption and placement are then set before show, so the form first appears with its final text
// and bounds.
void FormHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDForm*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    const int style = hud->getFrameStyle();
    const bool animated = hud->getAnimatedLook() != 0;
    CEBasePainter* painter = nullptr;
    // A fixed-order form gets the standard painter even when its look is animated; the sounds are
    // therefore heard only with an animated look, no fixed order and a style other than 0.
    if (hud->getFixedOrder() || !animated)
        painter = new CEStdFormPainter();
    else if (style == 0)
        painter = new CEBlackFormPainter(0, 0.5, 0.8f, CQelString(), CQelString());
    else
        painter = new CEBlackFormPainter(0, 0.5, 0.8f, CQelString(openSound), CQelString(closeSound));
    auto* form = new CEForm(desktop, getParentWidget(), painter);
    form->eventReceiver = this;
    // The widget holds its reference from here on (the desktop's form list
    // holds another while the form is top-level).
    setWidget(form);
    form->setFixedOrder(hud->getFixedOrder());
    form->setShowsMouse(hud->getShowsPointer());
    // Style 0 strips the form of caption bar, sizing and moving, 2 only stops sizing, and 3 stops
    // sizing and moving but keeps the caption bar. Any other style leaves the form as constructed.
    switch (style) {
    case 0:
        form->setCaptionBar(false);
        form->setSizeable(false);
        form->setMovable(false);
        break;
    case 2: form->setSizeable(false); break;
    case 3:
        form->setSizeable(false);
        form->setMovable(false);
        break;
    default: break;
    }
    if (!animated)
        form->setOpenAnimation(false);
    // Placement 0 uses the element's own geometry. Other values ask for a rectangle computed from
    // the desktop size; if none comes back, the bounds stay untouched. The casts cut fractions
    // off, so an x of 100.9 becomes 100.
    const int placement = hud->getPlacement();
    if (placement == 0) {
        applyGeometry(form);
    } else if (auto rect = hud->getPlacementRect(static_cast<float>(desktop->getWidth()),
                                                 static_cast<float>(desktop->getHeight()))) {
        form->setBounds(static_cast<int>(rect->x), static_cast<int>(rect->y), static_cast<int>(rect->width),
                        static_cast<int>(rect->height));
    }
    Entity* entity = getEntity();
    form->setCaption(hud->getCaption(entity));
    form->show(false);
    // Without an entity there is nothing to ask for the visible value, and the form stays shown.
    if (entity)
        form->setVisible(hud->getVisibleValue(entity));
    BaseHUDBridge::setupWidget();
}

void PanelHUDBridge::setupWidget()
{
    CEDesktop* desktop = getDesktop();
    if (!m_element || !desktop)
        return;
    auto* panel = new CEPanel(desktop, getParentWidget(), new CEStdPanelPainter());
    panel->eventReceiver = this;
    setWidget(panel);
    applyGeometry(panel);
    panel->setCaption(CQelString());
    BaseHUDBridge::setupWidget();
}

void NotebookHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDNotebook*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    auto* painter = new CEBlackNotebookPainter(desktop, CVector3(1, 0, 0), CVector3(1, 0, 0), CQelString(),
                                               CQelString());
    auto* notebook = new CENotebook(desktop, getParentWidget(), painter);
    notebook->eventReceiver = this;
    setWidget(notebook);
    applyGeometry(notebook);
    notebook->setCaption(CQelString());
    // Pages are added in index order, so notebook page i carries title i. A page count of 0 adds
    // none.
    for (int i = 0; i < hud->getPageCount(); ++i)
        notebook->addPage(hud->getPageTitle(i));
    BaseHUDBridge::setupWidget();
}

// ---------------------------------------------------------------------------

void HtmlHUDBridge::LandscapeData_class::onCallback(const CQelString& id)
{
    // The pointer is null once forget has run, and a late click then ends here.
    if (m_bridge)
        m_bridge->onLink(id);
}

// The handler is told to forget the bridge first, since onLink may still hold a reference to it
// further up the call stack. The view then loses its callback before its window and the view
// itself are let go.
HtmlHUDBridge::~HtmlHUDBridge()
{
    if (m_linkHandler)
        m_linkHandler->forget();
    if (m_view)
        m_view->setCallback(nullptr);
    // The view's window is the widget: it leaves its parent here, before the
    // view goes.
    setWidget(nullptr);
    m_view = nullptr;
    m_linkHandler = nullptr;
}

void HtmlHUDBridge::setupWidget()
{
    auto* hud = dynamic_cast<HUDHtmlViewer*>(m_element);
    CEDesktop* desktop = getDesktop();
    if (!hud || !desktop)
        return;
    Entity* entity = getEntity();
    // On a repeated setup the old window has to leave the bridge before m_view is overwritten, as
    // the old view may go with that assignment. The handler, by contrast, is made once and reused
    // for the new view.
    setWidget(nullptr);
    m_view = new CHtmlView(desktop, getParentWidget(), static_cast<int32_t>(hud->getWidth()),
                           static_cast<int32_t>(hud->getHeight()), hud->getPage(entity));
    if (!m_linkHandler)
        m_linkHandler = new LandscapeData_class(this);
    m_view->setCallback(m_linkHandler.get());
    showCaption();
    CEBaseWindow* window = m_view->getWindow();
    if (!window)
        return;
    // The view builds its window hidden; the element's visible value rules
    // from here on.
    window->setVisible(true);
    applyGeometry(window);
    window->fireChanged();
    setWidget(window);
    BaseHUDBridge::setupWidget();
}

void HtmlHUDBridge::updateSelf() { showCaption(); }

void HtmlHUDBridge::showCaption()
{
    if (!m_view || !m_element)
        return;
    // A viewer of a folder's pages without a text of its own keeps the page
    // picked in its list (at first the folder's first page).
    const CQelString caption = m_element->getCaption(getEntity());
    if (!caption.isEmpty() || !m_view->getPageList())
        m_view->setHtml(caption);
}

int HtmlHUDBridge::receiveEvent(CQelOB* sender, int /*type*/, int /*parameter*/, CQelOB* /*object*/,
                                bool* /*handled*/)
{
    if (sender && sender == m_element)
        updateSelf();
    return 0;
}

void HtmlHUDBridge::onLink(const CQelString& text)
{
    BaseHUD* element = m_element;
    if (!element)
        return;
    // The element's answer may rebuild the HUD tree and take this bridge
    // with it: the handler tells whether the bridge is still there.
    const qel_refptr<LandscapeData_class> handler = m_linkHandler;
    CQelString link(text);
    bool handled = false;
    element->receiveEvent(getEntity(), HUDHtmlViewer::messageLink, 0, &link, &handled);
    // Only the local handler reference and the value of this are used in the test, so no member is
    // read if the bridge has been destroyed. In that case forget has left a null pointer, which
    // cannot equal this.
    if (handler && handler->getBridge() == this)
        updateSelf();
}

} // namespace QelGame
