#include "ConsoleLayer.h"

#include "GameApplication.h"
#include "GameLayer.h"
#include "session/LocalClientServer.h"

#include "canvas/Canvas.h"
#include "font/QelFont.h"
#include "platform/Keys.h"

void CQelConsole::paint(CQelCanvas* canvas)
{
    if (!canvas)
        return;
    if (CQelFont* font = canvas->Font())
        font->setSize(kFontSize);
    CConsole::paint(canvas);
    drawBuildLine(canvas);
}

void CQelConsole::drawBuildLine(CQelCanvas* canvas)
{
    CQelFont* font = canvas->Font();
    if (!font)
        return;
    const float previous = font->getSize();
    const CQelString line = CQelString(kBuildPrefix) + getInfoText();
    canvas->setDrawMode(3);
    font->setSize(kBuildFontSize);
    font->setColor(CVector3(1.0f, 0.0f, 0.0f));
    canvas->TextOutXY(static_cast<float>(canvas->getWidth()) - canvas->TextWidth(line), 0.0f, line);
    font->setColor(CVector3(0.0f, 0.0f, 0.0f));
    font->setSize(previous);
    canvas->setDrawMode(0);
}

bool CQelConsole::handleKey(const TKeyEvent& event)
{
    const bool leaves =
        event.key == QelKey::Escape || event.key == QelKey::F1 || event.key == QelKey::function(2);
    if (!leaves || !m_menus)
        return CConsole::handleKey(event);
    CGameApplication* app = getGameApplication();
    CGameLayer* game = app ? app->getGameLayer() : nullptr;
    const bool running = game && game->getSession() && game->getSession()->isRunning();
    CAppLayer* target = event.key == QelKey::function(2) && running ? static_cast<CAppLayer*>(game) : m_menus;
    // The key that leaves is still down in the layer it leads to: its latch
    // is set there, so that it does not lead straight back.
    if (app) {
        if (event.key == QelKey::Escape)
            app->m_keylatch[0] = true;
        if (event.key == QelKey::function(2))
            app->m_keylatch[1] = true;
    }
    m_application->switchState(target);
    return true;
}
