// The engine settings GUI: CEngineGUIBuilder turns a description tree (a root
// CGroupDesc with its rows, gui-description/Description.h) into toolkit
// windows inside a parent window. Every description gets one element of the
// CEngineGUIElement family: a group becomes a notebook (layout kind 2, one
// page per child) or a black panel of rows in columns, optionally with the
// five preset buttons "Reset", "Low", "Middle", "High" and "Ultra"; every
// other description becomes one row (engine-gui/EngineGUIRows.h).
//
// A panel lays its rows out in the group's columns; the rows that do not
// fit in the last column go on below it, and the panel then shows a scroll
// bar at its right edge: only the rows wholly inside the panel below its
// top strip are shown, the others are hidden until scrolled into view (by
// the bar, or the wheel over the bar, the panel or a row's captions).
//
// Elements own their windows and are the key handler of every control they
// make: the toolkit sends actions (0) and scroll changes (2) there, and the
// element writes the control's value back into its description. An element
// stops being the key handler of its controls before it lets them go, since
// the desktop may still hold one of them (pressed or hovered). While an
// element handles a notice it holds itself, so a notice may rebuild or clear
// the builder that owns it.
//
// The rows write through their description into its source; for the engine
// settings that is a deferred source (gui-description/DeferredSource.h), so
// an edit only changes the pending value until the dialog commits.
#pragma once

#include <cstdint>
#include <vector>

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "math/Box.h"
#include "text/QelString.h"

class CBaseDesc;
class CEBasePainter;
class CEBaseWindow;
class CEButton;
class CEScrollBar;
class CEScrollBarPainter;
class CEngineGUIBuilder;
class CGroupDesc;

class CEngineGUIElement : public ReferenceQelOB {
public:
    // Counts itself among the description's users.
    CEngineGUIElement(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CBaseDesc* description);
    ~CEngineGUIElement() override;
    CEngineGUIElement(const CEngineGUIElement&) = delete;
    CEngineGUIElement& operator=(const CEngineGUIElement&) = delete;

    // Actions (0) and scroll changes (2) write the controls' value back
    // (updateToValue); always 0, the handled flag is left alone.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    // Sets the control's bounds to the element's rectangle.
    virtual void layout();
    virtual bool hasFixedHeight() { return true; }
    // The builder's standard row height.
    virtual int getRowHeight();
    // Stores the rectangle (with a fixed height, bottom = top + row height),
    // then layout.
    virtual void setBounds(int left, int top, int right, int bottom);
    virtual int getWidth() { return m_rect.width(); }
    virtual int getHeight() { return m_rect.height(); }
    // The level on the description's settings source (when it has one), then
    // on every child in order.
    virtual void applyPreset(int level);
    // Shows the description's current value in the controls.
    virtual void updateFromValue() {}
    // updateFromValue, then every child in order.
    virtual void updateAll();
    // Writes the controls' value into the description.
    virtual void updateToValue() {}
    virtual void updateCaption() {}
    // Shows or hides every window of the element; a hidden control loses
    // the keyboard focus.
    virtual void setShown(bool shown);

    CEBaseWindow* getControl() const { return m_control.get(); }
    CEBaseWindow* getSecondControl() const { return m_secondControl.get(); }
    CBaseDesc* getDescription() const { return m_description; }
    CEngineGUIBuilder* getBuilder() const { return m_builder; }
    CEngineGUIElement* getParentElement() const { return m_parent; }
    CIntRect getRect() const { return m_rect; }
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    // Null outside the children.
    CEngineGUIElement* getChild(int index) const;

protected:
    // The window the element's windows are made in: the parent element's
    // control (null without a parent).
    CEBaseWindow* parentWindow() const;
    void appendChild(CEngineGUIElement* child);
    // Lets a window of the element go: no longer its key handler, out of its
    // parent window when the element owns its windows, released.
    void dropWindow(qel_refptr<CEBaseWindow>& window);
    static void showWindow(CEBaseWindow* window, bool shown);

    qel_refptr<CEBaseWindow> m_control;
    qel_refptr<CEBaseWindow> m_secondControl;
    CBaseDesc* m_description;
    CIntRect m_rect{0, 0, 100, 100};
    bool m_ownsWindows = true;
    CEngineGUIBuilder* m_builder;
    CEngineGUIElement* m_parent;
    std::vector<qel_refptr<CEngineGUIElement>> m_children;
};

