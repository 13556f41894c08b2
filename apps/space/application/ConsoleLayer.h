// CQelConsole: the game's console layer. It draws the console of the
// application platform at its own font size and, every frame and whether
// or not it is the current layer, the build line ("Unstable - " and the
// info text) in red at the top right of the screen. While it is current,
// F1 and Escape return to the menus, F2 to a running game (to the menus
// without one).
#pragma once

#include <cstdint>

#include "console/Console.h"
#include "math/Vector.h"

template <class T>
class Array3DYContainer;
struct TOstrelData;
class CGameLayer;
class COstrelController;
class COstrelSegmentData128;
namespace QelGame {
class LocalEntityManager;
}

class CQelConsole : public CConsole {
public:
    // The font size of the console's own text.
    static constexpr float kFontSize = 12.0f;
    // The build line: this prefix, then the build text, in red at this size.
    static constexpr const char16_t* kBuildPrefix = u"Unstable - ";
    static constexpr float kBuildFontSize = 16.0f;
    // The build line's distance from the right edge: flush against it, its
    // last glyph's ink reached the window's last column and was cut there.
    static constexpr float kBuildMargin = 4.0f;
    // Between the build line's bottom and the console's info text.
    static constexpr float kBuildGap = 2.0f;

    // The open panel's white info text stands below the red build line,
    // which lies at the same top right, as far from the right edge.
    CQelConsole(CStateApplication* application, CCommandLineSystemInterface* commands)
        : CConsole(application, commands)
    {
        setInfoTextPlace(kBuildFontSize + kBuildGap, kBuildMargin);
    }

    // The layer Escape, F1 and F2 return to.
    void setMenuLayer(CAppLayer* menus) { m_menus = menus; }

    // The console at font size 12, then the build line and, while a voxel
    // game runs, the autosave notice, the water-layer keys (N and M, on the
    // key latches 2 and 3) and slices, the workers' states, the column map
    // with the entities' boxes and the memory box.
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
    // Seven z slices of the voxels the world's debug drawing collected,
    // 16 pixels a cell, with their water.
    void drawWaterSlices(CQelCanvas* canvas, const Array3DYContainer<TOstrelData>& voxels, int32_t waterLayer);
    // Every column of the loaded big segments at 8 pixels from (300, 300),
    // coloured by its state, the first player's column crossed out and the
    // big segments outlined.
    void drawColumnMap(CQelCanvas* canvas, COstrelController& controller);

public:
    // The manager's entities, outlined in red at the column map's scale (a
    // quarter pixel a unit from (300, 300)), at least a pixel each way.
    static void drawEntityBoxes(CQelCanvas* canvas, QelGame::LocalEntityManager* manager);
    // The pen colour of a column on the map.
    static CVector3 columnColour(const COstrelSegmentData128& column);

private:

    CAppLayer* m_menus = nullptr;
};
