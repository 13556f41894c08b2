// The desk: the layer that stands in the menus' place until the start
// screen exists. Before any layer paints it clears the screen; while it is
// the current layer it shows the program's name and the two keys it knows
// ("F1: console", "Escape: quit"). The game's console returns to it.
#pragma once

#include "application/StateApplication.h"

class CDeskLayer : public CAppLayer {
public:
    // The colour the screen is cleared with.
    static constexpr float kClearRed = 0.05f, kClearGreen = 0.07f, kClearBlue = 0.12f;

    explicit CDeskLayer(CStateApplication* app) : CAppLayer(app) {}

    void setConsole(CAppLayer* console) { m_console = console; }

    // F1 or the backtick opens the console, Escape ends the program; keys
    // after one that switches are left to the next layer.
    void onThink(double dt) override;
    // The clear runs in the step before the layers paint, so it never
    // covers what an earlier layer of the list drew.
    void prePaint() override { clearScreen(); }
    void prePaintBackground() override { clearScreen(); }
    void paint(CQelCanvas* canvas) override;

private:
    void clearScreen();

    CAppLayer* m_console = nullptr;
};