class CEngineGUIBuilder : public CEngineGUIElement {
public:
    // Keeps both; builds nothing yet.
    CEngineGUIBuilder(CEBaseWindow* parentWindow, CBaseDesc* root);
    ~CEngineGUIBuilder() override;

    CQelString getClassName() override;

    // Replaces the element tree by a new one for the root description (the
    // old tree's windows leave the parent window first). Nothing without a
    // root description.
    void build();
    // Drops the element tree.
    void clear();
    // Both passed to the root element; nothing without one.
    void setBounds(int left, int top, int right, int bottom) override;
    void updateAll() override;

    void setShowPresets(bool on) { m_showPresets = on; }
    bool getShowPresets() const { return m_showPresets; }
    void setCaptionWidth(int width) { m_captionWidth = width; }
    int getCaptionWidth() const { return m_captionWidth; }
    void setColumnMargin(int margin) { m_columnMargin = margin; }
    int getColumnMargin() const { return m_columnMargin; }
    // Black painters and 5 pixels between rows; otherwise the standard look
    // without spacing.
    void setBlackLook(bool on) { m_blackLook = on; }
    bool getBlackLook() const { return m_blackLook; }
    int getRowSpacing() const { return m_blackLook ? 5 : 0; }

    virtual int getStandardRowHeight() { return 20; }
    // A new painter of the look for each call; the caller owns it.
    virtual CEBasePainter* createLabelPainter();
    virtual CEBasePainter* createEditPainter();
    virtual CEScrollBarPainter* createScrollBarPainter();
    virtual CEBasePainter* createListBoxPainter();
    virtual CEBasePainter* createCheckBoxPainter();

    CBaseDesc* getRootDescription() const { return m_rootDescription.get(); }
    CEngineGUIElement* getRootElement() const { return m_rootElement.get(); }

private:
    qel_refptr<CBaseDesc> m_rootDescription;
    qel_refptr<CEngineGUIElement> m_rootElement;
    bool m_showPresets = false;
    int32_t m_captionWidth = 200;
    int32_t m_columnMargin = 20;
    bool m_blackLook = true;
};

// A group shown as a black panel of rows in the group's columns, with the
// preset buttons at its top right when the builder shows them.
class CEngineGUIPanel : public CEngineGUIElement {
public:
    static constexpr int kPresetCount = 5;

    CEngineGUIPanel(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGroupDesc* group);
    ~CEngineGUIPanel() override;

    // The top strip (preset buttons) above the rows.
    static constexpr int kRowsTop = 30;

    // A preset button's action applies its level to this panel's rows and
    // shows their new values; the scroll bar's changes and the wheel move
    // the rows; other notices do nothing.
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;
    bool hasFixedHeight() override { return false; }
    void setBounds(int left, int top, int right, int bottom) override;

    // Null unless the builder showed presets when the panel was made.
    CEButton* getPresetButton(int level) const;
    // Made when the rows first do not fit; hidden while they fit.
    CEScrollBar* getScrollBar() const;
    // Pixels the rows are moved up by; 0 while they fit.
    int getScrollOffset() const { return m_scrollOffset; }

private:
    // A row's place before scrolling.
    struct SSlot {
        CEngineGUIElement* child;
        CIntRect rect;
    };
    // The rows in the columns of a panel of the width and height; returns
    // the lowest row bottom.
    int placeRows(int width, int height, std::vector<SSlot>& slots) const;
    // Moves the scroll bar by the wheel's steps and places the rows again.
    void scrollBySteps(int steps);
    // setBounds with the panel window's rectangle.
    void placeAgain();

    qel_refptr<CEBaseWindow> m_presets[kPresetCount];
    qel_refptr<CEBaseWindow> m_scrollBar;
    int m_scrollOffset = 0;
};

// A group of layout kind 2: a notebook with one page per child description.
class CEngineGUINotebook : public CEngineGUIElement {
public:
    CEngineGUINotebook(CEngineGUIBuilder* builder, CEngineGUIElement* parent, CGroupDesc* group);

    bool hasFixedHeight() override { return false; }
    // Every page fills the notebook's page area.
    void setBounds(int left, int top, int right, int bottom) override;
};

// A new element (count 0) for the description, or null for a description
// that gets none.
CEngineGUIElement* createEngineGUIElement(CEngineGUIBuilder* builder, CEngineGUIElement* parent,
                                          CBaseDesc* description);
