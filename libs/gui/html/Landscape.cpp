/*
 * Shows a scrollable map made of square bitmap tiles, which resource controllers deliver by cell.
 * The constructor builds the windows and lays them out; layout derives the scroll ranges from the
 * map's area, and paintMap works out the cells in sight, draws them and hands the canvas to the
 * owner's callback. While painting, the view also registers interest in those cells with the map
 * and load controllers. m_interest remembers the rectangle registered last, and each registration
 * must be matched by one release, on scrolling, on a change of region and on destruction.
 * receiveEvent turns mouse input into scrolling and clicks.
 */
#include "html/Landscape.h"

#include <algorithm>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "control/Button.h"
#include "control/ScrollBar.h"
#include "desktop/Desktop.h"
#include "font/QelFont.h"
#include "form/Form.h"
#include "html/HtmlRenderer.h"
#include "painter/BlackListPainters.h"
#include "painter/BlackPainters.h"
#include "painter/StdPainters.h"
#include "platform/Platform.h"
#include "resource/BitmapReference.h"
#include "resource/ResourceManager.h"
#include "text/Translation.h"
#include "window/Window.h"

namespace {

// Edge length of a cell in scroll units, which are also canvas units: the map is drawn at scale 1.
constexpr int kCell = 256;

bool sameRect(const CIntRect& a, const CIntRect& b)
{
    return a.m_min.x == b.m_min.x && a.m_min.y == b.m_min.y && a.m_max.x == b.m_max.x && a.m_max.y == b.m_max.y;
}


// A controller may deliver the bitmap itself or a reference to it. A null resource passes both
// casts as null, which paintMap treats as an empty cell.
CQelBitmap* tileBitmap(CQelOB* resource)
{
    if (auto* reference = dynamic_cast<CBitmapReference*>(resource))
        return reference->getBitmap();
    return dynamic_cast<CQelBitmap*>(resource);
}

} // namespace

CLandscape::CLandscape(CEDesktop* desktop, CEBaseWindow* parent, int32_t width, int32_t height,
                       C2DResourceController* map, C2DResourceController* load, C2DResourceController* mesh,
                       C2DResourceController* meshTexture)
    : m_width(width), m_height(height), m_parent(parent), m_desktop(desktop), m_map(map), m_load(load), m_mesh(mesh),
      m_meshTexture(meshTexture)
{
    buildWindows();
}

CLandscape::~CLandscape()
{
    // Gives back the interest while the controllers are still held; otherwise they would go on
    // counting cells for a view that is gone.
    releaseInterest();
    for (CEBaseWindow* window : {m_window.get(), static_cast<CEBaseWindow*>(m_paintBox.get()),
                                 static_cast<CEBaseWindow*>(m_horizontal.get()),
                                 static_cast<CEBaseWindow*>(m_vertical.get()),
                                 static_cast<CEBaseWindow*>(m_closeButton.get()),
                                 static_cast<CEBaseWindow*>(m_minimizeButton.get())})
        if (window) {
            window->keyHandler = nullptr;
            window->eventReceiver = nullptr;
        }
    if (m_window)
        m_window->removeFromParent();
}

