/*
 * Keeps a caption, a detail, a progress and a tip, and draws them as a loading page. showProgress
 * stores the state and produces a whole frame itself, from beginPaint to endPaint, while
 * setProgress only stores. Both go through setTip, which parses the small HTML page when the tip
 * changes. paint draws from the stored state alone and leaves beginning and ending the frame to
 * its caller.
 */
#include "ProgressLayer.h"

#include <cmath>

#include "GameApplication.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "font/QelFont.h"
#include "html/HtmlDocument.h"
#include "html/HtmlRenderer.h"
#include "math/Matrix.h"
#include "math/Vector.h"
#include "text/NumberFormat.h"

namespace {

// A progress that is no finite number counts as none.
double shownProgress(float progress) { return std::isfinite(progress) ? static_cast<double>(progress) : 0.0; }

} // namespace

CProgressLayer::CProgressLayer(CGameApplication* application)
    : CAppLayer(application), m_game(application), m_renderer(new CHtmlPageRenderer())
{
}

// Defined here, where the page and renderer types are included; the header only declares them, and
// releasing the references needs the full types.
CProgressLayer::~CProgressLayer() = default;

// 0.125 becomes 12.5 and shows as "13%". Values above 1 are not capped, so 1.5 gives "150%".
CQelString CProgressLayer::percentText(float progress)
{
    return fromInt(htmlTrunc(std::round(shownProgress(progress) * 100.0))) + CQelString(u"%");
}

void CProgressLayer::showProgress(CQelCanvas* canvas, const CQelString& caption, const CQelString& detail,
                                  float progress, bool paintGame, const CQelString& tip)
{
    m_caption = caption;
    m_detail = detail;
    m_progress = progress;
    setTip(tip);
    // The state is stored before this test, so a call without a canvas still decides what the next
    // paint shows.
    if (!canvas)
        return;
    canvas->beginPaint();
    canvas->setClearColor(CVector4(0.0f, 0.0f, 0.0f, 1.0f));
    canvas->clearColor();
    // The game's frame goes over the cleared black screen and under the loading page, so this
    // order matters.
    if (paintGame && m_game && m_game->m_gamelayer)
        m_game->m_gamelayer->paint(canvas);
    canvas->setDrawMode(3);
    paint(canvas);
    canvas->endPaint();
}

void CProgressLayer::setProgress(CQelCanvas*, const CQelString& caption, const CQelString& detail, float progress)
{
    m_caption = caption;
    m_detail = detail;
    m_progress = progress;
    setTip(CQelString());
}

void CProgressLayer::setTip(const CQelString& tip)
{
    // The page is tested too: before the first call the stored tip is already empty, and an empty
    // tip would otherwise never build the title page.
    if (m_page && m_tip.equals(tip))
        return;
    m_tip = tip;
    CQelString source(u"Orbendal<br><hr><br>");
    if (!m_tip.isEmpty())
        source = source + CQelString(u"<i>Tip of the day:</i><br>") + m_tip;
    m_page = parseScreenPage(source);
}

void CProgressLayer::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    const float W = static_cast<float>(canvas->getWidth());
    const float H = static_cast<float>(canvas->getHeight());
    canvas->setDrawMode(3);
    CQelFont* font = canvas->Font();
    font->setColor(CVector3(1.0f, 1.0f, 1.0f));
    font->setAlpha(1.0f);
    font->setSize(12.0f);
    CQelBrush* brush = canvas->Brush();
    brush->setColor(CVector3(0.0f, 0.0f, 0.0f));
    brush->setAlpha(1.0f);

    canvas->RectangleFill(40.0f, H - 200.0f, W - 40.0f, H - 40.0f, di_normal());
    canvas->TextOutXY(50.0f, H - 190.0f, m_caption);
    canvas->TextOutXY(50.0f, H - 160.0f, m_detail);

    // Above 1 the bar runs past the panel; it is only kept finite.
    brush->setColor(CVector3(0.0f, 1.0f, 0.0f));
    // On a canvas 800 wide, a progress of 0.5 ends the bar at 50 + 700 * 0.5 = 400. At 1 it ends
    // at 750, 10 pixels inside the panel's edge.
    const float right = htmlBound(50.0 + static_cast<double>(W - 100.0f) * shownProgress(m_progress));
    canvas->RectangleFill(50.0f, H - 90.0f, right, H - 60.0f, di_normal());
    brush->setColor(CVector3(0.0f, 0.0f, 0.0f));
    canvas->TextOutXY(55.0f, H - 88.0f, percentText(m_progress));

    // There is no page until a tip, even an empty one, has been set; the panel is drawn without
    // it.
    if (m_page) {
        CMatrix matrix;
        matrix.Translation(50.0f, 50.0f, 0.0f);
        m_renderer->setPaint(true);
        m_renderer->render(canvas, m_page.get(), 400.0f, matrix, CVector4(1.0f, 1.0f, 1.0f, 1.0f),
                           CVector4(0.0f, 0.0f, 0.0f, 0.0f));
    }
}
