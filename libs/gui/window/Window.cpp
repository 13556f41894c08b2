/*
 * Provides the shared behaviour of the window tree: rectangles, child lists, painting, input,
 * focus and layout, with controls, containers, panels and paint boxes built on top. Layout
 * requests climb from child to parent, while layout passes, painting and visibility notices run
 * down through the children. Input goes to the painter first and then to the listeners. Painters
 * and listeners can run code that changes the tree, so many methods hold a counted reference to
 * the window, painter or child they are working with. Rectangles are relative to the parent, and
 * canvas positions are summed up the parent chain.
 */
#include "window/Window.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "desktop/Desktop.h"
#include "desktop/DesktopLink.h"
#include "desktop/DragAndDrop.h"
#include "form/Form.h"
#include "layout/Layout.h"
#include "painter/Painter.h"

// Takes a reference only if somebody already holds one. An object with count 0 would go to 1 here
// and fall back to 0 in the destructor, so it is left alone and m_object stays null.
CEWindowKeepAlive::CEWindowKeepAlive(ReferenceQelOB* object) : m_object(nullptr)
{
    if (object && object->getRefCount() > 0) {
        object->incRef();
        m_object = object;
    }
}

CEWindowKeepAlive::~CEWindowKeepAlive()
{
    if (m_object)
        m_object->decRef();
}

