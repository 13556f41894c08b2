/*
 * Takes its input straight from the platform's queues and draws its text directly on the canvas,
 * without a desktop or controls. Both pre-paint hooks lead to clearScreen, so the screen is
 * cleared ahead of paint, which leaves draw mode 0 and font size 8 behind.
 */
#include "DeskLayer.h"

#include "canvas/Canvas.h"
#include "font/QelFont.h"
#include "platform/Platform.h"

namespace {

bool opensConsole(const TKeyEvent& e) { return e.key == QelKey::F1 || e.character == u'`'; }

} // namespace

void CDeskLayer::onThink(double)
{
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    if (!keyboard)
        return;
    // The state is tested again before each key, so the loop stops with keys still queued as soon
    // as this layer is no longer active.
    while (getState() == StateActive && keyboard->hasEvents()) {
        const TKeyEvent e = keyboard->popEvent();
        if (!e.isPressed())
            continue;
        // Without a console set, F1 falls through to the Escape test and does nothing.
        if (opensConsole(e) && m_console)
            m_application->switchState(m_console);
        else if (e.key == QelKey::Escape)
            computer->requestQuit();
    }
    // Mouse events nobody uses would fill the queue.
    if (CQelMouse* mouse = computer->getMouse(0))
        while (mouse->hasEvents())
            mouse->popEvent();
}

void CDeskLayer::clearScreen()
{
    if (CQelCanvas* canvas = getCanvas()) {
        canvas->setClearColor(CVector4(kClearRed, kClearGreen, kClearBlue, 1.0f));
        canvas->clear();
    }
}

void CDeskLayer::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->setDrawMode(3);
    CQelFont* font = canvas->Font();
    font->setSize(28.0f);
    font->setColor(CVector3(0.9f, 0.85f, 0.6f));
    canvas->TextOutXY(40.0f, 40.0f, CQelString(u"Orbendal"));
    font->setSize(14.0f);
    font->setColor(CVector3(0.8f, 0.8f, 0.8f));
    canvas->TextOutXY(40.0f, 90.0f, CQelString(u"F1: console    Escape: quit"));
    font->setSize(8.0f);
    canvas->setDrawMode(0);
}
