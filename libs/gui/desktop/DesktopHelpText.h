// CEDesktopHelpText: one help page that the bitmap desktop painter shows on
// the desktop background: a picture 192 pixels high with an HTML text under
// it whose heading is the page title.
//
// The page is built once: the file's text under a 20-point heading, parsed
// and resolved (images load as OpenGL bitmaps through a new CGLCreator) by
// the HTML services given to the constructor, the installed ones by default.
// Without HTML services the page has no document and shows its picture only.
#pragma once

#include "core/QelOB.h"
#include "core/RefPtr.h"
#include "text/QelString.h"

class CBitmapReference;
class CHtmlRenderer;
class CHtmlServices;
class CHtmlTag;
class CQelCanvas;

class CEDesktopHelpText : public ReferenceQelOB {
public:
    // Loads the text file (a missing file gives an empty page text).
    CEDesktopHelpText(const CQelString& title, CBitmapReference* icon, const CQelString& textFileName);
    CEDesktopHelpText(const CQelString& title, CBitmapReference* icon, const CQelString& textFileName,
                      CHtmlServices* html);
    ~CEDesktopHelpText() override;

    // Draws the page at (left, top), the text wrapped to right - left, faded
    // by alpha (0..1). The picture is 192 pixels high, its width in
    // proportion; the text starts 20 pixels below it. A picture without
    // height is left out and the text starts at the top.
    void paint(CQelCanvas* canvas, float left, float top, float right, float alpha);

    const CQelString& getTitle() const { return m_title; }
    // The page's whole HTML source.
    const CQelString& getText() const { return m_text; }
    CHtmlTag* getDocument() const { return m_document.get(); }
    CBitmapReference* getIcon() const { return m_icon.get(); }

    static constexpr float kIconHeight = 192.0f;
    static constexpr float kTextGap = 20.0f;

private:
    CQelString m_title;
    CQelString m_text;
    qel_refptr<CHtmlRenderer> m_renderer;
    qel_refptr<CHtmlTag> m_document;
    qel_refptr<CBitmapReference> m_icon;
};