// ---------------------------------------------------------------------------
CEBaseWindow::CEBaseWindow(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : m_desktopLink(desktop ? desktop->getLink() : nullptr), m_parent(parent), m_painter(painter)
{
    // The painter is attached before the parent learns of the window, so the child list does not
    // receive a window whose painter is still unattached.
    if (painter)
        painter->attach(this);
    if (parent)
        parent->addChild(this);
}

// The order matters: focus and desktop are dealt with while m_parent, the desktop link and the
// children are still in place, and the children are let go last.
CEBaseWindow::~CEBaseWindow()
{
    m_layoutInfo.release();
    // The search for the form starts at m_parent, so a window without a parent would find nothing.
    // The flag says that the derived parts of this object are already gone.
    if (m_parent)
        releaseFocusInForm(true);
    if (CEDesktop* desktop = getDesktop())
        desktop->forgetWindow(this);
    m_painter.release();
    // The array is emptied before any child is let go, so code that runs meanwhile finds no
    // children here. A child that somebody else still holds lives on, and its parent pointer must
    // be cleared or it would point at freed memory.
    std::vector<qel_refptr<CEBaseWindow>> children;
    children.swap(m_children);
    for (auto& child : children)
        if (child)
            child->m_parent = nullptr;
    children.clear();
}

// Takes the keyboard focus away when it sits on this window or on a descendant; focus elsewhere in
// the form stays as it is. With dying set, a focused window is handled through its base part
// instead of through the form's releaseFocus.
void CEBaseWindow::releaseFocusInForm(bool dying)
{
    CEBaseWindow* top = getTopLevel();
    if (!top)
        return;
    CEForm* form = top->getForm();
    if (!form)
        return;
    CEBaseControl* focused = form->getFocusedControl();
    if (!focused)
        return;
    CEBaseWindow* focusedWindow = focused;
    if (focusedWindow == this) {
        if (dying) {
            // Only the base part of a dying window is left to call.
            CEBaseWindow::onFocusLost();
            // The form just drops its pointer here; the focus notice was already given by the call
            // above.
            form->forgetFocusedControl();
        } else {
            form->releaseFocus(focused);
        }
        return;
    }
    // The focused control lies inside this window: it leaves the form too.
    for (CEBaseWindow* w = focusedWindow->m_parent; w; w = w->m_parent) {
        if (w == this) {
            // The focused control is a descendant and still whole, even when this window is dying,
            // because the destructor lets its children go later. The normal release therefore
            // works in both cases.
            form->releaseFocus(focused);
            return;
        }
    }
}

// The desktop is reached through a shared link object and can be null, so callers check the result
// before using it.
CEDesktop* CEBaseWindow::getDesktop() const { return m_desktopLink ? m_desktopLink->get() : nullptr; }

CQelCanvas* CEBaseWindow::getCanvas() const
{
    CEDesktop* desktop = getDesktop();
    return desktop ? desktop->getCanvas() : nullptr;
}

// A null recipient is skipped. Neither the return value nor the handled flag is passed back, so a
// listener cannot use them to keep an event from the next recipient.
void CEBaseWindow::sendEvent(CQelOB* recipient, int type, int param, CQelOB* object)
{
    if (!recipient)
        return;
    bool handled = false;
    recipient->receiveEvent(this, type, param, object, &handled);
}

// Passes the request up and ends silently at a window without a parent; nothing is laid out at
// this point.
void CEBaseWindow::requestParentLayout()
{
    if (m_parent)
        m_parent->requestParentLayout();
}

CEBaseWindow* CEBaseWindow::getParent() { return m_parent; }

CEForm* CEBaseWindow::getForm() { return m_parent ? m_parent->getForm() : nullptr; }

CEBasePainter* CEBaseWindow::getPainter() { return m_painter.get(); }

void CEBaseWindow::setPainter(CEBasePainter* painter) { m_painter = painter; }

// Unlike the overload with four numbers, this one enforces a minimum size of 5 each way: a
// rectangle from 10,10 to 12,40 becomes 5 wide and 30 high.
void CEBaseWindow::setBounds(const CIntRect& rect)
{
    const int w = std::max(rect.m_max.x - rect.m_min.x, 5);
    const int h = std::max(rect.m_max.y - rect.m_min.y, 5);
    setBounds(rect.m_min.x, rect.m_min.y, w, h);
}

CIntRect CEBaseWindow::getClientRect() { return m_clientRect; }

// Moves each edge of the client rectangle by its share of the growth of the surroundings. With
// edges 10 and 110, a growth of 200 and factors 0 and 1, the window spans 10 to 310 and stretches;
// with both factors 1 it spans 210 to 310 and just moves.
void CEBaseWindow::applyRelativeRect()
{
    // Without a positive factor the window keeps the bounds it has, so setClientRect then merely
    // stores its rectangle.
    if (m_relative[0] <= 0.0f && m_relative[1] <= 0.0f && m_relative[2] <= 0.0f && m_relative[3] <= 0.0f)
        return;
    float growX = 0.0f;
    float growY = 0.0f;
    if (m_parent) {
        growX = static_cast<float>(m_parent->width() - m_parent->clientWidth());
        growY = static_cast<float>(m_parent->height() - m_parent->clientHeight());
    } else if (CEDesktop* desktop = getDesktop()) {
        // Without a parent, growth is measured as the canvas size against the desktop's reference
        // size. If there is no canvas either, it stays 0 and the client rectangle is used as it
        // is.
        if (CQelCanvas* canvas = desktop->getCanvas()) {
            growX = static_cast<float>(canvas->getWidth() - desktop->getReferenceWidth());
            growY = static_cast<float>(canvas->getHeight() - desktop->getReferenceHeight());
        }
    }
    float f[4];
    for (int i = 0; i < 4; ++i)
        f[i] = std::clamp(m_relative[i], 0.0f, 1.0f);
    // The sum starts from the stored client rectangle, not from m_rect, so repeated layout passes
    // do not add the growth twice.
    const CIntRect& c = m_clientRect;
    const CIntRect r(static_cast<int>(static_cast<float>(c.m_min.x) + f[0] * growX),
                     static_cast<int>(static_cast<float>(c.m_min.y) + f[1] * growY),
                     static_cast<int>(static_cast<float>(c.m_max.x) + f[2] * growX),
                     static_cast<int>(static_cast<float>(c.m_max.y) + f[3] * growY));
    setBounds(r);
}

void CEBaseWindow::setClientRect(const CIntRect& rect)
{
    m_clientRect = rect;
    applyRelativeRect();
}

void CEBaseWindow::setClientBounds(int x, int y, int width, int height)
{
    setClientRect(CIntRect(x, y, x + width, y + height));
}

void CEBaseWindow::setRelativeRect(float left, float top, float right, float bottom)
{
    // The factors are stored as given; applyRelativeRect limits them to 0 to 1 when it uses them,
    // and getRelativeRect returns the unlimited values.
    m_relative[0] = left;
    m_relative[1] = top;
    m_relative[2] = right;
    m_relative[3] = bottom;
    applyRelativeRect();
}

void CEBaseWindow::getRelativeRect(float out[4]) const
{
    for (int i = 0; i < 4; ++i)
        out[i] = m_relative[i];
}

void CEBaseWindow::setBoundsAndClientRect(const CIntRect& rect)
{
    // The bounds come first because setClientRect may replace them at once when a relative factor
    // is set.
    setBounds(rect);
    setClientRect(rect);
}

bool CEBaseWindow::isVisible() { return m_visible; }
void CEBaseWindow::setVisible(bool visible) { m_visible = visible; }
void CEBaseWindow::setKeyHandler(CQelOB* handler) { keyHandler = handler; }
CQelOB* CEBaseWindow::getKeyHandler() { return keyHandler; }

void CEBaseWindow::addChild(CEBaseWindow* child)
{
    if (!child)
        return;
    // The array holds a counted reference. The child's m_parent is not touched here; the
    // constructor sets it before it calls this.
    m_children.emplace_back(child);
    requestParentLayout();
}

int CEBaseWindow::getChildCount() { return static_cast<int>(m_children.size()); }

void CEBaseWindow::removeChild(CEBaseWindow* child)
{
    auto it = std::find_if(m_children.begin(), m_children.end(),
                           [child](const qel_refptr<CEBaseWindow>& c) { return c.get() == child; });
    if (it == m_children.end() || !child)
        return;
    child->releaseFocusInForm(false);
    // The focus notice may have run code that changed the array.
    it = std::find_if(m_children.begin(), m_children.end(),
                      [child](const qel_refptr<CEBaseWindow>& c) { return c.get() == child; });
    if (it == m_children.end())
        return;
    // The focus notice may have given the child another parent, which must not be cleared.
    if (child->m_parent == this)
        child->m_parent = nullptr;
    // The reference is moved out first, so the child outlives the change to the array and its slot
    // is already empty when it is erased.
    qel_refptr<CEBaseWindow> held = std::move(*it);
    m_children.erase(it);
    held.release();
    requestParentLayout();
}

CEBaseWindow* CEBaseWindow::getChild(int index)
{
    if (index < 0 || index >= static_cast<int>(m_children.size()))
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

void CEBaseWindow::clearChildren()
{
    // The size is read again on each turn because releasing focus can run code that shortens the
    // array.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (CEBaseWindow* child = m_children[i].get())
            child->releaseFocusInForm(false);
    std::vector<qel_refptr<CEBaseWindow>> children;
    children.swap(m_children);
    for (auto& child : children)
        if (child && child->m_parent == this)
            child->m_parent = nullptr;
    children.clear();
}

int CEBaseWindow::getWidth() { return m_rect.width(); }
int CEBaseWindow::getHeight() { return m_rect.height(); }

void CEBaseWindow::updateLayoutRecursive()
{
    // The window's own size comes first, since the children compute their growth from it.
    applyRelativeRect();
    for (size_t i = 0; i < m_children.size(); ++i) {
        // The local reference keeps the child alive if its layout code takes it out of the array.
        qel_refptr<CEBaseWindow> child = m_children[i];
        if (child)
            child->updateLayoutRecursive();
    }
}

void CEBaseWindow::paint()
{
    CEWindowKeepAlive keep(this);
    // A painter replaced during its own paint call stays alive through this copy, and
    // paintAfterPainter gets the one that did the painting.
    qel_refptr<CEBasePainter> painter = m_painter;
    CQelCanvas* canvas = getCanvas();
    if (!painter || !canvas)
        return;
    painter->paint(this, canvas);
    paintAfterPainter(painter.get(), canvas);
}

bool CEBaseWindow::canFocus() { return false; }
bool CEBaseWindow::isTopLevel() { return false; }

// Children are painted from first to last, so later ones lie on top; CEBaseContainer::hitTest
// searches backwards to match. A painter calls this from its own paint, as CFillPainter does
// inside its pushed window.
void CEBaseWindow::paintChildren()
{
    for (size_t i = 0; i < m_children.size(); ++i) {
        qel_refptr<CEBaseWindow> child = m_children[i];
        if (child)
            child->paint();
    }
}

void CEBaseWindow::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onMouseDown(this, x, y, button);
    // The event data lives on the stack, so a listener may use it only during the call.
    CEMouseEventData data(x, y, button);
    sendEvent(eventReceiver, GuiEventMouseDown, 0, &data);
}

void CEBaseWindow::onMouseUp(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onMouseUp(this, x, y, button);
    CEMouseEventData data(x, y, button);
    sendEvent(eventReceiver, GuiEventMouseUp, 0, &data);
}

void CEBaseWindow::onMouseMove(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onMouseMove(this, x, y, button);
    CEMouseEventData data(x, y, button);
    sendEvent(eventReceiver, GuiEventMouseMove, 0, &data);
}

void CEBaseWindow::onMouseWheel(float delta, int steps)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onMouseWheel(this, delta, steps);
    // Listeners get the whole steps; the fractional delta goes to the painter alone.
    sendEvent(eventReceiver, GuiEventMouseWheel, steps, nullptr);
}

