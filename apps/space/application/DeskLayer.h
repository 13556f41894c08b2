// The desk: the layer that stands in the menus' place until the start
// screen exists. It shows the program's name and the two keys it knows
// ("F1: console", "Escape: quit"); the game's console returns to it.
#pragma once

#include "application/StateApplication.h"
#include "console/Console.h"

class CDeskLayer : public CAppLayer {
public:
    explicit CDeskLayer(CStateApplication* app) : CAppLayer(app) {}

    void setConsole(CAppLayer* console) { m_console = console; }

    void onThink(double dt) override;
    void paint(CQelCanvas* canvas) override { draw(canvas); }
    void paintBackground(CQelCanvas* canvas) override { draw(canvas); }

private:
    void draw(CQelCanvas* canvas);

    CAppLayer* m_console = nullptr;
};

// The console layer of the game: F1 and Escape return to the desk.
class CSpaceConsole : public CConsole {
public:
    CSpaceConsole(CStateApplication* app, CCommandLineSystemInterface* commands) : CConsole(app, commands) {}

    void setDesk(CAppLayer* desk) { m_desk = desk; }
    bool handleKey(const TKeyEvent& e) override;

private:
    CAppLayer* m_desk = nullptr;
};
