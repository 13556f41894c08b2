/*
 * Draws a drop-down text console and hands typed lines to a command interpreter. Each paint first
 * lays recent output over the screen, then, when the panel has height, draws the panel's contents
 * and reads the keyboard. The data console calls back drawLine, so the canvas and the measurements
 * kept in members must be set before it is asked to draw. Enter leads from handleKey to
 * executeLine, whose echo and error text go through the stream into the same history. The
 * constructor publishes the console and its stream globally; the destructor withdraws them.
 */
#include "console/Console.h"

#include <algorithm>
#include <cmath>

#include "bitmap/QelBitmap.h"
#include "canvas/Canvas.h"
#include "canvas/DrawInfo.h"
#include "font/QelFont.h"
#include "platform/Platform.h"
#include "system/SystemServices.h"

namespace {

CConsole*& globalConsole()
{
    static CConsole* console = nullptr;
    return console;
}

constexpr int kMostRecentLines = 32;

} // namespace

CConsole* getConsole() { return globalConsole(); }

void InputOutputHookConsole::writeString(const CQelString& text)
{
    if (m_console && m_console->getStream())
        m_console->getStream()->writeString(text);
}

CQelString CNoCommandSystem::execute(const CQelString& line)
{
    if (line.length() == 0)
        return CQelString();
    return CQelString(kAnswer);
}

// ---------------------------------------------------------------------------

CConsole::CConsole(CStateApplication* application, CCommandLineSystemInterface* commandSystem)
    : CAppLayer(application), m_commandLine(std::make_unique<CCommandLine>(kCommandLineCapacity)),
      m_dataConsole(std::make_unique<CDataConsole>(kRingSize, kLineCapacity)),
      m_stream(std::make_unique<CDataConsoleStream>(m_dataConsole.get())),
      m_commandSystem(commandSystem ? commandSystem : new CNoCommandSystem()), m_hook(new InputOutputHookConsole(this))
{
    // The stream holds a plain pointer to the data console, which is declared before it in the
    // class and so is built earlier and destroyed later.
    setConsoleStream(m_stream.get());
    globalConsole() = this;
    m_commandSystem->setIOHook(m_hook.get());
}

CConsole::~CConsole()
{
    // The hook is reference counted and may outlive this object, so its back pointer is cleared
    // first.
    m_hook->detach();
    m_commandSystem->setIOHook(nullptr);
    // A console made later may have taken over the stream and the global pointer; each is cleared
    // only while it still refers to this one.
    if (getConsoleStream() == m_stream.get())
        setConsoleStream(nullptr);
    if (globalConsole() == this)
        globalConsole() = nullptr;
}

void CConsole::init()
{
    CAppLayer::init();
    if (CQelCanvas* canvas = getCanvas()) {
        m_background = canvas->CreateCBitmap();
        if (m_background)
            m_background->loadFromFile(CQelString(kBackgroundPicture), true, true, 0);
    }
    m_scroll = 0;
}

void CConsole::exit()
{
    // A null command line is a valid state: drawConsole then leaves out the prompt and handleKey
    // returns false.
    m_commandLine.reset();
    CAppLayer::exit();
}

void CConsole::deactivate()
{
    CAppLayer::deactivate();
    m_dataConsole->expireRecentLines(sysGetTime());
}

void CConsole::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->setDrawMode(3);
    drawConsole(canvas);
    canvas->setDrawMode(0);
}

float CConsole::getPanelFraction()
{
    switch (getState()) {
    case StateFadingIn: {
        const double t = getFadeInTime();
        return t > 0 ? static_cast<float>(m_heightFactor * getFadeTimer() / t) : m_heightFactor;
    }
    case StateActive:
        return m_heightFactor;
    case StateFadingOut: {
        const double t = getFadeOutTime();
        return t > 0 ? static_cast<float>(m_heightFactor * (1.0 - getFadeTimer() / t)) : 0.0f;
    }
    default:
        return 0.0f;
    }
}

bool CConsole::takesInput() { return getState() == StateFadingIn || getState() == StateActive; }