void CEBaseWindow::onKeyDown(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onKeyDown(this, key, modifiers);
    // The key handler is told before the event receiver, and an object set as both hears of the
    // key twice. The modifiers reach the painter only.
    sendEvent(keyHandler, GuiEventKeyDown, key, nullptr);
    sendEvent(eventReceiver, GuiEventKeyDown, key, nullptr);
}

void CEBaseWindow::onKeyUp(int key, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onKeyUp(this, key, modifiers);
    sendEvent(keyHandler, GuiEventKeyUp, key, nullptr);
    sendEvent(eventReceiver, GuiEventKeyUp, key, nullptr);
}

void CEBaseWindow::onChar(char16_t character, int modifiers)
{
    CEWindowKeepAlive keep(this);
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onChar(this, character, modifiers);
    // A character goes out under the same event type as a key press, with its UTF-16 code as the
    // parameter: u'A' arrives as 65.
    const int code = static_cast<int>(static_cast<uint16_t>(character));
    sendEvent(keyHandler, GuiEventKeyDown, code, nullptr);
    sendEvent(eventReceiver, GuiEventKeyDown, code, nullptr);
}

// Only passes the notice down to the children; m_visible is not changed here.
void CEBaseWindow::onVisibilityChanged(bool hidden, int reserved)
{
    CEWindowKeepAlive keep(this);
    for (size_t i = 0; i < m_children.size(); ++i) {
        qel_refptr<CEBaseWindow> child = m_children[i];
        if (child)
            child->onVisibilityChanged(hidden, reserved);
    }
}

