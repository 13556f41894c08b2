// A GUI control that shows one HTML page in a window of the toolkit: a paint
// box with the page (scrolled by the bar beside it, by dragging and by the
// wheel), optionally a list of the ".html" files of a folder, and one live
// element per "callback" tag of the page (a push button for the type
// "button"). The owner hears of button clicks and draws over the page
// through a CLandscapePaintCallback.
//
//   qel_refptr<CHtmlView> view = new CHtmlView(desktop, parent, 400, 300, CQelString());
//   view->setHtml(u"<p>Hello</p>");
//   view->getWindow()->setVisible(true);
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "text/QelString.h"

class CEBaseWindow;
class CEBaseContainer;
class CEButton;
class CEDesktop;
class CEListBox;
class CEPaintBox;
class CEScrollBar;
class CHtmlPageRenderer;
class CHtmlTag;
class CQelCanvas;
class CHtmlView;

// What the HTML view and the world map viewer tell their owner.
class CLandscapePaintCallback : public ReferenceQelOB {
public:
    // At the end of every paint of the control's paint box, the canvas still
    // set up for it: the last mouse position and the translation and scale
    // the content was drawn with.
    virtual void paint(CEBaseWindow* window, CQelCanvas* canvas, const CVector2& mouse, const CVector2& offset,
                       const CVector2& scale) = 0;
    // A button of the page was clicked; id as written in the page.
    virtual void onCallback(const CQelString& id) {}
    // A click on the world map that starts no drag.
    virtual void onClick(const CVector2& point, int number, const CVector2& offset, const CVector2& scale) {}
};

// The canvas state the page and map controls paint with: white text and pen,
// black brush, the font's alpha the opacity of the black form holding root
// (1 for other forms); gives that opacity.
float prepareControlCanvas(CQelCanvas* canvas, CEBaseWindow* root);
// The title a page list gives a page: the text of its "title" element, else
// of its first heading ("h1" to "h6"), inner tags left out; the fallback
// when the page has neither.
CQelString htmlPageTitle(const CQelString& page, const CQelString& fallback);

// The live counterpart of a "callback" tag.
class CHtmlGUIElement : public ReferenceQelOB {
public:
    CHtmlGUIElement(CHtmlView* view, const CVector4& rectangle, const CQelString& id, const CQelString& type,
                    const CQelString& caption, CEBaseWindow* parent);
    ~CHtmlGUIElement() override;
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    // Moves the button (if any) to the rectangle and gives it the caption.
    void update(const CVector4& rectangle, const CQelString& caption);
    CEButton* getButton() const { return m_button.get(); }
    const CQelString& getId() const { return m_id; }

private:
    CHtmlView* m_view;
    CQelString m_id, m_type, m_caption;
    CVector4 m_rectangle;
    CEBaseWindow* m_parent;
    qel_refptr<CEButton> m_button;
};

class CHtmlView : public ReferenceQelOB {
public:
    // Builds the windows at once, hidden: the creator shows the root window.
    // With a folder the view opens on its first page ("index.html" first).
    CHtmlView(CEDesktop* desktop, CEBaseWindow* parent, int32_t width, int32_t height, const CQelString& folder);
    ~CHtmlView() override;

    // A panel inside the parent, or a form without one.
    CEBaseWindow* getWindow() const;
    void setCallback(CLandscapePaintCallback* callback) { m_callback = callback; }
    CLandscapePaintCallback* getCallback() const { return m_callback.get(); }
    // Parses and resolves the page; the next paint draws it, the next layout
    // takes its height.
    void setHtml(const CQelString& text);
    void layout();
    int receiveEvent(CQelOB* sender, int type, int param, CQelOB* object, bool* handled) override;

    CEPaintBox* getPaintBox() const { return m_paintBox.get(); }
    CEScrollBar* getScrollBar() const { return m_scrollBar.get(); }
    CEListBox* getPageList() const { return m_pageList.get(); }
    // The live elements by id.
    const std::map<CQelString, qel_refptr<CHtmlGUIElement>>& getElements() const { return m_elements; }

private:
    void buildWindows();
    void paintPage(CQelCanvas* canvas);
    void syncElements();

    qel_refptr<CLandscapePaintCallback> m_callback;
    int32_t m_width, m_height;
    CQelString m_folder;
    // The files of the page list's items, in the list's order.
    std::vector<CQelString> m_pageFiles;
    CIntRect m_inner;
    CEBaseWindow* m_parent;
    int32_t m_dragX = 0, m_dragY = 0;
    bool m_dragging = false;
    CQelString m_text;
    qel_refptr<CHtmlTag> m_root;
    std::map<CQelString, qel_refptr<CHtmlGUIElement>> m_elements;
    CEDesktop* m_desktop;
    qel_refptr<CHtmlPageRenderer> m_renderer;
    qel_refptr<CEBaseWindow> m_window;
    qel_refptr<CEPaintBox> m_paintBox;
    qel_refptr<CEScrollBar> m_scrollBar;
    qel_refptr<CEListBox> m_pageList;
};