void CConsole::drawConsole(CQelCanvas* canvas)
{
    m_canvas = canvas;
    const float f = getPanelFraction();
    const bool input = takesInput();

    const int w = canvas->getWidth(), h = canvas->getHeight();
    const int panel = static_cast<int>(static_cast<float>(h) * f);
    m_width = w;
    m_halfWidth = w / 2;
    m_halfHeight = h / 2;
    m_overlayLeft = m_overlayRight = m_overlayMiddle = 0;
    m_lineHeight = static_cast<int>(canvas->TextHeight());
    const int L = m_lineHeight;

    // Must stay ahead of the return below, or a closed console would show no overlay.
    m_dataConsole->drawRecentLines(this, kMostRecentLines, 1, sysGetTime(), m_showAllLines);
    if (panel <= 0)
        return;

    if (m_background) {
        const float bw = static_cast<float>(m_background->getWidth());
        const float bh = static_cast<float>(m_background->getHeight());
        // Takes the lowest part of the picture, so that it seems to slide down with the panel: at
        // a fraction of 0.25, a picture 500 high gives its rows 375 to 500.
        const CRect source(0.0f, bh - std::trunc(f * bh), bw, bh);
        canvas->DrawStretch(CRect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(panel)), source,
                            m_background.get(), di_normal());
    }
    m_margin = 2;
    m_textX = 2;
    if (m_infoTextTop + static_cast<float>(L) < static_cast<float>(panel) && m_infoText.length() > 0) {
        // White as the console's lines: the colour left from the last text
        // drawn may be black on the dark panel.
        if (CQelFont* font = canvas->Font())
            font->setColor(CVector3(1.0f, 1.0f, 1.0f));
        canvas->TextOutXY(static_cast<float>(w) - canvas->TextWidth(m_infoText) - m_infoTextMargin, m_infoTextTop,
                          m_infoText);
    }

    if (m_commandLine) {
        const int prompt = static_cast<int>(canvas->textWidthOfRange(u"> ", 2));
        const char16_t* text = m_commandLine->getText();
        const int length = m_commandLine->getLength();
        const int cursor = m_commandLine->getCursor();
        const int c = static_cast<int>(canvas->textWidthOfRange(text, cursor));
        // Keep the cursor at least 100 pixels from either edge where possible.
        if (c - m_scroll < kScrollMargin)
            m_scroll = std::max(0, c - kScrollMargin);
        // On a canvas 800 wide, a cursor at 750 with no scroll is past 701 and sets the scroll to
        // 50. Moving back to 140 then leaves 90, less than the margin, and the scroll becomes 40.
        if (c - m_scroll >= w - (kScrollMargin - 1))
            m_scroll = c - w + kScrollMargin;
        canvas->Font()->setColor(CVector3(1.0f, 1.0f, 1.0f));
        const float y = static_cast<float>(panel - 2 - L);
        canvas->textOutChars(static_cast<float>(2 - m_scroll), y, u">", 1);
        canvas->textOutChars(static_cast<float>(prompt + 2 - m_scroll), y, text, length);
        canvas->textOutChars(static_cast<float>(c + prompt + 2 - m_scroll), y, u"_", 1);
    }

    // Set after the overlay, since drawLine lowers m_historyY in that mode too. With a panel of
    // 240 and lines of 16, the command line sits at 222 and the first history line drawn at 206.
    m_historyY = panel - 2 - 2 * L;
    // Guards the division; the extra line fills the partly visible row at the top.
    if (L > 0)
        m_dataConsole->drawLines(this, panel / L + 1, 0, m_showAllLines);

    if (!input)
        return;
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    if (!keyboard)
        return;
    // A key that closes the console leaves the keys after it to the next layer.
    while (takesInput() && keyboard->hasEvents()) {
        const TKeyEvent event = keyboard->popEvent();
        if (event.isPressed())
            handleKey(event);
    }
}

bool CConsole::handleKey(const TKeyEvent& event)
{
    if (!m_commandLine)
        return false;
    switch (event.key) {
    case QelKey::Enter: {
        const CQelString text(m_commandLine->getText());
        executeLine(text);
        // Running the line may have led to exit(), which destroys the command line.
        if (m_commandLine)
            m_commandLine->clear();
        return true;
    }
    case QelKey::Backspace:
        m_commandLine->backspace();
        return true;
    case QelKey::Home:
        m_commandLine->cursorHome();
        return true;
    case QelKey::End:
        m_commandLine->cursorEnd();
        return true;
    case QelKey::Left:
        m_commandLine->cursorLeft();
        return true;
    case QelKey::Right:
        m_commandLine->cursorRight();
        return true;
    case QelKey::Delete:
        m_commandLine->deleteAtCursor();
        return true;
    default:
        break;
    }
    // Keys without a character and line breaks count as unused; the rest count as used even when
    // the line is full.
    const char16_t c = event.character;
    if (c == 0 || c == 10 || c == 13)
        return false;
    m_commandLine->insertChar(c, true); // a full line ignores it
    return true;
}

void CConsole::executeLine(const CQelString& text)
{
    // Echoed before execution, so that what the command prints follows its own line.
    m_stream->writeString(CQelString(u"> ") + text + CQelString(u"\n"));
    const CQelString error = m_commandSystem->execute(text);
    if (error.length() > 0)
        m_stream->writeString(CQelString(u"Error: ") + error + CQelString(u"\n"));
}

// Draws a line of one or two pieces, the second directly behind the first. Mode 0 climbs from
// m_historyY and ignores kind; otherwise kind picks an overlay place, and lines there run
// downwards. Returns the line height, 0 without a canvas, or, for overlay kind 0, just the width
// with nothing drawn.
int CConsole::drawLine(const char16_t* first, int firstLength, const char16_t* second, int secondLength, int mode,
                       int kind)
{
    CQelCanvas* canvas = m_canvas;
    if (!canvas)
        return 0;
    const int L = m_lineHeight;
    canvas->Font()->setColor(CVector3(1.0f, 1.0f, 1.0f));
    const float firstWidth = canvas->textWidthOfRange(first, firstLength);
    const float width = firstWidth + (second ? canvas->textWidthOfRange(second, secondLength) : 0.0f);
    float x = 0.0f, y = 0.0f;
    if (mode == 0) {
        x = 2.0f;
        y = static_cast<float>(m_historyY);
    } else {
        switch (kind) {
        case 0:
            return static_cast<int>(width);
        case 1:
            x = 0.0f;
            y = static_cast<float>(m_overlayLeft);
            m_overlayLeft += L;
            break;
        case 2:
            x = static_cast<float>(m_width) - width;
            y = static_cast<float>(m_overlayRight);
            m_overlayRight += L;
            break;
        case 3:
            x = static_cast<float>(m_halfWidth) - width / 2.0f;
            y = static_cast<float>(m_halfHeight + 200 + m_overlayMiddle);
            m_overlayMiddle += L;
            break;
        default: // 4 and anything else: the developers' column
            x = static_cast<float>(m_halfWidth / 3);
            y = static_cast<float>(m_halfHeight / 3 + m_overlayMiddle);
            m_overlayMiddle += L;
            break;
        }
    }
    canvas->textOutChars(x, y, first, firstLength);
    if (second)
        canvas->textOutChars(x + firstWidth, y, second, secondLength);
    m_historyY -= L;
    return L;
}