void CEBaseWindow::onFocusGained()
{
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onFocusGained(this);
}

// The point is relative to this window's top left corner, and the far edges are outside: a width
// of 100 accepts x from 0 to 99.
CEBaseWindow* CEBaseWindow::hitTest(const CIVector2& p)
{
    if (m_visible && p.x >= 0 && p.x < width() && p.y >= 0 && p.y < height())
        return this;
    return nullptr;
}

// Must get by with base members, because releaseFocusInForm calls this version from the
// destructor.
void CEBaseWindow::onFocusLost()
{
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->onFocusLost(this);
}

void CEBaseWindow::fireChanged()
{
    CEWindowKeepAlive keep(this);
    sendEvent(eventReceiver, GuiEventChanged, 0, nullptr);
}

void CEBaseWindow::setBounds(int x, int y, int width, int height)
{
    // Left and top move the whole rectangle, then width and height are measured from the new
    // corner. Setting the size first would give the same result, but each setter asks for a layout
    // by itself.
    setLeft(x);
    setTop(y);
    setWidth(width);
    setHeight(height);
}

void CEBaseWindow::setLeft(int x)
{
    // The right edge moves by the same distance, so the width is kept: 10 to 110 with x = 30
    // becomes 30 to 130. It must be changed before the left edge, which the distance is computed
    // from.
    m_rect.m_max.x += x - m_rect.m_min.x;
    m_rect.m_min.x = x;
    requestParentLayout();
}

