// CEForm: the top-level window of the toolkit. A container in the desktop's
// form list with a frame and caption bar drawn by its form painter; it moves
// by the caption bar, resizes by its corners, owns the keyboard focus among
// its controls (Tab and Shift+Tab), can be modal and can carry a menu line
// (form/Menu.h) under its caption bar.
#pragma once

#include <cstdint>

#include "window/Window.h"

class CEMenu;

class CEForm : public CEBaseContainer {
public:
    // Drag modes: what a press on the frame started.
    enum EDragMode : int {
        DragNone = 0,
        DragMove = 1,
        DragTopLeft = 2,
        DragTopRight = 3,
        DragBottomLeft = 4,
        DragBottomRight = 5,
    };

    // Without parent the form joins the desktop's form list, which holds its
    // first reference. A new form is visible but neither active nor raised.
    CEForm(CEDesktop* desktop, CEBaseWindow* parent, CEBasePainter* painter);
    ~CEForm() override;

    CQelString getClassName() override;
    void requestParentLayout() override;
    CEForm* getForm() override;
    bool isTopLevel() override;
    void setVisible(bool visible) override;
    void paint() override;
    void onMouseDown(int x, int y, int button) override;
    void onMouseUp(int x, int y, int button) override;
    void onMouseMove(int x, int y, int button) override;
    void onKeyDown(int key, int modifiers) override;
    void onKeyUp(int key, int modifiers) override;
    void onChar(char16_t character, int modifiers) override;

    void show(bool centre);
    void showModal(bool centre);
    void hide();
    bool isModal() const { return m_modal; }

    void setFocusedControl(CEBaseControl* control);
    CEBaseControl* getFocusedControl() const { return m_focusedControl; }
    void releaseFocus(CEBaseControl* control);
    // Clears the focused control without a call to it: for a control that is
    // being destroyed.
    void forgetFocusedControl() { m_focusedControl = nullptr; }
    CEBaseControl* findFocusableChild(int start);
    CEBaseControl* getFocusableChildAt(int index);

    void layoutIfNeeded();
    bool isLayoutPending() const { return m_layoutPending; }
    void setClientSize(int width, int height);

    void setSizeable(bool on) { m_sizeable = on; }
    bool isSizeable() const { return m_sizeable; }
    void setMovable(bool on) { m_movable = on; }
    bool isMovable() const { return m_movable; }
    void setCaptionBar(bool on) { m_captionBar = on; }
    bool hasCaptionBar() const { return m_captionBar; }
    void setOpenAnimation(bool on) { m_openAnimation = on; }
    bool hasOpenAnimation() const { return m_openAnimation; }
    void setFixedOrder(bool on) { m_fixedOrder = on; }
    bool hasFixedOrder() const { return m_fixedOrder; }
    // A form that stays in front (a message box) is drawn after, and hit
    // before, every form that does not, whichever was shown last, and it
    // takes the input even while a modal form is open. Takes effect at the
    // form's next show.
    void setStaysInFront(bool on) { m_staysInFront = on; }
    bool staysInFront() const { return m_staysInFront; }
    void setShowsMouse(const bool& on) { m_showsMouse = on; }
    bool getShowsMouse() const { return m_showsMouse; }
    // Takes ownership; a previous menu is not deleted.
    void setMenu(CEMenu* menu) { m_menu = menu; }
    CEMenu* getMenu() const { return m_menu; }
    int getDragMode() const { return m_dragMode; }
    bool isMenuTracking() const { return m_menuTracking; }

protected:
    // setBounds to the middle of the desktop, the size unchanged.
    void centreOnDesktop();
    // The form painter's frame hit at a desktop point; a code outside
    // EDragMode counts as DragNone, and so does a form without form painter.
    int frameHitAt(const CIVector2& p);
    // Position among the direct children; -1 for any other window.
    int childIndexOf(CEBaseWindow* window);
    // Calls deliver with the focused control, kept alive for the call;
    // nothing without one.
    template <class F>
    void toFocusedControl(F&& deliver);

    int32_t m_dragMode = DragNone;
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int32_t m_anchorX = 0;
    int32_t m_anchorY = 0;
    bool m_menuTracking = false;
    bool m_modal = false;
    bool m_sizeable = true;
    bool m_movable = true;
    bool m_captionBar = true;
    bool m_openAnimation = true;
    bool m_fixedOrder = false;
    bool m_staysInFront = false;
    bool m_layoutPending = true;
    CEBaseControl* m_focusedControl = nullptr;
    CEMenu* m_menu = nullptr;
    bool m_showsMouse = true;
};
