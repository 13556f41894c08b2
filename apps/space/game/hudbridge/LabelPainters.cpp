/*
 * Draws five HUD label looks straight onto the canvas, taking the content from the window's text
 * and the place from its rectangle. Apart from the centred box, the numeric looks pass that text
 * through textValue(), so a label's text doubles as its data, and three of them share
 * drawValueFrame() for the silver frame. Font, brush and pen belong to the canvas and outlive a
 * paint call, so colours are set before drawing and much of that state is written again at the
 * end. A null window or canvas ends a paint before anything is touched.
 */
#include "hudbridge/LabelPainters.h"

#include <cmath>
#include <string>
#include <vector>

#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "canvas/PenBrush.h"
#include "desktop/Desktop.h"
#include "desktop/Skin.h"
#include "font/QelFont.h"
#include "io/ValueText.h"
#include "math/Box.h"
#include "math/Vector.h"
#include "painter/StdButtonPainters.h"
#include "system/SystemServices.h"
#include "text/TextConvert.h"
#include "window/Window.h"

namespace QelGame {

namespace {

// Unpacks 0xRRGGBB into components from 0 to 1; 0x440000 gives 68 / 255, about 0.27, for red and 0
// for the other two.
CVector3 rgb(int value)
{
    return CVector3(static_cast<float>((value >> 16) & 0xFF) / 255.0f, static_cast<float>((value >> 8) & 0xFF) / 255.0f,
                    static_cast<float>(value & 0xFF) / 255.0f);
}

// The text's leading integer; 0 when it starts with no number.
int textValue(const CQelString& text)
{
    int32_t value = 0;
    if (!qel_text::parseLeadingInt(toUtf8(text), value))
        return 0;
    return value;
}

// The pressed silver button stretched over the rectangle as a frame.
void drawValueFrame(CEBaseWindow* window, const CIntRect& rect)
{
    // Without a desktop, a skin or a pressed image nothing is drawn, and the callers go on to
    // paint their text unframed.
    CEDesktop* desktop = window->getDesktop();
    CEDesktopSkin* skin = desktop ? desktop->getSkin() : nullptr;
    if (!skin || !skin->silverButton.pressed)
        return;
    desktop->drawSkinFrame(rect, skin->silverButton.pressed.get(), skin->silverButton.inner, di_alpha_combine());
}

// Splits at line feeds and drops one carriage return before each, so "a\r\n\nb" gives "a", "" and
// "b". The result has at least one entry, and a trailing line feed adds an empty last line, which
// counts towards the box height.
std::vector<CQelString> linesOf(const CQelString& text)
{
    std::vector<CQelString> lines;
    const std::u16string s(text.c_str(), static_cast<size_t>(text.length()));
    size_t start = 0;
    for (;;) {
        const size_t end = s.find(u'\n', start);
        std::u16string line = s.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.emplace_back(line.c_str());
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// lround takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float roundHalfAway(float v) { return static_cast<float>(std::lround(v)); }

} // namespace

void CECenterLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    const CQelString text = window->getText();
    if (text.isEmpty())
        return;
    const std::vector<CQelString> lines = linesOf(text);
    const float h = canvas->TextHeight();
    const float n = static_cast<float>(lines.size());
    float widest = 0;
    for (const CQelString& line : lines)
        widest = std::max(widest, canvas->TextWidth(line));
    const float left = static_cast<float>(window->getLeft()), top = static_cast<float>(window->getTop());
    const float cx = left + static_cast<float>(window->width()) * 0.5f;
    canvas->Font()->setColor(rgb(0xFFFFFF));
    canvas->Brush()->setColor(CVector3(0, 0, 0));
    // The faint field lies under all the lines, so it is filled before the loop draws them; its
    // height is the line count times the line height.
    canvas->Brush()->setAlpha(0.2f);
    canvas->RectangleFill(cx - widest / 2, top, cx + widest / 2, top + n * h, di_normal());
    canvas->Brush()->setAlpha(1.0f);
    for (size_t j = 0; j < lines.size(); ++j) {
        const float y = top + static_cast<float>(j) * h;
        CQelString line = lines[j];
        // More than two characters are required so that something is left after the prefix; a bare
        // "$%" is drawn as ordinary text.
        if (line.length() > 2 && line.c_str()[0] == u'$' && line.c_str()[1] == u'%') {
            const CQelString rest(std::u16string(line.c_str() + 2, static_cast<size_t>(line.length() - 2)).c_str());
            const float v = static_cast<float>(textValue(rest));
            CRect bar(cx - 100, y, cx + 100, top + static_cast<float>(j + 1) * h);
            canvas->Brush()->setColor(CVector3(0, 0, 0));
            canvas->Brush()->setAlpha(0.5f);
            canvas->RectangleFill(bar, di_normal());
            // The green fill runs inside a one-pixel border. For "$%50" with cx at 300 the dark
            // bar spans 200 to 400, the inner one 201 to 399, and half of its 198 pixels puts the
            // right edge at 300.
            bar = CRect(bar.m_min.x + 1, bar.m_min.y + 1, bar.m_max.x - 1, bar.m_max.y - 1);
            bar.m_max.x = bar.m_min.x + (bar.m_max.x - bar.m_min.x) * v / 100.0f;
            canvas->Brush()->setColor(rgb(0x00FF00));
            canvas->RectangleFill(bar, di_normal());
            // The number is written over its own bar with the sign moved behind it: "$%50" reads
            // "50%".
            line = rest + CQelString(u"%");
        }
        canvas->TextOutXY(roundHalfAway(cx - canvas->TextWidth(line) / 2), y, line);
    }
    canvas->Font()->setColor(CVector3(0, 0, 0));
    canvas->Brush()->setAlpha(1.0f);
    canvas->Brush()->setColor(CVector3(1, 1, 1));
}

void CEHealthLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    const CQelString text = window->getText();
    const int v = textValue(text);
    const float size = std::floor(canvas->Font()->getSize());
    canvas->Font()->setSize(44);
    // Blinking is the lower part of the red range: 26 is black, 20 is steady red, 10 is red and
    // blinks. A text that starts with no number counts as 0 and therefore blinks too.
    const bool blink = v < 16;
    if (v < 26) {
        canvas->Font()->setColor(rgb(0xFF0000));
        canvas->Pen()->setColor(rgb(0x00FF00));
        if (blink) {
            const double now = m_clock ? m_clock() : sysGetTime();
            // Counts half seconds, and its parity picks the colour: at 3.2 s k is 6 and the field
            // is red, at 3.7 s k is 7 and it is dark red.
            const long long k = static_cast<long long>(std::floor(2.0 * now));
            canvas->Brush()->setColor(rgb(k % 2 == 0 ? 0xFF0000 : 0x440000));
        } else {
            canvas->Brush()->setColor(CVector3(0, 0, 0));
        }
    } else {
        canvas->Font()->setColor(CVector3(0, 0, 0));
        canvas->Pen()->setColor(rgb(0x00FF00));
        canvas->Brush()->setColor(CVector3(0, 0, 0));
    }
    canvas->Brush()->setAlpha(0.5f);
    const int left = window->getLeft(), top = window->getTop(), w = window->width(), h = window->height();
    drawValueFrame(window, CIntRect(left + 1, top + 1, left + w - 1, top + h - 1));
    // The coloured field is drawn after the frame and before the text, two pixels further in than
    // the frame, so it covers the frame's inside but not the digits.
    if (blink)
        canvas->Rectangle(static_cast<float>(left + 3), static_cast<float>(top + 3), static_cast<float>(left + w - 3),
                          static_cast<float>(top + h - 3), di_normal());
    // Right-aligned with a margin of 16 pixels: a label at 100 that is 200 wide, with text 50
    // wide, starts the text at 234.
    const float tw = std::floor(canvas->TextWidth(text));
    canvas->TextOutXY(static_cast<float>(left + w) - tw - 16, static_cast<float>(top), text);
    canvas->Font()->setSize(size);
    canvas->Font()->setColor(CVector3(0, 0, 0));
}

void CERestAirLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    const int v = textValue(window->getText());
    if (v == 100)
        return;
    // The bar fills the label's whole rectangle and takes a fraction, so 40 becomes 0.4; a text
    // without a number gives 0.
    const int left = window->getLeft(), top = window->getTop();
    drawProgressBar(window->getDesktop(), canvas, CIntRect(left, top, left + window->width(), top + window->height()),
                    static_cast<float>(v) / 100.0f, true, true, true, 2);
}

void CEBigValueLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    const CQelString text = window->getText();
    if (text.isEmpty())
        return;
    // The size is kept because the canvas font is changed to 44 below and has to be put back for
    // whatever is painted next.
    const float size = canvas->Font()->getSize();
    canvas->Font()->setSize(44);
    canvas->Font()->setColor(CVector3(0, 0, 0));
    const int left = window->getLeft(), top = window->getTop(), w = window->width(), h = window->height();
    drawValueFrame(window, CIntRect(left + 1, top + 1, left + w - 1, top + h - 1));
    const float tw = std::floor(canvas->TextWidth(text));
    canvas->TextOutXY(static_cast<float>(left + w) - tw - 16, static_cast<float>(top), text);
    canvas->Font()->setSize(size);
}

void CESmallValueLabelPainter::paint(CEBaseWindow* window, CQelCanvas* canvas)
{
    if (!window || !canvas)
        return;
    const CQelString text = window->getText();
    const float size = canvas->Font()->getSize();
    canvas->Font()->setColor(CVector3(0, 0, 0));
    // The frame's height follows the font and not the window: with a text height of 14 and top at
    // 10 it runs from 11 to 26.
    const int th = static_cast<int>(canvas->TextHeight());
    const int left = window->getLeft(), top = window->getTop(), w = window->width();
    drawValueFrame(window, CIntRect(left + 1, top + 1, left + w - 1, top + th + 2));
    const int tw = static_cast<int>(canvas->TextWidth(text));
    // Centred in whole pixels, both halves cut down: left 10, width 101 and text width 30 give 10
    // + 50 - 15 + 1 = 46.
    canvas->TextOutXY(static_cast<float>(left + w / 2 - tw / 2 + 1), static_cast<float>(top + 1), text);
    canvas->Font()->setSize(size);
}

} // namespace QelGame