void CEBaseWindow::setTop(int y)
{
    m_rect.m_max.y += y - m_rect.m_min.y;
    m_rect.m_min.y = y;
    requestParentLayout();
}

void CEBaseWindow::setWidth(int width)
{
    m_rect.m_max.x = m_rect.m_min.x + width;
    if (m_layoutInfo)
        m_layoutInfo->onWidthChanged(width);
    requestParentLayout();
}

void CEBaseWindow::setHeight(int height)
{
    m_rect.m_max.y = m_rect.m_min.y + height;
    if (m_layoutInfo)
        m_layoutInfo->onHeightChanged(height);
    requestParentLayout();
}

void CEBaseWindow::setEnabled(bool enabled) { m_enabled = enabled; }
bool CEBaseWindow::isEnabled() { return m_enabled; }

CEBaseWindow* CEBaseWindow::getTopLevel()
{
    // The search begins at the parent, so a top-level window does not find itself.
    for (CEBaseWindow* w = m_parent; w; w = w->m_parent)
        if (w->isTopLevel())
            return w;
    return nullptr;
}

void CEBaseWindow::setText(const CQelString& text) { m_text = text; }
CQelString CEBaseWindow::getText() { return m_text; }

void CEBaseWindow::removeFromParent()
{
    if (m_parent)
        m_parent->removeChild(this);
}

CDragAndDropObject* CEBaseWindow::createDragObject(const CIVector2& /*p*/) { return nullptr; }

void CEBaseWindow::onDrop(CEBaseWindow* /*source*/, const CIVector2& /*p*/, CDragAndDropObject* /*object*/) {}

// Includes the window's own offset. To place a getWindowRect result on the canvas, add the
// parent's absolute position instead, or the offset counts twice.
CIVector2 CEBaseWindow::getAbsolutePosition()
{
    const CIVector2 base = m_parent ? m_parent->getAbsolutePosition() : CIVector2(0, 0);
    return CIVector2(base.x + m_rect.m_min.x, base.y + m_rect.m_min.y);
}

// The inverse of toGlobal as long as the origin has not moved in between.
CIVector2 CEBaseWindow::toLocal(const CIVector2& p)
{
    const CIVector2 a = localOrigin();
    return CIVector2(p.x - a.x, p.y - a.y);
}

CIVector2 CEBaseWindow::toGlobal(const CIVector2& p)
{
    const CIVector2 a = localOrigin();
    return CIVector2(p.x + a.x, p.y + a.y);
}

void CEBaseWindow::setLayoutInfo(CEBaseLayoutInfo* info) { m_layoutInfo = info; }

