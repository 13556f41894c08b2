// The window tree of the GUI toolkit: CEBaseWindow (rectangles, relative
// placement, children, hit testing, event dispatch), CEBaseControl (caption
// and keyboard focus), CEBaseContainer (a layout and an inner area for the
// children), CEPanel (a container with a uniform border) and CEPaintBox (a
// window whose owner paints it). Forms (form/Form.h) are containers too.
//
// Windows never draw themselves: CEBaseWindow::paint hands the window to its
// painter (painter/Painter.h). Input goes to the painter's hook first, then to
// the key handler and the event receiver through CQelOB::receiveEvent with
// the codes of EGuiEvent.
//
// Lifetime. Windows are counted (ReferenceQelOB): a child is held by its
// parent's child array, a top-level form by the desktop's form list.
// - The parent pointer is not counted. It is cleared when the child leaves
//   the array (removeChild, clearChildren) and when the parent dies, so a
//   window that outlives its parent never reads it.
// - While a window handles an event it holds a counted reference to itself
//   (when somebody holds it at all), so a handler may remove or release it;
//   the window dies when the handler call has returned, and nothing touches
//   it afterwards.
// - A dying window tells its desktop (CEDesktop::forgetWindow), which clears
//   its active form, pressed window and hover window when they are this one.
// - The desktop is reached through a counted CEDesktopLink that the desktop
//   clears when it dies: a window outliving its desktop sees no desktop and
//   skips whatever needs it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEDesktop;
class CEDesktopLink;
class CEBasePainter;
class CEBaseLayout;
class CEBaseLayoutInfo;
class CEForm;
class CDragAndDropObject;
class CQelCanvas;

// Event codes sent through CQelOB::receiveEvent(sender, type, param, object,
// handled). The handled flag is always false and never read.
enum EGuiEvent : int {
    GuiEventAction = 0,        // param: -1, a mouse button or an item identifier
    GuiEventScrollChanged = 2, // scroll position or grid cell changed
    GuiEventMouseMove = 11,    // object: CEMouseEventData
    GuiEventMouseDown = 12,    // object: CEMouseEventData
    GuiEventMouseWheel = 13,   // param: steps (+1 up, -1 down)
    GuiEventMouseUp = 14,      // object: CEMouseEventData
    GuiEventKeyUp = 15,        // param: key code
    GuiEventKeyDown = 16,      // param: key code, or the character of onChar
    GuiEventPaint = 17,        // object: the desktop's CQelCanvas
    GuiEventChanged = 19,
    GuiEventTreeSelected = 23,
    GuiEventTreeSelecting = 24,
    GuiEventDrop = 28,
    GuiEventDropOwnRows = 29,
};

// Mouse buttons throughout the toolkit.
enum EGuiMouseButton : int {
    GuiButtonLeft = -1,
    GuiButtonMiddle = 0,
    GuiButtonRight = 1,
};

// The object of the mouse events 11, 12 and 14: the point in the window's
// local coordinates and the button. It lives on the sender's stack and is
// valid only during the receiveEvent call.
class CEMouseEventData : public CQelOB {
public:
    CEMouseEventData(int32_t x_, int32_t y_, int32_t button_) : x(x_), y(y_), button(button_) {}
    int32_t x;
    int32_t y;
    int32_t button;
};

// Holds a counted reference to a window for the length of a call when the
// window is counted at all (a window nobody holds by count belongs to its
// creator and is left alone). Releasing it may destroy the window.
class CEWindowKeepAlive {
public:
    explicit CEWindowKeepAlive(ReferenceQelOB* object);
    ~CEWindowKeepAlive();
    CEWindowKeepAlive(const CEWindowKeepAlive&) = delete;
    CEWindowKeepAlive& operator=(const CEWindowKeepAlive&) = delete;

private:
    ReferenceQelOB* m_object;
};

