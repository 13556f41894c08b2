/*
 * Joins the title and the file's text into one HTML string, has it parsed and resolved during
 * construction, and afterwards only draws the finished document. Each HTML stage may yield
 * nothing, and the page then keeps what it has: paint shows the picture alone when the document or
 * the renderer is null.
 */
#include "desktop/DesktopHelpText.h"

#include <algorithm>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "html/Html.h"
#include "math/Box.h"
#include "math/Matrix.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceController.h"
#include "text/TextFile.h"

CEDesktopHelpText::CEDesktopHelpText(const CQelString& title, CBitmapReference* icon, const CQelString& textFileName)
    : CEDesktopHelpText(title, icon, textFileName, CHtmlServices::installed())
{
}

CEDesktopHelpText::CEDesktopHelpText(const CQelString& title, CBitmapReference* icon, const CQelString& textFileName,
                                     CHtmlServices* html)
    : m_title(title), m_icon(icon)
{
    CQelString body;
    loadFromFile(body, textFileName);
    // Put together before the services are looked at, so getText returns the source even when
    // nothing can render it.
    m_text = CQelString(u"<font size=\"20\">") + title + CQelString(u"</font><br>") + body;
    if (!html)
        return;
    // Holds the services while the parser, resolver and renderer are made; the page keeps no
    // reference to them afterwards.
    qel_refptr<CHtmlServices> services = html;
    qel_refptr<CHtmlParser> parser = services->createParser(nullptr);
    if (parser)
        m_document = parser->parse(m_text);
    if (m_document) {
        // Images named in the page load as bitmaps of the OpenGL back end;
        // the resolver is needed only for this.
        qel_refptr<CHtmlDocResolver> resolver =
            services->createDocResolver(getGLResourceController()->getCreator());
        m_document->resolve(CQelString(), resolver.get());
    }
    m_renderer = services->createRenderer();
}

CEDesktopHelpText::~CEDesktopHelpText() = default;

void CEDesktopHelpText::paint(CQelCanvas* canvas, float left, float top, float right, float alpha)
{
    if (!canvas)
        return;
    float textTop = top;
    if (m_icon) {
        const int w = m_icon->getWidth(), h = m_icon->getHeight();
        if (h > 0) {
            // At its height, or narrower where the page area is.
            float s = kIconHeight / static_cast<float>(h);
            if (w > 0 && right > left)
                s = std::min(s, (right - left) / static_cast<float>(w));
            // One factor serves both sides, so the proportions stay. A 256 x 384 picture gets s =
            // 0.5 and is drawn 128 x 192; in an area 64 wide s falls to 0.25, it is drawn 64 x 96,
            // and the text starts at top + 116.
            const CRect destination(left, top, left + static_cast<float>(w) * s, top + static_cast<float>(h) * s);
            const CRect source(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
            canvas->DrawStretch(destination, source, m_icon->getBitmap(), di_alpha_combine(alpha));
            textTop = top + static_cast<float>(h) * s + kTextGap;
        }
    }
    if (m_document && m_renderer) {
        CMatrix transform;
        transform.Translation(left, textTop, 0.0f);
        const CVector4 colour(1.0f, 1.0f, 1.0f, alpha);
        m_renderer->setPaint(true);
        m_renderer->render(canvas, m_document.get(), right - left, transform, colour, colour);
    }
}