// ---------------------------------------------------------------------------
CEBaseControl::CEBaseControl(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseWindow(desktop, parent, painter), m_caption(u"Caption")
{
}

CEBaseControl::~CEBaseControl() = default;

bool CEBaseControl::canFocus() { return true; }

void CEBaseControl::onMouseDown(int x, int y, int button)
{
    CEWindowKeepAlive keep(this);
    // Painter and listeners see the click before the focus moves, and they may close or move the
    // control; hence the reference above and the fresh lookup of the form below.
    CEBaseWindow::onMouseDown(x, y, button);
    if (!isInside(x, y))
        return;
    CEBaseWindow* top = getTopLevel();
    if (!top)
        return;
    CEForm* form = top->getForm();
    // A click on the control that already has the focus does not set it again.
    if (form && form->getFocusedControl() != this)
        form->setFocusedControl(this);
}

void CEBaseControl::setCaption(const CQelString& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
}

// ---------------------------------------------------------------------------
CEBaseContainer::CEBaseContainer(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseControl(desktop, parent, painter)
{
}

CEBaseContainer::~CEBaseContainer()
{
    // The container owns its layouts. The current one is not in the retired list as well, because
    // setLayout takes a returning layout out of it, so nothing is deleted twice.
    delete m_layout;
    m_layout = nullptr;
    for (CEBaseLayout* retired : m_retiredLayouts)
        delete retired;
    m_retiredLayouts.clear();
}

// Starts with the outer rectangle and lets the painter cut its frame off in place. The result
// stays in the parent's coordinates, and without a painter it is the whole rectangle.
CIntRect CEBaseContainer::getInnerRect()
{
    CIntRect r = m_rect;
    if (qel_refptr<CEBasePainter> painter = m_painter)
        painter->getClientRect(this, r);
    return r;
}

// Gives the inner rectangle as it would be at the client rectangle's size. With bounds 0 to 200,
// client rectangle 0 to 100 and inner area 10 to 190, the result is 10 to 90: inner width 180 less
// 80 leaves 100, just what the outer rectangle has grown.
CIntRect CEBaseContainer::getClientArea()
{
    const CIntRect inner = getInnerRect();
    return CIntRect(inner.m_min.x + (m_clientRect.m_min.x - m_rect.m_min.x),
                    inner.m_min.y + (m_clientRect.m_min.y - m_rect.m_min.y),
                    inner.m_max.x + (m_clientRect.m_max.x - m_rect.m_max.x),
                    inner.m_max.y + (m_clientRect.m_max.y - m_rect.m_max.y));
}

int CEBaseContainer::getClientWidth() { return getClientArea().width(); }
int CEBaseContainer::getClientHeight() { return getClientArea().height(); }
// A container reports the size inside its frame, so this can be smaller than m_rect.width().
int CEBaseContainer::getWidth() { return getInnerRect().width(); }
int CEBaseContainer::getHeight() { return getInnerRect().height(); }

void CEBaseContainer::updateLayoutRecursive()
{
    // Declared before the pass object and so destroyed after it: the container is still there when
    // the pass ends and deletes retired layouts.
    CEWindowKeepAlive keep(this);
    // The layout that starts the pass runs all of it: code called from the
    // pass may replace it (setLayout keeps it alive until the pass ends).
    struct SPass {
        explicit SPass(CEBaseContainer* c) : container(c) { ++container->m_layoutPasses; }
        ~SPass()
        {
            // Passes can nest when layout code starts another one on the same container; only the
            // outermost may delete layouts, since the inner ones return into code that still uses
            // them.
            if (--container->m_layoutPasses > 0)
                return;
            // The list is swapped out first, so a layout destructor that reaches the container
            // does not disturb this loop.
            std::vector<CEBaseLayout*> retired;
            retired.swap(container->m_retiredLayouts);
            for (CEBaseLayout* layout : retired)
                delete layout;
        }
        CEBaseContainer* container;
    } pass(this);
    applyRelativeRect();
    CEBaseLayout* layout = m_layout;
    if (layout) {
        layout->layoutHorizontal();
        // A complete layout takes over the rest of the work, so the walk over the children below
        // is skipped. The pass object still ends the pass on this return.
        if (layout->isCompleteLayout()) {
            layout->layoutComplete();
            layout->layoutVertical();
            return;
        }
    }
    // Applied again because the horizontal step may have changed sizes that the relative rectangle
    // depends on.
    applyRelativeRect();
    for (size_t i = 0; i < m_children.size(); ++i) {
        qel_refptr<CEBaseWindow> child = m_children[i];
        if (child)
            child->updateLayoutRecursive();
    }
    // The vertical step waits until the children are laid out, so it can use their final sizes. It
    // runs on the layout that began the pass, even if m_layout has been replaced since.
    if (layout)
        layout->layoutVertical();
}

CEBaseWindow* CEBaseContainer::hitTest(const CIVector2& p)
{
    if (!m_visible || p.x < 0 || p.x >= width() || p.y < 0 || p.y >= height())
        return nullptr;
    const CIntRect inner = getInnerRect();
    // Shifts the point into the inner area, where child positions start. With a frame of 10, x =
    // 25 becomes 15, and a child at left 5 is then asked about 10.
    const CIVector2 q(p.x - (inner.m_min.x - m_rect.m_min.x), p.y - (inner.m_min.y - m_rect.m_min.y));
    // A hit on the frame belongs to the container itself, and no child is asked.
    if (q.x < 0 || q.y < 0 || q.x > inner.width() || q.y > inner.height())
        return this;
    // Runs from last to first, so that of overlapping children the one painted on top gets the
    // hit.
    for (size_t i = m_children.size(); i-- > 0;) {
        CEBaseWindow* child = m_children[i].get();
        if (!child)
            continue;
        if (CEBaseWindow* hit = child->hitTest(CIVector2(q.x - child->getLeft(), q.y - child->getTop())))
            return hit;
    }
    return this;
}

// Returns the corner of the inner area rather than the outer one, so that a child's rectangle can
// be added to it directly.
CIVector2 CEBaseContainer::getAbsolutePosition()
{
    const CIVector2 base = m_parent ? m_parent->getAbsolutePosition() : CIVector2(0, 0);
    const CIntRect inner = getInnerRect();
    return CIVector2(base.x + inner.m_min.x, base.y + inner.m_min.y);
}

// Takes ownership of the layout; null removes the current one. Setting the same layout again does
// nothing, which also keeps it from being deleted while still in use.
void CEBaseContainer::setLayout(CEBaseLayout* layout)
{
    if (layout == m_layout)
        return;
    if (m_layoutPasses > 0) {
        // Kept for the running pass; one that comes back is no longer retired.
        if (m_layout)
            m_retiredLayouts.push_back(m_layout);
        // Without this, a layout set again during the pass would be deleted at its end while
        // m_layout still pointed at it.
        std::erase(m_retiredLayouts, layout);
    } else {
        delete m_layout;
    }
    m_layout = layout;
    if (m_layout)
        m_layout->setContainer(this);
    requestParentLayout();
}

// ---------------------------------------------------------------------------
CEPanel::CEPanel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter)
    : CEBaseContainer(desktop, parent, painter)
{
}

CEPanel::~CEPanel() = default;

// Uses the panel's border width instead of asking the painter. A panel at 10,10 sized 140 x 100
// with border 10 has the inner area 20,20 to 140,100.
CIntRect CEPanel::getInnerRect()
{
    return CIntRect(m_rect.m_min.x + m_border, m_rect.m_min.y + m_border, m_rect.m_max.x - m_border,
                    m_rect.m_max.y - m_border);
}

void CEPanel::paint()
{
    // The visibility test is made here because CEBaseWindow::paint has none; hidden panels leave
    // out their children too, as those are painted through the panel's painter.
    if (m_visible)
        CEBaseWindow::paint();
}

// ---------------------------------------------------------------------------
CEPaintBox::CEPaintBox(CEDesktop* desktop, CEBaseWindow* parent) : CEBaseWindow(desktop, parent, new CEBasePainter())
{
}

CEPaintBox::~CEPaintBox() = default;

// The drawing is left to the key handler, which gets the canvas as the event's object; the box's
// painter is not asked. The pushed window confines the handler to the box, and the early return
// comes before the push so that push and pop stay paired.
void CEPaintBox::paint()
{
    CEWindowKeepAlive keep(this);
    CQelCanvas* canvas = getCanvas();
    if (!canvas)
        return;
    canvas->PushWindow(static_cast<float>(m_rect.m_min.x), static_cast<float>(m_rect.m_min.y),
                       static_cast<float>(m_rect.m_max.x), static_cast<float>(m_rect.m_max.y));
    sendEvent(keyHandler, GuiEventPaint, 0, canvas);
    canvas->PopWindow();
}
