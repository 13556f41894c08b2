// The black family's list box, notebook, scroll bar, edit and hot-key
// painters (the family is described in BlackPainters.h). Lists and notebooks
// keep one fading entry per item or tab in timed list controls, so several
// can fade out while the current one fades in; notebook page changes slide
// one after another through a queue.
#pragma once

#include <cstdint>

#include "core/RefPtr.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/Painter.h"
#include "painter/StdListPainters.h"
#include "painter/StdScrollPainters.h"
#include "text/QelString.h"

class CBooleanTimeControl;
class CEDesktop;
class CGUISound;
template <class T>
class CListTimeControl;
template <class T>
class CListQueueTimeControl;

// A colour underline bracket over the edit, the colour-field outline fading
// in while hovered; white text with a one-pixel caret and a bar under the
// selection. An empty typing sound name is silent.
class CEBlackEditPainter : public CEEditPainter {
public:
    CEBlackEditPainter(const CVector3& colour, const CQelString& typingSound);
    ~CEBlackEditPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    void charTyped(char16_t character) override;
    CIntRect getTextRect(CEBaseWindow* edit) override;
    void paintText(CEBaseWindow* edit, int scrollOffset, CQelCanvas* canvas) override;

protected:
    CVector3 m_colour;
    CQelString m_typingSoundName;
    qel_refptr<CGUISound> m_typingSound;
    qel_refptr<CBooleanTimeControl> m_hover;
};

// The edit's look for a hot-key field; the key name in white, in the
// desktop's text size.
class CEBlackHotKeyPainter : public CEHotKeyPainter {
public:
    static constexpr float kFontSize = 12.0f;

    CEBlackHotKeyPainter(const CVector3& colour, const CQelString& typingSound);
    ~CEBlackHotKeyPainter() override;

    // The height a field of this look needs to show the whole key name: the
    // text height at kFontSize and what the frame takes from the field. 0
    // without a canvas to measure on.
    static int requiredFieldHeight(CEDesktop* desktop);

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    void charTyped(char16_t character) override;
    CIntRect getTextRect(CEBaseWindow* hotKey) override;
    void paintText(CEBaseWindow* hotKey, int scrollOffset, CQelCanvas* canvas) override;

protected:
    CVector3 m_colour;
    CQelString m_typingSoundName;
    qel_refptr<CGUISound> m_typingSound;
    qel_refptr<CBooleanTimeControl> m_hover;
};

// Flat bars in half the colour that grow from half to full thickness while
// hovered, and a pulsing thumb (the colour while focused, else white). The
// geometry of hits and thumb positions is the standard painter's.
class CEBlackScrollBarPainter : public CEStdScrollBarPainter {
public:
    explicit CEBlackScrollBarPainter(const CVector3& colour);
    ~CEBlackScrollBarPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

protected:
    CVector3 m_colour;
    qel_refptr<CBooleanTimeControl> m_hover;
};

// A 3-pixel outline in the colour left of the scroll-bar column, the colour
// field outline while hovered; the selection bar and the hovered item fade.
// Its sounds are "sound/ui/clicksound3.wav" on a selection change and
// "sound/ui/click1.wav" when the item under the pointer changes, whatever
// name is given.
class CEBlackListBoxPainter : public CEStdListBoxPainter {
public:
    CEBlackListBoxPainter(const CVector3& colour, const CQelString& soundName);
    ~CEBlackListBoxPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;
    void paintItem(CEBaseWindow* listBox, CQelCanvas* canvas, int index, const CQelString& text, bool checked,
                   int value, int y) override;
    // (3, 3, width - 3 - cell width, height - 3).
    CIntRect getItemArea(CEBaseWindow* listBox) override;
    CEScrollBarPainter* createScrollBarPainter() override;

    CListTimeControl<int>* getSelectionControl() const;
    CListTimeControl<int>* getItemHoverControl() const;

protected:
    CVector3 m_colour;
    CQelString m_soundName;
    qel_refptr<CBooleanTimeControl> m_frameHover;
    qel_refptr<CListTimeControl<int>> m_selection;
    qel_refptr<CListTimeControl<int>> m_itemHover;
};

// Outlined tabs whose hover and selection fade, and pages that slide: a
// later page enters from the right, an earlier one from the left; changes
// within a slide queue up. Empty sound names take the desktop defaults.
class CEBlackNotebookPainter : public CEStdNotebookPainter {
public:
    CEBlackNotebookPainter(CEDesktop* desktop, const CVector3& outlineColour, const CVector3& textColour,
                           const CQelString& hoverSound, const CQelString& clickSound);
    ~CEBlackNotebookPainter() override;

    void loadResources() override;
    void paint(CEBaseWindow* window, CQelCanvas* canvas) override;

    CListQueueTimeControl<int>* getPageSlideControl() const;

protected:
    CVector3 m_outlineColour;
    CVector3 m_textColour;
    CQelString m_hoverSound;
    CQelString m_clickSound;
    qel_refptr<CListTimeControl<int>> m_selection;
    qel_refptr<CListTimeControl<int>> m_tabHover;
    qel_refptr<CListQueueTimeControl<int>> m_pageSlide;
};
