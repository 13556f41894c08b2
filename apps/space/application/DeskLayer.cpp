#include "DeskLayer.h"

#include "canvas/Canvas.h"
#include "font/QelFont.h"

namespace {

bool opensConsole(const TKeyEvent& e) { return e.key == QelKey::F1 || e.character == u'`'; }

} // namespace

void CDeskLayer::onThink(double)
{
    CQelComputer* computer = getComputer();
    CQelKeyboard* keyboard = computer ? computer->getKeyboard(0) : nullptr;
    if (!keyboard)
        return;
    while (keyboard->hasEvents()) {
        const TKeyEvent e = keyboard->popEvent();
        if (!e.isPressed())
            continue;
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

void CDeskLayer::draw(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    canvas->setClearColor(CVector4(0.05f, 0.07f, 0.12f, 1.0f));
    canvas->clear();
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

bool CSpaceConsole::handleKey(const TKeyEvent& e)
{
    if ((e.key == QelKey::F1 || e.key == QelKey::Escape) && m_desk) {
        m_application->switchState(m_desk);
        return true;
    }
    return CConsole::handleKey(e);
}
