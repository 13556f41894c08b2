// CQelConsole: the game's console layer. It draws the console of the
// application platform at its own font size and, every frame and whether
// or not it is the current layer, the build line ("Unstable - " and the
// info text) in red at the top right of the screen. While it is current,
// F1 and Escape return to the menus, F2 to a running game (to the menus
// without one).
#pragma once

#include "console/Console.h"

class CQelConsole : public CConsole {
public:
    // The font size of the console's own text.
    static constexpr float kFontSize = 12.0f;
    // The build line: this prefix, then the build text, in red at this size.
    static constexpr const char16_t* kBuildPrefix = u"Unstable - ";
    static constexpr float kBuildFontSize = 16.0f;

    CQelConsole(CStateApplication* application, CCommandLineSystemInterface* commands)
        : CConsole(application, commands)
    {
    }

    // The layer Escape, F1 and F2 return to.
    void setMenuLayer(CAppLayer* menus) { m_menus = menus; }

    // The console at font size 12, then the build line and, while a voxel
    // game runs, the autosave notice, the water-layer keys, the workers'
    // states and the memory box; the font is left black at size 12.
    void paint(CQelCanvas* canvas) override;
    bool handleKey(const TKeyEvent& event) override;

    // The name of a block's work state; "Unknown" outside 0..14.
    static const char16_t* blockStateName(int state);
    // The autosave notice: shown from five seconds before the save.
    static constexpr const char16_t* kSaving = u"Saving ...";
    static constexpr double kSaveNotice = 5.0;

private:
    void drawBuildLine(CQelCanvas* canvas);
    void drawAutosave(CQelCanvas* canvas);
    void drawWaterLayer(CQelCanvas* canvas);
    void drawStreaming(CQelCanvas* canvas);

    CAppLayer* m_menus = nullptr;
};
