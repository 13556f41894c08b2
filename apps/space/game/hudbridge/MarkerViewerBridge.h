// The world markers over the 3D view: every marker of the classes shown in
// the view, projected through the game world's camera, drawn with its view
// icon (and a pulse that grows and fades once a second), and with its
// distance from the player's eye when its class shows distances.
#pragma once

#include <map>

#include "core/RefPtr.h"
#include "hudbridge/BaseHUDBridge.h"
#include "hudbridge/MarkerIcons.h"

class CBitmapReference;
class CQelCanvas;

namespace QelGame {

class MarkerViewerHUDBridge : public BaseHUDBridge {
public:
    // Markers at this view depth or nearer are not drawn.
    static constexpr float nearestDepth = 0.1f;

    using BaseHUDBridge::BaseHUDBridge;
    CQelString getClassName() override { return CQelString(u"MarkerViewerHUDBridge"); }

    // Paints the markers when the paint box asks (17, the canvas).
    int receiveEvent(CQelOB* sender, int type, int parameter, CQelOB* object, bool* handled) override;
    void setupWidget() override;
    // The base refresh, then the pulse time moves on.
    void refresh(double dt) override;

    // Nothing without a game world or a voxel world controller.
    void drawMarkers(CQelCanvas* canvas);
    double getTime() const { return m_time; }

private:
    CBitmapReference* iconOf(const CQelString& file) { return m_icons.get(file); }

    double m_time = 0;
    MarkerIcons m_icons;
};

} // namespace QelGame