class CEBaseWindow : public ReferenceQelOB {
public:
    // Stores the painter (counted) and attaches it, then joins the parent's
    // child array, whose reference is the first one of the window.
    CEBaseWindow(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEBaseWindow() override;
    CEBaseWindow(const CEBaseWindow&) = delete;
    CEBaseWindow& operator=(const CEBaseWindow&) = delete;

    virtual void requestParentLayout();
    CEBaseWindow* getParent() override;
    virtual CEForm* getForm();
    virtual CEBasePainter* getPainter();
    // Swaps the counted reference; does not attach the painter.
    virtual void setPainter(CEBasePainter* painter);
    // At least 5 x 5.
    virtual void setBounds(const CIntRect& rect);
    virtual CIntRect getClientRect();
    virtual void applyRelativeRect();
    virtual void setClientRect(const CIntRect& rect);
    virtual void setClientBounds(int x, int y, int width, int height);
    // All four 0 or below switch relative placement off.
    virtual void setRelativeRect(float left, float top, float right, float bottom);
    virtual void setBoundsAndClientRect(const CIntRect& rect);
    virtual bool isVisible();
    virtual void setVisible(bool visible);
    virtual void setKeyHandler(CQelOB* handler);
    virtual CQelOB* getKeyHandler();
    virtual void addChild(CEBaseWindow* child);
    virtual int getChildCount();
    // Nothing when the window is not a child; clears the child's parent.
    virtual void removeChild(CEBaseWindow* child);
    // Null outside 0 .. count - 1.
    virtual CEBaseWindow* getChild(int index);
    // Releases every child and clears their parents; no layout request.
    virtual void clearChildren();
    virtual int getWidth();
    virtual int getHeight();
    virtual void updateLayoutRecursive();
    // Through the painter (held for the call) on the desktop's canvas, then
    // paintAfterPainter, the window kept alive; nothing without both.
    virtual void paint();
    virtual bool canFocus();
    virtual bool isTopLevel();
    virtual void paintChildren();
    virtual void onMouseDown(int x, int y, int button);
    virtual void onMouseUp(int x, int y, int button);
    virtual void onMouseMove(int x, int y, int button);
    virtual void onMouseWheel(float delta, int steps);
    virtual void onKeyDown(int key, int modifiers);
    virtual void onKeyUp(int key, int modifiers);
    virtual void onChar(char16_t character, int modifiers);
    virtual void onVisibilityChanged(bool hidden, int reserved);
    virtual void onFocusGained();
    // p relative to the window's top-left corner.
    virtual CEBaseWindow* hitTest(const CIVector2& p);
    virtual void onFocusLost();
    virtual void fireChanged();
    virtual void setBounds(int x, int y, int width, int height);
    virtual void setLeft(int x);
    virtual void setTop(int y);
    virtual void setWidth(int width);
    virtual void setHeight(int height);
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled();
    // The nearest top-level ancestor, the window itself not counted.
    virtual CEBaseWindow* getTopLevel();
    virtual void setText(const CQelString& text);
    virtual CQelString getText();
    virtual void removeFromParent();
    virtual CDragAndDropObject* createDragObject(const CIVector2& p);
    virtual void onDrop(CEBaseWindow* source, const CIVector2& p, CDragAndDropObject* object);
    // Desktop position of the origin of the window's children.
    virtual CIVector2 getAbsolutePosition();
    // Both convert against localOrigin().
    virtual CIVector2 toLocal(const CIVector2& p);
    virtual CIVector2 toGlobal(const CIVector2& p);

    int getLeft() const { return m_rect.m_min.x; }
    int getTop() const { return m_rect.m_min.y; }
    int width() const { return m_rect.width(); }
    int height() const { return m_rect.height(); }
    int clientWidth() const { return m_clientRect.width(); }
    int clientHeight() const { return m_clientRect.height(); }
    CIntRect getWindowRect() const { return m_rect; }
    // Null once the desktop has died.
    CEDesktop* getDesktop() const;
    CEDesktopLink* getDesktopLink() const { return m_desktopLink.get(); }
    void setLayoutInfo(CEBaseLayoutInfo* info);
    CEBaseLayoutInfo* getLayoutInfo() const { return m_layoutInfo.get(); }
    void getRelativeRect(float out[4]) const;

    // Not counted; their owners keep them valid or clear them.
    CQelOB* keyHandler = nullptr;
    CQelOB* eventReceiver = nullptr;

protected:
    // The desktop point that toLocal and toGlobal take as (0, 0): the child
    // origin (getAbsolutePosition) unless a window has other local points.
    virtual CIVector2 localOrigin() { return getAbsolutePosition(); }
    // One receiveEvent call with a fresh handled flag; nothing for null.
    void sendEvent(CQelOB* recipient, int type, int param, CQelOB* object);
    // The canvas of the desktop, null without a live desktop.
    CQelCanvas* getCanvas() const;
    // What paint draws over the painter's look, with the same painter and
    // canvas; nothing here.
    virtual void paintAfterPainter(CEBasePainter* painter, CQelCanvas* canvas) {}
    // Clears the focused control of the form above when it is this window or
    // lies inside it (before the window leaves the tree or dies).
    void releaseFocusInForm(bool callBaseFocusLost);

    qel_refptr<CEDesktopLink> m_desktopLink;
    CEBaseWindow* m_parent;
    CIntRect m_rect{0, 0, 100, 100};
    CIntRect m_clientRect{0, 0, 100, 100};
    float m_relative[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool m_visible = true;
    bool m_enabled = true;
    CQelString m_text;
    std::vector<qel_refptr<CEBaseWindow>> m_children;
    qel_refptr<CEBasePainter> m_painter;
    qel_refptr<CEBaseLayoutInfo> m_layoutInfo;
};

class CEBaseControl : public CEBaseWindow {
public:
    CEBaseControl(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEBaseControl() override;

    bool canFocus() override;
    // Dispatch, then click focus when 0 < x < width and 0 < y < height.
    void onMouseDown(int x, int y, int button) override;

    CQelString getCaption() const { return m_caption; }
    // Nothing when both hold text and the texts are equal.
    virtual void setCaption(const CQelString& caption);
    bool hasFocus() const { return m_focus; }
    // The focus flag only; CEForm keeps the focused control.
    void setFocusFlag(bool focus) { m_focus = focus; }

protected:
    // A local point strictly inside: 0 < x < width and 0 < y < height.
    bool isInside(int x, int y) const { return x > 0 && x < width() && y > 0 && y < height(); }

    bool m_focus = false;
    CQelString m_caption;
};

class CEBaseContainer : public CEBaseControl {
public:
    CEBaseContainer(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEBaseContainer() override;

    int getWidth() override;
    int getHeight() override;
    void updateLayoutRecursive() override;
    CEBaseWindow* hitTest(const CIVector2& p) override;
    CIVector2 getAbsolutePosition() override;

    // The painter's client rectangle; the window rectangle without painter.
    virtual CIntRect getInnerRect();
    virtual CIntRect getClientArea();
    virtual int getClientWidth();
    virtual int getClientHeight();

    // Takes ownership; destroys the previous layout. A layout replaced while
    // it runs finishes the pass and is destroyed when the pass ends.
    void setLayout(CEBaseLayout* layout);
    CEBaseLayout* getLayout() const { return m_layout; }

protected:
    CEBaseLayout* m_layout = nullptr;
    // Layout passes of this container under way (a pass may nest).
    int32_t m_layoutPasses = 0;
    // Layouts replaced during a pass, destroyed when the outermost one ends.
    std::vector<CEBaseLayout*> m_retiredLayouts;
};

class CEPanel : public CEBaseContainer {
public:
    CEPanel(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEPanel() override;

    CIntRect getInnerRect() override;
    // Only while visible.
    void paint() override;

    void setBorder(int border) { m_border = border; }
    int getBorder() const { return m_border; }

protected:
    int32_t m_border = 0;
};

class CEPaintBox : public CEBaseWindow {
public:
    // Creates its own plain painter.
    CEPaintBox(CEDesktop* desktop, CEBaseWindow* parent);
    ~CEPaintBox() override;

    // Pushes the window rectangle as a canvas window, sends event 17 with the
    // canvas to the key handler, pops the window.
    void paint() override;
};