void CLandscape::buildWindows()
{
    // Inside a parent the map is a plain panel. Without one it is a fixed form with no caption
    // bar, which is why it gets its own Close and Minimize buttons further down.
    if (m_parent) {
        m_window = new CEPanel(m_desktop, m_parent, new CEStdPanelPainter());
    } else {
        auto* form = new CEForm(m_desktop, nullptr, new CEBlackFormPainter(0, 0.5, 0.8f, CQelString(), CQelString()));
        form->setSizeable(false);
        form->setCaptionBar(false);
        form->setFixedOrder(true);
        form->setOpenAnimation(false);
        form->setMovable(false);
        m_window = form;
    }
    m_window->setBounds(0, 0, m_width, m_height);
    if (auto* control = dynamic_cast<CEBaseControl*>(m_window.get()))
        control->setCaption(translated(u"Landscape"));
    m_window->keyHandler = this;
    m_window->eventReceiver = this;
    m_window->setVisible(false);

    m_paintBox = new CEPaintBox(m_desktop, m_window.get());
    m_paintBox->keyHandler = this;
    m_paintBox->eventReceiver = this;
    for (int k = 0; k < 2; ++k) {
        qel_refptr<CEScrollBar>& bar = k == 0 ? m_horizontal : m_vertical;
        bar = new CEScrollBar(m_desktop, m_window.get(), new CEBlackScrollBarPainter(CVector3(0.5f, 0.5f, 0.5f)));
        bar->keyHandler = this;
        // True lays the bar out horizontally, so the first round makes the horizontal bar and the
        // second the vertical one.
        bar->setOrientation(k == 0);
        bar->setSmallChange(32.0f);
        bar->setLargeChange(128.0f);
    }
    if (!m_parent) {
        const CVector3 white(1, 1, 1);
        m_closeButton = new CEButton(m_desktop, m_window.get(), new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
        m_closeButton->setBounds(200, 4, 175, 25);
        m_closeButton->setCaption(translated(u"Close"));
        m_closeButton->keyHandler = this;
        m_minimizeButton =
            new CEButton(m_desktop, m_window.get(), new CEBlackButtonPainter(white, CQelString(), CQelString(), 0));
        m_minimizeButton->setBounds(4, 4, 175, 25);
        m_minimizeButton->setCaption(translated(u"Minimize App"));
        m_minimizeButton->keyHandler = this;
    }
    // Must run before the start positions are chosen, since it sets the maximum they depend on.
    layout();
    for (CEScrollBar* bar : {m_horizontal.get(), m_vertical.get()})
        bar->setPosition(bar->getMax() <= 0.0f ? 0.5f * bar->getMax() : 0.0f);
}

// Acts only on the form of a map without a parent; a panel stays as it is, and its owner makes it
// visible through the window.
void CLandscape::show()
{
    if (auto* form = dynamic_cast<CEForm*>(m_window.get()); form && !m_parent)
        form->show(false);
}

void CLandscape::hide()
{
    m_window->setVisible(false);
    m_closed = true;
}

void CLandscape::layout()
{
    // Without a map or its interface the area counts as empty, and the ranges are computed from
    // zero.
    CIntRect cells(0, 0, 0, 0);
    if (m_map && m_map->getInterface())
        cells = m_map->getInterface()->getArea();
    auto* container = dynamic_cast<CEBaseContainer*>(m_window.get());
    m_inner = container ? container->getInnerRect() : CIntRect(0, 0, m_width, m_height);
    const int W = m_inner.width(), H = m_inner.height();
    const CIVector2 button = m_vertical->getButtonSize();
    // The paint box gives up a strip for each bar, and the bars stop short of the corner where
    // they would meet, so none of the three overlap.
    m_paintBox->setBounds(0, 0, W - button.x, H - button.y);
    m_horizontal->setBounds(0, H - button.y, W - button.x, button.y);
    m_vertical->setBounds(W - button.x, 0, button.x, H - button.y);
    const float P = static_cast<float>(m_paintBox->getWidth()), Q = static_cast<float>(m_paintBox->getHeight());
    // The range runs 64 units past the cells on both sides. For cells 0 to 4 and a paint box 800
    // wide it goes from -64 to 1024 + 64 - 800 = 288. The product is taken in 64 bits so that
    // large cell numbers do not overflow.
    m_horizontal->setMin(static_cast<float>(kCell * int64_t(cells.m_min.x) - 64));
    // A map narrower than the paint box would put the maximum below the minimum; the range is then
    // held at 1.
    m_horizontal->setMax(std::max(m_horizontal->getMin() + 1.0f, static_cast<float>(kCell * int64_t(cells.m_max.x) + 64) - P));
    m_vertical->setMin(static_cast<float>(kCell * int64_t(cells.m_min.y) - 64));
    m_vertical->setMax(
        std::max(m_vertical->getMin() + 1.0f, static_cast<float>(kCell * int64_t(cells.m_max.y) + 64 + 192) - Q));
}

// Passes the same rectangle to both controllers, with 1 to register and -1 to release. Empty or
// inverted rectangles are skipped, so releasing a cleared m_interest does nothing.
void CLandscape::changeInterest(const CIntRect& rectangle, int delta)
{
    if (rectangle.width() <= 0 || rectangle.height() <= 0)
        return;
    if (m_map)
        m_map->changeInterest(rectangle, delta);
    if (m_load)
        m_load->changeInterest(rectangle, delta);
}

void CLandscape::releaseInterest()
{
    changeInterest(m_interest, -1);
    // Clearing the rectangle makes a second call harmless.
    m_interest = CIntRect(0, 0, 0, 0);
}

void CLandscape::setMapRegion(C2DResourceController* region)
{
    // The release has to reach the old region, so it comes before the swap. With m_interest
    // cleared, the next paint that has cells in sight registers them with the new region.
    releaseInterest();
    m_map = region;
}

void CLandscape::paintMap(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    auto* container = dynamic_cast<CEBaseContainer*>(m_window.get());
    if (container && !sameRect(container->getInnerRect(), m_inner))
        layout();
    const float alpha = prepareControlCanvas(canvas, m_window.get());
    // Blending is used only when the form is visibly translucent; from 0.99 up the tiles are drawn
    // the normal way.
    const DrawInfo info = alpha < 0.99f ? di_alpha_combine(alpha) : di_normal();
    const int h = htmlTrunc(m_horizontal->getPosition()), v = htmlTrunc(m_vertical->getPosition());
    const int P = m_paintBox->getWidth(), Q = m_paintBox->getHeight();
    CIntRect cells(0, 0, 0, 0);
    if (m_map && m_map->getInterface())
        cells = m_map->getInterface()->getArea();
    // Cells in sight, upper bounds exclusive, clipped to the map's area. With h = 100 and P = 800,
    // x runs from -1 to 4, one spare column on each side of the visible 0 to 3. Rows count
    // upwards: with v = 100 and Q = 600, z runs from -2 to 1, where row 1 is a spare above the top
    // edge.
    const CIntRect view(std::max(floorToInt(float(h) / kCell) - 1, cells.m_min.x),
                        std::max(-floorToInt(float(v + Q) / kCell), cells.m_min.y),
                        std::min(floorToInt(float(h + P) / kCell) + 2, cells.m_max.x),
                        std::min(2 - floorToInt(float(v) / kCell), cells.m_max.y));
    if (!sameRect(view, m_interest)) {
        // The new rectangle is added before the old one is released. A cell in both goes up and
        // then down again, so its interest never drops to nothing in between.
        changeInterest(view, 1);
        changeInterest(m_interest, -1);
        m_interest = view;
    }
    for (int z = view.m_min.y; z < view.m_max.y; ++z)
        for (int x = view.m_min.x; x < view.m_max.x; ++x) {
            // The minus sign puts higher rows further up: with v = 100, row 0 starts at -100 and
            // row 1 at -356.
            const float left = float(kCell * x - h), top = float(-kCell * z - v);
            CQelBitmap* tile = m_map ? tileBitmap(m_map->getResource(CIVector2(x, z))) : nullptr;
            if (tile)
                canvas->Draw(left, top, tile, info);
            else if (m_showEmptyCells)
                canvas->RectangleLine(left + 2, top + 2, left + 254, top + 254, info);
            // The texts come after the tile so that they lie on top of it.
            if (!m_debugMode)
                continue;
            const struct {
                C2DResourceController* region;
                const char16_t* label;
                float y;
            } lines[] = {{m_load.get(), u"Load: ", 40}, {m_map.get(), u"Map: ", 70},
                         {m_meshTexture.get(), u"Meshtexture: ", 100}, {m_mesh.get(), u"Mesh: ", 130}};
            for (const auto& line : lines)
                if (line.region)
                    canvas->TextOutXY(left + 10, top + line.y,
                                      CQelString(line.label) + resourceInfoToString(line.region->getInfo(CIVector2(x, z))));
        }
    // With this offset and scale, scale * (point + offset) gives the canvas position: for v = 100
    // a point at y = 0 lands at 156, the lower edge of row 0. The click handler passes the same
    // pair.
    if (m_callback)
        m_callback->paint(m_paintBox.get(), canvas, CVector2(float(m_mouseX), float(m_mouseY)),
                          CVector2(float(-h), float(v - kCell)), CVector2(1, -1));
}

int CLandscape::receiveEvent(CQelOB* sender, int type, int, CQelOB* object, bool* handled)
{
    if (sender == m_window.get() && type == GuiEventChanged) {
        layout();
        return 0;
    }
    // A map inside a parent has no buttons, so the test for a null sender keeps it from matching
    // the null pointers.
    if (type == GuiEventAction && sender && (sender == m_closeButton.get() || sender == m_minimizeButton.get())) {
        if (sender == m_closeButton.get())
            hide();
        else if (m_renderWindow)
            m_renderWindow->iconify();
        if (handled)
            *handled = true;
        return 0;
    }
    if (sender != m_paintBox.get())
        return 0;
    auto* mouse = dynamic_cast<CEMouseEventData*>(object);
    switch (type) {
    case GuiEventPaint:
        paintMap(dynamic_cast<CQelCanvas*>(object));
        break;
    case GuiEventMouseDown:
        if (!mouse)
            break;
        // The right button drags the map; a press of any other button is reported to the owner as
        // a click.
        if (mouse->button == GuiButtonRight) {
            m_dragging = true;
            m_dragX = mouse->x;
            m_dragY = mouse->y;
        } else if (m_callback) {
            // Positions are truncated just as in paintMap, so the click is measured against the
            // map as it was drawn.
            const int h = htmlTrunc(m_horizontal->getPosition()), v = htmlTrunc(m_vertical->getPosition());
            m_callback->onClick(CVector2(float(mouse->x), float(mouse->y)), 128, CVector2(float(-h), float(v - kCell)),
                                CVector2(1, -1));
        }
        break;
    case GuiEventMouseUp:
        m_dragging = false;
        break;
    case GuiEventMouseMove:
        if (!mouse)
            break;
        if (m_dragging) {
            // The map follows the mouse: a move of 10 to the right lowers the position by 10.
            // Renewing the start point afterwards makes each event add only its own step.
            m_horizontal->setPosition(m_horizontal->getPosition() - float(mouse->x - m_dragX));
            m_vertical->setPosition(m_vertical->getPosition() - float(mouse->y - m_dragY));
            m_dragX = mouse->x;
            m_dragY = mouse->y;
        }
        // Kept up to date without a drag as well, because the next paint passes this position to
        // the callback.
        m_mouseX = mouse->x;
        m_mouseY = mouse->y;
        break;
    default:
        break;
    }
    return 0;
}
